// The hook every page message passes first (page helpers, then the page modules), the value
// icons and button captions of controls, the initial texts of two pages, the control state a
// member's conditions give, and context help.
#include "ui64/pages/pages.h"

#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/key_ids.h"
#include "common/modules/modules.h"
#include "common/rules/cond_eval.h"
#include "common/rules/model_lookups.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/storage/resource_strings.h"
#include "common/storage/store_printer.h"

#include <algorithm>
#include <iterator>

namespace {

// One row gives the icon ids that stand for one value of one control. UiValueIconOf picks between
// `icon` and `disabledIcon` by the member's state, and a 0 in `disabledIcon` means the control
// keeps its normal icon when disabled.
struct ValueIconRow {
    uint16_t controlId, value, icon, disabledIcon, tip;
};
// FindValueIcon stops at the first row whose value is 0, so new rows go above the last one and a
// value of 0 can't have an icon.
constexpr ValueIconRow kValueIcons[] = {
    {Ctl::ILLEGALCOPY_PROTECT_CHOICE_COLOR, 13137, 7447, 7451, 0},
    {Ctl::ILLEGALCOPY_PROTECT_CHOICE_COLOR, 13138, 7446, 7450, 0},
    {Ctl::ILLEGALCOPY_PROTECT_CHOICE_COLOR, 13139, 7445, 7449, 0},
    {Ctl::ILLEGALCOPY_PROTECT_CHOICE_COLOR, 13140, 7448, 7452, 0},
    {0, 0, 0, 0, 0}};

struct CaptionRow {
    uint16_t controlId, captionId;
};
// Differs from 0, which UiLoadButtonCaptionId stores for a control with no row, so a listed button
// without a caption can be told from one that isn't listed.
constexpr uint16_t kEmptyCaption = 0xFFFF;
// The row with controlId 0 ends the search, so it has to stay last.
constexpr CaptionRow kCaptions[] = {{Ctl::BASIC_BUTTON_MAINTENANCE, kEmptyCaption},
                                    {Ctl::BASIC_BUTTON_PRESETSAVE, kEmptyCaption},
                                    {Ctl::EDIT_BUTTON_MAINTENANCE, kEmptyCaption},
                                    {Ctl::EDIT_BUTTON_PRESETSAVE, kEmptyCaption},
                                    {Ctl::FINISH_BUTTON_MAINTENANCE, kEmptyCaption},
                                    {Ctl::FINISH_BUTTON_PRESETSAVE, kEmptyCaption},
                                    {Ctl::OTHERS_BUTTON_MAINTENANCE, kEmptyCaption},
                                    {Ctl::OTHERS_BUTTON_PRESETSAVE, kEmptyCaption},
                                    {Ctl::CVRMARK_BUTTON_MAINTENANCE, kEmptyCaption},
                                    {Ctl::CVRMARK_BUTTON_PRESETSAVE, kEmptyCaption},
                                    {Ctl::PRESET_BUTTON_CHANGE, 13187},
                                    {Ctl::PRESET_BUTTON_MAINTENANCE, kEmptyCaption},
                                    {Ctl::MAINTENANCE_BUTTON_PRESET_DELETE, 13191},
                                    {Ctl::MAINTENANCE_BUTTON_MOVEBACK, 13189},
                                    {Ctl::MAINTENANCE_BUTTON_MOVENEXT, 13190},
                                    {Ctl::USER_QUALITY_BUTTON_COLORBALANCEDOWN, 13192},
                                    {Ctl::USER_QUALITY_BUTTON_COLORBALANCEUP, 13193},
                                    {Ctl::CHAPTER_BUTTON_ADD, 13194},
                                    {Ctl::CHAPTER_BUTTON_DELL, 13195},
                                    {Ctl::CHAPTER_BUTTON_DELLALL, 13196},
                                    {Ctl::MASTERPRINT_BUTTON_MAINTENANCE, kEmptyCaption},
                                    {Ctl::MASTERPRINT_BUTTON_PRESETSAVE, kEmptyCaption},
                                    {Ctl::MASTERPRINT2_BUTTON_MAINTENANCE, kEmptyCaption},
                                    {Ctl::MASTERPRINT2_BUTTON_PRESETSAVE, kEmptyCaption},
                                    {0, 0}};

// Notify event of the disabled-state question.

const ValueIconRow* FindValueIcon(const GroupMember* member, uint16_t value) {
    // A null member finds no row, which lets UiValueIconOf and UiValueTipOf pass theirs on
    // unchecked and read the member only once a row is found.
    if (!member)
        return nullptr;
    for (const ValueIconRow* r = kValueIcons; r->value != 0; ++r)
        if (r->controlId == member->controlId && r->value == value)
            return r;
    return nullptr;
}

void SetControlString(SettingsContext* ctx, OptionGroup* group, unsigned controlId,
                      unsigned stringId) {
    if (!group || !group->window)
        return;
    // Zeroed, so that the control gets an empty text and not stray characters if the load writes
    // nothing.
    WCHAR text[kTextBufferChars] = {};
    ResLoadString(ctx, stringId, text, kTextBufferChars, 1);
    SetDlgItemTextW(group->window, static_cast<int>(controlId), text);
}

// The custom size dialogs' fields and arrows bound to the size beside the first ones.
constexpr unsigned kSizeAlternatives[] = {
    Ctl::FREESIZE_EDIT_LENGTH_INCH, Ctl::FREESIZE_SPIN_LENGTH_INCH, Ctl::FREESIZE_EDIT_WIDTH_INCH,
    Ctl::FREESIZE_SPIN_WIDTH_INCH,  Ctl::FREESIZE_EDIT_WIDTH_MISC,  Ctl::FREESIZE_SPIN_WIDTH_MISC,
    Ctl::FREESIZE_EDIT_LENGTH_MISC, Ctl::FREESIZE_SPIN_LENGTH_MISC, Ctl::FREE_EDIT_LENGTH2,
    Ctl::FREE_EDIT_LENGTH3,         Ctl::FREE_SPIN_LENGTH2,         Ctl::FREE_SPIN_LENGTH3,
    Ctl::FREE_EDIT_WIDTH2,          Ctl::FREE_EDIT_WIDTH3,          Ctl::FREE_SPIN_WIDTH2,
    Ctl::FREE_SPIN_WIDTH3};

// The margins dialog's creep fields with their arrows and its edge and crop mark controls.
constexpr unsigned kMarginExtras[] = {Ctl::MARGIN_CHOICE_EDGECORNER,
                                      Ctl::MARGIN_CHOICE_COMMBO_EDGECORNER,
                                      Ctl::MARGIN_EDIT_CREEP_INSIDE_PAGE,
                                      Ctl::MARGIN_SPIN_CREEP_INSIDE_PAGE,
                                      Ctl::MARGIN_EDIT_CREEP_OUTSIDE_PAGE,
                                      Ctl::MARGIN_SPIN_CREEP_OUTSIDE_PAGE,
                                      Ctl::MARGIN_CHOICE_CROPS,
                                      Ctl::MARGIN_CHOICE_CROPS_FIRST_PAGE,
                                      Ctl::MARGIN_CHOICE_EDGE_CORNER};

} // namespace

// CondIsControlExcluded asks this only for a control without a node; one that a setting binds goes
// through that setting's conditions instead.
bool PageIsMarginExtra(unsigned controlId) {
    return std::find(std::begin(kMarginExtras), std::end(kMarginExtras), controlId) !=
           std::end(kMarginExtras);
}

// The first module to return non-zero ends the walk and its result goes back to the caller, so the
// order of the module list is the order of precedence. A 0 means nobody took the message.
int PageDispatchMessage(SettingsContext* ctx, OptionGroup* group, GroupMember* member, UINT message,
                        WPARAM wParam, LPARAM lParam) {
    // PageSetInitialTexts returns 0 on every path, so WM_INITDIALOG still reaches the modules, and
    // they run after the texts are set and can replace them.
    if (int r = PageSetInitialTexts(ctx, group, member, message))
        return r;
    if (!ctx || !ctx->work || !ctx->work->modules)
        return 0;
    const ExtensionModuleList* list = ctx->work->modules;
    // One record serves every handler in the loop and lives on this stack frame, so a handler must
    // not keep its address after it returns.
    PageDialogMessage record{group, member, message, wParam, lParam};
    for (int i = 0; i < list->count; ++i) {
        const ExtensionModule& m = list->records[i];
        // A module may leave this handler null when it has no interest in dialog messages.
        if (!m.onDialogMessage)
            continue;
        if (int r = m.onDialogMessage(ctx, &record, m.privateData))
            return r;
    }
    return 0;
}

// Returns 0 for a page or control that has no initial text of this kind.
unsigned PageInitialTextId(SettingsContext* ctx, unsigned pageId, unsigned controlId) {
    // The feed radios of the device options say which edge of the paper goes first, as the
    // machine feeds it.
    if (pageId != 1011 || (controlId != 2173 && controlId != 2175))
        return 0;
    const bool shortFirst = ItemGetValue(ctx, Key::rdmMachineTypeFeed, nullptr) == 0;
    // The two radios get opposite texts. With a feed value of 0, 2173 gives 13725 and 2175 gives
    // 13724; with any other value, 2173 gives 13724 and 2175 gives 13725.
    return shortFirst == (controlId == 2173) ? 13725 : 13724;
}

int PageSetInitialTexts(SettingsContext* ctx, OptionGroup* group, GroupMember* member,
                        UINT message) {
    // Only the page's own WM_INITDIALOG counts: a message that comes with a member belongs to a
    // single control.
    if (member || message != WM_INITDIALOG || !ctx || !group)
        return 0;
    if (group->groupId == 1003) {
        GroupMember* other = ItemFindMemberByControlId(ctx, group, Ctl::EDIT_BUTTON_OVERLAY);
        // The stamp text is replaced only when the overlay button is really offered: it is on the
        // page, has a window and isn't excluded by its conditions.
        if (other && other->window &&
            !CondIsControlExcluded(ctx, static_cast<const DescItemNode*>(other->node),
                                   Ctl::EDIT_BUTTON_OVERLAY))
            SetControlString(ctx, group, Ctl::EDIT_CHOICE_STAMP, 563);
        if (CtxTestFeatureBit(6))
            SetControlString(ctx, group, Ctl::EDIT_CHOICE_NUP, 13500);
    } else if (group->groupId == 1011) {
        for (unsigned radio : {2173u, 2175u})
            SetControlString(ctx, group, radio, PageInitialTextId(ctx, 1011, radio));
    } else if (group->groupId == 4034 && group->window) {
        // The paper that is folded: the print size, or the paper size while the print size
        // follows it.
        constexpr uint64_t kSameAsInput = 1024;
        // A print size of 1024 names no size of its own, so the key switches to dmPaperSize; any
        // other value is looked up under rdmOutPaperSize itself.
        const unsigned key = ItemGetValue(ctx, Key::rdmOutPaperSize, nullptr) == kSameAsInput
                                 ? Key::dmPaperSize
                                 : Key::rdmOutPaperSize;
        const auto option = static_cast<uint16_t>(ItemGetOptionById(ctx, key, nullptr));
        SetDlgItemTextW(group->window, Ctl::FOLDING_STATIC_PAPERSIZE_OUTPUT,
                        CtlOptionText(ctx, option).c_str());
    }
    return 0;
}

uint16_t UiValueIconOf(const GroupMember* member, uint16_t value) {
    const ValueIconRow* r = FindValueIcon(member, value);
    if (!r)
        return 0;
    // 0xC covers bits 2 and 3, the disabled state that PageEvalDisabledState also reads. For value
    // 13138, a state of 4 or 8 gives icon 7450 and a state of 0 gives 7446.
    return r->disabledIcon && (member->state & 0xC) ? r->disabledIcon : r->icon;
}

uint16_t UiValueTipOf(const GroupMember* member, uint16_t value) {
    const ValueIconRow* r = FindValueIcon(member, value);
    return r ? r->tip : 0;
}

// The result goes into the shared page state and not to the caller, so each call overwrites the
// caption of the button before. A null member or an unlisted control stores 0.
void UiLoadButtonCaptionId(SettingsContext* ctx, const GroupMember* member) {
    uint16_t caption = 0;
    for (const CaptionRow* r = kCaptions; member && r->controlId != 0; ++r)
        if (r->controlId == member->controlId) {
            // For example, PRESET_BUTTON_CHANGE stores 13187 and BASIC_BUTTON_MAINTENANCE stores
            // 0xFFFF.
            caption = r->captionId;
            break;
        }
    UiPages(ctx)->buttonCaptionId = caption;
}

// Leaves the same 0 that an unlisted control would, so no caption carries over to the next button.
void UiClearButtonCaptionId(SettingsContext* ctx) {
    UiPages(ctx)->buttonCaptionId = 0;
}

void UiRestoreChildWindowProcs(SettingsContext*, HWND parent) {
    // FindWindowW takes these as window class names and sees top-level windows of other processes
    // too. Unless one of the two exists, the children keep their procedures.
    if (!FindWindowW(W("CorelDRAW 8.0"), nullptr) && !FindWindowW(W("CorelDRAW 9.0"), nullptr))
        return;
    // Visits direct children only; windows nested deeper are left as they are.
    for (HWND c = GetTopWindow(parent); c; c = GetWindow(c, GW_HWNDNEXT)) {
        WCHAR name[49] = {};
        GetClassNameW(c, name, 49);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        // The procedure registered for the class replaces the present one, which drops any
        // subclassing of that child, so subclassing that must last has to come after this call.
        // With a null instance the lookup is for classes the system defines, and a child whose
        // class isn't found is skipped.
        if (GetClassInfoExW(nullptr, name, &wc))
            SetWindowLongPtrW(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc.lpfnWndProc));
    }
}

// The node's uiType alone decides how `entry` is cast, so the entry must come from that same node.
// Types other than 1, 2 and 16 give 0.
uint16_t CondOptionValue(const DescItemNode* node, const void* entry, const void** outRows) {
    // Cleared before the early return, so the caller never reads a stale pointer.
    if (outRows)
        *outRows = nullptr;
    if (!node || !entry)
        return 0;
    uint16_t value = 0;
    const unsigned uiType = node->uiType & 0xFF;
    if (uiType == 1 || uiType == 2)
        value = static_cast<uint16_t>(static_cast<const DescOptionNode*>(entry)->value);
    else if (uiType == 16)
        value = static_cast<uint16_t>(static_cast<const StringItemValue*>(entry)->defaultValue);
    // Rows go out only with a non-zero value: 0 stands for no choice and has no conditions to look
    // up.
    if (outRows && value != 0 && node->constraint)
        *outRows = node->constraint->items;
    return value;
}

// The tests run from the general to the particular: controls that never show, controls no setting
// binds, the setting as a whole, then the single option the control stands for.
int CondIsControlExcluded(SettingsContext* ctx, const DescItemNode* node, unsigned controlId) {
    // The spool-format box never shows: jobs are always spooled as EMF.
    if (controlId == Ctl::OTHERS_CHOICE_EMFSPOOL)
        return 1;
    // The custom size dialogs' first length and width fields show the size in the user's unit;
    // the other fields bound to it lie at the same place and never show.
    for (unsigned alternative : kSizeAlternatives)
        if (controlId == alternative)
            return 1;
    // One of the margins dialog's creep and mark controls that no setting binds would store
    // nothing: it never shows.
    if (!node)
        return PageIsMarginExtra(controlId) ? 1 : 0;
    // Id 0 asks about the setting as a whole; if that is excluded, every control bound to it goes.
    if (CondIsOptionExcluded(node, 0, ctx))
        return 1;
    const unsigned uiType = node->uiType & 0xFF;
    // Only for these types does the control id name an option, so only they are asked a second
    // time with it.
    if (uiType == 1 || uiType == 2)
        return CondIsOptionExcluded(node, controlId, ctx) ? 1 : 0;
    return 0;
}

// Adds to CondIsControlExcluded a test that needs the member itself: whether a radio button's
// option is in its setting's list. The member must not be null.
int PageIsMemberExcluded(SettingsContext* ctx, const GroupMember* member) {
    const auto* node = static_cast<const DescItemNode*>(member->node);
    if (CondIsControlExcluded(ctx, node, member->controlId))
        return 1;
    // A radio button stands for the option its id names: one its setting does not list would
    // store nothing the printer knows, so it is never offered.
    if (member->kind != 41 || !member->item || !node || !node->valueData)
        return 0;
    const unsigned uiType = node->uiType & 0xFF;
    if (uiType != 1 && uiType != 2)
        return 0;
    // If the setting lists 100 and 101, a radio with id 101 matches on the second pass and stays,
    // while one with id 102 runs off the end of the list and is excluded.
    for (auto* o = static_cast<DescOptionNode*>(node->valueData); o; o = ItemNextChoice(node, o))
        if (CondOptionValue(node, o, nullptr) == member->controlId)
            return 0;
    return 1;
}

// A page is left out when its own setting is disabled, not excluded. Without flag 0x20, a symbolId
// or a node for it, the page stays.
int PageIsLeftOut(SettingsContext* ctx, const OptionGroup* page) {
    if (!(page->flags & 0x20))
        return 0;
    const auto* node = page->symbolId ? ItemFindNode(ctx, page->symbolId) : nullptr;
    return node && CondIsOptionDisabled(node, 0, ctx) ? 1 : 0;
}

// Returns the state without storing it, so the caller has to write it to the member. Modules are
// asked before the conditions and can overrule them.
int PageEvalDisabledState(SettingsContext* ctx, OptionGroup* group, GroupMember* member) {
    // The modules get this struct through the notification, so the order and types of its fields
    // must match what their handlers expect.
    struct {
        GroupMember* member;
        OptionGroup* group;
        int32_t answered;
    } question{member, group, 0};
    CtxNotifyModules(ctx, kModEventControlState, &question);
    const auto* node = static_cast<const DescItemNode*>(member->node);
    // A module that sets `answered` leaves its answer in bits 2 and 3 of the member's state: 4
    // gives 1, 8 gives 2. A member without a node has no conditions to ask, so it keeps the state
    // it has.
    if (question.answered || !node)
        return (member->state >> 2) & 3;
    if (CondIsOptionDisabled(node, 0, ctx))
        return 1;
    const unsigned uiType = node->uiType & 0xFF;
    // The setting is enabled here, but the one option this control stands for may still be
    // disabled.
    if (uiType == 1 || uiType == 2)
        return CondIsOptionDisabled(node, member->controlId, ctx) ? 1 : 0;
    return 0;
}

void PageContextHelp(SettingsContext* ctx, HWND page, HWND control, UINT message) {
    OptionGroup* group = PageGroupOfWindow(ctx, page);
    if (!group)
        return;
    GroupMember* member = nullptr;
    for (int i = 0; i < group->memberCount && !member; ++i)
        if (group->members[i].window == control)
            member = &group->members[i];
    // A window that belongs to no member gets no help, nor does a member with either of its two
    // lowest state bits set.
    if (!member || (member->state & 3))
        return;
    // WinHelp reads pairs of control id and help id up to a pair of zeros, so the last two entries
    // must stay 0.
    DWORD pairs[4] = {member->controlId, member->helpId, 0, 0};
    HWND target = member->kind == 4 && message == WM_CONTEXTMENU ? page : control;
    // The help file of the driver's folder, named by the printer's "HelpFileName".
    WCHAR name[kPathChars] = {};
    WString help;
    // The buffer size is passed in bytes, not in characters.
    if (StoreGetHelpFileName(name, sizeof(name), ctx))
        help = WString(ctx->work->driverDir) + W("\\") + name;
    // WM_HELP opens the topic at once; any other message is treated as a right click and brings up
    // the help menu first.
    WinHelpW(target, help.c_str(), message == WM_HELP ? HELP_WM_HELP : HELP_CONTEXTMENU,
             reinterpret_cast<ULONG_PTR>(pairs));
}
