// Internal to the platform stand-in: the door to the machine root. Every open, creation, rename,
// removal, listing and load of a file under the root goes through these functions and nothing
// else (scripts/check_layers.cmake refuses the system's file calls anywhere but door.cpp).
//
// The root folder is opened once, when it is set (or first used), and held. A file is named by
// its host path, the root's path followed by the path below it; that path is only a name: it is
// resolved beneath the held root, one part at a time from descriptors already open, following a
// link only while it stays in the root (the kernel's resolution beneath a folder, or a walk of
// its own where a link names the root by its full path). What the caller then reads or writes
// goes through the descriptor it is handed, never through the path again, so a folder swapped
// for a link meanwhile leads nowhere.
//
// A call that fails because a link (or a file linked elsewhere too) leads out of the root fails
// with errno EXDEV, and the door keeps the path asked for as the machine's way out
// (PlatWayOut): whatever command asked for it says so in one sentence.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct stat;

// ---- The machine root

// The root used until one is set: $QORV_MACHINE_ROOT, else ~/.qorv/machine. Makes nothing.
std::string PlatDefaultRoot();
// The machine root's host path (no trailing slash), opened (and made) at its first use.
const std::string& PlatRoot();
// Uses a new machine root (host folder, made absolute; made when missing), opened once and held;
// makes its skeleton beneath it. False with errno when it cannot be opened or written.
bool PlatSetRoot(const std::string& hostDir);
// Forgets the root (the next use takes the environment's or the default).
void PlatResetRoot();
// The root's state folder for registry and spooler files.
std::string PlatStateDir();

// ---- Entries beneath the root, each call resolving its path once

// Where a host path of the root leads, its links followed only while they stay inside the root:
// a link whose target leaves it is refused (EXDEV), except the link the machine makes to a module
// built beside this library, which leads to that module's file. `followLast` says whether a link
// as the last part is followed too. The host path without links into *resolved; false with errno
// (EXDEV for a way out of the root, ENOENT, ENOTDIR, ELOOP) otherwise. A missing last part is not
// an error: it is what a creation names. The answer is a name for the calls below. A way out is
// kept as `named` when given (the whole path a caller resolves a folder of).
bool PlatResolveBeneath(const std::string& hostPath, bool followLast, std::string* resolved,
                        const std::string& named = std::string());
// open() of a host path of the root that never leaves it (O_NOFOLLOW: a link as the last part is
// not followed, ELOOP). A module file reached through the machine's link to it is opened for
// reading only. A file opened for writing that has a second name is refused as a way out (EXDEV),
// before anything of it is cut: nothing of the machine makes one, so it was linked in from
// elsewhere. -1 with errno otherwise.
int PlatOpenBeneath(const std::string& hostPath, int flags, mode_t mode = 0);
// stat() (follow) or lstat() of a host path of the root, beneath it; false with errno.
bool PlatStatBeneath(const std::string& hostPath, struct stat* st, bool follow);
// An entry's facts as Windows reports them: a link's target while it lies in the root (or is a
// module built for it), else the link's own; *link says whether the entry is a link. False with
// errno when there is no entry.
bool PlatLookBeneath(const std::string& hostPath, struct stat* st, bool* link);
// The names in a folder of the root (without "." and ".."), with the folder's own facts when
// asked; false with errno.
bool PlatListFolder(const std::string& hostDir, std::vector<std::string>* names,
                    struct stat* folder = nullptr);
// Makes one folder (its parent must be there), removes an entry (a folder with `folder`), renames
// an entry (replacing what the new name holds, never writing through it), sets a file's mode and
// makes a symbolic link, each in the entry's folder opened once beneath the root; false with errno.
bool PlatMakeFolderBeneath(const std::string& hostPath);
bool PlatRemoveBeneath(const std::string& hostPath, bool folder);
bool PlatRenameBeneath(const std::string& from, const std::string& to);
bool PlatSetModeBeneath(const std::string& hostPath, mode_t mode);
bool PlatLinkBeneath(const std::string& target, const std::string& hostPath);
// The target of a link of the root, as it is written in the link; false with errno.
bool PlatReadLinkBeneath(const std::string& hostPath, std::string* target);
// Creates the folder and its parents beneath the root (or, for a folder of this computer outside
// it, as the path stands).
bool PlatMakeDirs(const std::string& hostPath);

// ---- Files written and read whole

// Writes a new version of a file of the root: `fill` writes the whole content into a temporary
// file made beside it in its folder opened once, which then replaces the name itself (a link or
// a file linked elsewhere there is replaced, never followed or written through). `fill` answers
// 0, or the Windows error of its failure; nothing replaces the file then. `tag` names the
// temporary files ("NAME.TAG-PID-..."), which listings leave out. Sets the last error and answers
// false when it fails.
bool PlatReplaceFile(const std::string& hostPath, const std::function<uint32_t(int fd)>& fill,
                     const char* tag = "qorvtmp");
// Copies what is left of one open file into another; 0, or the Windows error of the read or the
// write that failed (a full disk says so).
uint32_t PlatCopyData(int from, int to);
// PlatReplaceFile with the bytes; the write's own error (a full disk says so) when it fails.
bool PlatWriteFileAtomic(const std::string& hostPath, std::string_view bytes);
// Creates a new file (O_WRONLY) at a host path in place of whatever entry is there (a link, a
// file linked elsewhere too: removed, never followed or written through). -1 with errno.
int PlatCreateReplacing(const std::string& hostPath, mode_t mode);
// Puts a complete file at a name that is free: written whole beside it, then linked in; when the
// name is taken meanwhile (another process was first), what is there stays. False with errno
// when the name is still free after it.
bool PlatPublishFile(const std::string& hostPath, std::string_view bytes, mode_t mode);
// Reads a whole file (of the root beneath it, else of this computer as the path stands).
bool PlatReadFile(const std::string& hostPath, std::string* bytes);

// Identity of a host file's current version (changes with every atomic rewrite); zero when
// the file does not exist.
struct PlatFileStamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t mtimeNs = 0, ctimeNs = 0;
    bool operator==(const PlatFileStamp&) const = default;
};
PlatFileStamp PlatStamp(const std::string& hostPath);

// ---- Files of this computer outside the root (the models, the built modules)

// The names in a folder of this computer; false with errno.
bool PlatListHostFolder(const std::string& dir, std::vector<std::string>* names);
// Writes a file of this computer (or of the root, by its host path) whole: under a temporary
// name beside it, which takes its name once every byte is written; a failure leaves what was
// there. False with errno.
bool PlatWriteHostFileWhole(const std::string& path, std::string_view bytes);
// Copies a file of this computer into the root (replacing the file there whole, never writing
// through a link), keeping its last-write time with `keepTime`. False with errno, and with the
// Windows error (ERROR_DISK_FULL for a full disk) as the last error.
bool PlatCopyIntoRoot(const std::string& hostFile, const std::string& hostPath, bool keepTime);
// The same copy made beside hostPath under a temporary name of this process (which a later run
// removes once this process is gone), to be put in its place with PlatRenameBeneath or removed:
// its host path, or "" as PlatCopyIntoRoot fails.
std::string PlatStageCopy(const std::string& hostFile, const std::string& hostPath, bool keepTime);
// stat() of a file of this computer, and whether this process may read, write and search it.
bool PlatStatHost(const std::string& path, struct stat* st);
bool PlatHostAccessible(const std::string& path);
// Makes a new folder of this computer with a name of its own: mkdtemp's pattern, whose last six
// characters it replaces; false with errno.
bool PlatMakeHostTempFolder(std::string* pattern);
// The real path of a file of this computer ("" when there is none), for the links the machine
// makes to the modules of a build.
std::string PlatRealHostPath(const std::string& path);

// ---- Code

// Loads a module file of the root: the file is opened beneath the root once and that open file is
// loaded, never its path again. The loader's handle, with the descriptor (kept open while the
// module is loaded: it names the module to the loader) into *fd; null with errno, or with
// *loadError the loader's message when the file is no module.
void* PlatLoadBeneath(const std::string& hostPath, int* fd, std::string* loadError);
// Whether the loader still holds a module loaded from the descriptor after its last release;
// the descriptor then stays open for good (the loader knows the module by its name).
bool PlatModuleStillLoaded(int fd);
// Loads a library of the system by its name (not a path; null: the program itself); null when it
// is not there.
void* PlatLoadSystemLibrary(const char* name);
// The loader's handle of the library already loaded that holds the code address.
void* PlatLoadedLibraryOf(const void* address);

// ---- The way out

// The path (Windows form for a drive's file, else the host path) that the door first refused
// because a link leads out of the root, since it was last asked; empty when none. A path answered
// once is not kept again while the root stays.
std::string PlatTakeWayOut();
