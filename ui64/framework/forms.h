// The spooler's document check (DevQueryPrintEx) and the resolution of a job's paper to one of
// the spooler's forms, written back into the job's device mode.
#pragma once

#include "win/windows.h"
#include "win/windrvui.h"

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
