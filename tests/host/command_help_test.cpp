// Every command answers --help (and `qorvhost help COMMAND`) with its own usage and what each of
// its arguments takes, instead of taking "--help" as a printer, model or file name.
#include "tests/support/host_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The command names the program's own help lists, each at the start of its usage line (its
// summary follows on a line indented further).
std::vector<std::string> ListedCommands() {
    std::string out;
    EXPECT_EQ(RunHost("--help", &out), 0) << out;
    std::vector<std::string> names;
    std::istringstream in(out.substr(out.find("commands:")));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && line.rfind("  ", 0) == 0) {
        if (line[2] == ' ')
            continue;
        std::istringstream words(line);
        std::string name;
        words >> name;
        names.push_back(name);
    }
    return names;
}

TEST(CommandHelp, EveryCommandShowsItsOwnUsageAndArguments) {
    const std::vector<std::string> names = ListedCommands();
    EXPECT_EQ(names.size(), 28u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string out;
        // A root that does not exist: help never touches the machine.
        ASSERT_EQ(RunHost("--root /nonexistent/root " + name + " --help", &out), 0) << out;
        EXPECT_EQ(out.rfind("usage: qorvhost [--root DIR] [--admin] " + name + " ", 0), 0u) << out;
        EXPECT_NE(out.find("\narguments and options:\n  "), std::string::npos) << out;
        EXPECT_NE(out.find("  --help "), std::string::npos) << out;
        EXPECT_EQ(out.substr(out.size() - 11), " this help\n") << out;
        std::string viaHelp;
        ASSERT_EQ(RunHost("help " + name, &viaHelp), 0) << viaHelp;
        EXPECT_EQ(viaHelp, out);
    }
}

TEST(CommandHelp, HelpNamesWhatEachOptionTakes) {
    std::string out;
    ASSERT_EQ(RunHost("print --help", &out), 0) << out;
    EXPECT_NE(out.find("  -o OUT              write the job there (INPUT.qorv without -o)"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  --blank N           print N empty pages (1 to 9999)"), std::string::npos)
        << out;
    // After other arguments too.
    out.clear();
    ASSERT_EQ(RunHost("install QK7700 --help", &out), 0) << out;
    EXPECT_NE(out.find("  MODEL     QK7700 or QK7600\n"), std::string::npos) << out;
    out.clear();
    EXPECT_EQ(RunHost("help nosuch", &out), 2) << out;
    EXPECT_EQ(out.rfind("qorvhost: unknown command 'nosuch'\n", 0), 0u) << out;
}

} // namespace
