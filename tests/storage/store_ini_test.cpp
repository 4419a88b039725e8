// The in-memory INI reader and writer, the section-name transform, the single-line rule, the
// data protection of the platform and folders named by printer data.
#include "common/base/decimal.h"
#include "common/base/printer_data.h"
#include "common/storage/paths.h"
#include "qorv/environment.h"
#include "common/storage/ini_file.h"
#include "common/storage/store_ini.h"
#include "common/storage/store_printer.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/test_world.h"
#include "win/wincrypt.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::u16string readKey(const char* body, const WCHAR* key, uint32_t* cursor, DWORD size = 64) {
    std::u16string out(size, u'\0');
    const int n = StoreIniReadString(key, u"<none>", out.data(), size, body, cursor);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Printer data of the fixture's printer, as its administrator sets it.
void setText(const WCHAR* name, const std::u16string& text) {
    HANDLE printer = OpenPrinterAsAdministrator(u"Office");
    EXPECT_EQ(PrinterDataSet(printer, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * 2)),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(printer);
}

constexpr char kImage[] = "; comment\r\n"
                          "[Other]\r\n"
                          "Alpha=wrong\r\n"
                          "[ Office]\r\n"
                          "Alpha=blank\r\n"
                          "[office] trailing\r\n"
                          "Alpha=1\r\n"
                          " Beta=leading\r\n"
                          "Beta =before\r\n"
                          "Gamma=\r\n"
                          "Delta=42\n"
                          "[Next]\r\n"
                          "Delta=other\r\n";

TEST(StoreIni, SectionsAreFoundByNameWithoutRegardToCase) {
    const char* body = StoreIniFindSection(u"OFFICE", kImage);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(std::strncmp(body, "Alpha=1\r\n", 9), 0); // not "[ Office]" with its blank
    EXPECT_EQ(StoreIniFindSection(u"Missing", kImage), nullptr);
    EXPECT_EQ(StoreIniFindSection(u"Offic", kImage), nullptr);
}

TEST(StoreIni, KeysMatchOnlyAtLineStartWithEqualsRightAfter) {
    const char* body = StoreIniFindSection(u"Office", kImage);
    ASSERT_NE(body, nullptr);
    struct Case {
        const WCHAR* key;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"alpha", u"1"},        // case-insensitive, "\r" not part of the value
        {u"Beta", u"<none>"},    // leading blank and blank before "=" never match
        {u"Gamma", u""},         // present but empty
        {u"Delta", u"42"},       // a line ended by "\n" alone
        {u"Missing", u"<none>"}, // the section's end stops the search
    };
    for (const Case& c : cases) {
        uint32_t cursor = 0;
        EXPECT_EQ(readKey(body, c.key, &cursor), c.expected) << std::string(c.key, c.key + 5);
    }
}

TEST(StoreIni, CursorFollowsFileOrderAndWrapsOnce) {
    const char body[] = "A=1\r\nB=2\r\nC=3\r\n[Next]\r\nD=4\r\n";
    uint32_t cursor = 0;
    EXPECT_EQ(readKey(body, u"A", &cursor), u"1");
    EXPECT_EQ(cursor, 5u);
    EXPECT_EQ(readKey(body, u"C", &cursor), u"3");
    EXPECT_EQ(cursor, 15u);
    EXPECT_EQ(readKey(body, u"B", &cursor), u"2"); // after the wrap
    EXPECT_EQ(cursor, 10u);
    EXPECT_EQ(readKey(body, u"D", &cursor), u"<none>"); // another section's key
    EXPECT_EQ(cursor, 10u);
    // A null body answers the default and resets the cursor; a default is cut to the buffer.
    WCHAR small[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(StoreIniReadString(u"A", u"defaults", small, 4, nullptr, &cursor), 3);
    EXPECT_EQ(std::u16string(small), u"def");
    EXPECT_EQ(cursor, 0u);
    // A cursor beyond the body (from another image) never reads outside it.
    cursor = 4000;
    EXPECT_EQ(readKey(body, u"B", &cursor), u"2");
}

// Reads through a section's index answer as the scan of its lines: the same value, length and
// cursor, for duplicate keys, prefixes, case, keys read against file order, keys the index
// cannot answer, and cursors from elsewhere.
TEST(StoreIni, IndexedReadsAnswerAsTheScan) {
    struct Step {
        uint32_t cursorIn; // kKeep: the cursor the step before left
        const WCHAR* key;
        const char16_t* value;
        uint32_t cursorOut;
    };
    constexpr uint32_t kKeep = ~0u;
    struct Case {
        const char* body;
        std::vector<Step> steps;
    };
    // Lines at 0 "A=1", 5 "AB=2", 11 "a=3", 16 "=4", 20 "C=5", 25 "B=x=y", 32 "[Next]", 40 "D=6".
    const char* lines = "A=1\r\nAB=2\r\na=3\r\n=4\r\nC=5\r\nB=x=y\r\n[Next]\r\nD=6\r\n";
    const Case cases[] = {
        {lines,
         {
             {0, u"a", u"1", 5},                 // without regard to case; not the longer "AB"
             {kKeep, u"A", u"3", 16},            // a duplicate after the cursor
             {kKeep, u"A", u"1", 5},             // wrapped: the first from the top
             {kKeep, u"ab", u"2", 11},           //
             {kKeep, u"", u"4", 20},             // an empty key is a line starting with "="
             {kKeep, u"Missing", u"<none>", 20}, // not found: the cursor stays
             {kKeep, u"B=x", u"y", 32},          // a key holding "=" is found by the scan
             {kKeep, u"B", u"x=y", 32},          // from the section's end: from the top
             {kKeep, u"D", u"<none>", 0},        // another section's key; the cursor restarts
             {6, u"B", u"2", 11},                // within a line ("B=2" of "AB=2")
             {40, u"D", u"6", 45},               // beyond the section: read from there on
             {4000, u"C", u"5", 25},             // beyond the image: from the top
         }},
        {"X=1\r\nY=2",
         {
             {0, u"y", u"2", 8},
             {kKeep, u"Y", u"2", 8}, // the last line without a line end
             {kKeep, u"Z", u"<none>", 0},
         }},
        {"\xC4=upper\r\n\xE4=lower\r\n", // only ASCII letters match without regard to case
         {
             {0, u"\u00e4", u"lower", 18},
             {kKeep, u"\u00c4", u"upper", 9},
             {kKeep, u"\u00c4", u"upper", 9},
         }},
        {"Alphabet=1\r\nAlphabeta=2\r\n", // keys alike in their first characters
         {
             {0, u"ALPHABETA", u"2", 25},
             {kKeep, u"Alphab", u"<none>", 0}, // searched from the end: the cursor restarts
             {kKeep, u"Alphabetical", u"<none>", 0},
             {kKeep, u"alphabet", u"1", 12},
         }},
        {"K\r\nL=1\r\n", {{0, u"K\r\nL", u"1", 3}}}, // the scan compares across the line end
        {"", {{0, u"K", u"<none>", 0}, {3, u"K", u"<none>", 0}}},
        {"[Next]\r\nK=1\r\n", {{0, u"K", u"<none>", 0}}},
    };
    for (const Case& c : cases) {
        const StoreIniSectionIndex index(c.body);
        uint32_t scanned = 0, indexed = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(testing::Message() << c.body << " at " << step.cursorIn);
            if (step.cursorIn != kKeep)
                scanned = indexed = step.cursorIn;
            std::u16string viaScan(64, u'\0'), viaIndex(64, u'\0');
            const int n =
                StoreIniReadString(step.key, u"<none>", viaScan.data(), 64, c.body, &scanned);
            const int m = StoreIniReadString(step.key, u"<none>", viaIndex.data(), 64, c.body,
                                             &indexed, &index);
            EXPECT_EQ(viaScan.substr(0, static_cast<size_t>(n)), step.value);
            EXPECT_EQ(scanned, step.cursorOut);
            EXPECT_EQ(viaIndex, viaScan);
            EXPECT_EQ(m, n);
            EXPECT_EQ(indexed, scanned);
        }
    }
    // An index of another body is not used.
    const StoreIniSectionIndex other("A=other\r\n");
    uint32_t cursor = 0;
    std::u16string value(16, u'\0');
    EXPECT_EQ(StoreIniReadString(u"A", u"", value.data(), 16, lines, &cursor, &other), 1);
    EXPECT_EQ(value.c_str(), std::u16string(u"1"));
}

TEST(StoreIni, ValuesAreCutToTheBuffer) {
    const char body[] = "Long=abcdefghij\r\n";
    uint32_t cursor = 0;
    EXPECT_EQ(readKey(body, u"Long", &cursor, 5), u"abcd");
    // A value longer than any key or section name comes whole, or cut, all the same.
    const std::string longBody = "Long=" + std::string(600, 'v') + "\r\nNext=1\r\n";
    for (DWORD size : {700u, 600u, 601u}) {
        SCOPED_TRACE(size);
        cursor = 0;
        EXPECT_EQ(readKey(longBody.c_str(), u"Long", &cursor, size),
                  std::u16string(size > 600 ? 600 : size - 1, u'v'));
        EXPECT_EQ(readKey(longBody.c_str(), u"Next", &cursor), u"1");
    }
}

TEST(StoreIni, AppendWritesBoundedSingleLines) {
    char out[32];
    std::memset(out, '#', sizeof(out));
    uint32_t cursor = 0;
    EXPECT_EQ(StoreIniAppend(&cursor, u"Key", u"v\r\nEvil=1", out, sizeof(out)), 1);
    EXPECT_EQ(StoreIniAppend(&cursor, u"", u"ignored", out, sizeof(out)), 1);
    EXPECT_EQ(StoreIniAppend(&cursor, u"E", u"", out, sizeof(out)), 1);
    const char expected[] = "Key=v  Evil=1\r\nE=\r\n";
    EXPECT_EQ(cursor, sizeof(expected) - 1);
    EXPECT_EQ(std::memcmp(out, expected, sizeof(expected)), 0);
    // A line that does not fit is not written at all and the buffer keeps its end.
    EXPECT_EQ(StoreIniAppend(&cursor, u"Overflow", u"0123456789", out, sizeof(out)), 0);
    EXPECT_EQ(cursor, sizeof(expected) - 1);
    EXPECT_EQ(out[cursor], '\0');
    EXPECT_EQ(out[31], '#');
    EXPECT_EQ(StoreIniAppend(nullptr, u"K", u"v", out, sizeof(out)), 0);
}

// Keys and values beyond ASCII are written in the code page, line breaks still made blanks.
TEST(StoreIni, AppendWritesTheCodePage) {
    const struct {
        UINT codePage;
        const char16_t* key;
        const char16_t* text;
        const char* line;
    } cases[] = {
        {1252, u"Name", u"Caf\u00e9\r\n", "Name=Caf\xe9  \r\n"},
        {1252, u"K\u00e9y", u"v", "K\xe9y=v\r\n"},
        {1252, u"Name", u"\u3042", "Name=?\r\n"},
        {932, u"Name", u"\u3042\n", "Name=\x82\xa0 \r\n"},
    };
    const UINT before = GetACP();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(qorv::env::SetCodePage(c.codePage));
        char out[32];
        std::memset(out, '#', sizeof out);
        uint32_t cursor = 0;
        EXPECT_EQ(StoreIniAppend(&cursor, c.key, c.text, out, sizeof out), 1);
        EXPECT_EQ(std::string(out, cursor), c.line);
        EXPECT_EQ(out[cursor], '\0');
    }
    qorv::env::SetCodePage(before);
}

TEST(StoreIni, SectionNameTransformAndSingleLineRule) {
    WCHAR name[] = u"[Office] 2nd [floor]";
    EXPECT_EQ(StoreIniSectionName(name), name);
    EXPECT_EQ(std::u16string(name), u",Office, 2nd ,floor,");
    WCHAR value[] = u"a\rb\nc\r\nd";
    EXPECT_EQ(StoreIniMakeSingleLine(value), 4);
    EXPECT_EQ(std::u16string(value), u"a b c  d");
}

TEST(StoreIni, NumbersKeepBothSignedAndUnsignedForms) {
    struct Case {
        const WCHAR* text;
        uint32_t low32;
    };
    const Case cases[] = {
        {u"42", 42u}, {u"-1", 0xFFFFFFFFu}, {u"4294967295", 0xFFFFFFFFu}, {u"  +7x", 7u},
        {u"", 0u},    {u"x9", 0u},          {u"2147483648", 0x80000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(StoreParseNumber(c.text)), c.low32);
}

// Numbers of outside text are read as a 32-bit long of the Windows C runtime reads them: past
// its range the number stays at LONG_MAX or LONG_MIN, on every build.
TEST(StoreIni, OutsideNumbersAreReadAsA32BitLong) {
    struct Case {
        const char* text;
        size_t length; // characters the reader may see
        int32_t value;
        size_t used;
    };
    const Case cases[] = {
        {"42", SIZE_MAX, 42, 2},
        {" \t\n\v\f\r-17x", SIZE_MAX, -17, 9},
        {"+8", SIZE_MAX, 8, 2},
        {"", SIZE_MAX, 0, 0},
        {"x9", SIZE_MAX, 0, 0},
        {"- 5", SIZE_MAX, 0, 0},
        {"2147483647", SIZE_MAX, 2147483647, 10},
        {"2147483648", SIZE_MAX, 2147483647, 10},
        {"4294967297", SIZE_MAX, 2147483647, 10},
        {"99999999999999999999999/1", SIZE_MAX, 2147483647, 23},
        {"-2147483648", SIZE_MAX, -2147483647 - 1, 11},
        {"-4294967297", SIZE_MAX, -2147483647 - 1, 11},
        {"12345", 3, 123, 3},
        {"  7", 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        size_t used = 99;
        EXPECT_EQ(StrToLong32(c.text, c.length, &used), c.value);
        EXPECT_EQ(used, c.used);
        const std::u16string wide(c.text, c.text + std::min(std::strlen(c.text), c.length));
        const char16_t* end = nullptr;
        EXPECT_EQ(StrToLong32(wide.c_str(), &end), c.value);
        EXPECT_EQ(static_cast<size_t>(end - wide.c_str()), c.used);
    }
}

TEST(StoreIni, SecretKeys) {
    for (uint32_t id : {207u, 208u, 608u, 609u, 610u, 682u, 683u, 1113u, 1114u, 1115u, 1116u})
        EXPECT_TRUE(StoreIsSecretKey(id)) << id;
    // The disk limit (681) is no secret: zeroed with them, its -1 (not entered) became 0.
    for (uint32_t id : {206u, 209u, 607u, 611u, 681u, 684u, 1112u, 1117u, 614u})
        EXPECT_FALSE(StoreIsSecretKey(id)) << id;
}

using StoreFileTest = StorageTest;

TEST_F(StoreFileTest, LoadingAMissingIniNeitherCreatesItNorAnswers) {
    const WCHAR* path = u"C:\\Windows\\missing.ini";
    SetLastError(0);
    EXPECT_EQ(StoreIniLoad(path), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(StoreIniLoad(u"relative.ini"), nullptr);

    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"V", u"C:\\Users\\User\\present.ini"));
    char* image = StoreIniLoad(u"C:\\Users\\User\\present.ini");
    ASSERT_NE(image, nullptr);
    EXPECT_NE(StoreIniFindSection(u"S", image), nullptr);
    EXPECT_EQ(StoreIniFree(image), 1);
}

// A section named in a script the ANSI code page cannot hold makes its file UTF-16 text, so the
// name stays whole; an ANSI file is rewritten so, its section under the name's code-page form
// taking the name. A name the code page holds leaves the file as it was.
TEST_F(StoreFileTest, ASectionNameTheCodePageCannotHoldIsKeptWhole) {
    struct Case {
        UINT codePage;
        const char16_t* section;
        std::string before; // empty: no file
        std::string after;
        DWORD sections; // how many the file names
    } cases[] = {
        {1252, u"Drukarka Łódź", "", Utf16FileBytes(u"[Drukarka Łódź]\r\nk=1\r\n"), 1},
        {1252, u"Drukarka Kraków", "", "[Drukarka Krak\xF3w]\r\nk=1\r\n", 1},
        {1252, u"東京 [2F]", "", Utf16FileBytes(u"[東京 ,2F,]\r\nk=1\r\n"), 1},
        {932, u"東京", "", "[\x93\x8C\x8B\x9E]\r\nk=1\r\n", 1},
        {932, u"Drukarka Łódź", "", Utf16FileBytes(u"[Drukarka Łódź]\r\nk=1\r\n"), 1},
        {1252, u"Drukarka Łódź",
         "[Other]\r\nx=\xE9\r\n[Drukarka ?\xF3"
         "d?]\r\nk=0\r\nm=2\r\n",
         Utf16FileBytes(u"[Other]\r\nx=é\r\n[Drukarka Łódź]\r\nk=1\r\nm=2\r\n"), 2},
        {932, u"Łódź", " [ ??d? ]\r\nk=0\r\n[??d?x]\r\n",
         Utf16FileBytes(u" [ Łódź ]\r\nk=1\r\n[??d?x]\r\n"), 2},
    };
    const std::u16string path = u"C:\\Users\\User\\names.ini";
    const std::string host = root_ + "/c/Users/User/names.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        ASSERT_TRUE(qorv::env::SetCodePage(c.codePage));
        std::filesystem::remove(host);
        if (!c.before.empty())
            std::ofstream(host, std::ios::binary) << c.before;
        EXPECT_EQ(SetFileWriteString(c.section, u"k", u"1", path.c_str()), 1);
        std::ifstream in(host, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.after);
        // The whole section written under the name reaches the same one.
        EXPECT_EQ(SetFileWriteSection(c.section, u"k=2\0", path.c_str()), 1);
        WCHAR text[64] = {};
        EXPECT_EQ(SetFileReadString(c.section, u"k", u"", text, 64, path.c_str()), 1);
        EXPECT_EQ(std::u16string(text), u"2");
        const DWORD n = GetPrivateProfileSectionNamesW(text, 64, path.c_str());
        EXPECT_EQ(std::count(text, text + n, u'\0'), c.sections);
    }
    qorv::env::Reset();
}

TEST_F(StoreFileTest, ProtectedDataOpensOnlyForItsOwnerAndUnchanged) {
    const char secret[] = "Sesame-4711";
    DATA_BLOB in{sizeof(secret), reinterpret_cast<BYTE*>(const_cast<char*>(secret))};
    DATA_BLOB sealed{}, sealedAgain{};
    ASSERT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &sealed));
    ASSERT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &sealedAgain));
    const std::string bytes(reinterpret_cast<char*>(sealed.pbData), sealed.cbData);
    EXPECT_EQ(bytes.find("Sesame"), std::string::npos);
    EXPECT_NE(bytes, std::string(reinterpret_cast<char*>(sealedAgain.pbData), sealedAgain.cbData));

    DATA_BLOB clear{};
    ASSERT_TRUE(CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, 0, &clear));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(clear.pbData), clear.cbData),
              std::string(secret, sizeof(secret)));
    LocalFree(clear.pbData);

    // One changed byte, or another user, and the block does not open.
    sealed.pbData[sealed.cbData / 2] ^= 1;
    EXPECT_FALSE(CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, 0, &clear));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    const std::u16string owner = [] {
        WCHAR name[257] = {};
        DWORD size = 257;
        GetUserNameW(name, &size);
        return std::u16string(name);
    }();
    qorv::env::SetUser(u"someone-else", false);
    EXPECT_FALSE(CryptUnprotectData(&sealedAgain, nullptr, nullptr, nullptr, nullptr, 0, &clear));
    // Back to its owner it opens again; once the owner's secret is gone (a new one is made for
    // the next seal), no more.
    qorv::env::SetUser(owner, false);
    ASSERT_TRUE(CryptUnprotectData(&sealedAgain, nullptr, nullptr, nullptr, nullptr, 0, &clear));
    LocalFree(clear.pbData);
    std::error_code ec;
    ASSERT_GT(std::filesystem::remove_all(qorv::MachineRoot() + "/state/protect", ec), 0u);
    DATA_BLOB fresh{};
    ASSERT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &fresh));
    EXPECT_FALSE(CryptUnprotectData(&sealedAgain, nullptr, nullptr, nullptr, nullptr, 0, &clear));
    ASSERT_TRUE(CryptUnprotectData(&fresh, nullptr, nullptr, nullptr, nullptr, 0, &clear));
    LocalFree(clear.pbData);
    LocalFree(fresh.pbData);
    LocalFree(sealed.pbData);
    LocalFree(sealedAgain.pbData);
}

TEST_F(StoreFileTest, FolderFromPrinterData) {
    // Folders an administrator made, the shared one open to the users as its set-up leaves it.
    qorv::env::SetAdministrator(true);
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Windows\\Shared", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
    qorv::env::SetAdministrator(false);
    WCHAR user[MAX_PATH] = {};
    ASSERT_GT(PathGetUserDirForPrinter(user, MAX_PATH, printer_), 0);
    struct Case {
        std::u16string value;
        int result;
        std::u16string folder;
    };
    const Case cases[] = {
        {u"%systemroot%\\Shared", 1, u"C:\\Windows\\Shared\\_qorv"},
        {u"%SystemRoot%\\Absent", 0, u""},
        {u"%USERPROFILE%\\whatever\\follows", 1, user},
        {u"C:\\Data\\", 1, u"C:\\Data\\_qorv"},
        {u"C:\\Data\\..\\Windows", 0, u""},
        {u"\\\\server\\share", 0, u""},
        {u"\\\\?\\C:\\Data", 0, u""},
        {u"C:\\" + std::u16string(210, u'x'), 0, u""}, // 213 characters
        {u"", 0, u""},
    };
    for (const Case& c : cases) {
        setText(u"_QORVDirectoryClient", c.value);
        WCHAR dir[MAX_PATH] = {};
        EXPECT_EQ(PathGetDirFromPrinterData(printer_, u"_QORVDirectoryClient", dir, MAX_PATH),
                  c.result)
            << std::string(c.value.begin(), c.value.end());
        EXPECT_EQ(std::u16string(dir), c.folder);
    }
    // Too small a destination: found, but nothing copied.
    setText(u"_QORVDirectoryClient", u"C:\\Data");
    WCHAR small[8] = {};
    EXPECT_EQ(PathGetDirFromPrinterData(printer_, u"_QORVDirectoryClient", small, 8), 1);
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(PathGetDirFromPrinterData(printer_, u"NotThere", small, 8), 0);
}

TEST_F(StoreFileTest, CompanionApplications) {
    EXPECT_EQ(EnvIsCompanionAppInstalled(kCompanionJobBinding, nullptr), 0);
    HKEY key = nullptr;
    qorv::env::SetAdministrator(true); // the installer writes the machine's keys
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TOLVA\\Zelmora\\Preview", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD version = 0;
    RegSetValueExW(key, u"VERSION", 0, REG_DWORD, reinterpret_cast<BYTE*>(&version), 4);
    EXPECT_EQ(EnvIsCompanionAppInstalled(kCompanionPreview, nullptr), 0);
    version = 3;
    RegSetValueExW(key, u"VERSION", 0, REG_DWORD, reinterpret_cast<BYTE*>(&version), 4);
    EXPECT_EQ(EnvIsCompanionAppInstalled(kCompanionPreview, nullptr), 1);
    EXPECT_EQ(EnvIsCompanionAppInstalled(4, nullptr), 0);
    RegCloseKey(key);
}

} // namespace
