// What the core knows about the printer and driver it runs for, as the spooler tells it: spooler
// information, the printer's names, connection state, attributes, the driver folder and the
// terminal-server tests. Context answers are cached in the work area.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// Spooler wrappers (no context). Blocks come from GlobalAlloc; free them with EnvFree.
// With `size`, the answer's size in bytes.
void* EnvGetPrinterInfo(HANDLE printer, DWORD level, DWORD* size = nullptr);
// The device mode of a spooler answer of `size` bytes (level 2, 8 or 9), or null when it has
// none or one that does not fit the bytes the answer holds for it (a damaged stored one).
const DEVMODEW* EnvAnswerDevmode(const void* answer, DWORD size, const DEVMODEW* devmode);
void* EnvGetPrinterDriverInfo(HANDLE printer, DWORD level);
void EnvFree(void* block);
int EnvIsConnectionPrinter(HANDLE printer);
int EnvIsConnectionInfo(const PRINTER_INFO_2W* info);
void EnvQualifyPrinterName(HANDLE printer, WCHAR* name, DWORD size);
WCHAR* EnvResolveCsrName(HANDLE printer, WCHAR* dst, DWORD size, const PRINTER_INFO_2W* info);
WCHAR* EnvGetConnectionNameForPrinter(HANDLE printer, WCHAR* dst, DWORD size,
                                      const PRINTER_INFO_2W* info);
WCHAR* PathGetDriverDirForPrinter(HANDLE printer, WCHAR* dst);
WCHAR* PathGetDriverDirForPrinterEx(HANDLE printer, WCHAR* dst, const DRIVER_INFO_3W* info);

// Context operations; the results point into the context's work area.
const WCHAR* EnvGetPrinterName(SettingsContext* ctx);
const WCHAR* EnvGetPrinterNameEx(SettingsContext* ctx, const PRINTER_INFO_2W* info);
const WCHAR* EnvGetDeviceName(SettingsContext* ctx);
const WCHAR* EnvGetConnectionName(SettingsContext* ctx);
const WCHAR* EnvGetDriverName(SettingsContext* ctx);
void EnvCachePrinterInfo(const PRINTER_INFO_2W* info, SettingsContext* ctx);
int EnvTestPrinterAttributes(DWORD mask, SettingsContext* ctx);
int EnvIsBidiEnabled(SettingsContext* ctx);
int EnvIsConnection(SettingsContext* ctx);
const WCHAR* EnvCopyRegionCode(SettingsContext* ctx);
// Region code of the printer's help file, kept in the same work-area field.
const WCHAR* EnvGetHelpRegionCode(SettingsContext* ctx);
const WCHAR* PathGetDriverDir(SettingsContext* ctx);
const WCHAR* PathGetDriverDirFile(SettingsContext* ctx, const WCHAR* fileName);

// Terminal-server tests: the system's suite, or on current systems the driver's terminal-server
// library; the TsMode forms keep the first answer for the process.
int EnvIsTerminalServer(HANDLE printer);
int EnvIsTerminalServerEx(HANDLE printer, const DRIVER_INFO_3W* driverInfo);
int EnvIsTsMode(HANDLE printer);
int EnvIsTsModeEx(HANDLE printer, const DRIVER_INFO_3W* driverInfo);

// Copies the printer's default device mode into the context when its sizes are the driver's;
// 1 when it was copied and its private part belongs to this model.
int StoreAdoptPrinterDevmode(SettingsContext* ctx);
