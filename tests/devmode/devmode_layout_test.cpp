// The setting definitions of the device mode agree with its byte layout.
#include "common/settings/devmode.h"
#include "common/catalogue/item_def.h"

#include <gtest/gtest.h>

namespace {

// Holds the table of setting definitions against the offsets the device-mode code uses. The first
// test walks the definitions of the device-mode area and checks their bounds, and the second looks
// up single ids and compares their offsets.
TEST(Layout, DefinitionsOfAreaOneFitTheDeviceMode) {
    const SettingItemDef* defs = ItemDefs();
    int inArea1 = 0;
    for (int i = 0; i < ItemDefCount(); ++i) {
        const SettingItemDef& d = defs[i];
        if (ItemTypeArea(d.typeWord) != AREA_DEVMODE) {
            continue;
        }
        ++inArea1;
        const uint32_t code = ItemTypeCode(d.typeWord);
        // A bit item needs the bytes up to the one holding its bit, so a bit in byte 1 needs a
        // width of 2.
        const uint64_t width =
            ItemTypeIsBit(code) ? ItemBitByte(code) + 1 : ItemTypeSize(d.typeWord);
        EXPECT_LE(d.offset + width, kDmDevmodeSize) << d.id;
        EXPECT_LE(d.id, kDmLastStatusKey) << d.id;
        if (d.id >= kDmFirstStatusKey) {
            EXPECT_EQ(d.offset, DmStatusOffset(static_cast<WORD>(d.id))) << d.id;
        }
        if (d.id >= 35 && d.id <= 696) {
            EXPECT_GE(d.offset, kDmoSettings) << d.id;
        }
    }
    // Guards against a pass without checks, should the area filter match nothing.
    EXPECT_GT(inArea1, 700);
}

TEST(Layout, FieldsTheDeviceModeCodeReadsDirectly) {
    const struct {
        unsigned id;
        size_t offset;
    } rows[] = {{4, kDmoSize},         {5, kDmoDriverExtra},   {35, kDmoMachineId},
                {242, kDmoDriverType}, {697, kDmoIniFileName}, {698, kDmoCdcVerStr},
                {699, kDmoQpjlVerStr}, {700, kDmoQcomMark},    {701, kDmoQcomVersion},
                {702, kDmoExtension},  {703, kDmoQcomCaps},    {704, kDmoPrivateFlags}};
    for (const auto& r : rows) {
        const SettingItemDef* def = nullptr;
        for (int i = 0; i < ItemDefCount(); ++i) {
            if (ItemDefs()[i].id == r.id) {
                def = &ItemDefs()[i];
            }
        }
        // Ends the test at a missing id, before the null pointer is read below.
        ASSERT_NE(def, nullptr) << r.id;
        EXPECT_EQ(def->offset, r.offset) << r.id;
    }
}

} // namespace
