// The chapter dialog: page texts typed and added, refused with their messages while the table
// stays as it was, deleted again, and a cancelled dialog that gives the table back.
#include "tests/ui/page_modules_world.h"

#include "common/catalogue/key_ids.h"
#include "common/modules/modules.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/storage/environment.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "ui64/pages/mod_chapter.h"
#include "common/catalogue/option_names.h"

#include <string>
#include <vector>

namespace {

// Drives the chapter dialog, page 1044, and checks the table of entries behind it, then looks at
// how the tray captions of several dialogs are painted. ChapterContext stores the limits before a
// page opens; WithPage then runs a test's steps inside the open page and closes it with the given
// button, or cancels it when none is given. Inside, broadcast 300 adds the typed pages, 301
// deletes the selected row and 302 empties the table, while Entries reads the table during and
// after the dialog. Message boxes go to a log, and a step that asks for confirmation needs its
// answer scripted beforehand.
class ChapterPagesTest : public PageModulesWorld {
  protected:
    // A context of a printer whose chapter settings allow `max` (1-9) designated pages on two
    // trays; the pages load them when they first open.
    SettingsContext* ChapterContext(int max) {
        // This first context only serves to find the printer's section and the path of the
        // settings ini to write to.
        SettingsContext* ctx = Context();
        // Builds a single digit, so 8 becomes u'8'; 10 would give u':' and not a number.
        const std::u16string number(1, static_cast<char16_t>(u'0' + max));
        SetFileWriteString(SetFileGetPrinterSection(ctx), u"wdmChapterMax", number.c_str(),
                           PathGetSettingsIni(ctx));
        SetFileWriteString(SetFileGetPrinterSection(ctx), u"wdmChapterTrayMax", u"2",
                           PathGetSettingsIni(ctx));
        // Asked for again after both writes, so that the limits are in the ini before a page of
        // the returned context opens.
        return Context();
    }
    // The entries as "page:kind:range" items.
    std::vector<std::string> Entries() {
        std::vector<std::string> out;
        // Entries are read by index until the first null. The search for the end of the range
        // stops after 16 characters, so a text that fills the field without a terminator is still
        // read within bounds.
        for (int n = 0; const ChapterEntry* e = ExtGetChapterEntry(ctx_, n); ++n)
            out.push_back(std::to_string(e->page) + ":" + std::to_string(e->kind) + ":" +
                          std::string(e->range, std::find(e->range, e->range + 16, u'\0')));
        return out;
    }
    // Types the text into the page field and presses Add; the message box shown, if any.
    std::u16string Add(HWND dialog, const char16_t* text, int kind) {
        ItemSetValue(ctx_, Key::wdmChapterKind, static_cast<uint64_t>(kind));
        SetDlgItemTextW(dialog, 2776, text);
        // The log keeps boxes from earlier steps. Comparing its length before and after makes sure
        // that an old message is not returned for an Add that showed none.
        const size_t before = qorv::msgbox::Log().size();
        CtxBroadcastModules(ctx_, 300);
        const auto log = qorv::msgbox::Log();
        return log.size() > before ? log.back().text : u"";
    }
};

TEST_F(ChapterPagesTest, TypedPagesAndRangesBecomeSortedEntries) {
    ASSERT_NE(ChapterContext(8), nullptr);
    struct Case {
        const char16_t* text;
        int kind;
        std::vector<std::string> entries;
    };
    // Kind 0 makes one entry a page, sorted, with reversed bounds put in order and a repeated page
    // kept once. Kind 3 keeps each comma-separated part as one entry under its first page, with
    // the range as text, so "10-12,20" gives two entries and not four.
    const Case cases[] = {
        {u"3,1,2", 0, {"1:0:", "2:0:", "3:0:"}},
        {u"5-3", 0, {"3:0:", "4:0:", "5:0:"}},
        {u"2,2", 0, {"2:0:"}},
        {u"10-12,20", 3, {"10:3:10-12", "20:3:20"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        std::u16string box;
        WithPage(
            1044,
            [&](HWND d) {
                box = Add(d, c.text, c.kind);
                // Read while the dialog is open, to be compared with the table after OK: the
                // entries must exist before closing and survive it.
                seen = Entries();
            },
            IDOK);
        EXPECT_EQ(box, u"");
        EXPECT_EQ(seen, c.entries);
        EXPECT_EQ(Entries(), c.entries); // OK keeps them
        // The answer has to be waiting before broadcast 302 asks. Emptying the table also gives
        // the next case a clean start; pages left over would mix with its own.
        qorv::msgbox::ScriptAnswers({IDOK});
        WithPage(
            1044, [&](HWND) { CtxBroadcastModules(ctx_, 302); }, IDOK);
        EXPECT_TRUE(Entries().empty());
    }
}

// Pages from two trays count as two used trays, each tray kept in its slot.
TEST_F(ChapterPagesTest, PagesFromTwoTraysUseTwoTraySlots) {
    ASSERT_NE(ChapterContext(8), nullptr);
    SettingItem* tray = ItemFind(ctx_, Key::wdmChapterTray);
    ASSERT_NE(tray, nullptr);
    // The tray item holds its own values rather than the option numbers, so both trays are mapped
    // through the item before they are set or compared.
    const uint64_t first = ItemMapFromOption(ctx_, tray, OptionValueOf("DMBIN_TRAY1")),
                   third = ItemMapFromOption(ctx_, tray, OptionValueOf("DMBIN_TRAY3"));
    WithPage(
        1044,
        [&](HWND d) {
            // The tray is chosen before Add, because the new entry takes the tray set at that
            // moment.
            ItemSetValue(ctx_, Key::wdmChapterTray, first);
            EXPECT_EQ(Add(d, u"1", 0), u"");
            ItemSetValue(ctx_, Key::wdmChapterTray, third);
            EXPECT_EQ(Add(d, u"5", 0), u"");
        },
        IDOK);
    // The count and the slots are derived from the entries, so they are rebuilt before being read.
    // Slots fill in order of use and not by tray number: the second slot holds tray 3.
    ModChapterRebuildUsedTrays(ctx_);
    EXPECT_EQ(ItemGetValue(ctx_, Key::wdmChapterTrayNum, nullptr), 2u);
    EXPECT_EQ(ItemGetValue(ctx_, Key::wdmChapterUseTray1, nullptr), first);
    EXPECT_EQ(ItemGetValue(ctx_, Key::wdmChapterUseTray2, nullptr), third);
}

TEST_F(ChapterPagesTest, RefusedTextsLeaveTheTableAsItWas) {
    ASSERT_NE(ChapterContext(5), nullptr);
    const std::u16string badPage = u"Enter pages from 1 to 30000, ranges as first-last.";
    struct Case {
        const char16_t* text;
        int kind;
        std::u16string message;
    };
    // 30001 is the first page past the limit, and the twenty-digit number exceeds even 64 bits, so
    // it must be refused and not wrap round to a valid page. "1-6" needs six entries where the
    // limit is five and one is taken. "11" lies inside the designated 10-12, while "9-13" encloses
    // it.
    const Case cases[] = {
        {u"1--3", 0, badPage},
        {u"-3", 0, badPage},
        {u"3-", 0, badPage},
        {u",3-4", 0, badPage},
        {u"0", 0, badPage},
        {u"30001", 0, badPage},
        {u"99999999999999999999", 0, badPage},
        {u"1;2", 0, u"Enter page numbers with digits, commas and hyphens only."},
        {u"1-6", 0, u"No more pages can be designated."},
        {u"11", 0, u"The pages overlap a page range already designated."},
        {u"9-13", 3, u"The pages overlap a page range already designated."},
    };
    std::vector<std::string> before;
    WithPage(
        1044,
        [&](HWND d) {
            // This range has to be in the table first: the overlap cases need something to collide
            // with, and an empty table could not show that a refusal left it alone.
            EXPECT_EQ(Add(d, u"10-12", 3), u"");
            before = Entries();
            for (const Case& c : cases) {
                EXPECT_EQ(Add(d, c.text, c.kind), c.message);
                EXPECT_EQ(Entries(), before);
            }
            // A range from page 1 while a front cover other than type 1 is printed.
            ItemSetValue(ctx_, Key::rdmFuncSelectCover, 1);
            ItemSetValue(ctx_, Key::rdmCoverType, 2);
            // The range is well formed, fits the limit and stays clear of 10-12, so the cover is
            // the only reason left to refuse it.
            EXPECT_EQ(Add(d, u"1-2", 3),
                      u"A page range cannot start at page 1 while a front cover is printed.");
            EXPECT_EQ(Entries(), before);
        },
        IDOK);
    // The loop only compares the table with this copy; without this check it would also pass if
    // the first range had never been added.
    EXPECT_EQ(before, std::vector<std::string>{"10:3:10-12"});
}

TEST_F(ChapterPagesTest, DeletingMovesTheSelectionAndCancelGivesTheTableBack) {
    ASSERT_NE(ChapterContext(8), nullptr);
    // Closed with OK so that the three entries are kept and the cancelled dialog below has a state
    // to return to.
    WithPage(
        1044, [&](HWND d) { Add(d, u"1,2,3", 0); }, IDOK);
    ASSERT_EQ(Entries().size(), 3u);
    int selection = -1;
    std::vector<std::string> inside;
    WithPage(1044, [&](HWND d) {
        HWND list = GetDlgItem(d, 2800);
        // Rows count from 0 and follow the sorted pages, so row 2 is page 3, the last one.
        SendMessageW(list, LB_SETCURSEL, 2, 0);
        qorv::msgbox::ScriptAnswers({IDOK});
        CtxBroadcastModules(ctx_, 301);
        // Taken while the dialog lives, as the list is gone once WithPage returns.
        selection = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
        inside = Entries();
    });
    EXPECT_EQ(selection, 1); // the last row went: the selection moved up
    EXPECT_EQ(inside, (std::vector<std::string>{"1:0:", "2:0:"}));
    // The dialog was cancelled: the table and its count are as before the delete.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"1:0:", "2:0:", "3:0:"}));
    // The count is checked besides the entries, since a cancel has to restore both.
    EXPECT_EQ(ModChapterGetCount(ctx_), 3);
}

TEST_F(ChapterPagesTest, TrayCaptionsOfTheCoverDialogShowWhatTheirStyleHolds) {
    ASSERT_NE(Context(), nullptr);
    struct Case {
        int control;
        bool icon;  // the feed picture
        bool media; // "/" and the media text
    };
    const Case cases[] = {{2462, true, true}, {2459, true, false}, {2463, false, false}};
    std::vector<std::vector<qorv::ui::PaintOp>> painted;
    WithPage(1030, [&](HWND page) {
        for (const Case& c : cases) {
            HWND control = GetDlgItem(page, c.control);
            ASSERT_NE(control, nullptr) << c.control;
            // Emptied before each control so that the operations read afterwards come from this
            // one paint.
            qorv::ui::ClearPaintLog();
            // Sent, not posted: the control has finished painting when the call returns, and the
            // log can be read at once.
            SendMessageW(control, WM_PAINT, 0, 0);
            std::vector<qorv::ui::PaintOp> ops;
            for (const auto& op : qorv::ui::PaintLog())
                if (op.window == control)
                    ops.push_back(op);
            painted.push_back(ops);
        }
    });
    // A failed assertion inside the lambda leaves only the lambda, so a short list must be caught
    // here before it is indexed by case.
    ASSERT_EQ(painted.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        bool icon = false, media = false, name = false;
        for (const auto& op : painted[i]) {
            icon = icon || op.kind == qorv::ui::PaintOp::Icon;
            if (op.kind == qorv::ui::PaintOp::Text) {
                media = media || (!op.text.empty() && op.text[0] == u'/');
                name = true;
            }
        }
        EXPECT_TRUE(name) << c.control;
        EXPECT_EQ(icon, c.icon) << c.control;
        EXPECT_EQ(media, c.media) << c.control;
    }
}

// The two captions of each tray dialog ("Bypass tray:" and "Auto:", of different widths) start
// their papers at one column: the paper text of each is drawn at the same place on the page.
TEST_F(ChapterPagesTest, TrayCaptionsOfADialogLineTheirPapersUp) {
    ASSERT_NE(Context(), nullptr);
    struct Case {
        uint16_t page;
        int first, second;
    };
    // Each row names the two captions of one dialog. 2462 can stand in all five because the id is
    // looked up within the page that is open.
    const Case cases[] = {{1030, 2458, 2462}, {1031, 2518, 2462}, {1043, 2754, 2462},
                          {4014, 2847, 2462}, {1044, 2772, 2462}};
    for (const Case& c : cases) {
        SCOPED_TRACE("dialog " + std::to_string(c.page));
        std::vector<LONG> papers;
        std::vector<std::u16string> names;
        WithPage(c.page, [&](HWND page) {
            for (int id : {c.first, c.second}) {
                HWND control = GetDlgItem(page, id);
                ASSERT_NE(control, nullptr) << id;
                qorv::ui::ClearPaintLog();
                SendMessageW(control, WM_PAINT, 0, 0);
                std::vector<qorv::ui::PaintOp> texts;
                for (const auto& op : qorv::ui::PaintLog())
                    if (op.window == control && op.kind == qorv::ui::PaintOp::Text)
                        texts.push_back(op);
                // Guards the index 1 used next. The texts are logged in drawing order, so 0 is the
                // caption's name and 1 its paper.
                ASSERT_GE(texts.size(), 2u) << id; // the name, then the paper
                POINT at{texts[1].rect.left, 0};
                // The drawn rectangle is relative to its own control, and the two controls may
                // start at different places. Mapped to the page, a text at 60 in a control at 40
                // and one at 80 in a control at 20 both give 100.
                MapWindowPoints(control, page, &at, 1);
                names.push_back(texts[0].text);
                papers.push_back(at.x);
            }
        });
        ASSERT_EQ(papers.size(), 2u);
        // Different names show that two separate captions were compared, so the equal column does
        // not come from reading the same one twice.
        EXPECT_NE(names[0], names[1]);
        EXPECT_EQ(papers[0], papers[1]) << "the papers of the two captions";
    }
}

} // namespace
