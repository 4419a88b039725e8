// The default device mode of a context, the defaults of its settings and the merge of a
// caller's device mode.
#pragma once

#include "common/settings/devmode.h"
#include "win/wintypes.h"

struct SettingsContext;

// A new settings buffer: the printer's stored device mode adopted (its extended and work
// values from the defaults, unless creationMode is 3), else the defaults with the printer's
// default copied over them. Null on a failure.
SettingsBuffer* DmBuildDefault(SettingsContext* context, int creationMode);
// Every default of the context's device mode: items, driver version, public fields, the
// validation pass, the state flags and the language keys.
void DmInitDefaults(SettingsContext* context);
// The items' description defaults (or the library's own), the private header included.
void DmInitItemDefaults(SettingsContext* context);
// The work-area keys take their description defaults.
void DmInitWorkDefaults(SettingsContext* context);
// The driver version text key from the model record.
void DmSetDriverVersionText(SettingsContext* context);
// The state flags of a new device mode: caller, system, administrator, bidi, user code.
void DmInitStateFlags(SettingsContext* context);
// The printer's default device mode copied over the context's when it is this driver's own of
// the same sizes and version.
void DmCopyPrinterDefault(SettingsContext* context);
// Merges a caller's device mode into the context's under the merge flags; 1 on success.
int DmMergeDevmode(SettingsContext* context, const void* incoming, DWORD flags);
// Kind of an incoming private part: 0 taken over, 1 upgraded, 2 dropped.
int DmClassifyPrivatePart(const void* devmode);
// The public fields of a new device mode: kind 1 from the defaults, kind 2 the item defaults
// and the printer's default first, any other kind only the header fields.
void DmInitPublicFields(SettingsBuffer* buffer, int kind, SettingsContext* context);
