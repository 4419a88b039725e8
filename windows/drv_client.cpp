// The printer interface library as the spooler calls it, without a window: it opens the
// printer, loads the library and prints what DrvDocumentPropertySheets (the device mode's size,
// the default, a merged one), DrvConvertDevMode (the driver's default, a public-only device mode
// brought up to the driver's) and DrvDeviceCapabilities (every answer, as counts and hashes of
// their bytes) answer. Built for Linux over the stand-in and for Windows, so that
// scripts/wine-check.sh compares the two runs line by line.
//
//   drv_client DLLPATH PRINTER
//   drv_client --added DLLPATH PRINTER
//
// The second form does what the spooler does for a printer it has just added: it stores the
// driver's default device mode (DrvConvertDevMode, CDM_DRIVER_DEFAULT) as the printer's and
// raises the initialise event. scripts/wine-check.sh runs it on the printer it sets up through
// the registry, which Wine's spooler has not added.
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

} // namespace

int main(int argc, char** argv) {
    const bool added = argc == 4 && std::strcmp(argv[1], "--added") == 0;
    if (argc != 3 && !added) {
        std::fprintf(stderr, "usage: drv_client [--added] DLLPATH PRINTER\n");
        return 2;
    }
    WString library = Wide(argv[argc - 2]), name = Wide(argv[argc - 1]);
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
    HMODULE module = LoadLibraryW(library.c_str());
    if (!module) {
        std::printf("FAILED: LoadLibraryW %s (%u)\n", argv[argc - 2],
                    static_cast<unsigned>(GetLastError()));
        ClosePrinter(printer);
        return 1;
    }
    if (added) {
        const int code = Added(module, printer, name);
        FreeLibrary(module);
        ClosePrinter(printer);
        return code;
    }
    auto sheets = Bind<DocumentPropertySheetsFn>(module, "DrvDocumentPropertySheets");
    auto convert = Bind<ConvertDevModeFn>(module, "DrvConvertDevMode");
    auto caps = Bind<DeviceCapabilitiesFn>(module, "DrvDeviceCapabilities");
    if (!sheets || !convert || !caps) {
        FreeLibrary(module);
        ClosePrinter(printer);
        return 1;
    }

    // The spooler's DocumentPropertiesW without a window: the size, the default, then the
    // default with the application's changes merged in.
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = name.data();
    const LONG size = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
    std::printf("DrvDocumentPropertySheets size: %ld\n", static_cast<long>(size));
    if (size < static_cast<LONG>(sizeof(DEVMODEW))) {
        Fail("the device mode's size");
    } else {
        std::vector<BYTE> defaults(static_cast<size_t>(size)), merged(static_cast<size_t>(size));
        header.pdmOut = reinterpret_cast<DEVMODEW*>(defaults.data());
        header.cbOut = static_cast<DWORD>(size);
        header.fMode = DM_OUT_BUFFER;
        const LONG got = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
        std::printf("DrvDocumentPropertySheets default: %ld\n", static_cast<long>(got));
        if (got <= 0)
            Fail("the default device mode");
        else
            PrintDevMode("default", header.pdmOut);

        std::vector<BYTE> changed = defaults;
        auto* in = reinterpret_cast<DEVMODEW*>(changed.data());
        in->dmOrientation = DMORIENT_LANDSCAPE;
        in->dmPaperSize = DMPAPER_A3;
        in->dmCopies = 3;
        in->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
        header.pdmIn = in;
        header.pdmOut = reinterpret_cast<DEVMODEW*>(merged.data());
        header.fMode = DM_IN_BUFFER | DM_OUT_BUFFER;
        const LONG mergedAnswer = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
        std::printf("DrvDocumentPropertySheets merged: %ld\n", static_cast<long>(mergedAnswer));
        if (mergedAnswer <= 0)
            Fail("the merged device mode");
        else
            PrintDevMode("merged", header.pdmOut);

        // The spooler's conversions: the driver's default, and a device mode of the public
        // part alone (as an older driver left it) brought up to this driver's.
        LONG bytes = size;
        std::vector<BYTE> converted(static_cast<size_t>(size));
        auto* out = reinterpret_cast<DEVMODEW*>(converted.data());
        const BOOL made = convert(name.data(), nullptr, out, &bytes, CDM_DRIVER_DEFAULT);
        std::printf("DrvConvertDevMode default: %d bytes=%ld error=%u\n", made ? 1 : 0,
                    static_cast<long>(bytes), made ? 0u : static_cast<unsigned>(GetLastError()));
        if (made)
            PrintDevMode("converted default", out);
        else
            Fail("the driver's default device mode");

        std::vector<BYTE> publicOnly(sizeof(DEVMODEW));
        std::memcpy(publicOnly.data(), in, sizeof(DEVMODEW));
        auto* old = reinterpret_cast<DEVMODEW*>(publicOnly.data());
        old->dmDriverExtra = 0;
        // The spooler names the version wanted in the output's header: the driver's default.
        bytes = size;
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
    for (const Capability& c : kCapabilities) {
        const DWORD n = caps(printer, name.data(), c.index, nullptr, nullptr);
        if (c.itemBytes == 0 || n == 0 || n == static_cast<DWORD>(-1) || n > 4096) {
            std::printf("%s: %ld\n", c.name, static_cast<long>(static_cast<LONG>(n)));
            continue;
        }
        std::vector<BYTE> items(n * c.itemBytes);
        const DWORD again = caps(printer, name.data(), c.index, items.data(), nullptr);
        std::printf("%s: %lu items %08x\n", c.name, static_cast<unsigned long>(again),
                    static_cast<unsigned>(Hash(items.data(), items.size())));
        if (again != n)
            Fail(c.name);
    }

    FreeLibrary(module);
    ClosePrinter(printer);
    return failures ? 1 : 0;
}
