// Changing a printer's stored settings from the host: the session lock held from reading the
// settings to storing them, and the stores written so that a change cut short is seen by the
// next run.
#pragma once

#include "win/windows.h"

#include <string>

struct SettingsContext;

// How a store fills the device mode's public fields from the settings (DmStoreToPublicFields).
constexpr int kPublicFieldsOfStore = 2;

// Reports each stored device mode of the printer (its default, this user's) that is damaged:
// shorter than its own sizes say. The libraries use the driver's default in its place; with
// `repair` the damaged one is also removed, so that the next store puts a whole one there.
void HostCheckStoredDevmodes(HANDLE printer, const char* command, const std::string& printerName,
                             bool repair);

// Takes the session lock that serialises the settings of every printer across processes;
// prints the error and answers false when it cannot be had.
bool HostLockSettings(const char* command);
void HostUnlockSettings();
// Reports a change of the printer's settings that a previous run left cut short.
void HostReportInterruptedChange(HANDLE printer, const char* command,
                                 const std::string& printerName);
// Stores the context's settings as the printer's: the settings INI and printer-data items,
// then the device mode as the printer's default (secrets left out: it is kept in the clear).
// A mark in the printer's data brackets the writes, so a run that ends between them leaves
// the mark for the next run to report. False when a write failed (the mark then stays).
bool HostStoreSettings(HANDLE printer, SettingsContext* ctx);

// A context of the printer's settings as they are stored, at level 1; null when its description
// cannot be read, and without a device mode when nothing was stored yet.
SettingsContext* HostOpenStoredSettings(HANDLE printer);
// The stored settings as every reader takes them: with the user code the printer properties
// keep and the job values the job-control plug-in keeps, corrected as the document sheet
// corrects them on reading (a value the printer does not offer now: `correct`), then the
// administrator's locks over them.
void HostTakeStoredSettings(HANDLE printer, SettingsContext* ctx, bool correct);

// Until the core builds the default device mode, the host starts the context's settings from
// the description's defaults, as a caller merges its own device mode after creation. False
// when out of memory.
bool HostStartFromDefaults(SettingsContext* ctx);

struct SettingItem;
// A setting by key name, description name or key number; null when there is none.
SettingItem* HostFindKey(SettingsContext* ctx, const std::string& name);
// Sets a value as `set` does (option name, True or False, number or text, checked against what
// the setting and the rules allow); false with the reason printed under the command's name.
bool HostApplyValue(SettingsContext* ctx, SettingItem* item, const std::string& key,
                    const std::string& value, const char* command);
// Sets a value as HostApplyValue does and runs its rules as the sheet runs them when the user
// picks it (`set` does so): shows its alert and what its transacts changed.
bool HostPickValue(SettingsContext* ctx, SettingItem* item, const std::string& key,
                   const std::string& value, const char* command);
// A password or other secret, whose value is never shown.
bool HostIsSecret(SettingsContext* ctx, const SettingItem* item);
// What the document sheet's OK refuses in the settings as a whole (its alerts: a locked print
// without its user ID or a password of four digits or more, a stored print without its owner),
// in words; empty when its OK would take them.
std::string HostSheetOkRefusal(SettingsContext* ctx);
