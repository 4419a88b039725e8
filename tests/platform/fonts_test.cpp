// The screen's fonts of the stand-in: the machine's families, logical fonts as GDI objects,
// and metrics measured from the font files.
#include "win/windows.h"
#include "win/winuser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks font enumeration, font objects and text measuring through the GDI calls. The callbacks
// reach their caller only through the LPARAM, which carries the address of a local vector or
// counter. The measuring tests borrow the screen's context, select a font, measure, put the former
// font back and only then delete their own. The last test holds three answers against each other:
// the text extent, the text metrics and the rectangle DrawTextW calculates.
struct Seen {
    std::u16string face;
    DWORD type;
    LONG height;
};

// Answers 0 once the vector holds 1000 records, which bounds an enumeration that would not end:
// the 999th call still answers 1, the 1000th answers 0.
int CALLBACK Collect(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM data) {
    auto* seen = reinterpret_cast<std::vector<Seen>*>(data);
    seen->push_back(Seen{font->lfFaceName, type, metrics->tmHeight});
    return seen->size() < 1000 ? 1 : 0;
}

int CALLBACK StopAtFirst(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM data) {
    // Counted before the 0 is returned, so a total of 1 shows that the first 0 was obeyed.
    ++*reinterpret_cast<int*>(data);
    return 0;
}

TEST(Fonts, FamiliesOfTheMachineOnceEachInNameOrder) {
    std::vector<Seen> seen;
    // The enumeration returns its callback's last answer, so 1 also means the list ended before
    // Collect's limit.
    EXPECT_EQ(EnumFontFamiliesW(nullptr, nullptr, Collect, reinterpret_cast<LPARAM>(&seen)), 1);
    ASSERT_FALSE(seen.empty());
    bool dejaVu = false;
    for (size_t i = 0; i < seen.size(); ++i) {
        // A face name has 32 characters of room with its terminator, so 31 is the longest.
        EXPECT_LT(seen[i].face.size(), 32u);
        EXPECT_GT(seen[i].height, 0) << std::string(seen[i].face.begin(), seen[i].face.end());
        if (i > 0) {
            EXPECT_NE(seen[i - 1].face, seen[i].face);
        }
        if (seen[i].face == u"DejaVu Sans") {
            dejaVu = true;
            EXPECT_EQ(seen[i].type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
        }
    }
    EXPECT_TRUE(dejaVu);
    // A named family gives only itself; a callback answering 0 ends the enumeration.
    std::vector<Seen> named;
    EnumFontFamiliesW(nullptr, u"dejavu sans", Collect, reinterpret_cast<LPARAM>(&named));
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].face, u"DejaVu Sans");
    int calls = 0;
    EXPECT_EQ(EnumFontFamiliesW(nullptr, nullptr, StopAtFirst, reinterpret_cast<LPARAM>(&calls)),
              0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(EnumFontFamiliesW(nullptr, nullptr, nullptr, 0), 0);
}

TEST(Fonts, LogicalFontsAreObjectsAndMeasureText) {
    LOGFONTW asked{};
    // A negative height asks for an em of 20 pixels; the cell height checked below may add
    // internal leading, hence at least 20.
    asked.lfHeight = -20;
    asked.lfWeight = FW_NORMAL;
    const std::u16string face = u"DejaVu Sans";
    // Copies 11 characters and no terminator; the zeroed structure supplies it.
    std::copy(face.begin(), face.end(), asked.lfFaceName);
    HFONT font = CreateFontIndirectW(&asked);
    ASSERT_NE(font, nullptr);
    LOGFONTW back{};
    EXPECT_EQ(GetObjectW(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTW)));
    EXPECT_EQ(GetObjectW(font, sizeof back, &back), static_cast<int>(sizeof(LOGFONTW)));
    EXPECT_EQ(std::u16string(back.lfFaceName), face);
    EXPECT_EQ(back.lfHeight, -20);

    HDC dc = GetDC(nullptr);
    SIZE small{}, wide{}, one{}, two{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"M", 1, &small));
    HGDIOBJ previous = SelectObject(dc, font);
    EXPECT_NE(previous, nullptr);
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"M", 1, &wide));
    EXPECT_GT(wide.cx, small.cx); // 20 pixels to the em against the default 11
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"iM", 2, &two));
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"i", 1, &one));
    // Extents must add up exactly, so no kerning or rounding may come in between the two letters.
    EXPECT_EQ(two.cx, one.cx + wide.cx);
    EXPECT_LT(one.cx, wide.cx);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(two.cy, tm.tmHeight);
    EXPECT_GE(tm.tmHeight, 20);
    SIZE empty{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"", 0, &empty));
    EXPECT_EQ(empty.cx, 0);
    // Refusals: a negative count, no output.
    EXPECT_FALSE(GetTextExtentPoint32W(dc, u"M", -1, &empty));
    EXPECT_FALSE(GetTextExtentPoint32W(dc, u"M", 1, nullptr));
    // Answers the font just displaced, and takes ours out of the context, which has to happen
    // before it is deleted.
    EXPECT_EQ(SelectObject(dc, previous), font);
    ReleaseDC(nullptr, dc);

    EXPECT_TRUE(DeleteObject(font));
    EXPECT_EQ(GetObjectW(font, sizeof back, &back), 0);
    EXPECT_FALSE(DeleteObject(font));
}

// A text is measured as it is drawn: in the font the context has (the window system's own when
// none is selected), with the drawing's metrics, so a program that fits a text into a cell by
// its extent sees it whole on the screen.
TEST(Fonts, TextIsMeasuredInTheFontItIsDrawnWith) {
    LOGFONTW asked{};
    asked.lfHeight = -20;
    const std::u16string face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), asked.lfFaceName);
    HFONT large = CreateFontIndirectW(&asked);
    ASSERT_NE(large, nullptr);
    const struct {
        const char* name;
        HGDIOBJ font;
    } fonts[] = {{"none selected", nullptr},
                 {"stock", GetStockObject(DEFAULT_GUI_FONT)},
                 {"logical", large}};
    const std::u16string texts[] = {u"Large-capacity tray", u"iiiiiiii", u"WWW", u"A4"};
    HDC dc = GetDC(nullptr);
    for (const auto& f : fonts) {
        // The first row selects nothing and measures the context as GetDC gave it; the null kept
        // here also tells the end of the loop that there is nothing to restore.
        HGDIOBJ previous = f.font ? SelectObject(dc, f.font) : nullptr;
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(dc, &tm));
        for (const std::u16string& text : texts) {
            SIZE measured{};
            ASSERT_TRUE(
                GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &measured));
            // DT_CALCRECT draws nothing and shrinks the rectangle to the text; starting at 0,0,
            // its right and bottom are then the width and height.
            RECT drawn{0, 0, 1000, 1000};
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &drawn,
                      DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
            const std::string what =
                f.name + std::string(" ") + std::string(text.begin(), text.end());
            EXPECT_EQ(measured.cx, drawn.right) << what;
            EXPECT_EQ(measured.cy, drawn.bottom) << what;
            EXPECT_EQ(tm.tmHeight, drawn.bottom) << what;
        }
        if (previous)
            SelectObject(dc, previous);
    }
    ReleaseDC(nullptr, dc);
    EXPECT_TRUE(DeleteObject(large));
}

} // namespace
