// The C client loads the built settings interface from the printer's driver folder, as another
// program would, and runs base -> update -> change lines -> free values on a QK7700.
#include "tests/support/paths.h"
#include "tests/support/test_world.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

// Drives separately built client programs through a shell and checks their exit code and printed
// text, so the settings library is exercised from another process. A test gets the library's path
// from the printer's driver information, passes it to the client as an argument, and compares what
// comes back. The machine root is handed over in the environment, so client and test work on the
// same printer setup.
class ExcClient : public TestWorld {
  protected:
    // Runs the client on this machine root; its exit code and what it printed.
    int Run(const std::string& args, std::string* output, const char* program = "exc_client") {
        // Single quotes keep backslashes and spaces in the arguments intact through the shell;
        // 2>&1 is needed because the pipe carries standard output alone.
        const std::string command = "QORV_MACHINE_ROOT='" + root + "' '" + TestBinDir() + "/" +
                                    program + "' " + args + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return -1;
        char buffer[4096];
        size_t n;
        // Reads to end of file before closing, so a client that prints more than the pipe holds
        // can't block. The text is appended, so a caller reusing a string must clear it first.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output->append(buffer, n);
        const int status = ::pclose(pipe);
        // A client killed by a signal has no exit code and gives -1, as a failed popen does.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The Windows path of qorvexc.dll beside the printer's configuration module.
    std::string LibraryPath() {
        HANDLE printer = OpenTestPrinter(PRINTER_ACCESS_USE);
        const std::vector<BYTE> info = DriverInfo(printer, 2);
        ClosePrinter(printer);
        EXPECT_FALSE(info.empty());
        if (info.empty())
            return "";
        std::u16string path = reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pConfigFile;
        // Keeps the folder with its last backslash and swaps the file name.
        path = path.substr(0, path.find_last_of(u'\\') + 1) + u"qorvexc.dll";
        // Narrows each UTF-16 unit to one char, which holds for ASCII paths only.
        return std::string(path.begin(), path.end());
    }
};

TEST_F(ExcClient, RunsASessionThroughTheLoadedLibrary) {
    const std::string base = root + "/base.txt";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // client starts.
    std::ofstream(base, std::ios::binary) << "@PJL SET APLPAGESIZE = A4 \r\n"
                                             "@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
                                             "@PJL SET PAPER = A4 \r\n"
                                             "@PJL SET TRAY = TRAY1 \r\n";
    std::string out;
    const int code =
        Run("'" + LibraryPath() + "' 'ZOPRA QK7700 QORV' '" + base + "' PAPER=A3 TRAY", &out);
    EXPECT_EQ(code, 0) << out;
    // Sizes count CR LF and the closing NUL: "@PJL SET TRAY = ALL " is 20 characters, plus 2 and 1
    // gives 23. The free values take 4 + 7 bytes with their NULs, plus a final NUL, 12.
    EXPECT_EQ(out, "set 0 size 0\n"
                   "update 1 size 23\n"
                   "changed (23 bytes):\n"
                   "  @PJL SET TRAY = ALL \n"
                   "base (109 bytes):\n"
                   "  @PJL SET APLPAGESIZE = A4 \n"
                   "  @PJL SET APLPAGELAYOUT = PORTRAIT \n"
                   "  @PJL SET PAPER = A3 \n"
                   "  @PJL SET TRAY = ALL \n"
                   "values 0\n"
                   "free values (12 bytes):\n"
                   "  ALL\n"
                   "  MANUAL\n"
                   "ok\n");
}

TEST_F(ExcClient, RefusesWhatIsNotThere) {
    std::string out;
    EXPECT_EQ(Run("'C:\\Windows\\System32\\nosuch.dll' P B X=1 C", &out), 1);
    out.clear();
    EXPECT_EQ(Run("'" + LibraryPath() + "' 'No such printer' '" + root + "/none' X=1 C", &out), 1);
    EXPECT_NE(out.find("no handle"), std::string::npos) << out;
}

TEST_F(ExcClient, RunsSingleFunctionSessionsThroughTheLoadedLibrary) {
    std::string out;
    const int code = Run("'" + LibraryPath() + "' 'ZOPRA QK7700 QORV'", &out, "api_client");
    EXPECT_EQ(code, 0) << out;
    // Each line is searched for on its own, so order and extra output don't matter.
    for (const char* line :
         {"version 5: bitmap 32 bytes, first byte 0xff, byte 32 0xee\n",
          "refused orientation: -1, mask of 32 bytes zeroed 1\n",
          "version 16: bitmap 64 bytes, first byte 0xff, byte 32 0xfd\n",
          "refused orientation: -1, mask of 64 bytes zeroed 1\n", "bundle: capability 1 1, ",
          "devmode: 1236 bytes, filled 1236\n", "status 15: set 0 get 32 -> 1 50 70 on 1\n",
          "status 14: set 0 get 32 -> 3 0 0 on 1\n",
          "status 7: set 0 get 32 -> 256 2000 2800 on 0\n",
          "user id: set 0 get 392 'Abc123', print method record 408 'Abc123'\n",
          "stale handle: caps -1, set -1, last error -1\n", "ok\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
}

} // namespace
