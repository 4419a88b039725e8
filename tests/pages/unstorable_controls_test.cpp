// Controls that could store nothing do not offer a choice: the controls of the pages that no
// setting of the model stands behind are never shown, and the tray names, which only the
// printer properties store, are greyed in the printing preferences.
#include "tests/pages/sheet_world.h"

#include "common/catalogue/item_def.h"
#include "common/context/context.h"
#include "common/rules/cond_eval.h"
#include "common/rules/model_lookups.h"

#include <string>
#include <vector>

namespace {

// Each control of a page or dialog that no setting stands behind, by page.
struct Unbound {
    uint16_t page, control;
};
constexpr Unbound kUnbound[] = {
    {1029, 2300},                                           // thin lines
    {1017, 3069}, {1017, 3070}, {1017, 3071}, {1017, 3072}, // custom size radios
    {1041, 3075}, {1041, 3076},                             // custom size input radios
    {1041, 3073}, {1041, 3074},                             // its roll orientation radios
    {1012, 2181},                                           // rotation direction
    {4018, 2971}, {4018, 2982}, {4018, 2983},               // paper position
    {4013, 2876},                                           // orientation of each tray
    {1005, 2807}, {1005, 2870}, {1005, 3196},               // index, jam backup, face up
    {1003, 2900},                                           // repeated N-up
    {4023, 3013},                                           // refresh printer information
    {1006, 3172},                                           // ink saving
    {1016, 3139}, {1016, 3109},                             // store in a file, print and save
    {1022, 2878}, {1023, 2879},                             // a stamp on its own plane
};

TEST_F(SheetTest, AControlNoSettingStandsBehindIsNeverOffered) {
    HANDLE printer = OpenTestPrinter();
    SettingsContext* ctx = CtxCreateEx(printer, printer, nullptr, 0, kClientUi, 0, nullptr);
    ASSERT_NE(ctx, nullptr);
    for (const Unbound& u : kUnbound) {
        SCOPED_TRACE(std::to_string(u.page) + "/" + std::to_string(u.control));
        OptionGroup* group = ItemFindGroup(ctx, u.page);
        ASSERT_NE(group, nullptr);
        GroupMember* member = ItemFindMemberByControlId(ctx, group, u.control);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->item, nullptr); // no setting stands behind it
        const auto* node = static_cast<const DescItemNode*>(ItemFindNode(ctx, member->symbolId));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(CondIsOptionExcluded(node, 0, ctx), 1); // the control is excluded: hidden
    }
    CtxRelease(ctx, kReleaseFree);
    ClosePrinter(printer);
}

// Played as a user: the pages show those controls hidden, beside the ones they offer.
TEST_F(SheetTest, ThePagesHideTheControlsNoSettingStandsBehind) {
    RunCancelledDocumentSheet("page 1005\ndump\npage 1003\ndump\npage 1006\ndump\n"
                              "page 1010\nclick 2157\ndump\ncancel\npage 1003\nclick 2090\ndump\n"
                              "cancel\ncancel\n");
    // The print mode "Toner saving" (2977) is no option the printer's print modes list: its
    // icon (2480) goes with it.
    for (const char* hidden :
         {"[2807] Button: ", "[2870] Button: ", "[3196] Button: ", "[2478] Button: ",
          "[2900] Button: ", "[3172] Button: ", "[2977] Button: ", "[2480] Static: ",
          "[3139] Button: ", "[3109] Button: ", "[2878] Button: "}) {
        const size_t at = output.find(hidden);
        ASSERT_NE(at, std::string::npos) << hidden << output;
        const std::string line = output.substr(at, output.find('\n', at) - at);
        EXPECT_NE(line.find(" hidden"), std::string::npos) << line;
    }
    EXPECT_NE(output.find("[2082] Button: "), std::string::npos) << output;
}

// A group box and the pictures that belong only to hidden controls are hidden with them, and
// what the template gives no room never shows; a group box with a control to show keeps its
// pictures. A button whose dialog would offer nothing (paper position) is greyed.
TEST_F(SheetTest, PicturesAndGroupBoxesOfHiddenControlsAreHiddenWithThem) {
    RunCancelledDocumentSheet("page 1010\ndump\nclick 2158\ndump\ncancel\n"
                              "page 1005\ndump\ncancel\n");
    const struct {
        const char* control;
        const char* state; // "hidden", "disabled" or nothing
    } rows[] = {
        {"[2915] Button: ", "disabled"}, // paper position: the dialog has no choice to offer
        {"[2153] Button: ", ""},         // rotation: its dialog turns the printed pages
        {"[3077] Static: ", "hidden"},   // custom size: the paper form's pictures have no room
        {"[3080] Static: ", "hidden"},
        {"[2676] Button: \"Orientation\"", ""}, // custom size: its radios shown
        {"[2677] Static: ", ""},
        {"[2678] Static: ", ""},
        {"[2818] Button: ", "disabled"}, // index tabs turn on tab stock only
    };
    for (const auto& row : rows) {
        const size_t at = output.find(row.control);
        ASSERT_NE(at, std::string::npos) << row.control << output;
        const std::string line = output.substr(at, output.find('\n', at) - at);
        for (const std::string state : {"hidden", "disabled"})
            EXPECT_EQ(line.find(" " + state) != std::string::npos, state == row.state) << line;
    }
}

// Turning the index tabs needs tab stock, as the settings interface asks, which the model's
// media list does not offer: the choice is greyed on plain paper and on labels alike.
TEST_F(SheetTest, TheIndexTabsTurnOnlyOnTabStock) {
    // Labels come from the bypass tray only, which the sheet says.
    RunCancelledDocumentSheet("page 1005\ndump\npage 1002\nselect 2064 Labels\n"
                              "expect box 10038 -> ok\npage 1005\ndump\ncancel\n");
    const std::string control = "[2818] Button: ";
    const size_t plain = output.find(control);
    ASSERT_NE(plain, std::string::npos) << output;
    const size_t labels = output.find(control, plain + 1);
    ASSERT_NE(labels, std::string::npos) << output;
    for (const size_t at : {plain, labels}) {
        const std::string line = output.substr(at, output.find('\n', at) - at);
        EXPECT_NE(line.find(" disabled"), std::string::npos) << line;
    }
}

// The tray names are the printer's: only its properties store them (an administrator's), so
// the tray-name dialog of the printing preferences shows them greyed, each with the padlock
// whose note says where they are changed.
TEST_F(SheetTest, OnlyThePrinterPropertiesOfferTheTrayNames) {
    auto line = [this](const std::string& start) {
        const size_t at = output.find(start);
        return at == std::string::npos ? output : output.substr(at, output.find('\n', at) - at);
    };
    RunCancelledDocumentSheet("page 1010\nclick 2156\ndump\npadlock 2193\nexpect box 12035 -> ok\n"
                              "cancel\ncancel\n");
    for (const char* control : {"[2193] Edit: ", "[2210] Button: "})
        EXPECT_NE(line(control).find(" disabled"), std::string::npos) << control << output;
    const AsAdministrator administrator;
    RunDeviceSheet("expect box 7004 -> ok\npage 4019\nclick 2992\ntype 2193 Letterhead\nok\nok\n");
    EXPECT_EQ(Data(u"Tray1"), std::vector<BYTE>({'L', 'e', 't', 't', 'e', 'r', 'h', 'e', 'a', 'd',
                                                 0, 0, 0, 0, 0, 0, 0}));
}

// A tray named on the printer's page shows in a plain user's printing preferences, in their
// tray-name dialog: both say what the names are, and promise no other place that shows them.
TEST_F(SheetTest, ATrayNamedOnThePrinterPageIsKeptForEveryUser) {
    const std::string caption = "Each name is kept with the printer for every user:\"\n";
    std::vector<BYTE> in = Devmode();
    {
        const AsAdministrator administrator;
        RunDeviceSheet("expect box 7004 -> ok\npage 1015\ntype 2193 Letterhead\ndump\nok\n");
    }
    EXPECT_NE(output.find(caption), std::string::npos) << output;
    std::vector<BYTE> out(1236);
    EXPECT_EQ(RunDocumentSheet("page 1010\nclick 2156\ndump\ncancel\ncancel\n",
                               reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(in.data())),
              IDCANCEL);
    EXPECT_NE(output.find("[2193] Edit: \"Letterhead\" disabled"), std::string::npos) << output;
    EXPECT_NE(output.find(caption), std::string::npos) << output;
}

} // namespace
