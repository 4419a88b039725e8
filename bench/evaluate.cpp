// Evaluating the rules of one changed setting on an installed QK7700: the value is stored, its
// alert and transacts run, and every option of every single-choice item is tested for
// exclusion and disabling, as a page refresh after a change does. Reported as changes per
// second, beside the bare store of the value, in one run.
#include "common/rules/cond_eval.h"
#include "common/description/desc_image.h"
#include "common/rules/desc_query.h"
#include "common/context/context.h"
#include "common/settings/item_values.h"
#include "qorv/environment.h"
#include "qorv/machine.h"
#include "bench/heap.h"
#include "tests/support/paths.h"
#include "win/windows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kDuplexType = 94; // rdmDuplexType: several rules read it

// The constructor reports failure through `error` and returns normally, so the destructor still
// runs on a half-built object; `printer` and `ctx` stay null until their step succeeds, and the
// destructor tests them for that reason.
struct Installed {
    std::string root;
    HANDLE printer = nullptr;
    SettingsContext* ctx = nullptr;
    std::string error;

    Installed() {
        // Both steps write to the same `error`, and an empty root stops the installation from
        // being tried.
        root = qorv::MachineMakeTempRoot(&error);
        if (root.empty() || !qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                                       "QK7700", u"", &error))
            return;
        std::u16string name = u"ZOPRA QK7700 QORV";
        qorv::env::SetAdministrator(true); // every right on the printer is its administrator's
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (!OpenPrinterW(name.data(), &printer, &defaults)) {
            error = "the printer cannot be opened";
            return;
        }
        // The image is checked here because Choices reads `ctx->descImage->items` without a test
        // of its own.
        ctx = CtxCreateEx(printer, printer, nullptr, 1, kClientUi, 0, nullptr);
        if (!ctx || !ctx->descImage)
            error = "no context with a description";
    }
    // Teardown goes in reverse: the context was made on the printer handle, so it is released
    // before the handle is closed, and the directory goes last, once the root has been reset. The
    // `error_code` overload reports a failed removal through `ec` instead of throwing out of a
    // destructor.
    ~Installed() {
        if (ctx)
            CtxRelease(ctx, kReleaseFree);
        if (printer)
            ClosePrinter(printer);
        qorv::MachineResetRoot();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// Every single-choice item with its option values.
std::vector<std::pair<const DescItemNode*, std::vector<unsigned>>> Choices(SettingsContext* ctx) {
    std::vector<std::pair<const DescItemNode*, std::vector<unsigned>>> out;
    for (const DescItemNode* node = ctx->descImage->items; node; node = node->next) {
        // Only the low byte of `uiType` decides the kind, so higher bits don't hide an item. Items
        // with a null `valueData` have no list to walk and are left out.
        if ((node->uiType & 0xFF) != 1 || !node->valueData)
            continue;
        std::vector<unsigned> options;
        for (auto* o = static_cast<const DescOptionNode*>(node->valueData); o; o = o->next)
            options.push_back(static_cast<unsigned>(o->value));
        // The node pointer is borrowed from the context's description image, so the result must
        // not be used after the context is released; the option values are copies.
        out.emplace_back(node, std::move(options));
    }
    return out;
}

// Installing, collecting the choices and reading the duplex values all happen before the loop, so
// the timings hold only the store and the rules. `world` is local, so leaving early through a skip
// still tears the installation down.
void BM_RulesOfOneChange(benchmark::State& state) {
    Installed world;
    if (!world.error.empty()) {
        state.SkipWithError(world.error.c_str());
        return;
    }
    SettingsContext* ctx = world.ctx;
    const DescItemNode* changed = DescGetItem(kDuplexType, ctx);
    const auto choices = Choices(ctx);
    std::vector<unsigned> values;
    if (changed && changed->valueData)
        for (auto* o = static_cast<const DescOptionNode*>(changed->valueData); o; o = o->next)
            values.push_back(static_cast<unsigned>(o->value));
    // This check also covers a missing item, since `values` is filled only when `changed` is not
    // null. The loop relies on both facts: it takes a remainder by `values.size()` and passes
    // `changed` to the rule calls.
    if (values.empty()) {
        state.SkipWithError("the duplex item has no options");
        return;
    }
    double storeNs = 0, rulesNs = 0;
    size_t i = 0, tests = 0;
    for (auto _ : state) {
        // Steps through the options in list order and wraps round: with three options the
        // iterations store entries 0, 1, 2, 0 and so on.
        const unsigned value = values[i++ % values.size()];
        Clock::time_point t0 = Clock::now();
        ItemSetValue(ctx, kDuplexType, value);
        Clock::time_point t1 = Clock::now();
        // The results are not needed, but DoNotOptimize makes them count as used, so the compiler
        // cannot drop the calls being timed.
        benchmark::DoNotOptimize(CondFindAlert(changed, ctx));
        benchmark::DoNotOptimize(CondRunItemTransact(changed, ctx));
        for (const auto& [node, options] : choices) {
            for (unsigned option : options) {
                benchmark::DoNotOptimize(CondIsOptionExcluded(node, option, ctx));
                benchmark::DoNotOptimize(CondIsOptionDisabled(node, option, ctx));
                // Two tests per option: ten items of four options each would add 80 per change.
                tests += 2;
            }
        }
        Clock::time_point t2 = Clock::now();
        storeNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        rulesNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    // Times are summed in nanoseconds and averaged here. For 1,000 iterations with 2,000,000 ns of
    // storing and 8,000,000 ns of rules, this gives 2 us, 8 us and 100,000 changes per second, the
    // rate counting both parts.
    if (n > 0) {
        state.counters["store_us"] = storeNs / n / 1000.0;
        state.counters["rules_us"] = rulesNs / n / 1000.0;
        state.counters["changes_per_s"] = rulesNs > 0 ? n * 1e9 / (storeNs + rulesNs) : 0;
        state.counters["tests_per_change"] = static_cast<double>(tests) / n;
    }
}
BENCHMARK(BM_RulesOfOneChange)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
