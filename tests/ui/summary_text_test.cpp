// The settings summary of the status and version dialogs: rows hidden by their conditions,
// values formatted, the text set only when it changed, the end mark of a full text.
#include "tests/ui/page_modules_world.h"

#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "ui64/pages/mod_summary.h"

#include <algorithm>
#include <string>

namespace {

class SummaryTextTest : public PageModulesWorld {};

// Counts the text changes of a control by its window procedure's WM_SETTEXT.
int setTexts = 0;
WNDPROC editProc = nullptr;
LRESULT CountingProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETTEXT)
        ++setTexts;
    return CallWindowProcW(editProc, w, msg, wp, lp);
}

TEST_F(SummaryTextTest, AChangedSettingChangesItsRowOnTheNextPaint) {
    ASSERT_NE(Context(), nullptr);
    ItemSetValue(ctx_, Key::rdmColorMatching, 0);
    // A matching type that shows no intent row, so that only the rows below trade places.
    ItemSetValue(ctx_, Key::rdmICMType, 2);
    std::u16string before, after, again;
    WithPage(1020, [&](HWND dialog) {
        GroupMember* m = Member(1020, 2248);
        ASSERT_NE(m, nullptr);
        ModSummaryBuildText(ctx_, ItemFindGroup(ctx_, 1020), m);
        before = Text(dialog, 2248);
        ItemSetValue(ctx_, Key::rdmColorMatching, 1);
        HWND control = GetDlgItem(dialog, 2248);
        editProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC));
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingProc));
        setTexts = 0;
        SendMessageW(control, WM_PAINT, 0, 0);
        after = Text(dialog, 2248);
        SendMessageW(control, WM_PAINT, 0, 0); // unchanged settings: no second text
        again = Text(dialog, 2248);
        EXPECT_EQ(setTexts, 1);
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProc));
    });
    // The rows of the general colour block: 243 (matching mode) while colour matching is off,
    // 1113 (matching type) while it is on; neither leaves an empty line behind.
    EXPECT_NE(before.find(u"Matching mode: "), std::u16string::npos);
    EXPECT_EQ(before.find(u"Matching type: "), std::u16string::npos);
    EXPECT_EQ(after.find(u"Matching mode: "), std::u16string::npos);
    EXPECT_NE(after.find(u"Matching type: "), std::u16string::npos);
    // Every shown row is one line; a hidden row leaves none.
    auto lines = [](const std::u16string& t) { return std::count(t.begin(), t.end(), u'\n'); };
    EXPECT_EQ(lines(before), lines(after)) << std::string(after.begin(), after.end());
    EXPECT_EQ(after, again);
}

} // namespace

namespace {

TEST_F(SummaryTextTest, AFullTextEndsWithItsMarkAndAnEmptyVersionKeepsItsLine) {
    ASSERT_NE(Context(), nullptr);
    // 300 rows of a 67-character title: the text stops once fewer than 256 characters remain.
    std::vector<SummaryRow> rows(300, SummaryRow{12046, 0, 0});
    const SummaryRowList list{4, static_cast<uint16_t>(rows.size()), rows.data()};
    std::u16string full, version;
    WithPage(1020, [&](HWND dialog) {
        GroupMember* m = Member(1020, 2248);
        const void* own = m->optionList;
        m->optionList = &list;
        ModSummaryBuildText(ctx_, ItemFindGroup(ctx_, 1020), m);
        m->optionList = own;
        full = Text(dialog, 2248);
    });
    const std::u16string mark = u"\u30FB\u30FB\u30FB\u30FB\u30FBetc";
    ASSERT_GE(full.size(), mark.size());
    EXPECT_EQ(full.substr(full.size() - mark.size()), mark);
    EXPECT_GT(full.size(), 10240u - 256u);
    EXPECT_LT(full.size(), 10240u);
    // The version rows: a system version row with an empty text is an empty line, with a text
    // its title and the text.
    for (const char16_t* system : {u"", u"V1.20"}) {
        ItemSetString(ctx_, ItemFind(ctx_, Key::rdmSystemVersion), system);
        WithPage(4027, [&](HWND dialog) {
            ModSummaryBuildText(ctx_, ItemFindGroup(ctx_, 4027), Member(4027, 3086));
            version = Text(dialog, 3086);
        });
        const std::u16string expected =
            system[0] ? u"\r\nSystem version: " + std::u16string(system) + u"\r\n" : u"\r\n\r\n";
        EXPECT_NE(version.find(expected), std::u16string::npos)
            << std::string(version.begin(), version.end());
    }
}

// The version text's user code is the code the jobs print: shown while the printer prints with a
// user code, an empty line while it does not (the code kept for later) or while there is none.
// Settings without a code of their own print the one the printer gives while the server provides
// it (the last cases, on such a printer).
TEST_F(SummaryTextTest, TheVersionShowsTheUserCodeOnlyWhileThePrinterPrintsWithIt) {
    ASSERT_NE(Context(), nullptr);
    const struct {
        uint64_t use; // "Print with a user code"
        const char16_t* code;
        bool served;         // the server provides the printer's code 5678
        const char16_t* end; // the end of the version text
    } cases[] = {
        {1, u"4321", false, u"E1\r\nUser code: 4321"},
        {0, u"4321", false, u"E1\r\n\r\n"},
        {1, u"", false, u"E1\r\n\r\n"},
        {1, u"", true, u"E1\r\nUser code: 5678"},
        {1, u"4321", true, u"E1\r\nUser code: 4321"},
        {0, u"", true, u"E1\r\n\r\n"},
    };
    ItemSetString(ctx_, ItemFind(ctx_, Key::rdmEmulationVersion), u"E1");
    for (const auto& c : cases) {
        if (c.served) {
            SetData(u"ServerUse", REG_BINARY, {1});
            SetData(u"UserCodeUse", REG_BINARY, {1});
            SetData(u"UserCode", REG_BINARY, {'5', '6', '7', '8', 0, 0, 0, 0, 0});
        }
        ItemSetValue(ctx_, Key::rdmLogCodeUse, c.use);
        ItemSetString(ctx_, ItemFind(ctx_, Key::rdmUserCode), c.code);
        std::u16string version;
        WithPage(4027, [&](HWND dialog) {
            ModSummaryBuildText(ctx_, ItemFindGroup(ctx_, 4027), Member(4027, 3086));
            version = Text(dialog, 3086);
        });
        const std::u16string end(c.end);
        ASSERT_GE(version.size(), end.size()) << c.use;
        EXPECT_EQ(version.substr(version.size() - end.size()), end)
            << c.use << std::string(version.begin(), version.end());
    }
}

} // namespace

namespace {

// Each row shows its value as a user reads it: switches as On or Off, choices by their names
// (through the summary's own names where it has them), also for settings the model does not
// describe; never a bare option number or a missing string's message.
TEST_F(SummaryTextTest, RowsShowTheTextsOfTheirValues) {
    ASSERT_NE(Context(), nullptr);
    struct Case {
        unsigned key;
        uint64_t value;
        const char16_t* row;
    };
    const Case cases[] = {
        {Key::rdmTTFont, 0, u"TrueType fonts: Substitute with printer fonts\r\n"},
        {Key::rdmTTFont, 2, u"TrueType fonts: Download as bitmaps\r\n"},
        {Key::rdmResBorder, 0, u"Edge smoothing: Off\r\n"},
        {Key::rdmAutoCorrectPhoto, 0, u"Photo correction: Off\r\n"},
        {Key::rdmAutoCorrectPhoto, 1, u"Photo correction: On\r\n"},
        {Key::rdmExtOutputprinterSide, 1, u"Processed by the printer: On\r\n"},
        {Key::rdmPlaneUseCMYKCyan, 0, u"  Cyan: Off\r\n"},
        {Key::wdmColorMatchingText, 0, u"Colour settings of text:\r\nMatching mode: None\r\n"},
        // A number without a unit is the number alone.
        {Key::rdmBrightness, 7, u"Brightness: 7\r\n"},
        {Key::rdmColorBalanceR, static_cast<uint64_t>(-5), u"  Red: -5\r\n"},
        {Key::wdmBrightnessText, 3, u"Brightness: 3\r\n"},
        {Key::wdmColorBalanceRImage, 4, u"  Red: 4\r\n"},
        // A resolution in dots per inch.
        {Key::rdmDstResolutionBoth, 3, u"Resolution: 600 dpi\r\n"},
        {Key::rdmDstResolutionBoth, 4, u"Resolution: 1200 dpi\r\n"},
    };
    for (const Case& c : cases) {
        ItemSetValue(ctx_, c.key, c.value);
        std::u16string text;
        WithPage(1020, [&](HWND dialog) {
            ModSummaryBuildText(ctx_, ItemFindGroup(ctx_, 1020), Member(1020, 2248));
            text = Text(dialog, 2248);
        });
        const std::string shown(text.begin(), text.end());
        EXPECT_NE(text.find(c.row), std::u16string::npos) << c.key << "\n" << shown;
        EXPECT_EQ(text.find(u"string-ID"), std::u16string::npos) << shown;
    }
}

} // namespace

namespace {

// A colour printer prints with all four toners unless the user's quality set leaves some out.
TEST_F(SummaryTextTest, AColourPrinterUsesAllFourTonersByDefault) {
    ASSERT_NE(Context(), nullptr);
    std::u16string text;
    WithPage(1020, [&](HWND dialog) {
        ModSummaryBuildText(ctx_, ItemFindGroup(ctx_, 1020), Member(1020, 2248));
        text = Text(dialog, 2248);
    });
    EXPECT_NE(text.find(u"Toners used:\r\n  Cyan: On\r\n  Magenta: On\r\n  Yellow: On\r\n"
                        u"  Black: On\r\n"),
              std::u16string::npos)
        << std::string(text.begin(), text.end());
}

} // namespace

namespace {

// The colour settings come in four blocks (the whole page, text, lines, images); each begins
// after an empty line, as the first does after the toner rows.
TEST_F(SummaryTextTest, EachColourBlockBeginsAfterAnEmptyLine) {
    ASSERT_NE(Context(), nullptr);
    std::u16string text;
    WithPage(1020, [&](HWND dialog) {
        ModSummaryBuildText(ctx_, ItemFindGroup(ctx_, 1020), Member(1020, 2248));
        text = Text(dialog, 2248);
    });
    for (const char16_t* heading : {u"Colour settings:", u"Colour settings of text:",
                                    u"Colour settings of lines:", u"Colour settings of images:"})
        EXPECT_NE(text.find(u"\r\n\r\n" + std::u16string(heading) + u"\r\nMatching mode: "),
                  std::u16string::npos)
            << std::string(heading, heading + std::char_traits<char16_t>::length(heading)) << "\n"
            << std::string(text.begin(), text.end());
}

} // namespace

namespace {

// The conditions of the rows compare the settings' stored values: the per-object densities of
// a custom toner saving, and the rendering intent of colour matching in the program, show
// while their settings hold and are left out otherwise.
TEST_F(SummaryTextTest, RowsShowWhileTheirSettingsHold) {
    ASSERT_NE(Context(), nullptr);
    struct Case {
        unsigned key1;
        uint64_t value1;
        unsigned key2;
        uint64_t value2;
        const char16_t* row;
        bool shown;
    };
    const Case cases[] = {
        {Key::rdmFuncSelectTonerSave, 1, Key::rdmTonerSaveDensityType, 256, u"  Text density: ",
         true},
        {Key::rdmFuncSelectTonerSave, 1, Key::rdmTonerSaveDensityType, 256, u"  Image density: ",
         true},
        {Key::rdmFuncSelectTonerSave, 1, Key::rdmTonerSaveDensityType, 1, u"  Text density: ",
         false},
        {Key::rdmFuncSelectTonerSave, 0, Key::rdmTonerSaveDensityType, 256, u"  Line density: ",
         false},
        // Matching type 0 (the printer's) and 1 (the program's) each show the intent once.
        {Key::rdmColorMatching, 1, Key::rdmICMType, 0, u"Rendering intent: ", true},
        {Key::rdmColorMatching, 1, Key::rdmICMType, 1, u"Rendering intent: ", true},
        {Key::rdmColorMatching, 0, Key::rdmICMType, 1, u"Rendering intent: ", false},
        {Key::rdmColorMatching, 1, Key::rdmICMType, 2, u"Rendering intent: ", false},
    };
    for (const Case& c : cases) {
        ItemSetValue(ctx_, c.key1, c.value1);
        ItemSetValue(ctx_, c.key2, c.value2);
        std::u16string text;
        WithPage(1020, [&](HWND dialog) {
            ModSummaryBuildText(ctx_, ItemFindGroup(ctx_, 1020), Member(1020, 2248));
            text = Text(dialog, 2248);
        });
        const std::string shown(text.begin(), text.end());
        EXPECT_EQ(text.find(c.row) != std::u16string::npos, c.shown)
            << c.key2 << "=" << c.value2 << "\n"
            << shown;
    }
}

} // namespace

namespace {

// A black-only printer has no cyan, magenta or yellow toner, saturation or colour balance: its
// summary leaves those rows out (it listed them, with values no setting of it holds), and keeps
// its black toner, brightness and contrast.
TEST_F(SummaryTextTest, ABlackOnlyPrinterShowsNoColourRows) {
    ASSERT_NE(Context(), nullptr);
    const struct {
        const char16_t* row;
        bool onBlackOnly;
    } rows[] = {
        {u"  Cyan: ", false},
        {u"  Magenta: ", false},
        {u"  Yellow: ", false},
        {u"Saturation: ", false},
        {u"Colour balance:\r\n", false},
        {u"  Red: ", false},
        {u"  Green: ", false},
        {u"  Blue: ", false},
        {u"  Black: On\r\n", true},
        {u"Brightness: ", true},
        {u"Contrast: ", true},
        {u"Colour mode: ", true},
    };
    for (const uint64_t colour : {1u, 0u}) {
        ItemSetValue(ctx_, Key::rdmMachineTypeColor, colour);
        std::u16string text;
        WithPage(1020, [&](HWND dialog) {
            ModSummaryBuildText(ctx_, ItemFindGroup(ctx_, 1020), Member(1020, 2248));
            text = Text(dialog, 2248);
        });
        const std::string shown(text.begin(), text.end());
        for (const auto& r : rows)
            EXPECT_EQ(text.find(r.row) != std::u16string::npos, colour == 1 || r.onBlackOnly)
                << colour << " "
                << std::string(r.row, r.row + std::char_traits<char16_t>::length(r.row)) << "\n"
                << shown;
    }
}

} // namespace
