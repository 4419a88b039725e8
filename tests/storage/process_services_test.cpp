#include "tests/support/storage_fixture.h"
#include "common/storage/environment.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

// Whether another thread can take the session mutex now.
bool otherThreadCanTake() {
    bool taken = false;
    std::thread([&] {
        if (EnvLockSessionMutex(nullptr)) {
            taken = true;
            EnvUnlockSessionMutex(nullptr);
        }
    }).join();
    return taken;
}

// Whether another thread enters cache lock n within a short wait.
bool otherThreadEnters(int n) {
    std::promise<void> entered;
    std::future<void> done = entered.get_future();
    std::thread other([&] {
        EnvEnterLock(n);
        EnvLeaveLock(n);
        entered.set_value();
    });
    const bool got = done.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
    if (!got)
        EnvLeaveLock(n); // the lock this thread holds, so that the other can finish
    other.join();
    return got;
}

} // namespace

TEST_F(StorageTest, SessionMutexIsHeldAndReleasedForANullContext) {
    EnvSetSessionMutexWait(50);
    ASSERT_TRUE(EnvLockSessionMutex(nullptr));
    ASSERT_TRUE(EnvLockSessionMutex(nullptr)); // the owner takes it again
    EnvUnlockSessionMutex(nullptr);
    SetLastError(0);
    EXPECT_FALSE(otherThreadCanTake());
    EnvUnlockSessionMutex(nullptr);
    EXPECT_TRUE(otherThreadCanTake());
    EnvSetSessionMutexWait(kSessionMutexDefaultWait);
}

TEST_F(StorageTest, SessionMutexWaitIsBoundedAndReported) {
    EnvSetSessionMutexWait(30);
    ASSERT_TRUE(EnvLockSessionMutex(nullptr));
    BOOL got = TRUE;
    DWORD error = 0;
    std::thread([&] {
        got = EnvLockSessionMutex(nullptr);
        error = GetLastError();
    }).join();
    EXPECT_FALSE(got);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_TIMEOUT));
    EnvUnlockSessionMutex(nullptr);
    EnvSetSessionMutexWait(kSessionMutexDefaultWait);
}

TEST_F(StorageTest, PlainUserSharesTheMutexThePrintSystemMade) {
    // The print system (an administrator) makes the mutex first and keeps it open.
    qorv::env::SetUser(u"Spooler", true);
    HANDLE spooler = EnvCreateSessionMutex();
    ASSERT_NE(spooler, nullptr);
    qorv::env::SetUser(u"Plain", false);
    ASSERT_NE(Context(), nullptr);
    ASSERT_TRUE(EnvLockSessionMutex(nullptr));
    DWORD other = 0;
    std::thread([&] { other = WaitForSingleObject(spooler, 0); }).join();
    EXPECT_EQ(other, static_cast<DWORD>(WAIT_TIMEOUT)); // the user really holds it
    EnvUnlockSessionMutex(nullptr);
    std::thread([&] {
        other = WaitForSingleObject(spooler, 0);
        ReleaseMutex(spooler);
    }).join();
    EXPECT_EQ(other, static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(spooler);
}

TEST_F(StorageTest, AMutexThatCannotBeOpenedIsWorkedWithout) {
    // Made by another user with the default security: this user may not open it.
    qorv::env::SetUser(u"Other", false);
    HANDLE foreign = CreateMutexW(nullptr, FALSE, kSessionMutexName);
    ASSERT_NE(foreign, nullptr);
    ASSERT_EQ(WaitForSingleObject(foreign, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    qorv::env::SetUser(u"Plain", false);
    EnvSetSessionMutexWait(30);
    EXPECT_TRUE(EnvLockSessionMutex(nullptr));
    EnvUnlockSessionMutex(nullptr);
    EXPECT_NE(Context(), nullptr);
    EnvSetSessionMutexWait(kSessionMutexDefaultWait);
    ReleaseMutex(foreign);
    CloseHandle(foreign);
}

TEST_F(StorageTest, ContextWithoutMutexNeverCreatesIt) {
    SettingsContext* ctx = Context(4 | kCtxNoMutex);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(ctx->work->useMutex, 0);
    EXPECT_TRUE(EnvLockSessionMutex(ctx));
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, kSessionMutexName), nullptr);
    EnvUnlockSessionMutex(ctx);
}

TEST_F(StorageTest, LockNumbersOutsideOneAndTwoDoNothing) {
    // Entering lock 3 takes neither real lock.
    EnvEnterLock(3);
    EXPECT_TRUE(otherThreadEnters(1));
    EXPECT_TRUE(otherThreadEnters(2));
    // Leaving lock 0 or 3 leaves a held lock held.
    EnvEnterLock(1);
    EnvLeaveLock(0);
    EnvLeaveLock(3);
    EXPECT_FALSE(otherThreadEnters(1)); // leaves lock 1 once the wait has shown it held
    EXPECT_TRUE(otherThreadEnters(1));
    EnvEnterLock(2);
    EXPECT_FALSE(otherThreadEnters(2));
}

TEST_F(StorageTest, SystemVersionTests) {
    struct Case {
        DWORD major, minor, platform;
        BYTE product;
        int nt5, server2003, vista, win9x;
    } cases[] = {
        {4, 10, VER_PLATFORM_WIN32_WINDOWS, 1, 0, 0, 0, 1},
        {4, 0, VER_PLATFORM_WIN32_WINDOWS, 1, 0, 0, 0, 1},
        {5, 1, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 1, 0, 0, 0},
        {5, 2, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 1, 0, 0, 0},
        {5, 2, VER_PLATFORM_WIN32_NT, VER_NT_SERVER, 1, 1, 0, 0},
        {6, 0, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 1, 1, 1, 0},
        {10, 0, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " product " << +c.product);
        qorv::env::OsVersion v;
        v.major = c.major;
        v.minor = c.minor;
        v.platformId = c.platform;
        v.productType = c.product;
        qorv::env::SetOsVersion(v);
        EnvResetProcessAnswers();
        EXPECT_EQ(EnvIsNt5OrLater(), c.nt5);
        EXPECT_EQ(EnvIsServer2003OrLater(), c.server2003);
        EXPECT_EQ(EnvIsVistaOrLater(), c.vista);
        EXPECT_EQ(EnvIsWin9x(), c.win9x);
    }
}

TEST_F(StorageTest, TerminalServerAnswer) {
    qorv::env::SetTerminalServer(true);
    // Without a printer the system's suite decides.
    EXPECT_EQ(EnvIsTerminalServer(nullptr), 1);
    // With a printer the maker's library decides; the driver folder has none, so not.
    EXPECT_EQ(EnvIsTerminalServer(printer_), 0);
    // An older workstation system asks the suite even with a printer.
    qorv::env::OsVersion xp;
    xp.major = 5;
    xp.minor = 1;
    qorv::env::SetOsVersion(xp);
    EXPECT_EQ(EnvIsTerminalServer(printer_), 1);
}

TEST_F(StorageTest, TerminalServerLibraryAnswersOnlyWithOne) {
    qorv::env::OsVersion server2003;
    server2003.major = 5;
    server2003.minor = 2;
    server2003.productType = VER_NT_SERVER;
    qorv::env::SetOsVersion(server2003);
    struct Case {
        const char* answer;
        int expected;
    } cases[] = {{"1", 1}, {"0", 0}, {"2", 0}, {"-1", 0}};
    for (const Case& c : cases) {
        ::setenv("QORV_TSE_ANSWER", c.answer, 1);
        EXPECT_EQ(EnvIsTerminalServer(printer_), c.expected) << c.answer;
    }
    ::unsetenv("QORV_TSE_ANSWER");
}

TEST_F(StorageTest, TerminalServerModeIsDecidedByTheFirstPrinterAsked) {
    qorv::env::SetTerminalServer(true);
    EXPECT_EQ(EnvIsTsMode(nullptr), 1);
    EXPECT_EQ(EnvIsTsMode(printer_), 1); // kept from the first question
    EnvResetProcessAnswers();
    EXPECT_EQ(EnvIsTsMode(printer_), 0);
    EXPECT_EQ(EnvIsTsMode(nullptr), 0);
}

TEST_F(StorageTest, AdministratorTestFollowsTheCallerAndIgnoresTheCreationFlag) {
    qorv::env::SetAdministrator(true);
    EXPECT_EQ(EnvIsCallerAdmin(), 1);
    qorv::env::SetAdministrator(false);
    EXPECT_EQ(EnvIsCallerAdmin(), 0);
    SettingsContext* ctx = Context(4 | kCtxNoAdminCheck);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(EnvCheckAdmin(ctx), 0); // asking not to be tested grants nothing
    qorv::env::SetAdministrator(true);
    EXPECT_EQ(EnvCheckAdmin(ctx), 1);
}
