// Display-unit ranges of the custom-size controls and the inch size clamped into them.
#pragma once

#include "win/wintypes.h"

struct SettingsContext;
struct GroupMember;

// A control's range in display units: the custom-size limits of the current page when they
// apply, else the numeric range of the control's description item; FALSE when it has neither.
BOOL ItemGetNodeRangeInDisplayUnit(SettingsContext* context, const GroupMember* member,
                                   DWORD* outMin, DWORD* outMax);

// The inch keys 594 and 595 := the custom size (keys 341 and 340) in display units, moved into
// the ranges of the custom-size input page's controls where the stored size lies within the
// controls' own ranges; nothing without the page or either control.
void ExtClampInchPaperSize(SettingsContext* context);
