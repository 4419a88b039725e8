// Install-time file services: the printer's shared settings folder with its owner and access
// rights, removal of the default shared folder, copies made only when needed, the model INI's
// "Expand File" programs, and the user's LocalAppDataLow folder.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// 1 when the folder was created or exists (its parents are made as needed); 0 for null.
int PathCreateFolder(const WCHAR* path);
// Clears the read-only attribute when set; 1.
int PathClearReadOnly(const WCHAR* path);
// Copies source over target when needed: both drive paths; the same path is done (1). Mode 1
// keeps an existing target (1); other modes skip a target whose last-write time equals the
// source's (0) and replace any other. A missing source gives 0.
int PathSyncFileCopy(const WCHAR* target, const WCHAR* source, int mode);

// The shared folder's rights: one folder DACL that its files and subfolders inherit (System
// and Administrators full control, Authenticated Users modify without changing rights or
// owner), and Administrators as owner. Set on the folder alone; a reparse point is left
// alone. 1 when the descriptor could be built and applied.
int PathGrantSharedAccess(const WCHAR* folder);
int PathSetAdminOwner(const WCHAR* folder);
// The printer's shared data folder, made hidden, with its owner and rights.
int SetupCreateSharedFolder(HANDLE printer);
// Owner and rights of the context's shared data folder, renewed after every set-up.
int SetupSecureFolders(SettingsContext* ctx);

// Deletes the driver's own files in the folder and its real subfolders (reparse points are
// never entered), removing subfolders left empty; the folder stays. The folder must lie
// inside the system drive's root. 1 when it could be searched.
int PathDeleteTree(const WCHAR* folder);
// The default shared folder (the system drive's root + "_qorv"): its driver files, then the
// folder itself when empty. The removal's result.
int SetupRemoveDefaultSharedFolder();

// Runs the model INI's "Expand File" programs: "SystemDirfiles"/"SystemDir%d" in the system
// folder, then "DriverDirfiles"/"DriverDir%d" in the driver folder. Only plain file names of
// the driver folder run, as the printer's client, hidden, each waited for a bounded time and
// ended when it does not finish.
void SetupRunExpandFiles(SettingsContext* ctx);
// How long one "Expand File" program may run (milliseconds); tests shorten it.
void SetupSetExpandFileTimeout(DWORD milliseconds);

// The user's LocalAppDataLow folder; 0 and the buffer unchanged when it does not fit.
int PathGetLocalLowFolder(WCHAR* buffer, DWORD size);

// 1 for a plain file name the set-up may use: letters, digits, '.', '_' and '-', not "." or
// "..", shorter than 260 characters.
int PathIsPlainFileName(const WCHAR* name);
