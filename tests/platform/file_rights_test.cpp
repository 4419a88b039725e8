// The rights of files and folders as the file calls ask them of the caller's identity (system
// folders, ProgramData, profiles, descriptors set on a folder and inherited below it), and links:
// no call ever reaches outside the machine root through one, while links inside it still work
// and still report themselves.
#include "qorv/environment.h"
#include "qorv/machine.h"
#include "tests/support/test_world.h"

#include "win/windows.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Who { Alice, Bob, Admin, Spooler };
enum class Op { Read, Write, Create, Delete, Rename, MakeFolder, Attributes, IniWrite, CopyInto };

const char* NameOf(Who who) {
    switch (who) {
    case Who::Alice:
        return "alice";
    case Who::Bob:
        return "bob";
    case Who::Admin:
        return "admin";
    case Who::Spooler:
        return "spooler";
    }
    return "";
}

class FileRights : public TestMachineRoot {
  protected:
    void SetUp() override {
        TestMachineRoot::SetUp();
        qorv::env::SetUser(u"Admin", true);
        for (const char16_t* folder :
             {u"C:\\Windows\\System32\\spool\\PRINTERS", u"C:\\Users", u"C:\\Users\\alice",
              u"C:\\Users\\bob", u"C:\\_qorv", u"C:\\_qorv\\qorv", u"C:\\_qorv\\qorv\\sub",
              u"C:\\Data", u"C:\\Data\\sub", u"C:\\Free"})
            CreateDirectoryW(folder, nullptr);
        for (const char16_t* file :
             {u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qorvapi.ini",
              u"C:\\Windows\\System32\\spool\\PRINTERS\\job.spl", u"C:\\Users\\alice\\a.ini",
              u"C:\\Users\\bob\\b.ini", u"C:\\_qorv\\qorv\\s.ini", u"C:\\_qorv\\qorv\\sub\\t.ini",
              u"C:\\Data\\d.ini", u"C:\\Data\\sub\\e.ini", u"C:\\Free\\f.ini", u"C:\\source.ini"})
            ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"1", file)) << HostPath(file);
        // The shared settings folder as its set-up leaves it: Everyone has full control of it
        // and of what it holds.
        ASSERT_TRUE(SetDacl(u"C:\\_qorv\\qorv", {{WorldSid(), 0x001F01FF, 3}}));
        // A folder whose users may only read what it holds (its own rights are not inherited
        // by itself: the ACE is inherit-only).
        ASSERT_TRUE(
            SetDacl(u"C:\\Data", {{UsersSid(), 0x001200A9, 3 | 8}, {AdminsSid(), 0x1F01FF, 3}}));
        qorv::env::SetUser(u"alice", false);
    }
    void TearDown() override {
        qorv::env::Reset();
        TestMachineRoot::TearDown();
    }

    struct Ace {
        std::vector<BYTE> sid;
        DWORD mask;
        BYTE flags;
    };
    static std::vector<BYTE> Sid(BYTE authority, std::initializer_list<DWORD> subs) {
        std::vector<BYTE> sid(8 + 4 * subs.size(), 0);
        sid[0] = 1;
        sid[1] = static_cast<BYTE>(subs.size());
        sid[7] = authority;
        size_t at = 8;
        for (DWORD s : subs) {
            std::memcpy(&sid[at], &s, 4);
            at += 4;
        }
        return sid;
    }
    static std::vector<BYTE> WorldSid() { return Sid(1, {0}); }
    static std::vector<BYTE> UsersSid() { return Sid(5, {32, 545}); }
    static std::vector<BYTE> AdminsSid() { return Sid(5, {32, 544}); }
    static bool SetDacl(const char16_t* path, const std::vector<Ace>& aces) {
        std::vector<BYTE> acl(1024, 0);
        auto* list = reinterpret_cast<PACL>(acl.data());
        bool ok = InitializeAcl(list, static_cast<DWORD>(acl.size()), ACL_REVISION);
        for (const Ace& a : aces)
            ok = ok && AddAccessAllowedAceEx(list, ACL_REVISION, a.flags, a.mask,
                                             const_cast<BYTE*>(a.sid.data()));
        SECURITY_DESCRIPTOR sd{};
        ok = ok && InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
             SetSecurityDescriptorDacl(&sd, TRUE, list, FALSE);
        return ok && SetFileSecurityW(path, DACL_SECURITY_INFORMATION, &sd);
    }

    static BOOL Do(Op op, const std::u16string& path) {
        const std::u16string fresh = path + u".new";
        switch (op) {
        case Op::Read:
        case Op::Write: {
            HANDLE h = CreateFileW(path.c_str(), op == Op::Read ? GENERIC_READ : GENERIC_WRITE,
                                   FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            if (h == INVALID_HANDLE_VALUE)
                return FALSE;
            CloseHandle(h);
            return TRUE;
        }
        case Op::Create: {
            HANDLE h =
                CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            if (h == INVALID_HANDLE_VALUE)
                return FALSE;
            CloseHandle(h);
            return TRUE;
        }
        case Op::Delete:
            return DeleteFileW(path.c_str());
        case Op::Rename:
            return MoveFileExW(path.c_str(), fresh.c_str(), 0);
        case Op::MakeFolder:
            return CreateDirectoryW(fresh.c_str(), nullptr);
        case Op::Attributes:
            return SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        case Op::IniWrite:
            return WritePrivateProfileStringW(u"s", u"k", u"2", path.c_str());
        case Op::CopyInto:
            return CopyFileW(u"C:\\source.ini", path.c_str(), FALSE);
        }
        return FALSE;
    }
};

TEST_F(FileRights, EachCallAsksTheCallersIdentityAgainstThePathsDescriptor) {
    const std::u16string driverIni = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qorvapi.ini";
    const std::u16string spoolFile = u"C:\\Windows\\System32\\spool\\PRINTERS\\job.spl";
    const std::u16string alices = u"C:\\Users\\alice\\a.ini", bobs = u"C:\\Users\\bob\\b.ini";
    const std::u16string shared = u"C:\\_qorv\\qorv\\s.ini",
                         sharedSub = u"C:\\_qorv\\qorv\\sub\\t.ini";
    const std::u16string data = u"C:\\Data\\d.ini", dataSub = u"C:\\Data\\sub\\e.ini";
    const std::u16string free = u"C:\\Free\\f.ini";
    struct Case {
        Who who;
        Op op;
        const std::u16string* path;
        bool allowed;
    } const cases[] = {
        // System32 with its driver and spool folders: read and execute for a plain user.
        {Who::Alice, Op::Read, &driverIni, true},
        {Who::Alice, Op::Write, &driverIni, false},
        {Who::Alice, Op::IniWrite, &driverIni, false},
        {Who::Alice, Op::CopyInto, &driverIni, false},
        {Who::Alice, Op::Create, &driverIni, false},
        {Who::Alice, Op::Delete, &driverIni, false},
        {Who::Alice, Op::Rename, &driverIni, false},
        {Who::Alice, Op::MakeFolder, &driverIni, false},
        {Who::Alice, Op::Attributes, &driverIni, false},
        {Who::Alice, Op::Delete, &spoolFile, false},
        {Who::Alice, Op::Create, &spoolFile, false},
        {Who::Admin, Op::IniWrite, &driverIni, true},
        {Who::Admin, Op::CopyInto, &driverIni, true},
        {Who::Admin, Op::Rename, &driverIni, true},
        {Who::Spooler, Op::Write, &driverIni, true},
        {Who::Spooler, Op::Delete, &spoolFile, true},
        // A profile: full control for its user, nothing for another plain user.
        {Who::Alice, Op::IniWrite, &alices, true},
        {Who::Alice, Op::Create, &alices, true},
        {Who::Alice, Op::Delete, &alices, true},
        {Who::Alice, Op::Read, &bobs, false},
        {Who::Alice, Op::IniWrite, &bobs, false},
        {Who::Bob, Op::Read, &bobs, true},
        {Who::Admin, Op::Read, &bobs, true},
        // The shared settings folder: Everyone has full control, below it too.
        {Who::Alice, Op::IniWrite, &shared, true},
        {Who::Bob, Op::Rename, &sharedSub, true},
        {Who::Alice, Op::MakeFolder, &sharedSub, true},
        // A descriptor set on a folder is inherited by what lies below it.
        {Who::Alice, Op::Read, &data, true},
        {Who::Alice, Op::Read, &dataSub, true},
        {Who::Alice, Op::Write, &data, false},
        {Who::Alice, Op::IniWrite, &dataSub, false},
        {Who::Alice, Op::Create, &dataSub, false},
        {Who::Alice, Op::Delete, &data, false},
        {Who::Admin, Op::IniWrite, &dataSub, true},
        // A folder with no rights of its own grants everything.
        {Who::Alice, Op::IniWrite, &free, true},
        {Who::Alice, Op::Delete, &free, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(NameOf(c.who)) + " " + std::to_string(static_cast<int>(c.op)) +
                     " " + qorv::MachineUtf8(*c.path));
        // Each case starts from the same files.
        qorv::env::SetUser(u"Admin", true);
        for (const std::u16string* p : {c.path}) {
            std::filesystem::remove_all(HostPath(*p + u".new"));
            ::chmod(HostPath(*p).c_str(), 0644);
            std::ofstream(HostPath(*p), std::ios::binary) << "[s]\r\nk=1\r\n";
        }
        const std::string before = TreeSnapshot(root + "/c");
        HANDLE spooler = nullptr;
        if (c.who == Who::Spooler) {
            qorv::env::SetUser(u"alice", false);
            spooler = RevertToPrinterSelf();
        } else {
            qorv::env::SetUser(c.who == Who::Admin ? u"Admin"
                               : c.who == Who::Bob ? u"bob"
                                                   : u"alice",
                               c.who == Who::Admin);
        }
        SetLastError(0);
        const BOOL done = Do(c.op, *c.path);
        const DWORD error = GetLastError();
        if (spooler)
            ImpersonatePrinterClient(spooler);
        EXPECT_EQ(done != FALSE, c.allowed);
        if (!c.allowed) {
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
            EXPECT_EQ(TreeSnapshot(root + "/c"), before) << "a refused call changed something";
        }
    }
}

// The folders Windows comes with carry its default rights: a plain user reads Windows, Program
// Files and the folder of the profiles but adds nothing there; in ProgramData and its own
// profile it adds files and folders; an administrator adds anywhere. A refused call changes
// nothing.
TEST_F(FileRights, SystemFoldersCarryWindowsDefaultRights) {
    qorv::env::SetUser(u"Admin", true);
    for (const char16_t* folder :
         {u"C:\\Users\\alice\\AppData", u"C:\\Users\\alice\\AppData\\Roaming",
          u"C:\\Users\\alice\\AppData\\Local", u"C:\\Users\\alice\\AppData\\Local\\Temp"})
        CreateDirectoryW(folder, nullptr);
    enum class Add { File, Folder };
    struct Case {
        Who who;
        Add add;
        const char16_t* folder;
        bool allowed;
    } const cases[] = {
        {Who::Alice, Add::File, u"C:", false},
        {Who::Alice, Add::Folder, u"C:", true},
        {Who::Alice, Add::File, u"C:\\added", true}, // in the folder the case above made
        {Who::Alice, Add::Folder, u"C:\\added", true},
        {Who::Alice, Add::File, u"C:\\Windows", false},
        {Who::Alice, Add::Folder, u"C:\\Windows", false},
        {Who::Alice, Add::File, u"C:\\Windows\\System32", false},
        {Who::Alice, Add::File, u"C:\\Program Files", false},
        {Who::Alice, Add::Folder, u"C:\\Program Files", false},
        {Who::Alice, Add::File, u"C:\\Users", false},
        {Who::Alice, Add::Folder, u"C:\\Users", false},
        {Who::Alice, Add::File, u"C:\\ProgramData", true},
        {Who::Alice, Add::Folder, u"C:\\ProgramData", true},
        {Who::Alice, Add::File, u"C:\\Users\\alice", true},
        {Who::Alice, Add::Folder, u"C:\\Users\\alice\\AppData\\Local\\Temp", true},
        {Who::Admin, Add::Folder, u"C:", true},
        {Who::Admin, Add::File, u"C:", true},
        {Who::Admin, Add::File, u"C:\\Windows", true},
        {Who::Admin, Add::Folder, u"C:\\Windows", true},
        {Who::Admin, Add::File, u"C:\\Program Files", true},
        {Who::Admin, Add::Folder, u"C:\\Users", true},
        {Who::Admin, Add::File, u"C:\\ProgramData", true},
    };
    for (const Case& c : cases) {
        const std::u16string path = std::u16string(c.folder) + u"\\added";
        SCOPED_TRACE(std::string(NameOf(c.who)) + (c.add == Add::File ? " file " : " folder ") +
                     qorv::MachineUtf8(path));
        std::filesystem::remove_all(HostPath(path));
        const std::string before = TreeSnapshot(root + "/c");
        qorv::env::SetUser(c.who == Who::Admin ? u"Admin" : u"alice", c.who == Who::Admin);
        SetLastError(0);
        BOOL done = FALSE;
        if (c.add == Add::Folder) {
            done = CreateDirectoryW(path.c_str(), nullptr);
        } else if (HANDLE h =
                       CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
                   h != INVALID_HANDLE_VALUE) {
            done = CloseHandle(h);
        }
        const DWORD error = GetLastError();
        EXPECT_EQ(done != FALSE, c.allowed);
        if (!c.allowed) {
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
            EXPECT_EQ(TreeSnapshot(root + "/c"), before) << "a refused call changed something";
        }
    }
}

// What a plain user adds to ProgramData is its own: its creator changes and deletes it, another
// plain user only reads it and adds its own beside it.
TEST_F(FileRights, WhatAPlainUserAddsToProgramDataIsItsCreators) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\ProgramData\\Maker", nullptr));
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"1", u"C:\\ProgramData\\Maker\\m.ini"));
    const std::u16string made = u"C:\\ProgramData\\Maker\\m.ini";
    struct Case {
        Who who;
        Op op;
        const std::u16string* path;
        bool allowed;
    } const cases[] = {
        {Who::Alice, Op::Write, &made, true},   {Who::Alice, Op::IniWrite, &made, true},
        {Who::Bob, Op::Read, &made, true},      {Who::Bob, Op::Write, &made, false},
        {Who::Bob, Op::IniWrite, &made, false}, {Who::Bob, Op::Delete, &made, false},
        {Who::Bob, Op::Create, &made, true},    {Who::Alice, Op::Delete, &made, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(NameOf(c.who)) + " " + std::to_string(static_cast<int>(c.op)) +
                     " " + qorv::MachineUtf8(*c.path));
        qorv::env::SetUser(c.who == Who::Bob ? u"bob" : u"alice", false);
        SetLastError(0);
        const BOOL done = Do(c.op, *c.path);
        const DWORD error = GetLastError();
        EXPECT_EQ(done != FALSE, c.allowed);
        if (!c.allowed) {
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
        }
    }
}

// What an administrator puts in the drive root a plain user reads but does not change, remove
// or rename; what it puts in a folder below the root the signed-in users change.
TEST_F(FileRights, APlainUserChangesNoFileInTheDriveRoot) {
    qorv::env::SetUser(u"Admin", true);
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"1", u"C:\\top.ini"));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Tools", nullptr));
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"1", u"C:\\Tools\\t.ini"));
    const std::u16string top = u"C:\\top.ini", below = u"C:\\Tools\\t.ini";
    struct Case {
        Op op;
        const std::u16string* path;
        bool allowed;
    } const cases[] = {
        {Op::Read, &top, true},        {Op::Write, &top, false},   {Op::IniWrite, &top, false},
        {Op::Attributes, &top, false}, {Op::Rename, &top, false},  {Op::Delete, &top, false},
        {Op::IniWrite, &below, true},  {Op::Create, &below, true}, {Op::Delete, &below, true},
    };
    qorv::env::SetUser(u"alice", false);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.op)) + " " + qorv::MachineUtf8(*c.path));
        SetLastError(0);
        const BOOL done = Do(c.op, *c.path);
        const DWORD error = GetLastError();
        EXPECT_EQ(done != FALSE, c.allowed);
        if (!c.allowed) {
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
        }
    }
    WCHAR kept[8] = {};
    GetPrivateProfileStringW(u"s", u"k", u"", kept, 8, top.c_str());
    EXPECT_EQ(std::u16string(kept), u"1");
}

// A descriptor set on a folder is the machine's: another process sees it (it lives in the root),
// and it follows the folder's rename and goes with its removal.
TEST_F(FileRights, SetDescriptorsLiveInTheRootAndFollowTheirEntry) {
    qorv::env::SetUser(u"Admin", true);
    ASSERT_TRUE(MoveFileExW(u"C:\\Data", u"C:\\Moved", 0));
    qorv::env::SetUser(u"alice", false);
    EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"2", u"C:\\Moved\\d.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // A new folder of the old name has no rights of its own.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
    EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"2", u"C:\\Data\\d.ini"));
    std::ifstream held(root + "/state/security.ini");
    std::ostringstream text;
    text << held.rdbuf();
    EXPECT_NE(text.str().find("c/Moved="), std::string::npos) << text.str();
}

// Links planted in the root never lead a call outside it, for reads and writes alike; a link
// inside it still works and reports itself as a reparse point.
TEST_F(FileRights, NoCallLeavesTheRootThroughALink) {
    const std::string outside = root + ".outside";
    std::filesystem::create_directories(outside + "/out");
    std::ofstream(outside + "/secret.ini") << "[s]\nk=outside\n";
    std::ofstream(outside + "/out/x.rst") << "outside";
    struct RootGone {
        std::string dir;
        ~RootGone() { std::filesystem::remove_all(dir); }
    } gone{outside};
    const std::string before = TreeSnapshot(outside);

    // A folder link and a file link that lead out, as a user could plant them.
    ASSERT_EQ(::symlink(outside.c_str(), HostPath(u"C:\\lnk").c_str()), 0);
    ASSERT_EQ(
        ::symlink((outside + "/secret.ini").c_str(), HostPath(u"C:\\Free\\secret.ini").c_str()), 0);
    std::filesystem::remove_all(HostPath(u"C:\\_qorv\\qorv"));
    ASSERT_EQ(::symlink(outside.c_str(), HostPath(u"C:\\_qorv\\qorv").c_str()), 0);
    for (Who who : {Who::Alice, Who::Admin}) {
        SCOPED_TRACE(NameOf(who));
        qorv::env::SetUser(who == Who::Admin ? u"Admin" : u"alice", who == Who::Admin);
        for (const char16_t* path :
             {u"C:\\lnk\\out\\x.rst", u"C:\\lnk\\new.rst", u"C:\\_qorv\\qorv\\settings.rst"}) {
            SCOPED_TRACE(qorv::MachineUtf8(path));
            SetLastError(0);
            EXPECT_EQ(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
                      INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
            EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"in", path));
            EXPECT_FALSE(CopyFileW(u"C:\\source.ini", path, FALSE));
            EXPECT_FALSE(CreateDirectoryW((std::u16string(path) + u"d").c_str(), nullptr));
        }
        // Reads do not follow a link out either: a file link out of the root is only a link.
        for (const char16_t* path : {u"C:\\lnk\\secret.ini", u"C:\\Free\\secret.ini"}) {
            SCOPED_TRACE(qorv::MachineUtf8(path));
            EXPECT_EQ(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                  nullptr),
                      INVALID_HANDLE_VALUE);
            EXPECT_EQ(CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr),
                      INVALID_HANDLE_VALUE);
            EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"in", path));
            WCHAR value[32] = {};
            GetPrivateProfileStringW(u"s", u"k", u"none", value, 32, path);
            EXPECT_EQ(std::u16string(value), u"none");
        }
        WIN32_FIND_DATAW found{};
        EXPECT_EQ(FindFirstFileW(u"C:\\lnk\\*", &found), INVALID_HANDLE_VALUE);
        EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\lnk\\out"));
        // The links themselves are still seen, as reparse points.
        const DWORD attributes = GetFileAttributesW(u"C:\\lnk");
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }
    EXPECT_EQ(TreeSnapshot(outside), before) << "a call changed what lies outside the root";

    // Inside the root a folder link and a file link work as before.
    qorv::env::SetUser(u"alice", false);
    ASSERT_EQ(::symlink(HostPath(u"C:\\Free").c_str(), HostPath(u"C:\\in").c_str()), 0);
    ASSERT_EQ(::symlink("f.ini", HostPath(u"C:\\Free\\g.ini").c_str()), 0);
    EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"via", u"C:\\in\\new.ini"));
    WCHAR value[32] = {};
    GetPrivateProfileStringW(u"s", u"k", u"", value, 32, u"C:\\Free\\new.ini");
    EXPECT_EQ(std::u16string(value), u"via");
    GetPrivateProfileStringW(u"s", u"k", u"", value, 32, u"C:\\in\\g.ini");
    EXPECT_EQ(std::u16string(value), u"1");
    EXPECT_TRUE(GetFileAttributesW(u"C:\\in") & FILE_ATTRIBUTE_REPARSE_POINT);
    // A link that climbs out with ".." is refused as well.
    ASSERT_EQ(::symlink("../../..", HostPath(u"C:\\Free\\up").c_str()), 0);
    EXPECT_EQ(CreateFileW(u"C:\\Free\\up\\x", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

} // namespace
