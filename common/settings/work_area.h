// The per-context work area: undo levels, dirty flag, names, change words, snapshot and lock
// copies of the settings buffer, printer-information copies, feature bits and the members
// that the other layers keep per context. One block of 19,584 bytes, copied whole from the
// template image at creation.
#pragma once

#include "win/winspool.h"
#include "win/wintypes.h"

struct SettingsBuffer;
struct ExtensionModuleList;
struct ApiBlock;
struct SettingItem;

// Binding of the job-control plug-in (cleared at creation).
struct JobControlBinding {
    HMODULE module;
    uint64_t handle;
    void* getInterface;
    void* disposeInterface;
    const void* iface;
    uint16_t version;
};
static_assert(sizeof(JobControlBinding) == 48);

// One row of the context's custom paper size table.
struct FreeSizeRow {
    char name[64];
    char defaultName[64];
    char userName[64];
    int32_t width; // 1200-dpi dots
    int32_t length;
    int16_t tray;
    int16_t orientation;
};
static_assert(sizeof(FreeSizeRow) == 204);

constexpr int kUndoLevels = 3;
constexpr int kTextBufferChars = 1025;
constexpr int kPrinterNameChars = 261;
constexpr int kPathChars = 260;
constexpr int kFreeSizeRows = 12;
constexpr int kUserNameChars = 257;
constexpr int kPresetCacheBlocks = 16; // one per preset index 0-15
constexpr int kCondGetterSlots = 112;
constexpr size_t kWorkAreaSize = 19584;

struct WorkAreaMembers {
    SettingsBuffer* undo[kUndoLevels]; // levels 0 (newest) to 2
    DWORD callerMode;                  // mode word of the document-properties call
    int32_t dirty;                     // set by every write to the current buffer
    WORD clientLevel;                  // low byte of the creation flags
    WORD creationFlags;                // the whole flag word of the creation
    WCHAR regionCode[8];
    // Defaults of the user's locale: country group (1, 2, 5 or 0), unit (1 inch, 0 metric)
    // and paper (DMPAPER_LETTER or DMPAPER_A4).
    int32_t localeGroup;
    int32_t localeUnit;
    int32_t localePaper;
    WCHAR driverName[kPrinterNameChars];
    WCHAR textBuffer[kTextBufferChars];
    WCHAR printerName[kPrinterNameChars]; // qualified printer name; the cache compares it
    DWORD changeWords[kUndoLevels + 1];   // saved with undo levels 0-2, then the current one
    int32_t loadResult;
    uint16_t* overrideValues; // option values by item position; never allocated by the core
    SettingsBuffer* savedCopy;
    JobControlBinding jobControl;
    int32_t useMutex;
    int32_t adminCheck;
    DWORD clientKind;
    ExtensionModuleList* modules;
    SettingsBuffer* lockCopy;
    DWORD modelFeatureBits;
    int32_t connectionState;
    int32_t attributesCached;
    DWORD printerAttributes;
    DRIVER_INFO_3W* driverInfo;
    PRINTER_INFO_2W* printerInfo;
    WCHAR printerNameCopy[kPrinterNameChars];
    WCHAR connectionName[kPrinterNameChars];
    WCHAR settingsIniPath[kPathChars];
    int32_t settingsIniGiven; // 1 once a job gave its own settings INI (kept in settingsIniPath)
    WCHAR modelIniPath[kPathChars];
    WCHAR driverDir[kPathChars];
    WCHAR callerUser[kUserNameChars]; // the user the context was created for
    // Evaluator value stack: top index and a separately allocated array of 256 values.
    int16_t condStackTop;
    int32_t* condStackValues;
    // Chapter pages: table, one-time load flag, page count before the last delete or clear.
    void* chapterTable;
    int32_t chapterLoaded;
    int32_t chapterCountBeforeDelete;
    ApiBlock* api;    // present only for contexts of the settings interfaces
    DWORD mergeFlags; // flags of the last device-mode merge, read by the validators
    FreeSizeRow freeSizes[kFreeSizeRows];
    // The preset value cache: per preset index, the bytes of the preset- and stamp-class items
    // (allocated on first store; cleared at creation, freed with the context).
    void* presetValues[kPresetCacheBlocks];
    DWORD uiWords[8];  // user-interface state words cleared at creation
    int32_t uiApplied; // the sheet's or a modal dialog's applied flag, set by the pages
    HBRUSH brushes[2]; // brushes of the interface library's pages
    // Getter slots of the computed condition keys: the item of each cached key once found
    // (null at creation, never cleared: they point into this context's own item table).
    SettingItem* condGetterSlots[kCondGetterSlots];
    int32_t condResolutionCheck; // set while key 835 runs the resolution check
    // Colour-matching profiles: scratch text of a profile value, and the selections a delete
    // remembered (keys 133, 961, 962, 963) with their mask (bits 0x1, 0x2, 0x4, 0x8).
    WCHAR cmmText[kPathChars];
    BYTE cmmSelection[4];
    BYTE cmmSelectionMask;
};

// The members above, then the space that the user-interface layers keep per context.
struct WorkArea : WorkAreaMembers {
    BYTE uiState[kWorkAreaSize - sizeof(WorkAreaMembers)];
};
static_assert(sizeof(WorkArea) == kWorkAreaSize);
