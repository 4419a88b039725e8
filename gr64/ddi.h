// The driver entry points the library hands to the engine in its function table.
#pragma once

#include "win/icm.h"
#include "win/winddi.h"
#include "win/winspool.h"

// Makes the device record of a printer from its device mode and fills the engine's device
// information; null on failure.
DHPDEV WINAPI DrvEnablePDEV(DEVMODEW* devmode, LPWSTR logAddress, ULONG patternCount,
                            HSURF* patterns, ULONG gdiInfoSize, ULONG* gdiInfo, ULONG devInfoSize,
                            DEVINFO* devInfo, HDEV engineDevice, LPWSTR deviceName, HANDLE printer);
// Keeps the engine's handle of the device.
void WINAPI DrvCompletePDEV(DHPDEV pdev, HDEV engineDevice);
// Frees the device record with everything it holds.
void WINAPI DrvDisablePDEV(DHPDEV pdev);
// Carries the job's state from the old device record into the new one (the device mode
// changed within a job).
BOOL WINAPI DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev);
// Makes the drawing surface of the page (or of its bands); null on failure. Disabling frees it.
HSURF WINAPI DrvEnableSurface(DHPDEV pdev);
void WINAPI DrvDisableSurface(DHPDEV pdev);
// Starts the job: refreshes its settings, binds the output library and keeps the document name.
BOOL WINAPI DrvStartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId);
// Ends the job; FALSE when it was aborted.
BOOL WINAPI DrvEndDoc(SURFOBJ* surface, FLONG flags);
// Opens a page (a page already open stays so).
BOOL WINAPI DrvStartPage(SURFOBJ* surface);
// Closes the page and sends its records.
BOOL WINAPI DrvSendPage(SURFOBJ* surface);
// The origin of the first band and of each next one; a band's drawing starts from a reset clip.
BOOL WINAPI DrvStartBanding(SURFOBJ* surface, POINTL* bandOrigin);
BOOL WINAPI DrvNextBand(SURFOBJ* surface, POINTL* bandOrigin);
// The driver's escapes: the answer of a known escape, 0 for an unknown one.
ULONG WINAPI DrvEscape(SURFOBJ* surface, ULONG escape, ULONG inputSize, PVOID input,
                       ULONG outputSize, PVOID output);
// The drawing entry points: each turns the engine's call into records of the page stream;
// FALSE on failure.
BOOL WINAPI DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                      XLATEOBJ* translation, RECTL* targetRect, POINTL* sourceOrigin,
                      POINTL* maskOrigin, BRUSHOBJ* brush, POINTL* brushOrigin, ULONG rop4);
BOOL WINAPI DrvStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                          XLATEOBJ* translation, COLORADJUSTMENT* colourAdjust,
                          POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                          POINTL* maskOrigin, ULONG mode);
BOOL WINAPI DrvStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                             XLATEOBJ* translation, COLORADJUSTMENT* colourAdjust,
                             POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                             POINTL* maskOrigin, ULONG mode, BRUSHOBJ* brush, DWORD rop4);
BOOL WINAPI DrvCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation,
                        RECTL* targetRect, POINTL* sourceOrigin);
BOOL WINAPI DrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                          BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* lineAttrs, ULONG mix);
BOOL WINAPI DrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                        POINTL* brushOrigin, ULONG mix, FLONG options);
BOOL WINAPI DrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                 XFORMOBJ* transform, BRUSHOBJ* strokeBrush, LINEATTRS* lineAttrs,
                                 BRUSHOBJ* fillBrush, POINTL* brushOrigin, ULONG mix,
                                 FLONG options);
// Keeps the profiles of a colour transform the host manages; null on failure. Deleting it
// frees them.
HANDLE WINAPI DrvIcmCreateColorTransform(DHPDEV pdev, LOGCOLORSPACEW* colourSpace,
                                         PVOID sourceProfile, ULONG sourceSize, PVOID destProfile,
                                         ULONG destSize, PVOID targetProfile, ULONG targetSize,
                                         DWORD reserved);
BOOL WINAPI DrvIcmDeleteColorTransform(DHPDEV pdev, HANDLE transform);
