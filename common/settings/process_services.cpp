#include "common/settings/process_services.h"

#include "common/catalogue/settings_context.h"
#include "common/settings/work_area.h"
#include "common/settings/hit_calls.h"

#include <atomic>
#include <mutex>

namespace {

// A creation served from the cache takes one of these: each in a cache line of its own.
struct alignas(64) CacheLock {
    CRITICAL_SECTION cs;
    std::atomic<int32_t> status; // 0 not initialised, 1 initialised
};

CacheLock locks[2];
// Serialises a lock made on first use, so two threads arriving together make it once (two
// would each enter a different critical section and guard nothing).
std::mutex firstUse;
HANDLE sessionMutex = nullptr;
std::atomic<DWORD> sessionMutexWait{kSessionMutexDefaultWait};
int32_t nt5Answer = 0; // 0 not asked, 1 NT 5 or later, 2 earlier or failed
int32_t tsAnswer = 0;  // 0 not asked, 1 terminal-server mode, 2 not
constexpr DWORD kSpinCount = 4000;

// Hot: asked at every cache hit of a context creation (kept with the hit's other code).
[[gnu::hot]] CacheLock* lockFor(int n) {
    return (n == 1 || n == 2) ? &locks[n - 1] : nullptr;
}

bool contextSkipsMutex(SettingsContext* ctx) {
    return ctx != nullptr && ctx->work != nullptr && ctx->work->useMutex == 0;
}

// Owns what a security descriptor points at; freed on every path.
struct MutexSecurity {
    SECURITY_DESCRIPTOR sd{};
    PSID system = nullptr;
    PSID admins = nullptr;
    PSID users = nullptr;
    PACL acl = nullptr;
    ~MutexSecurity() {
        if (acl)
            LocalFree(acl);
        for (PSID sid : {system, admins, users})
            if (sid)
                FreeSid(sid);
    }
};

// The session mutex is shared by every process and logon session that prints, but only
// those accounts may wait on it or release it: full access for the system and the
// administrators, synchronise and release for authenticated users. Nobody else can take it
// and stall the print system.
bool buildMutexSecurity(MutexSecurity& s) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    if (!AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0,
                                  &s.system) ||
        !AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                  0, 0, 0, 0, 0, &s.admins) ||
        !AllocateAndInitializeSid(&nt, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0,
                                  &s.users))
        return false;
    const DWORD aceBase = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD);
    const DWORD size = sizeof(ACL) + 3 * aceBase + GetLengthSid(s.system) + GetLengthSid(s.admins) +
                       GetLengthSid(s.users);
    s.acl = static_cast<PACL>(LocalAlloc(LPTR, size));
    if (!s.acl || !InitializeAcl(s.acl, size, ACL_REVISION) ||
        !AddAccessAllowedAce(s.acl, ACL_REVISION, MUTEX_ALL_ACCESS, s.system) ||
        !AddAccessAllowedAce(s.acl, ACL_REVISION, MUTEX_ALL_ACCESS, s.admins) ||
        !AddAccessAllowedAce(s.acl, ACL_REVISION, SYNCHRONIZE | MUTEX_MODIFY_STATE, s.users))
        return false;
    return InitializeSecurityDescriptor(&s.sd, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&s.sd, TRUE, s.acl, FALSE);
}

} // namespace

void EnvInitLocks() {
    for (CacheLock& l : locks)
        if (l.status != 1) // one made on first use stays; making it again would leak it
            l.status = InitializeCriticalSectionAndSpinCount(&l.cs, kSpinCount) ? 1 : 0;
    sessionMutex = nullptr;
}

void EnvFreeLocks() {
    for (CacheLock& l : locks) {
        if (l.status == 1) {
            DeleteCriticalSection(&l.cs);
            l.status = 0;
        }
    }
    if (sessionMutex) {
        CloseHandle(sessionMutex);
        sessionMutex = nullptr;
    }
}

[[gnu::hot]] void EnvEnterLock(int n) {
    CacheLock* l = lockFor(n);
    if (!l)
        return;
    if (l->status == 0) {
        std::lock_guard<std::mutex> guard(firstUse);
        if (l->status == 0)
            l->status = InitializeCriticalSectionAndSpinCount(&l->cs, kSpinCount) ? 1 : 0;
    }
    if (l->status == 1)
        EnterCriticalSection(&l->cs);
}

[[gnu::hot]] void EnvLeaveLock(int n) {
    CacheLock* l = lockFor(n);
    if (l && l->status == 1)
        LeaveCriticalSection(&l->cs);
}

HANDLE EnvCreateSessionMutex() {
    MutexSecurity security;
    if (!buildMutexSecurity(security))
        return nullptr;
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof(SECURITY_ATTRIBUTES);
    attributes.lpSecurityDescriptor = &security.sd;
    attributes.bInheritHandle = FALSE;
    // Only the rights the lock needs: a mutex the print system made first grants a plain
    // user no more than these.
    return CreateMutexExW(&attributes, kSessionMutexName, 0, kSessionMutexAccess);
}

BOOL EnvLockSessionMutex(SettingsContext* ctx) {
    if (contextSkipsMutex(ctx))
        return TRUE;
    if (!sessionMutex)
        sessionMutex = EnvCreateSessionMutex();
    if (!sessionMutex)
        return TRUE; // the work goes on without it; the next call tries again
    switch (WaitForSingleObject(sessionMutex, sessionMutexWait.load())) {
    case WAIT_TIMEOUT:
        SetLastError(ERROR_TIMEOUT);
        return FALSE;
    default: // taken, abandoned (the dead owner's files are written atomically), or unusable
        return TRUE;
    }
}

void EnvUnlockSessionMutex(SettingsContext* ctx) {
    if (!contextSkipsMutex(ctx) && sessionMutex)
        ReleaseMutex(sessionMutex);
}

void EnvSetSessionMutexWait(DWORD milliseconds) {
    sessionMutexWait = milliseconds;
}

[[gnu::hot]] BOOL EnvGetOsVersion(OSVERSIONINFOW* info) {
    // An answer fills every member; only a refusal leaves the block to be cleared.
    info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    if (GetVersionExW(info))
        return TRUE;
    *info = OSVERSIONINFOW{};
    info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    return FALSE;
}

int EnvIsNt5OrLater() {
    if (nt5Answer == 0) {
        OSVERSIONINFOW info;
        nt5Answer = EnvGetOsVersion(&info) && info.dwMajorVersion >= 5 ? 1 : 2;
    }
    return nt5Answer == 1 ? 1 : 0;
}

int EnvIsServer2003OrLater() {
    OSVERSIONINFOW info;
    if (!EnvGetOsVersion(&info))
        return 0;
    if (info.dwMajorVersion >= 6)
        return 1;
    if (info.dwMajorVersion != 5 || info.dwMinorVersion < 2)
        return 0;
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex)) &&
                   ex.wProductType != VER_NT_WORKSTATION
               ? 1
               : 0;
}

[[gnu::hot]] int EnvIsVistaOrLater() {
    OSVERSIONINFOW info;
    return EnvGetOsVersion(&info) && info.dwMajorVersion >= 6 ? 1 : 0;
}

int EnvIsWin9x() {
    OSVERSIONINFOW info;
    return EnvGetOsVersion(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? 1 : 0;
}

// Creation flag 0x200 (adminCheck 0) used to make a context an administrator without a test;
// every context is tested, so no caller gets administrator rights by asking for them.
int EnvCheckAdmin(SettingsContext*) {
    return EnvIsCallerAdmin();
}

int EnvIsCallerAdmin() {
    // The effective identity is the thread's token when the thread impersonates a client (the
    // spooler's caller); only a thread without one is made to impersonate the process.
    HANDLE token = nullptr;
    bool impersonating = false;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
        if (GetLastError() != ERROR_NO_TOKEN)
            return 0;
        impersonating = ImpersonateSelf(SecurityImpersonation) != 0;
        if (!impersonating || !OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
            if (impersonating)
                RevertToSelf();
            return 0;
        }
    }

    int answer = 0;
    PSID admins = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL acl = nullptr;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    if (AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                 0, 0, 0, 0, &admins) &&
        (sd = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH)) != nullptr &&
        InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION)) {
        const DWORD aclSize = GetLengthSid(admins) + 16;
        acl = static_cast<PACL>(LocalAlloc(LPTR, aclSize));
        if (acl && InitializeAcl(acl, aclSize, ACL_REVISION) &&
            AddAccessAllowedAce(acl, ACL_REVISION, 3, admins) &&
            SetSecurityDescriptorDacl(sd, TRUE, acl, FALSE) &&
            SetSecurityDescriptorGroup(sd, admins, FALSE) &&
            SetSecurityDescriptorOwner(sd, admins, FALSE) && IsValidSecurityDescriptor(sd)) {
            GENERIC_MAPPING mapping{1, 2, 0, 3};
            BYTE privileges[20] = {};
            DWORD privilegesLength = sizeof(privileges);
            DWORD granted = 0;
            BOOL status = FALSE;
            if (AccessCheck(sd, token, 1, &mapping, reinterpret_cast<PPRIVILEGE_SET>(privileges),
                            &privilegesLength, &granted, &status))
                answer = status ? 1 : 0;
        }
    }
    if (acl)
        LocalFree(acl);
    if (sd)
        LocalFree(sd);
    if (admins)
        FreeSid(admins);
    CloseHandle(token);
    if (impersonating)
        RevertToSelf();
    return answer;
}

int EnvRememberTsMode(int (*test)(HANDLE, const DRIVER_INFO_3W*), HANDLE printer,
                      const DRIVER_INFO_3W* driverInfo) {
    if (tsAnswer == 0)
        tsAnswer = test(printer, driverInfo) == 1 ? 1 : 2;
    return tsAnswer == 1 ? 1 : 0;
}

void EnvResetProcessAnswers() {
    nt5Answer = 0;
    tsAnswer = 0;
}
