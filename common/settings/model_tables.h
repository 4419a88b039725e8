// The model's constant data tables and the small lookups over them: build features, legal
// values per key, fixed key and value sets, device codes of trays, papers, media and options.
#pragma once

#include "win/wintypes.h"

struct SettingsContext;

// Build features 0-5 are built in; the context is not consulted.
BOOL ModelTestFeature(const SettingsContext* context, int feature);

// Output-paper list: paper sizes in two parts separated by 1027, ended by 0 (empty here).
const LONG* ModelOutPaperList();
// 1 when the paper is in the part of the output-paper list that the default paper selects
// (the first part for Letter or A4, the part after 1027 otherwise).
BOOL ModelIsOutPaperListedFor(const LONG* list, LONG defaultPaper, LONG paper);
BOOL ModelIsOutPaperListed(const SettingsContext* context, LONG paper);
