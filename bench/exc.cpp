// The settings interface for other programs on an installed QK7700: an update of one command
// (applied, resolved through the rules, change lines and merged base written) and the listing
// of the paper command's free values (a trial per value), each set against the core's refresh
// of all option nodes, measured side by side in one run.
#include "bench/cpu_clock.h"
#include "common/catalogue/settings_context.h"
#include "common/context/context.h"
#include "common/rules/desc_cache.h"
#include "common/rules/devmode_validate.h"
#include "common/settings/process_services.h"
#include "exclude/exc_handle.h"
#include "interfaces/qorvexc.h"
#include "qorv/machine.h"
#include "tests/support/paths.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = qorvbench::CpuClock;

// Converting to a floating-point duration keeps the fraction: 1,500 ns becomes 1.5, not 1.
double Microseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// The base sets PAPER to A4, so the first update in the loop, to A3, differs from it.
const char* const kBase = "@PJL SET APLPAGESIZE = A4 \r\n"
                          "@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
                          "@PJL SET PAPER = A4 \r\n"
                          "@PJL SET TRAY = ALL \r\n"
                          "@PJL SET STAPLE = OFF \r\n"
                          "@PJL SET DUPLEX = OFF \r\n"
                          "@PJL SET COLLATE = OFF \r\n"
                          "@PJL SET NUP = OFF \r\n";

void BM_UpdateAndFreePaperVersusRefresh(benchmark::State& state) {
    std::string error;
    const std::string root = qorv::MachineMakeTempRoot(&error);
    if (root.empty() || !qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                                   "QK7700", u"Office", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The locks are set up before a handle is asked for and are freed only after the handle and
    // both caches have gone.
    EnvInitLocks();
    ExcHandle* handle = ExcGetExclusive("Office");
    int size = 0;
    // The null test comes first, so the base is set only on a real handle. A failure skips the
    // measuring but still reaches the teardown after the branch.
    if (handle == nullptr || ExcSetCommandBase(handle, kBase, &size) < 0) {
        state.SkipWithError("no handle with a base");
    } else {
        // The refresh runs on the handle's own context, so the updates and the yardstick they are
        // divided by work on the same settings.
        SettingsContext* context = ExcLookupHandle(handle)->context;
        std::vector<char> text(1 << 16);
        const char* const updates[] = {"@PJL SET PAPER = A3 \r\n", "@PJL SET PAPER = A4 \r\n"};
        double updateUs = 0, freeUs = 0, refreshUs = 0;
        int n = 0;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            // The index alternates 0, 1, 0, so each update asks for the paper the one before did
            // not. Fetching the change text counts as part of the update's time.
            ExcUpdateCommand(handle, updates[n++ % 2], &size);
            ExcGetCommandChange(handle, static_cast<int>(text.size()), text.data(), &size);
            const auto t1 = Clock::now();
            ExcGetCommandValue(handle, "PAPER", 1, static_cast<int>(text.size()), text.data(),
                               &size);
            const auto t2 = Clock::now();
            // Runs in every iteration, right after the two calls it is compared with, so both
            // sides of each ratio are sampled under the same conditions.
            DmRefreshAllNodes(context);
            const auto t3 = Clock::now();
            updateUs += Microseconds(t0, t1);
            freeUs += Microseconds(t1, t2);
            refreshUs += Microseconds(t2, t3);
        }
        const double runs = static_cast<double>(state.iterations());
        // Both ratios divide by `refreshUs`, so a zero total leaves out all the counters. With 100
        // runs, 50,000 us of updates and 25,000 us of refreshes, `update_us` is 500,
        // `update_per_refresh` is 2 and `updates_per_s` is 2,000.
        if (runs > 0 && refreshUs > 0) {
            state.counters["update_us"] = updateUs / runs;
            state.counters["free_paper_us"] = freeUs / runs;
            state.counters["refresh_us"] = refreshUs / runs;
            state.counters["update_per_refresh"] = updateUs / refreshUs;
            state.counters["free_paper_per_refresh"] = freeUs / refreshUs;
            state.counters["updates_per_s"] = updateUs > 0 ? runs * 1e6 / updateUs : 0;
        }
    }
    // The handle is freed before the context and image caches are emptied, and the directory is
    // removed after the root is reset.
    ExcFreeExclusive(handle);
    CtxCachePurge(1);
    DescFreeImageCache();
    EnvFreeLocks();
    qorv::MachineResetRoot();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_UpdateAndFreePaperVersusRefresh)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
