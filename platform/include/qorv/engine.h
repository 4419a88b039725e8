// Host-side control of the graphics engine (not part of the Windows surface): plays the print
// system around a printer's graphics driver. It loads the driver named by the printer's
// driver, enables it, a device and its surface as the engine does, starts documents (a job of
// the spooler) and pages, runs the band loop of a banding surface, hands escapes over, and
// reads back the bytes the job received. Failures answer false or null with a readable
// message in *error.
#pragma once

#include "win/winddi.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qorv {

struct EngineDevice;

// Opens the printer, loads its graphics driver and enables driver, device (with `devmode`;
// empty: the printer's device mode as the spooler gives it) and surface.
EngineDevice* EngineOpen(const std::u16string& printer, const std::vector<uint8_t>& devmode,
                         std::string* error);
// Resets the device context to a new device mode (empty: the printer's) in the middle of a
// document, as an application's reset does: a new device of the driver and its surface, the
// driver's carry-over of the job from the old device, then the old device disabled. On
// failure the old device stays.
bool EngineReset(EngineDevice* device, const std::vector<uint8_t>& devmode, std::string* error);
// Disables the device's surface and enables it again, as the engine does when the device's
// page changed.
bool EngineRenewSurface(EngineDevice* device, std::string* error);
// Disables surface, device and driver, unloads the driver and closes the printer.
void EngineClose(EngineDevice* device);

// A document: a new job of the printer (its id in *jobId), then the driver's start. The job
// is spooled as a metafile when the driver lets the engine (its DEVINFO leaves bit 0x2000 of
// the graphics capabilities clear), else as raw data.
bool EngineStartDoc(EngineDevice* device, const std::u16string& document, uint32_t* jobId,
                    std::string* error);
// Whether the document is spooled as a metafile, and whether the device draws into bands.
bool EngineIsMetafile(EngineDevice* device);
bool EngineIsBanding(EngineDevice* device);
// Starts a page. A metafile's banded page is played back without the driver's page start: the
// driver starts it when its band loop starts.
bool EngineStartPage(EngineDevice* device, std::string* error);
// What the engine draws into each band of a banding surface: the band, and where it lies on
// the page (the page's pixel (x, y) is the band's (x - origin.x, y - origin.y)).
using EngineBandDraw = std::function<void(SURFOBJ* band, POINTL origin)>;
// Sends the page: on a banding surface the band loop, `draw` replaying the page into every
// band before the driver takes it; else the driver's send-page call.
bool EngineSendPage(EngineDevice* device, std::string* error, const EngineBandDraw& draw = {});
// Ends the document; with `abort` the job's data are dropped.
bool EngineEndDoc(EngineDevice* device, bool abort, std::string* error);

// The device context applications pass to ExtEscape.
HDC EngineDc(EngineDevice* device);
// The driver's device record, its surface as the entry points receive it, and an entry point
// of its function table by index (null when the driver did not give one).
DHPDEV EnginePdev(EngineDevice* device);
SURFOBJ* EngineSurface(EngineDevice* device);
PFN EngineFunction(EngineDevice* device, ULONG index);
// Puts `fn` in place of the driver's entry point `index` for the device's later calls and
// returns the one it replaces (null for none), as a test that counts the calls a document
// makes wraps an entry point.
PFN EngineReplaceFunction(EngineDevice* device, ULONG index, PFN fn);
// What the driver told the engine when its device was enabled.
const GDIINFO& EngineGdiInfo(EngineDevice* device);
const DEVINFO& EngineDevInfo(EngineDevice* device);

// ---- Drawing objects the host hands to the driver's entry points (and the engine's own
// drawing functions). Each is made and deleted by the host.

// A clip region of rectangles: none is trivial (nothing clipped), one is a rectangle, more a
// complex region. The same set of rectangles has the same uniqueness value in the process.
CLIPOBJ* EngineCreateClip(const std::vector<RECTL>& rects);
void EngineDeleteClip(CLIPOBJ* clip);
// A solid brush of a colour in the device's palette format (0x00RRGGBB on a colour device).
BRUSHOBJ* EngineCreateSolidBrush(ULONG color);
// A hatched brush (HS_*) of a foreground colour on a background colour, realised through the
// device's driver on first use.
BRUSHOBJ* EngineCreateHatchBrush(EngineDevice* device, ULONG style, ULONG foreground,
                                 ULONG background);
// A pattern brush of a bitmap surface with its translation; both stay the caller's and must
// outlive the brush.
BRUSHOBJ* EngineCreatePatternBrush(EngineDevice* device, HSURF pattern, XLATEOBJ* translation);
void EngineDeleteBrush(BRUSHOBJ* brush);
// A translation table from a source palette to the device's colours; `flags` adds XO_* bits.
XLATEOBJ* EngineCreateXlate(const std::vector<ULONG>& entries, FLONG flags);
void EngineDeleteXlate(XLATEOBJ* translation);
XFORMOBJ* EngineCreateXform(const XFORML& matrix);
void EngineDeleteXform(XFORMOBJ* transform);

// A machine short of memory: bitmaps whose bits the engine would allocate above `bytes` are
// refused with ERROR_NOT_ENOUGH_MEMORY; 0 lifts the limit.
void EngineSetBitmapMemoryLimit(uint64_t bytes);

// The bytes a job of the printer received.
std::vector<uint8_t> EngineJobData(const std::u16string& printer, uint32_t jobId);
// The same bytes handed to `piece` in turn, in pieces of at most kJobPiece bytes, so that a
// job of any size passes through a fixed amount of memory; false when the job cannot be read
// or `piece` answers false.
constexpr size_t kJobPiece = size_t{1} << 20;
bool EngineReadJobData(const std::u16string& printer, uint32_t jobId,
                       const std::function<bool(const uint8_t*, size_t)>& piece);
// The file that holds a job's spooled bytes, as EngineReadJobData reads them.
std::string EngineJobDataFile(const std::u16string& printer, uint32_t jobId);
// Removes a job from its printer's queue, its records and its spooled data, as the spooler
// does once it has sent the job on; false when there is no such job or it cannot be removed.
bool EngineRemoveJob(const std::u16string& printer, uint32_t jobId);

} // namespace qorv
