// The description compiler against a peer that does the same kind of work: CUPS reading the
// largest colour-laser PPD files of the openprinting-ppds package (ppdOpenFile, then
// ppdMarkDefaults and ppdConflicts), throughput per byte of each measured side by side in one
// run. Our side compiles the QK7700 data file from a machine root as a context's first load in
// a new process does (map, parse, lay out, relocate). Freeing the results is not timed on
// either side.
//
// The peer needs libcups (libcups2-dev) and the PPDs (openprinting-ppds), which
// scripts/install-deps.sh installs; the PPDs come out of the package's driver program once and
// are kept beside the build's bin folder. Without them only our own figure is reported.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "common/rules/desc_cache.h"
#include "common/description/desc_image.h"
#include "common/description/desc_sys.h"
#include "qorv/machine.h"
#include "bench/cpu_clock.h"
#include "bench/heap.h"
#include "tests/support/paths.h"

#if QORV_PEER_CUPS
#include <cups/ppd.h>
#endif

namespace {

using Clock = qorvbench::CpuClock;

double Nanoseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::nano>(to - from).count();
}

// The driver program of openprinting-ppds and the largest colour-laser PPDs it holds (about
// 500-640 KB each, a few thousand constraints each).
constexpr const char* kPpdDriver = "/usr/lib/cups/driver/openprinting-ppds";
constexpr const char* kPpdUris[] = {
    "openprinting-ppds:0/ppd/openprinting/Canon/cnprc650x1g.ppd",
    "openprinting-ppds:0/ppd/openprinting/Ricoh/PS/Ricoh-Pro_C7200S_PS.ppd",
    "openprinting-ppds:0/ppd/openprinting/Canon/cnprc750x1g.ppd",
    "openprinting-ppds:0/ppd/openprinting/Canon/cnprc700x1g.ppd",
    "openprinting-ppds:0/ppd/openprinting/Ricoh/PS/Ricoh-Pro_C5300S_PS.ppd",
};

std::string PpdFolder() {
    const char* override = std::getenv("QORV_PEER_PPD_DIR");
    return override && *override ? override : TestBinDir() + "/../peer-ppds";
}

// The PPD files, taken out of the driver program on the first run. Empty, with the reason in
// `why`, when the package is not installed.
std::vector<std::string> PeerPpds(std::string* why) {
    std::vector<std::string> files;
    std::error_code ec;
    const std::string folder = PpdFolder();
    std::filesystem::create_directories(folder, ec);
    for (const char* uri : kPpdUris) {
        const std::string name = std::filesystem::path(uri).filename().string();
        const std::string file = folder + "/" + name;
        if (std::filesystem::file_size(file, ec) == 0 || ec) {
            if (!std::filesystem::exists(kPpdDriver)) {
                *why = "openprinting-ppds is not installed (scripts/install-deps.sh installs it)";
                return {};
            }
            const std::string command = std::string(kPpdDriver) + " cat '" + uri + "' > '" + file +
                                        ".part' 2>/dev/null && mv '" + file + ".part' '" + file +
                                        "'";
            if (std::system(command.c_str()) != 0) {
                *why = std::string("the PPD ") + uri + " could not be taken out of " + kPpdDriver;
                return {};
            }
        }
        files.push_back(file);
    }
    return files;
}

// A machine root holding the QK7700 data file, for the duration of one benchmark.
struct DataFileRoot {
    std::string root;
    std::string error;
    const std::u16string path = u"C:\\Drivers\\QK7700ZP.QDF";
    size_t bytes = 0;

    DataFileRoot() {
        root = qorv::MachineMakeTempRoot(&error);
        if (root.empty())
            return;
        const std::string host = qorv::MachineHostPath(path);
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ec);
        std::filesystem::copy_file(TestSourceDir() + "/models/QK7700ZP.QDF", host, ec);
        bytes = ec ? 0 : static_cast<size_t>(std::filesystem::file_size(host, ec));
        if (!bytes)
            error = "models/QK7700ZP.QDF could not be placed in a machine root";
    }
    ~DataFileRoot() {
        qorv::MachineResetRoot();
        std::error_code ec;
        if (!root.empty())
            std::filesystem::remove_all(root, ec);
    }
};

void BM_CompileVersusPeerPerByte(benchmark::State& state) {
    DataFileRoot data;
    if (!data.error.empty()) {
        state.SkipWithError(data.error.c_str());
        return;
    }
    std::string why;
#if QORV_PEER_CUPS
    const std::vector<std::string> ppds = PeerPpds(&why);
    size_t ppdBytes = 0;
    for (const std::string& f : ppds) {
        std::error_code ec;
        ppdBytes += static_cast<size_t>(std::filesystem::file_size(f, ec));
    }
#else
    const std::vector<std::string> ppds;
    const size_t ppdBytes = 0;
    why = "libcups was not found when the benchmarks were built (libcups2-dev)";
#endif
    if (ppds.empty())
        std::fprintf(stderr, "peer figure skipped: %s\n", why.c_str());
    // Each side reads about the same bytes in an iteration (the data file as many times as the
    // PPDs hold bytes), so neither is measured with caches the other has just emptied.
    const size_t rounds = ppdBytes ? (ppdBytes + data.bytes - 1) / data.bytes : 50;

    double oursNs = 0, peerNs = 0;
    bool failed = false;
    for (auto _ : state) {
        for (size_t r = 0; r < rounds && !failed; ++r) {
            const Clock::time_point t0 = Clock::now();
            DescriptionImage* image = DescCompileFile(nullptr, data.path.c_str(), 0);
            const Clock::time_point t1 = Clock::now();
            failed = !image;
            benchmark::DoNotOptimize(image);
            DescFree(image);
            oursNs += Nanoseconds(t0, t1);
        }
        if (failed) {
            state.SkipWithError("the data file does not compile");
            break;
        }
#if QORV_PEER_CUPS
        for (const std::string& f : ppds) {
            const Clock::time_point p0 = Clock::now();
            ppd_file_t* ppd = ppdOpenFile(f.c_str());
            if (ppd) {
                ppdMarkDefaults(ppd);
                benchmark::DoNotOptimize(ppdConflicts(ppd));
            }
            const Clock::time_point p1 = Clock::now();
            if (!ppd) {
                state.SkipWithError("a PPD did not open");
                break;
            }
            ppdClose(ppd);
            peerNs += Nanoseconds(p0, p1);
        }
#endif
    }
    const double n = static_cast<double>(state.iterations());
    if (n == 0 || oursNs == 0)
        return;
    const double compiles = n * static_cast<double>(rounds);
    const double oursMBps = static_cast<double>(data.bytes) * compiles / oursNs * 1e3;
    state.counters["qorv_us"] = oursNs / compiles / 1e3;
    state.counters["qorv_MBps"] = oursMBps;
    if (peerNs > 0) {
        const double peerMBps = static_cast<double>(ppdBytes) * n / peerNs * 1e3;
        state.counters["peer_MBps"] = peerMBps;
        state.counters["qorv_per_peer_per_byte"] = oursMBps / peerMBps;
    }
}
BENCHMARK(BM_CompileVersusPeerPerByte)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
