// The colour controls of the user's quality set, shown by each model as a user opens them: the
// monochrome model offers no colour plane but black and no choice of black-only text, which it
// could not honour.
#include "tests/support/host_run.h"
#include "tests/ui/ui_world.h"

#include <string>

namespace {

struct Case {
    const char* model;
    unsigned page; // 1021 the quality tab, 1029 the other settings tab
    unsigned control;
    bool shown;
};

const Case kCases[] = {
    // The planes printed: cyan, yellow, magenta, black.
    {"QK7700", 1029, 2296, true},  {"QK7700", 1029, 2297, true},  {"QK7700", 1029, 2298, true},
    {"QK7700", 1029, 2299, true},  {"QK7600", 1029, 2296, false}, {"QK7600", 1029, 2297, false},
    {"QK7600", 1029, 2298, false}, {"QK7600", 1029, 2299, true},
    // Black text printed in black alone.
    {"QK7700", 1021, 2282, true},  {"QK7600", 1021, 2282, false},
};

class QualitySetColoursTest : public UiWorld {};

TEST_F(QualitySetColoursTest, EachModelShowsTheColourControlsItCanHonour) {
    for (const char* model : {"QK7700", "QK7600"}) {
        SCOPED_TRACE(model);
        const std::string printer = std::string("Colours ") + model;
        std::string out;
        ASSERT_EQ(RunHost("--root '" + root + "' --admin install " + model + " '" + printer + "'",
                          &out),
                  0)
            << out;
        std::string steps = "page 1006\ncheck 2133 on\nclick 2136\n";
        for (const Case& c : kCases)
            if (std::string(c.model) == model)
                steps += "page " + std::to_string(c.page) + "\nassert " +
                         std::to_string(c.control) + (c.shown ? " visible\n" : " hidden\n");
        steps += "cancel\ncancel\n";
        EXPECT_EQ(PlayProperties(printer, steps, "", &out), 0) << steps << out;
    }
}

} // namespace
