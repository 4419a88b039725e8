// String conversion helpers, reading a description by its Windows path, and the model
// descriptions of the project.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/base/str_convert.h"
#include "qorv/environment.h"
#include "tests/support/paths.h"
#include "tests/support/test_world.h"
#include "tests/support/desc_fixture.h"

namespace {

TEST(StrConvert, AnsiToWide) {
    WCHAR out[32];
    std::fill(std::begin(out), std::end(out), u'#');
    StrAnsiToWide(out, "abcdefghijklmnopqrst", 15); // 20 characters into 15
    EXPECT_EQ(std::u16string(out), u"abcdefghijklmn");
    StrAnsiToWide(out, "whole", 0);
    EXPECT_EQ(std::u16string(out), u"whole");
    StrAnsiToWide(out, "", 0);
    EXPECT_EQ(out[0], 0);
    StrAnsiToWide(out, "x", 1);
    EXPECT_EQ(out[0], 0);
}

TEST(StrConvert, WideToAnsi) {
    char out[32];
    std::memset(out, '#', sizeof out);
    StrWideToAnsi(out, u"abc", 0);
    EXPECT_STREQ(out, "abc");
    StrWideToAnsi(out, u"", 0);
    EXPECT_STREQ(out, "");
    std::memset(out, '#', sizeof out);
    StrWideToAnsi(out, u"abcdef", 4); // cut, and terminated within the length
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(out[4], '#');
}

// Text that leaves ASCII within the length converts as the code page says, the rest of the
// length cleared; a character past the length changes nothing.
TEST(StrConvert, WideToAnsiBeyondAscii) {
    qorv::env::Reset();
    ASSERT_TRUE(qorv::env::SetCodePage(1252));
    const struct {
        const char16_t* text;
        int length;
        std::string ansi; // the whole length
    } cases[] = {
        {u"ab\u00e9cd", 0, std::string("ab\351cd\0", 6)},
        {u"ab\u00e9cd", 4, std::string("ab\xe9\0", 4)},
        {u"ab\u00e9", 8, std::string("ab\xe9\0\0\0\0\0", 8)},
        {u"abc\u00e9", 4, std::string("abc\0", 4)},
        {u"abc\u3042", 0, std::string("abc?\0", 5)},
        {u"\u3042bc", 3, std::string("?b\0", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ansi);
        char out[16];
        std::memset(out, '#', sizeof out);
        StrWideToAnsi(out, c.text, c.length);
        EXPECT_EQ(std::string(out, c.ansi.size()), c.ansi);
        EXPECT_EQ(out[c.ansi.size()], '#');
    }
    qorv::env::Reset();
}

// Texts are converted several characters at a step: at every length around those steps, a
// letter beyond ASCII at any place (or none) converts as the code page says, a destination that
// is shorter takes what fits, and nothing is written past what was asked.
TEST(StrConvert, BoundedConversionsAtEveryPlace) {
    qorv::env::Reset();
    ASSERT_TRUE(qorv::env::SetCodePage(1252));
    for (size_t length = 0; length <= 20; ++length) {
        for (size_t at = 0; at <= length; ++at) {
            std::u16string wide(length, u'a');
            std::string ansi(length, 'a');
            for (size_t i = 0; i < length; ++i) {
                wide[i] = static_cast<char16_t>(u'a' + i);
                ansi[i] = static_cast<char>('a' + i);
            }
            if (at < length) {
                wide[at] = u'\u00e9';
                ansi[at] = '\xe9';
            }
            SCOPED_TRACE(ansi);
            for (size_t room : {length, length / 2}) {
                char narrow[24];
                std::memset(narrow, '#', sizeof narrow);
                StrWideToMultiByte(narrow, room, wide.data(), length);
                EXPECT_EQ(std::string(narrow, room), ansi.substr(0, room));
                EXPECT_EQ(narrow[room], '#');
                WCHAR widened[24];
                std::fill(std::begin(widened), std::end(widened), u'#');
                StrMultiByteToWide(widened, room, ansi.data(), length);
                EXPECT_EQ(std::u16string(widened, room), wide.substr(0, room));
                EXPECT_EQ(widened[room], u'#');
            }
        }
    }
    qorv::env::Reset();
}

TEST(StrConvert, DoubleByteCharactersAreNeverSplit) {
    qorv::env::Reset();
    ASSERT_TRUE(qorv::env::SetCodePage(932));
    // U+3042 (hiragana a) is two bytes in code page 932.
    const char16_t text[] = {u'a', 0x3042, u'b', 0};
    struct {
        int length;
        std::string ansi;
    } cases[] = {{0, "a\x82\xa0"},
                 {3, "a"},
                 {4, "a\x82\xa0"},
                 {5, "a\x82\xa0"
                     "b"},
                 {2, "a"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        char out[16];
        std::memset(out, '#', sizeof out);
        StrWideToAnsi(out, text, c.length);
        EXPECT_EQ(std::string(out), c.ansi);
    }
    WCHAR wide[8];
    StrAnsiToWide(wide,
                  "a\x82\xa0"
                  "b",
                  0);
    EXPECT_EQ(std::u16string(wide), std::u16string(text));
    qorv::env::Reset();
}

TEST(StrConvert, ReaderKeepsDoubleByteCharactersWhole) {
    qorv::env::Reset();
    ASSERT_TRUE(qorv::env::SetCodePage(932));
    // 0x83 0x7B: the trail byte is '{', which must not open a brace.
    desctest::Compiled c;
    desctest::Compile("*CommandString 1: \"\x83\x7b\"\n*CloseUI\n", &c);
    EXPECT_EQ(c.statements, 2u);
    EXPECT_EQ(c.rejected, 0u);
    qorv::env::Reset();
}

class DescFileTest : public TestMachineRoot {
  protected:
    void Write(const std::u16string& windowsPath, const std::string& bytes) {
        std::string host = HostPath(windowsPath);
        ASSERT_FALSE(host.empty());
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::ofstream(host, std::ios::binary) << bytes;
    }
};

// A file without the statement is read (its version stays the caller's, empty for a load); one
// that cannot be read is told apart.
TEST_F(DescFileTest, FileVersionIsReadOrLeftAsItWas) {
    Write(u"C:\\Drivers\\WITHVER.QDF", "*% model\n*OpenUI bad\n*FileVersion: \"3.22\"\n");
    Write(u"C:\\Drivers\\NOVER.QDF", "*CloseUI\n");
    Write(u"C:\\Drivers\\EMPTY.QDF", "");
    WCHAR version[15];
    std::fill(std::begin(version), std::end(version), u'#');
    ASSERT_EQ(DescReadFileVersion(u"C:\\Drivers\\WITHVER.QDF", version), 1);
    EXPECT_EQ(std::u16string(version), u"\"3.22\"");

    const struct {
        const char16_t* path;
        int read;
    } unversioned[] = {
        {u"C:\\Drivers\\NOVER.QDF", 1},
        {u"C:\\Drivers\\EMPTY.QDF", 1},
        {u"C:\\Drivers\\MISSING.QDF", 0},
    };
    for (const auto& c : unversioned) {
        std::fill(std::begin(version), std::end(version), u'#');
        EXPECT_EQ(DescReadFileVersion(c.path, version), c.read);
        EXPECT_EQ(version[0], u'#'); // the caller's buffer is untouched
    }
}

// The version is looked for in pieces from the file's start: a statement beyond the first
// piece, or cut by a piece's end, is found whole, as in the whole file.
TEST_F(DescFileTest, FileVersionIsFoundWholeAnywhereInTheFile) {
    const auto comments = [](size_t bytes) {
        std::string text;
        while (text.size() + 9 <= bytes)
            text += "*% .....\n"; // 9 bytes a line
        return text + std::string(bytes - text.size(), '\n');
    };
    const struct {
        const char* name;
        std::string bytes;
        int found;
        std::u16string version;
    } cases[] = {
        {"cut by the first piece", comments(4090) + "*FileVersion: 12.345\n*CloseUI\n", 1,
         u"12.345"},
        {"after the first piece", comments(20000) + "*FileVersion: 2.50\n", 1, u"2.50"},
        {"its line end beyond the first piece", comments(4076) + "*FileVersion: 12.345\n", 1,
         u"12.345"},
        {"quoted over a piece's end", comments(4080) + "*FileVersion: \"7.\n01\"\n", 1,
         u"\"7.\n01\""},
        {"the first of two", comments(5000) + "*FileVersion: 1\n*FileVersion: 2\n", 1, u"1"},
        {"none in a long file", comments(30000), 0, u""},
        {"unended at the end", comments(4100) + "*FileVersion: 3.0", 0, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(u"C:\\Drivers\\LONG.QDF", c.bytes);
        WCHAR version[16];
        std::fill(std::begin(version), std::end(version), u'#');
        version[15] = 0;
        ASSERT_EQ(DescReadFileVersion(u"C:\\Drivers\\LONG.QDF", version), 1);
        if (c.found)
            EXPECT_EQ(std::u16string(version), c.version);
        else
            EXPECT_EQ(version[0], u'#');
    }
}

TEST_F(DescFileTest, ParseFileByWindowsPath) {
    Write(u"C:\\Drivers\\SMALL.QDF", "*FileVersion: 1.0\n*UIResDLLName: \"res.dll\"\n");
    Write(u"C:\\Drivers\\EMPTY.QDF", "");
    DescParse* parse = DescParseFile(u"C:\\Drivers\\SMALL.QDF");
    ASSERT_NE(parse, nullptr);
    EXPECT_EQ(parse->statements, 2u);
    EXPECT_EQ(std::u16string(parse->fileVersion), u"1.0");
    DescFreeParse(parse);
    EXPECT_EQ(DescParseFile(u"C:\\Drivers\\EMPTY.QDF"), nullptr);
    EXPECT_EQ(DescParseFile(u"C:\\Drivers\\MISSING.QDF"), nullptr);
}

class DescPrinterTest : public TestWorld {};

TEST_F(DescPrinterTest, PrinterDataFileIsFoundAndCompiles) {
    HANDLE printer = OpenTestPrinter();
    WCHAR* path = DescGetDataFileName(printer);
    ClosePrinter(printer);
    ASSERT_NE(path, nullptr);
    std::u16string name(path);
    EXPECT_EQ(name.substr(name.size() - 12), u"QK7700ZP.QDF");
    WCHAR version[15] = {};
    EXPECT_EQ(DescReadFileVersion(path, version), 1);
    EXPECT_NE(version[0], 0);
    DescParse* parse = DescParseFile(path);
    ASSERT_NE(parse, nullptr);
    EXPECT_EQ(parse->rejected, 0u);
    EXPECT_EQ(std::u16string(parse->fileVersion), std::u16string(version));
    DescFreeParse(parse);
    DescFree(path);
}

// The project's model descriptions compile with the settings model's own symbol tables.
TEST(DescModels, BothModelsCompileWithoutRejectedStatements) {
    for (const char* name : {"QK7700ZP.QDF", "QK7600ZP.QDF"}) {
        SCOPED_TRACE(name);
        std::string path = TestSourceDir() + "/models/" + name;
        std::ifstream f(path, std::ios::binary);
        ASSERT_TRUE(f) << path;
        std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        desctest::Compiled c;
        desctest::Compile(text, &c, DescDefaultSymbols());
        ASSERT_TRUE(c.parsed);
        EXPECT_GT(c.statements, 100u);
        EXPECT_EQ(c.rejected, 0u);
        ASSERT_GT(c.bytes.size(), DESC_HEADER_SIZE);
        EXPECT_EQ(DescCheckImage(c.bytes.data(), c.bytes.size()), 1);
        const DescriptionImage* img = c.Image();
        EXPECT_NE(img->items, nullptr);
        EXPECT_NE(img->constraints, nullptr);
        EXPECT_NE(img->uiResDllName, nullptr);
        EXPECT_NE(img->jobStart, nullptr);
    }
}

} // namespace
