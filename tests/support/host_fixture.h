// Runs qorvhost on a test's own machine root (with the QK7700 installed) and reads what it
// prints.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/host_run.h"
#include "tests/support/paths.h"
#include "tests/support/test_world.h"

class HostWorld : public TestWorld {
  protected:
    // Runs the host on this root; the output and the exit code.
    int Host(const std::string& args, std::string* out) {
        return RunHost("--root '" + root + "' " + args, out);
    }
    // Every file of the machine's stored state (spooler, registry) and shared settings folder,
    // with its bytes.
    std::map<std::string, std::string> Stored() const {
        std::map<std::string, std::string> files;
        for (const std::string& dir : {root + "/state", HostPath(u"C:\\_qorv")})
            for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
                if (!e.is_regular_file())
                    continue;
                std::ifstream in(e.path(), std::ios::binary);
                std::ostringstream bytes;
                bytes << in.rdbuf();
                files[e.path().string()] = bytes.str();
            }
        return files;
    }
    static std::string Line(const std::string& text, const std::string& start) {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(start, 0) == 0)
                return line;
        return "(none)";
    }
};
