// Read-only queries of the compiled description by key id: the item node, its type, default,
// value data and options, the options allowed now, the margin ranges, the resolution table,
// and the evaluator's value stack of a context.
#pragma once

#include <cstdint>

#include "common/description/desc_image.h"
#include "win/wintypes.h"

struct SettingsContext;

DescItemNode* DescFindItemById(unsigned id, const SettingsContext* ctx);
// The node as the settings code sees it: the custom-size width and length (340, 341) take the
// definition valid for custom-size input type 1.
DescItemNode* DescGetItem(unsigned id, SettingsContext* ctx);
// Flags: 1 the exclude condition, 2 the disable condition of the item itself.
DescItemNode* DescSelectItemVariant(unsigned id, SettingsContext* ctx, int flags);
ConstraintRecord* DescGetItemConstraint(unsigned id, SettingsContext* ctx);
uint16_t DescGetItemType(unsigned id, SettingsContext* ctx);  // without Identity, TypeUnknown
uint16_t DescGetItemFlags(unsigned id, SettingsContext* ctx); // the whole type word
int64_t DescGetItemDefault(unsigned id, SettingsContext* ctx);
void* DescGetItemValues(unsigned id, SettingsContext* ctx, int16_t* index);
int DescCountItemOptions(unsigned id, SettingsContext* ctx);
int DescIsItemDefined(SettingsContext* ctx, int unused, unsigned id);
// Option numbers of the allowed options of a PickOne key into `codes` (when given); their
// count, or -1 when none is allowed or the key cannot be listed.
int DescListAllowedOptions(SettingsContext* ctx, uint32_t* codes, unsigned id);
int DescGetShiftMarginRange(SettingsContext* ctx, int32_t* xMin, int32_t* xMax, int32_t* yMin,
                            int32_t* yMax);
int DescGetCreepMarginRange(SettingsContext* ctx, int32_t* insideMin, int32_t* insideMax,
                            int32_t* outsideMin, int32_t* outsideMax);
// The strict exclude test on the key's constraint record; -1 when the key has none.
int CondIsOptionExcludedStrict(unsigned id, unsigned option, SettingsContext* ctx);
DescItemNode* DescGetItemAt(SettingsContext* ctx, int index);
int DescListLength(const void* first);

struct ResolutionEntry {
    int16_t code; // 0 ends the table
    uint16_t xDpi;
    uint16_t yDpi;
};
const ResolutionEntry* DescFindResolution(int code);
int DescFindResolutionCode(unsigned xDpi, unsigned yDpi);
int DescFindResolutionByDpi(unsigned xDpi);
int DescNextResolutionByDpi(unsigned xDpi, int code);

// The evaluator's value stack: 256 values in a block of its own. 0, or -1 when out of memory.
constexpr int kCondStackValues = 256;
int CondStackCreate(SettingsContext* ctx);
void CondStackFree(SettingsContext* ctx);
