// The scroll kinds: vertical scroll bars that work as spin buttons beside numeric edits, two
// sliders on horizontal scroll bars (one painted by the framework, with its end buttons), the
// trackbar, the tab control that shows one group of controls at a time, and the tree of every
// page and control with its value.
#include "ui64/pages/controls_state.h"
#include "ui64/pages/ui_drawing.h"

#include "common/catalogue/group_table.h"
#include "common/base/proc_address.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/description/desc_image.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/settings/units.h"
#include "common/storage/resource_strings.h"
#include "common/storage/user_lists.h"
#include "common/storage/size_controls.h"
#include "ui64/framework/core_builds.h"
#include "ui64/framework/page_state.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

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
    return CtlMemberFlag(ctx, kModEventRightToLeft, m);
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
    ModLimitsEvent limits{m, static_cast<DWORD>(high), static_cast<DWORD>(low), 0};
    CtxNotifyModules(ctx, kModEventSizeLimits, &limits);
    if (limits.valid == 1)
        high = static_cast<int>(limits.maximum), low = static_cast<int>(limits.minimum);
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
        CtlNotify(ctx, kModEventInchOther, m, shown, 1);
        value = ItemDisplayUnitToDots(ctx, 0, pos);
    }
    ItemSetOption(ctx, m->item, static_cast<uint64_t>(value));
    // An arrow press is a value entered as much as a typed one: the rules of the control run
    // as they do when its edit is left.
    PageApplyControlValue(ctx, group, m, 0, 0);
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

namespace {

// A control of a dialog template as the settings tree reads it: where it stands, its class and
// its text.
struct TemplateControl {
    unsigned id;
    DWORD style;
    int x, y, w, h;
    unsigned atom; // 0x80 button, 0x82 static; 0 for a class named by text
    WString text;
};

struct TemplateText {
    WString caption;
    std::vector<TemplateControl> controls;
};

// The caption and controls of a page's dialog template in the resource library.
TemplateText ReadTemplate(SettingsContext* ctx, int pageId) {
    TemplateText out;
    HMODULE library = ResLoadUiDll(ctx);
    HRSRC found =
        library ? FindResourceW(library, MAKEINTRESOURCEW(static_cast<WORD>(pageId)), RT_DIALOG)
                : nullptr;
    HGLOBAL loaded = found ? LoadResource(library, found) : nullptr;
    const auto* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    const size_t size = found ? SizeofResource(library, found) : 0;
    if (!bytes)
        return out;
    size_t at = 0;
    bool whole = true;
    auto word = [&]() -> unsigned {
        if (at + 2 > size) {
            whole = false;
            return 0;
        }
        const unsigned v = bytes[at] | (bytes[at + 1] << 8);
        at += 2;
        return v;
    };
    auto dword = [&]() -> DWORD { return word() | (static_cast<DWORD>(word()) << 16); };
    auto text = [&]() {
        WString t;
        for (unsigned c = word(); whole && c; c = word())
            t.push_back(static_cast<WCHAR>(c));
        return t;
    };
    // A name or an ordinal (0xFFFF and a number): the ordinal, or 0 for a name.
    auto nameOrOrdinal = [&]() -> unsigned {
        if (at + 2 <= size && bytes[at] == 0xFF && bytes[at + 1] == 0xFF) {
            at += 2;
            return word();
        }
        text();
        return 0;
    };
    const DWORD dialogStyle = dword();
    dword();
    const unsigned count = word();
    at += 8;
    nameOrOrdinal(); // menu
    nameOrOrdinal(); // class
    out.caption = text();
    if (dialogStyle & DS_SETFONT) {
        word();
        text();
    }
    for (unsigned i = 0; i < count && whole; ++i) {
        at = (at + 3) & ~size_t{3};
        TemplateControl c{};
        c.style = dword();
        dword();
        c.x = static_cast<int16_t>(word());
        c.y = static_cast<int16_t>(word());
        c.w = static_cast<int16_t>(word());
        c.h = static_cast<int16_t>(word());
        c.id = word();
        c.atom = nameOrOrdinal();
        if (at + 2 <= size && bytes[at] == 0xFF && bytes[at + 1] == 0xFF)
            at += 4; // a picture
        else
            c.text = text();
        at += word();
        if (whole)
            out.controls.push_back(std::move(c));
    }
    return out;
}

constexpr unsigned kStringOn = 370, kStringOff = 371;

// The lists of the user's own entries (favourites, quality sets) choose an entry by a value
// of the list; the entry chosen is known by the name its text setting keeps.
unsigned EntryNameKey(unsigned key) {
    switch (key) {
    case Key::rdmPresetNo:
        return Key::wdmPresetName;
    case Key::rdmUserPrintMacro:
        return Key::wdmUserSetName;
    default:
        return 0;
    }
}

// The font lists choose a face by its place in the list: the key of the face each keeps.
unsigned FaceKeyOf(unsigned key) {
    switch (key) {
    case Key::wdmWmFont:
        return Key::wdmWmFontName;
    case Key::wdmHFFont:
        return Key::rdmHFFontName;
    case Key::wdmCopyProtectFont:
        return Key::rdmCopyProtectFontName;
    default:
        return 0;
    }
}

// A text as a name: no accelerator marks, no colon at its end.
WString AsName(WString text) {
    std::erase(text, W('&'));
    while (!text.empty() && (text.back() == W(':') || text.back() == W(' ')))
        text.pop_back();
    return text;
}

// The name a user reads for a control: a check box its own text; a radio button, the group
// box around it; anything else the text on its left (or above it), else its group box.
WString ControlName(const TemplateText& page, const TemplateControl& c, int kind) {
    auto isGroupBox = [](const TemplateControl& o) {
        return o.atom == 0x80 && (o.style & BS_TYPEMASK) == BS_GROUPBOX;
    };
    auto groupCaption = [&]() {
        const TemplateControl* inner = nullptr;
        for (const TemplateControl& o : page.controls)
            if (isGroupBox(o) && o.x <= c.x && o.y <= c.y && o.x + o.w >= c.x + c.w &&
                o.y + o.h >= c.y + c.h && (!inner || o.w * o.h < inner->w * inner->h))
                inner = &o;
        return inner ? AsName(inner->text) : WString();
    };
    if (kind == 41)
        return groupCaption();
    if (c.atom == 0x80)
        return AsName(c.text);
    // A label names the control on its right when it stands on the control's first line (a
    // check box too, which then switches what the control sets), or the control below it.
    constexpr int kLineHeight = 14;
    const TemplateControl* label = nullptr;
    for (const TemplateControl& o : page.controls) {
        const DWORD type = o.style & BS_TYPEMASK;
        const bool checkBox = o.atom == 0x80 && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX);
        if ((o.atom != 0x82 && !checkBox) || o.text.empty() || !(o.style & WS_VISIBLE))
            continue;
        const bool left = o.x + o.w <= c.x && o.x + o.w >= c.x - 8 &&
                          o.y < c.y + std::min(c.h, kLineHeight) && o.y + o.h > c.y;
        const bool above = !checkBox && o.y + o.h <= c.y && o.y + o.h >= c.y - 4 && o.x <= c.x &&
                           o.x + o.w > c.x;
        if (left || (above && !label))
            label = &o;
    }
    return label ? AsName(label->text) : groupCaption();
}

// The symbol a setting's value reads by: a control bound through the description to the key it
// edits has a symbol of its own that stands for no setting.
unsigned SymbolOfItem(SettingsContext* ctx, const GroupMember& member) {
    const auto own = static_cast<unsigned>(member.symbolId);
    return ItemFindBySymbol(ctx, own) == member.item ? own
                                                     : static_cast<unsigned>(member.item->symbolId);
}

void CopyText(WCHAR (&to)[kTextBufferChars], const WString& text) {
    const size_t n = std::min(text.size(), static_cast<size_t>(kTextBufferChars - 1));
    std::copy_n(text.begin(), n, to);
    to[n] = 0;
}

// The text of the radio button of `radio`'s setting that the page shows checked: the one whose
// control id is the setting's value. Empty when none is.
void CheckedRadioText(SettingsContext* ctx, const OptionGroup& page, const TemplateText& shown,
                      const GroupMember& radio, WCHAR (&text)[kTextBufferChars]) {
    text[0] = 0;
    const uint64_t value = ItemGetOption(ctx, radio.item);
    for (int i = 0; i < page.memberCount; ++i) {
        const GroupMember& other = page.members[i];
        if (other.kind != 41 || other.item != radio.item || other.controlId != value)
            continue;
        if (const unsigned id = PageInitialTextId(ctx, static_cast<unsigned>(page.groupId),
                                                  static_cast<unsigned>(other.controlId))) {
            ResLoadString(ctx, id, text, kTextBufferChars, 1);
            return;
        }
        for (const TemplateControl& c : shown.controls)
            if (c.id == other.controlId && (c.style & WS_VISIBLE))
                CopyText(text, AsName(c.text));
        return;
    }
}

int CALLBACK CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType,
                         LPARAM faces) {
    if (font && CtlIsListedFace(font, fontType))
        reinterpret_cast<std::vector<WString>*>(faces)->emplace_back(font->lfFaceName);
    return 1;
}

} // namespace

bool CtlIsListedFace(const LOGFONTW* font, DWORD fontType) {
    return (fontType & TRUETYPE_FONTTYPE) && font->lfFaceName[0] != W('@');
}

WString CtlShownFace(SettingsContext* ctx, unsigned faceKey, const std::vector<WString>* listed) {
    std::vector<WString> enumerated;
    if (!listed) {
        HDC screen = GetDC(nullptr);
        EnumFontFamiliesW(screen, nullptr, CollectFace, reinterpret_cast<LPARAM>(&enumerated));
        ReleaseDC(nullptr, screen);
        listed = &enumerated;
    }
    const std::vector<WString>& faces = *listed;
    auto offered = [&](const WCHAR* face) {
        return face[0] && std::find(faces.begin(), faces.end(), face) != faces.end();
    };
    SettingItem* item = nullptr;
    ItemGetValue(ctx, faceKey, &item);
    WCHAR stored[kTextBufferChars] = {};
    if (item)
        ItemGetString(ctx, item, stored);
    if (offered(stored))
        return stored;
    WCHAR fallback[kTextBufferChars] = {};
    ListGetDefaultStampFont(ctx, fallback);
    if (offered(fallback))
        return fallback;
    for (const WCHAR* sans : kCtlSansFaces)
        if (offered(sans))
            return sans;
    return faces.empty() ? WString() : faces.front();
}

// Every page with the settings its controls show, each as its name and value as the page
// shows them ("Copies: 1"). Controls without a setting or a name are left out, as are pages
// left with nothing to list.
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
    GroupTable* pages = ItemPageTable(ctx);
    for (int g = 0; pages && g < pages->count; ++g) {
        OptionGroup& page = pages->items[g];
        const TemplateText shown = ReadTemplate(ctx, page.groupId);
        if (shown.caption.empty())
            continue;
        std::vector<WString> rows;
        std::vector<WString> mirrors; // the value of a row of a text control, else empty
        std::vector<const SettingItem*> listed;
        for (int i = 0; i < page.memberCount; ++i) {
            GroupMember& member = page.members[i];
            if (!member.item ||
                std::find(listed.begin(), listed.end(), member.item) != listed.end())
                continue;
            const auto control =
                std::find_if(shown.controls.begin(), shown.controls.end(),
                             [&](const TemplateControl& c) { return c.id == member.controlId; });
            if (control == shown.controls.end() || !(control->style & WS_VISIBLE))
                continue;
            const WString name = ControlName(shown, *control, member.kind);
            if (name.empty())
                continue;
            // Each value as its control shows it: a check box On or Off, whatever its setting
            // keeps; radio buttons the text of the one checked; a number field its number as
            // typed there, a length in the user's unit. A value with no text of its own is
            // left out rather than shown as a number it stands for.
            WCHAR value[kTextBufferChars] = {};
            const DWORD type = control->style & BS_TYPEMASK;
            if (const unsigned face = FaceKeyOf(static_cast<unsigned>(member.item->id)))
                CopyText(value, CtlShownFace(ctx, face));
            else if (const unsigned named = EntryNameKey(static_cast<unsigned>(member.item->id)))
                ItemGetString(ctx, ItemFind(ctx, named), value);
            else if (control->atom == 0x80 && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX))
                ResLoadString(ctx, ItemMemberValue(ctx, &member) ? kStringOn : kStringOff, value,
                              kTextBufferChars, 1);
            else if (member.kind == 41)
                CheckedRadioText(ctx, page, shown, member, value);
            else if (member.kind == 63)
                CopyText(value, CtlNumericEditText(ctx, &member));
            else if (control->atom == 0x81 && (control->style & ES_PASSWORD))
                continue; // a secret is never shown, as its field shows only marks
            else
                ResFormatKeyValue(ctx, SymbolOfItem(ctx, member), value, kTextBufferChars);
            if (!value[0] || WStringView(value).ends_with(W(" is not string-ID")))
                continue;
            listed.push_back(member.item);
            const WString row = name + W(": ") + value;
            if (std::find(rows.begin(), rows.end(), row) == rows.end()) {
                rows.push_back(row);
                mirrors.push_back(member.kind == 1 ? value : WString());
            }
        }
        // A text that repeats what a control beside it shows (the staple list's chosen kind)
        // makes no row of its own.
        for (size_t i = rows.size(); i-- > 0;) {
            const WString ending = W(": ") + mirrors[i];
            bool repeated = false;
            for (size_t j = 0; j < rows.size() && !mirrors[i].empty(); ++j)
                repeated = repeated || (mirrors[j].empty() && rows[j].ends_with(ending));
            if (repeated) {
                rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
                mirrors.erase(mirrors.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        if (rows.empty())
            continue;
        HTREEITEM root = insert(TVI_ROOT, AsName(shown.caption));
        for (const WString& row : rows)
            insert(root, row);
    }
    return 0;
}

int CtlSettingsTreeMessage(SettingsContext*, OptionGroup*, GroupMember*, UINT, WPARAM, LPARAM) {
    return 0;
}
