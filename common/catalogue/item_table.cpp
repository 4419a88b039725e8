// The constant table of setting definitions and the lookups over a context's item table.
#include <cwchar>

#include "common/catalogue/settings_context.h"
#include "common/catalogue/item_def.h"

namespace {

// Value maps: one constant array per key, named kValueMap<key>, rows ending in option 0.
#define QORV_VALUE_MAP_BEGIN(key) constexpr ValueMap kValueMap##key[] = {
#define QORV_VALUE_MAP_ROW(stored, option) {stored, option, 0},
#define QORV_VALUE_MAP_STOP() {0, 0, 0},
#define QORV_VALUE_MAP_END(key)                                                                    \
    }                                                                                              \
    ;
#include "common/catalogue/value_maps.inc"
#undef QORV_VALUE_MAP_BEGIN
#undef QORV_VALUE_MAP_ROW
#undef QORV_VALUE_MAP_STOP
#undef QORV_VALUE_MAP_END

constexpr SettingItemDef kItemDefs[] = {
#define QORV_ITEM_DEF(id, symbolId, size, code, area, offset, storageClass, section, valueName,    \
                      valueMap, special, flags, name)                                              \
    {id,        symbolId,     ItemTypeWord(size, code, area),                                      \
     offset,    storageClass, section,                                                             \
     valueName, valueMap,     special,                                                             \
     flags,     name},
#include "common/catalogue/key_catalogue.inc"
#undef QORV_ITEM_DEF
};
constexpr int16_t kItemDefCount = static_cast<int16_t>(sizeof(kItemDefs) / sizeof(kItemDefs[0]));
static_assert(kItemDefCount == 1994);

// The definitions ascend by id, so a lookup of a definition may search them by halves.
constexpr bool AscendingIds() {
    for (int i = 1; i < kItemDefCount; ++i) {
        if (kItemDefs[i - 1].id >= kItemDefs[i].id) {
            return false;
        }
    }
    return true;
}
static_assert(AscendingIds(), "definitions out of id order");

// First index at which the ids stop counting up from 1: extended ids fold onto it.
constexpr int DenseRun() {
    int i = 1;
    while (i < kItemDefCount && kItemDefs[i].id == kItemDefs[i - 1].id + 1) {
        ++i;
    }
    return i;
}
constexpr int kFirstRunCount = DenseRun();
static_assert(kFirstRunCount == 1560);
constexpr unsigned kExtendedBase = 10000;

// Search for tables that are not laid out like the constant one.
SettingItem* SearchById(const ItemTable* table, unsigned id) {
    SettingItem* items = table->items;
    const int count = table->count;
    if (count <= 0) {
        return nullptr;
    }
    if (items[0].id == id) {
        return &items[0];
    }
    if (items[count - 1].id == id) {
        return &items[count - 1];
    }
    int low = 0;
    int high = count - 1;
    while (low + 1 < high) {
        const int middle = (low + high) / 2;
        if (items[middle].id == id) {
            return &items[middle];
        }
        if (items[middle].id < id) {
            low = middle;
        } else {
            high = middle;
        }
    }
    for (int i = count - 1; i >= 0; --i) {
        if (items[i].id == id) {
            return &items[i];
        }
    }
    return nullptr;
}

const ItemTable* TableOf(const SettingsContext* context) {
    return context != nullptr ? context->itemTable : nullptr;
}

} // namespace

const SettingItemDef* ItemDefs() {
    return kItemDefs;
}

int16_t ItemDefCount() {
    return kItemDefCount;
}

SettingItem* ItemTableFind(const ItemTable* table, unsigned id) {
    if (table == nullptr || table->items == nullptr || id == 0 || id > 0xFFFF) {
        return nullptr;
    }
    // Dense ids index directly; an id between the two ranges or beyond them is undefined and
    // must not reach a neighbour's record.
    unsigned index = 0;
    if (id <= static_cast<unsigned>(kFirstRunCount)) {
        index = id;
    } else if (id > kExtendedBase) {
        index = id - kExtendedBase + kFirstRunCount;
    }
    if (index != 0 && index <= static_cast<unsigned>(table->count) &&
        table->items[index - 1].id == id) {
        return &table->items[index - 1];
    }
    return SearchById(table, id);
}

SettingItem* ItemFind(const SettingsContext* context, unsigned id) {
    return ItemTableFind(TableOf(context), id);
}

SettingItem* ItemFindBySymbol(const SettingsContext* context, unsigned symbolId) {
    const ItemTable* table = TableOf(context);
    if (table == nullptr || table->items == nullptr || symbolId == 0) {
        return nullptr;
    }
    for (int i = 0; i < table->count; ++i) {
        if (table->items[i].symbolId == symbolId) {
            return &table->items[i];
        }
    }
    const KeySymbol* row = ItemFindSymbol(symbolId);
    if (row == nullptr || row->itemId == 0) {
        return nullptr;
    }
    return ItemFind(context, row->itemId);
}

SettingItem* ItemFindByName(const SettingsContext* context, const WCHAR* keyName) {
    const ItemTable* table = TableOf(context);
    if (table == nullptr || table->items == nullptr || keyName == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < table->count; ++i) {
        const ItemExtra* extra = table->items[i].extra;
        if (extra == nullptr || extra->name == nullptr) {
            continue;
        }
        const WCHAR* a = extra->name;
        const WCHAR* b = keyName;
        while (*a != 0 && *a == *b) {
            ++a;
            ++b;
        }
        if (*a == *b) {
            return &table->items[i];
        }
    }
    return nullptr;
}

const WCHAR* ItemGetKeyName(const SettingsContext* context, unsigned id) {
    const SettingItem* item = ItemFind(context, id);
    if (item == nullptr || item->extra == nullptr) {
        return nullptr;
    }
    return item->extra->name;
}
