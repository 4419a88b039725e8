// Little-endian fields of an image block by offset, shared by the image writer and the checker.
#pragma once

#include "common/base/byte_order.h"
#include "common/description/desc_image.h"

#include <cstddef>
#include <cstdint>

namespace desc_image {

// Writes the low 16, 32 or 64 bits of v at byte offset `at`.
inline void Put16(uint8_t* b, size_t at, uint64_t v) {
    StoreLe16(b + at, static_cast<uint16_t>(v));
}
inline void Put32(uint8_t* b, size_t at, uint64_t v) {
    StoreLe32(b + at, static_cast<uint32_t>(v));
}
inline void Put64(uint8_t* b, size_t at, uint64_t v) {
    StoreLe64(b + at, v);
}
// The 64-, 32- or 16-bit field at byte offset `at`.
inline uint64_t Get64(const uint8_t* b, size_t at) {
    return LoadLe64(b + at);
}
inline uint32_t Get32(const uint8_t* b, size_t at) {
    return LoadLe32(b + at);
}
inline uint16_t Get16(const uint8_t* b, size_t at) {
    return LoadLe16(b + at);
}

// A UI type without its modifier bits.
inline uint16_t BaseType(uint16_t type) {
    return static_cast<uint16_t>(type & ~DESC_UI_MODIFIERS);
}

} // namespace desc_image
