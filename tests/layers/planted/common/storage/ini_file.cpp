// A unit of the first storage layer that includes one of the last.
#include "common/storage/presets.h"
