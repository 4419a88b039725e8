// Fuzz target: the host's job-stream decoder over any bytes. It either lists the stream or
// names the offset of the first damage, which lies inside the input.
#include "host/decode/job_decode.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string listing;
    JobDamage damage;
    if (!DecodeJob(data, size, &listing, &damage) && damage.offset >= size)
        std::abort();
    return 0;
}
