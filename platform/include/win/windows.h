// The Windows API surface of the stand-in, as the libraries include it.
#pragma once

#include "win/wintypes.h"
#include "win/winmem.h"
#include "win/wintext.h"
#include "win/wintime.h"
#include "win/winsync.h"
#include "win/winsec.h"
#include "win/winmod.h"
#include "win/winfile.h"
#include "win/winproc.h"
#include "win/winini.h"
#include "win/winreg.h"
#include "win/winspool.h"
#include "win/wingdi.h"
#include "win/winfont.h"
#include "win/winmsgbox.h"
