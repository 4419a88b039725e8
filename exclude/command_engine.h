// The engine behind the command-base calls: applies command lines to a handle and its
// settings context, lets the driver's rules react, writes the recorded commands back out as
// lines, and keeps the change lines and the merged base; answers the value questions (the
// text of a value, the values a command offers, whether a value is free).
#pragma once

#include "common/catalogue/command_table.h"
#include "exclude/command_base.h"

#include <cstddef>
#include <cstdint>

struct DescItemNode;
struct ExcHandle;
struct SettingsContext;

// ---- Commands by name and key.
// The command of a keyword whose access shares a bit with the mask (a printer option only while
// its condition holds); null otherwise.
const CommandEntry* CmdFindCommand(const ExcHandle* handle, const char* name, uint64_t accessMask);
// The command of a key when its access shares a bit with the mask; null otherwise.
const CommandEntry* CmdFindCommandByKey(uint32_t key, uint64_t accessMask);
// 0 when every required key is recorded, else -1.
int CmdCheckRequiredKeys(const ExcHandle* handle);

// ---- Recording.
// Whether the handle has recorded the key (keys 1-724).
int CmdIsRecorded(const ExcHandle* handle, uint32_t key);
// Records a key's value in the handle only; 0, or -1 outside the tracked keys.
int CmdRecordKey(ExcHandle* handle, uint32_t key, int32_t value);
// Whether the value differs from the key's recorded one (or the key is not recorded).
int CmdIsNewValue(const ExcHandle* handle, uint32_t key, int32_t value);
// Records a value and, for a key of the context, writes it there; with `update` only a new
// value, whose rules then run and whose effects are recorded too.
void CmdRecordValue(ExcHandle* handle, uint32_t key, int32_t value, int update);
// Re-records every recorded context key from the context (and the booklet kind); 0, or -1
// without a context.
int CmdCaptureValues(ExcHandle* handle);
// Brings the resolution and the paper fields of the device mode in line with the settings.
int CmdRefreshDerived(SettingsContext* context);
// Runs the transact rules of the key's description node; 0.
int CmdRunKeyTransact(SettingsContext* context, uint32_t key);
// A duplex binding turned into the binding of the recorded booklet kind (unchanged without one).
int32_t CmdDuplexTypeForBooklet(const ExcHandle* handle, int32_t value);

// ---- Description nodes.
// The description node of a key with that variant (else the key's first); null when none.
const DescItemNode* CmdFindDescNode(const SettingsContext* context, uint32_t key, uint32_t variant);
// The text of a value by kind, its size with the NUL (0: no text); copied only when it fits.
size_t CmdNodeValueText(SettingsContext* context, const DescItemNode* node, uint64_t value,
                        uint64_t kind, size_t room, char* dst);
// The stored number a value text of a numeric node stands for, its scale undone.
uint64_t CmdNodeNumberValue(SettingsContext* context, const DescItemNode* node, const char* text);

// ---- Table values.
// The text of the first row that matches `value` (a switch-off row matches any value) and,
// with a handle, whose dependents agree with the recorded keys; its size with the NUL.
size_t CmdRowText(const ExcHandle* handle, const CommandEntry& command, int64_t value, size_t room,
                  char* dst, int* index);
// The row of a value text: the first whose condition holds, else the first with that text;
// null when none has it.
const CommandValueRow* CmdFindRow(const SettingsContext* context, const CommandEntry& command,
                                  const char* valueText);

// ---- Applying and resolving.
// Applies one command line: records the command's and the value's dependents and the value
// (with `update` only what is new); 0.
int CmdApplyLine(ExcHandle* handle, const CommandEntry& command, const char* name,
                 const char* valueText, int update);
// Whether the command and all its dependents are recorded (the computed feed always is).
int CmdIsUpdatable(const ExcHandle* handle, const CommandEntry& command);
// 1 change lines stored, 0 none, -1 error; request is the update line or null after a set.
int CmdResolve(ExcHandle* handle, const char* request);
// Appends a line for every recorded command; 0, or -1 when memory runs out.
int CmdEmitTracked(CmdText* text, const ExcHandle* handle);
// Appends the resolved lines that differ from the base, less those the request asked for.
int CmdDiffLines(CmdText* text, const char* base, const char* resolved, const char* request);
// Appends the base's lines with the resolved (or requested) values.
int CmdMergeBase(CmdText* text, const ExcHandle* handle, const char* base, const char* resolved,
                 const char* request);
// Appends the computed feed line when stapling or punching asks for one; -1 on failure.
int CmdEmitForceFeed(CmdText* text, const ExcHandle* handle, const char* request, int write);
// Whether feed value 0 (SEF), 1 (LEF) or 2 (ALL) fits the finisher's direction now.
int CmdForceFeedApplies(const ExcHandle* handle, int feed);

// ---- Value questions.
// Whether a row is offered: its condition holds and it is neither a never nor a bare alias row.
int CmdValueAvailable(SettingsContext* context, const CommandEntry& command,
                      const CommandValueRow& row);
// Whether choosing the row keeps the handle's other recorded values (tried on a copy, then
// undone).
int CmdValueIsFree(ExcHandle* handle, const CommandEntry& command, const CommandValueRow& row);
// The value the rules leave in the command's key after a trial of `value` (undone after).
int64_t CmdResolvedNumber(SettingsContext* context, const CommandEntry& command, int64_t value);
// Appends the value texts a choice or number command offers (only the free ones with
// `freeOnly`), each ended by a NUL.
int CmdListChoiceValues(ExcHandle* handle, const CommandEntry& command, int freeOnly,
                        CmdText* text);
int CmdListNumberValues(ExcHandle* handle, const CommandEntry& command, int freeOnly,
                        CmdText* text);
// The current value of a printer-information command; *size its size with the NUL (0: no
// text). 1 when `room` is smaller than that, else 0 (the text copied).
int CmdPrinterValueText(SettingsContext* context, const CommandEntry& command, size_t room,
                        char* dst, size_t* size);
// Appends the watermark block of the context's current stamp for kind 0 (text) or 1 (image).
int CmdEmitWatermark(CmdText* text, SettingsContext* context, uint32_t kind);

// A copy of the whole settings buffer of a context, put back after a trial.
struct CmdSettingsSnapshot {
    void* bytes;
};
// Copies the settings buffer into the snapshot (0, or -1); puts it back and frees it.
int CmdSaveSettings(const SettingsContext* context, CmdSettingsSnapshot* snapshot);
void CmdRestoreSettings(SettingsContext* context, CmdSettingsSnapshot* snapshot);
