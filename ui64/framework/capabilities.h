// The device-capability answers of the interface library (DrvDeviceCapabilities): constants of
// the model record and of this library, answers from printer data and the printer's stored
// device mode, and answers from a device-capability context into which the caller's device
// mode is merged.
#pragma once

#include "win/windows.h"

struct SettingsContext;

constexpr int kCapsPersonalityChars = 32;
constexpr int kCapsMediaReadyChars = 64;

// The answer to capability index `capability`: a count or a value; GDI_ERROR (-1) for an
// unsupported index or a failure.
DWORD UiDeviceCapabilities(HANDLE printer, WORD capability, void* output, const DEVMODEW* devmode);

// The single answers, for the tests and the frame.
LONG CapsDuplex(HANDLE printer);
LONG CapsColorDevice(HANDLE printer);
LONG CapsNup(HANDLE printer, DWORD* output);
LONG CapsPrintRatePpm(HANDLE printer, const PRINTER_INFO_2W* info);
LONG CapsPersonality(WCHAR* output);
LONG CapsMediaReady(SettingsContext* ctx, WCHAR* output);
// 1 when the command-table key has at least one value available now.
int CmdKeyHasValues(SettingsContext* ctx, unsigned key);
// The printer's stored default device mode into `devmode` (1,236 bytes, zero-filled first)
// when it is whole and this driver's own; 0 otherwise.
int CapsReadPrinterDevmode(HANDLE printer, BYTE* devmode);
