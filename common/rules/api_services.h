// What the core needs of the external settings interface: the values of a key that are
// available now, the user-code and plug-in switches, and the interface's per-context block.
#pragma once

#include "win/wintypes.h"

#include <cstdint>

struct SettingsContext;

// The external interface's per-context block (WorkArea::api); the core writes only lastError.
struct ApiBlock {
    int32_t lastError; // 0, 200, 201 or 202 after a failed bidi call
};

// The numeric values of a key available now into `values` (capacity entries); *count gets
// their number. 0 copied (or none), 1 buffer null or too small (count still set), -1 no memory.
int CmdListSupportedValues(SettingsContext* context, unsigned key, DWORD capacity, uint32_t* values,
                           DWORD* count);
// The user-code feature is switched off in this system: 0.
int UserCodeFeatureEnabled();
// The job-control plug-in calls are enabled in this system: 1.
int PluginCallsEnabled();
