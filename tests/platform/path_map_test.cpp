// Windows paths map into the machine root: drive letters and names matched without regard to
// case, relative paths against the current directory, and nothing can leave the root.
#include "tests/support/test_world.h"

#include "win/windows.h"

#include "qorv/machine.h"

#include <filesystem>
#include <fstream>

namespace {

class PathMapTest : public TestMachineRoot {};

struct MapCase {
    const char16_t* windowsPath;
    const char* hostSuffix; // below the root; nullptr: refused
};

TEST_F(PathMapTest, MapsIntoTheRootOrRefuses) {
    const MapCase cases[] = {
        {u"C:\\Windows\\System32\\x.dll", "/c/Windows/System32/x.dll"},
        {u"c:/windows/system32/X.DLL", "/c/Windows/System32/X.DLL"}, // existing folders by case
        {u"D:\\data\\a.txt", "/d/data/a.txt"},
        {u"C:\\a\\.\\b\\..\\c", "/c/a/c"},
        {u"C:\\a\\b.. \\c.", "/c/a/b/c"}, // trailing dots and blanks are dropped
        {u"\\Windows\\Temp", "/c/Windows/Temp"},
        {u"relative.ini", "/c/relative.ini"}, // current directory C:\ .
        {u"\\\\server\\share\\f.ini", "/unc/server/share/f.ini"},
        {u"\\\\?\\C:\\Windows", "/c/Windows"},
        {u"\\\\?\\UNC\\server\\share\\x", "/unc/server/share/x"},
        // ".." at the root of a drive or share stays at that root
        {u"C:\\..\\outside", "/c/outside"},
        {u"C:\\a\\..\\..\\outside", "/c/outside"},
        {u"..\\outside", "/c/outside"},
        {u"\\\\server\\share\\..\\..\\x", "/unc/server/share/x"},
        {u"\\\\server", nullptr},
        {u"\\\\.\\PhysicalDrive0", nullptr},
        {u"C:\\a<b", nullptr},
        {u"C:\\a\\b:stream", nullptr},
        {u"1:\\x", nullptr},
        {u"/etc/passwd", "/c/etc/passwd"}, // a host path is one more path on the current drive
        {u"C:\\Windows\\..\\..\\..\\etc\\passwd", "/c/etc/passwd"},
        {u"C:..\\x", "/c/x"},
        {u"\\\\server\\..\\x", nullptr},
        {u"\\\\?\\C:\\..\\x", nullptr},
        {u"\\\\?\\UNC\\server\\..\\x", nullptr},
        {u"\\\\..\\share\\x", nullptr},
        {u"C:\\a\\ ..\\..\\..", nullptr}, // " .." is no name, not a way up
        {u"", nullptr},
    };
    for (const MapCase& c : cases) {
        std::string host = qorv::MachineHostPath(c.windowsPath);
        std::u16string shown = c.windowsPath;
        SCOPED_TRACE(std::string(shown.begin(), shown.end()));
        if (!c.hostSuffix) {
            EXPECT_EQ(host, "");
        } else {
            EXPECT_EQ(host, root + c.hostSuffix);
        }
    }
}

TEST_F(PathMapTest, FindsExistingEntriesWhateverTheirCase) {
    std::filesystem::create_directories(root + "/c/Data/SubDir");
    std::ofstream(root + "/c/Data/SubDir/MixedCase.Ini") << "x";
    EXPECT_EQ(qorv::MachineHostPath(u"C:\\DATA\\subdir\\mixedcase.INI"),
              root + "/c/Data/SubDir/MixedCase.Ini");
    // A file that does not exist keeps the case it was asked with below the existing part.
    EXPECT_EQ(qorv::MachineHostPath(u"c:\\data\\New\\File.txt"), root + "/c/Data/New/File.txt");

    DWORD attributes = GetFileAttributesW(u"C:\\DATA\\SUBDIR\\MIXEDCASE.INI");
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A path asked again maps as its folder is now: one renamed to another case, one removed, and
// the same text under another root.
TEST_F(PathMapTest, PathsAskedAgainFollowTheirFolder) {
    const std::u16string missing = u"C:\\Dir\\missing.txt";
    const std::u16string kept = u"C:\\Dir\\kept.txt";
    std::filesystem::create_directories(root + "/c/Dir");
    std::ofstream(root + "/c/Dir/Kept.TXT") << "x";
    EXPECT_EQ(qorv::MachineHostPath(missing), root + "/c/Dir/missing.txt");
    EXPECT_EQ(qorv::MachineHostPath(kept), root + "/c/Dir/Kept.TXT");

    std::filesystem::rename(root + "/c/Dir", root + "/c/DIR");
    EXPECT_EQ(qorv::MachineHostPath(missing), root + "/c/DIR/missing.txt");
    EXPECT_EQ(qorv::MachineHostPath(kept), root + "/c/DIR/Kept.TXT");

    std::filesystem::remove_all(root + "/c/DIR");
    EXPECT_EQ(qorv::MachineHostPath(missing), root + "/c/Dir/missing.txt");
    EXPECT_EQ(qorv::MachineHostPath(kept), root + "/c/Dir/kept.txt");

    std::string error;
    const std::string other = qorv::MachineMakeTempRoot(&error);
    ASSERT_FALSE(other.empty()) << error;
    ASSERT_TRUE(qorv::MachineUseRoot(other, &error)) << error;
    std::filesystem::create_directories(other + "/c/dir");
    const std::string mapped = qorv::MachineHostPath(missing);
    ASSERT_TRUE(qorv::MachineUseRoot(root, &error)) << error;
    std::filesystem::remove_all(other);
    EXPECT_EQ(mapped, other + "/c/dir/missing.txt");
}

TEST_F(PathMapTest, RelativePathsFollowTheCurrentDirectory) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\work", nullptr));
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Work"));
    WCHAR current[MAX_PATH];
    ASSERT_EQ(GetCurrentDirectoryW(MAX_PATH, current), 7u);
    EXPECT_EQ(std::u16string(current), u"C:\\Work");
    EXPECT_EQ(qorv::MachineHostPath(u"a\\b.txt"), root + "/c/work/a/b.txt");
    EXPECT_EQ(qorv::MachineHostPath(u"..\\x.txt"), root + "/c/x.txt");
    EXPECT_EQ(qorv::MachineHostPath(u"..\\..\\x.txt"), root + "/c/x.txt");
    EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\missing"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(PathMapTest, FolderQueriesUseTheTwoCallSizes) {
    struct Query {
        UINT (*get)(LPWSTR, UINT);
        const char16_t* expected;
    };
    const Query queries[] = {
        {GetSystemDirectoryW, u"C:\\Windows\\system32"},
        {GetWindowsDirectoryW, u"C:\\Windows"},
    };
    for (const Query& q : queries) {
        std::u16string expected = q.expected;
        WCHAR small[4];
        EXPECT_EQ(q.get(small, 4), expected.size() + 1); // size needed, with the terminator
        WCHAR buffer[MAX_PATH];
        EXPECT_EQ(q.get(buffer, MAX_PATH), expected.size());
        EXPECT_EQ(std::u16string(buffer), expected);
    }
    WCHAR temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    EXPECT_EQ(std::u16string(temp), u"C:\\Users\\User\\AppData\\Local\\Temp\\");
    EXPECT_NE(GetFileAttributesW(temp), INVALID_FILE_ATTRIBUTES); // the user's profile has it
}

} // namespace
