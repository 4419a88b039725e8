// qorvhost options PRINTER over an installed QK7700: the settings with their values and what
// the model's rules exclude or disable without the optional units.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "qorv/machine.h"
#include "tests/support/host_fixture.h"

namespace {

class OptionsCommand : public HostWorld {};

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

// The stored values (printer data and settings INI) are what the list shows: the installed
// paper bank makes its trays available.
TEST_F(OptionsCommand, ShowsTheStoredValues) {
    const std::string printer = "'" + qorv::MachineUtf8(printerName) + "'";
    std::string out;
    ASSERT_EQ(Host("--admin set " + printer +
                       " KMD_rdmSourceOptionTypeBank=1 KMD_rdmOutputOptionTypeFin1000=1 "
                       "KMD_dmCopies=7",
                   &out),
              0)
        << out;
    out.clear();
    ASSERT_EQ(Host("options " + printer, &out), 0) << out;
    EXPECT_EQ(Line(out, "KMD_rdmSourceOptionTypeBank/"),
              "KMD_rdmSourceOptionTypeBank/Boolean: *True False");
    EXPECT_EQ(Line(out, "KMD_rdmOutputOptionTypeFin1000/"),
              "KMD_rdmOutputOptionTypeFin1000/Boolean: *True False");
    EXPECT_EQ(Line(out, "KMD_dmDefaultSource/"),
              "KMD_dmDefaultSource/PickSlot: *DMBIN_AUTO DMBIN_TRAY1 DMBIN_TRAY2 DMBIN_TRAY3 "
              "DMBIN_TRAY4 DMBIN_LCT[excluded] DMBIN_MANUAL");
    EXPECT_EQ(Line(out, "KMD_dmCopies/"), "KMD_dmCopies/Numeric: 7");
}

// The rules read the paper the selected tray holds: A5, which tray 1 does not hold, sends the
// job to automatic selection, and the inner finisher cannot staple it.
TEST_F(OptionsCommand, TheFedPaperDecidesStapling) {
    const std::string printer = "'" + qorv::MachineUtf8(printerName) + "'";
    std::string out;
    ASSERT_EQ(Host("--admin set " + printer +
                       " KMD_rdmOutputOptionTypeFin1000=1 KMD_dmDefaultSource=DMBIN_TRAY1",
                   &out),
              0)
        << out;
    out.clear();
    ASSERT_EQ(Host("options " + printer, &out), 0) << out;
    EXPECT_EQ(Line(out, "KMD_rdmFuncSelectStaple/"),
              "KMD_rdmFuncSelectStaple/Boolean: True *False");
    out.clear();
    ASSERT_EQ(Host("--admin set " + printer + " KMD_dmPaperSize=DMPAPER_A5", &out), 0) << out;
    EXPECT_NE(out.find("resolved: dmDefaultSource = 7 (DMBIN_AUTO)"), std::string::npos) << out;
    out.clear();
    ASSERT_EQ(Host("options " + printer, &out), 0) << out;
    EXPECT_EQ(Line(out, "KMD_rdmFuncSelectStaple/"),
              "KMD_rdmFuncSelectStaple/Boolean [disabled]: True *False");
}

// The user code the printer properties keep in the printer's data is the printer's: the list
// shows it, and a code set afterwards replaces it there. While the printer does not print with a
// user code (a new printer does not), the code reaches no job: the list shows it disabled.
TEST_F(OptionsCommand, ShowsThePrintersUserCode) {
    const std::string printer = "'" + qorv::MachineUtf8(printerName) + "'";
    std::string out;
    ASSERT_EQ(Host("options " + printer, &out), 0) << out;
    EXPECT_EQ(Line(out, "KMD_rdmUserCode/"), "KMD_rdmUserCode/String [disabled]: \"\"");
    const std::string script = root + "/user-code.txt";
    std::ofstream(script)
        << "expect box 7004 -> ok\npage 1008\ncheck 2368 on\ntype 2370 4321\nok\n";
    out.clear();
    ASSERT_EQ(Host("--admin properties " + printer + " --device --script '" + script + "'", &out),
              0)
        << out;
    out.clear();
    ASSERT_EQ(Host("options " + printer, &out), 0) << out;
    EXPECT_EQ(Line(out, "KMD_rdmUserCode/"), "KMD_rdmUserCode/String: \"4321\"");
    out.clear();
    ASSERT_EQ(Host("--admin set " + printer + " KMD_rdmUserCode=1234", &out), 0) << out;
    out.clear();
    ASSERT_EQ(Host("options " + printer, &out), 0) << out;
    EXPECT_EQ(Line(out, "KMD_rdmUserCode/"), "KMD_rdmUserCode/String: \"1234\"");
    std::ofstream(script, std::ios::trunc) << "page 1008\ncheck 2368 off\nok\n";
    out.clear();
    ASSERT_EQ(Host("--admin properties " + printer + " --device --script '" + script + "'", &out),
              0)
        << out;
    out.clear();
    ASSERT_EQ(Host("options " + printer, &out), 0) << out;
    EXPECT_EQ(Line(out, "KMD_rdmUserCode/"), "KMD_rdmUserCode/String [disabled]: \"1234\"");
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
