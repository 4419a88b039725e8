// The interface library's calls around the job-control plug-in: one wrapper per dispatcher
// message behind the plug-in switch, direct calls of the open plug-in (a value dropped, the
// driver's language), the loops that read, save or empty the job values' keys in printer
// data, the availability test and the re-sync of a printer's values after an update.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// Dispatcher messages; each answers the dispatcher's result, or 0 when plug-in calls are off.
DWORD PluginJcClearStateGated(SettingsContext* ctx);
DWORD PluginJcOpenGated(SettingsContext* ctx);
DWORD PluginJcCloseGated(SettingsContext* ctx);
DWORD PluginJcPullMaskedGated(SettingsContext* ctx, DWORD mask);
DWORD PluginJcPushMaskedGated(SettingsContext* ctx, DWORD mask);
void PluginJcResetMaskedGated(SettingsContext* ctx, DWORD mask);

// Slot 4 of the open plug-in with the value id; 0 without an open handle.
DWORD PluginJcNotifyValue(SettingsContext* ctx, DWORD id);
// Slot 5 with the language of rdmLanguageID; 0 without an open handle.
DWORD PluginJcSendLanguage(SettingsContext* ctx, DWORD code);
DWORD PluginJcSendLanguageGated(SettingsContext* ctx);

// For every job value of the mask that a key holds, in table order: read the key from printer
// data, save it there (secrets sealed), or empty it. The authentication values count only
// with their model feature. All answer 0.
DWORD StoreReloadJobKeyGroups(SettingsContext* ctx, DWORD mask);
DWORD StoreSaveJobKeyGroups(SettingsContext* ctx, DWORD mask);
DWORD StoreClearJobKeyGroups(SettingsContext* ctx, DWORD mask);
void PluginClearKeyGroupsGated(SettingsContext* ctx, DWORD mask);
// The job values that must not stay in a stored or returned device mode.
constexpr DWORD kJobValuesNotKept = 0x389F;

// The job values the document settings hand the job-control plug-in, which gives them to each
// job of the printer (the print method's user, password and names among them).
DWORD PluginJcDocumentValueMask(SettingsContext* ctx);
// The mask bit of the job value a key holds; 0 for a key that holds none.
DWORD PluginJcValueMaskOfKey(unsigned key);
// Hands the document settings' job values of `mask` to the plug-in: what an OK of the document
// settings stores for the printer's jobs. 1.
int PluginJcCommitDocumentValues(SettingsContext* ctx, DWORD mask);
// An applied document sheet's job values handed to the plug-in, once a sheet: the credentials
// only while the user code's state holds them (an absent one emptied and dropped there); with
// `pullUserCode` the user code is taken back from it.
void PluginJcExchangeDocumentValues(SettingsContext* ctx, bool pullUserCode);

// 1 when the plug-in opens for the printer (or plug-in calls are off, or it is open already).
int PluginJcIsAvailable(SettingsContext* ctx);
// Without the plug-in, the driver's own user code takes its place; then the printer's product,
// version and language values are pushed. Answers the push's result.
DWORD PluginJcResyncValues(SettingsContext* ctx);
// The user code the printer's server or the user's user-code file provides goes into
// rdmUserCode and to the plug-in. 1.
int PluginJcApplyServerUserCode(SettingsContext* ctx);
