// Life-cycle events of the interface library: the document events GDI raises around each
// document and page, the printer events of the spooler (connection added or removed, printer
// initialised or deleted) and the upgrade of a printer's driver.
#pragma once

#include "win/windows.h"

// The document event entry: the event's answer (DOCUMENTEVENT_*).
INT UiDocumentEvent(HANDLE printer, HDC dc, INT event);
// The printer event entry; TRUE when handled.
BOOL UiPrinterEvent(const WCHAR* printerName, INT event);
// Upgrades a printer's settings to this driver; TRUE when done.
BOOL UiUpgradePrinter(DWORD level, const BYTE* info);

// The four printer events; each opens the printer by name.
BOOL UiOnAddConnection(const WCHAR* printerName);
BOOL UiOnDeleteConnection(const WCHAR* printerName);
BOOL UiOnPrinterInitialize(const WCHAR* printerName);
BOOL UiOnPrinterDelete(const WCHAR* printerName);

// The texts of the job header in the user's language (table of escape 122), from the
// printer's user-interface resource library, handed to the graphics library through the
// device context. 1 when the escape was sent.
int GfxSendLocalizedStrings(HANDLE printer, HDC dc);

// One row of the table of escape 122.
struct LocalizedStringRow {
    uint16_t key;
    uint16_t stringId;
    WCHAR text[261];
};
static_assert(sizeof(LocalizedStringRow) == 526);

// The escape's table, made afresh for each call: the three texts loaded from the help-named
// library of the printer's driver folder (empty without it), then the zero row.
void GfxLoadLocalizedStrings(HANDLE printer, LocalizedStringRow (&table)[4]);
