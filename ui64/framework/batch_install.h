// Batch installation: an administrator's instructions for a printer in the batch INI
// ("QORV.ini" in the system folder, one section a printer), applied once when the printer's
// settings are built, each consumed instruction deleted, and the markers that say it is done.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// The batch INI's path (260 characters); 0 when it cannot be built.
int SetupBatchIniPathTo(WCHAR* path);

// 1 when the section holds no instruction (also for a null section): no "DefaultRst", no
// "SetUserCode", "SetUserID", "SetOwnerID", authentication value or folder.
int SetupIsBatchSectionEmpty(const WCHAR* ini, const WCHAR* section);
// 1 when the batch INI exists and the section (the context's printer section) holds
// instructions.
int SetupBatchIniHasInstructions(const WCHAR* section);
int SetupHasBatchInstructions(SettingsContext* ctx);
// The same test on the model INI of the printer's driver folder.
int SetupModelIniHasInstructions(const WCHAR* section, HANDLE printer);
// 1 when the batch INI has a section for the printer that still holds instructions.
int SetupIsBatchSectionPending(HANDLE printer);

// "BatchInstallDone" of the section as decimal text.
int SetupWriteBatchInstallDone(const WCHAR* ini, const WCHAR* section, int value);
// The same, and with `alsoPrinterData` the printer-data value (4 bytes).
int SetupMarkBatchInstallDone(const WCHAR* ini, const WCHAR* section, int value,
                              int alsoPrinterData, SettingsContext* ctx);
// "DrvInstSet" of the section: written as decimal text; read as 1 when set and not 0.
int SetupWriteInstSetFlag(const WCHAR* ini, const WCHAR* section, int value);
int SetupReadInstSetFlag(const WCHAR* ini, const WCHAR* section);
// A new context of a printer whose batch installation set job values ("DrvInstSet") takes them
// from printer data, where the installation saved them, and hands them to the job-control
// plug-in; the flag is then cleared.
void SetupTakeBatchJobValues(SettingsContext* ctx);
// 1 when printer-data "BatchInstallDone" is non-zero.
int SetupIsBatchInstallDoneData(HANDLE printer);

// ---- Applying the instructions.

// The section of the batch INI applied to the context: the listed default presets and
// qualities of a "DefaultRst", then user code, user and owner names, authentication values and
// the spool folder. 0 when there is no batch INI or the section names no settings file.
int SetupApplyBatchInstall(SettingsContext* ctx);
// The settings file of the batch section loaded into the context and its lists installed; 1
// when a file was applied.
int SetupBatchInstallDefaults(DWORD flags, SettingsContext* ctx, int userVariant);
// A settings file loaded into the context with its printer-level keys (region section); the
// UI-mode state follows the file. 1.
int SetupLoadSettingsFile(const WCHAR* file, SettingsContext* ctx);
// The file's custom sizes ("FreeSizeCount", at most the ten slots) and stamps ("StampCount",
// at most 256) stored as the printer's own; a size or stamp the file does not hold is left as
// it was, and the current stamp stays. 1, or 0 without a file or context.
int SetupInstallFreeSizes(const WCHAR* file, const WCHAR* region, SettingsContext* ctx);
int SetupInstallStamps(const WCHAR* file, const WCHAR* region, SettingsContext* ctx);
// The model INI's default settings bundle (".rsb") installed in place of a batch file. 1.
int SetupInstallDefaultBundle(DWORD flags, int type, SettingsContext* ctx);

// The folder instructions of the model INI (mode 1) or the batch INI (mode 0) for a printer.
void SetupApplyModelIniDirectories(HANDLE printer, const WCHAR* section, SettingsContext* ctx,
                                   const PRINTER_INFO_2W* info);
void SetupApplyBatchIniDirectories(HANDLE printer, const WCHAR* section,
                                   const PRINTER_INFO_2W* info);
void SetupApplyDirectorySettings(HANDLE printer, const WCHAR* section, const WCHAR* ini,
                                 const PRINTER_INFO_2W* info, int mode);
void SetupApplySpoolDirectory(const WCHAR* ini, const WCHAR* section, SettingsContext* ctx,
                              int mode);
// "SetUserCode": on with its digits, off when empty; absent: the print log is off. 1.
// SetupBatchSetUserCode answers 1 when the last one on this thread changed the user code.
int SetupApplyBatchUserCode(const WCHAR* ini, const WCHAR* section, int* changed,
                            SettingsContext* ctx);
int SetupBatchSetUserCode();
// "SetUserID", "SetOwnerID" and the authentication values; 1 when any was present.
int SetupApplyBatchUserIds(const WCHAR* ini, const WCHAR* section, SettingsContext* ctx);
// A settings file is usable: a base name, a short extension, and it exists.
int SetupIsUsableSettingsFile(const WCHAR* path);
