/*
 * Works on the items of a settings context: fills them with defaults, turns a setting into display
 * text, reports which sign-in texts are present, keeps the tray of a user paper size and loads the
 * user code. The context is the shared state, and values pass through the item functions, which
 * find an item by key. Display text follows the description's type for the setting first, then the
 * way the item is stored, and ends with a plain number. Texts are cut to the caller's buffer size.
 */
#include "ui64/framework/core_builds.h"

#include "ui64/framework/environment_checks.h"
#include "ui64/framework/page_state.h"

#include "common/base/str_convert.h"
#include "common/base/wide_path.h"
#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/description/desc_image.h"
#include "common/rules/api_services.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/rules/devmode_fields.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/library_builds.h"
#include "common/settings/status_block.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/storage/device_caps.h"
#include "common/storage/environment.h"
#include "common/storage/model_ini_values.h"
#include "common/storage/resource_strings.h"
#include "common/storage/user_code.h"
#include "common/storage/user_lists.h"

#include <algorithm>
#include <cstring>

namespace {

bool isText(const SettingItem* item) {
    const uint32_t code = ItemTypeCode(item->typeWord);
    return code == ITEM_TYPE_ANSI || code == ITEM_TYPE_ANSI_ALT || code == ITEM_TYPE_WIDE ||
           code == ITEM_TYPE_WIDE_ALT;
}

constexpr unsigned kStringTrue = 370, kStringFalse = 371, kStringNone = 96;
// Indexed by stamp kind minus 1, as is the table of kind names below, so both must keep the order
// text, image, overlay.
constexpr unsigned kStampNameControls[3] = {Ctl::STAMP_CHAR_EDIT_NAME, Ctl::STAMP_IMAGE_EDIT_NAME,
                                            Ctl::OVERLAY_EDIT_NAME};
// The names of the stamp kinds 1-3: text stamp, image stamp, overlay.
constexpr unsigned kStampKindNames[3] = {10376, 10377, 10378};
// Bit of an item's changeClasses that marks a number kept in dots, which is converted to the
// display unit before it is shown.
constexpr uint64_t kLengthInDots = 0x80000000u;
// Slot of the model record with the default of rdmExtPrintArea.
constexpr int kModelPrintAreaDefault = 29;

// Copies what fits `size` characters with the terminator.
void CopyCut(WCHAR* dst, int size, const WCHAR* src) {
    // size must be at least 1, as size - 1 would otherwise turn into a huge unsigned limit. With
    // size 4, "Paper" becomes "Pap".
    const size_t n = std::min(WideLength(src), static_cast<size_t>(size - 1));
    std::memcpy(dst, src, n * sizeof(WCHAR));
    dst[n] = 0;
}

// wsprintfW is not told the buffer's length, so format and number together must fit 64 characters;
// the cut to the caller's size comes afterwards.
void Print(WCHAR* text, int size, const WCHAR* format, long value) {
    WCHAR buffer[64];
    wsprintfW(buffer, format, value);
    CopyCut(text, size, buffer);
}

// Emptied first, so a load that writes nothing leaves an empty text, which the option case of
// ResFormatKeyValue tests for.
void LoadString(SettingsContext* ctx, unsigned id, WCHAR* text, int size) {
    text[0] = 0;
    ResLoadString(ctx, id, text, size, 1);
}

// A setting without an item counts as empty. The buffer has the full text length because
// ItemGetString is given no size.
bool HasText(SettingsContext* ctx, unsigned key) {
    SettingItem* item = ItemFind(ctx, key);
    if (!item)
        return false;
    WCHAR text[kTextBufferChars] = {};
    ItemGetString(ctx, item, text);
    return text[0] != 0;
}

// In mode 2 a value the model allows stays: 1 is returned and nothing is written. Otherwise, and
// in the other modes without a test, the default is written and 0 returned.
int WriteKeyDefault(unsigned key, uint64_t value, SettingItem* item, DWORD def, int mode,
                    SettingsContext* ctx) {
    if (mode == 2 && ModelKeyAllowsValue(static_cast<WORD>(key),
                                         static_cast<LONG>(static_cast<uint32_t>(value))))
        return 1;
    // The default passed in is ignored for this key; it comes from the context's model record, or
    // from the template record when the context has no model.
    if (key == Key::rdmExtPrintArea) {
        const ModelRecord* model = ctx->model ? ctx->model : ModelTemplateRecord();
        def = static_cast<DWORD>(ModelSlotNumber(model, kModelPrintAreaDefault));
    }
    ItemWrite(ctx, item, def);
    return 0;
}

// A key without an item is passed over silently.
void SetText(SettingsContext* ctx, unsigned key, const WCHAR* text) {
    if (SettingItem* item = ItemFind(ctx, key))
        ItemSetString(ctx, item, text);
}

} // namespace

// Resets the context's items to their description defaults. The private header is prepared first,
// and the values that depend on region, font and driver are set after the loop, since the loop
// would overwrite them with the description's. Does nothing without a device mode or an item
// table.
void UiInitItemDefaults(SettingsContext* ctx) {
    if (!ctx || !ctx->devmode || !ctx->itemTable)
        return;
    DmInitPrivateHeader(ctx->devmode, ctx);
    for (int i = 0; i < ctx->itemTable->count; ++i) {
        SettingItem* item = &ctx->itemTable->items[i];
        const auto key = static_cast<unsigned>(item->id);
        const int64_t option = DescGetItemDefault(key, ctx);
        // The default is an option number here, while the item keeps it reduced by 119: option 121
        // is stored as 2. The test stands before the fixed-set test, so that set cannot exclude
        // this key.
        if (key == Key::rdmPresetNo) {
            ItemSetOption(ctx, item, static_cast<uint64_t>(option - 119));
            continue;
        }
        // Keys of this fixed set are skipped and keep the value they had.
        if (ModelFixedSetHas(2, static_cast<LONG>(key)))
            continue;
        ItemSetValueOrText(ctx, key, static_cast<uint64_t>(option));
    }
    const WORD region = ItemRegionIdFromDriverHelp(ctx->work ? ctx->work->driverInfo : nullptr);
    ItemSetValue(ctx, Key::rdmLanguageID, region);
    ItemSetValue(ctx, Key::rdmDspLanguageID, region);
    WCHAR font[32] = {};
    ListGetDefaultStampFont(ctx, font);
    SetText(ctx, Key::rdmHFFontName, font);
    SetText(ctx, Key::rdmCopyProtectFontName, font);
    ItemSetCharsetKeys(ctx, 3);
    ItemLoadDriverId(ctx);
    ItemSetCharsetKey(ctx, Key::rdmCharSet);
}

// Keys 173 to 182 and 199 to 201 share one handler; 183 to 198 and the rest get null.
KeyDefaultHandlerFn UiFindKeyDefaultHandler(unsigned key) {
    return (key >= 173 && key <= 182) || (key >= 199 && key <= 201) ? &WriteKeyDefault : nullptr;
}

// Writes the setting's current value as the user reads it. The description's type picks the form;
// without a description item the form comes from how the value is stored. A null text or a size
// below 1 returns at once, and otherwise text starts out empty.
void ResFormatKeyValue(SettingsContext* ctx, unsigned symbol, WCHAR* text, int size) {
    if (!text || size <= 0)
        return;
    text[0] = 0;
    SettingItem* item = nullptr;
    const uint64_t value = ItemGetValueAndItem(ctx, symbol, &item);
    const DescItemNode* node =
        item ? DescFindItemBySymbol(static_cast<unsigned>(item->symbolId), ctx) : nullptr;
    const auto key = item ? static_cast<unsigned>(item->id) : 0u;
    // A stamp's kind reads by its own name, whatever the description makes of the setting:
    // its values are no string ids.
    if (key == Key::rdmWmKind) {
        // Kinds 1 to 3 select their names; 0 or 4, for example, shows the text for none, which
        // also keeps the index inside the table.
        LoadString(ctx, value >= 1 && value <= 3 ? kStampKindNames[value - 1] : kStringNone, text,
                   size);
        return;
    }
    unsigned uiType = node ? node->uiType & 0xFF : 0;
    if (!node && item) {
        // A setting the model does not describe reads as its kind does: a value kept through
        // a value map is an option, a single bit a switch.
        if (item->extra && item->extra->valueMap)
            uiType = DESC_UI_PICKONE;
        else if (ItemTypeIsBit(ItemTypeCode(item->typeWord)))
            uiType = DESC_UI_BOOLEAN;
    }
    switch (uiType) {
    case DESC_UI_PICKONE:
    case DESC_UI_PICKMANY: {
        auto id = static_cast<unsigned>(value);
        // An option with a text id of its own is shown by that; 0 means the option's number is
        // itself the string id.
        if (const unsigned shown = ResOptionTextId(id))
            id = shown;
        LoadString(ctx, id, text, size);
        // An id without a string stays visible as a number: 10500 gives "10500 is not string-ID".
        if (!text[0])
            Print(text, size, W("%d is not string-ID"), static_cast<long>(id));
        return;
    }
    case DESC_UI_BOOLEAN:
        LoadString(ctx, value ? kStringTrue : kStringFalse, text, size);
        return;
    // Reads node without a test. The fallbacks above choose just the option and switch types, so
    // one that chose this type would have to test node here.
    case DESC_UI_NUMERIC: {
        const auto number = static_cast<LONG>(static_cast<uint32_t>(value));
        if (item && (item->changeClasses & kLengthInDots)) {
            // The converted number counts tenths in metric units and hundredths otherwise: 2970
            // shows as 297.0 and 805 as 8.05, the second form padded to two digits. European
            // regions get a decimal comma, as in 297,0.
            const auto shown = static_cast<long>(ItemDotsToDisplayUnit(ctx, 0, number));
            WCHAR buffer[64];
            if (ItemIsMetricUnit(ctx))
                wsprintfW(buffer, W("%ld.%01d"), shown / 10, static_cast<int>(shown % 10));
            else
                wsprintfW(buffer, W("%ld.%02d"), shown / 100, static_cast<int>(shown % 100));
            CopyCut(text, size, buffer);
            if (ItemIsEuropeanRegion(ctx))
                ResUseDecimalComma(text);
        } else {
            Print(text, size, W("%d"), number);
        }
        // The unit the page's field shows after the number, when the record names one.
        if (const auto* numeric = static_cast<const NumericItemValue*>(node->valueData);
            numeric && numeric->leading > 0) {
            WCHAR unit[kTextBufferChars];
            LoadString(ctx, static_cast<unsigned>(numeric->leading), unit, kTextBufferChars);
            const auto used = static_cast<int>(WideLength(text));
            // The number was cut to at most size - 1 characters, so at least one place is left, as
            // CopyCut requires; a unit that does not fit is shortened.
            CopyCut(text + used, size - used, unit);
        }
        return;
    }
    case DESC_UI_STRING: {
        WCHAR buffer[kTextBufferChars] = {};
        if (item)
            ItemGetString(ctx, item, buffer);
        CopyCut(text, size, buffer);
        return;
    }
    default:
        break;
    }
    const uint64_t kind = ctx ? ItemGetValue(ctx, Key::rdmWmKind, nullptr) : 0;
    // The stamp's name lies behind a different control for each kind, so the current kind chooses
    // which one to read: kind 2 reads the image stamp's. Another kind, or a failed read, shows the
    // text for none.
    if (key == Key::rdmWmID) {
        WCHAR buffer[kTextBufferChars] = {};
        if (kind >= 1 && kind <= 3 &&
            ItemMemberGetString(ctx, kStampNameControls[kind - 1], buffer))
            CopyCut(text, size, buffer);
        else
            LoadString(ctx, kStringNone, text, size);
    } else if (item && isText(item)) {
        // A text kept without a description item: its text, never the address of its value.
        WCHAR buffer[kTextBufferChars] = {};
        ItemGetString(ctx, item, buffer);
        CopyCut(text, size, buffer);
    } else {
        // Taken as a signed 32-bit number, so 0xFFFFFFFF shows as -1.
        Print(text, size, W("%d"), static_cast<long>(static_cast<int32_t>(value)));
    }
}

// Answers which of the requested sign-in texts are filled in: bit 1 user name, 2 password, 4
// network key, the last counting only while secure mode is on. Flags 7 with name and password set
// but secure mode off give 3. With authentication mode 0 the answer is 0 for any flags.
DWORD UserCodeState(SettingsContext* ctx, DWORD flags) {
    if (!ctx || ItemGetValue(ctx, Key::rdmPrnFuncAuthenticationMode, nullptr) == 0)
        return 0;
    DWORD state = 0;
    if ((flags & 1) && HasText(ctx, Key::wdmAuthenticationUserName))
        state |= 1;
    if ((flags & 2) && HasText(ctx, Key::wdmAuthenticationPassword))
        state |= 2;
    if ((flags & 4) && ItemGetValue(ctx, Key::rdmPrnFuncAuthenticationSecureMode, nullptr) != 0 &&
        HasText(ctx, Key::wdmAuthenticationNetworkKey))
        state |= 4;
    return state;
}

// Finds the tray kept for a user paper size and writes back the one actually offered. Mode 0
// returns that tray, mode 1 makes it the paper source and returns 1. Other modes return 0, yet the
// kept tray has been updated by then.
DWORD ListFreeSizeTray(SettingsContext* ctx, LONG paperId, int mode) {
    if (!ctx || !ctx->work || !DmIsUserPaperId(paperId))
        return 0;
    const int row = ListPaperIdToRow(static_cast<unsigned>(paperId), ctx);
    // Guards the index into freeSizes below.
    if (row < 0 || row >= kFreeSizeRows)
        return 0;
    ListStoreUserSizeRow(ctx, static_cast<unsigned>(paperId), row);
    // A reference, so the assignment below changes the work area itself. The value is read as
    // unsigned to keep numbers above 32767 from turning negative.
    int16_t& kept = ctx->work->freeSizes[row].tray;
    const DWORD tray = ListOfferedFreeSizeTray(ctx, static_cast<uint16_t>(kept));
    kept = static_cast<int16_t>(tray);
    if (mode == 0)
        return tray;
    if (mode == 1) {
        ItemSetValue(ctx, Key::dmDefaultSource, tray);
        return 1;
    }
    return 0;
}

int CapsEnumResolutions(SettingsContext* ctx, int32_t* pairs) {
    return CapsCollectResolutions(ctx, pairs, 0);
}

void StateSetPropertyType(SettingsContext* ctx) {
    StateStorePropertyType(ctx, 1);
}

// ---- User code.

int UiUserCodeLoad(SettingsContext* ctx) {
    // A connection is turned away before either source is read; 0 means nothing was loaded.
    if (!ctx || EnvIsConnection(ctx))
        return 0;
    // Room for eight characters and the terminator; the reader is given no size.
    char code[9] = {};
    BYTE use = 0;
    const int served = UserCodeReadServerCode(ctx->printer, code, &use);
    // 0 hands over to the user INI, a negative answer loads nothing and does not try the INI, and
    // a positive one means that code and use came from the server.
    if (served == 0)
        return UserCodeReadFromUserIni(ctx);
    if (served < 0)
        return 0;
    ItemSetValue(ctx, Key::rdmLogCodeUse, use);
    WCHAR wide[16] = {};
    StrAnsiToWide(wide, code, 16);
    SetText(ctx, Key::rdmLogCode, wide);
    return 1;
}
