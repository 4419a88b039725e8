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
const CommandEntry* CmdFindCommand(const ExcHandle* handle, const char* name, uint64_t accessMask);
const CommandEntry* CmdFindCommandByKey(uint32_t key, uint64_t accessMask);
// 0 when every required key is recorded, else -1.
int CmdCheckRequiredKeys(const ExcHandle* handle);

// ---- Recording.
int CmdIsRecorded(const ExcHandle* handle, uint32_t key);
int CmdRecordKey(ExcHandle* handle, uint32_t key, int32_t value);
int CmdIsNewValue(const ExcHandle* handle, uint32_t key, int32_t value);
void CmdRecordValue(ExcHandle* handle, uint32_t key, int32_t value, int update);
int CmdCaptureValues(ExcHandle* handle);
int CmdRefreshDerived(SettingsContext* context);
int CmdRunKeyTransact(SettingsContext* context, uint32_t key);
int32_t CmdDuplexTypeForBooklet(const ExcHandle* handle, int32_t value);

// ---- Description nodes.
const DescItemNode* CmdFindDescNode(const SettingsContext* context, uint32_t key, uint32_t variant);
// The text of a value by kind, its size with the NUL (0: no text); copied only when it fits.
size_t CmdNodeValueText(SettingsContext* context, const DescItemNode* node, uint64_t value,
                        uint64_t kind, size_t room, char* dst);
uint64_t CmdNodeNumberValue(SettingsContext* context, const DescItemNode* node, const char* text);

// ---- Table values.
// The text of the first row that matches `value` (a switch-off row matches any value) and,
// with a handle, whose dependents agree with the recorded keys; its size with the NUL.
size_t CmdRowText(const ExcHandle* handle, const CommandEntry& command, int64_t value, size_t room,
                  char* dst, int* index);
const CommandValueRow* CmdFindRow(const SettingsContext* context, const CommandEntry& command,
                                  const char* valueText);

// ---- Applying and resolving.
int CmdApplyLine(ExcHandle* handle, const CommandEntry& command, const char* name,
                 const char* valueText, int update);
int CmdIsUpdatable(const ExcHandle* handle, const CommandEntry& command);
// 1 change lines stored, 0 none, -1 error; request is the update line or null after a set.
int CmdResolve(ExcHandle* handle, const char* request);
int CmdEmitTracked(CmdText* text, const ExcHandle* handle);
int CmdDiffLines(CmdText* text, const char* base, const char* resolved, const char* request);
int CmdMergeBase(CmdText* text, const ExcHandle* handle, const char* base, const char* resolved,
                 const char* request);
int CmdEmitForceFeed(CmdText* text, const ExcHandle* handle, const char* request, int write);
int CmdForceFeedApplies(const ExcHandle* handle, int feed);

// ---- Value questions.
int CmdValueAvailable(const SettingsContext* context, const CommandEntry& command,
                      const CommandValueRow& row);
int CmdValueIsFree(ExcHandle* handle, const CommandEntry& command, const CommandValueRow& row);
int64_t CmdResolvedNumber(SettingsContext* context, const CommandEntry& command, int64_t value);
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
int CmdSaveSettings(const SettingsContext* context, CmdSettingsSnapshot* snapshot);
void CmdRestoreSettings(SettingsContext* context, CmdSettingsSnapshot* snapshot);
