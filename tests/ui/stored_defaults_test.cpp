// What a new printer of each model stores: every setting chosen from a list holds one of the
// options its control offers, so no list shows nothing chosen.
#include "tests/ui/context_world.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/description/desc_image.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/settings/item_values.h"
#include "qorv/machine.h"
#include "tests/support/paths.h"

#include <string>
#include <vector>

namespace {

class StoredDefaultsTest : public UiContextWorld,
                           public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        UiContextWorld::SetUp();
        if (std::string(GetParam()) == "QK7700")
            return;
        ClosePrinter(printer_);
        std::string error;
        ASSERT_TRUE(qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                              GetParam(), u"", &error))
            << error;
        printerName = u"ZOPRA " + qorv::MachineUtf16(GetParam()) + u" QORV";
        printer_ = OpenTestPrinter();
    }
};

std::string Name(const DescItemNode* node) {
    const KeySymbol* symbol = ItemFindSymbol(node->keySymbol);
    return symbol && symbol->name ? std::string(symbol->name) : "key " + std::to_string(node->keyId);
}

TEST_P(StoredDefaultsTest, EveryListHoldsAnOptionItOffers) {
    ASSERT_TRUE(Context());
    std::vector<std::string> wrong;
    int checked = 0;
    for (const DescItemNode* node = ctx_->descImage->items; node; node = node->next) {
        const auto type = static_cast<uint16_t>(node->uiType & ~DESC_UI_MODIFIERS);
        // Single-choice lists only: a PickMany holds a set, not one of its options.
        if (!(type & DESC_UI_OPTION_LIST) || type == DESC_UI_PICKMANY || !node->valueData ||
            DescGetItem(node->keyId, ctx_) != node || !ItemFind(ctx_, node->keyId))
            continue;
        // A list the model does not have (colour settings of a monochrome model) shows nothing.
        if (CondIsOptionExcluded(node, 0, ctx_))
            continue;
        const uint64_t held = ItemGetOptionById(ctx_, node->keyId, nullptr) & 0xFFFFFFFFu;
        bool offered = false;
        for (auto* option = static_cast<const DescOptionNode*>(node->valueData); option;
             option = option->next)
            offered = offered || option->value == held;
        ++checked;
        if (!offered)
            wrong.push_back(Name(node) + " holds " + std::to_string(held));
    }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Models, StoredDefaultsTest, ::testing::Values("QK7700", "QK7600"));

} // namespace
