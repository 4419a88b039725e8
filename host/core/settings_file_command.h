// What the export and import commands share: a printer opened with its full stored settings,
// and the settings file moved between a host path and the machine root.
#pragma once

#include "host/command.h"

#include "win/windows.h"

#include <cstdint>
#include <string>

struct SettingsContext;

struct SettingsFileSession {
    const char* command = ""; // "export" or "import", for the messages
    HANDLE printer = nullptr;
    SettingsContext* ctx = nullptr;
    std::u16string file;  // the settings file as the core sees it (a drive path)
    std::string hostFile; // the host file it stands for; empty for a drive path
    bool locked = false;  // the session lock is held
};

// Opens the machine root and the printer; prints the error and answers false when either
// cannot be had. `file` is the command's FILE argument: a drive path ("C:\...") is used in the
// machine root as it is, anything else is a host path that is exchanged through a scratch
// file of the root.
bool SettingsFileOpen(const HostContext& host, const char* command, SettingsFileSession* s);
// Makes the context with the printer's stored settings; prints the error when it cannot.
bool SettingsFileContext(SettingsFileSession* s, const std::string& printerName);
void SettingsFileClose(SettingsFileSession* s);
// Why a settings file was not loaded, from the load's result: "is not a settings file of ...".
const char* SettingsFileLoadError(int32_t result);
