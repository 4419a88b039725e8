// The extension modules' own data as the stored settings move: loaded after the settings are,
// and checked against the rules again after a change of them.
#pragma once

#include <cstdint>

struct SettingsContext;

// Lets the extension modules load their data (event 12, value preset to 1); the value they
// leave.
int64_t ItemLoadExtData(SettingsContext* ctx);
// Asks the extension modules to check their data against the rules again.
void DmRevalidateExtData(SettingsContext* context);
