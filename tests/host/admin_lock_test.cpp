// The administrator's lock as later processes meet it: every merge that takes the locks ends
// with the locked values, whatever the description's rules do after the caller's fields, and
// the locked resolution is kept with the printer, not only in the lock command's own settings.
#include "qorv/machine.h"
#include "tests/support/host_fixture.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

class AdminLock : public HostWorld {
  protected:
    std::string Printer() const { return "'" + qorv::MachineUtf8(printerName) + "'"; }
    // The printer's device mode merged with a copy of itself, as a device-mode conversion does.
    std::string Merged() {
        std::string out;
        const std::string file = "'" + root + "/mode.bin'";
        EXPECT_EQ(Host("devmode " + Printer() + " -o " + file, &out), 0) << out;
        out.clear();
        EXPECT_EQ(Host("devmode " + Printer() + " --merge " + file, &out), 0) << out;
        return out;
    }
};

TEST_F(AdminLock, TheLockedTrayWinsEveryMerge) {
    std::string out;
    ASSERT_EQ(Host("--admin lock " + Printer() + " dmDefaultSource=DMBIN_TRAY2", &out), 0) << out;
    const std::string merged = Merged();
    EXPECT_EQ(Line(merged, "dmDefaultSource"), "dmDefaultSource      3") << merged;
}

TEST_F(AdminLock, TheLockedResolutionHoldsInLaterProcesses) {
    std::string out;
    ASSERT_EQ(Host("--admin lock " + Printer() + " rdmDstResolutionBoth=RDMRES_1200", &out), 0)
        << out;
    out.clear();
    ASSERT_EQ(Host("options " + Printer(), &out), 0) << out;
    EXPECT_EQ(Line(out, "KMD_rdmDstResolutionBoth"),
              "KMD_rdmDstResolutionBoth/PickOne [disabled] [locked]: RDMRES_600[excluded] *RDMRES_1200")
        << out;
    const std::string merged = Merged();
    EXPECT_EQ(Line(merged, "dmPrintQuality"), "dmPrintQuality       1200") << merged;
    EXPECT_EQ(Line(merged, "dmYResolution"), "dmYResolution        1200") << merged;
    out.clear();
    ASSERT_EQ(Host("caps " + Printer(), &out), 0) << out;
    EXPECT_EQ(Line(out, "13 DC_ENUMRESOLUTIONS"), "13 DC_ENUMRESOLUTIONS     1: 1200x1200 dpi")
        << out;
}

// The document sheet shows a locked tray as it is locked: its value, greyed, with the padlock
// beside it, whose click says why; no rule of the sheet moves it to automatic selection.
TEST_F(AdminLock, TheSheetShowsTheLockedTrayGreyedWithItsPadlock) {
    std::string out;
    ASSERT_EQ(Host("--admin lock " + Printer() + " dmDefaultSource=DMBIN_TRAY1", &out), 0) << out;
    const std::string script = root + "/script.txt";
    std::ofstream(script) << "assert 2007 Tray 1\nassert 2007 disabled\npadlock 2007\n"
                             "expect box 12034 -> ok\nselect 2017 A3\nassert 2007 Tray 1\nok\n";
    out.clear();
    ASSERT_EQ(Host("properties " + Printer() + " --script '" + script + "'", &out), 0) << out;
    EXPECT_NE(out.find("sheet: OK"), std::string::npos) << out;
}

// Each lock the administrator sets shows on the document sheet as the locked tray does: the
// locked value, greyed, with the padlock that says why. Only the tray was greyed; a user could
// pick another media type, colour, print type, 2-sided or N-up layout, which the job then
// dropped for the locked one without a word.
TEST_F(AdminLock, TheSheetShowsEachLockedSettingGreyedWithItsPadlock) {
    const struct {
        const char* lock;  // the lock command's settings
        const char* page;  // where the control is
        int control;
        const char* shown; // its text or check state
    } cases[] = {
        {"rdmMediaType=DMMEDIA_THIN", "1001", 2009, "Thin"},
        {"dmColor=DMCOLOR_MONOCHROME", "1001", 2013, "Greyscale"},
        {"rdmPrnMethod=IDS_PRINTTYPE_PROOF", "1001", 2032, "Proof print"},
        {"rdmDuplexType=RDMDUPLEX_OPEN_TOP", "1003", 2086, "checked"},
        {"rdmDuplexType=RDMDUPLEX_OPEN_TOP", "1003", 2087, "Bound at the top"},
        {"rdmNUPType=RDMNUP_2UP_LR", "1003", 2082, "checked"},
        {"rdmNUPType=RDMNUP_2UP_LR", "1003", 2085, "2 pages, left to right"},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_EQ(Host("--admin lock " + Printer() + " --clear", &out), 0) << out;
        ASSERT_EQ(Host("--admin lock " + Printer() + " " + c.lock, &out), 0) << out;
        const std::string control = std::to_string(c.control);
        const std::string script = root + "/script.txt";
        std::ofstream(script) << "page " << c.page << "\nassert " << control << " " << c.shown
                              << "\nassert " << control << " disabled\npadlock " << control
                              << "\nexpect box 12034 -> ok\ncancel\n";
        out.clear();
        EXPECT_EQ(Host("properties " + Printer() + " --script '" + script + "'", &out), 0)
            << c.lock << " " << control << "\n"
            << out;
    }
}

// An administrator moves a lock to another value with the lock command, as the limitation dialog
// does: a setting locked already was judged greyed by its own lock, and the new value refused as
// "disabled by the printer's rules", so the only way was to lift every lock first.
TEST_F(AdminLock, ALockMovesToAnotherValue) {
    const struct {
        const char* key;
        const char* first;
        const char* then;
    } cases[] = {
        {"rdmMediaType", "DMMEDIA_THIN", "DMMEDIA_THICK1"},
        {"dmDefaultSource", "DMBIN_TRAY1", "DMBIN_TRAY2"},
        {"rdmNUPType", "RDMNUP_2UP_LR", "RDMNUP_4UP_RD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::string out;
        for (const char* value : {c.first, c.then}) {
            out.clear();
            ASSERT_EQ(Host("--admin lock " + Printer() + " " + c.key + "=" + value, &out), 0)
                << out;
        }
        out.clear();
        ASSERT_EQ(Host("options " + Printer(), &out), 0) << out;
        const std::string line = Line(out, std::string("KMD_") + c.key + "/");
        EXPECT_NE(line.find("[locked]"), std::string::npos) << line;
        EXPECT_NE(line.find(std::string(" *") + c.then), std::string::npos) << line;
    }
}

// Lifting every lock lifts those of the limitation dialog that lock no setting of their own: the
// document defaults' lock and every pages-per-sheet choice stayed ticked, and the stamps kept
// while the defaults were locked stayed in their "Lock" sections.
TEST_F(AdminLock, ClearLiftsTheDefaultsLockAndEveryPagesPerSheetChoice) {
    const auto stampLocks = [this] {
        const std::regex section(R"(\[Stamp\d+\w*Lock\])");
        long sections = 0;
        for (const auto& [path, bytes] : Stored())
            sections += std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), section),
                                      std::sregex_iterator());
        return sections;
    };
    const std::string script = root + "/script.txt";
    std::ofstream(script) << "expect box 7004 -> ok\npage 4019\nclick 3140\n"
                             "check 3156 on\ncheck 3149 on\ncheck 3151 on\n"
                             "ok\nexpect box 12034 -> ok\nok\n";
    std::string out;
    ASSERT_EQ(Host("--admin properties " + Printer() + " --device --script '" + script + "'", &out),
              0)
        << out;
    ASSERT_GT(stampLocks(), 0);
    out.clear();
    ASSERT_EQ(Host("--admin lock " + Printer() + " --clear", &out), 0) << out;
    std::ofstream(script) << "page 4019\nclick 3140\nassert 3156 unchecked\nassert 3149 unchecked\n"
                             "assert 3151 unchecked\ncancel\ncancel\n";
    out.clear();
    EXPECT_EQ(Host("--admin properties " + Printer() + " --device --script '" + script + "'", &out),
              0)
        << out;
    EXPECT_EQ(stampLocks(), 0);
}

} // namespace
