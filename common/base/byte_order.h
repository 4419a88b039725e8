// Little-endian reads and writes of unaligned 16-, 32- and 64-bit fields, the byte order of
// every stored structure (device modes, compiled images, settings files).
#pragma once

#include <cstdint>

// The 16-bit value stored little-endian at `p`.
inline uint16_t LoadLe16(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
// The 32-bit value stored little-endian at `p`.
inline uint32_t LoadLe32(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
// The 64-bit value stored little-endian at `p`.
inline uint64_t LoadLe64(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<uint64_t>(LoadLe32(b)) | (static_cast<uint64_t>(LoadLe32(b + 4)) << 32);
}
// Stores `v` little-endian at `p`.
inline void StoreLe16(void* p, uint16_t v) {
    auto* b = static_cast<uint8_t*>(p);
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
}
// Stores `v` little-endian at `p`.
inline void StoreLe32(void* p, uint32_t v) {
    auto* b = static_cast<uint8_t*>(p);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(v >> (8 * i));
}
// Stores `v` little-endian at `p`.
inline void StoreLe64(void* p, uint64_t v) {
    auto* b = static_cast<uint8_t*>(p);
    StoreLe32(b, static_cast<uint32_t>(v));
    StoreLe32(b + 4, static_cast<uint32_t>(v >> 32));
}
