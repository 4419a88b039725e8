// The values of a settings key that the printer offers now, answered from the command table:
// the conditions of its rows read against the device's reported options (or, mapped, against
// the options configured in the driver's settings) and the administrator's locks.
#pragma once

#include "common/catalogue/command_table.h"
#include "win/wintypes.h"

#include <cstdint>

struct SettingsContext;

// Whether a condition list holds: groups that must all hold, each a choice of alternatives
// (an empty list holds). The mapped form reads each reported-option key as the configured
// option of the same place and passes over a term whose key lies in no range.
int CmdConditionHolds(const SettingsContext* context, CommandTerms terms);
int CmdConditionHoldsMapped(const SettingsContext* context, CommandTerms terms);

// The first command of the key (computed commands have none) when its access shares a bit
// with the mask and, for a printer option, its own condition holds mapped; else null.
const CommandEntry* CmdFindCommandForKey(const SettingsContext* context, unsigned key,
                                         uint64_t accessMask);

// Whether the model has a value row's value: a key whose description lists its options has
// only those; a switch-off row stands for the off state and is always had.
int CmdModelHasRow(SettingsContext* context, const CommandEntry& command,
                   const CommandValueRow& row);
// Whether a value row is offered now: the model has it, its condition holds and the locks
// allow it.
int CmdRowAvailableNow(SettingsContext* context, const CommandEntry& command,
                       const CommandValueRow& row);
// Whether the locks allow a value row: only the N-up type's rows are limited, to the locked
// page layout while it is locked (never the off row).
int CmdRowAllowedByLock(SettingsContext* context, const CommandEntry& command,
                        const CommandValueRow& row);

// The values of the key's command available now into `values` (capacity `count` entries);
// *found gets their number in every case. A locked setting offers only its locked value.
// 0 copied or none, 1 values null or too small (a size query), -1 out of memory. With
// skipSwitchOff the command's off rows are left out.
int CmdCollectKeyValues(SettingsContext* context, unsigned key, DWORD count, uint32_t* values,
                        DWORD* found, int skipSwitchOff);
int CmdListSupportedValues(SettingsContext* context, unsigned key, DWORD count, uint32_t* values,
                           DWORD* found);
// The value texts of the key's command available now, each with its NUL and one more NUL
// after the last; *size gets the bytes (0 when none). 0 copied or none, 1 buffer null or too
// small.
int CmdListSupportedTexts(SettingsContext* context, unsigned key, int bufferSize, char* buffer,
                          int* size);
