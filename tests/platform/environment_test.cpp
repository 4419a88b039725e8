// The host-side settings of the simulated machine and their reset to the defaults.
#include "qorv/environment.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Snapshot {
    UINT codePage;
    LCID userLcid;
    LANGID uiLanguage;
    std::u16string user;
    std::u16string computer;
    DWORD major;
    WORD suiteMask;
    bool admin;

    static Snapshot Take() {
        Snapshot s{};
        s.codePage = GetACP();
        s.userLcid = GetUserDefaultLCID();
        s.uiLanguage = GetUserDefaultUILanguage();
        WCHAR name[64];
        DWORD size = 64;
        GetUserNameW(name, &size);
        s.user = name;
        size = 64;
        GetComputerNameW(name, &size);
        s.computer = name;
        OSVERSIONINFOEXW v{};
        v.dwOSVersionInfoSize = sizeof(v);
        GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v));
        s.major = v.dwMajorVersion;
        s.suiteMask = v.wSuiteMask;
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        PSID admins = nullptr;
        AllocateAndInitializeSid(&nt, 2, 32, 544, 0, 0, 0, 0, 0, 0, &admins);
        BOOL member = FALSE;
        CheckTokenMembership(nullptr, admins, &member);
        FreeSid(admins);
        s.admin = member != FALSE;
        return s;
    }
};

TEST(Environment, DefaultsDescribeACurrentWindowsAndResetRestoresThem) {
    qorv::env::Reset();
    Snapshot d = Snapshot::Take();
    EXPECT_EQ(d.codePage, 1252u);
    EXPECT_EQ(d.userLcid, 0x0409u);
    EXPECT_EQ(d.uiLanguage, 0x0409);
    EXPECT_EQ(d.user, u"User");
    EXPECT_EQ(d.major, 10u);
    EXPECT_EQ(d.suiteMask & VER_SUITE_TERMINAL, 0);
    EXPECT_FALSE(d.admin);

    qorv::env::SetCodePage(932);
    qorv::env::SetLocale(0x0411);
    qorv::env::SetUser(u"Admin", true);
    qorv::env::SetComputerName(u"SERVER");
    qorv::env::SetTerminalServer(true);
    qorv::env::OsVersion old;
    old.major = 5;
    old.minor = 1;
    qorv::env::SetOsVersion(old);
    SetEnvironmentVariableW(u"USERNAME", u"Other");
    Snapshot changed = Snapshot::Take();
    EXPECT_EQ(changed.codePage, 932u);
    EXPECT_EQ(changed.userLcid, 0x0411u);
    EXPECT_EQ(changed.uiLanguage, 0x0411);
    EXPECT_EQ(changed.user, u"Admin");
    EXPECT_EQ(changed.computer, u"SERVER");
    EXPECT_EQ(changed.major, 5u);
    EXPECT_NE(changed.suiteMask & VER_SUITE_TERMINAL, 0);
    EXPECT_TRUE(changed.admin);

    qorv::env::Reset();
    Snapshot back = Snapshot::Take();
    EXPECT_EQ(back.codePage, d.codePage);
    EXPECT_EQ(back.userLcid, d.userLcid);
    EXPECT_EQ(back.user, d.user);
    EXPECT_EQ(back.computer, d.computer);
    EXPECT_EQ(back.major, d.major);
    EXPECT_EQ(back.suiteMask, d.suiteMask);
    EXPECT_EQ(back.admin, d.admin);
    WCHAR value[16];
    EXPECT_EQ(GetEnvironmentVariableW(u"USERNAME", value, 16), 4u); // the user's name again
}

} // namespace
