// Item queries of the compiled description: nodes by id, types and defaults, option counts,
// the choice among several definitions, allowed options, margin ranges and resolutions.
#include "common/catalogue/key_ids.h"
#include "tests/support/eval_fixture.h"

namespace {

// The test symbols plus two names of the custom-size width and one of the custom-size input
// type, so one key can have two plain definitions with rules of their own.
int FindKey(const char* name, uint16_t* id, uint16_t* symbol) {
    // KMD_Width and KMD_WidthUser share one id and differ in the symbol, so keySymbol is what
    // tells the two definitions apart in the checks below. This table is searched first; other
    // names go to desctest::FindKey.
    struct Extra {
        const char* name;
        uint16_t id, symbol;
    };
    static constexpr Extra extra[] = {{"KMD_Width", Key::rdmPaperFreeSizeWidth, 500},
                                      {"KMD_WidthUser", Key::rdmPaperFreeSizeWidth, 501},
                                      {"KMD_InputType", Key::wdmInputFreeSizeType, 502}};
    for (const Extra& e : extra)
        if (std::strcmp(e.name, name) == 0) {
            *id = e.id;
            *symbol = e.symbol;
            return 1;
        }
    return desctest::FindKey(name, id, symbol);
}
// Only the key lookup is replaced; values, messages, groups and controls use the test symbols
// unchanged.
const DescSymbols kSymbols = {FindKey, desctest::FindValue, desctest::FindMessage,
                              desctest::FindGroup, desctest::FindControl};

class Queries : public EvalWorld {
  protected:
    void UseTestNames(const std::string& text) {
        desctest::Compile(text, &compiled_, &kSymbols);
        ASSERT_TRUE(compiled_.parsed);
        // A rejected entry stops the helper here and prints the text, instead of surfacing later
        // as a node or option that cannot be found.
        ASSERT_EQ(compiled_.rejected, 0u) << text;
        ctx->descImage = compiled_.Image();
    }

  private:
    // ctx->descImage is taken from this object, so it is a member and lasts as long as the test,
    // not just the call that compiled it.
    desctest::Compiled compiled_;
};

TEST_F(Queries, NodesTypesDefaultsAndCounts) {
    UseTestNames("*OpenUI *KMD_Paper: PickOne\n"
                 "*KMD_Paper A4: \"a\"\n*KMD_Paper Letter: \"l\"\n*DefaultKMD_Paper: Letter\n"
                 "*CloseUI\n"
                 "*OpenUI *KMD_Flag: Boolean\n*DefaultKMD_Flag: True\n*CloseUI\n"
                 "*OpenUI *KMD_Num: Numeric\n*NumericValue: 7 \"1 50 10 99 5 6 -7 8\"\n*CloseUI\n"
                 "*OpenUI *KMD_Text: String\n*StringValue: 32\n*DefaultKMD_Text: TextDefault\n"
                 "*CloseUI\n"
                 "*OpenUI *KMD_Tray: PickSlot\n*KMD_Tray Tray1: \"1\"\n*KMD_Tray Tray2: \"2\"\n"
                 "*KMD_Tray Res600: \"3\"\n*DefaultKMD_Tray: Res600\n*CloseUI\n"
                 "*OpenUI *KMD_Mirror: Identity *KMD_Tray\n*CloseUI\n"
                 "*OpenUI *KMD_Name: PickMany\n*KMD_Name A4: \"a\"\n*CloseUI\n"
                 "*OpenUI *KMD_Far: PickOne\n*KMD_Far Tray2: \"t\"\n*KMD_Far Tray1: \"u\"\n"
                 "*CloseUI\n");
    struct Case {
        unsigned id;
        uint16_t type, flags;
        int64_t defaultValue;
        // A count of -1 marks an id without a definition, and the loop also derives from it
        // whether a node is expected; 0 is a defined item without options.
        int count;
    };
    // Item 8 defaults to Letter, reported as its option code 48. For item 50 the row "1 50 10 99
    // ..." gives the default 50 from its second number. Item 61 is an Identity of KMD_Tray, so it
    // reports the tray's type, default 600 and three options, with 0x1000 added to its flags.
    const Case cases[] = {
        {8, DESC_UI_PICKONE, DESC_UI_PICKONE, 48, 2},     // default: the second option
        {30, DESC_UI_BOOLEAN, DESC_UI_BOOLEAN, 1, 0},     // Boolean: its default
        {50, DESC_UI_NUMERIC, DESC_UI_NUMERIC, 50, 0},    // Numeric: the default field
        {40, DESC_UI_STRING, DESC_UI_STRING, 80, 0},      // String: its value code
        {13, DESC_UI_PICKSLOT, DESC_UI_PICKSLOT, 600, 3}, // a Pick variant counts as PickOne
        {61, DESC_UI_PICKSLOT, DESC_UI_PICKSLOT | 0x1000, 600, 3}, // Identity only: its slot
        {700, DESC_UI_PICKMANY, DESC_UI_PICKMANY, 0, 1},           // no default for PickMany
        {2000, DESC_UI_PICKONE, DESC_UI_PICKONE, 61, 2},           // outside the slots: the list
        {94, 0, 0, 0, -1},                                         // not defined
        {0, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const DescItemNode* node = DescFindItemById(c.id, ctx);
        EXPECT_EQ(node != nullptr, c.count >= 0);
        EXPECT_EQ(DescGetItem(c.id, ctx), node);
        EXPECT_EQ(DescGetItemType(c.id, ctx), c.type);
        EXPECT_EQ(DescGetItemFlags(c.id, ctx), c.flags);
        EXPECT_EQ(DescGetItemDefault(c.id, ctx), c.defaultValue);
        EXPECT_EQ(DescCountItemOptions(c.id, ctx), c.count);
        EXPECT_EQ(DescIsItemDefined(ctx, 0, c.id), c.count >= 0 ? 1 : 0);
        EXPECT_EQ(DescGetItemConstraint(c.id, ctx), nullptr);
        // The start value -5 shows whether the index was written: that is expected only for a
        // defined item with bit 0 of its flags set, and then it equals the node's stored default.
        int16_t index = -5;
        void* values = DescGetItemValues(c.id, ctx, &index);
        EXPECT_EQ(values, node ? node->valueData : nullptr);
        EXPECT_EQ(index, node && (c.flags & 1) ? node->defaultValue : -5);
    }
    // The walk finds the key outside the slots; the slot of a key without a node is empty.
    ASSERT_NE(DescFindItemById(2000, ctx), nullptr);
    EXPECT_EQ(DescFindItemById(2000, ctx)->keyId, 2000);

    // A context without an image finds nothing.
    ctx->descImage = nullptr;
    EXPECT_EQ(DescFindItemById(8, ctx), nullptr);
    EXPECT_EQ(DescCountItemOptions(8, ctx), -1);
}

TEST_F(Queries, CustomWidthTakesTheDefinitionForTypedInput) {
    UseTestNames("*OpenUI *KMD_Width: Numeric\n*NumericValue: \"1 100 10 200 0 0 1 1\"\n*CloseUI\n"
                 "*OpenUI *KMD_WidthUser: Numeric\n*NumericValue: \"1 300 30 400 0 0 1 1\"\n"
                 "*CloseUI\n"
                 "*Judge 1=Typed: KMD_InputType == 1\n"
                 "*Judge 2=NotTyped: KMD_InputType != 1\n"
                 "*Exclusive: {\n"
                 "  {KMD_Width Typed NotTyped NULL NULL NULL NULL NULL}\n"
                 "  {KMD_WidthUser NotTyped Typed NULL NULL NULL NULL NULL}\n"
                 "}\n");
    const DescItemNode* plain = DescFindItemById(Key::rdmPaperFreeSizeWidth, ctx);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->keySymbol, 500);

    // Cleared so that the check below sees the writes of DescGetItem, which changes the input type
    // for the choice and puts it back. The setting ends unchanged, but the context is left marked
    // dirty.
    ctx->work->dirty = 0;
    const DescItemNode* typed = DescGetItem(Key::rdmPaperFreeSizeWidth, ctx);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->keySymbol, 501);
    // The value 300 is the second number of KMD_WidthUser's row; the plain definition would give
    // 100. The default thus follows the same choice as DescGetItem.
    EXPECT_EQ(DescGetItemDefault(Key::rdmPaperFreeSizeWidth, ctx), 300);
    EXPECT_EQ(ItemGetValue(ctx, Key::wdmInputFreeSizeType, nullptr), 0u); // restored
    EXPECT_NE(ctx->work->dirty, 0);                                       // by two writes

    // The first definition serves while its selected conditions are false.
    EXPECT_EQ(DescSelectItemVariant(Key::rdmPaperFreeSizeWidth, ctx, 0), plain);
    // The last argument is a bit mask over the first two conditions of a definition's rule: 1
    // selects the first, 2 the second, and a definition is passed over when a selected condition
    // is true. With input type 0 Typed is false, so mask 1 keeps the plain definition.
    EXPECT_EQ(DescSelectItemVariant(Key::rdmPaperFreeSizeWidth, ctx, 1), plain);
    // Condition 2 selected: the plain definition is disabled while the input type is 0.
    EXPECT_EQ(DescSelectItemVariant(Key::rdmPaperFreeSizeWidth, ctx, 2)->keySymbol, 501);
    ItemSetValue(ctx, Key::wdmInputFreeSizeType, 1);
    // Input type 1 reverses the results: Typed now rules the plain definition out under mask 1,
    // while NotTyped is false and lets it through under mask 2.
    EXPECT_EQ(DescSelectItemVariant(Key::rdmPaperFreeSizeWidth, ctx, 1)->keySymbol, 501);
    EXPECT_EQ(DescSelectItemVariant(Key::rdmPaperFreeSizeWidth, ctx, 2), plain);
    // Both conditions selected: one of the two holds for every definition.
    EXPECT_EQ(DescSelectItemVariant(Key::rdmPaperFreeSizeWidth, ctx, 3), nullptr);
    // The text defines no length item, so there is nothing to choose from; the answer is null, the
    // same as when the rules pass over both width definitions.
    EXPECT_EQ(DescSelectItemVariant(Key::rdmPaperFreeSizeLength, ctx, 1), nullptr);
    EXPECT_EQ(StackTop(), 0);
}

TEST_F(Queries, AllowedOptionsLeaveExcludedOnesOut) {
    // Many holds above 5 copies, Any above 0. At 0 copies neither holds and all three methods
    // stay; at 3 Any takes out normal and hold, leaving security; at 9 Many takes out security as
    // well and nothing remains.
    Use("*OpenUI *KMD_rdmPrnMethod: PickOne\n"
        "*KMD_rdmPrnMethod IDS_PRINTTYPE_NORMAL: \"N\"\n"
        "*KMD_rdmPrnMethod IDS_PRINTTYPE_SECURITY: \"S\"\n"
        "*KMD_rdmPrnMethod IDS_PRINTTYPE_HOLD: \"H\"\n"
        "*CloseUI: *KMD_rdmPrnMethod\n"
        "*OpenUI *KMD_rdmShiftMarginX: Numeric\n*NumericValue: \"1 0 -50 60 0 0 1 1\"\n*CloseUI\n"
        "*OpenUI *KMD_rdmShiftMarginY: Numeric\n*NumericValue: \"1 0 -70 80 0 0 1 1\"\n*CloseUI\n"
        "*OpenUI *KMD_rdmCreepMarginInside: Numeric\n*NumericValue: \"1 0 1 2 0 0 1 1\"\n"
        "*CloseUI\n"
        "*Judge 1=Many: KMD_dmCopies > 5\n"
        "*Judge 2=Any: KMD_dmCopies > 0\n"
        "*Item 1=Methods: { {IDS_PRINTTYPE_SECURITY Many NULL NULL} "
        "{IDS_PRINTTYPE_NORMAL Any NULL NULL} {IDS_PRINTTYPE_HOLD Any NULL NULL} }\n"
        "*Exclusive: { {KMD_rdmPrnMethod NULL NULL Methods NULL NULL NULL NULL} }\n");
    const unsigned method = Key("KMD_rdmPrnMethod");
    // The list returns the number of a value symbol rather than the option code, so the expected
    // entries are translated here first.
    auto number = [&](const char* name) {
        const ValueSymbol* symbol = ItemFindValueDesc(method, Value(name));
        EXPECT_NE(symbol, nullptr) << name;
        return symbol ? static_cast<uint32_t>(symbol->number) : 0u;
    };
    const uint32_t normal = number("IDS_PRINTTYPE_NORMAL");
    const uint32_t secure = number("IDS_PRINTTYPE_SECURITY");
    const uint32_t hold = number("IDS_PRINTTYPE_HOLD");
    struct Case {
        int copies;
        std::vector<uint32_t> allowed; // empty: -1
    };
    const Case cases[] = {
        {0, {normal, secure, hold}},
        {3, {secure}},
        {9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copies);
        ItemSetValue(ctx, Key("KMD_dmCopies"), static_cast<uint64_t>(c.copies));
        uint32_t codes[8] = {};
        int n = DescListAllowedOptions(ctx, codes, method);
        // A null buffer only counts, so a caller can learn the size first; the result, -1
        // included, must match that of the filling call.
        EXPECT_EQ(DescListAllowedOptions(ctx, nullptr, method), n);
        if (c.allowed.empty()) {
            EXPECT_EQ(n, -1);
        } else {
            ASSERT_EQ(n, static_cast<int>(c.allowed.size()));
            EXPECT_EQ(std::vector<uint32_t>(codes, codes + n), c.allowed);
        }
    }
    // Only PickOne items with options are listed.
    EXPECT_EQ(DescListAllowedOptions(ctx, nullptr, Key("KMD_rdmShiftMarginX")), -1);
    EXPECT_EQ(DescListAllowedOptions(ctx, nullptr, Key("KMD_dmCopies")), -1);

    // Margin ranges: the minimum and maximum of each Numeric item asked for.
    int32_t v[4] = {1, 1, 1, 1};
    // The results are x minimum, x maximum, y minimum and y maximum, taken from the third and
    // fourth numbers of the NumericValue rows: "1 0 -50 60 ..." gives -50 and 60.
    EXPECT_EQ(DescGetShiftMarginRange(ctx, &v[0], &v[1], &v[2], &v[3]), 1);
    EXPECT_EQ(std::vector<int32_t>(v, v + 4), (std::vector<int32_t>{-50, 60, -70, 80}));
    int32_t yMax = 0;
    // Null outputs are skipped; one range value that is asked for and found is enough for the
    // result 1.
    EXPECT_EQ(DescGetShiftMarginRange(ctx, nullptr, nullptr, nullptr, &yMax), 1);
    EXPECT_EQ(yMax, 80);
    EXPECT_EQ(DescGetShiftMarginRange(ctx, nullptr, nullptr, nullptr, nullptr), 0);
    int32_t inside = 0, outside = 0;
    EXPECT_EQ(DescGetCreepMarginRange(ctx, nullptr, &inside, nullptr, nullptr), 1);
    EXPECT_EQ(inside, 2);
    // The text has no outside creep item, so asking for its range alone returns 0.
    EXPECT_EQ(DescGetCreepMarginRange(ctx, nullptr, nullptr, &outside, nullptr), 0);
    EXPECT_EQ(StackTop(), 0);
}

TEST(DescResolutions, Table) {
    const ResolutionEntry* row = DescFindResolution(4);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->xDpi, 1200);
    EXPECT_EQ(row->yDpi, 1200);
    EXPECT_EQ(DescFindResolution(0), nullptr);
    EXPECT_EQ(DescFindResolution(7), nullptr);
    struct Case {
        unsigned x, y;
        // The code needs both x and y to match, while byDpi goes by x alone: 600 by 300 has no
        // code, yet 600 finds row 3.
        int code, byDpi;
    };
    const Case cases[] = {
        {600, 600, 3, 3}, {1200, 1200, 4, 4}, {150, 150, 33, 33}, {300, 300, 1, 1},
        {600, 300, 0, 3}, {0, 600, 0, 0},     {500, 500, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "x" << c.y);
        EXPECT_EQ(DescFindResolutionCode(c.x, c.y), c.code);
        EXPECT_EQ(DescFindResolutionByDpi(c.x), c.byDpi);
    }
    // The 600-dpi rows in table order: 3, 17, 18, 19, 36, 20.
    std::vector<int> chain;
    // Each step passes on the code just returned, and 0 ends the walk. The codes do not rise in
    // table order, 36 comes before 20, so the rows cannot be visited by counting upwards.
    for (int code = DescFindResolutionByDpi(600); code; code = DescNextResolutionByDpi(600, code))
        chain.push_back(code);
    EXPECT_EQ(chain, (std::vector<int>{3, 17, 18, 19, 36, 20}));
    EXPECT_EQ(DescNextResolutionByDpi(600, 99), 0);
    EXPECT_EQ(DescNextResolutionByDpi(300, 1), 34);
}

} // namespace
