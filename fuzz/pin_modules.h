// Keeps the maker's component stand-ins loaded for a whole fuzz run. The core loads and frees
// them as it goes; the fuzzer's counters of a module that was unloaded would point nowhere.
#pragma once

#include "win/winfile.h"
#include "win/winmod.h"

#include <string>

// folder: the printer driver's folder, ending in its separator.
inline void FuzzPinDriverModules(const std::u16string& folder) {
    for (const char16_t* module :
         {u"qorvtse.dll", u"tolvajc64.dll", u"bidiman64.dll", u"QK7RESus.dll", u"qorvout.dll",
          u"CMPNInf.dll", u"CMBIDISS.dll"})
        LoadLibraryW((folder + module).c_str());
}

// Every module of the driver folder and the system folder: for targets whose code loads and
// frees the interface libraries and the companions of both folders as it goes.
inline void FuzzPinAllModules(const std::u16string& driverFolder) {
    for (const std::u16string& folder :
         {driverFolder, std::u16string(u"C:\\Windows\\System32\\")}) {
        WIN32_FIND_DATAW found{};
        HANDLE find = FindFirstFileW((folder + u"*.dll").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do
            LoadLibraryW((folder + found.cFileName).c_str());
        while (FindNextFileW(find, &found));
        FindClose(find);
    }
}
