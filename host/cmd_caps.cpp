// qorvhost caps PRINTER [INDEX]: the printer's capability answers as an application gets them
// through DeviceCapabilities: papers with their names and sizes side by side, bins with their
// names, resolutions, the smallest and largest paper and the landscape rotation. INDEX (2, 3,
// 4, 5, 6, 12, 13, 16 or 17) prints one answer only.
#include "host/host_machine.h"
#include "host/settings_store.h"

#include "common/context/context.h"
#include "common/context/core_module.h"
#include "common/storage/device_caps.h"
#include "qorv/machine.h"
#include "win/windows.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr unsigned kKeyPaper = 8;
constexpr unsigned kKeyBin = 13;

std::string Utf8(const WCHAR* text, int chars) {
    std::u16string wide;
    for (int i = 0; i < chars && text[i]; ++i)
        wide.push_back(text[i]);
    return qorv::MachineUtf8(wide);
}

bool Wanted(int index, std::initializer_list<int> of) {
    if (index == 0)
        return true;
    for (int i : of)
        if (i == index)
            return true;
    return false;
}

void PrintPapers(SettingsContext* ctx) {
    const int n = CapsGetPapers(ctx, nullptr, kKeyPaper);
    std::printf("papers (DC_PAPERS, DC_PAPERNAMES, DC_PAPERSIZE): %d\n", n < 0 ? 0 : n);
    if (n <= 0)
        return;
    std::vector<WORD> numbers(static_cast<size_t>(n));
    std::vector<WCHAR> names(static_cast<size_t>(n) * kCapsPaperNameChars);
    std::vector<CapsSize> sizes(static_cast<size_t>(n));
    CapsGetPapers(ctx, numbers.data(), kKeyPaper);
    CapsGetPaperNames(ctx, names.data(), kCapsPaperNameChars, kKeyPaper);
    CapsGetPaperSizes(ctx, sizes.data(), kKeyPaper);
    for (size_t i = 0; i < numbers.size(); ++i)
        std::printf("  %5u  %-40s %6.1f x %6.1f mm\n", numbers[i],
                    Utf8(&names[i * kCapsPaperNameChars], kCapsPaperNameChars).c_str(),
                    sizes[i].width / 10.0, sizes[i].length / 10.0);
}

void PrintBins(SettingsContext* ctx) {
    const int n = CapsGetBins(ctx, nullptr, kKeyBin);
    std::printf("bins (DC_BINS, DC_BINNAMES): %d\n", n < 0 ? 0 : n);
    if (n <= 0)
        return;
    std::vector<WORD> numbers(static_cast<size_t>(n));
    std::vector<WCHAR> names(static_cast<size_t>(n) * kCapsBinNameChars);
    CapsGetBins(ctx, numbers.data(), kKeyBin);
    CapsGetBinNames(ctx, names.data(), kCapsBinNameChars, kKeyBin);
    for (size_t i = 0; i < numbers.size(); ++i)
        std::printf("  %5u  %s\n", numbers[i],
                    Utf8(&names[i * kCapsBinNameChars], kCapsBinNameChars).c_str());
}

void PrintResolutions(SettingsContext* ctx) {
    const int n = CapsCollectResolutions(ctx, nullptr, 0);
    std::vector<int32_t> pairs(static_cast<size_t>(n) * 2);
    CapsCollectResolutions(ctx, pairs.data(), 0);
    std::printf("resolutions (DC_ENUMRESOLUTIONS):");
    for (int i = 0; i < n; ++i)
        std::printf(" %dx%d", pairs[static_cast<size_t>(2 * i)],
                    pairs[static_cast<size_t>(2 * i + 1)]);
    std::printf("\n");
}

void PrintCaps(SettingsContext* ctx, int index) {
    if (Wanted(index, {2, 3, 16}))
        PrintPapers(ctx);
    if (Wanted(index, {6, 12}))
        PrintBins(ctx);
    if (Wanted(index, {13}))
        PrintResolutions(ctx);
    CapsSize size{};
    if (Wanted(index, {4})) {
        CapsGetPaperExtentLong(ctx, &size, 0);
        std::printf("minimum extent (DC_MINEXTENT): %.1f x %.1f mm\n", size.width / 10.0,
                    size.length / 10.0);
    }
    if (Wanted(index, {5})) {
        CapsGetPaperExtentLong(ctx, &size, 1);
        std::printf("maximum extent (DC_MAXEXTENT): %.1f x %.1f mm\n", size.width / 10.0,
                    size.length / 10.0);
    }
    if (Wanted(index, {17}))
        std::printf("orientation (DC_ORIENTATION): %d\n", CapsGetOrientationAngle(ctx));
}

int run(HostContext& host) {
    int index = 0;
    if (host.args.size() == 2) {
        char* end = nullptr;
        const long asked = std::strtol(host.args[1].c_str(), &end, 10);
        if (*end == 0 && (asked == 2 || asked == 3 || asked == 4 || asked == 5 || asked == 6 ||
                          asked == 12 || asked == 13 || asked == 16 || asked == 17))
            index = static_cast<int>(asked);
        else
            index = -1;
    }
    if (host.args.empty() || host.args.size() > 2 || index < 0) {
        std::fprintf(stderr, "usage: qorvhost caps PRINTER [INDEX]\n  INDEX: 2 papers, 3 paper "
                             "sizes, 4 minimum extent, 5 maximum extent, 6 bins, 12 bin names, "
                             "13 resolutions, 16 paper names, 17 orientation\n");
        return 2;
    }
    if (!HostUseRoot(host, true))
        return 1;
    std::u16string name = qorv::MachineUtf16(host.args[0]);
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(name.c_str(), &printer, &defaults)) {
        std::fprintf(stderr, "qorvhost: no printer '%s' in %s\n", host.args[0].c_str(),
                     qorv::MachineRoot().c_str());
        return 1;
    }
    HostReportInterruptedChange(printer, "caps", host.args[0]);
    CoreProcessAttach(nullptr);
    int result = 0;
    SettingsContext* ctx =
        CtxCreateEx(printer, printer, nullptr, 1 | kCtxLoadStored, kClientUi, 0, nullptr);
    if (!ctx) {
        std::fprintf(stderr, "qorvhost: the model description of '%s' cannot be read\n",
                     host.args[0].c_str());
        result = 1;
    } else if (!ctx->devmode && !HostStartFromDefaults(ctx)) {
        std::fprintf(stderr, "qorvhost: out of memory\n");
        result = 1;
    } else {
        PrintCaps(ctx, index);
    }
    if (ctx)
        CtxRelease(ctx, kReleaseFree);
    CoreProcessDetach();
    ClosePrinter(printer);
    return result;
}

const HostCommandRegistrar reg{
    {"caps", "PRINTER [INDEX]",
     "print what the printer offers an application: papers, bins, resolutions, extents", &run}};

} // namespace
