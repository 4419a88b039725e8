// Document settings without a window, as an application gets them through the spooler's
// DocumentPropertiesW, and the entries that would show a sheet.
#include "tests/ui/ui_world.h"

#include "common/settings/devmode.h"
#include "win/winuser.h"

#include <cstring>

namespace {

// Calls the spooler's entry points as an application would and checks the return code, the bytes
// of the output buffer and the INI entries left behind. Props opens and closes a printer handle
// for each call, so what carries over from one call to the next is stored data, not a handle. The
// rename tests change printerName halfway, and the calls and INI lookups after that use the new
// name as the section. The last test asks for sheets with nobody there to answer them.
class DocumentPropertiesTest : public UiWorld {
  protected:
    // Passes the result of DocumentPropertiesW through: a size in bytes for a size query, 1 (IDOK)
    // when the output was filled. printerName is read at each call, so a call after a rename
    // passes the new name.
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
    // 1236 is the 220 bytes of a current DEVMODEW plus 1016 private bytes. A null output asks for
    // the size whatever the mode says, and so does mode 0 with a buffer given.
    EXPECT_EQ(Props(nullptr, nullptr, 0), 1236);
    EXPECT_EQ(Props(nullptr, nullptr, DM_COPY), 1236);
    EXPECT_EQ(Props(reinterpret_cast<DEVMODEW*>(out.data()), nullptr, 0), 1236);
    EXPECT_EQ(out, std::vector<BYTE>(1236)); // untouched
}

TEST_F(DocumentPropertiesTest, CopyGivesTheStoredDefault) {
    const std::vector<BYTE> stored = InstallDriverDefault();
    // Eight guard bytes follow the 1236 the call may fill. The first of them is checked below to
    // show that the output ends where the reported size says.
    std::vector<BYTE> out(1236 + 8, 0xEE);
    ASSERT_EQ(Props(reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_COPY), 1);
    EXPECT_TRUE(DmIsOwnDevmode(out.data()));
    EXPECT_EQ(out[1236], 0xEE);
    const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
    const auto* st = reinterpret_cast<const DEVMODEW*>(stored.data());
    // Single members are compared, not the whole buffers, because the call rewrites the private
    // blocks checked below.
    EXPECT_EQ(dm->dmPaperSize, st->dmPaperSize);
    EXPECT_EQ(dm->dmOrientation, st->dmOrientation);
    // The request block is cleared and the capability block published.
    EXPECT_EQ(out[kDmoExtension + 1], 0);
    // Only this one bit is required, the others in the byte are left open. The byte checked next
    // has to match as a whole.
    EXPECT_EQ(out[kDmoQcomCaps + 7] & 0x02, 0x02);
    EXPECT_EQ(out[kDmoQcomCaps + 12], 0x3F);
}

TEST_F(DocumentPropertiesTest, ModifyMergesTheCallersChoices) {
    std::vector<BYTE> in = InstallDriverDefault();
    auto* dmIn = reinterpret_cast<DEVMODEW*>(in.data());
    dmIn->dmOrientation = DMORIENT_LANDSCAPE;
    // dmFields says which members of a device mode count, so the orientation has to be flagged for
    // the merge to take it.
    dmIn->dmFields |= DM_ORIENTATION;
    std::vector<BYTE> out(1236);
    ASSERT_EQ(Props(reinterpret_cast<DEVMODEW*>(out.data()), dmIn, DM_MODIFY | DM_COPY), 1);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmOrientation, DMORIENT_LANDSCAPE);
    // Without DM_MODIFY the input is not merged.
    ASSERT_EQ(Props(reinterpret_cast<DEVMODEW*>(out.data()), dmIn, DM_COPY), 1);
    // The input still says landscape and out still holds the landscape result of the first call.
    // Portrait shows that the output is built anew from the stored default.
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
    // The result keeps the caller's layout: 188 public bytes instead of 220, with the private part
    // following at once, so its signature stands at offset 188.
    EXPECT_EQ(dm->dmSize, 188);
    EXPECT_EQ(dm->dmSpecVersion, 0x320);
    EXPECT_EQ(dm->dmDriverExtra, 1016);
    EXPECT_EQ(std::memcmp(out.data() + 188, "QORV", 4), 0);
    // 188 + 1016 = 1204 is the first byte behind the shorter device mode. It keeps its filler
    // although the buffer has room for 1236.
    EXPECT_EQ(out[1204], 0xEE);
}

// A printer its administrator renamed is set up under its new name at its user's first call;
// what the user saves afterwards (a favourite, the user code of qorvuser.ini) stays through the
// calls that follow.
TEST_F(DocumentPropertiesTest, ARenamedPrinterKeepsWhatItsUserSaves) {
    InstallDriverDefault();
    SetUpPrinterData();
    {
        HANDLE admin = OpenPrinterAsAdministrator(printerName);
        std::vector<BYTE> info = PrinterInfo(admin, 2);
        auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
        // pPrinterName only points at this string, so it has to live until SetPrinterW has
        // returned.
        std::u16string renamed = u"Office Printer";
        pi->pPrinterName = renamed.data();
        ASSERT_TRUE(SetPrinterW(admin, 2, info.data(), 0));
        ClosePrinter(admin);
        printerName = renamed;
    }
    // Points into printerName, so it is taken after the rename and holds only as long as
    // printerName is not assigned again.
    const WCHAR* section = printerName.c_str();
    const std::u16string settings = u"C:\\_qorv\\qorvdrv.ini", user = u"C:\\_qorv\\qorvuser.ini";
    // The default text tells a missing key from one that is there but empty.
    auto read = [&](const std::u16string& ini, const WCHAR* key) {
        WCHAR text[300] = {};
        GetPrivateProfileStringW(section, key, u"<none>", text, 300, ini.c_str());
        return std::u16string(text);
    };
    std::vector<BYTE> out(1236);
    auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
    // The first call under the new name. It has to come before Count is read, since the set-up it
    // triggers provides that entry.
    ASSERT_EQ(Props(dm, nullptr, DM_COPY), 1);
    const std::u16string count = read(settings, u"Count");
    ASSERT_NE(count, u"<none>");
    // Count doubles as the number of the next entry: with Count 3 the favourite becomes
    // PresetList3 and PresetList3Name, and Count goes up to 4.
    const std::u16string key = u"PresetList" + count;
    WritePrivateProfileStringW(section, key.c_str(), u"C:\\mine.rst", settings.c_str());
    WritePrivateProfileStringW(section, (key + u"Name").c_str(), u"Mine", settings.c_str());
    const std::u16string more = std::u16string(1, static_cast<char16_t>(count[0] + 1));
    WritePrivateProfileStringW(section, u"Count", more.c_str(), settings.c_str());
    WritePrivateProfileStringW(section, u"UserCode", u"1", user.c_str());
    // Two calls, so that a set-up repeated by either the first or the second call after the saving
    // would show.
    for (int call = 0; call < 2; ++call)
        ASSERT_EQ(Props(dm, nullptr, DM_COPY), 1);
    EXPECT_EQ(read(settings, u"Count"), more);
    EXPECT_EQ(read(settings, (key + u"Name").c_str()), u"Mine");
    EXPECT_EQ(read(user, u"UserCode"), u"1");
}

// What the user saved before his printer was renamed (a favourite of his own, his user code)
// is found under the new name, once, after the set-up under that name.
TEST_F(DocumentPropertiesTest, ARenamedPrinterKeepsWhatItsUserSavedBefore) {
    InstallDriverDefault();
    SetUpPrinterData();
    const std::u16string settings = u"C:\\_qorv\\qorvdrv.ini", user = u"C:\\_qorv\\qorvuser.ini";
    // Both helpers look printerName up at each call, so the same lines write under the old name
    // and read under the new one.
    auto read = [&](const std::u16string& ini, const std::u16string& key) {
        WCHAR text[300] = {};
        GetPrivateProfileStringW(printerName.c_str(), key.c_str(), u"<none>", text, 300,
                                 ini.c_str());
        return std::u16string(text);
    };
    auto write = [&](const std::u16string& ini, const std::u16string& key,
                     const std::u16string& value) {
        WritePrivateProfileStringW(printerName.c_str(), key.c_str(), value.c_str(), ini.c_str());
    };
    std::vector<BYTE> out(1236);
    auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
    ASSERT_EQ(Props(dm, nullptr, DM_COPY), 1);
    const std::u16string count = read(settings, u"Count");
    ASSERT_NE(count, u"<none>");
    // The count is raised below by adding one to its first character, which gives a digit only up
    // to 8.
    ASSERT_LT(count[0], u'9');
    const std::u16string key = u"PresetList" + count;
    // These entries are written under the old name, before the rename, and the test expects to
    // read them under the new one.
    write(settings, key, u"C:\\mine.rst");
    write(settings, key + u"Name", u"Mine");
    write(settings, key + u"Comment", u"For letters");
    const std::u16string more(1, static_cast<char16_t>(count[0] + 1));
    write(settings, u"Count", more);
    write(user, u"QorvInstDone", u"1");
    write(user, u"UserCode", u"1");
    write(user, u"UserCodeString", u"4321");

    HANDLE admin = OpenPrinterAsAdministrator(printerName);
    std::vector<BYTE> info = PrinterInfo(admin, 2);
    std::u16string renamed = u"Office Printer";
    reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPrinterName = renamed.data();
    ASSERT_TRUE(SetPrinterW(admin, 2, info.data(), 0));
    ClosePrinter(admin);
    printerName = renamed;
    // The first call brings the user's entries over and the second must not do it again: a
    // favourite added twice would push Count past the expected value.
    for (int call = 0; call < 2; ++call)
        ASSERT_EQ(Props(dm, nullptr, DM_COPY), 1);
    EXPECT_EQ(read(settings, u"Count"), more);
    EXPECT_EQ(read(settings, key), u"C:\\mine.rst");
    EXPECT_EQ(read(settings, key + u"Name"), u"Mine");
    EXPECT_EQ(read(settings, key + u"Comment"), u"For letters");
    EXPECT_EQ(read(user, u"UserCode"), u"1");
    EXPECT_EQ(read(user, u"UserCodeString"), u"4321");
}

// Without a user at the machine, a sheet that is shown ends as cancelled.
TEST_F(DocumentPropertiesTest, SheetsWithoutAUserEndCancelled) {
    HANDLE printer = OpenTestPrinter();
    std::vector<BYTE> out(1236);
    auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
    EXPECT_EQ(
        DocumentPropertiesW(nullptr, printer, printerName.data(), dm, nullptr, DM_PROMPT | DM_COPY),
        IDCANCEL);
    // A cancelled sheet leaves the output alone even though DM_COPY was given.
    EXPECT_EQ(out, std::vector<BYTE>(1236));
    EXPECT_EQ(AdvancedDocumentPropertiesW(nullptr, printer, printerName.data(), dm, nullptr), 0);
    // A null output is a size query here too, so no sheet is involved and the result is the size
    // instead of the 0 of a cancelled sheet.
    EXPECT_EQ(AdvancedDocumentPropertiesW(nullptr, printer, printerName.data(), nullptr, nullptr),
              1236);
    EXPECT_FALSE(PrinterProperties(nullptr, printer));
    ClosePrinter(printer);
}

} // namespace
