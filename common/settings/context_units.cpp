// The display unit, custom-size limits, the default and output paper, the character-set keys,
// user-text characters and the region over a context's settings.
#include "common/catalogue/settings_context.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/settings/units.h"
#include "common/catalogue/key_ids.h"
#include "win/wintext.h"

namespace {

// Derives its answers from a context's stored keys on each call and keeps no state of its own.
// Lengths are converted between dots at kSettingsDpi and the unit picked by ItemDisplayUnit. The
// paper functions build on each other: ItemIsLetterRegion and a module event decide
// ItemGetDefaultPaper, ItemUseDefaultPaperFit compares the document's paper with that, and
// ItemGetOutputPaperSize resolves the stored choice from both. The rest covers character-set keys,
// text characters and region lookups.
constexpr LONG kPaperCustom = 256;
constexpr LONG kPaperLetter = 1;
constexpr LONG kPaperTabloid = 3;
constexpr LONG kPaperA3 = 8;
constexpr LONG kPaperA4 = 9;
constexpr LONG kOutPaperSame = 1024;     // output paper = the document's paper
constexpr LONG kOutPaperAutoLast = 1028; // 1025-1028: automatic output sizes

LONG Value(const SettingsContext* ctx, unsigned key) {
    return static_cast<LONG>(ItemGetValue(ctx, key, nullptr));
}

bool IsAutoOutPaper(LONG v) {
    return v > kOutPaperSame && v <= kOutPaperAutoLast;
}

} // namespace

BOOL ItemIsMetricUnit(const SettingsContext* context) {
    return Value(context, Key::rdmDspUnit) == 0;
}

BOOL ItemIsInchCustomPaper(const SettingsContext* context) {
    return Value(context, Key::rdmDspUnit) != 0 && Value(context, Key::dmPaperSize) == kPaperCustom;
}

int ItemDisplayUnit(const SettingsContext* context) {
    return ItemIsMetricUnit(context) ? kUnitMetric : kUnitInch;
}

// A nonzero key replaces `dots` with the stored option; key 0 converts the argument itself.
// Negative amounts give 0, tested before the cast to DWORD would turn -1 into 4294967295.
DWORD ItemDotsToDisplayUnit(const SettingsContext* context, unsigned key, LONG dots) {
    if (key != 0) {
        dots = static_cast<LONG>(ItemGetOptionById(context, key, nullptr));
    }
    if (dots < 0) {
        return 0;
    }
    return ItemDotsToUser(ItemDisplayUnit(context), static_cast<DWORD>(dots), kSettingsDpi);
}

// With a nonzero key the converted length is also stored in that option. A negative length returns
// 0 before the store, so the option keeps its old value.
DWORD ItemDisplayUnitToDots(SettingsContext* context, unsigned key, LONG length) {
    if (length < 0) {
        return 0;
    }
    const DWORD dots =
        ItemUserToDots(ItemDisplayUnit(context), static_cast<DWORD>(length), kSettingsDpi);
    if (key != 0) {
        ItemSetOptionById(context, key, dots);
    }
    return dots;
}

BOOL ItemGetCustomSizeLimits(const SettingsContext* context, unsigned key, DWORD* outMin,
                             DWORD* outMax) {
    int minSlot = 0;
    if (key == Key::wdmFreeSizeWidth) {
        minSlot = kModelFreeWidthMin;
    } else if (key == Key::wdmFreeSizeLength) {
        minSlot = kModelFreeLengthMin;
    } else {
        return FALSE;
    }
    const ModelRecord* model = context->model != nullptr ? context->model : ModelTemplateRecord();
    // The maximum is read from the slot right after the minimum, so each pair must stay adjacent
    // in the model record.
    ItemLimitsToUser(ItemDisplayUnit(context), static_cast<DWORD>(ModelSlotNumber(model, minSlot)),
                     static_cast<DWORD>(ModelSlotNumber(model, minSlot + 1)), outMin, outMax);
    return TRUE;
}

// An exclusive or of two tests: rdmHiddenFunc16 equal to 1 swaps the answer. With driver type 1
// and locale 0 the first test fails, so the result is FALSE normally and TRUE when swapped.
BOOL ItemIsLetterRegion(const SettingsContext* context) {
    const bool letter =
        Value(context, Key::rdmDriverType) != 0 && Value(context, Key::rdmLocaleID) != 0;
    const bool inverted = Value(context, Key::rdmHiddenFunc16) == 1;
    return letter != inverted;
}

LONG ItemGetDefaultPaper(const SettingsContext* context) {
    // The modules choose the size class (event 54); when none answers, the small size.
    ModValueEvent small{0};
    const bool answered =
        CtxNotifyModules(const_cast<SettingsContext*>(context), kModEventSmallPaper, &small) != 0;
    // Only an answer of 0 from the modules selects the large size (tabloid or A3).
    const bool smallSize = !answered || small.value != 0;
    if (ItemIsLetterRegion(context)) {
        return smallSize ? kPaperLetter : kPaperTabloid;
    }
    return smallSize ? kPaperA4 : kPaperA3;
}

BOOL ItemUseDefaultPaperFit(const SettingsContext* context) {
    if ((Value(context, Key::rdmFrontFunc) & 0x8) == 0 ||
        Value(context, Key::rdmExtOutput2A4Fit) == 0) {
        return FALSE;
    }
    // Only "same as the document" and the automatic sizes, 1024 to 1028, qualify; an explicit
    // output paper is left alone.
    const LONG out = Value(context, Key::rdmOutPaperSize);
    if (out < kOutPaperSame || out > kOutPaperAutoLast) {
        return FALSE;
    }
    const LONG method = Value(context, Key::rdmPrnMethod);
    if (method == 5 || method == 7) {
        return FALSE;
    }
    if (Value(context, Key::rdmFuncSelectScale) != 0 && Value(context, Key::rdmScaleType) != 2) {
        return FALSE;
    }
    const LONG paper = Value(context, Key::dmPaperSize);
    // A document already on the default paper needs no fit, so the list is asked only about papers
    // that differ from it.
    if (ItemGetDefaultPaper(context) != paper) {
        return ModelIsOutPaperListed(context, paper);
    }
    return FALSE;
}

BOOL ModelIsOutPaperListed(const SettingsContext* context, LONG paper) {
    return ModelIsOutPaperListedFor(ModelOutPaperList(), ItemGetDefaultPaper(context), paper);
}

LONG ItemGetOutputPaperSize(const SettingsContext* context) {
    const LONG out = Value(context, Key::rdmOutPaperSize);
    // With 1024 stored, default A4 (9) and a document on A3 (8), the result is 9 when the fit
    // applies and 8 when it does not. Values 1025 to 1028 give the default paper without asking
    // for the fit.
    if (out == kOutPaperSame && !ItemUseDefaultPaperFit(context)) {
        return Value(context, Key::dmPaperSize);
    }
    if (out == kOutPaperSame || IsAutoOutPaper(out)) {
        return ItemGetDefaultPaper(context);
    }
    return out;
}

int ItemGetCharsetCode() {
    CHARSETINFO info{};
    // The source is the code page itself, passed in place of a pointer as the call expects.
    const uintptr_t codePage = GetACP();
    if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(codePage), &info, TCI_SRCCODEPAGE)) {
        return 0;
    }
    return ItemCharsetCodeOf(static_cast<int>(info.ciCharset));
}

void ItemSetCharsetKey(SettingsContext* context, unsigned key) {
    ItemSetValue(context, key, static_cast<uint64_t>(ItemGetCharsetCode()));
}

// The bits are independent: 3 sets both keys, 0 sets neither.
void ItemSetCharsetKeys(SettingsContext* context, DWORD flags) {
    if ((flags & 1) != 0) {
        ItemSetCharsetKey(context, Key::rdmAuthUserNameCharSet);
    }
    if ((flags & 2) != 0) {
        ItemSetCharsetKey(context, Key::rdmAuthPasswordCharSet);
    }
}

BOOL ItemIsValidTextChar(WCHAR ch, int type) {
    return ItemIsValidTextCharIn(ch, type, CtxTestFeatureBit(2) != 0);
}

const WCHAR* ItemGetRegionCode(const SettingsContext* context) {
    return ItemRegionCodeOfId(static_cast<unsigned>(Value(context, Key::rdmLanguageID)));
}

BOOL ItemIsEuropeanRegion(const SettingsContext* context) {
    return ItemIsEuropeanRegionId(static_cast<unsigned>(Value(context, Key::rdmLanguageID)));
}
