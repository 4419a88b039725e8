// Sessions of the single-function settings interface: each names a settings context of one
// printer, its interface block, the backup of its settings and the version it negotiated.
// Handles come from a slot table with a generation counter: never 0, and a disabled handle
// stays unknown until its slot has been reused 2^20 times.
#pragma once

#include "win/wintypes.h"

#include <cstdint>

struct SettingsContext;
struct ApiBlock;

constexpr int32_t kApiHighestVersion = 16;
constexpr int32_t kApiDefaultVersion = 3;
constexpr int32_t kApiLastErrorVersion = 9;

constexpr int kApiBitmapBytes = 64;
constexpr int kApiListSlots = 160; // capability ids 1..127 and 257..282 (see ApiListSlot)
constexpr int kApiLoadShareRows = 6;
constexpr int kApiStatusCommandSlots = 269;

struct ApiSession {
    SettingsContext* context;
    ApiBlock* block; // null for a context made only to read its device mode
    BYTE* backup;    // copy of the settings buffer: taken at enable, replaced on request
    int32_t iniVersion;
    int32_t version; // the version in force for this session
    // The commands this session serves, built at enable for the version of its INI.
    uint8_t supportedCaps[kApiBitmapBytes];
    uint8_t supportedStatus[kApiBitmapBytes];
    // The entry count each list capability answered to its last count call: a fill writes no
    // more than that, so the caller's buffer is never overrun.
    int32_t listCounts[kApiListSlots];
    // Which rows of the load-share table the printer offers (learned at enable).
    uint8_t loadShareOffered[kApiLoadShareRows];
    int32_t chapterCursor;
    // Whether each member key of each status command was excluded or disabled before a SET:
    // entry (id - 1) * 8 + member, sized for the highest version whatever the INI says.
    uint8_t availability[kApiStatusCommandSlots * 8][2];
};

// Process-wide: what the last version check read, and the version it leaves for sessions
// that never negotiate (3, or the INI's when that is 3 or lower).
struct ApiState {
    int32_t currentVersion;
    int32_t iniVersion;
};
// The process's state.
ApiState& ApiGetState();

// Registers a session record and returns its handle; 0 when the table is full.
uint32_t ApiRegisterSession(ApiSession* session);
// The record of a live handle; null for 0 and for unknown or released handles.
ApiSession* ApiLookupSession(uint32_t handle);
// Takes a live handle out of the table and returns its record; null when it was not live.
ApiSession* ApiUnregisterSession(uint32_t handle);
// Releases every live session (at unload, before the core's caches go).
void ApiReleaseAllSessions();
// Frees the record, its block and backup and destroys its context (purging the cache).
void ApiDestroySession(ApiSession* session);

// Stores the code as the session's last error when it keeps one: 1 stored, 0 not.
int ApiSetLastError(ApiSession* session, int32_t code);
// Opens the session's printer for one call (stored in the context too); 1, or 0. With a desired
// access, that access is asked first and the printer's default access when it is refused.
int ApiOpenPrinter(SettingsContext* context, HANDLE* printer, DWORD desiredAccess = 0);
void ApiClosePrinter(SettingsContext* context, HANDLE printer);

// The integer of the printer's interface INI under section and key; -1 when absent.
int ApiReadPrinterIniInt(const char* printerName, const WCHAR* section, const WCHAR* key);
// Path of the printer's interface INI (kPathChars), empty when it cannot be had.
WCHAR* ApiGetPrinterIniPath(HANDLE printer, WCHAR* path);

// The device-mode call on a session (also one made only for it): the device mode's size, or
// -1 with the session's last error.
int ApiGetDevmode(ApiSession* session, unsigned flags, void* out);

// Device-mode services the status commands share with the device-mode calls.
// Merges a device mode (or, with null, the context's own) keeping the finishing kinds whose
// selectors stay disabled.
void ApiApplyDevmode(SettingsContext* context, const void* incoming);
void ApiMergeDevmode(SettingsContext* context, const void* incoming);
void ApiResetMargins(SettingsContext* context);
// Without the description's image-shift ranges, the shift direction and horizontal margin go
// back to their defaults.
void ApiCheckShiftMargin(SettingsContext* context);
// Re-derives the size keys from the paper settings.
void ApiDeriveSizeKeys(SettingsContext* context);
// Brings the device mode's resolution and papers in line with the settings; 1 on a conflict
// (the model's computed condition defines none: 0).
int ApiSyncPaperAndResolution(SettingsContext* context);
// The form of the resolution setting: 0 a list, 1 a number with a value, -1 neither.
int ApiResolutionKind(SettingsContext* context);
