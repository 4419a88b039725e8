// The page member lists of the template's page table: every control of every page with its
// kind and control symbol, the setting its symbol binds, and the member lookups over them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/catalogue/group_table.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "tests/support/context_fixture.h"

namespace {

struct Listed {
    int row, pageId, controlId, kind, symbolId, keyId;
};
std::vector<Listed> ListedMembers() {
    std::vector<Listed> out;
    int row = 0, page = 0;
#define QORV_GROUP_MEMBERS(r, p) row = r, page = p;
#define QORV_MEMBER(c, k, s, key) out.push_back({row, page, c, k, s, key});
#define QORV_GROUP_END(r)
#include "common/catalogue/group_members.inc"
#undef QORV_GROUP_MEMBERS
#undef QORV_MEMBER
#undef QORV_GROUP_END
    return out;
}

TEST(GroupMembers, EveryPageHoldsItsControlsInOrder) {
    const GroupTable* table = GroupTemplateTable();
    int total = 0;
    for (int g = 0; g < table->count; ++g)
        total += table->items[g].memberCount;
    EXPECT_EQ(total, 1397);
    // Counts of a few pages, and their first and last controls.
    struct Page {
        int pageId, count, first, last;
    };
    for (const Page& p : {Page{1001, 42, 2001, 0}, Page{1017, 40, 0, 0}, Page{4006, 1, 5005, 5005},
                          Page{4027, 3, 3085, 1}, Page{4009, 12, 1090, 1037}}) {
        const OptionGroup* group = ItemFindGroup(nullptr, static_cast<unsigned>(p.pageId));
        ASSERT_NE(group, nullptr) << p.pageId;
        EXPECT_EQ(group->memberCount, p.count) << p.pageId;
        if (p.first) {
            EXPECT_EQ(group->members[0].controlId, p.first) << p.pageId;
        }
        if (p.last) {
            EXPECT_EQ(group->members[group->memberCount - 1].controlId, p.last) << p.pageId;
        }
    }
    // The listed rows are the table's rows, and each bound key is its symbol's item.
    const std::vector<Listed> listed = ListedMembers();
    ASSERT_EQ(listed.size(), 1397u);
    std::vector<int> next(static_cast<size_t>(table->count), 0);
    for (const Listed& l : listed) {
        const OptionGroup& group = table->items[l.row];
        ASSERT_EQ(group.groupId, l.pageId);
        const GroupMember& m = group.members[next[static_cast<size_t>(l.row)]++];
        EXPECT_EQ(m.controlId, l.controlId);
        EXPECT_EQ(m.kind, l.kind);
        EXPECT_EQ(m.symbolId, l.symbolId);
        const KeySymbol* symbol = ItemFindSymbol(static_cast<unsigned>(l.symbolId));
        ASSERT_NE(symbol, nullptr) << l.controlId;
        EXPECT_EQ(symbol->itemId, l.keyId) << symbol->name;
    }
}

TEST(GroupMembers, LookupsByControlSymbolNameAndSetting) {
    const OptionGroup* preset = ItemFindGroupByName(nullptr, "KMD_IDD_PRESET");
    const OptionGroup* finish = ItemFindGroup(nullptr, 1004);
    ASSERT_NE(preset, nullptr);
    ASSERT_NE(finish, nullptr);
    struct Case {
        const OptionGroup* group;
        const char* name;
        int controlId; // 0: not found
    };
    const Case cases[] = {
        {nullptr, "KMD_IDC_PRESET_ICONLIST", 2001},
        {nullptr, "KMD_IDC_FINISH_CHOICE_STAPLE", 2099},
        {finish, "KMD_IDC_FINISH_CHOICE_STAPLE", 2099},
        {preset, "KMD_IDC_FINISH_CHOICE_STAPLE", 0}, // on another page
        {preset, "KMD_RADIOLIST_1", 2026},           // the first radio of the group
        {nullptr, "KMD_IDD_DIALOG_FREESIZE_OK", 1},
        // A setting's own key name meets the first control bound to that setting.
        {nullptr, "KMD_dmOrientation", 2026},
        {finish, "KMD_rdmFuncSelectStaple", 2099},
        {preset, "KMD_rdmFuncSelectStaple", 0},
        {nullptr, "KMD_rdmMachineID", 0}, // a key without a control
        {nullptr, "KMD_NoSuchControl", 0},
    };
    for (const Case& c : cases) {
        const GroupMember* m = ItemFindMemberByName(nullptr, c.group, c.name);
        EXPECT_EQ(m ? m->controlId : 0, c.controlId) << c.name;
    }
    EXPECT_EQ(ItemFindMemberByControlId(nullptr, preset, 2027)->symbolId,
              ItemFindMemberByControlId(nullptr, preset, 2026)->symbolId);
    EXPECT_EQ(ItemFindMemberByItem(nullptr, nullptr, 8)->controlId, 2017); // dmPaperSize
    EXPECT_EQ(ItemFindMemberByItem(nullptr, nullptr, 0), nullptr);
}

TEST_F(ContextTest, ContextMembersAreBoundToTheContextsItems) {
    SettingsContext* ctx = Create(4 | kCtxNoMutex, kClientUi);
    ASSERT_NE(ctx, nullptr);
    const OptionGroup* preset = ItemFindGroup(ctx, 1001);
    ASSERT_NE(preset, nullptr);
    ASSERT_NE(preset->members, ItemFindGroup(nullptr, 1001)->members);
    const GroupMember* orientation = ItemFindMemberByControlId(ctx, preset, 2027);
    ASSERT_NE(orientation, nullptr);
    EXPECT_EQ(orientation->item, ItemFind(ctx, Key::dmOrientation));
    EXPECT_EQ(ItemFindMemberByControlId(ctx, preset, 2558)->item, nullptr); // a group box
    EXPECT_EQ(ItemFindMemberByName(ctx, nullptr, "KMD_dmOrientation"),
              ItemFindMemberByControlId(ctx, preset, 2026));
    CtxDestroy(ctx);
}

} // namespace
