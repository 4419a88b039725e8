// The dialogs of the sheets as a user reaches them: each opened from the control that opens it
// on a live sheet, and the states and texts of the controls that follow other settings.
#include "tests/pages/sheet_world.h"

#include "qorv/message_box.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

enum class Sheet { Document, Device };

struct Opener {
    Sheet sheet;
    const char* steps; // from the sheet's first page to the open dialog
    int shown;         // a control of the dialog
    int windows;       // the dialogs and the sheet then open, each closed with Cancel
    Models models = kQk7700;
};
void PrintTo(const Opener& c, std::ostream* os) {
    *os << '"' << c.steps << '"';
}

const std::vector<Opener> kOpeners = {
    // The scale of height and width apart, chosen as the kind of scaling.
    {Sheet::Document, "page 1002\ncheck 2069 on\nselect 2070 Height and width", 2233, 2},
    // Remote print asks for the telephone number to send the document to.
    {Sheet::Document, "select 2032 Remote print", 2486, 2},
    {Sheet::Document, "page 1002\nselect 2041 Remote print", 2486, 2},
    // Its address book, from its button.
    {Sheet::Document, "select 2032 Remote print\nclick 2487", 2494, 3},
    // The custom toner density asks for the density of each kind of object.
    {Sheet::Document, "page 1006\ncheck 2405 on\nselect 3027 Custom", 3031, 2},
    // The setup page's rotation button: how the printed pages are turned.
    {Sheet::Document, "page 1010\nclick 2153", 3066, 2, kBoth},
    // The other page's settings files, opened again after a file was saved and after one was
    // loaded.
    {Sheet::Document, "page 1005\nclick 2113\ntype 1152 mine\nclick 5001\nclick 2113", 5002, 2,
     kBoth},
    {Sheet::Document,
     "page 1005\nclick 2113\ntype 1152 mine\nclick 5001\nclick 2113\ntype 1152 mine.rst\n"
     "click 5002\nclick 2113",
     5002, 2, kBoth},
    // The printer properties' About button, and the status of the locks from the limitation
    // dialog.
    {Sheet::Device, "page 1011\nclick 2706", 2815, 2, kBoth},
    {Sheet::Device, "page 4019\nclick 3140\nclick 3157", 3164, 3, kBoth},
    // Every other button of the pages that opens a dialog: the favourites' maintenance and the
    // name a favourite is saved under, the favourite's own sheet, the print type, the versions,
    // the extensions, the setup and utility dialogs, the covers and inserts, the stamps, the
    // margins, the copy protection, the summary of the settings, the dialogs of the setup page,
    // the overlays, and the printer properties' user code, font table and tray names.
    {Sheet::Document, "click 2002", 2139, 2, kBoth},
    {Sheet::Document, "click 2003", 2078, 2, kBoth},
    {Sheet::Document, "click 2014", 2151, 2, kBoth},
    {Sheet::Document, "click 2033", 2423, 2, kBoth},
    {Sheet::Document, "click 3010", 3014, 2, kBoth},
    {Sheet::Document, "click 3016", 3085, 2, kBoth},
    {Sheet::Document, "page 1002\nclick 2037", 2139, 2, kBoth},
    {Sheet::Document, "page 1002\nclick 2038", 2450, 2, kBoth},
    {Sheet::Document, "page 1002\nclick 2042", 2423, 2, kBoth},
    {Sheet::Document, "page 1002\nclick 2072", 2712, 2, kBoth},
    {Sheet::Document, "page 1002\nclick 2074", 2441, 2, kBoth},
    {Sheet::Document, "page 1002\nclick 3017", 3085, 2, kBoth},
    {Sheet::Document, "page 1002\nclick 3202", 3208, 2, kBoth},
    {Sheet::Document, "page 1003\nclick 2079", 2139, 2, kBoth},
    {Sheet::Document, "page 1003\nclick 2080", 2450, 2, kBoth},
    {Sheet::Document, "page 1003\nclick 2090", 2310, 2, kBoth},
    {Sheet::Document, "page 1003\nclick 2091", 2310, 2, kBoth},
    {Sheet::Document, "page 1003\nclick 2092", 2334, 2, kBoth},
    {Sheet::Document, "page 1003\nclick 2104", 2352, 2, kBoth},
    {Sheet::Document, "page 1003\nclick 2407", 2584, 2, kBoth},
    {Sheet::Document, "page 1003\nclick 2929", 2937, 2, kBoth},
    {Sheet::Document, "page 1004\nclick 2096", 2139, 2, kBoth},
    {Sheet::Document, "page 1004\nclick 2097", 2450, 2, kBoth},
    {Sheet::Document, "page 1005\nclick 2114", 2139, 2, kBoth},
    {Sheet::Document, "page 1005\nclick 2115", 2450, 2, kBoth},
    {Sheet::Document, "page 1006\nclick 2137", 2247, 2, kBoth},
    {Sheet::Document, "page 1010\nclick 2112", 3085, 2, kBoth},
    {Sheet::Document, "page 1010\nclick 2154", 2669, 2, kBoth},
    {Sheet::Document, "page 1010\nclick 2155", 2561, 2, kBoth},
    {Sheet::Document, "page 1010\nclick 2156", 2193, 2, kBoth},
    {Sheet::Document, "page 1010\nclick 2157", 2211, 2, kBoth},
    {Sheet::Document, "page 1010\nclick 2158", 2216, 2, kBoth},
    {Sheet::Document, "page 1010\nclick 2835", 2837, 2, kBoth},
    {Sheet::Document, "page 1010\nclick 2886", 1088, 2, kBoth},
    {Sheet::Document, "page 1010\nclick 3009", 3000, 2, kBoth},
    {Sheet::Document, "page 1010\nclick 3204", 3208, 2, kBoth},
    {Sheet::Document, "page 4023\nclick 3045", 3046, 2, kBoth},
    {Sheet::Device, "click 3206", 3208, 2, kBoth},
    {Sheet::Device, "page 1008\nclick 2371", 2375, 2, kBoth},
    {Sheet::Device, "page 4019\nclick 2991", 2380, 2, kBoth},
    {Sheet::Device, "page 4019\nclick 2992", 2193, 2, kBoth},
};

class DialogOpenersTest : public SheetTest, public ::testing::WithParamInterface<Opener> {
  protected:
    void Open() {
        const Opener& c = GetParam();
        std::string script =
            std::string(c.steps) + "\nassert " + std::to_string(c.shown) + " visible\n";
        for (int i = 0; i < c.windows; ++i)
            script += "cancel\n";
        if (c.sheet == Sheet::Device) {
            const AsAdministrator administrator;               // who may change the printer
            RunDeviceSheet("expect box 7004 -> ok\ncancel\n"); // the first sheet's refresh
            RunDeviceSheet(script);
        } else {
            RunCancelledDocumentSheet(script);
        }
    }
};

TEST_P(DialogOpenersTest, TheControlOpensItsDialog) {
    Open();
}

INSTANTIATE_TEST_SUITE_P(Sheets, DialogOpenersTest,
                         ::testing::ValuesIn(RowsFor(kOpeners, kQk7700)));

class Qk7600DialogOpenersTest : public DialogOpenersTest {
  protected:
    void SetUp() override {
        DialogOpenersTest::SetUp();
        UseQk7600();
    }
};

TEST_P(Qk7600DialogOpenersTest, TheControlOpensItsDialog) {
    Open();
}

INSTANTIATE_TEST_SUITE_P(Sheets, Qk7600DialogOpenersTest,
                         ::testing::ValuesIn(RowsFor(kOpeners, kQk7600)));

// The buttons of the pages that do their work in place: each page's Restore Defaults (whose
// settings the control tables check), the printer's query for its options (which says when
// the printer does not answer) and the user code button, which opens the job-control plug-in
// and hands it the display language.
const std::set<std::pair<int, int>> kInPlace = {
    {1001, 2034}, {1002, 2076}, {1003, 2093}, {1004, 2107}, {1005, 2119},
    {1006, 2138}, {1010, 2161}, {4023, 3020}, {1010, 2160}, {1010, 2570},
    {1011, 2176}, {1015, 2210}, {4019, 2993},
};

// Every button of a model's pages that a user can press opens the dialog a row above names, or
// does its work in place: a button with neither is named.
TEST_F(SheetTest, EveryButtonOfThePagesOpensItsDialog) {
    for (const auto& [name, model] : {std::pair{"QK7700", kQk7700}, std::pair{"QK7600", kQk7600}}) {
        if (model == kQk7600)
            UseQk7600();
        ActedControls document, device;
        for (const Opener& c : RowsFor(kOpeners, model)) {
            ActedControls& acted = c.sheet == Sheet::Device ? device : document;
            ActedControls clicked;
            AddActedControls(c.steps, c.sheet == Sheet::Device ? 1011 : 1001, &clicked);
            acted.insert(clicked.begin(), clicked.end());
        }
        const AsAdministrator administrator;
        RunDeviceSheet("expect box 7004 -> ok\ncancel\n"); // the first sheet's refresh
        for (const auto& [pages, device, opened] :
             {std::tuple{std::vector<int>{1001, 1002, 1003, 1004, 1005, 1006, 1010, 4023}, false,
                         &document},
              std::tuple{std::vector<int>{1011, 1008, 1015, 4019}, true, &device}})
            for (int page : pages)
                for (int button : Buttons(page, device))
                    EXPECT_TRUE(opened->count({page, button}) || kInPlace.count({page, button}))
                        << name << ": button " << button << " of page " << page
                        << " opens no dialog a row names";
    }
}

// The steps that fill the stamp list up to its 32 stamps: 27 text stamps after the printer's 5.
std::string FillStampList() {
    std::string steps;
    for (int n = 0; n < 27; ++n)
        steps += "click 2091\ntype 2310 Mine\ntype 2312 HELLO\nok\n";
    return steps;
}

// Controls whose state or text follows other settings, each played and asserted on the document
// sheet, which is then cancelled.
const std::string kFollowers[] = {
    // The pages between separator sheets are greyed while no separator sheets are inserted.
    "page 1004\nassert 2873 disabled\nassert 2874 disabled\ncheck 2871 on\n"
    "assert 2873 enabled\nassert 2874 enabled\ncheck 2871 off\nassert 2873 disabled",
    // The binding pictures are greyed while 2-sided printing is off, as the N-up pictures are.
    "page 1003\nassert 2087 disabled\ncheck 2086 on\nassert 2087 enabled\ncheck 2086 off\n"
    "assert 2087 disabled",
    // Delete is greyed for the printer's own stamps only: a stamp the user added can be
    // deleted, whichever stamp was chosen before it (the list is chosen from with the stamp on).
    "page 1003\nassert 2406 disabled\nclick 2091\ntype 2310 Mine\ntype 2312 HELLO\nok\n"
    "assert 2089 Mine\nassert 2406 enabled\ncheck 2088 on\nselect 2089 Draft\n"
    "assert 2406 disabled\nselect 2089 Mine\nassert 2406 enabled",
    // A full list greys the add buttons; deleting one of its stamps offers them again.
    "page 1003\n" + FillStampList() +
        "assert 2091 disabled\ncheck 2088 on\nselect 2089 Mine\nclick 2406\n"
        "expect box 10029 -> ok\nassert 2091 enabled\nassert 2092 enabled\nassert 2407 enabled",
    // The stamp list is greyed while no stamp is printed.
    "page 1003\nassert 2089 disabled\ncheck 2088 on\nassert 2089 enabled\ncheck 2088 off\n"
    "assert 2089 disabled",
    // The layout page names the paper and the size the page is printed at: the paper, or the
    // output paper of fit-to-paper scaling.
    "page 1003\nassert 2425 A4\nassert 2428 A4",
    "select 2017 A5\npage 1003\nassert 2425 A5\nassert 2428 A5",
    "page 1002\ncheck 2069 on\nselect 2070 Fit to paper\nselect 2053 Letter\npage 1003\n"
    "assert 2425 A4\nassert 2428 Letter",
    // A saved size is named as the paper list names it.
    "select 2017 Custom size 3(8.27 x 11.70in)\npage 1003\n"
    "assert 2425 Custom size 3(8.27 x 11.70in)\nassert 2428 Custom size 3(8.27 x 11.70in)",
    // The user quality set's image quality: one list at 600 dpi, the other at 1200, never both
    // in one place.
    "page 1006\ncheck 2133 on\nclick 2136\nassert 2278 visible\nassert 2253 hidden\n"
    "select 2251 1200 dpi\nassert 2253 visible\nassert 2278 hidden\nselect 2251 600 dpi\n"
    "assert 2278 visible\nassert 2253 hidden\ncancel",
    // The image overlay's entry number shows its 0 from the opening on (the field has the focus
    // then), and the name's note tells the most the name field takes: a longer paste is cut.
    "click 3010\nclick 3045\nassert 3047 0\nassert 3051 Up to 64 characters\n"
    "paste 3050 " +
        std::string(70, 'n') + "\nassert 3050 " + std::string(64, 'n') + "\ncancel\ncancel",
};

class FollowersTest : public SheetTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(FollowersTest, TheControlFollowsTheSettings) {
    RunCancelledDocumentSheet(GetParam() + "\ncancel\n");
}

INSTANTIATE_TEST_SUITE_P(DocumentSheet, FollowersTest, ::testing::ValuesIn(kFollowers));

// A script user that notes the caption of every window it waits in.
class CaptionUser : public qorv::ui::ScriptUser {
  public:
    using ScriptUser::ScriptUser;
    bool Idle(HWND modal) override {
        if (modal) {
            WCHAR text[256] = {};
            GetWindowTextW(modal, text, 256);
            captions.push_back(text);
        }
        return ScriptUser::Idle(modal);
    }
    std::vector<std::u16string> captions;
};

// A script user that, whenever it waits in a dialog with a list `list`, notes the darkest
// channel of the list's entries as the screen shows them.
class ShadeUser : public qorv::ui::ScriptUser {
  public:
    ShadeUser(const std::string& script, std::function<std::u16string(UINT)> strings, int list)
        : ScriptUser(script, std::move(strings)), list_(list) {}
    bool Idle(HWND modal) override {
        if (HWND control = modal ? GetDlgItem(modal, list_) : nullptr) {
            RECT entry{};
            qorv::ui::Screenshot shot;
            // Inside the list's sunken edge, above its bar (the list scrolls sideways).
            GetClientRect(control, &entry);
            entry = RECT{entry.left + kEdge, entry.top + kEdge, entry.right - kEdge,
                         entry.bottom - kEdge - kBarHeight};
            if (qorv::ui::TakeScreenshot(modal, &shot)) {
                MapWindowPoints(control, modal, reinterpret_cast<POINT*>(&entry), 2);
                int darkest = 255;
                for (int y = entry.top; y < entry.bottom; ++y)
                    for (int x = entry.left; x < entry.right; ++x) {
                        const uint32_t p = shot.At(shot.client.x + x, shot.client.y + y);
                        darkest = std::min({darkest, static_cast<int>(p & 0xFF),
                                            static_cast<int>((p >> 8) & 0xFF),
                                            static_cast<int>(p >> 16)});
                    }
                darkests.push_back(darkest);
            }
        }
        return ScriptUser::Idle(modal);
    }
    std::vector<int> darkests;

  private:
    static constexpr int kEdge = 2, kBarHeight = 17;
    int list_;
};

} // namespace

// The sheet of the user's quality set is titled by its printer, as the printing preferences it
// opens from are.
TEST_F(SheetTest, TheQualitySetSheetNamesItsPrinter) {
    CaptionUser user("page 1006\ncheck 2133 on\nclick 2136\ncancel\ncancel\n",
                     [this](UINT id) { return String(id); });
    qorv::ui::SetUser(&user);
    HANDLE printer = OpenTestPrinter();
    std::vector<BYTE> out(1236);
    DocumentPropertiesW(nullptr, printer, printerName.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                        nullptr, DM_PROMPT | DM_COPY);
    ClosePrinter(printer);
    qorv::ui::SetUser(nullptr);
    EXPECT_FALSE(user.failed()) << user.error();
    ASSERT_FALSE(user.captions.empty());
    EXPECT_EQ(user.captions.front(), printerName + u" Printing Preferences");
    EXPECT_EQ(String(5001), u"User Quality Settings");
    EXPECT_NE(std::find(user.captions.begin(), user.captions.end(),
                        printerName + u" User Quality Settings"),
              user.captions.end());
}

// A choice reads on its page as the settings summary and the settings interface name it.
TEST_F(SheetTest, TheChoicesReadAsTheSummaryNamesThem) {
    struct Named {
        int control;
        UINT name; // the string the summary shows for the choice
    };
    const struct {
        const char* open; // from the sheet's first page
        int windows;      // the dialogs then open
        std::vector<Named> choices;
    } cases[] = {
        {"", 0, {{2026, 13479}, {2027, 13480}}},
        {"page 1006\n", 0, {{2131, 60407}, {2132, 60405}, {3197, 13537}}},
        {"page 1010\nclick 2154\n",
         1,
         {{2669, 92}, {2670, 13471}, {2671, 13472}, {2672, 92}, {2673, 13471}, {2674, 13473}}},
        {"click 3010\nclick 3045\n", 2, {{3053, 13477}, {3055, 13478}}},
    };
    for (const auto& c : cases) {
        std::string script = c.open;
        for (const Named& n : c.choices)
            script += "assert " + std::to_string(n.control) + " " + Text(n.name) + "\n";
        for (int i = 0; i <= c.windows; ++i)
            script += "cancel\n";
        RunCancelledDocumentSheet(script);
    }
}

// The printer-font list of the font substitution table shows the printer font of the chosen
// line, from the dialog's opening on and as the chosen line changes.
TEST_F(SheetTest, ThePrinterFontListShowsTheChosenLinesFont) {
    RunDeviceSheet("page 4019\nclick 2991\nassert 2384 Courier\nkey 2385 down\n"
                   "assert 2384 Courier\nkey 2385 up\nassert 2384 Courier\ncancel\ncancel\n");
}

// The copy-protection tiles are drawn greyed while the tile mask is off, as the list is, and in
// their own dark ink while it is on.
TEST_F(SheetTest, TheTileListLooksGreyedWhileTheMaskIsOff) {
    const struct {
        const char* steps; // to the open dialog, its tile mask as wanted
        bool greyed;
    } cases[] = {{"page 1003\nclick 2929\n", true},
                 {"page 1003\nclick 2929\ncheck 2939 on\n", false}};
    for (const auto& c : cases) {
        const std::string script = std::string(c.steps) + "wait 1\ncancel\ncancel\n";
        ShadeUser user(
            script, [this](UINT id) { return String(id); }, 2941);
        qorv::ui::SetUser(&user);
        HANDLE printer = OpenTestPrinter();
        std::vector<BYTE> out(1236);
        DocumentPropertiesW(nullptr, printer, printerName.data(),
                            reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_PROMPT | DM_COPY);
        ClosePrinter(printer);
        qorv::ui::SetUser(nullptr);
        EXPECT_FALSE(user.failed()) << user.error();
        ASSERT_FALSE(user.darkests.empty()) << c.steps;
        if (c.greyed)
            EXPECT_GE(user.darkests.back(), 0xC0) << c.steps;
        else
            EXPECT_LT(user.darkests.back(), 0x80) << c.steps;
    }
}

// The other page's settings-file dialog says in words what it asks and refuses, once a file of
// the user's is saved there.
TEST_F(SheetTest, TheSettingsFileDialogSaysWhatItAsks) {
    const struct {
        const char* steps; // in the dialog, ending at the button that asks
        const char* answer;
        int box;
        const char* text;
    } cases[] = {
        {"type 1152 mine.rst\nclick 5001", "cancel", 10026,
         "A file of this name exists already. Replace it?"},
        {"type 1152 mine.txt\nclick 5001", "cancel", 10025,
         "The file name does not end in the extension of these files. Use it all the same?"},
        {"type 1152 none.rst\nclick 5003", "ok", 10027, "There is no file of this name."},
        {"type 1152 mine.rst\nclick 5003", "cancel", 10028, "Delete this file?"},
        {"type 1152 .rst\nclick 5001", "ok", 10024,
         "This name cannot be used. Enter another name."},
    };
    RunCancelledDocumentSheet("page 1005\nclick 2113\ntype 1152 mine\nclick 5001\ncancel\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        const std::string script = std::string("page 1005\nclick 2113\n") + c.steps +
                                   "\nexpect box " + std::to_string(c.box) + " -> " + c.answer +
                                   "\ncancel\ncancel\n";
        RunCancelledDocumentSheet(script);
        EXPECT_NE(output.find(std::string("box: ") + c.text + "\n"), std::string::npos) << output;
    }
}

// A name no file can have, given to the settings-file dialog's save button, is refused by the
// dialog itself, which stays open: nothing is saved under it.
TEST_F(SheetTest, TheSettingsFileDialogSavesNothingUnderANameNoFileCanHave) {
    qorv::msgbox::Clear();
    qorv::msgbox::ScriptAnswers({IDOK}); // the dialog's own box
    RunCancelledDocumentSheet("page 1005\nclick 2113\ntype 1152 a<b\nclick 5001\ncancel\n"
                              "click 2113\ntype 1152 a<b.rst\nclick 5002\n"
                              "expect box 10023 -> ok\ncancel\ncancel\n");
    const auto boxes = qorv::msgbox::Log();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find(u"a<b.rst\nThe file name is not valid."), std::u16string::npos)
        << qorv::MachineUtf8(boxes[0].text);
    qorv::msgbox::Clear();
}

// The settings-file dialog offers one button that saves: OK, which would only save as Save does,
// is not shown, and Enter in the name field still saves (the file is there when saved again).
TEST_F(SheetTest, TheSettingsFileDialogHasOneButtonThatSaves) {
    RunCancelledDocumentSheet("page 1005\nclick 2113\nassert 1 hidden\nassert 5001 visible\n"
                              "assert 5002 visible\nassert 5003 visible\nassert 2 visible\n"
                              "type 1152 entered\nkey 1152 enter\n"
                              "click 2113\ntype 1152 entered.rst\nclick 5001\n"
                              "expect box 10026 -> cancel\ncancel\ncancel\n");
}
