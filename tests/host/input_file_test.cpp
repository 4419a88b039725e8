// The host's input files: whatever is not a regular file, and a file far larger than any real
// input of its kind, is refused with a clear message and without reading it.
#include "tests/support/host_run.h"
#include "tests/support/test_world.h"

#include "qorv/machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

class HostInputFile : public TestWorld {
  protected:
    // The command line of each reading command with its input file.
    std::string CommandWith(const std::string& command, const std::string& file) {
        const std::string printer = "'" + qorv::MachineUtf8(printerName.c_str()) + "'";
        if (command == "devmode")
            return "devmode " + printer + " --merge '" + file + "'";
        if (command == "import")
            return "--admin import " + printer + " '" + file + "'";
        if (command == "acquire")
            return "--admin acquire " + printer + " '" + file + "'";
        return command + " '" + file + "'";
    }
    std::string Sparse(const std::string& name, off_t size) {
        const std::string path = root + "/" + name;
        std::ofstream(path).put('x');
        std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
        return path;
    }
};

TEST_F(HostInputFile, WhatIsNotARegularFileIsRefused) {
    const std::string fifo = root + "/reply.pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string input;
        const char* why;
    } inputs[] = {{root, "it is a folder"},
                  {fifo, "it is not a regular file"},
                  {"/dev/zero", "it is not a regular file"}};
    for (const char* command : {"status", "compile", "devmode", "import"}) {
        for (const auto& in : inputs) {
            std::string out;
            const int exit = RunHost(CommandWith(command, in.input), &out);
            EXPECT_EQ(exit, 1) << command << " " << in.input << ": " << out;
            EXPECT_NE(out.find(in.why), std::string::npos)
                << command << " " << in.input << ": " << out;
        }
    }
}

TEST_F(HostInputFile, AFileFarLargerThanItsKindIsRefusedUnread) {
    const struct {
        const char* command;
        off_t size; // one byte over the limit of the kind
    } cases[] = {{"status", (1 << 20) + 1},
                 {"compile", (8 << 20) + 1},
                 {"devmode", (128 << 10) + 1},
                 {"import", (8 << 20) + 1},
                 {"acquire", (1 << 20) + 1}};
    for (const auto& c : cases) {
        const std::string file = Sparse(std::string(c.command) + ".big", c.size);
        std::string out;
        const int exit = RunHost(CommandWith(c.command, file), &out);
        EXPECT_EQ(exit, 1) << c.command << ": " << out;
        EXPECT_NE(out.find("bytes, more than the"), std::string::npos) << c.command << ": " << out;
    }
    // Nothing of the refused device file reached the printer's port.
    EXPECT_FALSE(
        std::filesystem::exists(HostPath(u"C:\\QorvStandIn\\device-ZOPRA_QK7700_QORV.ini")));
    // A settings file of the machine root that a bundle import would load.
    const std::string big = HostPath(u"C:\\bundle.rst");
    std::ofstream(big).put('x');
    std::filesystem::resize_file(big, (8u << 20) + 1);
    std::string out;
    EXPECT_EQ(
        RunHost("--admin bundle '" + qorv::MachineUtf8(printerName) + "' import 'C:\\bundle.rst'",
                &out),
        1)
        << out;
    EXPECT_NE(out.find("bytes, more than the"), std::string::npos) << out;
}

} // namespace
