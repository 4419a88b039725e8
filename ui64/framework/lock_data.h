// The administrator's lock data in printer data: the two lock bytes, the locked values written
// beside them, and the colour answer that the device capabilities give under the colour lock.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// rdmLock000InfoBitDefault reads "rdmLock000InfoBit", rdmLock001InfoBitColor "rdmLock001InfoBit" (1
// byte) into *buffer; 1 when read. Another key or a null buffer reads nothing (0); a failed read
// leaves *buffer.
int StoreReadLockInfoBit(HANDLE printer, BYTE* buffer, unsigned key);
// Writes the locked value of every locked group (tray, media, print method, colour, N-up kind
// and layout, duplex) in that order; the first failed write ends it with 0; else 1.
int StoreWriteLockData(HANDLE printer, SettingsContext* ctx);
// 0 when the device mode's machine-type byte says monochrome, or when the colour lock (bit 0 of
// the lock byte) holds a monochrome dmColor; else 1. The device mode is a whole one of ours.
int CapsColorAllowed(BYTE lockByte, const BYTE* devmode);
int StateTestByteBit(BYTE byte, int bit);
