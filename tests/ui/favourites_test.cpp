// Favourite settings: the save dialog's check (a new name, an overwrite, a taken name, a full
// list), the maintenance dialog's moves and removal, its button states and the job fields.
#include "tests/ui/module_world.h"

#include "common/catalogue/key_ids.h"
#include "common/description/desc_image.h"
#include "common/settings/item_values.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/settings_file.h"
#include "common/storage/user_lists.h"
#include "common/storage/section_names.h"
#include "common/storage/settings_exchange.h"
#include "ui64/framework/preset_list.h"
#include "ui64/pages/controls_state.h"
#include "ui64/pages/pages.h"
#include "win/winini.h"

#include <tuple>

namespace {

// Fills the maintenance list box with `count` items and selects `selected`.
void FillMaintenanceList(HWND dialog, int count, int selected) {
    // The dialog may have listed its favourites already, so the box is emptied first. The texts
    // don't matter, only the number of rows and the position. LB_SETCURSEL sends no selection
    // message, so the dialog isn't told of the choice.
    HWND list = GetDlgItem(dialog, 2139);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// The tests share one numbering: the favourite at position n has the value 119 + n in rdmPresetNo,
// so 120 is the second one, and 118 means that no favourite is selected.
class FavouritesTest : public ModuleWorld {
  protected:
    // A list of favourites with these names (entry n's file "C:\favs\fav<n>.rst", comment
    // "c<n>").
    void MakeList(const std::vector<std::u16string>& names) {
        // The result is ignored because the folder may be left from an earlier call.
        CreateDirectoryW(u"C:\\favs", nullptr);
        // The file and section names are looked up here, so the helpers that write and read an
        // entry work only after a list has been made.
        ini = PathGetSettingsIni(ctx_);
        section = ListGetSection(ctx_);
        for (size_t n = 0; n < names.size(); ++n) {
            const std::u16string key = u"PresetList" + Number(n);
            Write(key, u"C:\\favs\\fav" + Number(n) + u".rst");
            Write(key + u"Name", names[n]);
            Write(key + u"Comment", u"c" + Number(n));
        }
        // The count says how many entries are valid. Only the list is written; the settings files
        // it names are not created here.
        Write(u"Count", Number(names.size()));
    }
    // Decimal digits are ASCII, so widening each byte gives the right UTF-16 text.
    static std::u16string Number(size_t n) {
        std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }
    void Write(const std::u16string& key, const std::u16string& value) {
        WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), ini.c_str());
    }
    std::u16string Read(const std::u16string& key) {
        WCHAR text[1025] = {};
        GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<none>", text, 1025, ini.c_str());
        return text;
    }
    // The files of the first two favourites saved with `key` at `first` and `second`; the key
    // is `now` afterwards.
    void SaveTwo(unsigned key, uint64_t first, uint64_t second, uint64_t now) {
        // Saving takes whatever the context holds at that moment, so the key is changed before
        // each file. The paths are those the list helper gives to entries 0 and 1.
        ItemSetValue(ctx_, key, first);
        ASSERT_TRUE(PresetSaveSettingsFile(nullptr, u"C:\\favs\\fav0.rst", 0, ctx_));
        ItemSetValue(ctx_, key, second);
        ASSERT_TRUE(PresetSaveSettingsFile(nullptr, u"C:\\favs\\fav1.rst", 0, ctx_));
        ItemSetValue(ctx_, key, now);
    }
    // A favourites list window holding the entries of the first two favourites.
    static HWND TwoEntryList() {
        // LBS_HASSTRINGS makes an owner-drawn list keep its texts, so an entry can be found by its
        // key when it is drawn. The width holds two cells of 108. The caller destroys the window.
        HWND window = CreateWindowExW(0, u"ListBox", u"", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0,
                                      216, 107, nullptr, nullptr, nullptr, nullptr);
        for (const char16_t* entry : {u"PresetList0", u"PresetList1"}) {
            const auto at = SendMessageW(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
            // The item data is the favourite's value, 119 for the first and 120 for the second,
            // and the text is the key of its entry, not its name.
            SendMessageW(window, LB_SETITEMDATA, static_cast<WPARAM>(at), 119 + at);
        }
        return window;
    }
    // Empty until a list is made.
    std::u16string ini, section;
};

TEST_F(FavouritesTest, TheSaveDialogChecksTheNameBeforeItCloses) {
    struct Case {
        const char* what;
        int count;       // entries in the list
        int64_t current; // rdmPresetNo when the dialog opens
        std::u16string name;
        std::vector<int> answers;
        uint16_t box; // the string of the box shown, 0 none
        bool closes;
        int64_t selected; // rdmPresetNo afterwards
    };
    // What a name means depends on the selected value. "Beta" with 118 asks before it overwrites
    // and then selects 121, which is 119 + 2; with 120, "Alpha", it is refused outright. A new
    // name leaves the value as it was.
    const Case cases[] = {
        {"a new name adds an entry", 3, 118, u"Gamma", {}, 0, true, 118},
        {"an existing name asks, no keeps the dialog", 3, 118, u"Beta", {IDNO}, 10032, false, 118},
        {"an existing name asks, yes overwrites it", 3, 118, u"Beta", {IDYES}, 10032, true, 121},
        {"the default entry's name is refused", 3, 118, u"Default", {}, 10024, false, 118},
        {"an empty name is refused", 3, 118, u"", {}, 10031, false, 118},
        {"a name of another entry", 3, 120, u"Beta", {}, 10052, false, 120},
        {"a new name keeps the selected entry", 3, 120, u"Renamed", {}, 0, true, 120},
        {"a full list takes no new name", 16, 118, u"Gamma", {}, 10049, false, 118},
    };
    for (const Case& c : cases) {
        Context();
        std::vector<std::u16string> names = {u"Default", u"Alpha", u"Beta"};
        // Fills the list up to the wanted count: for 16 entries, "Extra3" to "Extra15" join the
        // three names.
        for (int n = 3; n < c.count; ++n)
            names.push_back(u"Extra" + Number(static_cast<size_t>(n)));
        MakeList(names);
        ItemSetValue(ctx_, Key::rdmPresetNo, static_cast<uint64_t>(c.current));
        user.boxes.clear();
        user.answers.assign(c.answers.begin(), c.answers.end());
        bool stayed = false;
        user.steps.push_back([&](HWND dialog) {
            SetKeyText(Key::wdmPresetName, c.name);
            std::string error;
            EXPECT_TRUE(qorv::ui::Click(GetDlgItem(dialog, IDOK), &error)) << error;
        });
        // Runs only if the dialog is still open after OK was pressed, and closes it so the test
        // can go on. That makes it the proof that the name was refused.
        user.steps.push_back([&](HWND dialog) {
            stayed = true;
            EndDialog(dialog, IDCANCEL);
        });
        const INT_PTR result = OpenDialog(1032);
        // When the dialog closed on OK, the second step is still waiting. It refers to this
        // round's variables and would run in the next round's dialog.
        user.steps.clear();
        // The step above ends a refused dialog with IDCANCEL, so IDOK can only come from a name
        // that was accepted.
        EXPECT_EQ(result == IDOK, c.closes) << c.what;
        EXPECT_EQ(stayed, !c.closes) << c.what;
        if (c.box) {
            ASSERT_EQ(user.boxes.size(), 1u) << c.what;
            EXPECT_EQ(user.boxes[0].text, String(c.box)) << c.what;
            EXPECT_EQ(user.boxes[0].caption, printerName) << c.what;
            EXPECT_TRUE(user.boxes[0].type & MB_ICONWARNING) << c.what;
        } else {
            EXPECT_TRUE(user.boxes.empty()) << c.what;
        }
        if (c.closes) {
            EXPECT_EQ(static_cast<int64_t>(ItemGetOptionById(ctx_, Key::rdmPresetNo, nullptr)),
                      c.selected)
                << c.what;
        }
    }
}

TEST_F(FavouritesTest, MovingSwapsTwoEntriesAndEntryZeroStays) {
    Context();
    MakeList({u"Default", u"A", u"B", u"C"});
    // The entries' files exist: choosing an entry whose file is missing drops its link.
    for (size_t n = 0; n < 4; ++n)
        ASSERT_TRUE(PresetSaveSettingsFile(
            nullptr, (u"C:\\favs\\fav" + Number(n) + u".rst").c_str(), 0, ctx_));
    struct Step {
        int selected;
        unsigned button;
    };
    // Back from 2 swaps 1 and 2; next from 1 swaps them again; back from 1 and next from 0
    // would move entry 0 and do nothing.
    const Step steps[] = {{2, 2143}, {1, 2144}, {1, 2143}, {0, 2144}};
    std::vector<std::vector<std::u16string>> seen;
    for (const Step& s : steps)
        user.steps.push_back([&, s](HWND dialog) {
            // The dialog lists the four favourites itself.
            HWND list = GetDlgItem(dialog, 2139);
            SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(s.selected), 0);
            // The high word of the first parameter is 0, which is BN_CLICKED. The message is
            // handled before the call returns, so the list can be read at once.
            SendMessageW(dialog, WM_COMMAND, s.button,
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, static_cast<int>(s.button))));
            std::vector<std::u16string> row;
            for (int n = 0; n < 4; ++n)
                row.push_back(Read(u"PresetList" + Number(static_cast<size_t>(n)) + u"Name"));
            seen.push_back(row);
        });
    OpenDialog(1007);
    // The rows are read by index below, so all four steps must have run.
    ASSERT_EQ(seen.size(), 4u);
    using Names = std::vector<std::u16string>;
    EXPECT_EQ(seen[0], (Names{u"Default", u"B", u"A", u"C"}));
    EXPECT_EQ(seen[1], (Names{u"Default", u"A", u"B", u"C"}));
    // Moving entry 1 back or entry 0 on would put another favourite in the first place, so both
    // leave the order as the second step made it.
    EXPECT_EQ(seen[2], seen[1]);
    EXPECT_EQ(seen[3], seen[1]);
    // The file and the comment move with the name.
    EXPECT_EQ(Read(u"PresetList1"), u"C:\\favs\\fav1.rst");
    // After two swaps the entry has its first comment back; a swap that moved only the name would
    // leave them mismatched.
    EXPECT_EQ(Read(u"PresetList1Comment"), u"c1");
}

TEST_F(FavouritesTest, RemovingTheLastEntryKeepsItsValueEmpty) {
    Context();
    MakeList({u"Default", u"A", u"B"});
    // Deleting entry 1: it goes to the end by swaps, then the last one is removed.
    ModPresetSwapEntries(ctx_, nullptr, 1, 2);
    // Takes the position of the last entry, 2 in a list of three, which now holds "A".
    ModPresetRemoveLast(ctx_, nullptr, 2);
    EXPECT_EQ(Read(u"Count"), u"2");
    EXPECT_EQ(Read(u"PresetList1Name"), u"B");
    // "B" came from position 2 and brought its file along, so position 1 now names fav2.
    EXPECT_EQ(Read(u"PresetList1"), u"C:\\favs\\fav2.rst");
    EXPECT_EQ(Read(u"PresetList2"), u"");
    EXPECT_EQ(Read(u"PresetList2Name"), u"");
    EXPECT_EQ(Read(u"PresetList2Comment"), u"");
    // "A" is no longer found once its entry has left the list.
    EXPECT_EQ(ModPresetFindByName(ctx_, u"A", -1), -1);
    EXPECT_EQ(ModPresetFindByName(ctx_, u"B", 0), 1);
    EXPECT_EQ(ModPresetFindByName(ctx_, u"b", -1), -1); // names compare case-sensitively
}

// The maintenance dialog's Load button as a user plays it: the settings files picked in the
// open dialog (one, or several names at once, or one double-clicked in its file list) become the
// last entries, named as the files say (or after the file), and the last one's settings are the
// ones now chosen.
TEST_F(FavouritesTest, LoadTakesTheFilesPickedInTheOpenDialog) {
    struct Case {
        const char* what;
        std::u16string typed; // or the file double-clicked
        bool doubleClicked;
        std::vector<std::u16string> names; // the entries after the two the list had
        uint64_t copies;                   // of the settings now chosen
    };
    // The number of copies shows whose settings were loaded: 5 for trip and 3 for plain. With both
    // picked, 3 is expected because plain comes last.
    const Case cases[] = {
        {"one file", W("trip"), false, {W("Trip")}, 5},
        {"a file without a name is named after the file", W("plain.rst"), false, {W("plain")}, 3},
        {"several files", W("trip plain"), false, {W("Trip"), W("plain")}, 3},
        {"a file double-clicked", W("trip.rst"), true, {W("Trip")}, 5},
    };
    for (const Case& c : cases) {
        Context();
        MakeList({W("Default"), W("A")});
        WCHAR dir[MAX_PATH] = {};
        PathGetDataDir(dir, MAX_PATH, ctx_);
        const std::u16string folder = dir;
        // Writes the two files into the data folder. The name is taken from the preset name field
        // when saving, so plain, saved with an empty field, carries none.
        for (const auto& [file, name, copies] :
             {std::tuple{W("trip.rst"), W("Trip"), 5}, {W("plain.rst"), W(""), 3}}) {
            SetKeyText(Key::wdmPresetName, name);
            ItemSetValue(ctx_, Key::dmCopies, static_cast<uint64_t>(copies));
            ASSERT_TRUE(
                PresetSaveSettingsFile(nullptr, (folder + W("\\") + file).c_str(), 0, ctx_));
        }
        // Neither file holds 1, so a 5 or 3 read later can only come from loading.
        ItemSetValue(ctx_, Key::dmCopies, 1);
        // The open dialog starts in the folder it remembers.
        PageRememberFolder(ctx_, ItemFindGroup(ctx_, 4001), (folder + W("\\old.rst")).c_str());
        std::vector<std::u16string> names;
        std::vector<std::u16string> files;
        uint64_t copies = 0;
        // This step queues two more before it presses Load: the first answers the open dialog, the
        // second looks at the list afterwards. They must be queued first, because the click itself
        // brings up the open dialog.
        user.steps.push_back([&](HWND maintenance) {
            FillMaintenanceList(maintenance, 2, 1);
            user.steps.push_back([&](HWND open) {
                std::string error;
                if (c.doubleClicked) {
                    EXPECT_TRUE(
                        qorv::ui::SelectEntry(GetDlgItem(open, 1120), c.typed, &error, true))
                        << error;
                    // The double-click is itself the choice, so OK is not pressed.
                    return;
                }
                EXPECT_TRUE(qorv::ui::TypeText(GetDlgItem(open, 1152), c.typed, &error)) << error;
                EXPECT_TRUE(qorv::ui::Click(GetDlgItem(open, IDOK), &error)) << error;
            });
            user.steps.push_back([&](HWND) {
                // The list had two entries before, so the loaded ones start at position 2.
                for (int n = 2; n < ListGetPresetCount(ctx_); ++n) {
                    const std::u16string key = W("PresetList") + Number(static_cast<size_t>(n));
                    names.push_back(Read(key + W("Name")));
                    files.push_back(Read(key));
                }
                copies = ItemGetValue(ctx_, Key::dmCopies, nullptr);
            });
            std::string error;
            EXPECT_TRUE(qorv::ui::Click(GetDlgItem(maintenance, 2142), &error)) << error;
        });
        OpenDialog(1007);
        // A step left over would mean that one of the dialogs never came, and the checks below
        // would look at empty lists.
        EXPECT_TRUE(user.steps.empty()) << c.what;
        EXPECT_EQ(names, c.names) << c.what;
        for (size_t i = 0; i < files.size(); ++i) {
            // The name "Trip" comes from inside the file, whose own name is in small letters; for
            // plain the two are the same.
            const std::u16string base = names[i] == W("Trip") ? W("trip") : names[i];
            EXPECT_EQ(files[i], folder + W("\\") + base + W(".rst")) << c.what;
        }
        EXPECT_EQ(copies, c.copies) << c.what;
    }
}

TEST_F(FavouritesTest, MaintenanceButtonsFollowTheSelectionAndTheCount) {
    Context();
    MakeList({u"Default", u"A", u"B", u"C"});
    OptionGroup* page = ItemFindGroup(ctx_, 1007);
    ASSERT_NE(page, nullptr);
    struct Case {
        int16_t selected;
        bool back, next, remove, save; // greyed
    };
    // Moving back is greyed at 1 as well as at 0, since it would swap with entry 0, and moving on
    // is greyed at 0 and at the last entry. Entry 0 can't be removed but can be saved. With
    // nothing selected all four are greyed.
    const Case cases[] = {{0, true, true, true, false},
                          {1, true, false, false, false},
                          {2, false, false, false, false},
                          {3, false, true, false, false},
                          {-1, true, true, true, true}};
    for (const Case& c : cases) {
        // Goes through 16 bits first, so -1 is stored as 0xFFFF and not as a 64-bit number with
        // all bits set.
        ItemSetValue(ctx_, Key::IDC_MAINTENANCE_ICONLIST,
                     static_cast<uint64_t>(static_cast<uint16_t>(c.selected)));
        const struct {
            unsigned id;
            bool greyed;
        } buttons[] = {{2143, c.back}, {2144, c.next}, {2140, c.remove}, {2705, c.save}};
        for (const auto& b : buttons) {
            GroupMember* m = ItemFindMemberByControlId(ctx_, page, b.id);
            ASSERT_NE(m, nullptr);
            // The handled field starts at 0, so the 1 checked below must come from the handler.
            ModDisabledQuestion q{m, page, 0};
            EXPECT_EQ(ModPresetOnNotify(ctx_, 3, &q, nullptr), 1);
            EXPECT_EQ(q.handled, 1);
            // Either of the two state bits counts as greyed.
            EXPECT_EQ((m->state & 0xC) != 0, b.greyed) << c.selected << " " << b.id;
        }
    }
    GroupMember* other = ItemFindMemberByControlId(ctx_, page, 2141);
    ModDisabledQuestion q{other, page, 0};
    // The handler returns 0 for a button it has no rule for.
    EXPECT_EQ(ModPresetOnNotify(ctx_, 3, &q, nullptr), 0);
}

TEST_F(FavouritesTest, DeletingAsksAndMovesTheEntryOutAtTheEnd) {
    struct Case {
        const char* what;
        int selected;
        int answer; // to the delete question
        std::vector<std::u16string> names;
    };
    // After a removal the following entries move up, so taking out "B" at position 2 leaves "C"
    // there. Entry 0 stays even when the answer is OK.
    const Case cases[] = {
        {"cancelled, nothing leaves", 2, IDCANCEL, {u"Default", u"A", u"B", u"C"}},
        {"a middle entry, the position stays", 2, IDOK, {u"Default", u"A", u"C"}},
        {"the last entry, the new last one", 3, IDOK, {u"Default", u"A", u"B"}},
        {"entry 0 never leaves", 0, IDOK, {u"Default", u"A", u"B", u"C"}},
    };
    for (const Case& c : cases) {
        Context();
        MakeList({u"Default", u"A", u"B", u"C"});
        user.boxes.clear();
        user.steps.push_back([&](HWND dialog) {
            FillMaintenanceList(dialog, 4, c.selected);
            // The selected row and the selected value are kept in step: row 2 goes with 121.
            ItemSetOptionById(ctx_, Key::rdmPresetNo, static_cast<uint64_t>(c.selected + 119));
            user.answers = {c.answer};
            Press(dialog, 2140);
        });
        OpenDialog(1007);
        const std::u16string question = String(10016);
        // If the string were missing, the search below would compare against an empty text and
        // count the wrong boxes.
        ASSERT_FALSE(question.empty());
        // Only boxes with the delete question are counted, as others may appear too.
        int asked = 0;
        for (const auto& box : user.boxes)
            if (box.text == question) {
                ++asked;
                // The low four bits of the type hold the set of buttons.
                EXPECT_EQ(box.type & 0xF, static_cast<UINT>(MB_OKCANCEL)) << c.what;
            }
        // For entry 0 it is left open whether the question comes; only the unchanged list matters.
        if (c.selected > 0) {
            EXPECT_EQ(asked, 1) << c.what;
        }
        std::vector<std::u16string> names;
        const int count = ListGetPresetCount(ctx_);
        for (int n = 0; n < count; ++n)
            names.push_back(Read(u"PresetList" + Number(static_cast<size_t>(n)) + u"Name"));
        EXPECT_EQ(names, c.names) << c.what;
    }
}

TEST_F(FavouritesTest, TheIconListsMenuOpensTheMaintenanceOrTheChangeSheet) {
    // Answers a pop-up menu with a fixed choice and keeps what the menu offered, in addition to
    // playing the queued steps.
    class MenuUser : public StepUser {
      public:
        std::vector<qorv::ui::MenuSeen> menus;
        int choice = 0;
        int Menu(const qorv::ui::MenuSeen& menu) override {
            menus.push_back(menu);
            return choice;
        }
    };
    struct Case {
        const char* what;
        bool changeGreyed;
        int choice;
        uint16_t opened; // the dialog the choice opened, 0 none
    };
    // The last case still answers with the greyed command, so it shows that a disabled item opens
    // nothing even when it is named.
    const Case cases[] = {
        {"maintenance chosen", false, 20003, 1007},
        {"change chosen", false, 20002, 1003},
        {"change greyed: nothing to choose", true, 20002, 0},
    };
    for (const Case& c : cases) {
        Context();
        MakeList({u"Default", u"A"});
        MenuUser menuUser;
        menuUser.choice = c.choice;
        // Takes the place of the fixture's own user while the sheet is open. It is a local object,
        // so the fixture's user is put back before the checks that could leave the test.
        qorv::ui::SetUser(&menuUser);
        uint16_t opened = 0;
        menuUser.steps.push_back([&](HWND page) {
            GroupMember* change = ItemFindMemberByControlId(ctx_, ItemFindGroup(ctx_, 1001), 2003);
            ASSERT_NE(change, nullptr);
            // The menu item follows the state of the sheet's change button, which is set by hand
            // here; 0 also clears what the page had decided itself.
            change->state = static_cast<uint16_t>(c.changeGreyed ? 0x4 : 0);
            HWND list = GetDlgItem(page, 2001);
            ASSERT_NE(list, nullptr);
            SendMessageW(list, WM_RBUTTONDOWN, 0, MAKELONG(4, 5));
        });
        menuUser.steps.push_back([&](HWND modal) {
            // If the choice opened nothing, this step runs with the sheet itself as the current
            // page, and that is noted as 0.
            opened = static_cast<uint16_t>(ctx_->currentPage == 1001 ? 0 : ctx_->currentPage);
            EndDialog(modal, IDCANCEL);
        });
        OpenDialog(1001);
        qorv::ui::SetUser(&user);
        ASSERT_EQ(menuUser.menus.size(), 1u) << c.what;
        const auto& items = menuUser.menus[0].items;
        ASSERT_EQ(items.size(), 2u) << c.what;
        EXPECT_EQ(items[0].id, 20003u);
        EXPECT_TRUE(items[0].enabled) << c.what;
        EXPECT_EQ(items[1].id, 20002u);
        EXPECT_EQ(items[1].enabled, !c.changeGreyed) << c.what;
        EXPECT_EQ(opened, c.opened) << c.what;
    }
}

TEST_F(FavouritesTest, RefreshAddsTheDriversDefaultFiles) {
    Context();
    MakeList({u"Default"});
    // Takes the file away from the only entry, which is what lets the refresh drop it.
    Write(u"PresetList0", u"");
    const std::u16string region = SetFileGetRegionSection(ctx_);
    WCHAR dir[MAX_PATH] = {};
    PathGetDataDir(dir, MAX_PATH, ctx_);
    // The driver folder's path already ends with its separator, unlike the data folder's, where
    // one is added.
    const std::u16string rsd = std::u16string(PathGetDriverDir(ctx_)) + u"fine.rsd";
    {
        // The rights last only for this block. The refresh itself must work without them.
        const AsAdministrator administrator; // the driver folder is the administrators'
        WritePrivateProfileStringW(region.c_str(), u"setname", u"Fine", rsd.c_str());
        WritePrivateProfileStringW(region.c_str(), u"setcomment", u"Fine lines", rsd.c_str());
    }
    const std::u16string listFile = std::u16string(dir) + u"\\defaults.ini";
    // The first default file is the standard entry the list starts with; the others are added.
    WritePrivateProfileStringW(region.c_str(), u"NumDeficonfiles", u"2", listFile.c_str());
    WritePrivateProfileStringW(region.c_str(), u"Deficonfiles1", u"std.rsd", listFile.c_str());
    WritePrivateProfileStringW(region.c_str(), u"Deficonfiles2", u"fine.rsd", listFile.c_str());
    // The printer's section leads to the list of default files, so the refresh finds them through
    // this value.
    WritePrivateProfileStringW(SetFileGetPrinterSection(ctx_), u"DefaultRst", listFile.c_str(),
                               ini.c_str());
    user.steps.push_back([&](HWND dialog) {
        FillMaintenanceList(dialog, 1, 0);
        user.answers = {IDOK}; // the entry without a file may leave the list
        Press(dialog, 2141);
    });
    OpenDialog(1007);
    // Opened on its own, the dialog leaves the device options it kept to no maintenance button.
    GlobalFree(UiPages(ctx_)->presetSnapshot);
    UiPages(ctx_)->presetSnapshot = nullptr;
    // One entry left and one came, so the count is 1 again, and "Fine" stands at position 0 where
    // the entry without a file was.
    ASSERT_EQ(ListGetPresetCount(ctx_), 1);
    EXPECT_EQ(Read(u"PresetList0Name"), u"Fine");
    EXPECT_EQ(Read(u"PresetList0Comment"), u"Fine lines");
}

TEST_F(FavouritesTest, TheRegistrationSheetStoresTheFavouriteBeforeItCloses) {
    struct Case {
        const char* what;
        WORD command;
        int64_t selected; // rdmPresetNo when the command comes
        std::u16string name;
        std::vector<int> answers;
        uint16_t box; // the string of the box shown, 0 none
        bool stored;  // and the sheet closes
        int64_t selectedAfter;
        int count;
    };
    // Values are 119 plus the position. Overwriting under "Beta" after a yes moves the selection
    // from 120 to 121, and a new favourite goes to position 3, so its value is 122 and the count
    // grows to 4.
    const Case cases[] = {
        {"overwrite with an empty name", kCmdOverwrite, 120, u"", {}, 10031, false, 120, 3},
        {"overwrite the selected entry", kCmdOverwrite, 120, u"Renamed", {}, 0, true, 120, 3},
        {"overwrite the default entry", kCmdOverwrite, 120, u"Default", {}, 10024, false, 120, 3},
        {"another entry's name, no", kCmdOverwrite, 120, u"Beta", {IDNO}, 10032, false, 120, 3},
        {"another entry's name, yes", kCmdOverwrite, 120, u"Beta", {IDYES}, 10032, true, 121, 3},
        {"register a new favourite", kCmdRegister, 120, u"Gamma", {}, 0, true, 122, 4},
    };
    for (const Case& c : cases) {
        Context();
        MakeList({u"Default", u"Alpha", u"Beta"});
        // The entries' files lie in the printer's settings folder, where the driver writes.
        WCHAR dir[MAX_PATH] = {};
        PathGetDataDir(dir, MAX_PATH, ctx_);
        // Replaces the paths from the list helper; entry 0 keeps its own because no case stores
        // into it.
        Write(u"PresetList1", std::u16string(dir) + u"\\fav1.rst");
        Write(u"PresetList2", std::u16string(dir) + u"\\fav2.rst");
        user.boxes.clear();
        user.answers.assign(c.answers.begin(), c.answers.end());
        int64_t selectedAfter = -1;
        DWORD change = 0;
        user.steps.push_back([&](HWND page) {
            ItemSetOptionById(ctx_, Key::rdmPresetNo, static_cast<uint64_t>(c.selected));
            SetKeyText(Key::wdmPresetName, c.name);
            // Raised so that storing has something to clear: the flag read at the end tells a
            // stored favourite from a refused one.
            ItemRaiseChangeFlags(ctx_, 0x800000);
            // Posted and not sent, so this step has returned before the sheet handles the command
            // and brings up a box or another dialog.
            PostMessageW(page, WM_COMMAND, c.command, 0);
        });
        if (c.command == kCmdRegister)
            user.steps.push_back([&](HWND save) {
                SetKeyText(Key::wdmPresetName, c.name);
                std::string error;
                EXPECT_TRUE(qorv::ui::Click(GetDlgItem(save, IDOK), &error)) << error;
            });
        user.steps.push_back([&](HWND page) {
            // The selection and the flags are read while the sheet's context is still as the
            // command left it, before the cancel.
            selectedAfter =
                static_cast<int64_t>(ItemGetOptionById(ctx_, Key::rdmPresetNo, nullptr));
            change = ItemGetChangeFlags(ctx_);
            EndDialog(page, IDCANCEL);
        });
        OpenDialog(1003);
        user.steps.clear();
        if (c.box) {
            ASSERT_FALSE(user.boxes.empty()) << c.what;
            EXPECT_EQ(user.boxes[0].text, String(c.box)) << c.what;
        } else {
            EXPECT_TRUE(user.boxes.empty()) << c.what;
        }
        EXPECT_EQ((change & 0x800000) == 0, c.stored) << c.what;
        EXPECT_EQ(selectedAfter, c.selectedAfter) << c.what;
        EXPECT_EQ(ListGetPresetCount(ctx_), c.count) << c.what;
        // Turns the selected value back into the position of its entry.
        const std::u16string entry =
            u"PresetList" + Number(static_cast<size_t>(c.selectedAfter - kPresetFirstValue));
        if (c.stored) {
            EXPECT_EQ(Read(entry + u"Name"), c.name) << c.what;
            // The entry's settings file is written.
            const std::u16string file = Read(entry);
            // A name in the list is not enough: the entry must point at a file that exists.
            EXPECT_EQ(GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES, true)
                << c.what << " " << std::string(file.begin(), file.end());
        }
    }
}

TEST_F(FavouritesTest, JobFieldsTakeTheSelectedEntryCutToTheirSizes) {
    Context();
    // Both are longer than their fields, 40 against 36 and 600 against 512, so the cut is really
    // tested.
    const std::u16string longName(40, u'n'), longComment(600, u'c');
    MakeList({u"Default", longName});
    Write(u"PresetList1Comment", longComment);
    ItemSetValue(ctx_, Key::rdmPresetNo, 120);
    ModPresetCopyToJobFields(ctx_);
    EXPECT_EQ(KeyText(Key::wdmPresetName), longName.substr(0, 36));
    EXPECT_EQ(KeyText(Key::wdmPresetComment), longComment.substr(0, 512));
    // With no favourite selected the fields must be emptied; they would otherwise still show the
    // texts of the one before.
    ItemSetValue(ctx_, Key::rdmPresetNo, 118);
    ModPresetCopyToJobFields(ctx_);
    EXPECT_EQ(KeyText(Key::wdmPresetName), u"");
    EXPECT_EQ(KeyText(Key::wdmPresetComment), u"");
}

// Each entry of the favourites list shows its favourite's name in a band along its bottom;
// drawing loads the favourite and puts the settings back.
TEST_F(FavouritesTest, EntriesShowTheirNamesAndLeaveTheSettingsAlone) {
    Context();
    MakeList({u"Default", u"Holiday"});
    // The files hold 1 and 9 copies and the context 3. As the three differ, settings left behind
    // by drawing either entry would show.
    SaveTwo(Key::dmCopies, 1, 9, 3);
    OptionGroup* page = ItemFindGroup(ctx_, 1001);
    GroupMember* list = ItemFindMemberByControlId(ctx_, page, 2001);
    ASSERT_NE(list, nullptr);
    HWND window = TwoEntryList();
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    const struct {
        UINT item;
        UINT state;
        const char16_t* name;
        COLORREF back, text;
    } cases[] = {
        {1, ODS_SELECTED, u"Holiday", GetSysColor(COLOR_HIGHLIGHT),
         GetSysColor(COLOR_HIGHLIGHTTEXT)},
        {0, 0, u"Default", RGB(255, 255, 255), RGB(0, 0, 0)},
    };
    for (const auto& c : cases) {
        DRAWITEMSTRUCT di{};
        di.CtlType = ODT_LISTBOX;
        di.CtlID = 2001;
        di.itemID = c.item;
        di.itemAction = ODA_DRAWENTIRE;
        di.itemState = c.state;
        di.hwndItem = window;
        di.hDC = dc;
        // The cells lie side by side: entry 0 covers 0 to 108 and entry 1 covers 108 to 216, so a
        // name drawn at a fixed place would fall outside the second cell.
        di.rcItem =
            RECT{static_cast<LONG>(108 * c.item), 0, static_cast<LONG>(108 * c.item + 108), 107};
        di.itemData = 119 + c.item;
        // Empties the log so that it holds only what this entry draws.
        qorv::ui::ClearPaintLog();
        EXPECT_EQ(
            PageControlMessage(ctx_, page, list, WM_DRAWITEM, 2001, reinterpret_cast<LPARAM>(&di)),
            1);
        EXPECT_EQ(ItemGetValue(ctx_, Key::dmCopies, nullptr), 3u) << c.item;
        bool band = false, name = false;
        for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog()) {
            // The fill must reach the bottom of the cell and start below 60 of its 107 rows, so a
            // background filling the whole cell doesn't pass for the band.
            if (op.kind == qorv::ui::PaintOp::Fill && op.color == c.back && op.rect.bottom == 107 &&
                op.rect.top > 60 && op.rect.left == di.rcItem.left)
                band = true;
            if (op.kind == qorv::ui::PaintOp::Text && op.text == c.name) {
                name = true;
                EXPECT_EQ(op.color, c.text) << c.item;
                EXPECT_GE(op.rect.left, di.rcItem.left) << c.item;
                EXPECT_LE(op.rect.right, di.rcItem.right) << c.item;
            }
        }
        EXPECT_TRUE(band) << c.item;
        EXPECT_TRUE(name) << c.item;
    }
    ReleaseDC(window, dc);
    DestroyWindow(window);
    // Drawing loads the favourites' files, and a message box in the middle of painting would be a
    // failure.
    EXPECT_TRUE(qorv::msgbox::Log().empty());
}

// An entry shows its favourite's paper picture (the list's buddy) above the name, with the stamp
// that favourite prints drawn into it; the settings are put back afterwards.
TEST_F(FavouritesTest, AnEntryShowsItsFavouritesPaperPictureWithItsStamp) {
    Context();
    PageInitContext(ctx_, nullptr);
    MakeList({u"Plain", u"Stamped"});
    // The paper picture offers one portrait paper (the model descriptions bind no picture).
    DescOptionNode paper{nullptr, 6001, nullptr};
    DescItemNode node{};
    node.valueData = &paper;
    node.uiType = 1;
    GroupMember* preview = ItemFindMemberByControlId(ctx_, ItemFindGroup(ctx_, 1002), 2039);
    ASSERT_NE(preview, nullptr);
    // The page now points at a local node, so the pointer is cleared at the end, before the node
    // goes out of scope.
    preview->node = &node;
    // The text, kind and size are set in the context first, because saving the stamp takes them
    // from there. The text "TOP" is what the paint log is searched for.
    SetKeyText(Key::wdmWmChar, u"TOP");
    ItemSetValue(ctx_, Key::rdmWmKind, 1);
    ItemSetValue(ctx_, Key::wdmWmFontPoint, 72);
    ASSERT_EQ(ListSaveStamp(ctx_, 0), 1); // the printer's one stamp
    ItemSetValue(ctx_, Key::rdmWmID, 0);
    // Only the second favourite prints with the stamp, and the context itself has it switched off.
    SaveTwo(Key::rdmFuncSelectWaterMark, 0, 1, 0);
    OptionGroup* page = ItemFindGroup(ctx_, 1001);
    GroupMember* list = ItemFindMemberByControlId(ctx_, page, 2001);
    ASSERT_NE(list, nullptr);
    // The list finds the paper picture through this link, the same control that was given its
    // paper above.
    EXPECT_EQ(list->buddyId, 2039);
    HWND window = TwoEntryList();
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    for (UINT item : {0u, 1u}) {
        DRAWITEMSTRUCT di{};
        di.CtlType = ODT_LISTBOX;
        di.CtlID = 2001;
        di.itemID = item;
        di.itemAction = ODA_DRAWENTIRE;
        di.hwndItem = window;
        di.hDC = dc;
        di.rcItem = RECT{0, 0, 108, 107};
        di.itemData = 119 + item;
        qorv::ui::ClearPaintLog();
        EXPECT_EQ(
            PageControlMessage(ctx_, page, list, WM_DRAWITEM, 2001, reinterpret_cast<LPARAM>(&di)),
            1);
        bool stamp = false;
        for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog())
            stamp = stamp || (op.kind == qorv::ui::PaintOp::Text && op.text == u"TOP");
        // The first entry must not show it: a stamp there would come from the other favourite or
        // from the printer's list and not from its own settings.
        EXPECT_EQ(stamp, item == 1) << item;
        // Loading the second favourite switches the stamp on, so a 1 here would mean that its
        // settings were not put back.
        EXPECT_EQ(ItemGetValue(ctx_, Key::rdmFuncSelectWaterMark, nullptr), 0u) << item;
    }
    ReleaseDC(window, dc);
    DestroyWindow(window);
    preview->node = nullptr;
}

// A favourite chosen in the favourites list is the one the other pages and the job fields take,
// the tenth as well as the second.
TEST_F(FavouritesTest, AFavouriteChosenInTheListIsTheSelectedOne) {
    Context();
    std::vector<std::u16string> names;
    // Ten entries give the last one a position of 9 and a value of 128.
    for (int n = 0; n < 10; ++n)
        names.push_back(u"Fav" + Number(static_cast<size_t>(n)));
    MakeList(names);
    OptionGroup* page = ItemFindGroup(ctx_, 1001);
    GroupMember* list = ItemFindMemberByControlId(ctx_, page, 2001);
    ASSERT_NE(list, nullptr);
    // No dialog is open, so the control gets its item and its window by hand.
    list->item = ItemFind(ctx_, Key::rdmPresetNo);
    list->window = CreateWindowExW(0, u"ListBox", u"", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0,
                                   216, 107, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(list->window, nullptr);
    for (size_t n = 0; n < names.size(); ++n) {
        const std::u16string entry = u"PresetList" + Number(n);
        // Every entry needs its file, since choosing one whose file is missing drops the link.
        ASSERT_TRUE(PresetSaveSettingsFile(
            nullptr, (u"C:\\favs\\fav" + Number(n) + u".rst").c_str(), 0, ctx_));
        const auto at =
            SendMessageW(list->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
        SendMessageW(list->window, LB_SETITEMDATA, static_cast<WPARAM>(at), 119 + at);
    }
    for (int n : {1, 9}) {
        SendMessageW(list->window, LB_SETCURSEL, static_cast<WPARAM>(n), 0);
        // Setting the selection sends no message, so the notice is passed on by hand: the
        // control's id in the low word, the selection change in the high one.
        EXPECT_EQ(CtlFavouriteListCommand(ctx_, page, list, MAKELONG(2001, LBN_SELCHANGE), 0), 1);
        // Row 1 must give 120 and row 9 must give 128.
        EXPECT_EQ(ItemGetOptionById(ctx_, Key::rdmPresetNo, nullptr), 119u + n);
        ModPresetCopyToJobFields(ctx_);
        EXPECT_EQ(KeyText(Key::wdmPresetName), names[static_cast<size_t>(n)]) << n;
    }
    DestroyWindow(list->window);
    // The member outlives the window, so the handle is cleared and nothing uses the destroyed one.
    list->window = nullptr;
}

} // namespace
