// The record of an acquisition where printer data cannot be written (the bidi INI), its move
// into printer data by the next context that can, and the adoption of a print server's record.
#include "common/base/printer_data.h"
#include "common/catalogue/key_ids.h"
#include "common/device/bidi_query.h"
#include "common/device/bidi_state.h"
#include "common/base/wide_path.h"
#include "common/device/remote_config.h"
#include "common/settings/status_block.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/persistence.h"
#include "tests/device/device_fixture.h"

#include <fstream>
#include <iterator>

namespace {

class BidiStateTest : public DeviceTest {
  protected:
    std::u16string IniPath(SettingsContext* c) {
        WCHAR path[kPathChars] = {};
        PathMakeDataFile(path, kPathChars, kBidiIniName, c);
        return path;
    }
    std::string IniText(SettingsContext* c) {
        std::ifstream in(Host(IniPath(c)), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static int IniInt(const std::u16string& path, const WCHAR* section, const WCHAR* key) {
        return static_cast<int>(GetPrivateProfileIntW(section, key, -1, path.c_str()));
    }
};

// What an acquisition leaves in the bidi INI when it cannot write the printer's data: the
// acquired settings with the record's flags.
void SaveAcquired(SettingsContext* c) {
    ItemSetValue(c, Key::rdmTrayField3, 1);
    ItemSetValue(c, Key::rdmTray2Paper, 1);
    ItemSetValue(c, Key::rdmSourceOptionTypeBank, 1);
    ItemSetValue(c, Key::rdmPrinterMemory, 512);
    StateStoreBidiFunc(c, 2);
    ASSERT_EQ(BidiSaveIniSettings(c), 1);
}

TEST_F(BidiStateTest, TheIniRecordIsTakenUpAndMovedIntoPrinterData) {
    SettingsContext* first = Context();
    ASSERT_NE(first, nullptr);
    SaveAcquired(first);
    const std::u16string ini = IniPath(first);
    EXPECT_EQ(IniInt(ini, u"Office", u"BidiFlag"), 1);
    EXPECT_EQ(IniInt(ini, u"Office", u"BidiExFlag"), 1);
    EXPECT_EQ(IniInt(ini, u"Office", u"BidiFunc"), 2);
    EXPECT_TRUE(BidiHasIniSection(first));
    EXPECT_TRUE(BidiIsIniFlagSet(first));
    EXPECT_EQ(BidiEnsureAcquired(first, 0), 1);

    // While the printer's data hold no record, a new context takes the INI's and leaves it.
    SettingsContext* second = Context();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ItemGetValue(second, Key::rdmTray2Paper, nullptr), 1u);
    EXPECT_EQ(ItemGetValue(second, Key::rdmSourceOptionTypeBank, nullptr), 1u);
    EXPECT_EQ(StateGetBidiFunc(second), 2);
    EXPECT_TRUE(BidiHasIniSection(second));

    // Once they can hold it, the next context moves the record there.
    ASSERT_EQ(BidiWritePrinterFlag(printer_, 1, second), 1);
    SettingsContext* third = Context();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(ItemGetValue(third, Key::rdmTray2Paper, nullptr), 1u);
    EXPECT_FALSE(BidiHasIniSection(third));
    SettingsContext* later = Context();
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(ItemGetValue(later, Key::rdmTray2Paper, nullptr), 1u);
    EXPECT_EQ(ItemGetValue(later, Key::rdmTrayField3, nullptr), 1u);
    EXPECT_EQ(ItemGetValue(later, Key::rdmPrinterMemory, nullptr), 512u);
}

// The record's memory, moved into printer data, takes the resolution lock along at once: a
// 1200 dpi lock made with 2 GB becomes 600 dpi with the 512 MB of the record (it stayed 1200 dpi
// in the lock data until the printer sheet's next OK).
TEST_F(BidiStateTest, TheMovedMemoryTakesTheResolutionLockAlong) {
    SettingsContext* first = Context();
    ASSERT_NE(first, nullptr);
    ItemSetValue(first, Key::rdmPrinterMemory, 2048);
    ItemSetValue(first, Key::rdmLock000InfoBitResolution, 1);
    ItemSetValue(first, Key::rdmLockDstResolutionBoth, 4); // RDMRES_1200
    ASSERT_EQ(StoreSaveArea(printer_, first, AREA_EXTENDED, kStoreModeForce), 1);
    SaveAcquired(first);
    ASSERT_EQ(BidiWritePrinterFlag(printer_, 1, first), 1);

    SettingsContext* next = Context();
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(BidiHasIniSection(next));
    EXPECT_EQ(ItemGetValue(next, Key::rdmPrinterMemory, nullptr), 512u);
    EXPECT_EQ(Data(u"rdmLockDstResolutionBoth"), (std::vector<BYTE>{3, 0})); // RDMRES_600
    EXPECT_EQ(ItemGetValue(next, Key::rdmDstResolutionW, nullptr), 600u);
}

TEST_F(BidiStateTest, RecordValuesAsWritten) {
    SettingsContext* c = Context();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(BidiWriteIniFlag(c, 0), 1);
    EXPECT_EQ(BidiHasIniSection(c), 1);
    EXPECT_EQ(BidiIsIniFlagSet(c), 0);
    ASSERT_EQ(BidiWriteIniFunc(c, 0x147), 1);
    EXPECT_NE(IniText(c).find("BidiFunc=71"), std::string::npos);
    ASSERT_EQ(BidiWritePrinterFunc(printer_, 0x47, c), 1);
    EXPECT_EQ(Data(u"BidiFunc"), (std::vector<BYTE>{0x47}));
    EXPECT_EQ(BidiIsPrinterFlagSet(printer_, c), 0);
    ASSERT_EQ(BidiWritePrinterFlag(printer_, 3, c), 1);
    EXPECT_EQ(BidiIsPrinterFlagSet(printer_, c), 1);
    ASSERT_EQ(BidiDeleteIniSection(c), 1);
    EXPECT_EQ(BidiHasIniSection(c), 0);
}

TEST_F(BidiStateTest, AServersRecordIsAdoptedUnderThisPrintersName) {
    // The server's INI as its acquisition wrote it, under the server's printer name.
    SettingsContext* server = Context();
    ASSERT_NE(server, nullptr);
    SaveAcquired(server);
    std::string text = IniText(server);
    const size_t at = text.find("[Office]");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 8, "[Hall 2]");
    const std::u16string copy = u"C:\\QorvStandIn\\server-qorvbidi.ini";
    std::ofstream(Host(copy), std::ios::binary) << text;
    ASSERT_EQ(BidiDeleteIniSection(server), 1);
    CtxCachePurge(1);

    SettingsContext* c = Context();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ItemGetValue(c, Key::rdmTray2Paper, nullptr), 9u);
    RemoteConfigBinding binding{};
    WideCopy(binding.serverPrinter, 260, u"Hall 2");
    ASSERT_EQ(BidiPresetRefreshHandler(copy.c_str(), &binding, c), 1);
    EXPECT_EQ(ItemGetValue(c, Key::rdmTray2Paper, nullptr), 1u);
    EXPECT_EQ(ItemGetValue(c, Key::rdmSourceOptionTypeBank, nullptr), 1u);
    EXPECT_EQ(std::u16string(EnvGetPrinterName(c)), u"Office");
    const std::u16string ini = IniPath(c);
    EXPECT_EQ(IniInt(ini, u"Office", u"BidiFlag"), 1);
    EXPECT_EQ(IniInt(ini, u"Office", u"BidiExFlag"), 1);
    EXPECT_EQ(IniInt(ini, u"Office", u"BidiFunc"), 2);
    EXPECT_EQ(Data(u"PresetRefresh"), (std::vector<BYTE>{1, 0, 0, 0}));
    EXPECT_EQ(IniInt(PathGetSettingsIni(c), u"Office", u"PresetRefresh"), 1);

    // A server without a record for its printer: the local record goes, nothing else changes.
    ASSERT_TRUE(PrinterDataSet(printer_, u"PresetRefresh", REG_BINARY,
                               reinterpret_cast<const BYTE*>("\0\0\0\0"), 4) == ERROR_SUCCESS);
    WideCopy(binding.serverPrinter, 260, u"Hall 3");
    ASSERT_EQ(BidiPresetRefreshHandler(copy.c_str(), &binding, c), 1);
    EXPECT_EQ(BidiHasIniSection(c), 0);
    EXPECT_EQ(Data(u"PresetRefresh"), (std::vector<BYTE>{0, 0, 0, 0}));
    EXPECT_EQ(ItemGetValue(c, Key::rdmTray2Paper, nullptr), 1u);

    // A server printer name that is a path names no section: refused.
    WideCopy(binding.serverPrinter, 260, u"..\\..\\Windows\\win");
    EXPECT_EQ(BidiPresetRefreshHandler(copy.c_str(), &binding, c), 0);
}

} // namespace
