// Modules and resources come from the platform's headers in the Windows build.
#pragma once

#include "win/windows.h"
