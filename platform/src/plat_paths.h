// Internal: the machine root's fixed Windows folders and the pieces of path mapping that the
// file, INI and spooler services share.
#pragma once

#include "path_map.h"
#include "plat_hot.h"

#include <string>
#include <sys/types.h>

struct stat;

#define QORV_WINDOWS_DIR u"C:\\Windows"
#define QORV_SYSTEM_DIR u"C:\\Windows\\system32"
#define QORV_DRIVER_DIR u"C:\\Windows\\System32\\spool\\drivers\\x64\\3"
#define QORV_DRIVER_ROOT_DIR u"C:\\Windows\\System32\\spool\\drivers\\x64"

// Raised by every PlatSetRoot and PlatResetRoot: what was kept for a root is kept for one epoch.
// Asked at every level-2 question: read in line.
inline uint64_t PlatRootEpoch() {
    return platHot.rootEpoch.load();
}
// Maps a Windows path and also answers the Windows form it was resolved to ("C:\a\b").
bool PlatMapPathEx(LPCWSTR windowsPath, std::string* hostPath, std::u16string* fullPath);

// Whether the last mapping of this thread failed because a link led out of the root.
bool PlatMapLeftRoot();
// Whether it failed because a name of the path is not valid on Windows (a reserved device name
// or a character names may not hold).
bool PlatMapInvalidName();
// The host path with its last component matched without regard to case in its folder;
// answers the host path of an existing entry when there is one.
std::string PlatMatchEntry(const std::string& hostDir, const std::u16string& name);
