// The user's own paper size as a user enters it: chosen in the paper list, typed in its dialog,
// and carried by the device mode that OK writes.
#include "tests/pages/sheet_world.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

uint32_t U32At(const std::vector<BYTE>& dm, size_t offset) {
    uint32_t v = 0;
    std::memcpy(&v, dm.data() + offset, sizeof v);
    return v;
}

TEST_F(SheetTest, TheCustomSizeTypedInItsDialogIsThePapersSize) {
    constexpr size_t kFreeWidth = 828, kFreeLength = 832; // the custom size in 1,200-dpi dots
    const struct {
        const char* length;
        const char* width;
        const char* then; // steps after the typing, before the dialog's OK
        short tenthsLength, tenthsWidth;
        uint32_t dotsLength, dotsWidth;
    } cases[] = {
        // Nothing typed: the size the dialog opens with (it had no sides in the device mode).
        {"", "", "", 2970, 2100, 14031, 9921},
        // In the user's unit, inches: whole and with decimals.
        {"6", "4", "", 1524, 1016, 7200, 4800},
        {"5.91", "3.94", "", 1502, 1001, 7092, 4728},
        // The Units button switches the dialog to millimetres: the typed sizes are converted,
        // and what is typed next is in millimetres; its Cancel keeps inches.
        {"6", "4", "click 2695\nclick 2182\nok\nassert 2682 152.4\nassert 2689 101.6\n", 1524, 1016,
         7200, 4800},
        {"6", "4", "click 2695\nclick 2182\nok\ntype 2682 200\n", 2000, 1016, 9448, 4800},
        {"6", "4", "click 2695\nclick 2182\ncancel\nassert 2682 6.00\n", 1524, 1016, 7200, 4800},
    };
    for (const auto& c : cases) {
        const std::string typed =
            *c.length ? std::string("type 2682 ") + c.length + "\ntype 2689 " + c.width + "\n" : "";
        const std::string script =
            std::string("select 2017 Custom size\n") + typed + c.then + "ok\nok\n";
        std::vector<BYTE> out;
        EXPECT_EQ(PlayDocumentSheet(script, &out), IDOK) << script << output;
        const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
        EXPECT_EQ(dm->dmPaperSize, DMPAPER_USER) << script;
        EXPECT_EQ(dm->dmPaperLength, c.tenthsLength) << script;
        EXPECT_EQ(dm->dmPaperWidth, c.tenthsWidth) << script;
        EXPECT_EQ(dm->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH),
                  static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH))
            << script;
        EXPECT_EQ(U32At(out, kFreeLength), c.dotsLength) << script;
        EXPECT_EQ(U32At(out, kFreeWidth), c.dotsWidth) << script;
    }
}

// The custom size is fed from the source its dialog names, as a saved size is from its own: the
// bypass tray takes any size, a tray that holds another paper leaves the choice to the printer
// (automatic selection). The source stayed where it was (Auto, or a tray without the paper), so
// the job never named the tray the dialog showed. Both models, each with its bypass tray.
TEST_F(SheetTest, TheCustomSizeIsFedFromTheSourceItsDialogNames) {
    constexpr short kBypass = DMBIN_MANUAL, kAuto = DMBIN_AUTO;
    const struct {
        const char* steps;
        LONG result;
        short source;
    } cases[] = {
        {"select 2017 Custom size\nok\nok\n", IDOK, kBypass},
        {"select 2017 Custom size\nselect 2697 Tray 1\nok\nok\n", IDOK, kAuto},
        {"select 2017 Custom size\nselect 2697 Tray 1\nselect 2697 Bypass tray\nok\nok\n", IDOK,
         kBypass},
        {"select 2007 Tray 1\nselect 2017 Custom size\nassert 2697 Bypass tray\nok\n"
         "assert 2007 Bypass tray\nok\n",
         IDOK, kBypass},
        // Cancelled, the dialog puts the paper back, and the source with it.
        {"select 2007 Tray 1\nselect 2017 Custom size\ncancel\nassert 2017 A4\n"
         "assert 2007 Tray 1\nok\n",
         IDOK, 1},
    };
    for (const bool qk7600 : {false, true}) {
        if (qk7600)
            UseQk7600();
        for (const auto& c : cases) {
            std::vector<BYTE> out;
            EXPECT_EQ(PlayDocumentSheet(c.steps, &out), c.result) << c.steps << output;
            EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmDefaultSource, c.source)
                << (qk7600 ? "QK7600: " : "QK7700: ") << c.steps;
        }
    }
}

// The dialog's Saved Sizes button opens the ten saved sizes: one named and sized there is kept
// with the printer, shown again at the next opening, and a cancelled edit keeps nothing; what
// is kept is what the fields and the list show.
TEST_F(SheetTest, TheSavedSizesKeepASizeForTheNextOpening) {
    const struct {
        const char* steps;
        LONG result;
    } runs[] = {
        {"select 2017 Custom size\nclick 2703\ntype 2365 Card\ntype 2220 10\ntype 2224 7\nok\n"
         "ok\nok\n",
         IDOK},
        {"select 2017 Custom size\nclick 2703\ntype 2365 Menu\ntype 2220 9\ncancel\nok\nok\n",
         IDOK},
        {"select 2017 Custom size\nclick 2703\nassert 2364 Card(7.00 x 10.00in)\n"
         "assert 2365 Card\nassert 2220 10.00\nassert 2224 7.00\nkey 2364 down\n"
         "assert 2365 \ncancel\ncancel\ncancel\n",
         IDCANCEL},
        // Typed below what the slot's tray takes (bypass tray, portrait: 5.83 x 3.55 in at
        // least), a size is kept at the minimum, the user is told as each field is left, and
        // the list says so.
        {"select 2017 Custom size\nclick 2703\nkey 2364 down\nkey 2364 down\ntype 2220 1\n"
         "type 2365 Tiny\nexpect box 10022 -> ok\ntype 2224 1\nok\nexpect box 10022 -> ok\n"
         "ok\nok\nok\n",
         IDOK},
        {"select 2017 Custom size\nclick 2703\nkey 2364 down\nkey 2364 down\n"
         "assert 2364 Tiny(3.55 x 5.83in)\nassert 2220 5.83\nassert 2224 3.55\ncancel\ncancel\n"
         "cancel\n",
         IDCANCEL},
    };
    for (const auto& run : runs)
        EXPECT_EQ(PlayDocumentSheet(run.steps), run.result) << run.steps << output;
    // The third slot's section of the printer: 3.55 x 5.83 in in 1,200-dpi dots.
    const std::pair<const char16_t*, const char*> kept[] = {{u"wdmFreeSizeWidth", "4260"},
                                                            {u"wdmFreeSizeLength", "6996"}};
    for (const auto& [key, dots] : kept) {
        WCHAR text[16] = {};
        GetPrivateProfileStringW(u"FreeSize2us", key, u"", text, 16, kSettingsIni);
        EXPECT_EQ(qorv::MachineUtf8(text), dots) << qorv::MachineUtf8(key);
    }
}

// The orientation buttons of both dialogs show the direction the size is fed in and store the
// one chosen: the custom size's in the device mode, a saved size's with the printer.
TEST_F(SheetTest, TheOrientationButtonsShowAndStoreTheDirection) {
    constexpr size_t kFreeOrient = 838; // the custom size's orientation, 1 or 2
    const struct {
        const char* steps;
        LONG result;
        uint16_t orientation; // of the custom size in the device mode OK writes, 0 unread
    } runs[] = {
        {"select 2017 Custom size\nassert 2701 checked\nassert 2702 unchecked\nok\nok\n", IDOK, 1},
        {"select 2017 Custom size\nclick 2702\nassert 2702 checked\nassert 2701 "
         "unchecked\nok\nok\n",
         IDOK, 2},
        {"select 2017 Custom size\nclick 2703\nassert 2679 checked\nassert 2680 unchecked\n"
         "click 2680\nok\nok\nok\n",
         IDOK, 0},
        {"select 2017 Custom size\nclick 2703\nassert 2680 checked\nassert 2679 unchecked\n"
         "cancel\ncancel\ncancel\n",
         IDCANCEL, 0},
        {"select 2017 Custom size\nclick 2703\nclick 2679\nassert 2680 unchecked\nok\nok\nok\n",
         IDOK, 0},
        {"select 2017 Custom size\nclick 2703\nassert 2679 checked\nassert 2680 unchecked\n"
         "cancel\ncancel\ncancel\n",
         IDCANCEL, 0},
    };
    for (const auto& run : runs) {
        std::vector<BYTE> out;
        EXPECT_EQ(PlayDocumentSheet(run.steps, &out), run.result) << run.steps << output;
        if (run.orientation) {
            uint16_t orientation = 0;
            std::memcpy(&orientation, out.data() + kFreeOrient, sizeof orientation);
            EXPECT_EQ(orientation, run.orientation) << run.steps;
        }
    }
}

// The labels beside the size fields give the sizes the fields take for the tray and orientation
// chosen, in the unit shown, which they name.
TEST_F(SheetTest, TheRangeLabelsShowTheSizesTheFieldsTake) {
    const char* const runs[] = {
        // The custom size, bypass tray: portrait, then landscape, then in millimetres.
        "select 2017 Custom size\nassert 2710 5.83 - 49.60 in\nassert 2711 3.55 - 12.01 in\n"
        "click 2702\nassert 2710 5.83 - 12.01 in\nassert 2711 5.83 - 12.01 in\n"
        "click 2695\nclick 2182\nok\nassert 2710 148 - 305 mm\ncancel\ncancel\n",
        // A tray of no limits of its own: the range of the size's setting.
        "select 2017 Custom size\nselect 2697 Tray 1\nassert 2710 5.83 - 49.60 in\n"
        "assert 2711 3.55 - 12.01 in\ncancel\ncancel\n",
        // The saved sizes: the slot's tray and orientation.
        "select 2017 Custom size\nclick 2703\nassert 2222 Length 5.83 to 49.60 in\n"
        "assert 2226 Width 3.55 to 12.01 in\nclick 2680\nassert 2222 Length 5.83 to 12.01 in\n"
        "cancel\ncancel\ncancel\n",
        // The saved sizes in millimetres, chosen with the dialog's own units button.
        "select 2017 Custom size\nclick 2703\nclick 2366\nclick 2182\nok\n"
        "assert 2222 Length 148 to 1260 mm\ncancel\ncancel\ncancel\n",
    };
    for (const char* steps : runs)
        EXPECT_EQ(PlayDocumentSheet(steps), IDCANCEL) << steps << output;
    // The labels are drawn, not only given their texts.
    const struct {
        const char* open; // opens the dialog
        int dialogs;      // the dialogs then open
        std::u16string label;
    } drawn[] = {
        {"select 2017 Custom size\n", 1, u"5.83 - 49.60 in"},
        {"select 2017 Custom size\n", 1, u"3.55 - 12.01 in"},
        {"select 2017 Custom size\nclick 2703\n", 2, u"Length 5.83 to 49.60 in"},
        {"select 2017 Custom size\nclick 2703\n", 2, u"Width 3.55 to 12.01 in"},
    };
    for (const auto& c : drawn) {
        qorv::ui::ClearPaintLog();
        std::string steps = std::string(c.open) + "shot " + root + "/range.png\n";
        for (int i = 0; i <= c.dialogs; ++i)
            steps += "cancel\n";
        EXPECT_EQ(PlayDocumentSheet(steps), IDCANCEL) << steps << output;
        const std::vector<qorv::ui::PaintOp>& log = qorv::ui::PaintLog();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                                [&](const qorv::ui::PaintOp& op) {
                                    return op.kind == qorv::ui::PaintOp::Text && op.text == c.label;
                                }))
            << steps << qorv::MachineUtf8(c.label);
    }
}

// A saved size is offered in the paper list by its name and measures; chosen there it is the
// document's paper, and a job on it is printed at its size.
TEST_F(SheetTest, ASavedSizeIsChosenAsThePaperAndPrintedAtItsSize) {
    std::vector<BYTE> out;
    ASSERT_EQ(PlayDocumentSheet("select 2017 Custom size\nclick 2703\nkey 2364 down\n"
                                "type 2365 Menu\ntype 2220 9\ntype 2224 6\nok\nok\n"
                                "select 2017 Menu(6.00 x 9.00in)\nok\n",
                                &out),
              IDOK)
        << output;
    const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
    EXPECT_EQ(dm->dmPaperSize, 385); // the second saved size
    EXPECT_EQ(dm->dmPaperLength, 2286);
    EXPECT_EQ(dm->dmPaperWidth, 1524);
    // Printed on it: 6 x 9 in at 600 dpi.
    const std::string job = root + "/menu.qorv";
    std::string text;
    ASSERT_EQ(RunHost("--root '" + root + "' print '" + qorv::MachineUtf8(printerName) +
                          "' --blank 1 -o '" + job + "' --set KMD_dmPaperSize=DMPAPER_FREESIZE2",
                      &text),
              0)
        << text;
    ASSERT_EQ(RunHost("decode '" + job + "'", &text), 0) << text;
    EXPECT_NE(text.find("page begin: 3600 x 5400 dots, 600 x 600 dpi"), std::string::npos) << text;
}

} // namespace

// A saved size fed from a tray without limits of its own is kept within what the printer
// prints when it is typed (it was kept as typed, and printed at another size); one stored
// beyond that is kept as stored until the user edits it, not read as nothing.
TEST_F(SheetTest, ASavedSizeOfATrayWithoutLimitsIsKeptWithinWhatThePrinterPrints) {
    const struct {
        const char* tray;
        const char* length;
        const char* width;
        const char* shownLength;
        const char* shownWidth;
        const char* dotsLength;
        const char* dotsWidth;
    } cases[] = {
        {"Tray 1", "60", "1", "49.60", "3.55", "59520", "4260"},
        {"Tray 2", "1", "20", "5.83", "12.01", "6996", "14412"},
    };
    for (const auto& c : cases) {
        const std::string steps =
            std::string("select 2017 Custom size\nclick 2703\nselect 2217 ") + c.tray +
            "\nassert 2222 Length 5.83 to 49.60 in\n" + "assert 2226 Width 3.55 to 12.01 in\ntype 2220 " +
            c.length + "\ntype 2365 Wide\nexpect box 10022 -> ok\ntype 2224 " + c.width +
            "\ntype 2365 Wide\nexpect box 10022 -> ok\n" + "assert 2220 " + c.shownLength +
            "\nassert 2224 " + c.shownWidth + "\nok\nok\nok\n";
        EXPECT_EQ(PlayDocumentSheet(steps), IDOK) << steps << output;
        const std::pair<const char16_t*, const char*> kept[] = {
            {u"wdmFreeSizeLength", c.dotsLength}, {u"wdmFreeSizeWidth", c.dotsWidth}};
        for (const auto& [key, dots] : kept) {
            WCHAR text[16] = {};
            GetPrivateProfileStringW(u"FreeSize0us", key, u"", text, 16, kSettingsIni);
            EXPECT_EQ(qorv::MachineUtf8(text), dots) << steps;
        }
    }
    // Stored beyond the range in a slot the user leaves alone.
    WritePrivateProfileStringW(u"FreeSize3us", u"wdmFreeSizeTray", u"1", kSettingsIni);
    WritePrivateProfileStringW(u"FreeSize3us", u"wdmFreeSizeWidth", u"20000", kSettingsIni);
    EXPECT_EQ(PlayDocumentSheet("select 2017 Custom size\nclick 2703\nok\nok\nok\n"), IDOK)
        << output;
    WCHAR text[16] = {};
    GetPrivateProfileStringW(u"FreeSize3us", u"wdmFreeSizeWidth", u"", text, 16, kSettingsIni);
    EXPECT_EQ(qorv::MachineUtf8(text), "20000");
}

// A saved size's tray is kept however the user picks it: from the opened list, or stepped to
// with the arrow keys, which close no list (the row kept the tray it had).
TEST_F(SheetTest, ASavedSizeKeepsTheTrayPickedForIt) {
    const struct {
        const char* pick;
        const char* tray;
        const char* stored;
    } cases[] = {
        // In turn, from the bypass tray the first slot starts with.
        {"key 2217 down", "Tray 1", "1"},
        {"key 2217 end", "Tray 2", "3"},
        {"select 2217 Bypass tray", "Bypass tray", "4"},
    };
    for (const auto& c : cases) {
        const std::string steps = std::string("page 1010\nclick 2158\n") + c.pick +
                                  "\nok\nclick 2158\nassert 2217 " + c.tray + "\nok\nok\n";
        EXPECT_EQ(PlayDocumentSheet(steps), IDOK) << steps << output;
        WCHAR text[16] = {};
        GetPrivateProfileStringW(u"FreeSize0us", u"wdmFreeSizeTray", u"", text, 16, kSettingsIni);
        EXPECT_EQ(qorv::MachineUtf8(text), c.stored) << steps;
    }
}
