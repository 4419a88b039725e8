// Host-side control of the graphics engine (not part of the Windows surface): plays the print
// system around a printer's graphics driver. It loads the driver named by the printer's
// driver, enables it, a device and its surface as the engine does, starts documents (a job of
// the spooler) and pages, runs the band loop of a banding surface, hands escapes over, and
// reads back the bytes the job received. Failures answer false or null with a readable
// message in *error.
#pragma once

#include "win/winddi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qorv {

struct EngineDevice;

// Opens the printer, loads its graphics driver and enables driver, device (with `devmode`;
// empty: the printer's device mode as the spooler gives it) and surface.
EngineDevice* EngineOpen(const std::u16string& printer, const std::vector<uint8_t>& devmode,
                         std::string* error);
// Disables surface, device and driver, unloads the driver and closes the printer.
void EngineClose(EngineDevice* device);

// A document: a new job of the printer (its id in *jobId), then the driver's start.
bool EngineStartDoc(EngineDevice* device, const std::u16string& document, uint32_t* jobId,
                    std::string* error);
bool EngineStartPage(EngineDevice* device, std::string* error);
// Sends the page: the band loop on a banding surface, else the driver's send-page call.
bool EngineSendPage(EngineDevice* device, std::string* error);
// Ends the document; with `abort` the job's data are dropped.
bool EngineEndDoc(EngineDevice* device, bool abort, std::string* error);

// The device context applications pass to ExtEscape.
HDC EngineDc(EngineDevice* device);
// The driver's device record, its surface as the entry points receive it, and an entry point
// of its function table by index (null when the driver did not give one).
DHPDEV EnginePdev(EngineDevice* device);
SURFOBJ* EngineSurface(EngineDevice* device);
PFN EngineFunction(EngineDevice* device, ULONG index);
// What the driver told the engine when its device was enabled.
const GDIINFO& EngineGdiInfo(EngineDevice* device);
const DEVINFO& EngineDevInfo(EngineDevice* device);

// The bytes a job of the printer received.
std::vector<uint8_t> EngineJobData(const std::u16string& printer, uint32_t jobId);

} // namespace qorv
