// Records written out by hand: little-endian fields and parts joined; a device record with
// only its pool and page stream.
#pragma once

#include "gr64/stream.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Little-endian 32-bit values as bytes.
inline Bytes Le32(std::initializer_list<int64_t> values) {
    Bytes out;
    for (int64_t v : values)
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * k)));
    return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A block record of the job: its type, its length and the data.
inline Bytes Block(uint8_t type, const Bytes& data) {
    Bytes b(8 + data.size(), 0);
    b[0] = type;
    for (int k = 0; k < 4; ++k)
        b[4 + k] = static_cast<uint8_t>(data.size() >> (8 * k));
    std::copy(data.begin(), data.end(), b.begin() + 8);
    return b;
}

// A zeroed device record from `pool` with valid magic words, a colour machine and job, and an
// empty page stream; null when the pool is short.
inline Pdev* BarePdev(GrPool* pool) {
    auto* pdev = static_cast<Pdev*>(GrPoolAlloc(pool, sizeof(Pdev)));
    if (!pdev)
        return nullptr;
    std::memset(pdev, 0, sizeof(Pdev));
    pdev->pool = pool;
    pdev->magicHead = pdev->magicTail = kPdevMagic;
    pdev->machineColor = 1;
    pdev->dmColor = 2;
    pdev->stream.pdev = pdev;
    GrStreamReset(&pdev->stream);
    return pdev;
}
