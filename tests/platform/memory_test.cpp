// The global heap: zero-fill, alignment, resizing and sizes.
#include "win/windows.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Large blocks (from 256 KB) are mapped apart from the heap's small ones.
constexpr SIZE_T kLarge = SIZE_T{256} << 10;

TEST(GlobalMemory, ZeroFilledAlignedAndSized) {
    for (SIZE_T size : {SIZE_T{0}, SIZE_T{1}, SIZE_T{7}, SIZE_T{4096}, kLarge - 1, kLarge,
                        SIZE_T{3} * kLarge + 5}) {
        auto* p = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
        EXPECT_EQ(GlobalSize(p), size);
        for (SIZE_T i = 0; i < size; ++i)
            ASSERT_EQ(p[i], 0) << i;
        EXPECT_EQ(GlobalLock(p), p);
        GlobalUnlock(p);
        EXPECT_EQ(GlobalFree(p), nullptr);
    }
}

// A large block freed may come back for the next one that fits it (here one a little smaller,
// and one a sixteenth smaller): asked for zeroed, it is zeroed again, whatever it held; its size
// is the one asked for.
TEST(GlobalMemory, ALargeBlockFreedComesBackZeroed) {
    for (SIZE_T size : {kLarge + 100, SIZE_T{2} * kLarge + 100}) {
        for (SIZE_T next : {size - 16, size - size / 16}) {
            auto* p = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, size));
            ASSERT_NE(p, nullptr);
            std::memset(p, 0xA5, size);
            EXPECT_EQ(GlobalFree(p), nullptr);
            auto* q = static_cast<BYTE*>(GlobalAlloc(GPTR, next));
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(GlobalSize(q), next);
            for (SIZE_T i = 0; i < next; ++i)
                ASSERT_EQ(q[i], 0) << next << ", byte " << i;
            EXPECT_EQ(GlobalFree(q), nullptr);
        }
    }
}

TEST(GlobalMemory, ReAllocKeepsContentAndZeroesTheGrowth) {
    auto* p = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, 4));
    std::memcpy(p, "abcd", 4);
    auto* q = static_cast<BYTE*>(GlobalReAlloc(p, 64, GMEM_MOVEABLE | GMEM_ZEROINIT));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(std::memcmp(q, "abcd", 4), 0);
    for (int i = 4; i < 64; ++i)
        ASSERT_EQ(q[i], 0) << i;
    EXPECT_EQ(GlobalSize(q), 64u);
    q = static_cast<BYTE*>(GlobalReAlloc(q, 2, GMEM_MOVEABLE));
    EXPECT_EQ(std::memcmp(q, "ab", 2), 0);
    EXPECT_EQ(GlobalFree(q), nullptr);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(GlobalMemory, ReAllocAcrossTheLargeSizeKeepsContent) {
    auto* p = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, 8));
    std::memcpy(p, "abcdefgh", 8);
    auto* large = static_cast<BYTE*>(GlobalReAlloc(p, kLarge + 8, GMEM_MOVEABLE | GMEM_ZEROINIT));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(std::memcmp(large, "abcdefgh", 8), 0);
    EXPECT_EQ(large[kLarge + 7], 0);
    EXPECT_EQ(GlobalSize(large), kLarge + 8);
    large[kLarge + 7] = 'z';
    auto* small = static_cast<BYTE*>(GlobalReAlloc(large, 4, GMEM_MOVEABLE));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(std::memcmp(small, "abcd", 4), 0);
    EXPECT_EQ(GlobalFree(small), nullptr);
}

TEST(GlobalMemory, LocalAndProcessHeapsShareTheRules) {
    void* l = LocalAlloc(LPTR, 24);
    EXPECT_EQ(LocalSize(l), 24u);
    EXPECT_EQ(LocalFree(l), nullptr);
    auto* h = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 16));
    EXPECT_EQ(h[15], 0);
    EXPECT_EQ(HeapSize(GetProcessHeap(), 0, h), 16u);
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, h));
}

} // namespace
