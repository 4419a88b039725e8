// Rule statements: the condition compiler and the references between rule blocks.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/desc_fixture.h"

namespace {
using desctest::Compile;
using desctest::Compiled;

// Cells written as text: K94 a key, L71 a literal, == && ... operators, END the end cell.
std::string Cells(const CondCell* code) {
    static const char* ops[] = {"?", "==", "!=", "&&", "||", "!", ">", "<", ">=", "<="};
    std::string out;
    for (int i = 0; i < 1000; ++i) {
        const CondCell& c = code[i];
        if (!out.empty())
            out += ' ';
        if (c.kind == COND_KEY)
            out += "K" + std::to_string(c.value);
        else if (c.kind == COND_LITERAL)
            out += "L" + std::to_string(c.value);
        else if (c.kind == COND_OPERATOR && c.value == COND_OP_END)
            return out + "END";
        else if (c.kind == COND_OPERATOR && c.value < 10)
            out += ops[c.value];
        else
            return out + "?";
    }
    return out;
}

// The compiled code of the last Judge of a description, or "refused".
std::string JudgeCells(const std::string& description) {
    DescParse* parse = DescParseBuffer(description.data(), description.size(), &desctest::kSymbols);
    if (!parse)
        return "no parse";
    std::string out = "refused";
    for (const DescJudge* j = parse->judges; j; j = j->next)
        if (!j->next)
            out = Cells(j->code);
    DescFreeParse(parse);
    return out;
}

struct JudgeCase {
    const char* text;
    const char* cells;
};

const JudgeCase kJudgeCases[] = {
    // Strictly left to right, no precedence.
    {"KMD_Paper == A4 && KMD_Duplex == DuplexOn", "K8 L41 == K94 && L71 =="},
    {"1 && 2 || 3", "L1 L2 && L3 || END"},
    {"1 || 2 && 3", "L1 L2 || L3 && END"},
    {"1 && (2 || 3)", "L1 L2 L3 || && END"},
    {"(2 || 3) && 1", "L2 L3 || L1 && END"},
    {"!1 && 2", "L1 ! L2 && END"},
    // "!" after another operator: negated in parentheses, else the operator is emitted first.
    {"1 || (!2)", "L1 L2 ! || END"},
    {"KMD_Paper == A4 && (!KMD_Duplex)", "K8 L41 == K94 ! && END"},
    {"1 || !2", "refused"},
    {"KMD_Copies >= 65535", "K10001 L65535 >= END"},
    {"KMD_Copies<=3", "K10001 L3 <= END"},
    {"1 == 1 # ignored", "L1 L1 == END"},
    // References to earlier Judges, by number and by name, copied in without their end.
    {"*Judge 5=Big: KMD_Copies > 10\n*Judge 6: Judge5 && Big", "K10001 L10 > K10001 L10 > && END"},
    // Refused: unknown word, trailing operator, a reference to no Judge or another kind.
    {"KMD_Paper == NoSuchName", "refused"},
    {"1 &&", "refused"},
    {"1 2", "refused"},
    {"Judge9 == 1", "refused"},
    {"*Item 3=Opt: { { A4 } }\n*Judge 7: Opt == 1", "refused"},
    {"(1 == 1", "refused"},
    {"1 == 1)", "refused"},
    {"1 => 1", "refused"},
    {"JudgeColor", "refused"},
};

TEST(DescConditions, CompilerCases) {
    for (const JudgeCase& c : kJudgeCases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        if (text.find("*Judge") == std::string::npos && text.find("*Item") == std::string::npos)
            text = "*Judge 1: " + text;
        std::string expected = c.cells;
        if (expected != "refused" && expected.find("END") == std::string::npos)
            expected += " END";
        EXPECT_EQ(JudgeCells(text + "\n"), expected);
    }
}

// Parentheses stack one value each; the 128th value on the stack refuses the Judge.
std::string Nested(int depth) {
    std::string text = "*Judge 1: ";
    for (int i = 0; i < depth; ++i)
        text += "1 == (";
    text += "1 == 1";
    text += std::string(static_cast<size_t>(depth), ')');
    return text + "\n";
}

TEST(DescConditions, ValueLimit) {
    EXPECT_NE(JudgeCells(Nested(125)), "refused"); // 127 values at the deepest point
    EXPECT_EQ(JudgeCells(Nested(126)), "refused"); // 128
}

// A refused Judge says why, in the words of its text, with its line.
TEST(DescConditions, ARefusedJudgeSaysWhy) {
    struct Case {
        std::string text;
        std::string why;
    };
    const Case cases[] = {
        {"KMD_Paper == A4 || !KMD_Duplex",
         "\"!\" cannot follow \"||\"; put the negated operand in parentheses, as in \"A || (!B)\""},
        {"KMD_Copies > 1 && !(KMD_Paper == A4)",
         "\"!\" cannot follow \"&&\"; put the negated operand in parentheses, as in \"A && (!B)\""},
        {"1 == && 2", "\"&&\" cannot follow \"==\""},
        {"KMD_Paper == NoSuchName",
         "\"NoSuchName\" names no settings key, option value or earlier Judge"},
        {"1 => 1", "\"=>\" is not an operator"},
        {"1 &&", "its operators and operands do not pair up"},
        {"1 2", "its operators and operands do not pair up"},
        {"(1 == 1 # )", "a \"(\" is never closed"},
        {"1 == (2 == NoSuchName)",
         "\"NoSuchName\" names no settings key, option value or earlier Judge"},
        {Nested(126).substr(10), "it holds more than 127 values at once"},
        {std::string(257, '(') + "1" + std::string(257, ')'),
         "its parentheses nest more than 256 deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        Compiled compiled;
        Compile("*FileVersion: 1\n*Judge 3=Cond: " + c.text + "\n", &compiled);
        ASSERT_TRUE(compiled.parsed);
        EXPECT_EQ(compiled.rejected, 1u);
        EXPECT_EQ(compiled.messages,
                  std::vector<std::string>{"Judge 3=Cond on line 2 is refused: " + c.why});
    }
}

// Each Judge below names the one before it twice, doubling its code: the code is capped, so
// such a text compiles at once instead of exhausting memory. Judge n has 4 x 2^(n-1) cells.
TEST(DescConditions, CopiedJudgesAreCapped) {
    std::string text = "*Judge 1: 1 == 1\n";
    for (int n = 2; n <= 40; ++n)
        text += "*Judge " + std::to_string(n) + ": Judge" + std::to_string(n - 1) + " && Judge" +
                std::to_string(n - 1) + "\n";
    DescParse* parse = DescParseBuffer(text.data(), text.size(), &desctest::kSymbols);
    ASSERT_NE(parse, nullptr);
    EXPECT_EQ(parse->rejected, 25u); // Judge 16 has too many cells; the later ones name no Judge
    ASSERT_NE(parse->messages, nullptr);
    EXPECT_STREQ(parse->messages->text,
                 "Judge 16 on line 16 is refused: its code grows past 65536 cells");
    ASSERT_NE(parse->messages->next, nullptr);
    EXPECT_STREQ(parse->messages->next->text,
                 "Judge 17 on line 17 is refused: \"Judge16\" names no settings key, option "
                 "value or earlier Judge");
    const DescJudge* last = nullptr;
    for (const DescJudge* j = parse->judges; j; j = j->next)
        last = j;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->number, 15);
    EXPECT_EQ(last->size, 65536u * sizeof(CondCell));
    DescFreeParse(parse);
}

// A second Judge of a number is refused with the lines of both, whatever the line ends; the
// rules that name the number keep the first Judge's code, and the second one's name is unknown.
TEST(DescConditions, ASecondJudgeOfANumberIsRefusedNamingBothLines) {
    struct Case {
        const char* what;
        const char* eol;
    } const cases[] = {{"CR LF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string eol = c.eol;
        const std::string text = "# rules" + eol + "*Judge 5=Many: KMD_Copies > 10" + eol +
                                 "*Judge 6: 1 == 1" + eol + eol + "*Judge 5=Again: 2 == 2" + eol +
                                 "*Judge 7: Judge5" + eol + "*Judge 8: Again" + eol;
        // The last Judge kept is 7, with the first Judge 5's code; Judge 8 names no Judge.
        EXPECT_EQ(JudgeCells(text), "K10001 L10 > END");
        Compiled compiled;
        Compile(text, &compiled);
        ASSERT_TRUE(compiled.parsed);
        EXPECT_EQ(compiled.rejected, 2u);
        ASSERT_FALSE(compiled.messages.empty());
        EXPECT_EQ(compiled.messages[0],
                  "Judge 5=Again on line 5 is refused: Judge 5 is already defined on line 2");
    }
}

TEST(DescConditions, CheckJudgeCode) {
    const CondCell good[] = {{1, 8}, {2, 41}, {3, 1}, {3, 10}};
    const CondCell twoLeft[] = {{1, 8}, {2, 41}, {3, 10}};
    const CondCell underflow[] = {{1, 8}, {3, 3}, {3, 10}};
    const CondCell badKind[] = {{1, 8}, {7, 0}, {3, 10}};
    EXPECT_EQ(DescCheckJudgeCode(good), 1);
    EXPECT_EQ(DescCheckJudgeCode(twoLeft), 0);
    EXPECT_EQ(DescCheckJudgeCode(underflow), 0);
    EXPECT_EQ(DescCheckJudgeCode(badKind), 0);
}

TEST(DescRules, RowsAndReferencesInTheImage) {
    Compiled c;
    Compile(
        "*Judge 1=IsDuplex: KMD_Duplex == DuplexOn\n"
        "*Judge 2: KMD_Paper == Letter\n"
        "*Item 4=PaperItems: { { A4 IsDuplex NULL Judge2 } { Letter Item4 JudgeColor Nope } }\n"
        "*Action 3=ToOff: { { KMD_Duplex DuplexOff } { PageSetup 7 } { KMD_Paper Default } }\n"
        "*Transact 2: { { IsDuplex ToOff } { NULL Item4 } }\n"
        "*AlertAction 6: { { IDOKBUTTON Transact2 PageSetup IDC_Duplex } }\n"
        "*Alert 8: { { Judge1 KMD_DuplexMessage MB_ICONSTOP MB_YESNO AlertOkApply AlertAction6 }"
        " { Judge2 Nope Nope Nope Nope NULL } }\n"
        "*Exclusive: { { KMD_Paper Judge1 Judge2 PaperItems Alert8 Transact2 NULL Judge1 } }\n"
        "*Exclusive: { { KMD_Duplex NULL NULL NULL Alert8 NULL Transact2 NULL } }\n"
        "*Item 0: { { A4 } }\n" // block number 0: refused
        "*OpenUI *KMD_Paper: PickOne\n*KMD_Paper A4: \"\"\n*KMD_Paper Letter: \"\"\n"
        "*DefaultKMD_Paper: Letter\n*CloseUI\n",
        &c);
    ASSERT_TRUE(c.parsed);
    EXPECT_EQ(c.rejected, 1u);
    const DescriptionImage* img = c.Image();
    const ConstraintRecord* r1 = img->constraints;
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(r1->keySymbol, 100);
    EXPECT_EQ(Cells(r1->exclude), "K94 L71 == END");
    EXPECT_EQ(Cells(r1->disable), "K8 L48 == END");
    EXPECT_EQ(r1->third, r1->exclude);
    EXPECT_EQ(r1->transacts2, nullptr);

    const OptionConstraint* item = r1->items;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->optionValue, 41);
    EXPECT_EQ(item->exclude, r1->exclude); // by name
    EXPECT_EQ(item->disable, nullptr);     // NULL
    EXPECT_EQ(item->third, r1->disable);   // by number
    item = item->next;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->optionValue, 48);
    EXPECT_EQ(item->exclude, nullptr); // a block of another kind
    EXPECT_EQ(item->disable, nullptr); // JudgeColor: Judge 0
    EXPECT_EQ(item->third, nullptr);   // unknown name
    EXPECT_EQ(item->next, nullptr);

    const TransactEntry* t = r1->transacts;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->judge, r1->exclude);
    const ActionEntry* a = t->actions;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->id, 94);
    EXPECT_EQ(a->kind, 0);
    EXPECT_EQ(a->value, 70);
    a = a->next;
    EXPECT_EQ(a->id, 101);
    EXPECT_EQ(a->kind, 1);
    EXPECT_EQ(a->value, 7);
    a = a->next;
    EXPECT_EQ(a->id, 8);
    EXPECT_EQ(a->value, 0); // Default: no node for the key yet when the Action was read
    EXPECT_EQ(t->next->judge, nullptr);
    EXPECT_EQ(t->next->actions, nullptr); // Item4 is no Action block

    const AlertEntry* alert = r1->alerts;
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->messageId, 383);
    EXPECT_EQ(alert->icon, 0x10);
    EXPECT_EQ(alert->buttons, 4);
    EXPECT_EQ(alert->timing, 2);
    const AlertActionEntry* aa = alert->actions;
    ASSERT_NE(aa, nullptr);
    EXPECT_EQ(aa->button, 200);
    EXPECT_EQ(aa->transacts, t);
    EXPECT_EQ(aa->groupId, 101);
    EXPECT_EQ(aa->controlId, 1201);
    const AlertEntry* second = alert->next;
    EXPECT_EQ(second->messageId, 0);
    EXPECT_EQ(second->icon, 0xFFFF);
    EXPECT_EQ(second->buttons, 0xFFFF);
    EXPECT_EQ(second->timing, 0xFFFF);
    EXPECT_EQ(second->actions, nullptr);

    // Two Exclusive statements make one list in file order; shared rows relocate once.
    const ConstraintRecord* r2 = r1->next;
    ASSERT_EQ(r2, r1 + 1);
    EXPECT_EQ(r2->keySymbol, 102);
    EXPECT_EQ(r2->alerts, alert);
    EXPECT_EQ(r2->transacts2, t);
    EXPECT_EQ(r2->next, nullptr);
    EXPECT_EQ(DescImageSlot(img, 8)->constraint, r1);
}

TEST(DescRules, ActionDefaultReadsTheBuiltDefault) {
    Compiled c;
    Compile("*OpenUI *KMD_Paper: PickOne\n*KMD_Paper A4: \"\"\n*KMD_Paper Letter: \"\"\n"
            "*DefaultKMD_Paper: Letter\n*CloseUI\n"
            "*Action 1: { { KMD_Paper Default } }\n"
            "*Transact 1: { { NULL Action1 } }\n"
            "*Exclusive: { { KMD_Paper NULL NULL NULL NULL Transact1 NULL NULL } }\n",
            &c);
    const DescriptionImage* img = c.Image();
    ASSERT_NE(img->constraints, nullptr);
    EXPECT_EQ(img->constraints->transacts->actions->value, 48);
}

TEST(DescRules, UnclosedBlockIsRefused) {
    Compiled c;
    Compile("*Exclusive: { { KMD_Paper Judge1\n", &c);
    ASSERT_TRUE(c.parsed);
    EXPECT_EQ(c.rejected, 0u); // lost at the end of data: never read
    Compile("*Action 1: { { KMD_Duplex DuplexOff } }\n"
            "*Transact 1: { { Judge1 Action1 } } trailing\n*Transact 2: Judge1 Action1\n",
            &c);
    EXPECT_EQ(c.statements, 3u);
    EXPECT_EQ(c.rejected, 1u); // rows without their braces
}

// A Transact row that names no Action runs no action when its rule fires (a button that opens
// nothing): the row is kept with no action, its Transact's other rows work, and the compiler
// warns which rule names what, on which line.
TEST(DescRules, ATransactNamingNoActionKeepsItsRowsWithAWarning) {
    const std::string show = "*Action 5=Show: { { KMD_Duplex DuplexOff } }\n";
    const std::string exclusive =
        "*Exclusive: { { KMD_Paper NULL NULL NULL NULL Transact2 NULL NULL } }\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<bool> acts; // per row of the Transact: whether it names an Action
        const char* message;    // null: no warning
    } const cases[] = {
        {"a name given before", show + "*Transact 2=Open: { { NULL Show } }\n", {true}, nullptr},
        {"a number given after",
         "*Transact 2=Open: { { NULL Action5 } }\n" + show,
         {true},
         nullptr},
        {"no action", "*Transact 2=Open: { { NULL NULL } }\n", {false}, nullptr},
        {"an unknown name",
         show + "*Transact 2=Open: { { NULL Shwo } }\n",
         {false},
         "warning: line 2: Transact 2=Open names the action \"Shwo\", which no Action before it "
         "defines: the row runs no action"},
        {"a name given after",
         "*Transact 2=Open: { { NULL Show } }\n" + show,
         {false},
         "warning: line 1: Transact 2=Open names the action \"Show\", which no Action before it "
         "defines: the row runs no action"},
        {"in a second row",
         show + "*Transact 2: { { NULL Show } { NULL Hide } }\n",
         {true, false},
         "warning: line 2: Transact 2 names the action \"Hide\", which no Action before it "
         "defines: the row runs no action"},
        {"a number of no Action",
         show + "*Transact 2=Open: { { NULL Action9 } }\n",
         {false},
         "warning: line 2: Transact 2=Open names Action 9, which the description does not "
         "define: the row runs no action"},
        {"a number unnamed",
         show + "*Transact 2: { { NULL Show } { NULL Action7 } }\n",
         {true, false},
         "warning: line 2: Transact 2 names Action 7, which the description does not define: "
         "the row runs no action"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Compiled compiled;
        Compile(c.text + exclusive, &compiled);
        ASSERT_TRUE(compiled.parsed);
        EXPECT_EQ(compiled.rejected, 0u);
        if (c.message == nullptr)
            EXPECT_TRUE(compiled.messages.empty());
        else
            EXPECT_EQ(compiled.messages, std::vector<std::string>{c.message});
        const DescriptionImage* img = compiled.Image();
        ASSERT_NE(img, nullptr);
        ASSERT_NE(img->constraints, nullptr);
        std::vector<bool> acts;
        for (const TransactEntry* row = img->constraints->transacts; row; row = row->next)
            acts.push_back(row->actions != nullptr);
        EXPECT_EQ(acts, c.acts);
    }
}

// Block names live in process-wide lists; two compilations at once must not mix them.
TEST(DescRules, ConcurrentCompilationsKeepTheirNames) {
    auto run = [](const char* name, int number, std::string* out) {
        for (int i = 0; i < 50; ++i) {
            std::string text = "*Judge " + std::to_string(number) + "=" + name +
                               ": 1 == " + std::to_string(number) + "\n*Judge 99: " + name +
                               " && 1\n";
            *out = JudgeCells(text);
            if (*out != "L1 L" + std::to_string(number) + " == L1 && END")
                return;
        }
    };
    std::string a, b;
    std::thread ta(run, "First", 11, &a);
    std::thread tb(run, "Second", 12, &b);
    ta.join();
    tb.join();
    EXPECT_EQ(a, "L1 L11 == L1 && END");
    EXPECT_EQ(b, "L1 L12 == L1 && END");
}

} // namespace
