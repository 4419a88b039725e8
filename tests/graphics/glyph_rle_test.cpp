// Run-length compression of glyph bitmaps: token bytes written by hand for the counts and
// lengths at their field limits, the literal and repeat rules, and output bounded by capacity.
#include "gr64/glyph_rle.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Fill(size_t count, uint8_t value) {
    // Parentheses pick the count-and-value constructor; braces would be read as a list of two
    // elements.
    return Bytes(count, value);
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// No input or expected token in these tests contains this value, so a token byte that strays past
// capacity shows up as a difference.
constexpr uint8_t kGuard = 0xEE;

// Encodes into a buffer with guard bytes past capacity; fails the test if a guard was touched.
int32_t Encode(const Bytes& input, size_t capacity, Bytes* out) {
    // The eight extra bytes also keep the buffer non-empty when capacity is 0.
    Bytes buffer(capacity + 8, kGuard);
    int32_t n = GrRleEncode(input.data(), input.size(), buffer.data(), capacity);
    for (size_t i = capacity; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], kGuard) << "byte written at " << i << " with capacity " << capacity;
    // A result of -1 or 0 leaves *out empty, so bytes from a failed attempt never reach the
    // comparison.
    if (out)
        out->assign(buffer.begin(), buffer.begin() + (n > 0 ? n : 0));
    return n;
}

struct EncodeCase {
    std::string name;
    Bytes input;
    Bytes expected;
};

// The expected bytes fix the token layout. Bit 7 of the control byte marks a repeat, bits 3-6
// count the zeros skipped first, and bits 0-2 give the length: field + 1 for a literal, field + 2
// for a repeat. So 0x9A is three zeros, then a run of four. A full field (15 or 7) adds extension
// bytes, summed up to and including the first below 0xFF: 270 zeros are 15 + 255 + 0, hence FF 00.
TEST(GlyphRle, EncodesTokensByHand) {
    // Neighbours differ, so no repeat can form. Eight is the first literal length that fills the
    // field: 7 + 1, plus extension 0.
    const Bytes count8 = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<EncodeCase> cases = {
        {"empty input", {}, {}},
        {"all zero", Fill(5, 0), {}},
        {"one byte", {0x7F}, {0x00, 0x7F}},
        {"repeat then literal, trailing zeros dropped",
         {0, 0, 0, 0x41, 0x41, 0x41, 0x41, 0x42, 0x43, 0, 0},
         {0x9A, 0x41, 0x01, 0x42, 0x43}},
        {"ten equal bytes", Fill(10, 0x55), {0x87, 0x01, 0x55}},
        {"twenty zeros then a byte", Join({Fill(20, 0), {0x7F}}), {0x78, 0x05, 0x7F}},
        {"14 zeros fit the control byte", Join({Fill(14, 0), {0x01}}), {0x70, 0x01}},
        {"15 zeros take extension 0", Join({Fill(15, 0), {0x01}}), {0x78, 0x00, 0x01}},
        {"270 zeros take FF 00", Join({Fill(270, 0), {0x01}}), {0x78, 0xFF, 0x00, 0x01}},
        {"run of 8 fits the control byte", Fill(8, 0x11), {0x86, 0x11}},
        {"run of 9 takes extension 0", Fill(9, 0x11), {0x87, 0x00, 0x11}},
        {"run of 264 takes FF 00", Fill(264, 0x11), {0x87, 0xFF, 0x00, 0x11}},
        {"literal of 8 takes extension 0", count8, Join({{0x07, 0x00}, count8})},
        {"zero extension before length extension",
         Join({Fill(16, 0), Fill(10, 0x11)}),
         {0xFF, 0x01, 0x01, 0x11}},
        {"two equal bytes stay a literal", {0x22, 0x22}, {0x01, 0x22, 0x22}},
        {"three equal bytes repeat", {0x22, 0x22, 0x22}, {0x81, 0x22}},
        {"triple before a zero leaves the literal",
         {0x41, 0x42, 0x42, 0x42, 0x00, 0x43},
         {0x00, 0x41, 0x81, 0x42, 0x08, 0x43}},
        {"triple before a non-zero byte stays inside",
         {0x41, 0x42, 0x42, 0x42, 0x43},
         {0x04, 0x41, 0x42, 0x42, 0x42, 0x43}},
        {"triple at the end stays inside",
         {0x41, 0x42, 0x42, 0x42},
         {0x03, 0x41, 0x42, 0x42, 0x42}},
        {"four equal bytes end the literal",
         {0x41, 0x42, 0x42, 0x42, 0x42},
         {0x00, 0x41, 0x82, 0x42}},
        {"input ending in a run ends with the repeat", {0x00, 0x41, 0x41, 0x41}, {0x89, 0x41}},
        {"literal ends before a zero",
         {0x01, 0x02, 0x00, 0x00, 0x03, 0x04},
         {0x01, 0x01, 0x02, 0x11, 0x03, 0x04}},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        // The longest expected output is 10 bytes, so 1024 keeps the capacity limit out of this
        // test.
        EXPECT_EQ(Encode(c.input, 1024, &out), static_cast<int32_t>(c.expected.size()));
        EXPECT_EQ(out, c.expected);
    }
}

struct CapacityCase {
    std::string name;
    Bytes input;
    size_t capacity;
    // The encoded size, or -1 when the tokens do not fit; 0 means there was nothing to write.
    int32_t expected;
};

TEST(GlyphRle, NeverWritesAtOrPastCapacity) {
    // One token that does not fit fails the whole call: 41 00 42 encodes as 00 41, 08 42, and
    // capacity 3 gives -1 although the first token fits.
    const std::vector<CapacityCase> cases = {
        {"exact fit", Fill(10, 0x55), 3, 3},
        {"room for control and extension, not the data", Fill(10, 0x55), 2, -1},
        {"room for the control byte only", Fill(10, 0x55), 1, -1},
        {"literal data must fit whole", {0x41, 0x42, 0x43}, 3, -1},
        {"literal exact fit", {0x41, 0x42, 0x43}, 4, 4},
        {"extension chain cut short", Join({Fill(270, 0), {0x01}}), 2, -1},
        {"later token does not fit", {0x41, 0x00, 0x42}, 3, -1},
        {"no room at all", {0x01}, 0, -1},
        {"nothing to encode needs no room", Fill(4, 0), 0, 0},
    };
    for (const CapacityCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the result and the guard bytes are checked; what a failed call leaves below
        // capacity is not.
        EXPECT_EQ(Encode(c.input, c.capacity, nullptr), c.expected);
    }
}

// Unlike GrRleEncode, which returns -1 when output does not fit, this call answers 0 both for that
// and for a blank glyph.
TEST(GlyphRle, GlyphBitmapsAnswerZeroWhenTheyGoRaw) {
    // Two rows of three bytes, no padding between them: the rows' bytes run on.
    const uint8_t glyph[] = {0x00, 0x00, 0x18, 0x18, 0x00, 0x00};
    uint8_t out[8] = {};
    EXPECT_EQ(GrEncodeGlyphBits(nullptr, glyph, out, sizeof out, 2, 3), 3);
    // 0x11 is two zeros and a literal of two; the pair of 0x18 spans both rows, and the trailing
    // zeros are dropped.
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x11, 0x18, 0x18}));

    const uint8_t blank[6] = {};
    EXPECT_EQ(GrEncodeGlyphBits(nullptr, blank, out, sizeof out, 2, 3), 0);

    // Five bytes of tokens do not fit the raw size of four.
    const uint8_t busy[] = {0x01, 0x02, 0x03, 0x04};
    uint8_t small[4] = {};
    EXPECT_EQ(GrEncodeGlyphBits(nullptr, busy, small, sizeof small, 1, 4), 0);
}

} // namespace
