/*
 * Answers what the pages ask about their controls: the group behind a window, the value or text
 * behind a control, and whether the administrator has locked it. Values are reached through the
 * settings item a group member points to, and locks through the conditions attached to its
 * description node, with a lock key as the last resort. Lookups that find nothing answer null or
 * 0, so callers can pass on a failed search without testing it.
 */
#include "ui64/framework/page_state.h"

#include "common/catalogue/group_table.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/description/desc_image.h"
#include "common/rules/cond_eval.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"

namespace {

constexpr uint16_t kUiPickOne = 1, kUiPickMany = 2, kUiString = 16;
constexpr int kAdminLockFeature = 2;

uint16_t UiType(const DescItemNode* node) {
    // Only the low byte holds the type: 0x0110 gives 0x10, which is 16 and so kUiString. Comparing
    // the whole field would miss nodes with higher bits set.
    return static_cast<uint16_t>(node->uiType & 0xFF);
}

bool IsPick(const DescItemNode* node) {
    return UiType(node) == kUiPickOne || UiType(node) == kUiPickMany;
}

const DescItemNode* NodeOf(const GroupMember* member) {
    return member ? static_cast<const DescItemNode*>(member->node) : nullptr;
}

} // namespace

OptionGroup* ItemFindGroupByWindow(SettingsContext* ctx, HWND window) {
    GroupTable* pages = ctx ? ItemPageTable(ctx) : nullptr;
    if (!pages)
        return nullptr;
    for (int i = 0; i < pages->count; ++i)
        if (pages->items[i].window == window)
            return &pages->items[i];
    return nullptr;
}

uint64_t ItemGetValueAndItem(SettingsContext* ctx, unsigned symbol, SettingItem** outItem) {
    // The item is handed back even when it is null, so a caller can tell a symbol that wasn't
    // found from an option whose value is 0.
    SettingItem* item = ctx ? ItemFindBySymbol(ctx, symbol) : nullptr;
    if (outItem)
        *outItem = item;
    return item ? ItemGetOption(ctx, item) : 0;
}

uint64_t ItemMemberValue(SettingsContext* ctx, const GroupMember* member) {
    return member && member->item ? ItemGetOption(ctx, member->item) : 0;
}

int ItemMemberSetValue(SettingsContext* ctx, const GroupMember* member, uint64_t value) {
    return member && member->item ? ItemSetOption(ctx, member->item, value) : 0;
}

const BYTE* ItemMemberGetString(SettingsContext* ctx, unsigned controlId, WCHAR* text) {
    GroupMember* member = ctx ? ItemFindMemberByControlId(ctx, nullptr, controlId) : nullptr;
    return member && member->item ? ItemGetString(ctx, member->item, text) : nullptr;
}

const BYTE* ItemMemberSetString(SettingsContext* ctx, unsigned controlId, const WCHAR* text) {
    GroupMember* member = ctx ? ItemFindMemberByControlId(ctx, nullptr, controlId) : nullptr;
    return member && member->item ? ItemSetString(ctx, member->item, text) : nullptr;
}

// The node's type decides how the untyped entry is read, so the entry must belong to that node. A
// type that is neither a pick nor a string gives 0.
uint16_t CondOptionValue(const DescItemNode* node, const void* entry,
                         const OptionConstraint** outRows) {
    uint16_t value = 0;
    if (node && entry) {
        if (IsPick(node))
            value = static_cast<uint16_t>(static_cast<const DescOptionNode*>(entry)->value);
        else if (UiType(node) == kUiString)
            value = static_cast<uint16_t>(static_cast<const StringItemValue*>(entry)->defaultValue);
    }
    // The rows are written on every path, null included, so the caller's pointer is never left
    // unset. Value 0 gets no rows even when the node has a constraint record.
    if (outRows)
        *outRows = value != 0 && node->constraint ? node->constraint->items : nullptr;
    return value;
}

uint64_t ItemGetLockInfo(SettingsContext* ctx) {
    return ctx ? ItemGetValue(ctx, Key::rdmLockInfoLockInfo, nullptr) : 0;
}

int CondIsOptionLocked(const DescItemNode* node, unsigned option, SettingsContext* ctx) {
    const ConstraintRecord* record = node ? node->constraint : nullptr;
    if (!record)
        return 0;
    // Option 0 asks about the node as a whole. Any other option is judged by its own row alone,
    // and without a row it counts as unlocked, with no fallback to the node's condition.
    const CondCell* judge = record->third;
    if (option != 0) {
        const OptionConstraint* row = DescFindOptionConstraint(record, option);
        judge = row ? row->third : nullptr;
    }
    return judge && CondEvaluate(judge, ctx) != 0 ? 1 : 0;
}

// The model feature and the member's lockable mark come first; without either of them no condition
// is evaluated and the control is free.
int PageIsControlLocked(SettingsContext* ctx, const GroupMember* member) {
    if (!ctx || !member || !ModelTestFeature(ctx, kAdminLockFeature) || member->lockable == 0)
        return 0;
    if (const DescItemNode* node = NodeOf(member); node && node->constraint) {
        // The control id doubles as the option value here. The option's own condition goes before
        // the node's, and whichever is found gives the final answer, so one that says unlocked
        // keeps the lock key below from being asked.
        const OptionConstraint* row = DescFindOptionConstraint(node->constraint, member->controlId);
        if (row && row->third)
            return CondIsOptionLocked(node, member->controlId, ctx);
        if (node->constraint->third)
            return CondIsOptionLocked(node, 0, ctx);
    }
    // This is reached when neither the option nor the node carries a lock condition. A lock key id
    // of 0 means that the member has no such key.
    return member->lockKeyId != 0 && ItemGetValue(ctx, member->lockKeyId, nullptr) != 0 ? 1 : 0;
}
