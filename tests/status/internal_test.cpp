// The PJL reply tokenizer, the cut of converted texts and the invariants of the constant
// tables, tested on the library's own code.
#include "status/stat_base.h"
#include "status/stat_picture_tables.h"
#include "status/stat_reply.h"
#include "status/stat_resources.h"
#include "status/stat_text_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

using Tokens = std::vector<std::pair<DWORD, std::string>>;

// All tokens to the end; a grammar error shows as {13, ""}.
Tokens Tokenize(const char* text, UINT codePage = 1252) {
    StatTokenizer t = StatTokenizerStart(text, codePage);
    Tokens out;
    for (int guard = 0; guard < 1000; ++guard) {
        char token[64];
        DWORD kind = 0;
        if (StatNextToken(&t, token, sizeof token, &kind) != 0) {
            out.push_back({13, ""});
            continue;
        }
        out.push_back({kind, token});
        if (kind == kTokEnd)
            return out;
    }
    ADD_FAILURE() << "the tokenizer did not reach the end";
    return out;
}

TEST(StatusTokenizer, ConfigReplyGivesItsTokens) {
    const char* reply = "\x1b%-12345X@PJL INFO CONFIG\r\n"
                        "IN TRAYS [2 ENUMERATED]\r\n"
                        "\tINTRAY1\r\n"
                        "\tINTRAYMANUAL\r\n"
                        "MEMORY=134217728\r\n"
                        "DUPLEX\r\n"
                        "\f";
    Tokens expect = {{1, "@PJL"},
                     {2, "INFO"},
                     {4, "CONFIG"},
                     {3, ""},
                     {8, "IN TRAYS"},
                     {10, "2"},
                     {11, "ENUMERATED"},
                     {3, ""},
                     {15, ""},
                     {12, "INTRAY1"},
                     {3, ""},
                     {15, ""},
                     {12, "INTRAYMANUAL"},
                     {3, ""},
                     {8, "MEMORY"},
                     {9, "134217728"},
                     {3, ""},
                     {8, "DUPLEX"},
                     {3, ""},
                     {14, ""},
                     {255, ""}};
    Tokens got = Tokenize(reply);
    for (auto& token : got) // one-character tokens carry no text
        if (token.first == 3 || token.first == 14 || token.first == 15 || token.first == 255)
            token.second = "";
    EXPECT_EQ(got, expect);
}

TEST(StatusTokenizer, GrammarBreaksRestartAtTheNextPjl) {
    struct Case {
        const char* text;
        Tokens tokens;
    } cases[] = {
        // A colon value: the line end after it ends the reply line.
        {"@PJL USTATUS DEVICE:ON\r\nBAD:X\r\n@PJL ECHO\r\n",
         {{1, "@PJL"},
          {2, "USTATUS"},
          {5, "DEVICE"},
          {6, "ON"},
          {3, ""},
          {1, "@PJL"},
          {2, "ECHO"},
          {3, ""},
          {255, ""}}},
        // A line name followed by what no line name takes is refused whole.
        {"@PJL INFO X\r\nBAD:X\r\n@PJL ECHO\r\n",
         {{1, "@PJL"},
          {2, "INFO"},
          {4, "X"},
          {3, ""},

          {13, ""},
          {1, "@PJL"},
          {2, "ECHO"},
          {3, ""},
          {255, ""}}},
        // The end of the text inside a reply.
        {"@PJL INFO X\r\nNAME=VALUE",
         {{1, "@PJL"},
          {2, "INFO"},
          {4, "X"},
          {3, ""},
          {8, "NAME"},
          {9, "VALUE"},
          {13, ""},
          {255, ""}}},
        // A bracket word that cannot end.
        {"@PJL INFO X\r\nL [1 :",
         {{1, "@PJL"}, {2, "INFO"}, {4, "X"}, {3, ""}, {8, "L"}, {10, "1"}, {13, ""}, {255, ""}}},
        // A quoted word keeps its blanks; an equals value after the category.
        // The text ends where a line name is due: an error too.
        {"@PJL SET A=\"B C\"\r\n",
         {{1, "@PJL"}, {2, "SET"}, {4, "A"}, {7, "B C"}, {3, ""}, {13, ""}, {255, ""}}},
    };
    for (const Case& c : cases) {
        Tokens got = Tokenize(c.text);
        for (auto& token : got)
            if (token.first == 3 || token.first == 255)
                token.second = "";
        EXPECT_EQ(got, c.tokens) << c.text;
    }
}

TEST(StatusTokenizer, LongTokensAreCutToTheBuffer) {
    std::string reply = "@PJL INFO " + std::string(300, 'C') + "\r\n\f";
    StatTokenizer t = StatTokenizerStart(reply.c_str(), 1252);
    char token[8];
    DWORD kind = 0;
    ASSERT_EQ(StatNextToken(&t, token, sizeof token, &kind), 0u);
    ASSERT_EQ(StatNextToken(&t, token, sizeof token, &kind), 0u);
    ASSERT_EQ(StatNextToken(&t, token, sizeof token, &kind), 0u);
    EXPECT_EQ(kind, kTokCategory);
    EXPECT_STREQ(token, "CCCCCCC");
}

// Under a double-byte code page a lead byte and its trail are one character: a trail byte 0x5B
// or 0x5D is no bracket, and a lead byte whose trail is missing is no character. A single-byte
// code page reads the same bytes byte by byte (a value, then a bracket).
TEST(StatusTokenizer, DoubleByteCharactersAreWholeInWords) {
    // "\x83\x5B" and "\x83\x5D": two Shift-JIS characters whose trail bytes are "[" and "]".
    struct Case {
        const char* text;
        UINT codePage;
        Tokens tokens;
    } cases[] = {
        {"@PJL INFO X\r\nNAME=\x83\x5B\x83\x5D\r\n\f",
         932,
         {{1, "@PJL"},
          {2, "INFO"},
          {4, "X"},
          {3, ""},
          {8, "NAME"},
          {9, "\x83\x5B\x83\x5D"},
          {3, ""},
          {14, ""},
          {255, ""}}},
        {"@PJL INFO X\r\nNAME=\x83\x5B\x83\x5D\r\n\f",
         1252,
         {{1, "@PJL"},
          {2, "INFO"},
          {4, "X"},
          {3, ""},
          {8, "NAME"},
          {9, "\x83"},
          {10, "\x83"},
          {11, ""},
          {3, ""},
          {14, ""},
          {255, ""}}},
        // Item names and values, and a quoted word.
        {"@PJL INFO X\r\nL [1 E]\r\n\t\x83\x5D = \"\x83\x5B A\"\r\n\f",
         932,
         {{1, "@PJL"},
          {2, "INFO"},
          {4, "X"},
          {3, ""},
          {8, "L"},
          {10, "1"},
          {11, "E"},
          {3, ""},
          {15, ""},
          {12, "\x83\x5D"},
          {13, "\x83\x5B A"},
          {3, ""},
          {14, ""},
          {255, ""}}},
        // A lead byte cut off by the line end or the end of the text is dropped.
        {"@PJL INFO X\r\nNAME=AB\x83\r\n\f",
         932,
         {{1, "@PJL"},
          {2, "INFO"},
          {4, "X"},
          {3, ""},
          {8, "NAME"},
          {9, "AB"},
          {3, ""},
          {14, ""},
          {255, ""}}},
        // "@PJL" is looked for character by character: a trail byte "@" starts nothing.
        {"\x83@PJL X\r\n@PJL ECHO\r\n", 932, {{1, "@PJL"}, {2, "ECHO"}, {3, ""}, {255, ""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokenize(c.text, c.codePage), c.tokens) << c.text << " in " << c.codePage;
}

TEST(StatusTokenizer, ACutTokenKeepsWholeDoubleByteCharacters) {
    const std::string reply = "@PJL INFO A\x83\x5B\x83\x5D\x83\x5B\x83\x5D\r\n\f";
    StatTokenizer t = StatTokenizerStart(reply.c_str(), 932);
    char token[7]; // room for six bytes: "A" and two whole characters
    DWORD kind = 0;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(StatNextToken(&t, token, sizeof token, &kind), 0u);
    EXPECT_EQ(kind, kTokCategory);
    EXPECT_STREQ(token, "A\x83\x5B\x83\x5D");
    ASSERT_EQ(StatNextToken(&t, token, sizeof token, &kind), 0u);
    EXPECT_EQ(kind, kTokLineEnd);
}

TEST(StatusTexts, CutsNeverSplitADoubleByteCharacter) {
    const char* sjis = "\x83g\x83\x8c"
                       "A\x83"
                       "C"; // two double-byte characters, A, one more
    struct Case {
        UINT codePage;
        size_t room;
        size_t kept;
    } cases[] = {{932, 1, 0}, {932, 2, 2}, {932, 3, 2}, {932, 5, 5},
                 {932, 6, 5}, {932, 7, 7}, {1252, 3, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(StatFitPrefix(c.codePage, sjis, 7, c.room), c.kept)
            << c.codePage << " room " << c.room;
}

bool HasString(UINT id) {
    return StatFindString(id, 0x0409, nullptr) != nullptr;
}
bool IsBitmap(const std::string& name) {
    return StatFindBitmap(name.c_str(), nullptr) != nullptr;
}

TEST(StatusTables, StringTablesAreSortedAndTranslationsHaveAnEnglishText) {
    for (LANGID language : {0x0409, 0x0407, 0x0411}) {
        std::span<const StatStringRow> rows = StatStringRows(language);
        EXPECT_FALSE(rows.empty()) << language;
        for (size_t i = 1; i < rows.size(); ++i)
            EXPECT_LT(rows[i - 1].id, rows[i].id) << language << " row " << i;
        for (const StatStringRow& row : rows)
            EXPECT_TRUE(HasString(row.id)) << language << " " << row.id;
    }
}

TEST(StatusTables, EveryTextTheTablesNameExists) {
    for (const StatCodeString* table : {kStatMessagesA, kStatMessagesB}) {
        size_t rows = 0;
        for (const StatCodeString* row = table; row->code != -1; ++row, ++rows) {
            if (row->stringId == 1600) // the second set's "ready" has no text
                continue;
            EXPECT_TRUE(HasString(row->stringId)) << row->code;
            EXPECT_TRUE(HasString(row->stringId + kStatLongOffset)) << row->code;
        }
        EXPECT_EQ(rows, table == kStatMessagesA ? 189u : 49u);
    }
    std::set<LONG> names;
    for (size_t i = 0; i < kStatNameCount; ++i) {
        names.insert(kStatNames[i].nameCode);
        EXPECT_TRUE(HasString(kStatNames[i].stringId));
    }
    EXPECT_EQ(names.size(), 33u);
    for (size_t i = 0; i < kStatDeviceNameCount; ++i)
        EXPECT_TRUE(HasString(kStatDeviceNames[i].stringId));
    for (size_t i = 0; i < kStatTrayNameCount; ++i)
        EXPECT_TRUE(HasString(kStatTrayNames[i].stringId));
    for (size_t i = 0; i < kStatBinNameCount; ++i)
        EXPECT_TRUE(HasString(kStatBinNames[i].stringId));
    EXPECT_TRUE(HasString(kStatSeparatorId));
    using Expansions = std::pair<const StatExpansionRow*, size_t>;
    for (auto [rows, count] : {Expansions{kStatExpansionsA, kStatExpansionsACount},
                               Expansions{kStatExpansionsB, kStatExpansionsBCount}})
        for (size_t i = 0; i < count; ++i)
            EXPECT_TRUE(rows[i].nameCode == 0 || names.count(rows[i].nameCode)) << rows[i].pattern;
    for (size_t i = 0; i < kStatPlacementCount; ++i)
        for (LONG name : {kStatPlacements[i].first[0], kStatPlacements[i].second[0]})
            EXPECT_TRUE(names.count(name)) << kStatPlacements[i].code;
    EXPECT_EQ(kStatPriorityCount, 175u);
    EXPECT_EQ(kStatExpansionsACount, 189u);
    EXPECT_EQ(kStatExpansionsBCount, 56u);
}

TEST(StatusTables, EveryPictureHasItsBitmapAndEvenLayersTheirMask) {
    for (size_t t = 0; t < kStatPictureTableCount; ++t) {
        const PictureTable& table = kStatPictureTables[t];
        ASSERT_GT(table.count, 0u);
        EXPECT_STREQ(table.rows[0].pattern, "STATUS_DEFAULT_BMP") << table.option;
        for (size_t r = 0; r < table.count; ++r) {
            for (const PictureDef& def : table.rows[r].pictures) {
                if (!def.name)
                    break;
                EXPECT_TRUE(IsBitmap(def.name)) << def.name;
                if (def.layer % 2 == 0) {
                    EXPECT_TRUE(IsBitmap(std::string(def.name) + "_B")) << def.name;
                }
            }
        }
    }
    EXPECT_TRUE(IsBitmap("BM_FIN1_B_B"));
    EXPECT_TRUE(IsBitmap("BM_FIN2_B_B"));
    EXPECT_FALSE(IsBitmap("BM_BASE_B"));
}

} // namespace
