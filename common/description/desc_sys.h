// The memory the description compiler uses, in one place: zero-filled blocks from the system
// heap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/winmem.h"

// A zero-filled, 8-aligned block; null when out of memory.
inline void* DescAlloc(size_t size) {
    return GlobalAlloc(GPTR, size ? size : 1);
}
// The same without clearing, for a block its caller fills whole before anything reads it.
inline void* DescAllocUncleared(size_t size) {
    return GlobalAlloc(GMEM_FIXED, size ? size : 1);
}
// Frees a block of DescAlloc; nothing for null.
inline void DescFree(void* block) {
    if (block)
        GlobalFree(block);
}

// A zero-filled T from DescAlloc; null when out of memory.
template <class T> T* DescNew() {
    return static_cast<T*>(DescAlloc(sizeof(T)));
}
