// The binding of the maker's job-control plug-in ("tolvajc64.DLL" in the driver folder), which
// keeps per-printer job values outside the driver: user code, owner, job password, user id,
// document name, telephone number and line, stored password and the authentication values.
// The binding lives in the context's work area (WorkArea::jobControl); values are pulled from
// the plug-in into settings and pushed from settings to it.
#pragma once

#include "interfaces/job_control.h"
#include "win/windows.h"

#include <cstdint>

struct SettingsContext;
struct JobControlBinding;

// Dispatcher messages.
enum : DWORD {
    kJcPull = 0x100,
    kJcPush = 0x200,
    kJcResetPush = 0x400,
    kJcBind = 0x10004,
    kJcBindPullAll = 0x10010,
    kJcUnbind = 0x20008,
    kJcUnbindToo = 0x20020,
    kJcClearUserCodeState = 0x30001,
    kJcPullCycle = 0x30040,
    kJcPushCycle = 0x30080,
};

// Mask bits select job values in table order.
constexpr DWORD kJcAllValues = 0x3FFF;
constexpr DWORD kJcUserCodeValue = 0x1;
// The authentication user name, password and network key.
constexpr DWORD kJcAuthenticationValues = 0x3800;
// The job texts of the print type dialog: owner, job password, user ID, document name and
// stored password.
constexpr DWORD kJcJobTexts = 0x9E;
// The values a document's settings hand over: the job texts and the authentication values.
constexpr DWORD kJcDocumentValues = kJcJobTexts | kJcAuthenticationValues;

// The job values in table order: value id, mask bit, the key that holds it (0: none).
struct JobValueMaskRow {
    DWORD id;
    DWORD mask;
    unsigned key;
};
// The 14 rows; *count receives their number.
const JobValueMaskRow* JobValueMaskTable(int* count);

// Runs a job-control message over the job values of `mask` (binding, pulls into the keys,
// pushes to the plug-in, unbinding); 0 or the binding's error.
DWORD PluginJcDispatch(SettingsContext* ctx, DWORD message, DWORD mask);
// One whole cycle: binds the plug-in, pulls or pushes the values of `mask`, unbinds; 0 or the
// binding's error. The IfEnabled forms do nothing (answering 0) while plug-in calls are off.
DWORD PluginJcPullValues(SettingsContext* ctx, DWORD mask);
DWORD PluginJcPushValues(SettingsContext* ctx, DWORD mask);
DWORD PluginJcPullValuesIfEnabled(SettingsContext* ctx, DWORD mask);
DWORD PluginJcPushValuesIfEnabled(SettingsContext* ctx, DWORD mask);

// 0 on success, else the error (the binding is then unloaded).
DWORD PluginJcLoad(JobControlBinding* binding, SettingsContext* ctx);
DWORD PluginJcUnload(JobControlBinding* binding, SettingsContext* ctx);
DWORD PluginJcOpen(SettingsContext* ctx);
DWORD PluginJcClose(SettingsContext* ctx);
DWORD PluginJcPullValue(SettingsContext* ctx, DWORD id);
DWORD PluginJcPushValue(SettingsContext* ctx, DWORD id, DWORD message);

// One value of a printer without a context, read into `buffer` (its size by id: 18, 34, 130
// or 2 bytes); the plug-in is bound for the call only. 1 when a value was read.
int PluginJcQueryPrinterValue(HANDLE printer, DWORD id, DWORD kind, WCHAR* buffer);
// The printer's spooler information of that level in a heap block (free with GlobalFree).
void* EnvQueryPrinterInfo(HANDLE printer, DWORD level);
