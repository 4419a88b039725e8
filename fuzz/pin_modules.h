// Keeps the maker's component stand-ins loaded for a whole fuzz run. The core loads and frees
// them as it goes; the fuzzer's counters of a module that was unloaded would point nowhere.
#pragma once

#include "win/winmod.h"

#include <string>

// folder: the printer driver's folder, ending in its separator.
inline void FuzzPinDriverModules(const std::u16string& folder) {
    for (const char16_t* module :
         {u"qorvtse.dll", u"tolvajc64.dll", u"bidiman64.dll", u"QK7RESus.dll", u"qorvout.dll",
          u"CMPNInf.dll", u"CMBIDISS.dll", u"qorvuictl.dll"})
        LoadLibraryW((folder + module).c_str());
}
