// Where the hidden functions (and the disk limit behind them) are reached: the right
// double-click with Ctrl and Shift on the version text of the printing preferences' version
// dialog opens them; the printer properties' version dialog does not answer it.
#include "tests/support/host_run.h"
#include "tests/ui/ui_world.h"

#include <string>

namespace {

struct Case {
    const char* sheet;   // the sheet's qorvhost argument
    const char* opening; // from a new printer's first opening to its version dialog
    const char* target;  // the version text the gesture is made on
    bool opens;          // the hidden-functions dialog opens
};

const Case kCases[] = {
    {"--defaults", "expect box 7004 -> ok\nok\nclick 3016\n", "3085", true},
    {"--device", "expect box 7004 -> ok\npage 1011\nclick 2706\n", "2361", false},
};

class HiddenFunctionsGestureTest : public UiWorld {};

TEST_F(HiddenFunctionsGestureTest, OnlyThePrintingPreferencesVersionTextOpensThem) {
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.sheet);
        const std::string printer = "Gesture" + std::to_string(++n);
        std::string out;
        ASSERT_EQ(RunHost("--root '" + root + "' --admin install QK7700 " + printer, &out), 0)
            << out;
        // Opened, the hidden-functions list is the innermost dialog's; else the version dialog
        // still is.
        const std::string steps =
            std::string(c.opening) + "rightdouble " + c.target + " ctrl shift\n" +
            (c.opens ? "assert 2817 visible\ncancel\n" : "assert " + std::string(c.target) +
                                                             " visible\n") +
            "ok\ncancel\n";
        EXPECT_EQ(PlayProperties(printer, steps, c.sheet, &out, "--admin "), 0) << steps << out;
    }
}

} // namespace
