// Creating a settings context (client level 4) against taking it back from the context cache,
// measured side by side in one run; the counters give both times and their ratio.
#include "common/settings/context.h"
#include "qorv/environment.h"
#include "win/windows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Nanoseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::nano>(to - from).count();
}

void BM_ContextCreateVersusCache(benchmark::State& state) {
    qorv::env::Reset();
    qorv::env::FreezeTime(true); // the cached context never expires during the run
    std::u16string printer = u"Office", driver = u"ZOPRA QK7700 QORV";
    PRINTER_INFO_2W info{};
    info.pPrinterName = printer.data();
    info.pDriverName = driver.data();
    HANDLE handle = reinterpret_cast<HANDLE>(0x1001);
    const WORD flags = 4 | kCtxCacheAllowed;

    double createdNs = 0, cachedNs = 0;
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        SettingsContext* created =
            CtxCreateEx(handle, nullptr, nullptr, flags, kClientUi, 0, &info);
        Clock::time_point t1 = Clock::now();
        CtxDestroy(created);
        Clock::time_point t2 = Clock::now();
        SettingsContext* cached = CtxCreateEx(handle, nullptr, nullptr, flags, kClientUi, 0, &info);
        Clock::time_point t3 = Clock::now();
        benchmark::DoNotOptimize(cached);
        if (cached != created) {
            state.SkipWithError("the cache did not hand the context back");
        }
        CtxRelease(cached, kReleaseFree);
        createdNs += Nanoseconds(t0, t1);
        cachedNs += Nanoseconds(t2, t3);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["create_us"] = createdNs / n / 1000.0;
    state.counters["cache_hit_us"] = cachedNs / n / 1000.0;
    state.counters["create_per_hit"] = cachedNs > 0 ? createdNs / cachedNs : 0;
    qorv::env::Reset();
}
BENCHMARK(BM_ContextCreateVersusCache)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
