// Compile time of the QK7700 model description and its throughput, against loading the same
// description's stored image (check and relocation of a copy), and the load of its BCS file
// beside the data file against a fresh compile of that file, side by side in one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/rules/desc_cache.h"
#include "common/description/desc_image.h"
#include "common/description/desc_parse.h"
#include "common/description/desc_reader.h"
#include "common/description/desc_sys.h"
#include "qorv/machine.h"
#include "bench/description_generator.h"
#include "bench/cpu_clock.h"
#include "bench/heap.h"
#include "tests/support/paths.h"

namespace {
std::string ModelText() {
    std::ifstream f(TestSourceDir() + "/models/QK7700ZP.QDF", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void BM_CompileQK7700(benchmark::State& state) {
    std::string text = ModelText();
    if (text.empty()) {
        state.SkipWithError("models/QK7700ZP.QDF not found");
        return;
    }
    for (auto _ : state) {
        size_t size = 0;
        void* image = DescBuildImage(DescParseBuffer(text.data(), text.size()), &size);
        DescRelocateImage(image);
        benchmark::DoNotOptimize(image);
        DescFree(image);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CompileQK7700)->Unit(benchmark::kMicrosecond);

void BM_LoadStoredQK7700(benchmark::State& state) {
    std::string text = ModelText();
    size_t size = 0;
    void* stored =
        text.empty() ? nullptr : DescBuildImage(DescParseBuffer(text.data(), text.size()), &size);
    if (!stored) {
        state.SkipWithError("models/QK7700ZP.QDF does not compile");
        return;
    }
    for (auto _ : state) {
        void* copy = DescAlloc(size);
        std::memcpy(copy, stored, size);
        if (!DescCheckRelocateImage(copy, size))
            state.SkipWithError("stored image refused");
        benchmark::DoNotOptimize(copy);
        DescFree(copy);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    DescFree(stored);
}
BENCHMARK(BM_LoadStoredQK7700)->Unit(benchmark::kMicrosecond);

using Clock = qorvbench::CpuClock;

double CompileNs(const std::string& text) {
    const Clock::time_point t0 = Clock::now();
    size_t size = 0;
    void* image = DescBuildImage(DescParseBuffer(text.data(), text.size()), &size);
    DescRelocateImage(image);
    const Clock::time_point t1 = Clock::now();
    benchmark::DoNotOptimize(image);
    DescFree(image);
    return image ? std::chrono::duration<double, std::nano>(t1 - t0).count() : -1;
}

// Compile time against the size of the description: the QK7700 description, and one made of
// it with its rules repeated (100 copies, about 30 times the bytes), compiled in turn. The
// time ratio over the byte ratio is 1 for a compiler linear in the description.
void BM_CompileTimeLinearInSize(benchmark::State& state) {
    const std::string small = ModelText();
    const std::string large = descgen::Generate(small, 100);
    double smallNs = 0, largeNs = 0;
    for (auto _ : state) {
        const double a = CompileNs(small);
        const double b = CompileNs(large);
        if (a < 0 || b < 0) {
            state.SkipWithError("a description does not compile");
            break;
        }
        smallNs += a;
        largeNs += b;
    }
    if (smallNs <= 0)
        return;
    const double byteRatio = static_cast<double>(large.size()) / static_cast<double>(small.size());
    state.counters["byte_ratio"] = byteRatio;
    state.counters["time_ratio"] = largeNs / smallNs;
    state.counters["time_ratio_per_byte_ratio"] = largeNs / smallNs / byteRatio;
}
BENCHMARK(BM_CompileTimeLinearInSize)->Unit(benchmark::kMillisecond);

// The BCS file's bytes copied into a new block through the same file services, nothing more:
// the floor under a load of the file.
void* CopyBcsBytes(const std::u16string& dataFile, uint32_t* size) {
    WCHAR name[kDescBcsNameChars];
    uint8_t* bytes = nullptr;
    if (!DescMakeBcsName(name, dataFile.c_str()) || !DescReadWholeFile(name, &bytes, size))
        return nullptr;
    return bytes;
}

// The BCS file taken as a load takes it: read, then checked and relocated in one walk.
DescriptionImage* LoadBcsFile(const std::u16string& dataFile) {
    void* copy = DescReadBcsFile(dataFile.c_str());
    uint32_t size = 0;
    if (copy)
        std::memcpy(&size, static_cast<uint8_t*>(copy) + offsetof(DescriptionImage, totalSize),
                    sizeof size);
    if (copy && !DescCheckRelocateImage(copy, size)) {
        DescFree(copy);
        copy = nullptr;
    }
    return static_cast<DescriptionImage*>(copy);
}

// What a context's first load costs in a new process when the BCS file is fresh (read, check,
// relocate) against when it must compile the data file, and against only copying the BCS
// file's bytes; counters give the times and the ratios. The check and relocation of the copied
// bytes in memory is timed apart: the rest of a load is the file services' work (the data
// file's time asked, the BCS file opened, its time and size asked, its image read). The read
// of the data file's version that follows a load is timed apart too.
void BM_BcsLoadVersusCompileQK7700(benchmark::State& state) {
    const char* previous = std::getenv("QORV_MACHINE_ROOT");
    const std::string previousRoot = previous ? previous : "";
    std::string error;
    std::string root = qorv::MachineMakeTempRoot(&error);
    const std::u16string dataFile = u"C:\\Drivers\\QK7700ZP.QDF";
    std::string host = root.empty() ? "" : qorv::MachineHostPath(dataFile);
    std::error_code ec;
    if (!host.empty()) {
        std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ec);
        std::filesystem::copy_file(TestSourceDir() + "/models/QK7700ZP.QDF", host, ec);
    }
    DescriptionImage* written =
        host.empty() || ec ? nullptr : DescCompileFile(nullptr, dataFile.c_str(), 1);
    void* probe = written ? DescReadBcsFile(dataFile.c_str()) : nullptr;
    if (!probe) {
        state.SkipWithError(root.empty() ? error.c_str() : "no usable BCS file was written");
    } else {
        double compileNs = 0, loadNs = 0, copyNs = 0, checkNs = 0, versionNs = 0, relocateNs = 0;
        for (auto _ : state) {
            Clock::time_point t0 = Clock::now();
            DescriptionImage* compiled = DescCompileFile(nullptr, dataFile.c_str(), 0);
            Clock::time_point t1 = Clock::now();
            DescriptionImage* loaded = LoadBcsFile(dataFile);
            Clock::time_point t2 = Clock::now();
            uint32_t copied = 0;
            void* copy = CopyBcsBytes(dataFile, &copied);
            Clock::time_point t3 = Clock::now();
            const int checked = copy && DescCheckRelocateImage(copy, copied);
            Clock::time_point t4 = Clock::now();
            WCHAR version[16] = {};
            const int versioned = DescReadFileVersion(dataFile.c_str(), version);
            Clock::time_point t5 = Clock::now();
            benchmark::DoNotOptimize(version);
            // The relocation pass alone, over a second copy of the bytes the check found sound.
            uint32_t copied2 = 0;
            void* copy2 = checked ? CopyBcsBytes(dataFile, &copied2) : nullptr;
            Clock::time_point t6 = Clock::now();
            if (copy2)
                DescRelocateImage(copy2);
            Clock::time_point t7 = Clock::now();
            benchmark::DoNotOptimize(copy2);
            DescFree(copy2);
            relocateNs += std::chrono::duration<double, std::nano>(t7 - t6).count();
            if (!versioned)
                state.SkipWithError("the data file's version was not read");
            versionNs += std::chrono::duration<double, std::nano>(t5 - t4).count();
            benchmark::DoNotOptimize(copy);
            if (!checked)
                state.SkipWithError("the copied image was refused");
            DescFree(copy);
            copyNs += std::chrono::duration<double, std::nano>(t3 - t2).count();
            checkNs += std::chrono::duration<double, std::nano>(t4 - t3).count();
            benchmark::DoNotOptimize(compiled);
            benchmark::DoNotOptimize(loaded);
            if (!compiled || !loaded)
                state.SkipWithError("a load failed");
            DescFree(compiled);
            DescFree(loaded);
            compileNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
            loadNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        }
        double n = static_cast<double>(state.iterations());
        state.counters["compile_us"] = compileNs / n / 1000.0;
        state.counters["bcs_load_us"] = loadNs / n / 1000.0;
        state.counters["compile_per_load"] = loadNs > 0 ? compileNs / loadNs : 0;
        state.counters["copy_us"] = copyNs / n / 1000.0;
        state.counters["load_per_copy"] = copyNs > 0 ? loadNs / copyNs : 0;
        state.counters["compile_per_copy"] = copyNs > 0 ? compileNs / copyNs : 0;
        state.counters["check_relocate_us"] = checkNs / n / 1000.0;
        state.counters["version_us"] = versionNs / n / 1000.0;
        state.counters["relocate_us"] = relocateNs / n / 1000.0;
    }
    DescFree(probe);
    DescFree(written);
    if (!root.empty())
        std::filesystem::remove_all(root, ec);
    // Back to the machine the process had before.
    if (previousRoot.empty())
        ::unsetenv("QORV_MACHINE_ROOT");
    else
        ::setenv("QORV_MACHINE_ROOT", previousRoot.c_str(), 1);
    qorv::MachineResetRoot();
}
BENCHMARK(BM_BcsLoadVersusCompileQK7700)->Unit(benchmark::kMicrosecond);
} // namespace
BENCHMARK_MAIN();
