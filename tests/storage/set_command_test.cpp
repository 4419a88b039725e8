// qorvhost set PRINTER KEY=VALUE...: values by option name or number, the rules of each change,
// what is stored, and clear refusals that store nothing.
#include "common/base/printer_data.h"
#include "qorv/machine.h"
#include "tests/support/host_fixture.h"
#include "win/windows.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each test runs the host's command line as a user would, then checks three things: the exit code,
// the printed text and what the stores hold afterwards.
class SetCommand : public HostWorld {
  protected:
    // The pairs go into the command line as they stand, so spaces split them into separate
    // arguments and one call can carry several changes. A pair that must stay one argument has to
    // bring its own quotes, as the table of refused values does.
    std::string Set(const std::string& pairs, int* code) {
        std::string out;
        *code = Host("--admin set '" + qorv::MachineUtf8(printerName) + "' " + pairs, &out);
        return out;
    }
    // Reads the value through the printer data interface rather than from the host's output, so a
    // test sees what was stored and not what the host says it stored. A value that is absent and a
    // read that fails both come back as an empty vector.
    std::vector<BYTE> Data(const WCHAR* name) {
        HANDLE printer = OpenTestPrinter();
        DWORD type = 0, needed = 0;
        std::vector<BYTE> bytes(64);
        // On failure the size may say something other than the number of bytes read. Zero makes
        // the resize below drop the whole zero-filled buffer.
        if (PrinterDataGet(printer, name, &type, bytes.data(), 64, &needed) != ERROR_SUCCESS)
            needed = 0;
        ClosePrinter(printer);
        bytes.resize(needed);
        return bytes;
    }
};

TEST_F(SetCommand, RulesRunAndTheResultIsStored) {
    int code = 0;
    // The large-capacity tray needs its unit: refused, and nothing of the call is stored.
    std::string out = Set("rdmSourceOptionTypeBank=1 dmDefaultSource=DMBIN_LCT", &code);
    EXPECT_EQ(code, 2) << out;
    EXPECT_NE(out.find("dmDefaultSource=DMBIN_LCT is excluded by the printer's rules"),
              std::string::npos)
        << out;
    // The bank on its own is acceptable, as the next call shows, so an empty value here means the
    // good pair was dropped together with the bad one.
    EXPECT_TRUE(Data(u"BankTray").empty());

    out = Set("rdmSourceOptionTypeBank=1 dmDefaultSource=DMBIN_TRAY3", &code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("dmDefaultSource = 2 (DMBIN_TRAY3)"), std::string::npos) << out;
    // The number 1 is stored as four bytes, lowest first.
    EXPECT_EQ(Data(u"BankTray"), (std::vector<BYTE>{1, 0, 0, 0}));
    // The stored bank makes tray 3 available to the next call on its own; numbers and
    // description names work as well.
    out = Set("dmDefaultSource=DMBIN_TRAY3 KMD_dmCopies=3", &code);
    EXPECT_EQ(code, 0) << out;

    // An alert is shown with its text and a transact resolves the conflict.
    out =
        Set("rdmSourceOptionTypeDuplex=1 rdmFuncSelectDuplex=1 dmPaperSize=DMPAPER_ENV_DL", &code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("alert: Two-sided printing cannot be used with this paper or media. Turn it "
                       "off? (KMD_DuplexOnMessage, string id 10019)"),
              std::string::npos)
        << out;
    // The conflict does not fail the call: the code is 0, although duplex was asked for as 1 and
    // ends as 0.
    EXPECT_NE(out.find("resolved: rdmFuncSelectDuplex = 0"), std::string::npos) << out;
}

// A paper given names the form in the stored device mode, unless a form name is given with it;
// other changes leave the form name alone. The form name stayed "A4" beside any paper.
TEST_F(SetCommand, APaperGivenNamesTheForm) {
    // The rows run in order on one printer and build on each other. The row that changes only the
    // copies expects "Letter" because the row before it left that name, so moving rows changes
    // what they should expect.
    const struct {
        const char* pairs;
        const char* form;
    } cases[] = {
        {"dmPaperSize=DMPAPER_LETTER", "Letter"},
        {"dmCopies=2", "Letter"},
        {"KMD_dmPaperSize=DMPAPER_FREESIZE2", "Custom size 2"},
        {"dmPaperSize=DMPAPER_A5 dmFormName=Office", "Office"},
    };
    std::string error;
    // Added before the loop, so that the form named in the last row is one the machine knows.
    ASSERT_TRUE(qorv::MachineAddForm(u"Office", 210000, 297000, &error)) << error;
    for (const auto& c : cases) {
        int code = 0;
        std::string out = Set(c.pairs, &code);
        ASSERT_EQ(code, 0) << c.pairs << out;
        out.clear();
        ASSERT_EQ(Host("devmode '" + qorv::MachineUtf8(printerName) + "'", &out), 0) << out;
        // The quotes and the line end are part of the searched text, so a longer form name that
        // merely contains the expected one does not match.
        EXPECT_NE(out.find(std::string("dmFormName           \"") + c.form + "\"\n"),
                  std::string::npos)
            << c.pairs << out;
    }
}

TEST_F(SetCommand, SecretsAreNotStoredOrShownInTheClear) {
    int code = 0;
    const std::string out = Set(
        "rdmJOBPassword=73519024 rdmSavePrintPassword=46280135 wdmImageFormName=Visible", &code);
    ASSERT_EQ(code, 0) << out;
    // This ordinary text is the control for the two searches below: finding it shows that the
    // call's values reach files under the root and that the search can see them there.
    EXPECT_TRUE(RootHolds(root, "Visible"));
    EXPECT_FALSE(RootHolds(root, "73519024"));
    EXPECT_FALSE(RootHolds(root, "46280135"));
    EXPECT_EQ(out.find("73519024"), std::string::npos) << out;
    EXPECT_EQ(out.find("46280135"), std::string::npos) << out;
    // The stored settings never keep the save password, and the user is told so; the job
    // password goes sealed to the job-control plug-in, which hands it to each job.
    EXPECT_EQ(Line(out, "rdmSavePrintPassword = "),
              "rdmSavePrintPassword = ******** (a secret: not kept in the stored settings, give it "
              "with each job)");
    EXPECT_EQ(Line(out, "rdmJOBPassword = "), "rdmJOBPassword = ********");
}

// Printer names and texts are UTF-8 on the command line and in what the host prints.
TEST_F(SetCommand, TakesAndShowsUtf8) {
    std::string out;
    ASSERT_EQ(Host("--admin install QK7700 'Büro'", &out), 0) << out;
    // The same name in other case is the same printer.
    out.clear();
    // Installing again also ends with code 0, so only the message tells that no second printer was
    // made.
    ASSERT_EQ(Host("--admin install QK7700 'BÜRO'", &out), 0) << out;
    EXPECT_NE(out.find("is already installed"), std::string::npos) << out;
    out.clear();
    ASSERT_EQ(Host("--admin set 'Büro' rdmOwnerName=Jürgen rdmDocumentName=Straße", &out), 0)
        << out;
    EXPECT_NE(out.find("rdmOwnerName = \"Jürgen\""), std::string::npos) << out;
    out.clear();
    ASSERT_EQ(Host("options 'Büro'", &out), 0) << out;
    EXPECT_EQ(Line(out, "KMD_rdmOwnerName/"), "KMD_rdmOwnerName/String: \"Jürgen\"");
    EXPECT_EQ(Line(out, "KMD_rdmDocumentName/"), "KMD_rdmDocumentName/String: \"Straße\"");
    // The list of printers keeps its columns: 28 characters, whatever their bytes.
    out.clear();
    ASSERT_EQ(Host("printers", &out), 0) << out;
    // "Büro" is 4 characters but 5 bytes. Padded to 28 characters and followed by one space it has
    // 24 + 1 = 25 spaces after it; padding by bytes would give only 24. The rfind from position 0
    // tests that the line starts with this text.
    EXPECT_EQ(Line(out, "Büro").rfind("Büro" + std::string(25, ' ') + "ZOPRA", 0), 0u) << out;
}

// A value is taken by the names `options` shows, or refused whole when it does not fit the
// setting; a refused call stores nothing.
TEST_F(SetCommand, ValuesThatDoNotFitAreRefused) {
    struct Case {
        const char* pair;
        int code;
        const char* shown; // the line printed, or the message
    };
    // The rows share one printer, so what an accepted row stores is still there for the rows after
    // it. The accepted 999 copies come before the three refused counts, which lets the check after
    // the loop show that none of those replaced it.
    const Case cases[] = {
        {"KMD_rdmSourceOptionTypeBank=True", 0, "rdmSourceOptionTypeBank = 1"},
        {"KMD_rdmSourceOptionTypeBank=False", 0, "rdmSourceOptionTypeBank = 0"},
        {"KMD_rdmSourceOptionTypeBank=true", 0, "rdmSourceOptionTypeBank = 1"},
        {"KMD_rdmSourceOptionTypeBank=FALSE", 0, "rdmSourceOptionTypeBank = 0"},
        {"KMD_dmCopies=999", 0, "dmCopies = 999"},
        {"KMD_dmCopies=5000", 2, "KMD_dmCopies=5000 is out of range (1-999)"},
        {"dmCopies=0", 2, "dmCopies=0 is out of range (1-999)"},
        {"dmCopies=99999999999999999999", 2, "dmCopies=99999999999999999999 does not fit"},
        {"rdmSourceOptionTypeBank=5", 2, "rdmSourceOptionTypeBank=5 does not fit the setting"},
        {"dmPaperSize=TRUE", 2, "TRUE is not an option name"},
        {"dmPaperSize=2", 2, "dmPaperSize=2 is not a choice of dmPaperSize"},
        {"dmPaperSize=DMBIN_TRAY1", 2, "dmPaperSize=DMBIN_TRAY1 is not a choice of dmPaperSize"},
        {"dmOrientation=3", 2, "dmOrientation=3 is not a choice of dmOrientation"},
        {"rdmJOBPassword=Hunter2xyz", 2,
         "the text of rdmJOBPassword is too long: it holds at most 8 characters"},
        {"rdmJOBPassword=12ab", 2, "the text of rdmJOBPassword may hold only digits"},
        {"rdmUserID=abcdefghi", 2, "the text of rdmUserID is too long: it holds at most 8"},
        {"rdmOwnerName=日本", 2,
         "the text of rdmOwnerName has characters that code page 1252 cannot hold"},
        {"10005=77", 2, "10005 holds data that cannot be given as a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pair);
        // No row expects -1, so a code that was never set cannot pass.
        int code = -1;
        const std::string out = Set(std::string("'") + c.pair + "'", &code);
        EXPECT_EQ(code, c.code) << out;
        EXPECT_NE(out.find(c.shown), std::string::npos) << out;
    }
    // Nothing of the refused values was stored.
    std::string out;
    ASSERT_EQ(Host("options '" + qorv::MachineUtf8(printerName) + "'", &out), 0) << out;
    EXPECT_EQ(Line(out, "KMD_dmCopies/"), "KMD_dmCopies/Numeric: 999");
    // The nine characters of "abcdefghi" were not cut to the eight that fit and stored.
    EXPECT_EQ(Line(out, "KMD_rdmUserID/"), "KMD_rdmUserID/String: \"\"");
}

// Four calls run at once, each changing a different key. A call that wrote back a store it had
// read before another's change would undo that change, and one of the checks below would miss its
// value.
TEST_F(SetCommand, ChangesAtTheSameTimeAllSurvive) {
    const std::string printer = "'" + qorv::MachineUtf8(printerName) + "'";
    // The values differ from one round to the next (copies 2, 3, 4; bank 1, 0, 1), so a value left
    // over from the round before cannot pass for a stored change.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string copies = std::to_string(2 + round);
        const std::string front = std::to_string(70 + round);
        const std::string form = "Parallel" + std::to_string(round);
        // One key of each store: device mode, printer data, settings INI (two).
        const std::string changes[] = {"dmCopies=" + copies,
                                       "rdmSourceOptionTypeBank=" + std::to_string(1 - round % 2),
                                       "rdmFrontFunc=" + front, "wdmImageFormName=" + form};
        // Each thread writes only its own element and the results are read after the joins, so no
        // lock is needed.
        std::string outs[4];
        int codes[4] = {-1, -1, -1, -1};
        std::vector<std::thread> runs;
        // The index is captured by value because the loop moves on while the threads run; the rest
        // is captured by reference and outlives them.
        for (int i = 0; i < 4; ++i)
            runs.emplace_back(
                [&, i] { codes[i] = Host("--admin set " + printer + " " + changes[i], &outs[i]); });
        for (std::thread& t : runs)
            t.join();
        // Checked only after all joins: a failed ASSERT returns from the test, and destroying a
        // thread that is still joinable ends the whole process.
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(codes[i], 0) << outs[i];
        std::string file;
        ASSERT_EQ(Host("export " + printer + " '" + root + "/now.rst'", &file), 0) << file;
        std::ifstream in(root + "/now.rst", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // The line ends on both sides make this a match of the whole line, so dmCopies=2 is not
        // found in dmCopies=20 or behind a prefix.
        EXPECT_NE(bytes.find("\r\ndmCopies=" + copies + "\r\n"), std::string::npos) << bytes;
        EXPECT_NE(bytes.find("\r\nrdmFrontFunc=" + front + "\r\n"), std::string::npos);
        EXPECT_NE(bytes.find(form), std::string::npos);
        EXPECT_EQ(Data(u"BankTray"),
                  (std::vector<BYTE>{static_cast<BYTE>(1 - round % 2), 0, 0, 0}));
    }
}

TEST_F(SetCommand, AChangeCutShortIsReportedUntilOneIsStoredWhole) {
    const std::string printer = "'" + qorv::MachineUtf8(printerName) + "'";
    std::string out;
    // Every step is tried from a whole state, since each pass ends with a change that is stored
    // completely.
    for (const char* step : {"marked", "ini", "printer-data", "devmode"}) {
        SCOPED_TRACE(step);
        ::setenv("QORV_HOST_KILL_AT", step, 1);
        out.clear();
        const int killed = Host("--admin set " + printer + " dmCopies=4", &out);
        ::unsetenv("QORV_HOST_KILL_AT");
        // 137 is 128 + 9, the status a shell gives for a process ended by SIGKILL. The variable is
        // removed before this check, so a failure here does not leave it set for later tests.
        ASSERT_EQ(killed, 137) << out;
        // Reading still succeeds and only adds the notice. The second command shows it as well, so
        // reading does not clear it.
        for (const char* command : {"options ", "devmode "}) {
            out.clear();
            EXPECT_EQ(Host(command + printer, &out), 0) << out;
            EXPECT_NE(out.find("the last change of the settings of"), std::string::npos) << out;
        }
        out.clear();
        ASSERT_EQ(Host("--admin set " + printer + " dmCopies=5", &out), 0) << out;
        // The call that repairs the state still reports the earlier cut; only the commands after
        // it are free of the notice.
        EXPECT_NE(out.find("was cut short"), std::string::npos) << out;
        out.clear();
        EXPECT_EQ(Host("devmode " + printer, &out), 0) << out;
        EXPECT_EQ(out.find("cut short"), std::string::npos) << out;
        EXPECT_NE(Line(out, "dmCopies").find(" 5"), std::string::npos) << out;
    }
}

TEST_F(SetCommand, TemporariesOfKilledWritersAreRemovedByTheNextWriter) {
    // A child that has ended and been waited for gives a process id that belonged to a real writer
    // now gone. Without the wait it would remain as a zombie and its id would still count as
    // existing.
    const pid_t dead = ::fork();
    // The child leaves by _exit, so it does not run the exit handlers or flush the output buffers
    // it copied from the test process.
    if (dead == 0)
        ::_exit(0);
    ASSERT_GT(dead, 0);
    ::waitpid(dead, nullptr, 0);
    // Keeps the path of the last entry the directory gives, so this relies on the printer's file
    // being the one found there.
    std::string state;
    for (const auto& e : std::filesystem::directory_iterator(root + "/state/spooler/printers"))
        state = e.path().string();
    const std::string stale = state + ".qorvtmp-" + std::to_string(dead) + "-00000000000000ab";
    // Carries the id of the test process itself, which runs throughout the call. The two names
    // differ in whether their writer is alive, and that decides which file goes.
    const std::string live = state + ".qorvtmp-" + std::to_string(::getpid()) + "-00000000000000cd";
    std::ofstream(stale) << "half";
    std::ofstream(live) << "being written";
    int code = 0;
    const std::string out = Set("dmCopies=2", &code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live)); // its writer still runs
}

TEST_F(SetCommand, ClearErrors) {
    struct Case {
        std::string args;
        int code;
        const char* message;
    };
    const std::string printer = "'" + qorv::MachineUtf8(printerName) + "'";
    // Code 2 marks a request that is wrong in itself, code 1 a printer that does not exist. The
    // pair a=1 is well formed, so that row gets as far as looking for the printer.
    const Case cases[] = {
        {"set", 2, "usage: qorvhost set PRINTER KEY=VALUE..."},
        {"set " + printer, 2, "usage: qorvhost set PRINTER KEY=VALUE..."},
        {"set " + printer + " novalue", 2, "novalue is not KEY=VALUE"},
        {"set Nobody a=1", 1, "no printer Nobody"},
        {"--admin set " + printer + " rdmNothing=1", 2, "no setting rdmNothing"},
        {"--admin set " + printer + " dmPaperSize=DMPAPER_NONE_SUCH", 2,
         "DMPAPER_NONE_SUCH is not an option name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        EXPECT_EQ(Host(c.args, &out), c.code);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

} // namespace
