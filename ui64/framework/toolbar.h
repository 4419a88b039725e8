// The toolbar plug-in's page of the printer-properties sheet: the plug-in bound from its
// install path, asked for its page with the printer's facts, and released with the sheet.
#pragma once

#include "interfaces/toolbar.h"
#include "win/windows.h"
#include "win/winuser.h"

#include <cstddef>
#include <cstdint>

struct SettingsContext;

// The request handed to "create page", 40 bytes laid out as the plug-in reads them.
struct ToolbarPageRequest {
    uint32_t size; // 40
    uint32_t reserved;
    const WCHAR* printerName;
    uint32_t permission;   // 1 when the user may change the printer's settings
    uint32_t colourDevice; // bit 0 of the device mode's machine-type byte
    uint32_t authenticationMode;
    uint16_t modelPage;
    uint16_t modelMode;
    uint16_t modelFlags; // the low 16 bits of the model entry's flags
    uint16_t kind;       // 17
    uint16_t version;    // 1
    uint16_t reserved2;
};
static_assert(sizeof(ToolbarPageRequest) == 40);
static_assert(offsetof(ToolbarPageRequest, printerName) == 8);
static_assert(offsetof(ToolbarPageRequest, permission) == 16);
static_assert(offsetof(ToolbarPageRequest, modelPage) == 28);
static_assert(offsetof(ToolbarPageRequest, kind) == 34);

// Adds the plug-in's page through the sheet's callback; 1 when it was added. A plug-in that is
// not listed for the printer, not installed or refusing leaves the sheet as it is.
int PluginTbuiAttach(SettingsContext* ctx);
// Closes and releases the plug-in bound for the sheet.
void PluginTbuiDetach(SettingsContext* ctx);
