// The defaults the user's locale gives: its country group, and the units and paper it uses.
#pragma once

struct SettingsContext;

// The locale's country group (1, 2, 5 or 0).
int EnvGetCountryGroup(SettingsContext* ctx);
// The locale's unit and paper defaults into the work area.
void EnvApplyLocaleDefaults(SettingsContext* ctx);
