// Synchronisation services: critical sections, mutexes (named ones shared by every process
// of the same machine root), waits, handles, interlocked operations.
#pragma once

#include "win/wintypes.h"
#include "win/winsec.h"

// A critical section is recursive for its owning thread. Like the platform's, it must not be
// moved or copied while initialised.
typedef struct _CRITICAL_SECTION {
    void* impl;
    DWORD spinCount;
    DWORD reserved0;
    ULONG_PTR reserved[3];
} CRITICAL_SECTION;
using PCRITICAL_SECTION = CRITICAL_SECTION*;
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
static_assert(sizeof(CRITICAL_SECTION) == 40);

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_ABANDONED_0 0x00000080L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED 0xFFFFFFFF

#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS 0x001F0001
#define CREATE_MUTEX_INITIAL_OWNER 0x00000001

extern "C" {
void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs);
BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount);
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs);
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs);

// Named mutexes: "Global\" and "Local\" prefixes are accepted; names are case-sensitive.
// A second creation of an existing name opens it and sets ERROR_ALREADY_EXISTS. An owner
// thread or process that ends without releasing leaves the mutex abandoned: the next waiter
// gets it with WAIT_ABANDONED. A named mutex exists while some process has it open; opening
// an existing one checks the access asked for against its DACL (CreateMutexW asks for
// MUTEX_ALL_ACCESS) and fails with ERROR_ACCESS_DENIED. A wait needs SYNCHRONIZE, a release
// MUTEX_MODIFY_STATE.
HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
HANDLE WINAPI CreateMutexExW(LPSECURITY_ATTRIBUTES attributes, LPCWSTR name, DWORD flags,
                             DWORD desiredAccess);
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
HANDLE WINAPI OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name);
BOOL WINAPI ReleaseMutex(HANDLE mutex);
DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL WINAPI CloseHandle(HANDLE handle);

DWORD WINAPI GetCurrentProcessId();
DWORD WINAPI GetCurrentThreadId();

LONG WINAPI InterlockedIncrement(LONG volatile* value);
LONG WINAPI InterlockedDecrement(LONG volatile* value);
LONG WINAPI InterlockedExchange(LONG volatile* target, LONG value);
LONG WINAPI InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand);
LONG WINAPI InterlockedExchangeAdd(LONG volatile* target, LONG value);
}
