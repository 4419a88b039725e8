// Runs qorvhost on a test's own machine root (with the QK7700 installed) and reads what it
// prints.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "support/paths.h"
#include "support/test_world.h"

class HostWorld : public TestWorld {
  protected:
    // Runs the host on this root; the output and the exit code.
    int Host(const std::string& args, std::string* out) {
        std::string command = TestBinDir() + "/qorvhost --root '" + root + "' " + args + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return -1;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out->append(buffer, n);
        int status = ::pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string Line(const std::string& text, const std::string& start) {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(start, 0) == 0)
                return line;
        return "(none)";
    }
};
