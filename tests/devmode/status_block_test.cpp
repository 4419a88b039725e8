// The private status bytes and the words the merge keeps, read and written directly.
#include "common/settings/status_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Writes status keys and words into a zeroed settings buffer and checks both the values read back
// and the raw bytes at fixed offsets. Starting from zero lets a test count the bytes that changed,
// so a stray write shows up as well as a wrong one.
std::unique_ptr<SettingsBuffer> Buffer() {
    auto b = std::make_unique<SettingsBuffer>();
    std::memset(b.get(), 0, sizeof(SettingsBuffer));
    return b;
}

TEST(StatusBlock, BytesOfTheStatusKeys) {
    auto b = Buffer();
    const BYTE* raw = reinterpret_cast<const BYTE*>(b.get());
    StateWriteByte(b.get(), Key::rdmCallSrc, 0x101); // the low 8 bits
    StateWriteByte(b.get(), Key::rdmTSE, 1);
    StateWriteByte(b.get(), Key::rdmBidiFunc, 9);
    EXPECT_EQ(raw[1219], 0x01);
    EXPECT_EQ(raw[1233], 0x01);
    EXPECT_EQ(raw[1235], 0x09);
    EXPECT_EQ(StateReadByte(b.get(), Key::rdmKolator), 0); // no status key
    // Key 723 has no status byte: the call still returns the buffer but stores nothing, which the
    // count of three nonzero bytes below confirms.
    EXPECT_EQ(StateWriteByte(b.get(), 723, 5), b.get());
    EXPECT_EQ(std::count_if(raw, raw + sizeof(SettingsBuffer), [](BYTE x) { return x != 0; }), 3);
}

TEST(StatusBlock, NoticeBitsChangeOnlyTheirOwnBit) {
    auto b = Buffer();
    BYTE* raw = reinterpret_cast<BYTE*>(b.get());
    // Both notice bits start set, so each write can be seen to clear its own and keep the other.
    StoreLe32(raw + 1020, 0x3);
    StateWriteJobCompleteNotice(b.get(), 2); // bit 0 of 2 is 0
    EXPECT_EQ(StateReadSupportFunc2Bits(b.get()), 0x2u);
    StateWriteJobErrorNotice(b.get(), 1); // bit 1 of 1 is 0
    EXPECT_EQ(StateReadSupportFunc2Bits(b.get()), 0x0u);
    // Only bit 1 is taken from the value; bit 0, cleared above, stays 0.
    StateWriteJobErrorNotice(b.get(), 0xFFFFFFFF);
    EXPECT_EQ(StateReadSupportFunc2Bits(b.get()), 0x2u);
}

TEST(StatusBlock, WordsKeepAllTheirBits) {
    auto b = Buffer();
    const BYTE* raw = reinterpret_cast<const BYTE*>(b.get());
    StateWriteFrontFunc(b.get(), 0x80000002);
    // This word is one byte wide: 0x1FE keeps only 0xFE.
    StateWriteLockPrnMethod(b.get(), 0x1FE);
    EXPECT_EQ(StateReadFrontFunc(b.get()), 0x80000002u);
    EXPECT_EQ(StateReadLockPrnMethod(b.get()), 0xFE);
    EXPECT_EQ(raw[1178], 0xFE);
}

TEST(StatusBlock, NullBuffersReadZeroAndWriteNothing) {
    EXPECT_EQ(StateReadByte(nullptr, Key::rdmCallSrc), 0);
    EXPECT_EQ(StateWriteByte(nullptr, Key::rdmTSE, 1), nullptr);
    EXPECT_EQ(StateReadFrontFunc(nullptr), 0u);
    StateStoreAdmin(nullptr, 1);
    EXPECT_EQ(StateGetByte(nullptr, Key::rdmAdmin), 0);
}

} // namespace
