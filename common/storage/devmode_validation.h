// The validation pass over the private keys of a device mode.
#pragma once

#include "common/settings/devmode.h"

struct SettingsContext;

// The validation pass over the private keys: each repaired against its description, a key the
// description does not name through its default handler (mode passed to the handler).
void DmValidateAllKeys(SettingsBuffer* buffer, SettingsContext* context, int mode);
