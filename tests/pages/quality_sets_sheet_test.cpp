// The user's own quality sets as a user meets them: the colour balance made for each kind of
// object, kept in the quality set's file when the set's dialog is confirmed and shown again by
// the next sheet over what OK wrote; the sets a new printer lists, named and saved from their
// dialog and listed again by the next session.
#include "tests/pages/sheet_world.h"

#include <string>
#include <vector>

namespace {

constexpr size_t kBrightness = 568; // rdmBrightness in the device mode: the whole page's

// The colour balance page of the user's first quality set.
const char kToBalance[] = "page 1006\ncheck 2133 on\nclick 2136\npage 1038\n";

// The balance of one kind of object, set on the colour balance page with adjustment made for
// each kind of object: the object's radio button, a slider moved one step, its field and the
// value the settings INI keeps under the object's own key.
struct ObjectCase {
    int object; // radio button: 2635 text, 2636 graphics, 2637 photo
    int bar, field;
    const char* step; // left or right
    const char16_t* key;
    const char* stored;
};

const ObjectCase kObjectCases[] = {
    {2635, 2264, 2263, "right", u"wdmBrightnessText", "1"},
    {2636, 2273, 2272, "left", u"wdmColorBalanceRLine", "-1"},
    {2637, 2267, 2266, "right", u"wdmContrastImage", "1"},
    {2636, 2277, 2276, "right", u"wdmColorBalanceBLine", "1"},
    {2635, 2270, 2269, "left", u"wdmSaturationText", "-1"},
};

TEST_F(SheetTest, TheBalanceOfEachKindOfObjectIsStoredAndShownAgain) {
    for (const ObjectCase& c : kObjectCases) {
        std::vector<BYTE> in = Devmode();
        std::vector<BYTE> out(1236);
        const std::string object = std::to_string(c.object);
        const std::string set = std::string(kToBalance) + "click 2634\nclick " + object +
                                "\nscroll " + std::to_string(c.bar) + " " + c.step +
                                "\nok\nok\nok\n";
        ASSERT_EQ(RunDocumentSheet(set, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDOK)
            << set << output;
        // The file of the user's first quality set, as the printer's list names it.
        const std::u16string file = qorv::MachineUtf16(SettingsValue(u"QualityList0"));
        ASSERT_FALSE(file.empty());
        WCHAR stored[16] = {};
        GetPrivateProfileStringW(printerName.c_str(), c.key, u"", stored, 16, file.c_str());
        EXPECT_EQ(qorv::MachineUtf8(stored), c.stored) << set;
        EXPECT_EQ(out[kBrightness], 0) << set << "the whole page's brightness stays";

        // A new sheet over what OK wrote shows the object's value again, and the whole page's
        // value once the adjustment is made for the whole page.
        std::vector<BYTE> again(1236);
        const std::string shown = std::string(kToBalance) + "assert 2634 checked\nassert " +
                                  object + " checked\nassert " + std::to_string(c.field) + " " +
                                  c.stored + "\nclick 2633\nassert " + std::to_string(c.field) +
                                  " 0\ncancel\ncancel\n";
        EXPECT_EQ(RunDocumentSheet(shown, reinterpret_cast<DEVMODEW*>(again.data()),
                                   reinterpret_cast<DEVMODEW*>(out.data())),
                  IDCANCEL)
            << shown << output;
    }
}

// A new printer lists eight sets of the user's own settings. One named and saved from its
// dialog keeps its name and its settings in the next session; a cancelled dialog keeps none of
// them.
// The quality page's list shows each set with the picture of its place beside its name: greyed
// (6152 + place) while the user's own settings are off, in colour (6137 + place) once they are on.
TEST_F(SheetTest, TheListOfQualitySetsShowsEachSetsPicture) {
    const struct {
        const char* steps;
        const char* shown;  // icon drawn
        const char* absent; // icon never drawn
    } cases[] = {
        {"page 1006\n", "6152", "6137"},
        {"page 1006\ncheck 2133 on\nkey 2134 down\n", "6138", nullptr},
    };
    for (const auto& c : cases) {
        qorv::ui::ClearPaintLog();
        RunCancelledDocumentSheet(std::string(c.steps) + "cancel\n");
        std::string icons = "|";
        for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog())
            if (op.kind == qorv::ui::PaintOp::Icon)
                icons += qorv::MachineUtf8(op.text) + "|";
        EXPECT_NE(icons.find("|" + std::string(c.shown) + "|"), std::string::npos)
            << c.steps << icons;
        if (c.absent) {
            EXPECT_EQ(icons.find("|" + std::string(c.absent) + "|"), std::string::npos)
                << c.steps << icons;
        }
    }
}

TEST_F(SheetTest, AQualitySetSavedFromItsDialogIsListedInTheNextSession) {
    const struct {
        int position;      // in the list of sets
        const char* close; // the set's dialog
        std::string listed;
    } cases[] = {
        {0, "ok", "Photos"},
        {2, "ok", "Drawings"},
        {7, "ok", "Last one"},
        {1, "cancel", "My settings 2"},
    };
    for (const auto& c : cases) {
        const std::string key = qorv::MachineUtf8(u"QualityList") + std::to_string(c.position);
        std::string set = "page 1006\ncheck 2133 on\n";
        for (int n = 0; n < c.position; ++n)
            set += "key 2134 down\n";
        set += "click 2136\ntype 2281 " + (c.close == std::string("ok") ? c.listed : "Dropped") +
               "\npage 1038\nscroll 2264 right\n" + c.close +
               (c.close == std::string("ok") ? "\nok\nok\n" : "\nok\n");
        std::vector<BYTE> in = Devmode();
        std::vector<BYTE> out(1236);
        ASSERT_EQ(RunDocumentSheet(set, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDOK)
            << set << output;
        EXPECT_EQ(SettingsValue(qorv::MachineUtf16(key + "Name")), c.listed) << set;

        // The next session lists the set by its name, and its dialog shows what was saved.
        const std::string brightness = c.close == std::string("ok") ? "1" : "0";
        const std::string shown = "page 1006\nassert 2134 " + c.listed +
                                  "\nclick 2136\nassert 2281 " + c.listed +
                                  "\npage 1038\nassert 2263 " + brightness + "\ncancel\ncancel\n";
        std::vector<BYTE> again(1236);
        EXPECT_EQ(RunDocumentSheet(shown, reinterpret_cast<DEVMODEW*>(again.data()),
                                   reinterpret_cast<DEVMODEW*>(out.data())),
                  IDCANCEL)
            << shown << output;
    }
}

// The quality sheet's OK asks where the edited set goes: the save dialog shows the set's name
// and proposes the set's own place, and the set is stored at the place chosen there, which the
// quality page's list then shows; the set edited keeps its own settings when it is saved
// elsewhere. Cancelling the save dialog leaves the sheet open and stores nothing.
TEST_F(SheetTest, TheSaveDialogStoresTheQualitySetAtTheChosenPlace) {
    const struct {
        int edited; // position in the list of the set edited
        int moves;  // arrow presses in the save dialog's list of places
        int stored; // the place it is stored at
        bool saved; // the save dialog confirmed
    } cases[] = {
        {0, 0, 0, true},  {0, 3, 3, true},
        {2, 5, 7, true},  {5, 9, 7, true}, // the last place stops the arrow
        {1, 2, 3, false},
    };
    for (const auto& c : cases) {
        std::string set = "page 1006\ncheck 2133 on\n";
        for (int n = 0; n < c.edited; ++n)
            set += "key 2134 down\n";
        set += "click 2136\ntype 2281 Posters\npage 1038\nscroll 2264 right\nok\n"
               "assert 2455 Posters\nassert 2457 Place " +
               std::to_string(c.edited + 1) + "\n";
        for (int n = 0; n < c.moves; ++n)
            set += "key 2457 right\n";
        set += "assert 2457 Place " + std::to_string(c.stored + 1) + "\n";
        set += c.saved ? "ok\n" : "cancel\ncancel\n";
        std::vector<BYTE> out;
        ASSERT_EQ(PlayDocumentSheet(set + "ok\n", &out), IDOK) << set << output;
        const auto name = [this](int n) {
            return SettingsValue(qorv::MachineUtf16("QualityList" + std::to_string(n) + "Name"));
        };
        const std::string mine = "My settings " + std::to_string(c.stored + 1);
        EXPECT_EQ(name(c.stored), c.saved ? "Posters" : mine) << set;
        if (c.stored != c.edited) {
            EXPECT_EQ(name(c.edited), "My settings " + std::to_string(c.edited + 1)) << set;
        }
        EXPECT_EQ(out[588], 32 + (c.saved ? c.stored : c.edited)) << set << "the set chosen";

        // The next session lists the set at its place, and its sheet shows what was saved;
        // the set edited, saved elsewhere, has kept its own settings.
        std::string shown = "page 1006\nkey 2134 home\n";
        for (int n = 0; n < c.stored; ++n)
            shown += "key 2134 down\n";
        shown += "assert 2134 " + (c.saved ? std::string("Posters") : mine) +
                 "\nclick 2136\npage 1038\nassert 2263 " + (c.saved ? "1" : "0") + "\ncancel\n";
        if (c.stored != c.edited) {
            shown += "key 2134 home\n";
            for (int n = 0; n < c.edited; ++n)
                shown += "key 2134 down\n";
            shown += "click 2136\npage 1038\nassert 2263 0\ncancel\n";
        }
        std::vector<BYTE> again(1236);
        EXPECT_EQ(RunDocumentSheet(shown + "cancel\n", reinterpret_cast<DEVMODEW*>(again.data()),
                                   reinterpret_cast<DEVMODEW*>(out.data())),
                  IDCANCEL)
            << shown << output;
    }
}

} // namespace
