// Host-side fonts and strings of the graphics engine (not part of the Windows surface): the
// font objects and string objects the print system hands to a driver's DrvTextOut, made from
// a font file or font data through FreeType, or from glyphs the caller gives (for tests).
#pragma once

#include "win/winddi_text.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qorv {

// A glyph given by the caller: its bitmap (rows of (cx + 7) / 8 bytes, top first) with the
// top-left pixel's offset from the glyph position, its outline (closed polygons in 28.4
// device units relative to the glyph position) and its advance in device pixels.
struct EngineFontGlyph {
    POINTL origin{};
    SIZEL size{};
    std::vector<uint8_t> bits;
    std::vector<std::vector<POINTFIX>> outline;
    LONG advance = 0;
    bool missing = false; // the engine cannot deliver this glyph
};

struct EngineFontSpec {
    // The font's source: a file, font data in memory, or the glyphs below (by glyph handle;
    // a character's handle is its code).
    std::string file;
    std::vector<uint8_t> data;
    long faceIndex = 0;
    std::map<ULONG, EngineFontGlyph> glyphs;
    // Names; empty takes the font's own (a given-glyph font must name itself).
    std::u16string family, face;
    // The transform of one em to device pixels (row vectors, y down on both sides): {s, 0, 0,
    // s} is an upright em of s pixels.
    double emXx = 0, emXy = 0, emYx = 0, emYy = 0;
    // Metrics of a given-glyph font in its notional units (a file's come from the file).
    FWORD unitsPerEm = 2048, ascender = 1638, descender = 410, averageWidth = 1024;
    USHORT fsType = 0; // FM_READONLY_EMBED for a font that came with the document
    FLONG simulations = 0;
    BYTE charSet = 0, pitchAndFamily = 0;
    USHORT weight = 0; // 0 takes the font's own (400 for a given-glyph font)
    WCHAR defaultChar = 0;
};

// A font object with a process-unique iUniq; null with the reason in *error when the font
// cannot be read.
FONTOBJ* EngineCreateFont(const EngineFontSpec& spec, std::string* error);
void EngineDeleteFont(FONTOBJ* font);
// The glyph handle of a character in the font (0 when it has none).
HGLYPH EngineGlyphOf(FONTOBJ* font, char32_t code);

struct EngineStringSpec {
    // Character codes, or glyph indices with SO_GLYPHINDEX_TEXTOUT in `flags`.
    std::u16string codes;
    FLONG flags = 0; // SO_VERTICAL, SO_REVERSED, SO_GLYPHINDEX_TEXTOUT
    // The first glyph's position on the baseline; the others follow by the font's advances
    // (default placement) unless `positions` gives every glyph's.
    POINTL origin{};
    std::vector<POINTL> positions;
    // The glyph handle of every code, when the caller knows them (else the font's character
    // map gives them).
    std::vector<HGLYPH> glyphs;
    // A fixed increment of default placement (monospaced text), 0 for none.
    ULONG charInc = 0;
    // Batches of STROBJ_bEnum; 0 hands out all positions at once.
    ULONG batch = 0;
    // The string hands out its positions only through STROBJ_bEnum (pgp null).
    bool enumOnly = false;
};

// A string object in `font`; its background rectangle covers the glyph cells.
STROBJ* EngineCreateString(FONTOBJ* font, const EngineStringSpec& spec);
void EngineDeleteString(STROBJ* string);

} // namespace qorv
