// Every page and dialog template of the user-interface resource library, created as a dialog and
// measured with the stand-in's fonts: each control's text fits the control, no two controls
// overlap, a control that reaches into a group box lies wholly inside it, and every control
// lies within its dialog.
#include "tests/ui/ui_world.h"

#include "qorv/ui.h"
#include "win/windraw.h"
#include "win/winmod.h"
#include "win/winuser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<unsigned> PageIds() {
    std::vector<unsigned> ids;
#define QORV_GROUP_MEMBERS(row, pageId) ids.push_back(pageId);
#define QORV_MEMBER(controlId, kind, symbolId, keyId)
#define QORV_GROUP_END(row)
#include "common/catalogue/group_members.inc"
#undef QORV_GROUP_MEMBERS
#undef QORV_MEMBER
#undef QORV_GROUP_END
    return ids;
}

INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

struct Control {
    HWND window;
    int id;
    std::u16string className;
    std::u16string text;
    DWORD style;
    RECT rect; // in the dialog's client area
};

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

bool Intersect(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

class TemplatesTest : public UiWorld {
  protected:
    void SetUp() override {
        UiWorld::SetUp();
        std::u16string dir = ConfigFile();
        dir = dir.substr(0, dir.find_last_of(u'\\'));
        resources_ = LoadLibraryW((dir + u"\\QK7RESus.dll").c_str());
        ASSERT_NE(resources_, nullptr);
        // The window a page of a sheet is a child of.
        owner_ = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 600, 600, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
    }
    void TearDown() override {
        if (owner_)
            DestroyWindow(owner_);
        if (resources_)
            FreeLibrary(resources_);
        UiWorld::TearDown();
    }

    // The controls of a template, created as a dialog.
    std::vector<Control> Controls(unsigned id, HWND* dialog) {
        *dialog = CreateDialogParamW(resources_, MAKEINTRESOURCEW(id), owner_, Quiet, 0);
        std::vector<Control> controls;
        if (!*dialog)
            return controls;
        RECT base{};
        GetWindowRect(*dialog, &base);
        for (HWND c = GetWindow(*dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            Control k{};
            k.window = c;
            k.id = GetDlgCtrlID(c);
            WCHAR name[64] = {}, text[512] = {};
            GetClassNameW(c, name, 64);
            GetWindowTextW(c, text, 512);
            k.className = name;
            k.text = text;
            k.style = static_cast<DWORD>(GetWindowLongPtrW(c, GWL_STYLE));
            POINT corner[2] = {};
            RECT r{};
            GetClientRect(c, &r);
            corner[1] = POINT{r.right, r.bottom};
            MapWindowPoints(c, *dialog, corner, 2);
            k.rect = RECT{corner[0].x, corner[0].y, corner[1].x, corner[1].y};
            controls.push_back(k);
        }
        return controls;
    }

    HMODULE resources_ = nullptr;
    HWND owner_ = nullptr;
};

TEST_F(TemplatesTest, EveryTextFitsAndNoControlOverlapsOrLeavesItsGroup) {
    constexpr DWORD kType = 0xF, kGroupBox = 7, kStaticType = 0x1F, kBitmap = 0xE, kNoWrap = 0xC,
                    kMultiLine = 0x2000;
    const std::vector<unsigned> ids = PageIds();
    ASSERT_EQ(ids.size(), 79u);
    for (unsigned id : ids) {
        HWND dialog = nullptr;
        const std::vector<Control> controls = Controls(id, &dialog);
        ASSERT_NE(dialog, nullptr) << "template " << id;
        RECT client{};
        GetClientRect(dialog, &client);
        // The font the controls draw with: the screen's font of a dialog without one of its
        // own (8 points).
        LOGFONTW screen{};
        screen.lfHeight = -11;
        screen.lfWeight = FW_NORMAL;
        HFONT font = CreateFontIndirectW(&screen);
        HDC dc = GetDC(dialog);
        HGDIOBJ before = SelectObject(dc, font);
        std::vector<const Control*> shown, groups;
        for (const Control& c : controls) {
            if (!(c.style & WS_VISIBLE))
                continue;
            const std::string where = "template " + std::to_string(id) + " control " +
                                      std::to_string(c.id) + " \"" + Narrow(c.text) + "\"";
            EXPECT_TRUE(Inside(c.rect, client)) << where << " lies outside its dialog";
            const bool button = c.className == u"Button";
            const bool isStatic = c.className == u"Static";
            const DWORD type = c.style & kType;
            if (button && type == kGroupBox) {
                groups.push_back(&c);
            } else {
                shown.push_back(&c);
            }
            // An edit holds at least four digits beside its border: narrower ones cut the values
            // a user types.
            if (c.className == u"Edit") {
                SIZE digits{};
                GetTextExtentPoint32W(dc, u"0000", 4, &digits);
                EXPECT_GE(c.rect.right - c.rect.left, digits.cx + 6) << where << " is too narrow";
                // An edit of one line is as tall as a line and its frame: a taller box reads as
                // one that takes several lines, its line floating in the middle.
                if (!(c.style & ES_MULTILINE)) {
                    EXPECT_LE(c.rect.bottom - c.rect.top, 2 * digits.cy)
                        << where << " is a one-line edit taller than a line";
                }
            }
            if (c.text.empty() || (!button && !isStatic))
                continue;
            if (isStatic && (c.style & kStaticType) == kBitmap)
                continue;
            const int width = c.rect.right - c.rect.left, height = c.rect.bottom - c.rect.top;
            SIZE size{};
            GetTextExtentPoint32W(dc, c.text.c_str(), static_cast<int>(c.text.size()), &size);
            // The room the text has: a push button's face, the part beside a check or radio
            // box, a group box's caption beside its corner, a label's whole width.
            int room = width;
            if (button && type == kGroupBox)
                room = width - 16;
            else if (button && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON))
                room = width - 12; // the focus rectangle's inset and a margin on each side
            else if (button)
                room = width - 17;
            const bool wraps = (button && (c.style & kMultiLine)) ||
                               (isStatic && (c.style & kStaticType) != kNoWrap);
            // A label keeps a gap before the control at its right, or it reads as part of it;
            // so does a text written from its left before the next text of its line (the
            // titles of a table's columns).
            const DWORD staticType = c.style & kStaticType;
            const bool fromLeft = isStatic && (staticType == 0 || staticType == kNoWrap);
            if (isStatic && size.cx <= room) {
                for (const Control& o : controls) {
                    const bool nextToIt = o.rect.left >= c.rect.right - 1 &&
                                          o.rect.left <= c.rect.right + 8 &&
                                          o.rect.top < c.rect.bottom && c.rect.top < o.rect.bottom;
                    const bool text = o.className == u"Static" &&
                                      (o.style & kStaticType) != kBitmap && !o.text.empty();
                    if ((o.className != u"Static" || (fromLeft && text)) &&
                        (o.style & WS_VISIBLE) && nextToIt) {
                        EXPECT_LE(size.cx + 5, o.rect.left - c.rect.left)
                            << where << " runs into control " << o.id;
                    }
                }
            }
            if (wraps) {
                RECT need{0, 0, room, 0};
                DrawTextW(dc, c.text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK);
                EXPECT_LE(need.bottom, height)
                    << where << " needs " << need.bottom << " of " << height << " pixels' height";
                EXPECT_LE(need.right, room) << where << " has a word wider than its control";
            } else {
                EXPECT_LE(size.cx, room) << where << " is cut off: " << size.cx << " of " << room;
                EXPECT_LE(size.cy, height) << where << " is taller than its control";
            }
        }
        SelectObject(dc, before);
        ReleaseDC(dialog, dc);
        DeleteObject(font);
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(Intersect(shown[i]->rect, shown[j]->rect))
                    << "template " << id << ": controls " << shown[i]->id << " \""
                    << Narrow(shown[i]->text) << "\" and " << shown[j]->id << " \""
                    << Narrow(shown[j]->text) << "\" overlap";
        for (const Control* g : groups) {
            // Below the caption's line, within the frame.
            const RECT inner{g->rect.left + 1, g->rect.top + 6, g->rect.right - 1,
                             g->rect.bottom - 1};
            for (const Control* c : shown) {
                if (Intersect(c->rect, g->rect)) {
                    EXPECT_TRUE(Inside(c->rect, inner))
                        << "template " << id << ": control " << c->id << " \"" << Narrow(c->text)
                        << "\" leaves group box \"" << Narrow(g->text) << "\"";
                }
            }
            for (const Control* o : groups) {
                if (o != g && Intersect(o->rect, g->rect)) {
                    EXPECT_TRUE(Inside(o->rect, g->rect) || Inside(g->rect, o->rect))
                        << "template " << id << ": group boxes \"" << Narrow(g->text) << "\" and \""
                        << Narrow(o->text) << "\" cross";
                }
            }
        }
        // With QORV_SCREENSHOTS set (scripts/screenshots.sh), a picture of each dialog.
        const char* folder = std::getenv("QORV_SCREENSHOTS");
        if (folder && !(GetWindowLongPtrW(dialog, GWL_STYLE) & WS_CHILD)) {
            ShowWindow(dialog, SW_SHOW);
            std::string error;
            const std::string file = std::string(folder) + "/dialog-" + std::to_string(id) + ".png";
            EXPECT_TRUE(qorv::ui::WriteScreenshot(dialog, file, &error)) << error;
        }
        DestroyWindow(dialog);
    }
}

// The margins dialog is cut below its point (3199) when the printer offers neither creep nor
// edge marks: their controls shrink to that point, the closing and defaults buttons move up to
// its top and the units button to the top of the last row of the header and footer (2664).
// Whatever stays must lie above the point, and the moved buttons must not land on anything.
TEST_F(TemplatesTest, TheMarginsDialogCanBeCutBelowItsPoint) {
    const std::vector<int> cut{3181, 3182, 3183, 3184, 3185, 3186, 3187, 3188, 3189,
                               3190, 3191, 3192, 3193, 3194, 3195, 3198, 3209};
    const std::vector<int> moved{IDOK, IDCANCEL, 9, 2357};
    HWND dialog = nullptr;
    const std::vector<Control> controls = Controls(1024, &dialog);
    ASSERT_NE(dialog, nullptr);
    auto find = [&](int id) {
        return std::find_if(controls.begin(), controls.end(),
                            [id](const Control& c) { return c.id == id; });
    };
    ASSERT_NE(find(3199), controls.end());
    ASSERT_NE(find(2664), controls.end());
    ASSERT_NE(find(2505), controls.end());
    const RECT point = find(3199)->rect;
    std::vector<RECT> after; // where the shown controls are once the dialog is cut
    for (const Control& c : controls) {
        if (!(c.style & WS_VISIBLE) || c.id == 3199 ||
            std::find(cut.begin(), cut.end(), c.id) != cut.end())
            continue;
        const std::string where = "control " + std::to_string(c.id) + " \"" + Narrow(c.text) + "\"";
        RECT r = c.rect;
        if (std::find(moved.begin(), moved.end(), c.id) != moved.end()) {
            OffsetRect(&r, 0, point.top - r.top);
        } else if (c.id == 2505) {
            OffsetRect(&r, 0, find(2664)->rect.top - r.top);
        } else {
            EXPECT_LE(c.rect.bottom, point.top) << where << " reaches below the point";
        }
        // Group boxes enclose what they group; only the other controls must not meet.
        if (c.className == u"Button" && (c.style & 0xF) == BS_GROUPBOX)
            continue;
        for (const RECT& o : after)
            EXPECT_FALSE(Intersect(r, o)) << where << " lands on another control";
        after.push_back(r);
    }
    for (int id : cut) {
        if (find(id) != controls.end() && (find(id)->style & WS_VISIBLE)) {
            EXPECT_GE(find(id)->rect.top, point.top)
                << "control " << id << " stands above the point";
        }
    }
    DestroyWindow(dialog);
}

// Once cut, the margins dialog is filled in both its columns: from the top of a column to its
// last control no band higher than two rows stands empty (the header and footer once stood
// under the preview while the margins column was empty down to the units button).
TEST_F(TemplatesTest, TheCutMarginsDialogLeavesNoHoleInAColumn) {
    const std::vector<int> gone{3181, 3182, 3183, 3184, 3185, 3186, 3187, 3188, 3189, 3190,
                                3191, 3192, 3193, 3194, 3195, 3198, 3209, 3199, IDOK,
                                IDCANCEL, 9,    2357};
    HWND dialog = nullptr;
    const std::vector<Control> controls = Controls(1024, &dialog);
    ASSERT_NE(dialog, nullptr);
    RECT client{};
    GetClientRect(dialog, &client);
    LONG row = 0;
    std::vector<std::pair<LONG, LONG>> columns[2]; // top and bottom of each control
    for (const Control& c : controls) {
        if (c.id == IDOK)
            row = c.rect.bottom - c.rect.top;
        if (!(c.style & WS_VISIBLE) || std::find(gone.begin(), gone.end(), c.id) != gone.end())
            continue;
        columns[c.rect.left < client.right / 2 ? 0 : 1].emplace_back(c.rect.top, c.rect.bottom);
    }
    DestroyWindow(dialog);
    ASSERT_GT(row, 0);
    for (auto& column : columns) {
        ASSERT_FALSE(column.empty());
        std::sort(column.begin(), column.end());
        LONG covered = 0, hole = 0, at = 0;
        for (const auto& [top, bottom] : column) {
            if (top - covered > hole) {
                hole = top - covered;
                at = covered;
            }
            covered = std::max(covered, bottom);
        }
        EXPECT_LE(hole, 2 * row) << "the column at the " << (&column == columns ? "left" : "right")
                                 << " is empty for " << hole << " pixels from " << at;
    }
}

// Every dialog a user meets has a button that closes it (OK, Cancel, Yes, No or Close), whether
// its page names one or not; the pages of sheets close with their sheet, and the wait window
// (4006) with the work it waits for.
TEST_F(TemplatesTest, EveryDialogHasAButtonThatClosesIt) {
    for (unsigned id : PageIds()) {
        HWND dialog = nullptr;
        const std::vector<Control> controls = Controls(id, &dialog);
        ASSERT_NE(dialog, nullptr) << id;
        const bool page = (GetWindowLongPtrW(dialog, GWL_STYLE) & WS_CHILD) != 0;
        if (!page && id != 4006) {
            const bool closes = std::any_of(controls.begin(), controls.end(), [](const Control& c) {
                return (c.style & WS_VISIBLE) && c.className == u"Button" &&
                       (c.id == IDOK || c.id == IDCANCEL || c.id == IDYES || c.id == IDNO ||
                        c.id == 8);
            });
            EXPECT_TRUE(closes) << "dialog " << id << " has no button that closes it";
        }
        DestroyWindow(dialog);
    }
}

// A text that shows a setting's value stands on the line of what it sits beside: its top at
// the top of the label before it, or its first line's middle at the middle of the check box
// before it (a static text is drawn from its top, a check box's text in its middle).
TEST_F(TemplatesTest, ValueTextsStandOnTheLineOfTheirLabelOrCheckBox) {
    const struct {
        unsigned page;
        int beside; // the label or check box
        int value;  // the text beside it
    } cases[] = {{1003, 2424, 2425}, {1003, 2427, 2428}, {1003, 2086, 2404},
                 {1004, 2099, 2474}, {1004, 2101, 2475}};
    for (const auto& c : cases) {
        HWND dialog = nullptr;
        const std::vector<Control> controls = Controls(c.page, &dialog);
        ASSERT_NE(dialog, nullptr) << c.page;
        std::map<int, const Control*> byId;
        for (const Control& k : controls)
            byId[k.id] = &k;
        ASSERT_TRUE(byId.count(c.beside) && byId.count(c.value)) << c.page << " " << c.value;
        const RECT& beside = byId[c.beside]->rect;
        const RECT& value = byId[c.value]->rect;
        if (byId[c.beside]->className == u"Static") {
            EXPECT_EQ(value.top, beside.top) << c.page << " " << c.value;
        } else {
            LOGFONTW screen{};
            screen.lfHeight = -11;
            HFONT font = CreateFontIndirectW(&screen);
            HDC dc = GetDC(dialog);
            HGDIOBJ before = SelectObject(dc, font);
            SIZE line{};
            GetTextExtentPoint32W(dc, u"Ag", 2, &line);
            SelectObject(dc, before);
            ReleaseDC(dialog, dc);
            DeleteObject(font);
            EXPECT_LE(std::abs(2 * value.top + line.cy - (beside.top + beside.bottom)), 2)
                << c.page << " " << c.value;
        }
        DestroyWindow(dialog);
    }
}

// Texts the pages and sheets look up by id: the output size that follows the paper and the
// eighth quality set's value name (both once under 142, where the second was never found), the
// title of the quality set's sheet, an option named by its symbol's words in capitals, paper
// and tray names written out where their symbols abbreviate them, the amount of toner saving
// (not "On" beside an unticked box), what follows a tray's name in its caption, a title of
// the settings summary, the column titles of the tray list, the names of the N-up kinds that
// repeat a page and the summary's names of a custom size's orientation.
TEST_F(TemplatesTest, EachTextIsFoundUnderItsOwnId) {
    const struct {
        UINT id;
        const char16_t* text;
    } cases[] = {{147, u"As paper"},
                 {142, u"QualityList7"},
                 {5001, u"User Quality Settings"},
                 {940, u"Off"},
                 {7004, u"The favourite settings will be set up to match the printer's installed "
                        u"options and trays."},
                 {7404, u"Ledger"},
                 {56, u"Envelope DL"},
                 {62, u"16K"},
                 {46, u"B5 (JIS)"},
                 {606, u"Large-capacity tray"},
                 {966, u"Normal"},
                 {854, u": "},
                 {240, u"Resolution: "},
                 {6001, u"Tray"},
                 {6004, u"Media"},
                 {10330, u"Same page 4 times"},
                 {10331, u"Same page twice"},
                 {13463, u"Portrait"},
                 {13464, u"Landscape"}};
    for (const auto& c : cases) {
        WCHAR text[128] = {};
        LoadStringW(resources_, c.id, text, 128);
        EXPECT_EQ(std::u16string(text), c.text) << c.id;
    }
}

// The Setup page names each tray its captions show (the caption draws the tray's paper and media
// after the name); the memory texts nothing fills are not shown.
TEST_F(TemplatesTest, TheSetupPageNamesEachTray) {
    HWND dialog = nullptr;
    const std::vector<Control> controls = Controls(1010, &dialog);
    ASSERT_NE(dialog, nullptr);
    const std::map<int, std::u16string> trays = {{2410, u"Tray 1:"},
                                                 {2412, u"Tray 2:"},
                                                 {2413, u"Tray 3:"},
                                                 {2538, u"Tray 4:"},
                                                 {2539, u"Large-capacity tray:"},
                                                 {2540, u"Bypass tray:"}};
    std::map<int, std::u16string> shown;
    for (const Control& c : controls) {
        if (trays.count(c.id))
            shown[c.id] = c.text;
        if (c.id == 2516 || c.id == 2613) {
            EXPECT_FALSE(c.style & WS_VISIBLE) << c.id;
        }
    }
    EXPECT_EQ(shown, trays);
    DestroyWindow(dialog);
}

// The pages of both sheets carry the titles of their tabs, and none shows buttons of its own
// that close it (the sheet's OK, Cancel, Apply and Help do).
TEST_F(TemplatesTest, SheetPagesHaveTitlesAndNoClosingButtons) {
    const unsigned pages[] = {1001, 1002, 1003, 1004, 1005, 1006, 1010, 4023, 1011, 1015, 4019};
    for (unsigned id : pages) {
        HWND dialog = nullptr;
        const std::vector<Control> controls = Controls(id, &dialog);
        ASSERT_NE(dialog, nullptr) << id;
        WCHAR title[64] = {};
        GetWindowTextW(dialog, title, 64);
        EXPECT_GT(std::u16string(title).size(), 3u) << id;
        for (const Control& c : controls) {
            if (c.id == IDOK || c.id == IDCANCEL || c.id == 9) {
                EXPECT_FALSE(c.style & WS_VISIBLE) << "page " << id << " shows button " << c.id;
            }
        }
        DestroyWindow(dialog);
    }
}

// The check list's icons (7001 unticked, 7002 unticked greyed, 7003 ticked, 7004 ticked greyed),
// drawn at a row's top left: each a box of a row's height with nothing below or beside it, a
// tick inside only when ticked, and the greyed ones lighter.
TEST_F(TemplatesTest, CheckListIconsAreBoxesThatFitARow) {
    struct Argb {
        const uint8_t* image; // a 32-bit icon image: its header, then rows bottom-up
        int side;
        uint32_t At(int x, int y) const {
            uint32_t p = 0;
            std::memcpy(&p, image + 40 + 4 * (static_cast<size_t>(side - 1 - y) * side + x), 4);
            return p;
        }
        bool Clear(int x, int y) const { return At(x, y) >> 24 == 0; }
        int Ink(int x, int y) const { return At(x, y) & 0xFF; } // blue: 0 black, 255 white
    };
    auto image = [&](unsigned id) {
        HRSRC group = FindResourceW(resources_, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(14));
        EXPECT_NE(group, nullptr) << id;
        const auto* dir =
            static_cast<const uint8_t*>(LockResource(LoadResource(resources_, group)));
        WORD imageId = 0;
        std::memcpy(&imageId, dir + 6 + 12, 2);
        HRSRC icon = FindResourceW(resources_, MAKEINTRESOURCEW(imageId), MAKEINTRESOURCEW(3));
        EXPECT_NE(icon, nullptr) << id;
        const auto* bytes =
            static_cast<const uint8_t*>(LockResource(LoadResource(resources_, icon)));
        int32_t side = 0;
        std::memcpy(&side, bytes + 4, 4);
        return Argb{bytes, side};
    };
    struct Case {
        unsigned id;
        bool ticked, greyed;
    } const cases[] = {
        {7001, false, false}, {7002, false, true}, {7003, true, false}, {7004, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Argb icon = image(c.id);
        ASSERT_GE(icon.side, 16);
        int outside = 0;
        for (int y = 0; y < icon.side; ++y)
            for (int x = 0; x < icon.side; ++x)
                outside += (x >= 14 || y >= 15) && !icon.Clear(x, y);
        EXPECT_EQ(outside, 0) << "drawn past a row's height";
        EXPECT_FALSE(icon.Clear(0, 7)) << "no box edge";
        EXPECT_FALSE(icon.Clear(7, 7));
        if (c.ticked)
            EXPECT_LT(icon.Ink(6, 9), c.greyed ? 200 : 120) << "no tick";
        else
            EXPECT_GT(icon.Ink(6, 9), 220) << "a mark in an unticked box";
        if (c.greyed)
            EXPECT_GT(icon.Ink(0, 7), 140) << "not greyed";
        else
            EXPECT_LT(icon.Ink(0, 7), 140) << "greyed";
    }
}

} // namespace
