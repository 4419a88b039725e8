// The spooler's and applications' entry points of the interface library: thin wrappers over
// the bodies in the library's framework.
#include "ui64/framework/capabilities.h"
#include "ui64/framework/convert.h"
#include "ui64/framework/document_properties.h"
#include "ui64/framework/events.h"
#include "ui64/framework/forms.h"
#include "win/windrvui.h"

// The device name is left unnamed and is not passed on; the handle alone identifies the printer.
QORV_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, LPWSTR, WORD capability,
                                               void* output, DEVMODEW* devmode) {
    return UiDeviceCapabilities(printer, capability, output, devmode);
}

// The size goes through as a pointer, so the body can report a size back to the caller.
QORV_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out,
                                          LONG* size, DWORD mode) {
    return UiConvertDevMode(printerName, in, out, size, mode);
}

// There is no separate printer argument here: all the body gets is the structure.
QORV_EXPORT BOOL WINAPI DevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
    return UiDevQueryPrintEx(info);
}

QORV_EXPORT LONG WINAPI DrvDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName,
                                              DEVMODEW* out, DEVMODEW* in, DWORD mode) {
    return UiDocumentProperties(owner, printer, deviceName, out, in, mode);
}

// Unlike DrvDocumentProperties, this entry has no mode to pass on.
QORV_EXPORT LONG WINAPI DrvAdvancedDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName,
                                                      DEVMODEW* out, DEVMODEW* in) {
    return UiAdvancedDocumentProperties(owner, printer, deviceName, out, in);
}

// Both property sheet entries hand over param untouched, since its meaning depends on the reason
// given in info.
QORV_EXPORT LONG WINAPI DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
    return UiDocumentPropertySheets(info, param);
}

QORV_EXPORT LONG WINAPI DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
    return UiDevicePropertySheets(info, param);
}

QORV_EXPORT BOOL WINAPI PrinterProperties(HWND owner, HANDLE printer) {
    return UiPrinterProperties(owner, printer);
}

// Neither buffer nor its size reaches the body, so an event can be handled only by what the
// printer, the device context and the event number tell.
QORV_EXPORT INT WINAPI DrvDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG, PVOID, ULONG,
                                        PVOID) {
    return UiDocumentEvent(printer, dc, event);
}

// The flags and the last parameter are dropped; the body decides by name and event alone.
QORV_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT event, DWORD, LPARAM) {
    return UiPrinterEvent(printerName, event);
}

QORV_EXPORT BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE info) {
    return UiUpgradePrinter(level, info);
}
