// qorvhost caps PRINTER [INDEX|--all] [--devmode FILE]: the printer's capability answers as an
// application gets them, through the spooler's DeviceCapabilitiesW (which loads the printer's
// interface library). Without INDEX: papers with their names and sizes side by side, bins with
// their names, resolutions, the smallest and largest paper and the landscape rotation. INDEX
// (1-33) prints that answer decoded, --all every one of them. --devmode FILE asks with the
// device mode of that file.
#include "common/base/printer_data.h"
#include "host/host_files.h"
#include "host/host_machine.h"

#include "qorv/machine.h"
#include "win/windows.h"
#include "win/windrvui.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// These widths belong to the DeviceCapabilities interface: each paper name fills a fixed slot of
// 64 characters and each bin name one of 24. They both size the buffers and set the step from one
// name to the next, so the two uses must agree.
constexpr int kPaperNameChars = 64;
constexpr int kBinNameChars = 24;
constexpr int kPersonalityChars = 32;

// Binds the printer and device mode so that callers pass only an index. The name is a copy but the
// device mode is only pointed at, so its bytes must outlive the Asker. A null device mode asks for
// the printer's defaults.
struct Asker {
    std::u16string printer;
    const DEVMODEW* devmode;
    // Without output the call returns a count or a plain value. With output it fills the buffer,
    // and since DeviceCapabilitiesW takes no buffer size, the caller must have sized it from an
    // earlier answer. The LPWSTR cast only satisfies the signature: the element type depends on
    // the index.
    int operator()(WORD index, void* output = nullptr) const {
        return DeviceCapabilitiesW(printer.c_str(), nullptr, index, static_cast<LPWSTR>(output),
                                   devmode);
    }
};

// Stops at the first NUL or after chars characters, because a name that fills its whole slot has
// no terminator.
std::string Utf8(const WCHAR* text, int chars) {
    std::u16string wide;
    for (int i = 0; i < chars && text[i]; ++i)
        wide.push_back(text[i]);
    return qorv::MachineUtf8(wide);
}

// An answer's items, or none for a count of 0 or less.
template <class T> std::vector<T> List(const Asker& ask, WORD index, size_t per = 1) {
    // The first call only counts. -1 (not supported) and 0 both end as an empty list, so callers
    // cannot tell them apart here.
    const int n = ask(index);
    if (n <= 0)
        return {};
    // per is the number of T that make up one item: 3 paper names at 64 characters each need 192
    // WCHARs.
    std::vector<T> items(static_cast<size_t>(n) * per);
    // A second answer that differs from the first no longer matches the buffer's size, so the
    // whole list is dropped rather than returned in part.
    if (ask(index, items.data()) != n)
        return {};
    return items;
}

// The position is the capability index, from DC_FIELDS at 1 to DC_NUP at 33, and the empty string
// fills the unused 0. PrintIndex looks names up without a bounds check, so the limit of 33 in run
// must change together with this table.
const char* kNames[] = {"",
                        "DC_FIELDS",
                        "DC_PAPERS",
                        "DC_PAPERSIZE",
                        "DC_MINEXTENT",
                        "DC_MAXEXTENT",
                        "DC_BINS",
                        "DC_DUPLEX",
                        "DC_SIZE",
                        "DC_EXTRA",
                        "DC_VERSION",
                        "DC_DRIVER",
                        "DC_BINNAMES",
                        "DC_ENUMRESOLUTIONS",
                        "DC_FILEDEPENDENCIES",
                        "DC_TRUETYPE",
                        "DC_PAPERNAMES",
                        "DC_ORIENTATION",
                        "DC_COPIES",
                        "DC_BINADJUST",
                        "DC_EMF_COMPLIANT",
                        "DC_DATATYPE_PRODUCED",
                        "DC_COLLATE",
                        "DC_MANUFACTURER",
                        "DC_MODEL",
                        "DC_PERSONALITY",
                        "DC_PRINTRATE",
                        "DC_PRINTRATEUNIT",
                        "DC_PRINTERMEM",
                        "DC_MEDIAREADY",
                        "DC_STAPLE",
                        "DC_PRINTRATEPPM",
                        "DC_COLORDEVICE",
                        "DC_NUP"};

void PrintNames(const std::vector<WCHAR>& names, int chars) {
    for (size_t i = 0; i < names.size() / static_cast<size_t>(chars); ++i)
        std::printf("    %s\n", Utf8(&names[i * static_cast<size_t>(chars)], chars).c_str());
}

// One answer, decoded by its index.
void PrintIndex(const Asker& ask, WORD index) {
    // For list answers this is the count printed before the items; List then asks again for the
    // items themselves. If List comes back empty, the count stands alone.
    const int n = ask(index);
    std::printf("%2u %-22s ", index, kNames[index]);
    // Must come before the decoding: as a paper extent, -1 would print as 6553.5 x 6553.5 mm.
    if (n == -1) {
        std::printf("not supported (-1)\n");
        return;
    }
    switch (index) {
    case DC_FIELDS:
        std::printf("0x%08X\n", static_cast<unsigned>(n));
        return;
    case DC_MINEXTENT:
    case DC_MAXEXTENT:
        // Both sides are packed into one number in tenths of a millimetre, width in the low word
        // and length in the high word. A4 is 0x0B9A0834: 0x0834 = 2100 gives 210.0 and 0x0B9A =
        // 2970 gives 297.0.
        std::printf("%.1f x %.1f mm\n", (n & 0xFFFF) / 10.0,
                    ((static_cast<unsigned>(n) >> 16) & 0xFFFF) / 10.0);
        return;
    case DC_PAPERS:
    case DC_BINS: {
        std::printf("%d:", n);
        for (WORD w : List<WORD>(ask, index))
            std::printf(" %u", w);
        std::printf("\n");
        return;
    }
    case DC_PAPERSIZE: {
        std::printf("%d:", n);
        for (const POINT& p : List<POINT>(ask, index))
            std::printf(" %.1fx%.1f", p.x / 10.0, p.y / 10.0);
        std::printf(" mm\n");
        return;
    }
    case DC_ENUMRESOLUTIONS: {
        std::printf("%d:", n);
        // Each resolution is two LONGs, horizontal then vertical, so 2 resolutions arrive as 4
        // values and the loop steps by two.
        const std::vector<LONG> pairs = List<LONG>(ask, index, 2);
        for (size_t i = 0; i + 1 < pairs.size(); i += 2)
            std::printf(" %dx%d", pairs[i], pairs[i + 1]);
        std::printf(" dpi\n");
        return;
    }
    // Both answers use the same slots of 64 characters.
    case DC_PAPERNAMES:
    case DC_MEDIAREADY:
        std::printf("%d\n", n);
        PrintNames(List<WCHAR>(ask, index, kPaperNameChars), kPaperNameChars);
        return;
    case DC_BINNAMES:
        std::printf("%d\n", n);
        PrintNames(List<WCHAR>(ask, index, kBinNameChars), kBinNameChars);
        return;
    case DC_PERSONALITY: {
        WCHAR text[kPersonalityChars] = {};
        ask(index, text);
        std::printf("%d: %s\n", n, Utf8(text, kPersonalityChars).c_str());
        return;
    }
    case DC_NUP: {
        std::printf("%d:", n);
        for (DWORD pages : List<DWORD>(ask, index))
            std::printf(" %u", pages);
        std::printf(" pages a sheet\n");
        return;
    }
    // A set of flag bits, hence the hexadecimal.
    case DC_TRUETYPE:
        std::printf("0x%X\n", static_cast<unsigned>(n));
        return;
    // The number is printed as returned. For an answer that also has a list, such as
    // DC_FILEDEPENDENCIES, that is only the count.
    default:
        std::printf("%d\n", n);
        return;
    }
}

// The summary; false (nothing printed) when the printer answers no papers at all, which every
// working driver offers.
bool PrintSummary(const Asker& ask) {
    const std::vector<WORD> papers = List<WORD>(ask, DC_PAPERS);
    if (papers.empty())
        return false;
    // Papers, names and sizes come from separate calls and are matched by position alone.
    const std::vector<WCHAR> names = List<WCHAR>(ask, DC_PAPERNAMES, kPaperNameChars);
    const std::vector<POINT> sizes = List<POINT>(ask, DC_PAPERSIZE);
    std::printf("papers (DC_PAPERS, DC_PAPERNAMES, DC_PAPERSIZE): %zu\n", papers.size());
    // Rows are printed only if all three lists agree: 10 papers need 640 name characters and 10
    // sizes. Otherwise the loop would read past the shorter list, so just the total above appears.
    if (names.size() == papers.size() * kPaperNameChars && sizes.size() == papers.size())
        for (size_t i = 0; i < papers.size(); ++i)
            std::printf("  %5u  %-40s %6.1f x %6.1f mm\n", papers[i],
                        Utf8(&names[i * kPaperNameChars], kPaperNameChars).c_str(),
                        sizes[i].x / 10.0, sizes[i].y / 10.0);
    const std::vector<WORD> bins = List<WORD>(ask, DC_BINS);
    const std::vector<WCHAR> binNames = List<WCHAR>(ask, DC_BINNAMES, kBinNameChars);
    std::printf("bins (DC_BINS, DC_BINNAMES): %zu\n", bins.size());
    // The same match for bins. A printer without bins passes it with 0 == 0 and prints no rows.
    if (binNames.size() == bins.size() * kBinNameChars)
        for (size_t i = 0; i < bins.size(); ++i)
            std::printf("  %5u  %s\n", bins[i],
                        Utf8(&binNames[i * kBinNameChars], kBinNameChars).c_str());
    for (WORD index : {DC_ENUMRESOLUTIONS, DC_MINEXTENT, DC_MAXEXTENT, DC_ORIENTATION})
        PrintIndex(ask, index);
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: qorvhost caps PRINTER [INDEX|--all] [--devmode FILE]\n"
                         "  INDEX: a capability index, 1-33\n");
    return 2;
}

int run(HostContext& host) {
    if (host.args.empty())
        return usage();
    int index = 0; // 0 the summary, -1 every index
    std::string devmodeFile;
    // Starts at 1 because args[0] is the printer.
    for (size_t i = 1; i < host.args.size(); ++i) {
        const std::string& a = host.args[i];
        // An argument that fails its guard, such as a second --all or a --devmode with no file
        // after it, falls through to the number branch and ends in the usage text.
        if (a == "--all" && index == 0) {
            index = -1;
        } else if (a == "--devmode" && i + 1 < host.args.size() && devmodeFile.empty()) {
            devmodeFile = host.args[++i];
        } else {
            char* end = nullptr;
            const long asked = std::strtol(a.c_str(), &end, 10);
            // strtol stops at the first character it cannot use, so *end rejects "12x". The range
            // keeps the lookup inside kNames and keeps a typed 0 or -1 from being taken for the
            // summary or --all.
            if (index != 0 || a.empty() || *end != 0 || asked < 1 || asked > 33)
                return usage();
            index = static_cast<int>(asked);
        }
    }
    if (const int refused = HostCheckFiles("caps", {{devmodeFile, "the device mode asked with"}}))
        return refused;
    if (!HostUseRoot(host, true))
        return 1;
    // Declared at this level because ask points into it until the last question; it must not be
    // resized once ask exists.
    std::vector<BYTE> bytes;
    if (!devmodeFile.empty()) {
        std::string error;
        bytes = HostReadDevmode(devmodeFile, &error);
        if (bytes.empty()) {
            std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
            return 1;
        }
    }
    Asker ask{qorv::MachineUtf16(host.args[0]),
              bytes.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(bytes.data())};
    // Opened only to learn whether the printer exists, so that a wrong name gets its own message.
    // The questions themselves go by name and need no handle.
    HANDLE printer = nullptr;
    if (!PrinterOpen(ask.printer.c_str(), &printer, nullptr)) {
        if (!HostSayWayOut("caps"))
            std::fprintf(stderr, "qorvhost: no printer '%s' in %s\n", host.args[0].c_str(),
                         qorv::MachineRoot().c_str());
        return 1;
    }
    ClosePrinter(printer);
    if (!HostCheckDriverFiles("caps", host.args[0]))
        return 1;
    // The interface library stays loaded for every question, as an application's spooler
    // client keeps it.
    const qorv::MachineDriverHold driver(ask.printer);
    // PrintSummary runs only for index 0, and its false becomes the message and exit code 1.
    if (index == 0 && !PrintSummary(ask)) {
        std::fprintf(stderr,
                     "qorvhost caps: printer '%s' answers no papers: its interface library "
                     "cannot be loaded or does not answer (install the driver again with "
                     "qorvhost --admin install)\n",
                     host.args[0].c_str());
        return 1;
    }
    if (index > 0)
        PrintIndex(ask, static_cast<WORD>(index));
    else if (index < 0)
        for (WORD i = 1; i <= 33; ++i)
            PrintIndex(ask, i);
    return 0;
}

const HostCommandRegistrar reg{
    {"caps", "PRINTER [INDEX|--all] [--devmode FILE]",
     "print what the printer offers an application, as DeviceCapabilities answers", &run}};

} // namespace
