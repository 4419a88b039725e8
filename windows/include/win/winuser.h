// The Windows build: the platform's own API surface (win/windows.h), with the common controls,
// visual styles and common dialogs the stand-in's winuser.h brings too.
#pragma once

#include "win/windows.h"

#include "win/wincommdlg.h"
#include "win/winctrl.h"
#include "win/wintheme.h"
