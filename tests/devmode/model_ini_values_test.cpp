// Settings read from the model INI and the settings INI.
#include "common/settings/devmode.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/units.h"
#include "common/storage/environment.h"
#include "common/storage/model_ini_values.h"
#include "tests/support/storage_fixture.h"

namespace {

class IniValues : public StorageTest {
  protected:
    SettingsContext* ContextWithBuffer() {
        SettingsContext* ctx = Context(4 | kCtxNoMutex);
        if (ctx != nullptr) {
            auto* buffer = static_cast<SettingsBuffer*>(CtxAllocZeroed(sizeof(SettingsBuffer)));
            DmFixPrivateSizes(buffer);
            ctx->devmode = buffer;
        }
        return ctx;
    }
};

TEST_F(IniValues, DriverIdOfTheDriversSection) {
    SettingsContext* ctx = ContextWithBuffer();
    ASSERT_NE(ctx, nullptr);
    ItemSetValue(ctx, Key::rdmDriverID, 77);
    ItemLoadDriverId(ctx);
    // The QK7700's section of the model INI.
    EXPECT_EQ(ItemGetValue(ctx, Key::rdmDriverID, nullptr), 1u);
}

TEST_F(IniValues, ChapterLimitsUnderTheItemsValueNames) {
    SettingsContext* ctx = ContextWithBuffer();
    ASSERT_NE(ctx, nullptr);
    const WCHAR* ini = PathGetSettingsIni(ctx);
    ASSERT_NE(ini, nullptr);
    const std::u16string path(ini);
    CreateDirectoryW(path.substr(0, path.rfind(u'\\')).c_str(), nullptr);
    ASSERT_TRUE(WritePrivateProfileStringW(u"Office", u"wdmChapterMax", u"12", ini));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Office", u"wdmChapterTrayMax", u"3", ini));
    ItemSetValue(ctx, Key::wdmChapterMax, 5);
    ItemSetValue(ctx, Key::wdmChapterTrayMax, 5);

    // Before persistence gives the items their key names there is nothing to read: 0.
    ItemLoadChapterLimits(ctx);
    EXPECT_EQ(ItemGetValue(ctx, Key::wdmChapterMax, nullptr), 0u);
    EXPECT_EQ(ItemGetValue(ctx, Key::wdmChapterTrayMax, nullptr), 0u);

    ItemFind(ctx, Key::wdmChapterMax)->valueName = u"wdmChapterMax";
    ItemFind(ctx, Key::wdmChapterTrayMax)->valueName = u"wdmChapterTrayMax";
    ItemLoadChapterLimits(ctx);
    EXPECT_EQ(ItemGetValue(ctx, Key::wdmChapterMax, nullptr), 12u);
    EXPECT_EQ(ItemGetValue(ctx, Key::wdmChapterTrayMax, nullptr), 3u);
}

} // namespace
