// The spooler: the two-call size protocol of every level, printer data that persists for
// another process, access recorded and refused, forms, jobs and driver information.
#include "tests/support/test_world.h"

#include "common/base/printer_data.h"
#include "qorv/engine.h"
#include "qorv/environment.h"
#include "qorv/machine.h"
#include "win/windows.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

namespace {

// Runs the Win32 print spooler calls against one printer, "Office", that the fixture installs in a
// machine root of its own. The fixture installs the driver, adds the printer on top of it and
// opens printer_ with full access, and the tests start from there. The spooler's state lies in
// files below that root, so other handles, forked processes and direct edits of the files reach
// the same printer. Many tests therefore write by one way and read back through printer_ by
// another. A test that needs a plain user, another root or a refused right switches to it part of
// the way through.
class SpoolerTest : public TestMachineRoot {
  protected:
    void SetUp() override {
        // The base runs first, as the driver files and the spooler's state below are placed under
        // root.
        TestMachineRoot::SetUp();
        qorv::env::SetAdministrator(true); // the machine's administrator sets the printer up
        qorv::DriverSpec driver;
        driver.name = u"Test Driver";
        driver.sourceDir = root; // data files made below
        driver.moduleDir = root;
        driver.dataFile = u"TEST.QDF";
        driver.driverFile = u"TEST.QDF";
        driver.configFile = u"TEST.QDF";
        driver.helpFile = u"help.chm";
        // Of the names given here, TEST.QDF alone is made on disk. help.chm and notbuilt.dll have
        // no file behind them, and the installation is still expected to succeed and to report
        // them.
        driver.dependentFiles = {u"TEST.QDF", u"notbuilt.dll"};
        // The file has to exist before the driver is installed from this folder; its contents do
        // not matter, so it is left empty.
        std::FILE* f = std::fopen((root + "/TEST.QDF").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        std::string error;
        ASSERT_TRUE(qorv::MachineInstallDriver(driver, &error)) << error;
        qorv::PrinterSetup printer;
        printer.name = u"Office";
        printer.driverName = u"Test Driver";
        printer.comment = u"second floor";
        // A device mode is dmSize bytes followed by dmDriverExtra private ones, hence the 8 bytes
        // added here and named again below. The zero fill leaves dmCopies at 0, by which later
        // tests tell the printer's device mode from a user's.
        printer.devmode.assign(sizeof(DEVMODEW) + 8, 0);
        auto* dm = reinterpret_cast<DEVMODEW*>(printer.devmode.data());
        dm->dmSize = sizeof(DEVMODEW);
        dm->dmDriverExtra = 8;
        dm->dmSpecVersion = DM_SPECVERSION;
        ASSERT_TRUE(qorv::MachineAddPrinter(printer, &error)) << error;
        // Full access is asked for because the tests write data, device modes and names through
        // this handle. The name in capitals also shows that a printer is found without regard to
        // case.
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(PrinterOpen(W("OFFICE"), &printer_, &defaults));
    }
    void TearDown() override {
        // The handle is still null when an ASSERT in SetUp stopped before the open. It is closed
        // before the base takes its turn.
        if (printer_)
            ClosePrinter(printer_);
        TestMachineRoot::TearDown();
    }
    HANDLE printer_ = nullptr;
};

// The size rule is checked three ways per level: no buffer, one byte too few, and the exact size.
// After that come the refused levels and the contents of level 2.
TEST_F(SpoolerTest, EveryLevelAnswersItsSizeFirst) {
    for (DWORD level : {1u, 2u, 4u, 5u, 7u, 8u, 9u}) {
        SCOPED_TRACE(level);
        DWORD needed = 0;
        EXPECT_FALSE(GetPrinterW(printer_, level, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        ASSERT_GT(needed, 0u);
        std::vector<BYTE> buffer(needed);
        DWORD again = 0;
        // One byte short must fail and name the same size again, which catches an answer that is
        // written or counted one byte off.
        EXPECT_FALSE(GetPrinterW(printer_, level, buffer.data(), needed - 1, &again));
        EXPECT_EQ(again, needed);
        EXPECT_TRUE(GetPrinterW(printer_, level, buffer.data(), needed, &again));
    }
    // Levels Windows answers and the stand-in does not carry out, then one Windows does not know.
    DWORD needed = 0;
    for (const auto& [level, error] : {std::pair<DWORD, DWORD>{3, ERROR_CALL_NOT_IMPLEMENTED},
                                       {6, ERROR_CALL_NOT_IMPLEMENTED},
                                       {10, ERROR_INVALID_LEVEL}}) {
        SCOPED_TRACE(level);
        EXPECT_FALSE(GetPrinterW(printer_, level, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), error);
        // The same level is tried for reading and for writing, and both have to give the same
        // error; the zeroed block serves as input whatever structure the level would use.
        BYTE info[64] = {};
        EXPECT_FALSE(SetPrinterW(printer_, level, info, 0));
        EXPECT_EQ(GetLastError(), error);
    }

    // The result is ignored on purpose: this call is expected to fail and is made for the size it
    // leaves in needed.
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterW(printer_, 2, buffer.data(), needed, &needed));
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    EXPECT_EQ(info->pServerName, nullptr);
    EXPECT_EQ(std::u16string(info->pPrinterName), u"Office");
    EXPECT_EQ(std::u16string(info->pDriverName), u"Test Driver");
    EXPECT_EQ(std::u16string(info->pComment), u"second floor");
    EXPECT_EQ(info->Attributes & PRINTER_ATTRIBUTE_LOCAL, PRINTER_ATTRIBUTE_LOCAL);
    ASSERT_NE(info->pDevMode, nullptr);
    EXPECT_EQ(info->pDevMode->dmDriverExtra, 8);
    // Everything the answer points at lies inside the caller's buffer.
    for (const void* p :
         {static_cast<const void*>(info->pPrinterName), static_cast<const void*>(info->pDevMode)})
        EXPECT_TRUE(p >= buffer.data() && p < buffer.data() + buffer.size());
}

// Follows one value through its life: written, asked for with too small a buffer, read by another
// process, and deleted.
TEST_F(SpoolerTest, PrinterDataSizesAndPersistsForAnotherProcess) {
    const BYTE value[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(PrinterDataSet(printer_, u"LockData", REG_BINARY, value, 5), ERROR_SUCCESS);
    DWORD type = 0, needed = 0;
    BYTE small[2];
    // The value has 5 bytes and the buffer 2, so the call reports more data and the full size. The
    // name is written in another case than it was stored under.
    EXPECT_EQ(PrinterDataGet(printer_, u"lockdata", &type, small, 2, &needed), ERROR_MORE_DATA);
    EXPECT_EQ(needed, 5u);
    // A name that does not exist is reported as missing, although the buffer is as small as
    // before.
    EXPECT_EQ(PrinterDataGet(printer_, u"Missing", &type, small, 2, &needed), ERROR_FILE_NOT_FOUND);

    // A second process reads the value, writes its own, and the first sees it.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child opens a handle of its own instead of using the inherited one, and gathers its
    // checks in ok, because an EXPECT that fails in the child would not reach the parent's test
    // result.
    if (child == 0) {
        HANDLE h = nullptr;
        BYTE got[8] = {};
        DWORD t = 0, n = 0;
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        bool ok = PrinterOpen(W("Office"), &h, &all) &&
                  PrinterDataGet(h, u"LockData", &t, got, sizeof got, &n) == ERROR_SUCCESS &&
                  n == 5 && std::memcmp(got, value, 5) == 0 && t == REG_BINARY;
        DWORD flag = 7;
        ok = ok && SetPrinterDataExW(h, u"DsSpooler", u"fromChild", REG_DWORD,
                                     reinterpret_cast<BYTE*>(&flag), 4) == ERROR_SUCCESS;
        // Leaves without returning into the test body, which would run the fixture's teardown a
        // second time on the root the parent still uses. The exit status carries the result.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    // Waiting comes before the read below, so the child's write is finished by then. The exit
    // status means something only after WIFEXITED has confirmed a normal end.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    DWORD flag = 0;
    EXPECT_EQ(GetPrinterDataExW(printer_, u"DsSpooler", u"FromChild", &type,
                                reinterpret_cast<BYTE*>(&flag), 4, &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(flag, 7u);
    // The spooler's own published name is there too.
    WCHAR name[64];
    EXPECT_EQ(GetPrinterDataExW(printer_, u"DsSpooler", u"printerName", &type,
                                reinterpret_cast<BYTE*>(name), sizeof name, &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Office");
    EXPECT_EQ(PrinterDataDelete(printer_, u"LockData"), ERROR_SUCCESS);
    // The second delete of the same name finds nothing, which shows that the first one took the
    // value away.
    EXPECT_EQ(PrinterDataDelete(printer_, u"LockData"), ERROR_FILE_NOT_FOUND);
}

// A write that leaves the printer's state as it is does not rewrite its file (nor tell other
// processes of a change); one that changes it does.
TEST_F(SpoolerTest, WritesThatChangeNothingLeaveTheStateFileAlone) {
    const BYTE value[] = {1, 2, 3};
    const BYTE other[] = {1, 2, 4};
    ASSERT_EQ(PrinterDataSet(printer_, u"Kept", REG_BINARY, value, 3), ERROR_SUCCESS);
    // The state file is named after the printer in capital letters.
    const std::string file = root + "/state/spooler/printers/OFFICE.ini";
    struct Case {
        const char* name;
        const char16_t* valueName;
        DWORD type;
        const BYTE* bytes;
        bool rewritten;
    } cases[] = {
        {"same value", u"Kept", REG_BINARY, value, false},
        {"same value, name of another case", u"KEPT", REG_BINARY, value, false},
        {"same bytes of another type", u"Kept", REG_NONE, value, true},
        {"other value", u"Kept", REG_BINARY, other, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the starting value back before the file is looked at, so a case is measured against
        // {1, 2, 3} as REG_BINARY whatever the case before it wrote.
        ASSERT_EQ(PrinterDataSet(printer_, u"Kept", REG_BINARY, value, 3), ERROR_SUCCESS);
        struct stat was {};
        ASSERT_EQ(::stat(file.c_str(), &was), 0);
        EXPECT_EQ(PrinterDataSet(printer_, c.valueName, c.type, c.bytes, 3), ERROR_SUCCESS);
        struct stat now {};
        ASSERT_EQ(::stat(file.c_str(), &now), 0);
        // A rewrite is recognised by the inode: the state is expected to go into a new file that
        // takes the old one's place, so the number changes. {1, 2, 4} or the type REG_NONE changes
        // it, while the name in another case does not.
        EXPECT_EQ(now.st_ino != was.st_ino, c.rewritten);
    }
    // The device mode the printer holds, set again.
    DWORD needed = 0;
    GetPrinterW(printer_, 8, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(printer_, 8, info.data(), needed, &needed));
    struct stat was {};
    ASSERT_EQ(::stat(file.c_str(), &was), 0);
    // The block goes back exactly as it was read; its device mode pointer leads into the same
    // vector, which must therefore still be alive here.
    ASSERT_TRUE(SetPrinterW(printer_, 8, info.data(), 0));
    struct stat now {};
    ASSERT_EQ(::stat(file.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, was.st_ino);
}

TEST_F(SpoolerTest, OpensAreRecordedAndRefusalsHonoured) {
    // The open made by the fixture is in the record too; without clearing it the count below would
    // be 4 instead of 3.
    qorv::MachineClearPrinterOpens();
    std::string error;
    // The refused right is one part of PRINTER_ALL_ACCESS, so asking for everything fails, while
    // the open without defaults asks for use alone and goes through.
    ASSERT_TRUE(qorv::MachineSetPrinterRefusedAccess(u"Office", PRINTER_ACCESS_ADMINISTER, &error));
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_FALSE(PrinterOpen(W("Office"), &h, &all));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(PrinterOpen(W("Office"), &h, nullptr));
    ClosePrinter(h);
    EXPECT_FALSE(PrinterOpen(W("Nowhere"), &h, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    // One entry per attempt, in order: refused for lack of access, granted, and refused because
    // the name is unknown. An open without defaults is recorded as asking for PRINTER_ACCESS_USE.
    auto opens = qorv::MachinePrinterOpens();
    ASSERT_EQ(opens.size(), 3u);
    EXPECT_EQ(opens[0].access, PRINTER_ALL_ACCESS);
    EXPECT_FALSE(opens[0].granted);
    EXPECT_EQ(opens[1].access, PRINTER_ACCESS_USE);
    EXPECT_TRUE(opens[1].granted);
    EXPECT_FALSE(opens[2].granted);
    EXPECT_FALSE(ClosePrinter(h)); // already closed
}

// A handle closed right after its thread asked it is refused at the next question, of every
// kind; another handle of the printer still answers.
TEST_F(SpoolerTest, AClosedHandleIsRefusedAtItsNextQuestion) {
    HANDLE h = nullptr, other = nullptr;
    ASSERT_TRUE(PrinterOpen(W("Office"), &h, nullptr));
    ASSERT_TRUE(PrinterOpen(W("Office"), &other, nullptr));
    // This question comes before the close on purpose: an answer the thread may have kept for the
    // handle must not outlive it.
    ASSERT_FALSE(PrinterInfo(h, 2).empty());
    ASSERT_TRUE(ClosePrinter(h));
    // Large enough that a refusal below cannot be about the buffer's size.
    BYTE buffer[4096];
    DWORD needed = 0, type = 0;
    SetLastError(0);
    EXPECT_FALSE(GetPrinterW(h, 2, buffer, sizeof buffer, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // The data calls return their error as the result, whereas GetPrinterW returns FALSE and
    // leaves it in the last error.
    EXPECT_EQ(PrinterDataGet(h, u"Note", &type, buffer, sizeof buffer, &needed),
              static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ClosePrinter(h));
    EXPECT_FALSE(PrinterInfo(other, 2).empty());
    ClosePrinter(other);
}

// Objects that outlive a thread's own spooler state (at a thread's or the process's end) may
// still close printers it asked about: the close succeeds and the handle is refused after it.
TEST_F(SpoolerTest, APrinterIsClosedAfterItsThreadsOwnStateIsGone) {
    HANDLE h = nullptr;
    ASSERT_TRUE(PrinterOpen(W("Office"), &h, nullptr));
    BOOL closed = FALSE;
    // The thread is joined at once, and thread_local objects are destroyed before the join
    // returns. The destructor's result is therefore in closed when it is read below.
    std::thread([&] {
        // Made before the thread asks anything, so it is destroyed after what the asking made.
        struct Closer {
            HANDLE printer = nullptr;
            BOOL* closed = nullptr;
            ~Closer() {
                if (printer)
                    *closed = ClosePrinter(printer);
            }
        };
        thread_local Closer closer;
        closer.closed = &closed;
        EXPECT_FALSE(PrinterInfo(h, 2).empty());
        // Set after the question has been answered, so the destructor closes the handle at the end
        // of the thread and not before the thread has state of its own.
        closer.printer = h;
    }).join();
    EXPECT_TRUE(closed);
    BYTE buffer[64];
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(h, 2, buffer, sizeof buffer, &needed));
}

// As the default security of a printer grants them: everyone prints, only administrators (and
// the spooler) change the printer or its data.
TEST_F(SpoolerTest, APlainUserMayPrintButNotChangeThePrinter) {
    // Replaces the administrator the fixture set, so the opens below are judged by a plain user's
    // rights.
    qorv::env::SetUser(u"alice", false);
    HANDLE h = nullptr;
    struct Case {
        const char* name;
        const WCHAR* printer;
        DWORD asked;
        bool granted;
    } const cases[] = {
        {"every right", u"Office", PRINTER_ALL_ACCESS, false},
        {"administer", u"Office", PRINTER_ACCESS_ADMINISTER, false},
        {"generic all", u"Office", GENERIC_ALL, false},
        {"delete", u"Office", DELETE, false},
        {"print", u"Office", PRINTER_ACCESS_USE, true},
        {"read", u"Office", PRINTER_READ, true},
        {"generic read", u"Office", GENERIC_READ, true},
        {"the most allowed", u"Office", MAXIMUM_ALLOWED, true},
        {"server, every right", nullptr, SERVER_ALL_ACCESS, false},
        {"server, enumerate", nullptr, SERVER_ACCESS_ENUMERATE, true},
    };
    // A null printer name opens the print server itself, which has its own set of rights.
    // MAXIMUM_ALLOWED asks for whatever the user may have, so it succeeds where the full set is
    // refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, c.asked};
        SetLastError(0);
        EXPECT_EQ(PrinterOpen(c.printer, &h, &defaults) != FALSE, c.granted);
        if (c.granted)
            ClosePrinter(h);
        else
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }

    // The handle opens, but it carries a plain user's rights, and the changes tried through it are
    // refused one after the other.
    PRINTER_DEFAULTSW most{nullptr, nullptr, MAXIMUM_ALLOWED};
    ASSERT_TRUE(PrinterOpen(W("Office"), &h, &most));
    const DWORD value = 1;
    EXPECT_EQ(PrinterDataSet(h, u"Marker", REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                             sizeof value),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(PrinterDataDelete(h, u"Marker"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    DWORD type = 0, needed = 0;
    // Missing rather than too large for the buffer: the refused write above left nothing behind.
    EXPECT_EQ(PrinterDataGet(h, u"Marker", &type, nullptr, 0, &needed), ERROR_FILE_NOT_FOUND);
    // Level 0 carries a command instead of a structure, here a pause, and needs the right to
    // administer the printer.
    EXPECT_FALSE(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_PAUSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The user's own device mode is hers to set; the printer's default is not.
    std::vector<BYTE> mode(sizeof(DEVMODEW), 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(mode.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmSpecVersion = DM_SPECVERSION;
    // Levels 8 and 9 have the same layout, a single device mode pointer, so one structure serves
    // both calls and the level alone decides whose device mode is set.
    PRINTER_INFO_8W info{dm};
    EXPECT_FALSE(SetPrinterW(h, 8, reinterpret_cast<LPBYTE>(&info), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&info), 0));
    EXPECT_FALSE(DeletePrinter(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ClosePrinter(h);
}

// Level 2 with a new name renames the printer, as Windows does: its state (printer data, device
// modes) follows, the old name is free, handles go on under the new name; a taken or invalid
// name is refused and a plain user may not rename.
TEST_F(SpoolerTest, LevelTwoWithANewNameRenamesThePrinter) {
    // Written under the old name and read back under the new one, to show that printer data moves
    // along with the rename.
    const DWORD value = 7;
    ASSERT_EQ(PrinterDataSet(printer_, u"Marker", REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                             sizeof value),
              static_cast<DWORD>(ERROR_SUCCESS));
    // Changes the name pointer alone in a fresh level 2 answer, so the other fields go back as
    // they were. The new name is a copy held by the lambda, which keeps the pointer valid until
    // SetPrinterW has returned.
    auto rename = [&](HANDLE h, std::u16string to) {
        std::vector<BYTE> info = PrinterInfo(h, 2);
        if (info.empty())
            return false;
        reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPrinterName = to.data();
        return SetPrinterW(h, 2, info.data(), 0) != FALSE;
    };
    // Returns a copy, because the text lies in a buffer that ends with the lambda; an empty string
    // means there was no answer.
    auto nameOf = [&](HANDLE h) {
        std::vector<BYTE> info = PrinterInfo(h, 2);
        return info.empty()
                   ? std::u16string()
                   : std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPrinterName);
    };
    HANDLE other = nullptr;
    ASSERT_TRUE(PrinterOpen(W("Office"), &other, nullptr));
    ASSERT_TRUE(rename(printer_, u"Lobby"));
    EXPECT_EQ(nameOf(printer_), u"Lobby");
    EXPECT_EQ(nameOf(other), u"Lobby"); // another handle on the printer follows it
    ClosePrinter(other);
    HANDLE h = nullptr;
    SetLastError(0);
    EXPECT_FALSE(PrinterOpen(W("Office"), &h, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    ASSERT_TRUE(PrinterOpen(W("Lobby"), &h, nullptr));
    DWORD type = 0, read = 0, needed = 0;
    EXPECT_EQ(
        PrinterDataGet(h, u"Marker", &type, reinterpret_cast<BYTE*>(&read), sizeof read, &needed),
        static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(read, value);
    ClosePrinter(h);

    // A second printer is needed so that there is a taken name to run into.
    qorv::PrinterSetup second;
    second.name = u"Hall";
    second.driverName = u"Test Driver";
    std::string error;
    ASSERT_TRUE(qorv::MachineAddPrinter(second, &error)) << error;
    // "HALL" clashes with "Hall" because names are compared without regard to case. The error code
    // is checked as well, so a rename that fails for another reason does not pass.
    const struct {
        const char16_t* name;
        DWORD error;
    } refused[] = {{u"Hall", ERROR_PRINTER_ALREADY_EXISTS},
                   {u"HALL", ERROR_PRINTER_ALREADY_EXISTS},
                   {u"a,b", ERROR_INVALID_PRINTER_NAME},
                   {u"", ERROR_INVALID_PRINTER_NAME}};
    for (const auto& r : refused) {
        SetLastError(0);
        EXPECT_FALSE(rename(printer_, r.name));
        EXPECT_EQ(GetLastError(), r.error);
    }
    // The printer's own name in other letters must not count as taken, although the same
    // comparison refuses "HALL" for this printer.
    EXPECT_TRUE(rename(printer_, u"LOBBY")); // another letter case only
    EXPECT_EQ(nameOf(printer_), u"LOBBY");
    qorv::env::SetUser(u"alice", false);
    // A plain user can open the printer for use, so the refusal has to come from the rename and
    // not from the open.
    ASSERT_TRUE(PrinterOpen(W("Lobby"), &h, nullptr));
    SetLastError(0);
    EXPECT_FALSE(rename(h, u"Mine"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ClosePrinter(h);
}

// Levels 8 and 9 hold separate device modes, the printer's and the user's, and level 2 shows the
// user's when there is one. The number of copies serves as the mark: 3 for the user's, 0 for the
// one from the fixture.
TEST_F(SpoolerTest, SetPrinterKeepsDevicModesPerLevel) {
    std::vector<BYTE> mode(sizeof(DEVMODEW), 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(mode.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmCopies = 3;
    PRINTER_INFO_9W user{dm};
    ASSERT_TRUE(SetPrinterW(printer_, 9, reinterpret_cast<BYTE*>(&user), 0));
    // Gives -1 when there is no answer at all, and 0 for a missing device mode as well as for one
    // with no copies set. Levels 8 and 9 can share a cast because both consist of the one pointer.
    auto copiesAt = [&](DWORD level) {
        std::vector<BYTE> buffer = PrinterInfo(printer_, level);
        if (buffer.empty())
            return -1;
        const DEVMODEW* got = level == 2
                                  ? reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pDevMode
                                  : reinterpret_cast<PRINTER_INFO_8W*>(buffer.data())->pDevMode;
        return got ? static_cast<int>(got->dmCopies) : 0;
    };
    EXPECT_EQ(copiesAt(9), 3);
    EXPECT_EQ(copiesAt(2), 3); // the user's own device mode wins
    EXPECT_EQ(copiesAt(8), 0); // the printer's stays
    // A null device mode at level 9 takes the user's own setting away again.
    PRINTER_INFO_9W none{nullptr};
    ASSERT_TRUE(SetPrinterW(printer_, 9, reinterpret_cast<BYTE*>(&none), 0));
    EXPECT_EQ(copiesAt(9), 0);
    // Publishing is requested through level 7 but checked through the attributes of level 4, so
    // the change has to reach the printer's shared state.
    PRINTER_INFO_7W publish{nullptr, DSPRINT_UPDATE};
    ASSERT_TRUE(SetPrinterW(printer_, 7, reinterpret_cast<BYTE*>(&publish), 0));
    std::vector<BYTE> buffer = PrinterInfo(printer_, 4);
    ASSERT_FALSE(buffer.empty());
    EXPECT_TRUE(reinterpret_cast<PRINTER_INFO_4W*>(buffer.data())->Attributes &
                PRINTER_ATTRIBUTE_PUBLISHED);
}

// The level-2 answer follows every change of the printer's state: a change through the
// spooler, the state file replaced from outside (as another process writes it) and another
// user's own device mode; answers into different buffers point into their own buffer.
TEST_F(SpoolerTest, LevelTwoAnswersFollowTheStateAndTheUser) {
    // The pointer returned leads into the caller's vector and holds until that vector is filled
    // again. This is why two vectors are used while two answers are compared.
    auto answer = [&](std::vector<BYTE>* buffer) {
        *buffer = PrinterInfo(printer_, 2);
        return buffer->empty() ? nullptr : reinterpret_cast<PRINTER_INFO_2W*>(buffer->data());
    };
    std::vector<BYTE> first, second;
    const PRINTER_INFO_2W* a = answer(&first);
    const PRINTER_INFO_2W* b = answer(&second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(std::u16string(b->pComment), u"second floor");
    for (const void* p :
         {static_cast<const void*>(b->pPrinterName), static_cast<const void*>(b->pComment),
          static_cast<const void*>(b->pDevMode)})
        EXPECT_TRUE(p >= second.data() && p < second.data() + second.size());
    EXPECT_EQ(std::u16string(a->pPrinterName), u"Office"); // the first answer still holds

    // Copies the structure but not the texts: its other pointers still lead into second, which
    // must not be refilled before SetPrinterW has read them.
    PRINTER_INFO_2W changed = *b;
    std::u16string comment = u"third floor";
    changed.pComment = comment.data();
    ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<BYTE*>(&changed), 0));
    ASSERT_TRUE(answer(&first));
    EXPECT_EQ(std::u16string(answer(&first)->pComment), u"third floor");

    // The state file written from outside: replaced, written over in place (the same file),
    // and after the whole folder was removed and made again. The spooler is told of each edit
    // through its change count; where that count's file cannot be mapped (here a folder stands
    // in its place), each answer looks at the state file and needs no telling.
    const std::string file = root + "/state/spooler/printers/OFFICE.ini";
    const std::string folder = root + "/state/spooler/printers";
    // Returns false when the old text is not in the file. A step thus also proves that the step
    // before it really reached the file.
    auto edit = [&](const std::string& from, const std::string& to, bool told) {
        std::string text;
        {
            std::ifstream in(file, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const size_t at = text.find(from);
        if (at == std::string::npos)
            return false;
        text.replace(at, from.size(), to);
        // The new text chooses the way of writing. "roof" and "shed" are written beside the file
        // and renamed over it, so the path leads to a different file afterwards.
        if (to == "roof" || to == "shed") {
            std::ofstream(file + ".new", std::ios::binary) << text;
            std::filesystem::rename(file + ".new", file);
        } else {
            // "attic" and "tower" take the folder away first, so both the folder and the file in
            // it are new ones. The contents were read into text beforehand and survive the
            // removal.
            if (to == "attic" || to == "tower") {
                std::filesystem::remove_all(folder);
                std::filesystem::create_directory(folder);
            }
            // "cellar" and "basement" get here without the removal: the existing file is cut to
            // nothing and filled again, so it remains the same file with other contents.
            std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        }
        if (told)
            qorv::MachinePrinterFilesEdited();
        return true;
    };
    // steps[0] is the text already in place and the three after it are written in turn. The second
    // mode begins with "attic", where the first one ends, so the two have to run in this order.
    struct Mode {
        bool counted;
        const char* steps[4];
    };
    for (const Mode& mode : {Mode{true, {"third floor", "roof", "cellar", "attic"}},
                             Mode{false, {"attic", "shed", "basement", "tower"}}}) {
        if (!mode.counted) {
            const std::string count = root + "/state/spooler/changes";
            std::filesystem::remove(count);
            // With a folder at this path the change count cannot be opened as a file, which brings
            // about the uncounted mode. The machine root is then set again so that this is
            // noticed.
            std::filesystem::create_directory(count);
            std::string error;
            ASSERT_TRUE(qorv::MachineUseRoot(root, &error)) << error; // looked for anew
        }
        // Starts at 1 because a step replaces its predecessor: in the first mode "third floor"
        // becomes "roof", then "cellar", then "attic".
        for (int i = 1; i < 4; ++i) {
            ASSERT_TRUE(edit(mode.steps[i - 1], mode.steps[i], mode.counted)) << mode.steps[i];
            // Asked twice per step, here and in the next line, so both the answer right after the
            // edit and the one following it have to show the new text.
            ASSERT_TRUE(answer(&first)) << mode.steps[i];
            EXPECT_EQ(qorv::MachineUtf8(answer(&first)->pComment), mode.steps[i]);
        }
    }

    std::vector<BYTE> mode(sizeof(DEVMODEW), 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(mode.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmCopies = 7;
    PRINTER_INFO_9W own{dm};
    ASSERT_TRUE(SetPrinterW(printer_, 9, reinterpret_cast<BYTE*>(&own), 0));
    ASSERT_TRUE(answer(&first));
    EXPECT_EQ(answer(&first)->pDevMode->dmCopies, 7);
    // The printer itself is unchanged here and only the user is another one, so an answer kept for
    // the handle has to be tied to the user as well.
    qorv::env::SetUser(u"Other", false);
    ASSERT_TRUE(answer(&first));
    EXPECT_EQ(answer(&first)->pDevMode->dmCopies, 0); // the printer's, not the first user's
    qorv::env::Reset();
}

// One handle's answer asked into buffers in turn (two on the stack of one caller, a heap block,
// the first again, the three in changing turns, then one too small): every answer's pointers lie in
// its own buffer and name the printer's texts, and an answer asked before is left as it was.
TEST_F(SpoolerTest, LevelTwoAnswersPointIntoTheBufferTheyAreAskedInto) {
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    ASSERT_GT(needed, sizeof(PRINTER_INFO_2W));
    // Much larger than the answer. The check below still wants the texts within the first needed
    // bytes, so the answer must not be spread to the end of a larger buffer.
    alignas(8) BYTE first[8192], second[8192];
    std::vector<BYTE> heap(needed);
    auto check = [&](BYTE* buffer, DWORD size, const char* which) {
        // Overwrites what an earlier answer left in this buffer; without it old but correct texts
        // could pass for a new answer.
        std::memset(buffer, 0xCD, size);
        DWORD got = 0;
        // An ASSERT may stand in this lambda because it returns nothing. A failure leaves the
        // lambda alone, and the calls after it still run.
        ASSERT_TRUE(GetPrinterW(printer_, 2, buffer, size, &got)) << which;
        EXPECT_EQ(got, needed) << which;
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer);
        for (const void* p :
             {static_cast<const void*>(info->pPrinterName),
              static_cast<const void*>(info->pShareName),
              static_cast<const void*>(info->pDriverName), static_cast<const void*>(info->pComment),
              static_cast<const void*>(info->pDevMode)})
            EXPECT_TRUE(p >= buffer + sizeof(PRINTER_INFO_2W) && p < buffer + needed) << which;
        EXPECT_EQ(std::u16string(info->pPrinterName), u"Office") << which;
        EXPECT_EQ(std::u16string(info->pDriverName), u"Test Driver") << which;
        EXPECT_EQ(std::u16string(info->pComment), u"second floor") << which;
        EXPECT_EQ(info->pDevMode->dmDriverExtra, 8) << which;
    };
    check(first, sizeof first, "first");
    check(second, sizeof second, "second");
    check(heap.data(), needed, "heap");
    check(first, sizeof first, "first again");
    check(first, sizeof first, "first once more");
    // Two buffers asked into by turns, then a third, then each of the three again.
    for (const char* which : {"second", "first", "second", "heap", "first", "heap", "second"}) {
        // The first letter picks the buffer: f for first, s for second, and anything else for the
        // heap block. The turns make the same buffer come back after one or two others, so an
        // answer prepared for one address must not be reused unchanged at another.
        BYTE* buffer = which[0] == 'f' ? first : which[0] == 's' ? second : heap.data();
        // The heap block holds exactly needed bytes, while the two stack buffers have the same
        // size, so sizeof first serves for both.
        check(buffer, buffer == heap.data() ? needed : DWORD{sizeof first}, which);
    }
    const auto* kept = reinterpret_cast<const PRINTER_INFO_2W*>(second);
    EXPECT_EQ(std::u16string(kept->pComment), u"second floor");
    EXPECT_TRUE(reinterpret_cast<const BYTE*>(kept->pComment) > second &&
                reinterpret_cast<const BYTE*>(kept->pComment) < second + needed);

    // Filled with a known byte, so the comparison below can show whether the failing call touched
    // the buffer.
    std::vector<BYTE> small(needed - 1, 0xCD);
    DWORD got = 0;
    EXPECT_FALSE(GetPrinterW(printer_, 2, small.data(), needed - 1, &got));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(got, needed);
    EXPECT_EQ(small, std::vector<BYTE>(needed - 1, 0xCD)); // nothing written
    check(second, sizeof second, "second again");
}

// An answer kept by one handle gives way to a change made through another handle, by another
// process, or by the machine's own set-up calls, at the very next question.
TEST_F(SpoolerTest, LevelTwoAnswersSeeEveryWriterAtTheNextQuestion) {
    // "(none)" stands for a question that got no answer, which the end of the test expects once
    // the printer is gone.
    auto comment = [&] {
        std::vector<BYTE> buffer = PrinterInfo(printer_, 2);
        return buffer.empty()
                   ? std::string("(none)")
                   : qorv::MachineUtf8(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pComment);
    };
    // Reads level 2 through the same handle and changes the comment pointer alone. buffer and copy
    // both have to live until SetPrinterW returns, since info points into them.
    auto setComment = [](HANDLE h, const std::u16string& text) {
        std::vector<BYTE> buffer = PrinterInfo(h, 2);
        if (buffer.empty())
            return false;
        PRINTER_INFO_2W info = *reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
        std::u16string copy = text;
        info.pComment = copy.data();
        return SetPrinterW(h, 2, reinterpret_cast<BYTE*>(&info), 0) != FALSE;
    };
    auto throughOtherHandle = [&](const std::u16string& text) {
        HANDLE other = nullptr;
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (!PrinterOpen(W("Office"), &other, &all))
            return false;
        const bool ok = setComment(other, text);
        ClosePrinter(other);
        return ok;
    };
    // The child has a copy of this process's memory, so what it changes there stays unseen here;
    // the parent can learn of the new comment only through the shared files. A failed fork gives
    // -1 and counts as a failed write.
    auto throughOtherProcess = [&](const std::u16string& text) {
        const pid_t child = fork();
        if (child == 0)
            _exit(throughOtherHandle(text) ? 0 : 1);
        int status = 0;
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    };
    // The printer is deleted and made again rather than changed. printer_ stays open meanwhile and
    // is expected to answer for the new printer of the same name.
    auto throughTheMachine = [&](const std::u16string& text) {
        std::string error;
        qorv::PrinterSetup spec;
        spec.name = u"Office";
        spec.driverName = u"Test Driver";
        spec.comment = text;
        return qorv::MachineDeletePrinter(u"Office", &error) &&
               qorv::MachineAddPrinter(spec, &error);
    };
    struct Case {
        const char* comment;
        std::function<bool(const std::u16string&)> write;
    };
    // The other process writes a second time after the machine's calls, so its change also has to
    // be noticed on a printer that has just been made anew.
    const Case cases[] = {{"hall", throughOtherHandle},
                          {"porch", throughOtherProcess},
                          {"garage", throughTheMachine},
                          {"loft", throughOtherProcess}};
    ASSERT_EQ(comment(), "second floor");
    for (const Case& c : cases) {
        // Two questions without a write between them, so that the second may be answered from what
        // was kept; the write that follows must put an end to that.
        ASSERT_EQ(comment(), comment()); // the kept answer
        ASSERT_TRUE(c.write(qorv::MachineUtf16(c.comment))) << c.comment;
        EXPECT_EQ(comment(), c.comment);
    }
    std::string error;
    ASSERT_TRUE(qorv::MachineDeletePrinter(u"Office", &error)) << error;
    EXPECT_EQ(comment(), "(none)");
}

// Threads asking one handle for level 2 while another thread keeps changing the printer: every
// answer is whole and names one of the comments written (the sanitizer checks every copy), and
// the handle's next answer gives the last one.
TEST_F(SpoolerTest, LevelTwoAnswersOfOneHandleHoldUnderConcurrentChanges) {
    const std::u16string comments[] = {u"second floor", u"north wing", u"annex"};
    // Set once the last change is written. The askers keep running until then, so their questions
    // overlap the changes.
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    // A null text counts as unknown and is tested before it is compared. The list holds the
    // comment from the fixture too, which the askers see before the first change.
    auto known = [&](const WCHAR* text) {
        for (const std::u16string& c : comments)
            if (text && c == text)
                return true;
        return false;
    };
    std::vector<std::thread> askers;
    for (int t = 0; t < 3; ++t) {
        askers.emplace_back([&] {
            // One call into a buffer large enough for every answer: the size of two calls may
            // change in between.
            std::vector<BYTE> buffer(8192);
            while (!done.load()) {
                DWORD needed = 0;
                const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
                // The parts are tested in order, and a failure stops the chain: the pointers in
                // info are followed only after the call succeeded and, for the name, after the
                // null test.
                if (!GetPrinterW(printer_, 2, buffer.data(), 8192, &needed) ||
                    !known(info->pComment) || !info->pPrinterName ||
                    std::u16string(info->pPrinterName) != u"Office")
                    ++wrong;
            }
        });
    }
    HANDLE other = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(PrinterOpen(W("Office"), &other, &all));
    // The comments take turns by round % 3. Round 0 writes the text that is already there, and
    // round 29, the last, writes comments[2], "annex".
    for (int round = 0; round < 30; ++round) {
        std::vector<BYTE> buffer = PrinterInfo(other, 2);
        ASSERT_FALSE(buffer.empty());
        PRINTER_INFO_2W info = *reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
        std::u16string comment = comments[round % 3];
        info.pComment = comment.data();
        ASSERT_TRUE(SetPrinterW(other, 2, reinterpret_cast<BYTE*>(&info), 0));
    }
    ClosePrinter(other);
    // The flag goes up after the last change, and the threads are joined before wrong is read, so
    // the count is final and the last question runs alone.
    done = true;
    for (std::thread& asker : askers)
        asker.join();
    EXPECT_EQ(wrong.load(), 0);
    std::vector<BYTE> last = PrinterInfo(printer_, 2);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(last.data())->pComment),
              comments[29 % 3]);
}

// Answers follow the machine root they are asked under: a change made under a second root is
// seen at the next question there, and one made under the first root again after it is used
// anew, though each root's change count may stand where the other's stood.
TEST_F(SpoolerTest, LevelTwoAnswersFollowTheRootTheyAreAskedUnder) {
    auto comment = [](HANDLE h) {
        std::vector<BYTE> buffer = PrinterInfo(h, 2);
        return buffer.empty()
                   ? std::string("(none)")
                   : qorv::MachineUtf8(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pComment);
    };
    // Opens a handle by name for the one change, so it works on the "Office" of whichever root is
    // in use at the time.
    auto setComment = [](const char16_t* text) {
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (!PrinterOpen(W("Office"), &h, &all))
            return false;
        std::vector<BYTE> buffer = PrinterInfo(h, 2);
        bool ok = !buffer.empty();
        if (ok) {
            PRINTER_INFO_2W info = *reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
            std::u16string copy = text;
            info.pComment = copy.data();
            ok = SetPrinterW(h, 2, reinterpret_cast<BYTE*>(&info), 0) != FALSE;
        }
        ClosePrinter(h);
        return ok;
    };
    // Asked twice so that an answer for the first root is kept before the second root comes into
    // play.
    ASSERT_EQ(comment(printer_), "second floor");
    ASSERT_EQ(comment(printer_), "second floor");

    std::string error;
    // The calls from here to MachineUseRoot work on the new root, which has no driver or printer
    // yet. That is why both are set up again.
    const std::string second = qorv::MachineMakeTempRoot(&error);
    ASSERT_FALSE(second.empty()) << error;
    qorv::env::SetAdministrator(true);
    qorv::DriverSpec driver;
    driver.name = u"Test Driver";
    // The driver's file still comes from the first root's folder, where the fixture made it.
    driver.sourceDir = driver.moduleDir = root;
    driver.dataFile = driver.driverFile = driver.configFile = u"TEST.QDF";
    ASSERT_TRUE(qorv::MachineInstallDriver(driver, &error)) << error;
    qorv::PrinterSetup printer;
    printer.name = u"Office";
    printer.driverName = u"Test Driver";
    // A comment that differs from the first root's, so an answer carried over from there would
    // show at once.
    printer.comment = u"annex";
    ASSERT_TRUE(qorv::MachineAddPrinter(printer, &error)) << error;
    HANDLE there = nullptr;
    ASSERT_TRUE(PrinterOpen(W("Office"), &there, nullptr));
    EXPECT_EQ(comment(there), "annex");
    EXPECT_EQ(comment(there), "annex");
    ASSERT_TRUE(setComment(u"north wing"));
    EXPECT_EQ(comment(there), "north wing");
    ClosePrinter(there);

    ASSERT_TRUE(qorv::MachineUseRoot(root, &error)) << error;
    // printer_ was opened under this root and must report its text again, untouched by "annex" and
    // "north wing" from the other root.
    EXPECT_EQ(comment(printer_), "second floor");
    ASSERT_TRUE(setComment(u"basement"));
    EXPECT_EQ(comment(printer_), "basement");
    // With an error code the removal does not throw, so leftovers of the second root do not fail
    // the test.
    std::error_code ec;
    std::filesystem::remove_all(second, ec);
}

// A data file the data folder does not hold comes from the module folder, where the build
// puts the data files it makes; one in neither fails the installation and names itself.
TEST_F(SpoolerTest, DataFilesMadeByTheBuildComeFromTheModuleFolder) {
    // Two separate folders, so the data file and the built file can be found in one of them alone.
    const std::string data = root + "/data", modules = root + "/modules";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(modules);
    std::ofstream(data + "/TEST.QDF") << "data";
    std::ofstream(modules + "/made.rsb") << "made";
    // The request says MADE.rsb while the file on disk is made.rsb, so the file has to be found
    // without regard to case. The missing file's message names the data folder, not the module
    // folder.
    const struct {
        std::u16string dependent;
        bool installs;
        std::string said;
    } cases[] = {
        {u"MADE.rsb", true, ""},
        {u"lost.rsb", false, "model file lost.rsb is missing in " + data},
    };
    for (const auto& c : cases) {
        qorv::DriverSpec driver;
        driver.name = u"Made Driver";
        driver.sourceDir = data;
        driver.moduleDir = modules;
        driver.dataFile = driver.driverFile = driver.configFile = u"TEST.QDF";
        driver.dependentFiles = {c.dependent};
        std::string error;
        EXPECT_EQ(qorv::MachineInstallDriver(driver, &error), c.installs) << error;
        // The text is compared in both cases, so a successful installation has to leave error
        // empty.
        EXPECT_EQ(error, c.said);
    }
    // Found under the spelling the driver asked for, and its contents show that it came from the
    // module folder. It is read after the failed second installation, which must have left it in
    // place.
    std::ifstream copied(qorv::MachineHostPath(qorv::MachineDriverFolder() + u"\\MADE.rsb"));
    std::string text;
    std::getline(copied, text);
    EXPECT_EQ(text, "made");
}

// Runs `work` in a forked process: true when it returned true there.
bool InOtherProcess(const std::function<bool()>& work) {
    const pid_t child = fork();
    // The result travels as the exit status, 0 for true. _exit keeps the child from going on with
    // the rest of the test and the fixture's teardown.
    if (child == 0)
        _exit(work() ? 0 : 1);
    // A failed fork, a child ended by a signal and a status other than 0 all give false.
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Printer data, driver and open answers that this process gives from its last view of the
// spooler's files give way at the very next question to a change by another handle, another
// process, the machine's own calls or an edit of the file behind the spooler's back; a write
// of another printer by this process afterwards keeps no view stale that it did not write.
TEST_F(SpoolerTest, KeptViewsSeeEveryWriterAtTheNextQuestion) {
    std::string error;
    // The other printer, written by this process in one of the cases below, so that its own write
    // and a foreign one lie close together.
    qorv::PrinterSetup hall;
    hall.name = u"Hall";
    hall.driverName = u"Test Driver";
    ASSERT_TRUE(qorv::MachineAddPrinter(hall, &error)) << error;
    // Has no help file, which is how a driver answer tells it from "Test Driver": the text then
    // ends in a dash.
    qorv::DriverSpec other;
    other.name = u"Other Driver";
    other.sourceDir = other.moduleDir = root;
    other.dataFile = other.driverFile = other.configFile = u"TEST.QDF";
    ASSERT_TRUE(qorv::MachineInstallDriver(other, &error)) << error;

    // UTF-16 bytes with the terminator, as a REG_SZ value is stored: "hall" becomes (4 + 1) * 2 =
    // 10 bytes.
    auto text = [](const std::string& value) {
        const std::u16string wide = qorv::MachineUtf16(value);
        const auto* bytes = reinterpret_cast<const uint8_t*>(wide.c_str());
        return std::vector<uint8_t>(bytes, bytes + (wide.size() + 1) * 2);
    };
    auto open = [](const char16_t* name, DWORD access, HANDLE* h) {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        return PrinterOpen(name, h, &defaults) != FALSE;
    };
    // Closes the handle whether or not the work succeeded, and reports a failed open as a failed
    // write.
    auto withHandle = [&](const char16_t* name, const std::function<bool(HANDLE)>& work) {
        HANDLE h = nullptr;
        if (!open(name, PRINTER_ALL_ACCESS, &h))
            return false;
        const bool ok = work(h);
        ClosePrinter(h);
        return ok;
    };
    auto setNote = [&](HANDLE h, const std::string& value) {
        const std::vector<uint8_t> bytes = text(value);
        return PrinterDataSet(h, u"Note", REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())) ==
               ERROR_SUCCESS;
    };
    // Asks through printer_, which stays open during the whole test, so a view kept for a
    // long-lived handle is what gets tested.
    auto note = [&] {
        WCHAR value[64] = {};
        DWORD type = 0, needed = 0;
        return PrinterDataGet(printer_, u"Note", &type, reinterpret_cast<BYTE*>(value),
                              sizeof value, &needed) == ERROR_SUCCESS
                   ? qorv::MachineUtf8(value)
                   : std::string("(none)");
    };
    auto driverAnswer = [&] { // asked on a handle opened for the question, as most are
        std::vector<BYTE> buffer(4096);
        DWORD needed = 0;
        HANDLE h = nullptr;
        if (!open(u"Office", PRINTER_ACCESS_USE, &h))
            return std::string("(no handle)");
        const BOOL answered = GetPrinterDriverW(h, nullptr, 3, buffer.data(), 4096, &needed);
        ClosePrinter(h);
        if (!answered)
            return std::string("(none)");
        const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
        return qorv::MachineUtf8(info->pName) + " " +
               (info->pHelpFile ? qorv::MachineUtf8(info->pHelpFile) : std::string("-"));
    };
    auto opens = [&] {
        HANDLE h = nullptr;
        const bool opened = open(u"Office", PRINTER_ACCESS_USE, &h);
        if (opened)
            ClosePrinter(h);
        return std::string(opened ? "opens" : "refused");
    };
    // Replaces the file by a rename and then tells the spooler of the edit, since this way of
    // writing goes past its own calls. Returns false when the text to replace is not there.
    auto edited = [&](const std::string& from, const std::string& to) {
        const std::string file = root + "/state/spooler/printers/OFFICE.ini";
        std::ifstream in(file, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = all.find(from);
        if (at == std::string::npos)
            return false;
        all.replace(at, from.size(), to);
        std::ofstream(file + ".new", std::ios::binary) << all;
        std::filesystem::rename(file + ".new", file);
        qorv::MachinePrinterFilesEdited();
        return true;
    };
    // Starts from the other driver's description for the files and changes the name and the help
    // file, so "Test Driver" is installed over itself with a new help path.
    auto reinstalled = [&](const char16_t* help) {
        qorv::DriverSpec driver = other;
        driver.name = u"Test Driver";
        driver.helpFile = help;
        std::string failure;
        return qorv::MachineInstallDriver(driver, &failure);
    };
    // Switches the printer to another driver by its level 2 name; the remaining fields go back as
    // read.
    auto driverNamed = [&](HANDLE h, const char16_t* driver) {
        std::vector<BYTE> buffer = PrinterInfo(h, 2);
        if (buffer.empty())
            return false;
        PRINTER_INFO_2W info = *reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
        std::u16string name = driver;
        info.pDriverName = name.data();
        return SetPrinterW(h, 2, reinterpret_cast<BYTE*>(&info), 0) != FALSE;
    };
    const char* const helpPath = "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
    struct Case {
        const char* what;
        std::function<std::string()> question;
        std::function<bool()> write;
        std::string answer;
    };
    // The order matters, as a case begins with what the earlier ones left. The edit looks for
    // "garage" from the case before it, the switch back to "Test Driver" expects the new.chm
    // installed earlier, and the refusal comes last because the printer no longer opens after it.
    const Case cases[] = {
        {"data, other handle", note,
         [&] { return withHandle(u"Office", [&](HANDLE h) { return setNote(h, "hall"); }); },
         "hall"},
        {"data, other process", note,
         [&] {
             return InOtherProcess([&] {
                 return withHandle(u"Office", [&](HANDLE h) { return setNote(h, "porch"); });
             });
         },
         "porch"},
        {"data, machine", note,
         [&] {
             std::string failure;
             // Names the key that the plain data calls use, so the value written here is the one
             // that note reads.
             return qorv::MachineSetPrinterData(u"Office", u"PrinterDriverData", u"Note", REG_SZ,
                                                text("garage"), &failure);
         },
         "garage"},
        {"data, edited", note, [&] { return edited("text:garage", "text:cellar"); }, "cellar"},
        {"data, other process then this one on another printer", note,
         [&] {
             // The child's change to "Office" is followed by this process's own write to "Hall".
             // That own write must not make the view of "Office" count as up to date: the answer
             // has to be "attic".
             return InOtherProcess([&] {
                        return withHandle(u"Office", [&](HANDLE h) { return setNote(h, "attic"); });
                    }) &&
                    withHandle(u"Hall", [&](HANDLE h) { return setNote(h, "hall's own"); });
         },
         "attic"},
        {"driver, reinstalled by another process", driverAnswer,
         [&] { return InOtherProcess([&] { return reinstalled(u"new.chm"); }); },
         std::string("Test Driver ") + helpPath + "new.chm"},
        {"driver, changed by another process", driverAnswer,
         [&] {
             return InOtherProcess([&] {
                 return withHandle(u"Office",
                                   [&](HANDLE h) { return driverNamed(h, u"Other Driver"); });
             });
         },
         "Other Driver -"},
        {"driver, changed by another handle", driverAnswer,
         [&] {
             return withHandle(u"Office", [&](HANDLE h) { return driverNamed(h, u"Test Driver"); });
         },
         std::string("Test Driver ") + helpPath + "new.chm"},
        {"open, refused by another process", opens,
         [&] {
             return InOtherProcess([&] {
                 std::string failure;
                 // Refuses even the right to use the printer, which is all that the opens question
                 // asks for.
                 return qorv::MachineSetPrinterRefusedAccess(u"Office", PRINTER_ACCESS_USE,
                                                             &failure);
             });
         },
         "refused"},
    };
    // Gives the value a first text, so the question before the first write has something to keep.
    ASSERT_TRUE(withHandle(u"Office", [&](HANDLE h) { return setNote(h, "start"); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = c.question();
        // Asked a second time before the write, and it must agree; the question after the write
        // then has to differ from this kept view.
        ASSERT_EQ(c.question(), before); // the kept answer
        ASSERT_TRUE(c.write());
        EXPECT_EQ(c.question(), c.answer);
    }
}

// A printer-data name of any shape is read back from the state file as it was written: names
// starting with the characters that begin a comment line of the file included.
TEST_F(SpoolerTest, PrinterDataNamesOfEveryShapeAreReadBackFromTheFile) {
    // Besides the comment signs these try a section bracket, the separator inside a name and on
    // its own, a leading blank that trimming would lose, and "%41", which would come back as "A"
    // if percent signs were not kept apart.
    const std::u16string names[] = {u";note", u"#tag", u"[x]", u"a=b", u" lead", u"%41", u"="};
    for (const std::u16string& name : names) {
        // The value is the length of the name, 5 for ";note" and 1 for "=", so a wrong assignment
        // between names of different length shows.
        const DWORD value = static_cast<DWORD>(name.size());
        ASSERT_EQ(PrinterDataSet(printer_, name.c_str(), REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&value), 4),
                  ERROR_SUCCESS);
    }
    qorv::MachinePrinterFilesEdited(); // read again, as by a process that never saw the writes
    // Reading starts after the last write, so a name whose line damages that of another is noticed
    // too.
    for (const std::u16string& name : names) {
        SCOPED_TRACE(qorv::MachineUtf8(name));
        DWORD got = 0, type = 0, needed = 0;
        EXPECT_EQ(PrinterDataGet(printer_, name.c_str(), &type, reinterpret_cast<BYTE*>(&got), 4,
                                 &needed),
                  static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(got, name.size());
    }
}

// Takes the driver, the forms and the jobs in turn, using one buffer for the three. The pointers
// of one part are no longer valid once the next part has refilled it.
TEST_F(SpoolerTest, DriverFormsAndJobs) {
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterDriverW(printer_, nullptr, 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, 3, buffer.data(), needed, &needed));
    const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
    EXPECT_EQ(std::u16string(driver->pDriverPath),
              u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TEST.QDF");
    EXPECT_EQ(std::u16string(driver->pHelpFile),
              u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\help.chm");
    // Dependent files: full paths, each terminated, the list ending in an empty one.
    std::u16string first = driver->pDependentFiles;
    // The list is walked by hand: the next entry begins one character after the terminator of the
    // one before it.
    const char16_t* second = driver->pDependentFiles + first.size() + 1;
    EXPECT_EQ(first, u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TEST.QDF");
    EXPECT_EQ(std::u16string(second),
              u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\notbuilt.dll");
    // The character after the second entry's terminator is zero, and that empty entry ends the
    // list.
    EXPECT_EQ(second[std::u16string(second).size() + 1], 0);
    WCHAR otherEnvironment[] = u"Windows NT x86";
    // The driver is installed for x64 alone, so the request for the 32-bit environment finds none,
    // although the buffer would be large enough.
    EXPECT_FALSE(GetPrinterDriverW(printer_, otherEnvironment, 3, buffer.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));

    std::string error;
    // Form sizes are in thousandths of a millimetre: 210 mm wide and 900 mm long.
    ASSERT_TRUE(qorv::MachineAddForm(u"Banner", 210000, 900000, &error)) << error;
    DWORD count = 0;
    EXPECT_FALSE(EnumFormsW(printer_, 1, nullptr, 0, &needed, &count));
    buffer.assign(needed, 0);
    ASSERT_TRUE(EnumFormsW(printer_, 1, buffer.data(), needed, &needed, &count));
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    // The built-in forms stand in the order of their paper numbers, which start at 1. A4 is number
    // 9 and so has index 8; forms added by a user follow at the end.
    EXPECT_EQ(std::u16string(forms[DMPAPER_A4 - 1].pName), u"A4");
    EXPECT_EQ(forms[DMPAPER_A4 - 1].Size.cx, 210000);
    EXPECT_EQ(std::u16string(forms[count - 1].pName), u"Banner");
    EXPECT_EQ(forms[count - 1].Flags, FORM_USER);

    qorv::JobSpec job;
    job.printer = u"Office";
    job.document = u"Report";
    DWORD id = qorv::MachineAddJob(job, &error);
    ASSERT_NE(id, 0u) << error;
    EXPECT_FALSE(GetJobW(printer_, id, 2, nullptr, 0, &needed));
    buffer.assign(needed, 0);
    ASSERT_TRUE(GetJobW(printer_, id, 2, buffer.data(), needed, &needed));
    EXPECT_EQ(std::u16string(reinterpret_cast<JOB_INFO_2W*>(buffer.data())->pDocument), u"Report");
    // A number that was not given out is refused as a bad parameter, and not with the error for a
    // small buffer.
    EXPECT_FALSE(GetJobW(printer_, id + 1, 1, buffer.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A job whose data cannot be spooled is never queued, and an aborted job leaves the queue with
// its data.
TEST_F(SpoolerTest, FailedAndAbortedDocumentsLeaveNoJob) {
    std::u16string name = u"Doc";
    DOC_INFO_1W doc{name.data(), nullptr, nullptr};
    // Asks without a buffer: a job that exists fails for its size, while an unknown one fails with
    // another error. The last error is therefore the answer, and it has to be read straight after
    // the call.
    auto queued = [&](DWORD id) {
        DWORD needed = 0;
        GetJobW(printer_, id, 1, nullptr, 0, &needed);
        return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
    };
    const DWORD id = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(queued(id));
    char bytes[] = "data";
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(printer_, bytes, 4, &written));
    ASSERT_TRUE(AbortPrinter(printer_));
    EXPECT_FALSE(queued(id));
    // The queue entry and the data file are checked separately, as one could be removed without
    // the other.
    EXPECT_FALSE(std::filesystem::exists(qorv::EngineJobDataFile(u"Office", id)));

    // The next job's data file cannot be made: a folder stands in its place.
    const std::string blocked = qorv::EngineJobDataFile(u"Office", id + 1);
    ASSERT_TRUE(std::filesystem::create_directory(blocked));
    EXPECT_EQ(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The folder is taken away again so that it cannot block the document started below.
    std::filesystem::remove(blocked);
    EXPECT_FALSE(queued(id + 1));
    // The handle is free for the next document.
    const DWORD next = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(next, 0u);
    EXPECT_TRUE(queued(next));
    EXPECT_TRUE(EndDocPrinter(printer_));
}

} // namespace

namespace {

TEST_F(SpoolerTest, EnumeratesLocalPrintersAndConnections) {
    // The name in the form \\server\queue makes this printer a connection; it is added by the same
    // call as a local one.
    qorv::PrinterSetup connection;
    connection.name = u"\\\\server\\queue";
    connection.driverName = u"Test Driver";
    std::string error;
    ASSERT_TRUE(qorv::MachineAddPrinter(connection, &error)) << error;
    struct Case {
        DWORD flags;
        std::vector<std::u16string> names; // local printers first
    };
    const Case cases[] = {
        {PRINTER_ENUM_LOCAL, {u"Office"}},
        {PRINTER_ENUM_CONNECTIONS, {u"\\\\server\\queue"}},
        {PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, {u"Office", u"\\\\server\\queue"}},
    };
    for (const Case& c : cases) {
        DWORD needed = 0, count = 0;
        // Although nothing is returned yet, the size must already fit the flags, since the second
        // call uses it as it is.
        EXPECT_FALSE(EnumPrintersW(c.flags, nullptr, 4, nullptr, 0, &needed, &count));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        std::vector<BYTE> buffer(needed);
        ASSERT_TRUE(EnumPrintersW(c.flags, nullptr, 4, buffer.data(), needed, &needed, &count));
        ASSERT_EQ(count, c.names.size());
        const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
        for (DWORD i = 0; i < count; ++i) {
            EXPECT_EQ(std::u16string(info[i].pPrinterName), c.names[i]);
            // A server name is expected for the connection alone, told by the backslash its name
            // starts with; for "Office" the pointer has to be null.
            EXPECT_EQ(info[i].pServerName != nullptr, c.names[i][0] == u'\\');
        }
    }
    DWORD needed = 0;
    WCHAR folder[MAX_PATH];
    // This is the folder above the one holding the driver files, whose paths in DriverFormsAndJobs
    // go on with "\3".
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder),
                                           sizeof folder, &needed));
    EXPECT_EQ(std::u16string(folder), u"C:\\Windows\\System32\\spool\\drivers\\x64");
    // The size counts bytes with the terminator: 37 characters give (37 + 1) * 2 = 76.
    EXPECT_EQ(needed, (std::u16string(folder).size() + 1) * 2);
}

// Both processes write into the state of the same printer. If one of them stored the whole state
// from an outdated view, values of the other would disappear, and the count at the end would fall
// below 80.
TEST_F(SpoolerTest, TwoProcessesWritingAtOnceLoseNothing) {
    auto writeValues = [](HANDLE h, char tag) {
        bool ok = true;
        for (int i = 0; i < 40; ++i) {
            // The tag keeps the two sets of names apart, c0 to c39 and p0 to p39, so neither
            // process overwrites the other's values on purpose.
            std::u16string name = qorv::MachineUtf16(tag + std::to_string(i));
            DWORD v = static_cast<DWORD>(i);
            ok = ok && PrinterDataSet(h, name.c_str(), REG_DWORD, reinterpret_cast<const BYTE*>(&v),
                                      4) == ERROR_SUCCESS;
        }
        return ok;
    };
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        // The child uses a handle of its own and ends here, with the outcome of its writes as the
        // exit status.
        _exit(PrinterOpen(W("Office"), &h, &all) && writeValues(h, 'c') ? 0 : 1);
    }
    // Runs while the child is writing; the wait comes afterwards, so that the two sets of writes
    // can overlap.
    EXPECT_TRUE(writeValues(printer_, 'p'));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    int found = 0;
    for (char tag : {'c', 'p'})
        for (int i = 0; i < 40; ++i) {
            std::u16string name = qorv::MachineUtf16(tag + std::to_string(i));
            DWORD v = 0, type = 0, needed = 0;
            // A value counts if it can be read and holds its own number, so a mixed-up value is
            // missed just like a lost one.
            found += PrinterDataGet(printer_, name.c_str(), &type, reinterpret_cast<BYTE*>(&v), 4,
                                    &needed) == ERROR_SUCCESS &&
                     v == static_cast<DWORD>(i);
        }
    EXPECT_EQ(found, 80);
}

} // namespace

namespace {

// Every block answer the libraries fetch: the first call with no buffer and the call one byte
// short both fail with ERROR_INSUFFICIENT_BUFFER and the same size; the sized call succeeds.
TEST_F(SpoolerTest, EveryBlockAnswerFollowsTheTwoCallProtocol) {
    // A job has to be in the queue, or the two job calls would fail for want of a job and not for
    // the size.
    std::string error;
    qorv::JobSpec job;
    job.printer = u"Office";
    job.document = u"Report";
    const DWORD id = qorv::MachineAddJob(job, &error);
    ASSERT_NE(id, 0u) << error;
    HANDLE p = printer_;
    // Brings calls with different parameters to one shape of buffer, size and size needed, so a
    // single loop can put them through the same steps.
    struct Call {
        const char* what;
        std::function<BOOL(BYTE*, DWORD, DWORD*)> call;
    };
    const Call calls[] = {
        {"driver 2",
         [&](BYTE* b, DWORD s, DWORD* n) { return GetPrinterDriverW(p, nullptr, 2, b, s, n); }},
        {"driver 3",
         [&](BYTE* b, DWORD s, DWORD* n) { return GetPrinterDriverW(p, nullptr, 3, b, s, n); }},
        {"forms 1",
         [&](BYTE* b, DWORD s, DWORD* n) {
             // The number of forms is required by the call but plays no part in this check.
             DWORD count = 0;
             return EnumFormsW(p, 1, b, s, n, &count);
         }},
        {"job 1", [&](BYTE* b, DWORD s, DWORD* n) { return GetJobW(p, id, 1, b, s, n); }},
        {"job 2", [&](BYTE* b, DWORD s, DWORD* n) { return GetJobW(p, id, 2, b, s, n); }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.what);
        DWORD needed = 0;
        SetLastError(0);
        EXPECT_FALSE(c.call(nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        ASSERT_GT(needed, 0u);
        std::vector<BYTE> buffer(needed);
        DWORD again = 0;
        // Cleared again before the short call; otherwise the error of the first call would still
        // be there and could pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(c.call(buffer.data(), needed - 1, &again));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(again, needed);
        EXPECT_TRUE(c.call(buffer.data(), needed, &again));
    }
}

// Printer data answers its size with ERROR_MORE_DATA, through both the plain and the keyed call.
TEST_F(SpoolerTest, PrinterDataAnswersItsSizeWithMoreData) {
    const WCHAR text[] = u"C:\\Client";
    // The array's size includes the terminator: 10 characters of 2 bytes, so 20.
    const DWORD bytes = sizeof text;
    ASSERT_EQ(
        PrinterDataSet(printer_, u"Directory", REG_SZ, reinterpret_cast<const BYTE*>(text), bytes),
        ERROR_SUCCESS);
    // The call takes a pointer to writable bytes, hence the const_cast on a text that the test
    // compares again afterwards.
    ASSERT_EQ(SetPrinterDataExW(printer_, u"DsSpooler", u"Extra", REG_SZ,
                                reinterpret_cast<BYTE*>(const_cast<WCHAR*>(text)), bytes),
              ERROR_SUCCESS);
    struct Call {
        const char* what;
        // The parameters are buffer, size, type and size needed; the two lambdas put them into the
        // order of their own call. Both also ask with the names in another case than they were
        // stored under.
        std::function<DWORD(BYTE*, DWORD, DWORD*, DWORD*)> call;
    };
    HANDLE p = printer_;
    const Call calls[] = {
        {"plain", [&](BYTE* b, DWORD s, DWORD* t,
                      DWORD* n) { return PrinterDataGet(p, u"DIRECTORY", t, b, s, n); }},
        {"keyed",
         [&](BYTE* b, DWORD s, DWORD* t, DWORD* n) {
             return GetPrinterDataExW(p, u"dsspooler", u"extra", t, b, s, n);
         }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.what);
        DWORD type = 0, needed = 0;
        EXPECT_EQ(c.call(nullptr, 0, &type, &needed), static_cast<DWORD>(ERROR_MORE_DATA));
        EXPECT_EQ(needed, bytes);
        // Filled with a byte that is not in the text, so the comparison at the end can succeed
        // only on bytes the calls have written.
        std::vector<BYTE> buffer(bytes, 0xEE);
        // 19 of the 20 bytes are offered: the call must report the full 20 again instead of taking
        // the cut text for a success.
        EXPECT_EQ(c.call(buffer.data(), bytes - 1, &type, &needed),
                  static_cast<DWORD>(ERROR_MORE_DATA));
        EXPECT_EQ(needed, bytes);
        EXPECT_EQ(c.call(buffer.data(), bytes, &type, &needed), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(std::memcmp(buffer.data(), text, bytes), 0);
    }
}

} // namespace
