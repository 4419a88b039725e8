// Text output: the font description of a run, the font-select and glyph records, the three
// forms a run takes (the printer's own font, glyph outlines, downloaded glyph bitmaps with the
// page's glyph cache) and the device-font queries, which offer no fonts.
#pragma once

#include "gr64/draw.h"
#include "win/winddi_text.h"

// Record types of text.
enum : BYTE {
    kRecFontSelect = 80,
    kRecGlyph = 81,
    kRecGlyphRun = 82,
    kRecGlyphDefine = 83,
    kRecGlyphBitmap = 84,
    kRecGlyphPlace = 85,
    kRecFontSelectEx = 86,
    kRecGlyphDefineOnce = 87,
};

// Forms of a run.
enum : uint8_t {
    kFontModeDevice = 2,
    kFontModeOutline = 4,
    kFontModeBitmap = 5,
};
// What a run's string carries.
enum : uint8_t {
    kCodeKindUnicode = 2,
    kCodeKindGlyphIndex = 3,
};

constexpr size_t kFontNameBytes = 260;

struct FontDescriptor {
    uint8_t italic;
    uint8_t bold;
    uint8_t mode;
    uint8_t vertical;
    uint8_t flag;
    uint8_t charSet;
    uint8_t pitchAndFamily;
    uint8_t emboldened;
    uint16_t weight;
    int16_t escapement; // degrees 0 .. 359
    int16_t emHeight;
    int16_t emWidth;
    int16_t averageWidth;
    char familyName[kFontNameBytes]; // ANSI, zero-terminated
    char faceName[kFontNameBytes];
    int16_t leading;
    uint16_t defaultChar;
    uint8_t codeKind;
};

// The sizes of a run's font in device units.
struct EmSizes {
    int32_t emWidth;
    int32_t emHeight;
};

// ---- Records.

// Record 80 (or its extended form) selecting a font, and record 81 of one glyph.
BYTE* GrRecFontSelect(PageStream* stream, const FontDescriptor& font);
BYTE* GrRecFontSelectEx(PageStream* stream, const FontDescriptor& font);
BYTE* GrRecGlyph(PageStream* stream, const RECTL& box, int32_t x, int32_t y, uint16_t code);
// Record 81 with an outline as its data.
BYTE* GrRecGlyphData(PageStream* stream, const RECTL& box, int32_t x, int32_t y, uint16_t code,
                     const BYTE* data, uint32_t length);
// Record 82: one advance for every glyph, or one a glyph.
BYTE* GrRecGlyphRun(PageStream* stream, const RECTL& box, int32_t x, int32_t y,
                    const uint16_t* codes, uint16_t count, const int16_t* advances, bool perGlyph);

// A glyph bitmap of a record 83, 84 or 87: its data (null for a placement of a glyph the
// device holds), the data's byte count and compression method.
struct GlyphImage {
    const BYTE* data;
    uint32_t length;
    uint8_t method; // 0 raw, 2 run-length
    int32_t width, height;
};
struct GlyphCell {
    RECTL cell;
    POINTL reference;
    POINTL topLeft;
    uint16_t code;
};
// Record 83 (the device may keep the glyph) or 87 (it may not).
BYTE* GrRecGlyphDefine(PageStream* stream, BYTE type, BYTE flags, const GlyphCell& cell,
                       const GlyphImage& image);
// Record 84; null without data.
BYTE* GrRecGlyphBitmap(PageStream* stream, BYTE flags, uint16_t code, const GlyphImage& image);
// Record 85: entries of {i16 dx, i16 dy, u16 code}, 6 bytes each.
BYTE* GrRecGlyphPlace(PageStream* stream, const RECTL& box, BYTE flags, POINTL start,
                      const BYTE* entries, uint16_t count);

// ---- Text output.

// Draws a run of glyphs as device-font text, glyph bitmaps or outlines; FALSE on failure.
BOOL WINAPI DrvTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                       RECTL* extraRects, RECTL* opaqueRect, BRUSHOBJ* foreground, BRUSHOBJ* opaque,
                       POINTL* brushOrigin, ULONG mix);
// The glyph form the driver asks of the engine: bitmaps.
ULONG WINAPI DrvGetGlyphMode(DHPDEV pdev, FONTOBJ* font);

// The smallest r with r x r >= x x x + y x y.
int32_t GrVectorLength(int32_t x, int32_t y);
// A UTF-16 name of `byteLength` bytes in the engine's ANSI code page; the bytes written (at
// most 2 a unit), without a terminating zero.
int32_t GrUnicodeToAnsiName(char* output, const WCHAR* text, uint32_t byteLength);

// The fields every form of a run shares: simulations, direction, weight, sizes and metrics.
void GrDescribeRun(const STROBJ* string, const FONTOBJ* font, const IFIMETRICS* metrics,
                   const XFORML& transform, const EmSizes& em, int32_t averageWidth,
                   int16_t leading, FontDescriptor* out);
// Selects the run's font (record 86 for bitmaps, else 80) unless it is the one selected last
// with the same code kind.
bool GrSelectRunFont(Pdev* pdev, const FONTOBJ* font, const FontDescriptor& descriptor);
// The descriptor of a run drawn with a device font (or as outlines), and the font's selection;
// 1, 0 on failure.
int GrBuildDeviceFontDescriptor(Pdev* pdev, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                                const IFIMETRICS* metrics, const XFORML& transform,
                                const EmSizes& em, int32_t averageWidth, int16_t leading,
                                FontDescriptor* out);
// Draws a run with the selected device font, and as glyph outlines; 1, 0 on failure.
int GrTextDeviceFont(Pdev* pdev, FONTOBJ* font, STROBJ* string, const EmSizes& em, int32_t ascent,
                     const FontDescriptor& descriptor);
int GrTextOutlines(Pdev* pdev, FONTOBJ* font, STROBJ* string);

// ---- Glyph download and the page's glyph cache.

struct GlyphCacheEntry {
    uint32_t fontId;
    uint16_t generation;
    uint16_t code;
    GlyphCacheEntry* next;
    uint8_t codeKind;
};
constexpr uint32_t kGlyphBuckets = 1024;

// The descriptor of a run drawn as glyph bitmaps, and the font's selection; 1, 0 on failure.
int GrBuildGlyphFontDescriptor(Pdev* pdev, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                               const IFIMETRICS* metrics, const XFORML& transform,
                               const EmSizes& em, int32_t averageWidth, int16_t leading,
                               FontDescriptor* out);
// Draws a run as glyph bitmaps, downloading each glyph the page's cache lacks; 1, 0 on failure.
int GrTextGlyphBitmaps(Pdev* pdev, FONTOBJ* font, STROBJ* string, const EmSizes& em, int32_t ascent,
                       int32_t descent, const XFORML& transform, const FontDescriptor& descriptor);
// The cache bucket of a glyph, whether the bucket holds it, and adding it (null when memory is
// short).
uint32_t GrGlyphHash(const Pdev* pdev, uint32_t fontId, uint16_t generation, uint16_t code);
int GrGlyphCacheFind(const Pdev* pdev, uint32_t index, uint32_t fontId, uint16_t generation,
                     uint16_t code, uint8_t codeKind);
GlyphCacheEntry* GrGlyphCacheAdd(Pdev* pdev, uint32_t index, uint32_t fontId, uint16_t generation,
                                 uint16_t code, uint8_t codeKind);
// Frees every entry and starts the next generation (65535 is followed by 0).
int GrGlyphCacheFlush(Pdev* pdev);

// The positions of a string's glyphs, from the string or its enumeration, in a pool block
// of `count` entries; null with ERROR_NOT_ENOUGH_MEMORY when the pool is short.
GLYPHPOS* GrStringPositions(Pdev* pdev, STROBJ* string, ULONG* count);
// Where glyph i of a string sits: its own position, or with default placement and a fixed
// increment the first glyph's moved by i increments along the run.
POINTL GrPlacedPosition(const STROBJ* string, const GLYPHPOS* positions, ULONG i);
// Both names of the font's metrics in ANSI: at most 128 UTF-16 units each, zero-terminated
// within the field. The UTF-16 names go to `family16` / `face16` when given.
void GrFontNames(const IFIMETRICS* metrics, FontDescriptor* out, const WCHAR** family16,
                 const WCHAR** face16);

// ---- Device fonts: none are offered.

// The device-font queries: no device font is offered, so each answers none or failure.
IFIMETRICS* WINAPI DrvQueryFont(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
PVOID WINAPI DrvQueryFontTree(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
LONG WINAPI DrvQueryFontData(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph,
                             GLYPHDATA* glyphData, PVOID buffer, ULONG size);
BOOL WINAPI DrvQueryAdvanceWidths(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs,
                                  PVOID widths, ULONG count);
// An entry of a device-font table; blocks may be shared between entries.
struct DeviceFontEntry {
    IFIMETRICS* metrics;
    void* glyphSet;
    void* widths;
};
// Frees a device-font table's blocks, each once.
void GrFreeDeviceFonts(Pdev* pdev, void* table);
