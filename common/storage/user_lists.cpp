// The user setting lists of a printer's settings INI: presets with their value cache, quality
// sets, stamps and custom paper sizes.
#include "common/storage/user_lists.h"
#include "common/storage/settings_file.h"
#include "common/storage/resource_strings.h"
#include "common/catalogue/key_ids.h"

#include "common/base/str_convert.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/library_builds.h"
#include "common/settings/context_state.h"
#include "common/catalogue/item_def.h"
#include "common/rules/desc_query.h"
#include "common/rules/devmode_validate.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/module_data.h"
#include "common/storage/printer_info.h"
#include "common/base/wide_path.h"

#include <cstring>
#include <string>

namespace {

// Change-flag bit that marks the custom-size rows as loaded: ListLoadAllFreeSizes tests it on
// entry and raises it as its last step.
constexpr unsigned kChangeFreeSizesLoaded = 0x4000000;
// A stamp number that ListSaveStamp stores without touching "StampCount", so that stamp gets its
// own section but does not lengthen the list.
constexpr int kStampUncounted = 256;
// String id of row 0's resource name; keysToRow adds the row number, so row 4 takes string 113.
constexpr int kFreeSizeNameStringId = 109;

// Width, length, tray and orientation key of each slot, in the same order as the work keys at base
// + 1 to base + 4. The row of zeros ends the loop in ListStoreFreeSizeKeys, so it has to stay
// last.
constexpr uint16_t kFreeSizeKeys[kFreeSizeSlots + 1][4] = {
    {1118, 1119, 1120, 1121},
    {1122, 1123, 1124, 1125},
    {1126, 1127, 1128, 1129},
    {1130, 1131, 1132, 1133},
    {1134, 1135, 1136, 1137},
    {1138, 1139, 1140, 1141},
    {1142, 1143, 1144, 1145},
    {1146, 1147, 1148, 1149},
    {1150, 1151, 1152, 1153},
    {1154, 1155, 1156, 1157},
    {0, 0, 0, 0},
};

struct PaperRow {
    uint16_t row;
    uint16_t paper;
};
// Papers 384-393 map to the slot rows 0-9, and papers 256 and 448 to rows 10 and 11.
// ListPaperIdToRow reads only the first kFreeSizeTableRows entries, so a new row needs that
// constant raised too.
constexpr PaperRow kFreeSizePaperMap[] = {
    {0, 384}, {1, 385}, {2, 386}, {3, 387},  {4, 388},  {5, 389}, {6, 390},
    {7, 391}, {8, 392}, {9, 393}, {10, 256}, {11, 448}, {0, 0},
};

const WCHAR* settingsIni(SettingsContext* ctx) {
    return PathGetSettingsIni(ctx);
}

// Loads or saves the settings INI with the section name in the printer-name cache for the
// duration of the transfer.
int transferInSection(SettingsContext* ctx, const WCHAR* section, DWORD flags, bool save) {
    const WCHAR* ini = settingsIni(ctx);
    if (!ini || !ini[0])
        return 0;
    WorkArea* w = ctx->work;
    WCHAR saved[kPrinterNameChars] = {};
    // The printer name has to be copied out before the section name takes its place in
    // w->printerName, as the last step puts it back from this copy.
    WideCopy(saved, kPrinterNameChars, EnvGetPrinterName(ctx));
    int result = 0;
    // A section name that WideCopy does not accept transfers nothing and leaves the result 0; the
    // printer name is restored in either case.
    if (WideCopy(w->printerName, kPrinterNameChars, section))
        result = save ? SetFileSave(ctx->printer, ini, flags, ctx)
                      : SetFileLoad(ctx->printer, ini, flags, ctx);
    WideCopy(w->printerName, kPrinterNameChars, saved);
    return result;
}

enum class ListUse { Read, Write };

// The registered path under a list key, when the driver may use it so: any local file to read,
// one of the printer's folders to write. `stored` tells whether the key held a path at all.
bool readListPath(SettingsContext* ctx, const WCHAR* key, WCHAR* path, bool* stored = nullptr,
                  ListUse use = ListUse::Read) {
    path[0] = 0;
    SetFileReadString(ListGetSection(ctx), key, W(""), path, kPathChars, settingsIni(ctx));
    // Recorded before the folder check, so a caller can tell a key without a path from one whose
    // path was refused. ListApplyPreset depends on that difference.
    if (stored)
        *stored = path[0] != 0;
    if (!path[0])
        return false;
    return (use == ListUse::Write ? PathConfineWrite(path, kPathChars, ctx)
                                  : PathConfineRead(path, kPathChars, ctx)) != 0;
}

// An id the item table does not have is passed over silently, so callers need not check that the
// text item exists.
void setTextKey(SettingsContext* ctx, unsigned id, const WCHAR* text) {
    if (SettingItem* item = ItemFind(ctx, id))
        ItemSetString(ctx, item, text);
}

} // namespace

int ListReadEntryPath(SettingsContext* ctx, const WCHAR* key, WCHAR* path, int forWrite) {
    return readListPath(ctx, key, path, nullptr, forWrite ? ListUse::Write : ListUse::Read) ? 1 : 0;
}

int ListGetPresetCount(SettingsContext* ctx) {
    // A missing "Count" reads as 0, which makes the first entry added PresetList0.
    return SetFileReadInt(ListGetSection(ctx), W("Count"), 0, settingsIni(ctx));
}

// For n = 3 the parts 0, 1 and 2 give "PresetList3", "PresetList3Name" and "PresetList3Comment". A
// part other than 1 or 2 gives the bare key, which holds the file path.
void ListFormatPresetKey(WCHAR* buffer, int n, int part) {
    wsprintfW(buffer, W("PresetList%d%s"), n,
              part == 1   ? W("Name")
              : part == 2 ? W("Comment")
                          : W(""));
}

// Loads the preset file, settles the stamp it selects, caches the resulting values and
// revalidates, in that order. The load result is reset first, so an early return does not leave
// the result of a former load behind.
void ListApplyPreset(SettingsContext* ctx, const WCHAR* presetKey) {
    WCHAR path[kPathChars] = {};
    ItemSetLoadResult(ctx, kLoadOk);
    bool stored = false;
    if (!readListPath(ctx, presetKey, path, &stored)) {
        // Only a preset without a file falls back to the first one; a refused path loads
        // nothing.
        WCHAR first[32] = {};
        ListFormatPresetKey(first, 0, 0);
        // The fallback replaces only the path. The cache step further down still files the values
        // under presetKey, not under the first entry's key.
        if (stored || !readListPath(ctx, first, path))
            return;
    }
    SetFileLoad(ctx->printer, path, kSfQuiet | kSfPreset, ctx);
    const auto w = static_cast<int>(ItemGetOptionById(ctx, Key::rdmWmID, nullptr));
    // The preset's stamp counts only while its id lies inside the list: with a count of 3, ids 0
    // to 2 are loaded from their sections and id 3 switches the stamp off. A kind outside 1-3
    // loads no section and stays switched on.
    if (ItemGetValue(ctx, Key::rdmFuncSelectWaterMark, nullptr) && w < ListGetStampCount(ctx)) {
        const auto kind = ItemGetValue(ctx, Key::rdmWmKind, nullptr);
        if (kind >= 1 && kind <= 3)
            ListLoadStamp(ctx, w);
    } else {
        ListSwitchStampOff(ctx);
    }
    // Cached after the stamp is settled, so the block includes the stamp's values, and before the
    // revalidation, so it holds the values as they were loaded.
    ListCachePresetValues(ctx, presetKey, 2);
    DmRevalidateExtData(ctx);
}

void ListApplyPresetByIndex(SettingsContext* ctx, int n) {
    // The cache has a block only for entries 0 to kMaxPresets - 1, so other numbers are turned
    // away before a key is formed.
    if (n < 0 || n >= kMaxPresets)
        return;
    WCHAR key[32] = {};
    ListFormatPresetKey(key, n, 0);
    ListApplyPreset(ctx, key);
}

// Each block is a bare run of values: the selected items one after another in item-table order,
// with no header or ids. Items of 4, 1 and 2 bytes lie at offsets 0, 4 and 5 of a 7-byte block.
// Saving and restoring must therefore walk the same table with the same selection, or values land
// in the wrong items.
int ListCachePresetValues(SettingsContext* ctx, const WCHAR* presetKey, int operation) {
    if (!ctx || !ctx->work)
        return 0;
    void** blocks = ctx->work->presetValues;
    // Operation 0 only forgets the pointers, while 3 frees the blocks first; use 3 wherever blocks
    // may be allocated. Neither needs a preset key, so callers pass null.
    if (operation == 0 || operation == 3) {
        for (int i = 0; i < kMaxPresets; ++i) {
            if (operation == 3 && blocks[i])
                GlobalFree(blocks[i]);
            blocks[i] = nullptr;
        }
        return 0;
    }
    int index = -1;
    // The index is found by forming every possible key and comparing it with the given one. A null
    // key or one that is no bare preset key leaves -1, and the call ends with 0.
    for (int i = 0; i < kMaxPresets && presetKey; ++i) {
        WCHAR key[32] = {};
        ListFormatPresetKey(key, i, 0);
        if (lstrcmpW(key, presetKey) == 0)
            index = i;
    }
    if (index < 0 || !ctx->itemTable || !ctx->devmode)
        return 0;
    // Selects the items with at least one of bits 2, 3, 6 and 7 set in their state. The sizing,
    // saving and restoring loops all share this test, which keeps their offsets in step.
    auto inClass = [](const SettingItem& item) { return (item.state & 0xCC) != 0; };
    if (operation == 2) {
        // A block is sized at its first save and reused by later ones, so the selected items and
        // their sizes must not change while it is kept. The minimum of one byte gives an empty
        // selection a real block too.
        if (!blocks[index]) {
            SIZE_T size = 0;
            for (int i = 0; i < ctx->itemTable->count; ++i)
                if (inClass(ctx->itemTable->items[i]))
                    size += ItemTypeSize(ctx->itemTable->items[i].typeWord);
            blocks[index] = GlobalAlloc(GPTR, size ? size : 1);
            if (!blocks[index])
                return 0;
        }
        auto* out = static_cast<BYTE*>(blocks[index]);
        for (int i = 0; i < ctx->itemTable->count; ++i) {
            const SettingItem& item = ctx->itemTable->items[i];
            if (!inClass(item))
                continue;
            const uint32_t size = ItemTypeSize(item.typeWord);
            // An item without a current address copies nothing, yet its space is still skipped, so
            // the offsets of the items after it do not move.
            if (const BYTE* at = ItemCurrentAddress(ctx, &item))
                std::memcpy(out, at, size);
            out += size;
        }
        return 0;
    }
    // Nothing was cached for this preset; the 0 tells the caller that no value was put back.
    if (!blocks[index])
        return 0;
    const BYTE* in = static_cast<const BYTE*>(blocks[index]);
    for (int i = 0; i < ctx->itemTable->count; ++i) {
        SettingItem& item = ctx->itemTable->items[i];
        if (!inClass(item))
            continue;
        const uint32_t size = ItemTypeSize(item.typeWord);
        const uint32_t code = ItemTypeCode(item.typeWord);
        if (BYTE* at = ItemCurrentAddress(ctx, &item)) {
            if (ItemTypeIsBit(code)) {
                // Only the item's own bit comes back; other bits of the byte stay.
                const uint32_t byte = ItemBitByte(code), mask = 1u << ItemBitIndex(code);
                // With bit 3 the mask is 0x08: a current byte 0x51 and a cached byte 0x0E give
                // 0x59, the other seven bits being the current ones. A bit whose byte lies outside
                // the item's size is left alone.
                if (byte < size)
                    at[byte] = static_cast<BYTE>((at[byte] & ~mask) | (in[byte] & mask));
            } else {
                std::memcpy(at, in, size);
            }
        }
        in += size;
    }
    return 1;
}

int ListGetQualityCount(SettingsContext* ctx) {
    return SetFileReadInt(ListGetSection(ctx), W("QualityCount"), 0, settingsIni(ctx));
}

void ListFormatQualityKey(WCHAR* buffer, int n) {
    wsprintfW(buffer, W("QualityList%d"), n);
}

void ListApplyQualityName(SettingsContext* ctx, const WCHAR* qualityKey) {
    WCHAR name[kPathChars] = {};
    // "QualityList2" becomes "QualityList2Name". A set without a stored name writes an empty text,
    // so the name of the set loaded before does not linger.
    const WString key = WString(qualityKey ? qualityKey : W("")) + W("Name");
    SetFileReadString(ListGetSection(ctx), key.c_str(), W(""), name, kPathChars, settingsIni(ctx));
    setTextKey(ctx, Key::wdmUserSetName, name);
}

int ListLoadQualityFile(SettingsContext* ctx, const WCHAR* qualityKey) {
    WCHAR path[kPathChars] = {};
    if (!readListPath(ctx, qualityKey, path))
        return 0;
    const int result = SetFileLoad(ctx->printer, path, kSfQuality, ctx);
    // Builds with qualityLoadKeepsName leave the name as the load left it; the others take it from
    // the list, whatever the load returned.
    if (!CtxBuilds().qualityLoadKeepsName)
        ListApplyQualityName(ctx, qualityKey);
    return result;
}

int ListLoadQuality(SettingsContext* ctx, int n) {
    WCHAR key[32] = {};
    ListFormatQualityKey(key, n);
    return ListLoadQualityFile(ctx, key);
}

int ListSaveQualityFile(SettingsContext* ctx, const WCHAR* qualityKey) {
    WCHAR path[kPathChars] = {};
    // The list key must already hold a path that passes the write check. Saving does not register
    // a path of its own, so an entry without one returns 0.
    if (!readListPath(ctx, qualityKey, path, nullptr, ListUse::Write))
        return 0;
    return SetFileSave(ctx->printer, path, kSfQuality, ctx);
}

int ListSaveQuality(SettingsContext* ctx, int n) {
    WCHAR key[32] = {};
    ListFormatQualityKey(key, n);
    return ListSaveQualityFile(ctx, key);
}

int ListLoadUserQualityFile(SettingsContext* ctx, const WCHAR* qualityKey) {
    WCHAR path[kPathChars] = {}, user[kPathChars] = {}, copy[kPathChars] = {};
    // The registered path is turned into the user's file name and then given the quality
    // extension; if one of these steps fails, nothing is loaded. Unlike ListLoadQualityFile, the
    // name is then taken from the list in every build.
    if (!readListPath(ctx, qualityKey, path) || !PathMakeUserFile(user, path, kPathChars, ctx) ||
        !PathSetExtQuality(copy, user, kPathChars))
        return 0;
    const int result = SetFileLoad(ctx->printer, copy, kSfCopy | kSfQuality, ctx);
    ListApplyQualityName(ctx, qualityKey);
    return result;
}

int ListLoadUserQuality(SettingsContext* ctx, int n) {
    WCHAR key[32] = {};
    ListFormatQualityKey(key, n);
    return ListLoadUserQualityFile(ctx, key);
}

int ListGetStampCount(SettingsContext* ctx) {
    // The stamp count lies in the region section, not in the list section that holds the preset
    // and quality counts; the setter must write to the same place.
    return SetFileReadInt(SetFileGetRegionSection(ctx), W("StampCount"), 0, settingsIni(ctx));
}

int ListSetStampCount(SettingsContext* ctx, int n) {
    WCHAR text[16] = {};
    wsprintfW(text, W("%d"), n);
    return SetFileWriteString(SetFileGetRegionSection(ctx), W("StampCount"), text,
                              settingsIni(ctx));
}

void ListFormatStampSection(WCHAR* buffer, int n, SettingsContext* ctx) {
    // The number comes first and the region section's name follows it directly, so each region
    // section has its own set of stamps.
    wsprintfW(buffer, W("Stamp%d%s"), n, SetFileGetRegionSection(ctx));
}

int ListLoadStampSection(SettingsContext* ctx, const WCHAR* section) {
    return transferInSection(ctx, section, kSfStamp, false);
}

int ListLoadStamp(SettingsContext* ctx, int n) {
    WCHAR section[64] = {};
    ListFormatStampSection(section, n, ctx);
    const int result = ListLoadStampSection(ctx, section);
    // Set after the load, so the selected id ends as n whatever the section brought in, and also
    // when the load failed.
    ItemSetOptionById(ctx, Key::rdmWmID, static_cast<uint64_t>(n));
    return result;
}

int ListSaveStampSection(SettingsContext* ctx, const WCHAR* section) {
    const int result = transferInSection(ctx, section, kSfStamp, true);
    // Cached preset blocks include stamp values, which may now differ from the saved section, so
    // all blocks are dropped. They are filled again when a preset is next applied.
    ListCachePresetValues(ctx, nullptr, 3);
    return result;
}

int ListSaveStamp(SettingsContext* ctx, int n) {
    // Saving stamp 3 into a list of 3 raises the count to 4, while saving stamp 1 leaves it at 3.
    if (n != kStampUncounted && n >= ListGetStampCount(ctx))
        ListSetStampCount(ctx, n + 1);
    ItemSetOptionById(ctx, Key::rdmWmID, static_cast<uint64_t>(n));
    WCHAR section[64] = {};
    ListFormatStampSection(section, n, ctx);
    return ListSaveStampSection(ctx, section);
}

void ListReloadCurrentStamp(SettingsContext* ctx) {
    const auto kind = ItemGetValue(ctx, Key::rdmWmKind, nullptr);
    if (ItemGetValue(ctx, Key::rdmFuncSelectWaterMark, nullptr) && kind >= 1 && kind <= 3)
        ListLoadStamp(ctx, static_cast<int>(ItemGetOptionById(ctx, Key::rdmWmID, nullptr)));
}

void ListSwitchStampOff(SettingsContext* ctx) {
    ItemSetValue(ctx, Key::rdmFuncSelectWaterMark, 0);
    // With 3 stamps the ids 0 to 2 stay selected and id 3 goes back to 0; with an empty list the
    // id becomes 0 whatever it was.
    if (ItemGetOptionById(ctx, Key::rdmWmID, nullptr) >=
        static_cast<uint64_t>(ListGetStampCount(ctx)))
        ItemSetOptionById(ctx, Key::rdmWmID, 0);
}

void ListGetDefaultStampFont(SettingsContext* ctx, WCHAR* buffer) {
    WCHAR name[kPathChars] = {};
    bool japanese = false;
    if (ctx->resourceDll && GetModuleFileNameW(ctx->resourceDll, name, kPathChars)) {
        const int len = lstrlenW(name);
        // "...JP.ext": the two characters before the four-character extension with its dot.
        if (len >= 6) {
            // In "xxJP.dll", 8 characters long, positions 2 and 3 hold the letters tested. Either
            // case is accepted, and a shorter name or a missing resource module leads to Arial.
            const WCHAR a = name[len - 6], b = name[len - 5];
            japanese = (a == W('J') || a == W('j')) && (b == W('P') || b == W('p'));
        }
    }
    WideCopy(buffer, 32, japanese ? W("\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF") : W("Arial"));
}

int ListGetFreeSizeSlotCount(SettingsContext*) {
    return kFreeSizeSlots;
}
int ListIsFreeSizePaper(unsigned paper) {
    return paper >= 384 && paper <= 393 ? 1 : 0;
}

// Paper 448 gives row 11 and paper 385 row 1. An unknown paper gives 0, which is also the row of
// paper 384, so a caller that must tell them apart has to check the paper first.
int ListPaperIdToRow(unsigned paper, SettingsContext*) {
    for (int i = 0; i < kFreeSizeTableRows; ++i)
        if (kFreeSizePaperMap[i].paper == paper)
            return kFreeSizePaperMap[i].row;
    return 0;
}

void ListFormatFreeSizeSection(WCHAR* buffer, int slot, SettingsContext* ctx) {
    wsprintfW(buffer, W("FreeSize%d%s"), slot, SetFileGetRegionSection(ctx));
}

// Finds the slot by forming each slot's section name and comparing it with the given one, then
// copies the four work values to that slot's keys. For slot 2 the second step copies work value
// 917, the length, to key 1127.
int ListStoreFreeSizeKeys(SettingsContext* ctx, const WCHAR* section) {
    for (int slot = 0; kFreeSizeKeys[slot][0]; ++slot) {
        WCHAR name[64] = {};
        ListFormatFreeSizeSection(name, slot, ctx);
        if (lstrcmpW(name, section) != 0)
            continue;
        for (int k = 0; k < 4; ++k)
            ItemSetValue(
                ctx, kFreeSizeKeys[slot][k],
                ItemGetValue(ctx, Key::wdmFreeSizeName + 1 + static_cast<unsigned>(k), nullptr));
        return 1;
    }
    return 0;
}

int ListLoadFreeSizeSection(SettingsContext* ctx, const WCHAR* section) {
    // The work values are shared by all slots, so they are emptied first: whatever the load does
    // not set ends as empty or zero instead of keeping the former slot's value.
    setTextKey(ctx, Key::wdmFreeSizeName, W(""));
    for (unsigned k = 1; k < 5; ++k)
        ItemSetValue(ctx, Key::wdmFreeSizeName + k, 0);
    const int result = transferInSection(ctx, section, kSfFreeSize, false);
    // Runs whatever the load returned, so a slot that could not be read gets the cleared values in
    // its slot keys.
    ListStoreFreeSizeKeys(ctx, section);
    return result;
}

int ListLoadFreeSize(SettingsContext* ctx, int slot) {
    WCHAR section[64] = {};
    ListFormatFreeSizeSection(section, slot, ctx);
    return ListLoadFreeSizeSection(ctx, section);
}

int ListLoadFreeSizeSrcSection(SettingsContext* ctx, const WCHAR* section) {
    // Same clearing for the source values. The slot keys are not updated here, since
    // ListStoreFreeSizeKeys copies from the other set of work values.
    setTextKey(ctx, Key::wdmSrcFreeSizeName, W(""));
    for (unsigned k = 1; k < 5; ++k)
        ItemSetValue(ctx, Key::wdmSrcFreeSizeName + k, 0);
    return transferInSection(ctx, section, kSfFreeSizeSrc, false);
}

int ListLoadFreeSizeSrc(SettingsContext* ctx, int slot) {
    WCHAR section[64] = {};
    ListFormatFreeSizeSection(section, slot, ctx);
    return ListLoadFreeSizeSrcSection(ctx, section);
}

int ListSaveFreeSizeSection(SettingsContext* ctx, const WCHAR* section) {
    const int result = transferInSection(ctx, section, kSfFreeSize, true);
    ListStoreFreeSizeKeys(ctx, section);
    return result;
}

int ListSaveFreeSize(SettingsContext* ctx, int slot) {
    WCHAR section[64] = {};
    ListFormatFreeSizeSection(section, slot, ctx);
    return ListSaveFreeSizeSection(ctx, section);
}

void ListApplyFreeSizeRowKeys(SettingsContext* ctx, int row) {
    // Only the ten slots have keys of their own; rows 10 and 11 are turned away because
    // kFreeSizeKeys has no keys for them.
    if (row < 0 || row >= kFreeSizeSlots)
        return;
    const FreeSizeRow& r = ctx->work->freeSizes[row];
    ItemSetOptionById(ctx, kFreeSizeKeys[row][0], static_cast<uint64_t>(r.width));
    ItemSetOptionById(ctx, kFreeSizeKeys[row][1], static_cast<uint64_t>(r.length));
    // The 16-bit tray and orientation are widened with their sign, so a stored -1 reaches the item
    // as a 64-bit -1.
    ItemSetValue(ctx, kFreeSizeKeys[row][2], static_cast<uint64_t>(static_cast<int64_t>(r.tray)));
    ItemSetValue(ctx, kFreeSizeKeys[row][3],
                 static_cast<uint64_t>(static_cast<int64_t>(r.orientation)));
}

namespace {

// Both sets of work values have the same layout: the name at base, then width, length, tray and
// orientation. Width and length go through the option form of the items and the other two through
// the value form, and rowToKeys must mirror that.
void keysToRow(SettingsContext* ctx, int row, unsigned base) {
    if (row < 0 || row >= kFreeSizeTableRows)
        return;
    FreeSizeRow& r = ctx->work->freeSizes[row];
    r.width = static_cast<int32_t>(ItemGetOptionById(ctx, base + 1, nullptr));
    r.length = static_cast<int32_t>(ItemGetOptionById(ctx, base + 2, nullptr));
    r.tray = static_cast<int16_t>(ItemGetValue(ctx, base + 3, nullptr));
    r.orientation = static_cast<int16_t>(ItemGetValue(ctx, base + 4, nullptr));
    WCHAR text[kPathChars] = {};
    if (SettingItem* item = ItemFind(ctx, base))
        ItemGetString(ctx, item, text);
    std::memset(r.userName, 0, sizeof(r.userName));
    StrWideToAnsi(r.userName, text, static_cast<int>(sizeof(r.userName)));
    // Such builds show the user's name in all three name fields. The copies take sizeof(r.name)
    // bytes, so userName and defaultName must not be smaller than name.
    if (CtxBuilds().freeSizeRowUserName) {
        std::memcpy(r.name, r.userName, sizeof(r.name));
        std::memcpy(r.defaultName, r.userName, sizeof(r.name));
        return;
    }
    WCHAR name[kPathChars] = {};
    ResLoadString(ctx, static_cast<unsigned>(kFreeSizeNameStringId + row), name, kPathChars, 0);
    std::memset(r.name, 0, sizeof(r.name));
    StrWideToAnsi(r.name, name, static_cast<int>(sizeof(r.name)));
    std::memcpy(r.defaultName, r.name, sizeof(r.name));
}

void rowToKeys(SettingsContext* ctx, int row, unsigned base) {
    if (row < 0 || row >= kFreeSizeTableRows)
        return;
    const FreeSizeRow& r = ctx->work->freeSizes[row];
    // One byte longer than the field and zeroed, so a name that fills userName completely still
    // ends before it is converted.
    char user[sizeof(r.userName) + 1] = {};
    std::memcpy(user, r.userName, sizeof(r.userName));
    WCHAR text[sizeof(r.userName) + 1] = {};
    StrAnsiToWide(text, user, static_cast<int>(sizeof(text) / sizeof(WCHAR)));
    setTextKey(ctx, base, text);
    ItemSetOptionById(ctx, base + 1, static_cast<uint64_t>(r.width));
    ItemSetOptionById(ctx, base + 2, static_cast<uint64_t>(r.length));
    ItemSetValue(ctx, base + 3, static_cast<uint64_t>(static_cast<int64_t>(r.tray)));
    ItemSetValue(ctx, base + 4, static_cast<uint64_t>(static_cast<int64_t>(r.orientation)));
}

} // namespace

void ListFreeSizeKeysToRow(SettingsContext* ctx, int row) {
    keysToRow(ctx, row, Key::wdmFreeSizeName);
}
void ListFreeSizeSrcKeysToRow(SettingsContext* ctx, int row) {
    keysToRow(ctx, row, Key::wdmSrcFreeSizeName);
}
void ListRowToFreeSizeKeys(SettingsContext* ctx, int row) {
    rowToKeys(ctx, row, Key::wdmFreeSizeName);
}
void ListRowToFreeSizeSrcKeys(SettingsContext* ctx, int row) {
    rowToKeys(ctx, row, Key::wdmSrcFreeSizeName);
}

DWORD ListOfferedFreeSizeTray(SettingsContext* ctx, DWORD tray) {
    // Any answer but 0 keeps the tray as it is, while a replacement below must be answered with
    // exactly 1.
    if (DmIsKeyValueOffered(Key::wdmFreeSizeTray, tray, ctx) != 0)
        return tray;
    const SettingItem* item = ItemFind(ctx, Key::wdmFreeSizeTray);
    for (auto* o = static_cast<const DescOptionNode*>(
             DescGetItemValues(Key::wdmFreeSizeTray, ctx, nullptr));
         o != nullptr; o = o->next) {
        // The list holds option values, but the offer check and the result use item values, so
        // each entry is mapped before it is tested.
        const uint64_t value = ItemMapFromOption(ctx, item, static_cast<uint64_t>(o->value));
        if (DmIsKeyValueOffered(Key::wdmFreeSizeTray, value, ctx) == 1)
            return static_cast<DWORD>(value);
    }
    // When the list offers no tray at all, the given one is returned unchanged.
    return tray;
}

// Works in three passes: every slot is read through the shared work values into its row, each
// row's tray is checked, and the slot keys are written from the rows. The rows lie in the work
// area and carry the data from one pass to the next.
void ListLoadAllFreeSizes(SettingsContext* ctx) {
    if (ItemGetChangeFlags(ctx) & kChangeFreeSizesLoaded)
        return;
    CtxPushUndo(ctx);
    for (int slot = 0; slot < kFreeSizeSlots; ++slot) {
        ListLoadFreeSize(ctx, slot);
        ListFreeSizeKeysToRow(ctx, slot);
    }
    CtxPopUndo(ctx, 1);
    for (int slot = 0; slot < kFreeSizeSlots; ++slot) {
        int16_t& tray = ctx->work->freeSizes[slot].tray;
        // The cast to 16 unsigned bits stops sign extension: a tray stored as -1 is checked as
        // 65535, not as 0xFFFFFFFF.
        tray = static_cast<int16_t>(ListOfferedFreeSizeTray(ctx, static_cast<uint16_t>(tray)));
    }
    // Loading had already filled the slot keys with the trays as stored; this pass writes them
    // again with the checked trays.
    for (int slot = 0; slot < kFreeSizeSlots; ++slot)
        ListApplyFreeSizeRowKeys(ctx, slot);
    ItemRaiseChangeFlags(ctx, kChangeFreeSizesLoaded);
}

void ListStoreUserSizeRow(SettingsContext* ctx, unsigned paper, int row) {
    unsigned base = 0, stringId = 0;
    // The four keys run from the base in the order width, length, tray, orientation: 340-343 for
    // paper 256 and 344-347 for paper 448. Other papers change nothing. The row is not derived
    // from the paper, so the caller must pass the matching one.
    if (paper == 256) {
        base = 340;
        stringId = 752;
    } else if (paper == 448) {
        base = 344;
        stringId = 753;
    }
    if (!base || row < 0 || row >= kFreeSizeTableRows)
        return;
    FreeSizeRow& r = ctx->work->freeSizes[row];
    WCHAR name[kPathChars] = {};
    ResLoadString(ctx, stringId, name, kPathChars, 0);
    std::memset(r.name, 0, sizeof(r.name));
    StrWideToAnsi(r.name, name, static_cast<int>(sizeof(r.name)));
    r.width = static_cast<int32_t>(ItemGetOptionById(ctx, base, nullptr));
    r.length = static_cast<int32_t>(ItemGetOptionById(ctx, base + 1, nullptr));
    r.tray = static_cast<int16_t>(ItemGetValue(ctx, base + 2, nullptr));
    r.orientation = static_cast<int16_t>(ItemGetValue(ctx, base + 3, nullptr));
}

int ExtClearPresetList(SettingsContext* ctx) {
    // Cached blocks are found by entry number, and after clearing, the same numbers will stand for
    // new entries.
    ListCachePresetValues(ctx, nullptr, 3);
    return SetFileWriteString(ListGetSection(ctx), W("Count"), W("0"), settingsIni(ctx));
}

int ExtAddPresetListEntry(SettingsContext* ctx, const WCHAR* path, const WCHAR* name,
                          const WCHAR* comment) {
    const WCHAR* ini = settingsIni(ctx);
    const WCHAR* section = ListGetSection(ctx);
    // The current count is the new entry's number, as entries are numbered from 0: with 2 entries
    // the new one is PresetList2.
    const int n = ListGetPresetCount(ctx);
    WCHAR key[48] = {}, count[16] = {};
    ListFormatPresetKey(key, n, 0);
    int ok = SetFileWriteString(section, key, path, ini);
    ListFormatPresetKey(key, n, 1);
    // A missing name is written as an empty text, not skipped, because clearing the list leaves
    // old names in the file and the new entry would otherwise take one over. The comment is
    // treated the same way.
    ok = ok && SetFileWriteString(section, key, name ? name : W(""), ini);
    ListFormatPresetKey(key, n, 2);
    ok = ok && SetFileWriteString(section, key, comment ? comment : W(""), ini);
    wsprintfW(count, W("%d"), n + 1);
    // The count grows only once the entry is complete.
    ok = ok && SetFileWriteString(section, W("Count"), count, ini);
    // The cache is dropped even when a write failed, since the entry's path may already have been
    // replaced by then.
    ListCachePresetValues(ctx, nullptr, 3);
    return ok;
}
