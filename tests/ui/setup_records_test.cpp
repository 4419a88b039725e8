// The records and corrections that keep a terminal-server user's copy of a printer's settings
// in step with the shared one, the batch installation's instructions, and the stored-settings
// upgrade of a printer's settings INI.
#include "tests/ui/context_world.h"
#include "tests/ui/ui_world.h"

#include "ui64/framework/batch_install.h"
#include "ui64/framework/driver_facts.h"
#include "ui64/framework/environment_checks.h"
#include "ui64/framework/install_records.h"
#include "ui64/framework/readiness.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/context/context.h"
#include "common/settings/item_values.h"
#include "common/modules/modules.h"
#include "common/settings/module_seam.h"
#include "common/settings/process_services.h"
#include "qorv/environment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

class SetupRecordsTest : public UiWorld {
  protected:
    void TearDown() override {
        ::unsetenv("QORV_TSE_ANSWER");
        EnvResetProcessAnswers();
        qorv::env::Reset();
        CtxCachePurge(1);
        UiWorld::TearDown();
    }
    // Terminal-server mode as the driver's terminal-server library answers it.
    static void TerminalServer() {
        qorv::env::SetTerminalServer(true);
        ::setenv("QORV_TSE_ANSWER", "1", 1);
        EnvResetProcessAnswers();
    }
    std::string Read(const std::u16string& path) {
        std::ifstream in(HostPath(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Write(const std::u16string& path, const std::string& bytes) {
        const std::string host = HostPath(path);
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::ofstream(host, std::ios::binary) << bytes;
    }
    std::u16string Ini(HANDLE printer, int mode) {
        WCHAR path[260] = {};
        EXPECT_TRUE(PathGetSettingsIniForPrinterEx(path, mode, printer, nullptr));
        return path;
    }
    static std::string Section() { return "[ZOPRA QK7700 QORV]\n"; }
};

TEST_F(SetupRecordsTest, InstallKindFromTheTwoRecords) {
    TerminalServer();
    qorv::env::SetUser(u"alice", false);
    HANDLE printer = OpenTestPrinter();
    const std::u16string shared = Ini(printer, 0);
    const std::u16string user = Ini(printer, 1);
    struct Case {
        const char* name;
        const char* userTime;   // null: no per-user settings INI
        const char* sharedTime; // DrvInstTime of the shared INI
        DWORD adminChange;
        int kind;
    };
    const Case cases[] = {
        {"no per-user INI", nullptr, "20260102000000", 0, 1},
        {"no user time", "", "20260102000000", 0, 1},
        {"older than the first installation", "20260101000000", "20260102000000", 0, 1},
        {"the first installation itself", "20260102000000", "20260102000000", 0, 0},
        {"shared installation newer", "20260102000000", "20260105000000", 0, 2},
        {"newer and changed by an administrator", "20260102000000", "20260105000000", 1, 3},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(HostPath(user));
        if (c.userTime)
            Write(user, Section() + "DrvInstTime=" + c.userTime + "\n");
        Write(shared,
              Section() + "DrvFirstInstTime=20260102000000\nDrvInstTime=" + c.sharedTime + "\n");
        SetData(u"AdminChange", REG_BINARY, {static_cast<uint8_t>(c.adminChange), 0, 0, 0});
        int kind = -1;
        EXPECT_EQ(SetupGetInstallKind(printer, &kind, nullptr), 1) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
    ClosePrinter(printer);
}

TEST_F(SetupRecordsTest, TerminalServerCorrectionMovesSharedFilesToTheUser) {
    TerminalServer();
    qorv::env::SetUser(u"alice", false);
    HANDLE printer = OpenTestPrinter();
    const std::u16string user = Ini(printer, 1);
    const std::u16string userFolder = user.substr(0, user.rfind(u'\\'));
    Write(u"C:\\_qorv\\user0001.rsr",
          Section() + "rdmCopies=3\n[condition]\nc=1\n[disable]\nd=1\n[other]\no=1\n");
    // A listed file outside the shared folder, one with a name the set-up does not take and
    // one whose name would not fit in a path of the user's folder stay where they are.
    const std::string longFile = "C:\\_qorv\\" + std::string(242, 'n') + ".rsr";
    Write(user, Section() +
                    "Count=4\nPresetList0=C:\\_qorv\\user0001.rsr\nPresetList0Name=A\n"
                    "PresetList1=C:\\Windows\\x.rsr\nPresetList1Name=B\n"
                    "PresetList2=C:\\_qorv\\a b.rsr\nPresetList2Name=C\n"
                    "PresetList3=" +
                    longFile + "\nPresetList3Name=D\n");
    EXPECT_EQ(SetupNeedsTsIniCorrection(printer, nullptr), kCorrectNothing); // no information
    std::vector<BYTE> info = PrinterInfo(printer, 2);
    const auto* pi = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    EXPECT_EQ(SetupNeedsTsIniCorrection(printer, pi), kCorrectRun);
    EXPECT_EQ(SetupCorrectTsIni(printer, pi), kCorrectNothing);
    const std::string after = Read(user);
    const std::string moved = qorv::MachineUtf8(userFolder) + "\\user0001.rsr";
    EXPECT_NE(after.find("PresetList0=" + moved), std::string::npos) << after;
    EXPECT_NE(after.find("PresetList1=C:\\Windows\\x.rsr"), std::string::npos) << after;
    EXPECT_NE(after.find("PresetList2=C:\\_qorv\\a b.rsr"), std::string::npos) << after;
    EXPECT_NE(after.find("PresetList3=" + longFile), std::string::npos) << after;
    EXPECT_NE(after.find("TSIniCorrectDone=1"), std::string::npos) << after;
    const std::string copy = Read(userFolder + u"\\user0001.rsr");
    EXPECT_NE(copy.find("rdmCopies=3"), std::string::npos) << copy;
    EXPECT_NE(copy.find("[condition]"), std::string::npos) << copy;
    EXPECT_EQ(copy.find("[other]"), std::string::npos) << copy;
    EXPECT_EQ(SetupNeedsTsIniCorrection(printer, pi), kCorrectNothing);
    // An entry without a folder cannot be corrected: the user needs a full copy, no marker.
    Write(user, Section() + "Count=1\nPresetList0=user0001.rsr\nPresetList0Name=A\n");
    EXPECT_EQ(SetupCorrectTsIni(printer, pi), kCorrectImpossible);
    EXPECT_EQ(Read(user).find("TSIniCorrectDone"), std::string::npos);
    ClosePrinter(printer);
}

TEST_F(SetupRecordsTest, TwoTerminalServerUsersEachGetTheirOwnCopy) {
    TerminalServer();
    InstallDriverDefault();
    for (const char16_t* name : {u"alice", u"bob"}) {
        qorv::env::SetUser(name, false);
        HANDLE printer = OpenTestPrinter(PRINTER_ACCESS_USE);
        const std::u16string user = Ini(printer, 1);
        EXPECT_EQ(SetupEnsurePrinterReady(printer, 1, nullptr, nullptr), 1);
        const std::string record = Read(user);
        EXPECT_NE(record.find("DrvInstType=1"), std::string::npos) << record;
        EXPECT_NE(record.find("DrvInstVersion=9.00"), std::string::npos) << record;
        // Current now: a second export leaves the user's record alone. The copy's favourites
        // list is checked for the older layout once, which leaves its done marker.
        EXPECT_EQ(SetupEnsurePrinterReady(printer, 1, nullptr, nullptr), 1);
        std::string again = Read(user);
        const std::string marker = "TSIniCorrectDone=1\r\n";
        if (const size_t at = again.find(marker); at != std::string::npos)
            again.erase(at, marker.size());
        EXPECT_EQ(again, record);
        ClosePrinter(printer);
    }
    qorv::env::SetUser(u"alice", false);
    HANDLE printer = OpenTestPrinter(PRINTER_ACCESS_USE);
    const std::u16string alice = Ini(printer, 1);
    ClosePrinter(printer);
    qorv::env::SetUser(u"bob", false);
    printer = OpenTestPrinter(PRINTER_ACCESS_USE);
    EXPECT_NE(Ini(printer, 1), alice);
    ClosePrinter(printer);
}

TEST_F(SetupRecordsTest, MissingStoredVersionReinitialisesAndStampsTheSection) {
    HANDLE printer = OpenTestPrinter();
    const std::u16string shared = Ini(printer, 0);
    Write(shared, Section() + "DrvInstVersion=8.10\n");
    EXPECT_EQ(SetupUpgradeStoredSettings(printer, nullptr, nullptr, nullptr, nullptr), 1);
    const std::string after = Read(shared);
    EXPECT_NE(after.find("RstVersion=322"), std::string::npos) << after;
    EXPECT_NE(after.find("DrvInstVersion=9.00"), std::string::npos) << after;
    // Same version and driver (in any case): nothing is rebuilt.
    Write(shared, Section() + "RstVersion=322\nDrvInstVersion=9.00\n");
    const auto before = std::filesystem::last_write_time(HostPath(shared));
    EXPECT_EQ(SetupUpgradeStoredSettings(printer, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(std::filesystem::last_write_time(HostPath(shared)), before);
    ClosePrinter(printer);
}

TEST_F(SetupRecordsTest, NewerMinorVersionRefreshesTheLists) {
    HANDLE printer = OpenTestPrinter();
    const std::u16string shared = Ini(printer, 0);
    Write(shared, Section() + "RstVersion=321\nDrvInstVersion=8.10\nPresetRefresh=0\n");
    EXPECT_EQ(SetupUpgradeStoredSettings(printer, nullptr, nullptr, nullptr, nullptr), 1);
    const std::string after = Read(shared);
    // The install keys of a driver update were written and the markers moved on.
    EXPECT_NE(after.find("PresetRefresh=1"), std::string::npos) << after;
    EXPECT_NE(after.find("RstVersion=322"), std::string::npos) << after;
    EXPECT_NE(after.find("DrvInstVersion=9.00"), std::string::npos) << after;
    ClosePrinter(printer);
}

// A module that asks, at a connection's set-up, for the model's entry in the model database.
int AskForTheModelEntry(SettingsContext* ctx, unsigned event, void* data) {
    const int answer = ExtModuleSeam()->notify(ctx, event, data);
    if (event == 49)
        static_cast<DWORD*>(data)[1] = 1;
    return answer;
}

TEST_F(SetupRecordsTest, ReinitialisationRegistersTheModelOnlyWhenAModuleAsks) {
    const std::u16string database = u"C:\\Windows\\System32\\tolvadb.ini";
    HANDLE printer = OpenTestPrinter();
    const std::u16string shared = Ini(printer, 0);
    ModuleSeam asking = *ExtModuleSeam();
    asking.notify = AskForTheModelEntry;
    for (const bool asks : {false, true}) {
        std::filesystem::remove(HostPath(database));
        Write(shared, Section() + "DrvInstVersion=8.10\n"); // no stored version: set up again
        CtxSetModuleSeam(asks ? &asking : ExtModuleSeam());
        {
            const AsAdministrator spooler; // the model database lives in System32
            EXPECT_EQ(SetupUpgradeStoredSettings(printer, nullptr, nullptr, nullptr, nullptr), 1);
        }
        CtxSetModuleSeam(ExtModuleSeam());
        const std::string entry = Read(database);
        EXPECT_EQ(entry.find("ResDll=QK770d64.dll") != std::string::npos, asks) << entry;
    }
    ClosePrinter(printer);
}

TEST_F(SetupRecordsTest, BatchInstructionsAreAppliedOnceAndSecretsNeverStay) {
    const std::u16string batch = u"C:\\Windows\\System32\\QORV.ini";
    Write(batch, "[Office]\nSetUserCode=\nSetUserID=ABCDEFGHI\nSetOwnerID=Owner 1\n"
                 "SetAuthenticationNetworkKey=Secret123\nSetAuthenticationSecureMode=2\n"
                 "SetAuthenticationMode=1\nOther=kept\n");
    qorv::env::SetAdministrator(true);
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(u"Office");
    info.pDriverName = const_cast<LPWSTR>(u"ZOPRA QK7700 QORV");
    info.pPortName = const_cast<LPWSTR>(u"FILE:");
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(printer, nullptr) << GetLastError();
    ClosePrinter(printer);
    const std::string after = Read(batch);
    for (const char* gone :
         {"SetUserCode", "SetUserID", "SetOwnerID", "SetAuthentication", "Secret123"})
        EXPECT_EQ(after.find(gone), std::string::npos) << gone << "\n" << after;
    EXPECT_NE(after.find("Other=kept"), std::string::npos) << after;
    // The values were marked as set, and the printer's first context after the installation
    // has taken them.
    EXPECT_NE(after.find("DrvInstSet=0"), std::string::npos) << after;
    // Without a settings file the installation counts as done for the printer.
    const std::string settings = Read(u"C:\\_qorv\\qorvdrv.ini");
    EXPECT_NE(settings.find("[Office]"), std::string::npos) << settings;
    EXPECT_NE(settings.find("BatchInstallDone=1"), std::string::npos) << settings;
    // The user code was switched off for the printer.
    const std::string users = Read(u"C:\\_qorv\\qorvuser.ini");
    EXPECT_NE(users.find("UserCode=0"), std::string::npos) << users;
    // No file of the machine's spooler state holds the network key in the clear.
    const std::u16string wide = u"Secret123";
    const std::string wideBytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_symlink() || !entry.is_regular_file()) // the driver's modules
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find("Secret123"), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find(wideBytes), std::string::npos) << entry.path();
    }
}

// A batch installation saves the job values it set in printer data and marks "DrvInstSet"; the
// next context of the printer takes them from there once.
class BatchJobValuesTest : public UiContextWorld {};

TEST_F(BatchJobValuesTest, TheNextContextTakesTheValuesOnceTheFlagIsSet) {
    ASSERT_TRUE(ReopenAsAdministrator());
    SettingItem* user = ItemFind(ctx_, Key::rdmUserID);
    ASSERT_NE(user, nullptr);
    ItemSetString(ctx_, user, u"ALICE1");
    ASSERT_TRUE(StoreWriteKeyByDefName(printer_, ctx_, user));
    const AsAdministrator administrator; // the batch INI lives in System32
    WCHAR ini[kPathChars] = {};
    ASSERT_TRUE(SetupBatchIniPathTo(ini));
    struct Case {
        const char* label;
        const WCHAR* flag; // null: no entry
        const char16_t* userId;
    };
    const Case cases[] = {
        {"no flag", nullptr, u""},
        {"flag 0", u"0", u""},
        {"flag 1", u"1", u"ALICE1"},
        {"flag 7", u"7", u"ALICE1"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WritePrivateProfileStringW(printerName.c_str(), u"DrvInstSet", c.flag, ini));
        SettingsContext* ctx = Context();
        ASSERT_TRUE(ctx);
        WCHAR text[64] = {};
        ItemGetString(ctx, ItemFind(ctx, Key::rdmUserID), text);
        EXPECT_EQ(std::u16string(text), c.userId) << c.label;
        // Taken once: the flag is cleared.
        EXPECT_EQ(SetupReadInstSetFlag(ini, printerName.c_str()), 0) << c.label;
    }
}

} // namespace
