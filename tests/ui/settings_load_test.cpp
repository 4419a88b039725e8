// Loading a settings file into a context: the section chosen, the keys a full load keeps, the
// repairs after it and the load result.
#include "tests/ui/context_world.h"

#include "ui64/framework/settings_load.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/settings_file.h"
#include "common/storage/user_lists.h"
#include "common/storage/settings_exchange.h"

namespace {

class SettingsLoadTest : public UiContextWorld {
  protected:
    void SetUp() override {
        UiContextWorld::SetUp();
        ASSERT_TRUE(Context());
        file_ = DataDir() + u"\\load.rst";
    }
    uint64_t Get(unsigned key) { return ItemGetValue(ctx_, key, nullptr); }
    void Set(unsigned key, uint64_t value) { ItemSetValue(ctx_, key, value); }
    int Save(DWORD flags = 0) {
        return PresetSaveSettingsFile(ctx_->printer, file_.c_str(), flags, ctx_);
    }
    int Load(DWORD flags) { return PresetLoadRstFile(ctx_->printer, file_.c_str(), flags, ctx_); }

    std::u16string file_;
};

TEST_F(SettingsLoadTest, FullLoadKeepsPlatformAndSpecialKeysAndRepairs) {
    Set(Key::dmCopies, 7);
    Set(Key::wdmSpecial1, 11);
    Set(Key::rdmUIModeChange, 1); // held at 0 while the merge runs, then back
    ASSERT_EQ(Save(), 1);
    Set(Key::dmCopies, 1);
    Set(Key::wdmSpecial1, 22);
    Set(Key::rdmPresetNo, 3);
    Set(Key::dmFields, Get(Key::dmFields) | 0x02000000);
    const uint64_t osKind = Get(Key::rdmOSKind);
    ASSERT_EQ(osKind, 2u); // a current system
    EXPECT_EQ(Load(0), 1);
    EXPECT_EQ(ItemGetLoadResult(ctx_), kLoadOk);
    EXPECT_EQ(Get(Key::dmCopies), 7u);
    EXPECT_EQ(Get(Key::wdmSpecial1), 22u); // kept across a full load
    EXPECT_EQ(Get(Key::rdmOSKind), osKind);
    EXPECT_EQ(Get(Key::rdmPresetNo) & 0xFF, 255u);
    EXPECT_EQ(Get(Key::rdmUIModeChange), 1u);
    EXPECT_EQ(Get(Key::dmFields) & 0x02000000, 0u);  // NT 5: no media-type field
    EXPECT_EQ(EnvGetPrinterName(ctx_), printerName); // the name cache is back
}

TEST_F(SettingsLoadTest, PresetLoadLeavesKeptKeysAndRunsNoRepair) {
    Set(Key::dmCopies, 5);
    Set(Key::rdmOSKind, 1);
    ASSERT_EQ(Save(kSfWrite | kSfPreset), 1);
    Set(Key::dmCopies, 1);
    Set(Key::rdmOSKind, 3);
    Set(Key::rdmPresetNo, 3);
    Set(Key::dmFields, Get(Key::dmFields) | 0x02000000);
    EXPECT_EQ(Load(kSfPreset | kSfQuiet), 1);
    EXPECT_EQ(Get(Key::dmCopies), 5u);
    EXPECT_EQ(Get(Key::rdmOSKind), 3u);
    EXPECT_EQ(Get(Key::rdmPresetNo), 3u);
    EXPECT_NE(Get(Key::dmFields) & 0x02000000, 0u);
}

TEST_F(SettingsLoadTest, SectionIsTheDriversWhenItHoldsAVersion) {
    ASSERT_EQ(Save(), 1); // a full save writes the driver-named section
    const std::u16string driver = EnvGetDriverName(ctx_);
    const WCHAR* keyName = ItemGetKeyName(ctx_, Key::dmCopies);
    ASSERT_TRUE(keyName);
    WritePrivateProfileStringW(driver.c_str(), keyName, u"4", file_.c_str());
    EXPECT_EQ(Load(0), 1);
    EXPECT_EQ(Get(Key::dmCopies), 4u);
    // Without the version the driver's section is not used: the printer's is.
    WritePrivateProfileStringW(driver.c_str(), u"RstVersion", nullptr, file_.c_str());
    Set(Key::dmCopies, 9);
    EXPECT_EQ(Load(0), 1);
    EXPECT_EQ(ItemGetLoadResult(ctx_), kLoadHeaderRejected); // no header in the printer's section
    EXPECT_EQ(Get(Key::dmCopies), 9u);
}

TEST_F(SettingsLoadTest, LoadedStampBecomesANewLastStamp) {
    for (int n = 0; n < 3; ++n)
        ASSERT_EQ(ListSaveStamp(ctx_, n), 1);
    ASSERT_EQ(ListGetStampCount(ctx_), 3);
    Set(Key::rdmFuncSelectWaterMark, 1);
    Set(Key::rdmWmKind, 1);
    ItemSetOptionById(ctx_, Key::rdmWmID, 7);
    ASSERT_EQ(Save(), 1);
    EXPECT_EQ(Load(0), 1);
    EXPECT_EQ(ItemGetOptionById(ctx_, Key::rdmWmID, nullptr), 3u);
    EXPECT_EQ(ListGetStampCount(ctx_), 4);
}

TEST_F(SettingsLoadTest, MissingFileFailsAndChangesNothing) {
    Set(Key::dmCopies, 3);
    file_ += u".missing";
    EXPECT_EQ(Load(0), 0);
    EXPECT_EQ(Get(Key::dmCopies), 3u);
    EXPECT_EQ(EnvGetPrinterName(ctx_), printerName);
}

} // namespace
