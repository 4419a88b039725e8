// qorvhost sync: a printer brought in step with its scripted print server, once.
#include "tests/support/host_fixture.h"

#include "qorv/environment.h"
#include "qorv/machine.h"
#include "win/windows.h"

#include <filesystem>
#include <fstream>

namespace {

// Runs the sync command through Host and compares its exit code and printed text with what the
// scripted server should lead to. Script fills the C:\QorvStandIn folder, so both the service and
// the server files must be in place before a sync can succeed.
class HostSyncTest : public HostWorld {
  protected:
    void Script(const std::u16string& file, const std::string& text) {
        std::filesystem::create_directories(HostPath(u"C:\\QorvStandIn"));
        // The temporary stream closes at the end of the statement, so the file is complete before
        // Host runs. Binary mode keeps the \r\n pairs as written.
        std::ofstream(HostPath(u"C:\\QorvStandIn\\" + file), std::ios::binary) << text;
    }
};

TEST_F(HostSyncTest, CopiesOnceThenMergesOnce) {
    const std::string printer = "'" + qorv::MachineUtf8(printerName) + "'";
    std::string out;
    EXPECT_EQ(Host("--admin sync " + printer, &out), 1);
    EXPECT_NE(out.find("no remote-configuration service is installed"), std::string::npos) << out;

    InstallRemoteConfigService();
    Script(u"server.ini", "[Server]\r\nPrinter=Hall 2\r\n[Files]\r\n"
                          "%SystemDrive%\\_qorv\\qorvbidi.ini=\r\n"
                          "%SystemDrive%\\_qorv\\qorvdrv.ini=settings.ini\r\n");
    Script(u"settings.ini", "[Hall 2]\r\nCount=0\r\n");
    // Emptied so that the searches below cannot match text from the failed run.
    out.clear();
    EXPECT_EQ(Host("--admin sync " + printer, &out), 0) << out;
    EXPECT_NE(out.find("the server's settings were copied"), std::string::npos) << out;
    EXPECT_NE(out.find("the copied lists were merged"), std::string::npos) << out;
    out.clear();
    // Nothing in the script changed in between, so both halves, copy and merge, must report no
    // work.
    EXPECT_EQ(Host("--admin sync " + printer, &out), 0) << out;
    EXPECT_NE(out.find("already synchronised with its server"), std::string::npos) << out;
    EXPECT_NE(out.find("nothing new to merge"), std::string::npos) << out;
    // Without --admin and a printer the code is 2, distinct from the 1 of a failed sync.
    EXPECT_EQ(Host("sync", &out), 2);
}

// A run that fails says what failed: here the server refuses the connection.
TEST_F(HostSyncTest, AFailureSaysWhatFailed) {
    InstallRemoteConfigService();
    Script(u"server.ini", "[Fail]\r\nPrintConfigConnectEx=5\r\n");
    std::string out;
    EXPECT_EQ(Host("--admin sync '" + qorv::MachineUtf8(printerName) + "'", &out), 1);
    EXPECT_NE(out.find("could not be synchronised with: the print server did not hand over the "
                       "settings it keeps for this printer"),
              std::string::npos)
        << out;
}

} // namespace
