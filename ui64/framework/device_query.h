// What the interface library adds around the core's device acquisition: its own build of the
// device query, the version query of the job page with its wait window and notice, the
// decision taken when a document sheet opens, the flag that says the acquired device data are
// current ("BidiExFlag") with the default trays that apply while it is clear, and the bidi
// INI made with open access on old systems.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// Flags of BidiQueryDeviceFromUi.
enum : DWORD {
    kUiQueryVersions = 2, // the system and emulation versions only
    kUiQueryBareName = 8, // on Windows 9x the 32-bit bidi manager by bare name
};

// The core's device query as this library runs it (it keeps no error for an API block). 1
// when the device's answers were applied.
int BidiQueryDeviceFromUi(void* ignored, DWORD flags, SettingsContext* ctx);
// The job page's version query: the wait window while the device is asked; 1 without asking
// when queries are off. When it gives 0 both version keys are emptied.
int BidiQueryDeviceInteractive(SettingsContext* ctx, HWND owner);
HWND BidiShowWaitWindow(SettingsContext* ctx, HWND owner);
void BidiCloseWaitWindow(HWND owner, HWND window);
// Warning 7002 (the device did not answer); the box's result.
int BidiShowNotice(SettingsContext* ctx, HWND owner);
// When a document sheet opens: the acquired data marked available, or the modules asked to
// query the device. 1 when nothing needs asking.
int BidiQueryOnSheetOpen(SettingsContext* ctx, void* data);
// A full acquisition without the wait window.
int BidiAcquireFull(SettingsContext* ctx);
// Module events 17 (query the device) and 65 (must the device be asked again); the answer.
DWORD BidiNotifyQueryEvent(SettingsContext* ctx, void* data);
DWORD BidiAskModulesForQuery(SettingsContext* ctx);

// "BidiExFlag": the bidi INI's value counts for a printer that is not a connection and whose
// section holds one, printer data otherwise.
int BidiSetExFlag(SettingsContext* ctx);
int BidiIsDeviceDataCurrent(SettingsContext* ctx);
// While the device data are not current (and no batch file applies), the default trays go
// into the input-tray keys and the chapter tray.
void BidiApplyDefaultTrays(SettingsContext* ctx);
// Writes a tray key only while the flag where it counts is clear; 1 when written.
int BidiSetTrayUnlessCurrent(SettingsContext* ctx, unsigned key, DWORD value);

// Printer data "BidiFunc" (1 byte) and "BidiExFlag" (4 bytes); 1 on success.
int BidiReadPrinterFunc(HANDLE printer, BYTE* buffer, SettingsContext* ctx);
int BidiStoreFuncFlag(HANDLE printer, BYTE value, SettingsContext* ctx);
int BidiReadPrinterExFlag(HANDLE printer, DWORD* value, SettingsContext* ctx);
int BidiWritePrinterExFlag(HANDLE printer, DWORD value, SettingsContext* ctx);
int BidiIsPrinterExFlagSet(SettingsContext* ctx);
// Before Windows 2000: the bidi INI made (holding one line break) or kept, with the rights of
// the shared settings folder (System and Administrators full, authenticated users modify).
// 1 when the file exists with them.
int BidiCreateIniFile(SettingsContext* ctx);
// The bidi INI's "BidiExFlag" of the printer's section: present, and set.
int BidiHasIniExFlag(SettingsContext* ctx);
int BidiIsIniExFlagSet(SettingsContext* ctx);
