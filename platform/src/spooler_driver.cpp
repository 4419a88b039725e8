// The spooler calls that reach a printer's configuration module: the module named by the
// driver's pConfigFile is loaded for the call, its export is called on the caller's thread and
// the module is freed again, unless a MachineDriverHold keeps it loaded meanwhile (as the
// spooler's client keeps a driver it has loaded).
#include "env_state.h"
#include "plat_util.h"
#include "plat_paths.h"
#include "win/winfile.h"
#include "win/wintext.h"
#include "spool_store.h"

#include "qorv/machine.h"
#include "win/windrvui.h"
#include "win/winmod.h"
#include "win/winsec.h"

#include <cstring>
#include <mutex>
#include <utility>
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

    // The module, no longer freed by this object.
    HMODULE Release() { return std::exchange(module_, nullptr); }

    // The export, or null with ERROR_PROC_NOT_FOUND.
    template <class Fn> Fn Export(const char* name) const {
        if (!module_)
            return nullptr;
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

  private:
    HMODULE module_ = nullptr;
};

std::mutex callsLock;
std::vector<qorv::DriverCallRecord> driverCalls;

void RecordCall(const char* call, const std::u16string& printer, int code, bool result) {
    std::lock_guard<std::mutex> guard(callsLock);
    driverCalls.push_back({call, printer, code, result});
}

HANDLE OpenAll(const std::u16string& name) {
    return SpoolOpenAsSpooler(name);
}

// A printer event of the printer's configuration module, called while the client is
// impersonated, as the spooler calls it (the driver reverts to the spooler where it must).
// The driver's answer to a printer event; a refusal leaves the driver's error (its cause) as the
// last error, ERROR_INVALID_PRINTER_COMMAND when it gave none.
BOOL RaisePrinterEvent(const std::u16string& name, INT event) {
    HANDLE printer = OpenAll(name);
    if (!printer)
        return FALSE;
    BOOL result = FALSE;
    DWORD cause = ERROR_INVALID_PRINTER_COMMAND;
    {
        ConfigModule module(printer);
        ClosePrinter(printer);
        if (auto fn = module.Export<DrvPrinterEventFn>("DrvPrinterEvent")) {
            SetLastError(ERROR_SUCCESS);
            result = fn(const_cast<LPWSTR>(name.c_str()), event, 0, 0);
            if (!result && GetLastError() != ERROR_SUCCESS)
                cause = GetLastError();
        }
    }
    RecordCall("DrvPrinterEvent", name, event, result != FALSE);
    if (!result)
        SetLastError(cause);
    return result;
}

// The driver's default device mode through DrvConvertDevMode, stored as the printer's; false
// with the cause as the last error when it could not be made or stored.
bool StoreDriverDefault(const std::u16string& name) {
    HANDLE printer = OpenAll(name);
    if (!printer)
        return false;
    BOOL result = FALSE;
    DWORD cause = ERROR_INVALID_PRINTER_COMMAND;
    {
        ConfigModule module(printer);
        if (auto fn = module.Export<DrvConvertDevModeFn>("DrvConvertDevMode")) {
            LONG size = 0;
            fn(const_cast<LPWSTR>(name.c_str()), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT);
            if (size > 0 && size < 0x10000) {
                std::vector<BYTE> devmode(static_cast<size_t>(size));
                result = fn(const_cast<LPWSTR>(name.c_str()), nullptr,
                            reinterpret_cast<DEVMODEW*>(devmode.data()), &size, CDM_DRIVER_DEFAULT);
                PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(devmode.data())};
                if (!result || !SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0))
                    cause = GetLastError() != ERROR_SUCCESS ? GetLastError() : cause;
                else
                    cause = ERROR_SUCCESS;
            }
        }
    }
    ClosePrinter(printer);
    RecordCall("DrvConvertDevMode", name, CDM_DRIVER_DEFAULT, result != FALSE);
    SetLastError(cause);
    return cause == ERROR_SUCCESS;
}

std::string ServersFile() {
    return PlatStateDir() + "/spooler/servers.ini";
}

} // namespace

extern "C" {

int WINAPI DeviceCapabilitiesW(LPCWSTR device, LPCWSTR, WORD capability, LPWSTR output,
                               const DEVMODEW* devmode) {
    HANDLE printer = nullptr;
    if (!device || !SpoolOpen(device, &printer, nullptr))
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

extern "C" {

HANDLE WINAPI AddPrinterW(LPWSTR serverName, DWORD level, LPBYTE info) {
    if (serverName && serverName[0]) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    if (level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return nullptr;
    }
    const auto* pi = reinterpret_cast<const PRINTER_INFO_2W*>(info);
    if (!pi || !pi->pPrinterName || !pi->pDriverName || !pi->pPortName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!PlatUserIsAdmin()) { // SERVER_ACCESS_ADMINISTER
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    qorv::PrinterSetup wanted;
    wanted.name = pi->pPrinterName;
    wanted.driverName = pi->pDriverName;
    wanted.portName = pi->pPortName;
    wanted.comment = pi->pComment ? pi->pComment : u"";
    wanted.location = pi->pLocation ? pi->pLocation : u"";
    wanted.shareName = pi->pShareName ? pi->pShareName : u"";
    wanted.attributes = pi->Attributes & ~(PRINTER_ATTRIBUTE_NETWORK | PRINTER_ATTRIBUTE_LOCAL);
    if (pi->pDevMode) {
        const auto* dm = reinterpret_cast<const BYTE*>(pi->pDevMode);
        wanted.devmode.assign(dm, dm + pi->pDevMode->dmSize + pi->pDevMode->dmDriverExtra);
    }
    std::string error;
    if (wanted.name.rfind(u"\\\\", 0) == 0 || !qorv::MachineCheckPrinterName(wanted.name, &error)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    if (SpoolView(SpoolPrinterFile(wanted.name))->Find("printer")) {
        SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
        return nullptr;
    }
    if (!SpoolView(SpoolDriverFile(wanted.driverName))->Find("driver")) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return nullptr;
    }
    // The name, the driver and the place were checked: what fails now is the record's write,
    // whose own error stands.
    if (!qorv::MachineAddPrinter(wanted, &error))
        return nullptr;
    // As the spooler does for a new printer: its default device mode from the driver when the
    // caller gave none, then the initialise event, the driver loaded once for both. A driver
    // that refuses the printer, or a default that cannot be stored, undoes it, with the cause.
    bool initialised = false;
    {
        qorv::MachineDriverHold hold(wanted.name);
        initialised = (!wanted.devmode.empty() || StoreDriverDefault(wanted.name)) &&
                      RaisePrinterEvent(wanted.name, PRINTER_EVENT_INITIALIZE);
    }
    if (!initialised) {
        const DWORD cause = GetLastError();
        qorv::MachineDeletePrinter(wanted.name, &error);
        SetLastError(cause);
        return nullptr;
    }
    return OpenAll(wanted.name);
}

BOOL WINAPI DeletePrinter(HANDLE printer) {
    std::u16string name;
    DWORD access = 0;
    if (!PlatPrinterOfHandle(printer, &name, &access))
        return FALSE;
    if (!(access & DELETE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    RaisePrinterEvent(name, PRINTER_EVENT_DELETE);
    std::string error;
    if (!qorv::MachineDeletePrinter(name, &error)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI AddPrinterConnectionW(LPWSTR name) {
    const std::u16string asked = name ? name : u"";
    std::u16string driver;
    {
        auto servers = PlatStateView(ServersFile());
        driver = SpoolField(*servers, PlatToUtf8(asked), "DriverName");
    }
    if (asked.rfind(u"\\\\", 0) != 0 || driver.empty()) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    auto existing = SpoolView(SpoolPrinterFile(asked));
    if (existing->Find("printer")) {
        const std::u16string owner = SpoolField(*existing, "printer", "ConnectionUser");
        if (lstrcmpiW(owner.c_str(), PlatUserName().c_str()) == 0)
            return TRUE; // the user has it already
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (!SpoolView(SpoolDriverFile(driver))->Find("driver")) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return FALSE;
    }
    qorv::PrinterSetup wanted;
    wanted.name = asked;
    wanted.driverName = driver;
    std::string error;
    if (!qorv::MachineCheckPrinterName(asked, &error)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    // What fails now is a write, whose own error stands.
    if (!qorv::MachineAddPrinter(wanted, &error))
        return FALSE;
    bool connected = false;
    {
        PlatStateLock lock;
        const std::string file = SpoolPrinterFile(asked);
        PlatStateDoc doc = *SpoolView(file);
        SpoolSetField(doc, "printer", "ConnectionUser", PlatUserName());
        connected = SpoolSaveState(file, doc);
    }
    // A connection the driver could not set up for the user is undone, with the cause.
    if (!connected || !RaisePrinterEvent(asked, PRINTER_EVENT_ADD_CONNECTION)) {
        const DWORD cause = GetLastError();
        qorv::MachineDeletePrinter(asked, &error);
        SetLastError(cause);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI DeletePrinterConnectionW(LPWSTR name) {
    const std::u16string asked = name ? name : u"";
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    auto doc = SpoolView(SpoolPrinterFile(asked));
    if (asked.rfind(u"\\\\", 0) != 0 || !doc->Find("printer") ||
        SpoolField(*doc, "printer", "ConnectionUser").empty() ||
        !SpoolOpen(asked.c_str(), &printer, &defaults)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    ClosePrinter(printer);
    RaisePrinterEvent(asked, PRINTER_EVENT_DELETE_CONNECTION);
    std::string error;
    return qorv::MachineDeletePrinter(asked, &error) ? TRUE : FALSE;
}

} // extern "C"

namespace qorv {

bool MachineShareServerPrinter(const std::u16string& connectionName,
                               const std::u16string& driverName, std::string* error) {
    if (connectionName.rfind(u"\\\\", 0) != 0 ||
        connectionName.find(u'\\', 2) == std::u16string::npos) {
        if (error)
            *error = "a server's printer is named \\\\SERVER\\PRINTER";
        return false;
    }
    PlatStateLock lock;
    PlatStateDoc doc = PlatStateLoad(ServersFile());
    SpoolSetField(doc, PlatToUtf8(connectionName), "DriverName", driverName);
    if (!PlatStateSave(ServersFile(), doc)) {
        if (error)
            *error = "cannot record the server's printer: " + MachineErrorText(GetLastError());
        return false;
    }
    return true;
}

bool MachineUpgradeDriver(const std::u16string& printer, std::string* error) {
    HANDLE handle = OpenAll(printer);
    if (!handle) {
        if (error)
            *error = "no printer '" + PlatToUtf8(printer) + "'";
        return false;
    }
    BOOL upgraded = FALSE;
    BOOL converted = FALSE;
    DWORD cause = ERROR_SUCCESS;       // why the upgrade failed
    std::string failed = "the driver"; // what failed
    {
        ConfigModule module(handle);
        // The new driver is told first; then the printer's stored device mode is converted to
        // its layout.
        if (auto fn = module.Export<DrvUpgradePrinterFn>("DrvUpgradePrinter")) {
            DRIVER_UPGRADE_INFO_1W info{const_cast<LPWSTR>(printer.c_str()), nullptr};
            SetLastError(ERROR_SUCCESS);
            upgraded = fn(1, reinterpret_cast<LPBYTE>(&info));
            if (!upgraded)
                cause = GetLastError();
        }
        RecordCall("DrvUpgradePrinter", printer, 1, upgraded != FALSE);
        DWORD needed = 0;
        GetPrinterW(handle, 8, nullptr, 0, &needed);
        std::vector<BYTE> info8(needed ? needed : 1);
        const auto* stored = reinterpret_cast<const PRINTER_INFO_8W*>(info8.data());
        auto fn = module.Export<DrvConvertDevModeFn>("DrvConvertDevMode");
        if (fn && needed && GetPrinterW(handle, 8, info8.data(), needed, &needed) &&
            stored->pDevMode) {
            // The size of the new driver's device mode (the size check answers it), and an
            // output whose header asks for that layout.
            LONG size = 0;
            fn(const_cast<LPWSTR>(printer.c_str()), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT);
            if (size >= static_cast<LONG>(sizeof(DEVMODEW)) && size < 0x10000) {
                std::vector<BYTE> out(static_cast<size_t>(size));
                auto* header = reinterpret_cast<DEVMODEW*>(out.data());
                header->dmSpecVersion = DM_SPECVERSION;
                header->dmSize = sizeof(DEVMODEW);
                header->dmDriverExtra =
                    static_cast<WORD>(size - static_cast<LONG>(sizeof(DEVMODEW)));
                LONG outSize = size;
                SetLastError(ERROR_SUCCESS);
                converted = fn(const_cast<LPWSTR>(printer.c_str()), stored->pDevMode, header,
                               &outSize, CDM_CONVERT);
                PRINTER_INFO_8W info{header};
                if (upgraded && !converted) {
                    cause = GetLastError();
                    failed = "the conversion of the stored device mode";
                } else if (upgraded &&
                           !SetPrinterW(handle, 8, reinterpret_cast<LPBYTE>(&info), 0)) {
                    cause = GetLastError();
                    failed = "the store of the converted device mode";
                }
            }
            RecordCall("DrvConvertDevMode", printer, CDM_CONVERT, converted != FALSE);
        }
    }
    ClosePrinter(handle);
    const bool done = upgraded && cause == ERROR_SUCCESS;
    if (!done) {
        if (cause == ERROR_SUCCESS)
            cause = ERROR_INVALID_PRINTER_COMMAND;
        if (error)
            *error = failed + " failed in the upgrade of '" + PlatToUtf8(printer) +
                     "': " + MachineErrorText(cause);
        SetLastError(cause);
    }
    return done;
}

MachineDriverHold::MachineDriverHold(const std::u16string& printer) {
    HANDLE handle = OpenAll(printer);
    if (!handle)
        return;
    module_ = ConfigModule(handle).Release();
    ClosePrinter(handle);
}

MachineDriverHold::~MachineDriverHold() {
    if (module_)
        FreeLibrary(static_cast<HMODULE>(module_));
}

std::vector<DriverCallRecord> MachineDriverCalls() {
    std::lock_guard<std::mutex> guard(callsLock);
    return driverCalls;
}

void MachineClearDriverCalls() {
    std::lock_guard<std::mutex> guard(callsLock);
    driverCalls.clear();
}

} // namespace qorv
