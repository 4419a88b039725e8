// What a settings context keeps beside its items: the saved copy of the settings buffer and its
// font tables, undo levels of the settings buffer, item-table snapshots, the model list entry
// of a driver and the build feature bits.
#pragma once

#include "win/wintypes.h"

struct SettingsContext;
struct ItemTable;
struct ModelEntry;

int CtxSaveDevmodeCopy(SettingsContext* ctx);
int CtxFreeFontTables(SettingsContext* ctx);
const ModelEntry* CtxFindModel(const SettingsContext* ctx, LPCWSTR driverName);
int CtxPushUndo(SettingsContext* ctx);
void CtxPopUndo(SettingsContext* ctx, int restore);
ItemTable* CtxSnapshotItems(SettingsContext* ctx);
void CtxRestoreItems(SettingsContext* ctx, ItemTable* snapshot);
int CtxTestFeatureBit(DWORD bit);
// Bit 15 of the static feature set.
BOOL ItemTestFeature15();
int CtxTestModelFlags(const SettingsContext* ctx, DWORD mask);
void* CtxAllocZeroed(SIZE_T bytes);
