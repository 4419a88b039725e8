// The apply engine (a control's new value through the rules of its setting: alerts asked,
// dependent changes, post-change actions) and the page refresh that re-shows every control by
// its setting and its conditions.
#include "ui64/pages/pages.h"
#include "ui64/pages/controls_state.h"

#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/key_ids.h"
#include "common/rules/cond_eval.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/settings/status_block.h"
#include "common/storage/environment.h"
#include "common/storage/resource_strings.h"
#include "common/storage/user_lists.h"
#include "common/storage/admin_lock_data.h"
#include "ui64/framework/page_state.h"
#include "ui64/framework/preset_list.h"
#include "ui64/framework/rule_runners.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

constexpr int kPresetKeyBase = 119;

bool Excluded(const GroupMember* m) {
    return (m->state & 3) != 0;
}

bool KeyChanged(SettingsContext* ctx, unsigned key) {
    const SettingItem* item = key ? ItemFind(ctx, static_cast<uint16_t>(key)) : nullptr;
    return item && (item->state & 3);
}

bool KeyOn(SettingsContext* ctx, uint16_t key) {
    return ItemGetValue(ctx, key, nullptr) != 0;
}

// Whether a setting the member shows besides its own changed: the six adjustments of a type-1
// list (the colour balance sample), the stamp and its fourteen keys of a type-8 list (the paper
// preview), and the copy-protection pattern's keys while it is on (its pictures).
bool DependencyChanged(SettingsContext* ctx, const GroupMember* m) {
    if (const void* record = CtlOptionListOfType(m, 1))
        for (int i = 0; i < 6; ++i)
            if (KeyChanged(ctx, CtlAdjustmentKey(record, i)))
                return true;
    if (const void* record = CtlOptionListOfType(m, 8)) {
        if (KeyChanged(ctx, Key::rdmFuncSelectWaterMark))
            return true;
        if (KeyOn(ctx, Key::rdmFuncSelectWaterMark))
            for (int i = 0; i < 14; ++i)
                if (KeyChanged(ctx, CtlPreviewKey(record, i)))
                    return true;
    }
    if (KeyOn(ctx, Key::rdmFuncSelectCopyProtect))
        for (unsigned key = Key::rdmCopyProtectColor; key <= Key::rdmCopyProtectLinePitch; ++key)
            if (key != Key::rdmCopyProtectFuncSelect7 && KeyChanged(ctx, key))
                return true;
    return false;
}

int PresetIndex(SettingsContext* ctx) {
    return static_cast<int>(
        static_cast<int64_t>(ItemGetOptionById(ctx, Key::rdmPresetNo, nullptr)) - kPresetKeyBase);
}

// When the favourite selection changed during a change, the favourite is selected anew.
void ReselectPreset(SettingsContext* ctx, OptionGroup* group, uint64_t before) {
    const uint64_t now = ItemGetOptionById(ctx, Key::rdmPresetNo, nullptr);
    if (now == before)
        return;
    const int n = PresetIndex(ctx);
    ListApplyPresetByIndex(ctx, n);
    ItemSetOptionById(ctx, Key::rdmPresetNo, static_cast<uint64_t>(n + kPresetKeyBase));
    if (group && group->window)
        SendDlgItemMessageW(group->window, Ctl::PRESET_ICONLIST, LB_SETCURSEL,
                            static_cast<WPARAM>(n), 0);
    PageRefresh(ctx, group, 1);
}

int ShowAnswer(SettingsContext* ctx, OptionGroup* group, const AlertEntry* alert) {
    return PageShowRuleMessage(ctx, alert, group ? group->window : nullptr);
}

// A dialog a rule names, opened over the page with the node's dependent changes held off while
// it is open; the page is shown anew when the dialog was cancelled. The dialog's result.
INT_PTR OpenRuleDialog(SettingsContext* ctx, OptionGroup* group, const DescItemNode* node,
                       uint16_t dialog) {
    PageUiState* ui = UiPages(ctx);
    ui->dependentGuardActive = 1;
    ui->dependentGuardNode = node;
    const INT_PTR result = PageOpenDialog(ctx, 4, dialog, group->window);
    if (result == 2)
        PageRefresh(ctx, group, 1);
    return result;
}

bool LocksApply(SettingsContext* ctx) {
    const BYTE os = StateGetByte(ctx, Key::rdmOSKind);
    return !((os == 1 || os == 2) && StateGetByte(ctx, Key::rdmNoPermission) == 1 &&
             StateGetByte(ctx, Key::rdmCallSrc) == 1);
}

static_assert(std::size(kStoreLockedKeys) == PageLockedValues::kKeys);

// The layout pictures of the N-up settings, portrait and landscape.
constexpr uint16_t kNupPictures[] = {Ctl::EDIT_CHOICE_NUP_TYPE, Ctl::EDIT_CHOICE_NUP_TYPE_LAND};
constexpr uint64_t kNupOnePage = 0; // the one-page layout, in both orientations

// The one-page picture the user picks in the N-up pictures switches N-up off, as the job then
// prints one page a sheet (the pictures are greyed while N-up is off).
void FollowNupPicture(SettingsContext* ctx, const GroupMember* member) {
    if (std::find(std::begin(kNupPictures), std::end(kNupPictures), member->controlId) ==
        std::end(kNupPictures))
        return;
    if (ItemGetValue(ctx, Key::rdmFuncSelectNup, nullptr) != 0 &&
        ItemGetValue(ctx, Key::rdmNUPType, nullptr) == kNupOnePage) {
        ItemSetValue(ctx, Key::rdmFuncSelectNup, 0);
        ItemSetValue(ctx, Key::rdmNUPPOSTKind, 0);
    }
}

} // namespace

// The lock indicator of a member: a 20 x 20 STATIC child of the page left of the control,
// carrying the member; made when wanted and missing, destroyed when not wanted.
static void PlaceLockIndicator(SettingsContext*, OptionGroup* group, GroupMember* m, bool wanted) {
    HWND page = group ? group->window : nullptr;
    if (!page || !m->window)
        return;
    HWND existing = nullptr;
    for (HWND c = GetWindow(page, GW_CHILD); c && !existing; c = GetWindow(c, GW_HWNDNEXT))
        if (c != m->window &&
            reinterpret_cast<GroupMember*>(GetWindowLongPtrW(c, GWLP_USERDATA)) == m)
            existing = c;
    if (!wanted) {
        if (existing)
            DestroyWindow(existing);
        return;
    }
    if (existing)
        return;
    constexpr int kSide = 20;
    RECT r{};
    GetWindowRect(m->window, &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    RECT client{};
    GetClientRect(page, &client);
    int x = r.left - kSide;
    int y = r.bottom - r.top <= kSide ? r.bottom - kSide : r.top;
    x = std::clamp(x, 0, std::max<int>(0, client.right - kSide));
    y = std::clamp(y, 0, std::max<int>(0, client.bottom - kSide));
    HWND indicator = CreateWindowExW(0, W("STATIC"), W(""),
                                     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | SS_BITMAP, x,
                                     y, kSide, kSide, page, nullptr, nullptr, nullptr);
    if (!indicator)
        return;
    SetWindowPos(indicator, m->window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowLongPtrW(indicator, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(m));
    PageLockIconSubclass(indicator);
}

PageLockedValues PageReadLockedValues(SettingsContext* ctx) {
    PageLockedValues locked;
    if (!ctx || !LocksApply(ctx))
        return locked;
    for (int i = 0; i < PageLockedValues::kKeys; ++i) {
        const unsigned bit = kStoreLockedKeys[i].bit;
        SettingItem* item = nullptr;
        const uint64_t value = ItemGetValue(ctx, kStoreLockedKeys[i].key, &item);
        if (item && bit && ItemGetValue(ctx, bit, nullptr) != 0) {
            locked.values[i] = value;
            locked.held[i] = true;
        }
    }
    return locked;
}

void PageKeepLockedValues(SettingsContext* ctx, const PageLockedValues& locked) {
    for (int i = 0; i < PageLockedValues::kKeys; ++i) {
        const unsigned key = kStoreLockedKeys[i].key;
        // The locked resolution is the lock's own value, which a button's actions set only for
        // the lock: the limitation dialog's defaults, or the memory the options' defaults leave.
        if (key == Key::rdmLockDstResolutionBoth)
            continue;
        if (locked.held[i] && ItemGetValue(ctx, key, nullptr) != locked.values[i])
            ItemSetValue(ctx, key, locked.values[i]);
    }
}

int PageApplyValueAndStore(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                           uint64_t value) {
    return PageApplyControlValue(ctx, group, member, value, 1);
}

int PageApplyControlValue(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                          uint64_t value, int store) {
    if (!ctx || !member)
        return 0;
    PageHidePopup(ctx, nullptr, group ? group->window : nullptr, 0, 0);
    uint64_t old = 0;
    if (store && member->item) {
        old = ItemGetOption(ctx, member->item);
        ItemSetOption(ctx, member->item, value);
        FollowNupPicture(ctx, member);
    }
    const auto* node = static_cast<const DescItemNode*>(member->node);
    if (!node)
        return 0;
    const uint64_t preset = ItemGetOptionById(ctx, Key::rdmPresetNo, nullptr);
    const AlertEntry* alert = nullptr;
    if (node->constraint) {
        // While the sheet applies, the search may not change any item.
        if (UiPages(ctx)->applying) {
            ItemTable* snapshot = CtxSnapshotItems(ctx);
            alert = CondFindAlertEntry(node->constraint->alerts, ctx);
            CtxRestoreItems(ctx, snapshot);
        } else {
            alert = CondFindAlertEntry(node->constraint->alerts, ctx);
        }
    }
    if (!alert) {
        const int opened =
            PageApplyDependentChanges(ctx, group, node, static_cast<uint16_t>(member->postAction));
        // A choice that opened a dialog the user cancelled goes back to what the control showed.
        if (opened && store && member->item && !ctx->work->uiApplied) {
            ItemSetOption(ctx, member->item, old);
            PageRefresh(ctx, group, 1);
        }
        ReselectPreset(ctx, group, preset);
        return 0;
    }
    int answer = IDOK;
    if (member->kind == 63) {
        if (group && group->window)
            PostMessageW(group->window, kMsgRuleMessage, member->controlId,
                         reinterpret_cast<LPARAM>(alert));
    } else {
        answer = ShowAnswer(ctx, group, alert);
    }
    const MessageSymbol* message = ItemFindMessage(ctx, alert->messageId);
    const uint16_t text = message ? message->stringId : 0;
    const uint64_t method = ItemGetValue(ctx, Key::rdmPrnMethod, nullptr);
    if ((method == 56 && (text == 10011 || text == 10012)) || (method == 13360 && text == 12061)) {
        CondApplyAlertAnswer(node, alert, static_cast<uint16_t>(answer), ctx);
        return 0;
    }
    if ((alert->buttons == MB_OKCANCEL && answer == IDOK) ||
        (alert->buttons == MB_OK && alert->icon == MB_ICONINFORMATION)) {
        const uint16_t dialog =
            CondApplyAlertAnswer(node, alert, static_cast<uint16_t>(answer), ctx);
        // The answer's dialog is where the user settles what was asked (a cover's tray); asked
        // in that dialog, the user is there already. Cancelled, the choice goes back.
        const OptionGroup* target = dialog && group ? ItemFindGroup(ctx, dialog) : nullptr;
        if (target && !target->window) {
            OpenRuleDialog(ctx, group, node, dialog);
            if (store && member->item && !ctx->work->uiApplied) {
                ItemSetOption(ctx, member->item, old);
                PageRefresh(ctx, group, 1);
                ReselectPreset(ctx, group, preset);
                return 1;
            }
        }
        ReselectPreset(ctx, group, preset);
        return 0;
    }
    if (store && member->item)
        ItemSetOption(ctx, member->item, old);
    const uint16_t dialog = CondApplyAlertAnswer(node, alert, static_cast<uint16_t>(answer), ctx);
    // An answer that opens a dialog lets the user supply what the choice lacks: the choice
    // stands while the dialog is open and is kept when the dialog settled the alert.
    if (dialog && group) {
        if (store && member->item)
            ItemSetOption(ctx, member->item, value);
        UiPages(ctx)->dependentGuardActive = 1;
        UiPages(ctx)->dependentGuardNode = node;
        PageOpenDialog(ctx, 4, dialog, group->window);
        if (!CondFindAlertEntry(node->constraint->alerts, ctx)) {
            PageApplyDependentChanges(ctx, group, node, static_cast<uint16_t>(member->postAction));
            ReselectPreset(ctx, group, preset);
            PageRefresh(ctx, group, 1);
            return 0;
        }
        if (store && member->item)
            ItemSetOption(ctx, member->item, old);
    }
    CtxNotifyModules(ctx, kModEventChoiceRefused, member);
    ReselectPreset(ctx, group, preset);
    PageDispatchMessage(ctx, group, member, kMsgRefocus, alert->messageId, 0);
    return 1;
}

int PageShowRuleMessage(SettingsContext* ctx, const AlertEntry* alert, HWND owner) {
    const MessageSymbol* message = alert ? ItemFindMessage(ctx, alert->messageId) : nullptr;
    if (!message)
        return 0;
    WCHAR* text = ctx->work->textBuffer;
    ResLoadString(ctx, message->stringId, text, kTextBufferChars, 1);
    const WString body = text;
    text[0] = 0;
    const WCHAR* caption = EnvGetPrinterName(ctx);
    if (owner)
        PostMessageW(owner, WM_PAINT, 0, 0);
    return MessageBoxW(owner, body.c_str(), caption ? caption : W(""),
                       static_cast<UINT>(alert->buttons | alert->icon));
}

int PageRunActionAlerts(SettingsContext* ctx, OptionGroup* group, const DescItemNode* node) {
    if (!node || !node->constraint)
        return 0;
    const AlertEntry* alert = CondFindAlertEntry(node->constraint->alerts, ctx);
    if (!alert)
        return 0;
    const int answer = ShowAnswer(ctx, group, alert);
    const uint16_t dialog = CondApplyAlertAnswer(node, alert, static_cast<uint16_t>(answer), ctx);
    if (dialog && group)
        OpenRuleDialog(ctx, group, node, dialog);
    return answer;
}

int PageApplyDependentChanges(SettingsContext* ctx, OptionGroup* group, const DescItemNode* node,
                              uint16_t postAction) {
    if (!ctx || !node)
        return 0;
    PageUiState* ui = UiPages(ctx);
    if (ui->dependentGuardActive && ui->dependentGuardNode == node)
        return 0;
    ModNodeEvent event{group, node};
    CtxNotifyModules(ctx, kModEventItemChanged, &event);
    const uint16_t dialog = CondRunItemTransact(node, ctx);
    PageRunPostChangeAction(ctx, postAction);
    if (dialog && group) {
        OpenRuleDialog(ctx, group, node, dialog);
        return 1;
    }
    return 0;
}

void PageRefresh(SettingsContext* ctx, OptionGroup* group, int full) {
    if (!ctx || !group)
        return;
    PageUiState* ui = UiPages(ctx);
    if (ui->layoutPending || ui->refreshGuard)
        return;
    ui->refreshGuard = 1;
    if (PageAnyItemChanged(ctx))
        ui->refreshCleared = 1;
    HWND focus = GetFocus();
    ItemTable* table = ctx->itemTable;
    // A changed setting that the favourite covers drops the favourite selection; in the
    // favourite's own sheet (Change...) a change edits that favourite, which stays selected with
    // its name and comment for Overwrite to store.
    SettingItem* presetItem = nullptr;
    ItemGetValue(ctx, Key::rdmPresetNo, &presetItem);
    const bool ownSheet = ctx->work->changeWords[kUndoLevels] & kChangeRegistrationSheet;
    if (group->groupId != 1007 && group->groupId != 1032 && !ownSheet && presetItem &&
        !(presetItem->state & 3)) {
        for (int i = 0; table && i < table->count; ++i) {
            if (!(table->items[i].state & 3) || !ListChangeDropsPreset(ctx, &table->items[i]))
                continue;
            ListDropPreset(ctx);
            // Every favourite combo, this page's too, then shows that no favourite is chosen.
            PageRebindPresetCombos(ctx);
            break;
        }
    }
    if (full && table)
        for (int i = 0; i < table->count; ++i)
            table->items[i].state = (table->items[i].state & ~uint64_t{3}) | 1;
    DWORD& change = ctx->work->changeWords[kUndoLevels];
    for (int i = 0; i < group->memberCount; ++i) {
        GroupMember* m = &group->members[i];
        if (!m->window && group->window)
            m->window = GetDlgItem(group->window, m->controlId);
        if (!m->window)
            continue;
        const DWORD classes = m->flags & 0x11F0000u;
        if (classes && (change & classes)) {
            PageBindControl(ctx, group, m);
            change &= ~classes;
        } else if (PageDisabledStateChanged(ctx, group, m) || PageExcludedStateChanged(ctx, m)) {
            if (m->kind >= 42 && m->kind <= 49 && !(m->flags & 0x4000000) && !(m->lockFlags & 2))
                PageBindControl(ctx, group, m);
        } else if (!full && (!m->item || !(m->item->state & 3)) &&
                   m->controlId != Ctl::EDIT_BUTTON_STAMP_DEL && !DependencyChanged(ctx, m)) {
            RECT update{};
            if (!GetUpdateRect(m->window, &update, FALSE))
                continue;
        }
        m->lockFlags &= ~uint32_t{2};
        auto excluded = static_cast<uint16_t>(PageIsMemberExcluded(ctx, m));
        if (group->groupId == 1011 && m->controlId == 2 && ui->firstUseDialog == 1)
            excluded = 1;
        // A page inside a sheet (no caption of its own) leaves OK, Cancel and Help to the sheet.
        if ((m->controlId == IDOK || m->controlId == IDCANCEL || m->controlId == IDHELP) &&
            !(GetWindowLongPtrW(group->window, GWL_STYLE) & WS_CAPTION))
            excluded = 1;
        // An excluded member is greyed with it; once it is shown again that greying goes too
        // (the tray-name page's OK and Cancel, hidden inside the sheet, stayed greyed in the
        // dialog of the same page, which could then not be closed).
        if ((m->state & 3) && !excluded)
            m->state = static_cast<uint16_t>(m->state & ~0xCu);
        m->state = static_cast<uint16_t>((m->state & ~3u) | (excluded & 3));
        const uint16_t disabled =
            excluded ? 1 : static_cast<uint16_t>(PageEvalDisabledState(ctx, group, m) & 3);
        m->state = static_cast<uint16_t>((m->state & ~0xCu) | (disabled << 2));
        const bool enabled = IsWindowEnabled(m->window) != FALSE;
        if (enabled == (disabled != 0)) {
            if (!(m->controlId == Ctl::OPTION_CHOICE_OPTION && disabled))
                EnableWindow(m->window, disabled ? FALSE : TRUE);
            if (m->kind == 23)
                EnableScrollBar(m->window, SB_CTL, disabled ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
            if (m->kind == 50 || m->kind == 47)
                InvalidateRect(m->window, nullptr, TRUE);
            if ((m->lockStringId || m->lockable) && !Excluded(m)) {
                if (!LocksApply(ctx)) {
                    m->lockStringId = 0;
                    m->lockable = 0;
                    m->lockKeyId = 0;
                } else {
                    const bool wanted = (disabled && (m->lockStringId || (m->lockFlags & 1))) ||
                                        PageIsControlLocked(ctx, m);
                    PlaceLockIndicator(ctx, group, m, wanted);
                }
            }
        } else if (PageIsControlLocked(ctx, m)) {
            PlaceLockIndicator(ctx, group, m, true);
        } else if (!disabled || (!m->lockStringId && !(m->lockFlags & 1))) {
            PlaceLockIndicator(ctx, group, m, false);
        }
        const bool visible = (GetWindowLongPtrW(m->window, GWL_STYLE) & WS_VISIBLE) != 0;
        if (visible == (excluded != 0))
            ShowWindow(m->window, excluded ? SW_HIDE : SW_SHOW);
        if (!excluded || (m->flags & 0x80000000u))
            if (m->kind != 23 || disabled != 1)
                PageUpdateControl(ctx, group, m);
    }
    PageGiveUpHiddenRoom(group);
    PageClearItemChanges(ctx);
    for (HWND c = group->window ? GetWindow(group->window, GW_CHILD) : nullptr; c;
         c = GetWindow(c, GW_HWNDNEXT))
        if (auto* owner = reinterpret_cast<GroupMember*>(GetWindowLongPtrW(c, GWLP_USERDATA));
            owner && owner >= group->members && owner < group->members + group->memberCount &&
            owner->window != c)
            InvalidateRect(c, nullptr, TRUE);
    if (focus && IsWindow(focus) && !IsWindowEnabled(focus)) {
        HWND next = GetWindow(focus, GW_HWNDNEXT);
        while (next && !IsWindowEnabled(next))
            next = GetWindow(next, GW_HWNDNEXT);
        if (!next)
            for (next = GetWindow(focus, GW_HWNDFIRST);
                 next && next != focus && !IsWindowEnabled(next);
                 next = GetWindow(next, GW_HWNDNEXT)) {
            }
        if (next && next != focus)
            SetFocus(next);
    }
    ui->refreshGuard = 0;
}

// Whether a member's disabled or excluded state would change, or a key its conditions read has
// changed.
namespace {
int CodeUsesChangedKey(SettingsContext* ctx, const CondCell* code) {
    if (!code)
        return 0;
    for (const CondCell* c = code; !(c->kind == 3 && c->value == 10); ++c)
        if (c->kind == 1) {
            SettingItem* item = nullptr;
            ItemGetValue(ctx, c->value, &item);
            if (item && (item->state & 3) == 1)
                return 1;
        }
    return 0;
}
} // namespace

int PageDisabledStateChanged(SettingsContext* ctx, OptionGroup* group, GroupMember* m) {
    // A module may decide the state of a control the rules leave alone (the favourites'
    // move buttons, whose answer lands in the member's state): the fresh evaluation is
    // compared with the bits from before it, before any rule is looked at.
    const int shown = (m->state >> 2) & 3;
    if (PageEvalDisabledState(ctx, group, m) != shown)
        return 1;
    const auto* node = static_cast<const DescItemNode*>(m->node);
    if (!node || !node->constraint)
        return 0;
    if (CodeUsesChangedKey(ctx, node->constraint->disable))
        return 1;
    for (const OptionConstraint* o = node->constraint->items; o; o = o->next)
        if (CodeUsesChangedKey(ctx, o->disable))
            return 1;
    return 0;
}

int PageExcludedStateChanged(SettingsContext* ctx, GroupMember* m) {
    const auto* node = static_cast<const DescItemNode*>(m->node);
    if (!node || !node->constraint)
        return 0;
    if (PageIsMemberExcluded(ctx, m) != (m->state & 3))
        return 1;
    if (CodeUsesChangedKey(ctx, node->constraint->exclude))
        return 1;
    for (const OptionConstraint* o = node->constraint->items; o; o = o->next)
        if (CodeUsesChangedKey(ctx, o->exclude))
            return 1;
    return 0;
}
