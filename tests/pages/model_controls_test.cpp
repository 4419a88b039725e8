// The document sheet's controls as each model shows them to a user: a unit the model cannot have
// offers no control, where a unit the printer has declared offers its own.
#include "tests/support/host_run.h"
#include "tests/ui/ui_world.h"

#include <string>

namespace {

struct Case {
    const char* model;
    const char* options; // installed options set before the sheet opens ("" for none)
    const char* steps;   // played on the printing preferences, asserts included
};

const Case kCases[] = {
    // The QK7600 takes no punch unit: no box, hole lists or captions for holes, on a printer with
    // or without its finisher.
    {"QK7600", "",
     "page 1004\nassert 2101 hidden\nassert 2102 hidden\nassert 2477 hidden\n"
     "assert 2475 hidden\nassert 2525 hidden\n"},
    {"QK7600", "KMD_rdmOutputOptionTypeFin1000=True",
     "page 1004\nassert 2099 visible\nassert 2101 hidden\nassert 2102 hidden\n"
     "assert 2525 hidden\n"},
    // The QK7700 names its holes once its punch unit is declared, and says when it punches none.
    {"QK7700", "KMD_rdmOutputOptionTypeFin2000=True KMD_rdmOutputOptionTypePunch=True",
     "page 1004\nassert 2101 visible\nassert 2525 No punched holes\ncheck 2101 on\n"
     "assert 2525 2 holes on the left\n"},
};

class ModelControlsTest : public UiWorld {};

TEST_F(ModelControlsTest, EachModelOffersTheControlsOfItsOwnUnits) {
    int n = 0;
    for (const Case& c : kCases) {
        const std::string steps = std::string(c.steps) + "cancel\n";
        SCOPED_TRACE(std::string(c.model) + " " + c.options + ": " + steps);
        const std::string printer = "Model" + std::to_string(++n);
        std::string out;
        ASSERT_EQ(RunHost("--root '" + root + "' --admin install " + c.model + " " + printer, &out),
                  0)
            << out;
        if (*c.options) {
            ASSERT_EQ(
                RunHost("--root '" + root + "' --admin set " + printer + " " + c.options, &out), 0)
                << out;
        }
        EXPECT_EQ(PlayProperties(printer, steps, "", &out), 0) << out;
    }
}

} // namespace
