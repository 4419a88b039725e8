// The record of a device acquisition, kept so that later contexts of the printer use the
// acquired settings without asking the device again: the printer's data ("BidiFlag",
// "BidiFunc") and, where those cannot be written, the printer's section of the bidi INI with
// the acquired settings themselves. Also the adoption of a print server's record, the copy of
// single values from a server printer, the remote status service and the print-notification
// capabilities.
#pragma once

#include "win/windows.h"

#include <cstdint>

struct SettingsContext;
struct RemoteConfigBinding;

constexpr WCHAR kBidiIniName[] = W("qorvbidi.ini");

// ---- The record in printer data.
// "BidiFlag" into *value; 1 when read.
int BidiReadPrinterFlag(HANDLE printer, DWORD* value);
// 1 when "BidiFlag" reads with bit 0 set.
int BidiIsPrinterFlagSet(HANDLE printer, SettingsContext* ctx);
// Writes "BidiFlag" or the one byte of "BidiFunc"; 1 when written.
int BidiWritePrinterFlag(HANDLE printer, DWORD value, SettingsContext* ctx);
int BidiWritePrinterFunc(HANDLE printer, BYTE value, SettingsContext* ctx);
// 1 when "BidiFlag" can be read and the same value written back.
int BidiCanUsePrinterData(SettingsContext* ctx);

// ---- The record in the bidi INI (the printer's section). Each answers 0 without touching
// the file when its path buffer cannot be had.
int BidiHasIniSection(SettingsContext* ctx);
int BidiIsIniFlagSet(SettingsContext* ctx);
int BidiWriteIniFlag(SettingsContext* ctx, int flag);
int BidiWriteExFlag(SettingsContext* ctx, int flag);
int BidiWriteIniFunc(SettingsContext* ctx, DWORD value);
int BidiReadIniFunc(SettingsContext* ctx);
// The settings-file load or save result.
int BidiLoadIniSettings(SettingsContext* ctx);
int BidiSaveIniSettings(SettingsContext* ctx);
int BidiDeleteIniSection(SettingsContext* ctx);

// The acquired settings a new context of a non-connection printer takes from the bidi INI,
// moved into printer data when those can be written. 1 when nothing failed.
int BidiLoadStoredAcquisition(SettingsContext* ctx);

// Lends storage the acquisition-record test and the server copy (StoreSetDeviceServices).
void BidiPlugStorage();

// ---- A print server's record.
// Adopts the server printer's record from a copy of the server's bidi INI at `path`.
int BidiPresetRefreshHandler(const WCHAR* path, RemoteConfigBinding* binding, SettingsContext* ctx);
// One value of the server printer's "PrinterDriverData", of exactly `size` bytes, also stored
// into this printer's data with type `typeToStore`. 1 when copied.
int BidiCopyServerPrinterData(HANDLE printer, const WCHAR* name, DWORD* storedType, BYTE* dst,
                              DWORD size, DWORD* needed, DWORD typeToStore,
                              RemoteConfigBinding* binding);

// The record of files the server synchronisation fetches and the handler it runs on each.
struct BidiServerFile {
    const WCHAR* name;
    const WCHAR* remoteFormats[3]; // NT 5 and later, NT 4, Windows 9x
    int (*handler)(const WCHAR* path, RemoteConfigBinding* binding, SettingsContext* ctx);
};
// The files the server synchronisation fetches, closed by a row with a null name.
const BidiServerFile* BidiServerFiles();

// ---- The remote status service.
// 1 when the registry marks the remote status service installed and its library exists.
int BidiIsRemoteStatusInstalled(SettingsContext* ctx);
// The service library's path in the system folder into `buffer` (emptied when unknown).
WCHAR* BidiGetRemoteServicePath(WCHAR* buffer, DWORD size, SettingsContext* ctx);
// The printer data's remote-connection value into *value; 1 when read.
int BidiReadRemoteConnection(HANDLE printer, DWORD* value, SettingsContext* ctx);
// 0 not applicable, 1 the service serves the printer, 2 it is there but does not serve it.
int BidiGetRemoteStatusState(SettingsContext* ctx);

// ---- Print notification. Flags bit 0: capabilities only.
// Asks the notification library which job notices it offers and which are chosen, into the
// job-complete and job-error keys; without the library none is offered.
void BidiQueryJobNotification(SettingsContext* ctx, DWORD flags);
