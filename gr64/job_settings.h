// The job's settings at document start and the automatic output-size fitting.
#pragma once

#include "win/wintypes.h"

struct SettingsContext;

// Reloads the stored values, merges `devmode` with `flags`, fits and collates, and keeps the
// job values given through escapes across the reload (`userCodeByEscape`: the user code is one of
// them). Answers 1.
int GrRefreshJobSettings(SettingsContext* ctx, const void* devmode, DWORD flags, HANDLE printer,
                         DWORD jobId, bool userCodeByEscape);
void GrApplyJobCollateAndFit(SettingsContext* ctx);
void GrFitOutputPaperDuplex(SettingsContext* ctx);
void GrFitOutputPaperScale(SettingsContext* ctx);
// Snapshots of output size, scaling and scaling type before the fitting (A: duplex fitting,
// B: scale fitting). Saving with `on` 0 only clears the mark.
void GrSaveFitSnapshotA(SettingsContext* ctx, int on);
void GrRestoreFitSnapshotA(SettingsContext* ctx);
int GrIsFitSnapshotA(const SettingsContext* ctx);
void GrSetFitSnapshotA(const SettingsContext* ctx, int mark);
void GrSaveFitSnapshotB(SettingsContext* ctx, int on);
void GrRestoreFitSnapshotB(SettingsContext* ctx);
int GrIsFitSnapshotB(const SettingsContext* ctx);
void GrSetFitSnapshotB(const SettingsContext* ctx, int mark);
// Drops the snapshots of a context that is released.
void GrForgetFitSnapshots(const SettingsContext* ctx);
// Copies the user and credential keys of a job from one context to another.
void GrCopyJobCredentials(SettingsContext* target, SettingsContext* source);
