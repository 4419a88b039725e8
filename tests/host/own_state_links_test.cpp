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

// A link out of the root planted at a file or folder a command touches (the stand-in's own state,
// the driver folder, the device profile, the scratch files of the commands that copy files of
// this computer) leaves what it leads to as it was, and the command fails with the one sentence
// that names the path.
TEST_F(OwnStateLinks, ALinkOutAtAnyPlaceFailsTheCommandAndIsNamed) {
    const std::string printer = "'" + qorv::MachineUtf8(printerName) + "'";
    std::string out;
    // The stand-in's state as a run leaves it, and a settings file and device profile to give.
    ASSERT_EQ(Host("--admin set " + printer + " dmCopies=2", &out), 0) << out;
    const std::string file = root + "-mine.rst", device = root + "-device.ini";
    ASSERT_EQ(Host("export " + printer + " '" + file + "'", &out), 0) << out;
    std::ofstream(device) << "[Device]\nModel=ZOPRA QK7700\nOptions=1\nMemory=524288\n";
    std::string mutex;
    for (const auto& e : std::filesystem::directory_iterator(root + "/state/mutex"))
        if (e.path().extension() == ".sd")
            mutex = e.path().string();
    ASSERT_FALSE(mutex.empty());
    const std::string temp = HostPath(u"C:\\Users\\User\\AppData\\Local\\Temp");
    const std::string set = "--admin set " + printer + " dmCopies=3";
    enum Kind { kFile, kHardLink, kFolder, kNothing };
    struct Case {
        std::string place; // the entry replaced by a link out of the root
        Kind to;           // what the link leads to: a copy of the entry, or nothing there
        std::string command;
        std::string named; // how the sentence names the path (its start)
    } const cases[] = {
        {mutex, kFile, set, mutex},
        {mutex, kHardLink, set, mutex},
        {root + "/state/.lock", kNothing, set, root + "/state/.lock"},
        {root + "/state/mutex/.names", kNothing, set, root + "/state/mutex/.names"},
        {root + "/state/protect", kNothing,
         "--admin set " + printer + " rdmUserID=ann rdmJOBPassword=1234", root + "/state/protect/"},
        {root + "/state/spooler/changes", kFile, set, root + "/state/spooler/changes"},
        {PrinterStateBase() + ".ini", kFile, "caps " + printer, PrinterStateBase() + ".ini"},
        {HostPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3"), kFolder,
         "print " + printer + " --blank 1 -o '" + root + "-job.prn'",
         "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\"},
        {HostPath(u"C:\\QorvStandIn") + "/device-ZOPRA_QK7700_QORV.ini", kNothing,
         "--admin acquire " + printer + " '" + device + "'",
         "C:\\QorvStandIn\\device-ZOPRA_QK7700_QORV.ini"},
        {HostPath(u"C:\\QorvStandIn") + "/calls.log", kHardLink,
         "print " + printer + " --blank 1 -o '" + root + "-job.prn'", "C:\\QorvStandIn\\calls.log"},
        {temp, kFolder, "--admin import " + printer + " '" + file + "'",
         "C:\\Users\\User\\AppData"},
        {temp, kFolder, "export " + printer + " '" + root + "-out.rst'",
         "C:\\Users\\User\\AppData"},
        {temp, kFolder, "bundle " + printer + " export '" + root + "-bundle'",
         "C:\\Users\\User\\AppData"},
    };
    const std::string outside = root + "-outside";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place + " " + std::to_string(c.to));
        std::filesystem::remove_all(outside);
        std::filesystem::create_directory(outside);
        const std::string kept = c.place + ".kept", to = outside + "/to";
        if (std::filesystem::exists(std::filesystem::symlink_status(c.place)))
            std::filesystem::rename(c.place, kept);
        if (c.to == kFolder)
            std::filesystem::copy(kept, to, std::filesystem::copy_options::recursive);
        else if (c.to != kNothing && std::filesystem::exists(kept))
            std::filesystem::copy_file(kept, to);
        else if (c.to != kNothing)
            std::ofstream(to) << "outside";
        if (c.to == kHardLink)
            std::filesystem::create_hard_link(to, c.place);
        else
            std::filesystem::create_symlink(to, c.place);
        const std::string before = TreeSnapshot(outside);
        out.clear();
        EXPECT_EQ(Host(c.command, &out), 1) << out;
        EXPECT_NE(out.find(c.named), std::string::npos) << out;
        EXPECT_NE(out.find(" leads out of the machine root through a link"), std::string::npos)
            << out;
        EXPECT_EQ(TreeSnapshot(outside), before) << "a command wrote outside the root";
        std::filesystem::remove(c.place);
        if (std::filesystem::exists(std::filesystem::symlink_status(kept)))
            std::filesystem::rename(kept, c.place);
    }
    std::filesystem::remove_all(outside);
}

// A printer whose state leads out of the root is said to, in the one sentence: the engine's own
// "cannot open the printer" came first.
TEST_F(OwnStateLinks, APrinterLeadingOutIsSaidOnce) {
    const std::string state = PrinterStateBase() + ".ini", outside = root + "-outside.ini";
    std::filesystem::copy_file(state, outside);
    std::filesystem::remove(state);
    std::filesystem::create_symlink(outside, state);
    std::string out;
    EXPECT_EQ(
        Host("print '" + qorv::MachineUtf8(printerName) + "' --blank 1 -o '" + root + "-job.prn'",
             &out),
        1);
    EXPECT_EQ(out, "qorvhost print: " + state + " leads out of the machine root through a link\n");
    std::filesystem::remove(outside);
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
    EXPECT_EQ(Host("print '" + qorv::MachineUtf8(printerName) +
                       "' --blank 1 -o 'C:\\Users\\User\\job.prn'",
                   &out),
              1);
    EXPECT_NE(out.find("qorvhost print: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qorvgr.dll "
                       "leads out of the machine root through a link"),
              std::string::npos)
        << out;
    std::filesystem::remove(outside);
}

} // namespace
