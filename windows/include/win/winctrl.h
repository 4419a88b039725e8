// The Windows build: the platform's own API surface (win/windows.h).
#pragma once

#include "win/windows.h"
