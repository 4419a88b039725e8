// Stand-in declarations; filled in by the area that owns them.
#pragma once

#include "win/wintypes.h"
