// Reading and writing command-base lines, byte for byte.
#include "exclude/command_base.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CommandBaseLine, ReadsWhatTheGrammarAllowsAndRefusesTheRest) {
    struct Case {
        const char* text;
        // A positive count includes leading blanks and the closing CR LF, so a caller can add it
        // to the pointer to reach the next line. The TRAY row gives 25, leaving "next" unread.
        ptrdiff_t used; // 0 nothing left, -1 malformed
        const char* name;
        const char* value;
    };
    // 271 characters is the longest token accepted and 272 is refused, for names and values alike.
    // These strings must outlive the table, which keeps only their c_str() pointers.
    const std::string longToken(271, 'N');
    const std::string tooLong(272, 'N');
    const std::string longLine = "@PJL SET " + longToken + " = 1\r\n";
    const std::string tooLongName = "@PJL SET " + tooLong + " = 1\r\n";
    const std::string tooLongValue = "@PJL SET COPIES = " + tooLong + "\r\n";
    // A blank is required before the equals sign but not after it: "COPIES =2" parses, "COPIES=2"
    // is malformed.
    const Case cases[] = {
        {"@PJL SET COPIES = 2 \r\n", 22, "COPIES", "2"},
        {"  @PJL   SET COPIES =2\r\n", 24, "COPIES", "2"},
        {"\t@PJL\tSET\tTRAY\t=\tTRAY1\t\r\nnext", 25, "TRAY", "TRAY1"},
        {"@PJLSETCOPIES = 2\r\n", 19, "COPIES", "2"},
        {"@PJL SET COPIES = \r\n", 20, "COPIES", ""},
        {"@PJL SET X = \"A\"\r\n", 18, "X", "\"A\""},
        {longLine.c_str(), static_cast<ptrdiff_t>(longLine.size()), longToken.c_str(), "1"},
        {"", 0, "", ""},
        {"   \t ", 0, "", ""},
        {"@PJL SET COPIES=2 \r\n", -1, "", ""},
        {"@PJL SET COPIES = 2\n", -1, "", ""},
        {"@PJL SET COPIES = 2", -1, "", ""},
        {"@PJL SET COPIES = 2 3\r\n", -1, "", ""},
        {"@pjl SET COPIES = 2\r\n", -1, "", ""},
        {"@PJL set COPIES = 2\r\n", -1, "", ""},
        {"@PJL ENTER LANGUAGE = PCL\r\n", -1, "", ""},
        {"\x1b%-12345X@PJL SET COPIES = 2\r\n", -1, "", ""},
        {"\r\n@PJL SET COPIES = 2\r\n", -1, "", ""},
        {"@PJL SET COPIES = 2\r\r\n", -1, "", ""},
        {tooLongName.c_str(), -1, "", ""},
        {tooLongValue.c_str(), -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Seeded with "x" so the empty-value row proves the parser writes an empty string rather
        // than leaving the buffer alone.
        char name[kCmdTokenSize] = "x", value[kCmdTokenSize] = "x";
        const ptrdiff_t used = CmdParseLine(c.text, name, value);
        EXPECT_EQ(used, c.used);
        // For 0 and -1 the buffers' contents are deliberately left unchecked.
        if (used > 0) {
            EXPECT_STREQ(name, c.name);
            EXPECT_STREQ(value, c.value);
        }
    }
    char name[kCmdTokenSize], value[kCmdTokenSize];
    EXPECT_EQ(CmdParseLine(nullptr, name, value), 0);
}

TEST(CommandBaseText, WritesLinesAndGrowsKeepingWhatItHas) {
    CmdText text{};
    ASSERT_EQ(CmdTextInit(&text), 0);
    EXPECT_EQ(text.capacity, 4096u);
    ASSERT_EQ(CmdEmitSetLine(&text, "COPIES", "2"), 0);
    EXPECT_EQ(std::string(text.data, text.length), "@PJL SET COPIES = 2 \r\n");
    // The terminator sits past length and is not counted; an appended zero byte is, taking length
    // from 22 to 23.
    EXPECT_EQ(text.data[text.length], '\0');
    ASSERT_EQ(CmdTextAppendByte(&text, '\0'), 0);
    EXPECT_EQ(text.length, 23u);
    // Past the first block: every line is still there, in order.
    std::string expected("@PJL SET COPIES = 2 \r\n\0", 23);
    // The 300 lines add 7990 bytes to the first 23, giving 8013, so the 4096-byte block must grow.
    for (int i = 0; i < 300; ++i) {
        const std::string value = std::to_string(i);
        ASSERT_EQ(CmdEmitSetLine(&text, "MARGINODD", value.c_str()), 0);
        expected += "@PJL SET MARGINODD = " + value + " \r\n";
    }
    EXPECT_GT(text.capacity, 4096u);
    EXPECT_EQ(text.capacity % 4096, 0u);
    // Built from pointer and length, because the zero byte at offset 22 would end a C-string
    // comparison there.
    EXPECT_EQ(std::string(text.data, text.length), expected);
    CmdTextFree(&text);
    EXPECT_EQ(text.data, nullptr);
}

} // namespace
