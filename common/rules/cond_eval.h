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

// The rules' verdict on an option of a record (option 0 asks about the item itself): 1 when
// its exclude (or disable) condition holds. Without a record or a constraint of the option the
// plain forms answer 0 (the custom-media gate row of an option may still exclude it); the strict
// form answers 1, excluding whatever the description does not name.
int CondEvalExcludeJudge(const ConstraintRecord* record, unsigned option, SettingsContext* ctx);
int CondEvalExcludeJudgeStrict(const ConstraintRecord* record, unsigned option,
                               SettingsContext* ctx);
int CondEvalDisableJudge(const ConstraintRecord* record, unsigned option, SettingsContext* ctx);
// The plain verdicts on a node's option (0 without a node), and on the record of a key symbol
// (-1 when no constraint record has the key symbol).
int CondIsOptionExcluded(const DescItemNode* node, unsigned option, SettingsContext* ctx);
int CondIsOptionDisabled(const DescItemNode* node, unsigned option, SettingsContext* ctx);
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
