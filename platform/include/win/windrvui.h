// The printer-interface side of the spooler: what a configuration module (a driver's interface
// library) is called with, and the spooler calls that load it and call it. The spooler finds
// the module through the printer's driver (DRIVER_INFO_2 pConfigFile), loads it with
// LoadLibraryW, calls the export and frees it again, on the caller's thread.
#pragma once

#include "win/wintypes.h"
#include "win/winspool.h"

// ---- Device capabilities (DeviceCapabilitiesW / DrvDeviceCapabilities). ----

#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_BINADJUST 19
#define DC_EMF_COMPLIANT 20
#define DC_DATATYPE_PRODUCED 21
#define DC_COLLATE 22
#define DC_MANUFACTURER 23
#define DC_MODEL 24
#define DC_PERSONALITY 25
#define DC_PRINTRATE 26
#define DC_PRINTRATEUNIT 27
#define DC_PRINTERMEM 28
#define DC_MEDIAREADY 29
#define DC_STAPLE 30
#define DC_PRINTRATEPPM 31
#define DC_COLORDEVICE 32
#define DC_NUP 33

#define DCTT_BITMAP 0x1
#define DCTT_DOWNLOAD 0x2
#define DCTT_SUBDEV 0x4
#define PRINTRATEUNIT_PPM 1
#define GDI_ERROR 0xFFFFFFFFu

// ---- Device-mode conversion (DrvConvertDevMode). ----

#define CDM_CONVERT 0x01
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04

// ---- DocumentProperties modes beyond winspool.h. ----

#define DM_ADVANCED 0x10
#define DM_NOPERMISSION 0x20
#define DM_USER_DEFAULT 0x40

// ---- The document check (DevQueryPrintEx). ----

typedef struct _DEVQUERYPRINT_INFO {
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    DWORD cchErrorStr;
    DWORD cchNeeded;
} DEVQUERYPRINT_INFO;
using PDEVQUERYPRINT_INFO = DEVQUERYPRINT_INFO*;

// ---- Property-sheet headers of the interface library's sheet callbacks. ----

#define DPS_NOPERMISSION 0x0001

typedef struct _DEVICEPROPERTYHEADER {
    WORD cbSize;
    WORD Flags;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
} DEVICEPROPERTYHEADER;

typedef struct _DOCUMENTPROPERTYHEADER {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    DEVMODEW* pdmIn;
    DEVMODEW* pdmOut;
    DWORD cbOut;
    DWORD fMode;
} DOCUMENTPROPERTYHEADER;
using PDOCUMENTPROPERTYHEADER = DOCUMENTPROPERTYHEADER*;

// What the sheet host passes a sheet callback; only the fields this system reads.
using PFNCOMPROPSHEET = LONG_PTR (*)(HANDLE sheet, UINT function, LPARAM first, LPARAM second);
typedef struct _PROPSHEETUI_INFO {
    WORD cbSize;
    WORD Version;
    WORD Flags;
    WORD Reason;
    HANDLE hComPropSheet;
    PFNCOMPROPSHEET pfnComPropSheet;
    LPARAM lParamInit;
    ULONG_PTR UserData;
    ULONG_PTR Result;
} PROPSHEETUI_INFO;
using PPROPSHEETUI_INFO = PROPSHEETUI_INFO*;
// A sheet callback: DrvDocumentPropertySheets, DrvDevicePropertySheets or one of their pages.
using PFNPROPSHEETUI = LONG(CALLBACK*)(PPROPSHEETUI_INFO info, LPARAM param);

// Document events of DrvDocumentEvent (the low 16 bits of the code) and its answers.
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

// The document an application starts (STARTDOC passes its address in).
typedef struct _DOCINFOW {
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;
    LPCWSTR lpszDatatype;
    DWORD fwType;
} DOCINFOW;

// What CREATEDCPRE passes in.
typedef struct _DOCEVENT_CREATEDCPRE {
    LPWSTR pszDriver;
    LPWSTR pszDevice;
    DEVMODEW* pdm;
    BOOL bIC;
} DOCEVENT_CREATEDCPRE;

// Printer events of DrvPrinterEvent.
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4

// What DrvUpgradePrinter receives at level 1.
typedef struct _DRIVER_UPGRADE_INFO_1W {
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
} DRIVER_UPGRADE_INFO_1W;

#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3
#define PROPSHEETUI_REASON_GET_ICON 4
#define CPSFUNC_ADD_HPROPSHEETPAGE 0
#define CPSFUNC_SET_RESULT 9
#define CPSUI_CANCEL 0
#define CPSUI_OK 1
#define ERR_CPSUI_GETLASTERROR (-1)
#define PSUIHDRF_NOAPPLYNOW 0x0002
#define PSUIHDRF_PROPTITLE 0x0004

// What a sheet callback answers for the GET_INFO_HEADER reason.
typedef struct _PROPSHEETUI_INFO_HEADER {
    WORD cbSize;
    WORD Flags;
    LPWSTR pTitle;
    HWND hWndParent;
    HINSTANCE hInst;
    ULONG_PTR IconID; // or an HICON
} PROPSHEETUI_INFO_HEADER;

// The second argument of the SET_RESULT reason.
typedef struct _SETRESULT_INFO {
    WORD cbSize;
    WORD wReserved;
    HANDLE hSetResult;
    LRESULT Result;
} SETRESULT_INFO;

// ---- The exports of a configuration module, by their signatures. ----

using DrvDeviceCapabilitiesFn = DWORD (*)(HANDLE printer, LPWSTR deviceName, WORD capability,
                                          void* output, DEVMODEW* devmode);
using DrvDocumentPropertySheetsFn = LONG (*)(PROPSHEETUI_INFO* info, LPARAM param);
using DrvDocumentPropertiesFn = LONG (*)(HWND owner, HANDLE printer, LPWSTR deviceName,
                                         DEVMODEW* out, DEVMODEW* in, DWORD mode);
using DrvAdvancedDocumentPropertiesFn = LONG (*)(HWND owner, HANDLE printer, LPWSTR deviceName,
                                                 DEVMODEW* out, DEVMODEW* in);
using PrinterPropertiesFn = BOOL (*)(HWND owner, HANDLE printer);
using DrvConvertDevModeFn = BOOL (*)(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* size,
                                     DWORD mode);
using DevQueryPrintExFn = BOOL (*)(DEVQUERYPRINT_INFO* info);
using DrvDocumentEventFn = INT (*)(HANDLE printer, HDC dc, INT event, ULONG inSize, PVOID in,
                                   ULONG outSize, PVOID out);
using DrvPrinterEventFn = BOOL (*)(LPWSTR printerName, INT event, DWORD flags, LPARAM param);
using DrvUpgradePrinterFn = BOOL (*)(DWORD level, LPBYTE info);

extern "C" {
// Opens the printer by name, loads its configuration module and answers what its
// DrvDeviceCapabilities answers (-1 when the printer, driver or module cannot be had, with the
// last error set). The port is not used.
int WINAPI DeviceCapabilitiesW(LPCWSTR device, LPCWSTR port, WORD capability, LPWSTR output,
                               const DEVMODEW* devmode);
// fMode 0 answers the size of the driver's device mode. Without DM_PROMPT the module's
// DrvDocumentPropertySheets is called without sheet information; with it, DrvDocumentProperties.
// Negative on failure.
LONG WINAPI DocumentPropertiesW(HWND owner, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                                DEVMODEW* in, DWORD mode);
LONG WINAPI AdvancedDocumentPropertiesW(HWND owner, HANDLE printer, LPWSTR deviceName,
                                        DEVMODEW* out, DEVMODEW* in);
BOOL WINAPI PrinterProperties(HWND owner, HANDLE printer);
// The common property sheet UI: runs a sheet callback through its reasons (INIT, where the
// callback adds its pages; GET_INFO_HEADER; the sheet itself; DESTROY with 1 when the sheet
// ended with OK) and hands the callback's final Result to *result. CPSUI_OK or CPSUI_CANCEL,
// negative when the callback refused to start.
LONG WINAPI CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI callback, LPARAM param,
                                   DWORD* result);
}
