/*
 * Applies the values an administrator locked to a context, and answers which lock bit holds a key
 * and whether a sheet offers that lock. The apply pass tests the lock bits in the context, reads
 * the matching values from printer data and sets their keys. Resolution takes another path: its
 * locked code is already a setting of the context and is looked up in the resolution table. The
 * pass that follows the printer's memory shares that step. The lock bits must therefore be in the
 * context before values are applied.
 */
#include "common/storage/admin_lock_data.h"

#include "common/base/wide_path.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/rules/devmode_validate.h"
#include "common/rules/model_lookups.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/persistence.h"
#include "common/storage/store_printer.h"
#include "common/storage/ini_file.h"
#include "common/storage/printer_info.h"

namespace {

bool readLocked(HANDLE printer, const WCHAR* name, DWORD* value) {
    return StoreGetPrinterData(printer, value, sizeof *value, name) != 0;
}

void set(SettingsContext* ctx, unsigned key, uint64_t value) {
    ItemSetValue(ctx, key, value);
}

// The resolution the lock holds becomes the context's; false when it cannot be locked.
bool applyResolutionLock(SettingsContext* ctx) {
    // The locked code comes from the context, not from printer data, so a caller that changes the
    // lock key must do so before calling this.
    const auto code = static_cast<int>(ItemGetValue(ctx, Key::rdmLockDstResolutionBoth, nullptr));
    const int kind = StoreCheckResolutionLock(ctx);
    const ResolutionEntry* row = kind < 0 ? nullptr : DescFindResolution(code);
    // With a free-number resolution the code itself is kept too, even when the table has no row
    // for it; width and height change only when a row is found.
    if (kind == 1)
        set(ctx, Key::rdmDstResolutionBoth, static_cast<uint64_t>(code));
    if (!row)
        return false;
    set(ctx, Key::rdmDstResolutionW, row->xDpi);
    set(ctx, Key::rdmDstResolutionH, row->yDpi);
    return true;
}

} // namespace

int StoreCheckResolutionLock(SettingsContext* ctx) {
    if (!DescGetItem(Key::rdmDstResolutionW, ctx))
        return -1;
    const uint16_t type = DescGetItemType(Key::rdmDstResolutionW, ctx);
    // A list without options cannot be locked, so it falls through to -1 rather than 0.
    if (type == DESC_UI_PICKONE && DescCountItemOptions(Key::rdmDstResolutionW, ctx) > 0)
        return 0;
    // A numeric resolution counts as lockable only while its current value is not zero.
    if (type == DESC_UI_NUMERIC && ItemGetValue(ctx, Key::rdmDstResolutionW, nullptr) != 0)
        return 1;
    return -1;
}

int StoreApplyLockedValues(HANDLE printer, SettingsContext* ctx) {
    // One row describes one lock: the bit that turns it on, the printer-data value to read and the
    // keys that take it. Zero or null marks an unused field, so a new lock needs only a new row.
    struct Lock {
        unsigned bit;
        const WCHAR* name;
        unsigned key, also;  // `also` takes the same value (0 none)
        unsigned onKey;      // set to 1 first (0 none)
        const WCHAR* second; // a second value of the same lock
        unsigned secondKey;
    };
    static constexpr Lock kLocks[] = {
        {Key::rdmLock000InfoBitTray, kLockTrayData, Key::dmDefaultSource, 0, 0, nullptr, 0},
        {Key::rdmLock000InfoBitMedia, kLockMediaData, Key::rdmMediaType, 0, 0, nullptr, 0},
        {Key::rdmLock000InfoBitPrintType, kLockPrnMethodData, Key::rdmPrnMethod,
         Key::rdmLockPrnMethod, 0, nullptr, 0},
        {Key::rdmLock001InfoBitColor, kLockColorData, Key::dmColor, 0, 0, nullptr, 0},
        {Key::rdmLock000InfoBitNupKind, kLockNupKindData, Key::rdmNUPPOSTKind, 0,
         Key::rdmFuncSelectNup, kLockNupTypeData, Key::rdmNUPType},
        {Key::rdmLock000InfoBitDuplex, kLockDuplexTypeData, Key::rdmDuplexType, 0,
         Key::rdmFuncSelectDuplex, nullptr, 0},
    };
    // Each lock applies on its own: a missing value leaves its settings as they are and is
    // reported in the answer, and the later locks still apply.
    int result = 1;
    for (const Lock& l : kLocks) {
        if (ItemGetValue(ctx, l.bit, nullptr) == 0)
            continue;
        DWORD value = 0, second = 0;
        const bool read = readLocked(printer, l.name, &value);
        // The second value is read before any key is set, because the switch below depends on it:
        // a type read as 0 sets N-up off, while a type of 2, or a missing one, sets it on.
        const bool secondRead = l.second && readLocked(printer, l.second, &second);
        // N-up locked at its type off is locked off: switched on, it printed N-up of no type.
        if (l.onKey)
            set(ctx, l.onKey, secondRead && l.secondKey == Key::rdmNUPType && second == 0 ? 0 : 1);
        if (!read) {
            result = 0;
            continue;
        }
        set(ctx, l.key, value);
        if (l.also)
            set(ctx, l.also, value);
        if (l.second) {
            if (secondRead)
                set(ctx, l.secondKey, second);
            else
                result = 0;
        }
    }
    if (ItemGetValue(ctx, Key::rdmLock000InfoBitResolution, nullptr) != 0 &&
        !applyResolutionLock(ctx))
        result = 0;
    // Sent once after the last lock, also when the answer is 0, so the modules see the locks that
    // did apply.
    CtxBroadcastModules(ctx, kModBroadcastLoaded);
    return result;
}

int StoreLockFollowMemory(HANDLE printer, SettingsContext* ctx) {
    // Taken before the refresh, since the memory's rules may change this key and the comparison
    // below needs the old value.
    const uint64_t locked = ItemGetValue(ctx, Key::rdmLockDstResolutionBoth, nullptr);
    DmRefreshNode(ctx, Key::rdmPrinterMemory);
    if (ItemGetValue(ctx, Key::rdmLockDstResolutionBoth, nullptr) == locked)
        return 1;
    if (ItemGetValue(ctx, Key::rdmLock000InfoBitResolution, nullptr) != 0)
        applyResolutionLock(ctx);
    // The changed lock is written to printer data whether or not its bit is on; the bit decides
    // only whether the context's resolution follows.
    SettingItem* item = ItemFind(ctx, Key::rdmLockDstResolutionBoth);
    return item && StoreSaveLockArray(printer, ctx, item, ITEM_TYPE_U16,
                                      W("rdmLockDstResolutionBoth"))
               ? 1
               : 0;
}

// Finds the dialog box whose variant symbol leads to the item with this lock bit, then asks the
// rules about that box. Without the dialog or a matching box nothing excludes the lock, so the
// answer is true.
bool StoreIsLockOffered(SettingsContext* ctx, unsigned bit) {
    const OptionGroup* dialog = ItemFindGroupByName(ctx, "KMD_IDD_DIALOG_LIMITATION");
    for (int i = 0; dialog && i < dialog->memberCount; ++i) {
        const GroupMember& box = dialog->members[i];
        const DescItemNode* node =
            box.symbolId > 0 ? ItemFindNode(ctx, static_cast<unsigned>(box.symbolId)) : nullptr;
        if (!node || !(node->uiType & DESC_UI_IDENTITY))
            continue;
        const SettingItem* item = ItemFindBySymbol(ctx, node->variant);
        if (item && static_cast<unsigned>(item->id) == bit)
            return CondIsOptionExcluded(node, 0, ctx) == 0;
    }
    return true;
}

// A key appears once, but several keys may share a bit: N-up has three rows and resolution four.
// The size is repeated in the header and must change with the rows.
const StoreLockedKey kStoreLockedKeys[14] = {
    {Key::dmDefaultSource, Key::rdmLock000InfoBitTray, true},
    {Key::rdmMediaType, Key::rdmLock000InfoBitMedia, true},
    {Key::rdmFuncSelectNup, Key::rdmLock000InfoBitNupKind, true},
    {Key::rdmNUPPOSTKind, Key::rdmLock000InfoBitNupKind, true},
    {Key::rdmNUPType, Key::rdmLock000InfoBitNupKind, true},
    {Key::rdmFuncSelectDuplex, Key::rdmLock000InfoBitDuplex, true},
    {Key::rdmDuplexType, Key::rdmLock000InfoBitDuplex, true},
    {Key::rdmPrnMethod, Key::rdmLock000InfoBitPrintType, true},
    {Key::rdmLockPrnMethod, Key::rdmLock000InfoBitPrintType, false},
    {Key::dmColor, Key::rdmLock001InfoBitColor, true},
    {Key::rdmDstResolutionBoth, Key::rdmLock000InfoBitResolution, false},
    {Key::rdmDstResolutionW, Key::rdmLock000InfoBitResolution, false},
    {Key::rdmDstResolutionH, Key::rdmLock000InfoBitResolution, false},
    {Key::rdmLockDstResolutionBoth, Key::rdmLock000InfoBitResolution, false},
};

unsigned StoreLockBitOfKey(unsigned key) {
    for (const StoreLockedKey& locked : kStoreLockedKeys)
        if (locked.key == key)
            return locked.bit;
    return 0;
}
