// The trays the installed options give a printer: what the printer properties' OK, the tray
// list and a change of the settings by name mark present, so that what the trays hold answers
// (DC_MEDIAREADY) as soon as an option is stored.
#pragma once

#include <cstdint>

struct SettingsContext;
struct DescItemNode;

// Marks the trays the description offers now (the options of `node`, else of the printer
// properties' tray list) present and the ones it excludes absent (rdmTrayField0 + tray
// index); gives the offered trays' option values, in order, into `offered` (up to `room`) and
// answers their count.
int UiMarkPresentTrays(SettingsContext* ctx, const DescItemNode* node, uint16_t* offered, int room);
