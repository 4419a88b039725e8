// Internal to the platform stand-in: how a Windows path maps into the machine root (whose
// entries only the door opens, door.h).
#pragma once

#include "door.h"

#include "win/wintypes.h"

#include <string>

// Maps a Windows path ("C:\Windows\System32\x.dll", relative paths against the current
// directory of the stand-in) to its host path inside the root, matching existing components
// without regard to case. False when the path is malformed or would leave the root.
bool PlatMapPath(LPCWSTR windowsPath, std::string* hostPath);
// The same, but a path mapped before is taken as it was, without the look at the disk by which
// PlatMapPath makes sure its host entry is still there: for a caller that opens the entry at
// once and maps through PlatMapPath when that fails.
bool PlatMapPathKept(LPCWSTR windowsPath, std::string* hostPath);
// Forgets every path mapped and the current directory: the root changes.
void PlatForgetMappedPaths();
