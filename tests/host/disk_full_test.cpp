// A command whose writes meet a full disk says that the disk is full (the write's own error,
// ERROR_DISK_FULL), not that it was refused, and damages nothing.
#include "qorv/machine.h"
#include "tests/support/host_fixture.h"
#include "tests/support/paths.h"

#include <cstdio>
#include <string>

namespace {

class DiskFull : public HostWorld {
  protected:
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
        "print " + printer + " --blank 1 -o 'C:\\job.prn'",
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

} // namespace
