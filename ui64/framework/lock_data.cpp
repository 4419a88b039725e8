/*
 * Reads the administrator's lock bytes from printer data, writes the values that are locked beside
 * them, and judges whether a device mode may print in colour. The writer walks one table that
 * pairs each lock test with a value name and a settings key, so a new locked value needs only a
 * row there.
 */
#include "ui64/framework/lock_data.h"

#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/context/context.h"
#include "common/settings/admin_locks.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/storage/admin_lock_data.h"
#include "common/storage/store_printer.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr size_t kDmoMachineType = 810; // bit keys rdmMachineTypeColor-rdmMachineType7

struct LockedValue {
    int (*locked)(SettingsContext*);
    const WCHAR* name;
    unsigned key;
};
// The rows are written in this order. The N-up lock guards two values, so its test stands in two
// rows.
constexpr LockedValue kLockedValues[] = {
    {StoreIsTrayLocked, kLockTrayData, Key::dmDefaultSource},
    {StoreIsMediaLocked, kLockMediaData, Key::rdmMediaType},
    {StoreIsPrintTypeLocked, kLockPrnMethodData, Key::rdmLockPrnMethod},
    {StoreIsColorLocked, kLockColorData, Key::dmColor},
    {StoreIsNupKindLocked, kLockNupKindData, Key::rdmNUPPOSTKind},
    {StoreIsNupKindLocked, kLockNupTypeData, Key::rdmNUPType},
    {StoreIsDuplexLocked, kLockDuplexTypeData, Key::rdmDuplexType},
};

} // namespace

int StoreReadLockInfoBit(HANDLE printer, BYTE* buffer, unsigned key) {
    const WCHAR* name = key == Key::rdmLock000InfoBitDefault ? W("rdmLock000InfoBit")
                        : key == Key::rdmLock001InfoBitColor ? W("rdmLock001InfoBit")
                                                             : nullptr;
    if (!name || !buffer)
        return 0;
    return StoreGetPrinterData(printer, buffer, 1, name) ? 1 : 0;
}

int StoreWriteLockData(HANDLE printer, SettingsContext* ctx) {
    for (const LockedValue& row : kLockedValues) {
        if (!row.locked(ctx))
            continue;
        const auto value = static_cast<uint32_t>(ItemGetValue(ctx, row.key, nullptr));
        // The value goes out as four bytes. A failure stops the walk, but the values written
        // before it stay in printer data.
        if (!StoreSetPrinterDataBinary(printer, &value, sizeof(value), row.name))
            return 0;
    }
    return 1;
}

int StateTestByteBit(BYTE byte, int bit) {
    return (byte >> bit) & 1;
}

int CapsColorAllowed(BYTE lockByte, const BYTE* devmode) {
    if (!StateTestByteBit(devmode[kDmoMachineType], 0))
        return 0;
    SHORT color = 0;
    // The device mode comes as plain bytes, so the field is copied out instead of being read
    // through a SHORT pointer that might be misaligned.
    std::memcpy(&color, devmode + offsetof(DEVMODEW, dmColor), sizeof(color));
    // All three conditions must hold. With the feature present and lock byte 1, a dmColor of
    // DMCOLOR_MONOCHROME answers 0 and DMCOLOR_COLOR answers 1; with lock byte 2, bit 0 is clear
    // and both answer 1.
    if (ModelTestFeature(CtxGetTemplate(), 2) && StateTestByteBit(lockByte, 0) &&
        color == DMCOLOR_MONOCHROME)
        return 0;
    return 1;
}
