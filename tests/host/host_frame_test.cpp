// The host's frame and its machine commands: clear messages and non-zero exits for bad
// arguments, unknown models and roots it cannot use; install and printers on a fresh root.
#include "tests/support/host_run.h"
#include "tests/support/paths.h"
#include "tests/support/test_world.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

class HostFrameTest : public TestMachineRoot {
  protected:
    // The root path quoted for the shell.
    std::string Root(const std::string& below = "") const { return "'" + root + below + "'"; }
};

struct HostCase {
    std::string args;
    int exit;
    std::string message; // part of what the host prints
};

void Expect(const HostCase& c, const std::string& runner = "") {
    SCOPED_TRACE(c.args);
    std::string out;
    EXPECT_EQ(RunHostThrough(runner, c.args, &out), c.exit) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
}

TEST_F(HostFrameTest, RefusesBadArgumentsModelsAndRoots) {
    std::ofstream(root + "/plain-file") << "x";
    const HostCase cases[] = {
        {"", 2, "usage: qorvhost [--root DIR] [--admin] COMMAND"},
        {"--root", 2, "option '--root' needs a folder"},
        {"--root ''", 2, "option '--root' needs a folder"},
        {"--frobnicate printers", 2, "unknown option '--frobnicate'"},
        {"--root " + Root() + " frobnicate", 2, "unknown command 'frobnicate'"},
        {"--root " + Root() + " install", 2, "usage: qorvhost install MODEL [PRINTER]"},
        {"--root " + Root() + " install QK7700 a b", 2, "usage: qorvhost install MODEL [PRINTER]"},
        {"--root " + Root() + " install QK9999", 2, "unknown model 'QK9999' (models: QK7700"},
        {"--root " + Root() + " install QK7700 'a\\b'", 1, "'a\\b' is not a valid printer name"},
        {"--root " + Root() + " install QK7700 ''", 1, "a printer name cannot be empty"},
        {"--root " + Root() + " install QK7700 'a,b'", 1, "cannot hold '\\', ',' or '!'"},
        {"--root " + Root() + " install QK7700 " + std::string(221, 'p'), 1,
         "has at most 220 characters"},
        {"--root " + Root() + " printers extra", 2, "usage: qorvhost printers"},
        {"--root " + Root("/missing") + " printers", 1,
         "no machine root at '" + root + "/missing'"},
        {"--root " + Root("/plain-file") + " printers", 1, "is not a folder"},
        {"--root " + Root("/plain-file") + " install QK7700", 1, "is not a folder"},
        {"--help", 0, "usage: qorvhost [--root DIR] [--admin] COMMAND"},
        // An argument that is not UTF-8 (Latin-1 here) is refused whole, shown in UTF-8: it
        // installed a printer under a name with a replacement character and echoed its bytes.
        {"--root " + Root() + " --admin install QK7700 \"$(printf 'B\\374ro')\"", 2,
         "qorvhost: the argument 'B\xEF\xBF\xBD"
         "ro' is not UTF-8 text (qorvhost reads and writes UTF-8); nothing done\n"},
        {"--root \"$(printf '/tmp/\\374')\" printers", 2, "is not UTF-8 text"},
        {"--root " + Root() + " printers", 0, "no printers in"},
    };
    for (const HostCase& c : cases)
        Expect(c);
}

// File modes do not bind the superuser: a test run by it runs the host as an unprivileged user,
// who may pass through the test's root to the folder it cannot read. That user must reach the
// built host: a build inside a private folder (mktemp -d makes one) leaves no way to test this.
TEST_F(HostFrameTest, RefusesARootItCannotRead) {
    std::string runner;
    if (::geteuid() == 0) {
        runner = "setpriv --reuid=65534 --regid=65534 --clear-groups";
        if (std::system((runner + " test -x '" + TestBinDir() + "/qorvhost'").c_str()) != 0)
            GTEST_SKIP() << "an unprivileged user cannot reach " << TestBinDir()
                         << ": a folder above it is private";
        ASSERT_EQ(::chmod(root.c_str(), 0711), 0);
    }
    ASSERT_EQ(::mkdir((root + "/locked").c_str(), 0700), 0);
    ASSERT_EQ(::chmod((root + "/locked").c_str(), 0), 0);
    Expect({"--root " + Root("/locked") + " printers", 1, "cannot be used"}, runner);
    Expect({"--root " + Root("/locked") + " install QK7700", 1, "cannot be used"}, runner);
    ::chmod((root + "/locked").c_str(), 0700);
}

TEST_F(HostFrameTest, InstallsAndListsPrinters) {
    const std::string r = "--root " + Root("/fresh") + " --admin";
    const HostCase cases[] = {
        {r + " install qk7700", 0, "installed printer 'ZOPRA QK7700 QORV'"},
        {r + " install QK7600 Second", 0, "installed printer 'Second' (driver 'ZOPRA QK7600"},
        {r + " printers", 0, "ZOPRA QK7700 QORV            ZOPRA QK7700 QORV"},
        {r + " printers", 0, "Second                       ZOPRA QK7600 QORV"},
        {r + " install QK7700", 0, "is already installed; driver files refreshed"},
        {r + " install QK7600 'ZOPRA QK7700 QORV'", 1, "already exists with driver"},
    };
    for (const HostCase& c : cases)
        Expect(c);
}

// A new printer lists the built-in favourites its model offers, each in its default settings
// file copied for the printer; the monochrome QK7600 offers no greyscale favourite.
TEST_F(HostFrameTest, ANewPrinterListsItsModelsBuiltInFavourites) {
    const std::string r = "--root " + Root("/fresh") + " --admin";
    const struct {
        const char* model;
        std::vector<std::string> entries;
    } cases[] = {
        {"QK7700",
         {"0 Standard (C:\\_qorv\\QK77FAV1.rsr)\n", "1 2-sided (C:\\_qorv\\QK77FAV2.rsr)\n",
          "2 Save paper (C:\\_qorv\\QK77FAV3.rsr)\n", "3 Greyscale (C:\\_qorv\\QK77FAV4.rsr)\n",
          "4 Toner save (C:\\_qorv\\QK77FAV5.rsr)\n"}},
        {"QK7600",
         {"0 Standard (C:\\_qorv\\QK76FAV1.rsr)\n", "1 2-sided (C:\\_qorv\\QK76FAV2.rsr)\n",
          "2 Save paper (C:\\_qorv\\QK76FAV3.rsr)\n", "3 Toner save (C:\\_qorv\\QK76FAV4.rsr)\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const std::string printer = std::string(" ") + c.model;
        Expect({r + " install " + c.model + printer, 0, "installed printer"});
        std::string out;
        ASSERT_EQ(RunHost(r + " presets" + printer + " list", &out), 0) << out;
        std::string listed;
        for (const std::string& entry : c.entries)
            listed += entry;
        EXPECT_EQ(out, listed);
    }
}

// The fields an application is told of are those of the device mode it gets: both models can
// collate (DM_COLLATE, 0x8000).
TEST_F(HostFrameTest, CapsFieldsAreThoseOfThePrintersDeviceMode) {
    const std::string r = "--root " + Root("/fresh") + " --admin";
    for (const char* model : {"QK7700", "QK7600"}) {
        SCOPED_TRACE(model);
        const std::string printer = std::string(" ") + model;
        Expect({r + " install " + model + printer, 0, "installed printer"});
        Expect({r + " caps" + printer + " 1", 0, "DC_FIELDS              0x0000FF03"});
        Expect({r + " devmode" + printer, 0, "dmFields             0x0000FF03"});
    }
}

// The drawing libraries are opened at their first drawing: the commands that only read and
// change settings start without them (the loader lists every library it loads), a screenshot
// still draws.
TEST_F(HostFrameTest, LoadsTheDrawingLibrariesOnlyToDraw) {
    const std::string r = "--root " + Root("/fresh");
    Expect({r + " --admin install QK7700", 0, "installed printer"});
    const std::string printer = " 'ZOPRA QK7700 QORV'";
    const std::string png = root + "/sheet.png";
    struct LoadCase {
        std::string args;
        bool draws;
    };
    const LoadCase cases[] = {
        {"--help", false},
        {r + " options" + printer, false},
        {r + " --admin set" + printer + " dmOrientation=DMORIENT_LANDSCAPE", false},
        {r + " export" + printer + " '" + root + "/out.rst'", false},
        {r + " properties" + printer + " --shot '" + png + "'", true},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        ::setenv("LD_DEBUG", "files", 1);
        const int exit = RunHost(c.args, &out);
        ::unsetenv("LD_DEBUG");
        ASSERT_EQ(exit, 0) << out;
        ASSERT_NE(out.find("libqorvplatform.so"), std::string::npos) << out;
        for (const char* library : {"libcairo.so", "libfreetype.so", "libfontconfig.so"})
            EXPECT_EQ(out.find(library) != std::string::npos, c.draws) << library;
    }
    struct stat shot {};
    EXPECT_EQ(::stat(png.c_str(), &shot), 0);
    EXPECT_GT(shot.st_size, 0);
}

} // namespace
