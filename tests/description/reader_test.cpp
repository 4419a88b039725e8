// The statement reader and dispatch: how description text is cut into statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/description/desc_reader.h"
#include "tests/support/desc_fixture.h"

namespace {

// Every statement of a text as "keyword|option|qualifier|value", "#3" for a syntax error and
// "#1" at the end of data.
std::vector<std::string> ReadAll(const std::string& text) {
    std::vector<std::string> out;
    DescSource* source = DescOpenMemorySource(text.data(), text.size());
    DescStatement* s = DescNewStatement();
    if (!source || !s) {
        out.push_back("no source");
    } else {
        // The cap turns a reader that never reports the end of data into a failed comparison
        // instead of a hang.
        for (int guard = 0; guard < 100; ++guard) {
            int r = DescReadStatement(s, source);
            if (r == DESC_READ_OK) {
                // The first field is wrapped in std::string so that + joins text rather than
                // adding pointers. Empty fields leave their bars standing, so a bare keyword reads
                // "CloseUI|||".
                out.push_back(std::string(s->keyword.bytes) + "|" + s->option.bytes + "|" +
                              s->qualifier.bytes + "|" + s->value.bytes);
                continue;
            }
            out.push_back("#" + std::to_string(r));
            // A syntax error does not end the loop: the same statement object and source are read
            // again, which shows where the reader picks up after an error. Any other result, such
            // as the end of data, is recorded and then stops it.
            if (r != DESC_READ_SYNTAX)
                break;
        }
    }
    DescFreeStatement(s);
    DescCloseSource(source);
    return out;
}

// One text is checked two ways: split by the reader alone, then compiled as a whole. The two can
// differ, since a statement that reads well may still be refused by its handler.
struct LexCase {
    const char* name;
    std::string text;
    std::vector<std::string> statements;
    int read;     // statements the compiler counts as read (-1: the parse fails)
    // These are included in the read count: "*CloseUI now" followed by a good "*CloseUI" gives 2
    // read, 1 rejected.
    int rejected; // of them refused by the reader or a handler
};

// Text still open when the data ends yields just "#1" and counts neither as read nor as rejected,
// so a final line needs its line end to become a statement. An unknown or wrongly cased keyword,
// in contrast, passes the reader and is counted as rejected by the compiler.
const LexCase kLexCases[] = {
    {"comment line", "*% a comment\n*FileVersion: 1.0\n", {"FileVersion|||1.0", "#1"}, 1, 0},
    {"comment with nothing after it", "*%\n*CloseUI\n", {"CloseUI|||", "#1"}, 1, 0},
    {"blank-led line is ignored", " *FileVersion: 1.0\n*CloseUI\n", {"CloseUI|||", "#1"}, 1, 0},
    {"percent-led line is ignored", "%*FileVersion: 1.0\n", {"#1"}, 0, 0},
    {"keyword alone", "*CloseUI\n", {"CloseUI|||", "#1"}, 1, 0},
    {"keyword and one word without colon",
     "*CloseUI now\n*CloseUI\n",
     {"#3", "CloseUI|||", "#1"},
     2,
     1},
    {"open UI with variant",
     "*OpenUI *KMD_Paper 2: PickOne\n",
     {"OpenUI|*KMD_Paper|2|PickOne", "#1"},
     1,
     0},
    {"option with a slash", "*KMD_Paper A4/Trans: \"x\"\n", {"#3", "#1"}, 1, 1},
    {"parenthesis inside quotes", "*CommandString 1: \"a(b\"\n", {"#3", "#1"}, 1, 1},
    {"escaped parenthesis inside quotes",
     "*CommandString 1: \"a%(b\"\n",
     {"CommandString|1||\"a%(b\"", "#1"},
     1,
     0},
    {"parentheses outside quotes", "*Judge 1: (1 == 1)\n", {"Judge|1||(1 == 1)", "#1"}, 1, 0},
    {"closing parenthesis without opening", "*Judge 1: 1 == 1)\n", {"#3", "#1"}, 1, 1},
    {"brace inside parentheses", "*Judge 1: ({)\n", {"#3", "#1"}, 1, 1},
    {"braces over several lines",
     "*Exclusive: {\n  { KMD_Paper }\n}\n",
     {"Exclusive|||{\n  { KMD_Paper }\n}", "#1"},
     1,
     0},
    {"line end inside quotes",
     "*CommandString 2: \"a\nb\"\n",
     {"CommandString|2||\"a\nb\"", "#1"},
     1,
     0},
    {"escape before a line end", "*CommandString 2: \"a%\nb\"\n", {"#3", "#1"}, 1, 1},
    {"escaped quote keeps the text quoted", "*CommandString 2: \"a%\"(b\"\n", {"#3", "#1"}, 1, 1},
    {"percent sign outside quotes", "*FileVersion: 1%\n", {"FileVersion|||1%", "#1"}, 1, 0},
    {"escape at end of data", "*CommandString 2: \"a%", {"#1"}, 0, 0},
    {"brace open at end of data", "*Exclusive: {\n  { KMD_Paper }\n", {"#1"}, 0, 0},
    {"error leaves the rest of its line unread",
     "*CommandString 3: \"(*CloseUI\n*CloseUI\n",
     {"#3", "CloseUI|||", "#1"},
     2,
     1},
    {"CR LF line ends",
     "*FileVersion: 1.0\r\n*CloseUI\r\n",
     {"FileVersion|||1.0", "CloseUI|||", "#1"},
     2,
     0},
    {"last statement without line end",
     "*FileVersion: 1.0\n*CloseUI",
     {"FileVersion|||1.0", "#1"},
     1,
     0},
    {"value lost at end of data", "*FileVersion: 1.0", {"#1"}, 0, 0},
    {"no statements at all", "\n\n; nothing\n", {"#1"}, 0, 0},
    {"unknown keyword is rejected", "*NoSuchKeyword: 1\n", {"NoSuchKeyword|||1", "#1"}, 1, 1},
    {"default outside its block is rejected",
     "*DefaultKMD_Paper: A4\n",
     {"DefaultKMD_Paper|||A4", "#1"},
     1,
     1},
    {"keyword matched case-sensitively", "*closeui\n", {"closeui|||", "#1"}, 1, 1},
    {"asterisk then line end", "*\n*CloseUI\n", {"#3", "CloseUI|||", "#1"}, 2, 1},
};

TEST(DescReader, LexicalAndDispatchCases) {
    for (const LexCase& c : kLexCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAll(c.text), c.statements);
        desctest::Compiled compiled;
        desctest::Compile(c.text, &compiled);
        // A mismatch here leaves the whole test, because the counts below mean nothing if the
        // parse did not go as expected.
        ASSERT_EQ(compiled.parsed, c.read >= 0);
        EXPECT_EQ(static_cast<int>(compiled.statements), c.read);
        EXPECT_EQ(static_cast<int>(compiled.rejected), c.rejected);
    }
}

TEST(DescReader, EmptyBufferFailsAndEmptyDescriptionCompiles) {
    // Zero bytes give no parse at all, while a text holding only a comment parses and compiles to
    // an image of just the header.
    EXPECT_EQ(DescParseBuffer("", 0, &desctest::kSymbols), nullptr);
    desctest::Compiled compiled;
    desctest::Compile("*% only a comment\n", &compiled);
    ASSERT_TRUE(compiled.parsed);
    EXPECT_EQ(compiled.bytes.size(), DESC_HEADER_SIZE);
}

TEST(DescReader, BuffersGrowWithoutLimit) {
    std::string longValue(5000, 'x');
    std::vector<std::string> got = ReadAll("*CommandString 1: \"" + longValue + "\"\n");
    // One statement and the end marker; the index below relies on this.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "CommandString|1||\"" + longValue + "\"");
}

// ---- value lexemes ----

struct DecodeCase {
    const char* name;
    std::string text;
    std::string decoded;
    uint32_t length; // with the NUL; 0 when nothing was decoded
    // The character right after the closing quote, or 0 when the text ends there or no closing
    // quote is found.
    char stop;
};

// In the first row A is copied, <41 42> gives the bytes A and B, %" gives a plain quote and C is
// copied: five characters, so length 6 with the NUL. Empty quotes also report length 0, but they
// empty the buffer, whereas text without a quote stays as it was.
const DecodeCase kDecodeCases[] = {
    {"hex run, escape and quote", "\"A<41 42>%\"C\" rest", std::string("AAB\"C"), 6, ' '},
    {"text before the quote is skipped", "xx \"ab\"}", "ab", 3, '}'},
    {"no quote at all", "plain", "plain", 0, 0},
    {"line ends dropped", "\"a\r\nb\"", "ab", 3, 0},
    {"lone hex digit is dropped", "\"<414>\"", "A", 2, 0},
    {"non-digits make no byte", "\"<4G1>x\"", "x", 2, 0},
    {"lower-case hex", "\"<6a>\"", "j", 2, 0},
    {"unterminated text", "\"abc", "abc", 4, 0},
    {"empty quotes", "\"\"z", "", 0, 'z'},
};

TEST(DescLexemes, DecodeQuoted) {
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        // Decoding overwrites its input, so each case works on a copy and c.text keeps the
        // original size for the last check.
        std::string buffer = c.text;
        // These starting values match no expected result, so an output the decoder fails to set is
        // noticed.
        uint32_t length = 99, consumed = 0;
        char stop = 'q';
        DescDecodeQuoted(buffer.data(), &length, &consumed, &stop);
        EXPECT_EQ(std::string(buffer.c_str()), c.decoded);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(stop, c.stop);
        EXPECT_LE(consumed, c.text.size());
    }
}

TEST(DescLexemes, Numbers) {
    struct {
        const char* text;
        // Digits are gathered from the whole text and a minus sign may stand among them: "4-2"
        // gives -42 and "Judge12" gives 12.
        int32_t parseNumber;
        // Only a number at the very start counts, so "4-2" gives 4 and "Judge12" gives 0.
        int32_t parseInt;
        // Characters used by DescParseInt, sign included; 0 tells a missing number from a real
        // zero.
        uint32_t consumed;
    } cases[] = {
        {"Judge12", 12, 0, 0}, {"3=Name", 3, 3, 1}, {"-42 x", -42, -42, 3},
        {"4-2", -42, 4, 1},    {"", 0, 0, 0},       {"007", 7, 7, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t consumed = 99;
        EXPECT_EQ(DescParseNumber(c.text), c.parseNumber);
        EXPECT_EQ(DescParseInt(c.text, &consumed), c.parseInt);
        EXPECT_EQ(consumed, c.consumed);
    }
    EXPECT_STREQ(DescTextAfterEquals("3=Name"), "Name");
    EXPECT_EQ(DescTextAfterEquals("3"), nullptr);
    // Empty text passes as decimal, so a caller that needs a digit must check for emptiness
    // itself.
    EXPECT_EQ(DescIsDecimalString(""), 1);
    EXPECT_EQ(DescIsDecimalString("12a"), 0);
    // A closing parenthesis may follow the digits directly, but a letter may not.
    EXPECT_EQ(DescIsNumberToken("12)"), 1);
    EXPECT_EQ(DescIsNumberToken("12ab"), 0);
    EXPECT_EQ(DescHexDigitValue('b'), 11);
    EXPECT_EQ(DescHexDigitValue('C'), 12);
}

int SetText(DescBuffer* b, const std::string& text) {
    DescBufferClear(b);
    return DescBufferAppend(b, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(DescLexemes, WordsAndTokens) {
    DescBuffer b{};
    ASSERT_TRUE(SetText(&b, "  *Name{rest} \"q\""));
    // Appending leaves length at the end of the text, and the readers below use it as their
    // position, so it goes back to 0 first.
    b.length = 0;
    char stop = 0;
    // Leading blanks and the asterisk are skipped. The stop character is consumed too, so the next
    // call starts at "rest".
    EXPECT_STREQ(DescNextWord(&b, &stop), "Name");
    EXPECT_EQ(stop, '{');
    EXPECT_STREQ(DescNextWord(&b, &stop), "rest");
    EXPECT_EQ(stop, '}');
    EXPECT_TRUE(DescSkipPast(&b, '"'));
    // The search only runs forward: the brace passed earlier is not found again.
    EXPECT_FALSE(DescSkipPast(&b, '{'));

    ASSERT_TRUE(SetText(&b, "KMD_A>=12 &&(x)#"));
    b.length = 0;
    DescBuffer token{};
    std::vector<std::pair<int, std::string>> tokens;
    // Kind 0 alone does not mean the end, since an unrecognized character such as "#" also has
    // kind 0 but carries text. Only kind 0 with an empty token stops the loop.
    for (int kind; (kind = DescNextToken(&b, &token)) != 0 || token.length;)
        tokens.emplace_back(kind, token.bytes);
    // Kind 1 is a name, 2 a number, 3 an operator, 4 a parenthesis and 0 anything else. Tokens
    // split without blanks between them, and ">=" stays in one piece.
    std::vector<std::pair<int, std::string>> expected = {
        {1, "KMD_A"}, {3, ">="}, {2, "12"}, {3, "&&"}, {4, "("}, {1, "x"}, {4, ")"}, {0, "#"}};
    EXPECT_EQ(tokens, expected);
    EXPECT_STREQ(b.bytes, "                "); // consumed text is blanked
    DescBufferRelease(&token);
    DescBufferRelease(&b);
}

} // namespace
