// The dialog templates of the resource library. Each page and dialog is laid out from its
// description in layouts.cpp: columns of rows in dialog units, labels beside their controls,
// related settings in group boxes that enclose them. The class and style of each control follow
// its member's kind in the page table; a member its page's description leaves out is laid out
// after the described ones. Also the drag cursors, the icons and the favourites menu.
#include "companions/QK7RESus/dialogs.h"
#include "companions/QK7RESus/layouts.h"
#include "companions/QK7RESus/pictures.h"

#include "win/winuser.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Styles the stand-in's header leaves out.
constexpr unsigned kPreview = 2039;
// The lengths: the edits of the custom paper size dialogs, the margins and the shifts.
constexpr unsigned kDecimalEdits[] = {2220, 2224, 2392, 2394, 2398, 2400, 2682, 2683,
                                      2684, 2689, 2690, 2691, 2352, 2355, 2396, 2605,
                                      2468, 2469, 2470, 2602};
// The quality set's adjustments go below zero: their fields take a minus sign.
constexpr unsigned kSignedEdits[] = {2263, 2266, 2269, 2272, 2274, 2276};
constexpr uint32_t kSsCenter = 0x1, kSsCenterImage = 0x200, kSsLeftNoWordWrap = 0xC,
                   kBsMultiLine = 0x2000, kWsVScroll = 0x00200000, kWsHScroll = 0x00100000,
                   kEsMultiLine = 0x4, kEsReadOnly = 0x800;

struct Member {
    unsigned controlId;
    unsigned kind;
    unsigned symbolId;
};

struct Page {
    unsigned row;
    unsigned pageId;
    std::vector<Member> members;
};

struct Symbol {
    unsigned symbolId;
    const char* name;
};

const Symbol kSymbols[] = {
#define QORV_KEY_SYMBOL(itemId, symbolId, name) {symbolId, name},
#include "resource_tables/key_symbols.inc"
#undef QORV_KEY_SYMBOL
};

const char* SymbolName(unsigned symbolId) {
    for (const Symbol& s : kSymbols)
        if (s.symbolId == symbolId)
            return s.name;
    return "";
}

std::vector<Page> Pages() {
    std::vector<Page> pages;
#define QORV_GROUP_MEMBERS(row, pageId) pages.push_back(Page{row, pageId, {}});
#define QORV_MEMBER(controlId, kind, symbolId, keyId)                                              \
    pages.back().members.push_back(Member{controlId, kind, symbolId});
#define QORV_GROUP_END(row)
#include "resource_tables/group_members.inc"
#undef QORV_GROUP_MEMBERS
#undef QORV_MEMBER
#undef QORV_GROUP_END
    return pages;
}

class Writer {
  public:
    void U16(unsigned v) {
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Text(const std::u16string& s) {
        for (char16_t c : s)
            U16(c);
        U16(0);
    }
    void Align4() {
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
    std::vector<uint8_t> bytes;
};

struct ControlClass {
    unsigned
        atom; // 0x80 Button, 0x81 Edit, 0x82 Static, 0x83 ListBox, 0x84 ScrollBar, 0x85 ComboBox
    uint32_t style;
    const char16_t* className = nullptr; // a class by name instead of the atom
};

ControlClass ClassOf(const Member& m, const std::string& name, bool firstOfRadioGroup,
                     const Placed& p) {
    const uint32_t tab = WS_TABSTOP;
    if (m.controlId == 1)
        return {0x80, BS_DEFPUSHBUTTON | tab};
    switch (m.kind) {
    case 2:
    case 3:
        return {0x82, SS_BITMAP | kSsCenterImage | SS_NOTIFY};
    case 4:
        return {0x80, BS_GROUPBOX};
    case 21:
    case 24:
        return {0x80, BS_PUSHBUTTON | tab};
    case 22:
        return {0x80,
                static_cast<uint32_t>(BS_AUTOCHECKBOX | tab | (p.lines > 1 ? kBsMultiLine : 0u))};
    case 41:
        return {0x80, static_cast<uint32_t>(BS_AUTORADIOBUTTON |
                                            (firstOfRadioGroup ? WS_GROUP | tab : 0) |
                                            (p.lines > 1 ? kBsMultiLine : 0u))};
    case 42:
        return {0x83, LBS_NOTIFY | LBS_HASSTRINGS | WS_BORDER | kWsVScroll | tab};
    case 47:
    case 49: {
        // The picture lists show their pictures side by side, scrolled sideways (the tile
        // masks of the copy protection, 2941, and the places of the quality sets, 2457, too);
        // the Z-fold list (2895) names its kinds, one
        // under another. A list of names scrolls down when they do not all fit.
        static constexpr unsigned kPictureLists[] = {2085, 2466, 2087, 2467, 2100,
                                                     2476, 2102, 2477, 2941, 2457};
        const bool pictures = std::find(std::begin(kPictureLists), std::end(kPictureLists),
                                        m.controlId) != std::end(kPictureLists);
        return {0x83, static_cast<uint32_t>(
                          LBS_NOTIFY | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED | WS_BORDER | tab |
                          (pictures ? LBS_MULTICOLUMN | kWsHScroll : kWsVScroll))};
    }
    case 50: // the favourites: a row of cells, each a preview with its name
        return {0x83, LBS_NOTIFY | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED | LBS_MULTICOLUMN |
                          kWsHScroll | WS_BORDER | tab};
    case 43:
        return {0x85, CBS_DROPDOWNLIST | CBS_HASSTRINGS | kWsVScroll | tab};
    case 48:
        return {0x85, CBS_DROPDOWNLIST | CBS_HASSTRINGS | CBS_OWNERDRAWFIXED | kWsVScroll | tab};
    case 61:
    case 62:
    case 63: {
        // A text of several lines that the user reads but does not edit (the summaries).
        if (p.lines > 1)
            return {0x81, kEsMultiLine | kEsReadOnly | WS_BORDER | kWsVScroll | tab};
        // The version dialog's fields and the limitation dialog's locked values are shown,
        // not edited.
        const bool shown = name.rfind("KMD_IDC_VERSION_EDIT_", 0) == 0 ||
                           name.rfind("KMD_IDC_LIMITATION_EDIT_", 0) == 0;
        if (shown)
            return {0x81, ES_AUTOHSCROLL | kEsReadOnly | WS_BORDER | tab};
        const bool secret = name.find("PASSWORD") != std::string::npos ||
                            name.find("NETWORK_KEY") != std::string::npos;
        // Lengths (paper sizes, margins and shifts) are typed with decimals; other numbers are
        // whole.
        const bool decimals = std::find(std::begin(kDecimalEdits), std::end(kDecimalEdits),
                                        m.controlId) != std::end(kDecimalEdits);
        const bool sign = std::find(std::begin(kSignedEdits), std::end(kSignedEdits),
                                    m.controlId) != std::end(kSignedEdits);
        return {0x81, static_cast<uint32_t>(ES_AUTOHSCROLL | WS_BORDER | tab |
                                            (secret ? ES_PASSWORD : 0) |
                                            (m.kind == 63 && !decimals && !sign ? ES_NUMBER : 0))};
    }
    case 23:
    case 81:
        return {0x84, SBS_VERT};
    case 82:
    case 84:
        return {0x84, SBS_HORZ | tab};
    case 85:
        return {0, tab, u"msctls_trackbar32"};
    case 104:
        return {0, tab, u"SysTabControl32"};
    case 105:
        // The tray list of the options page is a list view its page module fills; other
        // settings trees are tree views.
        if (m.controlId == 2166)
            return {0, LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED | WS_BORDER | tab,
                    u"SysListView32"};
        return {0, WS_BORDER | tab, u"SysTreeView32"};
    default:
        if (p.centred)
            return {0x82, kSsCenter};
        return {0x82, static_cast<uint32_t>(p.lines > 1 ? SS_LEFT : kSsLeftNoWordWrap)};
    }
}

std::vector<ControlText>& ControlTextList() {
    static std::vector<ControlText> texts;
    return texts;
}

std::vector<uint8_t> TemplateOf(const Page& page) {
    std::vector<LayoutMember> members;
    for (const Member& m : page.members)
        if (m.controlId != 0)
            members.push_back(LayoutMember{m.controlId, m.kind, SymbolName(m.symbolId)});
    const PageLayout layout = LayOutPage(page.pageId, members);
    Writer body;
    unsigned lastRadioSymbol = 0;
    size_t count = 0;
    std::set<unsigned> written;
    for (const Member& m : page.members) {
        if (m.controlId == 0 || !written.insert(m.controlId).second)
            continue;
        const auto at = layout.placed.find(m.controlId);
        if (at == layout.placed.end())
            continue;
        const Placed& p = at->second;
        const std::string name = SymbolName(m.symbolId);
        const bool firstRadio = m.kind == 41 && m.symbolId != lastRadioSymbol;
        if (m.kind == 41)
            lastRadioSymbol = m.symbolId;
        const ControlClass cc = ClassOf(m, name, firstRadio, p);
        body.Align4();
        body.U32(cc.style | WS_CHILD | (p.hidden ? 0u : WS_VISIBLE));
        body.U32(0);
        body.U16(static_cast<unsigned>(p.x));
        body.U16(static_cast<unsigned>(p.y));
        body.U16(static_cast<unsigned>(p.w));
        body.U16(static_cast<unsigned>(p.h));
        body.U16(m.controlId);
        if (cc.className) {
            body.Text(cc.className);
        } else {
            body.U16(0xFFFF);
            body.U16(cc.atom);
        }
        if ((m.kind == 21 || m.kind == 41) && !p.text.empty())
            ControlTextList().push_back({m.controlId, p.text});
        if (m.kind == 2 || m.kind == 3) {
            // The picture the control shows, drawn at its size.
            const Picture picture =
                m.controlId == kPreview ? Picture::Preview : PictureForSymbol(name);
            body.U16(0xFFFF);
            body.U16(PictureId(picture, p.w * 3 / 2, p.h * 13 / 8));
        } else {
            body.Text(p.text);
        }
        body.U16(0);
        ++count;
    }
    for (const Extra& e : layout.extras) {
        const Member m{e.id, e.kind, 0};
        const ControlClass cc = ClassOf(m, "", false, e.placed);
        body.Align4();
        body.U32(cc.style | WS_CHILD | WS_VISIBLE);
        body.U32(0);
        body.U16(static_cast<unsigned>(e.placed.x));
        body.U16(static_cast<unsigned>(e.placed.y));
        body.U16(static_cast<unsigned>(e.placed.w));
        body.U16(static_cast<unsigned>(e.placed.h));
        body.U16(e.id);
        body.U16(0xFFFF);
        body.U16(cc.atom);
        if (e.kind == 2) {
            // A picture that only decorates: its art, drawn at its size.
            std::string art;
            for (const char16_t c : e.placed.text)
                art.push_back(static_cast<char>(c));
            body.U16(0xFFFF);
            body.U16(PictureId(PictureForSymbol(art), e.placed.w * 3 / 2, e.placed.h * 13 / 8));
        } else {
            body.Text(e.placed.text);
        }
        body.U16(0);
        ++count;
    }
    Writer head;
    head.U32(layout.sheetPage ? WS_CHILD | DS_CONTROL
                              : WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    head.U32(0);
    head.U16(static_cast<unsigned>(count));
    head.U16(0);
    head.U16(0);
    head.U16(static_cast<unsigned>(layout.width));
    head.U16(static_cast<unsigned>(layout.height));
    head.U16(0); // no menu
    head.U16(0); // the dialog class
    head.Text(layout.title);
    std::vector<uint8_t> all = std::move(head.bytes);
    while (all.size() % 4)
        all.push_back(0);
    // The body was aligned as if it started on a 4-byte boundary.
    all.insert(all.end(), body.bytes.begin(), body.bytes.end());
    return all;
}

// Menu 20001, the context menu of the favourites' icon list: one popup whose items are the
// maintenance (20003) and change (20002) commands.
std::vector<uint8_t> FavouritesMenu() {
    Writer w;
    w.U16(0);           // version
    w.U16(0);           // header size
    w.U16(0x10 | 0x80); // MF_POPUP, the last item of its level
    w.Text(u"Favourites");
    w.U16(0);
    w.U16(20003);
    w.Text(u"Maintenance...");
    w.U16(0x80);
    w.U16(20002);
    w.Text(u"Change...");
    return w.bytes;
}

std::vector<std::vector<uint8_t>>& Templates() {
    static std::vector<std::vector<uint8_t>> templates;
    return templates;
}

} // namespace

size_t AddDialogResources(QorvResource* out, size_t room, WORD language) {
    size_t n = 0;
    auto& templates = Templates();
    templates.clear();
    ControlTextList().clear();
    const std::vector<Page> pages = Pages();
    templates.reserve(pages.size());
    for (const Page& page : pages) {
        if (n >= room)
            return n;
        templates.push_back(TemplateOf(page));
        out[n++] = {MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(page.pageId), language,
                    templates.back().data(), static_cast<DWORD>(templates.back().size())};
    }
    n += AddPictureResources(out + n, room - n, language);
    static const std::vector<uint8_t> menu = FavouritesMenu();
    if (n < room)
        out[n++] = {MAKEINTRESOURCEW(4), MAKEINTRESOURCEW(20001), language, menu.data(),
                    static_cast<DWORD>(menu.size())};
    return n;
}

const std::vector<ControlText>& ControlTexts() {
    return ControlTextList();
}
