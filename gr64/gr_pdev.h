// The graphics library's device record (Pdev), the memory pool every block of it comes from,
// and the page stream that collects a page's records.
#pragma once

#include "interfaces/filter.h"
#include "win/winddi.h"
#include "win/winsec.h"

#include <cstdint>

struct SettingsContext;
struct DeviceMode;

constexpr uint32_t kPdevMagic = 0x19651013;

// Bits of Pdev::state.
constexpr uint32_t kPdevDocStarted = 0x4;
constexpr uint32_t kPdevAborted = 0x8;
constexpr uint32_t kPdevPageOpen = 0x8000;
constexpr uint32_t kPdevCarriedOver = 0x100000;

// ---- Memory pool: blocks linked newest first behind an 8-byte head.

struct GrPool {
    void* newest; // the newest block's link word, or null
};
// An empty pool; null when memory is short.
GrPool* GrPoolCreate();
// `size` bytes, not zeroed; null when memory is short.
void* GrPoolAlloc(GrPool* pool, size_t size);
// The size asked for the block handed out at `memory`.
size_t GrPoolSize(const void* memory);
// Frees the block handed out at exactly `memory`; any other pointer is ignored.
void GrPoolFree(GrPool* pool, void* memory);
// Frees every block, newest first, then the head.
void GrPoolDestroy(GrPool* pool);

// ---- Page stream.

constexpr uint32_t kChunkUnit = 10240;
constexpr uint32_t kStreamFlushLimit = 0x100000;
constexpr uint32_t kChannelPiece = 4096;

struct StreamChunk {
    StreamChunk* next;
    BYTE* position; // where the next record goes
    BYTE* end;      // end of the data
    BYTE* Data() { return reinterpret_cast<BYTE*>(this + 1); }
};
static_assert(sizeof(StreamChunk) == 24);

struct Pdev;

struct PageStream {
    HANDLE printer;
    Pdev* pdev;
    StreamChunk first; // the inline chunk, followed by its data
    BYTE firstData[kChunkUnit];
    StreamChunk* head;
    StreamChunk* tail;
    uint32_t bufferedBytes;
    int32_t recordCount;
    HMODULE outputModule;
    HANDLE channel;
    ChannelWriteFn write;
    // Chunks already sent, kept (linked through `next`) for the next ones: a page of large
    // images sends a chunk of about 1 MB at a time, and a new block for each would be new
    // memory for each.
    StreamChunk* spare;
};

// The one-entry pen cache of the stream's line attributes.
struct PenCache {
    int16_t valid;
    uint16_t width;
    uint32_t dashMask;
    uint8_t endCap;
    uint8_t join;
    uint8_t dashPhase;
    uint32_t miterLimit;
    uint32_t dashUnit;
};

// A one-entry attribute cache: the valid flag and the value written last.
struct AttributeCache {
    int16_t valid;
    uint32_t value;
};

// A brush as the device draws it: solid (kind 0, the record's own copy), or a 32 x 32 tile
// of one bit (kind 2, two colours) or 24 bits a pixel (kind 3), rows top first.
constexpr uint16_t kBrushTile = 32;
struct RealizedBrush {
    uint16_t kind;
    int16_t originX, originY; // low 8 bits of the brush origin
    uint32_t fgColour;        // colour of the 1 bits (kind 2)
    uint32_t bgColour;        // colour of the 0 bits (kind 2)
    uint16_t bitsPerPixel;
    uint16_t size; // tile edge in pixels
    uint32_t hostIcm;
    BYTE pattern[kBrushTile * kBrushTile * 3];
};

// The one-entry caches of the brush and colour records.
// The font selected last on the page.
struct FontCache {
    int16_t valid;
    uint32_t fontId;
    uint8_t codeKind;
};
struct BrushCache {
    int16_t valid;
    uint16_t kind;
    int16_t originX, originY;
};
struct ColorCache {
    int16_t valid;
    int16_t bkMode, strokeAndFill, usage;
    uint32_t bgColour, fgColour, penColour, hostIcm;
};

struct FilterInterface;

struct Pdev {
    uint32_t magicHead;
    SettingsContext* settings;
    GrPool* pool;
    HANDLE printer;
    HDEV engineDevice;
    HSURF surface;
    HPALETTE palette;
    uint32_t state;
    uint32_t paperSizeX, paperSizeY;
    uint32_t paperWidthDots, paperLengthDots;
    int32_t printableWidth, printableLength;
    int32_t printableWidthMm10, printableLengthMm10;
    uint32_t paperSize;
    int32_t offsetX, offsetY;
    int32_t pageNumber;
    uint32_t deviceFontCount;
    HINSTANCE module;
    int16_t copies;
    int16_t banding;
    int16_t colorProcess;
    int16_t orientationIndex;
    uint16_t resolution;
    int16_t languageId;
    int16_t rawMode;
    uint32_t machineColor;
    uint32_t emfSpool;
    uint32_t dmColor;
    int16_t extPrintArea;
    uint32_t defaultFontAllowed;
    uint32_t eudcAsGlyphs;
    uint32_t drawingSuppressed;
    int16_t monoDeviceSurface;
    int16_t fewerHooks;
    uint32_t clipAsSpans;
    char* jobName;
    int16_t jobNameLength;
    void* deviceFonts;
    void* clipCache;
    RealizedBrush solidBrush;
    PageStream stream;
    PenCache penCache;
    AttributeCache ropCache, backModeCache;
    FontCache fontCache;
    BrushCache brushCache;
    ColorCache colorCache;
    int32_t bandX, bandY;
    int32_t bandIndex;
    int32_t pageWidth, pageHeight;
    const WCHAR* outputLibraryName;
    HANDLE colorTransform, colorProfile; // the last transform made and its profile
    void* colorTransforms;               // every live transform with its profile
    uint8_t colorMatching;
    uint8_t icmType;
    uint32_t textAsBitmap;
    void* glyphCache[1024];
    int16_t glyphGeneration;
    uint32_t printMethod;
    DeviceMode* savedDevmode;
    uint32_t jobId;
    uint32_t userCodeByEscape; // 1 once an application's escape handed the job its user code
    uint32_t pageStartSeen;
    uint32_t takeOver;
    uint32_t apiUse;
    uint32_t settingsImage;
    uint32_t printMethod7;
    OSVERSIONINFOW osVersion;
    uint32_t hostImageReduction;
    uint32_t filterChainActive;
    void* filters;
    void* filterChain;
    uint32_t filterForcesRaw;
    FilterInterface* filter;
    void* filterGetInterface;
    void* filterDisposeInterface;
    uint32_t magicTail;
};

// 1 when the record is not null and both magic words hold; nothing else is read.
int GrIsValidPdev(const Pdev* pdev);
// The record behind a surface the engine hands to an entry point; null when there is none.
Pdev* GrPdevOfSurface(SURFOBJ* surface);
// The record behind a surface after the check every entry point makes: null with
// ERROR_INVALID_PARAMETER when it is none.
Pdev* GrCheckedPdev(SURFOBJ* surface);
// Mono: black-and-white processing of a monochrome job.
inline bool GrIsMono(const Pdev* pdev) {
    return pdev->colorProcess == 1 && pdev->dmColor == 1;
}
// Frees the saved device mode, releases the settings context and destroys the pool (and so
// the record).
void GrFreePdev(Pdev* pdev);
// The library's module handle, set at attach.
HINSTANCE GrModuleHandle();
