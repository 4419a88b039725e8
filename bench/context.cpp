// Creating a settings context against taking it back from the context cache, measured side by
// side in one run; the counters give both times and their ratio. Level 4 needs no printer
// data; level 0 (description, default device mode, stored values) runs on an installed QK7700.
// A hit of level 0 still asks the spooler for the printer; the stand-in answers from the
// handle's last answer while the printers' change count, a file every process maps, stays the
// same, without a system call. The cheapest system call (getppid) is timed beside it for scale.
#include "common/context/context.h"
#include "qorv/environment.h"
#include "qorv/machine.h"
#include "bench/cpu_clock.h"
#include "bench/heap.h"
#include "tests/support/paths.h"
#include "win/windows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A creation is timed in the thread's processor time, so a loaded machine does not stretch
// it; a cache hit takes about a microsecond, less than reading that clock costs, and is timed
// on the steady clock. On a loaded machine one hit in some hundreds is interrupted and takes
// tens of microseconds more, so the hits (and the system calls beside them) give their median.
using Clock = qorvbench::CpuClock;
using HitClock = std::chrono::steady_clock;

template <class Point> double Nanoseconds(Point from, Point to) {
    return std::chrono::duration<double, std::nano>(to - from).count();
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Creates, releases into the cache and creates again; times the first and the last step.
void CreateVersusCache(benchmark::State& state, HANDLE printer, WORD flags,
                       const PRINTER_INFO_2W* info) {
    qorv::env::FreezeTime(true); // the cached context never expires during the run
    double createdNs = 0;
    std::vector<double> hitNs, syscallNs;
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        SettingsContext* created =
            CtxCreateEx(printer, printer, nullptr, flags, kClientUi, 0, info);
        Clock::time_point t1 = Clock::now();
        if (!created) {
            state.SkipWithError("no context could be created");
            break;
        }
        CtxDestroy(created);
        // The clock is read once before the hit's interval starts: the creation took the
        // processor's caches, and the first read after it pays its own misses (40 to 110 ns)
        // that are no part of the hit.
        benchmark::DoNotOptimize(HitClock::now());
        HitClock::time_point t2 = HitClock::now();
        SettingsContext* cached = CtxCreateEx(printer, printer, nullptr, flags, kClientUi, 0, info);
        HitClock::time_point t3 = HitClock::now();
        benchmark::DoNotOptimize(cached);
        if (cached != created) {
            state.SkipWithError("the cache did not hand the context back");
        }
        CtxRelease(cached, kReleaseFree);
        HitClock::time_point t4 = HitClock::now();
        benchmark::DoNotOptimize(::getppid());
        HitClock::time_point t5 = HitClock::now();
        createdNs += Nanoseconds(t0, t1);
        hitNs.push_back(Nanoseconds(t2, t3));
        syscallNs.push_back(Nanoseconds(t4, t5));
    }
    const double n = static_cast<double>(state.iterations());
    const double hit = Median(hitNs), syscall = Median(syscallNs);
    if (n > 0) {
        state.counters["create_us"] = createdNs / n / 1000.0;
        state.counters["cache_hit_us"] = hit / 1000.0;
        state.counters["create_per_hit"] = hit > 0 ? createdNs / n / hit : 0;
        state.counters["syscall_us"] = syscall / 1000.0;
        state.counters["hit_per_syscall"] = syscall > 0 ? hit / syscall : 0;
    }
    CtxCachePurge(1);
    qorv::env::Reset();
}

void BM_Level4CreateVersusCache(benchmark::State& state) {
    std::u16string name = u"Office", driver = u"ZOPRA QK7700 QORV";
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = driver.data();
    CreateVersusCache(state, reinterpret_cast<HANDLE>(0x1001), 4 | kCtxCacheAllowed, &info);
}
BENCHMARK(BM_Level4CreateVersusCache)->Unit(benchmark::kMicrosecond);

void BM_Level0CreateVersusCache(benchmark::State& state) {
    std::string error;
    std::string root = qorv::MachineMakeTempRoot(&error);
    if (root.empty() || !qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                                   "QK7700", u"", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::u16string printerName = u"ZOPRA QK7700 QORV";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(printerName.data(), &printer, &defaults)) {
        state.SkipWithError("the printer cannot be opened");
    } else {
        // Flag 0x800 lets the full context (flag word 0 otherwise) be served from the cache.
        CreateVersusCache(state, printer, kCtxCacheAllowed, nullptr);
        ClosePrinter(printer);
    }
    qorv::MachineResetRoot();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_Level0CreateVersusCache)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
