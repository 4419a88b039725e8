// The rules a settings file carries beside its settings: the "condition" rows that must hold
// against the model's options, the "disable" switch, its version mark and the watermark check of
// the tint-block switch.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// 1 when the file's printer section carries a "RstVersion".
int SetFileHasVersion(const WCHAR* file, SettingsContext* ctx);
// 1 unless the file's "disable" section switches it off for this driver.
int SetFileIsEnabled(const WCHAR* file, SettingsContext* ctx);
// 1 when every "condition" row of the file holds against the description's condition item
// (or there is no such item).
int SetFileTestConditions(const WCHAR* file, SettingsContext* ctx);
// One term of a condition expression: the name (at most nameSize - 1 characters), whether it
// is negated and whether the operator after it is "&". Answers the characters consumed.
int SetFileParseConditionTerm(const char* text, char* name, int nameSize, int* negate,
                              int* andFlag);
// The value of one expression; `term` answers 1 when the named option holds, 0 when not and
// -1 for an unknown name (which counts as 0, negated or not).
int SetFileEvalCondition(const char* text, int (*term)(const char* name, void* data), void* data);
// The "condition" rows of a file with the given term test; 1 when every row holds.
int SetFileTestConditionRows(const WCHAR* file, int (*term)(const char* name, void* data),
                             void* data);
// 1 unless the tint-block switch is on and the file (a user copy or default file) turns the
// watermark on.
int SetFileCheckWatermark(const WCHAR* file, SettingsContext* ctx);
