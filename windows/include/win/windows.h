// The Windows build's API surface: the platform's headers, with what mingw-w64 lacks.
#pragma once

#include "win/wintypes.h"
#include "win/supplement.h"
