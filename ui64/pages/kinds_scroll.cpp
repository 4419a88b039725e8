// The scroll kinds: vertical scroll bars that work as spin buttons beside numeric edits, two
// sliders on horizontal scroll bars (one painted by the framework, with its end buttons), the
// trackbar, the tab control that shows one group of controls at a time, and the tree of every
// page and control with its value.
#include "ui64/pages/controls_state.h"
#include "ui64/pages/ui_drawing.h"

#include "common/catalogue/group_table.h"
#include "common/base/proc_address.h"
#include "common/catalogue/item_def.h"
#include "common/description/desc_image.h"
#include "common/settings/item_values.h"
#include "common/settings/units.h"
#include "common/storage/resource_strings.h"
#include "common/storage/unit_settings.h"
#include "ui64/framework/page_state.h"

#include <algorithm>
#include <string>

namespace {

constexpr unsigned kEventSpinLength = 43;
constexpr unsigned kEventSpinRange = 46;
constexpr unsigned kEventRightToLeft = 58;
constexpr uint32_t kFlagLength = 0x80000000u;

// Type-3 record: u16 type, i16 line step, i16 page step, u16 track bitmap.
struct StepRecord {
    uint16_t type;
    int16_t line;
    int16_t page;
    uint16_t bitmap;
};

// Type-6 record: u16 type, i16 tab count, the rows.
struct TabRow {
    uint16_t caption;
    int16_t count;
    const uint16_t* controls;
};
struct TabRecord {
    uint16_t type;
    int16_t count;
    const TabRow* rows;
};

bool RightToLeft(SettingsContext* ctx, GroupMember* m) {
    int64_t answer[1] = {0};
    CtlNotify(ctx, kEventRightToLeft, m, answer, 1);
    return answer[0] != 0;
}

void Range(const GroupMember* m, int* low, int* high, int fallbackLow, int fallbackHigh) {
    const NumericItemValue* r = CtlNumericRecord(m);
    *low = r ? r->minimum : fallbackLow;
    *high = r ? r->maximum : fallbackHigh;
}

int Clamp(int v, int a, int b) {
    return std::clamp(v, std::min(a, b), std::max(a, b));
}

} // namespace

int CtlScrollBarInit(SettingsContext* ctx, OptionGroup* group, GroupMember* m) {
    if (!m->window)
        return 0;
    int low = -100, high = 100;
    if (CtlNumericRecord(m))
        Range(m, &low, &high, -100, 100);
    DWORD dl = 0, dh = 0;
    if ((m->flags & kFlagLength) && ItemGetNodeRangeInDisplayUnit(ctx, m, &dl, &dh))
        low = static_cast<int>(dl), high = static_cast<int>(dh);
    int64_t range[3] = {high, low, 0};
    CtlNotify(ctx, kEventSpinRange, m, range, 3);
    if (range[2] == 1)
        high = static_cast<int>(range[0]), low = static_cast<int>(range[1]);
    SendMessageW(m->window, SBM_SETRANGE, static_cast<WPARAM>(low), high);
    PageUpdateControl(ctx, group, m);
    return 0;
}

void CtlScrollBarUpdate(SettingsContext* ctx, OptionGroup*, GroupMember* m) {
    if (!m->window || !m->item)
        return;
    int pos = static_cast<int>(ItemGetOption(ctx, m->item));
    if (m->flags & kFlagLength) {
        DWORD low = 0, high = 0;
        INT curLow = 0, curHigh = 0;
        SendMessageW(m->window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&curLow),
                     reinterpret_cast<LPARAM>(&curHigh));
        if (ItemGetNodeRangeInDisplayUnit(ctx, m, &low, &high) &&
            (curLow != static_cast<INT>(low) || curHigh != static_cast<INT>(high)))
            SendMessageW(m->window, SBM_SETRANGE, low, static_cast<LPARAM>(high));
        pos = static_cast<int>(ItemDotsToDisplayUnit(ctx, 0, pos));
    }
    SendMessageW(m->window, SBM_SETPOS, static_cast<WPARAM>(pos), TRUE);
    if (CtlDisabled(m))
        EnableWindow(m->window, FALSE);
}

int CtlScrollBarMessage(SettingsContext* ctx, OptionGroup* group, GroupMember* m, UINT message,
                        WPARAM wParam, LPARAM lParam) {
    if (message != WM_VSCROLL || reinterpret_cast<HWND>(lParam) != m->window || !m->window ||
        CtlDisabled(m) || !m->item)
        return 0;
    const auto* steps = static_cast<const StepRecord*>(CtlOptionListOfType(m, 3));
    const int line = 1;
    const int page = steps && steps->bitmap ? steps->page : 0;
    int pos = static_cast<int>(SendMessageW(m->window, SBM_GETPOS, 0, 0));
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        pos += line;
        break;
    case SB_LINEDOWN:
        pos -= line;
        break;
    case SB_PAGEUP:
        pos += page;
        break;
    case SB_PAGEDOWN:
        pos -= page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        pos = static_cast<int16_t>(HIWORD(wParam));
        break;
    default:
        break;
    }
    INT low = 0, high = 0;
    SendMessageW(m->window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low),
                 reinterpret_cast<LPARAM>(&high));
    pos = Clamp(pos, low, high);
    int64_t value = pos;
    if (m->flags & kFlagLength) {
        int64_t shown[1] = {pos};
        CtlNotify(ctx, kEventSpinLength, m, shown, 1);
        value = ItemDisplayUnitToDots(ctx, 0, pos);
    }
    ItemSetOption(ctx, m->item, static_cast<uint64_t>(value));
    if (GroupMember* buddy =
            m->buddyId ? ItemFindMemberByControlId(ctx, group, static_cast<unsigned>(m->buddyId))
                       : nullptr)
        if (buddy->window)
            PostMessageW(buddy->window, WM_PAINT, 0, 0);
    if (group && group->window)
        SendMessageW(GetParent(group->window), PSM_CHANGED, reinterpret_cast<WPARAM>(group->window),
                     0);
    return 1;
}

int CtlSliderInit(SettingsContext*, OptionGroup*, GroupMember* m) {
    if (!m->window)
        return 0;
    int low = 0, high = 200;
    Range(m, &low, &high, 0, 200);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, low, high, 0, 0, 0};
    SendMessageW(m->window, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
    SendMessageW(m->window, SBM_ENABLE_ARROWS, ESB_ENABLE_BOTH, 0);
    if (m->kind == 84) {
        // Visual styles off for the framework-painted slider, when the library offers it.
        if (HMODULE theme = GfxLoadSystemLibrary(W("UxTheme.DLL"))) {
            using SetTheme = HRESULT (*)(HWND, LPCWSTR, LPCWSTR);
            if (auto fn = GetProcAs<SetTheme>(theme, "SetWindowTheme"))
                fn(m->window, W(" "), W(" "));
            FreeLibrary(theme);
        }
    }
    return 1;
}

void CtlSliderUpdate(SettingsContext* ctx, OptionGroup*, GroupMember* m) {
    if (!m->window || !m->item)
        return;
    SendMessageW(m->window, SBM_SETPOS, static_cast<WPARAM>(ItemGetOption(ctx, m->item)), TRUE);
    if (CtlDisabled(m))
        EnableWindow(m->window, FALSE);
}

void CtlCustomSliderUpdate(SettingsContext* ctx, OptionGroup* group, GroupMember* m) {
    if (!m->window || !m->item)
        return;
    int pos = static_cast<int>(ItemGetOption(ctx, m->item));
    const bool mirrored = RightToLeft(ctx, m);
    if (mirrored) {
        INT low = 0, high = 0;
        SendMessageW(m->window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low),
                     reinterpret_cast<LPARAM>(&high));
        pos = Clamp(high - pos, low, high);
    }
    SendMessageW(m->window, SBM_SETPOS, static_cast<WPARAM>(pos), TRUE);
    if (CtlDisabled(m))
        EnableWindow(m->window, FALSE);
    if (mirrored)
        CtlPaintSliderMirrored(ctx, group, m);
    else
        CtlPaintSliderNormal(ctx, group, m);
}

int CtlSliderMessage(SettingsContext* ctx, OptionGroup* group, GroupMember* m, UINT message,
                     WPARAM wParam, LPARAM lParam) {
    const auto* steps = static_cast<const StepRecord*>(CtlOptionListOfType(m, 3));
    if (message == WM_CTLCOLORSCROLLBAR) {
        if (m->kind != 84 || reinterpret_cast<HWND>(lParam) != m->window || !steps ||
            !steps->bitmap || !group || !group->window)
            return 0;
        SetWindowLongPtrW(group->window, DWLP_MSGRESULT,
                          reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH)));
        return 1;
    }
    if (message == WM_LBUTTONDOWN)
        return m->kind == 84 ? CtlSliderPress(ctx, group, m, lParam) : 0;
    if (message != WM_HSCROLL || reinterpret_cast<HWND>(lParam) != m->window || !m->window ||
        CtlDisabled(m) || !m->item)
        return 0;
    const bool custom = steps && steps->bitmap;
    const int line = custom ? steps->line : 1;
    const int page = custom ? steps->page : 10;
    int pos = static_cast<int>(SendMessageW(m->window, SBM_GETPOS, 0, 0));
    switch (LOWORD(wParam)) {
    case SB_LINELEFT:
        pos -= line;
        break;
    case SB_LINERIGHT:
        pos += line;
        break;
    case SB_PAGELEFT:
        pos -= page;
        break;
    case SB_PAGERIGHT:
        pos += page;
        break;
    case SB_LEFT:
        pos -= 1;
        break;
    case SB_RIGHT:
        pos += 1;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        pos = static_cast<int16_t>(HIWORD(wParam));
        break;
    default:
        break;
    }
    INT low = 0, high = 0;
    SendMessageW(m->window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low),
                 reinterpret_cast<LPARAM>(&high));
    pos = Clamp(pos, low, high);
    const int value = RightToLeft(ctx, m) ? high - pos : pos;
    PageApplyControlValue(ctx, group, m, static_cast<uint64_t>(value), 1);
    PageRefresh(ctx, group, 0);
    return 1;
}

int CtlTrackbarInit(SettingsContext* ctx, OptionGroup*, GroupMember* m) {
    if (!m->window)
        return 0;
    int low = 0, high = 200;
    Range(m, &low, &high, 0, 200);
    SendMessageW(m->window, TBM_SETRANGE, FALSE,
                 MAKELONG(static_cast<WORD>(low), static_cast<WORD>(high)));
    if (m->item)
        SendMessageW(m->window, TBM_SETPOS, TRUE, static_cast<LPARAM>(ItemGetOption(ctx, m->item)));
    return 1;
}

void CtlTrackbarUpdate(SettingsContext* ctx, OptionGroup*, GroupMember* m) {
    if (m->window && m->item)
        SendMessageW(m->window, TBM_SETPOS, TRUE, static_cast<LPARAM>(ItemGetOption(ctx, m->item)));
}

int CtlTrackbarMessage(SettingsContext* ctx, OptionGroup*, GroupMember* m, UINT message, WPARAM,
                       LPARAM lParam) {
    if (message != WM_HSCROLL || reinterpret_cast<HWND>(lParam) != m->window || !m->item)
        return 0;
    ItemSetOption(ctx, m->item, static_cast<uint64_t>(SendMessageW(m->window, TBM_GETPOS, 0, 0)));
    return 1;
}

void CtlTabShowPage(OptionGroup* group, GroupMember* m, int tab) {
    const auto* record = static_cast<const TabRecord*>(CtlOptionListOfType(m, 6));
    if (!record || !group || !group->window)
        return;
    auto show = [&](int t, int command) {
        const TabRow& row = record->rows[t];
        for (int i = 0; row.controls && i < row.count; ++i)
            if (HWND c = GetDlgItem(group->window, row.controls[i]))
                ShowWindow(c, command);
    };
    for (int t = 0; t < record->count; ++t)
        if (t != tab)
            show(t, SW_HIDE);
    if (tab >= 0 && tab < record->count)
        show(tab, SW_SHOW);
}

int CtlTabInit(SettingsContext* ctx, OptionGroup* group, GroupMember* m) {
    const auto* record = static_cast<const TabRecord*>(CtlOptionListOfType(m, 6));
    if (!record || !m->window)
        return 0;
    for (int t = 0; t < record->count; ++t) {
        WCHAR caption[kTextBufferChars] = {};
        ResLoadString(ctx, record->rows[t].caption, caption, kTextBufferChars, 1);
        TCITEMW item{TCIF_TEXT | TCIF_PARAM, 0, 0, caption, 0, 0, reinterpret_cast<LPARAM>(ctx)};
        SendMessageW(m->window, TCM_INSERTITEMW, static_cast<WPARAM>(t),
                     reinterpret_cast<LPARAM>(&item));
    }
    CtlTabShowPage(group, m, 0);
    return 0;
}

int CtlTabMessage(SettingsContext*, OptionGroup* group, GroupMember* m, UINT message, WPARAM,
                  LPARAM lParam) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (message == WM_NOTIFY && hdr && hdr->hwndFrom == m->window && hdr->code == TCN_SELCHANGE)
        CtlTabShowPage(group, m, static_cast<int>(SendMessageW(m->window, TCM_GETCURSEL, 0, 0)));
    return 0;
}

int CtlSettingsTreeInit(SettingsContext* ctx, OptionGroup*, GroupMember* m) {
    if (!m->window)
        return 0;
    SendMessageW(m->window, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    auto insert = [&](HTREEITEM parent, const WString& text) {
        TVINSERTSTRUCTW ins{parent, TVI_LAST, {}};
        ins.item.mask = TVIF_TEXT | TVIF_PARAM;
        ins.item.pszText = const_cast<LPWSTR>(text.c_str());
        ins.item.lParam = reinterpret_cast<LPARAM>(ctx);
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(m->window, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    };
    auto wide = [](const char* text) {
        WString out;
        for (const char* c = text ? text : ""; *c; ++c)
            out.push_back(static_cast<unsigned char>(*c));
        return out;
    };
    GroupTable* pages = ItemPageTable(ctx);
    for (int g = 0; pages && g < pages->count; ++g) {
        OptionGroup& page = pages->items[g];
        HTREEITEM root = insert(TVI_ROOT, wide(page.name));
        for (int i = 0; i < page.memberCount; ++i) {
            const GroupMember& member = page.members[i];
            const KeySymbol* symbol = ItemFindSymbol(static_cast<unsigned>(member.symbolId));
            const WString text =
                symbol
                    ? wide(symbol->name) + W("\uFF1A") +
                          wide(std::to_string(static_cast<int64_t>(ItemMemberValue(ctx, &member)))
                                   .c_str())
                    : W("none");
            insert(root, text);
        }
    }
    return 0;
}

int CtlSettingsTreeMessage(SettingsContext*, OptionGroup*, GroupMember*, UINT, WPARAM, LPARAM) {
    return 0;
}
