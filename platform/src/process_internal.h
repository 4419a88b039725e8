// Internal to the platform stand-in: waiting on a process handle (WaitForSingleObject).
#pragma once

#include "win/wintypes.h"

// The wait's answer when the handle is a process (*isProcess true), else WAIT_FAILED.
DWORD PlatWaitProcess(HANDLE handle, DWORD milliseconds, bool* isProcess);
