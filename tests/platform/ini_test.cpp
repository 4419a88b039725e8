// Private-profile files: reads, lists, truncation, case, defaults, deletions, whole sections
// and the exact bytes a rewrite leaves on disk.
#include "tests/support/test_world.h"

#include "qorv/environment.h"
#include "win/windows.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

class IniTest : public TestMachineRoot {
  protected:
    void Write(const std::string& bytes) {
        std::ofstream(HostPath(kFile), std::ios::binary) << bytes;
    }
    std::string Read() {
        std::ifstream in(HostPath(kFile), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A list answer as "a|b|" with its count.
    static std::u16string List(const WCHAR* buffer, DWORD n) {
        std::u16string out(buffer, n);
        for (char16_t& c : out)
            if (c == 0)
                c = u'|';
        return out;
    }

    static constexpr const char16_t* kFile = u"C:\\Users\\User\\qorvtest.ini";
};

const char kSample[] = "; leading comment\r\n"
                       "[Printer]\r\n"
                       "Count=12\r\n"
                       "  Name  =  ZOPRA  \r\n"
                       "Quoted=\"a b\"\r\n"
                       "Empty=\r\n"
                       "Negative=-5\r\n"
                       "Text=12abc\r\n"
                       "; a comment\r\n"
                       "[Other]\n"
                       "Count=7\n";

TEST_F(IniTest, ReadsValuesWithoutRegardToCase) {
    Write(kSample);
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char16_t* def;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"Printer", u"Count", u"x", u"12"},
        {u"PRINTER", u"count", u"x", u"12"},
        {u"  printer ", u"NAME", u"x", u"ZOPRA"}, // blanks around names and values are trimmed
        {u"Printer", u"Quoted", u"x", u"a b"},    // one pair of quotes is removed
        {u"Printer", u"Empty", u"x", u""},
        {u"Printer", u"Missing", u"fallback  ", u"fallback"}, // default without trailing blanks
        {u"Printer", u"Missing", nullptr, u""},
        {u"Missing", u"Count", u"d", u"d"},
        {u"Other", u"Count", u"x", u"7"}, // LF-only lines read alike
        {u"Printer", u"; a comment", u"d", u"d"},
    };
    for (const Case& c : cases) {
        WCHAR buffer[64] = {};
        DWORD n = GetPrivateProfileStringW(c.section, c.key, c.def, buffer, 64, kFile);
        EXPECT_EQ(std::u16string(buffer), c.expected);
        EXPECT_EQ(n, std::u16string(c.expected).size());
    }
}

// A name given twice answers by its first place: the first section of a name holds its keys,
// and a key repeated in it answers by its first line; a write that moves lines is read back.
TEST_F(IniTest, RepeatedSectionsAndKeysAnswerByTheirFirstPlace) {
    Write("[A]\r\nk=1\r\nK=2\r\n;j=0\r\n[B]\r\n k = 6\r\n[a]\r\nk=3\r\nj=4\r\n");
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"A", u"k", u"1"}, {u"a", u"K", u"1"},  {u"A", u"j", u"d"}, // j is in the later [a]
        {u"B", u"K", u"6"}, {u"B", u"k=", u"d"}, {u"A", u";j", u"d"},
    };
    auto check = [&](const char* when, const std::u16string& keysOfA) {
        SCOPED_TRACE(when);
        for (const Case& c : cases) {
            WCHAR buffer[16] = {};
            GetPrivateProfileStringW(c.section, c.key, u"d", buffer, 16, kFile);
            EXPECT_EQ(std::u16string(buffer), c.expected)
                << std::string(c.key, c.key + std::u16string(c.key).size());
        }
        WCHAR buffer[64];
        DWORD n = GetPrivateProfileStringW(u"a", nullptr, u"", buffer, 64, kFile);
        EXPECT_EQ(List(buffer, n), keysOfA);
        n = GetPrivateProfileSectionW(u"b", buffer, 64, kFile);
        EXPECT_EQ(List(buffer, n), u"k=6|");
    };
    check("as written", u"k|K|");
    // New lines in front of [B] move every later line.
    ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"n1", u"x", kFile));
    ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"n2", u"y", kFile));
    check("after lines were added", u"k|K|n1|n2|");
}

TEST_F(IniTest, ReadsNumbers) {
    Write(kSample);
    struct Case {
        const char16_t* key;
        INT def;
        UINT expected;
    };
    const Case cases[] = {
        {u"Count", 0, 12},
        {u"Negative", 0, static_cast<UINT>(-5)},
        {u"Text", 0, 12},
        {u"Empty", 99, 99}, // an empty value gives the default
        {u"Missing", -1, static_cast<UINT>(-1)},
        {u"Name", 3, 0}, // present but not a number
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileIntW(u"Printer", c.key, c.def, kFile), c.expected)
            << std::string(c.key, c.key + std::u16string(c.key).size());
}

TEST_F(IniTest, TruncatesToTheBuffer) {
    Write(kSample);
    WCHAR buffer[8];
    // A value: size - 1 characters and a terminator.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(GetPrivateProfileStringW(u"Printer", u"Name", u"", buffer, 4, kFile), 3u);
    EXPECT_EQ(std::u16string(buffer), u"ZOP");
    EXPECT_EQ(buffer[4], u'#');
    // A list: cut, ending in two terminators, answering size - 2.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, nullptr, buffer, 8, kFile), 6u);
    EXPECT_EQ(List(buffer, 8), u"Printe||");
    // Whole lists fit with their final terminator.
    WCHAR names[64];
    DWORD n = GetPrivateProfileSectionNamesW(names, 64, kFile);
    EXPECT_EQ(List(names, n + 1), u"Printer|Other||");
    n = GetPrivateProfileStringW(u"printer", nullptr, nullptr, names, 64, kFile);
    EXPECT_EQ(List(names, n), u"Count|Name|Quoted|Empty|Negative|Text|");
    EXPECT_EQ(GetPrivateProfileStringW(u"Printer", u"Name", u"", buffer, 0, kFile), 0u);
}

TEST_F(IniTest, RewritesOnlyWhatChanged) {
    Write(kSample);
    EXPECT_TRUE(WritePrivateProfileStringW(u"printer", u"COUNT", u"13", kFile));    // replaced
    EXPECT_TRUE(WritePrivateProfileStringW(u"Printer", u"New", u"v", kFile));       // appended
    EXPECT_TRUE(WritePrivateProfileStringW(u"Printer", u"Quoted", nullptr, kFile)); // deleted
    EXPECT_TRUE(WritePrivateProfileStringW(u"OTHER", nullptr, nullptr, kFile));     // section
    EXPECT_TRUE(WritePrivateProfileStringW(u"Added", u"K", u"1", kFile));
    EXPECT_FALSE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, nullptr)); // flush
    EXPECT_EQ(Read(), "; leading comment\r\n"
                      "[Printer]\r\n"
                      "Count=13\r\n"
                      "  Name  =  ZOPRA  \r\n"
                      "Empty=\r\n"
                      "Negative=-5\r\n"
                      "Text=12abc\r\n"
                      "; a comment\r\n"
                      "New=v\r\n"
                      "[Added]\r\n"
                      "K=1\r\n");
}

// A write that changes no line leaves the file alone (not rewritten); one that does rewrites it.
TEST_F(IniTest, WritesThatChangeNothingLeaveTheFileAsItIs) {
    struct Case {
        const char* name;
        std::function<BOOL()> write;
        bool rewritten;
    } cases[] = {
        {"same value", [] { return WritePrivateProfileStringW(u"S", u"a", u"1", kFile); }, false},
        {"same value, key of another case",
         [] { return WritePrivateProfileStringW(u"s", u"A", u"1", kFile); }, false},
        {"other value", [] { return WritePrivateProfileStringW(u"S", u"a", u"2", kFile); }, true},
        {"new key", [] { return WritePrivateProfileStringW(u"S", u"c", u"1", kFile); }, true},
        {"missing key deleted",
         [] { return WritePrivateProfileStringW(u"S", u"z", nullptr, kFile); }, false},
        {"key deleted", [] { return WritePrivateProfileStringW(u"S", u"a", nullptr, kFile); },
         true},
        {"missing section deleted",
         [] { return WritePrivateProfileStringW(u"Z", nullptr, nullptr, kFile); }, false},
        {"same section", [] { return WritePrivateProfileSectionW(u"S", u"A=1\0b=x\0", kFile); },
         false},
        {"section of other lines",
         [] { return WritePrivateProfileSectionW(u"S", u"a=1\0b=y\0", kFile); }, true},
        {"section of fewer lines",
         [] { return WritePrivateProfileSectionW(u"S", u"a=1\0", kFile); }, true},
        {"new empty section", [] { return WritePrivateProfileSectionW(u"T", u"\0", kFile); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = "[S]\nA=1\nb=x\n\n[U]\nk=v\n";
        Write(before);
        struct stat was {};
        ASSERT_EQ(::stat(HostPath(kFile).c_str(), &was), 0);
        EXPECT_TRUE(c.write());
        struct stat now {};
        ASSERT_EQ(::stat(HostPath(kFile).c_str(), &now), 0);
        EXPECT_EQ(now.st_ino != was.st_ino, c.rewritten);
        if (!c.rewritten) {
            EXPECT_EQ(Read(), before);
        }
    }
}

// A section write compares with the file as it is now, not with a view read before the file
// changed.
TEST_F(IniTest, SectionWriteSeesTheFileChangedSinceItWasRead) {
    Write("[S]\r\na=1\r\n");
    WCHAR buffer[16] = {};
    ASSERT_EQ(GetPrivateProfileSectionW(u"S", buffer, 16, kFile), 4u);
    Write("[S]\r\na=2\r\nb=3\r\n");
    EXPECT_TRUE(WritePrivateProfileSectionW(u"S", u"a=1\0", kFile));
    EXPECT_EQ(Read(), "[S]\r\na=1\r\n");
}

TEST_F(IniTest, WritesAndReadsWholeSections) {
    EXPECT_TRUE(WritePrivateProfileSectionW(u"S", u"a=1\0b = 2\0c\0", kFile));
    EXPECT_TRUE(WritePrivateProfileStringW(u"T", u"x", u"y", kFile));
    EXPECT_TRUE(WritePrivateProfileSectionW(u"s", u"z=9\0", kFile)); // replaces the body
    EXPECT_EQ(Read(), "[S]\r\nz=9\r\n[T]\r\nx=y\r\n");
    EXPECT_TRUE(WritePrivateProfileSectionW(u"S", u"a=1\0b = 2\0c\0", kFile));
    WCHAR buffer[64];
    DWORD n = GetPrivateProfileSectionW(u"s", buffer, 64, kFile);
    EXPECT_EQ(List(buffer, n + 1), u"a=1|b=2|c||");
    n = GetPrivateProfileSectionW(u"S", buffer, 6, kFile);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(List(buffer, 6), u"a=1|||");
}

TEST_F(IniTest, KeepsTheFileAnsiAndNamesWithoutFolderGoToWindows) {
    qorv::env::SetAdministrator(true); // the Windows folder takes only an administrator's writes
    // Latin-1 letters stay single bytes of the code page.
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"caf\u00e9", u"plain.ini"));
    std::ifstream in(HostPath(u"C:\\Windows\\plain.ini"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "[S]\r\nk=caf\xe9\r\n");
    WCHAR buffer[16];
    GetPrivateProfileStringW(u"S", u"K", u"", buffer, 16, u"C:\\WINDOWS\\PLAIN.INI");
    EXPECT_EQ(std::u16string(buffer), u"caf\u00e9");
    // A missing folder is an error, not a silent loss.
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\missing\\x.ini"));
}

TEST_F(IniTest, ALetterBeyondAsciiIsKeptAtEveryPlaceOfALine) {
    // Lines are converted several characters at a step: a Latin-1 letter at any place of a value,
    // of lengths around those steps, stays the code page's single byte on disk and reads back.
    for (size_t length = 1; length <= 19; ++length) {
        for (size_t at = 0; at < length; ++at) {
            std::u16string value(length, u'a');
            std::string bytes(length, 'a');
            value[at] = u'\u00e9';
            bytes[at] = '\xe9';
            Write("");
            ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", value.c_str(), kFile));
            EXPECT_EQ(Read(), "[S]\r\nk=" + bytes + "\r\n") << length << " " << at;
            Write("[S]\r\nk=" + bytes + "\r\n");
            WCHAR buffer[32] = {};
            GetPrivateProfileStringW(u"S", u"k", u"", buffer, 32, kFile);
            EXPECT_EQ(std::u16string(buffer), value) << length << " " << at;
        }
    }
}

TEST_F(IniTest, KeepsUnicodeFilesInTheirEncoding) {
    struct Case {
        const char* name;
        std::string before, after;
    } cases[] = {
        {"utf-16", std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\x01\x30\r\0\n\0", 22),
         std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\x01\x30\r\0\n\0n\0=\0\xE9\0\r\0\n\0", 32)},
        {"utf-8", "\xEF\xBB\xBF[S]\nk=\xE3\x80\x81\n",
         "\xEF\xBB\xBF[S]\r\nk=\xE3\x80\x81\r\nn=\xC3\xA9\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.before);
        EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"n", u"\u00e9", kFile));
        EXPECT_EQ(Read(), c.after);
        WCHAR buffer[8] = {};
        GetPrivateProfileStringW(u"S", u"k", u"", buffer, 8, kFile);
        EXPECT_EQ(std::u16string(buffer), u"\u3001");
    }
}

TEST_F(IniTest, RefusedWritesLeaveTheFileAsItWas) {
    Write("[S]\r\nk=1\r\n");
    ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"2", kFile));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(WritePrivateProfileSectionW(u"S", u"x=1\0", kFile));
    // Even a section that would stay as it is.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileSectionW(u"S", u"k=1\0", kFile));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Read(), "[S]\r\nk=1\r\n");
    ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_NORMAL));
    // Writing what is already there changes nothing on disk.
    EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"K", u"1", kFile));
    EXPECT_EQ(Read(), "[S]\r\nk=1\r\n");
}

} // namespace

namespace {

// Under code page 932 an ANSI file is Shift-JIS: trail bytes 0x5C are no backslashes and new
// lines are written in the same code page.
TEST_F(IniTest, ShiftJisFilesUnderCodePage932) {
    ASSERT_TRUE(qorv::env::SetCodePage(932));
    Write("[\x95\x5c]\r\n\x83\x4c\x81\x5b=\x92\x6c\r\n"); // [表] キー=値
    WCHAR buffer[16] = {};
    EXPECT_EQ(GetPrivateProfileStringW(u"表", u"キー", u"", buffer, 16, kFile), 1u);
    EXPECT_EQ(std::u16string(buffer), u"値");
    EXPECT_TRUE(WritePrivateProfileStringW(u"表", u"ソ", u"能", kFile));
    EXPECT_EQ(Read(), "[\x95\x5c]\r\n\x83\x4c\x81\x5b=\x92\x6c\r\n\x83\x5c=\x94\x5c\r\n");
    qorv::env::Reset();
}

// An ANSI file holds a name as its code page writes it; the name is found again under the name
// it was written with, so a second write changes the one section instead of adding another.
TEST_F(IniTest, ANameTheCodePageCannotHoldIsFoundUnderItsOwnName) {
    struct Case {
        UINT codePage;
        const char16_t* section;
        const char16_t* key;
        std::string bytes; // the whole file after the writes
    } cases[] = {
        {1252, u"Drukarka Łódź", u"k",
         "[Drukarka ?\xF3"
         "d?]\r\nk=3\r\nm=2\r\n"},
        {1252, u"東京", u"k", "[??]\r\nk=3\r\nm=2\r\n"},
        {1252, u"P", u"Łąka", "[P]\r\n??ka=3\r\nm=2\r\n"},
        {932, u"Drukarka Łódź", u"k", "[Drukarka ??d?]\r\nk=3\r\nm=2\r\n"},
        {932, u"東京", u"k", "[\x93\x8C\x8B\x9E]\r\nk=3\r\nm=2\r\n"},
        {932, u"ドラッカー", u"k",
         "[\x83h\x83\x89\x83"
         "b\x83J\x81[]\r\nk=3\r\nm=2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ASSERT_TRUE(qorv::env::SetCodePage(c.codePage));
        std::filesystem::remove(HostPath(kFile));
        EXPECT_TRUE(WritePrivateProfileStringW(c.section, c.key, u"1", kFile));
        EXPECT_TRUE(WritePrivateProfileStringW(c.section, u"m", u"2", kFile));
        EXPECT_TRUE(WritePrivateProfileStringW(c.section, c.key, u"3", kFile));
        EXPECT_EQ(Read(), c.bytes);
        WCHAR buffer[16] = {};
        EXPECT_EQ(GetPrivateProfileStringW(c.section, c.key, u"", buffer, 16, kFile), 1u);
        EXPECT_EQ(std::u16string(buffer), u"3");
        EXPECT_EQ(GetPrivateProfileIntW(c.section, u"m", 0, kFile), 2u);
        // A whole section and its deletion reach the one section too.
        const std::u16string lines = std::u16string(c.key) + u"=3" + u'\0';
        EXPECT_TRUE(WritePrivateProfileSectionW(c.section, lines.c_str(), kFile));
        EXPECT_EQ(Read(), c.bytes.substr(0, c.bytes.find("m=")));
        EXPECT_TRUE(WritePrivateProfileStringW(c.section, nullptr, nullptr, kFile));
        EXPECT_EQ(Read(), "");
    }
    qorv::env::Reset();
}

} // namespace

namespace {

// Deleting what is not there changes nothing: a missing file is not created empty.
TEST_F(IniTest, DeletingFromAMissingFileCreatesNothing) {
    struct Case {
        const char16_t* section;
        const char16_t* key;
    };
    const Case cases[] = {{u"S", nullptr}, {u"S", u"k"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(WritePrivateProfileStringW(c.section, c.key, nullptr, kFile));
        EXPECT_EQ(GetFileAttributesW(kFile), INVALID_FILE_ATTRIBUTES);
    }
    EXPECT_TRUE(WritePrivateProfileSectionW(u"S", nullptr, kFile));
    EXPECT_EQ(GetFileAttributesW(kFile), INVALID_FILE_ATTRIBUTES);
    // An empty section written on purpose does make the file.
    EXPECT_TRUE(WritePrivateProfileSectionW(u"S", u"\0", kFile));
    EXPECT_EQ(Read(), "[S]\r\n");
}

} // namespace

namespace {

// Profile calls keep the paths they mapped: a folder renamed to another case between calls, or
// another machine root, is still found.
TEST_F(IniTest, AFileIsFoundAfterItsFolderChangesCase) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
    const WCHAR* file = u"C:\\Data\\cached.ini";
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"first", file));
    WCHAR value[16] = {};
    ASSERT_EQ(GetPrivateProfileStringW(u"S", u"k", u"", value, 16, file), 5u);
    std::filesystem::rename(root + "/c/Data", root + "/c/DATA");
    std::ofstream(root + "/c/DATA/cached.ini", std::ios::binary) << "[S]\r\nk=second\r\n";
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"", value, 16, file), 6u);
    EXPECT_EQ(std::u16string(value), u"second");
    // The file made again under another case of its name: numbers, sections and writes find
    // it too, and a write goes into it rather than making the old name again.
    std::filesystem::remove(root + "/c/DATA/cached.ini");
    std::ofstream(root + "/c/DATA/CACHED.INI", std::ios::binary) << "[S]\r\nk=3\r\n";
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 0, file), 3u);
    EXPECT_EQ(GetPrivateProfileSectionW(u"S", value, 16, file), 4u);
    std::filesystem::rename(root + "/c/DATA", root + "/c/data");
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"4", file));
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 0, file), 4u);
    EXPECT_FALSE(std::filesystem::exists(root + "/c/data/cached.ini"));
    EXPECT_TRUE(std::filesystem::exists(root + "/c/data/CACHED.INI"));
}

} // namespace
