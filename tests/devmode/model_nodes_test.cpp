// Item-node lookups of the model data over a compiled description.
#include "common/catalogue/model_tables.h"
#include "common/rules/model_lookups.h"
#include "tests/support/eval_fixture.h"

namespace {

// Compiles a description with a single item and checks how its node is found by symbol, how its
// choices are stepped through and when it counts as disabled. The item has two choices and one
// exclude row, which rests on the judge One, true while KMD_dmCopies is 1. The fixture loads this
// text before each test.
const char kMethod[] = "*OpenUI *KMD_rdmPrnMethod: PickOne\n"
                       "*DefaultKMD_rdmPrnMethod: IDS_PRINTTYPE_NORMAL\n"
                       "*KMD_rdmPrnMethod IDS_PRINTTYPE_NORMAL: \"NORMAL\"\n"
                       "*KMD_rdmPrnMethod IDS_PRINTTYPE_SECURITY: \"LOCKED\"\n"
                       "*CloseUI: *KMD_rdmPrnMethod\n"
                       "*Judge 1=One: KMD_dmCopies == 1\n"
                       "*Exclusive: {\n"
                       "  {KMD_rdmPrnMethod One NULL NULL NULL NULL NULL NULL}\n"
                       "}\n";

class ModelNodes : public EvalWorld {
  protected:
    void SetUp() override {
        EvalWorld::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // tested here before the description is loaded.
        if (HasFatalFailure()) {
            return;
        }
        Use(kMethod);
    }
};

TEST_F(ModelNodes, FindNodeBySymbol) {
    DescItemNode* node = ItemFindNode(ctx, Symbol("KMD_rdmPrnMethod"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node, DescFindItemById(Key("KMD_rdmPrnMethod"), ctx));
    EXPECT_EQ(ItemFindNode(ctx, Symbol("KMD_dmScale")), nullptr);
    const DescriptionImage* image = ctx->descImage;
    // With no description image the lookup must give null, even for the symbol found above.
    ctx->descImage = nullptr;
    EXPECT_EQ(ItemFindNode(ctx, Symbol("KMD_rdmPrnMethod")), nullptr);
    ctx->descImage = image;
}

TEST_F(ModelNodes, NextChoiceOfAnOptionList) {
    DescItemNode* node = ItemFindNode(ctx, Symbol("KMD_rdmPrnMethod"));
    ASSERT_NE(node, nullptr);
    auto* first = static_cast<DescOptionNode*>(node->valueData);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->value, Value("IDS_PRINTTYPE_NORMAL"));
    DescOptionNode* second = ItemNextChoice(node, first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->value, Value("IDS_PRINTTYPE_SECURITY"));
    EXPECT_EQ(ItemNextChoice(node, second), nullptr);
    EXPECT_EQ(ItemNextChoice(node, nullptr), nullptr);

    // Only single- and multiple-choice items have choices to step through.
    DescItemNode other;
    // Changing a copy leaves the compiled node's type alone, while the copy still leads to the
    // same choices.
    std::memcpy(&other, node, sizeof other);
    other.uiType = 3;
    EXPECT_EQ(ItemNextChoice(&other, first), nullptr);
    // 0x102 & 0xff is 2, so the step succeeds as for a plain choice item.
    other.uiType = 0x102; // the low byte is the type
    EXPECT_EQ(ItemNextChoice(&other, first), second);
}

TEST_F(ModelNodes, DisabledWhenTheItemsOwnExcludeHolds) {
    const unsigned symbol = Symbol("KMD_rdmPrnMethod");
    const struct {
        int copies;
        BOOL disabled;
    } rows[] = {{1, 1}, {2, 0}};
    for (const auto& r : rows) {
        ItemSetValue(ctx, Key("KMD_dmCopies"), static_cast<uint64_t>(r.copies));
        EXPECT_EQ(ItemIsDisabled(ctx, symbol), r.disabled) << r.copies;
    }
    // The loop ended with 2 copies, where the judge is false. Back at 1 the exclude holds again,
    // so the zeros below come from the symbols, not from the judge.
    ItemSetValue(ctx, Key("KMD_dmCopies"), 1);
    EXPECT_EQ(ItemIsDisabled(ctx, 0), 0);
    EXPECT_EQ(ItemIsDisabled(ctx, Symbol("KMD_dmScale")), 0);
}

} // namespace
