// Run-length compression of downloaded glyph bitmaps: tokens of a zero-byte count followed by a
// repeat or a literal; zero bytes at the end of the input are not encoded.
#pragma once

#include <cstddef>
#include <cstdint>

struct Pdev;

// Encodes sourceLength bytes into output, never writing at or beyond capacity. Answers the
// bytes written, 0 when the input holds no non-zero byte, -1 when the encoding does not fit
// (output is then undefined).
int32_t GrRleEncode(const uint8_t* source, size_t sourceLength, uint8_t* output, size_t capacity);
// The glyph download's form: rows of bytesPerRow bytes with no padding between rows. Answers the
// compressed size, or 0 when the bitmap goes raw (all zero, or the encoding does not fit).
int32_t GrEncodeGlyphBits(const Pdev* pdev, const uint8_t* bits, uint8_t* output, size_t capacity,
                          uint32_t rows, uint32_t bytesPerRow);
