// The driver's libraries as the print system calls them, without a window. Built for Linux over
// the stand-in and for Windows, so that scripts/wine-check.sh compares the two runs line by line.
//
//   drv_client DLLPATH PRINTER
//     opens the printer, loads the library and prints what DrvDocumentPropertySheets (the device
//     mode's size, the default, a merged one), DrvConvertDevMode (the driver's default, a
//     public-only device mode brought up to the driver's) and DrvDeviceCapabilities (every
//     answer, as counts and hashes of their bytes) answer.
//   drv_client --added DLLPATH PRINTER
//     does what the spooler does for a printer it has just added: it stores the driver's
//     default device mode (DrvConvertDevMode, CDM_DRIVER_DEFAULT) as the printer's and raises
//     the initialise event.
//   drv_client --spooler PRINTER
//     the road a program takes: DocumentPropertiesW (size, default, merged) and
//     DeviceCapabilitiesW, which the spooler passes on to the library.
//   drv_client --graphics DLLPATH
//     loads the graphics library as the print system does before it draws, and prints what
//     DrvQueryDriverInfo (user mode) and DrvEnableDriver (its version and function table) answer.
//   drv_client --install PRINTER DRIVERNAME DRIVER CONFIG DATA HELP [DEPENDENT...]   (Windows)
//     what a program's set-up does: adds the driver DRIVERNAME through the spooler
//     (AddPrinterDriverExW with the files at those paths, which it copies) and the printer
//     PRINTER of it on the port FILE: (AddPrinterW).
//
// Exit code 0 when every call answered; 1 when one failed; 2 for a wrong command line.
#include "win/windows.h"
#include "win/windrvui.h"
#ifndef _WIN32
#include "qorv/environment.h"
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using DeviceCapabilitiesFn = DWORD(WINAPI*)(HANDLE printer, LPWSTR deviceName, WORD capability,
                                            void* output, DEVMODEW* devmode);
using ConvertDevModeFn = BOOL(WINAPI*)(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* size,
                                       DWORD mode);
using DocumentPropertySheetsFn = LONG(WINAPI*)(PROPSHEETUI_INFO* info, LPARAM param);
using PrinterEventFn = BOOL(WINAPI*)(LPWSTR printerName, INT event, DWORD flags, LPARAM param);

int failures = 0;

void Fail(const char* what) {
    std::printf("FAILED: %s\n", what);
    ++failures;
}

// FNV-1a of bytes: two runs answered alike when their hashes are equal.
uint32_t Hash(const void* data, size_t bytes) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < bytes; ++i)
        h = (h ^ static_cast<const BYTE*>(data)[i]) * 16777619u;
    return h;
}

WString Wide(const char* text) {
    WString out;
    for (; *text; ++text)
        out.push_back(static_cast<WCHAR>(static_cast<unsigned char>(*text)));
    return out;
}

std::string Narrow(const WCHAR* text, size_t chars) {
    std::string out;
    for (size_t i = 0; i < chars && text[i]; ++i)
        out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
    return out;
}

// The form name is printed only where dmFields holds it: Wine's spooler keeps a printer's
// device mode in its ANSI form and gives a form name back only with DM_FORMNAME.
void PrintDevMode(const char* label, const DEVMODEW* dm) {
    const std::string form = (dm->dmFields & DM_FORMNAME) ? Narrow(dm->dmFormName, CCHFORMNAME)
                                                          : std::string("(not held)");
    std::printf("%s: name=%s version=%04x driver=%04x size=%u extra=%u fields=%08x\n", label,
                Narrow(dm->dmDeviceName, CCHDEVICENAME).c_str(), dm->dmSpecVersion,
                dm->dmDriverVersion, dm->dmSize, dm->dmDriverExtra,
                static_cast<unsigned>(dm->dmFields));
    std::printf("%s: orientation=%d paper=%d length=%d width=%d scale=%d copies=%d source=%d"
                " quality=%d colour=%d duplex=%d y=%d collate=%d form=%s\n",
                label, dm->dmOrientation, dm->dmPaperSize, dm->dmPaperLength, dm->dmPaperWidth,
                dm->dmScale, dm->dmCopies, dm->dmDefaultSource, dm->dmPrintQuality, dm->dmColor,
                dm->dmDuplex, dm->dmYResolution, dm->dmCollate, form.c_str());
    std::printf("%s: private=%08x\n", label,
                static_cast<unsigned>(
                    Hash(reinterpret_cast<const BYTE*>(dm) + dm->dmSize, dm->dmDriverExtra)));
}

// The capabilities with the bytes of one item of their lists (0: the answer is the value).
struct Capability {
    WORD index;
    const char* name;
    size_t itemBytes;
};
const Capability kCapabilities[] = {
    {DC_FIELDS, "DC_FIELDS", 0},
    {DC_PAPERS, "DC_PAPERS", sizeof(WORD)},
    {DC_PAPERSIZE, "DC_PAPERSIZE", sizeof(POINT)},
    {DC_MINEXTENT, "DC_MINEXTENT", 0},
    {DC_MAXEXTENT, "DC_MAXEXTENT", 0},
    {DC_BINS, "DC_BINS", sizeof(WORD)},
    {DC_DUPLEX, "DC_DUPLEX", 0},
    {DC_SIZE, "DC_SIZE", 0},
    {DC_EXTRA, "DC_EXTRA", 0},
    {DC_VERSION, "DC_VERSION", 0},
    {DC_DRIVER, "DC_DRIVER", 0},
    {DC_BINNAMES, "DC_BINNAMES", 24 * sizeof(WCHAR)},
    {DC_ENUMRESOLUTIONS, "DC_ENUMRESOLUTIONS", 2 * sizeof(LONG)},
    {DC_TRUETYPE, "DC_TRUETYPE", 0},
    {DC_PAPERNAMES, "DC_PAPERNAMES", 64 * sizeof(WCHAR)},
    {DC_ORIENTATION, "DC_ORIENTATION", 0},
    {DC_COPIES, "DC_COPIES", 0},
    {DC_COLLATE, "DC_COLLATE", 0},
    {DC_PERSONALITY, "DC_PERSONALITY", 32 * sizeof(WCHAR)},
    {DC_PRINTERMEM, "DC_PRINTERMEM", 0},
    {DC_MEDIAREADY, "DC_MEDIAREADY", 64 * sizeof(WCHAR)},
    {DC_STAPLE, "DC_STAPLE", 0},
    {DC_COLORDEVICE, "DC_COLORDEVICE", 0},
    {DC_NUP, "DC_NUP", sizeof(DWORD)},
};

template <class Fn> Fn Bind(HMODULE module, const char* name) {
    auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!fn)
        std::printf("FAILED: no export %s\n", name);
    return fn;
}

// The spooler's steps for a printer it has just added.
int Added(HMODULE module, HANDLE printer, WString name) {
    auto convert = Bind<ConvertDevModeFn>(module, "DrvConvertDevMode");
    auto event = Bind<PrinterEventFn>(module, "DrvPrinterEvent");
    if (!convert || !event)
        return 1;
    LONG size = 0;
    convert(name.data(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT);
    std::vector<BYTE> devmode(size > 0 ? static_cast<size_t>(size) : 0);
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(devmode.data())};
    if (devmode.empty() ||
        !convert(name.data(), nullptr, info.pDevMode, &size, CDM_DRIVER_DEFAULT) ||
        !SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0)) {
        std::printf("FAILED: the driver's default device mode (%u)\n",
                    static_cast<unsigned>(GetLastError()));
        return 1;
    }
    if (!event(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0)) {
        std::printf("FAILED: the initialise event\n");
        return 1;
    }
    return 0;
}

// The record DrvEnableDriver fills: the driver's version and its table of drawing functions.
struct DriverFunction {
    ULONG index;
    void* function;
};
struct EnableData {
    ULONG version;
    ULONG count;
    const DriverFunction* functions;
};
using QueryDriverInfoFn = BOOL(WINAPI*)(DWORD query, void* buffer, DWORD bytes, DWORD* needed);
using EnableDriverFn = BOOL(WINAPI*)(ULONG engineVersion, ULONG bytes, EnableData* data);

// What the print system asks of the graphics library before it draws.
int GraphicsLibrary(HMODULE module) {
    auto query = Bind<QueryDriverInfoFn>(module, "DrvQueryDriverInfo");
    auto enable = Bind<EnableDriverFn>(module, "DrvEnableDriver");
    if (!query || !enable)
        return 1;
    DWORD value = 0, needed = 0;
    const BOOL queried = query(1 /* DRVQUERY_USERMODE */, &value, sizeof value, &needed);
    std::printf("DrvQueryDriverInfo user mode: %d needed=%u value=%u\n", queried ? 1 : 0,
                static_cast<unsigned>(needed), static_cast<unsigned>(value));
    if (!queried)
        Fail("DrvQueryDriverInfo");
    EnableData data{};
    const BOOL enabled = enable(0x20000 /* an engine too old */, sizeof data, &data);
    std::printf("DrvEnableDriver for engine 0x20000: %d error=%u\n", enabled ? 1 : 0,
                enabled ? 0u : static_cast<unsigned>(GetLastError()));
    if (!enable(0x30100, sizeof data, &data) || !data.functions) {
        Fail("DrvEnableDriver");
        return 1;
    }
    std::string indices;
    for (ULONG i = 0; i < data.count; ++i) {
        indices += (i ? "," : "") + std::to_string(data.functions[i].index);
        if (!data.functions[i].function)
            Fail("a drawing function of the table");
    }
    std::printf("DrvEnableDriver: version=%08x functions=%u indices=%s\n",
                static_cast<unsigned>(data.version), static_cast<unsigned>(data.count),
                indices.c_str());
    return failures ? 1 : 0;
}

// One road's document properties: the size when out is null, else the device mode into out, a
// buffer of outBytes (in: the caller's, or null), as DocumentPropertiesW's modes ask.
using DocumentPropertiesStep =
    std::function<LONG(DEVMODEW* out, DWORD outBytes, DEVMODEW* in, DWORD mode)>;
// One road's capability: the count when output is null, else the list into output.
using CapabilityStep = std::function<DWORD(WORD index, void* output)>;

// The size, the default, then the default with the application's changes merged in. Returns the
// default device mode (empty when there is none).
std::vector<BYTE> DocumentProperties(const char* road, const DocumentPropertiesStep& step) {
    const LONG size = step(nullptr, 0, nullptr, 0);
    std::printf("%s size: %ld\n", road, static_cast<long>(size));
    if (size < static_cast<LONG>(sizeof(DEVMODEW))) {
        Fail("the device mode's size");
        return {};
    }
    std::vector<BYTE> defaults(static_cast<size_t>(size)), merged(static_cast<size_t>(size));
    const LONG got = step(reinterpret_cast<DEVMODEW*>(defaults.data()), static_cast<DWORD>(size),
                          nullptr, DM_OUT_BUFFER);
    std::printf("%s default: %ld\n", road, static_cast<long>(got));
    if (got <= 0) {
        Fail("the default device mode");
        return {};
    }
    PrintDevMode("default", reinterpret_cast<DEVMODEW*>(defaults.data()));

    std::vector<BYTE> changed = defaults;
    auto* in = reinterpret_cast<DEVMODEW*>(changed.data());
    in->dmOrientation = DMORIENT_LANDSCAPE;
    in->dmPaperSize = DMPAPER_A3;
    in->dmCopies = 3;
    in->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    const LONG mergedAnswer = step(reinterpret_cast<DEVMODEW*>(merged.data()),
                                   static_cast<DWORD>(size), in, DM_IN_BUFFER | DM_OUT_BUFFER);
    std::printf("%s merged: %ld\n", road, static_cast<long>(mergedAnswer));
    if (mergedAnswer <= 0)
        Fail("the merged device mode");
    else
        PrintDevMode("merged", reinterpret_cast<DEVMODEW*>(merged.data()));
    return defaults;
}

// The spooler's conversions: the driver's default, and a device mode of the public part alone
// (as an older driver left it) brought up to this driver's.
void Conversions(ConvertDevModeFn convert, WString name, const std::vector<BYTE>& defaults) {
    LONG bytes = static_cast<LONG>(defaults.size());
    std::vector<BYTE> converted(defaults.size());
    auto* out = reinterpret_cast<DEVMODEW*>(converted.data());
    const BOOL made = convert(name.data(), nullptr, out, &bytes, CDM_DRIVER_DEFAULT);
    std::printf("DrvConvertDevMode default: %d bytes=%ld error=%u\n", made ? 1 : 0,
                static_cast<long>(bytes), made ? 0u : static_cast<unsigned>(GetLastError()));
    if (made)
        PrintDevMode("converted default", out);
    else
        Fail("the driver's default device mode");

    std::vector<BYTE> publicOnly(sizeof(DEVMODEW));
    std::memcpy(publicOnly.data(), defaults.data(), sizeof(DEVMODEW));
    auto* old = reinterpret_cast<DEVMODEW*>(publicOnly.data());
    old->dmOrientation = DMORIENT_LANDSCAPE;
    old->dmPaperSize = DMPAPER_A3;
    old->dmCopies = 3;
    old->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    old->dmDriverExtra = 0;
    // The spooler names the version wanted in the output's header: the driver's default.
    bytes = static_cast<LONG>(defaults.size());
    std::copy(defaults.begin(), defaults.end(), converted.begin());
    const BOOL brought = convert(name.data(), old, out, &bytes, CDM_CONVERT);
    std::printf("DrvConvertDevMode public-only: %d bytes=%ld error=%u\n", brought ? 1 : 0,
                static_cast<long>(bytes), brought ? 0u : static_cast<unsigned>(GetLastError()));
    if (brought)
        PrintDevMode("converted", out);
    else
        Fail("the public-only device mode's conversion");
}

// Every capability: the count, then the list's bytes as their hash.
void Capabilities(const CapabilityStep& step) {
    for (const Capability& c : kCapabilities) {
        const DWORD n = step(c.index, nullptr);
        if (c.itemBytes == 0 || n == 0 || n == static_cast<DWORD>(-1) || n > 4096) {
            std::printf("%s: %ld\n", c.name, static_cast<long>(static_cast<LONG>(n)));
            continue;
        }
        std::vector<BYTE> items(n * c.itemBytes);
        const DWORD again = step(c.index, items.data());
        std::printf("%s: %lu items %08x\n", c.name, static_cast<unsigned long>(again),
                    static_cast<unsigned>(Hash(items.data(), items.size())));
        if (again != n)
            Fail(c.name);
    }
}

// The library loaded and called as the spooler calls it.
int LibraryRoad(HMODULE module, HANDLE printer, WString name) {
    auto sheets = Bind<DocumentPropertySheetsFn>(module, "DrvDocumentPropertySheets");
    auto convert = Bind<ConvertDevModeFn>(module, "DrvConvertDevMode");
    auto caps = Bind<DeviceCapabilitiesFn>(module, "DrvDeviceCapabilities");
    if (!sheets || !convert || !caps)
        return 1;
    const std::vector<BYTE> defaults = DocumentProperties(
        "DrvDocumentPropertySheets", [&](DEVMODEW* out, DWORD outBytes, DEVMODEW* in, DWORD mode) {
            DOCUMENTPROPERTYHEADER header{};
            header.cbSize = sizeof header;
            header.hPrinter = printer;
            header.pszPrinterName = name.data();
            header.pdmIn = in;
            header.pdmOut = out;
            header.cbOut = outBytes;
            header.fMode = mode;
            return sheets(nullptr, reinterpret_cast<LPARAM>(&header));
        });
    if (!defaults.empty())
        Conversions(convert, name, defaults);
    Capabilities([&](WORD index, void* output) {
        return caps(printer, name.data(), index, output, nullptr);
    });
    return failures ? 1 : 0;
}

// The road a program takes: the spooler's own calls, which load the library.
int SpoolerRoad(HANDLE printer, WString name) {
    DocumentProperties("DocumentPropertiesW", [&](DEVMODEW* out, DWORD, DEVMODEW* in, DWORD mode) {
        return DocumentPropertiesW(nullptr, printer, name.data(), out, in, mode);
    });
    Capabilities([&](WORD index, void* output) {
        return static_cast<DWORD>(DeviceCapabilitiesW(name.c_str(), W("FILE:"), index,
                                                      static_cast<LPWSTR>(output), nullptr));
    });
    return failures ? 1 : 0;
}

#ifdef _WIN32
// A program's set-up of the driver and a printer of it, through the spooler.
int Install(int argc, char** argv) {
    WString name = Wide(argv[2]), driverName = Wide(argv[3]), driver = Wide(argv[4]),
            config = Wide(argv[5]), data = Wide(argv[6]), help = Wide(argv[7]);
    // The dependent files: each path, ended, then the list.
    WString dependent;
    for (int i = 8; i < argc; ++i) {
        dependent += Wide(argv[i]);
        dependent.push_back(0);
    }
    dependent.push_back(0);
    WString environment = W("Windows x64"), datatype = W("RAW");
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = driverName.data();
    info.pEnvironment = environment.data();
    info.pDriverPath = driver.data();
    info.pDataFile = data.data();
    info.pConfigFile = config.data();
    info.pHelpFile = help.data();
    info.pDependentFiles = dependent.data();
    info.pDefaultDataType = datatype.data();
    const BOOL driverAdded =
        AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_ALL_FILES);
    std::printf("AddPrinterDriverExW: %d error=%u\n", driverAdded ? 1 : 0,
                driverAdded ? 0u : static_cast<unsigned>(GetLastError()));
    if (!driverAdded)
        return 1;
    WString port = W("FILE:"), processor = W("winprint");
    PRINTER_INFO_2W printer{};
    printer.pPrinterName = name.data();
    printer.pPortName = port.data();
    printer.pDriverName = driverName.data();
    printer.pPrintProcessor = processor.data();
    printer.pDatatype = datatype.data();
    printer.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
    std::printf("AddPrinterW: %d error=%u\n", added ? 1 : 0,
                added ? 0u : static_cast<unsigned>(GetLastError()));
    if (!added)
        return 1;
    ClosePrinter(added);
    return 0;
}
#endif

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
#ifdef _WIN32
    if (mode == "--install" && argc >= 8)
        return Install(argc, argv);
#endif
    if (mode == "--graphics" && argc == 3) {
        WString library = Wide(argv[2]);
        HMODULE module = LoadLibraryW(library.c_str());
        if (!module) {
            std::printf("FAILED: LoadLibraryW %s (%u)\n", argv[2],
                        static_cast<unsigned>(GetLastError()));
            return 1;
        }
        const int code = GraphicsLibrary(module);
        FreeLibrary(module);
        return code;
    }
    const bool added = argc == 4 && mode == "--added";
    const bool spooler = argc == 3 && mode == "--spooler";
    const bool direct = argc == 3 && mode.rfind("--", 0) != 0;
    if (!added && !spooler && !direct) {
        std::fprintf(stderr,
                     "usage: drv_client [--added] DLLPATH PRINTER\n"
                     "       drv_client --spooler PRINTER\n"
                     "       drv_client --graphics DLLPATH\n"
                     "       drv_client --install PRINTER DRIVERNAME DRIVER CONFIG DATA HELP"
                     " [DEPENDENT...]   (Windows)\n");
        return 2;
    }
    WString name = Wide(argv[argc - 1]);
#ifndef _WIN32
    // The spooler calls the library as the system's account; the stand-in's user is none.
    qorv::env::SetAdministrator(true);
#endif
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.data(), &printer, added ? &all : nullptr)) {
        std::printf("FAILED: OpenPrinterW %s (%u)\n", argv[argc - 1],
                    static_cast<unsigned>(GetLastError()));
        return 1;
    }
    if (spooler) {
        const int code = SpoolerRoad(printer, name);
        ClosePrinter(printer);
        return code;
    }
    WString library = Wide(argv[argc - 2]);
    HMODULE module = LoadLibraryW(library.c_str());
    if (!module) {
        std::printf("FAILED: LoadLibraryW %s (%u)\n", argv[argc - 2],
                    static_cast<unsigned>(GetLastError()));
        ClosePrinter(printer);
        return 1;
    }
    const int code = added ? Added(module, printer, name) : LibraryRoad(module, printer, name);
    FreeLibrary(module);
    ClosePrinter(printer);
    return code;
}
