// The common dialogs (the file dialogs, their template's control ids) and the shell's folder
// paths in the Windows build: the platform's own headers.
#pragma once

#include "win/windows.h"

#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>
