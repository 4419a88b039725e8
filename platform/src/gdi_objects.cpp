// GDI objects of the stand-in: bitmaps (loaded from a module's bitmap resources) and
// palettes, kept in a table of live handles so a stale or foreign handle is refused.
#include "fonts_internal.h"
#include "gdi_internal.h"
#include "raster.h"

#include "win/windows.h"
#include "window_internal.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// One type serves both kinds; kind tells which fields hold data, so it is tested before they are
// used. The object's address is its handle.
struct GdiObject {
    enum class Kind { Bitmap, Palette };
    explicit GdiObject(Kind k) : kind(k) {}
    Kind kind;
    // Bitmap: the packed DIB (header, colour table, bits).
    LONG width = 0;
    // Row count without sign; the header inside dib keeps the sign that gives the row order.
    LONG height = 0;
    WORD bitsPerPixel = 0;
    std::vector<BYTE> dib;
    RasterImage image; // its pixels once decoded
    // Set after the first attempt, so that a DIB is decoded once and later changes to image are
    // not overwritten.
    bool decoded = false;
    // Palette.
    std::vector<PALETTEENTRY> entries;
};

// The lock guards the map and lookups of the objects' contents. The table owns an object from
// Register until DeleteObject.
struct GdiTable {
    std::mutex lock;
    std::unordered_map<void*, GdiObject*> live;
};
GdiTable& Table() {
    static GdiTable* table = new GdiTable; // lives for the process
    return *table;
}

void* Register(GdiObject* object) {
    GdiTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    t.live[object] = object;
    return object;
}

} // namespace

// Size of a packed DIB's colour table and bits, or 0 when the header is not one we read.
size_t GdiDibBytes(const BITMAPINFOHEADER& h) {
    // A larger header is accepted, and its biSize then sets where the colour table begins. The
    // height bounds also keep the negation below in range.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biPlanes != 1 || h.biCompression != BI_RGB || h.biWidth > 0x8000 || h.biHeight > 0x8000 ||
        h.biHeight < -0x8000)
        return 0;
    WORD bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return 0;
    // biClrUsed 0 stands for the full table: 256 entries at 8 bits, 2 at 1 bit, none above 8 bits.
    size_t colours = h.biClrUsed ? h.biClrUsed : (bits <= 8 ? (1u << bits) : 0);
    if (colours > 256)
        return 0;
    // Each row is padded to 4 bytes: 3 pixels at 24 bits are 72 bits, so 3 words or 12 bytes.
    size_t stride = ((static_cast<size_t>(h.biWidth) * bits + 31) / 32) * 4;
    size_t rows = static_cast<size_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    return h.biSize + colours * sizeof(RGBQUAD) + stride * rows;
}

// Copies the DIB, so the caller keeps its buffer. size must cover at least the header, which is
// read without a check.
HBITMAP GdiNewDibBitmap(const BYTE* packed, size_t size) {
    BITMAPINFOHEADER header;
    std::memcpy(&header, packed, sizeof header);
    auto* object = new GdiObject(GdiObject::Kind::Bitmap);
    object->width = header.biWidth;
    object->height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    object->bitsPerPixel = header.biBitCount;
    object->dib.assign(packed, packed + size);
    auto bitmap = static_cast<HBITMAP>(Register(object));
    // The new surface with its pixels, for whoever replays the paint log.
    qorv::ui::PaintOp op;
    op.kind = qorv::ui::PaintOp::Surface;
    op.rect = RECT{0, 0, object->width, object->height};
    op.color = header.biBitCount;
    op.surface = bitmap;
    // The log gets its own copy of the bytes, so the recorded pixels do not depend on how long the
    // bitmap object lives.
    op.dib = std::make_shared<const std::vector<BYTE>>(object->dib);
    PaintRecordOp(nullptr, std::move(op));
    return bitmap;
}

bool GdiIsBitmap(HGDIOBJ handle) {
    GdiTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    // The handle is only compared with the map's keys and not followed, so a stale one is not
    // dereferenced.
    auto found = t.live.find(handle);
    return found != t.live.end() && found->second->kind == GdiObject::Kind::Bitmap;
}

bool GdiBitmapSize(HGDIOBJ handle, LONG* width, LONG* height, WORD* bits) {
    // Compatible bitmaps are answered by the paint code, which is asked before this table is
    // locked; they report 32 bits a pixel.
    if (PaintCompatibleBitmapSize(handle, width, height)) {
        *bits = 32;
        return true;
    }
    GdiTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    auto found = t.live.find(handle);
    if (found == t.live.end() || found->second->kind != GdiObject::Kind::Bitmap)
        return false;
    *width = found->second->width;
    *height = found->second->height;
    *bits = found->second->bitsPerPixel;
    return true;
}

bool GdiPaletteEntries(HGDIOBJ palette, std::vector<PALETTEENTRY>* entries) {
    GdiTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    auto found = t.live.find(palette);
    if (found == t.live.end() || found->second->kind != GdiObject::Kind::Palette)
        return false;
    *entries = found->second->entries;
    return true;
}

bool GdiSetPaletteEntries(HGDIOBJ palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    GdiTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    auto found = t.live.find(palette);
    if (found == t.live.end() || found->second->kind != GdiObject::Kind::Palette || !entries)
        return false;
    std::vector<PALETTEENTRY>& own = found->second->entries;
    // Subtracting avoids the wrap that start + count could have. With 16 entries and start 10, a
    // count of 6 passes and 7 is refused, with nothing written.
    if (start >= own.size() || count > own.size() - start)
        return false;
    std::copy(entries, entries + count, own.begin() + start);
    return true;
}

namespace {

HBITMAP BitmapFromResource(HINSTANCE module, HRSRC resource) {
    if (!resource)
        return nullptr;
    HGLOBAL loaded = LoadResource(module, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    DWORD size = SizeofResource(module, resource);
    if (!data)
        return nullptr;
    BITMAPINFOHEADER header;
    if (size < sizeof header) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    std::memcpy(&header, data, sizeof header);
    size_t need = GdiDibBytes(header);
    // The resource may be longer than the DIB needs, but not shorter; only the needed bytes are
    // passed on.
    if (need == 0 || need > size) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return GdiNewDibBitmap(static_cast<const BYTE*>(data), need);
}

} // namespace

// Turns a packed DIB into top-down pixels of the form 0xRRGGBB. Input that is null, too short or
// refused by GdiDibBytes gives a default-constructed image.
RasterImage RasterDecodeDib(const BYTE* packed, size_t size) {
    BITMAPINFOHEADER h{};
    if (!packed || size < sizeof h)
        return RasterImage();
    std::memcpy(&h, packed, sizeof h);
    const size_t need = GdiDibBytes(h);
    if (need == 0 || need > size)
        return RasterImage();
    const int width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    RasterImage image(width, height, 0);
    const WORD bits = h.biBitCount;
    // Must follow the same rule as GdiDibBytes, since the start of the pixel rows is worked out
    // from this count.
    const size_t colours = h.biClrUsed ? h.biClrUsed : (bits <= 8 ? (1u << bits) : 0);
    const BYTE* table = packed + h.biSize;
    const BYTE* rows = table + colours * sizeof(RGBQUAD);
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    for (int y = 0; y < height; ++y) {
        // Rows are stored from the bottom unless the height is negative.
        const BYTE* row = rows + stride * static_cast<size_t>(h.biHeight > 0 ? height - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            uint32_t rgb = 0;
            if (bits <= 8) {
                const size_t bit = static_cast<size_t>(x) * bits;
                // The leftmost pixel sits in the highest bits. At 4 bits and x = 3, bit is 12, so
                // byte 1 is shifted by 8 - 4 - 4 = 0 and the mask 15 leaves its low half.
                const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index beyond the colour table leaves the pixel black.
                if (index < colours) {
                    const BYTE* q = table + index * sizeof(RGBQUAD);
                    rgb = uint32_t{q[2]} << 16 | uint32_t{q[1]} << 8 | q[0];
                }
            } else if (bits == 16) {
                const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
                // Five bits a channel are scaled so that 31 becomes 255 and 16 becomes 131; the
                // top bit of v is ignored.
                auto c = [&](int shift) { return ((v >> shift) & 0x1F) * 255 / 31; };
                rgb = c(10) << 16 | c(5) << 8 | c(0);
            } else {
                const BYTE* p = row + static_cast<size_t>(x) * (bits / 8);
                rgb = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
            }
            image.pixels[static_cast<size_t>(y) * width + x] = rgb;
        }
    }
    return image;
}

// The pointer refers into the object and lasts until DeleteObject frees it. The lock covers the
// lookup and the decoding, not the caller's later use.
RasterImage* PlatBitmapImage(HGDIOBJ bitmap) {
    GdiTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    auto found = t.live.find(bitmap);
    if (found == t.live.end() || found->second->kind != GdiObject::Kind::Bitmap)
        return nullptr;
    GdiObject& object = *found->second;
    if (!object.decoded) {
        object.image = RasterDecodeDib(object.dib.data(), object.dib.size());
        object.decoded = true;
    }
    return &object.image;
}

extern "C" {

HBITMAP WINAPI LoadBitmapW(HINSTANCE module, LPCWSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return BitmapFromResource(module, FindResourceW(module, name, RT_BITMAP));
}

HBITMAP WINAPI LoadBitmapA(HINSTANCE module, LPCSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // RT_BITMAP is an integer id in pointer form, not text, so casting it to the narrow type needs
    // no conversion.
    return BitmapFromResource(module,
                              FindResourceA(module, name, reinterpret_cast<LPCSTR>(RT_BITMAP)));
}

HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* object = new GdiObject(GdiObject::Kind::Palette);
    // palPalEntry is the start of a trailing array, so the caller must supply palNumEntries
    // entries.
    object->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return static_cast<HPALETTE>(Register(object));
}

int WINAPI GetObjectW(HGDIOBJ handle, int size, LPVOID out) {
    // Fonts and compatible bitmaps are tried before this table is locked. For bitmaps and palettes
    // a null out asks for the size needed, and a buffer that is too small gets 0.
    if (int written = 0; PlatFontGetObject(handle, size, out, &written))
        return written;
    if (LONG w = 0, h = 0; PaintCompatibleBitmapSize(handle, &w, &h)) {
        if (!out)
            return sizeof(BITMAP);
        if (size < static_cast<int>(sizeof(BITMAP)))
            return 0;
        const BITMAP info{0, w, h, w * 4, 1, 32, nullptr};
        std::memcpy(out, &info, sizeof info);
        return sizeof(BITMAP);
    }
    GdiTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    auto found = t.live.find(handle);
    if (found == t.live.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const GdiObject& object = *found->second;
    if (object.kind == GdiObject::Kind::Palette) {
        if (!out)
            return sizeof(WORD);
        if (size < static_cast<int>(sizeof(WORD)))
            return 0;
        WORD count = static_cast<WORD>(object.entries.size());
        std::memcpy(out, &count, sizeof count);
        return sizeof(WORD);
    }
    if (!out)
        return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP)))
        return 0;
    // This row size is rounded to 2 bytes, unlike the 4 of the stored rows: 10 pixels at 1 bit
    // give 2 here and 4 in dib. The bits pointer stays null, so callers get no access to the
    // pixels.
    BITMAP info{
        0, object.width,        object.height, ((object.width * object.bitsPerPixel + 15) / 16) * 2,
        1, object.bitsPerPixel, nullptr};
    std::memcpy(out, &info, sizeof info);
    return sizeof(BITMAP);
}

int WINAPI GetObjectA(HGDIOBJ handle, int size, LPVOID out) {
    return GetObjectW(handle, size, out);
}

BOOL WINAPI DeleteObject(HGDIOBJ handle) {
    if (PlatFontDelete(handle) || PaintDeleteObject(handle))
        return TRUE;
    GdiObject* object = nullptr;
    {
        GdiTable& t = Table();
        std::lock_guard<std::mutex> hold(t.lock);
        auto found = t.live.find(handle);
        if (found == t.live.end())
            return FALSE;
        object = found->second;
        // Erasing under the lock means that of two calls racing on one handle, only one finds the
        // object and goes on to free it.
        t.live.erase(found);
    }
    delete object;
    return TRUE;
}
}
