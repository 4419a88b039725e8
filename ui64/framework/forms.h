// The spooler's document check (DevQueryPrintEx), the resolution of a job's paper to one of
// the spooler's forms, written back into the job's device mode, and the form name a device mode
// gives with its paper kept through a merge of the settings.
#pragma once

#include "win/windows.h"
#include "win/windrvui.h"

struct SettingsContext;

// A resolved form: the form record and its own copy of the name, which the record points at.
struct ResolvedForm {
    FORM_INFO_1W form;
    WCHAR name[CCHFORMNAME];
};

// The spooler's forms (level 1) in one zeroed GlobalAlloc block the caller frees; null when
// either call fails. *count gets their number.
FORM_INFO_1W* FormEnumSpoolerForms(HANDLE printer, DWORD* count);
// 0 a spooler form matched (the device mode's size, name and form fields are rewritten),
// 1 a custom size matched no form (the resolved form describes it), 2 no forms or nothing to
// resolve. A device mode whose public part does not reach dmFormName is left alone (2).
int FormResolveJobForm(HANDLE printer, DEVMODEW* devmode, ResolvedForm* resolved);
// TRUE when the job may print.
BOOL UiDevQueryPrintEx(DEVQUERYPRINT_INFO* info);

// The merge of a device mode names the form after the paper it takes, as it names a program's.
// A form name `own` gives with the paper the settings now have, which names no other paper of
// the list (a spooler form a user gave), is put back, marked as `own` marks it.
void FormKeepOwnName(SettingsContext* ctx, const DEVMODEW& own);
// DmMergeDevmode of the caller's device mode `in` (null: the settings' own fields), keeping the
// form name it gives with the paper it marks, or with none the settings' own: an untouched sheet
// gives back the form it was given. 0 when the merge fails.
int FormMergeKeepingName(SettingsContext* ctx, const DEVMODEW* in, DWORD flags);
