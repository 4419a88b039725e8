// The constant table of setting definitions and the lookups over a context's item table.
#include <array>
#include <cstddef>
#include <cwchar>
#include <iterator>

#include "common/catalogue/settings_context.h"
#include "common/catalogue/item_def.h"

namespace {

// The definitions hold no addresses (CatalogueWideText, CatalogueValueMap): their texts lie in
// one pool, kItemTexts, and their value maps' rows in one array, kValueMapRows.

// Value maps: one constant array per key, named kValueMap<key>, rows ending in option 0. They
// are read while compiling only, to find a definition's map among the rows of all of them.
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

// The include file is expanded three times: into one array per key, into this single array, and
// into kMapPlaces. The row and stop macros must yield the same rows here as in the separate
// arrays, because MapAt adds up the sizes of those to find a place in this one.
constexpr ValueMap kValueMapRows[] = {
#define QORV_VALUE_MAP_BEGIN(key)
#define QORV_VALUE_MAP_ROW(stored, option) {stored, option, 0},
#define QORV_VALUE_MAP_STOP() {0, 0, 0},
#define QORV_VALUE_MAP_END(key)
#include "common/catalogue/value_maps.inc"
#undef QORV_VALUE_MAP_BEGIN
#undef QORV_VALUE_MAP_ROW
#undef QORV_VALUE_MAP_STOP
#undef QORV_VALUE_MAP_END
};

struct MapPlace {
    const ValueMap* map;
    size_t rows;
};
constexpr MapPlace kMapPlaces[] = {
#define QORV_VALUE_MAP_BEGIN(key) {kValueMap##key, std::size(kValueMap##key)},
#define QORV_VALUE_MAP_ROW(stored, option)
#define QORV_VALUE_MAP_STOP()
#define QORV_VALUE_MAP_END(key)
#include "common/catalogue/value_maps.inc"
#undef QORV_VALUE_MAP_BEGIN
#undef QORV_VALUE_MAP_ROW
#undef QORV_VALUE_MAP_STOP
#undef QORV_VALUE_MAP_END
};

constexpr CatalogueValueMap MapAt(std::nullptr_t) {
    return {0};
}
// A map not among kMapPlaces reads past its end, which stops the build.
constexpr CatalogueValueMap MapAt(const ValueMap* map) {
    // Adds up the rows of the maps before the wanted one. With maps of 3, 4 and 2 rows, the third
    // starts at row 7 and gets place 8; the extra 1 keeps 0 free for no map, and the conversion to
    // a pointer takes it off again.
    uint64_t first = 0;
    size_t i = 0;
    while (kMapPlaces[i].map != map)
        first += kMapPlaces[i++].rows;
    return {first + 1};
}

// The texts: ItemTextLayout has a member of each text's size (a lone zero for none), named
// after its definition's line in key_catalogue.inc, so that a member's offset is its text's
// place in kItemTexts.
template <size_t N> using WideChars = std::array<WCHAR, N>;
constexpr size_t WideSize(std::nullptr_t) {
    return 1;
}
// For a literal, N counts the closing zero, so L"AB" takes 3 characters and is still terminated in
// the pool.
template <size_t N> constexpr size_t WideSize(const WCHAR (&)[N]) {
    return N;
}
template <size_t N> constexpr WideChars<N> WideCopy(std::nullptr_t) {
    return {};
}
template <size_t N> constexpr WideChars<N> WideCopy(const WCHAR (&text)[N]) {
    WideChars<N> out{};
    for (size_t i = 0; i < N; ++i)
        out[i] = text[i];
    return out;
}
// The layout has a member for an absent text too, but its offset is dropped here, so the text
// converts to null and not to the address of a lone zero.
constexpr CatalogueWideText TextAt(std::nullptr_t, size_t) {
    return {0};
}
// One is added to the byte offset because the first text lies at offset 0, and place 0 means none.
template <size_t N> constexpr CatalogueWideText TextAt(const WCHAR (&)[N], size_t offset) {
    return {offset + 1};
}

// Arguments next to ## are not expanded, so the second macro is needed to turn __LINE__ into its
// number first. With one step the members would be called s__LINE__, v__LINE__ and n__LINE__ for
// each definition and clash.
#define QORV_TEXT_PIECE2(prefix, line) prefix##line
#define QORV_TEXT_PIECE(prefix, line) QORV_TEXT_PIECE2(prefix, line)

// Inside the included file __LINE__ is the line of the definition there, so each definition needs
// a line of its own. Expanding the same file again for kItemDefs gives the same numbers, which is
// how QORV_TEXT_AT finds the member.
struct ItemTextLayout {
#define QORV_ITEM_DEF(id, symbolId, size, code, area, offset, storageClass, section, valueName,    \
                      valueMap, special, flags, name)                                              \
    WideChars<WideSize(section)> QORV_TEXT_PIECE(s, __LINE__);                                     \
    WideChars<WideSize(valueName)> QORV_TEXT_PIECE(v, __LINE__);                                   \
    WideChars<WideSize(name)> QORV_TEXT_PIECE(n, __LINE__);
#include "common/catalogue/key_catalogue.inc"
#undef QORV_ITEM_DEF
};

// Values are matched to members by position, so section, value name and name must come in the
// order ItemTextLayout declares them.
constexpr ItemTextLayout kItemTexts = {
#define QORV_ITEM_DEF(id, symbolId, size, code, area, offset, storageClass, section, valueName,    \
                      valueMap, special, flags, name)                                              \
    WideCopy<WideSize(section)>(section), WideCopy<WideSize(valueName)>(valueName),                \
        WideCopy<WideSize(name)>(name),
#include "common/catalogue/key_catalogue.inc"
#undef QORV_ITEM_DEF
};

#define QORV_TEXT_AT(text, prefix)                                                                 \
    TextAt(text, offsetof(ItemTextLayout, QORV_TEXT_PIECE(prefix, __LINE__)))

constexpr SettingItemDef kItemDefs[] = {
#define QORV_ITEM_DEF(id, symbolId, size, code, area, offset, storageClass, section, valueName,    \
                      valueMap, special, flags, name)                                              \
    {id,                                                                                           \
     symbolId,                                                                                     \
     ItemTypeWord(size, code, area),                                                               \
     offset,                                                                                       \
     storageClass,                                                                                 \
     QORV_TEXT_AT(section, s),                                                                     \
     QORV_TEXT_AT(valueName, v),                                                                   \
     MapAt(valueMap),                                                                              \
     special,                                                                                      \
     flags,                                                                                        \
     QORV_TEXT_AT(name, n)},
#include "common/catalogue/key_catalogue.inc"
#undef QORV_ITEM_DEF
};
#undef QORV_TEXT_AT
#undef QORV_TEXT_PIECE
#undef QORV_TEXT_PIECE2
constexpr int16_t kItemDefCount = static_cast<int16_t>(sizeof(kItemDefs) / sizeof(kItemDefs[0]));
// The expected count is written out, so adding or removing a definition stops the build until this
// number is changed with it.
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
    // The halving loop looks only at rows strictly between low and high, so both ends are tested
    // beforehand; count must be above 0 for that.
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
    // The halving trusts ascending ids. In a table with another order it can miss a row that is
    // there, so a full walk decides, from the end, which takes the last of several equal ids. An
    // absent id costs this walk too.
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

CatalogueWideText::operator const WCHAR*() const {
    if (at == 0)
        return nullptr;
    // The place counts bytes, not characters, hence the step through unsigned char before the
    // pointer becomes WCHAR again.
    return reinterpret_cast<const WCHAR*>(reinterpret_cast<const unsigned char*>(&kItemTexts) +
                                          (at - 1));
}

CatalogueValueMap::operator const ValueMap*() const {
    // Points at the map's first row within the shared array; no length comes along, so a reader
    // must stop at the row with option 0, or it runs into the next map.
    return at == 0 ? nullptr : &kValueMapRows[at - 1];
}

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
        // Id 10001 becomes 10001 - 10000 + 1560 = 1561, so it is expected at items[1560], right
        // after id 1560 at items[1559]. An id such as 5000 leaves index at 0 and goes to the
        // search.
        index = id - kExtendedBase + kFirstRunCount;
    }
    // The slot is only a guess until its id is compared: a table that is shorter or ordered
    // differently may hold another item there. On a mismatch SearchById decides.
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
    // The table's own symbol ids come first; the key symbols are asked only when no item has the
    // symbol, and their item id is then looked up in the same table.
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
        // The loop ends at a difference or at the end of a, so equal characters here mean that
        // both strings ended together. AB against ABC leaves 0 and C, which differ.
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
    // The name may itself be null, so callers must expect null for a known id as well.
    return item->extra->name;
}
