// The condition evaluator over a context's current values, its stack bounds, and the exclude,
// disable, alert and transact rules of constraint records.
#include "common/catalogue/key_ids.h"
#include "tests/support/eval_fixture.h"

namespace {

// The compiled code of one Judge written in the description language.
std::vector<CondCell> JudgeCode(const std::string& text) {
    std::string description = "*Judge 1: " + text + "\n";
    DescParse* parse = DescParseBuffer(description.data(), description.size());
    std::vector<CondCell> code;
    if (parse && parse->judges) {
        const DescJudge* judge = parse->judges;
        // The size is in bytes, hence the division to get the number of cells.
        code.assign(judge->code, judge->code + judge->size / sizeof(CondCell));
    }
    DescFreeParse(parse);
    return code;
}

struct Setting {
    const char* key;
    int64_t value;
};

struct JudgeCase {
    const char* text;
    std::vector<Setting> settings;
    int32_t expected;
};

class Evaluator : public EvalWorld {
  protected:
    void Set(const char* key, int64_t value) {
        ASSERT_TRUE(ItemSetValue(ctx, Key(key), static_cast<uint64_t>(value))) << key;
    }
    // A text setting travels as a pointer inside the integer argument. The field starts zeroed and
    // strncpy fills at most 63 of its 64 bytes, so the text is terminated; a longer one is cut.
    void SetText(const char* key, const char* text) {
        char field[64] = {};
        std::strncpy(field, text, sizeof field - 1);
        ASSERT_TRUE(ItemSetValue(ctx, Key(key), reinterpret_cast<uintptr_t>(field))) << key;
    }
};

// Operators have no precedence. With 2 copies, "KMD_dmCopies == 1 || KMD_dmCopies == 2" runs as
// ((2 == 1) || 2) == 2, that is 1 == 2, and gives 0. A rule needs parentheses to mean what it
// would in C. Logical operators yield 0 or 1, so "2 && 3" is 1.
TEST_F(Evaluator, JudgesOverCurrentValues) {
    // The -1 rows also show the width: it compares above 65535, so the value is sign-extended
    // before the unsigned comparison and not cut to 16 bits.
    const JudgeCase cases[] = {
        {"KMD_dmCopies == 3", {{"KMD_dmCopies", 3}}, 1},
        {"KMD_dmCopies != 3", {{"KMD_dmCopies", 3}}, 0},
        // Comparisons are unsigned: -1 is above 1, and "at least 0" always holds.
        {"KMD_dmCopies > 1", {{"KMD_dmCopies", -1}}, 1},
        {"KMD_dmCopies < 1", {{"KMD_dmCopies", -1}}, 0},
        {"KMD_dmCopies >= 0", {{"KMD_dmCopies", -1}}, 1},
        {"KMD_dmCopies <= 65535", {{"KMD_dmCopies", -1}}, 0},
        // Strictly left to right as compiled: (1 || 0) && 0.
        {"1 || 0 && 0", {}, 0},
        {"1 || (0 && 0)", {}, 1},
        {"0 && 0 || 1", {}, 1},
        {"2 && 3", {}, 1},
        {"!KMD_dmCopies", {{"KMD_dmCopies", 0}}, 1},
        {"!KMD_dmCopies", {{"KMD_dmCopies", 7}}, 0},
        {"!(KMD_dmCopies == 2) && (KMD_dmScale == 50)",
         {{"KMD_dmCopies", 1}, {"KMD_dmScale", 50}},
         1},
        // Without parentheses: ((1 && 50) == 50).
        {"!(KMD_dmCopies == 2) && KMD_dmScale == 50",
         {{"KMD_dmCopies", 1}, {"KMD_dmScale", 50}},
         0},
        // One key named twice in a row, and two keys alternating.
        {"(KMD_dmCopies == 1) || (KMD_dmCopies == 2)", {{"KMD_dmCopies", 2}}, 1},
        {"KMD_dmCopies == 1 || KMD_dmCopies == 2", {{"KMD_dmCopies", 2}}, 0},
        {"(KMD_dmCopies == 4) && (KMD_dmScale == 4) && (KMD_dmCopies == 4)",
         {{"KMD_dmCopies", 4}, {"KMD_dmScale", 4}},
         1},
        // A text key is its length in characters.
        {"KMD_rdmUserID == 3", {{"KMD_rdmUserID", 0}}, 1},
        {"KMD_rdmJOBPassword == 0", {}, 1},
    };
    for (const JudgeCase& c : cases) {
        SCOPED_TRACE(c.text);
        // All rows share one context, so the two numeric keys they use return to 0 first; a row
        // that omits one must not see the value of the row before.
        ItemSetValue(ctx, Key("KMD_dmCopies"), 0);
        ItemSetValue(ctx, Key("KMD_dmScale"), 0);
        for (const Setting& s : c.settings) {
            // This key holds text, so the number in its row is ignored and "abc" is stored, which
            // the rule then reads as length 3.
            if (std::string(s.key) == "KMD_rdmUserID")
                SetText(s.key, "abc");
            else
                Set(s.key, s.value);
        }
        std::vector<CondCell> code = JudgeCode(c.text);
        // Without this a text that failed to compile could pass: evaluating a null program gives
        // 0, which is what many rows expect.
        ASSERT_FALSE(code.empty());
        EXPECT_EQ(CondEvaluate(code.data(), ctx), c.expected);
        EXPECT_EQ(StackTop(), 0);
    }
}

// Cells are pairs of kind and value: kind 1 is a key, 2 a literal and 3 an operator, with operator
// 10 ending the run. Raw cells reach situations such as an operator without operands.
TEST_F(Evaluator, HandWrittenCode) {
    struct Case {
        const char* what;
        std::vector<CondCell> code;
        int32_t expected;
    };
    const Case cases[] = {
        // A key without a settings item ends the evaluation with 0, though !0 would be 1.
        {"unknown key", {{1, 5000}, {3, 5}, {3, 10}}, 0},
        {"unknown key after values", {{2, 1}, {2, 2}, {1, 5000}, {3, 10}}, 0},
        {"unknown operator is skipped", {{2, 4}, {3, 0}, {3, 11}, {3, 10}}, 4},
        {"other kinds are skipped", {{2, 4}, {4, 0}, {9, 9}, {3, 10}}, 4},
        {"literal is zero-extended", {{2, 65535}, {2, 65534}, {3, 6}, {3, 10}}, 1},
        {"operator without operands", {{3, 3}, {3, 10}}, 0},
        {"end without a value", {{3, 10}}, 0},
        // The judge hook reads 0 unless its five conditions hold.
        {"judge hook", {{1, Key::wdmJudgeHookCore00}, {3, 10}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CondEvaluate(c.code.data(), ctx), c.expected);
        // Matters most for the runs that stop early. "unknown key after values" has pushed 1 and 2
        // when key 5000 ends it, and both must be gone again.
        EXPECT_EQ(StackTop(), 0);
    }
    EXPECT_EQ(CondEvaluate(nullptr, ctx), 0);
}

TEST_F(Evaluator, JudgeHookKey) {
    // Two programs that differ only in the hook key. The settings below switch on the first and
    // leave the second at 0.
    const CondCell hook[] = {{1, Key::wdmJudgeHookCore00}, {3, 10}};
    const CondCell otherHook[] = {{1, Key::wdmJudgeHookCore01}, {3, 10}};
    ItemSetValue(ctx, Key::rdmFrontFunc, 0x100);
    ItemSetValue(ctx, Key::rdmPreviewPrint, 1);
    ItemSetValue(ctx, Key::rdmVLInstalled, 1);
    EXPECT_EQ(CondEvaluate(hook, ctx), 1);
    EXPECT_EQ(CondEvaluate(otherHook, ctx), 0);
    // Each condition alone turns it off.
    const struct {
        unsigned key;
        uint64_t value;
    } off[] = {{Key::rdmAPIUseFlag, 1},
               {Key::rdmKolator, 1},
               {Key::rdmFrontFunc, 0x80},
               {Key::rdmPreviewPrint, 0x100},
               {Key::rdmVLInstalled, 0}};
    for (const auto& s : off) {
        SCOPED_TRACE(s.key);
        // The old value is put back after the check, and the hook must read 1 again. This shows
        // that the 0 came from this one setting and that the next row starts with all the others
        // fulfilled.
        uint64_t before = ItemGetValue(ctx, s.key, nullptr);
        ItemSetValue(ctx, s.key, s.value);
        EXPECT_EQ(CondEvaluate(hook, ctx), 0);
        ItemSetValue(ctx, s.key, before);
        EXPECT_EQ(CondEvaluate(hook, ctx), 1);
    }
}

// Evaluations share one stack per context and can be nested, so each has to treat the height it
// started at as its floor and return to it whether it succeeds or fails.
TEST_F(Evaluator, StackIsBoundedAndRestored) {
    // 300 values in a row would overrun the 256-value stack: the evaluation fails cleanly.
    std::vector<CondCell> deep(300, CondCell{2, 1});
    deep.push_back({3, 10});
    EXPECT_EQ(CondEvaluate(deep.data(), ctx), 0);
    EXPECT_EQ(StackTop(), 0);

    // An evaluation started above values of an outer one never pops them.
    ASSERT_EQ(CondStackPush(ctx, 77), 1);
    // Operator 5 takes one operand, and the only value present is the 77 of the outer level. The
    // run fails with 0 instead of using it.
    const CondCell popsOuter[] = {{3, 5}, {3, 10}};
    EXPECT_EQ(CondEvaluate(popsOuter, ctx), 0);
    // The result is the top value, 3. The 1 and 2 below it are dropped, so only the 77 remains.
    const CondCell leavesExtra[] = {{2, 1}, {2, 2}, {2, 3}, {3, 10}};
    EXPECT_EQ(CondEvaluate(leavesExtra, ctx), 3);
    EXPECT_EQ(StackTop(), 1);
    EXPECT_EQ(CondStackPop(ctx), 77);

    // Nearly full: the evaluation has room for what is left and no more.
    for (int i = 0; i < kCondStackValues - 2; ++i)
        ASSERT_EQ(CondStackPush(ctx, i), 1);
    // The loop above leaves exactly two free places. The first program needs two and succeeds; the
    // second needs a third, so it gives 0, and the height is unchanged after both.
    const CondCell twoValues[] = {{2, 5}, {2, 5}, {3, 1}, {3, 10}};
    const CondCell threeValues[] = {{2, 5}, {2, 5}, {2, 5}, {3, 1}, {3, 1}, {3, 10}};
    EXPECT_EQ(CondEvaluate(twoValues, ctx), 1);
    EXPECT_EQ(CondEvaluate(threeValues, ctx), 0);
    EXPECT_EQ(StackTop(), kCondStackValues - 2);
    EXPECT_EQ(CondStackPush(ctx, 1), 1);
    EXPECT_EQ(CondStackPush(ctx, 2), 1);
    // A push on a full stack reports 0 and changes nothing: the next pop returns 2, the last value
    // that was accepted.
    EXPECT_EQ(CondStackPush(ctx, 3), 0);
    EXPECT_EQ(StackTop(), kCondStackValues);
    EXPECT_EQ(CondStackPop(ctx), 2);
    // The loop tests the height and not the popped value, because popping gives 0 for an empty
    // stack and also for a stored 0, such as the first value of the loop above.
    while (StackTop() > 0)
        CondStackPop(ctx);
    EXPECT_EQ(CondStackPop(ctx), 0);
    EXPECT_EQ(StackTop(), 0);
}

TEST(CustomMediaGate, RowsOfTheUserMediaOptions) {
    struct Case {
        unsigned option;
        int entry; // 0: no row
    };
    // The options 13708 to 13723 belong to entries 1 to 16, so the entry is the option minus
    // 13707: 13715 gives 8. The rows take both ends, one in the middle and the neighbours just
    // outside.
    const Case cases[] = {{13708, 1}, {13715, 8}, {13723, 16}, {13707, 0}, {13724, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const CustomMediaRow* row = CondFindOptionGate(c.option);
        EXPECT_EQ(row ? row->entry : 0, c.entry);
        if (row) {
            // The base media keys are consecutive and start at entry 1, so entry 8 has the first
            // key plus 7. Renumbering those keys would break the table.
            EXPECT_EQ(row->baseMediaKey, Key::wdmCustomMedia1Quot + c.entry - 1);
        }
    }
}

// A print-method item with option rules, alerts and transacts keyed on the copy count.
const char kRules[] = "*OpenUI *KMD_rdmPrnMethod: PickOne\n"
                      "*DefaultKMD_rdmPrnMethod: IDS_PRINTTYPE_NORMAL\n"
                      "*KMD_rdmPrnMethod IDS_PRINTTYPE_NORMAL: \"NORMAL\"\n"
                      "*KMD_rdmPrnMethod IDS_PRINTTYPE_SECURITY: \"LOCKED\"\n"
                      "*KMD_rdmPrnMethod IDS_PRINTTYPE_HOLD: \"HOLD\"\n"
                      "*CloseUI: *KMD_rdmPrnMethod\n"
                      "*Judge 1=Many: KMD_dmCopies > 5\n"
                      "*Judge 2=One: KMD_dmCopies == 1\n"
                      "*Judge 3=Two: KMD_dmCopies == 2\n"
                      "*Judge 4=Never: 0\n"
                      "*Judge 5=Always: 1\n"
                      "*Item 1=MethodItems: {\n"
                      "  {IDS_PRINTTYPE_SECURITY Many One NULL}\n"
                      "  {IDS_PRINTTYPE_HOLD One Many NULL}\n"
                      "}\n"
                      "*Action 1=HalfScale: { {KMD_dmScale 50} {KMD_IDD_DIALOG_PRINTTYPE 0} "
                      "{KMD_dmCollate 1} }\n"
                      "*Action 2=FullScale: { {KMD_dmScale 100} }\n"
                      "*Transact 1=OnMethod: {\n"
                      "  {Never FullScale}\n"
                      "  {Never FullScale}\n"
                      "  {Two HalfScale}\n"
                      "  {NULL FullScale}\n"
                      "}\n"
                      "*Transact 2=OnCopies: { {Many FullScale} {One FullScale} }\n"
                      "*Alert 1=MethodAlerts: {\n"
                      "  {Never KMD_DuplexOnMessage MB_ICONSTOP MB_OK AlertAtOnce NULL}\n"
                      "  {Many KMD_DuplexOnMessage MB_ICONSTOP MB_OK AlertAtOnce NULL}\n"
                      "  {Always KMD_CoverMessage MB_ICONSTOP MB_OK AlertAtOnce NULL}\n"
                      "}\n"
                      "*Exclusive: {\n"
                      "  {KMD_rdmPrnMethod One Two MethodItems MethodAlerts OnMethod NULL NULL}\n"
                      "  {KMD_dmCopies NULL NULL NULL NULL OnCopies NULL NULL}\n"
                      "}\n";

// Nearly all conditions in these rules depend on the copy count, so a test selects the rule that
// applies by calling Copies.
class Rules : public EvalWorld {
  protected:
    void SetUp() override {
        EvalWorld::SetUp();
        if (HasFatalFailure())
            return;
        Use(kRules);
        node = DescFindItemById(Key("KMD_rdmPrnMethod"), ctx);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->constraint, nullptr);
    }
    void Copies(int n) { ItemSetValue(ctx, Key("KMD_dmCopies"), static_cast<uint64_t>(n)); }

    // Points into the description loaded by SetUp and is not owned here; loading another one in a
    // test would call for a new lookup.
    DescItemNode* node = nullptr;
};

// An option named in the Item block follows its own conditions, not those of the whole item. With
// 9 copies Many holds (9 > 5), so the security option is excluded; with 1 copy One holds, so it is
// disabled, although One excludes the item itself.
TEST_F(Rules, ExcludeDisableAndStrictExclude) {
    const uint16_t secure = Value("IDS_PRINTTYPE_SECURITY");
    const uint16_t hold = Value("IDS_PRINTTYPE_HOLD");
    const uint16_t normal = Value("IDS_PRINTTYPE_NORMAL");
    struct Case {
        int copies;
        unsigned option;
        int excluded, disabled, strict;
    };
    const Case cases[] = {
        // The item itself: exclude One, disable Two.
        {1, 0, 1, 0, 1},
        {2, 0, 0, 1, 0},
        {3, 0, 0, 0, 0},
        // Options named by the Item block use their own conditions only.
        {9, secure, 1, 0, 1},
        {1, secure, 0, 1, 0},
        {1, hold, 1, 0, 1},
        {9, hold, 0, 1, 0},
        // An option the block does not name is offered, but counts as excluded when strict.
        {1, normal, 0, 0, 1},
    };
    // Every row asks through the node, the symbol and the key number, and the routes have to
    // agree.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "copies " << c.copies << " option " << c.option);
        Copies(c.copies);
        EXPECT_EQ(CondIsOptionExcluded(node, c.option, ctx), c.excluded);
        EXPECT_EQ(CondIsOptionDisabled(node, c.option, ctx), c.disabled);
        EXPECT_EQ(CondEvalExcludeJudgeStrict(node->constraint, c.option, ctx), c.strict);
        EXPECT_EQ(CondIsOptionExcludedBySymbol(node->keySymbol, c.option, ctx), c.excluded);
        EXPECT_EQ(CondIsOptionDisabledBySymbol(node->keySymbol, c.option, ctx), c.disabled);
        EXPECT_EQ(CondIsOptionExcludedStrict(Key("KMD_rdmPrnMethod"), c.option, ctx), c.strict);
    }
    // No record: nothing excluded or disabled, strictly excluded; by symbol: -1.
    EXPECT_EQ(CondEvalExcludeJudge(nullptr, 0, ctx), 0);
    EXPECT_EQ(CondEvalDisableJudge(nullptr, 0, ctx), 0);
    EXPECT_EQ(CondEvalExcludeJudgeStrict(nullptr, 0, ctx), 1);
    EXPECT_EQ(CondIsOptionExcluded(nullptr, 0, ctx), 0);
    // A symbol without a constraint record gives -1, not 0. As -1 counts as true in C, a caller
    // has to compare the result and not use it as a plain flag.
    EXPECT_EQ(CondIsOptionExcludedBySymbol(Symbol("KMD_dmScale"), 0, ctx), -1);
    EXPECT_EQ(CondIsOptionDisabledBySymbol(Symbol("KMD_dmScale"), 0, ctx), -1);
    EXPECT_EQ(CondIsOptionExcludedStrict(Key("KMD_dmScale"), 0, ctx), -1);
    EXPECT_EQ(StackTop(), 0);
}

TEST_F(Rules, FirstAlertInListOrderWins) {
    uint16_t duplexMessage = 0, coverMessage = 0;
    ASSERT_TRUE(DescDefaultSymbols()->findMessage("KMD_DuplexOnMessage", &duplexMessage));
    ASSERT_TRUE(DescDefaultSymbols()->findMessage("KMD_CoverMessage", &coverMessage));
    // If both names had the same number, the checks below could not tell which alert won.
    ASSERT_NE(duplexMessage, coverMessage);
    Copies(9); // Many and Always hold: the first of them wins
    EXPECT_EQ(CondFindAlert(node, ctx), duplexMessage);
    Copies(1); // only Always
    EXPECT_EQ(CondFindAlert(node, ctx), coverMessage);
    EXPECT_EQ(CondFindAlertInList(nullptr, ctx), 0);
    EXPECT_EQ(CondFindAlert(nullptr, ctx), 0);
}

TEST_F(Rules, TransactsWriteInOrderAndStopAtAGroup) {
    uint16_t group = 0;
    ASSERT_TRUE(DescDefaultSymbols()->findGroup("KMD_IDD_DIALOG_PRINTTYPE", &group));
    const unsigned scale = Key("KMD_dmScale");
    const unsigned collate = Key("KMD_dmCollate");

    // Evaluating rules writes nothing.
    Copies(2);
    // Cleared after Copies, which itself writes a setting, so a mark found afterwards could come
    // only from the two calls in between.
    ctx->work->dirty = 0;
    CondIsOptionExcluded(node, 0, ctx);
    CondFindAlert(node, ctx);
    EXPECT_EQ(ctx->work->dirty, 0);

    // Never, Never (skipped), Two: scale 50, then the group ends the run before collate and
    // before the unconditional last entry.
    EXPECT_EQ(CondRunItemTransact(node, ctx), group);
    EXPECT_EQ(ItemGetValue(ctx, scale, nullptr), 50u);
    // Collate would be 1 if the action list had continued past the group, so the 0 proves the
    // stop. Scale is 50 and not 100, so the unconditional entry was not reached either.
    EXPECT_EQ(ItemGetValue(ctx, collate, nullptr), 0u);
    EXPECT_NE(ctx->work->dirty, 0);

    // Without Two only the unconditional entry runs.
    Copies(3);
    EXPECT_EQ(CondRunItemTransact(node, ctx), 0);
    EXPECT_EQ(ItemGetValue(ctx, scale, nullptr), 100u);

    // By symbol; entries all failing give 0 and write nothing.
    ItemSetValue(ctx, scale, 7);
    EXPECT_EQ(CondRunTransactBySymbol(Symbol("KMD_dmCopies"), ctx), 0);
    EXPECT_EQ(ItemGetValue(ctx, scale, nullptr), 7u);
    Copies(1);
    EXPECT_EQ(CondRunTransactBySymbol(Symbol("KMD_dmCopies"), ctx), 0);
    EXPECT_EQ(ItemGetValue(ctx, scale, nullptr), 100u);
    // No transact is attached to this symbol, and the answer is 0, not the -1 of the exclude and
    // disable lookups.
    EXPECT_EQ(CondRunTransactBySymbol(Symbol("KMD_dmScale"), ctx), 0);
    EXPECT_EQ(CondRunTransactList(nullptr, ctx), 0);
    EXPECT_EQ(CondRunItemTransact(nullptr, ctx), 0);
    EXPECT_EQ(StackTop(), 0);
}

TEST_F(Rules, BuiltInFunctionActionGoesToTheHandler) {
    // Static so that the lambda can use it without a capture; a lambda with a capture would not
    // convert to a plain function pointer. It is cleared because a static keeps its content when
    // the test is repeated in one process.
    static std::vector<uint16_t> codes;
    codes.clear();
    ActionEntry action{};
    action.id = Key::wdmBuiltInFunc;
    // More than 16 bits, to show that the handler gets only the low half: 0x12345 arrives as
    // 0x2345.
    action.value = 0x12345;
    // Left without a condition, so like the NULL entry in kRules it runs unconditionally.
    TransactEntry entry{};
    entry.actions = &action;
    CondSetBuiltInFuncHandler([](SettingsContext*, uint16_t code) { codes.push_back(code); });
    EXPECT_EQ(CondRunTransactList(&entry, ctx), 0);
    // The handler is not tied to the context, so it is removed before the checks and cannot affect
    // later tests. The last check shows that the action was passed on and not stored as a setting.
    CondSetBuiltInFuncHandler(nullptr);
    EXPECT_EQ(codes, std::vector<uint16_t>{0x2345});
    EXPECT_EQ(ItemGetValue(ctx, Key::wdmBuiltInFunc, nullptr), 0u);
}

TEST_F(Rules, LookupsBySymbol) {
    EXPECT_EQ(DescFindItemBySymbol(Symbol("KMD_rdmPrnMethod"), ctx), node);
    EXPECT_EQ(DescFindItemBySymbol(Symbol("KMD_dmScale"), ctx), nullptr);
    // The copy count has a constraint record but no *OpenUI block in kRules, so a constraint can
    // exist without an item node. For the print method both exist, and the node points to the same
    // record.
    const ConstraintRecord* copies = DescFindConstraint(Symbol("KMD_dmCopies"), ctx);
    ASSERT_NE(copies, nullptr);
    EXPECT_EQ(copies->keySymbol, Symbol("KMD_dmCopies"));
    EXPECT_EQ(DescFindConstraint(Symbol("KMD_rdmPrnMethod"), ctx), node->constraint);
    const OptionConstraint* hold =
        DescFindOptionConstraint(node->constraint, Value("IDS_PRINTTYPE_HOLD"));
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->optionValue, Value("IDS_PRINTTYPE_HOLD"));
    // A declared option that the Item block does not name has no record of its own. This is the
    // case that the normal check treats as offered and the strict one as excluded.
    EXPECT_EQ(DescFindOptionConstraint(node->constraint, Value("IDS_PRINTTYPE_NORMAL")), nullptr);
    EXPECT_EQ(DescFindOptionConstraint(nullptr, 1), nullptr);
}

} // namespace
