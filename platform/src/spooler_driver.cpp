// The spooler calls that reach a printer's configuration module: the module named by the
// driver's pConfigFile is loaded for the call, its export is called on the caller's thread and
// the module is freed again, as the spooler's client side does.
#include "win/windrvui.h"
#include "win/winmod.h"

#include <vector>

namespace {

// The printer's configuration module, loaded for one call.
class ConfigModule {
  public:
    explicit ConfigModule(HANDLE printer) {
        DWORD needed = 0;
        GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
        if (needed == 0)
            return;
        std::vector<BYTE> info(needed);
        if (!GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed))
            return;
        const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
        if (!driver->pConfigFile || !driver->pConfigFile[0]) {
            SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
            return;
        }
        module_ = LoadLibraryW(driver->pConfigFile);
    }
    ~ConfigModule() {
        if (module_)
            FreeLibrary(module_);
    }
    ConfigModule(const ConfigModule&) = delete;
    ConfigModule& operator=(const ConfigModule&) = delete;

    // The export, or null with ERROR_PROC_NOT_FOUND.
    template <class Fn> Fn Export(const char* name) const {
        if (!module_)
            return nullptr;
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

  private:
    HMODULE module_ = nullptr;
};

} // namespace

extern "C" {

int WINAPI DeviceCapabilitiesW(LPCWSTR device, LPCWSTR, WORD capability, LPWSTR output,
                               const DEVMODEW* devmode) {
    HANDLE printer = nullptr;
    if (!device || !OpenPrinterW(device, &printer, nullptr))
        return -1;
    int result = -1;
    {
        ConfigModule module(printer);
        if (auto fn = module.Export<DrvDeviceCapabilitiesFn>("DrvDeviceCapabilities"))
            result = static_cast<int>(fn(printer, const_cast<LPWSTR>(device), capability, output,
                                         const_cast<DEVMODEW*>(devmode)));
    }
    ClosePrinter(printer);
    return result;
}

LONG WINAPI DocumentPropertiesW(HWND owner, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                                DEVMODEW* in, DWORD mode) {
    ConfigModule module(printer);
    if (mode & DM_PROMPT) {
        auto fn = module.Export<DrvDocumentPropertiesFn>("DrvDocumentProperties");
        return fn ? fn(owner, printer, deviceName, out, in, mode) : -1;
    }
    auto fn = module.Export<DrvDocumentPropertySheetsFn>("DrvDocumentPropertySheets");
    if (!fn)
        return -1;
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof(header);
    header.hPrinter = printer;
    header.pszPrinterName = deviceName;
    header.pdmIn = in;
    header.pdmOut = out;
    header.fMode = mode;
    const LONG result = fn(nullptr, reinterpret_cast<LPARAM>(&header));
    // Without a device mode to write, the caller asked for the size.
    if (mode == 0 || !out)
        return result > 0 ? static_cast<LONG>(header.cbOut) : result;
    return result > 0 ? 1 : result;
}

LONG WINAPI AdvancedDocumentPropertiesW(HWND owner, HANDLE printer, LPWSTR deviceName,
                                        DEVMODEW* out, DEVMODEW* in) {
    ConfigModule module(printer);
    auto fn = module.Export<DrvAdvancedDocumentPropertiesFn>("DrvAdvancedDocumentProperties");
    return fn ? fn(owner, printer, deviceName, out, in) : -1;
}

BOOL WINAPI PrinterProperties(HWND owner, HANDLE printer) {
    ConfigModule module(printer);
    auto fn = module.Export<PrinterPropertiesFn>("PrinterProperties");
    return fn ? fn(owner, printer) : FALSE;
}

} // extern "C"
