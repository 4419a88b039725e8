// The model's constant tables and their lookups.
#include "common/settings/model_tables.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ModelTables, LegalValuesPerKey) {
    struct Row {
        WORD key;
        LONG value;
        BOOL allowed;
    };
    const Row rows[] = {
        {14, 600, 1}, {14, 500, 0}, {17, 2400, 1}, {8, 256, 1}, {8, 271, 1},
        {8, 516, 0},  {8, 562, 1},  {8, 9, 0},     {87, 3, 1},  {87, 4, 0},
        {171, 1, 1},  {209, 10, 1}, {209, 11, 0},  {999, 0, 0}, {0, 0, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ModelKeyAllowsValue(r.key, r.value), r.allowed) << r.key << " " << r.value;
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

TEST(ModelTables, LockRestoreMap) {
    const LockRestoreRow* map = ModelLockRestoreMap();
    int n = 0;
    std::multiset<WORD> keys;
    for (; map[n].id != 0; ++n) {
        if (n > 0) {
            EXPECT_GT(map[n].id, map[n - 1].id);
        }
        keys.insert(map[n].key);
    }
    EXPECT_EQ(n, kLockRestoreRows);
    EXPECT_EQ(map[0].id, 10000);
    EXPECT_EQ(map[0].key, 35);
    EXPECT_EQ(ModelLockRestoreKey(11921), 692);
    EXPECT_EQ(ModelLockRestoreKey(11922), 0); // the one id that does not occur
    EXPECT_EQ(ModelLockRestoreKey(11923), 693);
    EXPECT_EQ(ModelLockRestoreKey(11976), 1543);
    EXPECT_EQ(keys.count(31), 2u);
    EXPECT_EQ(keys.count(32), 2u);
    for (WORD absent : {940, 1009, 1217, 1544, 1560}) {
        EXPECT_EQ(keys.count(absent), 0u) << absent;
    }
}

TEST(ModelTables, TrayTables) {
    const struct {
        TrayTable table;
        DWORD code;
        WORD value;
    } rows[] = {
        {TrayTable::FieldKeys, 3, 10111},   {TrayTable::FieldKeys, 12, 10112},
        {TrayTable::OrientKeys, 70, 10156}, {TrayTable::PaperKeys, 101, 10204},
        {TrayTable::MediaKeys, 7, 10232},   {TrayTable::LockKeys, 101, 10268},
        {TrayTable::SourceValues, 6, 256},  {TrayTable::SourceValues, 70, 298},
    };
    for (const auto& r : rows) {
        const DeviceCodeRow* row = ModelFindDeviceCode(ModelTrayTable(r.table), r.code);
        ASSERT_NE(row, nullptr) << r.code;
        EXPECT_EQ(row->value, r.value) << r.code;
    }
    EXPECT_EQ(ModelFindDeviceCode(ModelTrayTable(TrayTable::FieldKeys), 10), nullptr);
    // The source-value table has codes 11 and 7 the other way round.
    const DeviceCodeRow* sources = ModelTrayTable(TrayTable::SourceValues);
    EXPECT_EQ(sources[7].code, 11u);
    EXPECT_EQ(sources[8].code, 7u);
    EXPECT_EQ(ModelTrayTable(TrayTable::FieldKeys)[7].code, 7u);
}

TEST(ModelTables, PaperAndMediaCodes) {
    const struct {
        DWORD code;
        WORD value;
        int orientation;
    } papers[] = {{23, 1, 0}, {22, 1, 1}, {0, 2048, 0}, {284, 562, 0}, {74, 518, 1}, {999, 0, -1}};
    for (const auto& p : papers) {
        int orientation = -1;
        EXPECT_EQ(ModelPaperValueOfCode(p.code, &orientation), p.value) << p.code;
        EXPECT_EQ(orientation, p.orientation) << p.code;
    }
    const struct {
        DWORD code;
        WORD value;
    } media[] = {{0, 2048}, {4, 263}, {6, 257}, {22, 264}, {100, 1025}, {115, 1040}};
    for (const auto& m : media) {
        const DeviceCodeRow* row = ModelFindDeviceCode(ModelMediaCodeValues(), m.code);
        ASSERT_NE(row, nullptr) << m.code;
        EXPECT_EQ(row->value, m.value) << m.code;
    }
    EXPECT_EQ(ModelFindDeviceCode(ModelMediaCodeValues(), 116), nullptr);
}

TEST(ModelTables, SmallTables) {
    const ModelKeyRow* row = ItemFindModelKeyRow(37);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->pageId, 1001);
    EXPECT_EQ(row->controlId, 2001);
    EXPECT_EQ(ItemFindModelKeyRow(129)->controlId, 2635);
    EXPECT_EQ(ItemFindModelKeyRow(999), nullptr);
    EXPECT_EQ(ModelKeyTripleTableCount(), 11);

    const CustomMediaRow* media = ModelCustomMediaKeys();
    EXPECT_EQ(media[15].entry, 16);
    EXPECT_EQ(media[15].optionValue, 13723);
    EXPECT_EQ(media[15].baseMediaKey, 1511);
    EXPECT_EQ(media[15].nameKey, 1527);
    EXPECT_EQ(media[15].nameCharsetKey, 1543);
    EXPECT_EQ(media[16].optionValue, 0);

    EXPECT_TRUE(ModelIsHookedOptionCode(12));
    EXPECT_TRUE(ModelIsHookedOptionCode(145));
    EXPECT_FALSE(ModelIsHookedOptionCode(13));
    EXPECT_TRUE(ModelTestFeature(nullptr, 5));
    EXPECT_FALSE(ModelTestFeature(nullptr, 6));
    EXPECT_FALSE(ModelTestFeature(nullptr, -1));
    EXPECT_EQ(ModelDefaultSizeLimits()[0].limits[7], 4260);
    EXPECT_EQ(ModelDefaultSizeLimits()[2].tray, 0);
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
    EXPECT_EQ(ModelIsOutPaperListedFor(ModelOutPaperList(), 9, 9), 0); // empty in this build
}

} // namespace
