// The two 32-byte blocks of the private device mode through which a program that handles only
// device modes asks for finishing and layout choices by small codes (the request block, key
// 702, bytes 285-316) and learns which codes the printer offers now (the capability block, key
// 703, bytes 317-348).
#pragma once

#include "win/windows.h"

#include <cstdint>

struct SettingsContext;

// Applies a valid request block of `devmode` (this driver's own device mode, dmSize +
// dmDriverExtra at least 1,236 bytes; the block is found through dmSize) to it; any other
// device mode is left alone. 1, or 0 when a work copy cannot be had or the device cannot be
// asked (the device mode and the context then unchanged). *requested (when given) tells
// whether a valid request was found.
int DmApplyExtensionBlock(SettingsContext* ctx, DEVMODEW* devmode, bool* requested = nullptr);
// Writes a fresh capability block into rdmQcomCaps and clears the request block (rdmQcomMember). 1,
// or 0 when a list cannot be had.
int DmBuildExtensionBlock(SettingsContext* ctx);
// Writes the value when the key is a member of the block's key list; the member's bit, or 0.
uint32_t DmSetMemberKey(SettingsContext* ctx, unsigned key, uint64_t value);
// Runs the rules (transact lists) of every member whose bit is set, in list order.
void DmRunMemberRules(SettingsContext* ctx, uint32_t mask);
// The finisher code table: the row of the first installed finisher option (the end row's codes
// are 0); whether a code stands in the second (selector ' ') or first column.
struct FinisherCodeRow {
    uint16_t optionKey;
    int16_t firstCode;
    int16_t secondCode;
};
// The row of the first installed finisher option (the end row when none is).
const FinisherCodeRow* DmFindSetFinisherRow(SettingsContext* ctx);
// Whether any row has the code in the column the selector names.
int DmIsFinisherCode(int code, char selector);
