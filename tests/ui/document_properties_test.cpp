// Document settings without a window, as an application gets them through the spooler's
// DocumentPropertiesW, and the entries that would show a sheet.
#include "tests/ui/ui_world.h"

#include "common/settings/devmode.h"
#include "win/winuser.h"

#include <cstring>

namespace {

class DocumentPropertiesTest : public UiWorld {
  protected:
    LONG Props(DEVMODEW* out, DEVMODEW* in, DWORD mode) {
        HANDLE printer = OpenTestPrinter();
        const LONG result =
            DocumentPropertiesW(nullptr, printer, printerName.data(), out, in, mode);
        ClosePrinter(printer);
        return result;
    }
};

TEST_F(DocumentPropertiesTest, SizeWithoutAnOutput) {
    std::vector<BYTE> out(1236);
    EXPECT_EQ(Props(nullptr, nullptr, 0), 1236);
    EXPECT_EQ(Props(nullptr, nullptr, DM_COPY), 1236);
    EXPECT_EQ(Props(reinterpret_cast<DEVMODEW*>(out.data()), nullptr, 0), 1236);
    EXPECT_EQ(out, std::vector<BYTE>(1236)); // untouched
}

TEST_F(DocumentPropertiesTest, CopyGivesTheStoredDefault) {
    const std::vector<BYTE> stored = InstallDriverDefault();
    std::vector<BYTE> out(1236 + 8, 0xEE);
    ASSERT_EQ(Props(reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_COPY), 1);
    EXPECT_TRUE(DmIsOwnDevmode(out.data()));
    EXPECT_EQ(out[1236], 0xEE);
    const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
    const auto* st = reinterpret_cast<const DEVMODEW*>(stored.data());
    EXPECT_EQ(dm->dmPaperSize, st->dmPaperSize);
    EXPECT_EQ(dm->dmOrientation, st->dmOrientation);
    // The request block is cleared and the capability block published.
    EXPECT_EQ(out[kDmoExtension + 1], 0);
    EXPECT_EQ(out[kDmoQcomCaps + 7] & 0x02, 0x02);
    EXPECT_EQ(out[kDmoQcomCaps + 12], 0x3F);
}

TEST_F(DocumentPropertiesTest, ModifyMergesTheCallersChoices) {
    std::vector<BYTE> in = InstallDriverDefault();
    auto* dmIn = reinterpret_cast<DEVMODEW*>(in.data());
    dmIn->dmOrientation = DMORIENT_LANDSCAPE;
    dmIn->dmFields |= DM_ORIENTATION;
    std::vector<BYTE> out(1236);
    ASSERT_EQ(Props(reinterpret_cast<DEVMODEW*>(out.data()), dmIn, DM_MODIFY | DM_COPY), 1);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmOrientation, DMORIENT_LANDSCAPE);
    // Without DM_MODIFY the input is not merged.
    ASSERT_EQ(Props(reinterpret_cast<DEVMODEW*>(out.data()), dmIn, DM_COPY), 1);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmOrientation, DMORIENT_PORTRAIT);
}

TEST_F(DocumentPropertiesTest, OlderPublicPartOfTheCallerIsKept) {
    std::vector<BYTE> in = InstallDriverDefault();
    // The caller's device mode in the 3.51 layout: 188 public bytes, then ours.
    std::vector<BYTE> old(188 + 1016);
    LONG size = static_cast<LONG>(old.size());
    ASSERT_TRUE(Convert(printerName, reinterpret_cast<DEVMODEW*>(in.data()),
                        reinterpret_cast<DEVMODEW*>(old.data()), &size, CDM_CONVERT351));
    std::vector<BYTE> out(1236, 0xEE);
    ASSERT_EQ(Props(reinterpret_cast<DEVMODEW*>(out.data()),
                    reinterpret_cast<DEVMODEW*>(old.data()), DM_MODIFY | DM_COPY),
              1);
    const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
    EXPECT_EQ(dm->dmSize, 188);
    EXPECT_EQ(dm->dmSpecVersion, 0x320);
    EXPECT_EQ(dm->dmDriverExtra, 1016);
    EXPECT_EQ(std::memcmp(out.data() + 188, "QORV", 4), 0);
    EXPECT_EQ(out[1204], 0xEE);
}

// Without a user at the machine, a sheet that is shown ends as cancelled.
TEST_F(DocumentPropertiesTest, SheetsWithoutAUserEndCancelled) {
    HANDLE printer = OpenTestPrinter();
    std::vector<BYTE> out(1236);
    auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
    EXPECT_EQ(
        DocumentPropertiesW(nullptr, printer, printerName.data(), dm, nullptr, DM_PROMPT | DM_COPY),
        IDCANCEL);
    EXPECT_EQ(out, std::vector<BYTE>(1236));
    EXPECT_EQ(AdvancedDocumentPropertiesW(nullptr, printer, printerName.data(), dm, nullptr), 0);
    EXPECT_EQ(AdvancedDocumentPropertiesW(nullptr, printer, printerName.data(), nullptr, nullptr),
              1236);
    EXPECT_FALSE(PrinterProperties(nullptr, printer));
    ClosePrinter(printer);
}

} // namespace
