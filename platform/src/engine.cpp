// The graphics engine of the stand-in: surfaces, palettes, the engine services a printer
// driver calls, ExtEscape, and the host-side engine of qorv/engine.h that drives a driver.
#include "engine_internal.h"
#include "plat_util.h"
#include "spool_store.h"

#include "qorv/engine.h"
#include "qorv/machine.h"
#include "win/winddi.h"
#include "win/winmod.h"
#include "win/winspool.h"
#include "win/wintext.h"
#include "win/wintime.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

using DrvEnableDriverFn = BOOL (*)(ULONG, ULONG, DRVENABLEDATA*);

// Owns each surface under its handle value, so erasing an entry destroys the SURFOBJ that drivers
// hold pointers to. The Surface sits behind a unique_ptr, so its address stays put while other
// entries come and go. engineMutex guards this map and the three after it.
std::map<uintptr_t, std::unique_ptr<Surface>> surfaces;
std::map<uintptr_t, std::unique_ptr<Palette>> palettes;
// Borrowed pointers, unlike the two maps above: EngineClose takes a device out before deleting it,
// and during EngineReset an entry leads for a while to a device on the stack.
std::map<uintptr_t, qorv::EngineDevice*> devices; // by HDEV
std::map<uintptr_t, qorv::EngineDevice*> dcs;     // by HDC
// One counter serves surfaces, palettes, devices and device contexts, so a handle of one kind is
// not found in the map of another. The first handle given out is 0x5004.
uintptr_t nextHandle = 0x5000;
// Bytes of bits above which an engine-allocated bitmap is refused; 0 none.
std::atomic<uint64_t> bitmapMemoryLimit{0};

// Call with engineMutex held: the counter has no guard of its own.
uintptr_t newHandle() {
    nextHandle += 4;
    return nextHandle;
}

} // namespace

// Not recursive, so it must not be held while a driver function runs: the driver calls back into
// the Eng services, which take it themselves.
std::mutex engineMutex;

// Takes no lock: the caller holds engineMutex, and must keep it for as long as another thread
// could delete the surface. Null for an unknown handle.
Surface* surfaceOf(HSURF h) {
    auto it = surfaces.find(reinterpret_cast<uintptr_t>(h));
    return it == surfaces.end() ? nullptr : it->second.get();
}

// Accepts a SURFOBJ only when it is the very object inside the registered Surface. A copy carries
// the same hsurf but lies at another address, so it gives null. The pointer itself is read first
// and must lead to a readable SURFOBJ.
Surface* surfaceOf(SURFOBJ* so) {
    if (!so)
        return nullptr;
    Surface* s = surfaceOf(so->hsurf);
    return s && &s->obj == so ? s : nullptr;
}

qorv::EngineDevice* deviceOf(HDEV hdev) {
    auto it = devices.find(reinterpret_cast<uintptr_t>(hdev));
    return it == devices.end() ? nullptr : it->second;
}

// Bits per pixel, or 0 for a format that has no fixed depth here; the surface creators take 0 as a
// refusal.
ULONG bitsOfFormat(ULONG format) {
    switch (format) {
    case BMF_1BPP:
        return 1;
    case BMF_4BPP:
        return 4;
    case BMF_8BPP:
        return 8;
    case BMF_16BPP:
        return 16;
    case BMF_24BPP:
        return 24;
    case BMF_32BPP:
        return 32;
    default:
        return 0;
    }
}

namespace {

// Answers false in every case so that a caller can write `return fail(...)`; `error` may be null
// when nobody wants the text.
bool fail(std::string* error, const std::string& message) {
    if (error)
        *error = message;
    return false;
}

} // namespace

extern "C" {

// `width` is the length of a row in bytes, not pixels; zero or less asks for the shortest row
// rounded up to 4 bytes. With `bits` the caller's memory is used and stays the caller's; without,
// the surface allocates its own. Nothing is registered until every check has passed.
HBITMAP WINAPI EngCreateBitmap(SIZEL size, LONG width, ULONG format, FLONG flags, PVOID bits) {
    ULONG bpp = bitsOfFormat(format);
    if (bpp == 0 || size.cx <= 0 || size.cy <= 0 || size.cx > 0x10000 || size.cy > 0x10000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Computed in 64 bits so that the products cannot wrap. Ten pixels of 1 bit need (10 + 7) / 8
    // = 2 bytes, which become a row of 4; five pixels of 24 bits need 15, which become 16.
    uint64_t minRow = (uint64_t{static_cast<ULONG>(size.cx)} * bpp + 7) / 8;
    uint64_t row = width > 0 ? static_cast<uint64_t>(width) : (minRow + 3) & ~uint64_t{3};
    // A given row shorter than the pixels need would let rows overlap. The ceiling of 0x40000000
    // bytes keeps the total within cjBits and the row within the signed lDelta.
    if (row < minRow || row * static_cast<uint64_t>(size.cy) > 0x40000000u) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    uint64_t limit = bitmapMemoryLimit.load();
    // The limit counts only for memory allocated here, bitmap by bitmap, and fails with the same
    // error as a real shortage does below.
    if (!bits && limit && row * static_cast<uint64_t>(size.cy) > limit) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto s = std::make_unique<Surface>();
    s->obj.sizlBitmap = size;
    s->obj.cjBits = static_cast<ULONG>(row * static_cast<uint64_t>(size.cy));
    if (bits) {
        s->obj.pvBits = bits;
    } else {
        // GPTR asks for zeroed memory, so a new bitmap starts with every bit clear. Memory handed
        // in by the caller is left as it is.
        s->bits.reset(static_cast<uint8_t*>(GlobalAlloc(GPTR, s->obj.cjBits)));
        if (!s->bits) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        s->obj.pvBits = s->bits.get();
    }
    bool topDown = (flags & BMF_TOPDOWN) != 0;
    auto* base = static_cast<uint8_t*>(s->obj.pvBits);
    // pvScan0 is the top row of the picture in both layouts, so pvScan0 + y * lDelta finds row y
    // either way. Bottom-up with 3 rows of 4 bytes: pvScan0 is base + 8 and lDelta is -4, so row 2
    // lies at base.
    s->obj.pvScan0 = topDown ? base : base + row * static_cast<uint64_t>(size.cy - 1);
    s->obj.lDelta = topDown ? static_cast<LONG>(row) : -static_cast<LONG>(row);
    s->obj.iBitmapFormat = format;
    s->obj.iType = STYPE_BITMAP;
    s->obj.fjBitmap = topDown ? BMF_TOPDOWN : 0;
    // Locked only from here: until it is in the map, no other thread can reach the new surface.
    std::lock_guard<std::mutex> lock(engineMutex);
    uintptr_t h = newHandle();
    s->obj.hsurf = reinterpret_cast<HSURF>(h);
    s->obj.iUniq = static_cast<ULONG>(h);
    surfaces[h] = std::move(s);
    return reinterpret_cast<HBITMAP>(h);
}

// Registers a surface without pixel memory: the driver keeps its own state behind `driverSurface`.
// The type STYPE_DEVICE makes EngEraseSurface and EngMarkBandingSurface refuse it.
HSURF WINAPI EngCreateDeviceSurface(DHSURF driverSurface, SIZEL size, ULONG format) {
    if (bitsOfFormat(format) == 0 || size.cx <= 0 || size.cy <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto s = std::make_unique<Surface>();
    s->obj.dhsurf = driverSurface;
    s->obj.sizlBitmap = size;
    s->obj.iBitmapFormat = format;
    s->obj.iType = STYPE_DEVICE;
    std::lock_guard<std::mutex> lock(engineMutex);
    uintptr_t h = newHandle();
    s->obj.hsurf = reinterpret_cast<HSURF>(h);
    s->obj.iUniq = static_cast<ULONG>(h);
    surfaces[h] = std::move(s);
    return reinterpret_cast<HSURF>(h);
}

// The device must already be in `devices` with its pdev set, since dhpdev is copied from there.
// That is why enableDevice maps the device before it calls DrvEnableSurface.
BOOL WINAPI EngAssociateSurface(HSURF surface, HDEV device, FLONG hooks) {
    std::lock_guard<std::mutex> lock(engineMutex);
    Surface* s = surfaceOf(surface);
    auto d = devices.find(reinterpret_cast<uintptr_t>(device));
    if (!s || d == devices.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s->obj.hdev = device;
    s->obj.dhpdev = d->second->pdev;
    s->hooks = hooks;
    s->associated = true;
    return TRUE;
}

// The mark decides how a page travels: EngineSendPage runs the band loop for a marked surface and
// calls DrvSendPage for the others. Only a bitmap can be marked.
BOOL WINAPI EngMarkBandingSurface(HSURF surface) {
    std::lock_guard<std::mutex> lock(engineMutex);
    Surface* s = surfaceOf(surface);
    if (!s || s->obj.iType != STYPE_BITMAP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s->banding = true;
    return TRUE;
}

// Hands out the registered object itself and keeps no count of locks. The pointer is good until
// EngDeleteSurface, whether or not it has been unlocked.
SURFOBJ* WINAPI EngLockSurface(HSURF surface) {
    std::lock_guard<std::mutex> lock(engineMutex);
    Surface* s = surfaceOf(surface);
    if (!s) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return &s->obj;
}

// Nothing to undo, as EngLockSurface counts nothing.
void WINAPI EngUnlockSurface(SURFOBJ*) {}

// Fills a rectangle with `color` taken as the raw pixel value, without looking it up in a palette.
// A rectangle that is empty after clipping writes nothing and still succeeds; a null one is
// refused.
BOOL WINAPI EngEraseSurface(SURFOBJ* surface, RECTL* rect, ULONG color) {
    std::lock_guard<std::mutex> lock(engineMutex);
    Surface* s = surfaceOf(surface);
    if (!s || s->obj.iType != STYPE_BITMAP || !rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ULONG bpp = bitsOfFormat(s->obj.iBitmapFormat);
    // Clipped to the bitmap, as the loops below check no bounds: on a bitmap 640 wide, a rectangle
    // from -5 to 700 becomes 0 to 640. Right and bottom are exclusive.
    LONG left = std::max<LONG>(rect->left, 0), top = std::max<LONG>(rect->top, 0);
    LONG right = std::min(rect->right, s->obj.sizlBitmap.cx);
    LONG bottom = std::min(rect->bottom, s->obj.sizlBitmap.cy);
    auto* scan0 = static_cast<uint8_t*>(s->obj.pvScan0);
    // Whole bytes of one value (white or black on any depth, any grey of 8 bits a channel)
    // are set a row at a time.
    const uint8_t low = static_cast<uint8_t>(color);
    // At 24 bits 0x808080 passes and 0x808081 does not; at 32 bits the top byte must match too, so
    // 0x00FFFFFF takes the slow way. Below 8 bits only the bits of one pixel count, and they must
    // be all clear or all set.
    const bool sameBytes =
        bpp >= 8
            ? (bpp == 8 || ((color >> 8 & 0xFF) == low && (color >> 16 & 0xFF) == low &&
                            (bpp < 32 || (color >> 24 & 0xFF) == low)))
            : (color & ((1u << bpp) - 1)) == 0 || (color & ((1u << bpp) - 1)) == (1u << bpp) - 1;
    // Depths of 4 and 16 stay out: the edge loops set one bit a step, which is a whole pixel only
    // at 1 bit. At 8, 24 and 32 bits both ends fall on byte boundaries and those loops do not run.
    // Without left < right, `to - bit` would wrap and memset would run far past the row.
    if (sameBytes && (bpp == 1 || bpp == 8 || bpp == 24 || bpp == 32) && left < right) {
        const uint8_t fill = bpp >= 8 ? low : ((color & 1) ? 0xFF : 0x00);
        // Positions in bits from the start of the row. At 1 bit from pixel 3 to 21: bits 3 to 7 go
        // singly, (21 - 8) / 8 = 1 whole byte is set by memset, then bits 16 to 20 go singly.
        const uint64_t from = uint64_t(left) * bpp, to = uint64_t(right) * bpp;
        for (LONG y = top; y < bottom; ++y) {
            uint8_t* row = scan0 + static_cast<ptrdiff_t>(y) * s->obj.lDelta;
            uint64_t bit = from;
            for (; bit < to && bit % 8; bit += bpp) // the leading part of a byte
                row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~(0x80 >> (bit % 8))) |
                                                    (fill & (0x80 >> (bit % 8))));
            uint64_t whole = (to - bit) / 8;
            std::memset(row + bit / 8, fill, whole);
            for (bit += whole * 8; bit < to; bit += bpp) // the trailing part
                row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~(0x80 >> (bit % 8))) |
                                                    (fill & (0x80 >> (bit % 8))));
        }
        return TRUE;
    }
    for (LONG y = top; y < bottom; ++y) {
        uint8_t* row = scan0 + static_cast<ptrdiff_t>(y) * s->obj.lDelta;
        for (LONG x = left; x < right; ++x) {
            if (bpp >= 8) {
                // Lowest byte first: at 24 bits the color 0x112233 is stored as 33 22 11.
                for (ULONG b = 0; b < bpp / 8; ++b)
                    row[x * (bpp / 8) + b] = static_cast<uint8_t>(color >> (8 * b));
            } else {
                ULONG bit = static_cast<ULONG>(x) * bpp;
                // The leftmost pixel of a byte has the highest bits. At 4 bits, pixel 2 starts at
                // bit 8 and gets mask 0xF0 of byte 1; pixel 3 starts at bit 12 and gets 0x0F. The
                // neighbour in the same byte keeps its value.
                uint8_t mask = static_cast<uint8_t>(((1u << bpp) - 1) << (8 - bpp - bit % 8));
                uint8_t value = static_cast<uint8_t>((color << (8 - bpp - bit % 8)) & mask);
                row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~mask) | value);
            }
        }
    }
    return TRUE;
}

// Destroys the Surface, after which SURFOBJ pointers from EngLockSurface lead nowhere. Bits that
// the caller brought to EngCreateBitmap are not freed. A second deletion of the same handle fails.
BOOL WINAPI EngDeleteSurface(HSURF surface) {
    std::lock_guard<std::mutex> lock(engineMutex);
    if (surfaces.erase(reinterpret_cast<uintptr_t>(surface)) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

// The colors are copied, so the caller's array may go afterwards. An indexed palette needs 1 to
// 256 of them; in the other modes count and colors are not looked at.
HPALETTE WINAPI EngCreatePalette(ULONG mode, ULONG count, ULONG* colors, FLONG, FLONG, FLONG) {
    if ((mode != PAL_INDEXED && mode != PAL_BITFIELDS && mode != PAL_RGB && mode != PAL_BGR) ||
        (mode == PAL_INDEXED && (count == 0 || count > 256 || !colors))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_unique<Palette>();
    p->mode = mode;
    if (mode == PAL_INDEXED)
        p->colors.assign(colors, colors + count);
    std::lock_guard<std::mutex> lock(engineMutex);
    uintptr_t h = newHandle();
    palettes[h] = std::move(p);
    return reinterpret_cast<HPALETTE>(h);
}

BOOL WINAPI EngDeletePalette(HPALETTE palette) {
    std::lock_guard<std::mutex> lock(engineMutex);
    if (palettes.erase(reinterpret_cast<uintptr_t>(palette)) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

// Filled by position, so the order here must follow ENG_TIME_FIELDS. It is not that of SYSTEMTIME,
// which has the day of the week before the day, so the one cannot simply be copied over the other.
void WINAPI EngQueryLocalTime(ENG_TIME_FIELDS* time) {
    SYSTEMTIME st;
    GetLocalTime(&st);
    *time = {st.wYear,   st.wMonth,  st.wDay,          st.wHour,
             st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek};
}

// Only 1252 has a separate OEM page here, 437; any other page is answered for both, as 932 and
// 932. Either pointer may be null.
void WINAPI EngGetCurrentCodePage(USHORT* oemCodePage, USHORT* ansiCodePage) {
    UINT acp = GetACP();
    if (ansiCodePage)
        *ansiCodePage = static_cast<USHORT>(acp);
    if (oemCodePage)
        *oemCodePage = static_cast<USHORT>(acp == 1252 ? 437 : acp);
}

// Both sizes are in bytes: an odd last byte of `unicode` is ignored. The length is passed
// explicitly, so no terminator is added. *bytesWritten is set to 0 first, so each early return
// reports nothing written.
void WINAPI EngUnicodeToMultiByteN(LPSTR multiByte, ULONG maxBytes, ULONG* bytesWritten,
                                   PWSTR unicode, ULONG unicodeBytes) {
    if (bytesWritten)
        *bytesWritten = 0;
    if (!multiByte || !unicode || unicodeBytes / 2 == 0 || maxBytes == 0)
        return;
    int n = WideCharToMultiByte(CP_ACP, 0, unicode, static_cast<int>(unicodeBytes / 2), multiByte,
                                static_cast<int>(maxBytes), nullptr, nullptr);
    if (n <= 0) {
        // Too small a buffer: as much as fits, never a broken double-byte pair.
        std::string all(unicodeBytes, '\0');
        // Converted again into a buffer with two bytes for each UTF-16 unit, room enough for a
        // single-byte or double-byte code page, and then cut by hand.
        n = WideCharToMultiByte(CP_ACP, 0, unicode, static_cast<int>(unicodeBytes / 2), all.data(),
                                static_cast<int>(all.size()), nullptr, nullptr);
        if (n <= 0)
            return;
        ULONG keep = 0;
        UINT acp = GetACP();
        // Goes from character to character, since a trail byte alone cannot be told from a single
        // byte. With room for 3 bytes and two double-byte characters, keep reaches 2, the next
        // pair would need 4, and 2 bytes are copied.
        while (keep < static_cast<ULONG>(n) && keep < maxBytes) {
            ULONG len = IsDBCSLeadByteEx(acp, static_cast<BYTE>(all[keep])) ? 2 : 1;
            if (keep + len > maxBytes)
                break;
            keep += len;
        }
        std::memcpy(multiByte, all.data(), keep);
        n = static_cast<int>(keep);
    }
    if (bytesWritten)
        *bytesWritten = static_cast<ULONG>(n);
}

// Passes an escape to the driver's DrvEscape with the surface of the device context. An unknown
// context, one without a surface, or a negative size gives 0 with ERROR_INVALID_HANDLE.
int WINAPI ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize,
                     LPSTR output) {
    qorv::EngineDevice* d = nullptr;
    SURFOBJ* so = nullptr;
    {
        std::lock_guard<std::mutex> lock(engineMutex);
        auto it = dcs.find(reinterpret_cast<uintptr_t>(dc));
        if (it != dcs.end()) {
            d = it->second;
            Surface* s = surfaceOf(d->surface);
            so = s ? &s->obj : nullptr;
        }
    }
    if (!d || !so || inputSize < 0 || outputSize < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // The lock has been released by now, so the driver may call the Eng services from its escape.
    // A driver without DrvEscape gives 0 and leaves the last error alone.
    auto fn = d->functions.find(INDEX_DrvEscape);
    if (fn == d->functions.end())
        return 0;
    using Fn = ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
    ULONG r = reinterpret_cast<Fn>(reinterpret_cast<void*>(fn->second))(
        so, static_cast<ULONG>(escape), static_cast<ULONG>(inputSize), const_cast<char*>(input),
        static_cast<ULONG>(outputSize), output);
    return static_cast<int>(r);
}
}

namespace qorv {

namespace {

// Looks up a driver entry point, null when the driver gave none. The compiler cannot check `Fn`
// against the real function, so each caller must name its exact type.
template <class Fn> Fn function(EngineDevice* d, ULONG index) {
    auto it = d->functions.find(index);
    return it == d->functions.end() ? nullptr
                                    : reinterpret_cast<Fn>(reinterpret_cast<void*>(it->second));
}

// The pointer outlives the lock and is good until the driver deletes the surface. A device whose
// surface is null gives null, as no handle is 0.
SURFOBJ* surfaceObject(EngineDevice* d) {
    std::lock_guard<std::mutex> lock(engineMutex);
    Surface* s = surfaceOf(d->surface);
    return s ? &s->obj : nullptr;
}

bool isBanding(EngineDevice* d) {
    std::lock_guard<std::mutex> lock(engineMutex);
    Surface* s = surfaceOf(d->surface);
    return s && s->banding;
}

// Asks for the size first, then for the data. The devmode lies inside `info`, which ends with this
// call, so its bytes are copied out. Empty when the printer cannot be read or has no devmode.
std::vector<uint8_t> printerDevmode(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<uint8_t> info(needed);
    if (needed == 0 || !GetPrinterW(printer, 2, info.data(), needed, &needed))
        return {};
    const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    if (!p2->pDevMode)
        return {};
    const auto* dm = reinterpret_cast<const uint8_t*>(p2->pDevMode);
    // The driver's private data follows the public part and must go along: dmSize 220 with
    // dmDriverExtra 100 makes 320 bytes.
    size_t size = size_t{p2->pDevMode->dmSize} + p2->pDevMode->dmDriverExtra;
    return std::vector<uint8_t>(dm, dm + size);
}

// Disables the device's surface and the device.
void disableDevice(EngineDevice* d) {
    // A null pdev means there is nothing left to disable. EngineClose relies on this after a
    // failed enableDevice, which has already cleaned up.
    if (!d->pdev)
        return;
    // The surface goes before the device it was made on, and pdev is cleared last because both
    // driver calls need it.
    if (d->surface)
        if (auto disable = function<void (*)(DHPDEV)>(d, INDEX_DrvDisableSurface))
            disable(d->pdev);
    if (auto disable = function<void (*)(DHPDEV)>(d, INDEX_DrvDisablePDEV))
        disable(d->pdev);
    d->pdev = nullptr;
    d->surface = nullptr;
}

// A document event sent to the printer's interface library, as the print system sends it around
// the device context's calls; DOCUMENTEVENT_UNSUPPORTED without a library.
int documentEvent(EngineDevice* d, HDC dc, INT event, ULONG inSize = 0, PVOID in = nullptr,
                  ULONG outSize = 0, PVOID out = nullptr) {
    // This answer is not DOCUMENTEVENT_FAILURE, so the callers that test for a refusal carry on
    // when there is no library.
    if (!d->documentEvent)
        return DOCUMENTEVENT_UNSUPPORTED;
    return d->documentEvent(d->printer, dc, event, inSize, in, outSize, out);
}

// Replaces whatever device the handle led to: enableDevice uses it to point at the new device,
// EngineReset to point back at the old one.
void mapDevice(EngineDevice* d) {
    std::lock_guard<std::mutex> lock(engineMutex);
    devices[reinterpret_cast<uintptr_t>(d->hdev)] = d;
}

// Enables the driver's device with `devmode` (empty: the printer's) and its surface, as the
// engine does for a device context.
bool enableDevice(EngineDevice* d, const std::vector<uint8_t>& devmode, std::string* error) {
    // A copy, because the driver receives a pointer it may write through; `name` below is copied
    // for the same reason. When the printer has no devmode either, the driver gets null.
    std::vector<uint8_t> dm = devmode.empty() ? printerDevmode(d->printer) : devmode;
    HSURF patterns[6] = {};
    // Called through exactly the entry point's own type.
    using EnablePdev = DHPDEV (*)(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*,
                                  HDEV, LPWSTR, HANDLE);
    auto enablePdev = function<EnablePdev>(d, INDEX_DrvEnablePDEV);
    std::u16string name = d->printerName;
    d->pdev = enablePdev ? enablePdev(dm.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(dm.data()),
                                      nullptr, 6, patterns, sizeof d->gdi,
                                      reinterpret_cast<ULONG*>(&d->gdi), sizeof d->dev, &d->dev,
                                      d->hdev, name.data(), d->printer)
                         : nullptr;
    if (!d->pdev)
        return fail(error, "the driver refused the device");
    if (auto complete = function<void (*)(DHPDEV, HDEV)>(d, INDEX_DrvCompletePDEV))
        complete(d->pdev, d->hdev);
    // The engine finds the device of a surface through its handle: a new device takes the
    // handle over while its surface is made.
    mapDevice(d);
    auto enableSurface = function<HSURF (*)(DHPDEV)>(d, INDEX_DrvEnableSurface);
    d->surface = enableSurface ? enableSurface(d->pdev) : nullptr;
    // The device was already made, so it is taken down again. With no surface set, disableDevice
    // calls DrvDisablePDEV alone.
    if (!d->surface) {
        disableDevice(d);
        return fail(error, "the driver made no surface");
    }
    return true;
}

} // namespace

// Opens the printer, asks its interface library, loads and enables the graphics driver, then makes
// the device and its surface. The caller owns the result and gives it back to EngineClose; on
// failure the answer is null and the reason goes to `error`.
EngineDevice* EngineOpen(const std::u16string& printer, const std::vector<uint8_t>& devmode,
                         std::string* error) {
    auto d = std::make_unique<EngineDevice>();
    d->printerName = printer;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!SpoolOpen(printer.c_str(), &d->printer, &defaults)) {
        fail(error, "cannot open the printer");
        return nullptr;
    }
    DWORD needed = 0;
    GetPrinterDriverW(d->printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<uint8_t> driverInfo(needed);
    if (needed == 0 ||
        !GetPrinterDriverW(d->printer, nullptr, 2, driverInfo.data(), needed, &needed)) {
        ClosePrinter(d->printer);
        fail(error, "the printer has no driver");
        return nullptr;
    }
    // `di` and the paths it names point into driverInfo, which therefore has to live until the
    // driver is loaded.
    const auto* di = reinterpret_cast<const DRIVER_INFO_2W*>(driverInfo.data());
    // The interface library hears of the device context first; a library that refuses it
    // stops the creation.
    if (di->pConfigFile && (d->ui = LoadLibraryW(di->pConfigFile)))
        d->documentEvent = reinterpret_cast<DrvDocumentEventFn>(
            reinterpret_cast<void*>(GetProcAddress(d->ui, "DrvDocumentEvent")));
    // The event takes pointers the library may write through, so it sees a copy of the devmode.
    // `chosen` receives a pointer, hence the size of a pointer as its size, and is handed back
    // with DOCUMENTEVENT_CREATEDCPOST.
    std::vector<uint8_t> asked = devmode;
    DEVMODEW* chosen = nullptr;
    DOCEVENT_CREATEDCPRE pre{di->pDriverPath, d->printerName.data(),
                             asked.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(asked.data()),
                             FALSE};
    if (documentEvent(d.get(), nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof chosen,
                      &chosen) == DOCUMENTEVENT_FAILURE) {
        EngineClose(d.release());
        fail(error, "the printer's interface library refused the device context");
        return nullptr;
    }
    d->driver = LoadLibraryW(di->pDriverPath);
    if (!d->driver) {
        // The module the loader refused is named, with its reason (a link out of the root).
        const DWORD cause = GetLastError();
        // The cause was saved above because closing the printer may change the last error.
        ClosePrinter(d->printer);
        fail(error, "the graphics driver " + PlatToUtf8(di->pDriverPath ? di->pDriverPath : u"") +
                        " cannot be loaded: " + MachineErrorText(cause));
        return nullptr;
    }
    auto enable = d->driver ? reinterpret_cast<DrvEnableDriverFn>(reinterpret_cast<void*>(
                                  GetProcAddress(d->driver, "DrvEnableDriver")))
                            : nullptr;
    DRVENABLEDATA ded{};
    if (!enable || !enable(0x00030100, sizeof ded, &ded)) {
        if (d->driver)
            FreeLibrary(d->driver);
        ClosePrinter(d->printer);
        fail(error, "the graphics driver cannot be loaded or enabled");
        return nullptr;
    }
    // The driver's table becomes a map by index, so a function it left out is simply not found.
    // The addresses lead into the driver's module and are good only while it stays loaded.
    for (ULONG i = 0; i < ded.c; ++i)
        d->functions[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i].pfn;
    {
        std::lock_guard<std::mutex> lock(engineMutex);
        // The handles must exist before the device is enabled: DrvEnablePDEV is given hdev, and
        // the driver passes it on to EngAssociateSurface.
        d->hdev = reinterpret_cast<HDEV>(newHandle());
        d->dc = reinterpret_cast<HDC>(newHandle());
        devices[reinterpret_cast<uintptr_t>(d->hdev)] = d.get();
        dcs[reinterpret_cast<uintptr_t>(d->dc)] = d.get();
    }
    // EngineClose deletes the device itself, so ownership is released to it. It also disables the
    // driver, which is enabled by now.
    if (!enableDevice(d.get(), devmode, error)) {
        EngineClose(d.release());
        return nullptr;
    }
    documentEvent(d.get(), d->dc, DOCUMENTEVENT_CREATEDCPOST, sizeof chosen, &chosen);
    return d.release();
}

// Changes the devmode of an open device by enabling a second one beside it and asking the driver
// to move its state over. Until the driver agrees, the old device stays whole, so a failed reset
// leaves `d` usable with its old settings.
bool EngineReset(EngineDevice* d, const std::vector<uint8_t>& devmode, std::string* error) {
    EngineDevice next;
    next.printer = d->printer;
    next.printerName = d->printerName;
    next.functions = d->functions;
    // Both share one HDEV, so while the new surface is made the handle leads to `next`. The
    // interface library is not copied: the events go out through `d`.
    next.hdev = d->hdev;
    std::string why;
    std::vector<uint8_t> asked = devmode;
    DEVMODEW* resetTo = asked.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(asked.data());
    documentEvent(d, d->dc, DOCUMENTEVENT_RESETDCPRE, sizeof resetTo, &resetTo);
    bool enabled = enableDevice(&next, devmode, &why);
    // Needed on success and failure alike: `next` lives on this stack, and the map must not point
    // to it after the return.
    mapDevice(d);
    if (!enabled)
        return fail(error, why);
    auto reset = function<BOOL (*)(DHPDEV, DHPDEV)>(d, INDEX_DrvResetPDEV);
    // Called while both devices and both surfaces exist, so the driver can read the old state
    // while writing the new. A driver without DrvResetPDEV counts as a refusal.
    if (!reset || !reset(d->pdev, next.pdev)) {
        disableDevice(&next);
        return fail(error, "the driver refused to carry the job over to the new device");
    }
    // The old device goes; the device context goes on with the new one.
    disableDevice(d);
    // Only after disableDevice, which sets pdev and surface of `d` to null. The HDC, the HDEV, the
    // printer and the function table stay the same for the caller.
    d->pdev = next.pdev;
    d->surface = next.surface;
    d->gdi = next.gdi;
    d->dev = next.dev;
    documentEvent(d, d->dc, DOCUMENTEVENT_RESETDCPOST, sizeof resetTo, &resetTo);
    return true;
}

// Replaces the surface and keeps the device and its settings. Pointers from an earlier
// EngineSurface are stale afterwards. On failure the surface is null but pdev stays, so
// EngineClose still disables the device.
bool EngineRenewSurface(EngineDevice* d, std::string* error) {
    if (d->surface)
        if (auto disable = function<void (*)(DHPDEV)>(d, INDEX_DrvDisableSurface))
            disable(d->pdev);
    auto enableSurface = function<HSURF (*)(DHPDEV)>(d, INDEX_DrvEnableSurface);
    d->surface = enableSurface ? enableSurface(d->pdev) : nullptr;
    return d->surface ? true : fail(error, "the driver made no surface");
}

// Takes everything down in the reverse of EngineOpen and deletes the device. Also accepts null and
// a device that EngineOpen got only halfway through, so each step checks that its part exists.
void EngineClose(EngineDevice* d) {
    if (!d)
        return;
    // A document still open is abandoned first, as the print system ends it.
    if (d->inDoc)
        EngineEndDoc(d, true, nullptr);
    // Sent only for a device that was enabled, and while both the interface library and the device
    // are still there.
    if (d->pdev)
        documentEvent(d, d->dc, DOCUMENTEVENT_DELETEDC);
    disableDevice(d);
    // The driver's last call comes after its device is disabled and before its module is released;
    // past FreeLibrary the addresses in `functions` must not be called.
    if (d->driver) {
        if (auto disable = reinterpret_cast<void (*)()>(
                reinterpret_cast<void*>(GetProcAddress(d->driver, "DrvDisableDriver"))))
            disable();
        FreeLibrary(d->driver);
    }
    if (d->ui)
        FreeLibrary(d->ui);
    ClosePrinter(d->printer);
    {
        // Taken out of the maps before the delete, so ExtEscape and EngAssociateSurface cannot
        // find a dead device. Handles that were never given are null, and erasing them does
        // nothing.
        std::lock_guard<std::mutex> lock(engineMutex);
        devices.erase(reinterpret_cast<uintptr_t>(d->hdev));
        dcs.erase(reinterpret_cast<uintptr_t>(d->dc));
    }
    delete d;
}

// Announces the document to the interface library, then the spooler, then the driver, which needs
// the job number the spooler gave. After a refusal by the driver the spooler's job is still open:
// *jobId is set, and EngineEndDoc or EngineClose ends it.
bool EngineStartDoc(EngineDevice* d, const std::u16string& document, uint32_t* jobId,
                    std::string* error) {
    std::u16string name = document;
    // The driver's capabilities choose the kind of job: with this bit set the document is RAW,
    // without it the document is EMF. EngineStartPage looks at the same choice later.
    d->metafile = !(d->dev.flGraphicsCaps & 0x2000);
    std::u16string datatype = d->metafile ? u"NT EMF 1.008" : u"RAW";
    // The interface library hears of the document before the spooler and the driver do.
    DOCINFOW info{sizeof(DOCINFOW), name.data(), nullptr, datatype.data(), 0};
    // The event carries a pointer to the DOCINFOW, so what is passed is the address and size of
    // that pointer, not of the structure. The job event below passes its number directly.
    DOCINFOW* infoAt = &info;
    if (documentEvent(d, d->dc, DOCUMENTEVENT_STARTDOC, sizeof infoAt, &infoAt) ==
        DOCUMENTEVENT_FAILURE)
        return fail(error, "the printer's interface library refused the document");
    DOC_INFO_1W doc{name.data(), nullptr, datatype.data()};
    DWORD id = StartDocPrinterW(d->printer, 1, reinterpret_cast<LPBYTE>(&doc));
    if (id == 0)
        return fail(error, "the spooler refused the document: " + MachineErrorText(GetLastError()));
    // Set as soon as the spooler has a job, before the driver is asked, so that a later failure
    // does not leave the job open when the device is closed.
    d->inDoc = true;
    if (jobId)
        *jobId = id;
    auto start = function<BOOL (*)(SURFOBJ*, LPWSTR, DWORD)>(d, INDEX_DrvStartDoc);
    if (!start || !start(surfaceObject(d), name.data(), id))
        return fail(error, "the driver refused to start the document");
    LONG job = static_cast<LONG>(id);
    documentEvent(d, d->dc, DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job);
    return true;
}

bool EngineIsMetafile(EngineDevice* d) {
    return d->metafile;
}

bool EngineIsBanding(EngineDevice* d) {
    return isBanding(d);
}

// For a metafile document on a banding surface the driver is not called here: its first call for
// the page is DrvStartBanding, from EngineSendPage. In the other cases a driver without
// DrvStartPage refuses the page.
bool EngineStartPage(EngineDevice* d, std::string* error) {
    if (documentEvent(d, d->dc, DOCUMENTEVENT_STARTPAGE) == DOCUMENTEVENT_FAILURE)
        return fail(error, "the printer's interface library refused the page");
    if (d->metafile && isBanding(d))
        return true;
    auto start = function<BOOL (*)(SURFOBJ*)>(d, INDEX_DrvStartPage);
    if (!start || !start(surfaceObject(d)))
        return fail(error, "the driver refused to start the page");
    return true;
}

// Finishes the page. On a banding surface `draw` is called once for each band to paint it before
// the driver takes it; otherwise `draw` is not called, and what already lies on the surface is
// sent in one go.
bool EngineSendPage(EngineDevice* d, std::string* error, const EngineBandDraw& draw) {
    if (documentEvent(d, d->dc, DOCUMENTEVENT_ENDPAGE) == DOCUMENTEVENT_FAILURE)
        return fail(error, "the printer's interface library refused the end of the page");
    SURFOBJ* so = surfaceObject(d);
    if (isBanding(d)) {
        auto startBanding = function<BOOL (*)(SURFOBJ*, POINTL*)>(d, INDEX_DrvStartBanding);
        auto nextBand = function<BOOL (*)(SURFOBJ*, POINTL*)>(d, INDEX_DrvNextBand);
        POINTL origin{};
        if (!startBanding || !nextBand || !startBanding(so, &origin))
            return fail(error, "the driver refused the band loop");
        // One band at a time until the driver answers (-1, -1); the origins must go down the
        // page, so the loop is bounded.
        for (int guard = 0; origin.x != -1 || origin.y != -1; ++guard) {
            // The band at `origin` must be painted before DrvNextBand, which consumes it and moves
            // on. Origins (0, 0), (0, 100), (-1, -1) give two calls; a driver that starts with
            // (-1, -1) gives none, and the page succeeds.
            if (draw)
                draw(so, origin);
            POINTL last = origin;
            if (guard > 0x10000 || !nextBand(so, &origin))
                return fail(error, "the driver failed a band");
            // The end mark is excluded first, because its y of -1 would look like a step up the
            // page. Equal y fails too, so bands cannot lie side by side.
            if ((origin.x != -1 || origin.y != -1) && origin.y <= last.y)
                return fail(error, "the driver's bands do not go down the page");
        }
        return true;
    }
    auto send = function<BOOL (*)(SURFOBJ*)>(d, INDEX_DrvSendPage);
    if (!send || !send(so))
        return fail(error, "the driver failed to send the page");
    return true;
}

// Ends or abandons the document. A refusal along the way does not stop the later steps: it is
// remembered in `ok`, so the spooler's job is closed in any case.
bool EngineEndDoc(EngineDevice* d, bool abort, std::string* error) {
    bool ok = documentEvent(d, d->dc, abort ? DOCUMENTEVENT_ABORTDOC : DOCUMENTEVENT_ENDDOC) !=
              DOCUMENTEVENT_FAILURE;
    // The driver's call stands before `&& ok` so that it runs even when the library has refused. A
    // driver without DrvEndDoc is no failure here.
    if (auto end = function<BOOL (*)(SURFOBJ*, FLONG)>(d, INDEX_DrvEndDoc))
        ok = end(surfaceObject(d), abort ? 1 : 0) != 0 && ok;
    // Cleared whatever the spooler answers, so a later EngineClose does not end the same job
    // twice.
    if (d->inDoc) {
        d->inDoc = false;
        if (!(abort ? AbortPrinter(d->printer) : EndDocPrinter(d->printer)))
            ok = false;
    }
    if (!abort)
        documentEvent(d, d->dc, DOCUMENTEVENT_ENDDOCPOST);
    return ok ? true : fail(error, "the document did not end cleanly");
}

HDC EngineDc(EngineDevice* d) {
    return d->dc;
}

DHPDEV EnginePdev(EngineDevice* d) {
    return d->pdev;
}

SURFOBJ* EngineSurface(EngineDevice* d) {
    return surfaceObject(d);
}

PFN EngineFunction(EngineDevice* d, ULONG index) {
    return function<PFN>(d, index);
}

// Puts `fn` in place of a driver entry point and answers the old one, null when there was none;
// passing that answer back restores the earlier state. A null `fn` removes the entry, so the
// engine then acts as if the driver lacked the function.
PFN EngineReplaceFunction(EngineDevice* d, ULONG index, PFN fn) {
    std::lock_guard<std::mutex> lock(engineMutex);
    PFN& entry = d->functions[index];
    // Read before the erase below, which ends the life of `entry`.
    PFN old = entry;
    entry = fn;
    if (!fn)
        d->functions.erase(index);
    return old;
}

const GDIINFO& EngineGdiInfo(EngineDevice* d) {
    return d->gdi;
}

const DEVINFO& EngineDevInfo(EngineDevice* d) {
    return d->dev;
}

// Holds for bitmaps created from now on, not for those that exist; 0 lifts the limit. The value is
// atomic because EngCreateBitmap reads it without engineMutex.
void EngineSetBitmapMemoryLimit(uint64_t bytes) {
    bitmapMemoryLimit = bytes;
}

// Holds the whole job in memory. A read that fails halfway gives an empty answer, the same as a
// job without data; EngineReadJobData tells the two apart.
std::vector<uint8_t> EngineJobData(const std::u16string& printer, uint32_t jobId) {
    std::vector<uint8_t> bytes;
    if (!EngineReadJobData(printer, jobId, [&](const uint8_t* piece, size_t size) {
            bytes.insert(bytes.end(), piece, piece + size);
            return true;
        }))
        return {};
    return bytes;
}

// Drops the job from the printer's state first and removes its data second. If saving the state
// fails, the data file is not touched. False as well when the printer or the job is not there.
bool EngineRemoveJob(const std::u16string& printer, uint32_t jobId) {
    const std::string section = "job " + std::to_string(jobId);
    {
        // Held from reading the state to saving it, so a change made by another holder of the lock
        // in between is not overwritten. The data file is removed after its release.
        PlatStateLock lock;
        const std::string file = SpoolPrinterFile(printer);
        // The edits go into a copy, which counts only once SpoolSaveState has written it. Job 7
        // has up to three sections: "job 7", "job 7 devmode" and "job 7 submitted".
        PlatStateDoc doc = *SpoolView(file);
        if (!doc.Find("printer") || !doc.Find(section))
            return false;
        for (const char* part : {"", " devmode", " submitted"})
            doc.RemoveSection(section + part);
        if (!SpoolSaveState(file, doc))
            return false;
    }
    // A job may have no data file, so a missing one counts as removed.
    return PlatRemoveBeneath(SpoolJobDataFile(printer, jobId), false) || errno == ENOENT;
}

std::string EngineJobDataFile(const std::u16string& printer, uint32_t jobId) {
    return SpoolJobDataFile(printer, jobId);
}

// Feeds the job's data to `piece` in order, at most kJobPiece bytes at a time. The buffer is used
// again for the next read, so `piece` must copy what it wants to keep. An empty file succeeds
// without a call.
bool EngineReadJobData(const std::u16string& printer, uint32_t jobId,
                       const std::function<bool(const uint8_t*, size_t)>& piece) {
    int fd = PlatOpenBeneath(SpoolJobDataFile(printer, jobId), O_RDONLY);
    if (fd < 0)
        return false;
    std::vector<uint8_t> buffer(kJobPiece);
    bool ok = true;
    for (;;) {
        ssize_t r = ::read(fd, buffer.data(), buffer.size());
        // A read interrupted by a signal has taken nothing and is simply repeated.
        if (r < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and a success; a negative result is an error. Pieces already
        // delivered are not taken back, so a caller has to discard them when the answer is false.
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        // `piece` can stop the reading by answering false, which the caller sees as a failure too.
        if (!piece(buffer.data(), static_cast<size_t>(r))) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

} // namespace qorv
