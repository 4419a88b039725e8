// What the pages ask of a control: lookups by window, option values, exclusion, disabled and
// lock states and whether they may have changed; and the display text of a setting.
#include "tests/ui/context_world.h"

#include "ui64/framework/core_builds.h"
#include "ui64/framework/page_state.h"
#include "ui64/framework/user_code.h"

#include "common/catalogue/group_table.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/description/desc_image.h"
#include "common/settings/item_values.h"

#include <string>

namespace {

// Puts questions about controls and settings to the page helpers and checks the answers after
// editing the context they read. Each test first writes state, through item setters, printer data
// or hand-built nodes and members, and then asks the helper under test. Later checks build on what
// earlier lines stored, so the order of lines within a test matters. A failed assertion in SetUp
// keeps the test body from running, which is why the bodies use the context without checking it
// again.
class PageStateTest : public UiContextWorld {
  protected:
    void SetUp() override {
        UiContextWorld::SetUp();
        ASSERT_TRUE(Context());
    }
    // The key symbol of the item that offers an option value; 0 when none.
    static unsigned SymbolOfItemOffering(unsigned optionValue, unsigned* itemId) {
        // Searches in two hops: the value table gives the item, then the key table gives that
        // item's symbol. Rows with item id 0 are passed over.
        const SymbolTable* values = ItemValueSymbolTable();
        const auto* rows = static_cast<const ValueSymbol*>(values->rows);
        for (int i = 0; i < values->count; ++i)
            if (rows[i].value == optionValue && rows[i].itemId) {
                *itemId = rows[i].itemId;
                // If the item has no key row, the outer search goes on with the next row of the
                // same value. The item id may therefore be written although the result is 0, so
                // callers must test the result first.
                const SymbolTable* keys = ItemKeySymbolTable();
                const auto* k = static_cast<const KeySymbol*>(keys->rows);
                for (int j = 0; j < keys->count; ++j)
                    if (k[j].itemId == *itemId)
                        return k[j].symbolId;
            }
        return 0;
    }
};

TEST_F(PageStateTest, WindowLookups) {
    GroupTable* pages = ItemPageTable(ctx_);
    ASSERT_TRUE(pages && pages->count > 1);
    OptionGroup* second = &pages->items[1];
    ASSERT_GT(second->memberCount, 0);
    // Made-up handles that belong to no window; they serve only as marks for the lookup to match.
    auto* page = reinterpret_cast<HWND>(0x1234);
    auto* control = reinterpret_cast<HWND>(0x5678);
    second->window = page;
    second->members[second->memberCount - 1].window = control;
    EXPECT_EQ(ItemFindGroupByWindow(ctx_, page), second);
    // The control belongs to that very group, yet its window does not lead to the group: only the
    // page's own window does.
    EXPECT_EQ(ItemFindGroupByWindow(ctx_, control), nullptr);
}

TEST_F(PageStateTest, OptionValuesAndExclusion) {
    StringItemValue text{1234, 8, 0, 0};
    DescItemNode stringNode{};
    stringNode.uiType = DESC_UI_STRING;
    DescItemNode numericNode{};
    numericNode.uiType = DESC_UI_NUMERIC;
    // Starts as a non-null pointer that is never read through, so the null found afterwards proves
    // that the call wrote it.
    const OptionConstraint* rows = reinterpret_cast<const OptionConstraint*>(1);
    EXPECT_EQ(CondOptionValue(&stringNode, &text, &rows), 1234);
    EXPECT_EQ(rows, nullptr); // the node has no option rows
    // The same value under a numeric node gives 0 instead of 1234, and a null in place of the rows
    // pointer is accepted.
    EXPECT_EQ(CondOptionValue(&numericNode, &text, nullptr), 0);
    DescOptionNode option{nullptr, 2747, nullptr};
    DescItemNode pick{};
    pick.uiType = DESC_UI_PICKONE;
    EXPECT_EQ(CondOptionValue(&pick, &option, nullptr), 2747);
}

TEST_F(PageStateTest, LocksOfControls) {
    GroupMember member{};
    member.lockable = 1;
    member.lockKeyId = static_cast<uint16_t>(Key::rdmLockInfoLockInfo);
    EXPECT_EQ(PageIsControlLocked(ctx_, &member), 0);
    ItemSetValue(ctx_, Key::rdmLockInfoLockInfo, 1);
    EXPECT_EQ(ItemGetLockInfo(ctx_), 1u);
    EXPECT_EQ(PageIsControlLocked(ctx_, &member), 1);
    // The lock setting is still 1 here, so the 0 that follows comes from the member's own flag: a
    // control counts as locked when both are set.
    member.lockable = 0;
    EXPECT_EQ(PageIsControlLocked(ctx_, &member), 0);
    EXPECT_EQ(CondIsOptionLocked(nullptr, 0, ctx_), 0);
}

TEST_F(PageStateTest, DisplayTextOfSettings) {
    unsigned item = 0;
    const unsigned symbol = SymbolOfItemOffering(2026, &item); // portrait
    ASSERT_NE(symbol, 0u);
    // The steps below set the item by id but format by symbol, so both must belong to the
    // orientation item.
    ASSERT_EQ(item, Key::dmOrientation);
    ItemSetOptionById(ctx_, item, 2026);
    WCHAR text[64];
    ResFormatKeyValue(ctx_, symbol, text, 64);
    EXPECT_EQ(std::u16string(text), u"Portrait"); // string 13479 in place of the value's
    // Five characters hold four letters and the terminator, so "Portrait" ends as "Port".
    WCHAR small[5];
    ResFormatKeyValue(ctx_, symbol, small, 5);
    EXPECT_EQ(std::u16string(small), u"Port"); // cut to the room
    ItemSetOptionById(ctx_, item, 2027);       // string 13480
    ResFormatKeyValue(ctx_, symbol, text, 64);
    EXPECT_EQ(std::u16string(text), u"Landscape");
    // A number the model gives no unit: the number alone.
    ItemSetValue(ctx_, Key::dmCopies, 12);
    ResFormatKeyValue(ctx_, static_cast<unsigned>(ItemFind(ctx_, Key::dmCopies)->symbolId), text,
                      64);
    EXPECT_EQ(std::u16string(text), u"12");
    ItemSetOption(ctx_, ItemFind(ctx_, item), 9999); // a string id without a text
    ResFormatKeyValue(ctx_, symbol, text, 64);
    EXPECT_EQ(std::u16string(text), u"9999 is not string-ID");
}

TEST_F(PageStateTest, AuthenticationState) {
    // The name is stored before authentication is turned on, so the first 0 shows that a name
    // alone does not count.
    ItemSetString(ctx_, ItemFind(ctx_, Key::wdmAuthenticationUserName), u"alice");
    EXPECT_EQ(UserCodeState(ctx_, 7), 0u); // authentication off
    ItemSetValue(ctx_, Key::rdmPrnFuncAuthenticationMode, 1);
    EXPECT_EQ(UserCodeState(ctx_, 7), 1u);
    // 6 is 7 without its lowest bit, so the state 1 reported above disappears when that bit is not
    // asked for.
    EXPECT_EQ(UserCodeState(ctx_, 6), 0u);
    ItemSetString(ctx_, ItemFind(ctx_, Key::wdmAuthenticationNetworkKey), u"k");
    EXPECT_EQ(UserCodeState(ctx_, 7), 1u); // the network key counts in secure mode only
    ItemSetValue(ctx_, Key::rdmPrnFuncAuthenticationSecureMode, 1);
    // In secure mode the network key adds 4 to the 1 of the user name, which makes 5.
    EXPECT_EQ(UserCodeState(ctx_, 7), 5u);
}

TEST_F(PageStateTest, UserCodeFromTheServer) {
    auto bytes = [](const char* s, size_t n) {
        return std::vector<BYTE>(reinterpret_cast<const BYTE*>(s),
                                 reinterpret_cast<const BYTE*>(s) + n);
    };
    SetData(u"ServerUse", REG_BINARY, {1});
    SetData(u"UserCodeUse", REG_BINARY, {1});
    // Nine bytes: eight digits and the terminator of the literal. The longer code below passes ten
    // in the same way.
    SetData(u"UserCode", REG_BINARY, bytes("12345678", 9));
    EXPECT_EQ(UiUserCodeLoad(ctx_), 1);
    WCHAR code[kTextBufferChars] = {};
    ItemGetString(ctx_, ItemFind(ctx_, Key::rdmLogCode), code);
    EXPECT_EQ(std::u16string(code), u"12345678");
    EXPECT_EQ(ItemGetValue(ctx_, Key::rdmLogCodeUse, nullptr), 1u);
    // A longer code is refused, never cut.
    SetData(u"UserCode", REG_BINARY, bytes("123456789", 10));
    // Emptied first, since the code loaded above would otherwise still be there and hide whether
    // the refused one was written.
    ItemSetString(ctx_, ItemFind(ctx_, Key::rdmLogCode), u"");
    EXPECT_EQ(UiUserCodeLoad(ctx_), 0);
    ItemGetString(ctx_, ItemFind(ctx_, Key::rdmLogCode), code);
    EXPECT_EQ(std::u16string(code), u"");
    EXPECT_EQ(UserCodeSaveIfEnabled(ctx_), 1);
    EXPECT_EQ(UserCodeProviderApply(ctx_), 0);
    EXPECT_EQ(UserCodeSaveWithProvider(ctx_), 0);
}

} // namespace
