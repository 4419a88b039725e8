// The per-key default handlers: what the validation pass does with a private key that the
// description language does not name.
#pragma once

#include "common/settings/library_builds.h"
#include "win/wintypes.h"

struct KeyDefaultHandler {
    DWORD key; // 0 in the end row
    KeyDefaultHandlerFn handler;
    DWORD defaultValue;
};
constexpr int kKeyDefaultRows = 600;
// The 600 rows and the zero end row; tests check the table's invariants through it.
const KeyDefaultHandler* DmKeyDefaultTable();
// The row of a key; null when the table has none.
const KeyDefaultHandler* DmFindKeyDefault(unsigned key);
