// The condition evaluator over a context's value stack, the exclude, disable, alert and
// transact rules of a constraint record, the judge hooks, the custom-media gate and the
// lookups of nodes and records by key symbol.
#include "common/rules/cond_eval.h"

#include <atomic>
#include <cstring>

#include "common/rules/cond_computed.h"
#include "common/rules/desc_query.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/context_state.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/settings/module_seam.h"
#include "common/rules/model_lookups.h"
#include "common/catalogue/key_ids.h"
#include "win/winmem.h"

namespace {

// Ranges of keys whose values are computed rather than stored: the internal and computed
// condition keys (723-914), the modules' condition-hook keys and the judge-hook keys.
constexpr unsigned kKeyComputedFirst = 723, kKeyComputedLast = 914;
constexpr unsigned kKeyModuleFirst = Key::wdmJudgeHookUcf00,
                   kKeyModuleLast = Key::wdmJudgeHookUcf915;
constexpr unsigned kKeyHookFirst = Key::wdmJudgeHookCore00, kKeyHookLast = Key::wdmJudgeHookCore031;

// Atomic, so the handler can be replaced while a transact list is running elsewhere; null means
// none is plugged in.
std::atomic<CondBuiltInFuncHandler> builtInFuncHandler{nullptr};

// The context's stack, seen from one evaluation: values below `base` belong to the callers.
struct Stack {
    SettingsContext* ctx;
    // Top of the stack when this evaluation began. Pop refuses to go below it, so faulty code
    // cannot consume operands of an outer evaluation that is still in progress.
    int16_t base;

    bool Push(int32_t value) { return CondStackPush(ctx, value) == 1; }
    bool Pop(int32_t* value) {
        // The bounds are tested here because CondStackPop answers 0 for an empty stack, which
        // could not be told from a popped 0.
        const int16_t top = ctx->work->condStackTop;
        if (top <= base || top > kCondStackValues)
            return false;
        *value = CondStackPop(ctx);
        return true;
    }
};

bool HasStack(const SettingsContext* ctx) {
    return ctx && ctx->work && ctx->work->condStackValues;
}

// Text keys take part in conditions by their length, so a comparison with 0 asks whether the text
// is empty.
bool IsTextType(uint32_t code) {
    return code == ITEM_TYPE_ANSI_ALT || code == ITEM_TYPE_WIDE_ALT || code == ITEM_TYPE_ANSI ||
           code == ITEM_TYPE_WIDE;
}

// Length in characters of a text key's value.
uint32_t TextLength(SettingsContext* ctx, const SettingItem* item) {
    // One character more than the widest text the field can hold, so the count always ends.
    size_t chars = ItemTypeSize(item->typeWord) + 1;
    // GPTR zero-fills the block, so a text that is never written counts as length 0. A failed
    // allocation gives 0 as well.
    auto* buffer = static_cast<WCHAR*>(GlobalAlloc(GPTR, chars * sizeof(WCHAR)));
    if (!buffer)
        return 0;
    ItemGetString(ctx, item, buffer);
    uint32_t n = 0;
    while (n < chars && buffer[n])
        ++n;
    GlobalFree(buffer);
    return n;
}

// Chooses the source of an operand by key range first and by item type second. The range tests
// come first because those keys have no stored value to read; a key outside the ranges is read as
// text length or as its current option.
uint32_t FetchOperand(SettingsContext* ctx, const SettingItem* item, unsigned key) {
    if (key >= kKeyComputedFirst && key <= kKeyComputedLast)
        return static_cast<uint32_t>(CondEvalComputedKey(ctx, key));
    if (key >= kKeyModuleFirst && key <= kKeyModuleLast) {
        return static_cast<uint32_t>(CtxModuleConditionKey(ctx, key));
    }
    if (key >= kKeyHookFirst && key <= kKeyHookLast)
        return static_cast<uint32_t>(CondEvalJudgeHook(ctx, key));
    if (IsTextType(ItemTypeCode(item->typeWord)))
        return TextLength(ctx, item);
    return static_cast<uint32_t>(ItemGetOptionById(ctx, key, nullptr));
}

// Operands arrive as unsigned, so ordering is unsigned too: -1 becomes 0xFFFFFFFF and is greater
// than 1. Every operator yields 0 or 1, and an unknown one yields 0.
int32_t Apply(uint16_t op, uint32_t left, uint32_t right) {
    switch (op) {
    case COND_OP_EQ:
        return left == right;
    case COND_OP_NE:
        return left != right;
    case COND_OP_AND:
        return left != 0 && right != 0;
    case COND_OP_OR:
        return left != 0 || right != 0;
    case COND_OP_GT:
        return left > right;
    case COND_OP_LT:
        return left < right;
    case COND_OP_GE:
        return left >= right;
    case COND_OP_LE:
        return left <= right;
    default:
        return 0;
    }
}

// The evaluation proper; false when it stops early (its result is then 0).
bool Run(const CondCell* code, SettingsContext* ctx, Stack& stack, int32_t* result) {
    // The last key read is remembered with its value, so code that tests one key several times in
    // a row, such as key == 1 or key == 2, fetches it once. This matters for computed keys, which
    // are worked out afresh on each fetch. Literals and operators in between leave the memory
    // intact.
    unsigned rememberedKey = 0;
    uint32_t rememberedValue = 0;
    for (const CondCell* cell = code;; ++cell) {
        CondCell c;
        // The cell is copied out bytewise, so the code array need not be aligned for CondCell.
        std::memcpy(&c, cell, sizeof c);
        if (c.kind == COND_KEY) {
            if (c.value != rememberedKey) {
                // The item must exist even for computed, module and hook keys, whose values do not
                // come from it. An unknown key ends the whole evaluation with 0, not just the
                // comparison it belongs to.
                const SettingItem* item = ItemFind(ctx, c.value);
                if (!item)
                    return false;
                rememberedValue = FetchOperand(ctx, item, c.value);
                rememberedKey = c.value;
            }
            if (!stack.Push(static_cast<int32_t>(rememberedValue)))
                return false;
        } else if (c.kind == COND_LITERAL) {
            if (!stack.Push(c.value))
                return false;
        } else if (c.kind == COND_OPERATOR) {
            int32_t a = 0, b = 0;
            // END is the only successful way out of the loop, so every code array must contain
            // one. The value on top is the result; anything left beneath it is discarded by
            // CondEvaluate.
            if (c.value == COND_OP_END) {
                if (!stack.Pop(&a))
                    return false;
                *result = a;
                return true;
            }
            if (c.value == COND_OP_NOT) {
                if (!stack.Pop(&a) || !stack.Push(a == 0))
                    return false;
            } else if (c.value >= COND_OP_EQ && c.value <= COND_OP_LE) {
                // The right operand was pushed last and so comes off first. For the cells 5, 3, GT
                // this pops b = 3, then a = 5, and pushes 5 > 3, which is 1.
                if (!stack.Pop(&b) || !stack.Pop(&a) ||
                    !stack.Push(Apply(c.value, static_cast<uint32_t>(a), static_cast<uint32_t>(b))))
                    return false;
            }
        }
    }
}

// Reduces the raw result to 0 or 1, so code that leaves 5 on the stack counts as 1. Null code
// counts as 0.
int Eval(const CondCell* code, SettingsContext* ctx) {
    return CondEvaluate(code, ctx) != 0 ? 1 : 0;
}

bool CustomMediaGateOn(SettingsContext* ctx) {
    return ModelTestFeature(ctx, 5) && CtxTestFeatureBit(12) && CtxTestModelFlags(ctx, 1);
}

// Refines the exclude answer `result` of an option through its custom-media gate row.
int GateExclude(const ConstraintRecord* record, unsigned option, bool ownConstraint, int result,
                SettingsContext* ctx) {
    const CustomMediaRow* row = CondFindOptionGate(option);
    if (!row)
        return result;
    // An option with a constraint of its own keeps that answer when feature 2 is present and the
    // lock item is nonzero; the two gate tests below are then skipped.
    if (ownConstraint && ModelTestFeature(ctx, 2) &&
        ItemGetValue(ctx, Key::rdmLock000InfoBitMedia, nullptr))
        return result;
    // The row's entry is the smallest data count at which the option is available. With entry 3, a
    // count of 2 excludes the option, while a count of 3 goes on to the judge of the base media.
    if (ItemGetValue(ctx, Key::wdmCustomMediaDataNum, nullptr) < row->entry)
        return 1;
    // The option inherits the exclude rule of the media it is based on. Without such a rule the
    // answer passed in stands.
    const CondCell* judge = CondGetGateJudge(ctx, record, row->baseMediaKey);
    return judge ? Eval(judge, ctx) : result;
}

// The value-symbol row that names option `v` of a node; its value, or 0.
uint16_t GateMediaOption(const SymbolTable* table, const DescItemNode* node, uint64_t v) {
    if (!table || !table->rows)
        return 0;
    const auto* rows = static_cast<const ValueSymbol*>(table->rows);
    for (int i = 0; i < table->count; ++i) {
        // All three fields must agree, since the same number can appear in rows of other items or
        // symbols.
        if (rows[i].itemId == node->keyId && rows[i].symbolId == node->keySymbol &&
            static_cast<uint64_t>(rows[i].number) == v)
            return rows[i].value;
    }
    return 0;
}

} // namespace

// Evaluations can nest on one context: each starts at the current top and puts it back at the end.
// If a caller has two values pending at top 2, the inner run works from slot 2 upwards and leaves
// the top at 2. A missing stack, null code or an early stop gives 0.
int32_t CondEvaluate(const CondCell* code, SettingsContext* ctx) {
    if (!code || !HasStack(ctx))
        return 0;
    Stack stack{ctx, ctx->work->condStackTop};
    if (stack.base < 0 || stack.base > kCondStackValues)
        return 0;
    int32_t result = 0;
    if (!Run(code, ctx, stack, &result))
        result = 0;
    // Restored on failure too, since a run that stops early may leave operands behind that would
    // otherwise use up the stack for later evaluations.
    ctx->work->condStackTop = stack.base;
    return result;
}

int CondStackPush(SettingsContext* ctx, int32_t value) {
    if (!HasStack(ctx))
        return 0;
    WorkArea* w = ctx->work;
    // A full stack refuses the value and stays unchanged; the evaluation that pushed it then stops
    // with 0.
    if (w->condStackTop < 0 || w->condStackTop >= kCondStackValues)
        return 0;
    w->condStackValues[w->condStackTop++] = value;
    return 1;
}

int32_t CondStackPop(SettingsContext* ctx) {
    if (!HasStack(ctx))
        return 0;
    WorkArea* w = ctx->work;
    if (w->condStackTop <= 0 || w->condStackTop > kCondStackValues)
        return 0;
    return w->condStackValues[--w->condStackTop];
}

// Option 0 stands for the item as a whole and uses the record's own rule. For other options the
// custom-media gate is consulted only when the own rule gave 0, so it can add an exclusion but
// never lift one.
int CondEvalExcludeJudge(const ConstraintRecord* record, unsigned option, SettingsContext* ctx) {
    if (!record)
        return 0;
    if (option == 0)
        return Eval(record->exclude, ctx);
    const OptionConstraint* own = DescFindOptionConstraint(record, option);
    int result = own ? Eval(own->exclude, ctx) : 0;
    if (result == 0 && CustomMediaGateOn(ctx))
        result = GateExclude(record, option, own != nullptr, result, ctx);
    return result;
}

// Differs from CondEvalExcludeJudge in that a missing record or an option without a constraint
// counts as excluded, and in that the custom-media gate is not asked.
int CondEvalExcludeJudgeStrict(const ConstraintRecord* record, unsigned option,
                               SettingsContext* ctx) {
    if (!record)
        return 1;
    if (option == 0)
        return Eval(record->exclude, ctx);
    const OptionConstraint* own = DescFindOptionConstraint(record, option);
    return own ? Eval(own->exclude, ctx) : 1;
}

int CondEvalDisableJudge(const ConstraintRecord* record, unsigned option, SettingsContext* ctx) {
    if (!record)
        return 0;
    if (option == 0)
        return Eval(record->disable, ctx);
    const OptionConstraint* own = DescFindOptionConstraint(record, option);
    return own ? Eval(own->disable, ctx) : 0;
}

int CondIsOptionExcluded(const DescItemNode* node, unsigned option, SettingsContext* ctx) {
    return node ? CondEvalExcludeJudge(node->constraint, option, ctx) : 0;
}

int CondIsOptionDisabled(const DescItemNode* node, unsigned option, SettingsContext* ctx) {
    return node ? CondEvalDisableJudge(node->constraint, option, ctx) : 0;
}

// Returns -1 when no record carries the symbol, or the context has no description image. Callers
// must tell that apart from 1, as both are nonzero.
int CondIsOptionExcludedBySymbol(unsigned symbol, unsigned option, SettingsContext* ctx) {
    const ConstraintRecord* record = DescFindConstraint(symbol, ctx);
    return record ? CondEvalExcludeJudge(record, option, ctx) : -1;
}

int CondIsOptionDisabledBySymbol(unsigned symbol, unsigned option, SettingsContext* ctx) {
    const ConstraintRecord* record = DescFindConstraint(symbol, ctx);
    return record ? CondEvalDisableJudge(record, option, ctx) : -1;
}

uint16_t CondFindAlertInList(const AlertEntry* list, SettingsContext* ctx) {
    for (const AlertEntry* alert = list; alert; alert = alert->next) {
        // An alert without a judge is passed over, whereas a transact entry without one always
        // runs. The first alert that holds wins, so list order is priority.
        if (alert->judge && Eval(alert->judge, ctx))
            return alert->messageId;
    }
    return 0;
}

uint16_t CondFindAlert(const DescItemNode* node, SettingsContext* ctx) {
    if (!node || !node->constraint)
        return 0;
    return CondFindAlertInList(node->constraint->alerts, ctx);
}

// Runs the entries in order, each judged against the settings as the earlier entries left them.
// Returns the id of the first action of kind 1 reached, or 0 when the list runs to its end;
// settings changed before that point stay changed.
uint16_t CondRunTransactList(const TransactEntry* list, SettingsContext* ctx) {
    const CondCell* previous = nullptr;
    bool previousHeld = false;
    for (const TransactEntry* entry = list; entry; entry = entry->next) {
        const CondCell* judge = entry->judge;
        bool holds;
        if (!judge)
            holds = true;
        else if (judge == previous && !previousHeld)
            holds = false; // the same code was false and nothing has run since
        else
            holds = Eval(judge, ctx) != 0;
        // Only a false result may be reused, and only by the entry directly after it. With judges
        // J, J, where J is false, the second is skipped unevaluated; if J was true, its actions
        // may have altered what J reads, so it is evaluated again.
        previous = judge;
        previousHeld = holds;
        if (!holds)
            continue;
        for (const ActionEntry* action = entry->actions; action; action = action->next) {
            // Ends the whole list, not just this entry, so later actions and entries do not run.
            if (action->kind == 1)
                return action->id;
            // Loaded once into a local, so the pointer tested is the pointer called even if it is
            // replaced in between. Without a handler the action is treated as an ordinary
            // assignment.
            CondBuiltInFuncHandler handler = builtInFuncHandler.load();
            if (action->id == Key::wdmBuiltInFunc && handler) {
                handler(ctx, static_cast<uint16_t>(action->value & 0xFFFF));
                continue;
            }
            // Widening through int64_t keeps the sign, so a value of -1 arrives as all ones in 64
            // bits.
            ItemSetValueOrText(ctx, action->id, static_cast<uint64_t>(int64_t{action->value}));
        }
    }
    return 0;
}

uint16_t CondRunItemTransact(const DescItemNode* node, SettingsContext* ctx) {
    if (!node || !node->constraint)
        return 0;
    return CondRunTransactList(node->constraint->transacts, ctx);
}

uint16_t CondRunTransactBySymbol(unsigned symbol, SettingsContext* ctx) {
    const ConstraintRecord* record = DescFindConstraint(symbol, ctx);
    return record ? CondRunTransactList(record->transacts, ctx) : 0;
}

int32_t CondEvalJudgeHook(SettingsContext* ctx, unsigned key) {
    if (key != Key::wdmJudgeHookCore00)
        return 0;
    // The masks limit what counts: a preview value of 0x100 has a zero low byte and fails the
    // test, while a front-function value of 0x100 passes.
    return (ItemGetValue(ctx, Key::rdmFrontFunc, nullptr) & 0x100) != 0 &&
           ItemGetValue(ctx, Key::rdmAPIUseFlag, nullptr) == 0 &&
           (ItemGetValue(ctx, Key::rdmKolator, nullptr) & 1) == 0 &&
           (ItemGetValue(ctx, Key::rdmPreviewPrint, nullptr) & 0xFF) != 0 &&
           (ItemGetValue(ctx, Key::rdmVLInstalled, nullptr) & 0xFF) != 0;
}

const CustomMediaRow* CondFindOptionGate(unsigned option) {
    // A row with option value 0 ends the table, so asking for option 0 finds nothing.
    for (const CustomMediaRow* row = ModelCustomMediaKeys(); row && row->optionValue; ++row) {
        if (row->optionValue == option)
            return row;
    }
    return nullptr;
}

// Finds the exclude rule of the media currently selected under baseMediaKey. The record's symbol
// leads to its bound node, the setting's number is translated to an option value, and that
// option's constraint on the node supplies the code. Null at any step means there is no rule to
// inherit.
const CondCell* CondGetGateJudge(SettingsContext* ctx, const ConstraintRecord* record,
                                 unsigned baseMediaKey) {
    // A context whose page table is not made yet has no control bound to a node.
    const GroupTable* groups = ctx ? ctx->groupTable : nullptr;
    if (!record || !groups)
        return nullptr;
    const GroupMember* member = nullptr;
    // Stops at the first group that has a member for the symbol.
    for (int i = 0; !member && i < groups->count; ++i)
        member = ItemFindMemberBySymbol(ctx, &groups->items[i], record->keySymbol);
    const DescItemNode* node = member ? static_cast<const DescItemNode*>(member->node) : nullptr;
    if (!node || !node->valueData)
        return nullptr;
    uint64_t v = ItemGetValue(ctx, baseMediaKey, nullptr);
    // The value symbols take precedence; the resource symbols are searched only when those give 0,
    // which is also the answer for no match.
    uint16_t d = GateMediaOption(ctx->valueSymbols, node, v);
    if (!d)
        d = GateMediaOption(ctx->resourceSymbols, node, v);
    if (!d)
        return nullptr;
    for (auto* option = static_cast<const DescOptionNode*>(node->valueData); option;
         option = ItemNextChoice(node, option)) {
        // The translated value must be among the node's actual choices before its constraint is
        // used.
        if (option->value == d) {
            const OptionConstraint* own = DescFindOptionConstraint(node->constraint, d);
            return own ? own->exclude : nullptr;
        }
    }
    return nullptr;
}

DescItemNode* DescFindItemBySymbol(unsigned symbol, const SettingsContext* ctx) {
    if (!ctx || !ctx->descImage)
        return nullptr;
    for (DescItemNode* node = ctx->descImage->items; node; node = node->next) {
        if (node->keySymbol == symbol)
            return node;
    }
    return nullptr;
}

// Records are matched by key symbol, not key id, and the first match in the list is returned. The
// pointer refers into the context's description image and is not a copy.
ConstraintRecord* DescFindConstraint(unsigned symbol, const SettingsContext* ctx) {
    if (!ctx || !ctx->descImage)
        return nullptr;
    for (ConstraintRecord* record = ctx->descImage->constraints; record; record = record->next) {
        if (record->keySymbol == symbol)
            return record;
    }
    return nullptr;
}

OptionConstraint* DescFindOptionConstraint(const ConstraintRecord* record, unsigned option) {
    if (!record)
        return nullptr;
    for (OptionConstraint* own = record->items; own; own = own->next) {
        if (own->optionValue == option)
            return own;
    }
    return nullptr;
}

// Replaces the handler for every context, as there is one per process; null removes it.
void CondSetBuiltInFuncHandler(CondBuiltInFuncHandler handler) {
    builtInFuncHandler.store(handler);
}
