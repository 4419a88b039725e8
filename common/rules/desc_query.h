// Read-only queries of the compiled description by key id: the item node, its type, default,
// value data and options, the options allowed now, the margin ranges, the resolution table,
// and the evaluator's value stack of a context.
#pragma once

#include <cstdint>

#include "common/description/desc_image.h"
#include "win/wintypes.h"

struct SettingsContext;

// The description's item node of a key (its slot, else the item list); null when none.
DescItemNode* DescFindItemById(unsigned id, const SettingsContext* ctx);
// The node as the settings code sees it: the custom-size width and length (340, 341) take the
// definition valid for custom-size input type 1.
DescItemNode* DescGetItem(unsigned id, SettingsContext* ctx);
// Flags: 1 the exclude condition, 2 the disable condition of the item itself.
DescItemNode* DescSelectItemVariant(unsigned id, SettingsContext* ctx, int flags);
// The constraint record of the key's node; null when none.
ConstraintRecord* DescGetItemConstraint(unsigned id, SettingsContext* ctx);
uint16_t DescGetItemType(unsigned id, SettingsContext* ctx);  // without Identity, TypeUnknown
uint16_t DescGetItemFlags(unsigned id, SettingsContext* ctx); // the whole type word
// The description's default of the key: the default option's value, the boolean, the numeric
// default or the string's first 16 bits; 0 without one.
int64_t DescGetItemDefault(unsigned id, SettingsContext* ctx);
// The node's value data (option list or numeric record); `index` (when given) gets the default
// option's index of a single-choice key.
void* DescGetItemValues(unsigned id, SettingsContext* ctx, int16_t* index);
// Options of the key's option list; 0 for a key without one, -1 without a node.
int DescCountItemOptions(unsigned id, SettingsContext* ctx);
// 1 when the description defines the key with a known type.
int DescIsItemDefined(SettingsContext* ctx, int unused, unsigned id);
// Option numbers of the allowed options of a PickOne key into `codes` (when given); their
// count, or -1 when none is allowed or the key cannot be listed.
int DescListAllowedOptions(SettingsContext* ctx, uint32_t* codes, unsigned id);
// Whether a PickOne key's options hold one whose number is `number`: 1 or 0; -1 when the key
// has no list of options in the description (so the description says nothing about it).
int DescHasOptionNumber(SettingsContext* ctx, unsigned id, int32_t number);
// The numeric ranges of the shift margins (rdmShiftMarginX, Y) and of the creep margins
// (inside, outside) into the outputs that are given; 0 when none is given or a range is missing.
int DescGetShiftMarginRange(SettingsContext* ctx, int32_t* xMin, int32_t* xMax, int32_t* yMin,
                            int32_t* yMax);
int DescGetCreepMarginRange(SettingsContext* ctx, int32_t* insideMin, int32_t* insideMax,
                            int32_t* outsideMin, int32_t* outsideMax);
// The strict exclude verdict (CondEvalExcludeJudgeStrict) on the key's constraint record; -1
// when the key has none.
int CondIsOptionExcludedStrict(unsigned id, unsigned option, SettingsContext* ctx);
// Number of nodes of an image list from its first node (every list starts with its link).
int DescListLength(const void* first);

struct ResolutionEntry {
    int16_t code; // 0 ends the table
    uint16_t xDpi;
    uint16_t yDpi;
};
// The resolution table's row of a code; null for 0 or an unknown code.
const ResolutionEntry* DescFindResolution(int code);
// Code of the row with both resolutions; 0 when none.
int DescFindResolutionCode(unsigned xDpi, unsigned yDpi);
// Code of the first row with the horizontal resolution, or of the next one after `code`; 0 when
// none.
int DescFindResolutionByDpi(unsigned xDpi);
int DescNextResolutionByDpi(unsigned xDpi, int code);

constexpr int kCondStackValues = 256;
// Gives the context the evaluator's value stack: kCondStackValues values in a block of its
// own. 0, or -1 when out of memory.
int CondStackCreate(SettingsContext* ctx);
// Frees the context's value stack; nothing without one.
void CondStackFree(SettingsContext* ctx);
