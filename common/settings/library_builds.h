// The variation points of the core: operations that a deliverable builds its own way. Each
// deliverable plugs its table in when it is loaded; a null table or member keeps the core's
// own behaviour.
#pragma once

#include "win/wintypes.h"

struct SettingsContext;
struct DeviceMode;

struct LibraryBuilds {
    // A merge's incoming device mode, already in the driver's layout (a working copy), before
    // it is merged: the library may act on requests it carries. Answers merge flags to add, or
    // -1 to fail the merge.
    LONG (*prepareIncoming)(SettingsContext* ctx, DeviceMode* incoming);
};

void CtxSetLibraryBuilds(const LibraryBuilds* builds);
// The plugged table, or null.
const LibraryBuilds* CtxLibraryBuilds();
