// What the core needs of the external settings interface: the values of a key that are
// available now, the user-code and plug-in switches, and the interface's per-context block.
#pragma once

#include "common/rules/command_values.h"
#include "win/wintypes.h"

#include <cstdint>

struct SettingsContext;

// The external interface's per-context block (WorkArea::api); the core writes only lastError.
struct ApiBlock {
    int32_t lastError; // 0, 200, 201 or 202 after a failed bidi call
};

// The user-code feature is switched off in this system: 0. Tests turn it on to run the
// feature's paths; no library does.
int UserCodeFeatureEnabled();
void UserCodeFeatureForce(int on);
// The job-control plug-in calls are enabled in this system: 1.
int PluginCallsEnabled();
