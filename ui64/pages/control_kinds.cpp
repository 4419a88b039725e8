// The control-kind registry, binding a member to its window and kind, routing commands and
// messages to the kinds, and the common subclass procedure of the controls.
#include "ui64/pages/pages.h"

#include "common/catalogue/model_tables.h"
#include "common/rules/cond_eval.h"
#include "common/settings/item_values.h"
#include "common/settings/units.h"
#include "common/storage/resource_strings.h"

#include <iterator>

namespace {

// Kinds whose handlers are built here; the others have no handlers yet and keep only the
// common subclass procedure.
constexpr ControlKind kKinds[] = {
    {1, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {2, CtlPictureCycle, nullptr, CtlPictureInvalidate, nullptr, nullptr, CtlCommonWindowProc},
    {3, CtlPictureCycle, nullptr, CtlPictureInvalidate, nullptr, nullptr, CtlCommonWindowProc},
    {4, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {5, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {6, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {21, nullptr, CtlButtonInit, CtlStaticTextUpdate, CtlButtonCommand, nullptr,
     CtlButtonWindowProc},
    {24, nullptr, CtlTwoPartButtonInit, CtlStaticTextUpdate, CtlButtonCommand, nullptr,
     CtlButtonWindowProc},
    {22, CtlCheckToggle, nullptr, CtlCheckUpdate, CtlCheckCommand, nullptr, CtlCommonWindowProc},
    {41, CtlRadioSelect, nullptr, CtlRadioUpdate, CtlRadioCommand, nullptr, CtlCommonWindowProc},
    {42, nullptr, CtlListBoxInit, CtlSelectListByValue, CtlListBoxCommand, nullptr,
     CtlCommonWindowProc},
    {43, nullptr, CtlComboInit, CtlSelectComboByValue, CtlComboCommand, nullptr,
     CtlCommonWindowProc},
    {44, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {45, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {46, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {47, nullptr, CtlOwnerListInit, nullptr, CtlListBoxCommand, nullptr, CtlCommonWindowProc},
    {48, nullptr, CtlComboInit, CtlDrawnComboUpdate, CtlComboCommand, nullptr, CtlCommonWindowProc},
    {49, nullptr, CtlOwnerListInit, nullptr, CtlListBoxCommand, nullptr, CtlCommonWindowProc},
    {50, nullptr, nullptr, nullptr, nullptr, nullptr, CtlCommonWindowProc},
    {61, nullptr, nullptr, nullptr, nullptr, nullptr, CtlCommonWindowProc},
    {62, nullptr, nullptr, nullptr, nullptr, nullptr, CtlCommonWindowProc},
    {63, nullptr, nullptr, nullptr, nullptr, nullptr, CtlCommonWindowProc},
    {23, nullptr, nullptr, nullptr, nullptr, nullptr, CtlCommonWindowProc},
    {64, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {65, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {81, nullptr, nullptr, nullptr, nullptr, nullptr, CtlCommonWindowProc},
    {82, nullptr, nullptr, nullptr, nullptr, nullptr, CtlCommonWindowProc},
    {83, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {84, nullptr, nullptr, nullptr, nullptr, nullptr, CtlCommonWindowProc},
    {85, nullptr, nullptr, nullptr, nullptr, nullptr, CtlCommonWindowProc},
    {101, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {102, nullptr, nullptr, CtlStaticTextUpdate, nullptr, nullptr, CtlCommonWindowProc},
    {104, nullptr, nullptr, nullptr, nullptr, nullptr, CtlCommonWindowProc},
    {105, nullptr, nullptr, nullptr, nullptr, nullptr, CtlCommonWindowProc},
};
static_assert(std::size(kKinds) == 34);

SettingsContext* ContextOfPage(HWND page) {
    return reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(page, DWLP_USER));
}

WNDPROC OldProc(const GroupMember* m) {
    return reinterpret_cast<WNDPROC>(m->oldWindowProc);
}

bool Excluded(const GroupMember* m) {
    return (m->state & 3) != 0;
}
bool Disabled(const GroupMember* m) {
    return (m->state & 0xC) != 0;
}

// The control a click on a picture stands for: the member named by the buddy id, or the next
// radio of the radio symbol the buddy id names.
GroupMember* ClickTarget(SettingsContext* ctx, OptionGroup* group, GroupMember* m) {
    if (!m->buddyId)
        return m;
    if (GroupMember* buddy =
            ItemFindMemberByControlId(ctx, nullptr, static_cast<unsigned>(m->buddyId)))
        return buddy;
    for (int gi = 0; ctx->groupTable && gi < ctx->groupTable->count; ++gi) {
        OptionGroup& g = ctx->groupTable->items[gi];
        std::vector<GroupMember*> radios;
        for (int i = 0; i < g.memberCount; ++i)
            if (g.members[i].symbolId == m->buddyId && g.members[i].kind == 41)
                radios.push_back(&g.members[i]);
        if (radios.empty())
            continue;
        const uint64_t current = radios[0]->item ? ItemGetOption(ctx, radios[0]->item) : 0;
        size_t at = 0;
        while (at < radios.size() && radios[at]->controlId != current)
            ++at;
        for (size_t k = 1; k <= radios.size(); ++k) {
            GroupMember* r = radios[(at + k) % radios.size()];
            if (!Excluded(r) && !Disabled(r) && r->controlId != current)
                return r;
        }
        return nullptr;
    }
    return nullptr;
}

} // namespace

const ControlKind* CtlFindKind(int kindId) {
    for (const ControlKind& k : kKinds)
        if (k.kindId == kindId)
            return &k;
    return nullptr;
}

int PageBindControl(SettingsContext* ctx, OptionGroup* group, GroupMember* member) {
    if (PageDispatchMessage(ctx, group, member, WM_INITDIALOG, 0, 0) == 1)
        return 0;
    const ControlKind* kind = CtlFindKind(member->kind);
    if (!kind)
        return 0;
    if (kind->windowProc && !member->oldWindowProc && member->window) {
        member->oldWindowProc = reinterpret_cast<void*>(SetWindowLongPtrW(
            member->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(kind->windowProc)));
        SetWindowLongPtrW(member->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(member));
    }
    return kind->onInit ? kind->onInit(ctx, group, member) : 0;
}

void PageUpdateControl(SettingsContext* ctx, OptionGroup* group, GroupMember* member) {
    if (PageDispatchMessage(ctx, group, member, WM_PAINT, 0, 0))
        return;
    const ControlKind* kind = CtlFindKind(member->kind);
    if (kind && kind->onUpdate)
        kind->onUpdate(ctx, group, member);
}

int PageControlCommand(SettingsContext* ctx, OptionGroup* group, GroupMember* member, WPARAM wParam,
                       LPARAM lParam) {
    const ControlKind* kind = CtlFindKind(member->kind);
    return kind && kind->onCommand ? kind->onCommand(ctx, group, member, wParam, lParam) : 0;
}

int PageMemberOnCommand(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                        WPARAM wParam, LPARAM lParam) {
    int result = PageDispatchMessage(ctx, group, member, WM_COMMAND, wParam, lParam);
    if (result == 0 && member->controlId == LOWORD(wParam))
        result = PageControlCommand(ctx, group, member, wParam, lParam);
    if (result && group && group->window)
        SendMessageW(group->window, WM_PAINT, 0, 0);
    return result;
}

int PageControlMessage(SettingsContext* ctx, OptionGroup* group, GroupMember* member, UINT message,
                       WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN && member->kind == 84)
        return 0;
    const ControlKind* kind = CtlFindKind(member->kind);
    return kind && kind->onMessage ? kind->onMessage(ctx, group, member, message, wParam, lParam)
                                   : 0;
}

int PageMemberMessage(SettingsContext* ctx, OptionGroup* group, GroupMember* member, UINT message,
                      WPARAM wParam, LPARAM lParam) {
    if ((message == WM_RBUTTONDOWN && member->controlId == 2001) || (member->state & 3) == 1)
        return 0;
    int result = PageDispatchMessage(ctx, group, member, message, wParam, lParam);
    if (!result)
        result = PageControlMessage(ctx, group, member, message, wParam, lParam);
    if (result && message != WM_CTLCOLORLISTBOX && message != WM_CTLCOLORSCROLLBAR &&
        message != WM_DRAWITEM && group && group->window)
        SendMessageW(group->window, WM_PAINT, 0, 0);
    return result;
}

void CtlSelectComboItemData(SettingsContext* ctx, OptionGroup* group, int controlId, LPARAM value) {
    GroupMember* m = ItemFindMemberByControlId(ctx, group, static_cast<unsigned>(controlId));
    if (!m || !m->window)
        return;
    const auto count = SendMessageW(m->window, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (SendMessageW(m->window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value) {
            SendMessageW(m->window, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            break;
        }
    PageControlCommand(ctx, group, m, MAKELONG(static_cast<WORD>(controlId), CBN_SELCHANGE), 0);
}

int CtlDecimalCharOk(SettingsContext* ctx, WCHAR c) {
    if ((c >= u'0' && c <= u'9') || c == VK_BACK)
        return 1;
    return c == (ItemIsEuropeanRegion(ctx) ? u',' : u'.') ? 1 : 0;
}

LRESULT CtlCommonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* m = reinterpret_cast<GroupMember*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!m)
        return 0;
    HWND page = GetParent(window);
    SettingsContext* ctx = ContextOfPage(page);
    OptionGroup* group = PageGroupOfWindow(ctx, page);
    if (!ctx || !group)
        return CallWindowProcW(OldProc(m), window, message, wParam, lParam);
    if (PageDispatchMessage(ctx, group, m, message, wParam, lParam) == 1)
        return 0;
    switch (message) {
    case WM_CHAR:
        if (m->kind == 63 && !CtlDecimalCharOk(ctx, static_cast<WCHAR>(wParam)))
            return 0;
        break;
    case WM_LBUTTONUP:
        if (m->kind == 2 || m->kind == 3) {
            GroupMember* target = ClickTarget(ctx, group, m);
            if (!target || Excluded(target) || Disabled(target))
                break;
            const ControlKind* kind = CtlFindKind(target->kind);
            if (kind && kind->onActivate &&
                kind->onActivate(ctx, group, target, message, wParam, lParam)) {
                if (target->window)
                    SetFocus(target->window);
                PostMessageW(page, WM_PAINT, 0, 0);
                return 0;
            }
        }
        break;
    case WM_RBUTTONDOWN:
        if (wParam & MK_LBUTTON)
            PostMessageW(window, WM_LBUTTONUP, 0, lParam);
        break;
    case WM_NCHITTEST:
        if (m->kind >= 1 && m->kind <= 4)
            return HTCLIENT;
        break;
    case WM_KILLFOCUS:
        if (m->kind == 63)
            PageControlMessage(ctx, group, m, message, wParam, lParam);
        break;
    }
    return CallWindowProcW(OldProc(m), window, message, wParam, lParam);
}

std::vector<OptionOffer> CtlOfferedOptions(SettingsContext* ctx, const GroupMember* member) {
    std::vector<OptionOffer> offers;
    const auto* node = static_cast<const DescItemNode*>(member->node);
    if (!node)
        return offers;
    const unsigned uiType = node->uiType & 0xFF;
    if (uiType != 1 && uiType != 2)
        return offers;
    for (auto* o = static_cast<DescOptionNode*>(node->valueData); o; o = ItemNextChoice(node, o)) {
        const void* rows = nullptr;
        const uint16_t value = CondOptionValue(node, o, &rows);
        if (value == 0)
            break;
        if (rows && CondIsOptionExcluded(node, value, ctx))
            continue;
        offers.push_back(OptionOffer{value, CondIsOptionDisabled(node, value, ctx) != 0});
    }
    return offers;
}

std::u16string CtlOptionText(SettingsContext* ctx, uint16_t value) {
    WCHAR* text = ctx->work->textBuffer;
    ResLoadString(ctx, value, text, kTextBufferChars, 1);
    return std::u16string(text);
}
