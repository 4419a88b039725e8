// winddi.h's DirectDraw include: the few declarations it needs (win/driver_supplement.h).
#pragma once

#include "win/driver_supplement.h"
