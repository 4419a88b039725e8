// Run-length compression of glyph bitmaps. Each token: a control byte (bit 7 repeat, bits 6-3
// the count of zero bytes before it, bits 2-0 its length field), extension bytes for a count of
// 15 or more and a length field of 7 or more, then the data (one byte for a repeat of N + 2
// bytes, N + 1 bytes for a literal).
#include "gr64/glyph_rle.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Writes into output without ever reaching capacity; remembers a failure.
struct TokenWriter {
    uint8_t* output;
    size_t capacity;
    size_t written = 0;
    bool overflow = false;

    void Byte(uint8_t value) {
        if (written >= capacity) {
            overflow = true;
            return;
        }
        output[written++] = value;
    }
    // The part of a field above its inline limit: 255s, then one byte 0-254.
    void Extension(size_t rest) {
        for (; rest >= 255 && !overflow; rest -= 255)
            Byte(255);
        Byte(static_cast<uint8_t>(rest));
    }
    void Token(bool repeat, size_t zeros, size_t length, const uint8_t* data, size_t dataLength) {
        uint8_t z = zeros >= 15 ? 15 : static_cast<uint8_t>(zeros);
        uint8_t n = length >= 7 ? 7 : static_cast<uint8_t>(length);
        Byte(static_cast<uint8_t>((repeat ? 0x80 : 0) | z << 3 | n));
        if (z == 15)
            Extension(zeros - 15);
        if (n == 7)
            Extension(length - 7);
        if (overflow || capacity - written < dataLength) {
            overflow = true;
            return;
        }
        std::memcpy(output + written, data, dataLength);
        written += dataLength;
    }
};

// Length of the run of bytes equal to s[at], up to `end`.
size_t RunLength(const uint8_t* s, size_t at, size_t end) {
    size_t j = at + 1;
    while (j < end && s[j] == s[at])
        ++j;
    return j - at;
}

// End of a literal that starts at `start`: before a zero byte, before four equal bytes, before
// three equal bytes followed by a zero byte, or at the end of the input.
size_t LiteralEnd(const uint8_t* s, size_t start, size_t end) {
    size_t k = start;
    while (k < end && s[k] != 0) {
        if (k > start && k + 2 < end && s[k + 1] == s[k] && s[k + 2] == s[k]) {
            if (k + 3 < end && (s[k + 3] == s[k] || s[k + 3] == 0))
                return k;
        }
        ++k;
    }
    return k;
}

} // namespace

int32_t GrRleEncode(const uint8_t* source, size_t sourceLength, uint8_t* output, size_t capacity) {
    // The answer is a byte count; a larger capacity can never be filled and reported.
    capacity = std::min<size_t>(capacity, std::numeric_limits<int32_t>::max());
    TokenWriter writer{output, capacity};
    size_t i = 0;
    while (!writer.overflow) {
        size_t zeros = 0;
        while (i < sourceLength && source[i] == 0)
            ++i, ++zeros;
        if (i == sourceLength)
            break;
        size_t run = RunLength(source, i, sourceLength);
        if (run >= 3) {
            writer.Token(true, zeros, run - 2, source + i, 1);
            i += run;
            continue;
        }
        size_t end = LiteralEnd(source, i, sourceLength);
        writer.Token(false, zeros, end - i - 1, source + i, end - i);
        i = end;
    }
    if (writer.overflow)
        return -1;
    return static_cast<int32_t>(writer.written);
}

int32_t GrEncodeGlyphBits(const Pdev* /*pdev*/, const uint8_t* bits, uint8_t* output,
                          size_t capacity, uint32_t rows, uint32_t bytesPerRow) {
    size_t length = size_t{rows} * bytesPerRow;
    int32_t size = GrRleEncode(bits, length, output, capacity);
    return size < 0 ? 0 : size;
}
