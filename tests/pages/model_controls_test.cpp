// The document sheet's controls as each model shows them to a user: a unit the model cannot have
// offers no control, where a unit the printer has declared offers its own.
#include "tests/support/host_run.h"
#include "tests/ui/ui_world.h"

#include "qorv/machine.h"
#include "win/winini.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

struct Case {
    const char* model;
    const char* options; // installed options set before the sheet opens ("" for none)
    const char* steps;   // played on the printing preferences, asserts included
};

#define CUSTOM_SIZE_ORIENTATION                                                                    \
    "select 2017 Custom size\nassert 3073 hidden\nassert 3074 hidden\nassert 2701 visible\n"       \
    "cancel\n"

#define CHAPTER_KINDS                                                                              \
    "page 1002\nclick 2072\nclick 2727\nassert 2771 enabled\nassert 2791 enabled\n"                \
    "select 2781 Blank sheet\nassert 2771 disabled\nassert 2791 disabled\n"                        \
    "select 2781 Tab sheet\nassert 2771 disabled\nassert 2791 disabled\n"                          \
    "select 2781 Page range\nassert 2771 enabled\nassert 2791 enabled\ncancel\ncancel\n"

// The kind of scaling is chosen once scaling is on: greyed while its box is off (chosen then, it
// scaled nothing), given back by the box or by a zoom typed, which turns scaling on.
#define SCALE_KIND                                                                                 \
    "page 1002\nassert 2070 disabled\ncheck 2069 on\nassert 2070 enabled\ncheck 2069 off\n"      \
    "assert 2070 disabled\ntype 2049 80\ntype 2059 2\nassert 2069 checked\nassert 2070 enabled\n"

// The layout page's margins and shifts name the unit they are shown in (they showed bare
// numbers), and follow the unit the user chooses.
#define LENGTH_UNITS                                                                               \
    "page 1003\nassert 2471 Front (in):\nassert 2473 Shift across (in):\nclick 2104\n"           \
    "click 2505\nclick 2182\nok\nok\nassert 2472 Back (mm):\nassert 2601 Down (mm):\n"

// The number of pages a sheet, the borders round them and the layout pictures are chosen once
// pages per sheet is on: greyed while it is off (they showed "4 pages" and could be changed while
// nothing was put on a sheet), as the quick description then says.
#define NUP_KIND                                                                                   \
    "page 1003\nassert 2083 disabled\nassert 2084 disabled\nassert 2085 disabled\n"                \
    "check 2082 on\nassert 2084 enabled\nassert 2085 enabled\nselect 2083 4 pages\n"               \
    "assert 2522 4 pages, across then down\ncheck 2082 off\nassert 2083 disabled\n"                \
    "assert 2084 disabled\nassert 2085 disabled\nassert 2522 1 page per sheet\n"

const Case kCases[] = {
    {"QK7700", "", SCALE_KIND},
    {"QK7600", "", SCALE_KIND},
    // The box switches scaling off: the list of kinds offers no "Off" (ticked with it, nothing
    // was scaled), and the box ticked over a kind of none scales by percent.
    {"QK7700", "", "page 1002\ncheck 2069 on\nkey 2070 home\nassert 2070 Percent\n"},
    {"QK7600", "KMD_rdmScaleType=RDMSCALE_OFF",
     "page 1002\nassert 2070 Off\ncheck 2069 on\nassert 2070 Percent\n"},
    {"QK7700", "", NUP_KIND},
    {"QK7600", "", NUP_KIND},
    {"QK7700", "", LENGTH_UNITS},
    {"QK7600", "", LENGTH_UNITS},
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
    // The QK7600 prints in black alone: its quality page offers no colour balance of the print
    // modes, where the QK7700's does.
    {"QK7600", "",
     "page 1006\nassert 2130 hidden\nassert 2131 hidden\nassert 2132 hidden\n"
     "assert 3197 hidden\n"},
    {"QK7700", "", "page 1006\nassert 2130 visible\nclick 3197\nassert 3197 checked\n"},
    // Neither model previews a job without the preview application: the utility page offers no
    // preview box.
    {"QK7600", "", "page 4023\nassert 3011 visible\nassert 3068 hidden\n"},
    {"QK7700", "", "page 4023\nassert 3068 hidden\n"},
    // The favourites maintenance dialog offers no Save button: it did nothing when clicked (a
    // name or comment is kept as its field is left).
    {"QK7600", "", "click 2002\nassert 2705 hidden\nclick 8\n"},
    // Blank and tab sheets take no tray and no side of their own: the chapters dialog greys both
    // lists for them, and gives them back for a chapter or a page range.
    {"QK7700", "", CHAPTER_KINDS},
    {"QK7600", "", CHAPTER_KINDS},
    // The margins dialog shows only the creep and mark controls a setting stands behind: the
    // QK7700's creep fields, no model's edge or crop marks.
    {"QK7700", "",
     "page 1003\nclick 2104\nassert 3187 visible\ntype 3187 0.1\nassert 3209 hidden\n"
     "assert 3183 hidden\nassert 3184 hidden\nassert 3194 hidden\nassert 3195 hidden\ncancel\n"},
    {"QK7600", "",
     "page 1003\nclick 2104\nassert 3187 hidden\nassert 3192 hidden\nassert 3209 hidden\n"
     "assert 3195 hidden\ncancel\n"},
    // Nothing is folded without the folding unit: Z-fold is greyed as Fold is (it was offered).
    // With the unit, the Z-fold edges are greyed while Z-fold is off.
    {"QK7700", "", "page 1004\nassert 2894 disabled\nassert 3212 disabled\n"},
    {"QK7600", "", "page 1004\nassert 2894 disabled\nassert 3212 disabled\n"},
    {"QK7600", "KMD_rdmOutputOption3TypeFoldingUnit=True",
     "page 1004\nassert 2895 disabled\ncheck 2894 on\nassert 2895 enabled\ncheck 2894 off\n"
     "assert 2895 disabled\n"},
    // Neither model feeds roll paper: the custom size offers one pair of orientation buttons (the
    // roll's pair, labelled as a paper form, turned the size landscape behind the first pair).
    {"QK7700", "", CUSTOM_SIZE_ORIENTATION},
    {"QK7600", "", CUSTOM_SIZE_ORIENTATION},
};
#undef CHAPTER_KINDS
#undef CUSTOM_SIZE_ORIENTATION
#undef SCALE_KIND
#undef NUP_KIND
#undef LENGTH_UNITS

class ModelControlsTest : public UiWorld {
  protected:
    // Installs a printer of `model` with the installed `options` ("" for none), as its
    // administrator does; its name.
    std::string Install(const char* model, const char* options) {
        const std::string printer = "Model" + std::to_string(++printers);
        std::string out;
        EXPECT_EQ(RunHost("--root '" + root + "' --admin install " + model + " " + printer, &out),
                  0)
            << out;
        if (*options) {
            EXPECT_EQ(
                RunHost("--root '" + root + "' --admin set " + printer + " " + options, &out), 0)
                << out;
        }
        return printer;
    }
    int printers = 0;
};

TEST_F(ModelControlsTest, EachModelOffersTheControlsOfItsOwnUnits) {
    for (const Case& c : kCases) {
        const std::string steps = std::string(c.steps) + "cancel\n";
        SCOPED_TRACE(std::string(c.model) + " " + c.options + ": " + steps);
        const std::string printer = Install(c.model, c.options);
        std::string out;
        EXPECT_EQ(PlayProperties(printer, steps, "", &out), 0) << out;
    }
}

// What a user chose on a model's document sheet, as its OK stored it: a byte of the device mode
// OK wrote, or a value of the new stamp in the settings INI.
struct StoredCase {
    const char* model;
    const char* options;
    const char* steps;     // played on the document sheet, which OK closes
    size_t offset;         // the device mode's byte
    const char16_t* stamp; // or, when set, this value of the new stamp
    unsigned value;
};

constexpr size_t kZFoldType = 904, kCopyProtectColour = 905;
// The bytes of the Z-fold switch (0x80, the other bits 0 here) and of folding (0x20, likewise).
constexpr size_t kZFoldSwitch = 438, kFoldingSwitch = 1017;
#define FOLDS_WITHOUT_UNIT                                                                         \
    "KMD_rdmOutputOption3TypeFoldingUnit=True KMD_rdmFuncSelectFold=True "                         \
    "KMD_rdmFunc2SelectFolding=True KMD_rdmOutputOption3TypeFoldingUnit=False"
constexpr size_t kResolution = 575; // rdmDstResolutionBoth: 3 600 dpi, 4 1200 dpi
#define QUALITY_SET_AT_1200 "page 1006\ncheck 2133 on\nclick 2136\nselect 2251 1200 dpi\nok\nok\n"
// The trays of the cover and the back cover (1 Tray 1, 3 Tray 2), and the byte of their
// switches (4 the cover, 8 the back cover).
constexpr size_t kCoverTray = 550, kBackCoverTray = 554, kCoverSwitches = 437;
constexpr size_t kPaperSize = 78; // dmPaperSize: 8 A3, 9 A4
#define TEXT_STAMP "page 1003\nclick 2091\ntype 2310 Mine\ntype 2312 HELLO\n"
// Tray 2 holds A3, the document comes from Tray 1 (A4): a cover from Tray 2 asks whether to
// choose its tray, and OK opens the dialog where it is chosen.
#define A3_IN_TRAY2 "KMD_rdmTray2Paper=DMPAPER_A3"
#define COVER_FROM_TRAY2 \
    "page 1002\nselect 2007 Tray 1\nclick 2072\nclick 2814\nselect 2440 Tray 2\nok\n"
#define BACK_COVER_FROM_TRAY2 \
    "page 1002\nselect 2007 Tray 1\nclick 2072\nclick 2725\nselect 2752 Tray 2\nok\n"
// Tray 1 holds A4: printed on A5 it is not taken, and the user is told (it went back to Auto
// without a word); printed on the paper it holds, it is.
#define TRAY1_UNFIT_FOR_A5                                                                         \
    "page 1002\ncheck 2069 on\nselect 2070 Fit to paper\nselect 2053 A5\nselect 2007 Tray 1\n"  \
    "expect box 10002 -> ok\nassert 2007 Auto\nselect 2053 As paper\nselect 2007 Tray 1\n"
constexpr size_t kSource = 88;
// ... and fitting to A5 once Tray 1 is chosen is refused with the same message (the sheet kept
// Tray 1 and the job printed from Auto without a word).
#define A5_FIT_AFTER_TRAY1                                                                         \
    "page 1002\nselect 2007 Tray 1\ncheck 2069 on\nselect 2070 Fit to paper\nselect 2053 A5\n"     \
    "expect box 10002 -> ok\nassert 2053 As paper\nassert 2007 Tray 1\n"
constexpr size_t kOutputSize = 400; // rdmOutPaperSize's low byte: 0 as paper (1024), 11 A5
// Tray 2 holds A4 turned: the document's tray changed to it from Tray 1 leaves a cover from
// Tray 1 on another paper than the document's.
#define A4_TURNED_IN_TRAY2 "KMD_rdmTray2Paper=DMPAPER_A4 KMD_rdmTrayOrient1=True"
const StoredCase kStored[] = {
    {"QK7700", "", TRAY1_UNFIT_FOR_A5, kSource, nullptr, 1},
    {"QK7600", "", TRAY1_UNFIT_FOR_A5, kSource, nullptr, 1},
    {"QK7700", "", A5_FIT_AFTER_TRAY1, kOutputSize, nullptr, 0},
    {"QK7600", "", A5_FIT_AFTER_TRAY1, kOutputSize, nullptr, 0},
    // The QK7600 prints in black only: its stamps and copy protection pattern offer no colour.
    {"QK7600", "", TEXT_STAMP "key 2320 down\nassert 2320 Black\nok\n", 0, u"wdmWmColor", 0},
    {"QK7600", "", "page 1003\nclick 2929\nkey 2937 down\nassert 2937 Black\nok\n",
     kCopyProtectColour, nullptr, 0},
    // A Z-fold or a fold stored while the folding unit was declared is switched off once the
    // unit is gone (they stayed on, checked and greyed).
    {"QK7700", FOLDS_WITHOUT_UNIT, "page 1004\nassert 2894 unchecked\nassert 3212 unchecked\n",
     kZFoldSwitch, nullptr, 0},
    {"QK7600", FOLDS_WITHOUT_UNIT, "page 1004\n", kFoldingSwitch, nullptr, 0},
    // With the unit a Z-fold starts from any edge.
    {"QK7700", "KMD_rdmOutputOption3TypeFoldingUnit=True",
     "page 1004\ncheck 2894 on\nselect 2895 Bottom edge\n", kZFoldType, nullptr, 3},
    {"QK7600", "KMD_rdmOutputOption3TypeFoldingUnit=True",
     "page 1004\ncheck 2894 on\nselect 2895 Top edge\n", kZFoldType, nullptr, 2},
    // Restore Defaults on the quality page, with a quality set of 1200 dpi in use, hands the
    // quality back to the print mode: 600 dpi (the QK7600 prints 1200 dpi with 1 GB only).
    {"QK7700", "", QUALITY_SET_AT_1200 "click 2138\nassert 2133 unchecked\n", kResolution, nullptr,
     3},
    {"QK7600", "KMD_rdmPrinterMemory=RDMMEMORY_1024MB",
     QUALITY_SET_AT_1200 "click 2138\nassert 2133 unchecked\n", kResolution, nullptr, 3},
    {"QK7600", A3_IN_TRAY2,
     COVER_FROM_TRAY2 "check 2071 on\nexpect box 10046 -> ok\nselect 2440 Tray 1\nok\nok\n",
     kCoverTray, nullptr, 1},
    {"QK7700", A3_IN_TRAY2,
     COVER_FROM_TRAY2 "check 2071 on\nexpect box 10046 -> ok\nselect 2440 Tray 1\nok\nok\n",
     kCoverTray, nullptr, 1},
    {"QK7600", A3_IN_TRAY2,
     BACK_COVER_FROM_TRAY2 "check 2724 on\nexpect box 10072 -> ok\nselect 2752 Tray 1\nok\nok\n",
     kBackCoverTray, nullptr, 1},
    {"QK7700", A3_IN_TRAY2,
     BACK_COVER_FROM_TRAY2 "check 2724 on\nexpect box 10072 -> ok\nselect 2752 Tray 1\nok\nok\n",
     kBackCoverTray, nullptr, 1},
    // The back cover's tray kept as it is does not ask again when the cover is switched on.
    {"QK7600", A3_IN_TRAY2,
     BACK_COVER_FROM_TRAY2 "check 2724 on\nexpect box 10072 -> ok\nok\ncheck 2071 on\nok\n",
     kCoverSwitches, nullptr, 0x0C},
    // The dialog cancelled leaves the cover off, as it was.
    {"QK7700", A3_IN_TRAY2,
     COVER_FROM_TRAY2 "check 2071 on\nexpect box 10046 -> ok\ncancel\nassert 2071 unchecked\nok\n",
     kCoverSwitches, nullptr, 0},
    // The cover is asked for again when the document's paper or tray changes under it: the
    // paper A3 printed by automatic selection (OK opens the cover's dialog on its tray), the
    // tray of a turned paper; Cancel keeps the paper as it was.
    {"QK7700", A3_IN_TRAY2,
     "page 1002\ncheck 2071 on\nselect 2017 A3\nexpect box 10046 -> ok\nassert 2440 focused\n"
     "select 2440 Tray 2\nok\n",
     kCoverTray, nullptr, 3},
    {"QK7600", A3_IN_TRAY2,
     "page 1002\nclick 2072\ncheck 2724 on\nok\nselect 2017 A3\nexpect box 10072 -> ok\n"
     "select 2752 Tray 2\nok\n",
     kBackCoverTray, nullptr, 3},
    {"QK7700", A3_IN_TRAY2,
     "page 1002\ncheck 2071 on\nselect 2017 A3\nexpect box 10046 -> cancel\nassert 2017 A4\n",
     kPaperSize, nullptr, 9},
    {"QK7600", A4_TURNED_IN_TRAY2,
     "page 1002\nselect 2007 Tray 1\ncheck 2071 on\nselect 2007 Tray 2\nexpect box 10046 -> ok\n"
     "select 2440 Tray 2\nok\n",
     kCoverTray, nullptr, 3},
    {"QK7700", A4_TURNED_IN_TRAY2,
     "page 1002\nselect 2007 Tray 1\nclick 2072\ncheck 2724 on\nok\nselect 2007 Tray 2\n"
     "expect box 10072 -> ok\n"
     "select 2752 Tray 2\nok\n",
     kBackCoverTray, nullptr, 3},
    // Asked in the cover's own dialog, OK leaves the user there: no second one opens.
    {"QK7600", A3_IN_TRAY2,
     "page 1002\nselect 2007 Tray 1\ncheck 2071 on\nclick 2072\nclick 2814\nselect 2440 Tray 2\n"
     "expect box 10046 -> ok\nok\nok\n",
     kCoverTray, nullptr, 3},
};
#undef TEXT_STAMP
#undef TRAY1_UNFIT_FOR_A5
#undef A5_FIT_AFTER_TRAY1
#undef FOLDS_WITHOUT_UNIT
#undef QUALITY_SET_AT_1200
#undef A3_IN_TRAY2
#undef COVER_FROM_TRAY2
#undef BACK_COVER_FROM_TRAY2
#undef A4_TURNED_IN_TRAY2

TEST_F(ModelControlsTest, EachModelStoresWhatTheUserChose) {
    for (const StoredCase& c : kStored) {
        const std::string steps = std::string(c.steps) + "ok\n";
        SCOPED_TRACE(std::string(c.model) + " " + c.options + ": " + steps);
        const std::string printer = Install(c.model, c.options);
        const std::string dm = root + "/" + printer + ".dm";
        std::string out;
        EXPECT_EQ(PlayProperties(printer, steps, "--devmode-out '" + dm + "'", &out), 0) << out;
        if (c.stamp) {
            WCHAR text[64] = {};
            GetPrivateProfileStringW(u"Stamp5us", c.stamp, u"", text, 64,
                                     u"C:\\_qorv\\qorvdrv.ini");
            EXPECT_EQ(qorv::MachineUtf8(text), std::to_string(c.value));
            continue;
        }
        const std::string bytes = FileBytes(dm);
        if (bytes.size() <= c.offset) {
            ADD_FAILURE() << "no device mode written";
            continue;
        }
        EXPECT_EQ(static_cast<uint8_t>(bytes[c.offset]), c.value);
    }
}

// The committing page asks the rules of the sheet's other pages before it stores them; a warning
// of a later page that OK lets pass (here one on the layout page while N-up is on, a fixture
// written into the QK7700's installed description) is then not asked again at that page's own
// apply.
TEST_F(ModelControlsTest, APageWarningAnsweredOkIsAskedOnceAtTheSheetsOk) {
    const std::string printer = Install("QK7700", "");
    const std::string folder = qorv::MachineHostPath(qorv::MachineDriverFolder()) + "/";
    std::string text = FileBytes(folder + "QK7700ZP.QDF");
    const auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("*AlertAction 6=CoverAnswers:",
            "*Judge 990=NupSwitchedOn: KMD_rdmFuncSelectNup == 1\r\n"
            "*AlertAction 90=WarnAnswers: {\r\n  {IDOKBUTTON NULL NULL NULL}\r\n"
            "  {IDCANCELBUTTON NULL NULL NULL}\r\n}\r\n"
            "*Alert 90=NupWarnings: {\r\n  {NupSwitchedOn KMD_NupOnMessage MB_ICONEXCLAMATION "
            "MB_OKCANCEL AlertOkApply WarnAnswers}\r\n}\r\n"
            "*AlertAction 6=CoverAnswers:");
    replace("{KMD_IDD_EDIT NULL NULL NULL CopyProtectAlerts",
            "{KMD_IDD_EDIT NULL NULL NULL NupWarnings");
    if (HasFatalFailure())
        return;
    std::ofstream(folder + "QK7700ZP.QDF", std::ios::binary) << text;
    std::remove((folder + "QK7700ZP.BCS").c_str());
    const std::string dm = root + "/" + printer + ".dm";
    std::string out;
    ASSERT_EQ(PlayProperties(printer,
                             "page 1003\ncheck 2082 on\npage 1001\nok\nexpect box 10055 -> ok\n",
                             "--devmode-out '" + dm + "'", &out),
              0)
        << out;
    const std::string bytes = FileBytes(dm);
    ASSERT_GT(bytes.size(), 436u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[436]) & 2, 2) << "N-up stored on";
}

} // namespace
