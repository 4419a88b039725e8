// The sheets' sub-dialogs played as a user plays them: what their OK keeps in the printer's
// stored settings, and what they refuse, with the message that says why.
#include "tests/pages/sheet_world.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

struct SaveCase {
    const char* steps; // in the favourite save dialog of the paper page, which then closes
    LONG sheet;        // the sheet's answer
    const char* count; // favourites listed afterwards
    const char* lastName;
};
void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << '"' << c.steps << '"';
}

// The favourite save dialog takes a new name, and refuses an empty one and the name of the
// printer's standard favourite: that one was taken, its entry given a file that nothing wrote,
// and the next sheet could load it no more.
const SaveCase kSaveCases[] = {
    {"type 2452 Mine\nok", IDOK, "6", "Mine"},
    {"type 2452 Standard\nok\nexpect box 10024 -> ok\ncancel\ncancel", IDCANCEL, "5", "Toner save"},
    {"type 2452 \nok\nexpect box 10031 -> ok\ncancel\ncancel", IDCANCEL, "5", "Toner save"},
    {"type 2452 Standard\nok\nexpect box 10024 -> ok\ntype 2452 Mine\nok", IDOK, "6", "Mine"},
};

class FavouriteSaveTest : public SheetTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(FavouriteSaveTest, TheSaveDialogKeepsTheStandardFavourite) {
    const SaveCase& c = GetParam();
    std::vector<BYTE> in = Devmode(), out(1236);
    const std::string standard = SettingsValue(u"PresetList0");
    ASSERT_FALSE(standard.empty());
    const std::string script = std::string("page 1002\nclick 2038\n") + c.steps + "\n";
    EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(in.data())),
              c.sheet)
        << output;
    EXPECT_EQ(SettingsValue(u"PresetList0"), standard);
    EXPECT_EQ(SettingsValue(u"PresetList0Name"), "Standard");
    EXPECT_EQ(SettingsValue(u"Count"), c.count);
    const std::string last = "PresetList" + std::to_string(std::stoi(c.count) - 1) + "Name";
    EXPECT_EQ(SettingsValue(qorv::MachineUtf16(last)), c.lastName);
    // The next sheet opens on the standard favourite without a word.
    EXPECT_EQ(RunDocumentSheet("assert 2001 Standard\ncancel\n",
                               reinterpret_cast<DEVMODEW*>(out.data()), nullptr),
              IDCANCEL)
        << output;
}

INSTANTIATE_TEST_SUITE_P(PaperPage, FavouriteSaveTest, ::testing::ValuesIn(kSaveCases));

// The favourites maintenance dialog stores a name as it is typed; one that another favourite
// has keeps the dialog open at its Close, on that favourite, until it is named apart: two
// favourites of one name were kept, and the lists could not tell them apart.
struct RenameCase {
    const char* steps; // on the second favourite, in the dialog, then the sheet's OK
    const char* second;
};
void PrintTo(const RenameCase& c, std::ostream* os) {
    *os << '"' << c.steps << '"';
}

const RenameCase kRenameCases[] = {
    {"type 2145 Two sides\nclick 8\nok", "Two sides"},
    {"type 2145 Standard\nclick 8\nexpect box 10052 -> ok\nassert 2145 Standard\n"
     "type 2145 Two sides\nclick 8\nok",
     "Two sides"},
    {"type 2145 Standard\ntype 2146 Mine\nclick 8\nexpect box 10052 -> ok\ntype 2145 Both\n"
     "click 8\nok",
     "Both"},
};

class FavouriteRenameTest : public SheetTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(FavouriteRenameTest, TwoFavouritesNeverShareAName) {
    const RenameCase& c = GetParam();
    EXPECT_EQ(PlayDocumentSheet(std::string("click 2002\nkey 2139 down\n") + c.steps + "\n"), IDOK)
        << output;
    EXPECT_EQ(SettingsValue(u"PresetList0Name"), "Standard");
    EXPECT_EQ(SettingsValue(u"PresetList1Name"), c.second);
}

INSTANTIATE_TEST_SUITE_P(MaintenanceDialog, FavouriteRenameTest, ::testing::ValuesIn(kRenameCases));

// The setup page's folder for the job's intermediate files: the folder chosen is kept in the
// printer's data where the user may change the printer; where he may not, he is told so and
// the dialog stays, as it had closed with nothing stored. An OK that changes nothing asks for no
// right. A folder typed as ".." is the one above.
struct FolderCase {
    bool administrator;
    const char* steps; // on the setup page
    LONG sheet;
    const char16_t* kept; // the printer data's folder
};
void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << (c.administrator ? "administrator: \"" : "user: \"") << c.steps << '"';
}

const FolderCase kFolderCases[] = {
    {true, "click 2886\ntype 1152 C:\\Windows\nok\nok\nok", IDOK, u"C:\\Windows"},
    {true, "click 2886\ntype 1152 ..\nok\nok\nok", IDOK, u"C:\\Windows"},
    {false, "click 2886\ntype 1152 C:\\Windows\nok\nok\nexpect box 7005 -> ok\ncancel\ncancel",
     IDCANCEL, u""},
    {false, "click 2886\nok\nok", IDOK, u""},
    // A folder kept for every printer is this printer's alone once the box is unticked: the
    // box came back ticked, the folder still every printer's.
    {true,
     "click 2886\ncheck 2897 on\ntype 1152 C:\\Windows\nok\nok\nclick 2886\ncheck 2897 off\nok\n"
     "click 2886\nassert 2897 unchecked\nassert 1088 C:\\Windows\ncancel\nok",
     IDOK, u"C:\\Windows"},
};

class SpoolFolderTest : public SheetTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(SpoolFolderTest, TheFolderIsKeptOrTheUserTold) {
    const FolderCase& c = GetParam();
    std::vector<BYTE> in = Devmode(), out(1236);
    const std::string script = std::string("page 1010\n") + c.steps + "\n";
    LONG answer = 0;
    if (c.administrator) {
        const AsAdministrator administrator;
        answer = RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                                  reinterpret_cast<DEVMODEW*>(in.data()));
    } else {
        answer = RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                                  reinterpret_cast<DEVMODEW*>(in.data()));
    }
    EXPECT_EQ(answer, c.sheet) << output;
    HANDLE printer = OpenPrinterAsAdministrator(printerName);
    WCHAR kept[MAX_PATH] = {};
    DWORD type = 0, needed = 0;
    GetPrinterDataW(printer, const_cast<WCHAR*>(u"SpoolDirectory"), &type,
                    reinterpret_cast<BYTE*>(kept), sizeof kept - 2, &needed);
    ClosePrinter(printer);
    EXPECT_EQ(std::u16string(kept), c.kept) << output;
}

INSTANTIATE_TEST_SUITE_P(SetupPage, SpoolFolderTest, ::testing::ValuesIn(kFolderCases));

} // namespace

namespace {

// A script whose message boxes are answered OK and kept.
class BoxKeepingUser : public qorv::ui::ScriptUser {
  public:
    using ScriptUser::ScriptUser;
    int MessageBox(const qorv::ui::MessageBoxSeen& box) override {
        boxes.push_back(box.text);
        return IDOK;
    }
    std::vector<std::u16string> boxes;
};

} // namespace

// The favourites' Open Settings File dialog says why it cannot open a name typed into it, and
// stays open: it did nothing on a name no file can have, a drive that is not there or a file
// that is not there, and closed on a device's path with a favourite of no file added.
TEST_F(SheetTest, TheOpenSettingsFileDialogSaysWhyANameCannotBeOpened) {
    const struct {
        const char* typed;
        int box;
        const char* text;
    } cases[] = {
        {"CON", 12051,
         "C:\\Users\\User\\Documents\\CON.rst cannot be the name of a file: a name cannot hold "
         "\\ / : * ? \" < > or |, and CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 are the "
         "names of devices."},
        {"C:\\a<b.rst", 12051,
         "C:\\a<b.rst cannot be the name of a file: a name cannot hold \\ / : * ? \" < > or |, and "
         "CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 are the names of devices."},
        {"Z:\\x.rst", 12052, "Z:\\x.rst cannot be opened: its drive or folder is not there."},
        {"\\\\.\\C:\\x.rst", 12053,
         "\\\\.\\C:\\x.rst cannot be opened: settings files are opened from a drive of this "
         "computer, such as C:."},
        {"none.rst", 10027, "There is no file of this name."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        RunCancelledDocumentSheet(std::string("click 2002\nclick 2142\ntype 1152 ") + c.typed +
                                  "\nok\nexpect box " + std::to_string(c.box) +
                                  " -> ok\ncancel\ncancel\ncancel\n");
        EXPECT_NE(output.find(std::string("box: ") + c.text + "\n"), std::string::npos) << output;
        EXPECT_EQ(SettingsValue(u"Count"), "5"); // the model's own favourites alone
    }
}

// The user code button hands the display language to the job-control plug-in, whose own dialog
// asks for the printer's user code and keeps it; a code that is not 1 to 8 digits is refused.
TEST_F(SheetTest, TheUserCodeButtonOpensThePluginsDialog) {
    BoxKeepingUser user("page 1010\nclick 2570\ntype 100 \nok\ntype 100 1234\nok\ncancel",
                        [this](UINT id) { return String(id); });
    EXPECT_EQ(RunDocumentSheetAs(user), IDCANCEL);
    EXPECT_FALSE(user.failed()) << user.error() << "\n" << user.output();
    EXPECT_EQ(user.remaining(), 0u) << user.output();
    EXPECT_EQ(PluginValue(printerName, u"1"), u"1234");
    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_EQ(user.boxes[0], u"Type a user code of 1 to 8 digits.");
}

// The Network button of the file dialogs says which network places the computer knows.
TEST_F(SheetTest, TheFileDialogsNetworkButtonAnswers) {
    BoxKeepingUser user("page 1010\nclick 2886\nclick 1037\ncancel\ncancel",
                        [this](UINT id) { return String(id); });
    EXPECT_EQ(RunDocumentSheetAs(user), IDCANCEL);
    EXPECT_FALSE(user.failed()) << user.error() << "\n" << user.output();
    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_EQ(user.boxes[0], u"No network places are known to this computer.");
}

// The address book's list of the current settings is longer than its box: it scrolls.
TEST_F(SheetTest, TheAddressBooksSettingsScroll) {
    RunCancelledDocumentSheet("select 2032 Remote print\nclick 2487\nscroll 2490 pagedown\n"
                              "scroll 2490 down\nscroll 2490 up\ncancel\ncancel\ncancel");
}

// A sub-dialog opens with the focus on its first field as the user reads it, top left first,
// whatever order the page table gives its controls.
TEST_F(SheetTest, SubDialogsOpenWithTheFocusOnTheirFirstField) {
    RunCancelledDocumentSheet("page 1003\nclick 2091\nassert 2310 focused\ncancel\n"
                              "page 1010\nclick 2157\nassert 2212 focused\ncancel\ncancel");
}

// The font substitution table lists more fonts than its box shows: it scrolls.
TEST_F(SheetTest, TheFontSubstitutionTableScrolls) {
    RunCancelledDocumentSheet("page 1006\ncheck 2133 on\nkey 2134 down\nclick 2136\npage 1029\n"
                              "click 2821\nscroll 2385 pagedown\nscroll 2385 up\ncancel\ncancel\n"
                              "cancel");
}
