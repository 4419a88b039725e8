// The job and print-method module of the pages: filters of typed and pasted text, password and
// network-key confirmations, the form-merge file checks, values written when a dialog closes
// with OK, and the focus after a rule message.
#pragma once

#include "common/catalogue/item_def.h"
#include "win/windows.h"

#include <string>

struct SettingsContext;

// The module's broadcast, dialog and event handlers; nonzero when handled.
int ModJobOnBroadcast(SettingsContext* ctx, unsigned code, void* privateData);
int ModJobOnDialogMessage(SettingsContext* ctx, void* message, void* privateData);
int ModJobOnNotify(SettingsContext* ctx, unsigned event, void* data, void* privateData);
// The messages of the job pages' controls; nonzero when handled.
int ModJobPageMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control, UINT message,
                      WPARAM wParam, LPARAM lParam);

// The password control of a print method.
uint16_t ModJobPasswordControl(uint64_t printMethod);
// The folder of form-merge files: "<OS>" and "<OSDRIVE>" at the start of the configured value
// stand for the Windows directory and its drive.
WString ModJobMergeFolder(const WCHAR* configured);
// Whether a paste into the control is refused, given the whole text it would insert.
bool ModJobPasteRefused(uint16_t pageId, uint16_t controlId, const WString& inserted);
