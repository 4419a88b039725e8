// Colour management in the Windows build: the platform's own header.
#pragma once

#include "win/windows.h"

#include <icm.h>
