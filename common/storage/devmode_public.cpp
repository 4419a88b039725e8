// The public DEVMODEW fields of the context's device mode: validators, the defaults of a new
// device mode, the merge of a caller's fields, their application to the private settings and
// the way back into the public fields.
#include "common/rules/desc_query.h"
#include "common/catalogue/key_ids.h"
#include "common/rules/api_services.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/context_state.h"
#include "common/rules/devmode_fields.h"
#include "common/rules/devmode_validate.h"
#include "common/settings/devmode_flags.h"
#include "common/storage/device_caps.h"
#include "common/storage/devmode_public.h"
#include "common/storage/paper_geometry.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/settings/library_builds.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/status_block.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/paper_queries.h"
#include "common/storage/settings_file.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/user_lists.h"
#include "common/storage/printer_info.h"
#include "common/storage/devmode_validation.h"
#include "common/settings/module_seam.h"
#include "common/rules/model_lookups.h"

#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <utility>

namespace {

constexpr LONG kScaleMin = 1;
constexpr LONG kScaleMax = 1000;
constexpr LONG kCopiesMin = 1;

uint16_t TypeOf(SettingsContext* ctx, unsigned key) {
    return DescGetItemType(key, ctx);
}
bool Defined(SettingsContext* ctx, unsigned key) {
    return DescGetItem(key, ctx) != nullptr;
}
bool NumericRange(SettingsContext* ctx, unsigned key, LONG* low, LONG* high) {
    const DescItemNode* node = DescGetItem(key, ctx);
    if (node == nullptr || TypeOf(ctx, key) != DESC_UI_NUMERIC || node->valueData == nullptr) {
        return false;
    }
    NumericItemValue v;
    std::memcpy(&v, node->valueData, sizeof v);
    *low = v.minimum;
    *high = v.maximum;
    return true;
}
bool NumericHolds(SettingsContext* ctx, unsigned key, LONG value) {
    LONG low = 0;
    LONG high = 0;
    return NumericRange(ctx, key, &low, &high) && low <= value && value <= high;
}

const ModelRecord* Model(SettingsContext* ctx) {
    return ctx->model ? ctx->model : ModelTemplateRecord();
}
// Model defaults: keys 7-20 in slots key + 4, keys 27-30 in slots 25-28.
LONG ModelDefault(SettingsContext* ctx, unsigned key) {
    int slot = -1;
    if (key >= 7 && key <= 19) {
        slot = static_cast<int>(key) + 4;
    } else if (key >= 27 && key <= 30) {
        slot = static_cast<int>(key) - 2;
    }
    return slot < 0 ? 0 : static_cast<LONG>(ModelSlotNumber(Model(ctx), slot));
}
const WCHAR* ModelFormName(SettingsContext* ctx) {
    return ModelSlotText(Model(ctx), 24);
}

uint64_t Get(SettingsContext* ctx, unsigned key) {
    return ItemGetValue(ctx, key, nullptr);
}
void Set(SettingsContext* ctx, unsigned key, int64_t value) {
    ItemSetValue(ctx, key, static_cast<uint64_t>(value));
}

void CopyText(WCHAR* dst, const WCHAR* src, size_t chars) {
    size_t i = 0;
    for (; src != nullptr && i + 1 < chars && src[i]; ++i) {
        dst[i] = src[i];
    }
    for (; i < chars; ++i) {
        dst[i] = 0;
    }
}

// A public field's fallback when the incoming value is not acceptable: the description default
// of the key when the description defines it, else the model default.
void FallBack(SettingsContext* ctx, unsigned key, SHORT* field) {
    if (Defined(ctx, key)) {
        DmSetItemDefault(ctx, ItemFind(ctx, key));
    } else {
        *field = static_cast<SHORT>(ModelDefault(ctx, key));
    }
}

// The custom size of a device mode into the free-size keys (1,200-dpi dots), turned first for a
// landscape orientation where the library's build asks for it.
void TakeCustomSize(SettingsContext* ctx, DEVMODEW& c, bool turn) {
    if (turn && c.dmOrientation == 2) {
        std::swap(c.dmPaperLength, c.dmPaperWidth);
    }
    Set(ctx, Key::rdmPaperFreeSizeLength,
        ItemUserToDots(kUnitMetric, static_cast<DWORD>(c.dmPaperLength), kSettingsDpi));
    Set(ctx, Key::rdmPaperFreeSizeWidth,
        ItemUserToDots(kUnitMetric, static_cast<DWORD>(c.dmPaperWidth), kSettingsDpi));
}

void UseDescPaperSize(SettingsContext* ctx, DEVMODEW& c) {
    DescPaperDims size{};
    if (DescGetPaperSize(ctx, &size, Key::dmPaperSize)) {
        c.dmPaperWidth = static_cast<SHORT>(size.width);
        c.dmPaperLength = static_cast<SHORT>(size.height);
    }
}

} // namespace

// ---- Predicates.

// ---- Defaults of a new device mode.

void DmDefaultPublicFieldSequence(SettingsContext* context) {
    if (context == nullptr || context->devmode == nullptr) {
        return;
    }
    DEVMODEW& d = context->devmode->devmode.pub;
    auto type = [&](unsigned key) { return TypeOf(context, key); };
    auto def = [&](unsigned key) { return ModelDefault(context, key); };

    // Keys 2-6 take the model's values unless the description defines them.
    if (!Defined(context, Key::dmSpecVersion)) {
        d.dmSpecVersion = static_cast<WORD>(ModelSlotNumber(Model(context), kModelSpecVersion));
    }
    if (!Defined(context, Key::dmDriverVersion)) {
        d.dmDriverVersion = static_cast<WORD>(ModelSlotNumber(Model(context), kModelDriverVersion));
    }
    if (!Defined(context, Key::dmSize)) {
        d.dmSize = ModelPublicDevmodeSize();
    }
    if (!Defined(context, Key::dmDriverExtra)) {
        d.dmDriverExtra = ModelPrivateDevmodeSize();
    }
    if (!Defined(context, Key::dmFields)) {
        d.dmFields = static_cast<DWORD>(ModelSlotNumber(Model(context), kModelFieldsDefault));
    }

    if (!(type(Key::dmOrientation) == DESC_UI_PICKONE &&
          (d.dmOrientation == 1 || d.dmOrientation == 2))) {
        d.dmOrientation = static_cast<SHORT>(def(7));
    }
    d.dmFields |= DM_ORIENTATION;

    if (!(type(Key::dmPaperSize) == DESC_UI_PICKPAGE &&
          ((d.dmPaperSize >= 1 && d.dmPaperSize <= 118) || d.dmPaperSize >= 256))) {
        d.dmPaperSize = static_cast<SHORT>(def(8));
    }
    d.dmFields |= DM_PAPERSIZE;

    // Length and width: a positive value of a Numeric item stays; 0 is left alone.
    struct Side {
        unsigned key;
        SHORT* value;
        const SHORT* other;
        DWORD bit;
    };
    for (const Side& s : {Side{9, &d.dmPaperLength, &d.dmPaperWidth, DM_PAPERLENGTH},
                          Side{10, &d.dmPaperWidth, &d.dmPaperLength, DM_PAPERWIDTH}}) {
        if (type(s.key) == DESC_UI_NUMERIC && *s.value >= 0) {
            if (*s.value > 0) {
                d.dmFields = *s.other > 0 ? d.dmFields | s.bit : d.dmFields & ~s.bit;
            }
        } else {
            *s.value = static_cast<SHORT>(def(s.key));
            d.dmFields &= ~s.bit;
        }
    }

    if (!((type(Key::dmScale) == DESC_UI_PICKONE && d.dmScale > 0) ||
          (type(Key::dmScale) == DESC_UI_NUMERIC &&
           NumericHolds(context, Key::dmScale, d.dmScale)))) {
        d.dmScale = static_cast<SHORT>(def(11));
    }

    if (!(type(Key::dmCopies) == DESC_UI_NUMERIC &&
          NumericHolds(context, Key::dmCopies, d.dmCopies) && d.dmCopies > 0)) {
        d.dmCopies = static_cast<SHORT>(def(12));
    }
    d.dmFields |= DM_COPIES;

    if (!(type(Key::dmDefaultSource) == DESC_UI_PICKSLOT &&
          ((d.dmDefaultSource >= 1 && d.dmDefaultSource <= 15) || d.dmDefaultSource >= 256))) {
        d.dmDefaultSource = static_cast<SHORT>(def(13));
    }
    d.dmFields |= DM_DEFAULTSOURCE;

    auto qualityKept = [&] {
        return Defined(context, Key::dmPrintQuality) &&
               ((type(Key::dmPrintQuality) == DESC_UI_PICKONE && d.dmPrintQuality > 0) ||
                (type(Key::dmPrintQuality) == DESC_UI_NUMERIC &&
                 NumericHolds(context, Key::dmPrintQuality, d.dmPrintQuality)) ||
                DmIsQualityPreset(d.dmPrintQuality));
    };
    if (!qualityKept()) {
        d.dmPrintQuality = static_cast<SHORT>(def(14));
    }
    d.dmFields |= DM_PRINTQUALITY;

    if (type(Key::dmColor) == DESC_UI_PICKONE && d.dmColor > 0) {
        d.dmFields |= DM_COLOR;
    } else {
        d.dmColor = static_cast<SHORT>(def(15));
    }

    if (!((type(Key::dmDuplex) == DESC_UI_PICKONE || type(Key::dmDuplex) == DESC_UI_BOOLEAN) &&
          d.dmDuplex > 0)) {
        d.dmDuplex = static_cast<SHORT>(def(16));
    }
    d.dmFields |= DM_DUPLEX;

    if ((type(Key::dmYResolution) == DESC_UI_PICKONE && d.dmYResolution > 0) ||
        (type(Key::dmYResolution) == DESC_UI_NUMERIC &&
         NumericHolds(context, Key::dmYResolution, d.dmYResolution))) {
        d.dmFields |= DM_YRESOLUTION;
    } else if (Defined(context, Key::dmPrintQuality)) {
        if (!qualityKept()) {
            d.dmPrintQuality = static_cast<SHORT>(def(14));
        }
        d.dmFields |= DM_PRINTQUALITY;
        d.dmYResolution = d.dmPrintQuality;
    } else {
        d.dmYResolution = static_cast<SHORT>(def(17));
    }

    if (!(type(Key::dmTTOption) == DESC_UI_PICKONE && d.dmTTOption > 0)) {
        d.dmTTOption = static_cast<SHORT>(def(18));
    }
    d.dmFields |= DM_TTOPTION;

    if (!DmIsCollateAvailable(context)) {
        d.dmCollate = 0;
        d.dmFields &= ~DM_COLLATE;
    } else if (!(d.dmFields & DM_COLLATE)) {
        d.dmCollate = Get(context, Key::rdmFuncSelectSort) != 0 ? 1 : 0;
        d.dmFields |= DM_COLLATE;
    }

    if (d.dmFormName[0] != 0) {
        d.dmFields |= DM_FORMNAME;
    } else {
        if (const WCHAR* form = ModelFormName(context)) {
            CopyText(d.dmFormName, form, CCHFORMNAME);
        }
        d.dmFields &= ~DM_FORMNAME;
    }

    struct Wide {
        unsigned key;
        DWORD* value;
        DWORD bit;
    };
    for (const Wide& w :
         {Wide{27, &d.dmICMMethod, DM_ICMMETHOD}, Wide{28, &d.dmICMIntent, DM_ICMINTENT},
          Wide{29, &d.dmMediaType, 0}, Wide{30, &d.dmDitherType, DM_DITHERTYPE}}) {
        if (type(w.key) == DESC_UI_PICKONE && *w.value != 0) {
            d.dmFields |= w.bit;
        } else {
            *w.value = static_cast<DWORD>(def(w.key));
        }
    }
}

void DmResetPublicFieldSequence(SettingsContext* context) {
    if (context == nullptr || context->devmode == nullptr) {
        return;
    }
    DEVMODEW& d = context->devmode->devmode.pub;
    d.dmSpecVersion = static_cast<WORD>(ModelSlotNumber(Model(context), kModelSpecVersion));
    d.dmDriverVersion = static_cast<WORD>(ModelSlotNumber(Model(context), kModelDriverVersion));
    d.dmSize = ModelPublicDevmodeSize();
    d.dmDriverExtra = ModelPrivateDevmodeSize();
    d.dmFields = static_cast<DWORD>(ModelSlotNumber(Model(context), kModelFieldsDefault));
    SHORT* shorts[] = {&d.dmOrientation, &d.dmPaperSize, &d.dmPaperLength,   &d.dmPaperWidth,
                       &d.dmScale,       &d.dmCopies,    &d.dmDefaultSource, &d.dmPrintQuality,
                       &d.dmColor,       &d.dmDuplex,    &d.dmYResolution,   &d.dmTTOption,
                       &d.dmCollate};
    for (unsigned i = 0; i < sizeof shorts / sizeof shorts[0]; ++i) {
        *shorts[i] = static_cast<SHORT>(ModelDefault(context, Key::dmOrientation + i));
    }
    CopyText(d.dmFormName, ModelFormName(context), CCHFORMNAME);
    d.dmLogPixels = 0;
    d.dmBitsPerPel = d.dmPelsWidth = d.dmPelsHeight = d.dmDisplayFlags = d.dmDisplayFrequency = 0;
    d.dmICMMethod = static_cast<DWORD>(ModelDefault(context, Key::dmICMMethod));
    d.dmICMIntent = static_cast<DWORD>(ModelDefault(context, Key::dmICMIntent));
    d.dmMediaType = static_cast<DWORD>(ModelDefault(context, Key::dmMediaType));
    d.dmDitherType = static_cast<DWORD>(ModelDefault(context, Key::dmDitherType));
    d.dmPanningWidth = d.dmPanningHeight = 0;
}

// ---- Merge of a caller's public fields.

namespace {

// The steps of a merge of a caller's public fields into the current ones: `c` the current
// fields, `w` the caller's, `f` the fields the caller marks.

// Every field the caller marks is taken as it stands; the steps after it validate it.
void TakeMarkedFields(DEVMODEW& c, const DEVMODEW& w, DWORD f) {
    if (f & DM_ORIENTATION)
        c.dmOrientation = w.dmOrientation;
    if (f & DM_PAPERSIZE)
        c.dmPaperSize = w.dmPaperSize;
    if (f & DM_PAPERLENGTH)
        c.dmPaperLength = w.dmPaperLength;
    if (f & DM_PAPERWIDTH)
        c.dmPaperWidth = w.dmPaperWidth;
    if (f & DM_SCALE)
        c.dmScale = w.dmScale;
    if (f & DM_COPIES)
        c.dmCopies = w.dmCopies;
    if (f & DM_DEFAULTSOURCE)
        c.dmDefaultSource = w.dmDefaultSource;
    if (f & DM_PRINTQUALITY)
        c.dmPrintQuality = w.dmPrintQuality;
    if (f & DM_COLOR)
        c.dmColor = w.dmColor;
    if (f & DM_DUPLEX)
        c.dmDuplex = w.dmDuplex;
    if (f & DM_YRESOLUTION)
        c.dmYResolution = w.dmYResolution;
    if (f & DM_TTOPTION)
        c.dmTTOption = w.dmTTOption;
    if (f & DM_COLLATE)
        c.dmCollate = w.dmCollate;
    if (f & DM_ICMMETHOD)
        c.dmICMMethod = w.dmICMMethod;
    if (f & DM_ICMINTENT)
        c.dmICMIntent = w.dmICMIntent;
    if (f & DM_MEDIATYPE)
        c.dmMediaType = w.dmMediaType;
    if (f & DM_DITHERTYPE)
        c.dmDitherType = w.dmDitherType;
}

// The source and the orientation, each the caller's when valid, else its fallback.
void MergeSourceAndOrientation(DEVMODEW& c, const DEVMODEW& w, DWORD f, SettingsContext* ctx) {
    if (f & DM_DEFAULTSOURCE) {
        if (DmIsSourceValid(w.dmDefaultSource, ctx)) {
            c.dmDefaultSource = w.dmDefaultSource;
        } else {
            FallBack(ctx, Key::dmDefaultSource, &c.dmDefaultSource);
        }
        c.dmFields |= DM_DEFAULTSOURCE;
    }
    if (f & DM_ORIENTATION) {
        if (DmIsOrientationValid(w.dmOrientation, ctx)) {
            c.dmOrientation = w.dmOrientation;
        } else {
            FallBack(ctx, Key::dmOrientation, &c.dmOrientation);
        }
        c.dmFields |= DM_ORIENTATION;
    }
}

// The marked fields with the paper fields as the merge reads them: a user size is given by its
// length and width, unless the short-edge-over custom size keeps the paper size.
DWORD PaperFieldsAsked(const DEVMODEW& w, DWORD f, SettingsContext* ctx) {
    if (w.dmPaperSize == 256) {
        f = (f & ~DM_PAPERSIZE) | DM_PAPERLENGTH | DM_PAPERWIDTH;
        if (Get(ctx, Key::rdmFuncSelectFreeShortOver) == 1) {
            f = (f & ~(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE;
        }
    }
    return f;
}

constexpr DWORD kPaperSides = DM_PAPERLENGTH | DM_PAPERWIDTH;

// Both sides of the caller's paper are taken as a custom size.
void TakeCallerSize(DEVMODEW& c, const DEVMODEW& w, SettingsContext* ctx, bool turn) {
    c.dmPaperSize = (turn && !DmIsUserPaperId(w.dmPaperSize)) ? 256 : w.dmPaperSize;
    c.dmPaperLength = w.dmPaperLength;
    c.dmPaperWidth = w.dmPaperWidth;
    c.dmFields |= kPaperSides;
    if (Get(ctx, Key::rdmHidden2Func24) != 0) {
        c.dmFields |= DM_PAPERSIZE;
    } else {
        c.dmFields &= ~DM_PAPERSIZE;
    }
    CtxNotifyModules(ctx, kModEventPaperTaken, &c);
    TakeCustomSize(ctx, c, turn);
}

// The caller's paper size: a custom-size slot with the sides of its row, a described paper
// with its described sides, else the fallback.
void TakeCallerPaperSize(DEVMODEW& c, const DEVMODEW& w, SettingsContext* ctx, bool turn) {
    if (DmIsCustomPaperId(w.dmPaperSize)) {
        if (Get(ctx, Key::rdmFuncSelectFreeShortOver) != 0) {
            c.dmPaperSize = w.dmPaperSize;
            c.dmFields &= ~kPaperSides;
        } else {
            ListLoadAllFreeSizes(ctx);
            const int row = ListPaperIdToRow(static_cast<unsigned>(w.dmPaperSize), ctx);
            ListStoreUserSizeRow(ctx, static_cast<unsigned>(w.dmPaperSize), row);
            const FreeSizeRow& r = ctx->work->freeSizes[row];
            c.dmPaperLength = static_cast<SHORT>(
                ItemDotsToUser(kUnitMetric, static_cast<DWORD>(r.length), kSettingsDpi));
            c.dmPaperWidth = static_cast<SHORT>(
                ItemDotsToUser(kUnitMetric, static_cast<DWORD>(r.width), kSettingsDpi));
            c.dmPaperSize = w.dmPaperSize;
            c.dmFields |= kPaperSides;
            if (turn) {
                TakeCustomSize(ctx, c, true);
            }
        }
    } else if (DmIsPaperSizeValid(w.dmPaperSize, ctx)) {
        c.dmPaperSize = w.dmPaperSize;
        c.dmFields &= ~kPaperSides;
        if (Get(ctx, Key::rdmFuncSelectFreeShortOver) == 0) {
            UseDescPaperSize(ctx, c);
        }
    } else {
        FallBack(ctx, Key::dmPaperSize, &c.dmPaperSize);
        c.dmFields &= ~kPaperSides;
    }
    c.dmFields |= DM_PAPERSIZE;
}

// Only the orientation changed: the current paper's sides follow it.
void TurnCurrentPaper(DEVMODEW& c, SettingsContext* ctx, bool turn) {
    const bool userSize =
        (c.dmFields & kPaperSides) == kPaperSides && c.dmPaperLength > 0 && c.dmPaperWidth > 0;
    if (turn) {
        if (userSize && (!(c.dmFields & DM_PAPERSIZE) || c.dmPaperSize == 0 ||
                         DmIsUserPaperId(c.dmPaperSize))) {
            TakeCustomSize(ctx, c, true);
        } else if ((c.dmFields & DM_PAPERSIZE) && DmIsCustomPaperId(c.dmPaperSize)) {
            if (c.dmOrientation == 2) {
                std::swap(c.dmPaperLength, c.dmPaperWidth);
            }
        } else if (c.dmFields & DM_PAPERSIZE) {
            UseDescPaperSize(ctx, c);
        }
    } else if (!userSize && (c.dmFields & DM_PAPERSIZE) && !DmIsCustomPaperId(c.dmPaperSize)) {
        UseDescPaperSize(ctx, c);
    }
}

// The form name of d's paper as the paper list names it (a saved custom size by its row's name),
// or `passed` where that names the same paper, spelt in any case. False, the name left alone,
// when the list has no such paper.
bool NameFormOfPaper(SettingsContext* ctx, DEVMODEW& d, const WCHAR* passed) {
    WCHAR own[CCHFORMNAME] = {};
    if (!CapsGetPaperName(ctx, d.dmPaperSize, own, CCHFORMNAME)) {
        return false;
    }
    CopyText(d.dmFormName, passed && lstrcmpiW(passed, own) == 0 ? passed : own, CCHFORMNAME);
    return true;
}

// The paper a caller's paper size gave is what the form name names: the caller's form name
// when it names that paper, else the paper's own, marked when the caller marked a form.
void NameTakenPaper(DEVMODEW& c, const DEVMODEW& w, DWORD f, SettingsContext* ctx) {
    WCHAR passed[CCHFORMNAME + 1] = {};
    std::memcpy(passed, w.dmFormName, sizeof w.dmFormName);
    if (NameFormOfPaper(ctx, c, (f & DM_FORMNAME) ? passed : nullptr) && (f & DM_FORMNAME)) {
        c.dmFields |= DM_FORMNAME;
    }
}

// The caller's form name, or none.
void TakeCallerFormName(DEVMODEW& c, const DEVMODEW& w) {
    if (w.dmFormName[0] == 0) {
        c.dmFormName[0] = 0;
        c.dmFields &= ~DM_FORMNAME;
    } else if (c.dmFormName[0] == 0) {
        c.dmFields &= ~DM_FORMNAME;
    } else {
        CopyText(c.dmFormName, w.dmFormName, CCHFORMNAME);
        c.dmFields |= DM_FORMNAME;
    }
}

// The paper, by the first case that matches: both sides, the paper size, the orientation
// alone, the form name. A library whose custom sizes follow the orientation also takes both
// sides that come with a user paper id.
void MergePaper(DEVMODEW& c, const DEVMODEW& w, DWORD f, SettingsContext* ctx) {
    const bool turn = CtxBuilds().customSizeFollowsOrientation;
    if ((f & kPaperSides) == kPaperSides &&
        (!(f & DM_PAPERSIZE) || (turn && DmIsUserPaperId(w.dmPaperSize))) && w.dmPaperLength >= 1 &&
        w.dmPaperWidth >= 1) {
        TakeCallerSize(c, w, ctx, turn);
    } else if (f & DM_PAPERSIZE) {
        TakeCallerPaperSize(c, w, ctx, turn);
        NameTakenPaper(c, w, f, ctx);
    } else if (f & DM_ORIENTATION) {
        TurnCurrentPaper(c, ctx, turn);
    } else if (f & DM_FORMNAME) {
        TakeCallerFormName(c, w);
    }
}

// The scale and the copies within their ranges, else their model defaults.
void MergeScaleAndCopies(DEVMODEW& c, DWORD f, SettingsContext* ctx) {
    if (f & DM_SCALE) {
        LONG low = kScaleMin;
        LONG high = kScaleMax;
        NumericRange(ctx, Key::dmScale, &low, &high);
        if (c.dmScale < low || c.dmScale > high) {
            c.dmScale = static_cast<SHORT>(ModelDefault(ctx, Key::dmScale));
        }
        c.dmFields &= ~DM_SCALE;
    }
    if (f & DM_COPIES) {
        LONG low = kCopiesMin;
        LONG high = static_cast<LONG>(ModelSlotNumber(Model(ctx), kModelMaxCopies));
        NumericRange(ctx, Key::dmCopies, &low, &high);
        if (c.dmCopies < low || c.dmCopies > high) {
            c.dmCopies = static_cast<SHORT>(ModelDefault(ctx, Key::dmCopies));
        }
        c.dmFields |= DM_COPIES;
    }
}

// The media type, the print quality and the y resolution that follows it.
void MergeMediaAndQuality(DeviceMode* current, const DeviceMode* incoming, DWORD f,
                          SettingsContext* ctx) {
    DEVMODEW& c = current->pub;
    const DEVMODEW& w = incoming->pub;
    if (f & DM_MEDIATYPE) {
        c.dmMediaType = DmIsMediaTypeValid(w.dmMediaType, ctx)
                            ? w.dmMediaType
                            : static_cast<DWORD>(ModelDefault(ctx, Key::dmMediaType));
    }
    if (f & DM_PRINTQUALITY) {
        DmApplyPrintQuality(current, incoming, ctx);
    }
    c.dmYResolution = c.dmPrintQuality;
    c.dmFields |= DM_YRESOLUTION;
}

// The other fields, each the caller's when valid, else its model default: the bit is set for
// duplex and colour in any case, for the others only when the caller's value stands.
void MergeOtherFields(DEVMODEW& c, const DEVMODEW& w, DWORD f, SettingsContext* ctx) {
    if (f & DM_DUPLEX) {
        c.dmDuplex = DmIsDuplexValid(w.dmDuplex, ctx)
                         ? w.dmDuplex
                         : static_cast<SHORT>(ModelDefault(ctx, Key::dmDuplex));
        c.dmFields |= DM_DUPLEX;
    }
    if (f & DM_COLOR) {
        c.dmColor = DmIsColorValid(w.dmColor, ctx)
                        ? w.dmColor
                        : static_cast<SHORT>(ModelDefault(ctx, Key::dmColor));
        c.dmFields |= DM_COLOR;
    }
    auto takeOrDefault = [&](DWORD bit, bool valid, auto* field, auto value, unsigned key) {
        if (!(f & bit)) {
            return;
        }
        using T = std::remove_pointer_t<decltype(field)>;
        if (valid) {
            *field = value;
            c.dmFields |= bit;
        } else {
            *field = static_cast<T>(ModelDefault(ctx, key));
            c.dmFields &= ~bit;
        }
    };
    takeOrDefault(DM_TTOPTION, DmIsTTOptionValid(w.dmTTOption, ctx), &c.dmTTOption, w.dmTTOption,
                  Key::dmTTOption);
    takeOrDefault(DM_ICMMETHOD, DmIsIcmMethodValid(w.dmICMMethod, ctx), &c.dmICMMethod,
                  w.dmICMMethod, Key::dmICMMethod);
    takeOrDefault(DM_ICMINTENT, DmIsIcmIntentValid(w.dmICMIntent, ctx), &c.dmICMIntent,
                  w.dmICMIntent, Key::dmICMIntent);
    takeOrDefault(DM_DITHERTYPE, DmIsDitherTypeValid(w.dmDitherType, ctx), &c.dmDitherType,
                  w.dmDitherType, Key::dmDitherType);
}

// Collation only where the model can collate: the caller's when it marks it, else the sort
// setting's.
void MergeCollation(DEVMODEW& c, const DEVMODEW& w, SettingsContext* ctx) {
    c.dmFields &= ~DM_COLLATE;
    c.dmCollate = 0;
    if (DmIsCollateAvailable(ctx)) {
        c.dmFields |= DM_COLLATE;
        c.dmCollate = (w.dmFields & DM_COLLATE) ? (w.dmCollate == 1 ? 1 : 0)
                                                : (Get(ctx, Key::rdmFuncSelectSort) != 0 ? 1 : 0);
    }
}

} // namespace

void DmTakeFormNamePaper(DeviceMode* incoming, SettingsContext* context) {
    if (incoming == nullptr || context == nullptr) {
        return;
    }
    DEVMODEW& w = incoming->pub;
    if (!(w.dmFields & DM_FORMNAME) || (w.dmFields & DM_PAPERSIZE) ||
        (w.dmFields & kPaperSides) == kPaperSides) {
        return;
    }
    WCHAR name[CCHFORMNAME + 1] = {};
    std::memcpy(name, w.dmFormName, sizeof w.dmFormName);
    if (const int64_t paper = CapsFindPaperByName(context, name)) {
        w.dmPaperSize = static_cast<SHORT>(paper);
        w.dmFields |= DM_PAPERSIZE;
    }
}

void DmMergePublicFields(DeviceMode* current, const DeviceMode* incoming,
                         SettingsContext* context) {
    if (current == nullptr || incoming == nullptr || context == nullptr) {
        return;
    }
    DEVMODEW& c = current->pub;
    const DEVMODEW& w = incoming->pub;
    const DWORD f = w.dmFields;
    TakeMarkedFields(c, w, f);
    MergeSourceAndOrientation(c, w, f, context);
    MergePaper(c, w, PaperFieldsAsked(w, f, context), context);
    MergeScaleAndCopies(c, f, context);
    MergeMediaAndQuality(current, incoming, f, context);
    MergeOtherFields(c, w, f, context);
    MergeCollation(c, w, context);
}

namespace {

// The settings cannot take a print quality unchanged: the modules answer for the resolution
// item (the job-settings module with its description default); `value` stands otherwise.
int32_t QualityEventAnswer(SettingsContext* ctx, DeviceMode* devmode, SettingItem* item,
                           int32_t value) {
    ModQualityEvent e{devmode, item, value};
    CtxNotifyModules(ctx, kModEventQualityDefault, &e);
    return e.value;
}

bool Offered(SettingsContext* ctx, SettingItem* item, unsigned key, int64_t value) {
    const int r = DmIsItemValueOffered(item, key, static_cast<uint64_t>(value), ctx);
    return r == 1 || r == 5;
}

} // namespace

void DmApplyPrintQuality(DeviceMode* current, const DeviceMode* incoming,
                         SettingsContext* context) {
    if (current == nullptr || incoming == nullptr || context == nullptr) {
        return;
    }
    DEVMODEW& c = current->pub;
    const SHORT value = incoming->pub.dmPrintQuality;
    // 1. A quality preset gives the description default of key 14, else the model default; a
    // value the model does not offer is answered by the modules for the resolution key.
    SettingItem* resolutionW = Defined(context, Key::rdmDstResolutionW)
                                   ? ItemFind(context, Key::rdmDstResolutionW)
                                   : nullptr;
    if (DmIsQualityPreset(value)) {
        FallBack(context, Key::dmPrintQuality, &c.dmPrintQuality);
    } else if (DmIsQualityValid(value, context)) {
        c.dmPrintQuality = value;
    } else if (resolutionW != nullptr) {
        c.dmPrintQuality =
            static_cast<SHORT>(QualityEventAnswer(context, current, resolutionW, value));
    } else {
        c.dmPrintQuality = static_cast<SHORT>(ModelDefault(context, Key::dmPrintQuality));
    }

    // 2-3. The resolution key and its candidate: with a numeric key 38, a code of key 152 with
    // the quality's x dpi that the description offers (the current code when the user print
    // macro is in use and it already has that dpi); else key 38 with the dpi itself.
    const bool byCode = TypeOf(context, Key::rdmDstResolutionW) == DESC_UI_NUMERIC;
    const unsigned key = byCode ? Key::rdmDstResolutionBoth : Key::rdmDstResolutionW;
    SettingItem* item = Defined(context, key) ? ItemFind(context, key) : nullptr;
    const LONG q = c.dmPrintQuality;
    int64_t candidate = q;
    if (byCode && item != nullptr) {
        const auto currentCode = static_cast<int>(Get(context, Key::rdmDstResolutionBoth));
        const ResolutionEntry* currentRow = DescFindResolution(currentCode);
        if (Get(context, Key::rdmUseUserMacro) == 1 && currentRow && currentRow->xDpi == q) {
            candidate = currentCode;
        } else if (q > 0) {
            for (int code = DescFindResolutionByDpi(static_cast<unsigned>(q)); code != 0;
                 code = DescNextResolutionByDpi(static_cast<unsigned>(q), code)) {
                if (Offered(context, item, key, code)) {
                    candidate = code;
                    break;
                }
            }
        }
    }
    // 4. A candidate the settings do not offer: the modules' answer becomes the quality (for a
    // code through its x dpi). An offered one changes nothing here; the resolution keys follow
    // the quality later.
    if (item != nullptr && !Offered(context, item, key, candidate)) {
        const int32_t answer =
            QualityEventAnswer(context, current, item, static_cast<int32_t>(candidate));
        if (!byCode) {
            c.dmPrintQuality = static_cast<SHORT>(answer);
        } else if (const ResolutionEntry* row = DescFindResolution(answer)) {
            c.dmPrintQuality = static_cast<SHORT>(row->xDpi);
        }
    }

    // 5. The property sheet's user print macro: the resolution of its quality set wins.
    const DWORD flags = DmGetMergeFlags(context);
    const auto macro = static_cast<LONG>(Get(context, Key::rdmUserPrintMacro));
    if (Get(context, Key::rdmUseUserMacro) == 1 && (flags & kDmMergePropertySheet) &&
        (flags & kDmMergePrompt) && ((macro >= 32 && macro <= 39) || macro == 160)) {
        const SHORT saved = c.dmPrintQuality;
        CtxPushUndo(context);
        // Only a quality set that loaded says which resolution it wants.
        const bool loaded =
            ListLoadQuality(context, macro - 32) == 1 && ItemGetLoadResult(context) == kLoadOk;
        const auto resolution = static_cast<SHORT>(Get(context, Key::rdmDstResolutionW));
        CtxPopUndo(context, 1);
        if (loaded && resolution != saved) {
            c.dmPrintQuality = resolution;
        }
    }

    // 6. The page must fit the resolution: the rules' limit replaces a resolution too fine for
    // the paper (not while a settings file is loaded).
    if (!(flags & kDmMergeSettingsFile)) {
        if (const uint16_t limit = CondCheckResolutionFit(context, 0, 0)) {
            c.dmPrintQuality = static_cast<SHORT>(limit);
        }
    }
    c.dmFields |= DM_PRINTQUALITY;
}

// ---- Application to the private settings.

// The quality list entry that the user print macro names: its settings file (a stored file
// reference: a canonical local path) is loaded with the quality flags.
void DmApplyUserPrintMacro(SettingsContext* context) {
    if (context == nullptr || Get(context, Key::rdmUseUserMacro) != 1) {
        return;
    }
    const auto macro = static_cast<LONG>(Get(context, Key::rdmUserPrintMacro));
    if (!((macro >= 32 && macro <= 39) || macro == 160)) {
        return;
    }
    constexpr DWORD kMacroLoadFlags = 0x1010;
    constexpr DWORD kPathChars = 260;
    WCHAR key[32] = {};
    ListFormatQualityKey(key, macro - 32);
    WCHAR path[kPathChars] = {};
    SetFileReadString(ListGetSection(context), key, W(""), path, kPathChars,
                      PathGetSettingsIni(context));
    if (path[0] == 0 || !PathConfineRead(path, kPathChars, context)) {
        return;
    }
    SetFileLoad(context->printer, path, kMacroLoadFlags, context);
    if (DmGetMergeFlags(context) & kDmMergeKeepExcluded) {
        ListApplyQualityName(context, key);
    }
}

DmDuplexSettings DmDuplexFromField(SHORT duplex, SHORT orientation, SettingsContext* context) {
    const bool landscape = orientation == DMORIENT_LANDSCAPE;
    auto binding = static_cast<LONG>(Get(context, Key::rdmDuplexType));
    if (duplex != DMDUP_VERTICAL && duplex != DMDUP_HORIZONTAL) {
        return {Get(context, Key::wdmCustomFunc0) == 0, 0, binding};
    }
    const bool set0 = (duplex == DMDUP_VERTICAL) == landscape;
    if (Get(context, Key::rdmFuncSelectDuplex) == 0) {
        return {true, 1, set0 ? 1 : 3};
    }
    if (set0 && !ModelFixedSetHas(0, binding)) {
        binding = (binding == 18 || binding == 19)   ? 17
                  : (binding == 21 || binding == 22) ? 20
                                                     : 1;
    } else if (!set0 && !ModelFixedSetHas(1, binding)) {
        binding = binding == 17 ? 19 : binding == 20 ? 22 : 3;
    }
    return {true, 1, binding};
}

void DmApplyPublicFields(SettingsBuffer* current, const DeviceMode* incoming,
                         SettingsContext* context) {
    if (current == nullptr || incoming == nullptr || context == nullptr) {
        return;
    }
    DEVMODEW& c = current->devmode.pub;
    const DEVMODEW& w = incoming->pub;
    const DWORD b = w.dmFields & c.dmFields;
    const DWORD flags = DmGetMergeFlags(context);

    // 1. Duplex: the binding edge follows the orientation.
    if (b & DM_DUPLEX) {
        if (const DmDuplexSettings d = DmDuplexFromField(c.dmDuplex, c.dmOrientation, context);
            d.change) {
            Set(context, Key::rdmFuncSelectDuplex, d.on);
            Set(context, Key::rdmDuplexType, d.binding);
        }
    }
    // 2. Media.
    if (b & DM_MEDIATYPE) {
        Set(context, Key::rdmMediaType, c.dmMediaType & 0xFFFF);
    }
    // 3. The current stamp; the user print macro; the modules hear of the merge.
    ListReloadCurrentStamp(context);
    DmApplyUserPrintMacro(context);
    CtxNotifyModules(context, kModEventCmmRevalidate, nullptr);
    CtxNotifyModules(context, kModEventChapterHook, nullptr);
    CtxBroadcastModules(context, kModBroadcastMerged);
    // 4. The automatic fit of a user size needs static feature bit 4, which this build lacks.
    // 5. Resolution keys from the print quality.
    if (!(flags & kDmMergeSettingsFile)) {
        DmSyncResolutionFromQuality(current, context);
    }
    // 6. Source and output paper.
    const DWORD sides = DM_PAPERLENGTH | DM_PAPERWIDTH;
    auto source = [&](DWORD bits, bool bothPaper) {
        if ((bits & sides) == sides && c.dmPaperLength > 0 && c.dmPaperWidth > 0 && !bothPaper) {
            DmSetSrcPaperFromDimensions(current, context);
            return true;
        }
        if (bits & DM_PAPERSIZE) {
            DmSetSrcPaper(c.dmPaperSize, Key::dmPaperSize, context, current);
            return true;
        }
        return false;
    };
    const bool bothPaper = (w.dmFields & DM_PAPERSIZE) && (c.dmFields & DM_PAPERSIZE);
    if (!source(b, bothPaper) && (b & DM_ORIENTATION)) {
        source(c.dmFields, (c.dmFields & DM_PAPERSIZE) != 0);
    }
    DmSetDstPaper(static_cast<SHORT>(Get(context, Key::rdmOutPaperSize)), Key::rdmOutPaperSize,
                  context, current);
    // 7-8. Status bytes, the device text and the interface start flag.
    StateStorePresentUIMode(context, Get(context, Key::rdmUIModeChange) != 0 ? 1 : 0);
    StateStoreBidiSupport(context, EnvIsBidiEnabled(context) ? 1 : 0);
    StateStoreServerClientMode(context, EnvIsConnection(context) ? 1 : 0);
    const auto* other = reinterpret_cast<const char*>(Get(context, Key::rdmOther));
    if (other == nullptr || other[0] == 0) {
        ModelSetOtherText(context);
    }
    Set(context, Key::wdmUIStart, 0);
    // 9. Every private key again.
    DmValidateAllKeys(current, context, 2);
}

// ---- Back into the public fields.

void DmStoreCoreFields(SettingsBuffer* buffer, SettingsContext* context, int kind) {
    if (buffer == nullptr || context == nullptr) {
        return;
    }
    DmSyncResolutionFromKey(buffer, context);
    DmSetSrcPaper(buffer->devmode.pub.dmPaperSize, Key::dmPaperSize, context, buffer);
    DmSetDstPaper(static_cast<SHORT>(Get(context, Key::rdmOutPaperSize)), Key::rdmOutPaperSize,
                  context, buffer);
    StateStorePresentUIMode(context, Get(context, Key::rdmUIModeChange) != 0 ? 1 : 0);
    StateStoreBidiSupport(context, EnvIsBidiEnabled(context) ? 1 : 0);
    StateStoreServerClientMode(context, EnvIsConnection(context) ? 1 : 0);
    if (kind == 1 || kind == 3 || kind == 4) {
        const auto* other = reinterpret_cast<const char*>(Get(context, Key::rdmOther));
        if (other == nullptr || other[0] == 0) {
            ModelSetOtherText(context);
        }
    }
    Set(context, Key::wdmUIStart, 0);
    CtxNotifyModules(context, kModEventPublicStored, nullptr);
    Set(context, Key::rdmExtOutputEMFSpool, 1);
}

void DmStoreToPublicFields(SettingsBuffer* buffer, SettingsContext* context, int kind) {
    DmStoreCoreFields(buffer, context, kind);
    DmSetDuplexField(buffer, context);
    DmSetMediaTypeField(buffer, context);
}

void DmFinishDefaults(SettingsBuffer* buffer, SettingsContext* context) {
    DmValidateAllKeys(buffer, context, 1);
    DmStoreCoreFields(buffer, context, 1);
    // The media type the settings hold, as every device mode handed out carries it (the model
    // default of the public field names no type of the settings).
    DmSetMediaTypeField(buffer, context);
    DmInitHeaderTexts(context);
}

void DmInitHeaderTexts(SettingsContext* context) {
    if (context == nullptr || context->devmode == nullptr) {
        return;
    }
    BYTE* b = reinterpret_cast<BYTE*>(context->devmode);
    auto ansi = [](BYTE* dst, size_t size, const char* text) {
        std::memset(dst, 0, size);
        for (size_t i = 0; text != nullptr && i + 1 < size && text[i]; ++i) {
            dst[i] = static_cast<BYTE>(text[i]);
        }
    };
    // The INI name is a wide text of the model record; its ASCII characters go over as they are.
    char ini[kDmTextFieldSize] = {};
    if (const WCHAR* name = ModelSlotText(Model(context), kModelSettingsIni)) {
        for (size_t i = 0; i + 1 < sizeof ini && name[i]; ++i) {
            ini[i] = name[i] < 0x80 ? static_cast<char>(name[i]) : '?';
        }
    }
    ansi(b + kDmoIniFileName, kDmTextFieldSize, ini);
    ansi(b + kDmoCdcVerStr, kDmTextFieldSize, ModelSlotAnsi(Model(context), kModelCdcVersion));
    ansi(b + kDmoQpjlVerStr, kDmTextFieldSize, ModelSlotAnsi(Model(context), kModelQpjlVersion));
    const bool plugins = PluginCallsEnabled() != 0;
    ansi(b + kDmoQcomMark, kDmQcomMarkSize, plugins ? "QCOMMON" : "");
    b[kDmoQcomVersion] = plugins ? 5 : 0;
    std::memset(b + kDmoExtension, 0, kDmExtensionSize);
    std::memset(b + kDmoQcomCaps, 0, kDmExtensionSize);
}

bool DmNameFormAfterPaper(SettingsContext* context) {
    if (context == nullptr || context->devmode == nullptr) {
        return false;
    }
    DEVMODEW& d = context->devmode->devmode.pub;
    if (!NameFormOfPaper(context, d, nullptr)) {
        return false;
    }
    d.dmFields |= DM_FORMNAME;
    return true;
}
