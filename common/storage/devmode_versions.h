// Versions of stored settings and device modes against this driver's, and the conversion rules
// that bring older ones up to it.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// 1 for the same major and an older minor version, 0 for the same or a newer version of the
// same major or a newer major, 2 for an older major (or both below 3).
int SetFileCompareVersions(DWORD stored, DWORD current);
// SetFileCompareVersions of a device mode's private version against this driver's; -1 for
// none: a device mode whose private part is not this model's (another driver's) is no version
// of ours, whatever its bytes there read.
int SetFileCheckDevmodeVersion(const void* devmode);
// For a device mode of an older minor version: the conversion rules run on the context and
// its private version becomes this driver's; 1 when done.
int SetFileUpgradeDevmode(const void* devmode, SettingsContext* ctx);
// Runs the conversion rules for each version after `stored` up to `current`.
int SetFileRunConvertRule(DWORD stored, DWORD current, SettingsContext* ctx);
