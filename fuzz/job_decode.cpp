// Fuzz target: the host's job-stream decoder over any bytes. It either lists the stream or
// names the offset of the first damage, which lies inside the input; read a few bytes at a
// time, it lists and refuses the same.
#include "host/decode/job_decode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Listing : JobSink {
    std::string text;
    void Text(const std::string& t) override { text += t; }
    bool Record(const uint8_t*, uint32_t) override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string listing;
    JobDamage damage;
    bool whole = DecodeJob(data, size, &listing, &damage);
    if (!whole && damage.offset >= size)
        std::abort();
    const size_t few = size ? 1 + data[0] % 7 : 1;
    size_t used = 0;
    JobRead read = [&](uint8_t* buffer, size_t n) {
        n = std::min({n, few, size - used});
        if (n > 0)
            std::memcpy(buffer, data + used, n);
        used += n;
        return n;
    };
    Listing pieces;
    JobDamage pieceDamage;
    JobEnd end = DecodeJobStream(read, size, pieces, &pieceDamage);
    if ((end == JobEnd::Whole) != whole || pieces.text != listing ||
        (!whole && (pieceDamage.offset != damage.offset || pieceDamage.reason != damage.reason)))
        std::abort();
    return 0;
}
