// The settings extension modules: the table of the ten modules in calling order, each
// context's private copy of it, and the engine halves of the modules (favourite settings,
// watermark stamps, colour-matching profiles, custom size in inches, chapter pages, one-click
// list, font substitution, summary, settings lock, job settings). The core reaches them only
// through the seam of settings/module_seam.h, which ExtPlugModules fills.
#pragma once

#include "common/settings/module_seam.h"
#include "win/windows.h"

#include <cstdint>

struct SettingsContext;

struct ExtensionModule {
    int64_t privateSize; // bytes of private data per context; 0 none
    void* privateData;   // null in the static table
    int (*onBroadcast)(SettingsContext* ctx, unsigned code, void* privateData);
    int (*onDialogMessage)(SettingsContext* ctx, void* message, void* privateData);
    int (*onNotify)(SettingsContext* ctx, unsigned event, void* data, void* privateData);
};

constexpr int kModuleCount = 10;

struct ExtensionModuleList {
    ExtensionModule* records;
    int32_t count;
    // The records with a notification handler that takes part (not one of the shared no-op
    // handlers), in table order: found once when the list is made, since some events go out once
    // an item.
    int32_t notifiedCount;
    int8_t notified[kModuleCount];
    // Those of them that may act on the file-item event (sent once an item of a settings file's
    // walk): every handler but the engine's own, which have no part in it.
    int32_t fileItemCount;
    int8_t fileItem[kModuleCount];
};

// The table new contexts copy: a library's own table when one is plugged, else the engine
// build's; `count` gets 10.
const ExtensionModule* ExtGetModuleTable(int* count);
// The static table of the engine build.
const ExtensionModule* ExtGetEngineModuleTable();
// Plugs a library's own table of kModuleCount modules (null: the engine build's again).
void ExtSetModuleTable(const ExtensionModule* table);
// Plugs the engine modules into the core's seam.
void ExtPlugModules();
// What ExtPlugModules plugs in.
const ModuleSeam* ExtModuleSeam();

// The value of a condition-hook key (1260-1419): the colour-matching keys 1292-1307 and the
// job-settings keys 1404-1419 answer, every other key is 0.
int32_t ExtEvalConditionKey(SettingsContext* ctx, unsigned key);

// Whether a notification handler is one of the engine's own, which have no part in the
// file-item event (kModEventFileItem): each answers 0 to it and changes nothing.
bool ExtIsQuietOnFileItems(int (*notify)(SettingsContext*, unsigned, void*, void*));

// ---- Handlers of the engine halves.
// The handlers of a module that takes no part: each answers 0.
int ExtBroadcastIgnored(SettingsContext* ctx, unsigned code, void* privateData);
int ExtNotifyIgnored(SettingsContext* ctx, unsigned event, void* data, void* privateData);
int ExtEmptyModuleNotify(SettingsContext* ctx, unsigned event, void* data, void* privateData);
int ExtDialogMessageIgnored(SettingsContext* ctx, void* message, void* privateData);

// The modules' broadcast and notification handlers: each acts on the codes and events its
// module serves and answers 0 to every other.
int ExtWatermarkBroadcast(SettingsContext* ctx, unsigned code, void* privateData);
int ExtCmmBroadcast(SettingsContext* ctx, unsigned code, void* privateData);
int ExtCmmNotify(SettingsContext* ctx, unsigned event, void* data, void* privateData);
int ExtInchPaperBroadcast(SettingsContext* ctx, unsigned code, void* privateData);
int ExtInchPaperNotify(SettingsContext* ctx, unsigned event, void* data, void* privateData);
int ExtSpecialPageBroadcast(SettingsContext* ctx, unsigned code, void* privateData);
int ExtChapterNotify(SettingsContext* ctx, unsigned event, void* data, void* privateData);
int ExtMediaFlagNotify(SettingsContext* ctx, unsigned event, void* data, void* privateData);
int ExtLockBroadcast(SettingsContext* ctx, unsigned code, void* privateData);
int ExtLockNotify(SettingsContext* ctx, unsigned event, void* data, void* privateData);
int ExtSeparationBroadcast(SettingsContext* ctx, unsigned code, void* privateData);
int ExtMiscNotify(SettingsContext* ctx, unsigned event, void* data, void* privateData);

// ---- Colour-matching profiles (module 2).
// The profile page's mode, path and selector controls; null when the page lacks them.
GroupMember* ExtCmmModeControl(SettingsContext* ctx);
GroupMember* ExtCmmPathControl(SettingsContext* ctx);
GroupMember* ExtCmmSelectorControl(SettingsContext* ctx);
// The stored profiles' count, default count (4) and maximum (16), from the settings INI.
int ExtCmmGetCount(SettingsContext* ctx);
int ExtCmmGetDefault(SettingsContext* ctx);
int ExtCmmGetMax(SettingsContext* ctx);
// Writes the stored profiles' count.
void ExtCmmSetCount(SettingsContext* ctx, int count);
// The INI section of profile n.
void ExtCmmSectionName(SettingsContext* ctx, WCHAR* buffer, int n); // 64 characters
// Reads profile n into the keys its controls are bound to, or into the keys its symbols name.
void ExtCmmLoadProfile(SettingsContext* ctx, int n);
void ExtCmmApplyProfile(SettingsContext* ctx, int n);
// Writes the current values into stored profile n; nothing outside the count.
void ExtCmmStoreProfile(SettingsContext* ctx, int n);
// Deletes profile n, moving the later ones down; the new count.
int ExtCmmDeleteProfile(SettingsContext* ctx, int n);
// The profile a selector value (or a key's value) stands for; -1 for none.
int ExtCmmProfileOfValue(SettingsContext* ctx, int64_t value);
int ExtCmmProfileOfKey(SettingsContext* ctx, unsigned key);
// 1 when an option value names a profile slot (565-580) beyond the stored profiles: lists
// leave it out.
int ExtCmmIsMissingProfileOption(SettingsContext* ctx, unsigned value);
// The profile the selector control shows; -1 without one.
int ExtCmmSelectedProfile(SettingsContext* ctx);
// Keeps, checks against the stored profiles, puts back and forgets the selection a page shows.
void ExtCmmRememberSelection(SettingsContext* ctx);
void ExtCmmRevalidate(SettingsContext* ctx);
void ExtCmmRestoreSelection(SettingsContext* ctx, OptionGroup* group);
void ExtCmmForgetSelection(SettingsContext* ctx, OptionGroup* group);
// Whether a file is a colour-matching profile: the library's check, else 1.
int ExtCmmCheckProfileFile(const WCHAR* path);
// The value of the module's condition-hook keys; 0 for any other key.
int32_t ExtCmmCondition(SettingsContext* ctx, unsigned key);

// ---- Chapter pages and special-page media (module 4).
#pragma pack(push, 1)
struct ChapterEntry {
    int16_t page; // 0 marks an empty entry and ends the list
    int16_t tray;
    uint8_t kind; // 0 chapter page from a tray, 3 page range
    uint8_t print;
    WCHAR range[16];
};
#pragma pack(pop)
static_assert(sizeof(ChapterEntry) == 38);

// Entry n of the chapter table (made on first use); null outside the stored count.
ChapterEntry* ExtGetChapterEntry(SettingsContext* ctx, int n);
// The whole table: wdmChapterMax + 1 entries (the last always empty), that count in *max; made
// on first use unless `make` is false (its size is fixed then); null when there is none.
ChapterEntry* ExtChapterTable(SettingsContext* ctx, int* max, bool make = true);
// Why a merge of chapter entries was refused (0: merged, or the trays fit).
enum : int {
    kChapterMerged = 0,
    kChapterTraysFit = 0,
    kChapterTooManyTrays = 1,    // more distinct kind-0 trays than wdmChapterTrayMax
    kChapterPrintSidesClash = 2, // print side 2 on the tray of a print side 1 entry
    kChapterTableFull = 3,
    kChapterRangeOverlap = 4,
    kChapterRangeFromCover = 5, // a range from page 1 while a front cover is printed
};
// Counts the distinct trays of the kind-0 entries into the used-tray keys and checks them
// against wdmChapterTrayMax and the print sides of the entries.
int ExtChapterTraysFit(SettingsContext* ctx, const ChapterEntry* table, int max);
// Merges the sorted `pages` (ended by 0; `ranges` their range texts or null) into the table
// with the kind, tray and print side of the work keys; the reason of a refusal, which leaves
// the table as it was.
int ExtMergeChapterEntries(SettingsContext* ctx, const int32_t* pages, const WCHAR (*ranges)[16]);
// Reads the chapter entries from a settings file (the settings INI when null) or writes them
// there; the entry count.
int ExtLoadChapterList(SettingsContext* ctx, const WCHAR* file, DWORD flags);
int ExtSaveChapterList(SettingsContext* ctx, const WCHAR* file);
// Inserts entries for `pages` (ended by 0) with `ranges` (16 characters each, or null); 0 done,
// 1 refused with the table unchanged.
int ExtStoreChapterEntry(SettingsContext* ctx, int group, const int32_t* pages,
                         const WCHAR (*ranges)[16]);
// Deletes entry n, or every entry; 0 done.
int ExtDeleteChapterEntry(SettingsContext* ctx, int n);
int ExtClearChapterList(SettingsContext* ctx);
// 1 when two tables differ in page, kind, tray or print side within the count, or one is null.
int ExtChapterListsDiffer(SettingsContext* ctx, const ChapterEntry* a, const ChapterEntry* b);
// The tray index of a chapter tray value, and of a paper source; 0 for an unknown one.
int ExtChapterTrayIndex(SettingsContext* ctx, int tray);
int ExtTrayIndexOfSource(int source);
// A paper-source option of the model descriptions and the tray value it stands for in the tray
// index table (2 the first tray, 3 the second, 5 and 6 the bank's, 169 the large-capacity tray,
// 4 the bypass, 7 automatic selection).
struct TrayOption {
    uint16_t option;
    int trayValue;
};
// The descriptions' paper-source options, ended by a row with option 0.
const TrayOption* ExtTrayOptions();
// The tray value of paper-source option `option`; a value that is no such option is taken as a
// tray value already.
int ExtTrayValueOfOption(int option);
// 1 for the chapter keys (wdmChapterNum to wdmChapterUseTray8).
int ExtIsChapterKey(SettingsContext* ctx, const SettingItem* item);
// Whether a device tray's flags serve a chapter kind (0 any default tray, 1-3 that one).
int ExtTrayClassOf(uint32_t trayFlags, uint32_t kind);
// A device tray's flags 0x20, 0x40 or 0x80 make `tray` chapter default tray 1, 2 or 3 and
// raise mark 4, 8 or 16 in *marks.
void ExtSetChapterDefaultTray(SettingsContext* ctx, uint32_t trayFlags, uint32_t tray, BYTE* marks);
// All three chapter default trays := the device's first tray.
void ExtResetChapterDefaultTrays(SettingsContext* ctx);
// Puts every entry through the rules (kind, tray, print side), keeping what they allow.
void ExtRevalidateChapterEntries(SettingsContext* ctx);
// Reads the chapter sizes and list from the settings INI once per context; 1.
int ExtLoadChapterSettingsOnce(SettingsContext* ctx);
// Gives every special-page media key the value of `key`.
void ExtSyncSpecialPageMedia(SettingsContext* ctx, unsigned key);
// Frees the context's chapter table.
void ExtFreeChapterTable(SettingsContext* ctx);

// ---- Settings lock (module 8) and job settings (module 9).
// Copies the lockable settings into their locked-value keys.
void ExtCopyLockInfoKeys(SettingsContext* ctx);
// Writes the locked values into every favourite-settings file, and the locked resolution into
// every user quality file.
void ExtApplyLockedValues(SettingsContext* ctx);
void ExtApplyLockedResolution(SettingsContext* ctx);
// One key over the favourite-settings files (answers 1) or the user quality files (answers 0
// when the resolution code is missing from a file, which stops the walk; else 1).
int ExtApplyLockToPresets(SettingsContext* ctx, unsigned key, unsigned lockBit, int count);
int ExtApplyLockToQuality(SettingsContext* ctx, unsigned key, unsigned lockBit, int count);
// Sets the key the lock-restore table pairs with `code` to its locked value; 0 without one.
int ExtResetPartnerKey(SettingsContext* ctx, unsigned code);
// The separation-sheet cycle := the copy count (when positive); whether the copies are fewer
// than the cycle, which the condition-hook key asks.
void ExtSetSeparationCycle(SettingsContext* ctx);
int ExtCopiesBelowCycle(SettingsContext* ctx);
// The value of the separation condition-hook key (copies below the cycle); 0 for any other key.
int32_t ExtSeparationCondition(SettingsContext* ctx, unsigned key);
