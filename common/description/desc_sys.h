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

// The records of one compilation, freed all at once with it: zero-filled, 8-aligned pieces cut
// from a few larger blocks, so a compile asks the heap a few times instead of once a record. A
// piece is never freed on its own; one that is replaced stays until the arena goes.
struct DescArena {
    void* blocks;  // every block, each linked through its first word
    uint8_t* free; // the unused end of the newest block
    size_t left;   // bytes there
    size_t grow;   // size of the next block
};
// A zero-filled piece of `size` bytes; null when out of memory.
void* DescArenaAlloc(DescArena* arena, size_t size);
// Frees every piece; the arena is then empty and can be used again.
void DescArenaRelease(DescArena* arena);
// A copy of a text in the arena; null for null or out of memory.
char* DescArenaText(DescArena* arena, const char* text);

// A zero-filled T from the arena; null when out of memory.
template <class T> T* DescArenaNew(DescArena* arena) {
    return static_cast<T*>(DescArenaAlloc(arena, sizeof(T)));
}
