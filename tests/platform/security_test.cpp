// Versions, identity, the token-based administrator test, impersonation records, folders and
// environment variables of the simulated user.
#include "qorv/environment.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives the Win32 calls for identity, tokens, versions, folders and environment variables against
// a user and system held as process-wide state in qorv::env. A test changes that state through the
// env setters and then checks what the Win32 side answers, so a setter has to run before the call
// it is meant to influence. The fixture resets the state before and after a test, which lets tests
// rely on the defaults. CallerIsAdmin runs the whole chain from impersonation to access check,
// while the other tests take single calls and their size and error rules.
class SecurityTest : public ::testing::Test {
  protected:
    void SetUp() override { qorv::env::Reset(); }
    void TearDown() override {
        // A failed ASSERT leaves the test body early, so impersonation is dropped here as well; a
        // thread token left behind would make the next test's OpenThreadToken succeed where it
        // expects ERROR_NO_TOKEN.
        RevertToSelf();
        qorv::env::Reset();
    }
};

// The administrator test the settings code runs: impersonate self, take the thread token,
// and check it against a descriptor that grants read and write to Administrators only.
int CallerIsAdmin() {
    // Gives the thread an impersonation token of its own. AccessCheck refuses a primary token, as
    // TokensAndMembership shows, so the process token would not do for the check below.
    BOOL impersonating = ImpersonateSelf(SecurityImpersonation);
    HANDLE token = nullptr;
    // The process token is tried only when the thread has none; another error ends in -1. That
    // token is a primary one, so AccessCheck then fails and the result is -1 rather than a yes or
    // no.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token)) {
        if (GetLastError() != ERROR_NO_TOKEN ||
            !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return -1;
    }
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    // Two sub-authorities are in use, 32 and 544, which makes S-1-5-32-544; the six zeros after
    // them are not read because the count is 2.
    BOOL ok = AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS,
                                       0, 0, 0, 0, 0, 0, &admins);
    auto* sd = static_cast<PSECURITY_DESCRIPTOR>(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
    // 16 is the 8-byte ACL header plus 8 bytes for the ACE's header and mask; the SID follows
    // them. With a 16-byte SID that gives 32, the smallest size that holds this one entry.
    DWORD aclSize = GetLengthSid(admins) + 16;
    auto* acl = static_cast<PACL>(LocalAlloc(LPTR, aclSize));
    // The first failing step skips the rest and leaves ok false. Owner and group are set because
    // AccessCheck demands both, and the descriptor keeps pointers to acl and admins, so those are
    // freed only after the check.
    ok = ok && InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) &&
         InitializeAcl(acl, aclSize, ACL_REVISION) &&
         AddAccessAllowedAce(acl, ACL_REVISION, 3, admins) &&
         SetSecurityDescriptorDacl(sd, TRUE, acl, FALSE) &&
         SetSecurityDescriptorGroup(sd, admins, FALSE) &&
         SetSecurityDescriptorOwner(sd, admins, FALSE) && IsValidSecurityDescriptor(sd);
    // Generic read maps to 1, write to 2, execute to nothing and all to 3. The check asks for the
    // specific right 1, which the entry's mask 3 (1 | 2) covers.
    GENERIC_MAPPING mapping{1, 2, 0, 3};
    // A PRIVILEGE_SET with one privilege takes 20 bytes: two 4-byte fields and a 12-byte entry.
    BYTE privileges[20];
    DWORD privilegesLength = sizeof(privileges);
    DWORD granted = 0;
    BOOL status = FALSE;
    ok = ok && AccessCheck(sd, token, 1, &mapping, reinterpret_cast<PPRIVILEGE_SET>(privileges),
                           &privilegesLength, &granted, &status);
    LocalFree(acl);
    LocalFree(sd);
    FreeSid(admins);
    CloseHandle(token);
    if (impersonating)
        RevertToSelf();
    // ok tells whether the calls worked and status what they answered, so a broken set-up gives -1
    // and cannot be taken for "not an administrator".
    return ok ? (status ? 1 : 0) : -1;
}

// A new token is taken in each call of CallerIsAdmin, so the answers 0, 1, 0 follow the flag as it
// stands at that moment. A -1 would fail all three expectations.
TEST_F(SecurityTest, AdministratorTestFollowsTheSimulatedUser) {
    EXPECT_EQ(CallerIsAdmin(), 0);
    qorv::env::SetUser(u"Admin", true);
    EXPECT_EQ(CallerIsAdmin(), 1);
    qorv::env::SetAdministrator(false);
    EXPECT_EQ(CallerIsAdmin(), 0);
}

TEST_F(SecurityTest, TokensAndMembership) {
    HANDLE token = nullptr;
    SetLastError(0);
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    // A primary token cannot be checked against a descriptor.
    SECURITY_DESCRIPTOR sd;
    // A bare descriptor without owner, group or list is enough, as the error expected below is
    // about the kind of token.
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    GENERIC_MAPPING mapping{1, 2, 0, 3};
    PRIVILEGE_SET privileges;
    DWORD length = sizeof(privileges), granted = 0;
    BOOL status = FALSE;
    EXPECT_FALSE(AccessCheck(&sd, token, 1, &mapping, &privileges, &length, &granted, &status));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_IMPERSONATION_TOKEN));

    // Asks for the size with no buffer; the failure stores it in needed, which then sizes the
    // vector for the real call.
    DWORD needed = 0;
    EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, info.data(), needed, &needed));
    // The Sid field points into info, so the vector has to live as long as the SID is looked at.
    // The token itself may be closed earlier.
    auto* user = reinterpret_cast<TOKEN_USER*>(info.data());
    EXPECT_TRUE(IsValidSid(user->User.Sid));
    CloseHandle(token);

    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr, admins2 = nullptr, users = nullptr;
    // admins and admins2 are separate allocations with equal contents, so EqualSid has to compare
    // the bytes rather than the pointers; users differs in its last number alone.
    AllocateAndInitializeSid(&nt, 2, 32, 544, 0, 0, 0, 0, 0, 0, &admins);
    AllocateAndInitializeSid(&nt, 2, 32, 544, 0, 0, 0, 0, 0, 0, &admins2);
    AllocateAndInitializeSid(&nt, 2, 32, 545, 0, 0, 0, 0, 0, 0, &users);
    EXPECT_TRUE(EqualSid(admins, admins2));
    EXPECT_FALSE(EqualSid(admins, users));
    // 8 bytes for revision, count and authority, then 4 for each of the two sub-authorities.
    EXPECT_EQ(GetLengthSid(admins), 16u);
    // Starts as TRUE so that the FALSE expected below must have been written by the call. The null
    // token stands for the caller's own identity.
    BOOL member = TRUE;
    ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
    EXPECT_FALSE(member);
    ASSERT_TRUE(CheckTokenMembership(nullptr, users, &member));
    EXPECT_TRUE(member);
    qorv::env::SetAdministrator(true);
    ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
    EXPECT_TRUE(member);
    FreeSid(admins);
    FreeSid(admins2);
    FreeSid(users);
}

TEST_F(SecurityTest, AclRefusesAnAceThatDoesNotFit) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    AllocateAndInitializeSid(&nt, 2, 32, 544, 0, 0, 0, 0, 0, 0, &admins);
    alignas(8) BYTE buffer[64] = {};
    auto* acl = reinterpret_cast<PACL>(buffer);
    // 16 + 15 = 31 bytes count as 28. After the 8-byte header 20 remain, and the entry needs 24.
    ASSERT_TRUE(InitializeAcl(acl, GetLengthSid(admins) + 15, ACL_REVISION)); // 4-byte rounded down
    SetLastError(0);
    EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, 3, admins));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALLOTTED_SPACE_EXCEEDED));
    // Initialising again over the same buffer starts an empty list, now 32 bytes long, so the
    // entry fits exactly.
    ASSERT_TRUE(InitializeAcl(acl, GetLengthSid(admins) + 16, ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, 3, admins));
    // Header, then the ACE: type 0, flags 0, size 24, mask 3, then the SID bytes.
    const BYTE expected[] = {2, 0, 32, 0, 1, 0, 0, 0, 0,  0, 24, 0, 3,  0, 0, 0,
                             1, 2, 0,  0, 0, 0, 0, 5, 32, 0, 0,  0, 32, 2, 0, 0};
    // The sizes and counts are little-endian: the list is 32 bytes with 1 entry, and the final 32,
    // 2, 0, 0 reads as 32 + 2 * 256 = 544.
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof(expected)), 0);
    FreeSid(admins);
}

TEST_F(SecurityTest, ImpersonationOfThePrinterClientIsRecorded) {
    HANDLE client = RevertToPrinterSelf();
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(ImpersonatePrinterClient(client));
    // The whole log is compared, so it also has to be empty when the test starts, and the entries
    // have to stand in the order of the calls.
    EXPECT_EQ(qorv::env::ImpersonationLog(),
              (std::vector<std::string>{"RevertToPrinterSelf", "ImpersonatePrinterClient"}));
    qorv::env::ClearImpersonationLog();
    EXPECT_TRUE(qorv::env::ImpersonationLog().empty());
}

TEST_F(SecurityTest, VersionAndTerminalServerQueries) {
    // The call takes the plain or the extended structure and tells them apart by the size field,
    // hence the cast. A size of 100 below matches neither 276 nor 284 and is refused.
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info)));
    EXPECT_EQ(info.dwMajorVersion, 10u);
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(info.wProductType, VER_NT_WORKSTATION);
    info.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info)));

    // The service-pack text comes terminated, cut to 127 characters, whatever the field held.
    struct Pack {
        std::u16string set, seen;
    };
    // Longer than the field of 128 characters, so 127 of the 140 remain beside the terminator.
    const std::u16string longPack(140, u'x');
    for (const Pack& pack : {Pack{u"Service Pack 2", u"Service Pack 2"},
                             Pack{longPack, longPack.substr(0, 127)}, Pack{u"", u""}}) {
        qorv::env::OsVersion version;
        version.servicePack = pack.set;
        qorv::env::SetOsVersion(version);
        OSVERSIONINFOW plain;
        // Filled with 0xFF so the text field holds no zero beforehand: a missing terminator would
        // show, also for the empty text. The size is set afterwards because the fill overwrites
        // it.
        std::memset(&plain, 0xFF, sizeof plain);
        plain.dwOSVersionInfoSize = sizeof plain;
        ASSERT_TRUE(GetVersionExW(&plain));
        EXPECT_EQ(std::u16string(plain.szCSDVersion), pack.seen);
    }
    qorv::env::SetOsVersion(qorv::env::OsVersion{});

    // VER_AND asks that the suite bits wanted are present in the system's mask. The other fields
    // of want stay zero and are not compared, as VER_SUITENAME is the one type flag passed.
    auto isTerminal = [] {
        OSVERSIONINFOEXW want{};
        want.dwOSVersionInfoSize = sizeof(want);
        want.wSuiteMask = VER_SUITE_TERMINAL;
        return VerifyVersionInfoW(&want, VER_SUITENAME,
                                  VerSetConditionMask(0, VER_SUITENAME, VER_AND));
    };
    EXPECT_FALSE(isTerminal());
    // This error means the condition is not met, as opposed to a malformed request.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OLD_WIN_VERSION));
    qorv::env::SetTerminalServer(true);
    EXPECT_TRUE(isTerminal());

    struct Case {
        DWORD major, minor;
        BYTE cond;
        BOOL expected;
    };
    qorv::env::OsVersion server2003;
    server2003.major = 5;
    server2003.minor = 2;
    server2003.productType = VER_NT_SERVER;
    qorv::env::SetOsVersion(server2003);
    // The system is 5.2 and stands on the left of the comparison. The major number decides unless
    // it is equal: 4.9 with "greater" holds since 5 > 4, although 2 < 9, while 5.3 with "greater
    // or equal" falls to the minor number and fails, since 2 < 3.
    const Case cases[] = {{5, 1, VER_GREATER_EQUAL, TRUE},
                          {5, 2, VER_GREATER_EQUAL, TRUE},
                          {5, 3, VER_GREATER_EQUAL, FALSE},
                          {6, 0, VER_GREATER_EQUAL, FALSE},
                          {4, 9, VER_GREATER, TRUE},
                          {5, 2, VER_EQUAL, TRUE},
                          {6, 0, VER_LESS, TRUE}};
    for (const Case& c : cases) {
        OSVERSIONINFOEXW want{};
        want.dwOSVersionInfoSize = sizeof(want);
        want.dwMajorVersion = c.major;
        want.dwMinorVersion = c.minor;
        // The inner call's mask goes into the outer one, so the result carries the condition for
        // both numbers.
        ULONGLONG mask = VerSetConditionMask(VerSetConditionMask(0, VER_MAJORVERSION, c.cond),
                                             VER_MINORVERSION, c.cond);
        EXPECT_EQ(VerifyVersionInfoW(&want, VER_MAJORVERSION | VER_MINORVERSION, mask), c.expected)
            << c.major << "." << c.minor << " cond " << int{c.cond};
    }
}

TEST_F(SecurityTest, UserComputerAndSizeProtocols) {
    qorv::env::SetUser(u"Hanako", false);
    WCHAR name[32];
    // Too small for "Hanako", which needs 6 characters and a terminator. The failing call stores 7
    // in size, and the next call passes that on unchanged.
    DWORD size = 3;
    EXPECT_FALSE(GetUserNameW(name, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 7u);
    ASSERT_TRUE(GetUserNameW(name, &size));
    EXPECT_EQ(std::u16string(name), u"Hanako");
    EXPECT_EQ(size, 7u); // with the terminator
    qorv::env::SetComputerName(u"PC1");
    // The size is both input and output, so it must be set to the buffer's length again before the
    // next call.
    size = 32;
    ASSERT_TRUE(GetComputerNameW(name, &size));
    EXPECT_EQ(size, 3u); // without it
}

TEST_F(SecurityTest, FoldersBelongToTheSimulatedUser) {
    qorv::env::SetUser(u"Taro", false);
    struct Case {
        int csidl;
        const char16_t* path;
    };
    const Case cases[] = {{CSIDL_APPDATA, u"C:\\Users\\Taro\\AppData\\Roaming"},
                          {CSIDL_LOCAL_APPDATA, u"C:\\Users\\Taro\\AppData\\Local"},
                          {CSIDL_PERSONAL, u"C:\\Users\\Taro\\Documents"},
                          {CSIDL_COMMON_APPDATA, u"C:\\ProgramData"},
                          {CSIDL_WINDOWS, u"C:\\Windows"},
                          {CSIDL_SYSTEM, u"C:\\Windows\\system32"}};
    for (const Case& c : cases) {
        // Cleared for each case, so a call that reports success without writing a path compares as
        // empty and fails.
        WCHAR path[MAX_PATH] = {};
        EXPECT_EQ(SHGetFolderPathW(nullptr, c.csidl | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
        EXPECT_EQ(std::u16string(path), c.path);
    }
    WCHAR path[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7e, nullptr, 0, path), E_INVALIDARG);

    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    // "C:\Users\Taro" has 13 characters, so 4 is too few and the failure reports 14 with the
    // terminator.
    DWORD size = 4;
    EXPECT_FALSE(GetUserProfileDirectoryW(token, path, &size));
    EXPECT_EQ(size, 14u);
    ASSERT_TRUE(GetUserProfileDirectoryW(token, path, &size));
    EXPECT_EQ(std::u16string(path), u"C:\\Users\\Taro");
    CloseHandle(token);
}

TEST_F(SecurityTest, KnownFolderBoundByNameThroughTheShell) {
    qorv::env::SetUser(u"Taro", false);
    HMODULE shell = LoadLibraryW(u"shell32.dll");
    HMODULE ole = LoadLibraryW(u"ole32.dll");
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(ole, nullptr);
    using KnownFolder = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
    using Free = void(WINAPI*)(LPVOID);
    // Bound by export name at run time, so the test covers the exported names as well as the
    // behaviour. Both modules must stay loaded until the last call through these pointers.
    auto known = reinterpret_cast<KnownFolder>(
        reinterpret_cast<void*>(GetProcAddress(shell, "SHGetKnownFolderPath")));
    auto release =
        reinterpret_cast<Free>(reinterpret_cast<void*>(GetProcAddress(ole, "CoTaskMemFree")));
    ASSERT_NE(known, nullptr);
    ASSERT_NE(release, nullptr);
    // The function allocates the text itself; the caller owns it and gives it back through
    // CoTaskMemFree.
    PWSTR path = nullptr;
    ASSERT_EQ(known(FOLDERID_LocalAppDataLow, 0, nullptr, &path), S_OK);
    EXPECT_EQ(std::u16string(path), u"C:\\Users\\Taro\\AppData\\LocalLow");
    release(path);
    KNOWNFOLDERID unknown{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // A failing HRESULT is negative. The pointer still holds the released address before this
    // call, so the null expected after it must come from the failing call itself.
    EXPECT_LT(known(unknown, 0, nullptr, &path), 0);
    EXPECT_EQ(path, nullptr);
    FreeLibrary(ole);
    FreeLibrary(shell);
}

TEST_F(SecurityTest, EnvironmentVariables) {
    qorv::env::SetUser(u"Taro", false);
    WCHAR buf[64];
    // Names match without regard to case. Success returns the length without the terminator, 4
    // here, whereas a buffer that is too small returns the size needed with it, 5 below.
    EXPECT_EQ(GetEnvironmentVariableW(u"username", buf, 64), 4u);
    EXPECT_EQ(std::u16string(buf), u"Taro");
    EXPECT_EQ(GetEnvironmentVariableW(u"USERNAME", buf, 2), 5u); // needed, with the terminator
    EXPECT_EQ(GetEnvironmentVariableW(u"QORV_NOT_SET", buf, 64), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
    ASSERT_TRUE(SetEnvironmentVariableW(u"Qorv_Var", u"v1"));
    EXPECT_EQ(GetEnvironmentVariableW(u"QORV_VAR", buf, 64), 2u);
    // The result has 41 characters and a terminator, which makes 42. A name that is not set stays
    // in the text with its percent signs.
    EXPECT_EQ(ExpandEnvironmentStringsW(u"%APPDATA%\\x;%qorv_var%;%NOPE%", buf, 64), 42u);
    EXPECT_EQ(std::u16string(buf), u"C:\\Users\\Taro\\AppData\\Roaming\\x;v1;%NOPE%");
    // A null value removes the variable, and the next query returns 0.
    ASSERT_TRUE(SetEnvironmentVariableW(u"USERNAME", nullptr));
    EXPECT_EQ(GetEnvironmentVariableW(u"USERNAME", buf, 64), 0u);
}

} // namespace
