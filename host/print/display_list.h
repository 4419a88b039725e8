// A page as the print system replays it through a printer's graphics driver: filled and
// stroked paths, images and their clips, in device pixels. Items the driver refuses are drawn
// as the engine falls back: curves flattened and the path offered again, then the covered
// pixels filled as a region.
#pragma once

#include "qorv/engine.h"
#include "win/winddi.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

struct DlPath {
    enum Op : uint8_t { kMove, kLine, kCurve, kClose };
    std::vector<Op> ops;
    std::vector<POINTFIX> points; // one for a move or line, three for a curve
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void Close();
    bool Empty() const { return ops.empty(); }
};

// A clip region: rectangles of whole pixels in bands down the page, the rectangles of a band
// sharing its top and bottom and going left to right apart. `all` is no clip at all.
struct DlRegion {
    bool all = true;
    std::vector<RECTL> rects;
};

struct DlStroke {
    double width = 0; // device pixels; 0 for a one-pixel line
    int cap = 0;      // 0 butt, 1 round, 2 square
    int join = 0;     // 0 miter, 1 round, 2 bevel
    double miterLimit = 10;
    std::vector<double> dashes;
};

// A font of a page's text: the bytes of its file, its family name as the document gives it,
// and whether the document carried the font.
struct DlFont {
    std::vector<uint8_t> data;
    std::u16string family;
    bool embedded = false;
};

// A glyph of a text item: its index in the font, its character (0 when unknown) and the start
// of its baseline in device pixels.
struct DlGlyph {
    uint32_t index = 0;
    uint32_t code = 0;
    double x = 0, y = 0;
};

// Memory for an image's pixels. A block of megabytes asks the kernel for huge pages: a fresh
// image then costs a page fault for every 2 MB it fills instead of every 4 KB, and on a virtual
// machine those faults cost more than decoding the image.
void* DlAllocatePixels(size_t bytes);
void DlFreePixels(void* block, size_t bytes);

template <class T> struct DlPixelAllocator {
    using value_type = T;
    DlPixelAllocator() = default;
    template <class U> DlPixelAllocator(const DlPixelAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(DlAllocatePixels(n * sizeof(T))); }
    void deallocate(T* block, size_t n) { DlFreePixels(block, n * sizeof(T)); }
    template <class U> bool operator==(const DlPixelAllocator<U>&) const { return true; }
};
using DlPixels = std::vector<uint8_t, DlPixelAllocator<uint8_t>>;

// The rows of an image read as it is drawn, top first.
class DlImageRows {
  public:
    virtual ~DlImageRows() = default;
    // Writes the next `count` rows into the zeroed pixels given, each row a multiple of four
    // bytes; false when they cannot be read.
    virtual bool Next(uint8_t* bgr, int count) = 0;
};

// The rows of an image of `sourceWidth` x `sourceHeight` pixels read from `source`, averaged
// down as they are read to `width` x `height` (no larger along either side): each pixel of the
// result is the mean of the source's pixels that fall in it, source column x in result column
// x * width / sourceWidth (rounded down), and so for rows.
std::unique_ptr<DlImageRows> DlReduceRows(std::unique_ptr<DlImageRows> source, int sourceWidth,
                                          int sourceHeight, int width, int height);

struct DlItem {
    // kFillStroke: a path filled in `colour` and stroked in `strokeColour`, one call.
    // kPattern: `dest` within the clip filled with a brush of a cell of pixels (`bgr`, `width`
    // x `height`) repeated from the page's pixel `cellOrigin`.
    // kStencil: `colour` painted on `dest` (upright, as large as the bits) where the bits of
    // `mask` (`width` x `height`, laid out as an image's mask) are set, the page elsewhere.
    enum Kind { kFill, kStroke, kImage, kText, kFillStroke, kPattern, kStencil } kind = kFill;
    int clip = -1;       // index into the page's clips; -1 none
    uint32_t colour = 0; // 0x00RRGGBB
    uint32_t strokeColour = 0;
    DlPath path;
    bool evenOdd = false;
    DlStroke stroke;
    // An image: rows top first, three bytes a pixel (blue, green, red), placed on `dest`
    // (mirrored where its corners are reversed); where `mask` is given (rows of a bit a pixel,
    // the first pixel in the high bit, each row a multiple of four bytes), only the pixels whose
    // bit is set are drawn.
    int width = 0, height = 0;
    DlPixels bgr;
    // An image read when it is drawn, `bgr` then empty: opens a reader of its rows (null when
    // they cannot be read), which hands them over a strip at a time, so that a page never holds
    // a large image whole. It reads through the document's reader, so it is called, and let go,
    // only while its page is handed over.
    std::function<std::unique_ptr<DlImageRows>()> openRows;
    std::vector<uint8_t> mask;
    RECTL dest{};
    // An unmasked image at its own size (`dest` upright and as large as its pixels) may be drawn
    // only in part: where `shown` is not empty, each of its rectangles (page pixels inside
    // `dest`) is drawn as a window of the pixels and nothing else of it is; the rest lies under
    // a picture drawn later that covers it whole.
    std::vector<RECTL> shown;
    POINTL cellOrigin{};
    // Text: its font, one em's transform to device pixels (the em's x axis, then its y axis,
    // y down), and its glyphs; without `placed` the engine lays the characters out from the
    // first glyph's position.
    std::shared_ptr<const DlFont> font;
    double em[4] = {};
    std::vector<DlGlyph> glyphs;
    bool placed = true;
};

struct DlPage {
    std::vector<DlRegion> clips;
    std::vector<DlItem> items;
    SIZEL size{};          // the document's page in device pixels; 0 where it sets none
    bool turned = false;   // drawn turned by a quarter to fit the paper
    double scale = 1;      // drawn shrunk by this to fit the printable area
    bool repaired = false; // the document was damaged, and this is what could be read of it
    // What of the page the front-end could not draw and left out, each kind once ("glyphs
    // whose outlines cannot be read").
    std::vector<std::string> leftOut;
    void LeaveOut(const char* what) {
        if (std::find(leftOut.begin(), leftOut.end(), what) == leftOut.end())
            leftOut.emplace_back(what);
    }
    // Empties the page for the next one of a document, keeping its lists' storage: a fresh
    // list of a page's items costs a page fault for every 4 KB it grows into.
    void Clear() {
        clips.clear();
        items.clear();
        size = {};
        turned = false;
        scale = 1;
        repaired = false;
        leftOut.clear();
    }
};

struct DlStats {
    size_t drawn = 0;     // by the driver's own calls
    size_t fallbacks = 0; // drawn by the engine's fall-backs
    size_t lost = 0;      // refused every way
};

// The pixels a path covers (filled, or stroked when `stroke` is given), within `bounds`, as a
// region.
DlRegion DlRasterRegion(const DlPath& path, bool evenOdd, const DlStroke* stroke,
                        const RECTL& bounds);
// The pixels of both regions.
DlRegion DlIntersect(const DlRegion& a, const DlRegion& b);
// The parts of rectangle `r` outside every rectangle of `holes`, as rectangles that do not
// overlap, top to bottom: bands of equal spans merged.
std::vector<RECTL> DlSubtract(const RECTL& r, const std::vector<RECTL>& holes);
// A region from a run of covered pixels per row (rows from `top`), bands of equal rows
// merged.
DlRegion DlRegionFromRows(LONG top, const std::vector<std::vector<std::pair<LONG, LONG>>>& rows);

// The engine's font objects of a document's text, each made at its first use and kept for
// the later pages and bands, as the print system keeps a font's realisation: its glyphs are
// read from the font once, not once a page. A font a page no longer uses goes when many are
// held.
class DlFonts {
  public:
    DlFonts() = default;
    DlFonts(const DlFonts&) = delete;
    DlFonts& operator=(const DlFonts&) = delete;
    ~DlFonts();
    // The font object of a text item's font at its size and direction; null when the font
    // cannot be read.
    FONTOBJ* Get(const DlItem& item);
    // Whether the item's glyphs may go as characters: each has one, and each character of the
    // font object stands for one glyph (a ligature's glyph or a second glyph of a character
    // goes by its index). Characters so sent are remembered.
    bool TakeCodes(FONTOBJ* font, const DlItem& item);
    // A new page starts: fonts kept from before may go.
    void NextPage() { page_ += 1; }

  private:
    struct Entry {
        std::shared_ptr<const DlFont> font; // kept while its font object lives
        FONTOBJ* object = nullptr;
        std::map<uint32_t, uint32_t> glyphOf; // character -> glyph index sent for it
        uint64_t page = 0;                    // the last page that used it
    };
    using Key = std::tuple<const DlFont*, double, double, double, double>;
    std::map<Key, Entry> fonts_;
    std::map<FONTOBJ*, Entry*> byObject_;
    uint64_t page_ = 0;
};

// Draws the page's items through the device's driver (its page already started), its text in
// `fonts` (null: font objects of this page only).
void DlReplayPage(qorv::EngineDevice* device, const DlPage& page, DlStats* stats,
                  DlFonts* fonts = nullptr);
// Prints one page (null: an empty one) as the print system does: the page started (then
// `started` called), its items drawn through the driver, or on a banding device into every
// band of the band loop, and the page sent. A document's pages share `fonts`.
bool DlPrintPage(qorv::EngineDevice* device, const DlPage* page, DlStats* stats, std::string* error,
                 const std::function<void()>& started = {}, DlFonts* fonts = nullptr);
