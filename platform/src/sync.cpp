// Critical sections and mutexes. A named mutex is one in-process object per name plus an
// exclusive lock (flock) on a file under the machine root, so processes of the same root
// exclude each other. The lock file holds the owner's process id while the mutex is owned
// and is emptied on release: a holder that ends without releasing leaves its id behind,
// which the next owner sees as abandonment.
//
// As on Windows a named mutex exists while some process has it open, and its creator's
// security descriptor decides who may open it: a second file beside the lock file keeps the
// DACL, and every process that has the mutex open holds a shared lock on it. A creation
// finds the mutex existing elsewhere when it cannot lock that file exclusively.
#include "codepage.h"
#include "handles.h"
#include "process_internal.h"
#include "object_security.h"
#include "path_map.h"
#include "win/winsync.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// ---- Critical sections
//
// A section keeps its state in its own fields, as on Windows: `impl` marks it initialised
// (it holds the section's address), `reserved0` is the lock word (0 free, 1 taken, 2 taken
// and a thread may sleep on it), `reserved[0]` the owning thread's tag and `reserved[1]` how
// many times the owner entered. Taking a free section is one atomic exchange, no call.

bool CsReady(LPCRITICAL_SECTION cs) {
    return cs != nullptr && cs->impl != nullptr;
}

// Tells the threads apart: the address of a per-thread byte.
thread_local char threadTagByte;
ULONG_PTR ThreadTag() {
    return reinterpret_cast<ULONG_PTR>(&threadTagByte);
}

std::atomic_ref<DWORD> CsWord(LPCRITICAL_SECTION cs) {
    return std::atomic_ref<DWORD>(cs->reserved0);
}
std::atomic_ref<ULONG_PTR> CsOwner(LPCRITICAL_SECTION cs) {
    return std::atomic_ref<ULONG_PTR>(cs->reserved[0]);
}

// Takes a section that another thread holds: spins as often as its spin count says, then
// sleeps on the lock word until the owner leaves.
[[gnu::noinline]] void CsWait(LPCRITICAL_SECTION cs) {
    auto word = CsWord(cs);
    for (DWORD spin = 0; spin < cs->spinCount; ++spin) {
        DWORD free = 0;
        if (word.load(std::memory_order_relaxed) == 0 &&
            word.compare_exchange_weak(free, 1, std::memory_order_acquire))
            return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    while (word.exchange(2, std::memory_order_acquire) != 0)
        ::syscall(SYS_futex, &cs->reserved0, FUTEX_WAIT_PRIVATE, 2, nullptr, nullptr, 0);
}

// ---- Mutexes

struct MutexCore {
    std::mutex lock;
    std::condition_variable changed;
    bool owned = false;
    std::thread::id owner;
    unsigned recursion = 0;
    bool abandoned = false; // unnamed mutexes: the owner thread ended holding it
    std::string lockPath;   // named: the lock file; empty for an unnamed mutex
    int fd = -1;
    pid_t fdPid = 0;     // the process that opened fd (a forked child opens its own)
    int presenceFd = -1; // named: the security file, share-locked while open here
    PlatObjectSecurity security;

    ~MutexCore() {
        if (fd >= 0)
            ::close(fd);
        if (presenceFd >= 0)
            ::close(presenceFd);
    }

    // Opens the lock file for this process; false when it cannot.
    bool EnsureFile() {
        if (lockPath.empty())
            return true;
        if (fd >= 0 && fdPid == ::getpid())
            return true;
        if (fd >= 0) { // inherited over fork: the parent's state is not ours
            ::close(fd);
            owned = false;
            recursion = 0;
        }
        fd = PlatOpenBeneath(lockPath, O_RDWR | O_CREAT, 0666);
        fdPid = ::getpid();
        return fd >= 0;
    }
};

class MutexObject : public PlatObject {
  public:
    MutexObject(std::shared_ptr<MutexCore> c, DWORD granted)
        : core(std::move(c)), access{granted} {}
    std::shared_ptr<MutexCore> core;
    DWORD access; // the rights the handle was opened with
};

constexpr DWORD kMutantQueryState = 0x0001; // MUTEX_MODIFY_STATE: needed to release
const GENERIC_MAPPING kMutexMapping = {STANDARD_RIGHTS_READ | kMutantQueryState,
                                       STANDARD_RIGHTS_WRITE, STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE,
                                       MUTEX_ALL_ACCESS};

struct Registry {
    std::mutex lock;
    std::map<std::u16string, std::weak_ptr<MutexCore>> named;
};

Registry& Names() {
    static auto* r = new Registry;
    return *r;
}

// Mutexes the current thread owns; those still owned when the thread ends are abandoned.
struct OwnedByThread {
    std::vector<std::shared_ptr<MutexCore>> cores;
    ~OwnedByThread();
};
thread_local OwnedByThread ownedByThread;

void Forget(const std::shared_ptr<MutexCore>& core) {
    auto& v = ownedByThread.cores;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (*it == core) {
            v.erase(it);
            return;
        }
    }
}

// Gives up ownership; `abandon` leaves the owner mark in the lock file.
void Unown(MutexCore& c, bool abandon) {
    if (c.fd >= 0 && c.fdPid == ::getpid()) {
        if (!abandon && ::ftruncate(c.fd, 0) != 0) {
            // An owner mark that cannot be cleared only makes the next owner see abandonment.
        }
        ::flock(c.fd, LOCK_UN);
    }
    if (abandon && c.lockPath.empty())
        c.abandoned = true;
    c.owned = false;
    c.recursion = 0;
    c.changed.notify_all();
}

OwnedByThread::~OwnedByThread() {
    for (auto& core : cores) {
        std::lock_guard guard(core->lock);
        if (core->owned && core->owner == std::this_thread::get_id())
            Unown(*core, true);
    }
}

DWORD Acquire(const std::shared_ptr<MutexCore>& core, DWORD milliseconds) {
    using Clock = std::chrono::steady_clock;
    bool infinite = milliseconds == INFINITE;
    auto deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : milliseconds);
    MutexCore& c = *core;
    std::unique_lock guard(c.lock);
    if (!c.EnsureFile()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return WAIT_FAILED;
    }
    if (c.owned && c.owner == std::this_thread::get_id()) {
        ++c.recursion;
        return WAIT_OBJECT_0;
    }
    // Within the process first, then against other processes.
    auto free = [&] { return !c.owned; };
    if (infinite)
        c.changed.wait(guard, free);
    else if (!c.changed.wait_until(guard, deadline, free))
        return WAIT_TIMEOUT;
    c.owned = true;
    c.owner = std::this_thread::get_id();
    c.recursion = 0;
    bool abandoned = false;
    if (c.fd >= 0) {
        int fd = c.fd;
        guard.unlock();
        bool locked = false;
        for (auto pause = std::chrono::microseconds(200);;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                locked = true;
                break;
            }
            if (!infinite && Clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(5000));
        }
        guard.lock();
        if (!locked) {
            c.owned = false;
            c.changed.notify_all();
            return WAIT_TIMEOUT;
        }
        char mark[32];
        ssize_t n = ::pread(fd, mark, sizeof(mark), 0);
        abandoned = n > 0;
        int len = std::snprintf(mark, sizeof(mark), "%d\n", static_cast<int>(::getpid()));
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, mark, static_cast<size_t>(len), 0) != len) {
            // Without the mark an owner that dies is not seen as abandoning: still exclusive.
        }
    } else {
        abandoned = c.abandoned;
        c.abandoned = false;
    }
    c.recursion = 1;
    ownedByThread.cores.push_back(core);
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

std::string LockFileFor(const std::u16string& name) {
    bool global = name.rfind(u"Global\\", 0) == 0;
    std::u16string bare = name;
    if (global)
        bare = name.substr(7);
    else if (name.rfind(u"Local\\", 0) == 0)
        bare = name.substr(6);
    std::string file = global ? "g_" : "l_";
    char hex[8];
    for (char16_t ch : bare) {
        std::snprintf(hex, sizeof(hex), "%04x", static_cast<unsigned>(ch));
        file += hex;
    }
    const std::string dir = PlatStateDir() + "/mutex";
    PlatMakeDirs(dir);
    return dir + "/" + file;
}

// The rights a creator gets on its new object: all it asks for.
DWORD CreatorAccess(DWORD desired) {
    return PlatObjectAccessGranted(PlatObjectSecurity{true, {}}, desired, kMutexMapping);
}

// Reads the whole security file.
bool ReadSecurity(int fd, PlatObjectSecurity* out) {
    std::string bytes;
    char buffer[512];
    for (off_t at = 0;;) {
        ssize_t n = ::pread(fd, buffer, sizeof(buffer), at);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
        at += n;
    }
    return PlatObjectSecurityDecode(bytes, out);
}

bool WriteSecurity(int fd, const PlatObjectSecurity& security) {
    std::string bytes = PlatObjectSecurityEncode(security);
    return ::ftruncate(fd, 0) == 0 &&
           ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
}

// Serialises the decisions "exists elsewhere or made here" of all processes of the root.
class NamesLock {
  public:
    NamesLock() {
        fd_ = PlatOpenBeneath(PlatStateDir() + "/mutex/.names", O_RDWR | O_CREAT, 0666);
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~NamesLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Opens (and with `create` makes) a named mutex; an existing one grants only what its DACL
// allows the caller of `desired`, else ERROR_ACCESS_DENIED. A new one is the creator's with
// `desired` and the security of `attributes`.
HANDLE OpenNamed(LPCWSTR name, bool create, const SECURITY_ATTRIBUTES* attributes, DWORD desired,
                 bool* existed) {
    std::u16string key(name);
    std::string path = LockFileFor(key);
    Registry& r = Names();
    std::lock_guard guard(r.lock);
    auto& slot = r.named[key + u"|" + std::u16string(path.begin(), path.end())];
    std::shared_ptr<MutexCore> core = slot.lock();
    *existed = core != nullptr;
    DWORD granted = desired;
    if (core) {
        granted = PlatObjectAccessGranted(core->security, desired, kMutexMapping);
    } else {
        auto made = std::make_shared<MutexCore>();
        made->lockPath = path;
        NamesLock names;
        made->presenceFd = PlatOpenBeneath(path + ".sd", O_RDWR | O_CREAT, 0666);
        if (!names.held() || made->presenceFd < 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        *existed = ::flock(made->presenceFd, LOCK_EX | LOCK_NB) != 0;
        if (*existed) {
            if (!ReadSecurity(made->presenceFd, &made->security)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            granted = PlatObjectAccessGranted(made->security, desired, kMutexMapping);
        } else if (!create) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        } else if (!PlatObjectSecurityFrom(attributes, &made->security)) {
            return nullptr;
        } else if (!WriteSecurity(made->presenceFd, made->security)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        } else {
            granted = CreatorAccess(desired);
        }
        if (granted == 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // Held while this process has the mutex open; the names lock keeps the step from an
        // exclusive to a shared lock out of other processes' sight.
        ::flock(made->presenceFd, LOCK_SH);
        core = made;
        slot = core;
    }
    if (granted == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    {
        std::lock_guard coreGuard(core->lock);
        if (!core->EnsureFile()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
    }
    return PlatHandleAdd(std::make_shared<MutexObject>(core, granted));
}

} // namespace

extern "C" {

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    InitializeCriticalSectionAndSpinCount(cs, 0);
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount) {
    if (cs == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *cs = CRITICAL_SECTION{};
    cs->impl = cs;
    cs->spinCount = spinCount;
    return TRUE;
}

// Hot: a cache hit takes its table's section (kept with the hit's other code).
[[gnu::hot]] void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (!CsReady(cs))
        return;
    const ULONG_PTR self = ThreadTag();
    if (CsOwner(cs).load(std::memory_order_relaxed) == self) {
        ++cs->reserved[1];
        return;
    }
    DWORD free = 0;
    if (!CsWord(cs).compare_exchange_strong(free, 1, std::memory_order_acquire))
        CsWait(cs);
    CsOwner(cs).store(self, std::memory_order_relaxed);
    cs->reserved[1] = 1;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (!CsReady(cs))
        return FALSE;
    const ULONG_PTR self = ThreadTag();
    if (CsOwner(cs).load(std::memory_order_relaxed) == self) {
        ++cs->reserved[1];
        return TRUE;
    }
    DWORD free = 0;
    if (!CsWord(cs).compare_exchange_strong(free, 1, std::memory_order_acquire))
        return FALSE;
    CsOwner(cs).store(self, std::memory_order_relaxed);
    cs->reserved[1] = 1;
    return TRUE;
}

// A thread that does not own the section leaves it as it is.
[[gnu::hot]] void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    if (!CsReady(cs) || CsOwner(cs).load(std::memory_order_relaxed) != ThreadTag())
        return;
    if (--cs->reserved[1] != 0)
        return;
    CsOwner(cs).store(0, std::memory_order_relaxed);
    if (CsWord(cs).exchange(0, std::memory_order_release) == 2)
        ::syscall(SYS_futex, &cs->reserved0, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    if (cs != nullptr)
        cs->impl = nullptr;
}

// An existing named mutex is opened with the access asked for and set ERROR_ALREADY_EXISTS;
// its DACL decides whether the caller gets it.
HANDLE WINAPI CreateMutexExW(LPSECURITY_ATTRIBUTES attributes, LPCWSTR name, DWORD flags,
                             DWORD desiredAccess) {
    if (flags & ~static_cast<DWORD>(CREATE_MUTEX_INITIAL_OWNER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE h = nullptr;
    bool existed = false;
    if (name == nullptr || name[0] == 0) {
        PlatObjectSecurity unused;
        if (!PlatObjectSecurityFrom(attributes, &unused))
            return nullptr;
        h = PlatHandleAdd(std::make_shared<MutexObject>(std::make_shared<MutexCore>(),
                                                        CreatorAccess(desiredAccess)));
    } else {
        h = OpenNamed(name, true, attributes, desiredAccess, &existed);
        if (h == nullptr)
            return nullptr;
    }
    if ((flags & CREATE_MUTEX_INITIAL_OWNER) && !existed) {
        // Another process may hold a mutex of this name: ownership is then not granted.
        auto object = PlatHandleGet<MutexObject>(h);
        Acquire(object->core, name ? 0 : INFINITE);
    }
    SetLastError(existed ? DWORD{ERROR_ALREADY_EXISTS} : DWORD{ERROR_SUCCESS});
    return h;
}

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name) {
    return CreateMutexExW(attributes, name, initialOwner ? CREATE_MUTEX_INITIAL_OWNER : 0,
                          MUTEX_ALL_ACCESS);
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name) {
    if (name == nullptr)
        return CreateMutexW(attributes, initialOwner, nullptr);
    std::u16string wide = PlatDecodeAnsi(name);
    return CreateMutexW(attributes, initialOwner, wide.c_str());
}

HANDLE WINAPI OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name) {
    if (name == nullptr || name[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    return OpenNamed(name, false, nullptr, access, &existed);
}

BOOL WINAPI ReleaseMutex(HANDLE mutex) {
    auto object = PlatHandleGet<MutexObject>(mutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(object->access & kMutantQueryState)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    MutexCore& c = *object->core;
    std::lock_guard guard(c.lock);
    if (!c.owned || c.owner != std::this_thread::get_id() || (c.fd >= 0 && c.fdPid != ::getpid())) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--c.recursion == 0) {
        Unown(c, false);
        Forget(object->core);
    }
    return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    bool isProcess = false;
    const DWORD processWait = PlatWaitProcess(handle, milliseconds, &isProcess);
    if (isProcess)
        return processWait;
    auto object = PlatHandleGet<MutexObject>(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    if (!(object->access & SYNCHRONIZE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return WAIT_FAILED;
    }
    return Acquire(object->core, milliseconds);
}

DWORD WINAPI GetCurrentProcessId() {
    return static_cast<DWORD>(::getpid());
}
DWORD WINAPI GetCurrentThreadId() {
    return static_cast<DWORD>(::syscall(SYS_gettid));
}

LONG WINAPI InterlockedIncrement(LONG volatile* value) {
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}
LONG WINAPI InterlockedDecrement(LONG volatile* value) {
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}
LONG WINAPI InterlockedExchange(LONG volatile* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
LONG WINAPI InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}
LONG WINAPI InterlockedExchangeAdd(LONG volatile* target, LONG value) {
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
}
