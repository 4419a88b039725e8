// Processes of the stand-in: a started program is recorded, not run (qorv/machine.h reads the
// record and scripts how each program ends: an exit code, or running until it is ended).
#pragma once

#include "win/winsec.h"
#include "win/wintypes.h"

#define STARTF_USESHOWWINDOW 0x00000001
#define SW_HIDE 0
#define STILL_ACTIVE 259

typedef struct _STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOW;
static_assert(sizeof(STARTUPINFOW) == 104);

typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION;
static_assert(sizeof(PROCESS_INFORMATION) == 24);

extern "C" {
// The application must name an existing file of the machine (ERROR_FILE_NOT_FOUND otherwise)
// and the folder an existing folder (ERROR_DIRECTORY). WaitForSingleObject on the process
// answers WAIT_OBJECT_0 once it ended, WAIT_TIMEOUT while it runs.
BOOL WINAPI CreateProcessW(LPCWSTR application, LPWSTR commandLine,
                           LPSECURITY_ATTRIBUTES processAttributes,
                           LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                           DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory,
                           STARTUPINFOW* startup, PROCESS_INFORMATION* information);
BOOL WINAPI TerminateProcess(HANDLE process, UINT exitCode);
BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
}
