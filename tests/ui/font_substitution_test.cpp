// Font substitution: the screen's TrueType faces with their printer fonts in one column, the
// choice of a printer font written into the device mode's table, and the printer's defaults.
#include "tests/ui/module_world.h"

#include "ui64/framework/core_builds.h"
#include "ui64/framework/user_lists.h"

#include "common/rules/desc_fonts.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/settings/status_block.h"
#include "common/catalogue/key_ids.h"

#include <algorithm>
#include <utility>

namespace {

class FontSubstitutionTest : public ModuleWorld {};

TEST_F(FontSubstitutionTest, LinesPadTheFaceToOneColumn) {
    struct Case {
        std::u16string face, line;
    };
    const std::u16string f31(31, u'F');
    const Case cases[] = {
        {u"Arial", u"Arial" + std::u16string(26, u' ') + u" > Courier"},
        {f31, f31 + u" > Courier"},
        {f31 + u"XYZ", f31 + u" > Courier"}, // a longer face is cut to 31 characters
        {u"", std::u16string(31, u' ') + u" > Courier"},
    };
    for (const Case& c : cases) {
        WCHAR line[kModFontLineChars] = {};
        ModFontFormatLine(c.face.c_str(), u"Courier", line);
        EXPECT_EQ(std::u16string(line), c.line);
        EXPECT_EQ(std::u16string(line).substr(kModFontDeviceColumn), u"Courier");
    }
    // A printer font keeps at most 31 characters.
    WCHAR line[kModFontLineChars] = {};
    ModFontFormatLine(u"A", std::u16string(40, u'd').c_str(), line);
    EXPECT_EQ(std::u16string(line).size(), static_cast<size_t>(kModFontDeviceColumn + 31));
}

TEST_F(FontSubstitutionTest, EnumerationSkipsVerticalAndNonTrueTypeFaces) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    HWND combo =
        CreateWindowExW(0, u"ComboBox", u"", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    GroupMember member{};
    member.controlId = 2314;
    member.window = combo;
    ModFontEnumData data{ctx, &member, nullptr};
    struct Case {
        const char16_t* face;
        DWORD type;
    };
    const Case cases[] = {{u"Alpha", TRUETYPE_FONTTYPE},
                          {u"@Vertical", TRUETYPE_FONTTYPE},
                          {u"Bitmap", RASTER_FONTTYPE},
                          {u"Beta", TRUETYPE_FONTTYPE | DEVICE_FONTTYPE}};
    for (const Case& c : cases) {
        LOGFONTW font{};
        lstrcpynW(font.lfFaceName, c.face, 32);
        EXPECT_EQ(ModFontEnumProc(&font, nullptr, c.type, reinterpret_cast<LPARAM>(&data)), 1);
    }
    EXPECT_EQ(ComboTexts(combo), (std::vector<std::u16string>{u"Alpha", u"Beta"}));
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), 1);
    DestroyWindow(combo);
}

TEST_F(FontSubstitutionTest, ChoosingAPrinterFontWritesThePairAndTheFirstRemovesIt) {
    SetUpPrinterData(); // the description's substitution table, as the set-up stores it
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    StateSetCallSrc(ctx);
    ASSERT_GE(ItemFontSubstCount(ctx), 2);
    WCHAR first[32] = {}, second[32] = {};
    ItemFontSubstName(ctx, 0, first);
    ItemFontSubstName(ctx, 1, second);
    const std::u16string face = u"DejaVu Sans";
    const std::u16string padded = face + std::u16string(31 - face.size(), u' ');
    std::vector<std::u16string> before, after, reset;
    std::u16string label;
    WCHAR name[32] = {};
    // The description's pairs, some of faces this machine lacks (Arial, Symbol, ...).
    std::vector<std::pair<std::u16string, std::u16string>> stored;
    {
        const auto n = static_cast<int>(ItemGetValue(ctx, Key::rdmFontTableNum, nullptr) & 0xFFFF);
        const auto* p = reinterpret_cast<const FontSubstitutionRecord*>(
            ItemGetValue(ctx, Key::rdmFontTable, nullptr));
        for (int i = 0; p && i < n; ++i)
            stored.emplace_back(p[i].trueTypeName, p[i].deviceFontName);
    }
    int missing = 0;
    user.steps.push_back([&](HWND dialog) {
        HWND lines = GetDlgItem(dialog, 2385);
        before = ListTexts(lines);
        std::string error;
        EXPECT_TRUE(qorv::ui::SelectEntry(
            lines, padded + u" > " + ItemFontSubstFor(ctx, face.c_str(), name), &error))
            << error;
    });
    user.steps.push_back([&](HWND dialog) {
        label = Text(GetDlgItem(dialog, 2383));
        std::string error;
        EXPECT_TRUE(qorv::ui::SelectEntry(GetDlgItem(dialog, 2384), second, &error)) << error;
    });
    user.steps.push_back([&](HWND dialog) {
        after = ListTexts(GetDlgItem(dialog, 2385));
        WCHAR chosen[32] = {};
        EXPECT_EQ(std::u16string(ItemFontSubstFor(ctx, face.c_str(), chosen)), second);
        // The pairs of faces the list does not show stay in the table.
        for (const auto& pair : stored) {
            const std::u16string column =
                pair.first + std::u16string(31 - std::min<size_t>(31, pair.first.size()), u' ');
            if (std::any_of(after.begin(), after.end(), [&column](const std::u16string& line) {
                    return line.compare(0, 31, column) == 0;
                }))
                continue;
            ++missing;
            EXPECT_EQ(std::u16string(ItemFontSubstFor(ctx, pair.first.c_str(), chosen)),
                      pair.second)
                << qorv::MachineUtf8(pair.first);
        }
        std::string error;
        EXPECT_TRUE(qorv::ui::SelectEntry(GetDlgItem(dialog, 2384), first, &error)) << error;
    });
    user.steps.push_back([&](HWND dialog) {
        reset = ListTexts(GetDlgItem(dialog, 2385));
        EndDialog(dialog, IDOK);
    });
    OpenDialog(1009);
    EXPECT_TRUE(user.steps.empty());
    ASSERT_FALSE(before.empty());
    // Each line: the face padded to 31 characters, " > ", the printer font that replaces it.
    size_t row = before.size();
    for (size_t i = 0; i < before.size(); ++i) {
        const std::u16string& line = before[i];
        ASSERT_GT(line.size(), static_cast<size_t>(kModFontDeviceColumn));
        EXPECT_EQ(line.substr(31, 3), u" > ");
        std::u16string lineFace = line.substr(0, 31);
        lineFace.erase(lineFace.find_last_not_of(u' ') + 1);
        EXPECT_EQ(line.substr(kModFontDeviceColumn), ItemFontSubstFor(ctx, lineFace.c_str(), name));
        EXPECT_NE(line[0], u'@');
        if (lineFace == face)
            row = i;
    }
    ASSERT_LT(row, before.size());
    EXPECT_EQ(label, face); // the face alone, without the blanks that pad its column
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[row], padded + u" > " + second);
    ASSERT_EQ(reset.size(), before.size());
    EXPECT_EQ(reset[row], padded + u" > " + first);
    // Back on the first printer font the face has no pair of its own.
    const auto count = static_cast<int>(ItemGetValue(ctx, Key::rdmFontTableNum, nullptr) & 0xFFFF);
    const auto* pairs = reinterpret_cast<const FontSubstitutionRecord*>(
        ItemGetValue(ctx, Key::rdmFontTable, nullptr));
    for (int i = 0; pairs && i < count; ++i)
        EXPECT_NE(std::u16string(pairs[i].trueTypeName), face);
    EXPECT_GT(missing, 0);
}

// A printer font chosen in the dialog and then cancelled: the table the dialog opened with
// comes back whole, whether the printer had no table or one changed before the dialog
// opened, and the chosen one is freed (the sanitizers check both).
TEST_F(FontSubstitutionTest, CancellingTheDialogBringsBackTheTableItOpenedWith) {
    SetUpPrinterData();
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    StateSetCallSrc(ctx);
    ASSERT_GE(ItemFontSubstCount(ctx), 3);
    WCHAR first[32] = {}, second[32] = {}, third[32] = {};
    ItemFontSubstName(ctx, 0, first);
    ItemFontSubstName(ctx, 1, second);
    ItemFontSubstName(ctx, 2, third);
    const std::u16string face = u"DejaVu Sans";
    const std::u16string padded = face + std::u16string(31 - face.size(), u' ');
    for (bool earlierChange : {true, false}) {
        SCOPED_TRACE(earlierChange ? "the printer's table changed before" : "no table");
        if (earlierChange) {
            ASSERT_NE(ItemGetValue(ctx, Key::rdmFontTable, nullptr), 0u);
            auto* pairs = static_cast<FontSubstitutionRecord*>(
                GlobalAlloc(GPTR, sizeof(FontSubstitutionRecord)));
            lstrcpynW(pairs[0].trueTypeName, face.c_str(), 32);
            lstrcpynW(pairs[0].deviceFontName, second, 32);
            ASSERT_EQ(ItemSetFontSubstTable(ctx, 1, pairs), 1);
        } else {
            // The table the last round's dialog brought back stays with the undo level that
            // holds it; the context frees it with that level.
            void* table = reinterpret_cast<void*>(ItemGetValue(ctx, Key::rdmFontTable, nullptr));
            if (!CtxUndoHoldsFontTable(ctx, table))
                GlobalFree(table);
            ItemSetValue(ctx, Key::rdmFontTable, 0);
            ItemSetValue(ctx, Key::rdmFontTableNum, 0);
        }
        WCHAR name[32] = {};
        const std::u16string before = ItemFontSubstFor(ctx, face.c_str(), name);
        user.steps.push_back([&](HWND dialog) {
            std::string error;
            EXPECT_TRUE(qorv::ui::SelectEntry(GetDlgItem(dialog, 2385), padded + u" > " + before,
                                              &error))
                << error;
        });
        user.steps.push_back([&](HWND dialog) {
            std::string error;
            EXPECT_TRUE(qorv::ui::SelectEntry(GetDlgItem(dialog, 2384), third, &error)) << error;
        });
        user.steps.push_back([&](HWND) {
            WCHAR chosen[32] = {};
            EXPECT_EQ(std::u16string(ItemFontSubstFor(ctx, face.c_str(), chosen)), third);
        });
        OpenDialog(1009); // the steps done, the dialog is cancelled
        EXPECT_TRUE(user.steps.empty());
        EXPECT_EQ(std::u16string(ItemFontSubstFor(ctx, face.c_str(), name)), before);
        EXPECT_EQ(ItemGetValue(ctx, Key::rdmFontTableNum, nullptr) & 0xFFFF,
                  earlierChange ? 1u : 0u);
    }
}

// The printer-font list opens on the printer font of the chosen (first) line: selected and, where
// the list is greyed and cannot be scrolled by the user, at its top, as a change of line shows
// it. The greyed list opened at its top, on the first printer font.
TEST_F(FontSubstitutionTest, ThePrinterFontListOpensOnTheChosenLinesFont) {
    SetUpPrinterData();
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    ASSERT_GE(ItemFontSubstCount(ctx), 4);
    WCHAR chosen[32] = {};
    ItemFontSubstName(ctx, 3, chosen);
    std::u16string face;
    user.steps.push_back([&](HWND dialog) {
        const std::vector<std::u16string> lines = ListTexts(GetDlgItem(dialog, 2385));
        ASSERT_FALSE(lines.empty());
        face = lines[0].substr(0, lines[0].find_last_not_of(u' ', 30) + 1);
    });
    OpenDialog(1009);
    ASSERT_FALSE(face.empty());
    auto* pairs =
        static_cast<FontSubstitutionRecord*>(GlobalAlloc(GPTR, sizeof(FontSubstitutionRecord)));
    lstrcpynW(pairs[0].trueTypeName, face.c_str(), 32);
    lstrcpynW(pairs[0].deviceFontName, chosen, 32);
    ASSERT_EQ(ItemSetFontSubstTable(ctx, 1, pairs), 1);
    const struct {
        bool callSrc;
        uint16_t page;
        bool greyed;
    } cases[] = {{true, 1009, false}, {false, 1009, true}, {true, 4004, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + (c.callSrc ? " with a caller" : " without"));
        if (c.callSrc)
            StateSetCallSrc(ctx);
        else
            StateStoreCallSrc(ctx, 0);
        user.steps.push_back([&](HWND dialog) {
            HWND fonts = GetDlgItem(dialog, 2384);
            const auto at = static_cast<int>(SendMessageW(fonts, LB_GETCURSEL, 0, 0));
            ASSERT_GE(at, 0);
            EXPECT_EQ(ListTexts(fonts)[static_cast<size_t>(at)], chosen);
            EXPECT_EQ(SendMessageW(fonts, LB_GETTOPINDEX, 0, 0), c.greyed ? at : 0);
        });
        OpenDialog(c.page);
        EXPECT_TRUE(user.steps.empty());
    }
}

TEST_F(FontSubstitutionTest, ThePrinterFontListIsGreyedInTheDialogAndWithoutACaller) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    GroupMember list{};
    list.controlId = 2384;
    struct Case {
        bool callSrc;
        int16_t page;
        bool greyed;
    };
    const Case cases[] = {{true, 1009, false}, {true, 4004, true}, {false, 1009, true}};
    for (const Case& c : cases) {
        Context();
        if (c.callSrc)
            StateSetCallSrc(ctx_);
        else
            StateStoreCallSrc(ctx_, 0);
        OptionGroup page{};
        page.groupId = c.page;
        list.state = 0;
        ModDisabledQuestion q{&list, &page, 0};
        EXPECT_EQ(ModFontOnNotify(ctx_, 3, &q, nullptr), 1);
        EXPECT_EQ(q.handled != 0, c.greyed) << c.page;
        EXPECT_EQ((list.state & 0xC) != 0, c.greyed) << c.page;
    }
    GroupMember other{};
    other.controlId = 2385;
    ModDisabledQuestion q{&other, nullptr, 0};
    EXPECT_EQ(ModFontOnNotify(ctx_, 3, &q, nullptr), 0);
}

} // namespace
