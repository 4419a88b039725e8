// The property sheets of the interface library as a user meets them: opened through the
// spooler's entries, pages offered, controls bound to settings, rules asking, OK and Cancel.
#include "tests/pages/sheet_world.h"
#include "tests/support/host_run.h"

#include "common/catalogue/key_ids.h"
#include "qorv/machine.h"
#include "qorv/ui.h"
#include "win/winuser.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST_F(SheetTest, EachSheetOffersItsPagesInTableOrder) {
    struct Case {
        bool device;
        BYTE tabbed; // the setup page's display: 0 the favourites page, 1 tabbed pages
        std::vector<WORD> pages;
    };
    const Case cases[] = {{false, 0, {1001, 1002, 1003, 1004, 1005, 1006, 1010, 4023}},
                          {false, 1, {1002, 1003, 1004, 1005, 1006, 1010, 4023}},
                          {true, 0, {1011, 1008, 1015, 4019}}};
    for (const Case& c : cases) {
        std::vector<WORD> seen;
        OnceUser user([&](HWND modal) { seen = qorv::ui::SheetPages(modal); });
        qorv::ui::SetUser(&user);
        HANDLE printer = OpenTestPrinter();
        std::vector<BYTE> in = Devmode(), out(1236);
        in[369] = c.tabbed;
        if (c.device)
            EXPECT_FALSE(PrinterProperties(nullptr, printer));
        else
            EXPECT_EQ(DocumentPropertiesW(nullptr, printer, printerName.data(),
                                          reinterpret_cast<DEVMODEW*>(out.data()),
                                          reinterpret_cast<DEVMODEW*>(in.data()),
                                          DM_PROMPT | DM_COPY | DM_IN_BUFFER),
                      IDCANCEL);
        ClosePrinter(printer);
        qorv::ui::SetUser(nullptr);
        EXPECT_EQ(seen, c.pages) << (c.device ? "device" : "document") << int{c.tabbed};
    }
}

TEST_F(SheetTest, OkWritesTheChosenSettingsAndCancelLeavesThemAlone) {
    std::vector<BYTE> in = Devmode();
    const std::vector<BYTE> storedBefore = StoredDevmode();
    // Cancel: the caller's output stays as it was, the stored state too.
    std::vector<BYTE> out(1236, 0xEE);
    EXPECT_EQ(RunDocumentSheet("select 2017 Letter\ncancel\n",
                               reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(in.data())),
              IDCANCEL);
    EXPECT_EQ(out, std::vector<BYTE>(1236, 0xEE));
    EXPECT_EQ(StoredDevmode(), storedBefore);
    // OK: the whole device mode of 1,236 bytes, with the choice in its public field.
    EXPECT_EQ(RunDocumentSheet("assert 2017 A4\nselect 2017 Letter\nassert 2017 Letter\nok\n",
                               reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(in.data())),
              IDOK);
    const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
    EXPECT_EQ(dm->dmSize + dm->dmDriverExtra, 1236);
    EXPECT_EQ(dm->dmPaperSize, DMPAPER_LETTER);
    EXPECT_EQ(std::memcmp(out.data() + dm->dmSize, "QORV", 4), 0);
}

// Defaults an administrator seeded in qorvuser.ini ("QorvInstDone" 0) are taken over by the
// first document sheet the user opens.
TEST_F(SheetTest, SeededUserDefaultsAreTakenOver) {
    const std::u16string ini = u"C:\\_qorv\\qorvuser.ini";
    Devmode(); // the printer set up
    std::vector<BYTE> out(1236);
    EXPECT_EQ(RunDocumentSheet("cancel\n", reinterpret_cast<DEVMODEW*>(out.data()), nullptr),
              IDCANCEL); // the user has used the printer before
    WritePrivateProfileStringW(printerName.c_str(), u"QorvInstDone", u"0", ini.c_str());
    WritePrivateProfileStringW(printerName.c_str(), u"DispLang", u"1", ini.c_str());
    EXPECT_EQ(RunDocumentSheet("cancel\n", reinterpret_cast<DEVMODEW*>(out.data()), nullptr),
              IDCANCEL);
    WCHAR done[8] = {};
    GetPrivateProfileStringW(printerName.c_str(), u"QorvInstDone", u"", done, 8, ini.c_str());
    EXPECT_EQ(std::u16string(done), u"1");
}

// A number typed or pasted over a field's value replaces it, and OK stores it.
TEST_F(SheetTest, TypedAndPastedNumbersAreStored) {
    const struct {
        const char* script;
        short copies;
    } cases[] = {
        {"type 2029 5\nok\n", 5},
        {"type 2029 48\nassert 2029 48\nok\n", 48},
        {"paste 2029 12\nok\n", 12},
        {"type 2029 3\ntype 2029 27\nok\n", 27},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> in = Devmode();
        std::vector<BYTE> out(1236);
        EXPECT_EQ(RunDocumentSheet(c.script, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDOK)
            << c.script;
        EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmCopies, c.copies) << c.script;
    }
}

// Every button that stands for a dialog opens it, and the dialog answers its OK and Cancel
// (the rotation and paper position buttons, whose dialogs offer no choice, are greyed; folding
// needs its unit, which the printer properties declare first).
TEST_F(SheetTest, ButtonsOpenTheirDialogs) {
    const std::vector<BYTE> defaults = Devmode();
    {
        const AsAdministrator administrator;
        RunDeviceSheet("expect box 7004 -> ok\nselect 2164 Folding unit\nok\n");
    }
    const struct {
        WORD page;
        int button;
        int shown; // a control of the dialog
    } cases[] = {
        {1010, 2158, 2217}, // custom paper size
        {1010, 2155, 2184}, // sort kinds
        {1010, 2157, 2211}, // job actions
        {1010, 2154, 2669}, // commands
        {1003, 2104, 2647}, // margins, header and footer
        {1001, 2033, 2423}, // print type
        {1002, 2072, 2813}, // covers and inserts
        {1004, 3213, 3214}, // folding
        {1006, 2137, 2248}, // settings summary
        {1010, 2112, 3086}, // version
        {1001, 3016, 3086}, // version
        {1002, 3017, 3086}, // version
        {1002, 3202, 3208}, // extensions
        {1010, 3204, 3208}, // extensions
        {1002, 2042, 2423}, // print type
        {1010, 2156, 2193}, // tray names
        {1010, 2835, 2842}, // bypass tray orientation
        {1010, 2886, 2887}, // spool folder
        {1005, 2113, 5001}, // save or load a settings file
        {1001, 3010, 3013}, // utility
        {4023, 3045, 3047}, // image overlay
        {1003, 2407, 2584}, // overlay stamp
        {1010, 3009, 3003}, // authentication
    };
    for (const auto& c : cases) {
        std::vector<BYTE> in = defaults;
        std::vector<BYTE> out(1236);
        const std::string script = "page " + std::to_string(c.page) + "\nclick " +
                                   std::to_string(c.button) + "\ndump\ncancel\ncancel\n";
        EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDCANCEL)
            << script;
        EXPECT_NE(output.find("[" + std::to_string(c.shown) + "] "), std::string::npos)
            << script << output;
    }
    // Choosing the user's own paper size opens the dialog that enters it.
    std::vector<BYTE> in = Devmode();
    std::vector<BYTE> out(1236);
    EXPECT_EQ(RunDocumentSheet("select 2017 Custom size\ndump\ncancel\ncancel\n",
                               reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(in.data())),
              IDCANCEL);
    EXPECT_NE(output.find("[2682] "), std::string::npos) << output;
}

// A page of the sheet opened as a dialog from its button shows a caption and its own OK and
// Cancel, which close it; inside the sheet it shows none of them.
TEST_F(SheetTest, APageOpenedAsADialogHasACaptionAndItsClosingButtons) {
    // Remembers the caption of every dialog the script meets.
    class CaptionUser : public qorv::ui::ScriptUser {
      public:
        using ScriptUser::ScriptUser;
        bool Idle(HWND modal) override {
            if (modal && (GetWindowLongPtrW(modal, GWL_STYLE) & WS_CAPTION)) {
                WCHAR title[128] = {};
                GetWindowTextW(modal, title, 128);
                titles.insert(qorv::MachineUtf8(title));
            }
            return ScriptUser::Idle(modal);
        }
        std::set<std::string> titles;
    };
    const struct {
        WORD page;
        int button;
        int shown; // a control of the page opened
        const char* title;
    } cases[] = {
        {1001, 2014, 2151, "Setup"},
        {1010, 2886, 2887, "Spool Folder"}, // a file dialog keeps its own caption
    };
    for (const auto& c : cases) {
        for (const char* close : {"ok", "cancel"}) {
            const std::string script = "page " + std::to_string(c.page) + "\nclick " +
                                       std::to_string(c.button) + "\ndump\n" + close + "\ncancel\n";
            CaptionUser scripted(script, [this](UINT id) { return String(id); });
            qorv::ui::SetUser(&scripted);
            HANDLE printer = OpenTestPrinter();
            std::vector<BYTE> in = Devmode();
            std::vector<BYTE> out(1236);
            EXPECT_EQ(DocumentPropertiesW(nullptr, printer, printerName.data(),
                                          reinterpret_cast<DEVMODEW*>(out.data()),
                                          reinterpret_cast<DEVMODEW*>(in.data()),
                                          DM_PROMPT | DM_COPY | DM_MODIFY),
                      IDCANCEL)
                << script;
            ClosePrinter(printer);
            qorv::ui::SetUser(nullptr);
            // The closing step clicks the dialog's own button: refused were it hidden.
            EXPECT_FALSE(scripted.failed()) << script << scripted.error() << scripted.output();
            EXPECT_EQ(scripted.remaining(), 0u) << script << scripted.output();
            const std::string& dump = scripted.output();
            EXPECT_NE(dump.find("[" + std::to_string(c.shown) + "] "), std::string::npos)
                << script << dump;
            EXPECT_NE(dump.find("[1] Button: \"OK\"\n"), std::string::npos) << script << dump;
            EXPECT_NE(dump.find("[2] Button: \"Cancel\"\n"), std::string::npos) << script << dump;
            EXPECT_EQ(scripted.titles.count(c.title), 1u) << script;
        }
    }
    // Inside the sheet the page shows no closing button of its own.
    std::vector<BYTE> in = Devmode();
    std::vector<BYTE> out(1236);
    RunDocumentSheet("page 1010\ndump\ncancel\n", reinterpret_cast<DEVMODEW*>(out.data()),
                     reinterpret_cast<DEVMODEW*>(in.data()));
    EXPECT_NE(output.find("[2161] "), std::string::npos) << output;
    EXPECT_EQ(output.find("[1] Button: \"OK\"\n"), std::string::npos) << output;
}

// A stored job needs its owner: the alert's OK opens the print-type dialog, and the owner typed
// there keeps the choice; cancelled, the print type stays as it was.
TEST_F(SheetTest, TheStoredPrintTypeAsksForItsOwnerInItsDialog) {
    constexpr size_t kPrnMethod = 732; // rdmPrnMethod, one byte
    const std::string stored =
        "select 2032 " + qorv::MachineUtf8(String(883)) + "\nexpect box 10007 -> ok\n";
    const struct {
        std::string script;
        BYTE method;
    } cases[] = {
        // Cancelled first: the owner typed later is kept for the next opening.
        {stored + "cancel\nok\n", 0},
        {stored + "type 2423 Ann\nok\nok\n", 3},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> in = Devmode();
        std::vector<BYTE> out(1236);
        EXPECT_EQ(RunDocumentSheet(c.script, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDOK)
            << c.script;
        EXPECT_EQ(out[kPrnMethod], c.method) << c.script;
    }
}

// The print type dialog shows one document name and one password field, those of the print
// method (the others of their place hidden), and greys the fields the method's job does not
// send.
TEST_F(SheetTest, ThePrintTypeDialogShowsTheFieldsOfItsMethod) {
    const struct {
        const char* open; // the dialog opened for the print method
        const char* shown;
    } cases[] = {
        {"click 2033\n",
         "2241 enabled\n2423 disabled\n2532 disabled\n2245 disabled\n2533 disabled\n"},
        {"select 2032 Locked print\nexpect box 10004 -> ok\n",
         "2241 enabled\n2423 disabled\n2532 disabled\n2245 enabled\n2533 disabled\n"},
        {"select 2032 Hold print\nclick 2033\n",
         "2423 enabled\n2532 hidden\n3058 visible\n3058 enabled\n2245 disabled\n"
         "2533 disabled\n"},
        {"select 2032 Stored print\nexpect box 10007 -> ok\n",
         "2423 enabled\n2532 visible\n2532 enabled\n3058 hidden\n2245 disabled\n"
         "2533 enabled\n"},
    };
    // Save and print-and-save are not offered: their fields never show.
    const std::string never = "3059 hidden\n3107 hidden\n3060 hidden\n3108 hidden\n";
    for (const auto& c : cases) {
        std::string script = c.open;
        std::istringstream lines(c.shown + never);
        for (std::string line; std::getline(lines, line);)
            script += "assert " + line + "\n";
        RunCancelledDocumentSheet(script + "cancel\ncancel\n");
    }
}

// N-up switched on takes two pages a sheet, the arrow keys walk the layouts and the kind combo
// chooses how many pages a sheet takes, offering that kind's layouts.
TEST_F(SheetTest, NupLayoutsAreChosenInThePictureList) {
    // Bit 1: N-up on; the kind (1: 2 pages, 2: 4, 3: 9, 4: 16) and the stored layout.
    constexpr size_t kFunctions = 436, kNupKind = 446, kNupType = 448;
    const struct {
        std::string script;
        BYTE kind;
        uint16_t layout;
    } cases[] = {
        {"page 1003\ncheck 2082 on\nassert 2083 " + Text(3017) + "\nok\n", 1, 1},
        {"page 1003\ncheck 2082 on\nkey 2085 down\nok\n", 1, 2}, // two, right to left
        {"page 1003\ncheck 2082 on\nselect 2083 " + Text(3018) + "\nok\n", 2, 33},
        {"page 1003\ncheck 2082 on\nselect 2083 " + Text(3018) + "\nkey 2085 down\nok\n", 2, 34},
        {"page 1003\ncheck 2082 on\nselect 2083 " + Text(3020) + "\nok\n", 4, 97},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> in = Devmode();
        std::vector<BYTE> out(1236);
        EXPECT_EQ(RunDocumentSheet(c.script, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDOK)
            << c.script;
        EXPECT_EQ(out[kFunctions] & 2, 2) << c.script;
        EXPECT_EQ(out[kNupKind], c.kind) << c.script;
        EXPECT_EQ(out[kNupType] | out[kNupType + 1] << 8, c.layout) << c.script;
    }
}

// The favourites list shows each favourite in a cell of its own, its name under its picture and
// inside the list: two a column, the columns side by side, four of the built-in favourites of a
// new printer at once and the fifth in the third column.
TEST_F(SheetTest, TheFavouritesListShowsEachNameInItsCell) {
    qorv::ui::ClearPaintLog();
    std::vector<BYTE> out;
    EXPECT_EQ(PlayDocumentSheet("shot " + root + "/basic.png\ncancel\n", &out), IDCANCEL);
    HWND list = nullptr;
    for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog())
        if (op.kind == qorv::ui::PaintOp::Text && op.text == u"Toner save")
            list = op.window;
    ASSERT_NE(list, nullptr);
    std::map<std::u16string, RECT> names;
    for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog())
        if (op.kind == qorv::ui::PaintOp::Text && op.window == list)
            names[op.text] = op.rect;
    for (const char16_t* name : {u"Standard", u"2-sided", u"Save paper", u"Greyscale"})
        ASSERT_EQ(names.count(name), 1u) << qorv::MachineUtf8(name);
    const RECT standard = names[u"Standard"], twoSided = names[u"2-sided"],
               savePaper = names[u"Save paper"], grey = names[u"Greyscale"];
    EXPECT_EQ(standard.left, twoSided.left); // one under the other
    EXPECT_LE(standard.bottom, twoSided.top);
    EXPECT_EQ(savePaper.left, grey.left);
    EXPECT_LE(standard.right, savePaper.left); // side by side
    EXPECT_EQ(standard.top, savePaper.top);
    EXPECT_EQ(twoSided.top, grey.top);
    EXPECT_GT(standard.top, 69); // under the picture
    // Every cell lies in the list's grid of columns of 96 pixels and two rows of 92.
    EXPECT_LE(grey.right, 2 * 96);
    EXPECT_LE(grey.bottom, 2 * 92);
    EXPECT_GE(names[u"Toner save"].left, 2 * 96);
}

// Every built-in favourite of a new printer shows in the list at once, and choosing it stores
// what it is about; choosing the standard favourite again puts the defaults back.
TEST_F(SheetTest, EachBuiltInFavouriteChosenInTheListStoresWhatItHolds) {
    constexpr size_t kFunctions = 436; // bit 1 N-up, bit 3 2-sided; the next byte's 0x20 toner save
    const struct {
        const char* script;
        short colour, duplex;
        BYTE functions, tonerSave;
    } cases[] = {
        {"select 2001 2-sided\nok\n", DMCOLOR_COLOR, DMDUP_VERTICAL, 0x08, 0},
        {"select 2001 Save paper\nok\n", DMCOLOR_COLOR, DMDUP_VERTICAL, 0x0A, 0},
        {"select 2001 Greyscale\nok\n", DMCOLOR_MONOCHROME, DMDUP_SIMPLEX, 0, 0},
        {"select 2001 Toner save\nok\n", DMCOLOR_COLOR, DMDUP_SIMPLEX, 0, 0x20},
        {"select 2001 Save paper\nselect 2001 Standard\nok\n", DMCOLOR_COLOR, DMDUP_SIMPLEX, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> out;
        EXPECT_EQ(PlayDocumentSheet(c.script, &out), IDOK) << c.script;
        const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
        EXPECT_EQ(dm->dmColor, c.colour) << c.script;
        EXPECT_EQ(dm->dmDuplex, c.duplex) << c.script;
        EXPECT_EQ(out[kFunctions] & 0x0A, c.functions) << c.script;
        EXPECT_EQ(out[kFunctions + 1] & 0x20, c.tonerSave) << c.script;
    }
}

// The authentication button opens its dialog: the user name and password are greyed until
// authentication is switched on, in the printer properties (the dialog shows the switch greyed),
// and Restore Defaults empties them and leaves the switch as it is.
TEST_F(SheetTest, TheAuthenticationDialogSignsInOnlyWhenSwitchedOn) {
    std::vector<BYTE> out;
    EXPECT_EQ(PlayDocumentSheet("page 1010\nclick 3009\nassert 3000 unchecked\n"
                                "assert 3000 disabled\nassert 3003 disabled\n"
                                "assert 3006 disabled\ncancel\ncancel\n",
                                &out),
              IDCANCEL);
    {
        const AsAdministrator administrator;
        RunDeviceSheet("expect box 7004 -> ok\npage 4019\ncheck 2985 on\nok\n");
    }
    out.assign(1236, 0);
    EXPECT_EQ(RunDocumentSheet("page 1010\nclick 3009\nassert 3000 checked\n"
                               "assert 3003 enabled\nassert 3006 enabled\ntype 3003 ann\n"
                               "assert 3003 ann\nclick 3008\nassert 3000 checked\n"
                               "assert 3003 \ncancel\ncancel\n",
                               reinterpret_cast<DEVMODEW*>(out.data()), nullptr),
              IDCANCEL);
}

// The texts beside the layout, binding, staple and punch pictures, and those under the preview,
// name the value chosen and follow each change (a function switched off says so), in either
// orientation.
TEST_F(SheetTest, TheTermTextsNameTheChosenValues) {
    const std::string script =
        "page 1003\nassert 2522 " + Text(710) + "\nassert 2403 " + Text(710) +
        "\ncheck 2082 on\nassert 2522 " + Text(711) + "\nassert 2403 " + Text(711) +
        "\nkey 2085 down\nassert 2522 " + Text(712) + "\nassert 2403 " + Text(712) +
        "\ncheck 2082 off\nassert 2522 " + Text(710) + "\nassert 2523 " + Text(700) +
        "\nassert 2404 " + Text(700) + "\ncheck 2086 on\nassert 2523 " + Text(703) +
        "\nassert 2404 " + Text(703) + "\npage 1004\nassert 2524 " + Text(770) + "\nassert 2474 " +
        Text(770) + "\nassert 2525 " + Text(790) +
        // In landscape the texts name the 16-up layout too.
        "\npage 1001\nclick 2027\npage 1003\ncheck 2082 on\nselect 2083 " + Text(3020) +
        "\nassert 2522 " + Text(722) + "\nassert 2403 " + Text(722) + "\ncancel\n";
    std::vector<BYTE> in = Devmode();
    std::vector<BYTE> out(1236);
    EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(in.data())),
              IDCANCEL);
}

// The set-up page's printer shows the trays the printer has: without the paper bank and the
// large-capacity tray, trays 1 and 2 and the bypass tray only.
TEST_F(SheetTest, TheSetupPageShowsOnlyInstalledTrays) {
    const std::string script = "page 1010\nassert 2410 visible\nassert 2412 visible\nassert 2540 "
                               "visible\nassert 2413 hidden\nassert 2538 hidden\nassert 2539 "
                               "hidden\ncancel\n";
    std::vector<BYTE> in = Devmode();
    std::vector<BYTE> out(1236);
    EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(in.data())),
              IDCANCEL);
}

// The favourites' buttons name what they do: the save and manage buttons of every page, and
// the change button of the first.
TEST_F(SheetTest, TheFavouritesButtonsHaveTheirTexts) {
    const std::string script = "page 1001\nassert 2003 Change...\nassert 2002 Manage...\n"
                               "page 1002\nassert 2038 Save...\nassert 2037 Manage...\n"
                               "page 1003\nassert 2080 Save...\nassert 2079 Manage...\ncancel\n";
    std::vector<BYTE> in = Devmode();
    std::vector<BYTE> out(1236);
    EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(in.data())),
              IDCANCEL);
}

// The watermark editor as a user meets it: a new text stamp starts readable and needs a name
// and a text; an image stamp takes only a bitmap, chosen through its file dialog; an overlay
// only an overlay file that is there.
TEST_F(SheetTest, StampDialogsStartReadableAndTakeOnlyTheirFiles) {
    std::ofstream(root + "/c/random.bmp", std::ios::binary) << std::string("BM\x13\x7f random", 12);
    std::ofstream(root + "/c/form.rpo", std::ios::binary) << "overlay";
    const char* cases[] = {
        "page 1003\nclick 2091\nassert 2325 48\nassert 2322 50\nassert 2328 45\ncancel\n"
        "cancel\n",
        "page 1003\nclick 2091\nok\nexpect box 10030 -> ok\ncancel\nassert 2089 Confidential\n"
        "cancel\n",
        "page 1003\nclick 2091\ntype 2310 Mine\nok\nexpect box 10030 -> ok\ncancel\ncancel\n",
        "page 1003\nclick 2091\ntype 2312 HELLO\nok\nexpect box 10030 -> ok\ncancel\ncancel\n",
        "page 1003\nclick 2091\ntype 2310 Mine\ntype 2312 HELLO\nok\nassert 2089 Mine\ncancel\n",
        "page 1003\nclick 2092\ntype 2339 Logo\ntype 2341 C:\\nothing.bmp\nok\n"
        "expect box 10043 -> ok\ncancel\ncancel\n",
        "page 1003\nclick 2092\ntype 2339 Logo\ntype 2341 C:\\random.bmp\nok\n"
        "expect box 10043 -> ok\ncancel\ncancel\n",
        // An image stamp or an overlay with no name would be a blank entry of the stamp list.
        "page 1003\nclick 2092\ntype 2341 C:\\random.bmp\nok\n"
        "expect box 10061 -> ok\ncancel\nassert 2089 Confidential\ncancel\n",
        "page 1003\nclick 2407\ntype 2586 C:\\form.rpo\nok\nexpect box 10061 -> ok\ncancel\n"
        "assert 2089 Confidential\ncancel\n",
        "page 1003\nclick 2092\nclick 2342\nassert 1152 *.bmp\ncancel\ncancel\ncancel\n",
        "page 1003\nclick 2407\ntype 2584 Form\nok\nexpect box 10043 -> ok\ncancel\ncancel\n",
        "page 1003\nclick 2407\ntype 2584 Form\ntype 2586 C:\\nothing.rpo\nok\n"
        "expect box 10043 -> ok\ncancel\ncancel\n",
        "page 1003\nclick 2407\ntype 2584 Form\ntype 2586 C:\\random.bmp\nok\n"
        "expect box 10043 -> ok\ncancel\ncancel\n",
        "page 1003\nclick 2407\ntype 2584 Form\ntype 2586 C:\\form.rpo\nok\nassert 2089 Form\n"
        "cancel\n",
    };
    for (const char* script : cases)
        RunCancelledDocumentSheet(script);
}

// An overlay added to the stamps is stored as one: the next sheet lists it by its name and
// edits it in the overlay dialog, with its file.
TEST_F(SheetTest, AnOverlayIsStoredAndEditedAsAnOverlay) {
    std::ofstream(root + "/c/form.rpo", std::ios::binary) << "overlay";
    std::vector<BYTE> in = Devmode();
    std::vector<BYTE> out(1236);
    EXPECT_EQ(RunDocumentSheet("page 1003\nclick 2407\ntype 2584 Form\ntype 2586 C:\\form.rpo\n"
                               "ok\nok\n",
                               reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(in.data())),
              IDOK)
        << output;
    RunCancelledDocumentSheet("page 1003\ncheck 2088 on\nkey 2089 end\nassert 2089 Form\n"
                              "click 2090\n"
                              "assert 2584 Form\nassert 2586 C:\\form.rpo\ncancel\ncancel\n");
}

// A stamp keeps "Original pages only" with its other values: the next sheet shows it checked.
TEST_F(SheetTest, AStampKeepsItsOriginalPagesOnlyChoice) {
    std::vector<BYTE> in = Devmode();
    std::vector<BYTE> out(1236);
    EXPECT_EQ(RunDocumentSheet("page 1003\nclick 2090\ncheck 2891 on\nok\nok\n",
                               reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(in.data())),
              IDOK)
        << output;
    RunCancelledDocumentSheet("page 1003\nclick 2090\ndump\ncancel\ncancel\n");
    const size_t at = output.find("[2891] Button: ");
    ASSERT_NE(at, std::string::npos) << output;
    const std::string line = output.substr(at, output.find('\n', at) - at);
    EXPECT_NE(line.find(" checked"), std::string::npos) << line;
}

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// The header and footer font starts in the default face ("Arial") or, where that is not
// installed, in a common sans-serif face, not in the first face of the list.
TEST_F(SheetTest, TheHeaderFontStartsInACommonSansSerifFace) {
    std::string expected;
    HDC screen = GetDC(nullptr);
    for (const char16_t* face : {u"Arial", u"Liberation Sans", u"DejaVu Sans"}) {
        bool found = false;
        EnumFontFamiliesW(screen, face, FaceFound, reinterpret_cast<LPARAM>(&found));
        if (found && expected.empty())
            expected = qorv::MachineUtf8(face);
    }
    ReleaseDC(nullptr, screen);
    ASSERT_FALSE(expected.empty()) << "no common sans-serif face is installed";
    for (const std::string& steps :
         {"page 1003\nclick 2104\nassert 2647 " + expected + "\ncancel\ncancel\n",
          "page 1003\nclick 2104\nselect 2647 DejaVu Serif\nclick 2357\nassert 2647 " + expected +
              "\ncancel\ncancel\n"}) {
        std::vector<BYTE> in = Devmode();
        std::vector<BYTE> out(1236);
        EXPECT_EQ(RunDocumentSheet(steps, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDCANCEL)
            << steps << output;
    }
}

TEST_F(SheetTest, APaperTheRulesForbidAsksFirst) {
    std::vector<BYTE> in = Devmode();
    // Two-sided printing on, then a small paper: the rule asks to turn two-sided printing off.
    // Refused, the paper stays; accepted, the paper changes and two-sided printing goes off.
    std::vector<BYTE> out(1236);
    const std::string refuse = "page 1003\ncheck 2086 on\npage 1001\nselect 2017 A6\n"
                               "expect box 10019 -> cancel\nassert 2017 A4\nok\n";
    EXPECT_EQ(RunDocumentSheet(refuse, reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(in.data())),
              IDOK);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmPaperSize, DMPAPER_A4);
    EXPECT_NE(output.find("box: " + std::string("Two-sided printing cannot be used")),
              std::string::npos);
    const std::string accept = "page 1003\ncheck 2086 on\npage 1001\nselect 2017 A6\n"
                               "expect box 10019 -> ok\nassert 2017 A6\npage 1003\n"
                               "assert 2086 unchecked\nok\n";
    EXPECT_EQ(RunDocumentSheet(accept, reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(in.data())),
              IDOK);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmPaperSize, 70); // A6
}

TEST_F(SheetTest, AnUnexpectedBoxFailsTheScriptWithItsStringId) {
    std::vector<BYTE> in = Devmode();
    std::vector<BYTE> out(1236);
    qorv::ui::ScriptUser scripted("page 1003\ncheck 2086 on\npage 1001\nselect 2017 A6\nok\n",
                                  [this](UINT id) { return String(id); });
    qorv::ui::SetUser(&scripted);
    HANDLE printer = OpenTestPrinter();
    const LONG result = DocumentPropertiesW(
        nullptr, printer, printerName.data(), reinterpret_cast<DEVMODEW*>(out.data()),
        reinterpret_cast<DEVMODEW*>(in.data()), DM_PROMPT | DM_COPY | DM_MODIFY);
    ClosePrinter(printer);
    qorv::ui::SetUser(nullptr);
    EXPECT_EQ(result, IDCANCEL); // the failed script gives up: the sheet is cancelled
    EXPECT_EQ(scripted.error(), "line 4: \"select 2017 A6\": unexpected message box 10019");
}

// A script names a control by its number or by its generated name, the same control either way;
// a name no control has fails the script naming it.
TEST_F(SheetTest, AScriptNamesAControlByNumberOrByName) {
    for (const char* script : {"select 2017 A6\nassert PRESET_CHOICE_PAPERSIZE A6\nok\n",
                               "select PRESET_CHOICE_PAPERSIZE A6\nassert 2017 A6\nok\n"}) {
        std::vector<BYTE> out;
        EXPECT_EQ(PlayDocumentSheet(script, &out), IDOK) << script;
        EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmPaperSize, 70) << script; // A6
    }
    std::vector<BYTE> in = Devmode();
    std::vector<BYTE> out(1236);
    qorv::ui::ScriptUser scripted("select PRESET_CHOICE_PAPERSIZ A6\nok\n",
                                  [this](UINT id) { return String(id); });
    scripted.NameControls(Ctl::IdByName);
    qorv::ui::SetUser(&scripted);
    HANDLE printer = OpenTestPrinter();
    const LONG result = DocumentPropertiesW(
        nullptr, printer, printerName.data(), reinterpret_cast<DEVMODEW*>(out.data()),
        reinterpret_cast<DEVMODEW*>(in.data()), DM_PROMPT | DM_COPY | DM_MODIFY);
    ClosePrinter(printer);
    qorv::ui::SetUser(nullptr);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(scripted.error(), "line 1: \"select PRESET_CHOICE_PAPERSIZ A6\": no control is "
                                "named \"PRESET_CHOICE_PAPERSIZ\"");
}

// A printer's favourites are brought up to date once after its set-up: the device sheet says so
// when it opens, whether it is then applied or not; later sheets say nothing.
TEST_F(SheetTest, TheFirstDeviceSheetRefreshesTheFavouritesOnce) {
    const AsAdministrator administrator; // the refresh is marked in printer data
    for (const char* script : {"expect box 7004 -> ok\ncancel\n", "cancel\n", "ok\n"}) {
        RunDeviceSheet(script);
        EXPECT_EQ(Data(u"PresetRefresh"), (std::vector<BYTE>{1, 0, 0, 0})) << script;
    }
}

// The document sheet of the user's defaults offers the refresh through the options dialog,
// which can then only be accepted; a document's own sheet never asks.
TEST_F(SheetTest, TheUsersDefaultsSheetOffersTheRefreshThroughTheOptionsDialog) {
    const AsAdministrator administrator; // the refresh is marked in printer data
    const struct {
        DWORD mode;
        const char* script;
        bool refreshed;
    } cases[] = {
        {DM_PROMPT | DM_COPY, "cancel\n", false},
        {DM_PROMPT | DM_COPY | DM_USER_DEFAULT,
         "expect box 7004 -> ok\nassert 2 hidden\nok\ncancel\n", true},
        {DM_PROMPT | DM_COPY | DM_USER_DEFAULT, "cancel\n", true},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> out(1236);
        qorv::ui::ScriptUser scripted(c.script, [this](UINT id) { return String(id); });
        qorv::ui::SetUser(&scripted);
        HANDLE printer = OpenTestPrinter();
        DocumentPropertiesW(nullptr, printer, printerName.data(),
                            reinterpret_cast<DEVMODEW*>(out.data()), nullptr, c.mode);
        ClosePrinter(printer);
        qorv::ui::SetUser(nullptr);
        EXPECT_FALSE(scripted.failed()) << c.script << scripted.error();
        EXPECT_EQ(scripted.remaining(), 0u) << c.script;
        EXPECT_EQ(Data(u"PresetRefresh").empty(), !c.refreshed) << c.script;
    }
}

} // namespace
