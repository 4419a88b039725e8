// The text records of a job stream read back: font selections, glyphs placed by code, glyph
// outlines and downloaded glyph bitmaps with the run-length coding they may carry, checked
// against the glyphs the device holds on the page. Written from the record formats.
#pragma once

#include "host/decode/job_decode.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the device remembers of a page's text: the font selected last and the glyph bitmaps
// it received, by font selection and code. Emptied at every page's begin and end.
struct TextPageState {
    std::string font; // the selecting record's fields, as a key
    struct Glyph {
        int32_t width = 0, height = 0;
        std::vector<uint8_t> bits; // rows of (width + 7) / 8 bytes, top first
    };
    std::map<std::pair<std::string, uint32_t>, Glyph> glyphs;
    void Clear() {
        font.clear();
        glyphs.clear();
    }
};

// A text record (types 80 to 87) of `length` bytes, whole: its fields as one line; an empty
// line with the reason in *why when it breaks its format or places a glyph the device does not
// hold. The state follows the page.
std::string DescribeTextRecord(const uint8_t* record, uint32_t length, TextPageState* state,
                               std::string* why);

// Where the device keeps a glyph: the current font selection, the code and the record's kind
// of code (its flags bits 0x0C).
std::pair<std::string, uint32_t> TextGlyphKey(const TextPageState& state, uint32_t code,
                                              uint8_t flags);

// The bitmap of a glyph record, raw (method 0) or run-length coded (2), expanded; false with
// the reason.
bool ReadGlyphBits(const uint8_t* data, uint32_t count, uint8_t method, int32_t width,
                   int32_t height, TextPageState::Glyph* out, std::string* why);

// Expands run-length coded glyph data to exactly `rawSize` bytes; false with the reason when
// the tokens run past the data or would write more than `rawSize` bytes.
bool ExpandGlyphRle(const uint8_t* data, size_t size, size_t rawSize, std::vector<uint8_t>* out,
                    std::string* why);

// A glyph outline of record 81: {u32 size figure, subpaths} as a path record's subpaths.
std::string ReadOutline(const uint8_t* data, uint32_t length, PathSummary* out);

// The face name of a font-select record in UTF-8.
std::string FontFaceName(const uint8_t* record, uint32_t length);
