// Internal to the platform stand-in: where the machine root lies and how a Windows path maps
// into it. Implemented with the file services.
#pragma once

#include "win/wintypes.h"

#include <string>

// The machine root folder (host path, no trailing slash).
const std::string& PlatRoot();
// Maps a Windows path ("C:\Windows\System32\x.dll", relative paths against the current
// directory of the stand-in) to its host path inside the root, matching existing components
// without regard to case. False when the path is malformed or would leave the root.
bool PlatMapPath(LPCWSTR windowsPath, std::string* hostPath);
// The same, but a path mapped before is taken as it was, without the look at the disk by which
// PlatMapPath makes sure its host entry is still there: for a caller that opens the entry at
// once and maps through PlatMapPath when that fails.
bool PlatMapPathKept(LPCWSTR windowsPath, std::string* hostPath);
