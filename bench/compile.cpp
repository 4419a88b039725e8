// Compile time of the QK7700 model description and its throughput, against loading the same
// description's stored image (check and relocation of a copy).
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "common/description/desc_image.h"
#include "common/description/desc_parse.h"
#include "common/description/desc_sys.h"
#include "support/paths.h"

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
        if (!DescCheckImage(copy, size))
            state.SkipWithError("stored image refused");
        DescRelocateImage(copy);
        benchmark::DoNotOptimize(copy);
        DescFree(copy);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    DescFree(stored);
}
BENCHMARK(BM_LoadStoredQK7700)->Unit(benchmark::kMicrosecond);
} // namespace
BENCHMARK_MAIN();
