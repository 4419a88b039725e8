// The driver entry points the library hands to the engine in its function table.
#pragma once

#include "win/winddi.h"
#include "win/winspool.h"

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
