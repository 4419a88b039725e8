// The interface library's builds of the rule runners: the first alert that fires, the answer
// to an alert, and a transact action on the built-in function key (1018), which runs a
// post-change action of the pages instead of writing the key.
#pragma once

#include "win/windows.h"

#include <cstdint>

struct SettingsContext;
struct AlertEntry;
struct DescItemNode;

// The first alert of the list whose condition holds; null when none (an alert without a
// condition never fires).
const AlertEntry* CondFindAlertEntry(const AlertEntry* list, SettingsContext* ctx);
// Runs the transact list of the alert's action row for the message-box answer; the group id
// that ended the run, or 0 (also when the alert has no row for the answer).
uint16_t CondApplyAlertAnswer(const DescItemNode* node, const AlertEntry* alert, uint16_t answer,
                              SettingsContext* ctx);
// Codes 1, 3 and 4 re-derive the paper-dependent keys with that code, 2 raises change flag
// 0x10000000, any other code goes to the page modules; nothing for a null context.
void PageRunPostChangeAction(SettingsContext* ctx, uint16_t code);
