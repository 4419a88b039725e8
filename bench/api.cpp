// The single-function interface on an installed QK7700, measured side by side in one run:
// capability calls per second and a bundle build against the individual calls it makes; a
// status GET against a bare item read, and a status SET against one device-mode merge.
#include "bench/cpu_clock.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/context/context.h"
#include "common/rules/desc_cache.h"
#include "common/settings/item_values.h"
#include "common/settings/process_services.h"
#include "exclude/api_items.h"
#include "exclude/api_session.h"
#include "interfaces/qorvdrv.h"
#include "qorv/machine.h"
#include "tests/support/paths.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = qorvbench::CpuClock;

// The conversion to a floating-point duration keeps fractions of a microsecond, which short calls
// would lose in whole units.
double Microseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// A machine with one QK7700 and a session on it at version 16; torn down with the object.
struct World {
    std::string root;
    unsigned handle = 0;
    // Empty means the session is ready; the benchmarks test it before they touch `handle`.
    std::string error;
    World() {
        root = qorv::MachineMakeTempRoot(&error);
        if (root.empty() || !qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                                       "QK7700", u"Office", &error))
            return;
        EnvInitLocks();
        // The model has to be installed and the locks set up before a session is opened. A zero
        // handle counts as failure.
        handle = QORVDrvEnable("Office");
        const QORVDrvInitRecord init{0, 16};
        if (handle == 0 || QORVDrvInit(handle, &init) != 1)
            error = "no session";
    }
    // This also runs after a constructor that returned early. The session ends before the caches
    // are emptied, the locks go after both, and the folder is removed last. Passing `ec` keeps a
    // failed removal from throwing out of the destructor.
    ~World() {
        QORVDrvDisable(handle);
        CtxCachePurge(1);
        DescFreeImageCache();
        EnvFreeLocks();
        qorv::MachineResetRoot();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// Every capability the bundle asks, one after another with its count and fill.
void AskEach(unsigned h, std::vector<uint8_t>& room) {
    // The ids run from 1 to 127 and then from 257 to 282: after 127 the step jumps to 257, so 153
    // ids are asked.
    for (unsigned id = 1; id <= 282; id = id == 127 ? 257 : id + 1) {
        const ApiItemDescriptor* row = ApiFindCapsItem(16, id);
        // An id with no row at version 16, or one that is not a list, gets a single call with the
        // buffer.
        if (row == nullptr || row->kind != ApiCapsKind::List) {
            QORVDrvGetCaps(h, id, room.data());
            continue;
        }
        const int n = QORVDrvGetCaps(h, id, nullptr);
        // The test on `n` comes first, so a negative count never reaches the cast to an unsigned
        // size. A list too big for the buffer is counted but not filled: with 64-byte entries,
        // 1024 fit in the 65536 bytes and 1025 do not.
        if (n > 0 && static_cast<size_t>(n) * row->entrySize <= room.size())
            QORVDrvGetCaps(h, id, room.data());
    }
}

// Neighbouring steps share a clock reading, so four readings bound three intervals.
void BM_CapsAndBundleVersusEachCall(benchmark::State& state) {
    World w;
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    std::vector<uint8_t> room(1 << 16);
    double oneUs = 0, bundleUs = 0, eachUs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        QORVDrvGetCaps(w.handle, 17, nullptr);
        const auto t1 = Clock::now();
        const int reference = QORVDrvGetCaps(w.handle, QORVDRV_CAPS_BUILD_BUNDLE, nullptr);
        // The reference travels in the pointer argument. Going through `uint32_t` stops sign
        // extension: -1 would become 0xFFFFFFFF, not a pointer with all upper bits set. The
        // release falls inside the bundle's time.
        QORVDrvGetCaps(
            w.handle, QORVDRV_CAPS_FREE_BUNDLE,
            reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(reference))));
        const auto t2 = Clock::now();
        AskEach(w.handle, room);
        const auto t3 = Clock::now();
        oneUs += Microseconds(t0, t1);
        bundleUs += Microseconds(t1, t2);
        eachUs += Microseconds(t2, t3);
    }
    const double runs = static_cast<double>(state.iterations());
    // Only the sums used as divisors are tested; `bundleUs` is never one.
    if (runs > 0 && oneUs > 0 && eachUs > 0) {
        // 1000 runs taking 2000 microseconds in total give 500,000 calls a second.
        state.counters["caps_per_s"] = runs * 1e6 / oneUs;
        state.counters["bundle_us"] = bundleUs / runs;
        state.counters["each_call_us"] = eachUs / runs;
        state.counters["bundle_per_each"] = bundleUs / eachUs;
    }
}
BENCHMARK(BM_CapsAndBundleVersusEachCall)->Unit(benchmark::kMicrosecond);

void BM_StatusVersusItemReadAndMerge(benchmark::State& state) {
    World w;
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    // The context comes from the session, so it is used only while `w` lives and is not released
    // here.
    SettingsContext* context = ApiLookupSession(w.handle)->context;
    QORVDrvStatusValue record{};
    QORVDrvStatusValue requests[2] = {};
    requests[0].version = requests[1].version = 1;
    requests[0].value = 1;
    requests[1].value = 2;
    double getUs = 0, readUs = 0, setUs = 0, mergeUs = 0;
    uint64_t sink = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        QORVDrvGetStatus(w.handle, 6, &record, 1);
        const auto t1 = Clock::now();
        sink += ItemGetValue(context, Key::dmOrientation, nullptr);
        const auto t2 = Clock::now();
        // The two requests alternate between values 1 and 2, so no SET repeats the value of the
        // one before it.
        QORVDrvSetStatus(w.handle, 6, &requests[n++ % 2], nullptr, 0);
        const auto t3 = Clock::now();
        ApiMergeDevmode(context, nullptr);
        const auto t4 = Clock::now();
        getUs += Microseconds(t0, t1);
        readUs += Microseconds(t1, t2);
        setUs += Microseconds(t2, t3);
        mergeUs += Microseconds(t3, t4);
    }
    // Using the sum keeps the compiler from dropping the item reads.
    benchmark::DoNotOptimize(sink);
    const double runs = static_cast<double>(state.iterations());
    if (runs > 0 && getUs > 0 && readUs > 0 && mergeUs > 0) {
        state.counters["gets_per_s"] = runs * 1e6 / getUs;
        state.counters["get_per_item_read"] = getUs / readUs;
        state.counters["set_us"] = setUs / runs;
        state.counters["set_per_merge"] = setUs / mergeUs;
    }
}
BENCHMARK(BM_StatusVersusItemReadAndMerge)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
