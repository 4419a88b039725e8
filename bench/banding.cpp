// Banded printing against a raster peer, measured side by side in one run: the test page of
// examples/ printed through the graphics library in banding mode (the engine draws each page
// into the driver's bands, 24-bit colour or halftoned 1-bit mono, and the driver sends every
// band as an image into the spooler's job), against MuPDF's PCL raster output of the same PDF
// at the same resolution and colour (`mutool draw -F pcl`) into /dev/null. Reported as pages a
// second of each, their ratio, and the peak memory of each side. The machine root is made in
// /dev/shm when there is one.
#include "bench/heap.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/process_services.h"
#include "host/print/display_list.h"
#include "host/print/document_input.h"
#include "qorv/engine.h"
#include "qorv/environment.h"
#include "qorv/machine.h"
#include "tests/support/paths.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
const std::u16string kPrinter = u"ZOPRA QK7700 QORV";

// The peak resident memory of this process since the last reset, in megabytes.
double PeakMegabytes() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The device mode of a banding job of the given colour and resolution.
std::vector<uint8_t> BandingDevmode(bool colour, int dpi) {
    HANDLE h = nullptr;
    std::vector<uint8_t> dm;
    if (!OpenPrinterW(kPrinter.c_str(), &h, nullptr))
        return dm;
    EnvInitLocks();
    SettingsContext* c = CtxCreateEx(h, h, nullptr, 0, kClientUi, 0, nullptr);
    if (c && c->devmode) {
        ItemSetValue(c, Key::rdmImagePrint, 1);
        ItemSetValue(c, Key::dmPrintQuality, static_cast<uint64_t>(dpi));
        ItemSetValue(c, Key::rdmDstResolutionBoth, dpi == 1200 ? 1 : 0);
        ItemSetValue(c, Key::dmColor, colour ? 2 : 1);
        ItemSetValue(c, Key::rdmColorProcess, colour ? 0 : 1);
        dm.resize(ModelDevmodeSize());
        std::memcpy(dm.data(), &c->devmode->devmode, dm.size());
    }
    if (c)
        CtxRelease(c, kReleaseFree);
    ClosePrinter(h);
    EnvFreeLocks();
    return dm;
}

// The spooled jobs' data of the machine root are removed: a page of 24-bit bands at 1,200 dpi
// is close to 400 MB.
void DropJobData(const std::string& root) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(root + "/state/spooler/printers", ec))
        if (e.path().extension() == ".spl")
            std::filesystem::remove(e.path(), ec);
}

bool RunOurs(const std::vector<uint8_t>& devmode, const std::string& pdf, int* dpi) {
    std::string error;
    qorv::EngineDevice* device = qorv::EngineOpen(kPrinter, devmode, &error);
    if (!device || !qorv::EngineIsBanding(device)) {
        qorv::EngineClose(device);
        return false;
    }
    uint32_t job = 0;
    bool ok = qorv::EngineStartDoc(device, u"Benchmark", &job, &error);
    const GDIINFO& gdi = qorv::EngineGdiInfo(device);
    *dpi = static_cast<int>(gdi.ulLogPixelsX);
    DocPlacement placement;
    placement.dpi = gdi.ulLogPixelsX;
    placement.offset = gdi.ptlPhysOffset;
    placement.size = {static_cast<LONG>(gdi.ulHorzRes), static_cast<LONG>(gdi.ulVertRes)};
    DlStats stats;
    ok = ok && DocForEachPage(
                   pdf, placement,
                   [&](const DlPage& page) { return DlPrintPage(device, &page, &stats, &error); },
                   &error);
    if (job)
        ok = qorv::EngineEndDoc(device, !ok, &error) && ok;
    qorv::EngineClose(device);
    return ok;
}

// The peer's peak memory is read from its own status while it runs (the resource usage a
// parent gets back counts what the spawning process held before the exec).
bool RunPeer(const std::string& pdf, bool colour, int dpi, double* peakMegabytes) {
    std::string resolution = std::to_string(dpi);
    const char* argv[] = {"mutool",
                          "draw",
                          "-q",
                          "-F",
                          "pcl",
                          "-c",
                          colour ? "rgb" : "mono",
                          "-r",
                          resolution.c_str(),
                          "-o",
                          "/dev/null",
                          pdf.c_str(),
                          nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "mutool", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    int result = 0;
    for (;;) {
        std::ifstream in(status);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmHWM:", 0) == 0)
                *peakMegabytes = std::max(*peakMegabytes, std::stod(line.substr(6)) / 1024.0);
        pid_t done = waitpid(pid, &result, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            return false;
        usleep(2000);
    }
    return WIFEXITED(result) && WEXITSTATUS(result) == 0;
}

void BM_BandingAgainstRasterPeer(benchmark::State& state) {
    const bool colour = state.range(0) != 0;
    const int dpi = static_cast<int>(state.range(1));
    std::string error;
    // The machine root (and so the spooled job) in memory where the system has it, as the
    // peer writes to /dev/null: neither side waits for a disk.
    if (std::filesystem::is_directory("/dev/shm"))
        setenv("TMPDIR", "/dev/shm", 1);
    std::string root = qorv::MachineMakeTempRoot(&error);
    if (root.empty() || !qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                                   "QK7700", u"", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string pdf = TestSourceDir() + "/examples/test-page.pdf";
    const std::vector<uint8_t> devmode = BandingDevmode(colour, dpi);
    double oursNs = 0, peerNs = 0, oursPeak = 0, peerPeak = 0;
    double peer = 0;
    bool peerOk = RunPeer(pdf, colour, dpi, &peer);
    int printed = 0;
    for (auto _ : state) {
        ResetPeak();
        Clock::time_point t0 = Clock::now();
        if (devmode.empty() || !RunOurs(devmode, pdf, &printed) || printed != dpi) {
            state.SkipWithError("the test page could not be printed banded at this resolution");
            break;
        }
        Clock::time_point t1 = Clock::now();
        oursPeak = std::max(oursPeak, PeakMegabytes());
        DropJobData(root);
        Clock::time_point t2 = Clock::now();
        if (peerOk)
            peerOk = RunPeer(pdf, colour, dpi, &peerPeak);
        Clock::time_point t3 = Clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        peerNs += std::chrono::duration<double, std::nano>(t3 - t2).count();
    }
    const double pages = double(state.iterations());
    if (pages > 0 && oursNs > 0) {
        state.counters["ours_pages_per_s"] = pages / (oursNs / 1e9);
        state.counters["ours_peak_MB"] = oursPeak;
        if (peerOk && peerNs > 0) {
            state.counters["peer_pages_per_s"] = pages / (peerNs / 1e9);
            state.counters["ours_per_peer_speed"] = peerNs / oursNs;
            state.counters["peer_peak_MB"] = peerPeak;
        }
    }
    qorv::env::Reset();
    qorv::MachineResetRoot();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_BandingAgainstRasterPeer)
    ->ArgNames({"colour", "dpi"})
    ->Args({1, 600})
    ->Args({0, 600})
    ->Args({1, 1200})
    ->Args({0, 1200})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
