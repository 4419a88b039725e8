/*
 * Finds the settings interface through an opened printer's driver record, and converts text
 * between UTF-8 and the ANSI code page by way of UTF-16. The check on printer names runs both
 * conversions as a round trip, so a command can refuse a name before handing it to the interface.
 */
#include "host/host_interface.h"

#include "common/base/printer_data.h"
#include "qorv/machine.h"

#include <cstdio>
#include <cstring>
#include <vector>

HMODULE HostLoadInterface(const std::u16string& printerName) {
    HANDLE printer = nullptr;
    if (!PrinterOpen(printerName.c_str(), &printer, nullptr))
        return nullptr;
    DWORD needed = 0;
    // This call only asks for the size. If `needed` stays 0, the second call is skipped and the
    // result is null.
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed ? needed : 1);
    HMODULE module = nullptr;
    if (needed && GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed)) {
        std::u16string path = reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pConfigFile;
        // Keeps the folder with its last backslash: "C:\d\conf.dll" becomes "C:\d\qorvexc.dll".
        path = path.substr(0, path.find_last_of(u'\\') + 1) + u"qorvexc.dll";
        module = LoadLibraryW(path.c_str());
    }
    ClosePrinter(printer);
    return module;
}

std::string HostToAnsi(const std::string& utf8) {
    const std::u16string wide = qorv::MachineUtf16(utf8);
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(n > 0 ? n : 1, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), n, nullptr, nullptr);
    // The converted length counts the terminating null, which is cut off here.
    ansi.resize(std::strlen(ansi.c_str()));
    return ansi;
}

std::string HostAnsiToUtf8(const std::string& ansi) {
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
    std::u16string wide(n > 0 ? n : 1, u'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide.data(), n);
    wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
    return qorv::MachineUtf8(wide);
}

bool HostRefuseNonAnsiPrinter(const char* command, const std::string& printerName) {
    // A character the code page lacks comes back changed, so the names differ.
    if (HostAnsiToUtf8(HostToAnsi(printerName)) == printerName)
        return false;
    std::fprintf(stderr,
                 "qorvhost %s: the settings interface takes printer names in code page %u, which "
                 "cannot hold %s\n",
                 command, static_cast<unsigned>(GetACP()), printerName.c_str());
    return true;
}
