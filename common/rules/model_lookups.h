// Lookups of the model data that read or write a context's items.
#pragma once

#include "win/wintypes.h"

#include <cstdint>

struct SettingsContext;

// Key 10023 reported with code 101 sets key 10110 to 1 and the flag to 1.
void ModelOnOptionKey(DWORD key, DWORD code, int* flag, SettingsContext* context);

// The text of key 10274 rdmOther from the driver type and the printer memory.
void ModelSetOtherText(SettingsContext* context);

// Description item nodes.
struct DescItemNode;
struct DescOptionNode;
// The first item node of the context's description whose key symbol is `symbol`; null when
// none or without a description.
DescItemNode* ItemFindNode(const SettingsContext* context, unsigned symbol);
// The option after `option` for a single- or multiple-choice item (UI type 1 or 2); null
// otherwise.
DescOptionNode* ItemNextChoice(const DescItemNode* node, const DescOptionNode* option);
// 1 when a non-zero symbol has a node whose exclude condition holds for the item itself.
BOOL ItemIsDisabled(SettingsContext* context, unsigned symbol);
