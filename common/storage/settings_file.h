// Settings files (rst, rsd, rsr, rsq): the reader and writer of a context's settings in INI
// form, the rules that travel with a file ("condition", "disable", "Readonly"), version rules,
// the user setting lists of the settings INI (presets, quality sets, stamps, custom paper
// sizes) and the default settings files that become presets.
#pragma once

#include "common/settings/work_area.h"
#include "win/windows.h"

#include <cstdint>

struct SettingsContext;
struct SettingItem;

// ---- Transfer flags of a settings-file load, save or section transfer.
enum : DWORD {
    kSfRead = 0x1,
    kSfWrite = 0x2,
    kSfPreset = 0x4,            // preset items only
    kSfDefault = 0x8,           // default file: region section, no header
    kSfQuality = 0x10,          // quality items only
    kSfStamp = 0x20,            // stamp items, short header
    kSfFreeSize = 0x80,         // custom size work values 915-919, short header
    kSfExtended = 0x100,        // storable extended and custom-media keys
    kSfFreeSizeSrc = 0x200,     // custom size source work values 920-924, no header
    kSfRsdSection = 0x800,      // section "QORVRsdSection", preset items
    kSfWorkOnly = 0x1000,       // work values only
    kSfCopy = 0x2000,           // region section, no header check on reading
    kSfQuiet = 0x8000,          // counts as plain
    kSfRegion = 0x10000,        // save into the region section
    kSfDriverSection = 0x20000, // load: look for the header under the driver name
};

// ---- Load results (ItemGetLoadResult).
enum : int32_t {
    kLoadOk = 0,
    kLoadHeaderRejected = 1,
    kLoadUnreadable = 2, // the file cannot be read; a missing file also sets ERROR_FILE_NOT_FOUND
    kLoadLocked = 3,     // a setting under an administrator lock differs; nothing loaded
};

// Section and file names.
constexpr WCHAR kRsdSection[] = u"QORVRsdSection";
constexpr WCHAR kPrinterLevelSection[] = u"QORVPrnSection";
constexpr WCHAR kPrinterLevelFile[] = u"qorvdefs.txt";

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
void SetFileSetServices(const SetFileServices* services);
const SetFileServices* SetFileGetServices();
// Lets the extension modules load their data (event 12, value preset to 1); the value they
// leave.
int64_t ItemLoadExtData(SettingsContext* ctx);

// ---- Section names (work-area strings) and the INI wrappers.
const WCHAR* SetFileGetPrinterSection(SettingsContext* ctx);
const WCHAR* SetFileGetRegionSection(SettingsContext* ctx);
const WCHAR* SetFileGetDefaultSection(SettingsContext* ctx);
const WCHAR* SetFileGetCmmSection(SettingsContext* ctx);

int SetFileReadInt(const WCHAR* section, const WCHAR* key, int defaultValue, const WCHAR* path);
int SetFileReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue,
                      WCHAR* buffer, DWORD size, const WCHAR* path);
// Writes one value (kept on one line) and flushes; a null key deletes the section, a null
// value the key. 1 on success.
int SetFileWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value,
                       const WCHAR* path);

// ---- Companion rules of a settings file.
int SetFileHasVersion(const WCHAR* file, SettingsContext* ctx);
int SetFileIsEnabled(const WCHAR* file, SettingsContext* ctx);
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
int SetFileCheckWatermark(const WCHAR* file, SettingsContext* ctx);
// Copies a settings file into another with its rules. The target is replaced only once the
// new file is complete; 1 when it was.
int SetFileCopy(const WCHAR* target, const WCHAR* source, DWORD flags, SettingsContext* ctx);

// ---- Versions.
int SetFileCompareVersions(DWORD stored, DWORD current);
int SetFileCheckDevmodeVersion(const void* devmode);
int SetFileUpgradeDevmode(const void* devmode, SettingsContext* ctx);
int SetFileRunConvertRule(DWORD stored, DWORD current, SettingsContext* ctx);

// ---- The administrator default section of the settings INI.
int SetFileLoadDefaultSection(SettingsContext* ctx);
int SetFileSaveDefaultSection(SettingsContext* ctx);
int SetFileSyncDefaultSection(SettingsContext* ctx);
void SetFileCheckKeyRange(SettingsContext* ctx, unsigned first, unsigned last);

// ---- Locale and model name.
int EnvGetCountryGroup(SettingsContext* ctx);
void EnvApplyLocaleDefaults(SettingsContext* ctx);
// The model name from the model INI into `buffer` (33 characters); null when empty.
const WCHAR* EnvGetModelName(SettingsContext* ctx, WCHAR* buffer);

// ---- Settings files.
int PresetLoadSettingsFile(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* ctx);
int PresetSaveSettingsFile(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* ctx);
int PresetTransferSettingsSection(HANDLE printer, const WCHAR* path, DWORD flags,
                                  SettingsContext* ctx);
int PresetTransferExtendedKeys(const WCHAR* path, DWORD flags, SettingsContext* ctx, unsigned first,
                               unsigned last);
int PresetSameMajorVersion(DWORD a, DWORD b);
int PresetSavePrinterSection(const WCHAR* path, DWORD flags, SettingsContext* ctx);
int PresetTransferPrinterKeys(const WCHAR* path, DWORD flags, SettingsContext* ctx);
int PresetTransferKeyRange(const WCHAR* path, DWORD flags, SettingsContext* ctx,
                           const WCHAR* section, unsigned first, unsigned last);
int PresetIsStorableExtendedKey(const SettingItem* item);
int PresetIsStorableCustomMediaKey(SettingsContext* ctx, const SettingItem* item);
// The header of the main section in a file: 1 accepted, 0 rejected.
int PresetCheckRstHeader(const WCHAR* path, const WCHAR* section, DWORD flags, SettingsContext* ctx,
                         const char* body, int sameMajor);
// Writes the header keys ("RstVersion" alone for a short header): appended to the buffer at
// *length (bounded by its size) when one is given, else into the file's section. 1 when all
// were written.
int PresetWriteRstHeader(const WCHAR* path, char* buffer, uint32_t bufferSize, SettingsContext* ctx,
                         const WCHAR* section, uint32_t* length, int shortHeader);

// 1 when every setting under an administrator lock holds the current value in the section.
int PresetTransferLockKeys(SettingsContext* ctx, const WCHAR* path, const WCHAR* section,
                           DWORD flags);
// Whether the key may be written to any settings file (secrets never are).
int SetFileIsWritableKey(unsigned id);

// ---- User setting lists.
const WCHAR* ListGetSection(SettingsContext* ctx);
int ListGetPresetCount(SettingsContext* ctx);
// The settings file a list key of the list section names (kPathChars), canonical and inside
// the folders the driver may read (or, with `forWrite`, write); 0 and empty otherwise.
int ListReadEntryPath(SettingsContext* ctx, const WCHAR* key, WCHAR* path, int forWrite);
void ListFormatPresetKey(WCHAR* buffer, int n, int part); // 32 characters
void ListApplyPreset(SettingsContext* ctx, const WCHAR* presetKey);
void ListApplyPresetByIndex(SettingsContext* ctx, int n);
int ListCachePresetValues(SettingsContext* ctx, const WCHAR* presetKey, int operation);
int ListGetQualityCount(SettingsContext* ctx);
void ListFormatQualityKey(WCHAR* buffer, int n);
int ListLoadQuality(SettingsContext* ctx, int n);
int ListLoadQualityFile(SettingsContext* ctx, const WCHAR* qualityKey);
void ListApplyQualityName(SettingsContext* ctx, const WCHAR* qualityKey);
int ListSaveQuality(SettingsContext* ctx, int n);
int ListSaveQualityFile(SettingsContext* ctx, const WCHAR* qualityKey);
int ListLoadUserQuality(SettingsContext* ctx, int n);
int ListLoadUserQualityFile(SettingsContext* ctx, const WCHAR* qualityKey);
int ListGetStampCount(SettingsContext* ctx);
int ListSetStampCount(SettingsContext* ctx, int n);
void ListFormatStampSection(WCHAR* buffer, int n, SettingsContext* ctx); // 64 characters
int ListLoadStamp(SettingsContext* ctx, int n);
int ListLoadStampSection(SettingsContext* ctx, const WCHAR* section);
int ListSaveStamp(SettingsContext* ctx, int n);
int ListSaveStampSection(SettingsContext* ctx, const WCHAR* section);
void ListReloadCurrentStamp(SettingsContext* ctx);
void ListGetDefaultStampFont(SettingsContext* ctx, WCHAR* buffer); // 32 characters

constexpr int kFreeSizeSlots = 10;
constexpr int kFreeSizeTableRows = 12;
const uint16_t (*ListGetFreeSizeKeyTable())[4];
int ListGetFreeSizeSlotCount(SettingsContext* ctx);
int ListGetFreeSizeCount(SettingsContext* ctx);
int ListGetFreeSizeRowCount(SettingsContext* ctx);
int ListIsFreeSizePaper(unsigned paper);
unsigned ListRowToPaperId(int row, int rowCount, SettingsContext* ctx);
int ListPaperIdToRow(unsigned paper, SettingsContext* ctx);
void ListFormatFreeSizeSection(WCHAR* buffer, int slot, SettingsContext* ctx); // 64 characters
int ListLoadFreeSize(SettingsContext* ctx, int slot);
int ListLoadFreeSizeSection(SettingsContext* ctx, const WCHAR* section);
int ListLoadFreeSizeSrc(SettingsContext* ctx, int slot);
int ListLoadFreeSizeSrcSection(SettingsContext* ctx, const WCHAR* section);
int ListSaveFreeSize(SettingsContext* ctx, int slot);
int ListSaveFreeSizeSection(SettingsContext* ctx, const WCHAR* section);
int ListStoreFreeSizeKeys(SettingsContext* ctx, const WCHAR* section);
void ListApplyFreeSizeRowKeys(SettingsContext* ctx, int row);
void ListLoadAllFreeSizes(SettingsContext* ctx);
void ListRowToFreeSizeKeys(SettingsContext* ctx, int row);
void ListRowToFreeSizeSrcKeys(SettingsContext* ctx, int row);
void ListFreeSizeKeysToRow(SettingsContext* ctx, int row);
void ListFreeSizeSrcKeysToRow(SettingsContext* ctx, int row);
void ListStoreUserSizeRow(SettingsContext* ctx, unsigned paper, int row);
// Appends a preset entry (path, name, comment) to the preset list; 1 on success.
int ExtAddPresetListEntry(SettingsContext* ctx, const WCHAR* path, const WCHAR* name,
                          const WCHAR* comment);
int ExtClearPresetList(SettingsContext* ctx);

// ---- Presets and default settings files.
constexpr int kMaxPresets = kPresetCacheBlocks;

struct PresetEntry {
    WCHAR defaultPath[260];
    WCHAR file[260];
    WCHAR name[513];
    WCHAR comment[513];
    int16_t drop;
};

enum : DWORD {
    kPresetAdd = 0x1,
    kPresetInstallFiles = 0x2,
    kPresetRefreshCopy = 0x10,
    kPresetDeleteCopy = 0x20,
    kPresetChecked = 0x40,
    kPresetKeepList = 0x80,
    kPresetInstall = 0x100,
    kPresetKeepCopy = 0x1000,
};

int PresetReadDefaultRstName(WCHAR* buffer, SettingsContext* ctx);
int PresetSyncDefaultPresets(SettingsContext* ctx);
int PresetInstallDefaults(const WCHAR* listFile, const WCHAR* section, DWORD flags,
                          SettingsContext* ctx, int entryCount, const PresetEntry* entries);
int PresetTestPresetFile(const WCHAR* path, SettingsContext* ctx);
int PresetFindEntryByFileName(const WCHAR* path, int count, const PresetEntry* entries, int* index);
void PresetReadSetNames(const WCHAR* file, const WCHAR* section, WCHAR* name, WCHAR* comment);
int PresetReadIniString(const WCHAR* path, const WCHAR* section, const WCHAR* key, WCHAR* buffer);
int PresetWriteIniInt(const WCHAR* path, const WCHAR* section, int value, const WCHAR* key);
int SetFileAddListEntry(const WCHAR* settingsIni, const WCHAR* userCopy, const WCHAR* name,
                        const WCHAR* comment, DWORD flags, SettingsContext* ctx);
int SetFileIsUserFileUsable(const WCHAR* userCopy, SettingsContext* ctx);
int PresetHasBatchInstallFile(SettingsContext* ctx);
