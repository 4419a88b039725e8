// The Restore Defaults buttons of the setup page and the job actions, print type and user
// quality set dialogs, played through qorvhost properties as a user plays them: settings
// changed, the button pressed, OK, and what was stored read back. And the disk limit's range.
#include "tests/support/host_run.h"
#include "tests/ui/ui_world.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A setting of the device mode OK writes: the bits of `mask` in the byte at `offset`, and the
// value they hold shifted down to bit 0.
struct Setting {
    const char* name;
    size_t offset;
    uint8_t mask;
    unsigned value;
};

unsigned Read(const std::string& dm, const Setting& s) {
    unsigned bits = static_cast<uint8_t>(dm[s.offset]) & s.mask;
    for (uint8_t m = s.mask; m && !(m & 1); m >>= 1)
        bits >>= 1;
    return bits;
}

// The print methods the printer allows (bits 0-8 of the word at 734); only stored print (bit
// 3), which no box shows, is allowed on a new printer.
constexpr Setting kActionsLow{"actions", 734, 0xFF, 0x08}, kActionsHigh{"actions", 735, 0x01, 0};
constexpr Setting kSharedData{"job settings in the printer's data", 1073, 0xFF, 0};
// The quality set's colour, text and image settings as a new printer holds them.
constexpr Setting kAdjustMode{"adjust mode", 556, 0xFF, 0}, kAdjustObject{"object", 557, 0xFF, 0},
    kMatchInProgram{"matched in the program", 558, 0xFF, 0},
    kColourRevision{"colour correction", 577, 0x04, 0}, kBolder{"bolder", 577, 0x08, 0},
    kAutoCorrect{"automatic correction", 564, 0xFF, 0}, kDither{"dithering", 566, 0xFF, 0},
    kResolution{"resolution", 575, 0xFF, 3}, kImagePrint{"smoothed images", 583, 0xFF, 0},
    kColourProcess{"program's colours", 584, 0xFF, 0}, kTextBitmap{"TrueType", 577, 0x40, 1},
    kTonerSaveOn{"toner saving", 437, 0x20, 0};

struct Case {
    const char* model;
    std::string steps; // on a new printer's printing preferences, ending with their OK
    std::vector<Setting> stored;
    const char* reopened; // played on the next opening, whose asserts read what was kept
};

const std::string kActionBoxes = "page 1010\nclick 2157\ncheck 2215 on\ncheck 2212 on\n"
                                 "check 2213 on\ncheck 2211 on\ncheck 2429 on\ncheck 2589 on\n"
                                 "check 3042 on\ncheck 3043 on\n";
const std::string kQualitySet = "page 1006\ncheck 2133 on\nclick 2136\n";

const Case kCases[] = {
    // 2214: every print method box of the job actions back to off.
    {"QK7700",
     kActionBoxes + "click 2214\nassert 2212 unchecked\nok\nok\n",
     {kActionsLow, kActionsHigh},
     nullptr},
    // The QK7600 without its hard disk shows only the methods that keep no job in the printer.
    {"QK7600", "page 1010\nclick 2157\ncheck 2211 on\ncheck 2589 on\nclick 2214\nok\nok\n",
     {kActionsLow, kActionsHigh}, nullptr},
    // 2246: the job texts (kept by the job-control plug-in) emptied, the printer's data box off.
    {"QK7700",
     "select 2032 Hold print\nclick 2033\ntype 2241 ann\ntype 2423 Accounts\n"
     "type 3058 Minutes\ncheck 3041 on\nclick 2246\nok\nok\n",
     {kSharedData},
     "click 2033\nassert 2241 \nassert 2423 \nassert 3058 \ncancel\ncancel\n"},
    {"QK7600",
     "page 1001\nclick 2033\ntype 2241 bob\ncheck 3041 on\nclick 2246\nok\nok\n",
     {kSharedData},
     "page 1001\nclick 2033\nassert 2241 \ncancel\ncancel\n"},
    // 2161: the setup page's settings, the user ID typed there too.
    {"QK7700",
     "page 1010\ntype 2241 ann\nclick 2161\nassert 2241 \nok\n",
     {},
     "page 1010\nassert 2241 \ncancel\n"},
    // 2254: the quality tab of the user's quality set.
    {"QK7700",
     kQualitySet +
         "click 2634\nclick 2636\ncheck 2820 on\ncheck 2283 on\ncheck 2875 on\n"
         "check 2638 on\nselect 2258 Photo\nselect 2251 1200 dpi\nclick 2254\nassert 2633 checked\n"
         "assert 2282 checked\nok\nok\nok\n",
     {kAdjustMode, kAdjustObject, kColourRevision, kMatchInProgram, kBolder, kAutoCorrect, kDither,
      kResolution},
     nullptr},
    {"QK7600",
     kQualitySet + "click 2634\nclick 2636\ncheck 2975 on\ncheck 2638 on\n"
                   "select 2258 Photo\nclick 2254\nassert 2633 checked\nok\nok\nok\n",
     {kAdjustMode, kAdjustObject, kBolder, kAutoCorrect, kDither, kResolution},
     nullptr},
    // 2301: its Other tab; the colours printed are all four on the colour model, black alone
    // on the monochrome one, whose box cannot be unticked.
    {"QK7700",
     kQualitySet + "page 1029\ncheck 2293 on\ncheck 2294 on\ncheck 2296 off\ncheck 2299 off\n"
                   "check 2302 on\ncheck 2889 off\nclick 2301\nassert 2296 checked\nok\nok\nok\n",
     {kImagePrint, kColourProcess, {"colours printed", 574, 0x0F, 0x0F}, kTextBitmap, kTonerSaveOn},
     nullptr},
    {"QK7600",
     kQualitySet + "page 1029\ncheck 2293 on\ncheck 2294 on\ncheck 2302 on\n"
                   "check 2889 off\nclick 2301\nassert 2299 checked\nok\nok\nok\n",
     {kImagePrint, kColourProcess, {"colours printed", 574, 0x0F, 0x08}, kTextBitmap, kTonerSaveOn},
     nullptr},
};

class RestoreDefaultsTest : public UiWorld {};

TEST_F(RestoreDefaultsTest, EachDialogsButtonPutsWhatItShowsBack) {
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.model) + ": " + c.steps);
        const std::string printer = "Restore" + std::to_string(++n);
        std::string out;
        ASSERT_EQ(RunHost("--root '" + root + "' --admin install " + c.model + " " + printer, &out),
                  0)
            << out;
        const std::string dm = root + "/" + printer + ".dm";
        ASSERT_EQ(PlayProperties(printer, c.steps, "--devmode-out '" + dm + "'", &out), 0) << out;
        EXPECT_NE(out.find("sheet: OK\n"), std::string::npos) << out;
        std::ifstream written(dm, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(written)),
                                std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), 1236u);
        for (const Setting& s : c.stored)
            EXPECT_EQ(Read(bytes, s), s.value) << s.name;
        if (c.reopened) {
            EXPECT_EQ(PlayProperties(printer, c.reopened, "", &out), 0) << out;
        }
    }
}

// The quality set's Restore Defaults keeps a resolution the administrator locked: 1200 dpi stays
// shown and stored.
TEST_F(RestoreDefaultsTest, TheQualitySetsButtonKeepsALockedResolution) {
    std::string out;
    ASSERT_EQ(RunHost("--root '" + root + "' --admin install QK7700 Locked", &out), 0) << out;
    ASSERT_EQ(
        RunHost("--root '" + root + "' --admin lock Locked KMD_rdmDstResolutionBoth=RDMRES_1200",
                &out),
        0)
        << out;
    const std::string dm = root + "/Locked.dm";
    ASSERT_EQ(PlayProperties("Locked",
                             kQualitySet + "click 2254\nassert 2251 1200 dpi\nok\nok\nok\n",
                             "--devmode-out '" + dm + "'", &out),
              0)
        << out;
    std::ifstream written(dm, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(written)),
                            std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 1236u);
    EXPECT_EQ(Read(bytes, {"resolution", 575, 0xFF, 4}), 4u);
}

// Restore Defaults on a page keeps every setting the administrator locked at its locked value,
// shown greyed and stored by OK. The paper page's button put Colour, Auto, Plain and Normal
// print back, the layout page's 2-sided and N-up off, against the lock.
TEST_F(RestoreDefaultsTest, EachPagesButtonKeepsTheLockedSettings) {
    // The locked values as the device mode holds them.
    constexpr Setting kGreyscale{"colour", 92, 0xFF, 1}, kTray2{"tray", 88, 0xFF, 3},
        kThin{"media", 432, 0xFF, 3}, kProof{"print type", 732, 0xFF, 2},
        kTop{"2-sided binding", 451, 0xFF, 1}, kTwoSided{"2-sided", 94, 0xFF, 3},
        kTwoUp{"N-up layout", 448, 0xFF, 1}, kNupOn{"N-up", 436, 0x02, 1};
    const std::string paper = "page 1002\nclick 2076\n", layout = "page 1003\nclick 2093\n";
    const struct {
        const char* model;
        const char* lock;         // the lock command's setting
        const std::string& press; // the page and its Restore Defaults button
        const char* control;      // the locked control and what it shows after the button
        const char* shown;
        Setting stored; // and the device mode's byte OK writes
    } cases[] = {
        {"QK7700", "dmColor=DMCOLOR_MONOCHROME", paper, "2044", "Greyscale", kGreyscale},
        {"QK7700", "dmDefaultSource=DMBIN_TRAY2", paper, "2007", "Tray 2", kTray2},
        {"QK7600", "dmDefaultSource=DMBIN_TRAY2", paper, "2007", "Tray 2", kTray2},
        {"QK7700", "rdmMediaType=DMMEDIA_THIN", paper, "2064", "Thin", kThin},
        {"QK7600", "rdmMediaType=DMMEDIA_THIN", paper, "2064", "Thin", kThin},
        {"QK7700", "rdmPrnMethod=IDS_PRINTTYPE_PROOF", paper, "2041", "Proof print", kProof},
        {"QK7700", "rdmDuplexType=RDMDUPLEX_OPEN_TOP", layout, "2087", "Bound at the top", kTop},
        {"QK7600", "rdmDuplexType=RDMDUPLEX_OPEN_TOP", layout, "2086", "checked", kTwoSided},
        {"QK7700", "rdmNUPType=RDMNUP_2UP_LR", layout, "2085", "2 pages, left to right", kTwoUp},
        {"QK7600", "rdmNUPType=RDMNUP_2UP_LR", layout, "2082", "checked", kNupOn},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.lock + ": " + c.press);
        const std::string printer = "Locked" + std::to_string(++n);
        std::string out;
        ASSERT_EQ(RunHost("--root '" + root + "' --admin install " + c.model + " " + printer, &out),
                  0)
            << out;
        ASSERT_EQ(RunHost("--root '" + root + "' --admin lock " + printer + " " + c.lock, &out), 0)
            << out;
        const std::string shown = c.press + "assert " + c.control + " " + c.shown + "\nassert " +
                                  c.control + " disabled\ncancel\n";
        EXPECT_EQ(PlayProperties(printer, shown, "", &out), 0) << out;
        const std::string dm = root + "/" + printer + ".dm";
        ASSERT_EQ(PlayProperties(printer, c.press + "ok\n", "--devmode-out '" + dm + "'", &out), 0)
            << out;
        std::ifstream written(dm, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(written)),
                                std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), 1236u);
        EXPECT_EQ(Read(bytes, c.stored), c.stored.value) << c.stored.name;
    }
}

// The disk limit, asked for when the hidden functions' disk row is switched on, takes 1 to
// 99999 MB: a number past either end is brought to it and the user is told before anything is
// written; a dialog left empty waits for a number.
TEST_F(RestoreDefaultsTest, TheDiskLimitKeepsWithinItsRange) {
    const std::string open = "click 3016\nrightdouble 3085 ctrl shift\nkey 2817 down\n"
                             "key 2817 down\nkey 2817 space\nok\n";
    const char range[] =
        "box: This number must be from 1 to 99999. It was set to the nearest value in that range.";
    const struct {
        const char* steps; // in the disk limit's dialog, up to its closing
        bool told;
        std::vector<BYTE> data; // the printer's "DiskLimit" afterwards
    } cases[] = {
        // Cancelled once the message is read: nothing is written.
        {"type 3110 0\nok\nexpect box 7007 -> ok\nassert 3110 1\ncancel\ncancel\n", true, {}},
        // Nothing typed: OK waits for a number.
        {"ok\nassert 3110 \ncancel\ncancel\n", false, {}},
        {"type 3110 0\nok\nexpect box 7007 -> ok\nassert 3110 1\nok\n", true, {1, 0, 0, 0}},
        {"type 3110 100000\nok\nexpect box 7007 -> ok\nassert 3110 99999\nok\n",
         true,
         {0x9F, 0x86, 0x01, 0}},
        {"type 3110 500\nok\n", false, {0xF4, 0x01, 0, 0}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        // Each case on a printer of its own, installed as an administrator installs it; its
        // data is what Data reads. Its first opening offers to set the favourites up.
        const std::string printer = "Limit" + std::to_string(++n);
        std::string out;
        ASSERT_EQ(RunHost("--root '" + root + "' --admin install QK7700 " + printer, &out), 0)
            << out;
        printerName = qorv::MachineUtf16(printer);
        ASSERT_EQ(PlayProperties(printer,
                                 "expect box 7004 -> ok\nok\n" + open + c.steps + "ok\nok\n",
                                 "--defaults", &out, "--admin "),
                  0)
            << out;
        EXPECT_EQ(out.find(range) != std::string::npos, c.told) << out;
        EXPECT_EQ(Data(u"DiskLimit"), c.data) << out;
    }
}

} // namespace
