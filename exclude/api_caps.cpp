// The capability commands: what a session's printer can do now, one handler per id, with the
// descriptor tables that name them.
#include "exclude/api_items.h"
#include "exclude/api_session.h"
#include "exclude/api_support.h"

#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/media_codes.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/rules/command_values.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/rules/devmode_validate.h"
#include "common/settings/admin_locks.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/settings/status_block.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/storage/device_caps.h"
#include "common/storage/environment.h"
#include "common/storage/paper_geometry.h"
#include "common/storage/resource_strings.h"
#include "common/storage/store_printer.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/user_lists.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace {

using Out = ApiCapsOut;
// Resource text that ListKeyNames writes for a supported value the name source does not list, so
// that every value still gets an entry.
constexpr unsigned kNoValueTextId = 204;
// Stamp number that leads the stamp list; the stored stamps follow as 1, 2, 3 and so on. Its name
// entry is blank.
constexpr uint32_t kOwnStamp = 256;
// Macro value that leads the user macro list, ahead of the values read from the stored quality
// entries.
constexpr uint32_t kOwnUserMacro = 160;
// Subtracted from a macro value to get the index given to ListLoadQuality: value 32 loads index 0,
// value 35 loads index 3.
constexpr int kUserMacroFirstList = 32;
// Start of the matching modes that stand for stored profiles: profile i is reported as 200 + i.
// OwnMatchingModes drops the model's own codes from here up, so the two ranges cannot overlap.
constexpr uint32_t kFirstProfileValue = 200;

// The candidates in the order they are reported. WatermarkKinds passes 1 and 2 whenever watermarks
// are offered and puts a further condition on 3 and 128.
constexpr uint32_t kWatermarkKinds[] = {1, 2, 3, 128};

SettingsContext* Ctx(ApiSession& s) {
    return s.context;
}
uint64_t Get(SettingsContext* c, unsigned key) {
    return ItemGetValue(c, key, nullptr);
}
// The availability answer is passed on as it comes, and several handlers return it directly as
// their result.
int Offered(SettingsContext* c, unsigned key) {
    return ApiIsOptionAvailable(c, key, 0, kApiOffered);
}
// Stricter than Offered: both flags go into one query, so the option has to be offered and also
// enabled.
int OfferedEnabled(SettingsContext* c, unsigned key) {
    return ApiIsOptionAvailable(c, key, 0, kApiOffered | kApiEnabled);
}
int Defined(SettingsContext* c, unsigned key) {
    return ApiIsItemDefined(c, key);
}
// Returns the number of entries whether or not bytes are written. A caller can therefore ask for
// the count first and fill later, which only works if a handler builds the same list in both
// passes.
int32_t Write(Out& out, const std::vector<uint32_t>& values) {
    if (out.fill)
        for (uint32_t v : values)
            out.U32(v);
    return static_cast<int32_t>(values.size());
}

// ---- Lists of values.

// The key's values the model supports now; rdmOutputTrayID is led by 0 (its "none").
std::optional<std::vector<uint32_t>> ModelValues(SettingsContext* c, unsigned key, int* answer) {
    // The list is fetched in two calls: the first, with no buffer, gives the size, and the second
    // fills it. Here 1 from the sizing call means there is something to fetch, while 0 from the
    // filling call means success.
    DWORD n = 0;
    // Only the sizing call's answer reaches the caller. ListKeyValues uses it to tell a failed
    // query (-1) from a key that has nothing to list.
    const int r = CmdListSupportedValues(c, key, 0, nullptr, &n);
    *answer = r;
    if (r != 1 || n == 0)
        return std::nullopt;
    std::vector<uint32_t> values(n);
    DWORD found = 0;
    if (CmdListSupportedValues(c, key, n, values.data(), &found) != 0)
        return std::nullopt;
    // The filling call may find fewer values than were sized, which would leave zeros at the end;
    // the minimum also stops a larger count from growing the list with entries that were never
    // filled.
    values.resize(std::min<DWORD>(found, n));
    if (key != Key::rdmOutputTrayID)
        return values;
    // Led by 0 only where the output-tray command takes it: every value listed can be set.
    std::vector<uint32_t> led;
    // Zero is asked about separately and then skipped in the loop, so it appears once at the front
    // or not at all. With {3, 0, 5} the result is {0, 3, 5} when 0 is valid and {3, 5} when it is
    // not.
    if (DmIsKeyValueValid(key, 0, c) == 1)
        led.push_back(0);
    for (uint32_t v : values)
        if (v != 0)
            led.push_back(v);
    return led;
}

// Without a list, only a sizing answer of -1 counts as failure; the other cases report 0 entries.
// ListKeyNames is stricter and fails with -1 whenever the list is absent.
int32_t ListKeyValues(SettingsContext* c, Out& out, unsigned key) {
    int answer = 0;
    const auto values = ModelValues(c, key, &answer);
    if (!values)
        return answer == -1 ? -1 : 0;
    return Write(out, *values);
}

// The allowed option codes of a PickOne key; empty when none or the key cannot be listed.
std::vector<uint32_t> Allowed(SettingsContext* c, unsigned key) {
    // The null buffer asks for the count. Zero and negative answers both end as an empty list, so
    // callers cannot tell "none allowed" from "cannot be listed" and each decides for itself what
    // empty means.
    const int n = DescListAllowedOptions(c, nullptr, key);
    if (n <= 0)
        return {};
    std::vector<uint32_t> codes(static_cast<size_t>(n));
    const int m = DescListAllowedOptions(c, codes.data(), key);
    // The second answer is held between 0 and n: a negative one would become a huge size when
    // cast, and a larger one would add codes that were never written.
    codes.resize(static_cast<size_t>(std::clamp(m, 0, n)));
    return codes;
}

// A key the description does not define offers nothing (0); a defined key whose list cannot
// be built fails (-1).
int32_t ListAllowed(SettingsContext* c, Out& out, unsigned key) {
    if (!Defined(c, key))
        return 0;
    const std::vector<uint32_t> codes = Allowed(c, key);
    return codes.empty() ? -1 : Write(out, codes);
}

// Runs `body` with rdmAdjustMode held at 0 and puts it back.
template <typename Body> int32_t WithAdjustModeOff(SettingsContext* c, Body body) {
    // The mode is read before it is overwritten and written back after the body. The body is a
    // lambda, so an early return inside it still reaches the restore; report failures through the
    // return value.
    const uint64_t adjust = Get(c, Key::rdmAdjustMode);
    ItemSetValue(c, Key::rdmAdjustMode, 0);
    const int32_t result = body();
    ItemSetValue(c, Key::rdmAdjustMode, adjust);
    return result;
}

// Runs `body` on a snapshot of the device mode that is put back afterwards.
template <typename Body> int32_t UnderSnapshot(SettingsContext* c, Body body) {
    BYTE* snapshot = ApiSnapshotDevmode(c);
    // Without a snapshot the body does not run at all, because the changes it makes to the
    // settings could not be taken back.
    if (snapshot == nullptr)
        return -1;
    const int32_t result = body();
    ApiRestoreDevmode(c, snapshot, 1);
    return result;
}

// Runs `body` between an undo push and its restore.
template <typename Body> int32_t UnderUndo(SettingsContext* c, Body body) {
    // Push and pop have to stay paired around the body. Handlers use this when they load stored
    // entries into the live settings just to read them; results must be kept in locals or in the
    // output, since the settings go back.
    CtxPushUndo(c);
    const int32_t result = body();
    CtxPopUndo(c, 1);
    return result;
}

// ---- Lists of names.

// A wide text as ANSI; nullopt when it does not convert.
std::optional<std::string> Ansi(const WCHAR* text) {
    char buffer[1100];
    if (!ApiWideToAnsi(text, buffer, sizeof buffer))
        return std::nullopt;
    return std::string(buffer);
}

// The buffer starts zeroed and the load's answer is not looked at, so a load that writes nothing
// yields an empty string. Null is returned only when the conversion to ANSI fails.
std::optional<std::string> ResourceText(SettingsContext* c, unsigned id) {
    WCHAR text[1025] = {};
    ResLoadString(c, id, text, 1025, 1);
    return Ansi(text);
}

// A 16-bit list widened; nullopt when the query fails.
template <typename Query> std::optional<std::vector<uint32_t>> WordList(Query query) {
    // The query follows the count-then-fill convention: null returns the number of entries, a
    // buffer gets them filled in.
    const int n = query(nullptr);
    if (n < 0)
        return std::nullopt;
    // One spare element keeps the buffer from being empty when n is 0. The filling call has to
    // return the same n as the counting call, otherwise the whole list is refused rather than
    // returned partly filled.
    std::vector<WORD> words(static_cast<size_t>(n) + 1);
    if (n > 0 && query(words.data()) != n)
        return std::nullopt;
    return std::vector<uint32_t>(words.begin(), words.begin() + n);
}

// A list of wide texts of `width` characters as ANSI; nullopt when the query fails or a text
// does not convert.
template <typename Query> std::optional<std::vector<std::string>> WideList(Query query, int width) {
    // The width is both the stride between entries and the room of each one, in characters, and
    // goes to the query on the counting call too.
    const int n = query(nullptr, width);
    if (n < 0)
        return std::nullopt;
    std::vector<WCHAR> texts(static_cast<size_t>(n + 1) * static_cast<size_t>(width), 0);
    if (n > 0 && query(texts.data(), width) != n)
        return std::nullopt;
    std::vector<std::string> ansi;
    for (int i = 0; i < n; ++i) {
        WCHAR* entry = texts.data() + static_cast<size_t>(i) * static_cast<size_t>(width);
        // Ends each entry inside its own slot. A text that fills all the characters, 64 for
        // example, loses the one at index 63; without this the conversion would run on into the
        // next entry.
        entry[width - 1] = 0;
        auto text = Ansi(entry);
        if (!text)
            return std::nullopt;
        ansi.push_back(*text);
    }
    return ansi;
}

// Names of the model's values of a key, matched through the key's code and text lists.
template <typename Codes, typename Texts>
int32_t ListKeyNames(SettingsContext* c, Out& out, unsigned key, int width, Codes codes,
                     Texts texts) {
    // The values come from ModelValues, the same source as for the matching value list, so entry i
    // of the names belongs to entry i of the values. The code and text queries serve only as a
    // lookup table.
    int answer = 0;
    const auto values = ModelValues(c, key, &answer);
    if (!values)
        return -1;
    const auto count = static_cast<int32_t>(values->size());
    // The count is known before any name is looked up, so the counting pass skips the lookups. A
    // filling pass can therefore still fail with -1 after a successful count.
    if (!out.fill)
        return count;
    const auto codeList = WordList(codes);
    const auto textList = WideList(texts, width);
    // Codes and texts are paired by position alone. If the two lists differ in length the pairing
    // means nothing, and the call fails instead of giving wrong names.
    if (!codeList || !textList || codeList->size() != textList->size())
        return -1;
    for (uint32_t v : *values) {
        // The options' codes are stored numbers; a media value is matched by its type.
        const auto code = static_cast<uint32_t>(CmdMediaValueOfCode(key, static_cast<int32_t>(v)));
        const auto at = std::find(codeList->begin(), codeList->end(), code);
        if (at != codeList->end()) {
            // The position of the code selects the text: a code found at index 2 takes the third
            // text, padded to the fixed width of an entry.
            out.Text((*textList)[static_cast<size_t>(at - codeList->begin())].c_str(),
                     static_cast<size_t>(width));
            continue;
        }
        // A value without a name still has to take up one entry, or every later name would shift
        // against the value list.
        const auto text = ResourceText(c, kNoValueTextId);
        if (!text)
            return -1;
        out.Text(text->c_str(), static_cast<size_t>(width));
    }
    return count;
}

// Names for a key whose options come from the model's description. The width given here is also
// the stride the texts are queried with.
int32_t OptionKeyNames(SettingsContext* c, Out& out, unsigned key, int width) {
    return ListKeyNames(
        c, out, key, width, [&](WORD* w) { return ApiListOptionCodes(c, w, key, 0); },
        [&](WCHAR* t, int stride) { return ApiListOptionTexts(c, t, stride, key, 0); });
}

// Names of the allowed options of a key: mode 1 the option's own text, mode 0 the text the
// interface gives for it (none: the entry stays empty).
// The names of the given option values of a key.
int32_t ListOptionNamesOf(SettingsContext* c, Out& out, unsigned key,
                          const std::vector<uint32_t>& allowed, int width, int mode) {
    if (mode != 0 && mode != 1)
        return -1;
    if (allowed.empty())
        return -1;
    const auto count = static_cast<int32_t>(allowed.size());
    if (!out.fill)
        return count;
    // The item's value map links stored values to option ids. An item that is missing or has no
    // map leaves the pointer null, and every entry then comes out blank.
    const SettingItem* item = ItemFind(c, key);
    const ValueMap* map =
        item != nullptr && item->extra != nullptr ? item->extra->valueMap : nullptr;
    for (uint32_t value : allowed) {
        unsigned stringId = 0;
        // Rows end at option 0. With a row of option 500 and stored value 2, allowed value 2 finds
        // id 500: mode 1 loads text 500 itself, mode 0 loads the text ResOptionTextId gives for
        // 500.
        for (const ValueMap* row = map; row != nullptr && row->option != 0; ++row)
            if (row->stored == value) {
                stringId = row->option;
                break;
            }
        if (stringId != 0 && mode == 0)
            stringId = ResOptionTextId(stringId);
        if (stringId == 0) {
            // The blank entry keeps the names in step with the values at the same positions.
            out.Zeros(static_cast<size_t>(width));
            continue;
        }
        const auto text = ResourceText(c, stringId);
        if (!text)
            return -1;
        out.Text(text->c_str(), static_cast<size_t>(width));
    }
    return count;
}
// Takes the allowed list as it stands now; a caller that needs a filtered list passes its own to
// ListOptionNamesOf, as MatchingModeNames does.
int32_t ListOptionNames(SettingsContext* c, Out& out, unsigned key, int width, int mode) {
    return ListOptionNamesOf(c, out, key, Allowed(c, key), width, mode);
}

// ---- Handlers shared by many ids: the argument key comes from the row.

const ApiItemDescriptor& Row(ApiSession& s, uint32_t id) {
    // The row is looked up by id at the highest version, not at the session's own. The result is
    // dereferenced without a test, so these helpers may only be given ids that have a row in the
    // tables.
    return *ApiFindCapsItem(kApiHighestVersion, id);
}
// Lets one handler serve many rows, each with its own key. The key is held as a 16-bit signed
// number in the row, so it has to be at most 32767 to come back unchanged.
unsigned Arg(ApiSession& s, uint32_t id) {
    return static_cast<unsigned>(Row(s, id).argKey);
}

// For capabilities that do not depend on the printer or its settings.
int32_t One(ApiSession&, uint32_t, Out&) {
    return 1;
}
int32_t IsDefined(ApiSession& s, uint32_t id, Out&) {
    return Defined(Ctx(s), Arg(s, id));
}
int32_t IsOffered(ApiSession& s, uint32_t id, Out&) {
    return Offered(Ctx(s), Arg(s, id));
}
int32_t IsOfferedEnabled(ApiSession& s, uint32_t id, Out&) {
    return OfferedEnabled(Ctx(s), Arg(s, id));
}
int32_t KeyValues(ApiSession& s, uint32_t id, Out& out) {
    return ListKeyValues(Ctx(s), out, Arg(s, id));
}
int32_t AllowedValues(ApiSession& s, uint32_t id, Out& out) {
    return ListAllowed(Ctx(s), out, Arg(s, id));
}
// The key is fixed and the width comes from the row, because two ids share this handler with
// different entry sizes: 64 for id 5 and 260 for id 127.
int32_t MediaNames(ApiSession& s, uint32_t id, Out& out) {
    return OptionKeyNames(Ctx(s), out, Key::rdmMediaType, Row(s, id).entrySize);
}
int32_t OptionNamesApi(ApiSession& s, uint32_t id, Out& out) {
    return ListOptionNames(Ctx(s), out, Arg(s, id), 64, 0);
}
// The margins' range queries, each answering for two keys (outputs: first key's minimum and
// maximum, then the second's).
using MarginRangeQuery = int (*)(SettingsContext*, int32_t*, int32_t*, int32_t*, int32_t*);
// Ties a margin key to the query that covers it. The flag tells whether the key is the first or
// the second of the two that the query answers for.
struct MarginRangeOf {
    unsigned key;
    MarginRangeQuery query;
    bool second;
};
// A margin key used as argKey with MarginUpper or MarginLower needs an entry here, otherwise the
// bound is reported as -1.
constexpr MarginRangeOf kMarginRanges[] = {
    {Key::rdmMarginOdd, CapsGetMarginRange, false},
    {Key::rdmMarginEven, CapsGetMarginRange, true},
    {Key::rdmShiftMarginX, DescGetShiftMarginRange, false},
    {Key::rdmShiftMarginY, DescGetShiftMarginRange, true},
    {Key::rdmCreepMarginInside, DescGetCreepMarginRange, false},
    {Key::rdmCreepMarginOutside, DescGetCreepMarginRange, true},
};
// Margin bounds in tenths of a millimetre: argKey's range, upper (odd ids of a pair) first; -1
// when the description gives none.
int32_t MarginBound(ApiSession& s, uint32_t id, Out&, bool upper) {
    const unsigned key = Arg(s, id);
    int32_t bound = 0;
    for (const MarginRangeOf& range : kMarginRanges) {
        if (range.key != key)
            continue;
        int32_t* outs[4] = {};
        // Only the wanted output gets an address and the other three stay null. The order is
        // minimum then maximum for each key, so the upper bound of a second key is index 2 + 1 = 3
        // and the lower bound of a first key is index 0.
        outs[(range.second ? 2 : 0) + (upper ? 1 : 0)] = &bound;
        if (!range.query(Ctx(s), outs[0], outs[1], outs[2], outs[3]))
            return -1;
        return static_cast<int32_t>(ItemDotsToUser(1, static_cast<DWORD>(bound), 1200));
    }
    return -1;
}
int32_t MarginUpper(ApiSession& s, uint32_t id, Out& out) {
    return MarginBound(s, id, out, true);
}
int32_t MarginLower(ApiSession& s, uint32_t id, Out& out) {
    return MarginBound(s, id, out, false);
}
// Colour-adjustment bounds as 16 bits; 0xFFFF without a Numeric record.
int32_t AdjustBound(ApiSession& s, uint32_t id, bool upper) {
    int32_t lo = 0, hi = 0;
    if (!ApiNumericRange(Ctx(s), Arg(s, id), &lo, &hi))
        return 0xFFFF;
    // Keeps the low 16 bits without extending the sign, so the result is never negative: a lower
    // bound of -50 is returned as 65486, which reads as -50 again when taken as a signed 16-bit
    // number.
    return static_cast<uint16_t>(upper ? hi : lo);
}
int32_t AdjustUpper(ApiSession& s, uint32_t id, Out&) {
    return AdjustBound(s, id, true);
}
int32_t AdjustLower(ApiSession& s, uint32_t id, Out&) {
    return AdjustBound(s, id, false);
}
// The longest text of a string key: the length of its node's string record, 0 without one.
int32_t TextLength(ApiSession& s, uint32_t id, Out&) {
    // The modifier bits are masked off before the type is compared, so a string node counts as one
    // whatever modifiers it carries. The record is then copied out of the raw value data, which
    // needs no assumption about its alignment.
    const DescItemNode* node = ApiGetEffectiveItemNode(Arg(s, id), Ctx(s));
    if (node == nullptr || node->valueData == nullptr ||
        (node->uiType & ~DESC_UI_MODIFIERS) != DESC_UI_STRING)
        return 0;
    StringItemValue record;
    std::memcpy(&record, node->valueData, sizeof record);
    return record.length;
}

// ---- Handlers of one id.

int32_t BinNames(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    return ListKeyNames(
        c, out, Key::dmDefaultSource, kCapsBinNameChars,
        [&](WORD* w) { return CapsGetBins(c, w, Key::dmDefaultSource); },
        [&](WCHAR* t, int n) { return CapsGetBinNames(c, t, n, Key::dmDefaultSource); });
}
int32_t OutputTrayNames(ApiSession& s, uint32_t, Out& out) {
    return OptionKeyNames(Ctx(s), out, Key::rdmOutputTrayID, 64);
}
int32_t OutPaperNames(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    return ListKeyNames(
        c, out, Key::rdmOutPaperSize, kCapsPaperNameChars,
        [&](WORD* w) { return CapsGetPapers(c, w, Key::rdmOutPaperSize); },
        [&](WCHAR* t, int n) { return CapsGetPaperNames(c, t, n, Key::rdmOutPaperSize); });
}
// A machine without colour answers 0 at once. When the store has colour locked, the lock item
// decides and only the value 2 still counts as colour; without a lock a colour machine answers 1.
// ColourValues depends on this result.
int32_t Colour(ApiSession& s, uint32_t, Out&) {
    SettingsContext* c = Ctx(s);
    if (Get(c, Key::rdmMachineTypeColor) != 1)
        return 0;
    if (StoreIsColorLocked(c))
        return Get(c, Key::wdmLock008Info) == 2 ? 1 : 0;
    return 1;
}
int32_t Landscape(ApiSession& s, uint32_t, Out&) {
    return CapsGetOrientationAngle(Ctx(s)) != 0 ? 1 : 0;
}
// Numbers, names and sizes of papers are three separate lists read for the same key, so a caller
// can match them by position.
int32_t PaperNumbers(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    const auto list = WordList([&](WORD* w) { return CapsGetPapers(c, w, Key::dmPaperSize); });
    return list ? Write(out, *list) : -1;
}
int32_t PaperNames(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    const auto list =
        WideList([&](WCHAR* t, int n) { return CapsGetPaperNames(c, t, n, Key::dmPaperSize); },
                 kCapsPaperNameChars);
    if (!list)
        return -1;
    if (out.fill)
        for (const std::string& name : *list)
            out.Text(name.c_str(), kCapsPaperNameChars);
    return static_cast<int32_t>(list->size());
}
// The entries are copied out as whole CapsSize records, and the row for this handler gives 8 bytes
// per entry. The filling query must return the count that was announced, otherwise nothing is
// written.
int32_t PaperSizes(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    const int n = CapsGetPaperSizes(c, nullptr, Key::dmPaperSize);
    if (n < 0)
        return -1;
    if (out.fill && n > 0) {
        std::vector<CapsSize> sizes(static_cast<size_t>(n));
        if (CapsGetPaperSizes(c, sizes.data(), Key::dmPaperSize) != n)
            return -1;
        out.Raw(sizes.data(), sizes.size() * sizeof(CapsSize));
    }
    return n;
}
// Serves two rows: id 13 queries with 5 and id 14 with 4. The pair starts as zeros and is written
// on every call, and the query's own answer becomes the result.
int32_t PaperExtent(ApiSession& s, uint32_t id, Out& out) {
    CapsShortSize size{};
    const LONG result = CapsGetPaperExtent(Ctx(s), &size, id == 13 ? 5 : 4);
    out.Raw(&size, sizeof size);
    return result;
}
int32_t MaxCopies(ApiSession& s, uint32_t, Out&) {
    return CapsGetMaxCopies(Ctx(s));
}
int32_t PrintMethods(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    // Both companion states are refreshed in the context before the methods are listed, so that
    // conditions reading them see what is installed now. Keep these calls ahead of Allowed.
    StateStoreKLInstalled(c,
                          static_cast<DWORD>(EnvIsCompanionAppInstalled(kCompanionJobBinding, c)));
    StateStoreVLInstalled(c, static_cast<DWORD>(EnvIsCompanionAppInstalled(kCompanionPreview, c)));
    if (!Defined(c, Key::rdmPrnMethod))
        return 0;
    // Only what the print-method command takes is offered.
    std::vector<uint32_t> methods = Allowed(c, Key::rdmPrnMethod);
    // Tested before the filter: no allowed options at all is a failure, whereas options that are
    // all filtered out give a count of 0.
    if (methods.empty())
        return -1;
    std::erase_if(methods, [](uint32_t m) { return !ApiPrintMethodSettable(m); });
    return Write(out, methods);
}
// Answers whether at least one scale type from 1 to 3 is allowed. Types outside that range do not
// count, and a list that is empty fails with -1.
int32_t ScaleTypes(ApiSession& s, uint32_t, Out&) {
    const std::vector<uint32_t> types = Allowed(Ctx(s), Key::rdmScaleType);
    if (types.empty())
        return -1;
    for (uint32_t t : types)
        if (t >= 1 && t <= 3)
            return 1;
    return 0;
}
int32_t ScaleBound(ApiSession& s, uint32_t id, Out& out) {
    int32_t hLo = 0, hHi = 0, vLo = 0, vHi = 0;
    // Both axes need a range; if either is missing, nothing is written and the answer is -1.
    if (!ApiNumericRange(Ctx(s), Key::rdmScaleH, &hLo, &hHi) ||
        !ApiNumericRange(Ctx(s), Key::rdmScaleV, &vLo, &vHi))
        return -1;
    const bool upper = id == 20;
    // Id 20 gives the upper bounds and id 21 the lower ones, horizontal first. Each is narrowed to
    // 16 bits to fit the 4-byte pair.
    const int16_t pair[2] = {static_cast<int16_t>(upper ? hHi : hLo),
                             static_cast<int16_t>(upper ? vHi : vLo)};
    out.Raw(pair, sizeof pair);
    // The same pair is also packed into the result, horizontal in the low word and vertical in the
    // high word: 400 and 400 give 400 + 400 * 65536 = 26214800. The casts to unsigned stop a
    // negative horizontal value from spreading into the high word.
    return static_cast<int32_t>(static_cast<uint16_t>(pair[0]) |
                                static_cast<uint32_t>(static_cast<uint16_t>(pair[1])) << 16);
}
int32_t CoverCollate(ApiSession& s, uint32_t, Out&) {
    SettingsContext* c = Ctx(s);
    return Offered(c, Key::rdmFuncSelectCover) ? (DmIsCollateAvailable(c) ? 1 : 0) : 0;
}
// Needs the mark function and at least two paper sources other than 7. Sources {1, 7} leave one
// and give 0; {1, 2, 7} leave two and give 1. SlipSheetTypes relies on this test.
int32_t Separators(ApiSession& s, uint32_t, Out&) {
    SettingsContext* c = Ctx(s);
    if (!Offered(c, Key::rdmFuncSelectMark))
        return 0;
    int answer = 0;
    const auto bins = ModelValues(c, Key::dmDefaultSource, &answer);
    const auto n =
        bins ? std::count_if(bins->begin(), bins->end(), [](uint32_t b) { return b != 7; }) : 0;
    return n >= 2 ? 1 : 0;
}
// A duplex lock counts as possible without asking for the unit. Both duplex type lists start from
// this answer.
int32_t DuplexPossible(ApiSession& s, uint32_t, Out&) {
    SettingsContext* c = Ctx(s);
    return StoreIsDuplexLocked(c) ? 1 : CapsHasDuplexUnit(c);
}
int32_t WatermarkOn(SettingsContext* c) {
    return Offered(c, Key::rdmFuncSelectWaterMark);
}
int32_t WatermarkKinds(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    if (!WatermarkOn(c))
        return 0;
    std::vector<uint32_t> kinds;
    for (uint32_t k : kWatermarkKinds) {
        // Kind 3 is reported only while its overlay button is offered.
        if (k == 3 && !ApiIsControlAvailable(c, 1003, Ctl::EDIT_BUTTON_OVERLAY, kApiOffered))
            continue;
        // Kind 128 needs a session of version 3 or later as well as the model's flag, so a version
        // 2 session gets at most {1, 2, 3}.
        if (k == 128 && !(s.version >= 3 && ApiFunc1Test(c, 1)))
            continue;
        kinds.push_back(k);
    }
    return Write(out, kinds);
}
// The own stamp comes first, then one number per stored stamp: two stored stamps give {256, 1, 2}.
// Stamps and StampNames both build on this order.
std::vector<uint32_t> StampNumbers(SettingsContext* c) {
    std::vector<uint32_t> numbers{kOwnStamp};
    const int n = ListGetStampCount(c);
    for (int i = 1; i <= n; ++i)
        numbers.push_back(static_cast<uint32_t>(i));
    return numbers;
}
int32_t Stamps(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    return WatermarkOn(c) ? Write(out, StampNumbers(c)) : 0;
}
int32_t StampNames(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    if (!WatermarkOn(c))
        return 0;
    const std::vector<uint32_t> numbers = StampNumbers(c);
    if (!out.fill)
        return static_cast<int32_t>(numbers.size());
    out.Zeros(64); // the session's own stamp
    // Each stored stamp is loaded into the live settings to read its name, hence the undo around
    // the whole loop.
    return UnderUndo(c, [&] {
        // Starts at 1 because element 0 is the own stamp, whose blank entry is already written.
        // Stamp numbers count from 1 and the list from 0, so stamp 3 loads entry 2.
        for (size_t i = 1; i < numbers.size(); ++i) {
            ListLoadStamp(c, static_cast<int>(numbers[i]) - 1);
            const uint64_t kind = Get(c, Key::rdmWmKind);
            // The kind just loaded decides which item holds the name: characters for 1 and 128, an
            // image for 2 and 3. Another kind gives key 0, and the name stays empty.
            const unsigned key = kind == 1 || kind == 128 ? Key::wdmWmCharName
                                 : kind == 2 || kind == 3 ? Key::wdmWmImageName
                                                          : 0;
            WCHAR text[kPathChars] = {};
            if (SettingItem* item = key != 0 ? ItemFind(c, key) : nullptr)
                ItemGetString(c, item, text);
            const auto ansi = Ansi(text);
            // A name that does not convert becomes an empty entry here and does not fail the list,
            // unlike in PresetNames and UserMacroNames.
            out.Text(ansi ? ansi->c_str() : "", 64);
        }
        return static_cast<int32_t>(numbers.size());
    });
}
int32_t ShiftMarginRanges(ApiSession& s, uint32_t, Out&) {
    int32_t r[4] = {};
    return DescGetShiftMarginRange(Ctx(s), &r[0], &r[1], &r[2], &r[3]) != 0 ? 1 : 0;
}
// Driver type 1 is turned away with last error 3, which sets this -1 apart from the one
// ListAllowed gives when the options cannot be listed.
int32_t Emulations(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    if (ModelSlotNumber(c->model, kModelDriverType) == 1) {
        ApiSetLastError(&s, 3);
        return -1;
    }
    return ListAllowed(c, out, Key::rdmEmulation);
}
int32_t JobBinder(ApiSession& s, uint32_t, Out&) {
    return EnvIsCompanionAppInstalled(kCompanionJobBinding, Ctx(s));
}
int32_t HardDisk(ApiSession& s, uint32_t, Out&) {
    return Get(Ctx(s), Key::rdmOutputOptionTypeHDD) != 0 ? 1 : 0;
}
int32_t Resolutions(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    const int n = CapsGetResolutions(c, nullptr);
    if (n < 0)
        return -1;
    if (out.fill && n > 0) {
        std::vector<int32_t> codes(static_cast<size_t>(n));
        if (CapsGetResolutions(c, codes.data()) != n)
            return -1;
        out.Raw(codes.data(), codes.size() * sizeof(int32_t));
    }
    return n;
}
int32_t SlipSheetTypes(ApiSession& s, uint32_t id, Out& out) {
    SettingsContext* c = Ctx(s);
    // Separators gets an output of its own, so the check cannot touch the one that belongs to this
    // id.
    ApiCapsOut ignore;
    if (Separators(s, id, ignore) == 0)
        return 0;
    const DescItemNode* node = DescGetItem(Key::rdmMarkPaperType, c);
    // While option 0 of the paper type is not excluded, the allowed types are listed with 0 added
    // at the end. If the item is missing or option 0 is excluded, the fixed list {1, 0} is used.
    if (node != nullptr && CondIsOptionExcluded(node, 0, c) == 0) {
        std::vector<uint32_t> types = Allowed(c, Key::rdmMarkPaperType);
        types.push_back(0);
        return Write(out, types);
    }
    return Write(out, {1, 0});
}
int32_t Func1Flag2(ApiSession& s, uint32_t, Out&) {
    return ApiFunc1Test(Ctx(s), 4);
}
int32_t ColourModes(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    // The modes are listed with the adjust mode at 0, so the setting in force does not shape the
    // list; it is back in place when the handler returns.
    return WithAdjustModeOff(c, [&] {
        std::vector<uint32_t> modes = Allowed(c, Key::rdmColorMode);
        if (modes.empty())
            return 0;
        // Value 255 is not taken from the key's options but added when the model's flag is set. It
        // comes last, and only if the key has modes of its own.
        if (ApiFunc1Test(c, 2))
            modes.push_back(255);
        return Write(out, modes);
    });
}
// Allowed values of argKey when the finishing capability (40 or 41) lists anything and the
// model, as its options are installed, offers the setting at all (no finisher, no staples).
int32_t FinishingAllowed(ApiSession& s, uint32_t id, Out& out) {
    // The probe takes the bytes of the capability list, which is needed here only for its count.
    // Writing it to the real output would put its values in front of this id's own.
    ApiCapsOut probe;
    if (ListKeyValues(Ctx(s), probe, id == 66 ? Key::rdmStapleType : Key::rdmPunchType) == 0 ||
        ApiIsOptionAvailable(Ctx(s), Arg(s, id), 0, kApiOffered) == 0)
        return 0;
    const std::vector<uint32_t> codes = Allowed(Ctx(s), Arg(s, id));
    return codes.empty() ? 0 : Write(out, codes);
}
int32_t VersionAbove(ApiSession& s, uint32_t id, Out&) {
    // Id 74 answers 1 from version 10 on, the other row with this handler, id 95, from version 13
    // on.
    return s.version > (id == 74 ? 9 : 12) ? 1 : 0;
}
int32_t FoldKinds(ApiSession& s, uint32_t, Out& out) {
    if (Get(Ctx(s), Key::rdmOutputOption3TypeFoldingUnit) != 0)
        return Write(out, {0, 1, 2, 3});
    return Write(out, {0});
}
// The result is the upper end of the cycle's range: 0 when the separation sheet is not offered, -1
// when the range cannot be read.
int32_t SeparationCycle(ApiSession& s, uint32_t, Out&) {
    SettingsContext* c = Ctx(s);
    if (!Offered(c, Key::rdmExtOutput2SeparationSheet))
        return 0;
    int32_t lo = 0, hi = 0;
    return ApiNumericRange(c, Key::rdmSeparationSheetCycle, &lo, &hi) ? hi : -1;
}
// The two values are independent of each other. Each needs its control to be both offered and
// enabled, and with neither the list is empty and the count 0.
int32_t SeparatorPages(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    std::vector<uint32_t> pages;
    if (ApiIsControlAvailable(c, 1022, Ctl::STAMP_CHAR_CHOICE_2PLANEPRINT,
                              kApiOffered | kApiEnabled))
        pages.push_back(1);
    if (ApiIsControlAvailable(c, 1023, Ctl::STAMP_IMAGE_CHOICE_2PLANEPRINT,
                              kApiOffered | kApiEnabled))
        pages.push_back(2);
    return Write(out, pages);
}
// Secure mode needs all three: the option group exists, its option 0 is not excluded, and the
// secure item is offered. The group is tested first because its symbol is read next.
bool SecureAuthentication(SettingsContext* c) {
    const OptionGroup* group = ItemFindGroup(c, 4019);
    return group != nullptr && CondIsOptionExcludedBySymbol(group->symbolId, 0, c) != 1 &&
           Offered(c, Key::rdmPrnFuncAuthenticationSecureMode);
}
// Gives 0 for no authentication, 1 for the plain form and 2 when the secure one is there too.
// AuthenticationModes uses the same tests, so a 2 here goes with the list {0, 1, 2} there.
int32_t Authentication(ApiSession& s, uint32_t, Out&) {
    SettingsContext* c = Ctx(s);
    if (!Offered(c, Key::rdmPrnFuncAuthenticationMode))
        return 0;
    return SecureAuthentication(c) ? 2 : 1;
}
// Reports the mode that is set now, not what could be set. An answer of 0 can mean either that
// mode 0 is set or that authentication is not offered.
int32_t AuthenticationMode(ApiSession& s, uint32_t, Out&) {
    SettingsContext* c = Ctx(s);
    return Offered(c, Key::rdmPrnFuncAuthenticationMode)
               ? static_cast<int32_t>(Get(c, Key::rdmPrnFuncAuthenticationMode))
               : 0;
}
int32_t AuthenticationModes(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    if (!Offered(c, Key::rdmPrnFuncAuthenticationMode))
        return 0;
    if (SecureAuthentication(c))
        return Write(out, {0, 1, 2});
    return Write(out, {0, 1});
}
int32_t Presets(ApiSession& s, uint32_t, Out& out) {
    std::vector<uint32_t> numbers;
    const int n = ListGetPresetCount(Ctx(s));
    for (int i = 1; i <= n; ++i)
        numbers.push_back(static_cast<uint32_t>(i));
    return Write(out, numbers);
}
int32_t PresetNames(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    // A negative count is treated as an empty list, which matches Presets, where the loop then
    // adds no number.
    const int n = std::max(ListGetPresetCount(c), 0);
    if (!out.fill)
        return n;
    const WCHAR* ini = PathGetSettingsIni(c);
    const WCHAR* section = ListGetSection(c);
    // Favourite number i is list entry i - 1, as the favourite commands number them.
    for (int i = 1; i <= n; ++i) {
        WCHAR key[32] = {}, name[kPathChars] = {};
        ListFormatPresetKey(key, i - 1, 1);
        SetFileReadString(section, key, W(""), name, kPathChars, ini);
        const auto ansi = Ansi(name);
        // One name that does not convert fails the whole list.
        if (!ansi)
            return -1;
        out.Text(ansi->c_str(), 64);
    }
    return n;
}
int32_t LoadShares(ApiSession& s, uint32_t, Out& out) {
    std::vector<uint32_t> values;
    // The session's flags and the load-share table are parallel, one flag per row. What is
    // reported is the row's apiValue, not its index.
    for (int i = 0; i < kApiLoadShareRows; ++i)
        if (s.loadShareOffered[i])
            values.push_back(kApiLoadShareTable[i].apiValue);
    return Write(out, values);
}
// One offered media key is enough, and the search stops at the first.
int32_t AnyInsertMedia(ApiSession& s, uint32_t, Out&) {
    for (unsigned key :
         {Key::rdmCoverMediaType, Key::rdmBackCoverMediaType, Key::rdmMPInputMediaType,
          Key::rdmChapterMediaType, Key::rdmReverseCoverMediaType})
        if (Offered(Ctx(s), key))
            return 1;
    return 0;
}
int32_t ChapterMax(ApiSession& s, uint32_t, Out&) {
    SettingsContext* c = Ctx(s);
    return Offered(c, Key::rdmFuncSelectChapter) ? static_cast<int32_t>(Get(c, Key::wdmChapterMax))
                                                 : 0;
}
// Lists the types as they would be with duplex switched on, whatever the current setting;
// DuplexTypesNow lists them under the settings as they stand.
int32_t DuplexTypesOn(ApiSession& s, uint32_t id, Out& out) {
    SettingsContext* c = Ctx(s);
    ApiCapsOut probe;
    if (DuplexPossible(s, id, probe) == 0)
        return 0;
    std::vector<uint32_t> types;
    // Type 0 is left out only if the model has feature 2 and duplex is locked. In DuplexTypesNow
    // the lock alone is enough to drop it.
    if (!(ModelTestFeature(c, 2) && StoreIsDuplexLocked(c)))
        types.push_back(0);
    return UnderSnapshot(c, [&] {
        // The switch has to be set before the values are listed, as the list is taken under the
        // settings in force. It changes the device mode, hence the snapshot.
        ItemSetValue(c, Key::rdmFuncSelectDuplex, 1);
        int answer = 0;
        if (const auto values = ModelValues(c, Key::rdmDuplexType, &answer))
            types.insert(types.end(), values->begin(), values->end());
        return Write(out, types);
    });
}
int32_t DuplexTypesNow(ApiSession& s, uint32_t id, Out& out) {
    SettingsContext* c = Ctx(s);
    ApiCapsOut probe;
    if (DuplexPossible(s, id, probe) == 0)
        return 0;
    std::vector<uint32_t> types;
    if (!StoreIsDuplexLocked(c))
        types.push_back(0);
    const std::vector<uint32_t> allowed = Allowed(c, Key::rdmDuplexType);
    // An empty allowed list is no failure here: the result is then just type 0, or no entry at all
    // under a lock.
    types.insert(types.end(), allowed.begin(), allowed.end());
    return Write(out, types);
}
int32_t NupTypes(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    return UnderSnapshot(c, [&] {
        int answer = 0;
        std::vector<uint32_t> types;
        // Read first, while the kind is still the one the session has set; the assignment of kind
        // 9 further down changes what is allowed.
        if (const auto values = ModelValues(c, Key::rdmNUPType, &answer))
            types = *values;
        const int valid = DmIsKeyValueValid(Key::rdmNUPPOSTKind, 9, c);
        // Answers 0, 2 and 3 mean that kind 9 is not used, and any other answer lets it through.
        // Its types are then appended after those already listed.
        if (valid != 0 && valid != 2 && valid != 3) {
            ItemSetValue(c, Key::rdmNUPPOSTKind, 9);
            const std::vector<uint32_t> more = Allowed(c, Key::rdmNUPType);
            types.insert(types.end(), more.begin(), more.end());
        }
        return Write(out, types);
    });
}
int32_t NupKindsAndTypes(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    return UnderSnapshot(c, [&] {
        std::vector<uint32_t> types;
        // Type 0 leads the list unless the kind is locked.
        if (!StoreIsNupKindLocked(c))
            types.push_back(0);
        // Each type once, under the kind it belongs to.
        for (uint32_t kind : Allowed(c, Key::rdmNUPPOSTKind)) {
            // Setting the kind makes the inner list show the types allowed under it. The outer
            // list was built once before the loop began, so changing the kind does not disturb the
            // iteration.
            ItemSetValue(c, Key::rdmNUPPOSTKind, kind);
            for (uint32_t type : Allowed(c, Key::rdmNUPType))
                if (ApiNupKindOfType(type) == kind &&
                    std::find(types.begin(), types.end(), type) == types.end())
                    types.push_back(type);
        }
        return Write(out, types);
    });
}
// Values are listed only where Colour answers 1, so a machine without colour, or with colour
// locked away, reports none.
int32_t ColourValues(ApiSession& s, uint32_t id, Out& out) {
    ApiCapsOut probe;
    return Colour(s, id, probe) == 1 ? ListKeyValues(Ctx(s), out, Key::dmColor) : 0;
}
// Gated by the edge and corner function, not by the position key itself. Once the function is
// offered, an empty position list is a failure.
int32_t EdgeCornerPositions(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    if (!Offered(c, Key::rdmFunc2SelectEdgeCorner))
        return 0;
    const std::vector<uint32_t> codes = Allowed(c, Key::rdmCornerPosi);
    return codes.empty() ? -1 : Write(out, codes);
}
int32_t MarginOverlap(ApiSession& s, uint32_t, Out&) {
    SettingsContext* c = Ctx(s);
    return Offered(c, Key::rdmFunc2SelectEdgeCorner) ? Offered(c, Key::rdmFuncSelectMarginOverlap)
                                                     : 0;
}
// Sessions below version 15 get 0 without the model being asked.
int32_t PageSeparation(ApiSession& s, uint32_t, Out&) {
    return s.version < 15 ? 0 : ApiFunc1Test(Ctx(s), 512);
}
// Id 124 queries with 1 and id 125 with 0. The size starts as zeros and is always written, and the
// result is 1 for both.
int32_t PaperExtentLong(ApiSession& s, uint32_t id, Out& out) {
    CapsSize size{};
    CapsGetPaperExtentLong(Ctx(s), &size, id == 124 ? 1 : 0);
    out.Raw(&size, sizeof size);
    return 1;
}
int32_t Folding(ApiSession& s, uint32_t, Out&) {
    SettingsContext* c = Ctx(s);
    if (!Offered(c, Key::rdmFunc2SelectFolding))
        return 0;
    // The folding unit the user declares on the options page counts as well: nothing sets the
    // three parts' keys, so a printer with the unit would otherwise never fold.
    for (unsigned key :
         {Key::rdmOutputOption3TypeFoldingUnit, Key::rdmOutputOption3TypeFoldingPunch,
          Key::rdmOutputOption3TypeFoldingFan, Key::rdmOutputOption3TypeFoldingFolder})
        if (Get(c, key) != 0)
            return 1;
    return 0;
}
// The own macro always leads, even when the item is not offered. The others are read by loading
// each quality entry into the settings; the vector is a local, so it keeps them when the undo puts
// the settings back.
std::vector<uint32_t> UserMacros(SettingsContext* c) {
    std::vector<uint32_t> macros{kOwnUserMacro};
    if (!ApiIsItemOffered(c, Key::rdmUserPrintMacro))
        return macros;
    UnderUndo(c, [&] {
        const int n = ListGetQualityCount(c);
        for (int i = 0; i < n; ++i) {
            ListLoadQuality(c, i);
            macros.push_back(static_cast<uint32_t>(Get(c, Key::rdmUserPrintMacro)));
        }
        return 0;
    });
    return macros;
}
int32_t UserMacroValues(ApiSession& s, uint32_t, Out& out) {
    return Write(out, UserMacros(Ctx(s)));
}
int32_t UserMacroNames(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    // The undo inside UserMacros is already closed here, so the one opened below does not nest in
    // it.
    const std::vector<uint32_t> macros = UserMacros(c);
    if (!out.fill)
        return static_cast<int32_t>(macros.size());
    return UnderUndo(c, [&] {
        for (uint32_t v : macros) {
            // The entry to load is worked out from the macro value, not from the loop position:
            // value 33 loads index 1, and the leading value 160 gives index 128.
            ListLoadQuality(c, static_cast<int>(v) - kUserMacroFirstList);
            WCHAR text[kPathChars] = {};
            if (SettingItem* item = ItemFind(c, Key::wdmUserSetName))
                ItemGetString(c, item, text);
            const auto ansi = Ansi(text);
            if (!ansi)
                return -1;
            // A name takes 33 bytes and the zeros fill the other 31, which keeps each entry at the
            // 64 bytes its row declares.
            out.Text(ansi->c_str(), 33);
            out.Zeros(64 - 33);
        }
        return static_cast<int32_t>(macros.size());
    });
}
// Finds the page on which toner saving is offered. Page 1006 is asked first and wins if both offer
// it; 0 means neither does. TonerSave turns the page into 1 or 2.
unsigned TonerSavePage(SettingsContext* c) {
    if (ApiIsItemOfferedOnPage(c, Key::rdmFuncSelectTonerSave, 1006))
        return 1006;
    if (ApiIsItemOfferedOnPage(c, Key::rdmFuncSelectTonerSave, 1029))
        return 1029;
    return 0;
}
int32_t TonerSave(ApiSession& s, uint32_t, Out&) {
    const unsigned page = TonerSavePage(Ctx(s));
    return page == 1006 ? 1 : page == 1029 ? 2 : 0;
}
int32_t TonerSaveValues(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    const unsigned page = TonerSavePage(c);
    if (page == 0)
        return 0;
    if (ApiIsItemOfferedOnPage(c, Key::rdmTonerSave, page)) {
        const std::vector<uint32_t> codes = Allowed(c, Key::rdmTonerSave);
        return codes.empty() ? -1 : Write(out, codes);
    }
    // The function is on the page but its level is not offered there, so there is no choice and
    // the value now stored is the only entry.
    return Write(out, {static_cast<uint32_t>(Get(c, Key::rdmTonerSave))});
}
int32_t ColourMatching(ApiSession& s, uint32_t, Out&) {
    SettingsContext* c = Ctx(s);
    // An OS kind of 0 or 1 ends here, before the model's description is looked at.
    if (StateGetOSKind(c) <= 1)
        return 0;
    // A model may declare the colour-matching items for its pages alone, without a method or
    // an intent to choose: it offers no colour matching.
    if (Allowed(c, Key::rdmICMType).empty() || Allowed(c, Key::rdmICMIntent).empty())
        return 0;
    return Defined(c, Key::rdmColorMatching);
}
// Serves the method and the intent list. With no colour matching both are empty, with a count of
// 0; once it is there, ListAllowed may still answer -1.
int32_t ColourMatchingAllowed(ApiSession& s, uint32_t id, Out& out) {
    ApiCapsOut probe;
    return ColourMatching(s, id, probe) > 0 ? ListAllowed(Ctx(s), out, Arg(s, id)) : 0;
}
// Uses mode 1, the option's own text, while the macro names served by OptionNamesApi use mode 0.
int32_t IntentNames(ApiSession& s, uint32_t id, Out& out) {
    ApiCapsOut probe;
    return ColourMatching(s, id, probe) > 0 ? ListOptionNames(Ctx(s), out, Key::rdmICMIntent, 64, 1)
                                            : 0;
}
// The model's own colour-matching modes; its profile slots are listed by the stored profiles.
std::vector<uint32_t> OwnMatchingModes(SettingsContext* c) {
    std::vector<uint32_t> modes = Allowed(c, Key::rdmColorMatchingMode);
    std::erase_if(modes, [](uint32_t m) { return m >= kFirstProfileValue; });
    return modes;
}
// The model's own modes come first and one value per stored profile after them: own modes {0, 1}
// and two profiles give {0, 1, 200, 201}. MatchingModeNames has to keep this order, because names
// and values are matched by position.
int32_t MatchingModes(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    return WithAdjustModeOff(c, [&] {
        std::vector<uint32_t> modes = OwnMatchingModes(c);
        const int n = ApiGetProfileCount(c);
        for (int i = 0; i < n; ++i)
            modes.push_back(kFirstProfileValue + static_cast<uint32_t>(i));
        return Write(out, modes);
    });
}
int32_t MatchingModeNames(ApiSession& s, uint32_t, Out& out) {
    SettingsContext* c = Ctx(s);
    // The option names go to a buffer of their own and are moved into the output once the count is
    // settled. The fill flag has to be copied, otherwise the names would not follow the pass being
    // made.
    ApiCapsOut options;
    options.fill = out.fill;
    const int32_t n = WithAdjustModeOff(c, [&] {
        return ListOptionNamesOf(c, options, Key::rdmColorMatchingMode, OwnMatchingModes(c), 64, 1);
    });
    const int profiles = ApiGetProfileCount(c);
    // ListOptionNamesOf answers -1 for an empty list. A model without modes of its own is no
    // failure here, so that counts as 0 and the profiles alone are listed.
    const int32_t count = std::max(n, 0) + profiles;
    if (!out.fill)
        return count;
    out.bytes = std::move(options.bytes);
    for (int i = 0; i < profiles; ++i) {
        WCHAR name[64] = {};
        ApiApplyProfile(c, i, name, 64);
        const auto ansi = Ansi(name);
        if (!ansi)
            return -1;
        out.Text(ansi->c_str(), 64);
    }
    return count;
}
// Passes on the stored value as it is, where Colour reduces it to 0 or 1 and takes locks into
// account.
int32_t MachineColour(ApiSession& s, uint32_t, Out&) {
    return static_cast<int32_t>(Get(Ctx(s), Key::rdmMachineTypeColor));
}

// ---- The tables.

using K = ApiCapsKind;

// Builds a row at compile time, with arguments a row does not need left at 0. A null handler makes
// the row disabled, which keeps ids 58, 59 and 68 in the table without anything to answer.
constexpr ApiItemDescriptor Caps(uint32_t id, ApiCapsHandler handler, unsigned argKey = 0,
                                 K kind = K::Result, uint16_t entrySize = 0, unsigned mainKey = 0) {
    ApiItemDescriptor row{};
    row.id = id;
    row.enabled = handler != nullptr ? 1 : 0;
    row.maxVersion = 1;
    row.mainKey = static_cast<int16_t>(mainKey);
    row.capsHandler = handler;
    row.kind = kind;
    row.entrySize = entrySize;
    row.argKey = static_cast<int16_t>(argKey);
    return row;
}
// A row whose handler returns an entry count. The entry size must equal what the handler writes
// per entry: 4 for one 32-bit value, 8 for a paper size, 64 for most names.
constexpr ApiItemDescriptor List(uint32_t id, ApiCapsHandler handler, unsigned argKey = 0,
                                 uint16_t entrySize = 4, unsigned mainKey = 0) {
    return Caps(id, handler, argKey, K::List, entrySize, mainKey);
}
// A row with a plain result and a main key. The main key is a separate argument because it can
// differ from the handler's key, as with Colour, which takes no argument key.
constexpr ApiItemDescriptor Main(uint32_t id, ApiCapsHandler handler, unsigned argKey,
                                 unsigned mainKey) {
    return Caps(id, handler, argKey, K::Result, 0, mainKey);
}

} // namespace

// Ids 1 to 127 without a gap, so id n stands at index n - 1. A new id needs a larger bound as
// well; with fewer rows than the bound the rest would be zero rows with id 0.
const ApiItemDescriptor kApiCapsFirst[127] = {
    Caps(1, One),
    List(2, KeyValues, Key::dmDefaultSource),
    List(3, BinNames, 0, 24),
    List(4, KeyValues, Key::rdmMediaType),
    List(5, MediaNames, 0, 64),
    List(6, KeyValues, Key::rdmOutputTrayID),
    List(7, OutputTrayNames, 0, 64),
    Main(8, Colour, 0, Key::dmColor),
    Caps(9, Landscape),
    List(10, PaperNumbers),
    List(11, PaperNames, 0, 64),
    List(12, PaperSizes, 0, 8),
    Caps(13, PaperExtent, 0, K::Pair, 4),
    Caps(14, PaperExtent, 0, K::Pair, 4),
    List(15, KeyValues, Key::rdmOutPaperSize),
    List(16, OutPaperNames, 0, 64),
    Caps(17, MaxCopies),
    List(18, PrintMethods),
    Caps(19, ScaleTypes),
    Caps(20, ScaleBound, 0, K::Pair, 4),
    Caps(21, ScaleBound, 0, K::Pair, 4),
    Caps(22, CoverCollate),
    Caps(23, Separators),
    Caps(24, One),
    Caps(25, DuplexPossible),
    Caps(26, MarginUpper, Key::rdmMarginOdd),
    Caps(27, MarginLower, Key::rdmMarginOdd),
    Caps(28, MarginUpper, Key::rdmMarginEven),
    Caps(29, MarginLower, Key::rdmMarginEven),
    List(30, WatermarkKinds),
    Caps(31, IsOffered, Key::rdmFuncSelectWaterMark),
    List(32, Stamps),
    List(33, StampNames, 0, 64),
    Caps(34, ShiftMarginRanges),
    Caps(35, MarginUpper, Key::rdmShiftMarginX),
    Caps(36, MarginLower, Key::rdmShiftMarginX),
    Caps(37, MarginUpper, Key::rdmShiftMarginY),
    Caps(38, MarginLower, Key::rdmShiftMarginY),
    List(39, KeyValues, Key::rdmSortType),
    List(40, KeyValues, Key::rdmStapleType),
    List(41, KeyValues, Key::rdmPunchType),
    Caps(42, IsDefined, Key::rdmExtOutputDirection),
    Caps(43, IsOffered, Key::rdmExtOutputOrderly),
    Caps(44, IsDefined, Key::rdmExtOutputWhitePaper),
    List(45, Emulations),
    Caps(46, IsDefined, Key::rdmUserID),
    List(47, AllowedValues, Key::rdmExtPrintArea),
    Caps(48, IsDefined, Key::rdmExtOutputPaperRotation),
    Caps(49, JobBinder),
    Caps(50, HardDisk),
    Caps(51, HardDisk),
    Caps(52, IsOffered, Key::rdmActionStored),
    Caps(53, IsOffered, Key::rdmActionOverlay),
    List(54, Resolutions),
    Main(55, IsDefined, Key::rdmPlaneUseCMYKCyan, Key::rdmPlaneUseCMYKCyan),
    List(56, SlipSheetTypes),
    Caps(57, Func1Flag2),
    Caps(58, nullptr),
    Caps(59, nullptr),
    Caps(60, IsDefined, Key::rdmAdjustMode),
    List(61, ColourModes, 0, 4, Key::rdmColorMode),
    Caps(62, IsDefined, Key::rdmBrightness),
    Caps(63, IsDefined, Key::rdmContrast),
    Main(64, IsDefined, Key::rdmSaturation, Key::rdmSaturation),
    Main(65, IsDefined, Key::rdmColorBalanceR, Key::rdmColorBalanceR),
    List(66, FinishingAllowed, Key::rdmStapleType),
    List(67, FinishingAllowed, Key::rdmPunchType),
    Caps(68, nullptr),
    Caps(69, IsDefined, Key::rdmExtOutput2A4Fit),
    Main(70, IsDefined, Key::rdmQualityFuncColorRevision, Key::rdmQualityFuncColorRevision),
    Caps(71, IsDefined, Key::rdmHFFuncSelectDate),
    Main(72, IsDefined, Key::rdmExtOutputEMFSpool, Key::rdmExtOutputEMFSpool),
    Caps(73, IsDefined, Key::rdmImagePrint),
    Caps(74, VersionAbove),
    List(75, FoldKinds, 0, 4, Key::rdmFuncSelectFold),
    Main(76, SeparationCycle, 0, Key::rdmExtOutput2SeparationSheet),
    List(77, SeparatorPages, 0, 4, Key::wdmWMPrinterStamp2PlanePrint),
    Main(78, IsOffered, Key::wdmWMFuncSelectOrder, Key::wdmWMFuncSelectOrder),
    Main(79, IsOffered, Key::rdmHFFuncSelectOrder, Key::rdmHFFuncSelectOrder),
    Main(80, IsOfferedEnabled, Key::rdmFunc2SelectJobComplete, Key::rdmFunc2SelectJobComplete),
    Main(81, IsOfferedEnabled, Key::rdmFunc2SelectJobErr, Key::rdmFunc2SelectJobErr),
    Main(82, Authentication, 0, Key::rdmPrnFuncAuthenticationMode),
    Caps(83, TextLength, Key::rdmJOBPassword),
    Main(84, IsOffered, Key::rdmFuncSelectCopyProtect, Key::rdmFuncSelectCopyProtect),
    List(85, Presets, 0, 4, Key::rdmPresetNo),
    List(86, PresetNames, 0, 64),
    Caps(87, IsOffered, Key::rdmPreviewPrint),
    Caps(88, IsOffered, Key::rdmExtOutput2OrientationManualTray),
    Caps(89, AuthenticationMode),
    Caps(90, TextLength, Key::wdmAuthenticationUserName),
    Caps(91, TextLength, Key::wdmAuthenticationPassword),
    List(92, AuthenticationModes),
    List(93, LoadShares),
    Caps(94, IsOffered, Key::rdmExtOutputIndexRotation),
    Caps(95, VersionAbove),
    Caps(96, IsOffered, Key::rdmFuncSelectBack),
    Caps(97, IsOffered, Key::rdmFuncSelectReverseCover),
    Caps(98, AnyInsertMedia),
    Caps(99, IsOffered, Key::rdmFuncSelectChapter),
    Caps(100, ChapterMax),
    Main(101, IsOffered, Key::rdmNupLayout, Key::rdmNupLayout),
    Main(102, IsOffered, Key::rdmBookLayout, Key::rdmBookLayout),
    List(103, DuplexTypesOn),
    List(104, DuplexTypesNow),
    List(105, NupTypes),
    List(106, NupKindsAndTypes),
    List(107, ColourValues),
    Caps(108, IsOffered, Key::rdmFunc2SelectEdgeCorner),
    List(109, EdgeCornerPositions),
    Caps(110, MarginOverlap),
    Caps(111, IsOffered, Key::rdmFuncSelectCrops),
    Caps(112, IsOffered, Key::rdmCreepMarginInside),
    Caps(113, MarginUpper, Key::rdmCreepMarginInside),
    Caps(114, MarginLower, Key::rdmCreepMarginInside),
    Caps(115, MarginUpper, Key::rdmCreepMarginOutside),
    Caps(116, MarginLower, Key::rdmCreepMarginOutside),
    Caps(117, IsOffered, Key::rdmExtOutput2PaperFace),
    Caps(118, PageSeparation),
    Caps(119, IsOffered, Key::rdmExtOutput2NearStandard),
    Caps(120, IsOffered, Key::rdmPrnFuncReduceFont),
    Caps(121, IsOffered, Key::rdmActionPause),
    Caps(122, IsOffered, Key::rdmActionSave),
    Caps(123, IsOffered, Key::rdmActionPrintAndSave),
    Caps(124, PaperExtentLong, 0, K::Pair, 8),
    Caps(125, PaperExtentLong, 0, K::Pair, 8),
    Main(126, Folding, 0, Key::rdmFunc2SelectFolding),
    List(127, MediaNames, 0, 260),
};

// Ids 257 to 282 in order, so id n stands at index n - 257. Value lists and their name lists are
// neighbours here, such as 271 and 272 or 281 and 282, and each pair must stay in the same order
// and length.
const ApiItemDescriptor kApiCapsSecond[26] = {
    Caps(257, IsDefined, Key::rdmAdjustObject),
    Caps(258, AdjustUpper, Key::rdmBrightness),
    Caps(259, AdjustLower, Key::rdmBrightness),
    Caps(260, AdjustUpper, Key::rdmContrast),
    Caps(261, AdjustLower, Key::rdmContrast),
    Main(262, AdjustUpper, Key::rdmSaturation, Key::rdmSaturation),
    Main(263, AdjustLower, Key::rdmSaturation, Key::rdmSaturation),
    Main(264, AdjustUpper, Key::rdmColorBalanceR, Key::rdmColorBalanceR),
    Main(265, AdjustLower, Key::rdmColorBalanceR, Key::rdmColorBalanceR),
    List(266, AllowedValues, Key::rdmPrintMacro, 4, Key::rdmPrintMacro),
    List(267, OptionNamesApi, Key::rdmPrintMacro, 64, Key::rdmPrintMacro),
    List(268, AllowedValues, Key::rdmBalanceMacro, 4, Key::rdmBalanceMacro),
    List(269, OptionNamesApi, Key::rdmBalanceMacro, 64, Key::rdmBalanceMacro),
    Caps(270, IsDefined, Key::rdmUseUserMacro),
    List(271, UserMacroValues),
    List(272, UserMacroNames, 0, 64),
    Caps(273, IsDefined, Key::rdmQualityFuncEcoColor),
    Caps(274, TonerSave),
    List(275, TonerSaveValues),
    Main(276, ColourMatching, 0, Key::rdmColorMatching),
    List(277, ColourMatchingAllowed, Key::rdmICMType, 4, Key::rdmICMType),
    List(278, ColourMatchingAllowed, Key::rdmICMIntent, 4, Key::rdmICMIntent),
    List(279, IntentNames, 0, 64, Key::rdmICMIntent),
    Main(280, IsDefined, Key::rdmExtOutputprinterSide, Key::rdmExtOutputprinterSide),
    List(281, MatchingModes, 0, 4, Key::rdmColorMatchingMode),
    List(282, MatchingModeNames, 0, 64, Key::rdmColorMatchingMode),
};

// A table of its own for a single id outside the two runs above.
const ApiItemDescriptor kApiCapsExtra[1] = {
    Caps(kApiCapsExtraId, MachineColour),
};
