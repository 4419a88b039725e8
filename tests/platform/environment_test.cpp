// The host-side settings of the simulated machine and their reset to the defaults.
#include "qorv/environment.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace {

// One set of answers from the Win32 calls that report the simulated machine's settings, kept as
// plain values so that a test can compare the state before a change, after it and after a reset.
struct Snapshot {
    UINT codePage;
    LCID userLcid;
    LANGID uiLanguage;
    std::u16string user;
    std::u16string computer;
    DWORD major;
    WORD suiteMask;
    bool admin;

    // The questions are put on the calling thread, so the result shows what that thread sees. Both
    // names must fit 64 characters with their terminating null; the 300-character name further
    // down is therefore asked for separately.
    static Snapshot Take() {
        Snapshot s{};
        s.codePage = GetACP();
        s.userLcid = GetUserDefaultLCID();
        s.uiLanguage = GetUserDefaultUILanguage();
        WCHAR name[64];
        DWORD size = 64;
        GetUserNameW(name, &size);
        s.user = name;
        // GetUserNameW has overwritten size with the length of the user's name, so the capacity is
        // set again before the next call.
        size = 64;
        GetComputerNameW(name, &size);
        s.computer = name;
        OSVERSIONINFOEXW v{};
        // GetVersionExW tells the extended structure from the short one by this size, and only the
        // extended one has wSuiteMask.
        v.dwOSVersionInfoSize = sizeof(v);
        GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v));
        s.major = v.dwMajorVersion;
        s.suiteMask = v.wSuiteMask;
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        PSID admins = nullptr;
        // Two subauthorities, 32 and 544, under the NT authority make S-1-5-32-544, the built-in
        // Administrators group.
        AllocateAndInitializeSid(&nt, 2, 32, 544, 0, 0, 0, 0, 0, 0, &admins);
        BOOL member = FALSE;
        // A null token asks about the identity the calling thread is running under.
        CheckTokenMembership(nullptr, admins, &member);
        FreeSid(admins);
        s.admin = member != FALSE;
        return s;
    }
};

TEST(Environment, DefaultsDescribeACurrentWindowsAndResetRestoresThem) {
    // The settings are shared by the whole process, so the defaults are only certain after a
    // reset.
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
    // One locale setting drives both the user's LCID and the UI language, as the checks below
    // expect.
    qorv::env::SetLocale(0x0411);
    qorv::env::SetUser(u"Admin", true);
    qorv::env::SetComputerName(u"SERVER");
    qorv::env::SetTerminalServer(true);
    qorv::env::OsVersion old;
    old.major = 5;
    old.minor = 1;
    qorv::env::SetOsVersion(old);
    // Written straight to the environment block after SetUser, so the reset has to undo this too.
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
    // The count leaves out the terminating null: "User" gives 4, whereas "Other" or "Admin" would
    // give 5.
    EXPECT_EQ(GetEnvironmentVariableW(u"USERNAME", value, 16), 4u); // the user's name again
}

// Runs each piece of work on one other thread, which keeps whatever it kept between them.
class OtherThread {
  public:
    OtherThread() : thread_([this] { Loop(); }) {}
    // The null work makes Loop return; without it join would wait forever.
    ~OtherThread() {
        Run(nullptr);
        thread_.join();
    }
    OtherThread(const OtherThread&) = delete;
    OtherThread& operator=(const OtherThread&) = delete;
    // Runs `work` there and waits for it; null ends the thread.
    void Run(std::function<void()> work) {
        // For one calling thread at a time. Waiting releases the mutex so that Loop can take the
        // work, and pending_ turning false means the work has finished, so it may capture the
        // caller's locals by reference.
        std::unique_lock<std::mutex> lock(mutex_);
        work_ = std::move(work);
        pending_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !pending_; });
    }

  private:
    void Loop() {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return pending_; });
            // The work runs with mutex_ held, so it must not call Run on the same object.
            std::function<void()> work = std::move(work_);
            if (work)
                work();
            pending_ = false;
            changed_.notify_all();
            // The null work is acknowledged before the loop ends, because Run waits for that even
            // from the destructor.
            if (!work)
                return;
        }
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> work_;
    bool pending_ = false;
    // Declared last because members are constructed in order: Loop starts at once and uses all the
    // others.
    std::thread thread_;
};

// A thread that asked the user, the version, the administrator test and the tick count before
// sees each change made by another thread at its very next question; a user's name too long
// for what a thread keeps comes whole through the size protocol.
TEST(Environment, EveryThreadSeesAChangeAtItsNextQuestion) {
    qorv::env::Reset();
    // With the clock stopped, the tick counts can be checked exactly: 1000, then 1025 after
    // advancing by 25.
    qorv::env::FreezeTime(true);
    qorv::env::SetTicks(1000);
    OtherThread other;
    auto ask = [&](Snapshot* answers, DWORD* ticks) {
        other.Run([&] {
            *answers = Snapshot::Take();
            *ticks = GetTickCount();
        });
    };
    Snapshot before{};
    DWORD ticksBefore = 0;
    // This first round gives the thread old answers it could have kept; the changes below are made
    // on the test's own thread.
    ask(&before, &ticksBefore);
    EXPECT_EQ(before.user, u"User");
    EXPECT_EQ(ticksBefore, 1000u);

    qorv::env::SetUser(u"Clerk", true);
    qorv::env::OsVersion old;
    old.major = 6;
    old.minor = 1;
    qorv::env::SetOsVersion(old);
    qorv::env::SetTerminalServer(true);
    qorv::env::AdvanceTime(25);
    Snapshot after{};
    DWORD ticksAfter = 0;
    ask(&after, &ticksAfter);
    EXPECT_EQ(after.user, u"Clerk");
    EXPECT_TRUE(after.admin);
    EXPECT_EQ(after.major, 6u);
    EXPECT_NE(after.suiteMask & VER_SUITE_TERMINAL, 0);
    EXPECT_EQ(ticksAfter, 1025u);

    const std::u16string longName(300, u'n');
    qorv::env::SetUser(longName, false);
    std::u16string got;
    DWORD firstSize = 0, secondSize = 0;
    other.Run([&] {
        WCHAR small[8];
        firstSize = 8;
        // Eight characters are too few, so the call fails and puts the needed size in firstSize:
        // 300 characters and the null, 301.
        if (!GetUserNameW(small, &firstSize)) {
            std::u16string buffer(firstSize, u'\0');
            secondSize = firstSize;
            // The buffer holds 301 characters; c_str() ends the copy at the null, so got has the
            // 300 of the name.
            if (GetUserNameW(buffer.data(), &secondSize))
                got = buffer.c_str();
        }
    });
    EXPECT_EQ(firstSize, 301u);
    EXPECT_EQ(secondSize, 301u);
    EXPECT_EQ(got, longName);
    qorv::env::Reset();
}

} // namespace
