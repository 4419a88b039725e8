/*
 * Carries out the dialog rules against the SettingsContext passed in. An alert list is searched
 * for the entry that fires, the user's answer to it then selects an action row whose transacts
 * run, and a separate dispatcher performs numbered post-change actions. Keyboard focus for a page
 * that has no window yet is parked in the UiPages state.
 */
#include "ui64/framework/rule_runners.h"

#include "common/catalogue/item_def.h"
#include "common/description/desc_image.h"
#include "common/rules/cond_eval.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/settings/units.h"
#include "common/storage/unit_settings.h"
#include "ui64/pages/pages.h"
#include "win/winuser.h"

namespace {
constexpr DWORD kChangePageAction = 0x10000000;
} // namespace

const AlertEntry* CondFindAlertEntry(const AlertEntry* list, SettingsContext* ctx) {
    // List order is priority: when two conditions hold, the earlier alert is returned and the
    // later one is not evaluated.
    for (const AlertEntry* alert = list; alert; alert = alert->next)
        if (alert->judge && CondEvaluate(alert->judge, ctx) != 0)
            return alert;
    return nullptr;
}

uint16_t CondApplyAlertAnswer(const DescItemNode*, const AlertEntry* alert, uint16_t answer,
                              SettingsContext* ctx) {
    if (!alert)
        return 0;
    for (const AlertActionEntry* row = alert->actions; row; row = row->next) {
        if (row->button != answer)
            continue;
        const uint16_t result = CondRunTransactList(row->transacts, ctx);
        // The answer's control gets the keyboard focus on its page, or, on a dialog the answer
        // opens, once it is open.
        UiPages(ctx)->answerFocusPage = 0;
        // The reset above drops a focus request left by an earlier answer, so a row with group id
        // 0 leaves nothing pending.
        if (const OptionGroup* page = row->groupId ? ItemFindGroup(ctx, row->groupId) : nullptr) {
            if (page->window) {
                SetFocus(GetDlgItem(page->window, row->controlId));
            } else {
                UiPages(ctx)->answerFocusPage = row->groupId;
                UiPages(ctx)->answerFocusControl = row->controlId;
            }
        }
        return result;
    }
    return 0;
}

void PageRunPostChangeAction(SettingsContext* ctx, uint16_t code) {
    if (!ctx)
        return;
    switch (code) {
    case 1:
    case 3:
    case 4:
        ItemDeriveSizeKeys(ctx, code);
        break;
    case 2:
        ItemRaiseChangeFlags(ctx, kChangePageAction);
        break;
    default:
        CtxBroadcastModules(ctx, code);
        break;
    }
}
