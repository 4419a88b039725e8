// The user code that the device accounts jobs to, per printer in "qorvuser.ini" of the data
// folder, read into the settings when a device mode is merged.
#pragma once

#include "win/wintypes.h"

struct SettingsContext;

// The merge's user-code step: 1 at once while the user-code feature is switched off; else
// UserCodeLoad, followed by the library's own step (its user-code provider asked).
int UserCodeLoadIfEnabled(SettingsContext* ctx);
// 1 without reading for a connection that uses its server's code; else UserCodeReadFromUserIni.
int UserCodeLoad(SettingsContext* ctx);
// The printer's user-code flag, code and fixed flag into keys 10002, 10003, 10273 and the
// status byte rdmUserCodeFIX. A printer missing from an existing file gets its entries (the
// code from the most recently used one); a missing file is not created and reads as no code.
int UserCodeReadFromUserIni(SettingsContext* ctx);
// The user code the printer's properties keep for the printer's users (printer data
// "UserCode" of rdmUserCode, which the stored-value passes leave alone) into rdmUserCode; a
// printer that keeps none leaves the setting as it is. 1 when read, else 0.
int UserCodeLoadPrinterCode(HANDLE printer, SettingsContext* ctx);
// rdmUserCode kept as the printer's user code in its data; 1 when written.
int UserCodeSavePrinterCode(HANDLE printer, SettingsContext* ctx);
// The user code a printer gives its users while its data says the server provides it
// ("ServerUse" set): "UserCode" into `code` (nine bytes, ended) and the "UserCodeUse" byte
// into `use`. 0 when the server does not provide it; -1 when it does but no code of at most
// eight characters is kept (a longer one is refused, never cut); 1 when read.
int UserCodeReadServerCode(HANDLE printer, char* code, BYTE* use);
// The user code the printer gives a job that brings none of its own: the one it keeps while the
// server provides the code and printing with it is on; a connection gives none. 1 with the code
// in `code` (nine bytes, ended), else 0.
int UserCodeGivenByPrinter(HANDLE printer, SettingsContext* ctx, char* code);
// Whether the printer prints with a user code ("Print with a user code", rdmLogCodeUse). While it
// does not, the code its settings keep reaches no job, and no display shows it as printed.
bool UserCodePrinted(SettingsContext* ctx);
// The user code a job of these settings prints, as the job start decides it, into `text` (at
// least nine characters): none while the printer does not print with a user code; else the
// settings' own code, or the one the printer gives a job without (UserCodeGivenByPrinter). False
// for none.
bool UserCodeOfJobs(SettingsContext* ctx, WCHAR* text);
