// The spooler's calls for names and data the caller does not give up for writing: Windows
// declares the printer name of OpenPrinterW, the value name of GetPrinterDataW, SetPrinterDataW
// and DeletePrinterDataW, and the data of the two Set calls, as non-const pointers, though the
// spooler only reads them.
#pragma once

#include "win/windows.h"

// OpenPrinterW on a writable copy of the name; a null name opens the local server.
inline BOOL PrinterOpen(const WCHAR* name, HANDLE* printer, PRINTER_DEFAULTSW* defaults) {
    if (!name)
        return OpenPrinterW(nullptr, printer, defaults);
    WString copy(name);
    return OpenPrinterW(copy.data(), printer, defaults);
}

inline DWORD PrinterDataGet(HANDLE printer, const WCHAR* valueName, DWORD* type, BYTE* data,
                            DWORD size, DWORD* needed) {
    return GetPrinterDataW(printer, const_cast<WCHAR*>(valueName), type, data, size, needed);
}

inline DWORD PrinterDataSet(HANDLE printer, const WCHAR* valueName, DWORD type, const void* data,
                            DWORD size) {
    return SetPrinterDataW(printer, const_cast<WCHAR*>(valueName), type,
                           static_cast<BYTE*>(const_cast<void*>(data)), size);
}

inline DWORD PrinterDataDelete(HANDLE printer, const WCHAR* valueName) {
    return DeletePrinterDataW(printer, const_cast<WCHAR*>(valueName));
}
