// The driver entry points the library hands to the engine in its function table.
#pragma once

#include "win/winddi.h"
#include "win/winspool.h"

struct LOGCOLORSPACEW;

DHPDEV WINAPI DrvEnablePDEV(DEVMODEW* devmode, LPWSTR logAddress, ULONG patternCount,
                            HSURF* patterns, ULONG gdiInfoSize, ULONG* gdiInfo, ULONG devInfoSize,
                            DEVINFO* devInfo, HDEV engineDevice, LPWSTR deviceName, HANDLE printer);
void WINAPI DrvCompletePDEV(DHPDEV pdev, HDEV engineDevice);
void WINAPI DrvDisablePDEV(DHPDEV pdev);
BOOL WINAPI DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev);
HSURF WINAPI DrvEnableSurface(DHPDEV pdev);
void WINAPI DrvDisableSurface(DHPDEV pdev);
BOOL WINAPI DrvStartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId);
BOOL WINAPI DrvEndDoc(SURFOBJ* surface, FLONG flags);
BOOL WINAPI DrvStartPage(SURFOBJ* surface);
BOOL WINAPI DrvSendPage(SURFOBJ* surface);
BOOL WINAPI DrvStartBanding(SURFOBJ* surface, POINTL* bandOrigin);
BOOL WINAPI DrvNextBand(SURFOBJ* surface, POINTL* bandOrigin);
ULONG WINAPI DrvEscape(SURFOBJ* surface, ULONG escape, ULONG inputSize, PVOID input,
                       ULONG outputSize, PVOID output);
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
HANDLE WINAPI DrvIcmCreateColorTransform(DHPDEV pdev, LOGCOLORSPACEW* colourSpace,
                                         PVOID sourceProfile, ULONG sourceSize, PVOID destProfile,
                                         ULONG destSize, PVOID targetProfile, ULONG targetSize,
                                         DWORD reserved);
BOOL WINAPI DrvIcmDeleteColorTransform(DHPDEV pdev, HANDLE transform);
