// The Windows build: the platform's own API surface (win/windows.h), with the known folders of
// the shell and the spooler's identity calls of a print provider's header.
#pragma once

#include "win/windows.h"

#include <shlobj.h>
#include <winsplp.h>
