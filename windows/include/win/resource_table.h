// The stand-in's resource directory, compiled but unread in the Windows build: there a
// module's resources come from its resource script, which is generated from this directory.
#pragma once

#include "../../../platform/include/win/resource_table.h"
