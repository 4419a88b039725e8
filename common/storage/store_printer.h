// Printer-data and registry wrappers and the companion application tests, under the storage
// code.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// ---- Printer data and registry. Every wrapper answers 0 on a failing call and leaves its
// output unchanged.

// "HelpFileName" of the context's printer.
int StoreGetHelpFileName(WCHAR* buffer, DWORD sizeBytes, SettingsContext* ctx);
// Reads a printer-data value of at most `size` bytes; 0 for a null or zero argument.
int StoreGetPrinterData(HANDLE printer, void* buffer, DWORD size, const WCHAR* valueName);
// Writes a printer-data value (one stored as it stands is left alone); 0 with the write's error
// as the last error, noted for the operation's watch (store_writes.h), when it failed.
int StoreSetPrinterDataBinary(HANDLE printer, const void* data, DWORD size, const WCHAR* valueName);
int StoreSetPrinterData(HANDLE printer, const void* data, DWORD size, DWORD type,
                        const WCHAR* valueName);

// A value under HKEY_LOCAL_MACHINE\subKey; 1 when the key opened and the value was read.
int EnvReadHklmValue(const WCHAR* subKey, const WCHAR* valueName, void* buffer, DWORD sizeBytes);
// EnvReadHklmValue under "SOFTWARE\TOLVA\QorvDrv".
int EnvReadDriverRegValue(const WCHAR* valueName, void* buffer, DWORD sizeBytes);

constexpr int kCompanionJobBinding = 2;
constexpr int kCompanionPreview = 8;
// 1 when the companion application of that kind is installed, 0 otherwise.
int EnvIsCompanionAppInstalled(int kind, SettingsContext* ctx);
