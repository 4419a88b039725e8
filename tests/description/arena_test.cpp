// The arena a compilation's records live in: pieces of every size come zero-filled, 8-aligned
// and apart from each other, whether cut from a shared block or given a block of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/description/desc_arena.h"

namespace {

TEST(DescArena, PiecesAreZeroedAlignedAndApart) {
    // Small pieces fill block after block; the large ones (beyond a quarter of a block) take
    // blocks of their own between them; a piece of 0 bytes is still a piece.
    const size_t sizes[] = {1, 0, 7, 8, 9, 24, 3000, 100, 5000, 9000, 70000, 2, 16, 40000, 1};
    struct Piece {
        uint8_t* at;
        size_t size;
        uint8_t mark;
    };
    std::vector<Piece> pieces;
    DescArena arena{};
    for (int round = 0; round < 40; ++round) {
        for (size_t size : sizes) {
            auto* at = static_cast<uint8_t*>(DescArenaAlloc(&arena, size));
            ASSERT_NE(at, nullptr) << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % 8, 0u) << size;
            ASSERT_TRUE(std::all_of(at, at + size, [](uint8_t b) { return b == 0; })) << size;
            const auto mark = static_cast<uint8_t>(pieces.size() * 37 + 1);
            std::memset(at, mark, size);
            pieces.push_back({at, size, mark});
        }
    }
    // A piece that overlapped a later one would carry the later one's mark.
    for (const Piece& p : pieces)
        ASSERT_TRUE(std::all_of(p.at, p.at + p.size, [&](uint8_t b) { return b == p.mark; }))
            << p.size;
    DescArenaRelease(&arena);
    EXPECT_EQ(arena.blocks, nullptr);
    // Emptied, the arena serves again.
    char* text = DescArenaText(&arena, "KMD_Paper");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "KMD_Paper");
    EXPECT_EQ(DescArenaText(&arena, nullptr), nullptr);
    DescArenaRelease(&arena);
}

} // namespace
