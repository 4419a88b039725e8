// What travels with the settings files and the settings INI: section names, the INI wrappers,
// the rules of a file ("condition", "disable", its version), device-mode version rules, the
// administrator default section, and the interface library's build of the transfers.
#pragma once

#include "win/windows.h"

#include <cstdint>

struct SettingsContext;

// ---- The interface library's build of the settings-file transfers, plugged in when it is
// loaded (the device layer's services are StoreDeviceServices). A null member skips its step.
struct SetFileServices {
    // The interface library's build: tells the user of a rejected header (message 10023) or
    // of a locked setting that differs (message 12041), with the file's path.
    void (*warn)(SettingsContext* ctx, unsigned messageId, const WCHAR* path);
    // The interface library's build: a stamp transfer takes only the items already in the
    // stamp class (the work values 1022-1032 are not put into it).
    int stampClassAsIs;
};
constexpr unsigned kMsgHeaderRejected = 10023;
constexpr unsigned kMsgLockedSettingDiffers = 12041;
// Plugs the interface library's build in (null takes it out).
void SetFileSetServices(const SetFileServices* services);
// The plugged build; never null (an empty one when none is plugged).
const SetFileServices* SetFileGetServices();
// Lets the extension modules load their data (event 12, value preset to 1); the value they
// leave.
int64_t ItemLoadExtData(SettingsContext* ctx);

// ---- Section names (work-area strings) and the INI wrappers.
// The printer's own section of the settings INI (its printer name after the transform).
const WCHAR* SetFileGetPrinterSection(SettingsContext* ctx);
// The section of the context's region code.
const WCHAR* SetFileGetRegionSection(SettingsContext* ctx);
// The section of a default settings file: the region section.
const WCHAR* SetFileGetDefaultSection(SettingsContext* ctx);
// The section of the colour-matching profile list: the region code.
const WCHAR* SetFileGetCmmSection(SettingsContext* ctx);

// An integer of the INI at `path` (the default when missing).
int SetFileReadInt(const WCHAR* section, const WCHAR* key, int defaultValue, const WCHAR* path);
// A text of the INI at `path` into `buffer` (`size` characters; the default when missing);
// its length.
int SetFileReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue,
                      WCHAR* buffer, DWORD size, const WCHAR* path);
// Writes one value (kept on one line) and flushes; a null key deletes the section, a null
// value the key. 1 on success.
int SetFileWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value,
                       const WCHAR* path);

// ---- Companion rules of a settings file.
// 1 when the file's printer section carries a "RstVersion".
int SetFileHasVersion(const WCHAR* file, SettingsContext* ctx);
// 1 unless the file's "disable" section switches it off for this driver.
int SetFileIsEnabled(const WCHAR* file, SettingsContext* ctx);
// 1 when every "condition" row of the file holds against the description's condition item
// (or there is no such item).
int SetFileTestConditions(const WCHAR* file, SettingsContext* ctx);
// One term of a condition expression: the name (at most nameSize - 1 characters), whether it
// is negated and whether the operator after it is "&". Answers the characters consumed.
int SetFileParseConditionTerm(const char* text, char* name, int nameSize, int* negate,
                              int* andFlag);
// The value of one expression; `term` answers 1 when the named option holds, 0 when not and
// -1 for an unknown name (which counts as 0, negated or not).
int SetFileEvalCondition(const char* text, int (*term)(const char* name, void* data), void* data);
// The "condition" rows of a file with the given term test; 1 when every row holds.
int SetFileTestConditionRows(const WCHAR* file, int (*term)(const char* name, void* data),
                             void* data);
// 1 unless the tint-block switch is on and the file (a user copy or default file) turns the
// watermark on.
int SetFileCheckWatermark(const WCHAR* file, SettingsContext* ctx);
// Copies a settings file into another with its rules. The target is replaced only once the
// new file is complete; 1 when it was.
int SetFileCopy(const WCHAR* target, const WCHAR* source, DWORD flags, SettingsContext* ctx);

// ---- Versions.
// 1 for the same major and an older minor version, 0 for the same or a newer version of the
// same major or a newer major, 2 for an older major (or both below 3).
int SetFileCompareVersions(DWORD stored, DWORD current);
// SetFileCompareVersions of a device mode's private version against this driver's; -1 for
// none.
int SetFileCheckDevmodeVersion(const void* devmode);
// For a device mode of an older minor version: the conversion rules run on the context and
// its private version becomes this driver's; 1 when done.
int SetFileUpgradeDevmode(const void* devmode, SettingsContext* ctx);
// Runs the conversion rules for each version after `stored` up to `current`.
int SetFileRunConvertRule(DWORD stored, DWORD current, SettingsContext* ctx);

// ---- The administrator default section of the settings INI.
// Loads the section into the context; 1 when it was read.
int SetFileLoadDefaultSection(SettingsContext* ctx);
// Saves the context into the section; always 1.
int SetFileSaveDefaultSection(SettingsContext* ctx);
// Rewrites the section (and the administrator's default data) from itself, or without one
// from the default data checked key by key; the context's settings stay as they were.
int SetFileSyncDefaultSection(SettingsContext* ctx);
// Validates the current value of each key of first..last (DmValidateKey).
void SetFileCheckKeyRange(SettingsContext* ctx, unsigned first, unsigned last);

// ---- Locale and model name.
// The locale's country group (1, 2, 5 or 0).
int EnvGetCountryGroup(SettingsContext* ctx);
// The locale's unit and paper defaults into the work area.
void EnvApplyLocaleDefaults(SettingsContext* ctx);
// The model name from the model INI into `buffer` (33 characters); null when empty.
const WCHAR* EnvGetModelName(SettingsContext* ctx, WCHAR* buffer);
