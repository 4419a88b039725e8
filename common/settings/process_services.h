// Process-wide services of the core: the two cache locks, the session mutex that serialises
// the load and save passes of stored settings, the system and administrator tests and the
// terminal-server answer kept for the process.
#pragma once

#include "win/windows.h"

struct SettingsContext;
struct DRIVER_INFO_3W;

constexpr WCHAR kSessionMutexName[] = u"Global\\QorvMutexTse";
// How long a caller waits for the session mutex before it gives up (milliseconds).
constexpr DWORD kSessionMutexDefaultWait = 60000;

void EnvInitLocks();
void EnvFreeLocks();
void EnvEnterLock(int lock); // 1 or 2; other numbers do nothing
void EnvLeaveLock(int lock);

// The rights the session mutex is opened with: wait and release.
constexpr DWORD kSessionMutexAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE;

HANDLE EnvCreateSessionMutex();
// Takes the session mutex unless the context was created not to use it. Returns TRUE when the
// caller may go on (mutex taken, an abandoned one included, not needed, or not to be had, in
// which case the work goes on without it) and FALSE with ERROR_TIMEOUT when the wait ran out;
// then the caller must not touch the shared files. Every TRUE is matched by one unlock.
BOOL EnvLockSessionMutex(SettingsContext* ctx);
void EnvUnlockSessionMutex(SettingsContext* ctx);
// Sets the wait bound of EnvLockSessionMutex (the host and tests shorten it).
void EnvSetSessionMutexWait(DWORD milliseconds);

BOOL EnvGetOsVersion(OSVERSIONINFOW* info);
int EnvIsNt5OrLater();
int EnvIsServer2003OrLater();
int EnvIsVistaOrLater();
int EnvIsWin9x();
int EnvIsWin98OrMe();

// The terminal-server answer kept for the process: `test` is asked once, until
// EnvResetProcessAnswers; 1 terminal-server mode, 0 not.
int EnvRememberTsMode(int (*test)(HANDLE, const DRIVER_INFO_3W*), HANDLE printer,
                      const DRIVER_INFO_3W* driverInfo);

int EnvCheckAdmin(SettingsContext* ctx);
int EnvIsCallerAdmin();

// Forgets the answers kept for the process (the system and terminal-server tests); the
// library's detach and the tests call it.
void EnvResetProcessAnswers();
