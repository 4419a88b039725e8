/*
 * Keeps one error code per thread, zero until that thread sets it.
 */
#include "win/wintypes.h"

namespace {
thread_local DWORD lastError = 0;
}

extern "C" {
void WINAPI SetLastError(DWORD code) {
    lastError = code;
}
DWORD WINAPI GetLastError() {
    return lastError;
}
}
