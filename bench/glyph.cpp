// Run-length coding of glyph bitmaps against copying the same bytes: the bitmaps of the
// letters and digits of DejaVu Sans at 12 and 40 points at 600 dpi, as the engine hands them
// to the driver. Reported per bitmap and as the ratio to memcpy.
#include "gr64/glyph_rle.h"
#include "qorv/engine_text.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

// `bits` holds `rows` times `rowBytes` bytes, each row filled up to a whole byte.
struct Bitmap {
    std::vector<uint8_t> bits;
    uint32_t rows, rowBytes;
};

// Returns an empty list when the font cannot be created, which the caller reports as a skip; a
// single glyph that yields no bitmap is merely left out.
std::vector<Bitmap> Glyphs(double emPixels) {
    qorv::EngineFontSpec spec;
    spec.file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    spec.emXx = spec.emYy = emPixels;
    std::vector<Bitmap> out;
    FONTOBJ* font = qorv::EngineCreateFont(spec, nullptr);
    if (!font)
        return out;
    std::string chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (char c : chars) {
        HGLYPH hg = qorv::EngineGlyphOf(font, static_cast<char32_t>(c));
        GLYPHDATA* data = nullptr;
        if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&data)) != 1)
            continue;
        const GLYPHBITS* gb = data->gdf.pgb;
        // Rounds the width in pixels up to whole bytes: 16 pixels take 2 bytes, 17 take 3.
        uint32_t rowBytes = static_cast<uint32_t>(gb->sizlBitmap.cx + 7) / 8;
        uint32_t rows = static_cast<uint32_t>(gb->sizlBitmap.cy);
        // The bytes are copied into a vector of their own, so they remain valid after the font is
        // deleted below.
        out.push_back(
            {std::vector<uint8_t>(gb->aj, gb->aj + size_t{rowBytes} * rows), rows, rowBytes});
    }
    qorv::EngineDeleteFont(font);
    return out;
}

void BM_GlyphCodingAgainstMemcpy(benchmark::State& state) {
    // Converts points to pixels at 600 dpi: 12 points give an em of 100 pixels, 40 points about
    // 333.
    std::vector<Bitmap> glyphs = Glyphs(state.range(0) * 600.0 / 72.0);
    if (glyphs.empty()) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    // One 1 MiB buffer serves both passes. The copy does not check its size, but an em square at
    // 40 points is only about 14 KB.
    std::vector<uint8_t> out(1 << 20);
    size_t raw = 0, coded = 0;
    double codeNs = 0, copyNs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (const Bitmap& g : glyphs) {
            // The coder's capacity is the raw size rounded up to a multiple of four: 50 bytes
            // allow 52, and 52 stay 52.
            size_t capacity = (g.bits.size() + 3) & ~size_t{3};
            int32_t n =
                GrEncodeGlyphBits(nullptr, g.bits.data(), out.data(), capacity, g.rows, g.rowBytes);
            benchmark::DoNotOptimize(n);
            // A result of zero or less counts the bitmap at its raw size, so bitmaps that were not
            // coded still weigh in the size ratio.
            coded += n > 0 ? static_cast<size_t>(n) : g.bits.size();
            raw += g.bits.size();
        }
        auto t1 = std::chrono::steady_clock::now();
        for (const Bitmap& g : glyphs) {
            std::memcpy(out.data(), g.bits.data(), g.bits.size());
            // Nothing reads `out`, so without this barrier the compiler could discard the copies.
            benchmark::ClobberMemory();
        }
        auto t2 = std::chrono::steady_clock::now();
        codeNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        copyNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    // Averages are per bitmap, not per pass: 62 characters over 1,000 iterations give 62,000.
    double n = double(state.iterations()) * double(glyphs.size());
    state.counters["coding_ns_per_glyph"] = codeNs / n;
    state.counters["copy_ns_per_glyph"] = copyNs / n;
    state.counters["coding_per_copy_time"] = copyNs > 0 ? codeNs / copyNs : 0;
    state.counters["coded_per_raw_bytes"] = raw ? double(coded) / double(raw) : 0;
}
// The arguments are point sizes, each a run with its own bitmaps and counters.
BENCHMARK(BM_GlyphCodingAgainstMemcpy)->Arg(12)->Arg(40);

} // namespace

BENCHMARK_MAIN();
