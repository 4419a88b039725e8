// The Windows build's API surface: the platform's headers, with what mingw-w64 lacks.
#pragma once

#include "win/wintypes.h"

#include <winspool.h>
#include <compstui.h>
#include <winddiui.h>

#include "win/supplement.h"

// The settings library has functions of its own named PathFindFileName, PathFindExtension and
// PathFileExists (other parameters, "\" alone as the separator): shlwapi's macros of these
// names would turn its calls into the system's functions. Included here once, its include
// guard keeps them from coming back.
#include <shlwapi.h>
#undef PathFindFileName
#undef PathFindExtension
#undef PathFileExists
