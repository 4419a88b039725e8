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

// Uses a new machine root (host folder, made absolute); makes its skeleton.
// The root used until one is set: $QORV_MACHINE_ROOT, else ~/.qorv/machine. Makes nothing.
std::string PlatDefaultRoot();
bool PlatSetRoot(const std::string& hostDir);
// Forgets the root (the next use takes the environment's or the default).
void PlatResetRoot();
// Raised by every PlatSetRoot and PlatResetRoot: what was kept for a root is kept for one epoch.
// Asked at every level-2 question: read in line.
inline uint64_t PlatRootEpoch() {
    return platHot.rootEpoch.load();
}
// The root's state folder for registry and spooler files.
std::string PlatStateDir();
// Maps a Windows path and also answers the Windows form it was resolved to ("C:\a\b").
bool PlatMapPathEx(LPCWSTR windowsPath, std::string* hostPath, std::u16string* fullPath);

// Where a host path of the root leads, its links followed only while they stay inside the root:
// a link whose target leaves it is refused (EXDEV), except the link the machine makes to a module
// built beside this library, which leads to that module's file. `followLast` says whether a link
// as the last part is followed too. The host path without links into *resolved; false with errno
// (EXDEV for a way out of the root, ENOENT, ENOTDIR, ELOOP) otherwise. A missing last part is not
// an error: it is what a creation names.
bool PlatResolveBeneath(const std::string& hostPath, bool followLast, std::string* resolved);
// open() of a host path of the root that never leaves it: the kernel's resolution beneath the
// root, or the walk of PlatResolveBeneath when the path holds a link. A module file reached
// through its link is opened for reading only. -1 with errno otherwise.
int PlatOpenBeneath(const std::string& hostPath, int flags, mode_t mode = 0);
// stat() (follow) or lstat() of a host path of the root, beneath it; false with errno.
bool PlatStatBeneath(const std::string& hostPath, struct stat* st, bool follow);
// Whether the last mapping of this thread failed because a link led out of the root.
bool PlatMapLeftRoot();
// Whether it failed because a name of the path is not valid on Windows (a reserved device name
// or a character names may not hold).
bool PlatMapInvalidName();
// The host path with its last component matched without regard to case in its folder;
// answers the host path of an existing entry when there is one.
std::string PlatMatchEntry(const std::string& hostDir, const std::u16string& name);
