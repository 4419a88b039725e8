// The stand-in's own state is written beneath the machine root and never through what was
// planted in it: a link or a hard link at the name of a spool job or of the spooler's change
// count leaves the file it leads to as it was.
#include "qorv/machine.h"
#include "tests/support/host_fixture.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class OwnStateLinks : public HostWorld {
  protected:
    // The printer's state file in the spooler's folder, without its ".ini".
    std::string PrinterStateBase() const {
        for (const auto& e : std::filesystem::directory_iterator(root + "/state/spooler/printers"))
            if (e.path().extension() == ".ini")
                return e.path().string().substr(0, e.path().string().size() - 4);
        return {};
    }
};

TEST_F(OwnStateLinks, PlantedLinksAreReplacedNotWrittenThrough) {
    const std::string printer = "'" + qorv::MachineUtf8(printerName) + "'";
    const std::string base = PrinterStateBase();
    ASSERT_FALSE(base.empty());
    struct Case {
        std::string name;    // the planted entry
        bool hard;           // a hard link, else a symbolic one
        std::string command; // what writes there
    } const cases[] = {
        {base + ".job1.spl", false, "print " + printer + " --blank 1"},
        {base + ".job2.spl", true, "print " + printer + " --blank 1"},
        {root + "/state/spooler/changes", false, "--admin set " + printer + " dmCopies=3"},
        {root + "/state/spooler/changes", true, "--admin set " + printer + " dmCopies=4"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.hard ? " (hard link)" : " (link)"));
        const std::string outside = root + "-outside" + std::to_string(n++);
        std::ofstream(outside) << "outside";
        std::filesystem::remove(c.name);
        if (c.hard)
            std::filesystem::create_hard_link(outside, c.name);
        else
            std::filesystem::create_symlink(outside, c.name);
        std::string out;
        Host(c.command, &out);
        EXPECT_EQ(FileBytes(outside), "outside") << out;
        std::filesystem::remove(outside);
    }
}

// Settings INIs that lead out of the root are not written or read through: a command that
// would store or list what they keep fails and says so, rather than reporting success.
TEST_F(OwnStateLinks, SettingsInisLeadingOutAreErrorsNotSuccess) {
    const std::string printer = "'" + qorv::MachineUtf8(printerName) + "'";
    std::string out;
    ASSERT_EQ(Host("--admin set " + printer + " dmCopies=2", &out), 0) << out;
    const std::string outside = root + "-outside";
    std::filesystem::create_directory(outside);
    for (const char* name : {"qorvdrv.ini", "qorvuser.ini"}) {
        const std::string inside = HostPath(u"C:\\_qorv") + "/" + name;
        if (!std::filesystem::exists(inside))
            continue;
        std::filesystem::copy_file(inside, outside + "/" + name);
        std::filesystem::remove(inside);
        std::filesystem::create_symlink(outside + "/" + name, inside);
    }
    const std::string before = TreeSnapshot(outside);
    for (const std::string& args :
         {"--admin set " + printer + " dmCopies=5", "presets " + printer + " list",
          "presets " + printer + " save Mine"}) {
        SCOPED_TRACE(args);
        out.clear();
        EXPECT_EQ(Host(args, &out), 1) << out;
        EXPECT_NE(out.find("C:\\_qorv\\qorvdrv.ini leads out of the machine root through a link"),
                  std::string::npos)
            << out;
    }
    EXPECT_EQ(TreeSnapshot(outside), before) << "a command wrote outside the root";
    std::filesystem::remove_all(outside);
}

// A driver module whose link leads out of the root is not loaded, and the refusal names it as
// leading out.
TEST_F(OwnStateLinks, ARefusedDriverModuleIsNamed) {
    const std::string module =
        HostPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qorvgr.dll");
    const std::string outside = root + "-outside.so";
    std::filesystem::copy_file(std::filesystem::canonical(module), outside);
    std::filesystem::remove(module);
    std::filesystem::create_symlink(outside, module);
    std::string out;
    EXPECT_EQ(
        Host("print '" + qorv::MachineUtf8(printerName) + "' --blank 1 -o 'C:\\job.prn'", &out), 1);
    EXPECT_NE(out.find("qorvhost print: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qorvgr.dll "
                       "leads out of the machine root through a link"),
              std::string::npos)
        << out;
    std::filesystem::remove(outside);
}

} // namespace
