// The public DEVMODEW fields of the context's device mode: the defaults of a new device mode,
// the merge of a caller's fields, their application to the private settings and the way back
// into the public fields.
#pragma once

#include "common/settings/devmode.h"
#include "win/wintypes.h"

struct SettingsContext;

// The public fields from the description's and the model's defaults.
void DmDefaultPublicFieldSequence(SettingsContext* context);
// Every public field back to the model's defaults, the description not consulted.
void DmResetPublicFieldSequence(SettingsContext* context);
// A caller's public fields merged into the current ones, each checked and else defaulted.
void DmMergePublicFields(DeviceMode* current, const DeviceMode* incoming, SettingsContext* context);
// A caller that names its paper by the form name alone (DM_FORMNAME without the paper size or
// both sides) asks for the paper the list names so: its number and DM_PAPERSIZE are filled in.
// A name the list does not have leaves the device mode as it is.
void DmTakeFormNamePaper(DeviceMode* incoming, SettingsContext* context);
// The caller's print quality, a preset or a resolution, checked against the rules and the
// paper's resolution limit.
void DmApplyPrintQuality(DeviceMode* current, const DeviceMode* incoming, SettingsContext* context);
// The duplex settings a device mode's dmDuplex asks for in its orientation: on or off, and the
// binding edge that orientation allows (the current one when it does). `change` is false when
// they stay as they are (simplex kept by the custom duplex function).
struct DmDuplexSettings {
    bool change;
    int on;
    LONG binding;
};
DmDuplexSettings DmDuplexFromField(SHORT duplex, SHORT orientation, SettingsContext* context);
// The merged public fields carried into the private settings, then every private key
// validated again.
void DmApplyPublicFields(SettingsBuffer* current, const DeviceMode* incoming,
                         SettingsContext* context);
// Loads the quality list's settings file that the user print macro names.
void DmApplyUserPrintMacro(SettingsContext* context);
// The resolution and paper fields and the status bytes back from the private settings.
void DmStoreCoreFields(SettingsBuffer* buffer, SettingsContext* context, int kind);
// DmStoreCoreFields, then dmDuplex and dmMediaType.
void DmStoreToPublicFields(SettingsBuffer* buffer, SettingsContext* context, int kind);
// The form name names the paper dmPaperSize holds, as the paper list names it (a saved custom
// size by its row's name), and DM_FORMNAME is set: for a paper a user or a program picked. False,
// the form name left alone, when the paper list has no such paper.
bool DmNameFormAfterPaper(SettingsContext* context);
// The end of a default build: the validation pass, the core fields and the header texts.
void DmFinishDefaults(SettingsBuffer* buffer, SettingsContext* context);
// The ANSI texts of the private header (settings INI name, version texts, plug-in mark) and
// its extension areas cleared.
void DmInitHeaderTexts(SettingsContext* context);
