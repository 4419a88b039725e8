// Data protection in the Windows build: the platform's own (left out by WIN32_LEAN_AND_MEAN).
#pragma once

#include "win/windows.h"

#include <wincrypt.h>
