// File services: dispositions, sharing, read-only files, copies that keep the last-write
// time, searches, mappings and the old-style handles.
#include "qorv/machine.h"
#include "tests/support/paths.h"
#include "tests/support/test_world.h"

#include "win/windows.h"

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>

namespace {

// The files are made in a folder of their own: a plain user adds folders to the drive root, not
// files.
class FilesTest : public TestMachineRoot {
  protected:
    void SetUp() override {
        TestMachineRoot::SetUp();
        ASSERT_TRUE(CreateDirectoryW(u"C:\\work", nullptr));
    }
    static void Put(const char16_t* path, const std::string& bytes) {
        HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(
            WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        CloseHandle(h);
    }
    static std::string Get(const char16_t* path) {
        HANDLE h =
            CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return "<missing>";
        char buffer[256];
        DWORD read = 0;
        ReadFile(h, buffer, sizeof buffer, &read, nullptr);
        CloseHandle(h);
        return std::string(buffer, read);
    }
    static FILETIME WriteTime(const char16_t* path) {
        FILETIME t{};
        HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        GetFileTime(h, nullptr, nullptr, &t);
        CloseHandle(h);
        return t;
    }
};

TEST_F(FilesTest, DispositionsCreateOpenAndTruncate) {
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error; // last error after the call
        const char* content;
    };
    const Case cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    const char16_t* path = u"C:\\work\\d.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "disposition " << c.disposition << " exists " << c.exists);
        DeleteFileW(path);
        if (c.exists)
            Put(path, "old");
        HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD error = GetLastError();
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        EXPECT_EQ(error, c.error);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        EXPECT_EQ(Get(path), c.content);
    }
    EXPECT_EQ(CreateFileW(u"C:\\work\\no\\such\\dir\\f.txt", GENERIC_WRITE, 0, nullptr,
                          CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FilesTest, SharingModesAreHonouredWithinTheProcess) {
    Put(u"C:\\work\\s.txt", "data");
    HANDLE reader = CreateFileW(u"C:\\work\\s.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // A writer is refused, and its CREATE_ALWAYS does not truncate the file.
    EXPECT_EQ(CreateFileW(u"C:\\work\\S.TXT", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    HANDLE second = CreateFileW(u"C:\\work\\s.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileW(u"C:\\work\\s.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Asking only for times and attributes is not refused.
    HANDLE times = CreateFileW(u"C:\\work\\s.txt", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(times, INVALID_HANDLE_VALUE);
    CloseHandle(times);
    CloseHandle(second);
    CloseHandle(reader);
    EXPECT_EQ(Get(u"C:\\work\\s.txt"), "data");
    EXPECT_TRUE(DeleteFileW(u"C:\\work\\s.txt"));
}

// An open for reading of an existing file gives each refusal its own error: a holder that
// shares nothing, a folder (opened only with backup semantics), a missing file or folder; an
// open that succeeds after them leaves no error behind.
TEST_F(FilesTest, ReadingOpensAnswerEachRefusal) {
    Put(u"C:\\work\\held.txt", "held");
    Put(u"C:\\work\\free.txt", "free");
    ASSERT_TRUE(CreateDirectoryW(u"C:\\work\\Folder", nullptr));
    HANDLE holder =
        CreateFileW(u"C:\\work\\held.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    struct Case {
        const char16_t* path;
        DWORD flags;
        DWORD error; // ERROR_SUCCESS: opens
    };
    const Case cases[] = {
        {u"C:\\work\\HELD.TXT", 0, ERROR_SHARING_VIOLATION},
        {u"C:\\work\\folder", 0, ERROR_ACCESS_DENIED},
        {u"C:\\work\\folder", FILE_FLAG_BACKUP_SEMANTICS, ERROR_SUCCESS},
        {u"C:\\work\\none.txt", 0, ERROR_FILE_NOT_FOUND},
        {u"C:\\work\\none\\none.txt", 0, ERROR_PATH_NOT_FOUND},
        {u"C:\\work\\Free.txt", 0, ERROR_SUCCESS},
    };
    for (int round = 0; round < 2; ++round) // the second finds the names it mapped before
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "round " << round << " flags " << c.flags);
            SetLastError(ERROR_INVALID_FUNCTION);
            HANDLE h = CreateFileW(c.path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   c.flags, nullptr);
            EXPECT_EQ(GetLastError(), c.error);
            EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.error == ERROR_SUCCESS);
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
        }
    CloseHandle(holder);
    EXPECT_EQ(Get(u"C:\\work\\held.txt"), "held");
}

// An open for writing of an existing file, which keeps it as it is, gives each refusal its own
// error too: a holder that shares no writing, a read-only file, a folder, a missing file; one
// that opens writes from the file's start.
TEST_F(FilesTest, WritingOpensOfExistingFilesAnswerEachRefusal) {
    Put(u"C:\\work\\held.txt", "held");
    Put(u"C:\\work\\ro.txt", "read-only");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\work\\ro.txt", FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\work\\Folder", nullptr));
    HANDLE holder = CreateFileW(u"C:\\work\\held.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    struct Case {
        const char16_t* path;
        DWORD access, disposition, flags;
        DWORD error; // ERROR_SUCCESS or ERROR_ALREADY_EXISTS: opens
    };
    const Case cases[] = {
        {u"C:\\work\\HELD.TXT", GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_SHARING_VIOLATION},
        {u"C:\\work\\RO.txt", GENERIC_WRITE, OPEN_ALWAYS, 0, ERROR_ACCESS_DENIED},
        {u"C:\\work\\folder", GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
         ERROR_ACCESS_DENIED},
        {u"C:\\work\\none.txt", GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_FILE_NOT_FOUND},
        {u"C:\\work\\Free.txt", GENERIC_WRITE, OPEN_ALWAYS, 0, ERROR_ALREADY_EXISTS},
        {u"C:\\work\\free.TXT", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_SUCCESS},
    };
    for (int round = 0; round < 2; ++round) { // the second finds the names it mapped before
        Put(u"C:\\work\\free.txt", "free");
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "round " << round << " access " << c.access
                                            << " disposition " << c.disposition);
            SetLastError(ERROR_INVALID_FUNCTION);
            HANDLE h = CreateFileW(c.path, c.access, FILE_SHARE_READ, nullptr, c.disposition,
                                   c.flags, nullptr);
            EXPECT_EQ(GetLastError(), c.error);
            const bool opens = c.error == ERROR_SUCCESS || c.error == ERROR_ALREADY_EXISTS;
            EXPECT_EQ(h != INVALID_HANDLE_VALUE, opens);
            if (h == INVALID_HANDLE_VALUE)
                continue;
            DWORD written = 0;
            EXPECT_TRUE(WriteFile(h, "F", 1, &written, nullptr));
            CloseHandle(h);
        }
        EXPECT_EQ(Get(u"C:\\work\\free.txt"), "Free");
    }
    CloseHandle(holder);
    EXPECT_EQ(Get(u"C:\\work\\held.txt"), "held");
    EXPECT_EQ(Get(u"C:\\work\\ro.txt"), "read-only");
    EXPECT_EQ(Get(u"C:\\work\\none.txt"), "<missing>");
}

TEST_F(FilesTest, ReadOnlyFilesRefuseWritesAndDeletion) {
    Put(u"C:\\work\\ro.txt", "keep");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\work\\ro.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(u"C:\\work\\ro.txt"), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(
        CreateFileW(u"C:\\work\\ro.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeleteFileW(u"C:\\work\\ro.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(SetFileAttributesW(u"C:\\work\\ro.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(u"C:\\work\\ro.txt"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileW(u"C:\\work\\ro.txt"));
}

// The attribute question by name and the information of an open handle agree with the file:
// attributes, last-write time and size, for files, read-only files, folders and a file another
// handle holds without sharing (a question asks for no data access); each refusal has its error.
TEST_F(FilesTest, AttributeQuestionsAnswerTimesAndSizes) {
    Put(u"C:\\work\\a.bin", "seven b");
    Put(u"C:\\work\\ro.bin", "ro");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\work\\ro.bin", FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\work\\Dir", nullptr));
    HANDLE h =
        CreateFileW(u"C:\\work\\a.bin", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const FILETIME set{0x12345600u, 0x01D00000u};
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &set));
    struct Case {
        const char16_t* path;
        DWORD attributes;
        DWORD size;
        bool setTime;
    };
    const Case cases[] = {
        {u"C:\\work\\A.BIN", FILE_ATTRIBUTE_NORMAL, 7, true}, // held by `h`, sharing nothing
        {u"C:\\work\\ro.bin", FILE_ATTRIBUTE_READONLY, 2, false},
        {u"C:\\work\\dir", FILE_ATTRIBUTE_DIRECTORY, 0, false},
    };
    for (int round = 0; round < 2; ++round) // the second finds the names mapped before
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "round " << round << " attributes " << c.attributes);
            WIN32_FILE_ATTRIBUTE_DATA data;
            std::memset(&data, 0xEE, sizeof data);
            ASSERT_TRUE(GetFileAttributesExW(c.path, GetFileExInfoStandard, &data));
            EXPECT_EQ(data.dwFileAttributes, c.attributes);
            EXPECT_EQ(data.dwFileAttributes, GetFileAttributesW(c.path));
            EXPECT_EQ(data.nFileSizeHigh, 0u);
            EXPECT_EQ(data.nFileSizeLow, c.size);
            if (c.setTime) {
                EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, set.dwHighDateTime);
                EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, set.dwLowDateTime);
            }
            HANDLE open = CreateFileW(c.path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            ASSERT_NE(open, INVALID_HANDLE_VALUE);
            BY_HANDLE_FILE_INFORMATION info;
            std::memset(&info, 0xEE, sizeof info);
            ASSERT_TRUE(GetFileInformationByHandle(open, &info));
            CloseHandle(open);
            EXPECT_EQ(info.dwFileAttributes, c.attributes);
            EXPECT_EQ(info.nFileSizeHigh, 0u);
            EXPECT_EQ(info.nFileSizeLow, c.size);
            EXPECT_EQ(info.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwHighDateTime);
            EXPECT_EQ(info.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwLowDateTime);
            EXPECT_EQ(info.nNumberOfLinks, 1u);
        }
    CloseHandle(h);

    struct Refusal {
        const char16_t* path;
        GET_FILEEX_INFO_LEVELS level;
        DWORD error;
    };
    const Refusal refusals[] = {
        {u"C:\\work\\none.bin", GetFileExInfoStandard, ERROR_FILE_NOT_FOUND},
        {u"C:\\work\\none\\a.bin", GetFileExInfoStandard, ERROR_PATH_NOT_FOUND},
        {u"C:\\work\\a.bin", GetFileExMaxInfoLevel, ERROR_INVALID_PARAMETER},
    };
    for (const Refusal& r : refusals) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        SetLastError(0);
        EXPECT_FALSE(GetFileAttributesExW(r.path, r.level, &data));
        EXPECT_EQ(GetLastError(), r.error);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    EXPECT_FALSE(GetFileInformationByHandle(INVALID_HANDLE_VALUE, &info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FilesTest, CopyKeepsTheSourceWriteTimeAndReplacesOnlyWhenAllowed) {
    Put(u"C:\\work\\src.bin", "new content");
    HANDLE h =
        CreateFileW(u"C:\\work\\src.bin", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const FILETIME old{0x12345600u, 0x01D00000u}; // a time well in the past, 100 ns units
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
    CloseHandle(h);

    ASSERT_TRUE(CopyFileW(u"C:\\work\\src.bin", u"C:\\work\\dst.bin", TRUE));
    EXPECT_EQ(Get(u"C:\\work\\dst.bin"), "new content");
    FILETIME copied = WriteTime(u"C:\\work\\dst.bin");
    EXPECT_EQ(copied.dwHighDateTime, old.dwHighDateTime);
    EXPECT_EQ(copied.dwLowDateTime, old.dwLowDateTime);

    Put(u"C:\\work\\dst.bin", "target");
    EXPECT_FALSE(CopyFileW(u"C:\\work\\src.bin", u"C:\\work\\dst.bin", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(Get(u"C:\\work\\dst.bin"), "target");
    EXPECT_FALSE(CopyFileW(u"C:\\work\\missing.bin", u"C:\\work\\dst.bin", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Get(u"C:\\work\\dst.bin"), "target");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\work\\dst.bin", FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(CopyFileW(u"C:\\work\\src.bin", u"C:\\work\\dst.bin", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(SetFileAttributesW(u"C:\\work\\dst.bin", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(CopyFileW(u"C:\\work\\SRC.BIN", u"C:\\work\\dst.bin", FALSE));
    EXPECT_EQ(Get(u"C:\\work\\dst.bin"), "new content");

    // Nothing but the two files is left in the folder: no temporary copies.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(u"C:\\work\\*.*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    int files = 0;
    do
        files += !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    while (FindNextFileW(find, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    FindClose(find);
    EXPECT_EQ(files, 2);
}

TEST_F(FilesTest, SearchesMatchWildcardsWithoutRegardToCase) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\f", nullptr));
    for (const char16_t* name :
         {u"C:\\f\\A.rst", u"C:\\f\\b.RST", u"C:\\f\\c.rsd", u"C:\\f\\noext"})
        Put(name, "x");
    struct Case {
        const char16_t* pattern;
        int count;
    };
    const Case cases[] = {{u"C:\\f\\*.rst", 2}, {u"C:\\F\\?.RS?", 3}, {u"C:\\f\\*.*", 6},
                          {u"C:\\f\\*", 6},     {u"C:\\f\\noext", 1}, {u"c:\\f\\NOEXT.*", 1},
                          {u"C:\\f", 1},        {u"C:\\f\\*.txt", 0}};
    for (const Case& c : cases) {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW(c.pattern, &data);
        int count = 0;
        if (find != INVALID_HANDLE_VALUE) {
            do
                ++count;
            while (FindNextFileW(find, &data));
            FindClose(find);
        } else {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        }
        EXPECT_EQ(count, c.count) << std::string(c.pattern,
                                                 c.pattern + std::u16string(c.pattern).size());
    }
}

// A name is found whatever its case, also once the file it was found as has gone and one of
// another case took its place (the host names found are remembered between calls).
TEST_F(FilesTest, NamesAreFoundWithoutRegardToCaseAfterTheFileChanges) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Case", nullptr));
    Put(u"C:\\Case\\Name.txt", "one");
    EXPECT_EQ(Get(u"C:\\CASE\\name.TXT"), "one");
    EXPECT_EQ(Get(u"c:\\case\\NAME.txt"), "one");
    ASSERT_EQ(::unlink((root + "/c/Case/Name.txt").c_str()), 0);
    EXPECT_EQ(Get(u"C:\\CASE\\name.TXT"), "<missing>");
    std::ofstream(root + "/c/Case/NAME.TXT", std::ios::binary) << "two";
    EXPECT_EQ(Get(u"C:\\CASE\\name.TXT"), "two");
    ASSERT_EQ(::rename((root + "/c/Case").c_str(), (root + "/c/case").c_str()), 0);
    EXPECT_EQ(Get(u"C:\\CASE\\name.TXT"), "two");
    EXPECT_EQ(Get(u"C:\\Case\\Name.txt"), "two");
}

// A name missing from a folder is found once another process makes it under another case: in a
// folder unchanged for an hour (its listing is remembered) and in one just changed, also when
// the change leaves the folder's time as it was (a coarse clock's tick), which only a folder
// changed well before it was listed can rule out. The folder just changed has its time set a
// minute ahead, so that it is still just changed at the lookups however slowly they come.
TEST_F(FilesTest, MissingNamesAreFoundOnceAnotherProcessMakesThem) {
    struct Case {
        const char16_t* folder;
        const char* host;
        bool settled;
    };
    for (const Case& c : {Case{u"C:\\Old", "/c/Old", true}, Case{u"C:\\New", "/c/New", false}}) {
        SCOPED_TRACE(c.host);
        ASSERT_TRUE(CreateDirectoryW(c.folder, nullptr));
        const std::string dir = root + c.host;
        struct stat st {};
        ASSERT_EQ(::stat(dir.c_str(), &st), 0);
        timespec times[2] = {st.st_atim, st.st_mtim};
        const time_t shift = c.settled ? -3600 : 60;
        times[0].tv_sec += shift;
        times[1].tv_sec += shift;
        ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
        const std::u16string path = std::u16string(c.folder) + u"\\late.txt";
        EXPECT_EQ(Get(path.c_str()), "<missing>");
        EXPECT_EQ(Get(path.c_str()), "<missing>");
        std::ofstream(dir + "/LATE.TXT", std::ios::binary) << "late";
        if (!c.settled) {
            ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
        }
        EXPECT_EQ(Get(path.c_str()), "late");
    }
}

TEST_F(FilesTest, MappedViewsSeeAndChangeTheFile) {
    Put(u"C:\\work\\m.bin", "abcdef");
    HANDLE file = CreateFileW(u"C:\\work\\m.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::memcmp(view, "abcdef", 6), 0);
    view[0] = 'X';
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 100, 0), nullptr); // unaligned offset
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_FALSE(UnmapViewOfFile(view));
    CloseHandle(mapping);
    CloseHandle(file);
    EXPECT_EQ(Get(u"C:\\work\\m.bin"), "Xbcdef");
}

TEST_F(FilesTest, OldStyleHandlesReadAndSeek) {
    Put(u"C:\\work\\bmp.bin", std::string(14, 'h') + std::string("\x28\0\0\0tail", 8));
    HFILE f = _lopen("C:\\work\\BMP.BIN", OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_llseek(f, 14, FILE_BEGIN), 14);
    unsigned char size[4];
    EXPECT_EQ(_lread(f, size, 4), 4u);
    EXPECT_EQ(size[0], 40);
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(_lclose(f), HFILE_ERROR);
    EXPECT_EQ(_lopen("C:\\work\\missing.bmp", OF_READ), HFILE_ERROR);
}

} // namespace

namespace {

// Modules are linked into the root from the build; what lies behind the link is outside the
// root, so Windows calls may read it but never change it. A link out of the root to anything
// else is not followed at all.
TEST_F(FilesTest, LinkedModulesCanBeReadButNotChanged) {
    const std::string outside = TestBinDir() + "/testmod.so";
    struct stat built {};
    ASSERT_EQ(::stat(outside.c_str(), &built), 0);
    ASSERT_TRUE(CreateDirectoryW(u"C:\\drv", nullptr));
    ASSERT_EQ(::symlink(outside.c_str(), HostPath(u"C:\\drv\\mod.dll").c_str()), 0);
    const char16_t* mod = u"C:\\drv\\MOD.DLL";

    EXPECT_EQ(Get(mod).substr(0, 4), "\x7f"
                                     "ELF");
    // Asked by name, the link reports itself as a reparse point with the module's size.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(mod, GetFileExInfoStandard, &data));
    EXPECT_EQ(data.dwFileAttributes, GetFileAttributesW(mod));
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(data.nFileSizeLow, static_cast<DWORD>(built.st_size));
    const std::string other = root + ".module";
    std::ofstream(other, std::ios::binary) << "built module";
    ASSERT_EQ(::symlink(other.c_str(), HostPath(u"C:\\drv\\other.dll").c_str()), 0);
    EXPECT_EQ(Get(u"C:\\drv\\other.dll"), "<missing>");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(GetFileAttributesExW(u"C:\\drv\\other.dll", GetFileExInfoStandard, &data));
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_NE(data.nFileSizeLow, 12u); // the link's own, not the file's behind it
    ::unlink(other.c_str());
    struct Open {
        DWORD access;
        DWORD disposition;
    };
    const Open opens[] = {{GENERIC_WRITE, OPEN_EXISTING},
                          {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS},
                          {GENERIC_WRITE, CREATE_ALWAYS},
                          {GENERIC_WRITE, TRUNCATE_EXISTING}};
    for (const Open& o : opens) {
        SetLastError(0);
        EXPECT_EQ(CreateFileW(mod, o.access, 0, nullptr, o.disposition, 0, nullptr),
                  INVALID_HANDLE_VALUE)
            << o.disposition;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_TRUE(SetFileAttributesW(mod, FILE_ATTRIBUTE_NORMAL)); // nothing to change
    EXPECT_FALSE(SetFileAttributesW(mod, FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // A copy over the module replaces the link; deleting removes only the link.
    Put(u"C:\\drv\\new.dll", "new module");
    ASSERT_TRUE(CopyFileW(u"C:\\drv\\new.dll", mod, FALSE));
    EXPECT_EQ(Get(mod), "new module");
    EXPECT_TRUE(DeleteFileW(mod));

    struct stat st {};
    ASSERT_EQ(::stat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode, built.st_mode);
    EXPECT_EQ(st.st_size, built.st_size);
    EXPECT_EQ(st.st_mtim.tv_sec, built.st_mtim.tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, built.st_mtim.tv_nsec);
}

} // namespace

// Names Windows does not allow are refused as names, whatever the caller's rights: its reserved
// device names (with or without an extension, in any folder) and the characters a name may not
// hold. Names that only start like a device name are ordinary.
TEST_F(FilesTest, ReservedAndMalformedNamesAreNotValidNames) {
    AsAdministrator admin;
    for (const char16_t* name :
         {u"C:\\NUL", u"C:\\con", u"C:\\nul.txt", u"C:\\Aux.log.bak", u"C:\\COM1", u"C:\\lpt9.prn",
          u"C:\\Windows\\PRN", u"C:\\a<b", u"C:\\a|b", u"C:\\a?b"}) {
        SCOPED_TRACE(qorv::MachineUtf8(name));
        SetLastError(0);
        EXPECT_FALSE(CreateDirectoryW(name, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
        SetLastError(0);
        EXPECT_EQ(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    }
    for (const char16_t* name : {u"C:\\COM10", u"C:\\nullable", u"C:\\LPT", u"C:\\console.txt"}) {
        SCOPED_TRACE(qorv::MachineUtf8(name));
        EXPECT_TRUE(CreateDirectoryW(name, nullptr)) << GetLastError();
    }
}
