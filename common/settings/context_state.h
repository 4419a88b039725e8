// What a settings context keeps beside its items: the saved copy of the settings buffer and its
// font tables, undo levels of the settings buffer, item-table snapshots, the model list entry
// of a driver and the build feature bits.
#pragma once

#include "win/wintypes.h"

struct SettingsContext;
struct ItemTable;
struct ModelEntry;

// Copies the settings buffer into the saved copy, with font tables of its own; 0 without a
// saved copy.
int CtxSaveDevmodeCopy(SettingsContext* ctx);
// Frees the saved copy's three font tables; 0 without a saved copy.
int CtxFreeFontTables(SettingsContext* ctx);
// The model list's entry of a driver name (compared without case); null when not listed.
const ModelEntry* CtxFindModel(const SettingsContext* ctx, LPCWSTR driverName);
// Keeps the current settings buffer as undo level 0, dropping the oldest level.
int CtxPushUndo(SettingsContext* ctx);
// Drops undo level 0; with `restore` the settings buffer takes it back first and every
// item's changed marks are cleared. A font list (device fonts, cartridge fonts, substitution
// table) that no buffer points at afterwards is freed.
void CtxPopUndo(SettingsContext* ctx, int restore);
// 1 when the settings buffer holds exactly what undo level 0 keeps (nothing changed since the
// last push), 0 otherwise or without a level.
int CtxSameAsUndo(const SettingsContext* ctx);
// 1 when an undo level points at `block` as one of its font lists (device fonts, cartridge
// fonts, substitution table): it is not freed when the current buffer lets it go.
int CtxUndoHoldsFontTable(const SettingsContext* ctx, const void* block);
// Frees the font lists that only undo levels point at, and clears the levels' pointers (the
// context is being freed).
void CtxFreeUndoFontTables(SettingsContext* ctx);
// A copy of the context's item table; null when out of memory.
ItemTable* CtxSnapshotItems(SettingsContext* ctx);
// Puts a snapshot's items back (when the table still has their count) and frees the snapshot.
void CtxRestoreItems(SettingsContext* ctx, ItemTable* snapshot);
// 1 when the bit is set in the static build feature set.
int CtxTestFeatureBit(DWORD bit);
// Bit 15 of the static feature set.
BOOL ItemTestFeature15();
// 1 when the context's model feature bits share a bit with `mask`.
int CtxTestModelFlags(const SettingsContext* ctx, DWORD mask);
// A zero-filled block from the system heap; null when out of memory.
void* CtxAllocZeroed(SIZE_T bytes);
