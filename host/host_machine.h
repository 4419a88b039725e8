// What the host's machine commands share: opening the machine root and finding the models and
// the built modules.
#pragma once

#include "host/command.h"

#include "win/windows.h"

#include <string>

// The one sentence for a path the machine's door refused because a link leads out of the machine
// root: "PATH leads out of the machine root through a link"; empty when it refused none since the
// sentence was last asked for. A command that met such a path fails and says so: where it reports
// an error itself (HostErrorText, a printer it cannot open, its own checks) and otherwise once
// it ends (main).
std::string HostWayOut();
// Prints the sentence as the command's message ("qorvhost COMMAND: ..."), when there is one; a
// command says it where it would otherwise take the refusal for something else (a printer that
// is not there).
bool HostSayWayOut(const char* command);
// A system error in words, its number beside it: "Access is denied (error 5)"; "error N" alone
// for a number the system has no text for. After a way out of the machine root, its sentence
// (HostWayOut) instead, whatever the error.
std::string HostErrorText(DWORD code);
// A device mode's orientation, colour and duplex values with their names beside them:
// "1 (portrait)"; the number alone for a value without a name.
std::string HostDevmodeValue(const char* field, int value);
// Uses ctx.root as the machine root; with mustExist, a root that is not there yet is an error.
// Prints the error and answers false when the root cannot be used.
bool HostUseRoot(const HostContext& ctx, bool mustExist);
// What only an administrator of the machine may do (`what`, as "install a printer"), refused to
// a plain user: prints the one message saying so.
void HostRefusePlainUser(const char* command, const std::string& what);
// Whether a machine path (a command's argument, "C:\...") leads out of the machine root through
// a link the root holds; when it does, prints the one message saying so.
bool HostRefuseLinkOut(const char* command, const std::string& path);
// Opens a printer for a command that changes it for every user (its data, its default device
// mode): with every right, which the print server grants only to an administrator. Prints why
// and answers null when there is no such printer or the caller is a plain user (`what` names the
// change refused, by default a change of the printer for every user).
HANDLE HostOpenPrinterToChange(const char* command, const std::string& printerName,
                               const std::string& what = {});
// Opens a printer with the rights every user has; prints why and answers null when there is no
// such printer.
HANDLE HostOpenPrinterToRead(const char* command, const std::string& printerName);
// The models folder ($QORV_MODELS_DIR, else the source tree's models/).
std::string HostModelsDir();
// The folder of the built modules: the folder of this program.
std::string HostModuleDir();
// Whether every file of the printer's driver is in the machine root's driver folder (a module
// copied or linked there may be gone, or a link may lead to a build that was removed). When one
// is not, prints which file and how to repair it (install the driver again) and answers false.
bool HostCheckDriverFiles(const char* command, const std::string& printerName);
// The printer's configuration module (its interface library), loaded by the name its driver
// gives; null when it cannot be had. Free it with FreeLibrary.
HMODULE HostLoadConfigModule(HANDLE printer);
