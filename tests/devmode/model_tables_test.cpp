// The model's constant tables and their lookups.
#include "common/catalogue/model_tables.h"

#include "common/rules/devmode_validate.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

// The stored values of the two lists of a key whose value map has a list for each orientation.
std::vector<std::set<uint32_t>> StoredLists(unsigned key) {
    std::vector<std::set<uint32_t>> lists(2);
    for (const SettingItemDef* def = ItemDefs(); def < ItemDefs() + ItemDefCount(); ++def) {
        if (def->id != key || def->valueMap == nullptr) {
            continue;
        }
        const ValueMap* row = def->valueMap;
        for (auto& list : lists) {
            for (; row->option != 0; ++row) {
                list.insert(row->stored);
            }
            ++row;
        }
    }
    return lists;
}

bool IsKey(unsigned id) {
    for (const SettingItemDef* def = ItemDefs(); def < ItemDefs() + ItemDefCount(); ++def) {
        if (def->id == id) {
            return true;
        }
    }
    return false;
}

// The rows of a device-code table (ended by the row whose value is 0).
std::vector<DeviceCodeRow> CodeRows(const DeviceCodeRow* table) {
    std::vector<DeviceCodeRow> rows;
    for (; table->value != 0; ++table) {
        rows.push_back(*table);
    }
    return rows;
}

// A code table is read by its first row of a code: a second row of the same code would never
// be found.
void ExpectCodesUnique(const std::vector<DeviceCodeRow>& rows, const char* what) {
    std::set<DWORD> codes;
    for (const DeviceCodeRow& r : rows) {
        EXPECT_TRUE(codes.insert(r.code).second) << what << " code " << r.code;
    }
}

TEST(ModelTables, LegalValuesPerKey) {
    struct Row {
        WORD key;
        LONG value;
        BOOL allowed;
    };
    const Row rows[] = {
        {Key::dmPrintQuality, 600, 1},
        {Key::dmPrintQuality, 500, 0},
        {Key::dmYResolution, 2400, 1},
        {Key::dmPaperSize, 256, 1},
        {Key::dmPaperSize, 271, 1},
        {Key::dmPaperSize, 516, 0},
        {Key::dmPaperSize, 562, 1},
        {Key::dmPaperSize, 9, 0},
        {Key::rdmScaleType, 3, 1},
        {Key::rdmScaleType, 4, 0},
        {Key::rdmDspUnit, 1, 1},
        {Key::rdmPrnMethod, 10, 1},
        {Key::rdmPrnMethod, 11, 0},
        {Key::wdmChapterUseTray3, 0, 0},
        {0, 0, 0},
        // Keys whose values come from their own map, a map of the same kind, the catalogue's
        // options, or a range chosen for the key.
        {Key::dmDefaultSource, 256, 1},
        {Key::dmDefaultSource, 16, 0},
        {Key::rdmMediaType, 1040, 1},
        {Key::rdmNUPType, 33, 1},
        {Key::rdmNUPType, 21, 0},
        {Key::wdmNUPType, 32771, 1},
        {Key::rdmTray16Paper, 9, 1},
        {Key::rdmTray24Media, 262, 1},
        {Key::rdmChapterMediaType, 262, 1},
        {Key::rdmReverseCoverInputTray, 256, 1},
        {Key::dmMediaType, 257, 1},
        {Key::dmMediaType, 1, 0},
        {Key::rdmWmKind, 4, 1},
        {Key::rdmWmKind, 5, 0},
        {Key::rdmSmoothing, 3, 1},
        {Key::rdmSmoothing, 4, 0},
        {Key::rdmLanguageID, 18, 1},
        {Key::rdmLanguageID, 19, 0},
        {Key::wdmDspUnit, 1, 1},
        {Key::wdmFreeSizeOrient3, 2, 1},
        {Key::rdmLockPrnMethod, 10, 1},
        // Every public paper, bin and media type, the driver's own, and the resolution codes.
        {Key::rdmTray16Paper, 4, 1},
        {Key::rdmTray16Paper, 516, 0},
        {Key::dmDefaultSource, 290, 1},
        {Key::dmDefaultSource, 298, 1},
        {Key::dmDefaultSource, 291, 0},
        {Key::dmMediaType, 261, 1},
        {Key::dmMediaType, 1040, 1},
        {Key::dmMediaType, 256, 0},
        {Key::rdmMediaType, 3, 1},
        {Key::rdmMediaType, 2048, 0},
        {Key::rdmTray24Media, 2048, 1},
        {Key::wdmSrcFreeSizeTray, 15, 1},
        {Key::rdmDstResolutionBoth, 37, 1},
        {Key::rdmLockDstResolutionBoth, 0, 1},
        {Key::rdmOutPaperSize, 448, 0},
        {Key::rdmOutPaperSize, 1028, 1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ModelKeyAllowsValue(r.key, r.value), r.allowed) << r.key << " " << r.value;
    }
}

// Every row lists values, and a key with a value map allows every stored value of it (the paper
// size and the tray list only the driver's own sizes and trays beyond the public 1-118 and 1-15).
TEST(ModelTables, LegalValuesCoverTheValueMaps) {
    const SettingItemDef* defs = ItemDefs();
    int rows = 0;
    int mapped = 0;
    for (const KeyValueRow* r = ModelKeyValueTable(); r->key != 0; ++r, ++rows) {
        EXPECT_GT(r->count, 0u) << r->key;
        if (r->key == Key::dmPaperSize || r->key == Key::dmDefaultSource) {
            continue;
        }
        for (int16_t i = 0; i < ItemDefCount(); ++i) {
            if (defs[i].id != r->key || defs[i].valueMap == nullptr) {
                continue;
            }
            ++mapped;
            // A second list for the other orientation follows the end row of these keys.
            const bool twoLists = r->key == Key::rdmNUPType || r->key == Key::rdmDuplexType ||
                                  r->key == Key::rdmPunchType || r->key == Key::rdmStapleType ||
                                  (r->key >= Key::wdmNUPType && r->key <= Key::wdmStapleType);
            const ValueMap* row = defs[i].valueMap;
            for (int list = 0; list < (twoLists ? 2 : 1); ++list, ++row) {
                for (; row->option != 0; ++row) {
                    EXPECT_TRUE(ModelKeyAllowsValue(r->key, static_cast<LONG>(row->stored)))
                        << r->key << " " << row->stored;
                }
            }
        }
    }
    EXPECT_EQ(rows, 259);
    EXPECT_EQ(mapped, 113);
}

// The rows of the paper, tray, media and resolution keys hold as many values as the model
// lists.
TEST(ModelTables, LegalValueCounts) {
    const struct {
        WORD key;
        DWORD count;
    } rows[] = {{Key::dmPaperSize, 56},
                {Key::dmDefaultSource, 36},
                {Key::dmMediaType, 70},
                {Key::rdmOutPaperSize, 190},
                {Key::rdmMediaType, 73},
                {Key::rdmMPInputTray, 49},
                {Key::rdmDstResolutionBoth, 16},
                {Key::rdmPaperFreeSizeTray, 49},
                {Key::rdmCoverMediaType, 73},
                {Key::rdmChapterMediaType, 73},
                {Key::rdmReverseCoverInputTray, 49},
                {Key::rdmHiddenDstResolutionBoth, 16},
                {Key::wdmFreeSizeTray, 49},
                {Key::wdmChapterTray, 49},
                {Key::wdmFreeSize1Tray, 49},
                {Key::wdmCustomMedia1Quot, 73},
                {Key::wdmCustomMedia16Quot, 73},
                {Key::rdmTray1Paper, 186},
                {Key::rdmTray32PaperExt3, 186},
                {Key::rdmTray1Media, 74},
                {Key::rdmTray32MediaExt3, 74},
                {Key::rdmCoverDefTray, 49},
                {Key::rdmReverseCoverDefTray, 49},
                {Key::rdmLockDstResolutionBoth, 16},
                {Key::rdmWmKind, 5}};
    for (const auto& row : rows) {
        const KeyValueRow* r = ModelKeyValueTable();
        while (r->key != 0 && r->key != row.key)
            ++r;
        EXPECT_EQ(r->count, row.count) << row.key;
    }
}

// The N-up types are stored as the kinds of the settings code read them: 2-up 1-3, 4-up 33-38,
// 9-up 65-70, 16-up 97-102, kind 11 129-130, kind 10 161-164, posters 32769-32771.
TEST(ModelTables, NupTypesAreStoredByKind) {
    const struct {
        const char* name;
        int64_t stored;
        int kind;
    } rows[] = {
        {"RDMNUP_OFF", 0, 0},
        {"RDMNUP_2UP_LR", 1, 1},
        {"RDMNUP_2UP_RL_LAND", 2, 1},
        {"RDMNUP_2UP_TB_LAND", 3, 1},
        {"RDMNUP_4UP_RD", 33, 2},
        {"RDMNUP_4UP_DL_LAND", 38, 2},
        {"RDMNUP_9UP_RD", 65, 3},
        {"RDMNUP_9UP_LD", 69, 3},
        {"RDMNUP_16UP_RD_LAND", 97, 4},
        {"RDMNUP_16UP_DL", 102, 4},
        {"RDMNUP_KIND11_2", 130, 11},
        {"RDMNUP_KIND10_1", 161, 10},
        {"RDMNUP_POSTER_2X1", 32769, 9},
        {"RDMNUP_POSTER_3X3_LAND", 32771, 9},
    };
    for (const auto& r : rows) {
        const ValueSymbol* symbol = ItemFindValueDescByName(r.name);
        ASSERT_NE(symbol, nullptr) << r.name;
        EXPECT_EQ(symbol->number, r.stored) << r.name;
        EXPECT_EQ(DmNupTypeKind(static_cast<unsigned>(r.stored)), r.kind) << r.name;
    }
    // No stored N-up type of either key is one the settings code cannot place, and its kind is
    // a stored value of the kind key.
    for (unsigned key : {Key::rdmNUPType, Key::wdmNUPType}) {
        for (const std::set<uint32_t>& list : StoredLists(key)) {
            EXPECT_FALSE(list.empty()) << key;
            for (uint32_t stored : list) {
                const int kind = DmNupTypeKind(stored);
                EXPECT_EQ(stored == 0, kind == 0) << key << " " << stored;
                EXPECT_TRUE(ModelKeyAllowsValue(Key::rdmNUPPOSTKind, kind)) << key << " " << stored;
            }
        }
    }
}

// The stored duplex bindings, punch types and staple positions, in both orientations' lists,
// are exactly the codes the merge and the rules read: off and the two edges of the fixed sets;
// punch groups of three from 1, 17, 33 and 49, and 66; the staple position codes.
TEST(ModelTables, StoredFinishingValuesAreTheCodesTheRulesRead) {
    using Codes = std::set<uint32_t>;
    Codes bindings = {0};
    for (unsigned set : {0u, 1u}) {
        const FixedSet* edge = ModelFixedSetAt(set);
        bindings.insert(edge->values, edge->values + edge->count);
    }
    EXPECT_EQ(bindings, (Codes{0, 1, 2, 3, 17, 18, 19, 20, 21, 22}));
    const Codes punches = {0, 1, 2, 3, 17, 18, 19, 33, 34, 35, 49, 50, 51, 66};
    const Codes staples = {0, 1, 2, 17, 18, 33, 34, 49, 50, 65, 66, 67, 68};
    const struct {
        unsigned key;
        const Codes& codes;
    } rows[] = {{Key::rdmDuplexType, bindings}, {Key::wdmDuplexType, bindings},
                {Key::rdmPunchType, punches},   {Key::wdmPunchType, punches},
                {Key::rdmStapleType, staples},  {Key::wdmStapleType, staples}};
    for (const auto& r : rows) {
        const auto lists = StoredLists(r.key);
        EXPECT_EQ(lists[0], r.codes) << r.key;
        EXPECT_EQ(lists[1], r.codes) << r.key;
    }
}

TEST(ModelTables, FixedSets) {
    EXPECT_EQ(ModelFixedSetAt(13), nullptr);
    ASSERT_NE(ModelFixedSetAt(12), nullptr);
    EXPECT_EQ(ModelFixedSetAt(12)->count, 1u);
    EXPECT_EQ(ModelFixedSetAt(7)->count, 128u);
    const struct {
        unsigned set;
        LONG value;
        BOOL has;
    } rows[] = {{0, 17, 1},    {1, 17, 0},    {2, 10009, 1}, {2, 10010, 0}, {5, 10355, 1},
                {5, 10012, 0}, {7, 10109, 1}, {7, 10110, 0}, {7, 10290, 1}, {7, 10353, 1},
                {8, 10174, 1}, {13, 1, 0},    {40, 1, 0}};
    for (const auto& r : rows) {
        EXPECT_EQ(ModelFixedSetHas(r.set, r.value), r.has) << r.set << " " << r.value;
    }
}

// The lock-restore map: ascending ids, each paired with a key the catalogue defines, and the
// lookup answers every row's key.
TEST(ModelTables, LockRestoreMap) {
    const LockRestoreRow* map = ModelLockRestoreMap();
    int n = 0;
    for (; map[n].id != 0; ++n) {
        if (n > 0) {
            EXPECT_GT(map[n].id, map[n - 1].id);
        }
        EXPECT_TRUE(IsKey(map[n].key)) << map[n].id << " " << map[n].key;
        EXPECT_EQ(ModelLockRestoreKey(map[n].id), map[n].key) << map[n].id;
    }
    EXPECT_EQ(n, kLockRestoreRows);
    EXPECT_EQ(map[0].id, 10000);
    EXPECT_EQ(ModelLockRestoreKey(11922), 0); // the one id in the range that does not occur
    EXPECT_EQ(ModelLockRestoreKey(map[n - 1].id + 1), 0);
}

// The tray tables: unique codes; the key tables name keys of the catalogue.
TEST(ModelTables, TrayTables) {
    const struct {
        TrayTable table;
        const char* what;
    } tables[] = {{TrayTable::FieldKeys, "field keys"}, {TrayTable::OrientKeys, "orientation keys"},
                  {TrayTable::PaperKeys, "paper keys"}, {TrayTable::MediaKeys, "media keys"},
                  {TrayTable::LockKeys, "lock keys"},   {TrayTable::SourceValues, "sources"}};
    for (const auto& t : tables) {
        const std::vector<DeviceCodeRow> rows = CodeRows(ModelTrayTable(t.table));
        EXPECT_FALSE(rows.empty()) << t.what;
        ExpectCodesUnique(rows, t.what);
        for (const DeviceCodeRow& r : rows) {
            if (t.table != TrayTable::SourceValues) {
                EXPECT_TRUE(IsKey(r.value)) << t.what << " " << r.value;
            }
        }
    }
    EXPECT_EQ(ModelFindDeviceCode(ModelTrayTable(TrayTable::FieldKeys), 10), nullptr);
    // The source-value table has codes 11 and 7 the other way round.
    const DeviceCodeRow* sources = ModelTrayTable(TrayTable::SourceValues);
    EXPECT_EQ(sources[7].code, 11u);
    EXPECT_EQ(sources[8].code, 7u);
    EXPECT_EQ(ModelTrayTable(TrayTable::FieldKeys)[7].code, 7u);
}

// The device's paper codes of either orientation and its media codes: unique codes; a paper
// code is looked up in the first orientation's table, then the second's.
TEST(ModelTables, PaperAndMediaCodes) {
    const std::vector<DeviceCodeRow> orient[] = {CodeRows(ModelPaperCodesOrient0()),
                                                 CodeRows(ModelPaperCodesOrient1())};
    for (int o = 0; o < 2; ++o) {
        ExpectCodesUnique(orient[o], o ? "papers 1" : "papers 0");
        for (const DeviceCodeRow& r : orient[o]) {
            const DeviceCodeRow* first = ModelFindDeviceCode(ModelPaperCodesOrient0(), r.code);
            int orientation = -1;
            EXPECT_EQ(ModelPaperValueOfCode(r.code, &orientation), first ? first->value : r.value)
                << r.code;
            EXPECT_EQ(orientation, first ? 0 : 1) << r.code;
        }
    }
    int orientation = -1;
    EXPECT_EQ(ModelPaperValueOfCode(999, &orientation), 0);
    EXPECT_EQ(orientation, -1);

    // Media codes 4 and 6 occur twice, and only they: the first row of a code wins.
    std::map<DWORD, WORD> first;
    std::set<DWORD> repeated;
    for (const DeviceCodeRow& r : CodeRows(ModelMediaCodeValues())) {
        if (!first.emplace(r.code, r.value).second) {
            repeated.insert(r.code);
        }
    }
    EXPECT_EQ(repeated, (std::set<DWORD>{4, 6}));
    for (const auto& [code, value] : first) {
        EXPECT_EQ(ModelFindDeviceCode(ModelMediaCodeValues(), code)->value, value) << code;
    }
    EXPECT_EQ(first[6], 257);
    EXPECT_EQ(ModelFindDeviceCode(ModelMediaCodeValues(), 116), nullptr);
}

TEST(ModelTables, SmallTables) {
    // Key triples: keys of the catalogue, each found as its own row.
    const ModelKeyRow* triples = ModelGetKeyTripleTable();
    EXPECT_EQ(ModelKeyTripleTableCount(), kModelKeyTripleTableCount);
    for (int i = 0; i < ModelKeyTripleTableCount(); ++i) {
        EXPECT_TRUE(IsKey(static_cast<unsigned>(triples[i].key))) << triples[i].key;
        EXPECT_EQ(ItemFindModelKeyRow(static_cast<unsigned>(triples[i].key)), &triples[i]);
        EXPECT_GT(triples[i].pageId, 0) << triples[i].key;
        EXPECT_GT(triples[i].controlId, 0) << triples[i].key;
    }
    EXPECT_EQ(ItemFindModelKeyRow(Key::wdmChapterUseTray3), nullptr);

    // Custom media: entries numbered from 1, each with keys of the catalogue, ended by option 0.
    const CustomMediaRow* media = ModelCustomMediaKeys();
    int n = 0;
    for (; media[n].optionValue != 0; ++n) {
        EXPECT_EQ(media[n].entry, n + 1);
        for (WORD key : {media[n].baseMediaKey, media[n].nameKey, media[n].nameCharsetKey}) {
            EXPECT_TRUE(IsKey(key)) << media[n].entry << " " << key;
        }
    }
    EXPECT_EQ(n, 16);

    EXPECT_TRUE(ModelTestFeature(nullptr, 5));
    EXPECT_FALSE(ModelTestFeature(nullptr, 6));
    EXPECT_FALSE(ModelTestFeature(nullptr, -1));
    // Size limits: each minimum below its maximum (pairs of 9x and NT limits: length, width).
    const FreeSizeLimitRow* limits = ModelDefaultSizeLimits();
    for (; limits->tray != 0; ++limits) {
        EXPECT_GE(limits->platform, 1);
        EXPECT_LE(limits->platform, 3);
    }
}

TEST(ModelTables, OutputPaperListParts) {
    const LONG list[] = {9, 1027, 3, 0};
    const struct {
        LONG defaultPaper, paper;
        BOOL listed;
    } rows[] = {{9, 9, 1}, {1, 9, 1}, {9, 3, 0}, {8, 3, 1}, {8, 9, 0}, {9, 1027, 0}};
    for (const auto& r : rows) {
        EXPECT_EQ(ModelIsOutPaperListedFor(list, r.defaultPaper, r.paper), r.listed)
            << r.defaultPaper << " " << r.paper;
    }
    // The shipped list: Letter and A4 are fitted onto the small default paper; nothing else, and
    // nothing onto the large one.
    const BOOL shipped[][3] = {{9, 1, 1}, {1, 9, 1}, {9, 11, 0}, {8, 1, 0}, {3, 9, 0}};
    for (const auto& r : shipped)
        EXPECT_EQ(ModelIsOutPaperListedFor(ModelOutPaperList(), r[0], r[1]), r[2])
            << r[0] << " " << r[1];
}

} // namespace
