// The settings tree of the address book: each page by its title, each of its settings by the
// name and value the page shows them with, in plain text.
#include "tests/ui/module_world.h"
#include "tests/support/paths.h"

#include "ui64/pages/pages.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/option_names.h"
#include "common/catalogue/key_ids.h"
#include "common/description/desc_image.h"
#include "common/catalogue/group_table.h"
#include "common/rules/cond_eval.h"
#include "common/settings/item_values.h"
#include "common/storage/user_lists.h"
#include "ui64/framework/core_builds.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

class SettingsTreeTest : public ModuleWorld {
  protected:
    void SetUp() override {
        ModuleWorld::SetUp();
        ASSERT_TRUE(Context());
        tree_ = CreateWindowExW(0, u"SysTreeView32", u"", 0, 0, 0, 200, 200, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_TRUE(tree_);
    }
    void TearDown() override {
        DestroyWindow(tree_);
        ModuleWorld::TearDown();
    }
    std::u16string Text(HTREEITEM item) const {
        WCHAR text[256] = {};
        TVITEMW got{TVIF_TEXT, item, 0, 0, text, 256, 0, 0, 0, 0};
        SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&got));
        return text;
    }
    HTREEITEM Next(HTREEITEM item, WPARAM how) const {
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree_, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
    }
    // Each page's title with the rows under it.
    std::map<std::u16string, std::vector<std::u16string>> Shown() {
        GroupMember member{};
        member.window = tree_;
        CtlSettingsTreeInit(ctx_, nullptr, &member);
        std::map<std::u16string, std::vector<std::u16string>> pages;
        for (HTREEITEM page = Next(nullptr, TVGN_ROOT); page; page = Next(page, TVGN_NEXT)) {
            auto& rows = pages[Text(page)];
            for (HTREEITEM row = Next(page, TVGN_CHILD); row; row = Next(row, TVGN_NEXT))
                rows.push_back(Text(row));
        }
        return pages;
    }
    // The printer of `model`: the test printer for the QK7700, a printer of its own for the
    // QK7600; its context prepared as a sheet prepares it.
    void UseModel(const std::string& model) {
        if (model == "QK7600") {
            std::string error;
            ASSERT_TRUE(qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                                  "QK7600", u"Mono", &error))
                << error;
            Drop();
            ClosePrinter(printer_);
            printer_ = OpenPrinterAsAdministrator(u"Mono");
            ASSERT_NE(printer_, nullptr);
        }
        ASSERT_TRUE(Context());
        PageInitContext(ctx_, nullptr);
    }
    void SetText(unsigned key, const std::u16string& text) {
        ASSERT_NE(ItemSetString(ctx_, ItemFind(ctx_, key), text.c_str()), nullptr) << key;
    }
    HWND tree_ = nullptr;
};

// The names of the settings the pages show in number fields.
const std::u16string kNumberRows[] = {
    u"Copies", u"Zoom (%)", u"Height (%)", u"Width (%)", u"Length (%)", u"Size (%)",
    u"Size (pt)", u"Angle (°)", u"Spacing", u"Density", u"Density (%)", u"Text", u"Lines",
    u"Photos", u"Brightness", u"Contrast", u"Saturation", u"Red", u"Green", u"Blue",
    u"Entry number", u"Pages between sheets", u"Driver",
    u"The most the printer's disk may hold for stored jobs (MB)"};

bool Lists(const std::vector<std::u16string>& rows, const std::u16string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

TEST_F(SettingsTreeTest, NamesEachSettingAndItsValueAsThePageShowsThem) {
    // The printer as set up, with its stamps; the first of them in the stamp dialog.
    ASSERT_EQ(InitialisePrinter(), 1);
    ASSERT_TRUE(Context());
    ListLoadStamp(ctx_, 0);
    ItemSetValue(ctx_, Key::dmCopies, 3);
    auto pages = Shown();
    ASSERT_TRUE(pages.count(u"Basic")) << pages.size();
    const auto& basic = pages[u"Basic"];
    // A number without a unit, a choice by its name, a check box On or Off, a radio button's
    // setting by its group's caption.
    for (const std::u16string row :
         {u"Copies: 3", u"Paper size: A4", u"Orientation: Portrait", u"Print type: Normal print"})
        EXPECT_TRUE(Lists(basic, row)) << std::string(row.begin(), row.end());
    ASSERT_TRUE(pages.count(u"Finishing"));
    EXPECT_TRUE(Lists(pages[u"Finishing"], u"Collate copies: Off"));
    // Nothing a user cannot read: no internal names, no characters the page's font lacks, no
    // value shown as the number standing for it.
    for (const auto& [title, rows] : pages) {
        EXPECT_FALSE(rows.empty()) << "a page with nothing to list is left out";
        for (const std::u16string& row : rows) {
            const std::string plain(row.begin(), row.end());
            for (const std::u16string internal : {u"KMD_", u"PresetList", u"QualityList"})
                EXPECT_EQ(row.find(internal), std::u16string::npos) << plain;
            EXPECT_EQ(row.find(u"not string-ID"), std::u16string::npos) << plain;
            for (char16_t c : row)
                EXPECT_LT(c, 0x100) << plain;
            EXPECT_NE(row.find(u": "), std::u16string::npos) << plain;
        }
    }
}

// A font by the face its dialog's list shows: its own name when the machine has it, else the
// installed face the list shows in its place (the stored name stays, for the printer), never
// its place in the list.
TEST_F(SettingsTreeTest, NamesAFontAsItsListShowsIt) {
    ASSERT_EQ(InitialisePrinter(), 1);
    ASSERT_TRUE(Context());
    ListLoadStamp(ctx_, 0);
    const struct {
        uint16_t dialog;
        int list;
        unsigned key;
        const char16_t* page;
        std::u16string stored;
    } cases[] = {
        {1024, 2647, Key::rdmHFFontName, u"Margins and Marks", u"No Such Face"},
        {1024, 2647, Key::rdmHFFontName, u"Margins and Marks", u"DejaVu Sans"},
        {4017, 2948, Key::rdmCopyProtectFontName, u"Copy Protection", u"No Such Face"},
        {4017, 2948, Key::rdmCopyProtectFontName, u"Copy Protection", u"DejaVu Serif"},
        {1022, 2314, Key::wdmWmFontName, u"Text Stamp", u"No Such Face"},
        {1022, 2314, Key::wdmWmFontName, u"Text Stamp", u"DejaVu Sans"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dialog) + " " + qorv::MachineUtf8(c.stored));
        ASSERT_NE(ItemSetString(ctx_, ItemFind(ctx_, c.key), c.stored.c_str()), nullptr);
        std::u16string shown;
        user.steps.push_back([&](HWND dialog) {
            HWND list = GetDlgItem(dialog, c.list);
            const std::vector<std::u16string> faces = ComboTexts(list);
            const LRESULT at = SendMessageW(list, CB_GETCURSEL, 0, 0);
            if (at >= 0 && static_cast<size_t>(at) < faces.size())
                shown = faces[static_cast<size_t>(at)];
            Press(dialog, IDCANCEL);
        });
        OpenDialog(c.dialog);
        ASSERT_FALSE(shown.empty());
        if (c.stored != u"No Such Face") {
            EXPECT_EQ(shown, c.stored);
        }
        const auto pages = Shown();
        ASSERT_TRUE(pages.count(c.page));
        std::string listed;
        for (const std::u16string& row : pages.at(c.page))
            listed += "\n  " + qorv::MachineUtf8(row);
        EXPECT_TRUE(Lists(pages.at(c.page), u"Font: " + shown)) << listed;
        EXPECT_EQ(KeyText(c.key), c.stored);
    }
}

// Every value a setting of a page can take reads as an English text in the list, the kinds of
// stamp among them: none is left out for want of a text, none shown in characters the page's
// font lacks.
TEST_F(SettingsTreeTest, EveryValueTheListCanShowHasAnEnglishText) {
    // The printer as set up, with its built-in colour profiles.
    ASSERT_EQ(InitialisePrinter(), 1);
    ASSERT_TRUE(Context());
    std::vector<std::string> wrong;
    auto check = [&](unsigned symbol, const std::string& what) {
        WCHAR text[kTextBufferChars] = {};
        ResFormatKeyValue(ctx_, symbol, text, kTextBufferChars);
        const std::u16string shown = text;
        bool plain = !shown.empty() && shown.find(u"not string-ID") == std::u16string::npos;
        for (char16_t c : shown)
            plain = plain && c >= 0x20 && c < 0x100;
        if (!plain)
            wrong.push_back(what + ": \"" + qorv::MachineUtf8(text) + "\"");
    };
    GroupTable* pages = ItemPageTable(ctx_);
    ASSERT_TRUE(pages);
    for (int g = 0; g < pages->count; ++g) {
        const OptionGroup& page = pages->items[g];
        for (int i = 0; i < page.memberCount; ++i) {
            const GroupMember& member = page.members[i];
            if (!member.item)
                continue;
            const auto key = static_cast<unsigned>(member.item->id);
            const DescItemNode* node =
                DescFindItemBySymbol(static_cast<unsigned>(member.item->symbolId), ctx_);
            const auto type = node ? static_cast<uint16_t>(node->uiType & ~DESC_UI_MODIFIERS) : 0;
            if (!(type & DESC_UI_OPTION_LIST) || type == DESC_UI_PICKMANY)
                continue;
            const uint64_t held = ItemGetOptionById(ctx_, key, nullptr);
            for (auto* option = static_cast<const DescOptionNode*>(node->valueData); option;
                 option = option->next) {
                if (CondIsOptionExcluded(node, static_cast<unsigned>(option->value), ctx_))
                    continue;
                ItemSetOptionById(ctx_, key, option->value);
                check(static_cast<unsigned>(member.symbolId),
                      "page " + std::to_string(page.groupId) + " control " +
                          std::to_string(member.controlId) + " option " +
                          std::to_string(option->value));
            }
            ItemSetOptionById(ctx_, key, held);
        }
    }
    const unsigned kind = static_cast<unsigned>(ItemFind(ctx_, Key::rdmWmKind)->symbolId);
    for (uint64_t value : {1, 2, 3}) {
        ItemSetValue(ctx_, Key::rdmWmKind, value);
        check(kind, "stamp kind " + std::to_string(value));
    }
    std::string listed;
    for (const std::string& row : wrong)
        listed += row + "\n";
    EXPECT_TRUE(wrong.empty()) << listed;
}

// Each value as the page shows it, for both models: lengths in the user's unit with its name,
// radio buttons by the text of the one checked, settings a control reaches through the
// description by their option's name, numbers as their field shows them.
TEST_F(SettingsTreeTest, ShowsEachValueAsItsControlDoes) {
    constexpr uint64_t kMillimetres = 0, kInches = 1;
    const struct {
        unsigned key;
        uint64_t stored; // the stored value, or an option when `option` is set
        bool option;
        uint64_t unit;
        const char16_t* page;
        const char16_t* row;
    } cases[] = {
        // 12,000 dots are ten inches.
        {Key::rdmPaperFreeSizeLength, 12000, false, kMillimetres, u"Custom Size",
         u"Length: 254.0 mm"},
        {Key::rdmPaperFreeSizeLength, 12000, false, kInches, u"Custom Size", u"Length: 10.00 in"},
        {Key::rdmPaperFreeSizeWidth, 6000, false, kInches, u"Custom Size", u"Width: 5.00 in"},
        {Key::wdmFreeSizeLength, 12000, false, kMillimetres, u"Custom Paper Size",
         u"Length: 254.0 mm"},
        {Key::wdmFreeSizeWidth, 3000, false, kInches, u"Custom Paper Size", u"Width: 2.50 in"},
        {Key::rdmMarginOdd, 1200, false, kMillimetres, u"Layout", u"Front: 25.4 mm"},
        {Key::rdmMarginOdd, 1200, false, kInches, u"Margins and Marks", u"Front: 1.00 in"},
        {Key::rdmShiftMarginX, 600, false, kInches, u"Layout", u"Shift across: 0.50 in"},
        {Key::rdmShiftMarginY, 2400, false, kMillimetres, u"Margins and Marks",
         u"Top and bottom: 50.8 mm"},
        // Radio buttons whose setting has no text of its own.
        {Key::rdmAddressType, 0, false, kMillimetres, u"Remote Print",
         u"Send the document to: The number typed below"},
        {Key::rdmAddressType, 1, false, kMillimetres, u"Remote Print",
         u"Send the document to: An address book entry"},
        {Key::rdmDspUnit, 0, false, kMillimetres, u"Unit", u"Show sizes in: Millimetres"},
        {Key::rdmDspUnit, 1, false, kInches, u"Unit", u"Show sizes in: Inches"},
        {Key::RADIOLIST_5, 2173, true, kMillimetres, u"Device Options",
         u"Orientation: Short edge first"},
        {Key::RADIOLIST_5, 2175, true, kMillimetres, u"Device Options",
         u"Orientation: Long edge first"},
        // Settings of controls bound through the description.
        {Key::rdmReverseCoverInputTray, OptionValueOf("DMBIN_MANUAL"), true, kMillimetres,
         u"Reversed Back Cover", u"Cover tray: Bypass tray"},
        {Key::rdmReverseCoverMediaType, OptionValueOf("DMMEDIA_RECYCLED"), true, kMillimetres,
         u"Reversed Back Cover", u"Media type: Recycled"},
        {Key::wdmChapterTray, OptionValueOf("DMBIN_TRAY2"), true, kMillimetres, u"Chapters",
         u"Tray: Tray 2"},
        {Key::rdmSmoothing, OptionValueOf("RDMSMOOTHING_OFF"), true, kMillimetres, u"Quality",
         u"Smoothing: Off"},
        // Numbers as their fields show them.
        {Key::rdmCopyProtectDensity, 5, false, kMillimetres, u"Copy Protection", u"Density: 5"},
        {Key::rdmTonerSaveDensityText, 2, false, kMillimetres, u"Density", u"Text: 2"},
        {Key::wdmWmFontPoint, 72, false, kMillimetres, u"Text Stamp", u"Size (pt): 72"},
        {Key::rdmDiskSpace, 500, false, kMillimetres, u"Disk Limit",
         u"The most the printer's disk may hold for stored jobs (MB): 500"},
        // A list named by the check box on its left that switches it.
        {Key::rdmLockDstResolutionBoth, 3, false, kMillimetres, u"Limitations",
         u"Resolution: 600 dpi"},
        {Key::rdmScaleType, 1, false, kMillimetres, u"Paper", u"Fit to: Percent"},
        {Key::rdmFoldType, 0, false, kMillimetres, u"Finishing", u"Z-fold: Right edge"},
    };
    for (const std::string model : {"QK7700", "QK7600"}) {
        UseModel(model);
        for (const auto& c : cases) {
            const std::string row(c.row, c.row + std::char_traits<char16_t>::length(c.row));
            SCOPED_TRACE(model + ": " + row);
            ItemSetValue(ctx_, Key::rdmDspUnit, c.unit);
            if (c.option)
                ItemSetOptionById(ctx_, c.key, c.stored);
            else
                ItemSetValue(ctx_, c.key, c.stored);
            auto pages = Shown();
            const auto& rows = pages[c.page];
            std::string listed;
            for (const std::u16string& each : rows)
                listed += "\n  " + qorv::MachineUtf8(each);
            EXPECT_TRUE(Lists(rows, c.row)) << listed;
        }
        // The tray list by its own label, not by the one beside it further down; the staple
        // kind once, though the page shows it twice (the list and the text beside its box).
        const auto pages = Shown();
        EXPECT_TRUE(Lists(pages.at(u"Device Options"), u"Trays: Tray 1")) << model;
        const auto& finishing = pages.at(u"Finishing");
        EXPECT_EQ(std::count_if(finishing.begin(), finishing.end(),
                                [](const std::u16string& row) {
                                    return row.ends_with(u": Staple top right, slanted");
                                }),
                  1)
            << model;
        // A number still to be entered shows as an empty field, and so is not listed.
        ItemSetValue(ctx_, Key::rdmDiskSpace, static_cast<uint64_t>(-1));
        EXPECT_EQ(Shown().count(u"Disk Limit"), 0u) << model;
    }
}

// Nothing a user cannot read as the page shows it: no number standing for a choice, no
// length in dots, no secret. A bare number is the value of a number field alone.
TEST_F(SettingsTreeTest, ReadsNoValueAsTheNumberItIsKeptAs) {
    for (const std::string model : {"QK7700", "QK7600"}) {
        UseModel(model);
        SetText(Key::wdmAuthenticationUserName, u"Ann");
        SetText(Key::wdmAuthenticationPassword, u"4711");
        const auto pages = Shown();
        ASSERT_TRUE(pages.count(u"Authentication")) << model;
        EXPECT_TRUE(Lists(pages.at(u"Authentication"), u"User name: Ann")) << model;
        for (const auto& [title, rows] : pages)
            for (const std::u16string& row : rows) {
                const std::string plain = model + " " + qorv::MachineUtf8(title) + ": " +
                                          qorv::MachineUtf8(row);
                EXPECT_EQ(row.find(u"4711"), std::u16string::npos) << plain;
                const std::u16string value = row.substr(row.find(u": ") + 2);
                const bool number =
                    value.find_first_not_of(u"-0123456789.") == std::u16string::npos;
                if (number) {
                    EXPECT_TRUE(std::find(std::begin(kNumberRows), std::end(kNumberRows),
                                          row.substr(0, row.find(u": "))) !=
                                std::end(kNumberRows))
                        << plain;
                }
            }
    }
}

} // namespace
