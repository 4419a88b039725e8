// Critical sections and the named mutex: recursion, exclusion across threads and processes,
// abandonment and the owner checks.
#include "qorv/environment.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

// One name per test, so tests never share a mutex.
std::u16string MutexName(const char* test) {
    std::u16string name = u"Global\\QorvTest";
    for (const char* p = test; *p; ++p)
        name.push_back(static_cast<char16_t>(*p));
    // The suffix is the last decimal digit of the calling process's id: pid 4127 and test "Open"
    // give Global\QorvTestOpen_7. A forked child has another pid, so each test builds the name
    // before it forks and lets the child capture the finished string.
    name += u"_" + std::u16string(1, static_cast<char16_t>(u'0' + ::getpid() % 10));
    return name;
}

// Runs `body` in a child process and answers its exit code.
template <class Body> int InChild(Body body) {
    // The child works on a copy of this process's memory, so what `body` assigns never reaches the
    // parent. Only its return value does, as the exit code, which keeps just the low eight bits.
    // _exit ends the child there, before it can return into the test runner or run exit handlers.
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 100 stands for a child that did not exit by itself, such as one killed by a signal. The
    // bodies return 0, 1 or 2, so it cannot be mistaken for one of their answers.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(CriticalSection, RecursiveAndExclusive) {
    CRITICAL_SECTION cs;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs)); // the owner may enter again
    // Starts at the opposite of the expected answer, so the check fails if the thread never stores
    // a result. The thread uses the try form because a blocking enter would never return while
    // this thread holds the section and waits in join().
    BOOL otherGot = TRUE;
    std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(otherGot);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    std::thread([&] {
        otherGot = TryEnterCriticalSection(&cs);
        // The thread ends right after this, so it has to give the section back itself; ownership
        // belongs to the thread that entered.
        if (otherGot)
            LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(otherGot);
    DeleteCriticalSection(&cs);
}

// Threads that take a section again and again, recursively, keep each other out of it, with and
// without spinning first; a thread waiting for a held section gets it once the owner leaves, and
// a thread that does not own it cannot leave it for the owner.
TEST(CriticalSection, ExclusiveUnderContentionAndWakesItsWaiters) {
    for (DWORD spin : {0u, 4000u}) {
        SCOPED_TRACE(spin);
        CRITICAL_SECTION cs;
        ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, spin));
        long counter = 0; // guarded by the section alone
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 20000; ++i) {
                    EnterCriticalSection(&cs);
                    EnterCriticalSection(&cs);
                    // Read and write are separate steps, so a failure of exclusion shows up as a
                    // lost update: two threads that both see 41 both store 42, and the final count
                    // is one short.
                    const long seen = counter;
                    counter = seen + 1;
                    LeaveCriticalSection(&cs);
                    LeaveCriticalSection(&cs);
                }
            });
        for (std::thread& t : threads)
            t.join();
        // 4 threads times 20000 rounds, one increment each, gives 80000 only if no update was
        // lost.
        EXPECT_EQ(counter, 80000);

        // Taken before the waiter starts, so the waiter is sure to find the section held.
        EnterCriticalSection(&cs);
        std::atomic<bool> entered{false};
        std::thread waiter([&] {
            LeaveCriticalSection(&cs); // not its own: changes nothing
            EnterCriticalSection(&cs);
            entered = true;
            LeaveCriticalSection(&cs);
        });
        // Time for the waiter to get past its foreign leave and into its enter. Had that leave
        // released the section, the enter would succeed and `entered` would turn true in these 50
        // ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(entered.load());
        LeaveCriticalSection(&cs);
        // Returns only if the leave above let the blocked waiter through; a lost wake-up would
        // hang the test here.
        waiter.join();
        EXPECT_TRUE(entered.load());
        DeleteCriticalSection(&cs);
    }
}

TEST(NamedMutex, RecursiveForItsOwnerAndReleasedOncePerTake) {
    std::u16string name = MutexName("Recursive");
    HANDLE m = CreateMutexW(nullptr, FALSE, name.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    // The second take by the same thread succeeds at once and raises the count to two, so two
    // releases are needed before another thread can get the mutex.
    EXPECT_EQ(WaitForSingleObject(m, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD other = 0;
    // Ownership goes by thread, so the attempt needs a thread of its own; on this one the wait
    // would simply succeed again. The 20 ms limit lets join() return while the mutex is held.
    auto tryOther = [&] { std::thread([&] { other = WaitForSingleObject(m, 20); }).join(); };
    ASSERT_TRUE(ReleaseMutex(m));
    tryOther();
    EXPECT_EQ(other, static_cast<DWORD>(WAIT_TIMEOUT)); // still held once
    ASSERT_TRUE(ReleaseMutex(m));
    // Cleared so that the code read below can only come from the failing third release.
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    std::thread([&] {
        other = WaitForSingleObject(m, 20);
        // Without this release the thread would end as owner and leave the mutex abandoned.
        ReleaseMutex(m);
    }).join();
    EXPECT_EQ(other, static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(CloseHandle(m));
    EXPECT_FALSE(CloseHandle(m));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(NamedMutex, SecondCreationOpensTheSameMutex) {
    std::u16string name = MutexName("Open");
    // The NULL-DACL attributes the settings code passes are accepted.
    SECURITY_DESCRIPTOR sd;
    ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    // TRUE with a null pointer means a DACL that is present but null, which grants everyone
    // access. That differs from a descriptor with no DACL set, where default security applies.
    ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));
    SECURITY_ATTRIBUTES sa{sizeof(sa), &sd, FALSE};
    HANDLE a = CreateMutexW(&sa, FALSE, name.c_str());
    // CreateMutexW sets the last error on success too, and that is how a new mutex is told from an
    // opened one. It has to be read before the next call, so the null checks wait until all three
    // handles exist.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE b = CreateMutexW(&sa, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    HANDLE c = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(WaitForSingleObject(a, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD other = 0;
    // The mutex was taken through `a` and is tried here through `c` from another thread; the
    // timeout shows that both handles lead to one mutex.
    std::thread([&] { other = WaitForSingleObject(c, 0); }).join();
    EXPECT_EQ(other, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(ReleaseMutex(b)); // any handle of the owner thread releases
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, MutexName("NeverMade").c_str()), nullptr);
    CloseHandle(a);
    CloseHandle(b);
    CloseHandle(c);
}

TEST(NamedMutex, ExcludesAcrossThreads) {
    std::u16string name = MutexName("Threads");
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    auto worker = [&] {
        // Each worker gets its own handle by name: whichever comes first creates the mutex and the
        // others open it, so exclusion has to hold across separate handles.
        HANDLE m = CreateMutexW(nullptr, FALSE, name.c_str());
        for (int i = 0; i < 50; ++i) {
            WaitForSingleObject(m, INFINITE);
            int now = ++inside;
            maxInside = std::max(maxInside.load(), now);
            // Giving up the processor while inside invites the other workers to run; if one got
            // past its wait, `inside` would reach 2 and `maxInside` would record it.
            std::this_thread::yield();
            --inside;
            ReleaseMutex(m);
        }
        CloseHandle(m);
    };
    std::thread t1(worker), t2(worker), t3(worker);
    t1.join();
    t2.join();
    t3.join();
    EXPECT_EQ(maxInside.load(), 1);
}

TEST(NamedMutex, ExcludesAcrossProcesses) {
    std::u16string name = MutexName("Processes");
    HANDLE m = CreateMutexW(nullptr, FALSE, name.c_str());
    ASSERT_EQ(WaitForSingleObject(m, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    // While this process holds it, a child times out...
    EXPECT_EQ(InChild([&] {
                  // The child goes through the name rather than the handle value it inherited, so
                  // the mutex must be found from another process.
                  HANDLE c = CreateMutexW(nullptr, FALSE, name.c_str());
                  return WaitForSingleObject(c, 50) == WAIT_TIMEOUT ? 0 : 1;
              }),
              0);
    ASSERT_TRUE(ReleaseMutex(m));
    // ...and once released, the child takes it, and this process waits for the child: it has
    // the mutex only after the child's last step before the release (the steps are counted in
    // memory both processes share, the test's own clock).
    auto* steps = static_cast<std::atomic<int>*>(::mmap(nullptr, sizeof(std::atomic<int>),
                                                        PROT_READ | PROT_WRITE,
                                                        MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    // mmap reports failure as MAP_FAILED, not as null. The mapping is shared because ordinary
    // memory is copied by fork, and the child's store would then stay invisible here.
    ASSERT_NE(steps, MAP_FAILED);
    new (steps) std::atomic<int>(0);
    // `taken` carries a byte from the child once its wait has returned; `waiting` carries one back
    // when this process is about to wait. Both must exist before the fork so that each side has
    // the ends it uses.
    int taken[2], waiting[2];
    ASSERT_EQ(::pipe(taken), 0);
    ASSERT_EQ(::pipe(waiting), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        HANDLE c = CreateMutexW(nullptr, FALSE, name.c_str());
        // The result is kept until the exit code, and the byte is sent whatever it is, so the
        // parent's read is answered even when the wait failed.
        DWORD r = WaitForSingleObject(c, 2000);
        char byte = 'x';
        (void)!::write(taken[1], &byte, 1);
        (void)!::read(waiting[0], &byte, 1); // this process is about to wait
        // A chance for the parent to enter its wait first. The order that matters is the store
        // before the release: whoever gets the mutex afterwards must see 1.
        std::this_thread::yield();
        *steps = 1;
        ReleaseMutex(c);
        ::_exit(r == WAIT_OBJECT_0 ? 0 : 1);
    }
    char byte = 0;
    // Blocks until the child reports that its wait is over, so the zero-timeout check below does
    // not run too early.
    ASSERT_EQ(::read(taken[0], &byte, 1), 1);
    EXPECT_EQ(WaitForSingleObject(m, 0), static_cast<DWORD>(WAIT_TIMEOUT)); // the child holds it
    ASSERT_EQ(::write(waiting[1], &byte, 1), 1);
    EXPECT_EQ(WaitForSingleObject(m, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(steps->load(), 1);
    ReleaseMutex(m);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {taken[0], taken[1], waiting[0], waiting[1]})
        ::close(fd);
    ::munmap(steps, sizeof(std::atomic<int>));
    CloseHandle(m);
}

TEST(NamedMutex, OwnerThatEndsLeavesItAbandoned) {
    std::u16string name = MutexName("AbandonThread");
    HANDLE m = CreateMutexW(nullptr, FALSE, name.c_str());
    std::thread([&] {
        EXPECT_EQ(WaitForSingleObject(m, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    }).join();
    // WAIT_ABANDONED still hands over ownership; it only tells the new owner that the previous one
    // ended without releasing.
    EXPECT_EQ(WaitForSingleObject(m, 1000), static_cast<DWORD>(WAIT_ABANDONED));
    ASSERT_TRUE(ReleaseMutex(m)); // an abandoned mutex is owned all the same
    EXPECT_EQ(WaitForSingleObject(m, 0), static_cast<DWORD>(WAIT_OBJECT_0)); // and clean again
    ReleaseMutex(m);
    CloseHandle(m);

    HANDLE u = CreateMutexW(nullptr, FALSE, nullptr); // unnamed works the same way
    std::thread([&] { WaitForSingleObject(u, 0); }).join();
    EXPECT_EQ(WaitForSingleObject(u, 0), static_cast<DWORD>(WAIT_ABANDONED));
    ReleaseMutex(u);
    CloseHandle(u);
}

TEST(NamedMutex, OwnerProcessThatDiesLeavesItAbandoned) {
    std::u16string name = MutexName("AbandonProcess");
    EXPECT_EQ(InChild([&] {
                  HANDLE c = CreateMutexW(nullptr, FALSE, name.c_str());
                  return WaitForSingleObject(c, 0) == WAIT_OBJECT_0 ? 0 : 1; // exits holding it
              }),
              0);
    // This process had no handle when the child died, so the abandoned state must outlive the
    // owner's process and be found by name.
    HANDLE m = CreateMutexW(nullptr, FALSE, name.c_str());
    EXPECT_EQ(WaitForSingleObject(m, 1000), static_cast<DWORD>(WAIT_ABANDONED));
    ReleaseMutex(m);
    EXPECT_EQ(WaitForSingleObject(m, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ReleaseMutex(m);
    CloseHandle(m);
}

TEST(NamedMutex, InitialOwnerAndBadHandles) {
    std::u16string name = MutexName("Initial");
    // TRUE makes the creating thread the owner without a wait, and that counts as one take: a
    // single release frees the mutex.
    HANDLE m = CreateMutexW(nullptr, TRUE, name.c_str());
    DWORD other = 0;
    std::thread([&] { other = WaitForSingleObject(m, 0); }).join();
    EXPECT_EQ(other, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(uintptr_t{0x7ff0}), 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A DACL of full access for the Administrators and wait-and-release for authenticated users,
// as the print system gives a mutex that every user shares.
struct SharedMutexSecurity {
    // `sa` points to `sd`, and the constructor makes `sd` point to `acl`, all within this object.
    // It must stay where it was built and outlive the calls that use `sa`; a copy would still
    // point into the original.
    SECURITY_DESCRIPTOR sd{};
    PSID admins = nullptr, users = nullptr;
    // Aligned because it is used as an ACL through a cast. The content needs 52 bytes: an 8-byte
    // header, 24 for the entry with the two-part administrators SID and 20 for the one-part users
    // SID.
    alignas(8) BYTE acl[128] = {};
    SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), &sd, FALSE};
    SharedMutexSecurity() {
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                 0, 0, 0, 0, &admins);
        AllocateAndInitializeSid(&nt, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0,
                                 &users);
        auto* a = reinterpret_cast<PACL>(acl);
        InitializeAcl(a, sizeof(acl), ACL_REVISION);
        AddAccessAllowedAce(a, ACL_REVISION, MUTEX_ALL_ACCESS, admins);
        AddAccessAllowedAce(a, ACL_REVISION, SYNCHRONIZE | MUTEX_MODIFY_STATE, users);
        InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&sd, TRUE, a, FALSE);
    }
    ~SharedMutexSecurity() {
        FreeSid(admins);
        FreeSid(users);
    }
};

TEST(NamedMutex, OpensAreCheckedAgainstTheCreatorsDacl) {
    qorv::env::Reset();
    std::u16string name = MutexName("Dacl");
    SharedMutexSecurity security;
    // The creator is an administrator, so the all-access request of CreateMutexW agrees with the
    // DACL.
    qorv::env::SetUser(u"Admin", true);
    HANDLE made = CreateMutexW(&security.sa, FALSE, name.c_str());
    ASSERT_NE(made, nullptr);
    qorv::env::SetUser(u"Plain", false);
    // Each case opens the existing mutex as the plain user with a different access mask. The DACL
    // gives that user only SYNCHRONIZE and MUTEX_MODIFY_STATE, so a request for anything more is
    // refused whole, not cut down to what is allowed.
    struct Case {
        const char* what;
        std::function<HANDLE()> open;
        bool granted;
    } cases[] = {
        {"create asks for all access",
         [&] { return CreateMutexW(&security.sa, FALSE, name.c_str()); }, false},
        {"open for all access", [&] { return OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name.c_str()); },
         false},
        {"open for delete", [&] { return OpenMutexW(DELETE, FALSE, name.c_str()); }, false},
        {"open for wait and release",
         [&] { return OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str()); }, true},
        {"create for wait and release",
         [&] {
             // Unlike CreateMutexW, this form names the access it wants, so a plain user can use
             // it on a mutex that already exists. The 0 asks for no initial ownership.
             return CreateMutexExW(&security.sa, name.c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        HANDLE h = c.open();
        if (!c.granted) {
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
            continue;
        }
        ASSERT_NE(h, nullptr);
        // The same mutex: held through this handle, the creator's handle waits in vain.
        ASSERT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_OBJECT_0));
        DWORD other = 0;
        std::thread([&] { other = WaitForSingleObject(made, 0); }).join();
        EXPECT_EQ(other, static_cast<DWORD>(WAIT_TIMEOUT));
        EXPECT_TRUE(ReleaseMutex(h));
        CloseHandle(h);
    }
    // Same user name, now with administrator rights: the call refused in the first case succeeds,
    // and ERROR_ALREADY_EXISTS shows that it opened the old mutex.
    qorv::env::SetAdministrator(true);
    HANDLE admin = CreateMutexW(&security.sa, FALSE, name.c_str());
    EXPECT_NE(admin, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(admin);
    CloseHandle(made);
    qorv::env::Reset();
}

TEST(NamedMutex, HandleRightsLimitWaitAndRelease) {
    std::u16string name = MutexName("Rights");
    HANDLE made = CreateMutexW(nullptr, FALSE, name.c_str());
    ASSERT_NE(made, nullptr);
    HANDLE waitOnly = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    HANDLE releaseOnly = OpenMutexW(MUTEX_MODIFY_STATE, FALSE, name.c_str());
    ASSERT_NE(waitOnly, nullptr);
    ASSERT_NE(releaseOnly, nullptr);
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(releaseOnly, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_EQ(WaitForSingleObject(waitOnly, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // Owning the mutex is not enough: the handle needs MUTEX_MODIFY_STATE as well. The refusal
    // leaves the mutex held, and the same thread then releases it through the other handle.
    EXPECT_FALSE(ReleaseMutex(waitOnly));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(ReleaseMutex(releaseOnly));
    for (HANDLE h : {waitOnly, releaseOnly, made})
        CloseHandle(h);
}

TEST(NamedMutex, DefaultSecurityKeepsOtherUsersOutAcrossProcesses) {
    qorv::env::Reset();
    std::u16string name = MutexName("Default");
    qorv::env::SetUser(u"First", false);
    HANDLE made = CreateMutexW(nullptr, FALSE, name.c_str());
    ASSERT_NE(made, nullptr);
    // Another process of another user cannot open it at all; one of the same user can.
    auto openAs = [&](const char16_t* user) {
        return InChild([&] {
            qorv::env::SetUser(user, false);
            HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
            if (h != nullptr)
                return 0;
            // 1 means refused and 2 any other error, so a mutex that was merely not found cannot
            // pass for one that was denied.
            return GetLastError() == ERROR_ACCESS_DENIED ? 1 : 2;
        });
    };
    EXPECT_EQ(openAs(u"Second"), 1);
    EXPECT_EQ(openAs(u"First"), 0);
    // Once the last handle is closed the mutex is gone: nothing to open, and the next
    // creator sets its own security.
    CloseHandle(made);
    SetLastError(0);
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(InChild([&] {
                  qorv::env::SetUser(u"Second", false);
                  HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
                  // ERROR_SUCCESS rather than ERROR_ALREADY_EXISTS proves that the second user
                  // made a new mutex and did not open a leftover of the first.
                  return h != nullptr && GetLastError() == ERROR_SUCCESS ? 0 : 1;
              }),
              0);
    qorv::env::Reset();
}

TEST(Interlocked, ReturnsTheNewOrOldValueAsDocumented) {
    LONG v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    // The arguments are target, new value, comparand. `v` is 9 and matches, so 1 is stored and the
    // old 9 comes back; increment and decrement return the new value instead.
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
    EXPECT_EQ(v, 1);
}

} // namespace
