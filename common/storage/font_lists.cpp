// The font lists of a printer in printer data: device fonts, option (cartridge) fonts and the
// font substitution table, written from the description when printer data has none.
#include "common/storage/font_lists.h"

#include "common/base/printer_data.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/store_printer.h"
#include "common/catalogue/key_ids.h"

#include <cstring>

namespace {

// Moves three lists between printer data, the description and a context: device fonts, option
// fonts and font substitutions. A load first empties the context's keys, then reads the stored
// count; when that is missing it has the matching saver write the description's list and reads
// again. The two font lists share one save and one load routine, driven by a FontList, while the
// substitution table has its own pair because each entry is stored as two numbered values. Loaded
// blocks belong to the context's pointer keys until the next load or StoreFreeFontLists. The
// source table is shared by all contexts.
const StoreFontSources kDescriptionFonts = {DescCopyDeviceFonts, DescCopyFontCartridges,
                                            DescCopyFontSubstitutions};
const StoreFontSources* fontSources = &kDescriptionFonts;

// The entry points that take a context check this first, since the key accessors and the
// comparison with the saved copy go through these members.
bool hasItems(const SettingsContext* ctx) {
    return ctx && ctx->itemTable && ctx->itemTable->items && ctx->work && ctx->devmode;
}

} // namespace

// Only the pointer is kept, so the table passed in must stay alive until another one is set.
void StoreSetFontSources(const StoreFontSources* sources) {
    fontSources = sources ? sources : &kDescriptionFonts;
}

namespace {

struct FontList {
    unsigned countKey, pointerKey;
    const WCHAR* countName;
    const WCHAR* recordsName;
};
constexpr FontList kDeviceFonts{Key::rdmDeviceFontNum, Key::rdmDeviceFont, W("DeviceFontNum"),
                                W("DeviceFont")};
constexpr FontList kOptionFonts{Key::rdmOptionFontNum, Key::rdmOptionFont, W("OptionFontNum"),
                                W("OptionFont")};

int countOf(const SettingsContext* ctx, unsigned key, bool saved) {
    const uint64_t v =
        saved ? ItemGetSnapshotValue(ctx, key, nullptr) : ItemGetValue(ctx, key, nullptr);
    // The low 16 bits are read as signed: a key value of 40000 becomes -25536, which the savers'
    // `count > 0` test treats as no list.
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}
const void* listOf(const SettingsContext* ctx, unsigned key, bool saved) {
    return reinterpret_cast<const void*>(saved ? ItemGetSnapshotValue(ctx, key, nullptr)
                                               : ItemGetValue(ctx, key, nullptr));
}

// Whether the saved copy holds the same list, so that nothing needs writing.
bool sameAsSavedList(const SettingsContext* ctx, DWORD flags, unsigned countKey,
                     unsigned pointerKey, int count, const void* list, size_t recordSize) {
    // The saved copy counts only at client level 0; otherwise, or with kStoreFontsAlways, the list
    // is written without comparing.
    if ((flags & kStoreFontsAlways) || ctx->work->clientLevel != 0 || !ctx->work->savedCopy)
        return false;
    const void* saved = listOf(ctx, pointerKey, true);
    // The counts are compared first, so memcmp runs over `count` records only when both lists
    // claim that many.
    return countOf(ctx, countKey, true) == count && saved &&
           std::memcmp(saved, list, static_cast<size_t>(count) * recordSize) == 0;
}

// The list comes either from `build`, whose block is freed here, or from the context's keys, whose
// block stays the context's. An empty or missing list gives 0, unlike in StoreSaveFontTable.
int saveFonts(HANDLE printer, SettingsContext* ctx, DWORD flags, const FontList& kind,
              DeviceFontRecord* (*build)(SettingsContext*, int*)) {
    if (!hasItems(ctx))
        return 0;
    int count = 0;
    DeviceFontRecord* built = nullptr;
    const void* list = nullptr;
    if (flags & kStoreFontsFromDescription) {
        if (build)
            built = build(ctx, &count);
        list = built;
    } else {
        list = listOf(ctx, kind.pointerKey, false);
        count = countOf(ctx, kind.countKey, false);
    }
    int result = 0;
    if (list && count > 0) {
        const DWORD bytes = static_cast<DWORD>(count) * sizeof(DeviceFontRecord);
        if (sameAsSavedList(ctx, flags, kind.countKey, kind.pointerKey, count, list,
                            sizeof(DeviceFontRecord))) {
            result = 1;
        } else {
            // The records before the count, so that a count never names missing records.
            const uint16_t n = static_cast<uint16_t>(count);
            result = StoreSetPrinterDataBinary(printer, list, bytes, kind.recordsName) &&
                     StoreSetPrinterDataBinary(printer, &n, 2, kind.countName);
        }
    }
    if (built)
        GlobalFree(built);
    return result;
}

// Empties a list before it is loaded again; a block it held is freed, not left behind.
void dropList(SettingsContext* ctx, unsigned countKey, unsigned pointerKey) {
    void* held = reinterpret_cast<void*>(ItemGetValue(ctx, pointerKey, nullptr));
    // A block that an undo level still holds is not freed here, but the keys are cleared all the
    // same, so the context stops pointing at it.
    if (held && !CtxUndoHoldsFontTable(ctx, held))
        GlobalFree(held);
    ItemSetValue(ctx, countKey, 0);
    ItemSetValue(ctx, pointerKey, 0);
}

// The keys are emptied first and filled only once a whole list is at hand, so the failing exits
// leave them at 0 rather than at a stale or half-read block.
int loadFonts(HANDLE printer, SettingsContext* ctx, const FontList& kind,
              int (*save)(HANDLE, SettingsContext*, DWORD),
              DeviceFontRecord* (*build)(SettingsContext*, int*)) {
    if (!hasItems(ctx))
        return 0;
    dropList(ctx, kind.countKey, kind.pointerKey);
    uint16_t count = 0;
    if (!StoreGetPrinterData(printer, &count, 2, kind.countName)) {
        if (!save(printer, ctx, kStoreFontsFromDescription)) {
            // Printer data this user may not write (or no list at all): the description's
            // list is held for this context alone, so its fonts are offered all the same.
            int built = 0;
            // The saver has already freed the block it built, so the list is built a second time,
            // and this block passes to the context.
            if (DeviceFontRecord* list = build(ctx, &built); list && built > 0) {
                ItemSetValue(ctx, kind.countKey, static_cast<uint64_t>(built));
                ItemSetValue(ctx, kind.pointerKey, reinterpret_cast<uint64_t>(list));
            } else if (list) {
                GlobalFree(list);
            }
            return 1;
        }
        if (!StoreGetPrinterData(printer, &count, 2, kind.countName))
            return 0;
    }
    // A stored count of 0 gives 0 here, whereas StoreLoadFontTable takes it as a loaded empty
    // table.
    if (count == 0)
        return 0;
    const SIZE_T bytes = static_cast<SIZE_T>(count) * sizeof(DeviceFontRecord);
    void* block = GlobalAlloc(GPTR, bytes);
    if (!block)
        return 0;
    if (!StoreGetPrinterData(printer, block, static_cast<DWORD>(bytes), kind.recordsName)) {
        GlobalFree(block);
        return 0;
    }
    ItemSetValue(ctx, kind.countKey, count);
    ItemSetValue(ctx, kind.pointerKey, reinterpret_cast<uint64_t>(block));
    return 1;
}

// Looks the source up at call time, so a table plugged in later takes effect; a missing function
// yields no list and leaves `*count` alone.
DeviceFontRecord* buildDeviceFonts(SettingsContext* ctx, int* count) {
    return fontSources && fontSources->deviceFonts ? fontSources->deviceFonts(ctx, count) : nullptr;
}
DeviceFontRecord* buildOptionFonts(SettingsContext* ctx, int* count) {
    return fontSources && fontSources->optionFonts ? fontSources->optionFonts(ctx, count) : nullptr;
}

// The two name members are wsprintfW formats that take the entry's number; `count` is used as it
// stands.
struct SubstNames {
    const WCHAR* count;
    const WCHAR* trueType;
    const WCHAR* device;
};
SubstNames substNames(DWORD flags) {
    if (flags & kStoreFontsDefaultTable)
        return {W("DefFontTableNum"), W("TTFontDefTable%d"), W("DevFontDefTable%d")};
    return {W("LastFontTableNum"), W("TTFontTable%d"), W("DevFontTable%d")};
}

} // namespace

int StoreSaveDeviceFonts(HANDLE printer, SettingsContext* ctx, DWORD flags) {
    return saveFonts(printer, ctx, flags, kDeviceFonts, buildDeviceFonts);
}

int StoreSaveOptionFonts(HANDLE printer, SettingsContext* ctx, DWORD flags) {
    return saveFonts(printer, ctx, flags, kOptionFonts, buildOptionFonts);
}

int StoreLoadDeviceFonts(HANDLE printer, SettingsContext* ctx) {
    return loadFonts(printer, ctx, kDeviceFonts, StoreSaveDeviceFonts, buildDeviceFonts);
}

int StoreLoadOptionFonts(HANDLE printer, SettingsContext* ctx) {
    return loadFonts(printer, ctx, kOptionFonts, StoreSaveOptionFonts, buildOptionFonts);
}

// The count is written last, so a failure on the way leaves the old count in place, though earlier
// entries may already be replaced. A count of 0 writes just the count.
int StoreSaveFontSubstTables(HANDLE printer, const FontSubstitutionRecord* entries, int count,
                             DWORD flags) {
    const SubstNames names = substNames(flags);
    if (count < 0 || (count > 0 && !entries))
        return 0;
    // Stored names are numbered from 1: entries[0] goes to "TTFontTable1" and "DevFontTable1".
    for (int i = 1; i <= count; ++i) {
        WCHAR name[32];
        wsprintfW(name, names.trueType, i);
        // 64 bytes are 32 characters of two bytes each, the full length the loader reads back.
        if (!StoreSetPrinterDataBinary(printer, entries[i - 1].trueTypeName, 64, name))
            return 0;
        wsprintfW(name, names.device, i);
        if (!StoreSetPrinterDataBinary(printer, entries[i - 1].deviceFontName, 64, name))
            return 0;
    }
    const uint16_t n = static_cast<uint16_t>(count);
    return StoreSetPrinterDataBinary(printer, &n, 2, names.count);
}

DWORD StoreLoadFontSubstTables(HANDLE printer, FontSubstitutionRecord* dst, int count,
                               DWORD flags) {
    if (!dst)
        return ERROR_NOT_ENOUGH_MEMORY;
    const SubstNames names = substNames(flags);
    DWORD result = 0;
    // A failing entry does not stop the loop: its record is left zeroed, later ones are still
    // read, and the last error is returned.
    for (int i = 1; i <= count; ++i) {
        FontSubstitutionRecord entry{};
        WCHAR name[32];
        DWORD type = 0, got = 0;
        wsprintfW(name, names.trueType, i);
        DWORD rc = PrinterDataGet(printer, name, &type, reinterpret_cast<BYTE*>(entry.trueTypeName),
                                  64, &got);
        if (rc == ERROR_SUCCESS) {
            wsprintfW(name, names.device, i);
            rc = PrinterDataGet(printer, name, &type, reinterpret_cast<BYTE*>(entry.deviceFontName),
                                64, &got);
        }
        if (rc != ERROR_SUCCESS) {
            // Drops a TrueType name already read when its device name failed, so no half pair
            // reaches the caller.
            entry = {};
            result = rc;
        }
        // Stored data may fill all 32 characters without a terminator, so the last one is forced
        // to zero.
        entry.trueTypeName[31] = 0;
        entry.deviceFontName[31] = 0;
        dst[i - 1] = entry;
    }
    return result;
}

int StoreSaveFontTable(HANDLE printer, SettingsContext* ctx, DWORD flags) {
    if (!hasItems(ctx))
        return 0;
    int count = 0;
    FontSubstitutionRecord* built = nullptr;
    const FontSubstitutionRecord* list = nullptr;
    if (flags & kStoreFontsFromDescription) {
        if (fontSources && fontSources->substitutions)
            built = fontSources->substitutions(ctx, &count);
        list = built;
    } else {
        list = static_cast<const FontSubstitutionRecord*>(listOf(ctx, Key::rdmFontTable, false));
        count = countOf(ctx, Key::rdmFontTableNum, false);
    }
    // Nothing to write counts as success, so an empty table saves with 1.
    int result = 1;
    if (list && count > 0 &&
        !sameAsSavedList(ctx, flags, Key::rdmFontTableNum, Key::rdmFontTable, count, list,
                         sizeof(FontSubstitutionRecord))) {
        const uint16_t n = static_cast<uint16_t>(count);
        result = StoreSaveFontSubstTables(printer, list, count, flags);
        // The regular table needs this second count because StoreLoadFontTable reads
        // "FontTableNum", while the call above wrote "LastFontTableNum". The default table leaves
        // it untouched.
        if (result && !(flags & kStoreFontsDefaultTable))
            result = StoreSetPrinterDataBinary(printer, &n, 2, W("FontTableNum"));
    }
    if (built)
        GlobalFree(built);
    return result;
}

int StoreLoadFontTable(HANDLE printer, SettingsContext* ctx) {
    if (!hasItems(ctx))
        return 0;
    dropList(ctx, Key::rdmFontTableNum, Key::rdmFontTable);
    uint16_t count = 0;
    if (!StoreGetPrinterData(printer, &count, 2, W("FontTableNum"))) {
        if (!StoreSaveFontTable(printer, ctx, kStoreFontsFromDescription))
            return 1;
        // An empty description list saves successfully without writing a count, so a count still
        // missing here means an empty table.
        if (!StoreGetPrinterData(printer, &count, 2, W("FontTableNum")))
            count = 0;
    }
    if (count == 0)
        return 1;
    auto* block = static_cast<FontSubstitutionRecord*>(
        GlobalAlloc(GPTR, static_cast<SIZE_T>(count) * sizeof(FontSubstitutionRecord)));
    if (!block)
        return 0;
    // One unreadable entry discards the whole table, and the keys stay empty.
    if (StoreLoadFontSubstTables(printer, block, count, 0) != 0) {
        GlobalFree(block);
        return 0;
    }
    ItemSetValue(ctx, Key::rdmFontTableNum, count);
    ItemSetValue(ctx, Key::rdmFontTable, reinterpret_cast<uint64_t>(block));
    return 1;
}

// The results are collected before they are combined, so a list that fails does not keep the
// others from loading.
int StoreLoadFontLists(HANDLE printer, SettingsContext* ctx) {
    const int device = StoreLoadDeviceFonts(printer, ctx);
    const int option = StoreLoadOptionFonts(printer, ctx);
    const int table = StoreLoadFontTable(printer, ctx);
    return device && option && table ? 1 : 0;
}

// Can be called again without harm, since dropping a list zeroes its pointer key and a zero
// pointer is not freed.
int StoreFreeFontLists(SettingsContext* ctx) {
    if (!hasItems(ctx))
        return 1;
    // A table block that an undo level still holds is freed with the context.
    dropList(ctx, Key::rdmDeviceFontNum, Key::rdmDeviceFont);
    dropList(ctx, Key::rdmOptionFontNum, Key::rdmOptionFont);
    dropList(ctx, Key::rdmFontTableNum, Key::rdmFontTable);
    return 1;
}
