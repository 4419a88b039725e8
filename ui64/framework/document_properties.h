// Document settings without a window: DrvDocumentProperties and DrvDocumentPropertySheets
// without sheet information convert the caller's device mode in a settings context and copy
// the result back; the entries that would show a sheet go to the common property sheet UI.
#pragma once

#include "win/windows.h"
#include "win/windrvui.h"

struct SettingsContext;

// The size (fMode 0 or no output), 1, or -1.
LONG UiConvertDevmodeNoUi(DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W* info,
                          const DRIVER_INFO_3W* driverInfo, int nameChanged);
LONG UiDocumentPropertiesCore(HWND owner, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                              DEVMODEW* in, DWORD mode, const PRINTER_INFO_2W* info,
                              const DRIVER_INFO_3W* driverInfo);

// The export bodies.
LONG UiDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                          DEVMODEW* in, DWORD mode);
LONG UiAdvancedDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                                  DEVMODEW* in);
LONG UiDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param);
LONG UiDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param);
// A sheet callback's reasons for the document (kind 1) or device (kind 2) sheet.
LONG UiSheetCallback(PROPSHEETUI_INFO* info, LPARAM param, int kind);
BOOL UiPrinterProperties(HWND owner, HANDLE printer);

// ---- Services of the page framework that need no window.

// With the sheet mode's DM_UPDATE or DM_COPY: copies the context's device mode to the sheet's
// output keeping the caller's public size (the extension block built first for DM_COPY), and
// sets DM_COLLATE and dmCollate from the collation capability and the sort key. 1.
int PageCommitDevMode(SettingsContext* ctx);
// 1 when the printer has a stored default device mode.
int PageHasPrinterDevMode(HANDLE printer);
// Loads the common property sheet UI and calls it; -1 when it cannot be bound (*result is
// then not written).
LONG PageCallCommonPropertySheetUI(HWND owner, PFNPROPSHEETUI callback, LPARAM param,
                                   DWORD* result);
