/*
 * Checks how paths of settings files are recognised, rewritten, expanded and confined to permitted
 * folders, and how files are copied, compared and deleted. The PathNames tests need only strings,
 * while the StorageTest ones use the fixture's printer, folders and shares. The expanding and
 * confining functions work in place on the caller's buffer, so a fresh copy of the path goes in
 * before each call. PathConfine is given its folders outright; PathConfineRead and
 * PathConfineWrite take them from the context's printer.
 */
#include "common/base/printer_data.h"
#include "common/storage/paths.h"
#include "common/base/wide_path.h"

#include "tests/support/storage_fixture.h"

// The rows accept a name with something before the dot and an extension of one to three
// characters: "n.r" passes, ".rst" and "name.rsta" do not. In "C:\x.y\" the dot belongs to a
// folder, so it does not count.
TEST(PathNames, SettingsFileNames) {
    struct Case {
        const WCHAR* path;
        int expected;
    } cases[] = {
        {u"a.rst", 1},     {u"C:\\x\\a.rst", 1}, {u".rst", 0},      {u"name", 0},
        {u"name.rsta", 0}, {u"n.r", 1},          {u"C:\\x.y\\", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathIsSettingsFileName(c.path), c.expected) << std::u16string(c.path).size();
}

// A drive path needs just one character before a colon, so "1:\x" is one. A full drive path also
// needs a letter there and a backslash after the colon, which rules out "1:\x" and "C:x". Absolute
// adds UNC paths to the full ones.
TEST(PathNames, DrivePaths) {
    struct Case {
        const WCHAR* path;
        bool drive;   // begins with a drive
        bool full;    // a full drive path
        int absolute; // a full drive path or a UNC path
    } cases[] = {
        {u"C:\\x\\a.rst", true, true, 1}, {u"z:\\", true, true, 1},      {u"C:x", true, false, 0},
        {u"C:", true, false, 0},          {u"1:\\x", true, false, 0},    {u":\\x", false, false, 0},
        {u"\\\\srv\\x", false, false, 1}, {u"x\\C:\\", false, false, 0}, {u"", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path, c.path + lstrlenW(c.path)));
        EXPECT_EQ(WideIsDrivePath(c.path), c.drive);
        EXPECT_EQ(WideIsFullDrivePath(c.path), c.full);
        EXPECT_EQ(PathIsAbsolute(c.path), c.absolute);
    }
    EXPECT_FALSE(WideIsDrivePath(nullptr));
    EXPECT_FALSE(WideIsFullDrivePath(nullptr));
}

TEST(PathNames, ExtensionReplacement) {
    WCHAR out[MAX_PATH];
    ASSERT_EQ(PathSetExtDefault(out, u"C:\\d\\Mine.rst", MAX_PATH), 1);
    EXPECT_EQ(std::u16string(out), u"C:\\d\\Mine.rsd");
    // Only the last extension is replaced: "x.y.rst" keeps its ".y".
    ASSERT_EQ(PathSetExtQuality(out, u"x.y.rst", MAX_PATH), 1);
    EXPECT_EQ(std::u16string(out), u"x.y.rsq");
    EXPECT_EQ(PathSetExt(out, u"", u"rsr", MAX_PATH), 0);
    // "long.rsr" is eight characters, nine with the terminator, so a capacity of 8 is one short.
    EXPECT_EQ(PathSetExt(out, u"long.rst", u"rsr", 8), 0); // does not fit
}

TEST(PathNames, Confinement) {
    // One folder is given with a closing backslash and two without; both forms must work. The
    // match ends at a whole folder name, so "C:\_qorvx\a.rst" is refused although its text begins
    // with "C:\_qorv".
    const WCHAR* folders[] = {u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\", u"C:\\_qorv",
                              u"\\\\srv\\print\\_qorv"};
    struct Case {
        const WCHAR* path;
        const WCHAR* expected; // null: refused
    } cases[] = {
        {u"C:\\_qorv\\a.rst", u"C:\\_qorv\\a.rst"},
        {u"c:\\_QORV\\.\\sub\\\\a.rst", u"c:\\_QORV\\sub\\a.rst"},
        {u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\d.rsd",
         u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\d.rsd"},
        {u"C:\\_qorv\\..\\Windows\\win.ini", nullptr},
        {u"C:\\_qorvx\\a.rst", nullptr},
        {u"D:\\_qorv\\a.rst", nullptr},
        {u"\\\\server\\share\\a.rst", nullptr},
        {u"\\\\srv\\print\\_qorv\\\\a.rst", u"\\\\srv\\print\\_qorv\\a.rst"}, // a UNC folder
        {u"\\\\srv\\print\\_qorv\\..\\..\\a.rst", nullptr},
        {u"\\\\srv\\print\\_qorvx\\a.rst", nullptr},
        {u"\\\\?\\C:\\_qorv\\a.rst", nullptr},
        {u"\\\\.\\PhysicalDrive0", nullptr},
        {u"C:\\_qorv\\a.rst:stream", nullptr},
    };
    // Case is ignored in the match but kept in the result: "c:\_QORV\.\sub\\a.rst" becomes
    // "c:\_QORV\sub\a.rst", with the "." and the doubled backslash dropped. A ".." that leaves the
    // folder, the "\\?\" and "\\.\" device forms and a second colon, which names a stream, are
    // refused.
    for (const Case& c : cases) {
        WCHAR path[MAX_PATH] = {};
        lstrcpyW(path, c.path);
        const BOOL ok = PathConfine(path, MAX_PATH, folders, 3);
        SCOPED_TRACE(std::string(c.path, c.path + lstrlenW(c.path)));
        if (c.expected) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(std::u16string(path), c.expected);
        } else {
            EXPECT_FALSE(ok);
        }
    }
}

TEST_F(StorageTest, ParentOfSystemFolder) {
    WCHAR sys[MAX_PATH] = {};
    GetSystemDirectoryW(sys, MAX_PATH); // C:\Windows\System32
    WCHAR out[MAX_PATH] = {};
    // Each "..\" climbs one level from the system folder: one gives C:\Windows, two give the drive
    // root.
    PathMakeParentOfSystemFile(out, MAX_PATH, u"..\\a.rsd");
    EXPECT_EQ(std::u16string(out), u"C:\\Windows\\a.rsd");
    PathMakeParentOfSystemFile(out, MAX_PATH, u"..\\..\\a.rsd");
    EXPECT_EQ(std::u16string(out), u"C:\\a.rsd");
    // A third step would climb above the root. The result is then an empty string, not the earlier
    // path still lying in out.
    PathMakeParentOfSystemFile(out, MAX_PATH, u"..\\..\\..\\a.rsd");
    EXPECT_EQ(std::u16string(out), u"");
}

TEST_F(StorageTest, StoredReferences) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    // In these references "%windir%" stands for the driver folder and "%SYSDIR%" for the shared
    // data folder, not for the Windows folders their names suggest. Both expansions end in a
    // backslash, as the file name follows the mark directly.
    const std::u16string driver = std::u16string(qorv::MachineDriverFolder()) + u"\\";
    WCHAR sys[MAX_PATH] = {};
    GetSystemDirectoryW(sys, MAX_PATH);
    const std::u16string shared = std::u16string(sys, 3) + u"_qorv\\";
    struct Case {
        std::u16string reference;
        std::u16string stored;   // PathExpandStored, mode 1
        std::u16string accepted; // PathExpandFileRef; empty: refused
    } cases[] = {
        {u"%windir%a.rsd", driver + u"a.rsd", driver + u"a.rsd"},
        {u"%SYSDIR%b.rsd", shared + u"b.rsd", shared + u"b.rsd"},
        {u".\\c.rsd", driver + u"c.rsd", driver + u"c.rsd"},
        {u"d.rsd", driver + u"d.rsd", driver + u"d.rsd"},
        // Read from any canonical local path, outside the driver's folders too.
        {u"..\\e.rsd", u"C:\\Windows\\e.rsd", u"C:\\Windows\\e.rsd"},
        {u"E:\\elsewhere\\f.rst", u"E:\\elsewhere\\f.rst", u"E:\\elsewhere\\f.rst"},
        {u"C:\\Vendor\\defaults\\\\b.rsd", u"C:\\Vendor\\defaults\\\\b.rsd",
         u"C:\\Vendor\\defaults\\b.rsd"},
        {u"%windir%..\\..\\x.rsd", driver + u"..\\..\\x.rsd", u""},
        {u"C:\\Vendor\\..\\b.rsd", u"C:\\Vendor\\..\\b.rsd", u""},
    };
    // The two functions part on the last rows. PathExpandStored only substitutes and leaves "..\"
    // and "\\" inside a path as they are; PathExpandFileRef also brings the path to its plain form
    // and refuses one that still holds "..". A leading "..\" is accepted by both, since it is
    // resolved against the system folder: "..\e.rsd" gives "C:\Windows\e.rsd".
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reference.begin(), c.reference.end()));
        WCHAR path[MAX_PATH] = {};
        std::copy(c.reference.begin(), c.reference.end(), path);
        ASSERT_EQ(PathExpandStored(path, MAX_PATH, 1, ctx), 1);
        EXPECT_EQ(std::u16string(path), c.stored);
        // std::copy brings no terminator, so the whole buffer is zeroed first; otherwise the tail
        // of the longer expanded path would follow the reference.
        std::fill(std::begin(path), std::end(path), 0);
        std::copy(c.reference.begin(), c.reference.end(), path);
        EXPECT_EQ(PathExpandFileRef(path, MAX_PATH, ctx), c.accepted.empty() ? 0 : 1);
        EXPECT_EQ(std::u16string(path), c.accepted);
    }
    WCHAR tooLong[300] = {};
    // 260 characters fill MAX_PATH before the terminator is counted and before a folder is put in
    // front, so the reference cannot be expanded.
    std::fill(tooLong, tooLong + 260, u'a');
    EXPECT_EQ(PathExpandStored(tooLong, 300, 1, ctx), 0);
}

TEST_F(StorageTest, ReadAnywhereLocalWriteOnlyInThePrintersFolders) {
    SettingsContext* ctx = Context();
    ASSERT_NE(ctx, nullptr);
    const std::u16string driver = std::u16string(qorv::MachineDriverFolder()) + u"\\";
    struct Case {
        std::u16string path;
        int read, write;
    } cases[] = {
        {u"C:\\_qorv\\a.rst", 1, 1},              // the shared data folder
        {driver + u"d.rsd", 1, 1},                // the driver folder
        {u"C:\\Windows\\a.rsd", 1, 0},            // another local folder: read only
        {u"E:\\x\\b.rst", 1, 0},                  // another drive: read only
        {u"C:\\_qorv\\..\\Windows\\a.rsd", 0, 0}, // an escape
        {u"\\\\server\\share\\a.rst", 0, 0},      // a share, the printer being local
        {u"\\\\?\\C:\\_qorv\\a.rst", 0, 0},       // a device form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qorv::MachineUtf8(c.path));
        // Both directions are tried on each path: the rows let every writable path be read too,
        // but not the reverse.
        for (int write : {0, 1}) {
            WCHAR path[MAX_PATH] = {};
            std::copy(c.path.begin(), c.path.end(), path);
            const int got = write ? PathConfineWrite(path, MAX_PATH, ctx)
                                  : PathConfineRead(path, MAX_PATH, ctx);
            EXPECT_EQ(got, write ? c.write : c.read) << (write ? "write" : "read");
            // The accepted rows are already in plain form and come back unchanged. A refused path
            // is emptied, so a caller that overlooks the 0 has no path left to open.
            EXPECT_EQ(std::u16string(path), got ? c.path : u"");
        }
    }
}

TEST_F(StorageTest, ClientFolderOfAConnection) {
    const std::u16string printer = u"\\\\srv\\Shared";
    AddPrinter(printer);
    HANDLE conn = nullptr;
    ASSERT_TRUE(PrinterOpen(printer.c_str(), &conn, nullptr));
    CreateDirectoryW(u"C:\\client", nullptr);
    // Only these two shares are made, through their host folders; "\\srv\print\missing" and
    // "C:\nowhere" stay absent on purpose.
    for (const char16_t* share : {u"\\\\srv\\print\\drv", u"\\\\other\\share"})
        std::filesystem::create_directories(qorv::MachineHostPath(share));
    // This folder exists and is shorter than MAX_PATH, so its length alone can be the reason for
    // passing it over.
    const std::u16string longFolder = u"C:\\" + std::u16string(210, u'c'); // 213 characters
    ASSERT_TRUE(CreateDirectoryW(longFolder.c_str(), nullptr));
    WCHAR user[MAX_PATH] = {};
    ASSERT_GT(PathGetUserDirForPrinter(user, MAX_PATH, conn), 0);
    struct Case {
        // The value put under _QORVDirectoryClient and the shared folder that follows from it. A
        // usable folder gets "\_qorv" appended; one that is passed over gives "C:\_qorv". The
        // per-user folder is taken as it is.
        std::u16string stored;
        std::u16string shared;
    } cases[] = {
        // The per-user folder stands for the whole value, without an existence test.
        {u"%USERPROFILE%\\whatever", user},
        {longFolder, u"C:\\_qorv"},                  // too long for the names built on it
        {u"C:\\nowhere", u"C:\\_qorv"},              // missing: falls through
        {u"%SYSTEMROOT%\\..\\client", u"C:\\_qorv"}, // ".." is refused
        {u"\\\\other\\share", u"C:\\_qorv"},         // another server's share
        {u"\\\\srv\\print\\missing", u"C:\\_qorv"},  // missing on the printer's server
        {u"\\\\srv\\print\\drv\\..\\drv", u"C:\\_qorv"},
        {u"C:\\client", u"C:\\client\\_qorv"},
        {u"\\\\SRV\\print\\.\\drv\\", u"\\\\SRV\\print\\drv\\_qorv"}, // the server's share
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored.begin(), c.stored.end()));
        // The value is stored as raw bytes, so the terminator is counted in and each character
        // takes two.
        std::vector<uint8_t> bytes((c.stored.size() + 1) * 2);
        std::memcpy(bytes.data(), c.stored.c_str(), bytes.size());
        std::string error;
        ASSERT_TRUE(qorv::MachineSetPrinterData(printer, u"PrinterDriverData",
                                                u"_QORVDirectoryClient", REG_SZ, bytes, &error));
        WCHAR dir[MAX_PATH] = {};
        // The connection stays open while its stored value changes from row to row, so the folder
        // has to be looked up anew on each call.
        ASSERT_GT(PathGetSharedDirForPrinter(dir, MAX_PATH, conn), 0);
        EXPECT_EQ(std::u16string(dir), c.shared);
    }
    // With the server's share as its shared folder a connection reads and writes files there,
    // and reads no other file of the server.
    SettingsContext* ctx = CtxCreateEx(conn, conn, nullptr, 4, kClientUi, 0, nullptr);
    ASSERT_NE(ctx, nullptr);
    // The last row above left "\\SRV\print\drv\" stored, which makes "\\SRV\print\drv\_qorv" the
    // shared folder here. The expected accesses depend on that row staying last. "b.rsd" lies one
    // level above that folder and is refused even for reading.
    struct Access {
        const char16_t* path;
        int read, write;
    } files[] = {
        {u"\\\\SRV\\print\\drv\\_qorv\\a.rsd", 1, 1},
        {u"\\\\srv\\print\\drv\\b.rsd", 0, 0},
        {u"\\\\other\\share\\_qorv\\a.rsd", 0, 0},
    };
    for (const Access& f : files) {
        SCOPED_TRACE(qorv::MachineUtf8(f.path));
        WCHAR path[MAX_PATH] = {};
        lstrcpyW(path, f.path);
        EXPECT_EQ(PathConfineRead(path, MAX_PATH, ctx), f.read);
        // The path is copied in again because a refused read has emptied the buffer.
        lstrcpyW(path, f.path);
        EXPECT_EQ(PathConfineWrite(path, MAX_PATH, ctx), f.write);
    }
    // The context was made on this connection's handle, so it is released before the handle is
    // closed.
    CtxRelease(ctx, kReleaseFree);
    ClosePrinter(conn);
}

TEST_F(StorageTest, FileTimesAndRefresh) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\work", nullptr));
    HANDLE f = CreateFileW(u"C:\\work\\_qorv_a.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // The file was opened without sharing, so PathCopyFile could not open it while this handle
    // lives.
    CloseHandle(f);
    ASSERT_EQ(PathCopyFile(u"C:\\work\\_qorv_a.txt", u"C:\\work\\_qorv_b.txt", FALSE), 1);
    // A copy keeps the last write time of its source, so the two files compare as equal in either
    // mode, while a missing file gives 0.
    EXPECT_EQ(PathCompareFileTimes(u"C:\\work\\_qorv_a.txt", u"C:\\work\\_qorv_b.txt", 0), 1);
    EXPECT_EQ(PathCompareFileTimes(u"C:\\work\\_qorv_a.txt", u"C:\\work\\_qorv_b.txt", 1), 1);
    EXPECT_EQ(PathCompareFileTimes(u"C:\\work\\_qorv_a.txt", u"C:\\work\\missing.txt", 1), 0);
    EXPECT_EQ(PathFileExists(u"C:\\work\\_qorv_b.txt"), 1);
    EXPECT_EQ(PathDeleteFile(u"C:\\work\\_qorv_b.txt"), 1);
    EXPECT_EQ(PathFileExists(u"C:\\work\\_qorv_b.txt"), 0);
    // Deleting a file that is already gone reports 0.
    EXPECT_EQ(PathDeleteFile(u"C:\\work\\_qorv_b.txt"), 0);
}
