// The paper keys derived from the paper size.
#pragma once

#include "win/wintypes.h"

struct SettingsContext;

// Re-derives the paper-size dependent keys: mode 1 the source and output paper keys and the
// automatic scale; mode 3 the stored size of a custom-size slot in key 8, mode 4 in key 46.
void ItemDeriveSizeKeys(SettingsContext* context, int mode);
