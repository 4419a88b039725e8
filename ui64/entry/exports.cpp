// The spooler's and applications' entry points of the interface library: thin wrappers over
// the bodies in the library's framework.
#include "ui64/framework/capabilities.h"
#include "ui64/framework/convert.h"
#include "win/windrvui.h"

QORV_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, LPWSTR, WORD capability,
                                               void* output, DEVMODEW* devmode) {
    return UiDeviceCapabilities(printer, capability, output, devmode);
}

QORV_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out,
                                          LONG* size, DWORD mode) {
    return UiConvertDevMode(printerName, in, out, size, mode);
}
