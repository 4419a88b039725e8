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
    // private mount, for this shell alone) that a filler file has left full; the output of
    // each, behind a "== command" line, with its exit code. Empty when no such file system can
    // be had here.
    std::string OnAFullDisk(const std::vector<std::string>& commands) {
        const std::string disk = root + "-disk";
        std::string script = "mkdir -p '" + disk + "' && mount -t tmpfs -o size=4m none '" + disk +
                             "' && cp -a '" + root + "/.' '" + disk +
                             "/' && { dd if=/dev/zero of='" + disk +
                             "/filler' bs=4k 2>/dev/null; true; }";
        for (size_t i = 0; i < commands.size(); ++i)
            script += "; echo '== " + std::to_string(i) + "'; '" + TestBinDir() +
                      "/qorvhost' --root '" + disk + "' " + commands[i] + " 2>&1; echo \"exit $?\"";
        const std::string out = InOwnMounts(script);
        std::error_code ec;
        std::filesystem::remove(disk, ec);
        return out.find("== ") == std::string::npos ? std::string() : out;
    }
};

TEST_F(DiskFull, FailedWritesSayTheDiskIsFull) {
    const std::string printer = "'" + qorv::MachineUtf8(printerName) + "'";
    std::string out;
    ASSERT_EQ(Host("--admin set " + printer + " dmCopies=2", &out), 0) << out;
    const std::vector<std::string> commands = {
        "--admin set " + printer + " dmCopies=3",
        "bundle " + printer + " export 'C:\\exp'",
        "print " + printer + " --blank 1 -o 'C:\\Users\\User\\job.prn'",
    };
    const std::string all = OnAFullDisk(commands);
    if (all.empty())
        GTEST_SKIP() << "no private file system can be mounted here";
    for (size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(commands[i]);
        const size_t from = all.find("== " + std::to_string(i));
        ASSERT_NE(from, std::string::npos) << all;
        const size_t to = all.find("== " + std::to_string(i + 1));
        const std::string part = all.substr(from, to - from);
        EXPECT_EQ(part.find("exit 0"), std::string::npos) << part;
        EXPECT_NE(part.find("error 112"), std::string::npos) << part;
        EXPECT_EQ(part.find("error 5)"), std::string::npos) << part;
    }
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
