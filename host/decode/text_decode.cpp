// Text records: 80 and 86 select a font by face name, 81 places a glyph by code (or carries
// its outline), 82 a run of codes with their advances, 83 and 87 a glyph bitmap in its cell
// (83 may leave out a bitmap the device holds), 84 downloads a bitmap, 85 places downloaded
// bitmaps by code.
#include "host/decode/text_decode.h"

namespace {

// Reads the text records of a page one at a time, checks each against its own counts and length,
// and returns it as a line of description. DescribeTextRecord branches on the type byte and
// updates the TextPageState its caller passes in: a font selection sets the key under which later
// bitmaps are filed, so records must come in stream order. Bitmap data goes through ReadGlyphBits,
// which copies raw rows or has ExpandGlyphRle unpack them. A refused record yields an empty string
// and a reason in *why. The drawing code uses the same helpers, so both read a record alike.
constexpr auto* u16 = &JobLe16;
constexpr auto* u32 = &JobLe32;
constexpr auto* i32 = &JobLe32s;

constexpr auto* format = &JobFormat;

// Each continuation byte carries six bits, so the limits lie where 7, 11 and 16 bits run out.
// U+00E9 takes the second branch: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits, 0x29, give
// 0xA9.
void appendUtf8(std::string* out, uint32_t c) {
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | c >> 6));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | c >> 12));
        out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | c >> 18));
        out->push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string codeText(uint32_t code) {
    return format("U+%04X", code);
}

// The mode named by a font-select record's flags.
const char* modeName(uint32_t flags) {
    // The first test that hits wins, so flags 0x0208 read as "device font" although 0x0200 is set
    // too.
    if (flags & 0x0008)
        return "device font";
    if (flags & 0x0200)
        return "outlines";
    if (flags & 0x0004)
        return "mode 1";
    return "bitmaps";
}

// Rows are padded to whole bytes: 9 x 3 pixels take (9 + 7) / 8 = 2 bytes a row, 6 in all. The
// width is widened before the addition so that one near the int32_t limit does not overflow.
size_t rawBytes(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0)
        return 0;
    return (static_cast<size_t>(width) + 7) / 8 * static_cast<size_t>(height);
}

} // namespace

bool ReadGlyphBits(const uint8_t* data, uint32_t count, uint8_t method, int32_t width,
                   int32_t height, TextPageState::Glyph* out, std::string* why) {
    out->width = width;
    out->height = height;
    size_t raw = rawBytes(width, height);
    // Width and height come straight from the record, so the size is bounded before any memory is
    // taken for it. A zero width or height passes, with raw at 0.
    if (width < 0 || height < 0 || raw > 0x4000000) {
        *why = format("glyph bitmap of %d x %d pixels", width, height);
        return false;
    }
    if (method == 0) {
        // The length must match exactly, because the painter finds rows by width and height alone
        // and relies on bits holding raw bytes.
        if (count != raw) {
            *why = format("raw glyph bitmap of %u bytes for %zu", count, raw);
            return false;
        }
        out->bits.assign(data, data + count);
        return true;
    }
    if (method != 2) {
        *why = format("glyph bitmap compression method %u", method);
        return false;
    }
    return ExpandGlyphRle(data, count, raw, &out->bits, why);
}

std::pair<std::string, uint32_t> TextGlyphKey(const TextPageState& state, uint32_t code,
                                              uint8_t flags) {
    // Codes are 16-bit fields in the records, so the kind bits are shifted clear of them: code
    // 0x41 with flags 0x04 becomes 0x40041. The same code of another kind, or under another font,
    // is a separate glyph.
    return {state.font, code | static_cast<uint32_t>(flags & 0x0C) << 16};
}

// Each token is a control byte: bit 7 marks a repeat, bits 3 to 6 count zero bytes to write first,
// bits 0 to 2 give n. 0x91 writes 2 zeros, then the next byte n + 2 = 3 times. 0x7B has its zero
// field full at 15, so a following 0x05 makes it 20 zeros, and n = 3 then copies 4 literal bytes.
bool ExpandGlyphRle(const uint8_t* data, size_t size, size_t rawSize, std::vector<uint8_t>* out,
                    std::string* why) {
    out->clear();
    out->reserve(rawSize);
    size_t i = 0;
    // A count field: the 4 or 3 bits, extended by bytes of 255 and a last byte below 255.
    auto extended = [&](uint32_t field, uint32_t all, uint64_t* value) {
        *value = field;
        if (field != all)
            return true;
        for (;;) {
            if (i >= size)
                return false;
            uint8_t b = data[i++];
            *value += b;
            if (b != 255)
                return true;
            // Only bytes of 255 get here. A long chain of them is cut off once the count exceeds
            // what the bitmap could hold, which also keeps the sums below small.
            if (*value > rawSize + 16)
                return false;
        }
    };
    while (i < size) {
        uint8_t control = data[i++];
        uint64_t zeros = 0, n = 0;
        // The extension bytes of the zero count precede those of n, so the two calls must keep
        // this order; both advance i.
        if (!extended(control >> 3 & 0x0F, 15, &zeros) || !extended(control & 7, 7, &n)) {
            *why = "run-length data ends inside a count";
            return false;
        }
        bool repeat = control & 0x80;
        uint64_t bytes = repeat ? n + 2 : n + 1;
        if (repeat && n == 0) {
            *why = "run-length repeat of 2 bytes";
            return false;
        }
        // The whole token is measured before a byte of it is written, so the output never outgrows
        // rawSize.
        if (out->size() + zeros + bytes > rawSize) {
            *why = format("run-length data expands beyond %zu bytes", rawSize);
            return false;
        }
        // i never passes size, so the subtraction cannot wrap. A repeat needs one data byte, a
        // literal run all of its bytes.
        if (size - i < (repeat ? 1 : bytes)) {
            *why = "run-length data ends inside a token";
            return false;
        }
        out->insert(out->end(), zeros, 0);
        if (repeat) {
            out->insert(out->end(), bytes, data[i]);
            i += 1;
        } else {
            out->insert(out->end(), data + i, data + i + bytes);
            i += bytes;
        }
    }
    // Zeros at the end of a bitmap may be left out of the data and are filled in here; empty data
    // gives a blank bitmap.
    out->resize(rawSize, 0);
    return true;
}

std::string ReadOutline(const uint8_t* data, uint32_t length, PathSummary* out) {
    // Tested first so that the leading u32 is there to read. An empty return string means success,
    // here and in the callers.
    if (length < 4 || length % 4)
        return format("outline of %u bytes", length);
    return ReadSubpaths(data, 4, length, true, u32(data), out);
}

std::string FontFaceName(const uint8_t* p, uint32_t length) {
    uint32_t at = p[0] == 86 ? 32 : 24;
    std::string name;
    for (uint32_t k = at; k + 1 < length; k += 2) {
        uint32_t c = u16(p + k);
        if (c == 0)
            break;
        // A surrogate pair is joined into one character: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. The extra step of k skips the low half.
        if (c >= 0xD800 && c < 0xDC00 && k + 3 < length) {
            uint32_t low = u16(p + k + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                k += 2;
            }
        }
        appendUtf8(&name, c);
    }
    return name;
}

std::string DescribeTextRecord(const uint8_t* p, uint32_t n, TextPageState* state,
                               std::string* why) {
    uint8_t type = p[0];
    switch (type) {
    case 80:
    case 86: {
        uint32_t at = type == 86 ? 32 : 24;
        // The name ends with a zero unit inside the record.
        bool ended = false;
        for (uint32_t k = at; k + 1 < n && !ended; k += 2)
            ended = u16(p + k) == 0;
        if (!ended) {
            *why = "font select: the face name has no end";
            return {};
        }
        uint32_t flags = u16(p + 4);
        // The whole record serves as the key, zero bytes included, so selections differing in any
        // field keep separate glyphs, and repeating an identical selection finds the earlier ones
        // again.
        state->font.assign(reinterpret_cast<const char*>(p), n);
        std::string face = FontFaceName(p, n);
        return format("font select%s: \"%s\", %s, em %u x %u, escapement %u, weight %u, "
                      "leading %u, charset %u, flags 0x%04X",
                      type == 86 ? " (bitmap font)" : "", face.c_str(), modeName(flags),
                      u16(p + 10), u16(p + 12), u16(p + 8), u16(p + 6), u16(p + 20),
                      p[type == 86 ? 1 : 2], flags);
    }
    case 81: {
        std::string text =
            format("glyph %s at %d, %d in %d, %d - %d, %d", codeText(u16(p + 32)).c_str(),
                   i32(p + 24), i32(p + 28), i32(p + 8), i32(p + 12), i32(p + 16), i32(p + 20));
        if (p[2] == 0) {
            if (n != 36) {
                *why = format("glyph: length %u", n);
                return {};
            }
            return text;
        }
        PathSummary outline;
        std::string bad = ReadOutline(p + 36, n - 36, &outline);
        // The outline may be followed by up to 3 bytes of padding only when it is not a
        // multiple of 4, which it always is.
        if (!bad.empty()) {
            *why = "glyph outline: " + bad;
            return {};
        }
        return text + format(", outline of %zu subpath%s, %u lines, %u curves",
                             outline.subpaths.size(), outline.subpaths.size() == 1 ? "" : "s",
                             outline.lines, outline.curves);
    }
    case 82: {
        uint32_t count = u16(p + 32);
        // The advances stand before the codes: one for each glyph when bit 0x80 is set, otherwise
        // a single one shared by the run. Two glyphs with a shared advance take 36 + 2 + 4 = 42
        // bytes, padded to 44.
        uint32_t advances = (p[2] & 0x80) ? count : 1;
        if (((36 + 2 * advances + 2 * count + 3) & ~3u) != n) {
            *why = format("glyph run: %u glyphs in %u bytes", count, n);
            return {};
        }
        std::string text = format("glyph run of %u at %d, %d:", count, i32(p + 24), i32(p + 28));
        const uint8_t* codes = p + 36 + 2 * advances;
        for (uint32_t k = 0; k < count; ++k) {
            text += " " + codeText(u16(codes + 2 * k));
            if (p[2] & 0x80 || k == 0)
                text += format(" +%d", static_cast<int16_t>(u16(p + 36 + 2 * k)));
        }
        return text;
    }
    case 83:
    case 87: {
        uint32_t offset = u32(p + 32), count = u32(p + 52);
        int32_t width = i32(p + 44), height = i32(p + 48);
        uint32_t code = u16(p + 60);
        bool data = offset != 0;
        // Data, when present, starts right after the 64-byte header. Without data the count must
        // be 0, and type 87 must bring data because it has no stored bitmap to fall back on.
        if ((data && offset != 64) || (!data && count != 0) || ((64 + count + 3) & ~3u) != n ||
            (type == 87 && !data)) {
            *why = format("glyph definition: data at %u, %u bytes, length %u", offset, count, n);
            return {};
        }
        std::string text = format("glyph %s %s in %d, %d - %d, %d, reference %d, %d, %d x %d",
                                  type == 83 ? "definition" : "definition (not kept)",
                                  codeText(code).c_str(), i32(p + 8), i32(p + 12), i32(p + 16),
                                  i32(p + 20), i32(p + 24), i32(p + 28), width, height);
        auto key = TextGlyphKey(*state, code, p[2]);
        if (!data) {
            // A record without data refers to a bitmap received earlier under the same font, code
            // and kind.
            if (!state->glyphs.count(key)) {
                *why = "glyph " + codeText(code) + " placed before its bitmap on this page";
                return {};
            }
            return text + ", held by the device";
        }
        TextPageState::Glyph g;
        if (!ReadGlyphBits(p + 64, count, p[62], width, height, &g, why))
            return {};
        // Type 87 is drawn once and not stored, so a later record cannot refer to it.
        if (type == 83)
            state->glyphs[key] = g;
        return text + format(", %s, %u bytes", p[62] == 2 ? "run-length" : "raw", count);
    }
    case 84: {
        uint32_t count = u32(p + 8);
        int32_t width = i32(p + 12), height = i32(p + 16);
        uint32_t code = u16(p + 24);
        if (((28 + count + 3) & ~3u) != n) {
            *why = format("glyph bitmap: %u bytes in a record of %u", count, n);
            return {};
        }
        TextPageState::Glyph g;
        if (!ReadGlyphBits(p + 28, count, p[26], width, height, &g, why))
            return {};
        // A second download under the same key replaces the first. Nothing is placed on the page
        // by this record.
        state->glyphs[TextGlyphKey(*state, code, p[2])] = g;
        return format("glyph bitmap %s, %d x %d, %s, %u bytes", codeText(code).c_str(), width,
                      height, p[26] == 2 ? "run-length" : "raw", count);
    }
    case 85: {
        uint32_t count = u16(p + 32);
        // Each entry is 6 bytes, two signed offsets and a code: 3 glyphs take 18, padded to 20, so
        // the record is 56 long.
        if (36 + ((6 * count + 3) & ~3u) != n) {
            *why = format("glyph placement: %u glyphs in %u bytes", count, n);
            return {};
        }
        std::string text =
            format("glyph placement of %u from %d, %d:", count, i32(p + 24), i32(p + 28));
        for (uint32_t k = 0; k < count; ++k) {
            const uint8_t* e = p + 36 + 6 * k;
            uint32_t code = u16(e + 4);
            text += format(" %s %+d,%+d", codeText(code).c_str(), static_cast<int16_t>(u16(e)),
                           static_cast<int16_t>(u16(e + 2)));
        }
        return text;
    }
    default:
        *why = format("record %u is not text", type);
        return {};
    }
}
