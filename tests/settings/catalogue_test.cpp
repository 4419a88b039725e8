// The constant settings tables: the key catalogue against the device-mode layout, the symbol
// tables against each other, and the lookups over items, symbols, values and messages.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/catalogue/group_table.h"
#include "common/catalogue/item_def.h"
#include "win/winspool.h"

namespace {

// Keeps only the low byte of each wide character, which is exact for the ASCII names compared
// here. A null pointer gives an empty string, the same result as an empty name, so tests that care
// about the difference compare the pointer with nullptr separately.
std::string Narrow(const WCHAR* s) {
    std::string out;
    for (; s != nullptr && *s != 0; ++s) {
        out.push_back(static_cast<char>(*s));
    }
    return out;
}

// Walks the definitions instead of computing an index from the id, so the result does not lean on
// the sorted, dense order that the first catalogue test has to prove. An undefined id gives null.
// Several tests dereference the result directly, so the ids they pass must exist. The pointer
// leads into the shared definition table and is not owned by the caller.
const SettingItemDef* Def(unsigned id) {
    for (int i = 0; i < ItemDefCount(); ++i) {
        if (ItemDefs()[i].id == id) {
            return &ItemDefs()[i];
        }
    }
    return nullptr;
}

// The type word packs a value's code, its size in bytes and its storage area into one number. This
// helper and the next two unpack one part each, so the tests compare the parts and never the
// packed word.
uint32_t Code(const SettingItemDef& d) {
    return ItemTypeCode(d.typeWord);
}
uint32_t Size(const SettingItemDef& d) {
    return ItemTypeSize(d.typeWord);
}
uint32_t Area(const SettingItemDef& d) {
    return ItemTypeArea(d.typeWord);
}

// Bytes a value occupies: a bit key only its own byte of the word.
std::pair<uint64_t, uint64_t> Span(const SettingItemDef& d) {
    if (ItemTypeIsBit(Code(d))) {
        return {d.offset + ItemBitByte(Code(d)), 1};
    }
    return {d.offset, Size(d)};
}

// A context whose item table is the plain copy of the definitions.
struct TableContext {
    // The members point into one another: each item at its entry in extras, the table at the item
    // array, the context at the table. The object therefore has to outlive each use of its
    // context, and a plain copy would still point into the source object.
    std::vector<SettingItem> items;
    std::vector<ItemExtra> extras;
    ItemTable table{};
    SettingsContext context{};

    explicit TableContext(std::vector<SettingItemDef> defs) {
        // Both vectors get their final size before the loop, because the loop stores the address
        // of each extras entry and the table later stores the item array's address. Growing either
        // vector afterwards could move its storage and leave those pointers dangling.
        items.resize(defs.size());
        extras.resize(defs.size());
        for (size_t i = 0; i < defs.size(); ++i) {
            const SettingItemDef& d = defs[i];
            extras[i] = {d.valueMap, d.name};
            // The order of the initialisers has to follow the field order of SettingItem, since
            // they are positional. The flags are cut down to the class bits, so an item starts
            // without any other flag set.
            items[i] = {d.id,
                        d.symbolId,
                        d.typeWord,
                        d.offset,
                        d.storageClass,
                        d.section,
                        d.valueName,
                        d.special,
                        d.flags & ITEM_FLAG_CLASS_MASK,
                        &extras[i],
                        0};
        }
        // The count is held in 16 signed bits, so a table can have at most 32767 items; the full
        // catalogue has 1994. An empty definition list gives a count of 0.
        table = {static_cast<int16_t>(items.size()), items.data()};
        context.itemTable = &table;
        // The group table is the shared constant template, not a copy. The cast only satisfies the
        // context's non-const pointer, so nothing may be written through it.
        context.groupTable = const_cast<GroupTable*>(GroupTemplateTable());
    }
    // Without an argument the context covers the whole catalogue, item for item in definition
    // order. The lookup tests rely on that order when they compare a found item with a position in
    // items.
    TableContext()
        : TableContext(std::vector<SettingItemDef>(ItemDefs(), ItemDefs() + ItemDefCount())) {}
};

// Comparing each position with the one id that belongs there proves order, density and uniqueness
// at once. Ids 1 to 1560 fill positions 0 to 1559, and ids from 10001 fill positions 1560 to 1993,
// so the last id is 10001 + 1993 - 1560 = 10434.
TEST(Catalogue, EveryIdOfBothRangesOnceSortedAndDense) {
    // An assertion rather than an expectation, because the loops below index up to the fixed count
    // and would read past the end of a shorter table.
    ASSERT_EQ(ItemDefCount(), 1994);
    const SettingItemDef* defs = ItemDefs();
    for (int i = 0; i < 1560; ++i) {
        EXPECT_EQ(defs[i].id, static_cast<uint64_t>(i + 1));
    }
    for (int i = 1560; i < 1994; ++i) {
        EXPECT_EQ(defs[i].id, static_cast<uint64_t>(10001 + i - 1560));
    }
}

// Offsets come from offsetof on the real structure, so the catalogue is held to the layout the
// compiler gives DEVMODEW and not to a second list of numbers. The keys 1 to 34 follow the order
// of the structure's fields.
TEST(Catalogue, PublicFieldsMatchDevmodew) {
    struct Row {
        unsigned id;
        const char* name;
        size_t offset;
        size_t width;
        uint32_t code;
    };
    // Widths are in bytes, also for the two wide strings. The signed and unsigned 16-bit fields
    // have different codes, so a key of the right size but the wrong signedness still fails.
    const Row rows[] = {
        {1, "dmDeviceName", offsetof(DEVMODEW, dmDeviceName), sizeof(DEVMODEW::dmDeviceName),
         ITEM_TYPE_WIDE},
        {2, "dmSpecVersion", offsetof(DEVMODEW, dmSpecVersion), 2, ITEM_TYPE_U16},
        {3, "dmDriverVersion", offsetof(DEVMODEW, dmDriverVersion), 2, ITEM_TYPE_U16},
        {4, "dmSize", offsetof(DEVMODEW, dmSize), 2, ITEM_TYPE_U16},
        {5, "dmDriverExtra", offsetof(DEVMODEW, dmDriverExtra), 2, ITEM_TYPE_U16},
        {6, "dmFields", offsetof(DEVMODEW, dmFields), 4, ITEM_TYPE_U32},
        {7, "dmOrientation", offsetof(DEVMODEW, dmOrientation), 2, ITEM_TYPE_S16},
        {8, "dmPaperSize", offsetof(DEVMODEW, dmPaperSize), 2, ITEM_TYPE_S16},
        {9, "dmPaperLength", offsetof(DEVMODEW, dmPaperLength), 2, ITEM_TYPE_S16},
        {10, "dmPaperWidth", offsetof(DEVMODEW, dmPaperWidth), 2, ITEM_TYPE_S16},
        {11, "dmScale", offsetof(DEVMODEW, dmScale), 2, ITEM_TYPE_S16},
        {12, "dmCopies", offsetof(DEVMODEW, dmCopies), 2, ITEM_TYPE_S16},
        {13, "dmDefaultSource", offsetof(DEVMODEW, dmDefaultSource), 2, ITEM_TYPE_S16},
        {14, "dmPrintQuality", offsetof(DEVMODEW, dmPrintQuality), 2, ITEM_TYPE_S16},
        {15, "dmColor", offsetof(DEVMODEW, dmColor), 2, ITEM_TYPE_S16},
        {16, "dmDuplex", offsetof(DEVMODEW, dmDuplex), 2, ITEM_TYPE_S16},
        {17, "dmYResolution", offsetof(DEVMODEW, dmYResolution), 2, ITEM_TYPE_S16},
        {18, "dmTTOption", offsetof(DEVMODEW, dmTTOption), 2, ITEM_TYPE_S16},
        {19, "dmCollate", offsetof(DEVMODEW, dmCollate), 2, ITEM_TYPE_S16},
        {20, "dmFormName", offsetof(DEVMODEW, dmFormName), sizeof(DEVMODEW::dmFormName),
         ITEM_TYPE_WIDE},
        {21, "dmLogPixels", offsetof(DEVMODEW, dmLogPixels), 2, ITEM_TYPE_U16},
        {22, "dmBitsPerPel", offsetof(DEVMODEW, dmBitsPerPel), 4, ITEM_TYPE_U32},
        {23, "dmPelsWidth", offsetof(DEVMODEW, dmPelsWidth), 4, ITEM_TYPE_U32},
        {24, "dmPelsHeight", offsetof(DEVMODEW, dmPelsHeight), 4, ITEM_TYPE_U32},
        {25, "dmDisplayFlags", offsetof(DEVMODEW, dmDisplayFlags), 4, ITEM_TYPE_U32},
        {26, "dmDisplayFrequency", offsetof(DEVMODEW, dmDisplayFrequency), 4, ITEM_TYPE_U32},
        {27, "dmICMMethod", offsetof(DEVMODEW, dmICMMethod), 4, ITEM_TYPE_U32},
        {28, "dmICMIntent", offsetof(DEVMODEW, dmICMIntent), 4, ITEM_TYPE_U32},
        {29, "dmMediaType", offsetof(DEVMODEW, dmMediaType), 4, ITEM_TYPE_U32},
        {30, "dmDitherType", offsetof(DEVMODEW, dmDitherType), 4, ITEM_TYPE_U32},
        {31, "dmICCManufacturer", offsetof(DEVMODEW, dmICCManufacturer), 4, ITEM_TYPE_U32},
        {32, "dmICCModel", offsetof(DEVMODEW, dmICCModel), 4, ITEM_TYPE_U32},
        {33, "dmPanningWidth", offsetof(DEVMODEW, dmPanningWidth), 4, ITEM_TYPE_U32},
        {34, "dmPanningHeight", offsetof(DEVMODEW, dmPanningHeight), 4, ITEM_TYPE_U32},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const SettingItemDef* d = Def(r.id);
        // Stops the test on a missing key, since the checks below dereference the definition.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(Narrow(d->name), r.name);
        EXPECT_EQ(Area(*d), AREA_DEVMODE);
        EXPECT_EQ(d->offset, r.offset);
        EXPECT_EQ(Size(*d), r.width);
        EXPECT_EQ(Code(*d), r.code);
    }
}

// The private header fields and the status bytes sit where the device-mode layout has them.
TEST(Catalogue, PrivateHeaderAndStatusKeysMatchTheLayout) {
    struct Row {
        unsigned id;
        size_t offset;
        size_t width;
    };
    const Row rows[] = {
        {704, kDmoPrivateFlags, 4},
        {697, kDmoIniFileName, kDmTextFieldSize},
        {698, kDmoCdcVerStr, kDmTextFieldSize},
        {699, kDmoQpjlVerStr, kDmTextFieldSize},
        {700, kDmoQcomMark, kDmQcomMarkSize},
        {701, kDmoQcomVersion, 1},
        {702, kDmoExtension, kDmExtensionSize},
        {703, kDmoQcomCaps, kDmExtensionSize},
        {35, kDmoMachineId, 1},
        {242, kDmoDriverType, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const SettingItemDef* d = Def(r.id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->offset, r.offset);
        EXPECT_EQ(Size(*d), r.width);
    }
    // The status keys form one unbroken id range with both ends included. Each is a single unnamed
    // byte whose place is computed from its id by DmStatusOffset, so the catalogue and that
    // function have to change together.
    for (unsigned id = kDmFirstStatusKey; id <= kDmLastStatusKey; ++id) {
        const SettingItemDef* d = Def(id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->offset, DmStatusOffset(static_cast<WORD>(id))) << id;
        EXPECT_EQ(Code(*d), ITEM_TYPE_U8) << id;
        EXPECT_EQ(d->name, nullptr) << id;
    }
}

// Every value lies inside its area, no two values share a byte unless they are bits of one
// word, the bits of one word are distinct, and no key covers the private header's own fields.
TEST(Catalogue, StoragePlacesFitTheirAreasWithoutOverlap) {
    // Indexed by area number. Areas count from 1, so entry 0 is a filler that the range assertions
    // in the loop keep from being used.
    const uint64_t areaSize[4] = {0, kDmDevmodeSize, kDmExtendedAreaSize, kDmWorkValueAreaSize};
    std::map<std::pair<uint32_t, uint64_t>, unsigned> owner;    // (area, byte) -> key
    std::map<std::pair<uint32_t, uint64_t>, uint32_t> wordSize; // bit word -> its size
    std::set<std::tuple<uint32_t, uint64_t, uint32_t>> bits;    // (area, word, bit)
    for (int i = 0; i < ItemDefCount(); ++i) {
        const SettingItemDef& d = ItemDefs()[i];
        SCOPED_TRACE(d.id);
        const uint32_t area = Area(d);
        // These assertions come before the area is used as an index into areaSize. The size must
        // not be zero either: an empty value would claim no byte and slip through the overlap
        // check below.
        ASSERT_GE(area, 1u);
        ASSERT_LE(area, 3u);
        ASSERT_GT(Size(d), 0u);
        EXPECT_LE(d.offset + Size(d), areaSize[area]);
        // Bit keys share their word with other keys by design, so they are recorded by word and by
        // bit and do not claim bytes in owner. Their codes start at 16 for bit 0: key 940 has code
        // 22 and is bit 6, and a key with code 24 is bit 8, which needs a word of at least two
        // bytes.
        if (ItemTypeIsBit(Code(d))) {
            EXPECT_TRUE(Size(d) == 1 || Size(d) == 2 || Size(d) == 4);
            EXPECT_LT(ItemBitByte(Code(d)), Size(d));
            // When the word is already known, emplace leaves the old entry alone and returns it.
            // The comparison is thus between this key's size and the size given by the first key
            // of the same word.
            auto [it, fresh] = wordSize.emplace(std::make_pair(area, d.offset), Size(d));
            EXPECT_EQ(it->second, Size(d)) << "bit keys of one word disagree on its size";
            EXPECT_TRUE(bits.emplace(area, d.offset, Code(d)).second) << "bit used twice";
            continue;
        }
        const auto [start, length] = Span(d);
        // Claims the value's bytes one at a time. If a byte is taken, emplace returns the existing
        // entry, so the failure message can name both the byte and the key that already holds it.
        for (uint64_t b = start; b < start + length; ++b) {
            auto [it, fresh] = owner.emplace(std::make_pair(area, b), static_cast<unsigned>(d.id));
            EXPECT_TRUE(fresh) << "byte " << b << " of area " << area << " also holds key "
                               << it->second;
        }
    }
    // Bit words overlap no plain value, except the tile flag kept in bit 6 of the watermark
    // position byte (939 wdmWmPosi, 940 wdmWmPosiTile).
    for (const auto& [word, size] : wordSize) {
        // This needs a second pass, after all plain values have claimed their bytes. Keys are
        // visited in id order, and a plain value may come later in the table than the bits it
        // would collide with.
        for (uint64_t b = word.second; b < word.second + size; ++b) {
            auto it = owner.find({word.first, b});
            if (it != owner.end()) {
                EXPECT_EQ(it->second, 939u) << "area " << word.first << " byte " << b;
            }
        }
    }
    // The signature, magic, size, version and area offsets belong to no key.
    for (uint64_t b = kDmoProductSignature; b < kDmoPrivateFlags; ++b) {
        EXPECT_EQ(owner.count({AREA_DEVMODE, b}), 0u) << b;
    }
    for (uint64_t b = kDmoPrivateMagic; b < kDmoSettings; ++b) {
        EXPECT_EQ(owner.count({AREA_DEVMODE, b}), 0u) << b;
    }
    // Nor do the four pointer slots of the font tables in the extended area.
    for (uint64_t b = 348; b < 380; ++b) {
        EXPECT_EQ(owner.count({AREA_EXTENDED, b}), 0u) << b;
    }
}

TEST(Catalogue, RangesNamesAndAreas) {
    // Collects the names seen so far; a failed insert means that two keys have the same name,
    // which would make a lookup by name ambiguous.
    std::set<std::string> names;
    int named = 0;
    for (int i = 0; i < ItemDefCount(); ++i) {
        const SettingItemDef& d = ItemDefs()[i];
        SCOPED_TRACE(d.id);
        const std::string name = Narrow(d.name);
        // Two id ranges have no name: 704 to 914, which is 211 keys, and 1544 to 1560, which is
        // 17. That leaves 1994 - 211 - 17 = 1766 named keys, the total checked after the loop.
        // Naming one of these keys or adding a new one changes both places.
        const bool unnamed = (d.id >= 704 && d.id <= 914) || (d.id >= 1544 && d.id <= 1560);
        EXPECT_EQ(d.name == nullptr, unnamed);
        if (!unnamed) {
            ++named;
            EXPECT_TRUE(names.insert(name).second) << name;
        }
        // The prefix follows from the id alone: dm up to 34, rdm up to 703 and again above 10000,
        // wdm in between. The rfind call with position 0 can match only at the start, so it works
        // as a test for a leading prefix.
        const char* prefix = d.id <= 34 ? "dm" : d.id <= 703 || d.id > 10000 ? "rdm" : "wdm";
        if (!unnamed) {
            EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
        }
        // Prefix and area do not split at the same ids. Keys 1453 to 1543 are named wdm but lie in
        // area 2, the extended area, together with those above 10000. Keys up to 722 lie in area
        // 1, the device mode, and what remains, such as 723 or 1560, lies in area 3 with the work
        // values.
        const uint32_t area = d.id <= 722                                      ? 1
                              : (d.id >= 1453 && d.id <= 1543) || d.id > 10000 ? 2
                                                                               : 3;
        EXPECT_EQ(Area(d), area);
        // A definition may carry class bits only. The changed bits describe the state of a live
        // item, so a constant definition has to leave them clear.
        EXPECT_EQ(d.flags & ~ITEM_FLAG_CLASS_MASK, 0u);
        EXPECT_EQ(d.flags & ITEM_FLAG_CHANGED_MASK, 0u);
    }
    EXPECT_EQ(named, 1766);
}

// Hand-checked rows of every kind of entry.
TEST(Catalogue, SampleDefinitions) {
    struct Row {
        unsigned id;
        const char* name;
        uint32_t size, code, area;
        uint64_t offset, storageClass;
        const char* section;
        const char* valueName;
        uint64_t special;
    };
    // Codes from 16 to 47 stand for bits 0 to 31 of the word at the offset. Keys 55, 63 and 86
    // share the 4-byte word at offset 436 as bits 0, 8 and 31, so they have equal offsets and
    // differ in code alone.
    const Row rows[] = {
        {1, "dmDeviceName", 64, ITEM_TYPE_WIDE, 1, 0, 0, nullptr, nullptr, 3},
        {55, "rdmFuncSelectScale", 4, 16, 1, 436, 0, nullptr, nullptr, 0},
        {63, "rdmFuncSelectStaple", 4, 24, 1, 436, 0, nullptr, nullptr, 0},
        {86, "rdmFuncSelectReserve1", 4, 47, 1, 436, 0, nullptr, nullptr, 0},
        {88, "rdmScaleCentering", 1, 16, 1, 441, 0, nullptr, nullptr, 0},
        {96, "rdmShiftMarginX", 2, ITEM_TYPE_S16, 1, 454, 0, nullptr, nullptr, 9},
        {99, "rdmMarginEven", 2, ITEM_TYPE_S16, 1, 460, 0, nullptr, nullptr, 2},
        {114, "rdmHFString", 33, ITEM_TYPE_ANSI, 1, 0, 0, nullptr, nullptr, 0},
        {203, "rdmUserCode", 0, 0, 1, 0, 1, "PRINTLOG", "UserCode", 0},
        {209, "rdmPrnMethod", 1, ITEM_TYPE_U8, 1, 0, 2, nullptr, "PrnMethod", 0},
        {602, "rdmRotationMode", 0, 0, 1, 0, 1, "ADVANCED", "PrnMethod", 0},
        {723, nullptr, 4, 16, 3, 0, 0, nullptr, nullptr, 0},
        {819, nullptr, 4, 16, 3, 12, 0, nullptr, nullptr, 0},
        {915, "wdmFreeSizeName", 33, ITEM_TYPE_ANSI, 3, 24, 0, nullptr, nullptr, 0},
        {940, "wdmWmPosiTile", 1, 22, 3, 1333, 0, nullptr, nullptr, 0},
        {1041, "wdmQualityFuncText8", 2, 24, 3, 2526, 0, nullptr, nullptr, 0},
        {1453, "wdmPrintPostTray1Name", 17, ITEM_TYPE_ANSI, 2, 860, 1, "BINNAME", "Tray1", 0},
        {1560, nullptr, 521, ITEM_TYPE_ANSI, 3, 3713, 0, nullptr, nullptr, 0},
        {10001, "rdmServerLogCode", 1, ITEM_TYPE_U8, 2, 0, 1, "PRINTLOG", "ServerUse", 0},
        {10005, "rdmFontTable", 4, ITEM_TYPE_U32, 2, 16, 0, nullptr, nullptr, 0},
        {10045, "rdmSourceOptionType31", 4, 47, 2, 52, 0, nullptr, nullptr, 0},
        {10356, "rdmPrnFuncTakeOver", 0, 0, 2, 0, 1, nullptr, "TakeOver", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const SettingItemDef* d = Def(r.id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->name == nullptr, r.name == nullptr);
        if (r.name != nullptr) {
            EXPECT_EQ(Narrow(d->name), r.name);
        }
        // A size of 0 skips the code and the offset as well, not just the size. Rows such as 203
        // check only the name, area, storage class, section, value name and special code.
        if (r.size != 0) { // 0: not checked here
            EXPECT_EQ(Size(*d), r.size);
            EXPECT_EQ(Code(*d), r.code);
            // An offset of 0 in an area 1 row means that the offset is not checked, except for key
            // 1, which really starts at 0. In the other areas 0 is a true offset and is compared:
            // key 723 has to sit at 0, while key 114 may sit anywhere.
            if (r.offset != 0 || r.id == 1 || r.area != 1) {
                EXPECT_EQ(d->offset, r.offset);
            }
        }
        EXPECT_EQ(Area(*d), r.area);
        EXPECT_EQ(d->storageClass, r.storageClass);
        EXPECT_EQ(Narrow(d->section), r.section ? r.section : "");
        // Narrow turns a null section into an empty string, so the comparison above cannot tell
        // the two apart. This line requires the pointer to be null exactly where the row says so.
        EXPECT_EQ(d->section == nullptr, r.section == nullptr);
        EXPECT_EQ(Narrow(d->valueName), r.valueName ? r.valueName : "");
        EXPECT_EQ(d->special, r.special);
    }
}

// The preset and stamp classes choose what presets and settings files carry; no password or
// authentication text ever rides along.
TEST(Catalogue, FlagClasses) {
    // The three totals fix the size of each class. Putting a key into a class or taking one out
    // changes what is carried with it, so it has to be matched by a change of the number here.
    int preset = 0, stamp = 0, quality = 0;
    for (int i = 0; i < ItemDefCount(); ++i) {
        const SettingItemDef& d = ItemDefs()[i];
        preset += (d.flags & ITEM_FLAG_PRESET) != 0;
        stamp += (d.flags & ITEM_FLAG_STAMP) != 0;
        quality += (d.flags & ITEM_FLAG_QUALITY) != 0;
        // Unnamed keys give an empty string here, which contains neither word, so they are left
        // out of the check.
        const std::string name = Narrow(d.name);
        if (name.find("Password") != std::string::npos ||
            name.find("NetworkKey") != std::string::npos) {
            EXPECT_EQ(d.flags, 0u) << name;
        }
    }
    EXPECT_EQ(preset, 84);
    EXPECT_EQ(stamp, 27);
    // A stored stamp keeps its kind (text, image or overlay) and its number.
    for (unsigned key : {117u, 118u})
        EXPECT_EQ(Def(key)->flags, ITEM_FLAG_PRESET | ITEM_FLAG_STAMP) << key;
    // It keeps whether it prints on the original pages only.
    EXPECT_EQ(Def(1098)->flags, ITEM_FLAG_STAMP);
    EXPECT_EQ(quality, 101);
    // The quality class holds the user quality dialogs' printer-side matching and output
    // resolution, and the four gamma values, besides the resolution and colour settings.
    for (unsigned key : {14u, 152u, 196u, 399u, 400u, 401u, 402u, 444u, 606u})
        EXPECT_EQ(Def(key)->flags, ITEM_FLAG_QUALITY) << key;
    // It holds the colour settings of each kind of object too (text, line art, image: the work
    // values 958-987 and the three colour corrections), which a quality set keeps.
    for (unsigned key = 958; key <= 987; ++key)
        EXPECT_EQ(Def(key)->flags, ITEM_FLAG_QUALITY) << key;
    for (unsigned key : {1043u, 1059u, 1075u})
        EXPECT_EQ(Def(key)->flags, ITEM_FLAG_QUALITY) << key;
    EXPECT_EQ(Def(118)->flags, ITEM_FLAG_PRESET | ITEM_FLAG_STAMP);
    EXPECT_EQ(Def(8)->flags, ITEM_FLAG_PRESET);
    // The comparison is for equality, not for a single bit: this key is in the stamp class and in
    // no other, unlike key 118, which is also in the preset class.
    EXPECT_EQ(Def(930)->flags, ITEM_FLAG_STAMP);   // wdmWmImage
    EXPECT_EQ(Def(137)->flags, ITEM_FLAG_QUALITY); // rdmDitherType
}

TEST(Catalogue, SpecialCodes) {
    const std::map<std::string, uint64_t> expected = {
        {"dmDeviceName", 3},   {"rdmShiftMarginX", 9},   {"rdmShiftMarginY", 10},
        {"rdmMarginOdd", 2},   {"rdmMarginEven", 2},     {"rdmHFPageForm", 13},
        {"rdmTime", 1},        {"rdmIniFileName", 5},    {"wdmColorProfilePath", 102},
        {"wdmLogFileName", 6}, {"wdmDriverFileName", 7},
    };
    // Gathers each key with a nonzero special code and compares the whole map, so an extra key
    // fails as surely as a missing one. An unnamed key with a code would be filed under the empty
    // string, which the expected map does not have.
    std::map<std::string, uint64_t> found;
    for (int i = 0; i < ItemDefCount(); ++i) {
        const SettingItemDef& d = ItemDefs()[i];
        if (d.special != 0) {
            found[Narrow(d.name)] = d.special;
        }
    }
    EXPECT_EQ(found, expected);
}

// ---------------------------------------------------------------------------------------------
// Item lookups

TEST(ItemLookup, FindByIdReachesDefinedIdsOnly) {
    // The missing ids probe the edges of both ranges: 0, both ends of the gap from 1561 to 10000,
    // and 10435 just past the end. Id 1994 equals the number of items yet is not an id, so a
    // lookup that bounds the id by the count alone would go wrong.
    TableContext t;
    struct Row {
        unsigned id;
        int index; // -1: not found
    };
    const Row rows[] = {{1, 0},      {34, 33},    {1560, 1559}, {10001, 1560}, {10434, 1993},
                        {0, -1},     {1561, -1},  {1994, -1},   {1995, -1},    {5000, -1},
                        {10000, -1}, {10435, -1}, {65535, -1},  {70000, -1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        SettingItem* item = ItemFind(&t.context, r.id);
        if (r.index < 0) {
            EXPECT_EQ(item, nullptr);
        } else {
            // Compares addresses, so the lookup has to return the context's own item and not a
            // copy or a constant definition. Id 10001 is at position 1560 because the second range
            // follows the first directly.
            EXPECT_EQ(item, &t.items[r.index]);
        }
    }
    // A null context gives no item. The group and message lookups differ: with a null context they
    // still find entries of the constant tables.
    EXPECT_EQ(ItemFind(nullptr, 8), nullptr);
}

// A table that is not dense is searched, and still finds only ids it holds.
TEST(ItemLookup, FindByIdInASparseTable) {
    // Ids 1 and 2 sit where a dense table would have them, but 5 is at position 2 and 9 at
    // position 3. Taking position id - 1 for id 3 would land on the item with id 5, so a lookup
    // has to compare the id it finds before returning the item.
    std::vector<SettingItemDef> defs;
    for (unsigned id : {1u, 2u, 5u, 9u, 10003u, 10007u}) {
        defs.push_back(*Def(id));
    }
    TableContext t(defs);
    for (unsigned id : {1u, 2u, 5u, 9u, 10003u, 10007u}) {
        ASSERT_NE(ItemFind(&t.context, id), nullptr) << id;
        EXPECT_EQ(ItemFind(&t.context, id)->id, id);
    }
    // Ids inside the gaps, as well as 10008 past the last entry, have to give null and not the
    // nearest neighbour.
    for (unsigned id : {3u, 4u, 6u, 10001u, 10002u, 10004u, 10008u}) {
        EXPECT_EQ(ItemFind(&t.context, id), nullptr) << id;
    }
}

TEST(ItemLookup, FindBySymbolNameAndKeyName) {
    TableContext t;
    // The item's own key symbol, a control bound to a key, a symbol of no key.
    const KeySymbol* own = ItemFindSymbolByName("KMD_dmPaperSize");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->itemId, 8);
    // Key 8 is at position 7, as ids in the first range start at 1.
    EXPECT_EQ(ItemFindBySymbol(&t.context, own->symbolId), &t.items[7]);

    // A key can have more symbols than its own: this control's symbol has a different name from
    // any key, yet its row binds it to item 37 and the lookup ends at that item.
    const KeySymbol* control = ItemFindSymbolByName("KMD_IDC_PRESET_ICONLIST");
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->itemId, 37);
    EXPECT_EQ(ItemFindBySymbol(&t.context, control->symbolId)->id, 37u);

    const KeySymbol* page = ItemFindSymbolByName("KMD_IDD_PRESET");
    ASSERT_NE(page, nullptr);
    // Item id 0 in a symbol row means that the symbol is bound to no key. The symbol itself
    // exists, so finding the row is not enough to get an item.
    EXPECT_EQ(page->itemId, 0);
    EXPECT_EQ(ItemFindBySymbol(&t.context, page->symbolId), nullptr);
    EXPECT_EQ(ItemFindBySymbol(&t.context, 0), nullptr);
    EXPECT_EQ(ItemFindBySymbol(&t.context, 0xFFFF), nullptr);

    // The unnamed work values are reached through their controls.
    const KeySymbol* bmp = ItemFindSymbolByName("KMD_IDC_BASIC_BMP_PRINTER");
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(ItemFindBySymbol(&t.context, bmp->symbolId)->id, 1544u);

    // Key 704 has a null name in the table, so the search by name has to pass over such entries
    // without reading them.
    EXPECT_EQ(ItemFindByName(&t.context, W("rdmKolator")), nullptr); // named by symbol only
    ASSERT_NE(ItemFindByName(&t.context, W("rdmTrayLock27")), nullptr);
    EXPECT_EQ(ItemFindByName(&t.context, W("rdmTrayLock27"))->id, 10266u);
    // Names match by case and by their full length. The name rdmTrayLock2 is also the beginning of
    // rdmTrayLock27, and it has to give its own key 10241 rather than 10266.
    EXPECT_EQ(ItemFindByName(&t.context, W("rdmtraylock27")), nullptr);
    EXPECT_EQ(ItemFindByName(&t.context, W("rdmTrayLock2"))->id, 10241u);
    EXPECT_EQ(Narrow(ItemGetKeyName(&t.context, 10434)), Narrow(ItemDefs()[1993].name));
    // Null has two causes here: 704 is a defined key without a name, and 1600 is no key at all. A
    // caller cannot tell them apart from this result.
    EXPECT_EQ(ItemGetKeyName(&t.context, 704), nullptr);
    EXPECT_EQ(ItemGetKeyName(&t.context, 1600), nullptr);
}

// Groups and members: by id and name, one group or all groups in table order.
TEST(ItemLookup, GroupsAndMembers) {
    // A small hand-made table instead of the template, so that two groups can share a control id
    // and a symbol on purpose. The context points at these local arrays and must not be used after
    // they go out of scope.
    GroupMember first[3] = {};
    GroupMember second[2] = {};
    const KeySymbol* preset = ItemFindSymbolByName("KMD_IDC_PRESET_ICONLIST");
    ASSERT_NE(preset, nullptr);
    // Sets only the symbol and the control id and leaves the other fields zero. The symbol is kept
    // in 16 signed bits, which is why key symbols may not exceed 0x7FFF.
    auto member = [](int symbolId, unsigned controlId) {
        GroupMember m{};
        m.symbolId = static_cast<int16_t>(symbolId);
        m.controlId = static_cast<uint16_t>(controlId);
        return m;
    };
    first[0] = member(preset->symbolId, 2001);
    first[1] = member(1002, 2558);
    first[2] = member(1003, 2003);
    second[0] = member(1003, 2558); // same control id and symbol as members of the first group
    second[1] = member(1005, 2100);
    OptionGroup groups[2] = {};
    groups[0].groupId = 1001;
    groups[0].name = "KMD_IDD_PRESET";
    groups[0].members = first;
    groups[0].memberCount = 3;
    groups[1].groupId = 4013;
    groups[1].name = "KMD_IDD_DIALOG_ORIENTATION";
    groups[1].members = second;
    groups[1].memberCount = 2;
    GroupTable table{2, groups};
    SettingsContext context{};
    context.groupTable = &table;

    EXPECT_EQ(ItemFindGroup(&context, 1001), &groups[0]);
    EXPECT_EQ(ItemFindGroup(&context, 4013), &groups[1]);
    // The number 1002 is used as a member's symbol in this table but is not a group id, so it must
    // not be found as a group.
    EXPECT_EQ(ItemFindGroup(&context, 1002), nullptr);
    // Without a context the search falls back to the template table, whose first entry is group
    // 1001.
    EXPECT_EQ(ItemFindGroup(nullptr, 1001), GroupTemplateTable()->items); // the template's
    EXPECT_EQ(ItemFindGroupByName(&context, "KMD_IDD_DIALOG_ORIENTATION"), &groups[1]);
    EXPECT_EQ(ItemFindGroupByName(&context, "KMD_IDD_BASIC"), nullptr); // not in this context

    // A null group means a search through the groups in table order, and the first hit wins:
    // control 2558 is in both groups and gives the first group's member. Naming the second group
    // limits the search to it, which gives second[0], or null for control 2001, which only the
    // first group has.
    EXPECT_EQ(ItemFindMemberByControlId(&context, nullptr, 2558), &first[1]);
    EXPECT_EQ(ItemFindMemberByControlId(&context, &groups[1], 2558), &second[0]);
    EXPECT_EQ(ItemFindMemberByControlId(&context, &groups[1], 2001), nullptr);
    EXPECT_EQ(ItemFindMemberByControlId(&context, nullptr, 9999), nullptr);
    EXPECT_EQ(ItemFindMemberBySymbol(&context, nullptr, 1003), &first[2]);
    EXPECT_EQ(ItemFindMemberBySymbol(&context, &groups[1], 1003), &second[0]);
    // Symbol 1005 occurs only in the second group, so the search has to go on after the first
    // group yields nothing.
    EXPECT_EQ(ItemFindMemberBySymbol(&context, nullptr, 1005), &second[1]);
    // The members here hold no name, only a symbol id. The name is resolved to its symbol and the
    // member is matched by that symbol, so a name without a symbol, as in the last check, finds
    // nothing.
    EXPECT_EQ(ItemFindMemberByName(&context, nullptr, "KMD_IDC_PRESET_ICONLIST"), &first[0]);
    EXPECT_EQ(ItemFindMemberByName(&context, &groups[1], "KMD_IDC_PRESET_ICONLIST"), nullptr);
    EXPECT_EQ(ItemFindMemberByName(&context, nullptr, "KMD_NoSuchControl"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Symbol tables

TEST(SymbolTables, KeySymbolsAreUniqueAndBindDefinedItems) {
    // The table gives its rows through an untyped pointer, so the cast has to name the row type
    // that belongs to this table. KeySymbol and ValueSymbol tables share the same wrapper.
    const SymbolTable* keys = ItemKeySymbolTable();
    const auto* rows = static_cast<const KeySymbol*>(keys->rows);
    std::set<unsigned> ids;
    std::set<std::string> names;
    for (int i = 0; i < keys->count; ++i) {
        SCOPED_TRACE(static_cast<const char*>(rows[i].name));
        EXPECT_TRUE(ids.insert(rows[i].symbolId).second);
        EXPECT_TRUE(names.insert(std::string(rows[i].name)).second);
        EXPECT_NE(rows[i].symbolId, 0);
        EXPECT_LE(rows[i].symbolId, 0x7FFF); // a member keeps it in 16 signed bits
        // Item id 0 marks a symbol bound to no key, such as a page, a message or an answer button.
        // Any other id has to be in the catalogue.
        if (rows[i].itemId != 0) {
            EXPECT_NE(Def(rows[i].itemId), nullptr);
        }
    }
    // Every key of the catalogue with a name or a key symbol points at a row that binds it.
    for (int i = 0; i < ItemDefCount(); ++i) {
        const SettingItemDef& d = ItemDefs()[i];
        if (d.symbolId == 0) {
            continue;
        }
        // Checks the way back: the symbol stored in a definition has to lead to a row bound to the
        // same key. Several symbols may bind one key, but the definition names just one of them.
        const KeySymbol* row = ItemFindSymbol(static_cast<unsigned>(d.symbolId));
        ASSERT_NE(row, nullptr) << d.id;
        EXPECT_EQ(row->itemId, d.id);
        // The symbol of a named key is its name with KMD_ in front. Key 1420 is excepted because
        // its symbol is KMD_PreviewPrint, which the list below checks.
        if (d.name != nullptr && d.id != 1420) {
            EXPECT_EQ(std::string(row->name), "KMD_" + Narrow(d.name));
        }
    }
    const struct {
        const char* name;
        unsigned itemId;
    } named[] = {{"KMD_rdmKolator", 704},
                 {"KMD_rdmCallSrc", 706},
                 {"KMD_Fin2250PortSet", 723},
                 {"KMD_PrintPaperOrient", 819},
                 {"KMD_ResolutionOverCheck", 835},
                 {"KMD_PreviewPrint", 1420},
                 {"KMD_ConvertDevmode", 0},
                 {"KMD_ConditionOption", 0},
                 {"IDHELPBUTTON", 0},
                 {"KMD_ScaleIllegalMessage", 0}};
    for (const auto& n : named) {
        const KeySymbol* row = ItemFindSymbolByName(n.name);
        ASSERT_NE(row, nullptr) << n.name;
        EXPECT_EQ(row->itemId, n.itemId) << n.name;
        // The search by number has to end at the same row as the search by name, which ties the
        // two indexes together.
        EXPECT_EQ(ItemFindSymbol(row->symbolId), row);
    }
    EXPECT_EQ(ItemFindSymbolByName("kmd_rdmKolator"), nullptr);
    EXPECT_EQ(ItemFindSymbolByName("KMD_rdmKolator "), nullptr);
    EXPECT_EQ(ItemFindSymbolByName(nullptr), nullptr);
}

// The symbol indexes are built on their first use. Threads that all ask at once in a fresh
// copy of the program (no earlier test built them there) wait for one build each and find every
// key by name and number and every value by name, as a walk of the tables does. Returns the
// number of wrong answers.
int AskEverySymbolFromThreadsAtOnce() {
    // The expected answers are taken straight from the table rows. No ItemFind call is made before
    // the threads start, so the first lookup in the process comes from one of them.
    const SymbolTable* keyTable = ItemKeySymbolTable();
    const auto* keys = static_cast<const KeySymbol*>(keyTable->rows);
    // The expected answers by walking the tables: the first row of each value name, the option
    // table before the resource table.
    std::map<std::string, const ValueSymbol*> values;
    for (const SymbolTable* table : {ItemValueSymbolTable(), ItemResourceSymbolTable()}) {
        const auto* rows = static_cast<const ValueSymbol*>(table->rows);
        for (int i = 0; i < table->count; ++i)
            if (rows[i].name)
                values.emplace(rows[i].name, &rows[i]);
    }
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    // Starts at 1 when no value name was collected, so that an empty table counts as a wrong
    // answer instead of passing with nothing compared. The counter is atomic because all threads
    // add to it.
    std::atomic<int> wrong{values.empty() ? 1 : 0};
    auto ask = [&] {
        // A simple starting gate: each thread reports itself and then spins until all have
        // arrived, so that their first lookups fall together. The number of threads started below
        // has to equal kThreads, or the ones already waiting would spin forever.
        ++ready;
        while (ready.load() < kThreads) {
        }
        for (int i = 0; i < keyTable->count; ++i)
            if (ItemFindSymbolByName(keys[i].name) != &keys[i] ||
                ItemFindSymbol(keys[i].symbolId) != &keys[i])
                ++wrong;
        // The map holds the first row for each name, so a repeated name has to give that same row
        // and not a later one. The map is only read here, which the threads may do at the same
        // time without a lock.
        for (const auto& [name, row] : values)
            if (ItemFindValueDescByName(name.c_str()) != row)
                ++wrong;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(ask);
    // Joining before the return matters twice: the lambda uses this function's locals by
    // reference, and the total is final only when each thread is done.
    for (std::thread& t : threads)
        t.join();
    return wrong.load();
}

TEST(SymbolTablesDeathTest, ThreadsAskingFirstTogetherFindEverySymbol) {
    // The threadsafe style starts the test program anew for the child process and runs only this
    // test there. The fast style would fork the current process, and the child would inherit any
    // index that earlier tests had already built.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The count is reduced to 0 or 1 because an exit status may keep only the low 8 bits: 256
    // wrong answers passed on directly could look like success.
    EXPECT_EXIT(std::exit(AskEverySymbolFromThreadsAtOnce() == 0 ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

// An alert's answer rows are matched against the message-box result, so each answer button's
// symbol is that result.
TEST(SymbolTables, AnswerButtonsAreMessageBoxResults) {
    // The numbers are the Windows message-box results, from IDOK as 1 to IDHELP as 9. The item id
    // has to be 0 as well, since an answer button sets no key.
    const struct {
        const char* name;
        unsigned result;
    } rows[] = {{"IDOKBUTTON", 1},    {"IDCANCELBUTTON", 2}, {"IDABORTBUTTON", 3},
                {"IDRETRYBUTTON", 4}, {"IDIGNOREBUTTON", 5}, {"IDYESBUTTON", 6},
                {"IDNOBUTTON", 7},    {"IDCLOSEBUTTON", 8},  {"IDHELPBUTTON", 9}};
    for (const auto& r : rows) {
        const KeySymbol* row = ItemFindSymbolByName(r.name);
        ASSERT_NE(row, nullptr) << r.name;
        EXPECT_EQ(row->symbolId, r.result) << r.name;
        EXPECT_EQ(row->itemId, 0) << r.name;
    }
}

// The pages of the template table carry the symbols of their names.
TEST(SymbolTables, PageSymbolsMatchTheGroupTable) {
    const GroupTable* groups = GroupTemplateTable();
    ASSERT_NE(groups, nullptr);
    for (int g = 0; g < groups->count; ++g) {
        const OptionGroup& group = groups->items[g];
        const KeySymbol* row = ItemFindSymbolByName(group.name);
        ASSERT_NE(row, nullptr) << group.name;
        EXPECT_EQ(row->symbolId, group.symbolId) << group.name;
        // With a null context the name is looked up in the template table and has to give this
        // very entry. Two pages with the same name would fail here, because one of them could not
        // be reached.
        EXPECT_EQ(ItemFindGroupByName(nullptr, group.name), &group);
    }
    EXPECT_EQ(ItemFindGroupByName(nullptr, "KMD_IDD_preset"), nullptr);
}

TEST(SymbolTables, MessagesByIdNameAndPosition) {
    // The string id cannot be computed from the message id: 373 goes with 235, but 398 goes with
    // 12017. Both numbers have to come from the table.
    const struct {
        unsigned messageId;
        unsigned stringId;
        const char* name;
    } rows[] = {{373, 235, "KMD_ScaleIllegalMessage"},
                {377, 239, "KMD_CopiesIllegalMessage"},
                {398, 12017, "KMD_PrintTypePasswordMessage"},
                {416, 12011, "KMD_CopyProtectCharNULLCopyGuardNotSetMessage"},
                {425, 12039, "KMD_PrintTypeSaveMessage"}};
    for (const auto& r : rows) {
        // Messages are found without a context here, and the search by name has to return the same
        // row as the search by id.
        const MessageSymbol* m = ItemFindMessage(nullptr, r.messageId);
        ASSERT_NE(m, nullptr) << r.messageId;
        EXPECT_EQ(m->stringId, r.stringId);
        EXPECT_STREQ(m->name, r.name);
        EXPECT_EQ(ItemFindMessageByName(nullptr, r.name), m);
        // A message is also a symbol of the description language, with its id.
        const KeySymbol* key = ItemFindSymbolByName(r.name);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->symbolId, r.messageId);
    }
    // The 53 messages have the dense ids 373-425.
    for (unsigned id = 373; id < 373 + 53; ++id) {
        const MessageSymbol* m = ItemFindMessage(nullptr, id);
        ASSERT_NE(m, nullptr) << id;
        EXPECT_EQ(m->messageId, id);
    }
    // The last id is 373 + 53 - 1 = 425, so 372 and 426 are the nearest ids outside the range on
    // either side.
    EXPECT_EQ(ItemFindMessage(nullptr, 372), nullptr);
    EXPECT_EQ(ItemFindMessage(nullptr, 426), nullptr);
    EXPECT_EQ(ItemFindMessageByName(nullptr, "KMD_scaleIllegalMessage"), nullptr);
}

TEST(SymbolTables, ValueSymbolsByValueAndName) {
    // The value identifies the choice, while the number is what gets stored for it: A4 is value 41
    // and number 9, the DMPAPER_A4 of the Windows headers. The last row is of kind 0, and its
    // number is a bit mask, 1 << 14.
    const struct {
        unsigned itemId;
        unsigned value;
        const char* name;
        int64_t kind;
        int64_t number;
    } rows[] = {
        {704, 0, "RDMKOLATOR_OFF", 1, 0},
        {704, 1, "RDMKOLATOR_PASSTHROUGH", 1, 1},
        {29, 9274, "DMMEDIA_POSTCARD", 1, 274},
        {8, 41, "DMPAPER_A4", 1, 9},
        {8, 48, "DMPAPER_LETTER", 1, 1},
        {7, 2027, "DMORIENT_LANDSCAPE", 1, 2},
        {15, 38, "DMCOLOR_COLOR", 1, 2},
        {37, 130, "IDS_PRESET_KEY12", 1, 11}, // from the resource table
        {209, 888, "IDS_PRINTTYPE_HOLD", 1, 8},
        {46, 147, "DMPAPER_SAME_AS_INPUT", 1, 1024},
        {179, 135, "RDMUSERPRINTMACRO_1", 1, 32}, // the text of 135 names quality set 0
        {1018, 10034, "BF_rdmFuncSelect_14", 0, 1 << 14},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const ValueSymbol* v = ItemFindValueDesc(r.itemId, r.value);
        ASSERT_NE(v, nullptr);
        EXPECT_STREQ(v->name, r.name);
        EXPECT_EQ(v->kind, r.kind);
        EXPECT_EQ(v->number, r.number);
        const ValueSymbol* byName = ItemFindValueDescByName(r.name);
        ASSERT_NE(byName, nullptr);
        // Only the value is compared, not the row. A name may be repeated for other keys, and the
        // search by name may then return another key's row, which has to carry the same value.
        EXPECT_EQ(byName->value, r.value);
    }
    // For key 8, 2 is a stored number and not an option value, so a search by value must not find
    // it. Confusing the two numberings would show up here.
    EXPECT_EQ(ItemFindValueDesc(8, 2), nullptr);
    EXPECT_EQ(ItemFindValueDesc(0, 0), nullptr);
    EXPECT_EQ(ItemFindValueDescByName("dmpaper_a4"), nullptr);
    EXPECT_EQ(ItemFindValueDescByName(nullptr), nullptr);
}

// One name is one choice: rows that repeat a name for another key give the same value.
TEST(SymbolTables, ValueNamesAreUnambiguous) {
    std::map<std::string, unsigned> valueOf;
    for (const SymbolTable* table : {ItemValueSymbolTable(), ItemResourceSymbolTable()}) {
        const auto* rows = static_cast<const ValueSymbol*>(table->rows);
        for (int i = 0; i < table->count; ++i) {
            SCOPED_TRACE(static_cast<const char*>(rows[i].name));
            EXPECT_NE(Def(rows[i].itemId), nullptr);
            // The map spans both tables. The first row with a name fixes its value, and each later
            // row with that name is compared with it, whichever table it comes from.
            auto [it, fresh] = valueOf.emplace(rows[i].name, rows[i].value);
            EXPECT_EQ(it->second, rows[i].value);
            // Rows of kind 0 are exempt from this check. The others have to carry the symbol of
            // the key they belong to.
            if (rows[i].kind != 0) {
                const SettingItemDef* d = Def(rows[i].itemId);
                EXPECT_EQ(rows[i].symbolId, d->symbolId);
            }
        }
    }
}

// An option value of a mapped key is also the string id of its text: one value, one choice.
TEST(SymbolTables, MappedOptionValuesNameOneChoice) {
    std::map<unsigned, std::string> nameOf;
    for (const SymbolTable* table : {ItemValueSymbolTable(), ItemResourceSymbolTable()}) {
        const auto* rows = static_cast<const ValueSymbol*>(table->rows);
        for (int i = 0; i < table->count; ++i) {
            const SettingItemDef* d = Def(rows[i].itemId);
            // Keys without a value map are left out, as the rule holds for mapped keys only.
            if (d == nullptr || d->valueMap == nullptr) {
                continue;
            }
            // The reverse of the previous test: there a name has one value, here a value has one
            // name. If two names shared a value, the one string id would have to serve as the text
            // of two different choices.
            auto [it, fresh] = nameOf.emplace(rows[i].value, rows[i].name);
            EXPECT_EQ(it->second, std::string(rows[i].name)) << "value " << rows[i].value;
        }
    }
    // Makes sure that the loop compared something: if the keys lost their maps, each row would be
    // skipped and the checks above would pass without running.
    EXPECT_GT(nameOf.size(), 500u);
}

// ---------------------------------------------------------------------------------------------
// Value maps

std::vector<std::vector<ValueMap>> SubLists(const ValueMap* map, int lists) {
    // Several sub-lists lie one after another in a single array, each closed by a row with option
    // 0. The rows a, b, 0, c, 0 read as two lists give {a, b} and {c}. The array does not say how
    // many lists it has, so asking for more than there are reads past its end.
    std::vector<std::vector<ValueMap>> out(lists);
    for (int l = 0; l < lists; ++l) {
        for (; map->option != 0; ++map) {
            out[l].push_back(*map);
        }
        // Steps over the closing row to the start of the next list. Without it the next list would
        // begin on the terminator and come out empty.
        ++map;
    }
    return out;
}

// Each row reads from the stored number to the option shown for it: key 8 with 9 stored gives
// option 41. A stored number can also be known but not offered, as 2 is for key 8.
TEST(ValueMaps, GivenExamples) {
    const struct {
        unsigned key;
        uint32_t stored;
        uint16_t option;
    } rows[] = {{7, 1, 2026}, {7, 2, 2027}, {8, 1, 48},  {8, 2, VALUEMAP_NOT_OFFERED},
                {8, 3, 51},   {8, 5, 49},   {8, 6, 50},  {8, 8, 40},
                {8, 9, 41},   {8, 11, 42},  {8, 12, 45}, {8, 13, 46},
                {8, 43, 44},  {15, 1, 39},  {15, 2, 38}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.key << ":" << r.stored);
        const ValueMap* map = Def(r.key)->valueMap;
        ASSERT_NE(map, nullptr);
        // A stored number that is absent from the map would run no comparison at all, so the flag
        // turns its absence into a failure.
        bool found = false;
        const auto lists = SubLists(map, 1);
        for (const ValueMap& row : lists[0]) {
            if (row.stored == r.stored) {
                EXPECT_EQ(row.option, r.option);
                found = true;
            }
        }
        EXPECT_TRUE(found);
    }
}

// The value maps hold as many values as the model lists: the public papers and bins by their
// public names, the resolution codes by their dots, the colour-matching profiles 200-215.
TEST(ValueMaps, MapsHoldEveryListedValue) {
    // Each count covers the first sub-list without its closing row, and includes rows that are
    // marked as not offered. Adding a value to a map means raising its count here.
    const struct {
        unsigned key;
        size_t rows;
    } counts[] = {{8, 186},  {46, 190},   {10175, 186}, {10202, 186}, {13, 49},    {123, 49},
                  {918, 49}, {10277, 49}, {54, 73},     {406, 73},    {10207, 74}, {10234, 74},
                  {152, 16}, {444, 16},   {53, 52},     {91, 16},     {110, 17},   {119, 7},
                  {133, 37}, {963, 37},   {134, 12},    {966, 11},    {137, 14},   {969, 13},
                  {180, 6},  {201, 32},   {10012, 12}};
    for (const auto& c : counts)
        EXPECT_EQ(SubLists(Def(c.key)->valueMap, 1)[0].size(), c.rows) << c.key;
    // The numbers are stored codes, not measurements: RDMRES_600 is stored as 3 and RDMRES_150 as
    // 33.
    const struct {
        unsigned key;
        const char* name;
        int64_t number;
    } names[] = {{8, "DMPAPER_LEDGER", 4},
                 {8, "DMPAPER_PENV_10_ROTATED", 118},
                 {10176, "DMPAPER_DRV519", 519},
                 {13, "DMBIN_FORMSOURCE", 15},
                 {13, "DMBIN_DRV290", 290},
                 {54, "DMMEDIA_DRV261", 261},
                 {10207, "DMMEDIA_NONE", 2048},
                 {152, "RDMRES_600", 3},
                 {152, "RDMRES_1200", 4},
                 {152, "RDMRES_150", 33},
                 {133, "RDMCOLORMATCHINGMODE_PROFILE15", 215}};
    for (const auto& n : names) {
        const ValueSymbol* v = ItemFindValueDescByName(n.name);
        ASSERT_NE(v, nullptr) << n.name;
        EXPECT_EQ(v->number, n.number) << n.name;
        // The search by name may return a row of another key that shares the name. Looking the
        // value up again with this key proves that the key itself has the option.
        EXPECT_NE(ItemFindValueDesc(n.key, v->value), nullptr) << n.name;
    }
}

// Every offered option of a map is an option value of its key whose number is the stored
// value; the keys with a second sub-list have one; stored values are unique in a sub-list.
TEST(ValueMaps, AgreeWithTheOptionValues) {
    // Lists the keys whose maps have two sub-lists, since a map does not tell. A key listed here
    // with only one would be read beyond its end, and a second sub-list of a key not listed here
    // would go unchecked.
    const std::set<unsigned> twoLists = {92, 94, 120, 121, 954, 955, 956, 957};
    int keys = 0;
    for (int i = 0; i < ItemDefCount(); ++i) {
        const SettingItemDef& d = ItemDefs()[i];
        if (d.valueMap == nullptr) {
            continue;
        }
        ++keys;
        SCOPED_TRACE(d.id);
        const auto lists = SubLists(d.valueMap, twoLists.count(d.id) ? 2 : 1);
        for (const auto& list : lists) {
            EXPECT_FALSE(list.empty());
            // A fresh set for each sub-list, so the same stored value may appear in both lists of
            // a key but only once in either. Within one list a repeat would leave two options for
            // one stored number.
            std::set<uint32_t> stored;
            for (const ValueMap& row : list) {
                EXPECT_TRUE(stored.insert(row.stored).second) << row.stored;
                EXPECT_EQ(row.reserved, 0);
                // Such a row records a stored number without a choice for it, so there is no
                // option symbol to compare. It still takes part in the uniqueness check above.
                if (row.option == VALUEMAP_NOT_OFFERED) {
                    continue;
                }
                // Follows the map to the option and back: key 8 maps stored 9 to option 41, and
                // the symbol of value 41 has to have number 9. The two tables are separate, so a
                // change in one without the other fails here.
                const ValueSymbol* v = ItemFindValueDesc(static_cast<unsigned>(d.id), row.option);
                ASSERT_NE(v, nullptr) << row.option;
                EXPECT_EQ(v->number, static_cast<int64_t>(row.stored)) << v->name;
            }
        }
    }
    // Fixes the number of mapped keys, so a key that loses its map is noticed even though the loop
    // would simply skip it.
    EXPECT_EQ(keys, 122);
}

} // namespace
