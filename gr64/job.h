// Job and page control.
#pragma once

#include "gr64/gr_pdev.h"

// 1 when the description defines the key and its option is not excluded; 0 otherwise.
int GrIsItemOffered(SettingsContext* settings, unsigned keyId, unsigned option);
