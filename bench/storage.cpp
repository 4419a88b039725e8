// A save pass of the settings INI, measured side by side in one run: the pass as it runs (each
// section written once) against the same items written one private-profile call a key, each of
// which rewrites the whole file. Both start from a missing INI and must leave the same bytes
// (sealed secrets aside, whose nonces differ).
// The key-name pass of the work values stores several hundred keys, as the chapter settings do.
#include "common/context/context.h"
#include "common/catalogue/item_def.h"
#include "common/storage/environment.h"
#include "common/storage/persistence.h"
#include "common/settings/module_seam.h"
#include "common/settings/process_services.h"
#include "qorv/environment.h"
#include "qorv/machine.h"
#include "bench/heap.h"
#include "tests/support/paths.h"
#include "win/windows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Nanoseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::nano>(to - from).count();
}

std::string ReadHost(const std::u16string& path) {
    std::ifstream in(qorv::MachineHostPath(path), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The file with every sealed secret cut to its prefix: each sealing draws a new nonce.
std::string WithoutSeals(std::string text) {
    for (size_t at = text.find("=sealed:"); at != std::string::npos;
         at = text.find("=sealed:", at + 1)) {
        const size_t end = text.find('\r', at);
        text.erase(at + 8, end == std::string::npos ? std::string::npos : end - at - 8);
    }
    return text;
}

// The keys of the work area that the key-name pass stores, one call each.
int SaveKeyByKey(HANDLE printer, SettingsContext* ctx, const WCHAR* ini) {
    int written = 0;
    ItemTable* table = ctx->itemTable;
    for (int i = 0; i < table->count; ++i) {
        SettingItem* item = &table->items[i];
        if (ItemTypeArea(item->typeWord) != AREA_WORK ||
            item->storageClass != ITEM_STORE_SETTINGS_INI || !item->valueName)
            continue;
        // The keys a module keeps itself take no part, as in the pass.
        ModItemEvent claim{kStoreModeKeyName, item, 0};
        CtxNotifyModules(ctx, kModEventSaveItem, &claim);
        if (claim.skip)
            continue;
        StoreSaveItem(printer, ctx, item, ini);
        ++written;
    }
    return written;
}

void SavePass(benchmark::State& state, HANDLE printer, SettingsContext* ctx) {
    const std::u16string ini = PathGetSettingsIni(ctx);
    double passNs = 0, perKeyNs = 0;
    int keys = 0;
    for (auto _ : state) {
        DeleteFileW(ini.c_str());
        const Clock::time_point t0 = Clock::now();
        StoreSaveArea(printer, ctx, AREA_WORK, kStoreModeKeyName);
        const Clock::time_point t1 = Clock::now();
        const std::string batched = ReadHost(ini);

        DeleteFileW(ini.c_str());
        const Clock::time_point t2 = Clock::now();
        keys = SaveKeyByKey(printer, ctx, ini.c_str());
        const Clock::time_point t3 = Clock::now();
        if (WithoutSeals(ReadHost(ini)) != WithoutSeals(batched)) {
            state.SkipWithError("the pass and the key-by-key writes left different files");
            break;
        }
        passNs += Nanoseconds(t0, t1);
        perKeyNs += Nanoseconds(t2, t3);
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["keys"] = keys;
        state.counters["pass_ms"] = passNs / n / 1e6;
        state.counters["per_key_ms"] = perKeyNs / n / 1e6;
        state.counters["per_key_per_pass"] = passNs > 0 ? perKeyNs / passNs : 0;
    }
}

void BM_WorkValuesSavePassVersusPerKey(benchmark::State& state) {
    std::string error;
    const std::string root = qorv::MachineMakeTempRoot(&error);
    if (root.empty() || !qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                                   "QK7700", u"", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    EnvInitLocks();
    std::u16string printerName = u"ZOPRA QK7700 QORV";
    qorv::env::SetAdministrator(true); // every right on the printer is its administrator's
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    SettingsContext* ctx = nullptr;
    if (!OpenPrinterW(printerName.data(), &printer, &defaults)) {
        state.SkipWithError("the printer cannot be opened");
    } else if (!(ctx = CtxCreateEx(printer, printer, nullptr, 0, kClientUi, 0, nullptr))) {
        state.SkipWithError("no context could be created");
    } else {
        std::u16string folder = PathGetSettingsIni(ctx);
        folder.resize(folder.rfind(u'\\'));
        CreateDirectoryW(folder.c_str(), nullptr);
        SavePass(state, printer, ctx);
    }
    if (ctx) {
        StoreFreeFontLists(ctx);
        CtxRelease(ctx, kReleaseFree);
    }
    if (printer)
        ClosePrinter(printer);
    EnvFreeLocks();
    qorv::MachineResetRoot();
    qorv::env::Reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
// Each iteration takes about a second of wall time (the key-by-key writes wait on the file
// system): a few seconds of it give several.
BENCHMARK(BM_WorkValuesSavePassVersusPerKey)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(4.0)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
