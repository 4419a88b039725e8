// Device-mode conversion for the spooler (DrvConvertDevMode): the size contract of its three
// modes, the driver default that also sets up a new printer, the conversion that upgrades an
// existing printer's stored settings, and the copy of the driver's device mode into a caller's.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// The size contract; *size is the caller's byte count. 0 failed (last error set), 1 converted,
// 2 go on (driver default, or a mode without a contract).
int DmConvertDevModeCore(const WCHAR* printerName, const DEVMODEW* source, DEVMODEW* output,
                         LONG* size, DWORD mode);
// The whole entry.
BOOL UiConvertDevMode(const WCHAR* printerName, const DEVMODEW* in, DEVMODEW* out, LONG* size,
                      DWORD mode);
// Copies the driver's device mode into the caller's, whose sizes and versions the caller's own
// device mode decides (see the body). -1 without output, 1 copied, 0 nothing copied.
int DmCopyForCaller(const DEVMODEW* source, const DEVMODEW* input, DEVMODEW* output,
                    SettingsContext* ctx);
