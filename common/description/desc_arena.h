// The arena of one compilation of a description.
#pragma once

#include <cstddef>
#include <cstdint>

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
