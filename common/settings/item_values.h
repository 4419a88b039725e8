// Item values: typed reads and writes of a settings key in the current, snapshot and lock
// buffers of a context, the value maps between stored and option values, text items, the
// change word, the dirty flag and the linked scale key. Nothing here allocates.
#pragma once

#include "common/catalogue/item_def.h"
#include "win/wintypes.h"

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
// Whether the item holds what the snapshot holds: a bit by its value, anything else by its
// bytes (a text's read value is its address, which differs in every buffer).
bool ItemSameAsSnapshot(const SettingsContext* ctx, const SettingItem* item);

// The same reads by key id; `outItem` (when given) gets the item, null for an unknown id.
uint64_t ItemGetValue(const SettingsContext* ctx, unsigned id, SettingItem** outItem);
uint64_t ItemGetSnapshotValue(const SettingsContext* ctx, unsigned id, SettingItem** outItem);
uint64_t ItemGetLockValue(const SettingsContext* ctx, unsigned id, SettingItem** outItem);

// Option value of the current value: the page's override value while one is kept, else the
// stored value through the item's value map.
uint64_t ItemGetOption(const SettingsContext* ctx, const SettingItem* item);
// The same by key id; `outItem` (when given) gets the item.
uint64_t ItemGetOptionById(const SettingsContext* ctx, unsigned id, SettingItem** outItem);

// Writes the current buffer: marks the item changed and the context dirty, couples the
// vertical scale to the horizontal one, raises the item's change classes. 0 when the item has
// no address. Texts and blocks take the address of `size` bytes (0 zero-fills).
int ItemWrite(SettingsContext* ctx, SettingItem* item, uint64_t value);
// Writes the snapshot buffer only; marks nothing.
int ItemWriteSnapshot(SettingsContext* ctx, SettingItem* item, uint64_t value);
// The same writes by key id; 0 for an unknown id.
int ItemSetValue(SettingsContext* ctx, unsigned id, uint64_t value);
int ItemSetSnapshotValue(SettingsContext* ctx, unsigned id, uint64_t value);
// Writes an option value, stored through the item's value map; the page's override value
// keeps the option while one is kept.
int ItemSetOption(SettingsContext* ctx, SettingItem* item, uint64_t option);
int ItemSetOptionById(SettingsContext* ctx, unsigned id, uint64_t option);
// Sets a text item to the text of user-interface string `value`, any other item to the option
// `value`; 0 for an unknown id.
int ItemSetValueOrText(SettingsContext* ctx, unsigned id, uint64_t value);
// Where ItemSetValueOrText takes the texts of user-interface strings from (string id into a
// buffer of `size` characters, with live values): the resource strings, bound at attach.
using ItemResourceStringLoader = int (*)(SettingsContext* ctx, unsigned id, WCHAR* buffer,
                                         int size);
// Binds that loader for the process (null unbinds it: texts are then empty).
void ItemSetResourceStringLoader(ItemResourceStringLoader loader);

// Texts: the value as UTF-16 into `buffer` ("wrong" for a non-text item); returns the value's
// address, null for a null argument or no address.
const BYTE* ItemGetString(const SettingsContext* ctx, const SettingItem* item, WCHAR* buffer);
// Stores the text within the item's size; returns the value's address or null.
const BYTE* ItemSetString(SettingsContext* ctx, SettingItem* item, const WCHAR* text);

// A stored value to its option value through the item's value map (the landscape list where
// the item has one), the tray overrides applied; unmapped values pass through.
uint64_t ItemMapToOption(const SettingsContext* ctx, const SettingItem* item, uint64_t stored);
// An option value back to its stored value; unmapped values pass through.
uint64_t ItemMapFromOption(const SettingsContext* ctx, const SettingItem* item, uint64_t option);
struct ValueOverrideRow;
// Whether a tray key's value-override row applies now: its condition key holds, or, while the
// administrator locks the trays, the small-paper tray lock (key 10417) is set.
BOOL ItemOverrideHolds(const SettingsContext* context, const SettingItem* item,
                       const ValueOverrideRow* row);
// Whether the item's value map offers an option for a stored value (0 without a map).
int ItemIsStoredValueMapped(const SettingsContext* ctx, const SettingItem* item, uint64_t stored);

// Adds flags to the context's change word (flags in the low 16 bits replace those bits; 0
// clears the word) and returns the word.
DWORD ItemRaiseChangeFlags(SettingsContext* ctx, DWORD flags);
// The context's change word.
DWORD ItemGetChangeFlags(const SettingsContext* ctx);
// Clears flags of the change word, and of the undo levels' words for kItemChangeUndoClear and
// above.
void ItemClearChangeFlags(SettingsContext* ctx, DWORD flags);

// The result of the context's last settings-file load (a kLoad... value), kept and read back.
void ItemSetLoadResult(SettingsContext* ctx, int32_t result);
int32_t ItemGetLoadResult(const SettingsContext* ctx);

// Whether a key holds a paper source (the default source, cover, chapter, custom-size and
// default-tray keys).
int ItemIsTrayKey(unsigned id);
