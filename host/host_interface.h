// What the commands that load a printer's settings interface share: loading qorvexc.dll of the
// printer's driver folder as another program would, binding its exports by name, and the
// texts between the command line (UTF-8) and the interface (ANSI).
#pragma once

#include "win/windows.h"

#include <string>

// The settings interface beside the printer's configuration module; null when it cannot be had.
HMODULE HostLoadInterface(const std::u16string& printerName);

template <typename Fn> bool HostBind(HMODULE module, const char* name, Fn* fn) {
    *fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return *fn != nullptr;
}

std::string HostToAnsi(const std::string& utf8);
std::string HostAnsiToUtf8(const std::string& ansi);
// Says so, under the command's name, when the interface could not be given the printer's name:
// it takes names in the ANSI code page, and this one has characters the code page cannot hold.
bool HostRefuseNonAnsiPrinter(const char* command, const std::string& printerName);
