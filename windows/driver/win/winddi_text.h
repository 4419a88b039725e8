// Text objects of the graphics engine: part of winddi.h on the platform.
#pragma once

#include "win/winddi.h"
