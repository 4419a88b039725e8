// A command whose writes meet a full disk says that the disk is full (the write's own error,
// ERROR_DISK_FULL), not that it was refused, and damages nothing.
#include "qorv/machine.h"
#include "tests/support/host_fixture.h"
#include "tests/support/paths.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class DiskFull : public HostWorld {
  protected:
    // The output of a shell script run in a mount namespace of its own (for its mounts alone).
    static std::string InOwnMounts(const std::string& script) {
        std::string quoted;
        for (char ch : script)
            quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        FILE* pipe = ::popen(("unshare -rm sh -c '" + quoted + "' 2>&1").c_str(), "r");
        if (!pipe)
            return {};
        std::string out;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
        return out;
    }

    // Runs each command on a copy of the machine root in a small file system of its own (a
    // private mount, for this shell alone) that a filler file has left full, but for `left`
    // bytes; the output of each, behind a "== N" line, with its exit code and a "changed PATH"
    // line for each file of the machine it left otherwise than it found it (the stand-in's own
    // bookkeeping aside: its mutexes, its count of spooler changes and the companions' call log).
    // Host paths written as $D lie in that file system. Empty when no such file system can be
    // had here.
    std::string OnAFullDisk(const std::vector<std::string>& commands, size_t left = 0) {
        const std::string disk = root + "-disk";
        std::string script =
            "D='" + disk +
            "'; mkdir -p \"$D\" && mount -t tmpfs -o size=4m none \"$D\" && cp -a '" + root +
            "/.' \"$D/\" && mkdir \"$D/out\" || exit; "
            "snap() { (cd \"$D\" && find . -path ./state/mutex -prune -o -type f ! -name filler "
            "! -path ./state/spooler/changes ! -path ./c/QorvStandIn/calls.log -print | sort | "
            "xargs -d '\\n' md5sum); }; "
            "dd if=/dev/zero of=\"$D/filler\" bs=4k 2>/dev/null; truncate -s -" +
            std::to_string(left) + " \"$D/filler\"; snap >\"$D.before\"";
        for (size_t i = 0; i < commands.size(); ++i)
            script += "; echo '== " + std::to_string(i) + "'; '" + TestBinDir() +
                      "/qorvhost' --root \"$D\" " + commands[i] +
                      " 2>&1; echo \"exit $?\"; snap | diff \"$D.before\" - | sed -n "
                      "'s/^[<>] [0-9a-f]*  /changed /p' | sort -u";
        const std::string out = InOwnMounts(script);
        std::error_code ec;
        std::filesystem::remove(disk, ec);
        std::filesystem::remove(disk + ".before", ec);
        return out.find("== ") == std::string::npos ? std::string() : out;
    }
};

// Every command that writes, run on a full disk, fails (its exit code is not 0), says why with
// the write's own error and leaves every file of the machine as it was: nothing half-written, no
// empty file, the earlier values kept.
TEST_F(DiskFull, EveryWriterFailsWithTheCauseAndChangesNothing) {
    const std::string printer = "'" + qorv::MachineUtf8(printerName) + "'";
    const std::string in = root + "-in.rst", device = root + "-device.ini";
    const std::string trayPaper = root + "-tray.txt", defaults = root + "-defaults.txt";
    std::string out;
    ASSERT_EQ(Host("--admin set " + printer + " dmCopies=2", &out), 0) << out;
    ASSERT_EQ(Host("presets " + printer + " save Office", &out), 0) << out;
    ASSERT_EQ(Host("export " + printer + " '" + in + "'", &out), 0) << out;
    // The first sheets set the favourites up (and say so) before anything is changed.
    std::ofstream(trayPaper) << "expect box 7004 -> ok\ncancel\n";
    ASSERT_EQ(
        Host("--admin properties " + printer + " --device --script '" + trayPaper + "'", &out), 0)
        << out;
    std::ofstream(trayPaper) << "select 2168 Letter\nok\n";
    std::ofstream(defaults) << "page 1001\nok\n";
    std::ofstream(device) << "[Device]\nModel=ZOPRA QK7700\nOptions=1\nMemory=524288\n";
    // A print server whose settings a terminal-server user's printer copies.
    InstallRemoteConfigService();
    std::filesystem::create_directories(HostPath(u"C:\\QorvStandIn"));
    std::ofstream(HostPath(u"C:\\QorvStandIn\\server.ini"))
        << "[Server]\r\nPrinter=Hall "
           "2\r\n[Files]\r\n%SystemDrive%\\_qorv\\qorvdrv.ini=settings.ini\r\n";
    std::ofstream(HostPath(u"C:\\QorvStandIn\\settings.ini")) << "[Hall 2]\r\nCount=0\r\n";
    const std::string full = "There is not enough space on the disk (error 112)";
    const std::string hostFull = "No space left on device";
    // A sheet's OK tells the user in a box and stays open; the script did not expect the box.
    const std::string box = "box: The settings could not be stored: There is not enough space on "
                            "the disk.\nsheet: Cancel\n";
    const struct {
        std::string command;
        std::string cause;
    } rows[] = {
        {"--admin set " + printer + " dmCopies=3", full},
        {"--admin lock " + printer + " dmColor=DMCOLOR_MONOCHROME", full},
        {"--admin lock " + printer + " --clear", full},
        {"presets " + printer + " save Mine", full},
        {"presets " + printer + " delete 1", full},
        {"--admin presets " + printer + " load 1", full},
        {"--admin upgrade " + printer, full},
        {"connect '\\\\srv\\q'", full},
        {"--admin install QK7600", full},
        {"--admin properties " + printer + " --device --script '" + trayPaper + "'", box},
        {"properties " + printer + " --defaults --script '" + defaults + "'", box},
        {"--admin import " + printer + " '" + in + "'", full},
        {"--admin export " + printer + " 'C:\\e.rst'", full},
        {"export " + printer + " \"$D/out/e.rst\"", full},
        {"bundle " + printer + " export 'C:\\exp'", full},
        {"bundle " + printer + " export \"$D/out/b\"", full},
        {"--admin bundle " + printer + " import '" + in + "'", full},
        {"--admin acquire " + printer + " '" + device + "'", full},
        {"--admin sync " + printer, full},
        {"--admin convert " + printer + " --mode default \"$D/out/c.bin\"", hostFull},
        {"devmode " + printer + " -o \"$D/out/d.bin\"", hostFull},
        {"docprops " + printer + " --out \"$D/out/p.bin\"", hostFull},
        {"compile '" + TestSourceDir() + "/models/QK7700ZP.QDF' -o \"$D/out/i.bcs\"", hostFull},
        {"print " + printer + " --blank 1 -o 'C:\\Users\\User\\job.prn'", full},
        {"print " + printer + " --blank 1 -o \"$D/out/job.prn\"", full},
        {"properties " + printer + " --script '" + defaults + "' --shot \"$D/out/s.png\"",
         hostFull},
    };
    std::vector<std::string> commands;
    for (const auto& r : rows)
        commands.push_back(r.command);
    const std::string all = OnAFullDisk(commands);
    if (all.empty())
        GTEST_SKIP() << "no private file system can be mounted here";
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].command);
        const size_t from = all.find("== " + std::to_string(i) + "\n");
        ASSERT_NE(from, std::string::npos) << all;
        const size_t to = all.find("== " + std::to_string(i + 1) + "\n");
        const std::string part = all.substr(from, to - from);
        EXPECT_EQ(part.find("exit 0"), std::string::npos) << part;
        EXPECT_NE(part.find(rows[i].cause), std::string::npos) << part;
        EXPECT_EQ(part.find("error 5)"), std::string::npos) << part;
        EXPECT_EQ(part.find("changed "), std::string::npos) << part;
    }
}

// An install that runs out of room part-way (the model description copied, the first module
// not) leaves the driver folder as it was: no file of the model, whole or in part.
TEST_F(DiskFull, AnInstallCutShortLeavesNoFileOfIt) {
    const std::string all = OnAFullDisk({"--admin install QK7600"}, 512 << 10);
    if (all.empty())
        GTEST_SKIP() << "no private file system can be mounted here";
    EXPECT_EQ(all.find("exit 0"), std::string::npos) << all;
    EXPECT_NE(all.find("There is not enough space on the disk (error 112)"), std::string::npos)
        << all;
    EXPECT_EQ(all.find("changed "), std::string::npos) << all;
}

// A bundle exported into a folder of this computer writes its settings file and list file as a
// pair: when the second cannot be written (its folder's file system has no file left), the
// earlier pair stays as it was and still loads.
TEST_F(DiskFull, AFailedBundleExportKeepsTheEarlierPair) {
    const std::string printer = "'" + qorv::MachineUtf8(printerName) + "'";
    const std::string host = "'" + TestBinDir() + "/qorvhost' --root '" + root + "' ";
    const std::string disk = root + "-pair";
    std::string out;
    ASSERT_EQ(Host("--admin set " + printer + " dmCopies=55", &out), 0) << out;
    // The earlier pair (kept open, so that the earlier settings file holds its place once
    // replaced), new settings, then every file the file system can hold but one.
    const std::string export_ = host + "bundle " + printer + " export \"$D/out\"";
    const std::string script =
        "set -e; D='" + disk +
        "'; mkdir -p \"$D\"; mount -t tmpfs -o size=4m,nr_inodes=64 none "
        "\"$D\"; " +
        export_ +
        " >/dev/null; exec 3<\"$D/out/settings.rst\"; "
        "cp \"$D/out/settings.rst\" \"$D/keep\"; cp \"$D/out/settings.lst\" \"$D/keep.lst\"; " +
        host + "--admin set " + printer +
        " dmCopies=7 >/dev/null; "
        "i=0; while touch \"$D/f$i\" 2>/dev/null; do i=$((i+1)); done; rm \"$D/f0\"; set +e; "
        "echo '== export'; " +
        export_ +
        "; echo \"exit $?\"; "
        "cmp \"$D/keep\" \"$D/out/settings.rst\" && echo 'settings kept'; "
        "cmp \"$D/keep.lst\" \"$D/out/settings.lst\" && echo 'list kept'; rm -f \"$D\"/f*; "
        "echo '== import'; " +
        host + "--admin bundle " + printer +
        " import \"$D/out/settings.rst\"; "
        "echo \"exit $?\"";
    const std::string all = InOwnMounts(script);
    std::error_code ec;
    std::filesystem::remove(disk, ec);
    if (all.find("== export") == std::string::npos)
        GTEST_SKIP() << "no private file system can be mounted here: " << all;
    const std::string failed = all.substr(0, all.find("== import"));
    EXPECT_EQ(failed.find("exit 0"), std::string::npos) << all;
    EXPECT_NE(failed.find("settings kept"), std::string::npos) << all;
    EXPECT_NE(failed.find("list kept"), std::string::npos) << all;
    EXPECT_NE(all.find("exit 0", all.find("== import")), std::string::npos) << all;
    out.clear();
    ASSERT_EQ(Host("devmode " + printer, &out), 0) << out;
    EXPECT_NE(Line(out, "dmCopies").find(" 55"), std::string::npos) << out;
}

// The same into a machine folder: the settings file and its list are written whole beside the
// earlier pair and replace it only then. The folder's file system is left one page: the list
// fits it, the settings file does not (the earlier list was rewritten to name the new bundle,
// which the failed export removed again, while the settings file stayed the earlier one).
TEST_F(DiskFull, AFailedMachineFolderBundleExportKeepsTheEarlierPair) {
    const std::string printer = "'" + qorv::MachineUtf8(printerName) + "'";
    const std::string host = "'" + TestBinDir() + "/qorvhost' --root '" + root + "' ";
    const std::string keep = root + "-keep";
    std::string out;
    ASSERT_EQ(Host("presets " + printer + " save Office", &out), 0) << out;
    ASSERT_EQ(Host("--admin set " + printer + " dmCopies=55", &out), 0) << out;
    ASSERT_EQ(Host("bundle " + printer + " export 'C:\\exp'", &out), 0) << out;
    const std::string export_ = host + "bundle " + printer + " export 'C:\\exp'";
    const std::string script =
        "set -e; E='" + root + "/c/exp'; K='" + keep +
        "'; mkdir -p \"$K\"; cp -a \"$E/.\" \"$K/\"; "
        "mount -t tmpfs -o size=4m none \"$E\"; cp -a \"$K/.\" \"$E/\"; " +
        host + "--admin set " + printer +
        " dmCopies=7 >/dev/null; "
        "dd if=/dev/zero of=\"$E/filler\" bs=4k 2>/dev/null || true; "
        "truncate -s -4096 \"$E/filler\"; set +e; echo '== export'; " +
        export_ +
        "; echo \"exit $?\"; "
        "cmp \"$K/settings.rst\" \"$E/settings.rst\" && echo 'settings kept'; "
        "cmp \"$K/settings.lst\" \"$E/settings.lst\" && echo 'list kept'; rm -f \"$E/filler\"; "
        "echo '== left'; ls -A \"$E\"; echo '== import'; " +
        host + "--admin bundle " + printer + " import 'C:\\exp\\settings.rst'; echo \"exit $?\"";
    const std::string all = InOwnMounts(script);
    std::error_code ec;
    std::filesystem::remove_all(keep, ec);
    if (all.find("== export") == std::string::npos)
        GTEST_SKIP() << "no private file system can be mounted here: " << all;
    const std::string failed = all.substr(0, all.find("== left"));
    EXPECT_EQ(failed.find("exit 0"), std::string::npos) << all;
    EXPECT_NE(failed.find("error 112"), std::string::npos) << all;
    EXPECT_NE(failed.find("settings kept"), std::string::npos) << all;
    EXPECT_NE(failed.find("list kept"), std::string::npos) << all;
    const std::string left =
        all.substr(all.find("== left"), all.find("== import") - all.find("== left"));
    EXPECT_EQ(left, "== left\nsettings.lst\nsettings.rst\n") << all;
    EXPECT_NE(all.find("exit 0", all.find("== import")), std::string::npos) << all;
    out.clear();
    ASSERT_EQ(Host("devmode " + printer, &out), 0) << out;
    EXPECT_NE(Line(out, "dmCopies").find(" 55"), std::string::npos) << out;
    // The bundle the earlier list names is still there, every file of it.
    std::ifstream list(root + "/c/exp/settings.lst");
    int named = 0;
    for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos ||
            (line.rfind("DefaultRst=", 0) != 0 && line.rfind("OtherFiles", 0) != 0))
            continue;
        ++named;
        EXPECT_TRUE(
            std::filesystem::is_regular_file(HostPath(qorv::MachineUtf16(line.substr(eq + 1)))))
            << line;
    }
    EXPECT_GE(named, 2);
    // The new bundle went again: the earlier one is the only one.
    size_t bundles = 0;
    for (const auto& e : std::filesystem::directory_iterator(HostPath(u"C:\\_qorv\\qorv")))
        bundles += e.is_directory() ? 1 : 0;
    EXPECT_EQ(bundles, 1u);
}

} // namespace
