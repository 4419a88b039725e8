// The host's `set` and the settings interface for other programs (its single-function session,
// as `api` runs it) judge a value by the same rules: what one refuses the other refuses, for the
// same reason and leaving the stored settings as they were, and what one takes the other takes.
#include "qorv/machine.h"
#include "tests/support/host_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

class SettingsRefusal : public HostWorld {
  protected:
    std::string Printer() const { return "'" + qorv::MachineUtf8(printerName) + "'"; }

    struct Refused {
        std::string command;
        std::string shown; // a line of the refusal
    };
    // Each command, run after a first change has stored what the first reading keeps, is
    // refused with its message: the stored settings stay as they were and `job` is not written.
    void ExpectRefused(const std::vector<Refused>& cases, const std::string& job) {
        std::string out;
        ASSERT_EQ(Host("--admin set " + Printer() + " dmCopies=2", &out), 0) << out;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.command);
            const auto before = Stored();
            out.clear();
            EXPECT_EQ(Host(c.command, &out), 2) << out;
            EXPECT_NE(out.find(c.shown), std::string::npos) << out;
            EXPECT_TRUE(Stored() == before) << "a refused value changed the stored settings";
            EXPECT_FALSE(std::filesystem::exists(job));
        }
    }
};

// The custom size's limits are the model's, whichever road asks: the largest size the
// capabilities give is taken and kept, a wider one is refused.
TEST_F(SettingsRefusal, TheLargestCustomSizeIsTheOneTheCapabilitiesGive) {
    std::string out;
    ASSERT_EQ(Host("caps " + Printer() + " 5", &out), 0) << out;
    EXPECT_NE(out.find("305.0 x 1260.0 mm"), std::string::npos) << out;
    out.clear();
    ASSERT_EQ(Host("--admin set " + Printer() + " dmPaperSize=256 dmPaperWidth=3050 " +
                       "dmPaperLength=12500",
                   &out),
              0)
        << out;
    out.clear();
    ASSERT_EQ(Host("devmode " + Printer(), &out), 0) << out;
    EXPECT_EQ(Line(out, "dmPaperLength"), "dmPaperLength        12500");
    EXPECT_EQ(Line(out, "dmPaperWidth"), "dmPaperWidth         3050");
    ExpectRefused({{"--admin set " + Printer() + " dmPaperWidth=3150",
                    "dmPaperWidth=3150 is out of range (900-3050)"}},
                  root + "/none.qorv");
}

TEST_F(SettingsRefusal, SetAndTheSettingsInterfaceRefuseABadValueForOneReason) {
    std::string out;
    // The first reading of the printer's settings by each side writes what they keep in the
    // printer's data (font lists, lock data, the interface's own entries): after that, a
    // refused value leaves the stored state as it is.
    ASSERT_EQ(Host("--admin set " + Printer() + " dmCopies=0", &out), 2) << out;
    ASSERT_EQ(Host("--admin api " + Printer() + " set 9 value=0", &out), 1) << out;
    // A QK7700 as installed: trays 1 and 2, no finisher. The interface refuses every value
    // that does not fit with its one code for a refused value, 7.
    struct Case {
        const char* setting; // as `set` takes it
        unsigned command;    // the interface's status command of that setting
        unsigned value;
        const char* reason;          // `set`'s words; empty: the value fits
        const char* given = nullptr; // a setting `set` changes first
    } const cases[] = {
        {"dmCopies=1000", 9, 1000, "dmCopies=1000 is out of range (1-999)"},
        {"dmOrientation=3", 6, 3, "dmOrientation=3 is not a choice of dmOrientation"},
        {"dmDefaultSource=2", 2, 2, "dmDefaultSource=2 is excluded by the printer's rules"},
        {"rdmFuncSelectStaple=1", 20, 1, "rdmFuncSelectStaple is excluded by the printer's rules"},
        {"dmCopies=999", 9, 999, ""},
        {"dmDefaultSource=3", 2, 3, ""},
        // Labels cannot be printed on both sides: the rules disable duplex, which keeps its
        // value.
        {"rdmFuncSelectDuplex=1", 15, 1,
         "rdmFuncSelectDuplex is disabled by the printer's rules now",
         "rdmMediaType=DMMEDIA_LABELS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const bool fits = c.reason[0] == '\0';
        out.clear();
        if (c.given) {
            ASSERT_EQ(Host("--admin set " + Printer() + " " + c.given, &out), 0) << out;
        }
        const auto before = Stored();
        out.clear();
        EXPECT_EQ(Host("--admin set " + Printer() + " " + c.setting, &out), fits ? 0 : 2) << out;
        if (!fits) {
            EXPECT_EQ(out, std::string("qorvhost set: ") + c.reason + "\n");
        }
        const std::string call = "set " + std::to_string(c.command) + ": ";
        out.clear();
        EXPECT_EQ(Host("--admin api " + Printer() + " set " + std::to_string(c.command) +
                           " value=" + std::to_string(c.value) + " on=1",
                       &out),
                  fits ? 0 : 1)
            << out;
        EXPECT_EQ(Line(out, call), call + (fits ? "0" : "-1 (refused, error 7)")) << out;
        if (!fits) {
            EXPECT_TRUE(Stored() == before) << "a refused value changed the stored settings";
        }
    }
}

// A choice the rules grey now (tray 2 loaded with A3 while A4 is chosen) is refused by name, as
// the interface refuses it, and nothing is stored: `set` took it, stored the value the rules
// settled on (automatic selection) and said nothing of the tray asked for.
TEST_F(SettingsRefusal, SetRefusesAChoiceTheRulesGrey) {
    std::string out;
    ASSERT_EQ(Host("--admin set " + Printer() + " rdmTray2Paper=DMPAPER_A3", &out), 0) << out;
    const auto before = Stored();
    out.clear();
    EXPECT_EQ(Host("--admin set " + Printer() + " dmDefaultSource=DMBIN_TRAY2", &out), 2) << out;
    EXPECT_EQ(out, "qorvhost set: dmDefaultSource=DMBIN_TRAY2 is disabled by the printer's rules "
                   "now\n");
    EXPECT_TRUE(Stored() == before) << "a refused value changed the stored settings";
    out.clear();
    EXPECT_EQ(Host("--admin api " + Printer() + " set 2 value=3 on=1", &out), 1) << out;
    EXPECT_EQ(Line(out, "set 2: "), "set 2: -1 (refused, error 7)") << out;
}

// Fitting the pages to A5 with Tray 1 (holding A4) chosen is refused with the message the sheet
// shows, and nothing is stored: `set` said the choice was not taken and stored it, and the job
// printed from automatic selection.
TEST_F(SettingsRefusal, SetRefusesFittingToAPaperTheTrayDoesNotHold) {
    std::string out;
    ASSERT_EQ(Host("--admin set " + Printer() + " dmDefaultSource=DMBIN_TRAY1", &out), 0) << out;
    const auto before = Stored();
    out.clear();
    EXPECT_EQ(Host("--admin set " + Printer() +
                       " rdmFuncSelectScale=True rdmScaleType=RDMSCALE_FIT_PAPER "
                       "rdmOutPaperSize=DMPAPER_A5",
                   &out),
              2)
        << out;
    EXPECT_EQ(out, "qorvhost set: rdmOutPaperSize=DMPAPER_A5 is refused: The tray chosen does not "
                   "hold paper of the size printed: the choice is not taken. Choose a tray that "
                   "holds that paper, or Auto.\n");
    EXPECT_TRUE(Stored() == before) << "a refused value changed the stored settings";
}

// The device mode's scale reaches no job (the pages are scaled by the scaling settings): `set`
// and a job's settings refuse it, naming those settings, and nothing is stored or printed. `set`
// stored it and answered as if it were taken.
TEST_F(SettingsRefusal, TheDeviceModesScaleIsRefusedForTheScalingSettings) {
    const std::string reason = "is not used in printing; scale the pages with "
                               "rdmFuncSelectScale=True and rdmScaleH (a percentage)\n";
    const std::string job = root + "/job.bin";
    const std::vector<Refused> cases = {
        {"--admin set " + Printer() + " dmScale=50", "qorvhost set: dmScale " + reason},
        {"--admin set " + Printer() + " KMD_dmScale=100", "qorvhost set: KMD_dmScale " + reason},
        {"print " + Printer() + " --blank 1 -o '" + job + "' --set dmScale=50",
         "qorvhost print: dmScale " + reason},
    };
    ExpectRefused(cases, job);
}

// A favourite is chosen with its settings: `set` and a job's settings refuse its number alone,
// naming the command that loads it, and nothing is stored or printed. `set` stored the number,
// and the sheet then showed the favourite chosen over settings it never had.
TEST_F(SettingsRefusal, AFavouritesNumberAloneIsRefused) {
    const std::string reason = "would choose a favourite without its settings; load one with "
                               "qorvhost presets PRINTER load N\n";
    const std::string job = root + "/job.bin";
    const std::vector<Refused> cases = {
        {"--admin set " + Printer() + " rdmPresetNo=IDS_PRESET_KEY2",
         "qorvhost set: rdmPresetNo " + reason},
        {"print " + Printer() + " --blank 1 -o '" + job + "' --set rdmPresetNo=IDS_PRESET_KEY2",
         "qorvhost print: rdmPresetNo " + reason},
    };
    ExpectRefused(cases, job);
}

// The sheet shows a kind of object's copy of a colour setting in the control of the whole page's
// setting only while colours are adjusted for each kind of object, and an intent's copy only while
// a colour matching type is chosen (else the whole page's intent): `set` and a job's settings
// refuse a copy no control shows, saying when the sheet shows it, and take it then. They took it
// though no job read it (the whole page's value prints while the whole page is adjusted).
TEST_F(SettingsRefusal, AKindOfObjectsCopyNoControlShowsIsRefused) {
    const std::string job = root + "/job.bin";
    const std::string each = " is one kind of object's own setting; the sheet shows it only while "
                             "colours are adjusted for each kind of object "
                             "(rdmAdjustMode=RDMADJUST_EACH)\n";
    ExpectRefused({{"--admin set " + Printer() + " wdmBrightnessText=5",
                    "qorvhost set: wdmBrightnessText" + each},
                   {"--admin set " + Printer() + " wdmColorMatchingImage=RDMCOLORMATCHINGMODE_2",
                    "qorvhost set: wdmColorMatchingImage" + each},
                   {"print " + Printer() + " --blank 1 -o '" + job + "' --set wdmContrastLine=5",
                    "qorvhost print: wdmContrastLine" + each}},
                  job);
    std::string out;
    ASSERT_EQ(
        Host("--admin set " + Printer() + " rdmAdjustMode=RDMADJUST_EACH rdmColorMatching=True",
             &out),
        0)
        << out;
    ExpectRefused({{"--admin set " + Printer() + " wdmICMIntentText=RDMINTENT_PERCEPTUAL",
                    "qorvhost set: wdmICMIntentText is one kind of object's own intent; the sheet "
                    "shows it only while a colour matching type is chosen "
                    "(rdmICMType=RDMICM_DRIVER or RDMICM_HOST)\n"}},
                  job);
    for (const char* taken : {"wdmBrightnessText=5",
                              "rdmICMType=RDMICM_DRIVER wdmICMIntentText=RDMINTENT_PERCEPTUAL"}) {
        out.clear();
        EXPECT_EQ(Host("--admin set " + Printer() + " " + taken, &out), 0) << out;
    }
}

// The sheet names the form after the paper picked and keeps a printer's form a program gave:
// `set` and a job's settings refuse a form name that no paper of the list and no form of the
// printer has. It was taken and stayed in the device mode, which the printer's check then
// resolved back to the paper's form.
TEST_F(SettingsRefusal, AFormNameNoFormHasIsRefused) {
    const std::string job = root + "/job.bin";
    const std::string none = " names no form: no paper of the printer's list and none of its forms "
                             "has that name\n";
    ExpectRefused(
        {{"--admin set " + Printer() + " dmFormName=NoSuchForm",
          "qorvhost set: dmFormName=NoSuchForm" + none},
         {"print " + Printer() + " --blank 1 -o '" + job + "' --set dmFormName=NoSuchForm",
          "qorvhost print: dmFormName=NoSuchForm" + none}},
        job);
    // Taken and read back: the chosen paper's name in any case, a printer's form with the paper,
    // another paper's name with that paper, given before or after it, a form added to the printer's
    // forms.
    const struct {
        const char* given;
        const char* paper;
        const char* form;
    } taken[] = {
        {"dmFormName=a4", "9", "a4"},
        {"'dmFormName=C size sheet'", "9", "C size sheet"},
        {"dmFormName=Executive dmPaperSize=DMPAPER_EXECUTIVE", "7", "Executive"},
        {"dmPaperSize=DMPAPER_LETTER dmFormName=letter", "1", "letter"},
        {"dmFormName=Office", "1", "Office"},
    };
    std::string error;
    ASSERT_TRUE(qorv::MachineAddForm(u"Office", 210000, 297000, &error)) << error;
    for (const auto& t : taken) {
        SCOPED_TRACE(t.given);
        std::string out;
        ASSERT_EQ(Host("--admin set " + Printer() + " " + t.given, &out), 0) << out;
        out.clear();
        ASSERT_EQ(Host("devmode " + Printer(), &out), 0) << out;
        EXPECT_NE(out.find(std::string("dmPaperSize          ") + t.paper + "\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find(std::string("dmFormName           \"") + t.form + "\"\n"),
                  std::string::npos)
            << out;
    }
}

} // namespace
