// qorvhost options PRINTER over an installed QK7700: the settings with their values and what
// the model's rules exclude or disable without the optional units.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "qorv/machine.h"
#include "support/paths.h"
#include "support/test_world.h"

namespace {

class OptionsCommand : public TestWorld {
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

TEST_F(OptionsCommand, ListsValuesAndRuleStates) {
    std::string out;
    ASSERT_EQ(Host("options '" + qorv::MachineUtf8(printerName) + "'", &out), 0) << out;
    // Without the paper bank and the large-capacity tray their trays are excluded.
    EXPECT_EQ(Line(out, "KMD_dmDefaultSource/"),
              "KMD_dmDefaultSource/PickSlot: *DMBIN_AUTO DMBIN_TRAY1 DMBIN_TRAY2 "
              "DMBIN_TRAY3[excluded] DMBIN_TRAY4[excluded] DMBIN_LCT[excluded] DMBIN_MANUAL");
    // Without the booklet finisher the item itself is excluded.
    EXPECT_EQ(Line(out, "KMD_rdmFuncSelectBooklet/"),
              "KMD_rdmFuncSelectBooklet/Boolean [excluded]: True *False");
    EXPECT_EQ(Line(out, "KMD_dmCopies/"), "KMD_dmCopies/Numeric: 1");
    EXPECT_EQ(Line(out, "KMD_rdmUserID/"), "KMD_rdmUserID/String: \"\"");
}

TEST_F(OptionsCommand, ClearErrors) {
    struct Case {
        const char* args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"options", 2, "usage: qorvhost options PRINTER"},
        {"options a b", 2, "usage: qorvhost options PRINTER"},
        {"options Nobody", 1, "qorvhost: no printer 'Nobody'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        EXPECT_EQ(Host(c.args, &out), c.code);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

} // namespace
