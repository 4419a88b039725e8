// The list and combo control kinds: the offered options of a setting as the entries of a list
// box or combo box, each entry carrying its option value, the entry of the current value
// selected, and a pick applied through the rules.
#include "ui64/pages/pages.h"

#include "common/rules/cond_eval.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/storage/resource_strings.h"

namespace {

constexpr uint32_t kFlagPictureEntries = 0x8000000u; // an owner-drawn list of pictures

// Type-4 record: u16 type, u16, u32 note flag, u16 bitmap id.
struct ListInfo {
    uint16_t type;
    uint16_t unused;
    uint32_t noteFlag;
    uint16_t bitmap;
};

// Settings of type codes 2 and 5 compare as unsigned 16-bit numbers.
LPARAM Comparable(const GroupMember* m, uint64_t value) {
    const uint32_t code = m->item ? ItemTypeCode(m->item->typeWord) : 0;
    if (code == 2 || code == 5)
        return static_cast<LPARAM>(static_cast<uint16_t>(value));
    return static_cast<LPARAM>(value);
}

uint64_t ValueOf(SettingsContext* ctx, const GroupMember* m) {
    return m->item ? ItemGetOption(ctx, m->item) : 0;
}

void Fill(SettingsContext* ctx, GroupMember* m, UINT reset, UINT add, UINT setData,
          bool withTexts) {
    if (!m->window)
        return;
    if (m->item)
        SendMessageW(m->window, reset, 0, 0);
    if (!m->node)
        return;
    for (const OptionOffer& o : CtlOfferedOptions(ctx, m)) {
        const WString text = withTexts ? CtlOptionText(ctx, o.value) : W("");
        const LRESULT at = SendMessageW(m->window, add, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (at >= 0)
            SendMessageW(m->window, setData, static_cast<WPARAM>(at), o.value);
    }
}

// A disabled option picked where the member asks for a note: the information box, and the
// old value's entry selected again. True when the pick was undone.
bool RefuseDisabled(SettingsContext* ctx, GroupMember* m, uint64_t value, uint64_t old, UINT count,
                    UINT getData, UINT setSel) {
    const auto* node = static_cast<const DescItemNode*>(m->node);
    const auto* info = static_cast<const ListInfo*>(CtlOptionListOfType(m, 4));
    if (!node || !info || !info->noteFlag || !m->lockStringId ||
        !CondIsOptionDisabled(node, static_cast<unsigned>(value), ctx))
        return false;
    WCHAR text[kTextBufferChars] = {};
    ResLoadString(ctx, m->lockStringId, text, kTextBufferChars, 1);
    MessageBoxW(m->window, text, W("Information"), MB_ICONINFORMATION);
    const LRESULT n = SendMessageW(m->window, count, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
        if (SendMessageW(m->window, getData, static_cast<WPARAM>(i), 0) == Comparable(m, old)) {
            SendMessageW(m->window, setSel, static_cast<WPARAM>(i), 0);
            break;
        }
    return true;
}

void SelectByValue(SettingsContext* ctx, GroupMember* m, UINT count, UINT getData, UINT getSel,
                   UINT setSel, bool clearWhenMissing) {
    if (!m->window || !m->item)
        return;
    const LPARAM wanted = Comparable(m, ValueOf(ctx, m));
    const LRESULT n = SendMessageW(m->window, count, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
        if (SendMessageW(m->window, getData, static_cast<WPARAM>(i), 0) == wanted) {
            if (SendMessageW(m->window, getSel, 0, 0) != i)
                SendMessageW(m->window, setSel, static_cast<WPARAM>(i), 0);
            return;
        }
    if (clearWhenMissing)
        SendMessageW(m->window, setSel, static_cast<WPARAM>(-1), 0);
}

} // namespace

int CtlListBoxInit(SettingsContext* ctx, OptionGroup*, GroupMember* m) {
    Fill(ctx, m, LB_RESETCONTENT, LB_ADDSTRING, LB_SETITEMDATA, true);
    return 0;
}

int CtlOwnerListInit(SettingsContext* ctx, OptionGroup* group, GroupMember* m) {
    // Each entry carries its option's name: the text an entry without a picture shows.
    Fill(ctx, m, LB_RESETCONTENT, LB_ADDSTRING, LB_SETITEMDATA, true);
    // A list of pictures shows them side by side, each as wide as its cell; entries that have
    // no picture show their names, one a column as wide as the list.
    if (m->window && (m->flags & kFlagPictureEntries)) {
        const MeasureItemRow* cell = PageMeasureItemOf(m->controlId);
        int width = cell ? cell->width : 0;
        const LRESULT first = SendMessageW(m->window, LB_GETITEMDATA, 0, 0);
        if (first != LB_ERR && !CtlHasPicture(ctx, static_cast<int>(first))) {
            RECT client{};
            GetClientRect(m->window, &client);
            width = client.right - client.left;
        }
        if (width > 0)
            SendMessageW(m->window, LB_SETCOLUMNWIDTH, static_cast<WPARAM>(width), 0);
    }
    CtlSelectListByValue(ctx, group, m);
    return 0;
}

int CtlComboInit(SettingsContext* ctx, OptionGroup* group, GroupMember* m) {
    Fill(ctx, m, CB_RESETCONTENT, CB_ADDSTRING, CB_SETITEMDATA, true);
    CtlSelectComboByValue(ctx, group, m);
    return 0;
}

void CtlSelectListByValue(SettingsContext* ctx, OptionGroup*, GroupMember* m) {
    SelectByValue(ctx, m, LB_GETCOUNT, LB_GETITEMDATA, LB_GETCURSEL, LB_SETCURSEL, true);
}

void CtlSelectComboByValue(SettingsContext* ctx, OptionGroup*, GroupMember* m) {
    SelectByValue(ctx, m, CB_GETCOUNT, CB_GETITEMDATA, CB_GETCURSEL, CB_SETCURSEL, true);
}

void CtlDrawnComboUpdate(SettingsContext* ctx, OptionGroup*, GroupMember* m) {
    if (m->item && (m->item->state & 3))
        SelectByValue(ctx, m, CB_GETCOUNT, CB_GETITEMDATA, CB_GETCURSEL, CB_SETCURSEL, false);
}

int CtlListBoxCommand(SettingsContext* ctx, OptionGroup* group, GroupMember* m, WPARAM wParam,
                      LPARAM) {
    if (HIWORD(wParam) != LBN_SELCHANGE || !m->window || !m->item)
        return 0;
    const LRESULT at = SendMessageW(m->window, LB_GETCURSEL, 0, 0);
    if (at < 0)
        return 0;
    const auto value =
        static_cast<uint64_t>(SendMessageW(m->window, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    const uint64_t old = ValueOf(ctx, m);
    if (static_cast<LPARAM>(value) == Comparable(m, old))
        return 0;
    if (RefuseDisabled(ctx, m, value, old, LB_GETCOUNT, LB_GETITEMDATA, LB_SETCURSEL))
        return 1;
    PageApplyValueAndStore(ctx, group, m, value);
    return 1;
}

int CtlComboCommand(SettingsContext* ctx, OptionGroup* group, GroupMember* m, WPARAM wParam,
                    LPARAM) {
    if (!m->window)
        return 0;
    switch (HIWORD(wParam)) {
    case CBN_SELCHANGE: {
        if (!group || group->groupId != ctx->currentPage || !m->item)
            return 0;
        const uint64_t old = ValueOf(ctx, m);
        const LRESULT at = SendMessageW(m->window, CB_GETCURSEL, 0, 0);
        if (at < 0)
            return 0;
        const auto value = static_cast<uint64_t>(
            SendMessageW(m->window, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
        if (RefuseDisabled(ctx, m, value, old, CB_GETCOUNT, CB_GETITEMDATA, CB_SETCURSEL))
            return 1;
        if (static_cast<LPARAM>(value) == Comparable(m, old)) {
            PageApplyControlValue(ctx, group, m, value, 0);
        } else {
            PageApplyControlValue(ctx, group, m, value, 1);
            if (Comparable(m, ValueOf(ctx, m)) != Comparable(m, old)) {
                struct {
                    GroupMember* member;
                } event{m};
                CtxNotifyModules(ctx, kModEventComboChanged, &event);
            }
        }
        return 1;
    }
    case CBN_DROPDOWN: {
        const LRESULT at = SendMessageW(m->window, CB_GETCURSEL, 0, 0);
        if (at >= 1 && at <= 3)
            PostMessageW(m->window, kMsgComboDropped, 0, 0);
        return 0;
    }
    default:
        return 0;
    }
}
