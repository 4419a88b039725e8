#include "common/description/desc_arena.h"

#include "common/description/desc_sys.h"

#include <cstring>

namespace {
// Blocks of an arena: the first is small enough for a short description, each next one twice
// the last up to a size the heap still serves from its own pool (larger blocks would be mapped
// and their pages touched afresh by every compile).
constexpr size_t kArenaFirstBlock = 8192;
constexpr size_t kArenaLargestBlock = 65536;
constexpr size_t kArenaLink = 16; // the link word, keeping pieces 16-aligned
} // namespace

void* DescArenaAlloc(DescArena* arena, size_t size) {
    if (size > (size_t{1} << 40))
        return nullptr;
    size = size ? (size + 7) & ~size_t{7} : 8;
    if (size > arena->left) {
        const size_t grow = arena->grow ? arena->grow : kArenaFirstBlock;
        // A piece larger than a quarter block gets a block of its own; the newest one stays.
        const size_t block = size > grow / 4 ? kArenaLink + size : grow;
        auto* bytes = static_cast<uint8_t*>(DescAllocUncleared(block));
        if (!bytes)
            return nullptr;
        *reinterpret_cast<void**>(bytes) = arena->blocks;
        arena->blocks = bytes;
        if (block != grow) {
            std::memset(bytes + kArenaLink, 0, size);
            return bytes + kArenaLink;
        }
        arena->free = bytes + kArenaLink;
        arena->left = block - kArenaLink;
        arena->grow = grow < kArenaLargestBlock ? grow * 2 : grow;
    }
    uint8_t* piece = arena->free;
    arena->free += size;
    arena->left -= size;
    std::memset(piece, 0, size);
    return piece;
}

void DescArenaRelease(DescArena* arena) {
    for (void* block = arena->blocks; block;) {
        void* next = *static_cast<void**>(block);
        DescFree(block);
        block = next;
    }
    *arena = DescArena{};
}

char* DescArenaText(DescArena* arena, const char* text) {
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(DescArenaAlloc(arena, n + 1));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}
