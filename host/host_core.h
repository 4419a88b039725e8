// The host's part that runs the common core itself, `qorvhostcore.so` beside the program: the
// commands that work on a printer's settings as the driver's own code does (`options`, `set`,
// `lock`, `devmode`, `export`, `import`, `presets`, `bundle`, `sync`, `acquire`), the
// description compiler (`compile`) and the settings of a `print --set` job. No entry point does
// what these show or store (docs/host.md says why for each), so they run the core here; the
// program itself holds no copy of it, and one that loads the libraries holds only theirs
// (`print --set` unloads the module before it loads them). `upgrade` runs here too: it holds the
// settings lock the others hold around the spooler's calls into the driver.
#pragma once

#include "host/command.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using HostSettingList = std::vector<std::pair<std::string, std::string>>;

extern "C" {
// The module's commands, in the order they registered; *count receives their number.
using HostCoreCommandsFn = const HostCommand* (*)(size_t* count);
// The device mode of a job of the printer: its settings with `settings` changed for this job
// alone (checked and their rules run as `set` does; nothing is stored). *jobIni receives the
// copy of the settings INI made for the job, which the caller removes with the job. False with
// the error printed.
using HostCoreJobDevmodeFn = bool (*)(const char* printer, const HostSettingList* settings,
                                      std::vector<uint8_t>* devmode, std::u16string* jobIni);
// Takes the settings lock that the module's own writers hold (waiting as they wait); false with
// the error printed under the command's name. Every true is matched by one unlock.
using HostCoreLockSettingsFn = bool (*)(const char* command);
using HostCoreUnlockSettingsFn = void (*)();
}

struct HostCoreModule {
    HostCoreCommandsFn commands = nullptr;
    HostCoreJobDevmodeFn jobDevmode = nullptr;
    HostCoreLockSettingsFn lockSettings = nullptr;
    HostCoreUnlockSettingsFn unlockSettings = nullptr;
};

// The module, loaded at the first call; null when it cannot be had, with the error printed
// under the command's name unless that is null.
const HostCoreModule* HostCore(const char* command);
// Unloads the module (what HostCore gave is then gone), so that a command that goes on to load
// the libraries holds only their copies of the core; a later HostCore loads it again.
void HostCoreUnload();

// Holds the settings lock from construction until it goes out of scope, for a command of the
// program that reads the stored settings through the libraries, changes them and writes them
// back. held() is false (with the error printed) when the module or the lock cannot be had.
class HostSettingsHold {
  public:
    explicit HostSettingsHold(const char* command);
    ~HostSettingsHold();
    HostSettingsHold(const HostSettingsHold&) = delete;
    HostSettingsHold& operator=(const HostSettingsHold&) = delete;
    bool held() const { return module_ != nullptr; }

  private:
    const HostCoreModule* module_ = nullptr;
};
