// Visual styles in the Windows build: the platform's own headers.
#pragma once

#include "win/windows.h"

#include <uxtheme.h>
#include <vssym32.h>
