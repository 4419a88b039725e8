// Runs qorvhost on a test's own machine root (with the QK7700 installed) and reads what it
// prints.
#pragma once

#include <gtest/gtest.h>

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
    static std::string Line(const std::string& text, const std::string& start) {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(start, 0) == 0)
                return line;
        return "(none)";
    }
};
