// Device acquisition: the printer's trays, papers, media, options, memory and versions asked
// of the device through the bidi manager, mapped through the device-code tables into the
// context's settings, saved with storage area 2 and recorded as the acquisition state.
#pragma once

#include "common/catalogue/model_tables.h"
#include "interfaces/bidi.h"
#include "win/windows.h"

struct SettingsContext;

// Flags of BidiRunAcquisition.
enum : DWORD {
    kBidiWithState = 0x1,   // the request comes with a device-mode state
    kBidiVersionOnly = 0x2, // only the system and emulation versions
    kBidiBareName = 0x8,    // on Windows 9x the 32-bit library by bare name
};

// 1 when the settings INI switches device queries on ("bIsBIDISupportForQORV", default 1);
// 0 without reading when the INI path has no drive letter.
int BidiIsSupportEnabled(SettingsContext* ctx);
// The same for the model check ("bIsBIDISupportForQORVModel").
int BidiIsModelCheckEnabled(SettingsContext* ctx);
int BidiReadIniFlag(SettingsContext* ctx, const WCHAR* key);

// Earlier device data when there are any, else an acquisition when `acquire` is nonzero.
int BidiEnsureAcquired(SettingsContext* ctx, int acquire);
int BidiAcquireSettings(SettingsContext* ctx);
int BidiAcquireWithState(SettingsContext* ctx, void* state);
// 1 when device data are in force afterwards or no acquisition was due, 0 when it failed.
int BidiRunAcquisition(SettingsContext* ctx, void* state, DWORD flags);
// rdmBiDirect := 1 when device queries are on for this build and printer, else 0; answers 1.
int BidiSetAvailableFlag(SettingsContext* ctx);
// 1 when the library loads and opens the printer.
int BidiProbePrinter(SettingsContext* ctx, DWORD flags);
// 1 when the device was queried and its answers applied.
int BidiQueryDevice(SettingsContext* ctx, DWORD flags);

// Applies the main query's answers (trays, options, memory, version, custom paper types) and
// saves area 2; 1 applied, 0 (area 2 as it was) when a reader failed.
int BidiApplyAllAnswers(const BidiFunctionTable* table, uint64_t printer, uint64_t query,
                        SettingsContext* ctx);
// Applies only the version answers; the system version's result.
int BidiApplyVersionAnswers(const BidiFunctionTable* table, uint64_t printer, uint64_t query,
                            SettingsContext* ctx);
// Readers of the main query: 0 only when memory runs out; an item the device does not answer
// changes nothing.
int BidiReadTrays(const BidiFunctionTable* table, uint64_t query, SettingsContext* ctx);
int BidiReadOptions(const BidiFunctionTable* table, uint64_t query, SettingsContext* ctx);
int BidiReadMemory(const BidiFunctionTable* table, uint64_t query, SettingsContext* ctx);
int BidiReadSystemVersion(const BidiFunctionTable* table, uint64_t query, SettingsContext* ctx);
int BidiReadCustomPaperTypes(const BidiFunctionTable* table, uint64_t query, SettingsContext* ctx);
// Readers of the sub-query; they never fail an acquisition.
int BidiReadEmulationInfo(const BidiFunctionTable* table, uint64_t printer, uint64_t query,
                          SettingsContext* ctx);
int BidiReadEmulationVersion(const BidiFunctionTable* table, uint64_t printer, uint64_t query,
                             SettingsContext* ctx);

// Device-code lookups.
DWORD BidiLookupCode(const DeviceCodeRow* table, DWORD code);
// The paper-source value of a device tray code; 0 for a code no row lists.
DWORD BidiMapTrayCode(DWORD code);
// The paper-size value of a device paper code (0 for none) and the tray orientation.
DWORD BidiMapPaperCode(DWORD code, int* orientation);
DWORD BidiMapMediaCode(DWORD code);
// The settings key of a device option code; 0 for none.
DWORD BidiMapOptionCode(DWORD code, SettingsContext* ctx);
// The external interface's error code of a thread last error.
int32_t BidiMapErrorCode(DWORD error);
// Among the nonzero codes the one earliest in the default-tray priority list; 0 for none.
DWORD BidiPickDefaultTray(const DWORD* codes, DWORD n);

// Copies the device's default trays into the user's tray settings.
void BidiCopyDefaultTrays(SettingsContext* ctx);
// For a context of the external interface: its lastError := the mapped thread last error.
void BidiRecordApiError(SettingsContext* ctx);
