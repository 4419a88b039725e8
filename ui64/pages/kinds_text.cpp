// The text, picture and button control kinds: static texts that show the text of their
// setting's option, pictures that cycle their setting through its offered options, check
// boxes, radio buttons and action buttons.
#include "ui64/pages/pages.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/rules/cond_eval.h"
#include "common/settings/item_values.h"
#include "common/storage/resource_strings.h"
#include "common/rules/model_lookups.h"

namespace {

// Type-9 record of a two-part caption: u16 type, u16 first caption, u16 second caption,
// u32 separator flag.
struct TwoPartCaption {
    uint16_t type;
    uint16_t first;
    uint16_t second;
    uint16_t pad;
    uint32_t separator;
};

uint64_t ValueOf(SettingsContext* ctx, const GroupMember* m) {
    return m->item ? ItemGetOption(ctx, m->item) : 0;
}

void Check(const GroupMember* m, WPARAM state) {
    if (m->window)
        SendMessageW(m->window, BM_SETCHECK, state, 0);
}

// The landscape rows of the layout, binding, staple and punch value maps repeat the portrait
// rows' texts under ids of their own: a text names a landscape value by the portrait row of the
// same stored value.
uint16_t TextIdOf(SettingsContext* ctx, uint16_t option) {
    for (unsigned key :
         {Key::rdmNUPType, Key::rdmDuplexType, Key::rdmPunchType, Key::rdmStapleType}) {
        const SettingItem* item = ItemFind(ctx, key);
        const ValueMap* portrait = item && item->extra ? item->extra->valueMap : nullptr;
        if (!portrait)
            continue;
        const ValueMap* landscape = portrait;
        while (landscape->option != 0)
            ++landscape;
        for (const ValueMap* row = landscape + 1; row->option != 0; ++row) {
            if (row->option != option)
                continue;
            for (const ValueMap* p = portrait; p->option != 0; ++p)
                if (p->stored == row->stored && p->option != VALUEMAP_NOT_OFFERED)
                    return p->option;
        }
    }
    return option;
}

} // namespace

void CtlStaticTextUpdate(SettingsContext* ctx, OptionGroup*, GroupMember* m) {
    if (!m->node || !m->window)
        return;
    const uint64_t value = ValueOf(ctx, m);
    for (const OptionOffer& o : CtlOfferedOptions(ctx, m)) {
        const WString format = CtlOptionText(ctx, TextIdOf(ctx, o.value));
        if (format.empty())
            continue;
        // The option's text with the setting's value in place of its one number.
        WCHAR text[kTextBufferChars] = {};
        const auto number = static_cast<int64_t>(value);
        MsgFormat(text, kTextBufferChars, format.c_str(), nullptr, &number, 1);
        SetWindowTextW(m->window, text);
    }
}

int CtlPictureCycle(SettingsContext* ctx, OptionGroup*, GroupMember* m, UINT, WPARAM, LPARAM) {
    if (!m->node || !m->item)
        return 0;
    const auto* node = static_cast<const DescItemNode*>(m->node);
    const unsigned uiType = node->uiType & 0xFF;
    if (uiType != 1 && uiType != 2)
        return 0;
    const uint64_t current = ValueOf(ctx, m);
    std::vector<DescOptionNode*> chain;
    for (auto* o = static_cast<DescOptionNode*>(node->valueData); o; o = ItemNextChoice(node, o))
        chain.push_back(o);
    size_t at = chain.size();
    for (size_t i = 0; i < chain.size(); ++i)
        if (CondOptionValue(node, chain[i], nullptr) == current) {
            at = i;
            break;
        }
    if (at == chain.size())
        return 0;
    auto offered = [&](DescOptionNode* o, uint16_t* value) {
        const void* rows = nullptr;
        *value = CondOptionValue(node, o, &rows);
        return *value != 0 && !(rows && CondIsOptionExcluded(node, *value, ctx));
    };
    uint16_t value = 0;
    bool found = false;
    for (size_t i = at + 1; i < chain.size() && !found; ++i)
        found = offered(chain[i], &value);
    for (size_t i = 0; i < chain.size() && !found; ++i)
        found = offered(chain[i], &value);
    if (!found)
        return 0;
    ItemSetOption(ctx, m->item, value);
    return 1;
}

void CtlPictureInvalidate(SettingsContext*, OptionGroup*, GroupMember* m) {
    if (m->window)
        InvalidateRect(m->window, nullptr, FALSE);
}

void CtlCheckUpdate(SettingsContext* ctx, OptionGroup*, GroupMember* m) {
    if (!m->item)
        return;
    const uint64_t v = ValueOf(ctx, m);
    Check(m, v == 0 ? BST_UNCHECKED : v == 1 ? BST_CHECKED : BST_INDETERMINATE);
}

int CtlCheckCommand(SettingsContext* ctx, OptionGroup* group, GroupMember* m, WPARAM, LPARAM) {
    if (!m->item || !m->window)
        return 0;
    const LRESULT state = SendMessageW(m->window, BM_GETCHECK, 0, 0);
    const uint64_t v = ValueOf(ctx, m);
    if ((state == BST_UNCHECKED && v == 1) || (state == BST_CHECKED && v == 0)) {
        PageApplyValueAndStore(ctx, group, m, v ? 0 : 1);
        return 1;
    }
    return 0;
}

int CtlCheckToggle(SettingsContext* ctx, OptionGroup* group, GroupMember* m, UINT, WPARAM, LPARAM) {
    if (!m->item)
        return 0;
    PageApplyValueAndStore(ctx, group, m, ValueOf(ctx, m) ? 0 : 1);
    return 1;
}

void CtlRadioUpdate(SettingsContext* ctx, OptionGroup*, GroupMember* m) {
    if (m->item)
        Check(m, ValueOf(ctx, m) == m->controlId ? BST_CHECKED : BST_UNCHECKED);
}

int CtlRadioCommand(SettingsContext* ctx, OptionGroup* group, GroupMember* m, WPARAM, LPARAM) {
    if (!m->item || !m->window)
        return 0;
    const LRESULT state = SendMessageW(m->window, BM_GETCHECK, 0, 0);
    const bool mine = ValueOf(ctx, m) == m->controlId;
    if ((state == BST_UNCHECKED && mine) || (state == BST_CHECKED && !mine)) {
        PageApplyValueAndStore(ctx, group, m, m->controlId);
        return 1;
    }
    return 0;
}

int CtlRadioSelect(SettingsContext* ctx, OptionGroup* group, GroupMember* m, UINT, WPARAM, LPARAM) {
    if (!m->item)
        return 0;
    PageApplyValueAndStore(ctx, group, m, m->controlId);
    return 1;
}

int CtlButtonInit(SettingsContext* ctx, OptionGroup*, GroupMember* m) {
    UiLoadButtonCaptionId(ctx, m);
    // A button of no caption of its own (the favourites' save and manage buttons) keeps the
    // text its template gives it: the library draws no icon on a button.
    const uint16_t caption = UiPages(ctx)->buttonCaptionId;
    if (caption != 0 && caption != 0xFFFF && m->window) {
        WCHAR text[kTextBufferChars] = {};
        ResLoadString(ctx, caption, text, kTextBufferChars, 1);
        SetWindowTextW(m->window, text);
    }
    UiClearButtonCaptionId(ctx);
    return 0;
}

int CtlTwoPartButtonInit(SettingsContext* ctx, OptionGroup*, GroupMember* m) {
    const auto* caption = static_cast<const TwoPartCaption*>(CtlOptionListOfType(m, 9));
    if (!caption || !m->window)
        return 0;
    WCHAR first[kTextBufferChars] = {}, second[kTextBufferChars] = {};
    ResLoadString(ctx, caption->first, first, kTextBufferChars, 1);
    ResLoadString(ctx, caption->second, second, kTextBufferChars, 1);
    const WString text = WString(first) + W(" ") + second;
    SetWindowTextW(m->window, text.c_str());
    return 0;
}

int CtlButtonCommand(SettingsContext* ctx, OptionGroup* group, GroupMember* m, WPARAM, LPARAM) {
    const auto* node = static_cast<const DescItemNode*>(m->node);
    if (node && PageRunActionAlerts(ctx, group, node) != 0)
        return 1;
    // A button's actions (Restore Defaults above all) leave locked settings at their locked
    // values; a dialog it opens is where the administrator sets them.
    const PageLockedValues locked = PageReadLockedValues(ctx);
    if (!PageApplyDependentChanges(ctx, group, node, static_cast<uint16_t>(m->postAction)))
        PageKeepLockedValues(ctx, locked);
    return 1;
}

LRESULT CtlButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!GetWindowLongPtrW(window, GWLP_USERDATA))
        return 0;
    return CtlCommonWindowProc(window, message, wParam, lParam);
}
