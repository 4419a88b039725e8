// Data protection: a block of bytes sealed so that only the same machine (or the same user of
// it) can open it again, and any change to the sealed bytes is detected.
//
// The stand-in seals with a secret of 32 random bytes kept in the machine root's state folder:
// one for the machine, one for each user. The keystream and the tag are HMAC-SHA-256 of that
// secret over a fresh 16-byte nonce (counter mode), so sealed blocks never hold the clear
// bytes and the same clear bytes never seal to the same block twice.
#pragma once

#include "win/wintypes.h"

typedef struct _CRYPTOAPI_BLOB {
    DWORD cbData;
    BYTE* pbData;
} DATA_BLOB, *PDATA_BLOB;

// What a prompt would show; the stand-in never prompts.
typedef struct _CRYPTPROTECT_PROMPTSTRUCT {
    DWORD cbSize;
    DWORD dwPromptFlags;
    HWND hwndApp;
    LPCWSTR szPrompt;
} CRYPTPROTECT_PROMPTSTRUCT, *PCRYPTPROTECT_PROMPTSTRUCT;

// Bind the block to the machine instead of the current user.
#define CRYPTPROTECT_LOCAL_MACHINE 0x4u
#define CRYPTPROTECT_UI_FORBIDDEN 0x1u

extern "C" {
// Seals `in` into `out` (out->pbData from LocalAlloc; free it with LocalFree). The
// description, optional entropy, reserved and prompt arguments: entropy, when given, must be
// given again to open the block; the others are not used.
BOOL WINAPI CryptProtectData(DATA_BLOB* in, LPCWSTR description, DATA_BLOB* entropy, PVOID reserved,
                             CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out);
// Opens a sealed block; FALSE (ERROR_INVALID_DATA) when it was not sealed here, for another
// user, with other entropy, or was changed. `description` is set to null.
BOOL WINAPI CryptUnprotectData(DATA_BLOB* in, LPWSTR* description, DATA_BLOB* entropy,
                               PVOID reserved, CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags,
                               DATA_BLOB* out);
}
