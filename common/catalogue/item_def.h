// Setting definitions, the per-context item table, the symbol tables of the description
// language and every lookup over them.
//
// Every setting is an item addressed by a 16-bit key id. One constant table of definitions
// (key_catalogue.inc) describes all of them; a context copies it into its own `ItemTable` of
// `SettingItem`s at creation. The four symbol tables (key symbols, option values, resource
// ids, alert messages) are constant and shared by every context.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/wintypes.h"

struct SettingsContext;

using SettingKeyId = uint16_t;

// Where a setting's value lives inside the context's settings buffer.
enum StorageArea : uint32_t {
    AREA_NONE = 0,
    AREA_DEVMODE = 1,  // the device mode (public DEVMODEW + private part)
    AREA_EXTENDED = 2, // the extended area
    AREA_WORK = 3,     // the work-value area
};

// Type codes (bits 24-29 of a type word).
constexpr uint32_t ITEM_TYPE_S8 = 1;
constexpr uint32_t ITEM_TYPE_S16 = 2;
constexpr uint32_t ITEM_TYPE_U32 = 3;
constexpr uint32_t ITEM_TYPE_U8 = 4;
constexpr uint32_t ITEM_TYPE_U16 = 5;
constexpr uint32_t ITEM_TYPE_U32_ALT = 6;
constexpr uint32_t ITEM_TYPE_ANSI_ALT = 7;
constexpr uint32_t ITEM_TYPE_WIDE_ALT = 8;
constexpr uint32_t ITEM_TYPE_BLOCK = 9;
constexpr uint32_t ITEM_TYPE_ANSI = 10; // the ANSI text code the table uses
constexpr uint32_t ITEM_TYPE_WIDE = 11; // the UTF-16 text code the table uses
constexpr uint32_t ITEM_TYPE_BLOCK_FIRST = 12;
constexpr uint32_t ITEM_TYPE_BLOCK_LAST = 15;
constexpr uint32_t ITEM_TYPE_BIT_FIRST = 16; // 16-47: bit (code - 16) % 8 of byte (code - 16) / 8
constexpr uint32_t ITEM_TYPE_BIT_LAST = 47;

// Type word: bits 0-15 size in bytes, bits 24-29 type code, bits 30-31 storage area.
constexpr uint64_t ItemTypeWord(uint32_t size, uint32_t code, uint32_t area) {
    return (static_cast<uint64_t>(size) & 0xFFFF) | ((static_cast<uint64_t>(code) & 0x3F) << 24) |
           ((static_cast<uint64_t>(area) & 0x3) << 30);
}
// The size in bytes, the type code and the storage area of a type word.
constexpr uint32_t ItemTypeSize(uint64_t typeWord) {
    return static_cast<uint32_t>(typeWord & 0xFFFF);
}
constexpr uint32_t ItemTypeCode(uint64_t typeWord) {
    return static_cast<uint32_t>((typeWord >> 24) & 0x3F);
}
constexpr StorageArea ItemTypeArea(uint64_t typeWord) {
    return static_cast<StorageArea>((typeWord >> 30) & 0x3);
}
// Whether a type code is one of the bit codes.
constexpr bool ItemTypeIsBit(uint32_t code) {
    return code >= ITEM_TYPE_BIT_FIRST && code <= ITEM_TYPE_BIT_LAST;
}
// For a bit code: the byte of the word (0-3) and the bit in that byte (0-7).
constexpr uint32_t ItemBitByte(uint32_t code) {
    return (code - ITEM_TYPE_BIT_FIRST) / 8;
}
constexpr uint32_t ItemBitIndex(uint32_t code) {
    return (code - ITEM_TYPE_BIT_FIRST) % 8;
}

// Persistence kinds (`storageClass`).
constexpr uint64_t ITEM_STORE_NONE = 0;
constexpr uint64_t ITEM_STORE_PRINTER_DATA = 1;
constexpr uint64_t ITEM_STORE_SETTINGS_INI = 2;

// Special-treatment codes (`special`).
constexpr uint64_t ITEM_SPECIAL_NONE = 0;
constexpr uint64_t ITEM_SPECIAL_TIME = 1;
constexpr uint64_t ITEM_SPECIAL_MARGIN = 2;
constexpr uint64_t ITEM_SPECIAL_DEVICE_NAME = 3;
constexpr uint64_t ITEM_SPECIAL_INI_FILE_NAME = 5;
constexpr uint64_t ITEM_SPECIAL_LOG_FILE_NAME = 6;
constexpr uint64_t ITEM_SPECIAL_DRIVER_FILE_NAME = 7;
constexpr uint64_t ITEM_SPECIAL_SHIFT_MARGIN_X = 9;
constexpr uint64_t ITEM_SPECIAL_SHIFT_MARGIN_Y = 10;
constexpr uint64_t ITEM_SPECIAL_HF_PAGE_FORM = 13;
constexpr uint64_t ITEM_SPECIAL_COLOR_PROFILE_PATH = 102;

// Flag classes (`flags`, copied into the item's state bits 0-9).
constexpr uint64_t ITEM_FLAG_CHANGED_MASK = 0x3; // bits 0-1: changed since the last undo restore
constexpr uint64_t ITEM_FLAG_PRESET = 0x4;       // kept by the preset value cache, settings files
constexpr uint64_t ITEM_FLAG_QUALITY = 0x10;     // quality data of the single-function interface
constexpr uint64_t ITEM_FLAG_STAMP = 0x40;       // stamp class: watermark and stamp values
constexpr uint64_t ITEM_FLAG_CLASS_MASK = 0x3FF;

// One row of a value map: the stored (public or device-mode) value and the description's
// option value for the same choice. Option 0xFFFF: not offered; option 0 ends a sub-list.
struct ValueMap {
    uint32_t stored;
    uint16_t option;
    uint16_t reserved;
};
static_assert(sizeof(ValueMap) == 8);
constexpr uint16_t VALUEMAP_NOT_OFFERED = 0xFFFF;

// A text or value map of the constant tables, held as its place in the one pool of its kind
// (`at`; 0 for none where a table allows none) instead of its address. Tables without
// addresses need no relocation when a library is loaded, so their pages stay shared with the
// library's file and no process writes a private copy of them. Each reads as the pointer the
// table stands for.
struct CatalogueName {
    uint64_t at; // byte offset in the symbol names' pool
    operator const char*() const;
};
struct CatalogueWideText {
    uint64_t at; // byte offset + 1 in the definitions' text pool; 0 none
    operator const WCHAR*() const;
};
struct CatalogueValueMap {
    uint64_t at; // row + 1 in the rows of every value map; 0 none
    operator const ValueMap*() const;
};

// Static definition of one setting; every field is 64 bits wide.
struct SettingItemDef {
    uint64_t id;
    uint64_t symbolId; // KeySymbol symbol id of its control or description name; 0 none
    uint64_t typeWord;
    uint64_t offset; // inside its storage area (area 1: the DeviceMode byte offset)
    uint64_t storageClass;
    CatalogueWideText section;
    CatalogueWideText valueName;
    CatalogueValueMap valueMap;
    uint64_t special;
    uint64_t flags;
    CatalogueWideText name; // dm*, rdm*, wdm*; null for the unnamed keys
};
static_assert(sizeof(SettingItemDef) == 88);

// Side record of a run-time item, owned by the context.
struct ItemExtra {
    const ValueMap* valueMap;
    const WCHAR* name;
};
static_assert(sizeof(ItemExtra) == 16);

// Run-time copy of a definition, one per definition and in the same order.
struct SettingItem {
    uint64_t id;
    uint64_t symbolId;
    uint64_t typeWord;
    uint64_t offset;
    uint64_t storageClass; // the key-name mode of persistence may switch it to 2
    const WCHAR* section;
    const WCHAR* valueName; // the key-name mode may point it at the key name
    uint64_t special;
    uint64_t state; // bits 0-9 the flag classes; bits 0-1 set on every write
    ItemExtra* extra;
    uint64_t changeClasses; // raised into the change word on every write (mask 0x11F0000)
};

// A context's item table (the template's table holds the definitions themselves: ItemDefs()).
struct ItemTable {
    int16_t count;
    SettingItem* items;
};

// The page table. The core reads only `groupId`, `name`, `members`, `memberCount` of a group
// and `symbolId`, `controlId` of a member; the other fields belong to the page framework.
struct GroupMember {
    int16_t symbolId; // the control's KeySymbol symbol id (not a key id)
    uint16_t controlId;
    uint16_t kind;
    uint16_t helpId;
    uint16_t tipStringId;
    uint16_t lockStringId;
    int16_t buddyId;
    int16_t postAction;
    const void* node;
    SettingItem* item;
    void* oldWindowProc;
    const void* optionList;
    uint32_t flags;
    uint16_t state;
    HWND window;
    uint32_t lockFlags;
    uint16_t lockable;
    uint16_t lockKeyId;
};
static_assert(offsetof(GroupMember, controlId) == 2);

// The record of a step button (a member's optionList of type 5): its rows, each a numeric
// control of the page and the step a press adds to it.
struct StepRow {
    uint16_t controlId;
    int16_t step;
};
struct StepList {
    uint16_t type;
    uint16_t count;
    const StepRow* rows;
};

struct OptionGroup {
    int16_t groupId; // the page's dialog template id
    uint16_t symbolId;
    uint16_t flags;
    const char* name;
    uint16_t helpContext;
    GroupMember* members;
    int16_t memberCount;
    HWND window;
    uint32_t modalOpen;
};
static_assert(sizeof(OptionGroup) == 56);

struct GroupTable {
    int16_t count;
    OptionGroup* items;
};

// Symbol tables of the description language.
struct KeySymbol {
    uint16_t itemId; // 0 when the symbol names no item
    uint16_t symbolId;
    CatalogueName name;
};

constexpr int64_t VALUE_SYMBOL_FREE = 0;    // a free symbol
constexpr int64_t VALUE_SYMBOL_OF_ITEM = 1; // a value of an item
struct ValueSymbol {
    uint16_t itemId;
    uint16_t symbolId;
    uint16_t value;
    int64_t kind;
    CatalogueName name;
    int64_t number;
};

struct MessageSymbol {
    uint16_t messageId;
    uint16_t stringId;
    CatalogueName name;
    uint64_t reserved;
};

struct SymbolTable {
    int16_t count;
    const void* rows; // KeySymbol, ValueSymbol or MessageSymbol rows
};

// The constant tables.
const SettingItemDef* ItemDefs();
int16_t ItemDefCount();
const SymbolTable* ItemKeySymbolTable();
const SymbolTable* ItemValueSymbolTable();
const SymbolTable* ItemResourceSymbolTable();
const SymbolTable* ItemMessageSymbolTable();

// Item lookups over a table (used by the context forms below and by table builders).
SettingItem* ItemTableFind(const ItemTable* table, unsigned id);

// Item lookups; results point into the context's tables or the shared symbol tables, null
// when not found. Undefined ids (0, 1561-10000, above 10434) find nothing.
SettingItem* ItemFind(const SettingsContext* context, unsigned id);
SettingItem* ItemFindBySymbol(const SettingsContext* context, unsigned symbolId);
SettingItem* ItemFindByName(const SettingsContext* context, const WCHAR* keyName);
const WCHAR* ItemGetKeyName(const SettingsContext* context, unsigned id);

// Symbol lookups in the shared tables: a key symbol by id or name, a value symbol by item and
// value or by name; null when not found.
const KeySymbol* ItemFindSymbol(unsigned symbolId);
const KeySymbol* ItemFindSymbolByName(const char* name);
const ValueSymbol* ItemFindValueDesc(unsigned itemId, unsigned value);
const ValueSymbol* ItemFindValueDescByName(const char* name);

// Group and member lookups read the template's page table when the context is null.
OptionGroup* ItemFindGroup(const SettingsContext* context, unsigned groupId);
OptionGroup* ItemFindGroupByName(const SettingsContext* context, const char* name);
GroupMember* ItemFindMemberByControlId(const SettingsContext* context, const OptionGroup* group,
                                       unsigned controlId);
GroupMember* ItemFindMemberBySymbol(const SettingsContext* context, const OptionGroup* group,
                                    int symbolId);
constexpr int kKeyNameSymbolBase = 3001;
// The first control bound to a setting: a member whose control symbol names the item. A
// setting's own "KMD_" key symbol (from kKeyNameSymbolBase) also finds its controls this way.
GroupMember* ItemFindMemberByItem(const SettingsContext* context, const OptionGroup* group,
                                  unsigned itemId);
// The member whose control symbol has that name.
GroupMember* ItemFindMemberByName(const SettingsContext* context, const OptionGroup* group,
                                  const char* name);

// An alert message of the context's description by id or by name (null when not found).
const MessageSymbol* ItemFindMessage(const SettingsContext* context, unsigned messageId);
const MessageSymbol* ItemFindMessageByName(const SettingsContext* context, const char* name);
