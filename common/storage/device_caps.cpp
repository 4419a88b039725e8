// Capability answers from the compiled description and its rules.
#include "common/storage/device_caps.h"

#include <cstring>
#include <initializer_list>

#include "common/base/str_convert.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/settings_context.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/settings/item_values.h"
#include "common/settings/units.h"
#include "common/settings/module_seam.h"
#include "common/settings/work_area.h"
#include "common/storage/resource_strings.h"
#include "common/storage/user_lists.h"

namespace {

// The paper number of the custom size, which lies outside the slot range 384 to 393 and so is
// tested separately where sizes are listed.
constexpr unsigned kPaperCustom = 256;

// Falls back to the template record when there is no context or it has no model, so the answers
// taken from the model need no context.
uint64_t Model(const SettingsContext* ctx, int slot) {
    const ModelRecord* model = ctx && ctx->model ? ctx->model : ModelTemplateRecord();
    return ModelSlotNumber(model, slot);
}

// Ten numbers, 384 to 393 inclusive, stand for saved custom sizes; their names and sizes come from
// the user's table instead of the description.
bool IsSlotPaper(int64_t paper) {
    return paper >= 384 && paper <= 393;
}

// The options a list walks: the description's paper item for key 8 and its bin item for key
// 13 (only what the rules allow now), any other PickOne key whole.
const DescItemNode* ListedItem(SettingsContext* ctx, unsigned key, uint16_t wanted, bool* filter) {
    const DescItemNode* node = ctx ? DescGetItem(key, ctx) : nullptr;
    *filter = key == Key::dmPaperSize || key == Key::dmDefaultSource;
    // The caller's wanted type holds only for the two filtered keys. With any other key a bin or
    // paper call needs a PickOne item, and rules do not thin out its options.
    if (!*filter)
        wanted = DESC_UI_PICKONE;
    // Only the low twelve bits of the type word name the kind of item; the upper bits are masked
    // off so that they cannot spoil the comparison.
    if (!node || (node->uiType & 0x0FFF) != wanted)
        return nullptr;
    return node;
}

// Walks the listed options; `each` gets the option and its value symbol and answers false to
// fail the whole list. The count, or -1.
template <class Each>
int WalkOptions(SettingsContext* ctx, unsigned key, uint16_t wanted, Each each, bool all = false) {
    // Shared by the list calls, so that counting and filling follow the same path: a caller gets
    // the count with a null buffer, allocates, and calls again with the settings unchanged.
    bool filter = false;
    const DescItemNode* node = ListedItem(ctx, key, wanted, &filter);
    const auto* first =
        node ? static_cast<const DescOptionNode*>(DescGetItemValues(key, ctx, nullptr)) : nullptr;
    if (!first)
        return -1;
    filter = filter && !all;
    int n = 0;
    for (auto* o = first; o; o = o->next) {
        const auto option = static_cast<unsigned>(o->value);
        // Only an answer of 1 drops an option; any other answer of the rules keeps it.
        if (filter && CondIsOptionExcluded(node, option, ctx) == 1)
            continue;
        const ValueSymbol* symbol = ItemFindValueDesc(key, option);
        // The index counts listed options, not the description's, so a buffer has no gaps. If the
        // second of three options is excluded, the third is handed over as entry 1.
        if (!each(n, o, symbol))
            return -1;
        ++n;
    }
    // An empty result is reported as -1, like a missing item, so callers never see a count of 0.
    return n > 0 ? n : -1;
}

// Whether the extension modules ask for every option of a list, excluded ones too (event 30
// or 33, preset 0).
bool ModulesAskForAll(SettingsContext* ctx, unsigned event) {
    // The value starts at 0, so when no module changes it the excluded options stay out.
    ModValueEvent all{0};
    CtxNotifyModules(ctx, event, &all);
    return all.value != 0;
}

// An entry of `chars` wide characters: cleared, then the ANSI text cut to fit.
void WriteName(WCHAR* entry, int chars, const char* text) {
    std::memset(entry, 0, sizeof(WCHAR) * static_cast<size_t>(chars));
    StrAnsiToWide(entry, text, chars);
}

// An entry of `chars` wide characters: cleared, then the option's resource string (its value is
// the string's id) with its live values.
void WriteText(SettingsContext* ctx, WCHAR* entry, int chars, unsigned id) {
    std::memset(entry, 0, sizeof(WCHAR) * static_cast<size_t>(chars));
    ResLoadString(ctx, id, entry, chars, 1);
}

// The custom-size row of a slot or the custom size, refreshed from the user-size keys; -1 when
// none.
int CustomRow(SettingsContext* ctx, int64_t paper) {
    // The user-size table lives in the work area, so without one no custom row can be found.
    if (!ctx->work)
        return -1;
    const int row = ListPaperIdToRow(static_cast<unsigned>(paper), ctx);
    // The row becomes an index into freeSizes, so anything outside the table is turned into -1
    // here and callers need only test for a negative row.
    if (row < 0 || row >= kFreeSizeTableRows)
        return -1;
    ListStoreUserSizeRow(ctx, static_cast<unsigned>(paper), row);
    return row;
}

void LoadCustomRows(SettingsContext* ctx) {
    // Run before a walk over the papers, because the walk reads names and sizes from the table
    // rows.
    if (ctx && ctx->work)
        ListLoadAllFreeSizes(ctx);
}

// A paper's name as the paper list gives it: a saved custom size by the name the user gave it
// (its row's own name while it has none), any other paper by its option's text.
void WritePaperName(SettingsContext* ctx, WCHAR* entry, int chars, const DescOptionNode* o,
                    const ValueSymbol* symbol) {
    const int row = symbol && IsSlotPaper(symbol->number) ? CustomRow(ctx, symbol->number) : -1;
    if (row < 0) {
        WriteText(ctx, entry, chars, static_cast<unsigned>(o->value));
        return;
    }
    const FreeSizeRow& r = ctx->work->freeSizes[row];
    // One byte longer than the user's name field and cleared, so a name that fills the whole field
    // still ends in a zero. The same number of bytes is copied from either field, so the row's own
    // name field must not be shorter.
    char name[sizeof r.userName + 1] = {};
    std::memcpy(name, r.userName[0] != 0 ? r.userName : r.name, sizeof r.userName);
    WriteName(entry, chars, name);
}

// The range of a numeric item of the description; null when the key is not one.
const NumericItemValue* NumericRange(SettingsContext* ctx, unsigned key) {
    // The type is tested before the cast: only a numeric item's values may be read as a range,
    // while list items hold option nodes.
    if (!ctx || (DescGetItemFlags(key, ctx) & 0x0FFF) != DESC_UI_NUMERIC)
        return nullptr;
    return static_cast<const NumericItemValue*>(DescGetItemValues(key, ctx, nullptr));
}

// The numbers the platform sees of the listed options; every option needs its value symbol.
int ListNumbers(SettingsContext* ctx, WORD* out, unsigned key, uint16_t wanted, bool all) {
    return WalkOptions(
        ctx, key, wanted,
        [&](int i, const DescOptionNode*, const ValueSymbol* symbol) {
            // One option without a usable number fails the whole list, also when only counting, so
            // the count never promises more entries than a fill can give.
            if (!symbol || symbol->kind == VALUE_SYMBOL_FREE)
                return false;
            if (out)
                out[i] = static_cast<WORD>(symbol->number);
            return true;
        },
        all);
}

// Converts dots at the settings resolution to tenths of a millimetre. A negative length becomes 0
// first, as it would turn into a huge number in the unsigned conversion.
int32_t TenthsMm(int64_t dots) {
    return static_cast<int32_t>(
        ItemDotsToUser(kUnitMetric, static_cast<DWORD>(dots > 0 ? dots : 0), kSettingsDpi));
}

} // namespace

// The modules are asked anew on every call, and the names call asks the same event, so numbers and
// names line up entry by entry as long as the answer stays the same.
int CapsGetBins(SettingsContext* ctx, WORD* out, unsigned key) {
    return ListNumbers(ctx, out, key, DESC_UI_PICKSLOT, ModulesAskForAll(ctx, kModEventBins));
}

int CapsGetBinNames(SettingsContext* ctx, WCHAR* out, int chars, unsigned key) {
    // The width of an entry matters only when there is a buffer; a counting call may pass 0.
    if (out && chars <= 0)
        return -1;
    const bool all = ModulesAskForAll(ctx, kModEventBins);
    return WalkOptions(
        ctx, key, DESC_UI_PICKSLOT,
        [&](int i, const DescOptionNode* o, const ValueSymbol*) {
            // Entries have a fixed width and no separators: with 24 characters each, entry 2
            // starts at character 48.
            if (out)
                WriteText(ctx, out + i * chars, chars, static_cast<unsigned>(o->value));
            return true;
        },
        all);
}

// Papers the rules exclude are left out here without asking the modules, unlike bins.
int CapsGetPapers(SettingsContext* ctx, WORD* out, unsigned key) {
    return ListNumbers(ctx, out, key, DESC_UI_PICKPAGE, false);
}

int CapsGetPaperNames(SettingsContext* ctx, WCHAR* out, int chars, unsigned key) {
    if (out && chars <= 0)
        return -1;
    LoadCustomRows(ctx);
    return WalkOptions(ctx, key, DESC_UI_PICKPAGE,
                       [&](int i, const DescOptionNode* o, const ValueSymbol* symbol) {
                           if (out)
                               WritePaperName(ctx, out + i * chars, chars, o, symbol);
                           return true;
                       });
}

bool CapsGetPaperName(SettingsContext* ctx, int64_t paper, WCHAR* out, int chars) {
    if (!out || chars <= 0)
        return false;
    // Cleared before the search, so the caller holds an empty string whenever the answer is false.
    out[0] = 0;
    // Only slot papers take their name from the user's table, so the table is not loaded for other
    // papers.
    if (IsSlotPaper(paper))
        LoadCustomRows(ctx);
    bool found = false;
    WalkOptions(
        ctx, Key::dmPaperSize, DESC_UI_PICKPAGE,
        [&](int, const DescOptionNode* o, const ValueSymbol* symbol) {
            // The first match wins. The walk cannot be stopped early, because answering false
            // would mean failure, so later options are simply passed over. The walk's own result
            // is not needed.
            if (!found && symbol && symbol->kind != VALUE_SYMBOL_FREE && symbol->number == paper) {
                WritePaperName(ctx, out, chars, o, symbol);
                found = true;
            }
            return true;
        },
        true);
    return found && out[0] != 0;
}

int64_t CapsFindPaperByName(SettingsContext* ctx, const WCHAR* name) {
    if (!name || !name[0])
        return 0;
    LoadCustomRows(ctx);
    int64_t paper = 0;
    WalkOptions(ctx, Key::dmPaperSize, DESC_UI_PICKPAGE,
                [&](int, const DescOptionNode* o, const ValueSymbol* symbol) {
                    // Answers true to skip this option; false would end the search before later
                    // papers are compared.
                    if (paper || !symbol || symbol->kind == VALUE_SYMBOL_FREE)
                        return true;
                    // Built by the same routine and at the same length as a listed name, so a name
                    // taken from the paper list at that length finds its paper again.
                    WCHAR own[kCapsPaperNameChars] = {};
                    WritePaperName(ctx, own, kCapsPaperNameChars, o, symbol);
                    if (own[0] && lstrcmpiW(own, name) == 0)
                        paper = symbol->number;
                    return true;
                });
    return paper;
}

int CapsGetPaperSizes(SettingsContext* ctx, CapsSize* out, unsigned key) {
    // The options are read as paper options with a width and height below, which holds for this
    // key only.
    if (key != Key::dmPaperSize)
        return -1;
    LoadCustomRows(ctx);
    return WalkOptions(
        ctx, key, DESC_UI_PICKPAGE, [&](int i, const DescOptionNode* o, const ValueSymbol* symbol) {
            if (!out)
                return true;
            const auto* paper = reinterpret_cast<const DescPaperOption*>(o);
            CapsSize size{paper->width, paper->height};
            // Slots and the custom size take their measure from the user's table, converted from
            // dots. When no row is found the description's size stands.
            if (symbol && (IsSlotPaper(symbol->number) || symbol->number == kPaperCustom)) {
                const int row = CustomRow(ctx, symbol->number);
                if (row >= 0)
                    size = {TenthsMm(ctx->work->freeSizes[row].width),
                            TenthsMm(ctx->work->freeSizes[row].length)};
            }
            out[i] = size;
            return true;
        });
}

int CapsGetPaperExtentLong(SettingsContext* ctx, CapsSize* out, int maximum) {
    const DWORD wMin = static_cast<DWORD>(Model(ctx, kModelFreeWidthMin));
    const DWORD wMax = static_cast<DWORD>(Model(ctx, kModelFreeWidthMax));
    const DWORD lMin = static_cast<DWORD>(Model(ctx, kModelFreeLengthMin));
    const DWORD lMax = static_cast<DWORD>(Model(ctx, kModelFreeLengthMax));
    // The limits in whole tenths of a millimetre, moved inwards; the display unit plays no part.
    DWORD lowW = 0, highW = 0, lowL = 0, highL = 0;
    // These limits are the bounds the user may enter. The raw limits are converted separately
    // below and can round to just outside them.
    ItemLimitsToUser(kUnitMetric, wMin, wMax, &lowW, &highW);
    ItemLimitsToUser(kUnitMetric, lMin, lMax, &lowL, &highL);
    // Brings a rounded value back inside the limits: a minimum that converts to 899 against a
    // lower bound of 900 answers 900. The comparison is made in 64 bits, so sign and width do not
    // mix.
    auto clamp = [](int64_t v, DWORD low, DWORD high) {
        return static_cast<int32_t>(v < low ? low : (v > high ? high : v));
    };
    const int64_t w = TenthsMm(maximum ? wMax : wMin);
    const int64_t l = TenthsMm(maximum ? lMax : lMin);
    if (out)
        *out = {clamp(w, lowW, highW), clamp(l, lowL, highL)};
    return 1;
}

LONG CapsGetPaperExtent(SettingsContext* ctx, CapsShortSize* out, int which) {
    CapsSize size{};
    CapsGetPaperExtentLong(ctx, &size, which != 4);
    // Each side must fit a signed 16-bit number, which is up to 32767 tenths of a millimetre.
    const CapsShortSize shortSize{static_cast<int16_t>(size.width),
                                  static_cast<int16_t>(size.length)};
    if (out)
        *out = shortSize;
    // The casts through unsigned 16 bits keep one half from spilling into the other. A width of
    // 2100 and a length of 2970 give 0x0B9A0834.
    return static_cast<LONG>(
        (static_cast<uint32_t>(static_cast<uint16_t>(shortSize.length)) << 16) |
        static_cast<uint16_t>(shortSize.width));
}

int CapsGetOrientationAngle(SettingsContext* ctx) {
    return static_cast<int>(Model(ctx, kModelLandscapeAngle));
}

int CapsGetMaxCopies(SettingsContext* ctx) {
    // The description's range has priority over the model record, which answers when the key is
    // missing or not numeric, or when there is no context.
    if (const NumericItemValue* copies = NumericRange(ctx, Key::dmCopies))
        return copies->maximum;
    return static_cast<int>(Model(ctx, kModelMaxCopies));
}

int CapsHasDuplexUnit(SettingsContext* ctx) {
    return ctx && ItemGetValue(ctx, Key::rdmSourceOptionTypeDuplex, nullptr) != 0 ? 1 : 0;
}

int CapsGetMarginRange(SettingsContext* ctx, int32_t* oddMinimum, int32_t* oddMaximum,
                       int32_t* evenMinimum, int32_t* evenMaximum) {
    if (!oddMinimum && !oddMaximum && !evenMinimum && !evenMaximum)
        return 0;
    struct Pair {
        unsigned key;
        int32_t* minimum;
        int32_t* maximum;
    };
    for (const Pair& p : {Pair{Key::rdmMarginOdd, oddMinimum, oddMaximum},
                          Pair{Key::rdmMarginEven, evenMinimum, evenMaximum}}) {
        // A pair nobody asked for is skipped before its key is looked up, so a model without that
        // margin does not fail the call.
        if (!p.minimum && !p.maximum)
            continue;
        const NumericItemValue* range = NumericRange(ctx, p.key);
        // When the even pair fails, the odd outputs may already be written; callers must go by the
        // answer.
        if (!range)
            return 0;
        if (p.minimum)
            *p.minimum = range->minimum;
        if (p.maximum)
            *p.maximum = range->maximum;
    }
    return 1;
}

// Lists resolutions from the width item when that is a list, otherwise from the combined item.
// Unlike the other lists it never answers -1: any failure, a null context included, ends in the
// model's default resolution as the single entry.
int CapsCollectResolutions(SettingsContext* ctx, int32_t* out, int mode) {
    const bool all = ctx && ModulesAskForAll(ctx, kModEventResolutions);
    const int per = mode == 1 ? 1 : 2;
    int n = 0;
    // Adds one entry and counts it even without a buffer. In pair mode entry 2 fills elements 4
    // and 5, so the buffer needs twice as many values as there are entries.
    auto put = [&](int32_t a, int32_t b) {
        if (out) {
            out[n * per] = a;
            if (per == 2)
                out[n * per + 1] = b;
        }
        ++n;
    };
    const int64_t current =
        ctx ? static_cast<int16_t>(ItemGetValue(ctx, Key::rdmDstResolutionW, nullptr)) : 0;
    // A list needs its options, and a free number needs a current value other than 0; anything
    // else leads to the default resolution.
    auto usable = [&](const DescItemNode* node) {
        if (!node)
            return false;
        const uint16_t type = node->uiType & 0x0FFF;
        return (type == DESC_UI_PICKONE && node->valueData) ||
               (type == DESC_UI_NUMERIC && current != 0);
    };
    unsigned key = Key::rdmDstResolutionW;
    const DescItemNode* node = ctx ? DescGetItem(key, ctx) : nullptr;
    bool failed = !usable(node);
    // A free-number width has no options to walk, so the combined resolution key is tried, whose
    // option numbers are table codes instead of dpi values.
    if (!failed && (node->uiType & 0x0FFF) == DESC_UI_NUMERIC) {
        key = Key::rdmDstResolutionBoth;
        node = DescGetItem(key, ctx);
        failed = !usable(node);
    }
    if (!failed && (node->uiType & 0x0FFF) == DESC_UI_NUMERIC) {
        put(static_cast<int32_t>(current), static_cast<int32_t>(current));
    } else if (!failed) {
        // Different codes can share one dpi, so a pair equal to the last one listed is dropped.
        // Codes for 600x600, 600x600 and 1200x1200 give two pairs. Only neighbours are compared,
        // so this relies on equal resolutions standing together.
        int lastX = -1, lastY = -1;
        for (auto* o = static_cast<const DescOptionNode*>(node->valueData); o && !failed;
             o = o->next) {
            const auto option = static_cast<unsigned>(o->value);
            if (!all && CondIsOptionExcluded(node, option, ctx) == 1)
                continue;
            const ValueSymbol* symbol = ItemFindValueDesc(key, option);
            if (!symbol || symbol->kind == VALUE_SYMBOL_FREE) {
                failed = true;
                break;
            }
            const auto number = static_cast<int32_t>(symbol->number);
            if (key == Key::rdmDstResolutionW) {
                // The width item's numbers are dpi values, so mode 1 turns each into the code of
                // the square resolution.
                if (mode == 1)
                    put(DescFindResolutionCode(static_cast<unsigned>(number),
                                               static_cast<unsigned>(number)),
                        0);
                else
                    put(number, number);
                continue;
            }
            const ResolutionEntry* row = DescFindResolution(number);
            if (!row) {
                failed = true;
                break;
            }
            if (mode == 1) {
                put(number, 0);
            } else if (row->xDpi == row->yDpi && row->xDpi != lastX && row->yDpi != lastY) {
                put(row->xDpi, row->yDpi);
                lastX = row->xDpi;
                lastY = row->yDpi;
            }
        }
    }
    if (failed || n == 0) {
        // Restarts the count so the default overwrites the first entry. Entries written before a
        // failure may remain behind it, and the count of 1 tells the caller to ignore them.
        n = 0;
        const auto dpi = static_cast<int32_t>(Model(ctx, kModelDefaultResolution));
        put(dpi, dpi);
    }
    return n;
}

int CapsGetResolutions(SettingsContext* ctx, int32_t* out) {
    return CapsCollectResolutions(ctx, out, 1);
}
