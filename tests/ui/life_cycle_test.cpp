// A printer's life cycle as the print server drives it: adding and deleting printers, a user's
// connections, the driver upgrade and the document events, each reaching the interface library
// through the spooler's calls; the rights of the shared settings folder and what runs with the
// spooler's identity.
#include "tests/ui/ui_world.h"

#include "ui64/framework/readiness.h"
#include "ui64/framework/setup_folders.h"

#include "common/base/printer_data.h"
#include "qorv/environment.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Drives adding, connecting, upgrading and deleting through spooler-style calls, then checks which
// driver entry points ran, under whose identity, and what was left in printer data, ini files and
// folder rights. A test first sets up its user, shared printers or files, makes the call, and
// reads the results back through Calls, Read, Security or the recorded processes. Those records
// are shared machine state, so the fixture clears them around a test and some tests clear them
// again midway. The later tests call the setup and path functions directly, without a printer.
constexpr char16_t kDriver[] = u"ZOPRA QK7700 QORV";
constexpr char16_t kConnection[] = u"\\\\PRINTSRV\\Floor2";

class LifeCycleTest : public UiWorld {
  protected:
    // The records are cleared after the base class has set up, so driver calls made there are not
    // counted. The tests compare Calls() with complete lists and depend on this empty start.
    void SetUp() override {
        UiWorld::SetUp();
        qorv::MachineClearDriverCalls();
        qorv::MachineClearProcesses();
        qorv::env::ClearImpersonationLog();
    }
    void TearDown() override {
        qorv::env::Reset();
        qorv::MachineClearDriverCalls();
        qorv::MachineClearProcesses();
        UiWorld::TearDown();
    }
    // Adds a printer of the driver as an administrator; null when the spooler refused.
    HANDLE AddPrinter(const std::u16string& name) {
        // The braces zero the members not set here. pDevMode therefore stays null, and the new
        // printer gets its device mode from the driver. The level 2 passed below must match this
        // structure.
        PRINTER_INFO_2W info{};
        info.pPrinterName = const_cast<LPWSTR>(name.c_str());
        info.pDriverName = const_cast<LPWSTR>(kDriver);
        info.pPortName = const_cast<LPWSTR>(u"FILE:");
        return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    }
    // Flattens a record into name, code and outcome, such as "DrvPrinterEvent 3 ok", so one vector
    // comparison checks order, arguments and success together and a mismatch prints readably.
    static std::vector<std::string> Calls() {
        std::vector<std::string> out;
        for (const qorv::DriverCallRecord& r : qorv::MachineDriverCalls())
            out.push_back(r.call + " " + std::to_string(r.code) + (r.result ? " ok" : " failed"));
        return out;
    }
    // A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
    // search rather than an error here.
    std::string Read(const std::u16string& path) {
        std::ifstream in(HostPath(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Creates missing parent folders and replaces the whole file. To add to an existing file, read
    // it first and write the joined text back.
    void Write(const std::u16string& path, const std::string& bytes) {
        const std::string host = HostPath(path);
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::ofstream(host, std::ios::binary) << bytes;
    }
    // The owner SID and the ACEs {flags, mask, SID bytes} last set on a path.
    struct Ace {
        // The inheritance flags from the ACE header; mask and sid follow them in the binary
        // layout.
        BYTE flags;
        DWORD mask;
        std::vector<BYTE> sid;
    };
    // Parses the self-relative security descriptor by its byte offsets. An owner or DACL offset of
    // zero means that part is absent: the output stays untouched and the result is still true.
    // ACEs are appended, so pass empty vectors.
    static bool Security(const std::u16string& path, std::vector<BYTE>* owner,
                         std::vector<Ace>* aces) {
        DWORD needed = 0;
        const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
        // The first call has no buffer and only fetches the size. Anything below the 20-byte
        // descriptor header is rejected before the offsets at 4 and 16 are read.
        GetFileSecurityW(path.c_str(), what, nullptr, 0, &needed);
        std::vector<BYTE> sd(needed);
        if (needed < 20 || !GetFileSecurityW(path.c_str(), what, sd.data(), needed, &needed))
            return false;
        DWORD ownerAt = 0, daclAt = 0;
        std::memcpy(&ownerAt, &sd[4], 4);
        std::memcpy(&daclAt, &sd[16], 4);
        // A SID takes 8 bytes plus 4 for each subauthority, whose count is its second byte. The
        // Administrators SID has two, so 16 bytes are copied.
        if (ownerAt)
            owner->assign(sd.begin() + ownerAt, sd.begin() + ownerAt + 8 + 4 * sd[ownerAt + 1]);
        if (daclAt) {
            WORD count = 0;
            std::memcpy(&count, &sd[daclAt + 4], 2);
            // The ACL header is 8 bytes long, with the ACE count at offset 4; the first ACE
            // follows it directly.
            size_t at = daclAt + 8;
            for (WORD i = 0; i < count; ++i) {
                WORD size = 0;
                std::memcpy(&size, &sd[at + 2], 2);
                Ace ace{sd[at + 1], 0, {}};
                std::memcpy(&ace.mask, &sd[at + 4], 4);
                ace.sid.assign(sd.begin() + at + 8, sd.begin() + at + size);
                aces->push_back(ace);
                // ACEs differ in length, so the step is the stored size: 8 bytes plus the SID,
                // which gives 20 with one subauthority and 24 with two.
                at += size;
            }
        }
        return true;
    }
};

// Builds the binary form of a SID: revision 1, the subauthority count, a six-byte authority of
// which only the last byte is set, then the subauthorities in little-endian order. For example
// 544, which is 0x220, becomes 20 02 00 00.
std::vector<BYTE> Sid(BYTE authority, std::initializer_list<DWORD> subs) {
    std::vector<BYTE> sid = {1, static_cast<BYTE>(subs.size()), 0, 0, 0, 0, 0, authority};
    for (DWORD s : subs)
        for (int i = 0; i < 4; ++i)
            sid.push_back(static_cast<BYTE>(s >> (8 * i)));
    return sid;
}

TEST_F(LifeCycleTest, AddPrinterTakesTheDriverDefaultThenInitialisesAsTheSpooler) {
    qorv::env::SetAdministrator(true);
    HANDLE printer = AddPrinter(u"Office");
    ASSERT_NE(printer, nullptr) << GetLastError();
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"DrvConvertDevMode 4 ok", "DrvPrinterEvent 3 ok"}));
    // The default device mode came from the driver and the printer's names were recorded.
    std::vector<BYTE> info = PrinterInfo(printer, 2);
    const auto* pi = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    ASSERT_NE(pi->pDevMode, nullptr);
    // These are the driver's private bytes after the 220-byte public DEVMODEW; the upgrade test
    // checks the sum of both.
    EXPECT_EQ(pi->pDevMode->dmDriverExtra, 1016);
    DWORD type = 0, needed = 0;
    WCHAR recorded[64] = {};
    EXPECT_EQ(PrinterDataGet(printer, u"QORVPrinterName", &type, reinterpret_cast<LPBYTE>(recorded),
                             sizeof(recorded), &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(std::u16string(recorded), u"Office");
    ClosePrinter(printer);
    // Both driver calls ran between a revert to the spooler and the return to the caller.
    const std::vector<std::string> identity = qorv::env::ImpersonationLog();
    // Stops the test here if the log is too short, because front() and back() on an empty vector
    // are undefined. Only the ends are compared, so the number of switches in between stays open.
    ASSERT_GE(identity.size(), 2u);
    EXPECT_EQ(identity.front(), "RevertToPrinterSelf");
    EXPECT_EQ(identity.back(), "ImpersonatePrinterClient");
}

TEST_F(LifeCycleTest, PrintServerRefusals) {
    // A plain user may not add a printer; nothing reaches the driver.
    EXPECT_EQ(AddPrinter(u"Office"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    qorv::env::SetAdministrator(true);
    struct Case {
        const char16_t* name;
        DWORD error;
    };
    // The first name is the printer that the test world already has. The other two are refused for
    // their backslashes.
    const Case cases[] = {{u"ZOPRA QK7700 QORV", ERROR_PRINTER_ALREADY_EXISTS},
                          {u"Bad\\Name", ERROR_INVALID_PRINTER_NAME},
                          {u"\\\\srv\\x", ERROR_INVALID_PRINTER_NAME}};
    for (const Case& c : cases) {
        EXPECT_EQ(AddPrinter(c.name), nullptr) << qorv::MachineUtf8(c.name);
        EXPECT_EQ(GetLastError(), c.error) << qorv::MachineUtf8(c.name);
    }
    // Nothing has cleared the records since SetUp, so this covers the plain user's attempt as well
    // as the three bad names.
    EXPECT_TRUE(qorv::MachineDriverCalls().empty());
    // Deleting needs a handle with DELETE access.
    HANDLE used = OpenTestPrinter(PRINTER_ACCESS_USE);
    EXPECT_FALSE(DeletePrinter(used));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ClosePrinter(used);
    // A connection the machine's servers do not offer.
    EXPECT_FALSE(AddPrinterConnectionW(const_cast<LPWSTR>(u"\\\\NOSRV\\none")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(LifeCycleTest, DeletePrinterTellsTheDriverFirst) {
    HANDLE printer = OpenPrinterAsAdministrator(printerName);
    ASSERT_TRUE(DeletePrinter(printer));
    ClosePrinter(printer);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"DrvPrinterEvent 4 ok"}));
    HANDLE again = nullptr;
    EXPECT_FALSE(PrinterOpen(printerName.c_str(), &again, nullptr));
    // The job-control plug-in was told the printer's product, version and language are gone.
    const std::string log = Read(u"C:\\QorvStandIn\\calls.log");
    // The line breaks are part of the search text, so the three notifications must be adjacent and
    // in this order.
    EXPECT_NE(log.find("jc notifyValue 256\njc notifyValue 257\njc notifyValue 258"),
              std::string::npos)
        << log;
}

TEST_F(LifeCycleTest, ConnectionsBelongToTheirUser) {
    std::string error;
    // The server has to offer the printer before a user can connect to it.
    ASSERT_TRUE(qorv::MachineShareServerPrinter(kConnection, kDriver, &error)) << error;
    qorv::env::SetUser(u"alice", false);
    ASSERT_TRUE(AddPrinterConnectionW(const_cast<LPWSTR>(kConnection))) << GetLastError();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"DrvPrinterEvent 1 ok"}));
    HANDLE printer = nullptr;
    ASSERT_TRUE(PrinterOpen(kConnection, &printer, nullptr));
    ClosePrinter(printer);
    // The connection's first initialisation marked its shared section with the driver version.
    const std::string shared = Read(u"C:\\_qorv\\qorvdrv.ini");
    EXPECT_NE(shared.find("DrvInstVersion=9.00"), std::string::npos) << shared;
    // Another user neither sees nor removes it.
    qorv::env::SetUser(u"bob", false);
    EXPECT_FALSE(PrinterOpen(kConnection, &printer, nullptr));
    EXPECT_FALSE(DeletePrinterConnectionW(const_cast<LPWSTR>(kConnection)));
    qorv::env::SetUser(u"alice", false);
    // Drops the record of the add event, so the list below can hold only what the deletion causes.
    qorv::MachineClearDriverCalls();
    ASSERT_TRUE(DeletePrinterConnectionW(const_cast<LPWSTR>(kConnection)));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"DrvPrinterEvent 2 ok"}));
    EXPECT_FALSE(PrinterOpen(kConnection, &printer, nullptr));
    // The job values the connection kept were dropped in the plug-in's order.
    const std::string log = Read(u"C:\\QorvStandIn\\calls.log");
    EXPECT_NE(log.find("jc notifyValue 2\njc notifyValue 3\njc notifyValue 4\njc notifyValue "
                       "5\njc notifyValue 8\njc notifyValue 9\njc notifyValue 10"),
              std::string::npos)
        << log;
}

TEST_F(LifeCycleTest, ServerPrintersWithNonAsciiNamesKeepTheirOwnDriver) {
    // Two names that differ only in a letter outside ASCII are two printers of the server.
    const std::u16string first = u"\\\\PRINTSRV\\B\u00E4m";
    const std::u16string second = u"\\\\PRINTSRV\\B\u00FCm";
    std::string error;
    ASSERT_TRUE(qorv::MachineShareServerPrinter(first, kDriver, &error)) << error;
    // The second printer names a driver that is not installed. If the two names were confused, one
    // of the two connections below would give the wrong result.
    ASSERT_TRUE(qorv::MachineShareServerPrinter(second, u"Not Installed", &error)) << error;
    EXPECT_TRUE(AddPrinterConnectionW(const_cast<LPWSTR>(first.c_str()))) << GetLastError();
    EXPECT_FALSE(AddPrinterConnectionW(const_cast<LPWSTR>(second.c_str())));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
}

TEST_F(LifeCycleTest, ANewDriverVersionRefreshesAConnectionsLists) {
    std::string error;
    ASSERT_TRUE(qorv::MachineShareServerPrinter(kConnection, kDriver, &error)) << error;
    ASSERT_TRUE(AddPrinterConnectionW(const_cast<LPWSTR>(kConnection))) << GetLastError();
    HANDLE printer = nullptr;
    ASSERT_TRUE(PrinterOpen(kConnection, &printer, nullptr));
    // The connection was set up, and first used, by an older driver.
    const std::u16string ini = u"C:\\_qorv\\qorvdrv.ini";
    std::string text = Read(ini);
    auto replaceAll = [&text](const std::string& from, const std::string& to) {
        // The search resumes at the replaced spot, not behind it. The loop therefore ends only if
        // the new text does not contain the old, which holds for both calls below.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
            text.replace(at, from.size(), to);
    };
    replaceAll("DrvInstVersion=9.00", "DrvInstVersion=8.10");
    // Set to 0 so that the 1 found at the end must have been written by the call under test.
    replaceAll("PresetRefresh=1", "PresetRefresh=0");
    std::ofstream(HostPath(ini), std::ios::binary) << text;
    // Must come after the file was rewritten: the text saved above was read earlier and would wipe
    // this key out.
    WritePrivateProfileStringW(kConnection, u"BatchInstallDone", u"1", ini.c_str());
    EXPECT_EQ(SetupEnsurePrinterReady(printer, 1, nullptr, nullptr), 1);
    ClosePrinter(printer);
    const std::string after = Read(ini);
    EXPECT_EQ(after.find("DrvInstVersion=8.10"), std::string::npos) << after;
    // The install keys of a driver update: the favourites are refreshed once more.
    EXPECT_NE(after.find("PresetRefresh=1"), std::string::npos) << after;
}

TEST_F(LifeCycleTest, SharedFolderRightsAreOneInheritedDaclWithoutEveryone) {
    // The file exists before the printer is added, so the test also sees what setting the folder's
    // rights does to existing contents.
    Write(u"C:\\_qorv\\user0001.rsr", "[x]\n");
    qorv::env::SetAdministrator(true);
    HANDLE printer = AddPrinter(u"Office");
    ASSERT_NE(printer, nullptr);
    ClosePrinter(printer);
    std::vector<BYTE> owner;
    std::vector<Ace> aces;
    ASSERT_TRUE(Security(u"C:\\_qorv", &owner, &aces));
    EXPECT_EQ(owner, Sid(5, {32, 544}));
    // SYSTEM and Administrators have full control, and Authenticated Users may modify. The last
    // mask lacks 0xC0040: changing the DACL, taking ownership and deleting children. Flags 3 pass
    // an entry on to both files and subfolders.
    const Ace expected[] = {
        {3, 0x1F01FF, Sid(5, {18})}, {3, 0x1F01FF, Sid(5, {32, 544})}, {3, 0x1301BF, Sid(5, {11})}};
    // The loop indexes up to 2, so a shorter list has to end the test here.
    ASSERT_EQ(aces.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(aces[i].flags, expected[i].flags) << i;
        EXPECT_EQ(aces[i].mask, expected[i].mask) << i;
        EXPECT_EQ(aces[i].sid, expected[i].sid) << i;
    }
    // The files in the folder carry no rights of their own: they inherit the folder's.
    std::vector<BYTE> fileOwner;
    std::vector<Ace> fileAces;
    // Security succeeds even when a descriptor has neither owner nor DACL, so the empty vectors
    // below are a real finding and not a failed read.
    ASSERT_TRUE(Security(u"C:\\_qorv\\user0001.rsr", &fileOwner, &fileAces));
    EXPECT_TRUE(fileOwner.empty());
    EXPECT_TRUE(fileAces.empty());
}

TEST_F(LifeCycleTest, UpgradeRecordsTheDriverFilesThenConvertsTheDevmode) {
    InstallDriverDefault();
    qorv::MachineClearDriverCalls();
    std::string error;
    // The object needs a name: an unnamed temporary would be destroyed before the upgrade starts.
    const AsAdministrator administrator; // who installed the new driver
    ASSERT_TRUE(qorv::MachineUpgradeDriver(printerName, &error)) << error;
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"DrvUpgradePrinter 1 ok", "DrvConvertDevMode 1 ok"}));
    // Relies on the stored value ending in a null character. Data shorter than one character
    // becomes an empty string instead of being read.
    auto text = [&](const std::u16string& name) {
        std::vector<BYTE> data = Data(name);
        return data.size() < 2 ? std::u16string()
                               : std::u16string(reinterpret_cast<const char16_t*>(data.data()));
    };
    EXPECT_EQ(text(u"DriverGRFileName"), u"qorvgr.dll");
    EXPECT_EQ(text(u"DriverIniFileName"), u"qorvdrv.ini");
    EXPECT_FALSE(text(u"SPLUserModePrinterDriver").empty());
    // The 220 bytes of DEVMODEW plus the driver's 1016.
    EXPECT_EQ(StoredDevmode().size(), 1236u);
}

TEST_F(LifeCycleTest, EntryAnswersWithoutWork) {
    HMODULE module = LoadLibraryW(ConfigFile().c_str());
    ASSERT_NE(module, nullptr);
    auto upgrade = reinterpret_cast<DrvUpgradePrinterFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "DrvUpgradePrinter")));
    auto event = reinterpret_cast<DrvPrinterEventFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "DrvPrinterEvent")));
    auto document = reinterpret_cast<DrvDocumentEventFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "DrvDocumentEvent")));
    ASSERT_TRUE(upgrade && event && document);
    DRIVER_UPGRADE_INFO_1W info{const_cast<LPWSTR>(printerName.c_str()), nullptr};
    // Cleared so that the error checked below must come from the refused call.
    SetLastError(0);
    // The structure is valid, but level 2 is not supported; the next call has the right level and
    // no structure.
    EXPECT_FALSE(upgrade(2, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(upgrade(1, nullptr));
    EXPECT_TRUE(event(const_cast<LPWSTR>(printerName.c_str()), 5, 0, 0));
    // Document events by code (low 16 bits): what they answer.
    HANDLE printer = OpenTestPrinter(PRINTER_ACCESS_USE);
    // 0x10006 has 6 in its low 16 bits, so it must answer like plain 6.
    const std::pair<INT, INT> codes[] = {{0, 0},  {1, 1}, {2, 1},      {7, 0},
                                         {13, 1}, {6, 1}, {0x10006, 1}};
    for (const auto& [code, answer] : codes)
        EXPECT_EQ(document(printer, nullptr, code, 0, nullptr, 0, nullptr), answer) << code;
    ClosePrinter(printer);
    // Comes last because the three function pointers lead into this module.
    FreeLibrary(module);
}

TEST_F(LifeCycleTest, ExpandFileProgramsRunAsTheClientInsideTheDriverFolder) {
    const std::u16string driverDir = qorv::MachineDriverFolder() + u"\\";
    std::string ini = Read(driverDir + u"qorvapi.ini");
    // Two of the listed programs may run. The one reached through "..\" lies outside the driver
    // folder and must be skipped; it is created below, so its absence from the records cannot be
    // due to a missing file.
    ini += "\n[Expand File]\nSystemDirfiles=3\nSystemDir1=setup1.exe\nSystemDir2=..\\evil.exe\n"
           "DriverDirfiles=1\nDriverDir1=slow.exe\n";
    Write(driverDir + u"qorvapi.ini", ini);
    Write(driverDir + u"setup1.exe", "x");
    Write(driverDir + u"slow.exe", "x");
    Write(qorv::MachineDriverFolder() + u"\\..\\evil.exe", "x");
    qorv::MachineScriptProcess(u"slow.exe", 0, true);
    SetupSetExpandFileTimeout(10);
    qorv::env::SetAdministrator(true);
    HANDLE printer = AddPrinter(u"Office");
    // Put back before the assertion, which may leave the test early; otherwise the short timeout
    // would carry over to later tests.
    SetupSetExpandFileTimeout(120000);
    ASSERT_NE(printer, nullptr);
    ClosePrinter(printer);
    const std::vector<qorv::ProcessRecord> runs = qorv::MachineProcesses();
    // Each initialisation (the driver default, then the initialise event) runs the two programs.
    ASSERT_FALSE(runs.empty());
    for (const qorv::ProcessRecord& r : runs) {
        // Keeps the part after the last backslash. Without one, rfind gives npos, and adding 1
        // wraps to 0, so the whole name is kept.
        const std::u16string base = r.program.substr(r.program.rfind(u'\\') + 1);
        EXPECT_TRUE(base == u"setup1.exe" || base == u"slow.exe") << qorv::MachineUtf8(r.program);
        EXPECT_FALSE(r.asSpooler) << qorv::MachineUtf8(r.program);
        EXPECT_TRUE(r.hidden);
    }
}

TEST_F(LifeCycleTest, DeletingTheDefaultSharedFolderNeverFollowsALink) {
    Write(u"C:\\_qorv\\qorvdrv.ini", "[x]\n");
    Write(u"C:\\_qorv\\keep.doc", "mine");
    // Has the extension that the shared folder's own files use, so a deletion that went through
    // the link would be likely to take it.
    Write(u"C:\\Data\\precious.rsr", "keep");
    std::string error;
    ASSERT_TRUE(qorv::MachineMakeLink(u"C:\\_qorv\\linked", u"C:\\Data", &error)) << error;
    const DWORD attributes = GetFileAttributesW(u"C:\\_qorv\\linked");
    EXPECT_NE(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_FALSE(SetupRemoveDefaultSharedFolder()); // a foreign file keeps the folder
    EXPECT_FALSE(std::filesystem::exists(HostPath(u"C:\\_qorv\\qorvdrv.ini")));
    EXPECT_TRUE(std::filesystem::exists(HostPath(u"C:\\_qorv\\keep.doc")));
    EXPECT_TRUE(std::filesystem::exists(HostPath(u"C:\\Data\\precious.rsr")));
    // Outside the system drive's folders nothing is deleted.
    EXPECT_FALSE(PathDeleteTree(u"C:\\"));
    // Starts inside the shared folder but climbs back to the root, so comparing the beginning of
    // the path would not be enough to refuse it.
    EXPECT_FALSE(PathDeleteTree(u"C:\\_qorv\\..\\.."));
}

TEST_F(LifeCycleTest, SyncCopyRules) {
    Write(u"C:\\a\\src.rsd", "new");
    Write(u"C:\\a\\old.rsd", "old");
    // A result of 1 means that the target is in place, whether or not bytes were copied; 0 means
    // that nothing was done.
    EXPECT_EQ(PathSyncFileCopy(u"C:\\a\\t1.rsd", u"C:\\a\\src.rsd", 2), 1); // missing target
    EXPECT_EQ(Read(u"C:\\a\\t1.rsd"), "new");
    // Depends on the call before it, which left the target with the source's time.
    EXPECT_EQ(PathSyncFileCopy(u"C:\\a\\t1.rsd", u"C:\\a\\src.rsd", 2), 0);  // same time
    EXPECT_EQ(PathSyncFileCopy(u"C:\\a\\old.rsd", u"C:\\a\\src.rsd", 1), 1); // kept
    EXPECT_EQ(Read(u"C:\\a\\old.rsd"), "old");
    // A missing source and, in the next call, a relative target both give 0.
    EXPECT_EQ(PathSyncFileCopy(u"C:\\a\\x.rsd", u"C:\\a\\none.rsd", 2), 0);
    EXPECT_EQ(PathSyncFileCopy(u"a\\x.rsd", u"C:\\a\\src.rsd", 2), 0);
    // The paths differ only in case and name one file, which counts as in place.
    EXPECT_EQ(PathSyncFileCopy(u"C:\\A\\SRC.rsd", u"C:\\a\\src.rsd", 2), 1);
}

} // namespace
