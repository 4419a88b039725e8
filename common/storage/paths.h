// The folders in which the driver keeps its settings files, and the paths built on them.
// Folder queries return the path length in characters, 0 on failure; sizes are in characters.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// The system folder.
int PathGetSystemDir(WCHAR* buffer, DWORD size, SettingsContext* ctx);
// The shared settings folder: on a connection the client folder its printer data names, else
// the folder the driver's registry key names, else "_qorv" on the system drive. The Ex forms
// take the printer's information when the caller has it; the ForPrinter forms need no context.
int PathGetSharedDir(WCHAR* buffer, DWORD size, SettingsContext* ctx);
int PathGetSharedDirEx(WCHAR* buffer, DWORD size, SettingsContext* ctx,
                       const PRINTER_INFO_2W* info);
int PathGetSharedDirForPrinter(WCHAR* buffer, DWORD size, HANDLE printer);
int PathGetSharedDirForPrinterEx(WCHAR* buffer, DWORD size, HANDLE printer,
                                 const PRINTER_INFO_2W* info);
// The folder of the driver's data files: the shared folder, or the system folder before NT 5.
int PathGetDataDir(WCHAR* buffer, DWORD size, SettingsContext* ctx);
int PathGetDataDirEx(WCHAR* buffer, DWORD size, SettingsContext* ctx, const PRINTER_INFO_2W* info);
int PathGetDataDirForPrinter(WCHAR* buffer, DWORD size, HANDLE printer);
// The calling user's profile folder; 1 found, else (unless `noFallback`) the shared folder.
int PathQueryProfileDir(WCHAR* buffer, DWORD size, HANDLE printer, int noFallback);
int PathQueryProfileDirEx(WCHAR* buffer, DWORD size, HANDLE printer, int noFallback,
                          const PRINTER_INFO_2W* info);
// The same with the shared folder as the fallback.
int PathGetProfileDir(WCHAR* buffer, DWORD size, HANDLE printer);
int PathGetProfileDirEx(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* info);
// The user's own settings folder: the folder of the context's settings INI, else "_qorv" in
// the user's profile folder.
int PathGetUserDir(WCHAR* buffer, DWORD size, SettingsContext* ctx);
int PathGetUserDirEx(WCHAR* buffer, DWORD size, SettingsContext* ctx, const PRINTER_INFO_2W* info);
int PathGetUserDirForPrinter(WCHAR* buffer, DWORD size, HANDLE printer);
int PathGetUserDirForPrinterEx(WCHAR* buffer, DWORD size, HANDLE printer,
                               const PRINTER_INFO_2W* info);

// Builders: the buffer is emptied when the folder is unknown or the result does not fit.
void PathMakeDataFile(WCHAR* buffer, DWORD size, const WCHAR* name, SettingsContext* ctx);
void PathMakeDataFileEx(WCHAR* buffer, DWORD size, const WCHAR* name, SettingsContext* ctx,
                        const PRINTER_INFO_2W* info);
void PathMakeWindowsFile(WCHAR* buffer, DWORD size, const WCHAR* name);
void PathMakeSystemFile(WCHAR* buffer, DWORD size, const WCHAR* name);
void PathMakeDriverFile(WCHAR* buffer, DWORD size, const WCHAR* name, HANDLE printer);
void PathMakeDriverFileEx(WCHAR* buffer, DWORD size, const WCHAR* name, HANDLE printer,
                          const DRIVER_INFO_3W* info);
void PathMakeParentOfSystemFile(WCHAR* buffer, DWORD size, const WCHAR* reference);
int PathMakeUserFile(WCHAR* buffer, const WCHAR* path, DWORD size, SettingsContext* ctx);
int PathMakeSharedFile(WCHAR* buffer, const WCHAR* path, DWORD size, DWORD flags,
                       SettingsContext* ctx);
int PathMakeSharedQualityFile(WCHAR* buffer, const WCHAR* path, DWORD size, SettingsContext* ctx);

// Stored file references.
int PathExpandStored(WCHAR* path, DWORD size, int mode, SettingsContext* ctx);
int PathExpandFileRef(WCHAR* path, DWORD size, SettingsContext* ctx);
int PathExpandSystemVars(WCHAR* path, DWORD size, SettingsContext* ctx);
// Canonical form of a path ("." parts and doubled separators dropped) when it lies inside one
// of the given folders (a drive or UNC path); without folders only a plain drive path
// qualifies. FALSE for device paths, ".." escapes, streams and other places.
BOOL PathConfine(WCHAR* path, DWORD size, const WCHAR* const* folders, int folderCount);
// Canonical form of a folder named by stored data: a plain drive path, or a UNC path on the
// given server ("\\srv"; null: none).
BOOL PathCanonicalFolder(WCHAR* path, DWORD size, const WCHAR* server);
// Where the driver may write, copy over or delete a file a stored reference names: inside its
// driver, shared, per-user or data folder. Canonical on success; emptied and 0 otherwise.
int PathConfineWrite(WCHAR* path, DWORD size, SettingsContext* ctx);
// Where it may read one: any canonical local path, or inside the shared folder when that is
// the server's share of a connection printer. Canonical on success; emptied and 0 otherwise.
int PathConfineRead(WCHAR* path, DWORD size, SettingsContext* ctx);

// Names.
int PathSetExt(WCHAR* dst, const WCHAR* src, const WCHAR* ext, DWORD size);
int PathSetExtDefault(WCHAR* dst, const WCHAR* src, DWORD size);
int PathSetExtQuality(WCHAR* dst, const WCHAR* src, DWORD size);
const WCHAR* PathFindFileName(const WCHAR* path);
const WCHAR* PathFindExtension(const WCHAR* path, int* length);
const WCHAR* PathGetBaseNameLength(const WCHAR* path, int* length);
int PathHasShortExtension(const WCHAR* path);
int PathIsSettingsFileName(const WCHAR* path);
int PathIsAbsolute(const WCHAR* path);

// Files.
int PathFileExists(const WCHAR* path);
int PathDeleteFile(const WCHAR* path);
int PathCopyFile(const WCHAR* existing, const WCHAR* target, BOOL failIfExists);
int PathCompareFileTimes(const WCHAR* first, const WCHAR* second, int mode);
int PathCopyDriverFileToSystemDir(const WCHAR* name, const WCHAR* sourceName, int mode,
                                  SettingsContext* ctx);
int PathCopyDriverFile(const WCHAR* target, const WCHAR* sourceName, int mode, SettingsContext* ctx,
                       int timeMode);
int PathRefreshDriverFile(const WCHAR* target, const WCHAR* sourceName, int mode,
                          SettingsContext* ctx);

// A folder named by a printer-data value ("%SYSTEMROOT%\...", "%USERPROFILE%..." or a plain
// drive path), with "\_qorv" appended where the form asks for it. The folder is taken in its
// canonical form and must be an existing plain drive path: UNC and device paths and ".."
// escapes are refused. 1 found (copied only when it fits `size` characters), 0 missing or
// unusable, -1 no per-user folder.
int PathGetDirFromPrinterData(HANDLE printer, const WCHAR* valueName, WCHAR* dst, DWORD size);
int PathGetDirFromPrinterDataEx(HANDLE printer, const WCHAR* valueName, WCHAR* dst, DWORD size,
                                const PRINTER_INFO_2W* info);
