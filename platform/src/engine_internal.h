// What the parts of the engine stand-in share: its surfaces and palettes, the devices the
// host enabled, and the one lock over them.
#pragma once

#include "qorv/engine.h"
#include "win/winddi.h"
#include "win/windrvui.h"
#include "win/winmem.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct FreeBits {
    void operator()(uint8_t* bits) const { GlobalFree(bits); }
};

struct Surface {
    SURFOBJ obj{};
    // The bits the engine allocated, zeroed: a global block, whose large blocks come zeroed
    // from the system with their pages present, so a band bitmap is neither written twice
    // before it is drawn on nor mapped in a page at a time.
    std::unique_ptr<uint8_t[], FreeBits> bits;
    bool banding = false;
    FLONG hooks = 0;
    bool associated = false;
};

struct Palette {
    ULONG mode = 0;
    std::vector<ULONG> colors;
};

namespace qorv {
struct EngineDevice {
    HANDLE printer = nullptr;
    std::u16string printerName;
    HMODULE driver = nullptr;
    // The printer's interface library, loaded for the device context's life as the print
    // system loads it, and its document-event entry (null when it has none).
    HMODULE ui = nullptr;
    DrvDocumentEventFn documentEvent = nullptr;
    std::map<ULONG, PFN> functions;
    DHPDEV pdev = nullptr;
    HDEV hdev = nullptr;
    HDC dc = nullptr;
    HSURF surface = nullptr;
    GDIINFO gdi{};
    DEVINFO dev{};
    bool inDoc = false;
    bool metafile = false; // the document is spooled as a metafile
};
} // namespace qorv

// The engine's lock; the look-ups below are made under it.
extern std::mutex engineMutex;
Surface* surfaceOf(HSURF h);
// Only a surface object the engine handed out.
Surface* surfaceOf(SURFOBJ* so);
qorv::EngineDevice* deviceOf(HDEV hdev);
// Bits per pixel of a bitmap format; 0 for none.
ULONG bitsOfFormat(ULONG format);

// The thread's buffer for a mask over the surface, `bytes` of zeros: kept from drawing to
// drawing with room for the whole surface, so its pages are mapped in once.
uint8_t* EngZeroedMask(const SURFOBJ* surface, size_t bytes);
// Fills the pixels a mask sets with the brush and the mix (a ROP2), within the clip, as
// EngFillPath fills the pixels its path covers. The mask is one bit a pixel as a path's coverage
// has it (pixel x at bit x % 8 of byte x / 8), `stride` bytes a row, a multiple of 8, its top
// left at `box`'s; the box may reach past the surface.
BOOL EngPaintMask(SURFOBJ* surface, const RECTL& box, const uint8_t* mask, LONG stride,
                  CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, ULONG mix);
