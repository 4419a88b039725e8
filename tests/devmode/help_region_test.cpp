// Region of the printer's help file.
#include "common/settings/units.h"
#include "common/storage/help_region.h"
#include "tests/support/storage_fixture.h"

namespace {

// Derives the help region from the printer's HelpFileName value, with region 1 and "us" when the
// value is absent, names no region or the context is null.
TEST_F(StorageTest, HelpFileRegionFromPrinterData) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ItemGetHelpFileRegionId(ctx), 1); // no value: the default region
    EXPECT_EQ(std::u16string(ItemGetHelpFileRegionCode(ctx)), u"us");

    const struct {
        const char16_t* name;
        WORD id;
        const char16_t* code;
    } rows[] = {{u"C:\\Help\\QORVHLPFR.CHM", 6, u"fr"},
                {u"qorvhlpcs.chm", 16, u"cs"},
                {u"help.chm", 1, u"us"}};
    for (const auto& r : rows) {
        // Replaces the previous row's value under the same context, so the region must follow the
        // stored value. Case and folder do not matter.
        SetPrinterText(u"PrinterDriverData", u"HelpFileName", r.name);
        EXPECT_EQ(ItemGetHelpFileRegionId(ctx), r.id) << qorv::MachineUtf8(r.name);
        EXPECT_EQ(std::u16string(ItemGetHelpFileRegionCode(ctx)), r.code);
    }
    EXPECT_EQ(ItemGetHelpFileRegionId(nullptr), 1);
}

} // namespace
