// The shipped model descriptions: each compiles without a rejected statement, defines the
// items the core, the job header and the pages read, and the job header's command groups only
// refer to items, variants and command strings the description defines (a dangling
// reference makes the graphics library fail the whole group).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/description/desc_image.h"
#include "common/description/desc_parse.h"
#include "common/description/desc_sys.h"
#include "tests/support/paths.h"

namespace {

std::vector<uint8_t> ReadModel(const char* name) {
    std::ifstream in(TestSourceDir() + "/models/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ParseHolder {
    DescParse* parse = nullptr;
    ~ParseHolder() { DescFreeParse(parse); }
};

const DescNode* Slot(const DescParse* parse, unsigned keyId) {
    int i = DescSlotIndex(keyId);
    return i < 0 ? nullptr : parse->slots[i];
}

int OptionCount(const DescNode* node) {
    int n = 0;
    for (auto* o = static_cast<const DescOption*>(node->data); o; o = o->next)
        ++n;
    return n;
}

struct Model {
    const char* file;
    bool colour;
};
const Model kModels[] = {{"QK7700ZP.QDF", true}, {"QK7600ZP.QDF", false}};
void PrintTo(const Model& m, std::ostream* os) {
    *os << m.file;
}

class ModelDescription : public ::testing::TestWithParam<Model> {
  protected:
    void SetUp() override {
        bytes_ = ReadModel(GetParam().file);
        ASSERT_FALSE(bytes_.empty()) << GetParam().file;
        holder_.parse = DescParseBuffer(bytes_.data(), bytes_.size());
        ASSERT_NE(holder_.parse, nullptr);
    }
    const DescParse* parse() const { return holder_.parse; }

    std::vector<uint8_t> bytes_;
    ParseHolder holder_;
};

TEST_P(ModelDescription, IsAnsiTextWithCrLfLineEnds) {
    for (size_t i = 0; i < bytes_.size(); ++i) {
        ASSERT_TRUE(bytes_[i] == '\r' || bytes_[i] == '\n' ||
                    (bytes_[i] >= 0x20 && bytes_[i] < 0x7F))
            << "byte " << i;
        if (bytes_[i] == '\n') {
            ASSERT_TRUE(i > 0 && bytes_[i - 1] == '\r') << "bare line feed at byte " << i;
        }
        if (bytes_[i] == '\r') {
            ASSERT_TRUE(i + 1 < bytes_.size() && bytes_[i + 1] == '\n') << "bare CR at " << i;
        }
    }
    ASSERT_EQ(bytes_.back(), '\n'); // the last statement is not lost
}

TEST_P(ModelDescription, CompilesWithoutRejectedStatement) {
    EXPECT_GT(parse()->statements, 300u);
    std::string reasons;
    for (const DescMessage* m = parse()->messages; m; m = m->next)
        reasons += std::string(m->text) + "\n";
    EXPECT_EQ(parse()->rejected, 0u) << reasons;
    EXPECT_EQ(std::u16string(parse()->fileVersion), u"9.00");
    ASSERT_NE(parse()->uiResDllName, nullptr);
    ASSERT_NE(parse()->excDepDllName, nullptr);
}

TEST_P(ModelDescription, DefinesTheItemsTheCoreAndTheHeaderRead) {
    struct Expected {
        unsigned keyId;
        uint16_t type; // without Identity and TypeUnknown
    };
    const Expected kItems[] = {
        {1, DESC_UI_STRING},      // dmDeviceName: QORVDRIVERNAME line
        {7, DESC_UI_PICKONE},     // dmOrientation
        {8, DESC_UI_PICKPAGE},    // dmPaperSize: papers, sizes, printable areas
        {12, DESC_UI_NUMERIC},    // dmCopies: maximum copies
        {13, DESC_UI_PICKSLOT},   // dmDefaultSource: bins
        {15, DESC_UI_PICKONE},    // dmColor
        {16, DESC_UI_PICKONE},    // dmDuplex
        {19, DESC_UI_BOOLEAN},    // dmCollate
        {38, DESC_UI_NUMERIC},    // rdmDstResolutionW: switches the resolutions to key 152
        {39, DESC_UI_NUMERIC},    // rdmDstResolutionH
        {54, DESC_UI_PICKONE},    // rdmMediaType
        {58, DESC_UI_BOOLEAN},    // rdmFuncSelectDuplex
        {63, DESC_UI_BOOLEAN},    // rdmFuncSelectStaple
        {89, DESC_UI_NUMERIC},    // rdmScaleH: scale range
        {90, DESC_UI_NUMERIC},    // rdmScaleV
        {92, DESC_UI_PICKONE},    // rdmNUPType
        {94, DESC_UI_PICKONE},    // rdmDuplexType
        {96, DESC_UI_NUMERIC},    // rdmShiftMarginX: shift range
        {97, DESC_UI_NUMERIC},    // rdmShiftMarginY
        {98, DESC_UI_NUMERIC},    // rdmMarginOdd: margin range
        {99, DESC_UI_NUMERIC},    // rdmMarginEven
        {121, DESC_UI_PICKONE},   // rdmStapleType
        {134, DESC_UI_PICKONE},   // rdmColorMode
        {152, DESC_UI_PICKONE},   // rdmDstResolutionBoth: resolution codes
        {180, DESC_UI_FONTTBL},   // rdmTTFont: font substitutions
        {209, DESC_UI_PICKONE},   // rdmPrnMethod
        {210, DESC_UI_BOOLEAN},   // rdmTime: DATE line
        {234, DESC_UI_BOOLEAN},   // rdmMachineTypeColor
        {340, DESC_UI_NUMERIC},   // rdmPaperFreeSizeWidth
        {341, DESC_UI_NUMERIC},   // rdmPaperFreeSizeLength
        {10012, DESC_UI_PICKONE}, // rdmPrinterMemory
        {10014, DESC_UI_BOOLEAN}, // rdmSourceOptionTypeDuplex
        {10175, DESC_UI_PICKONE}, // rdmTray1Paper
        {10176, DESC_UI_PICKONE}, // rdmTray2Paper, mirroring tray 1
        {10202, DESC_UI_PICKONE}, // rdmTray28PaperManual: the bypass tray's caption
        {10234, DESC_UI_PICKONE}, // rdmTray28MediaManual: the media after its paper
    };
    for (const Expected& e : kItems) {
        const DescNode* node = Slot(parse(), e.keyId);
        ASSERT_NE(node, nullptr) << "key " << e.keyId;
        EXPECT_EQ(node->type & ~DESC_UI_MODIFIERS, e.type) << "key " << e.keyId;
        if (node->type & DESC_UI_OPTION_LIST) {
            EXPECT_GT(OptionCount(node), 0) << "key " << e.keyId;
        } else if (!(node->type & DESC_UI_MODIFIERS)) {
            EXPECT_NE(node->data, nullptr) << "key " << e.keyId;
        }
    }
}

TEST_P(ModelDescription, PapersHaveSizesAndPrintableAreasAtBothResolutions) {
    const DescNode* paper = Slot(parse(), 8);
    ASSERT_NE(paper, nullptr);
    int described = 0;
    for (auto* o = static_cast<const DescOption*>(paper->data); o; o = o->next) {
        if (o->width == 0) // the custom size takes its dimensions from the user's size
            continue;
        ++described;
        std::set<int> resolutions;
        for (const DescPaperArea* a = o->areas; a; a = a->next) {
            resolutions.insert(a->resolution);
            EXPECT_GT(a->width, 0);
            EXPECT_LE(a->x + a->width, a->extra1) << "paper " << o->value;
            EXPECT_LE(a->y + a->height, a->extra2) << "paper " << o->value;
        }
        EXPECT_EQ(resolutions, (std::set<int>{600, 1200})) << "paper " << o->value;
    }
    EXPECT_GT(described, 10);
}

TEST_P(ModelDescription, SourcesListOnlyDescribedPapers) {
    const DescNode* paper = Slot(parse(), 8);
    const DescNode* source = Slot(parse(), 13);
    ASSERT_NE(paper, nullptr);
    ASSERT_NE(source, nullptr);
    std::set<uint64_t> papers;
    for (auto* o = static_cast<const DescOption*>(paper->data); o; o = o->next)
        papers.insert(o->value);
    for (auto* o = static_cast<const DescOption*>(source->data); o; o = o->next) {
        EXPECT_GT(o->count, 0) << "source " << o->value;
        for (int i = 0; i < o->count; ++i)
            EXPECT_EQ(papers.count(o->papers[i]), 1u) << "source " << o->value;
    }
}

TEST_P(ModelDescription, FontListsAndSubstitutions) {
    EXPECT_GT(parse()->fontCount[0], 0);
    EXPECT_GT(parse()->fontCount[1], 0);
    const DescNode* fonts = Slot(parse(), 180);
    ASSERT_NE(fonts, nullptr);
    auto* first = static_cast<const DescOption*>(fonts->data);
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->count, 0);
}

// Walks a command list, collecting the item references and command-string numbers.
void CollectCommands(const DescCmdItem* item, std::vector<std::pair<uint16_t, int>>* refs,
                     std::vector<int64_t>* strings, std::vector<int32_t>* judges) {
    for (; item; item = item->next) {
        if (item->kind == DESC_CMD_GROUP)
            refs->push_back({item->symbol, item->number});
        else if (item->kind == DESC_CMD_STRING)
            strings->push_back(item->stringNumber);
        else if (item->kind == DESC_CMD_CONDITIONAL) {
            ASSERT_NE(item->block, nullptr);
            judges->push_back(item->block->judge);
            CollectCommands(item->block->items, refs, strings, judges);
            CollectCommands(item->block->elseItems, refs, strings, judges);
        } else
            ASSERT_EQ(item->kind, DESC_CMD_FONT);
    }
}

TEST_P(ModelDescription, CommandGroupsReferToDefinedItemsAndStrings) {
    for (int group : {DESC_GROUP_JOBSTART, DESC_GROUP_PAGESTART, DESC_GROUP_PAGEEND,
                      DESC_GROUP_JOBEND, DESC_GROUP_DOCRESET})
        ASSERT_NE(parse()->groups[group], nullptr) << "group " << group;

    std::vector<std::pair<uint16_t, int>> refs;
    std::vector<int64_t> strings;
    std::vector<int32_t> judges;
    for (const DescCmdBlock* block : parse()->groups)
        if (block)
            CollectCommands(block->items, &refs, &strings, &judges);
    EXPECT_GT(refs.size(), 20u);

    for (auto [symbol, number] : refs) {
        bool found = false;
        for (const DescNode* n = parse()->items; n && !found; n = n->next)
            found = n->symbol == symbol && (n->variant == number || n->identity);
        EXPECT_TRUE(found) << "symbol " << symbol << " group " << number;
    }
    std::set<int64_t> defined;
    for (const DescCmdString* s = parse()->commandStrings; s; s = s->next)
        EXPECT_TRUE(defined.insert(s->number).second) << "string " << s->number << " twice";
    for (int64_t n : strings)
        EXPECT_EQ(defined.count(n), 1u) << "string " << n;
    for (int32_t judge : judges)
        EXPECT_NE(DescFindJudge(parse(), judge), nullptr) << "judge " << judge;
}

// Rule fields that name something must resolve: a misspelt name compiles silently to 0.
TEST_P(ModelDescription, RuleNamesResolve) {
    struct Field {
        int kind;
        int index;
        int32_t unresolved;
    };
    const Field kFields[] = {
        {DESC_RULE_ITEM, 0, 0},     // option value
        {DESC_RULE_ACTION, 0, 0},   // key or page
        {DESC_RULE_TRANSACT, 1, 0}, // Action block
        {DESC_RULE_ALERT, 0, 0},    // Judge
        {DESC_RULE_ALERT, 1, 0},    // message
        {DESC_RULE_ALERT, 2, -1},   // icon
        {DESC_RULE_ALERT, 3, -1},   // buttons
        {DESC_RULE_ALERT, 4, -1},   // timing
        {DESC_RULE_ALERT, 5, 0},    // AlertAction block
    };
    for (const Field& f : kFields) {
        ASSERT_NE(parse()->blocks[f.kind], nullptr) << "kind " << f.kind;
        for (const DescRuleBlock* b = parse()->blocks[f.kind]; b; b = b->next)
            for (const DescRuleRow* r = b->rows; r; r = r->next)
                EXPECT_NE(r->field[f.index], f.unresolved)
                    << "kind " << f.kind << " block " << b->number << " field " << f.index;
    }
    for (const DescRuleBlock* b = parse()->blocks[DESC_RULE_ALERTACTION]; b; b = b->next) {
        ASSERT_NE(b->rows, nullptr);
        // Its first answer acts or shows the control to mend, except for the question whose
        // answer a page module reads (the favourites' delete), the last block.
        if (b->next) {
            EXPECT_TRUE(b->rows->field[1] != 0 || b->rows->field[2] != 0)
                << "AlertAction " << b->number;
        }
        for (const DescRuleRow* r = b->rows; r; r = r->next)
            EXPECT_NE(r->field[0], 0) << "AlertAction " << b->number; // answer button
    }
    int rows = 0;
    for (const DescRuleRow* r = parse()->constraints; r; r = r->next, ++rows)
        EXPECT_NE(r->field[0], 0) << "constraint row " << rows; // key symbol
    EXPECT_GT(rows, 10);
}

TEST_P(ModelDescription, ColourFollowsTheModel) {
    const DescNode* colour = Slot(parse(), 15);
    const DescNode* machine = Slot(parse(), 234);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(OptionCount(colour), GetParam().colour ? 2 : 1);
    EXPECT_EQ(static_cast<const DescBoolValue*>(machine->data)->defaultValue,
              GetParam().colour ? 1 : 0);
    EXPECT_EQ(Slot(parse(), 991) != nullptr, GetParam().colour); // colour-rendering files
}

// The adjustments of the user's quality set (brightness and contrast on either model,
// saturation and the balance of red, green and blue on the colour model alone) run from -N to
// N: 0, unchanged, is the middle of their sliders. The monochrome model has no colours to
// saturate or balance.
TEST_P(ModelDescription, QualityAdjustmentsCentreOnZero) {
    for (unsigned key : {138, 139, 140, 141, 142, 143}) {
        SCOPED_TRACE(key);
        const DescNode* node = Slot(parse(), key);
        if (key >= 140 && !GetParam().colour) {
            // At most the node of a control bound to the key, which is never offered: no range.
            EXPECT_TRUE(node == nullptr || node->data == nullptr);
            continue;
        }
        ASSERT_NE(node, nullptr);
        const auto* range = static_cast<const NumericItemValue*>(node->data);
        ASSERT_NE(range, nullptr);
        EXPECT_GT(range->maximum, 0);
        EXPECT_EQ(range->minimum, -range->maximum);
        EXPECT_EQ(range->defaultValue, 0);
    }
}

TEST_P(ModelDescription, BuildsASoundImage) {
    DescParse* parse = holder_.parse;
    holder_.parse = nullptr; // the image build frees it
    size_t size = 0;
    void* image = DescBuildImage(parse, &size);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(DescCheckImage(image, size), 1);
    DescFree(image);
}

INSTANTIATE_TEST_SUITE_P(Models, ModelDescription, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<Model>& info) {
                             return std::string(info.param.file).substr(0, 6);
                         });

} // namespace

namespace {

// The answers of the QK7600's alerts name the page and control to show: their rows carry the
// page id and the control id of the page member lists.
TEST(ModelAlertActions, RowsCarryThePagesAndControlsTheyName) {
    std::vector<uint8_t> bytes = ReadModel("QK7600ZP.QDF");
    DescParse* parse = DescParseBuffer(bytes.data(), bytes.size());
    ASSERT_NE(parse, nullptr);
    size_t size = 0;
    void* block = DescBuildImage(parse, &size); // takes the parse
    ASSERT_NE(block, nullptr);
    DescRelocateImage(block);
    const auto* image = static_cast<const DescriptionImage*>(block);
    std::set<std::pair<int, int>> shown;
    for (const ConstraintRecord* r = image->constraints; r; r = r->next)
        for (const AlertEntry* a = r->alerts; a; a = a->next)
            for (const AlertActionEntry* aa = a->actions; aa; aa = aa->next)
                if (aa->groupId != 0)
                    shown.insert({aa->groupId, aa->controlId});
    DescFree(block);
    // KMD_IDD_FINISH / KMD_IDC_FINISH_CHOICE_STAPLE; KMD_IDD_DIALOG_PRINTTYPE /
    // KMD_IDC_PRINTTYPE_EDIT_USERID, KMD_IDC_PRINTTYPE_EDIT_PASSWORD and
    // KMD_IDC_PRINTTYPE_EDIT_OWNER; KMD_IDD_DIALOG_COVER / KMD_IDC_COVER_CHOICE_TRAY;
    // KMD_IDD_DIALOG_BACKCOVER / KMD_IDC_BACKCOVER_CHOICE_TRAY; KMD_IDD_DIALOG_REMOTE /
    // KMD_IDC_REMOTE_EDIT_TELNO.
    const std::set<std::pair<int, int>> expected = {{1004, 2099}, {1019, 2241}, {1019, 2245},
                                                    {1019, 2423}, {1030, 2440}, {1034, 2486},
                                                    {1043, 2752}};
    EXPECT_EQ(shown, expected);
}

} // namespace
