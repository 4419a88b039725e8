// Process-wide services of the core: the two cache locks, the session mutex that serialises
// the load and save passes of stored settings, the system and administrator tests and the
// terminal-server answer kept for the process.
#pragma once

#include "win/windows.h"

struct SettingsContext;

constexpr WCHAR kSessionMutexName[] = W("Global\\QorvMutexTse");
// How long a caller waits for the session mutex before it gives up (milliseconds).
constexpr DWORD kSessionMutexDefaultWait = 60000;

// Makes the two cache locks (critical sections, spin count 4000) at library attach; forgets
// the session mutex handle.
void EnvInitLocks();
// Deletes the cache locks and closes the session mutex handle (library detach).
void EnvFreeLocks();
// Enters and leaves cache lock 1 or 2; other numbers do nothing.
void EnvEnterLock(int lock);
void EnvLeaveLock(int lock);

// The rights the session mutex is opened with: wait and release.
constexpr DWORD kSessionMutexAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE;

// Creates or opens the session mutex with a null DACL and only kSessionMutexAccess; null on
// failure.
HANDLE EnvCreateSessionMutex();
// Takes the session mutex unless the context was created not to use it. Returns TRUE when the
// caller may go on (mutex taken, an abandoned one included, not needed, or not to be had, in
// which case the work goes on without it) and FALSE with ERROR_TIMEOUT when the wait ran out;
// then the caller must not touch the shared files. Every TRUE is matched by one unlock.
BOOL EnvLockSessionMutex(SettingsContext* ctx);
// Releases the session mutex taken by EnvLockSessionMutex for the same context.
void EnvUnlockSessionMutex(SettingsContext* ctx);
// Sets the wait bound of EnvLockSessionMutex (kSessionMutexDefaultWait); tests shorten it.
void EnvSetSessionMutexWait(DWORD milliseconds);

// The system's version record (size member set); FALSE when it cannot be read.
BOOL EnvGetOsVersion(OSVERSIONINFOW* info);
// Tests of the system version, 1 or 0 (the NT5 answer is kept for the process).
int EnvIsNt5OrLater();
int EnvIsServer2003OrLater();
int EnvIsVistaOrLater();
int EnvIsWin9x();

// The terminal-server answer kept for the process: `test` is asked once, until
// EnvResetProcessAnswers; 1 terminal-server mode, 0 not.
int EnvRememberTsMode(int (*test)(HANDLE, const DRIVER_INFO_3W*), HANDLE printer,
                      const DRIVER_INFO_3W* driverInfo);

// Whether the context's caller is an administrator: always tested, as EnvIsCallerAdmin.
int EnvCheckAdmin(SettingsContext* ctx);
// Whether the effective caller (the impersonated client, else the process) is a member of
// the administrators group.
int EnvIsCallerAdmin();

// Forgets the answers kept for the process (the system and terminal-server tests), which a
// library keeps while it stays loaded; tests call it to ask again under another environment.
void EnvResetProcessAnswers();
