// The settings bundle written beside a saved settings file (a time-stamped folder under the
// shared settings folder with the printer's default section, one file per favourite-settings
// and quality entry, and a list file naming them), its removal, and the small list-file
// operations of the same family.
#pragma once

#include "win/windows.h"

#include <cstdint>

struct SettingsContext;

// The six base-36 characters of a local time (seconds since 1970 as the calendar counts them,
// 31-day months), modulo 36^6.
void SetupFormatBundleCode(const SYSTEMTIME& time, WCHAR* code);
void SetupIncrementBundleCode(WCHAR* code);

// The bundle file's path (260 characters) for a saved settings file: shared settings folder
// \qorv\<local time><saved name>\R<code>1.rsb; the folders are made. 1 when both folders
// exist; the path is written whenever the shared folder is known.
int SetupMakeBundlePath(const WCHAR* savedFile, WCHAR* bundlePath, SettingsContext* ctx);
// Writes the header into the saved file, the bundle file, the entries' files and the list file
// ("<saved>.lst"); 1 when every file was written. `bundlePath` (260 characters) ends holding
// the list file's path.
int SetupExportBundle(const WCHAR* savedFile, WCHAR* bundlePath, SettingsContext* ctx);
// The same with the header and the list file going to `writtenFile` and its list instead of
// the saved file's (the bundle still names `savedFile`): for a caller that writes the pair
// under other names and puts it in place once both are whole.
int SetupExportBundleInto(const WCHAR* savedFile, const WCHAR* writtenFile, WCHAR* bundlePath,
                          SettingsContext* ctx);
// Deletes the bundle files of the folder that holds `path` and the folder itself, only for a
// bundle folder (time-stamp named, under the shared settings folder's "qorv"); 1 when the
// folder was removed.
int SetupRemoveBundleFolder(const WCHAR* path, SettingsContext* ctx);
// The bundle file the list file of a saved settings file names, into `bundlePath` (260
// characters); 0 and empty when there is none.
int SetupReadBundleList(const WCHAR* savedFile, WCHAR* bundlePath);
// The bundle of a deleted settings file goes with it (its list file's bundle and the list
// file); 1.
int SetupDeleteBundleList(const WCHAR* deletedFile, SettingsContext* ctx);

// 1 when a favourite-settings or quality entry of the printer names the file (canonical paths
// compared); writes nothing.
int ListIsFileReferenced(SettingsContext* ctx, const WCHAR* path);
// 1 when the file opens for reading.
int PageFileOpens(const WCHAR* path);
// Quality-list entries of installed default quality files.
int ListResetQualityCount(SettingsContext* ctx);
int ListAppendQualityEntry(SettingsContext* ctx, const WCHAR* file, const WCHAR* name);
int ListAddQualityEntry(const void* ignored, const WCHAR* file, const WCHAR* name, int index,
                        SettingsContext* ctx);
int ListReadQualityName(const WCHAR* qualityFile, const WCHAR* section, WCHAR* name);
void ListFormatQualityNameKey(WCHAR* buffer, int n, int part);
