/*
 * Keeps the user's quality sets, stamps, custom sizes and font substitutions, moving them between
 * the context's settings items and INI sections or settings files. Stored entries pass through the
 * items: a load fills them and a save writes them out, so passes over a whole list run between
 * CtxPushUndo and CtxPopUndo. Sections of other files are loaded by briefly putting their name in
 * place of the printer name. The font functions work on tables whose pointers and counts are
 * themselves items.
 */
#include "ui64/framework/user_lists.h"

#include "ui64/framework/driver_facts.h"
#include "ui64/framework/settings_load.h"

#include "common/base/str_convert.h"
#include "common/base/wide_path.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/rules/desc_fonts.h"
#include "common/settings/context_state.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/resource_strings.h"
#include "common/storage/settings_file.h"
#include "common/storage/user_lists.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/settings_exchange.h"

#include <initializer_list>

#include <cstring>

namespace {

// Every custom-size loop covers these ten slots, whatever count is stored.
constexpr int kSizeSlots = 10;
// String id of the first slot's name; slot n uses 109 + n, so the ten slots take 109 to 118.
constexpr unsigned kSlotNameString = 109;
constexpr int kRowNameBytes = 64; // 63 characters and the terminator
constexpr int kFontNameChars = 32;

// Runs a settings-file load with `section` in the printer-name cache.
int LoadSection(SettingsContext* ctx, const WCHAR* file, const WCHAR* section, DWORD flags) {
    // The name is copied, not held by pointer, because the cache is about to be overwritten. The
    // context and its work area must both exist.
    WCHAR saved[kPrinterNameChars] = {};
    WideCopy(saved, kPrinterNameChars, EnvGetPrinterName(ctx));
    int result = 0;
    if (WideCopy(ctx->work->printerName, kPrinterNameChars, section))
        result = PresetLoadRstFile(ctx->printer, file, flags, ctx);
    // Runs after a failed load or copy too, so later code does not take the section for the
    // printer.
    WideCopy(ctx->work->printerName, kPrinterNameChars, saved);
    return result;
}

const WCHAR* ModelIni(SettingsContext* ctx) {
    const WCHAR* ini = PathGetModelIni(ctx);
    return ini && *ini ? ini : nullptr;
}

// The key buffer must hold 48 characters; an entry key "X" becomes "XName".
void NameKey(WCHAR* key, const WCHAR* entryKey) {
    WideCopy(key, 48, entryKey);
    WideAppend(key, 48, W("Name"));
}

// Copies a fixed 32 characters, so both buffers must be that large. The last one is overwritten
// with the terminator, which leaves at most 31 characters of name.
const WCHAR* CopyName(WCHAR* dst, const WCHAR* src) {
    std::memcpy(dst, src, kFontNameChars * sizeof(WCHAR));
    dst[kFontNameChars - 1] = 0;
    return dst;
}

} // namespace

// ---- Quality sets.

int ListSaveQualityEntry(SettingsContext* ctx, const WCHAR* qualityKey) {
    WCHAR path[kPathChars] = {};
    if (!ctx || !ListReadEntryPath(ctx, qualityKey, path, 1))
        return 0;
    // The settings file is saved first, then the set's name goes separately into the settings INI.
    // The result tells only how the file save went.
    const int result = PresetSaveSettingsFile(ctx->printer, path, kSfQuality, ctx);
    char ansi[40] = {};
    // Takes 33 bytes straight from the item's storage, which must be at least that long; the zero
    // put at index 33 ends the text even if all of them are used.
    if (SettingItem* item = ItemFind(ctx, Key::wdmUserSetName))
        std::memcpy(ansi, ItemCurrentAddress(ctx, item), 33);
    ansi[33] = 0;
    WCHAR name[40] = {};
    StrAnsiToWide(name, ansi, 40);
    WCHAR key[48];
    NameKey(key, qualityKey);
    SetFileWriteString(ListGetSection(ctx), key, name, PathGetSettingsIni(ctx));
    return result;
}

int ListStoreQualityText(SettingsContext* ctx, int n) {
    WCHAR key[32];
    ListFormatQualityKey(key, n);
    return ListSaveQualityEntry(ctx, key);
}

// Saves the settings file alone; the name key in the settings INI stays as it is, unlike with
// ListStoreQualityText.
int ListStoreQualityFile(SettingsContext* ctx, int n) {
    WCHAR key[32];
    ListFormatQualityKey(key, n);
    WCHAR path[kPathChars] = {};
    if (!ctx || !ListReadEntryPath(ctx, key, path, 1))
        return 0;
    return PresetSaveSettingsFile(ctx->printer, path, kSfQuality, ctx);
}

int ListLoadQualityEntry(SettingsContext* ctx, int n) {
    WCHAR key[32];
    ListFormatQualityKey(key, n);
    WCHAR path[kPathChars] = {};
    if (!ctx || !ListReadEntryPath(ctx, key, path, 0))
        return 0;
    WCHAR copy[kPathChars] = {};
    WCHAR quality[kPathChars] = {};
    // The name is looked up in a file derived from the entry: its path is mapped to the user's
    // file, then given the quality extension.
    if (!PathMakeUserFile(copy, path, kPathChars, ctx) ||
        !PathSetExtQuality(quality, copy, kPathChars))
        return 0;
    WCHAR name[kPathChars] = {};
    SetFileReadString(SetFileGetRegionSection(ctx), W("qualityname"), W(""), name, kPathChars,
                      quality);
    // Only the set's name reaches the items here, and it is empty when the file has none. The
    // result is 1 in that case too.
    if (SettingItem* item = ItemFind(ctx, Key::wdmUserSetName))
        ItemSetString(ctx, item, name);
    return 1;
}

void ListRefreshQualities(SettingsContext* ctx) {
    if (!ctx)
        return;
    CtxPushUndo(ctx);
    const int count = ListGetQualityCount(ctx);
    for (int n = 0; n < count; ++n) {
        // Both loads must come before the store, which writes out whatever the items hold at that
        // moment.
        ListLoadUserQuality(ctx, n);
        ListLoadQuality(ctx, n);
        ListStoreQualityText(ctx, n);
    }
    CtxPopUndo(ctx, 1);
}

// ---- Stamps.

int ListDeleteStamp(SettingsContext* ctx, int n) {
    if (!ctx)
        return 0;
    // Read before the stored count is set to 0 below; the loop and the final count depend on this
    // copy.
    const int count = ListGetStampCount(ctx);
    if (n < 0 || n >= count)
        return 0;
    CtxPushUndo(ctx);
    ListSetStampCount(ctx, 0);
    // Moves each later stamp down one place, in rising order so that none is overwritten before it
    // has been moved. With four stamps and n = 1, stamp 2 goes to 1, stamp 3 to 2, and the count
    // becomes 3. Deleting the last stamp moves nothing.
    for (int i = n + 1; i < count; ++i) {
        ListLoadStamp(ctx, i);
        ListSaveStamp(ctx, i - 1);
    }
    CtxPopUndo(ctx, 1);
    ListSetStampCount(ctx, count - 1);
    ListCachePresetValues(ctx, nullptr, 3);
    return 1;
}

void ListRefreshStamps(SettingsContext* ctx) {
    if (!ctx)
        return;
    CtxPushUndo(ctx);
    const int count = ListGetStampCount(ctx);
    for (int n = 0; n < count; ++n) {
        // Loads and saves the same slot, so order and count stay as they are while the entry is
        // written anew.
        ListLoadStamp(ctx, n);
        ListSaveStamp(ctx, n);
    }
    CtxPopUndo(ctx, 1);
}

// Reads the model INI, not the user's settings; without a model INI there are 0 default stamps.
int ListGetDefaultStampCount(SettingsContext* ctx) {
    const WCHAR* ini = ctx ? ModelIni(ctx) : nullptr;
    return ini ? SetFileReadInt(SetFileGetRegionSection(ctx), W("StampCount"), 0, ini) : 0;
}

int ListLoadStampOf(SettingsContext* ctx, const WCHAR* file, int n) {
    if (!ctx || !file)
        return 0;
    // Stamp n has its own section, and the file loader takes its section from the printer name,
    // hence the detour through LoadSection.
    WCHAR section[64] = {};
    ListFormatStampSection(section, n, ctx);
    return LoadSection(ctx, file, section, kSfStamp);
}

int ListLoadDefaultStamp(SettingsContext* ctx, int n) {
    const WCHAR* ini = ctx ? ModelIni(ctx) : nullptr;
    return ini ? ListLoadStampOf(ctx, ini, n) : 0;
}

int ListGetStampCountOf(SettingsContext*, const WCHAR* file, const WCHAR* section) {
    return file ? SetFileReadInt(section, W("StampCount"), 0, file) : 0;
}

// ---- Custom sizes.

void ListRefreshFreeSizes(SettingsContext* ctx) {
    if (!ctx)
        return;
    CtxPushUndo(ctx);
    for (int n = 0; n < kSizeSlots; ++n) {
        // The source is the row in the work area: it goes into the items and from there to
        // storage. ListReloadFreeSizes starts from the stored entry instead.
        ListRowToFreeSizeKeys(ctx, n);
        ListSaveFreeSize(ctx, n);
    }
    CtxPopUndo(ctx, 1);
}

void ListReloadFreeSizes(SettingsContext* ctx) {
    if (!ctx)
        return;
    CtxPushUndo(ctx);
    for (int n = 0; n < kSizeSlots; ++n) {
        ListLoadFreeSize(ctx, n);
        ListSaveFreeSize(ctx, n);
    }
    CtxPopUndo(ctx, 1);
}

// Fills the work area's rows with the default sizes of the model INI, or with the built-in values
// when there is none. Nothing is written to storage.
void ListLoadFreeSizes(SettingsContext* ctx) {
    if (!ctx || !ctx->work)
        return;
    const WCHAR* ini = ModelIni(ctx);
    // The order matters: values[0] to values[3] below are assigned to width, length, tray and
    // orientation by position.
    static constexpr struct {
        unsigned key;
        const WCHAR* fallbackName;
        int defaultValue;
    } kValues[] = {
        {916, W("wdmFreeSizeWidth"), 9921},
        {917, W("wdmFreeSizeLength"), 14031},
        {918, W("wdmFreeSizeTray"), 4},
        {919, W("wdmFreeSizeOrient"), 1},
    };
    for (int n = 0; n < kSizeSlots; ++n) {
        FreeSizeRow& row = ctx->work->freeSizes[n];
        WCHAR text[kPathChars] = {};
        ResLoadString(ctx, kSlotNameString + static_cast<unsigned>(n), text, kPathChars, 0);
        StrWideToAnsi(row.name, text, kRowNameBytes);
        // The user's name starts out as a copy of the slot's name, so name must be at least as
        // large as userName.
        std::memcpy(row.userName, row.name, sizeof(row.userName));
        // Emptied so that a failed second load cannot leave the first text to be taken as the
        // default name.
        text[0] = 0;
        ResLoadString(ctx, kSlotNameString + static_cast<unsigned>(n), text, kPathChars, 1);
        StrWideToAnsi(row.defaultName, text, kRowNameBytes);
        WCHAR section[64] = {};
        ListFormatFreeSizeSection(section, n, ctx);
        int values[4];
        for (int v = 0; v < 4; ++v) {
            const WCHAR* name = ItemGetKeyName(ctx, kValues[v].key);
            if (!name || !*name)
                name = kValues[v].fallbackName;
            values[v] = ini ? SetFileReadInt(section, name, kValues[v].defaultValue, ini)
                            : kValues[v].defaultValue;
        }
        row.width = values[0];
        row.length = values[1];
        // The tray passes through ListOfferedFreeSizeTray before it is stored, so the row may
        // differ from the INI; the orientation is kept as read.
        row.tray =
            static_cast<int16_t>(ListOfferedFreeSizeTray(ctx, static_cast<DWORD>(values[2])));
        row.orientation = static_cast<int16_t>(values[3]);
    }
}

int ListGetDefaultFreeSizeCount(SettingsContext* ctx) {
    const WCHAR* ini = ctx ? ModelIni(ctx) : nullptr;
    if (!ini)
        return 0;
    // All or nothing: a model INI with a count of 10 gives 10, while 9 or 12 gives 0.
    return SetFileReadInt(SetFileGetRegionSection(ctx), W("FreeSizeCount"), 0, ini) == kSizeSlots
               ? kSizeSlots
               : 0;
}

int ListSetFreeSizeCount(SettingsContext* ctx, int count) {
    if (!ctx)
        return 0;
    WCHAR text[16];
    wsprintfW(text, W("%d"), count);
    return SetFileWriteString(SetFileGetRegionSection(ctx), W("FreeSizeCount"), text,
                              PathGetSettingsIni(ctx));
}

int ListLoadDefaultFreeSize(SettingsContext* ctx, int n) {
    const WCHAR* ini = ctx ? ModelIni(ctx) : nullptr;
    if (!ini)
        return 0;
    // Cleared first so that no earlier size remains in these three. Tray (918) and orientation
    // (919) are not reset here and enter the load with their current values; ListLoadFreeSizeOf
    // clears all five.
    for (unsigned key : {915u, 916u, 917u})
        if (SettingItem* item = ItemFind(ctx, key))
            ItemWrite(ctx, item, 0);
    WCHAR section[64] = {};
    ListFormatFreeSizeSection(section, n, ctx);
    return LoadSection(ctx, ini, section, kSfFreeSize);
}

int ListLoadFreeSizeOf(SettingsContext* ctx, const WCHAR* file, int n) {
    if (!ctx || !file)
        return 0;
    for (unsigned key : {915u, 916u, 917u, 918u, 919u})
        if (SettingItem* item = ItemFind(ctx, key))
            ItemWrite(ctx, item, 0);
    WCHAR section[64] = {};
    ListFormatFreeSizeSection(section, n, ctx);
    return LoadSection(ctx, file, section, kSfFreeSize);
}

// ---- Font substitution.

int ItemFontSubstCount(SettingsContext* ctx) {
    if (!ctx)
        return 0;
    // Each count is cut to a signed 16-bit value first and then added as int, so the sum itself
    // cannot overflow.
    return static_cast<int>(
               static_cast<int16_t>(ItemGetValue(ctx, Key::rdmDeviceFontNum, nullptr))) +
           static_cast<int>(
               static_cast<int16_t>(ItemGetValue(ctx, Key::rdmOptionFontNum, nullptr)));
}

const WCHAR* ItemFontSubstName(SettingsContext* ctx, int i, WCHAR* name) {
    name[0] = 0;
    if (!ctx || i < 0)
        return name;
    // One index runs over both tables, device fonts first. With 3 device and 2 option fonts, i = 4
    // gives options[1] and i = 5 gives an empty name. A missing table also gives an empty name.
    // The name buffer must hold 32 characters.
    const auto device = static_cast<int16_t>(ItemGetValue(ctx, Key::rdmDeviceFontNum, nullptr));
    const auto option = static_cast<int16_t>(ItemGetValue(ctx, Key::rdmOptionFontNum, nullptr));
    const auto* devices =
        reinterpret_cast<const DeviceFontRecord*>(ItemGetValue(ctx, Key::rdmDeviceFont, nullptr));
    const auto* options =
        reinterpret_cast<const DeviceFontRecord*>(ItemGetValue(ctx, Key::rdmOptionFont, nullptr));
    if (i < device && devices)
        return CopyName(name, devices[i].name);
    if (i >= device && i - device < option && options)
        return CopyName(name, options[i - device].name);
    return name;
}

// Takes ownership of pairs, which must come from GlobalAlloc because a later call releases it with
// GlobalFree. The count must match its number of records. With null pairs the count is ignored and
// the default tables are loaded.
int ItemSetFontSubstTable(SettingsContext* ctx, int count, void* pairs) {
    if (!ctx || !ctx->work || !ctx->devmode)
        return 0;
    void** slot = static_cast<void**>(ItemPointerSlot(ctx->devmode, Key::rdmFontTable));
    // Has to come before the release below: clearing the slot keeps GlobalFree away from a table
    // that an undo level would still restore.
    if (*slot && CtxUndoHoldsFontTable(ctx, *slot)) {
        // An undo level still points at the table: it stays for that level.
        *slot = nullptr;
        ItemSetValue(ctx, Key::rdmFontTableNum, 0);
    }
    if (!pairs)
        return StoreLoadDefaultFontTables(ctx->printer, ctx);
    if (*slot)
        GlobalFree(*slot);
    ItemSetValue(ctx, Key::rdmFontTableNum, static_cast<uint64_t>(count));
    ItemSetValue(ctx, Key::rdmFontTable, reinterpret_cast<uint64_t>(pairs));
    return 1;
}

const WCHAR* ItemFontSubstFor(SettingsContext* ctx, const WCHAR* face, WCHAR* name) {
    name[0] = 0;
    if (!ctx)
        return name;
    const auto count = static_cast<int16_t>(ItemGetValue(ctx, Key::rdmFontTableNum, nullptr));
    const auto* pairs = reinterpret_cast<const FontSubstitutionRecord*>(
        ItemGetValue(ctx, Key::rdmFontTable, nullptr));
    for (int i = 0; pairs && face && i < count; ++i) {
        // The extra zeroed element ends a name that fills its field without a terminator, given a
        // field of at most 32 characters.
        WCHAR trueType[kFontNameChars + 1] = {};
        std::memcpy(trueType, pairs[i].trueTypeName, sizeof(pairs[i].trueTypeName));
        // The comparison is case-sensitive, and the first matching pair wins.
        if (lstrcmpW(trueType, face) == 0)
            return CopyName(name, pairs[i].deviceFontName);
    }
    // Without a match the font at index 0 is used: the first device font, or the first option font
    // when there are no device fonts. The name is empty if neither exists.
    return ItemFontSubstName(ctx, 0, name);
}
