// The interface library's device queries: the job page's version query with its wait window
// (answered, refused, timed out, switched off), the notice, the decision when a document
// sheet opens, and the flag that says the acquired device data are current with the default
// trays that apply while it is clear.
#include "tests/ui/companion_world.h"

#include "ui64/framework/device_query.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/device/bidi_state.h"
#include "common/settings/item_values.h"
#include "common/settings/status_block.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "qorv/message_box.h"
#include "qorv/ui.h"
#include "win/winmsgbox.h"

#include <algorithm>
#include <cstring>

namespace {

class DeviceQueryTest : public CompanionWorld {
  protected:
    void SetUp() override {
        CompanionWorld::SetUp();
        std::vector<BYTE> block = PrinterInfo(printer_, 2);
        auto* info = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
        info->Attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
        HANDLE administrator = OpenPrinterAsAdministrator(printerName); // sets the printer up
        ASSERT_TRUE(SetPrinterW(administrator, 2, block.data(), 0));
        ClosePrinter(administrator);
        ASSERT_NE(Context(), nullptr);
    }
    void Device(const std::string& profile) {
        Script(u"device.ini", profile);
        Script(u"devices.ini",
               "[Devices]\r\n" + qorv::MachineUtf8(printerName) + "=device.ini\r\n");
    }
    std::u16string Text(unsigned key) {
        WCHAR text[kTextBufferChars] = {};
        ItemGetString(ctx_, ItemFind(ctx_, key), text);
        return text;
    }
    void SetText(unsigned key, const char16_t* text) {
        ItemSetString(ctx_, ItemFind(ctx_, key), text);
    }
};

const std::string kDevice = "[Device]\r\nModel=ZOPRA QK7700\r\nSystemVersion=V3.05\r\n"
                            "EmulationVersion=KXDL 2.0\r\n";

TEST_F(DeviceQueryTest, TheVersionQueryOfTheJobPage) {
    struct Case {
        const char* name;
        std::string profile;
        const char* supportSwitch; // bIsBIDISupportForQORV of the settings INI (null: none)
        int result;
        const char16_t* system; // rdmSystemVersion afterwards
    };
    const Case cases[] = {
        {"answered", kDevice, nullptr, 1, u"V3.05"},
        {"refused: another model", "[Device]\r\nModel=ZOPRA QK1000\r\nSystemVersion=V9\r\n",
         nullptr, 0, u""},
        {"timed out", kDevice + "[Fail]\r\nopen=1460\r\n", nullptr, 0, u""},
        {"no device at all", "", nullptr, 0, u""},
        {"queries switched off", kDevice, "0", 1, u"OLD"},
    };
    const std::u16string ini = PathGetSettingsIni(ctx_);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Device(k.profile);
        WritePrivateProfileStringW(
            EnvCopyRegionCode(ctx_), u"bIsBIDISupportForQORV",
            k.supportSwitch ? qorv::MachineUtf16(k.supportSwitch).c_str() : nullptr, ini.c_str());
        SetText(Key::rdmSystemVersion, u"OLD");
        SetText(Key::rdmEmulationVersion, u"OLD");
        qorv::msgbox::Clear();
        Calls();
        EXPECT_EQ(BidiQueryDeviceInteractive(ctx_, nullptr), k.result);
        EXPECT_EQ(Text(Key::rdmSystemVersion), k.system);
        EXPECT_EQ(Text(Key::rdmEmulationVersion),
                  k.result && !k.supportSwitch ? u"KXDL 2.0" : k.system);
        // The query itself shows no message, and its wait window is gone.
        EXPECT_TRUE(qorv::msgbox::Log().empty());
        EXPECT_TRUE(qorv::ui::TopLevelWindows().empty());
        EXPECT_EQ(Calls().empty(), k.supportSwitch != nullptr);
    }
}

TEST_F(DeviceQueryTest, TheWaitWindowAndTheNotice) {
    HWND window = BidiShowWaitWindow(ctx_, nullptr);
    ASSERT_NE(window, nullptr);
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    EXPECT_EQ(std::u16string(text), printerName);
    GetDlgItemTextW(window, 5005, text, 256);
    EXPECT_EQ(std::u16string(text), u"Asking the printer for its installed options...");
    BidiCloseWaitWindow(nullptr, window);
    EXPECT_FALSE(IsWindow(window));

    qorv::msgbox::Clear();
    EXPECT_EQ(BidiShowNotice(ctx_, nullptr), IDOK);
    const auto shown = qorv::msgbox::Log();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              u"The printer did not answer. Check that it is switched on and connected.");
    EXPECT_EQ(shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    qorv::msgbox::Clear();
}

TEST_F(DeviceQueryTest, CurrentDeviceDataAndTheDefaultTrays) {
    ASSERT_NE(ReopenAsAdministrator(), nullptr); // the acquisition's flags are printer data
    auto setTrays = [&] {
        ItemSetValue(ctx_, Key::rdmCoverDefTray, 3);
        ItemSetValue(ctx_, Key::rdmMPDefTray, 4);
        ItemSetValue(ctx_, Key::rdmChapterDefTray1, 5);
        ItemSetValue(ctx_, Key::rdmCoverInputTray, 1);
        ItemSetValue(ctx_, Key::rdmMPInputTray, 1);
        ItemSetValue(ctx_, Key::wdmChapterTray, 1);
    };
    // Printer data can hold the acquired settings and the flag is clear: the defaults apply.
    ASSERT_TRUE(BidiWritePrinterFlag(printer_, 0, ctx_));
    ASSERT_TRUE(BidiWritePrinterExFlag(printer_, 0, ctx_));
    EXPECT_EQ(BidiIsDeviceDataCurrent(ctx_), 0);
    setTrays();
    BidiApplyDefaultTrays(ctx_);
    EXPECT_EQ(ItemGetValue(ctx_, Key::rdmCoverInputTray, nullptr), 3u);
    EXPECT_EQ(ItemGetValue(ctx_, Key::rdmMPInputTray, nullptr), 4u);
    EXPECT_EQ(ItemGetValue(ctx_, Key::wdmChapterTray, nullptr), 5u);

    // Once set (in printer data, where the flag counts here), the defaults stay away.
    EXPECT_EQ(BidiSetExFlag(ctx_), 1);
    EXPECT_EQ(Data(u"BidiExFlag"), (std::vector<BYTE>{1, 0, 0, 0}));
    EXPECT_EQ(BidiIsDeviceDataCurrent(ctx_), 1);
    setTrays();
    BidiApplyDefaultTrays(ctx_);
    EXPECT_EQ(ItemGetValue(ctx_, Key::rdmCoverInputTray, nullptr), 1u);
    EXPECT_EQ(ItemGetValue(ctx_, Key::wdmChapterTray, nullptr), 1u);

    // A bidi INI section that keeps the flag counts for a local printer.
    BidiWritePrinterExFlag(printer_, 0, ctx_);
    DataDir();
    ASSERT_TRUE(BidiWriteExFlag(ctx_, 0));
    EXPECT_EQ(BidiHasIniExFlag(ctx_), 1);
    EXPECT_EQ(BidiIsDeviceDataCurrent(ctx_), 0);
    EXPECT_EQ(BidiSetExFlag(ctx_), 1);
    EXPECT_EQ(BidiIsIniExFlagSet(ctx_), 1);
    EXPECT_EQ(Data(u"BidiExFlag"), (std::vector<BYTE>{0, 0, 0, 0}));
    EXPECT_EQ(BidiIsDeviceDataCurrent(ctx_), 1);
}

TEST_F(DeviceQueryTest, SheetOpeningUsesAcquiredDataOrAsksTheModules) {
    Device(kDevice);
    // Printer data record an acquisition and the modules do not ask again: no device call,
    // the function byte comes from printer data (written by the administrator's acquisition).
    HANDLE administrator = OpenPrinterAsAdministrator(printerName);
    ASSERT_TRUE(BidiWritePrinterFlag(administrator, 1, ctx_));
    ASSERT_TRUE(BidiStoreFuncFlag(administrator, 6, ctx_));
    ClosePrinter(administrator);
    StateStoreBidiFunc(ctx_, 0);
    Calls();
    EXPECT_EQ(BidiQueryOnSheetOpen(ctx_, nullptr), 1);
    EXPECT_EQ(StateGetBidiFunc(ctx_), 6);
    EXPECT_EQ(ItemGetValue(ctx_, Key::rdmBiDirect, nullptr), 1u);
    EXPECT_TRUE(Calls().empty());
    // Queries switched off: nothing happens at all.
    WritePrivateProfileStringW(EnvCopyRegionCode(ctx_), u"bIsBIDISupportForQORV", u"0",
                               PathGetSettingsIni(ctx_));
    StateStoreBidiFunc(ctx_, 0);
    EXPECT_EQ(BidiQueryOnSheetOpen(ctx_, nullptr), 1);
    EXPECT_EQ(StateGetBidiFunc(ctx_), 0);
}

// Before Windows 2000 the bidi INI is made with the shared folder's rights, never Everyone's.
TEST_F(DeviceQueryTest, TheBidiIniOfOldSystems) {
    WCHAR path[kPathChars] = {};
    PathMakeDataFile(path, kPathChars, u"qorvbidi.ini", ctx_);
    DataDir();
    for (const char* text : {"", "[kept]\r\n"}) {
        SCOPED_TRACE(text);
        DeleteFileW(path); // its rights go with it
        if (*text) {       // the user's own file from an earlier start: it may change its rights
            HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            DWORD written = 0;
            WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
            CloseHandle(file);
        }
        EXPECT_EQ(BidiCreateIniFile(ctx_), 1);
        EXPECT_EQ(ReadHostFile(path), *text ? text : "\r\n");
        DWORD needed = 0;
        GetFileSecurityW(path, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
        std::vector<BYTE> sd(needed);
        ASSERT_GT(needed, 20u);
        ASSERT_TRUE(GetFileSecurityW(path, DACL_SECURITY_INFORMATION, sd.data(), needed, &needed));
        DWORD daclAt = 0;
        WORD count = 0;
        std::memcpy(&daclAt, &sd[16], 4);
        ASSERT_NE(daclAt, 0u);
        std::memcpy(&count, &sd[daclAt + 4], 2);
        EXPECT_EQ(count, 3);
        // No ACE names Everyone (S-1-1-0).
        const BYTE everyone[] = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
        EXPECT_EQ(std::search(sd.begin(), sd.end(), std::begin(everyone), std::end(everyone)),
                  sd.end());
    }
}

} // namespace
