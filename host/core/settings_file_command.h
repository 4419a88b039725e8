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

// Opens the machine root and the printer, and checks the command's FILE (`file`: export writes
// it, over a settings file only unless `force`; import reads it); prints the error and answers
// the exit status when one of them cannot be had, else 0. A file of the machine root (a drive
// path, "C:\...", or a path of this computer that lies on one of its drives) is used there as
// it is; any other is a file of this computer, exchanged through a scratch file of the root.
int SettingsFileOpen(const HostContext& host, const char* command, const std::string& file,
                     bool force, SettingsFileSession* s);
// Makes the context with the printer's stored settings; prints the error when it cannot.
bool SettingsFileContext(SettingsFileSession* s, const std::string& printerName);
void SettingsFileClose(SettingsFileSession* s);
// Why a settings file was not loaded, from the load's result: "is not a settings file of ...".
const char* SettingsFileLoadError(int32_t result);
