// Item values: typed reads and writes of a settings key in the current, snapshot and lock
// buffers of a context, the value maps between stored and option values, text items, the
// change word, the dirty flag and the linked scale key. Nothing here allocates.
#pragma once

#include "common/catalogue/item_def.h"
#include "win/wintypes.h"

// Keys with a meaning of their own to the item store.
enum : unsigned {
    kKeyOrientation = 7,
    kKeyScaleType = 87,
    kKeyScaleH = 89,
    kKeyScaleV = 90,
    kKeyNupType = 92,
    kKeyDuplexType = 94,
    kKeyPunchType = 120,
    kKeyStapleType = 121,
    kKeyKolator = 704,
    kKeyEffectiveLandscape = 819,
    kKeyFontTableNum = 10004,
    kKeyFontTable = 10005,
    kKeyDeviceFontNum = 10006,
    kKeyDeviceFont = 10007,
    kKeyOptionFontNum = 10008,
    kKeyOptionFont = 10009,
    kKeyInstOptionFontNum = 10010,
    kKeyInstOptionFont = 10011,
};

// Change-class bits of an item that a write raises into the change word.
constexpr DWORD kItemChangeClassMask = 0x11F0000u;
// Clearing flags at or above this value clears them in the undo levels' words as well.
constexpr DWORD kItemChangeUndoClear = 0x10000000u;

// Whether the key's value is a heap pointer kept in a pointer slot of the buffer.
bool ItemIsPointerKey(unsigned id);

// Address of the item's value in that buffer (the pointer slot for pointer keys); null without
// an item, a storage area or the buffer, or when the value would lie outside the buffer.
BYTE* ItemCurrentAddress(const SettingsContext* ctx, const SettingItem* item);
BYTE* ItemSnapshotAddress(const SettingsContext* ctx, const SettingItem* item);
BYTE* ItemLockAddress(const SettingsContext* ctx, const SettingItem* item);

// Typed value: signed 8/16-bit values as the 32-bit pattern of their sign extension, unsigned
// ones zero-extended, bits 0 or 1, texts and blocks the address of the value; 0 without one.
uint64_t ItemReadCurrent(const SettingsContext* ctx, const SettingItem* item);
uint64_t ItemReadSnapshot(const SettingsContext* ctx, const SettingItem* item);
uint64_t ItemReadLock(const SettingsContext* ctx, const SettingItem* item);

uint64_t ItemGetValue(const SettingsContext* ctx, unsigned id, SettingItem** outItem);
uint64_t ItemGetSnapshotValue(const SettingsContext* ctx, unsigned id, SettingItem** outItem);
uint64_t ItemGetLockValue(const SettingsContext* ctx, unsigned id, SettingItem** outItem);

uint64_t ItemGetOption(const SettingsContext* ctx, const SettingItem* item);
uint64_t ItemGetOptionById(const SettingsContext* ctx, unsigned id, SettingItem** outItem);

// Writes the current buffer: marks the item changed and the context dirty, couples the
// vertical scale to the horizontal one, raises the item's change classes. 0 when the item has
// no address. Texts and blocks take the address of `size` bytes (0 zero-fills).
int ItemWrite(SettingsContext* ctx, SettingItem* item, uint64_t value);
// Writes the snapshot buffer only; marks nothing.
int ItemWriteSnapshot(SettingsContext* ctx, SettingItem* item, uint64_t value);
int ItemSetValue(SettingsContext* ctx, unsigned id, uint64_t value);
int ItemSetSnapshotValue(SettingsContext* ctx, unsigned id, uint64_t value);
int ItemSetOption(SettingsContext* ctx, SettingItem* item, uint64_t option);
int ItemSetOptionById(SettingsContext* ctx, unsigned id, uint64_t option);
int ItemSetValueOrText(SettingsContext* ctx, unsigned id, uint64_t value);
// Where ItemSetValueOrText takes the texts of user-interface strings from (string id into a
// buffer of `size` characters, with live values): the resource strings, bound at attach.
using ItemResourceStringLoader = int (*)(SettingsContext* ctx, unsigned id, WCHAR* buffer,
                                         int size);
void ItemSetResourceStringLoader(ItemResourceStringLoader loader);

// Texts: the value as UTF-16 into `buffer` ("wrong" for a non-text item); returns the value's
// address, null for a null argument or no address.
const BYTE* ItemGetString(const SettingsContext* ctx, const SettingItem* item, WCHAR* buffer);
// Stores the text within the item's size; returns the value's address or null.
const BYTE* ItemSetString(SettingsContext* ctx, SettingItem* item, const WCHAR* text);

uint64_t ItemMapToOption(const SettingsContext* ctx, const SettingItem* item, uint64_t stored);
uint64_t ItemMapFromOption(const SettingsContext* ctx, const SettingItem* item, uint64_t option);
// Whether a tray key's value-override row applies now: its condition key holds, or, while the
// administrator locks the trays, the small-paper tray lock (key 10417) is set.
struct ValueOverrideRow;
BOOL ItemOverrideHolds(const SettingsContext* context, const SettingItem* item,
                       const ValueOverrideRow* row);
int ItemIsStoredValueMapped(const SettingsContext* ctx, const SettingItem* item, uint64_t stored);

DWORD ItemRaiseChangeFlags(SettingsContext* ctx, DWORD flags);
DWORD ItemGetChangeFlags(const SettingsContext* ctx);
void ItemClearChangeFlags(SettingsContext* ctx, DWORD flags);

void ItemSetLoadResult(SettingsContext* ctx, int32_t result);
int32_t ItemGetLoadResult(const SettingsContext* ctx);

int ItemIsTrayKey(unsigned id);
