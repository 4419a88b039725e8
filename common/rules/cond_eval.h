// The condition evaluator and the rule functions: postfix condition code evaluated over the
// current settings of a context, and the exclude, disable, alert and transact questions asked
// of an item's constraint record.
#pragma once

#include <cstdint>

#include "common/description/desc_image.h"
#include "common/catalogue/model_tables.h"

struct SettingsContext;

// The value of condition code; 0 for null code, a key without a settings item, or code that
// would overrun the value stack or pop below the values it pushed. Every return leaves the
// stack at the level it found.
int32_t CondEvaluate(const CondCell* code, SettingsContext* ctx);
// Bounded push and pop of the context's stack: a push onto a full stack returns 0 and stores
// nothing; a pop from an empty one returns 0. Push returns 1 when stored.
int CondStackPush(SettingsContext* ctx, int32_t value);
int32_t CondStackPop(SettingsContext* ctx);

// Option 0 asks about the item itself.
int CondEvalExcludeJudge(const ConstraintRecord* record, unsigned option, SettingsContext* ctx);
int CondEvalExcludeJudgeStrict(const ConstraintRecord* record, unsigned option,
                               SettingsContext* ctx);
int CondEvalDisableJudge(const ConstraintRecord* record, unsigned option, SettingsContext* ctx);
int CondIsOptionExcluded(const DescItemNode* node, unsigned option, SettingsContext* ctx);
int CondIsOptionDisabled(const DescItemNode* node, unsigned option, SettingsContext* ctx);
// -1 when no constraint record has the key symbol.
int CondIsOptionExcludedBySymbol(unsigned symbol, unsigned option, SettingsContext* ctx);
int CondIsOptionDisabledBySymbol(unsigned symbol, unsigned option, SettingsContext* ctx);

// Message id of the first alert whose condition holds; 0 when none.
uint16_t CondFindAlertInList(const AlertEntry* list, SettingsContext* ctx);
uint16_t CondFindAlert(const DescItemNode* node, SettingsContext* ctx);
// 0 when the run completed, else the group id of the action that stopped it.
uint16_t CondRunTransactList(const TransactEntry* list, SettingsContext* ctx);
uint16_t CondRunItemTransact(const DescItemNode* node, SettingsContext* ctx);
uint16_t CondRunTransactBySymbol(unsigned symbol, SettingsContext* ctx);

// Value of a judge-hook key (1420-1451).
int32_t CondEvalJudgeHook(SettingsContext* ctx, unsigned key);
// The custom-media gate row of an option value; null when the option has none.
const CustomMediaRow* CondFindOptionGate(unsigned option);
// The exclude condition of the record's option that names the current value of the gate's
// base media key (found through the page control bound to the record's key); null when none.
const CondCell* CondGetGateJudge(SettingsContext* ctx, const ConstraintRecord* record,
                                 unsigned baseMediaKey);

// The description's item node of a key symbol; null when none.
DescItemNode* DescFindItemBySymbol(unsigned symbol, const SettingsContext* ctx);
// The description's constraint record of a key symbol; null when none.
ConstraintRecord* DescFindConstraint(unsigned symbol, const SettingsContext* ctx);
// The record's own constraint of an option value; null when none.
OptionConstraint* DescFindOptionConstraint(const ConstraintRecord* record, unsigned option);

// The interface library's handling of a transact action on the built-in function key (1018):
// the key is not written; the low 16 bits of the value go to the handler as a post-change
// action code. Null (the default) writes the key like any other.
using CondBuiltInFuncHandler = void (*)(SettingsContext* ctx, uint16_t actionCode);
// Plugs the handler (null: the key is written again).
void CondSetBuiltInFuncHandler(CondBuiltInFuncHandler handler);
