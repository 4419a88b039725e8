// The colour controls of the user's quality set, shown by each model as a user opens them: the
// monochrome model offers no colour plane but black, which stays ticked, no choice of black-only
// text, and no saturation or balance of red, green and blue, none of which it could honour.
#include "tests/support/host_run.h"
#include "tests/ui/ui_world.h"

#include <string>
#include <tuple>

namespace {

struct Case {
    unsigned page; // 1021 the quality tab, 1038 the colour balance tab, 1029 the other settings tab
    unsigned control;
    const char* qk7700; // what `assert` finds on each model: visible, hidden, enabled, ...
    const char* qk7600;
};

const Case kCases[] = {
    // The planes printed: cyan, yellow, magenta, black; black, the monochrome model's only
    // plane, cannot be unticked there.
    {1029, 2296, "visible", "hidden"},
    {1029, 2297, "visible", "hidden"},
    {1029, 2298, "visible", "hidden"},
    {1029, 2299, "visible", "visible"},
    {1029, 2299, "checked", "checked"},
    {1029, 2299, "enabled", "disabled"},
    // Black text printed in black alone.
    {1021, 2282, "visible", "hidden"},
    // Brightness and contrast on both; saturation (label, field, slider) and the balance
    // (heading, the three fields and sliders, Less and More) on the colour model alone.
    {1038, 2263, "enabled", "enabled"},
    {1038, 2264, "visible", "visible"},
    {1038, 2266, "enabled", "enabled"},
    {1038, 2267, "visible", "visible"},
    {1038, 2268, "visible", "hidden"},
    {1038, 2269, "visible", "hidden"},
    {1038, 2270, "visible", "hidden"},
    {1038, 2271, "visible", "hidden"},
    {1038, 2272, "visible", "hidden"},
    {1038, 2273, "visible", "hidden"},
    {1038, 2274, "visible", "hidden"},
    {1038, 2275, "visible", "hidden"},
    {1038, 2276, "visible", "hidden"},
    {1038, 2277, "visible", "hidden"},
    {1038, 2502, "visible", "hidden"},
    {1038, 2503, "visible", "hidden"},
    // The kind of object is greyed while the whole page is adjusted: a kind picked then would
    // bind the tabs' controls to that kind's settings, which a whole-page set never prints.
    {1021, 2633, "checked", "checked"},
    {1021, 2635, "disabled", "disabled"},
    {1021, 2637, "disabled", "disabled"},
    {1038, 2636, "disabled", "disabled"},
};

constexpr const char kOpenSet[] = "page 1006\ncheck 2133 on\nclick 2136\n";

class QualitySetColoursTest : public UiWorld {
  protected:
    // A new printer of `model`, named after it unless given a name.
    std::string Install(const std::string& model, const std::string& name = "") {
        const std::string printer = name.empty() ? "Colours " + model : name;
        std::string out;
        EXPECT_EQ(
            RunHost("--root '" + root + "' --admin install " + model + " '" + printer + "'", &out),
            0)
            << out;
        return printer;
    }
};

TEST_F(QualitySetColoursTest, EachModelShowsTheColourControlsItCanHonour) {
    for (const char* model : {"QK7700", "QK7600"}) {
        SCOPED_TRACE(model);
        const std::string printer = Install(model);
        std::string steps = kOpenSet;
        for (const Case& c : kCases)
            steps += "page " + std::to_string(c.page) + "\nassert " + std::to_string(c.control) +
                     " " + (std::string(model) == "QK7700" ? c.qk7700 : c.qk7600) + "\n";
        steps += "cancel\ncancel\n";
        std::string out;
        EXPECT_EQ(PlayProperties(printer, steps, "", &out), 0) << steps << out;
    }
}

// What the settings interface tells other programs of each model agrees with the tab: the
// colour model offers saturation and balance from -50 to 50 (the lower bound as a 16-bit
// word), the monochrome model brightness and contrast but neither of them, nor their bounds, nor
// the colour balance of the quality page's print modes (268).
TEST_F(QualitySetColoursTest, TheSettingsInterfaceOffersWhatTheTabShows) {
    const struct {
        const char* model;
        unsigned capability;
        unsigned answer;
    } cases[] = {
        {"QK7700", 64, 1},   {"QK7700", 65, 1},      {"QK7700", 262, 50}, {"QK7700", 263, 65486},
        {"QK7700", 264, 50}, {"QK7700", 265, 65486}, {"QK7600", 62, 1},   {"QK7600", 63, 1},
        {"QK7600", 64, 0},   {"QK7600", 65, 0},      {"QK7600", 262, 0},  {"QK7600", 263, 0},
        {"QK7600", 264, 0},  {"QK7600", 265, 0},     {"QK7700", 268, 3},  {"QK7600", 268, 0},
    };
    for (const char* model : {"QK7700", "QK7600"}) {
        const std::string printer = Install(model);
        for (const auto& c : cases) {
            if (std::string(c.model) != model)
                continue;
            const std::string id = std::to_string(c.capability);
            std::string out;
            EXPECT_EQ(RunHost("--root '" + root + "' api '" + printer + "' caps " + id, &out), 0)
                << out;
            // A flag or a value ends its line; a list's count is followed by its values.
            const std::string answer = "cap " + id + ": " + std::to_string(c.answer);
            EXPECT_TRUE(out.find(answer + "\n") != std::string::npos ||
                        out.find(answer + " [") != std::string::npos)
                << model << " " << out;
        }
    }
}

// The program's colour matching (2283) switches its method (2572) and intent (2574) on: while it
// is off both are greyed, on the quality tab and on the matching tab alike (they stayed live, and
// what was picked there reached no job).
TEST_F(QualitySetColoursTest, MethodAndIntentFollowTheProgramsMatching) {
    const std::string printer = Install("QK7700");
    const std::string steps = std::string(kOpenSet) +
                              "assert 2572 disabled\nassert 2574 disabled\ncheck 2283 on\n"
                              "assert 2572 enabled\nassert 2574 enabled\npage 4010\n"
                              "assert 2572 enabled\nassert 2574 enabled\ncheck 2283 off\n"
                              "assert 2572 disabled\nassert 2574 disabled\ncancel\ncancel\n";
    std::string out;
    EXPECT_EQ(PlayProperties(printer, steps, "", &out), 0) << out;
}

// The printer's matching mode (2256) counts only while the program does not match colours: with
// "Match in the program" (2283) on it is greyed, for the whole page and each kind of object, on
// the quality tab and on the matching tab alike, and `set` refuses it (it stayed live).
TEST_F(QualitySetColoursTest, TheMatchingModeGivesWayToTheProgramsMatching) {
    const std::string printer = Install("QK7700");
    const std::string steps = std::string(kOpenSet) +
                              "assert 2256 enabled\ncheck 2283 on\nassert 2256 disabled\n"
                              "click 2634\nassert 2256 disabled\npage 4010\nassert 2256 disabled\n"
                              "check 2283 off\nassert 2256 enabled\ncancel\ncancel\n";
    std::string out;
    EXPECT_EQ(PlayProperties(printer, steps, "", &out), 0) << out;

    const std::string set = "--root '" + root + "' --admin set '" + printer + "' ";
    ASSERT_EQ(RunHost(set + "rdmColorMatching=True", &out), 0) << out;
    EXPECT_EQ(RunHost(set + "rdmColorMatchingMode=RDMCOLORMATCHINGMODE_2", &out), 2) << out;
    EXPECT_NE(out.find("rdmColorMatchingMode is disabled by the printer's rules now"),
              std::string::npos)
        << out;
    ASSERT_EQ(RunHost(set + "rdmColorMatching=False", &out), 0) << out;
    EXPECT_EQ(RunHost(set + "rdmColorMatchingMode=RDMCOLORMATCHINGMODE_2", &out), 0) << out;
}

// Each kind of object's matching mode and intent are picked in the whole page's controls (2256,
// 2574), bound to them while that kind is adjusted, and greyed or hidden with them: `set` refuses
// a copy whenever it refuses the whole page's setting, in the same words, and takes it otherwise
// (each kind adjusted, a matching type chosen: the controls then show the copies).
// It took the copies while their controls were greyed or hidden.
TEST_F(QualitySetColoursTest, SetRefusesAnObjectsCopyWhereTheSheetHidesOrGreysItsControl) {
    const std::string printer = Install("QK7700");
    const std::string set = "--root '" + root + "' --admin set '" + printer + "' ";
    std::string shown;
    ASSERT_EQ(RunHost(set + "rdmAdjustMode=RDMADJUST_EACH rdmColorMatching=True "
                            "rdmICMType=RDMICM_DRIVER",
                      &shown),
              0)
        << shown;
    const char* const modes[] = {"rdmColorMatchingMode", "wdmColorMatchingText",
                                 "wdmColorMatchingLine", "wdmColorMatchingImage"};
    const char* const intents[] = {"rdmICMIntent", "wdmICMIntentText", "wdmICMIntentLine",
                                   "wdmICMIntentImage"};
    const std::string greyed = " is disabled by the printer's rules now\n";
    const std::string hidden = " is excluded by the printer's rules\n";
    const struct {
        const char* state;
        std::string mode;   // why a matching mode is refused; empty: it is taken
        std::string intent; // why an intent is refused; empty: it is taken
    } states[] = {
        {"rdmColorMatching=True", greyed, ""},
        {"rdmColorMatching=False", "", greyed},
        {"rdmColorMatching=False dmColor=DMCOLOR_MONOCHROME", hidden, greyed},
    };
    for (const auto& s : states) {
        std::string out;
        ASSERT_EQ(RunHost(set + s.state, &out), 0) << out;
        for (const auto& [keys, value, why] :
             {std::tuple(modes, "=RDMCOLORMATCHINGMODE_2", s.mode),
              std::tuple(intents, "=RDMINTENT_PERCEPTUAL", s.intent)})
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(std::string(s.state) + ": " + keys[i]);
                out.clear();
                EXPECT_EQ(RunHost(set + keys[i] + value, &out), why.empty() ? 0 : 2) << out;
                if (!why.empty()) {
                    EXPECT_EQ(out, "qorvhost set: " + std::string(keys[i]) + why);
                }
            }
    }
}

// A job always has a plane to print. The colour model keeps black unticked while another plane
// is printed, and brings black back when the last plane is unticked, whichever it is; the
// monochrome model, with no other plane, refuses to untick black. Each choice is kept through
// OK and seen on the next opening.
TEST_F(QualitySetColoursTest, ALastPlaneIsAlwaysLeftTicked) {
    const struct {
        const char* model;
        const char* steps; // on the other settings tab, before OK
        bool refused;
        const char* reopened; // the asserts of the next opening
    } cases[] = {
        {"QK7700", "check 2299 off\n", false, "assert 2296 checked\nassert 2299 unchecked\n"},
        {"QK7700",
         "check 2296 off\ncheck 2297 off\ncheck 2298 off\ncheck 2299 off\n"
         "assert 2299 checked\n",
         false,
         "assert 2296 unchecked\nassert 2297 unchecked\nassert 2298 unchecked\n"
         "assert 2299 checked\n"},
        {"QK7700",
         "check 2299 off\ncheck 2296 off\ncheck 2297 off\ncheck 2298 off\n"
         "assert 2299 checked\n",
         false, "assert 2298 unchecked\nassert 2299 checked\n"},
        {"QK7600", "check 2299 off\n", true, "assert 2299 checked\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + ": " + c.steps);
        const std::string printer = Install(c.model, "Planes" + std::to_string(++n));
        std::string out;
        const int exit = PlayProperties(
            printer, std::string(kOpenSet) + "page 1029\n" + c.steps + "ok\nok\n", "", &out);
        if (c.refused) {
            EXPECT_NE(exit, 0) << out;
            EXPECT_NE(out.find("control 2299 is disabled"), std::string::npos) << out;
        } else {
            EXPECT_EQ(exit, 0) << out;
        }
        const std::string reopen =
            std::string(kOpenSet) + "page 1029\n" + c.reopened + "cancel\ncancel\n";
        EXPECT_EQ(PlayProperties(printer, reopen, "", &out), 0) << out;
    }
}

int Count(const std::string& text, const std::string& row) {
    int n = 0;
    for (size_t at = text.find(row); at != std::string::npos; at = text.find(row, at + 1))
        ++n;
    return n;
}

// The settings summary of each model lists what its sheets show: the monochrome model's listed
// black text, colour matching, matching modes, colour correction and the colour matching tab's
// processing by the printer, all controls it hides, and a colour mode Auto for each kind of
// object, which it does not have.
TEST_F(QualitySetColoursTest, EachModelsSummaryListsWhatItsSheetsShow) {
    const struct {
        const char* row;
        int qk7700, qk7600; // how often the summary lists it
    } rows[] = {
        {"Black text: ", 1, 0},
        {"Colour matching: ", 1, 0},
        {"Matching mode: ", 4, 0},
        {"Colour correction: ", 4, 0},
        {"Processed by the printer: ", 1, 0},
        {"Colour mode: Auto", 4, 0},
        {"Colour mode: Mono", 0, 4},
        {"Screen: Auto", 4, 4},
        {"Brightness: 0", 4, 4},
        {"Contrast: 0", 4, 4},
        {"Colour processing: Off", 1, 1},
        {"  Black: On", 1, 1},
    };
    for (const char* model : {"QK7700", "QK7600"}) {
        SCOPED_TRACE(model);
        const std::string printer = Install(model);
        std::string out;
        EXPECT_EQ(PlayProperties(printer, "page 1006\nclick 2137\ndump\nok\ncancel\n", "", &out), 0)
            << out;
        for (const auto& r : rows)
            EXPECT_EQ(Count(out, r.row), std::string(model) == "QK7700" ? r.qk7700 : r.qk7600)
                << r.row << "\n"
                << out;
    }
}

// The limitation dialog offers a colour lock only on the colour model: the monochrome model's
// offered one ("Greyscale") that it has no use for, and the lock status listed it.
TEST_F(QualitySetColoursTest, OnlyTheColourModelOffersAColourLock) {
    for (const char* model : {"QK7700", "QK7600"}) {
        SCOPED_TRACE(model);
        const bool colour = std::string(model) == "QK7700";
        const std::string printer = Install(model);
        const std::string shown = colour ? "visible" : "hidden";
        const std::string steps = "expect box 7004 -> ok\npage 4019\nclick 3140\nassert 3153 " +
                                  shown + "\nassert 3154 " + shown +
                                  "\nassert 3152 visible\nclick 3157\ndump\nok\ncancel\ncancel\n";
        std::string out;
        EXPECT_EQ(PlayProperties(printer, steps, "--device", &out, "--admin "), 0) << out;
        EXPECT_EQ(Count(out, "Colour lock: "), colour ? 1 : 0) << out;
        EXPECT_EQ(Count(out, "2-sided printing lock: "), 1) << out;
    }
}

} // namespace
