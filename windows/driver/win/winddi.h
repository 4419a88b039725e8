// The graphics engine's driver interface in the Windows build: the platform's winddi.h, with
// what mingw-w64's lacks (win/driver_supplement.h).
#pragma once

#include "win/windows.h"

#include <winddi.h>

#include "win/driver_supplement.h"
