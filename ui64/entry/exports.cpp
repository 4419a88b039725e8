// The spooler's and applications' entry points of the interface library: thin wrappers over
// the bodies in the library's framework.
#include "ui64/framework/capabilities.h"
#include "ui64/framework/convert.h"
#include "ui64/framework/document_properties.h"
#include "ui64/framework/forms.h"
#include "win/windrvui.h"

QORV_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, LPWSTR, WORD capability,
                                               void* output, DEVMODEW* devmode) {
    return UiDeviceCapabilities(printer, capability, output, devmode);
}

QORV_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out,
                                          LONG* size, DWORD mode) {
    return UiConvertDevMode(printerName, in, out, size, mode);
}

QORV_EXPORT BOOL WINAPI DevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
    return UiDevQueryPrintEx(info);
}

QORV_EXPORT LONG WINAPI DrvDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName,
                                              DEVMODEW* out, DEVMODEW* in, DWORD mode) {
    return UiDocumentProperties(owner, printer, deviceName, out, in, mode);
}

QORV_EXPORT LONG WINAPI DrvAdvancedDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName,
                                                      DEVMODEW* out, DEVMODEW* in) {
    return UiAdvancedDocumentProperties(owner, printer, deviceName, out, in);
}

QORV_EXPORT LONG WINAPI DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
    return UiDocumentPropertySheets(info, param);
}

QORV_EXPORT LONG WINAPI DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
    return UiDevicePropertySheets(info, param);
}

QORV_EXPORT BOOL WINAPI PrinterProperties(HWND owner, HANDLE printer) {
    return UiPrinterProperties(owner, printer);
}

// Document and printer events and the driver upgrade are not built: the documented answers
// for an event the driver does not handle, and a refused upgrade.
QORV_EXPORT INT WINAPI DrvDocumentEvent(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID) {
    return 0; // DOCUMENTEVENT_UNSUPPORTED
}

QORV_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR, INT, DWORD, LPARAM) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

QORV_EXPORT BOOL WINAPI DrvUpgradePrinter(DWORD, LPBYTE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}
