// The printer-interface side of the spooler in the Windows build: the driver-interface headers
// of the platform, with what mingw-w64's lack (win/supplement.h).
#pragma once

#include "win/windows.h"
