// The benchmarks free each image, context or file they make before the next iteration, which a
// process that uses the libraries never does (images live until unload). The C library would
// then give the heap's top back to the system after every iteration and take it again in the
// next; on virtual machines each such shrink flushes the TLB of every processor, a cost that
// would swamp what is measured. Included once per benchmark program, this keeps the heap.
#pragma once

#include <malloc.h>

namespace qorvbench {
inline const bool kHeapKept = [] {
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    return true;
}();
} // namespace qorvbench
