// The interface library's answers against the core work inside them, measured side by side in
// one run: a capability query on a warm context cache against a cold one, a capability query
// through the export frame against the core's query on a context at hand, the CDM_CONVERT
// entry against the core's version conversion of the same bytes, a settings-file load
// against the core's section transfer of the same file, and the readiness step on a ready
// printer against the bare level-2 printer query it needs (it runs on every export and
// every page start).
#include "ui64/framework/capabilities.h"
#include "ui64/framework/convert.h"
#include "ui64/framework/frame.h"
#include "ui64/framework/library.h"
#include "ui64/framework/settings_load.h"
#include "ui64/framework/readiness.h"

#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/storage/device_caps.h"
#include "common/storage/paths.h"
#include "common/storage/settings_file.h"
#include "common/storage/settings_exchange.h"
#include "qorv/environment.h"
#include "qorv/machine.h"
#include "tests/support/paths.h"
#include "win/windows.h"
#include "win/windrvui.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The result is a floating-point count, so the conversion needs no duration_cast and the running
// sums of the benchmarks drop no fraction.
double Nanoseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::nano>(to - from).count();
}

// A machine root with a QK7700 printer for one benchmark, opened for its whole run.
class Machine {
  public:
    // Nothing is thrown on failure: the reason goes into error_ and the rest of the setup is
    // skipped, with `printer` left null. The destructor still runs on such a half-built object.
    Machine() {
        std::string error;
        root_ = qorv::MachineMakeTempRoot(&error);
        if (root_.empty() || !qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                                        "QK7700", u"", &error)) {
            error_ = error;
            return;
        }
        qorv::env::SetAdministrator(true); // every right on the printer is its administrator's
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        // OpenPrinterW takes a writable string, which is why `name` is a non-const member and
        // data() is passed rather than c_str().
        if (!OpenPrinterW(name.data(), &printer, &defaults))
            error_ = "the printer cannot be opened";
        UiInstallCoreBuilds();
        qorv::env::FreezeTime(true); // cached contexts never expire during a run
    }
    // Tears down in the reverse order of use: cached contexts go first, while the printer they
    // were made for is still open, then the handle, then the environment and root settings, and
    // last the directory itself. A benchmark that holds its own context has to release it before
    // this runs at the end of its scope.
    ~Machine() {
        CtxCachePurge(1);
        if (printer)
            ClosePrinter(printer);
        qorv::env::Reset();
        qorv::MachineResetRoot();
        // With an error_code, remove_all reports a failure through it instead of throwing, which
        // would end the process from a destructor.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // Empty after a complete setup; each benchmark checks it before it touches `printer`.
    const std::string& error() const { return error_; }

    // Has to match the printer that installing the model sets up, since OpenPrinterW finds it by
    // this name.
    std::u16string name = u"ZOPRA QK7700 QORV";
    HANDLE printer = nullptr;

  private:
    std::string root_, error_;
};

// Turns two summed times into three counters named after the labels. For example "cold" with
// 6,000,000 ns and "warm" with 2,000,000 ns over 1,000 iterations give cold_us = 6, warm_us = 2
// and cold_per_warm = 3.
void Report(benchmark::State& state, const char* first, double firstNs, const char* second,
            double secondNs) {
    const double n = static_cast<double>(state.iterations());
    // Without a finished iteration there is no mean, and the divisions below would be by zero.
    if (n <= 0)
        return;
    state.counters[std::string(first) + "_us"] = firstNs / n / 1000.0;
    state.counters[std::string(second) + "_us"] = secondNs / n / 1000.0;
    // The ratio is taken from the sums, as the iteration count cancels out; a zero second time
    // gives 0 instead of infinity.
    state.counters[std::string(first) + "_per_" + second] = secondNs > 0 ? firstNs / secondNs : 0;
}

void BM_CapsColdVersusWarm(benchmark::State& state) {
    // The benchmark library may call the function several times while it settles the iteration
    // count; each call builds and removes a machine of its own.
    Machine machine;
    if (!machine.error().empty()) {
        state.SkipWithError(machine.error().c_str());
        return;
    }
    // The query is passed no buffer length, so the entries here must cover every paper the model
    // reports.
    std::vector<WORD> papers(64);
    double coldNs = 0, warmNs = 0;
    for (auto _ : state) {
        // Emptied in every iteration and before t0: the first query then has to build its context
        // again, the second finds the one just cached, and the purge itself is in neither sum.
        CtxCachePurge(1);
        Clock::time_point t0 = Clock::now();
        benchmark::DoNotOptimize(
            UiDeviceCapabilities(machine.printer, DC_PAPERS, papers.data(), nullptr));
        Clock::time_point t1 = Clock::now();
        benchmark::DoNotOptimize(
            UiDeviceCapabilities(machine.printer, DC_PAPERS, papers.data(), nullptr));
        Clock::time_point t2 = Clock::now();
        coldNs += Nanoseconds(t0, t1);
        warmNs += Nanoseconds(t1, t2);
    }
    Report(state, "cold", coldNs, "warm", warmNs);
}
// The library's own time covers the whole loop body, purge and both queries together; the
// comparison is in the counters.
BENCHMARK(BM_CapsColdVersusWarm)->Unit(benchmark::kMicrosecond);

void BM_CapsExportVersusCoreQuery(benchmark::State& state) {
    Machine machine;
    if (!machine.error().empty()) {
        state.SkipWithError(machine.error().c_str());
        return;
    }
    // Held for the whole run and handed straight to the core query, so that side never looks a
    // context up.
    SettingsContext* ctx = UiCtxCreate(machine.printer, kClientCaps, nullptr, nullptr);
    if (!ctx) {
        state.SkipWithError("no context could be created");
        return;
    }
    std::vector<WORD> papers(64);
    UiDeviceCapabilities(machine.printer, DC_PAPERS, papers.data(), nullptr); // warm the cache
    double exportNs = 0, coreNs = 0;
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        benchmark::DoNotOptimize(
            UiDeviceCapabilities(machine.printer, DC_PAPERS, papers.data(), nullptr));
        Clock::time_point t1 = Clock::now();
        benchmark::DoNotOptimize(CapsGetPapers(ctx, papers.data(), 8));
        Clock::time_point t2 = Clock::now();
        exportNs += Nanoseconds(t0, t1);
        coreNs += Nanoseconds(t1, t2);
    }
    CtxRelease(ctx, kReleaseFree);
    Report(state, "export", exportNs, "core", coreNs);
}
BENCHMARK(BM_CapsExportVersusCoreQuery)->Unit(benchmark::kMicrosecond);

void BM_ConvertVersusCoreConversion(benchmark::State& state) {
    Machine machine;
    if (!machine.error().empty()) {
        state.SkipWithError(machine.error().c_str());
        return;
    }
    // Filled by the driver-default call below, which takes no input device mode; the same bytes
    // are then the source of both conversions.
    std::vector<BYTE> in(kDmDevmodeSize);
    LONG size = kDmDevmodeSize;
    if (!UiConvertDevMode(machine.name.data(), nullptr, reinterpret_cast<DEVMODEW*>(in.data()),
                          &size, CDM_DRIVER_DEFAULT)) {
        state.SkipWithError("no driver default");
        return;
    }
    // CDM_CONVERT reads the wanted version and sizes from the output's header, so the output
    // starts as a copy of a valid device mode; a zeroed buffer would name no target.
    std::vector<BYTE> out(in);
    double entryNs = 0, coreNs = 0;
    for (auto _ : state) {
        // The size is an in-out argument: the buffer's size going in, the bytes written coming
        // back. It is set again before each call, outside the timed span.
        size = kDmDevmodeSize;
        Clock::time_point t0 = Clock::now();
        benchmark::DoNotOptimize(
            UiConvertDevMode(machine.name.data(), reinterpret_cast<DEVMODEW*>(in.data()),
                             reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_CONVERT));
        Clock::time_point t1 = Clock::now();
        benchmark::DoNotOptimize(DmConvertVersion(in.data(), out.data()));
        Clock::time_point t2 = Clock::now();
        entryNs += Nanoseconds(t0, t1);
        coreNs += Nanoseconds(t1, t2);
    }
    Report(state, "convert_entry", entryNs, "core", coreNs);
}
BENCHMARK(BM_ConvertVersusCoreConversion)->Unit(benchmark::kMicrosecond);

// A settings file loaded as the library loads one (section choice, kept keys, repairs, merge)
// against the core's section transfer of the same file alone.
void BM_SettingsLoadVersusSectionTransfer(benchmark::State& state) {
    Machine machine;
    if (!machine.error().empty()) {
        state.SkipWithError(machine.error().c_str());
        return;
    }
    SettingsContext* ctx = UiCtxCreate(machine.printer, kClientUi, nullptr, nullptr);
    WCHAR dir[MAX_PATH] = {};
    // The context is tested first, so the path is asked for only with one at hand.
    if (!ctx || !PathGetDataDir(dir, MAX_PATH, ctx)) {
        state.SkipWithError("no context could be created");
        return;
    }
    // The result is not needed: the call also fails when the directory exists, and a directory
    // that is really absent shows up in the save below.
    CreateDirectoryW(dir, nullptr);
    const std::u16string file = std::u16string(dir) + u"\\bench.rst";
    // Written once, before the loop, from the context that both reads then fill; the timed calls
    // work on the same file.
    if (!PresetSaveSettingsFile(machine.printer, file.c_str(), 0, ctx)) {
        state.SkipWithError("no settings file could be written");
        return;
    }
    double loadNs = 0, transferNs = 0;
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        benchmark::DoNotOptimize(PresetLoadRstFile(machine.printer, file.c_str(), 0, ctx));
        Clock::time_point t1 = Clock::now();
        benchmark::DoNotOptimize(
            PresetTransferSettingsSection(machine.printer, file.c_str(), kSfRead, ctx));
        Clock::time_point t2 = Clock::now();
        loadNs += Nanoseconds(t0, t1);
        transferNs += Nanoseconds(t1, t2);
    }
    CtxRelease(ctx, kReleaseFree);
    Report(state, "load", loadNs, "transfer", transferNs);
}
BENCHMARK(BM_SettingsLoadVersusSectionTransfer)->Unit(benchmark::kMicrosecond);

void BM_ReadinessVersusPrinterQuery(benchmark::State& state) {
    Machine machine;
    if (!machine.error().empty()) {
        state.SkipWithError(machine.error().c_str());
        return;
    }
    SetupEnsurePrinterReady(machine.printer, 1, nullptr, nullptr); // ready from here on
    // A level-2 record is followed by its strings in the same buffer. It is allocated once, so
    // that the query's time holds no allocation.
    std::vector<BYTE> info(8192);
    double readyNs = 0, queryNs = 0;
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        benchmark::DoNotOptimize(SetupEnsurePrinterReady(machine.printer, 1, nullptr, nullptr));
        Clock::time_point t1 = Clock::now();
        DWORD needed = 0;
        benchmark::DoNotOptimize(
            GetPrinterW(machine.printer, 2, info.data(), static_cast<DWORD>(info.size()), &needed));
        Clock::time_point t2 = Clock::now();
        readyNs += Nanoseconds(t0, t1);
        queryNs += Nanoseconds(t1, t2);
    }
    Report(state, "ready", readyNs, "query", queryNs);
}
BENCHMARK(BM_ReadinessVersusPrinterQuery)->Unit(benchmark::kMicrosecond);

} // namespace

// The generated main runs the benchmarks registered above; as each sets up its own machine, one
// picked with --benchmark_filter needs no other to have run.
BENCHMARK_MAIN();
