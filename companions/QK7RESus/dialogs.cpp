// The dialog templates of the resource library, laid out when the library loads from the
// member lists of the page table: one template per page or dialog (id = its page id) that holds
// a control of the member's class for every member with a control id, in three columns in
// member order. Labels are named after their control symbols. Also the drag cursors and the
// value icons the pages load.
#include "companions/QK7RESus/dialogs.h"

#include "win/winuser.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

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
#include "common/catalogue/key_symbols.inc"
#undef QORV_KEY_SYMBOL
};

struct OptionName {
    unsigned value;
    const char* name;
};

const OptionName kOptionNames[] = {
#define QORV_OPTION_SYMBOL(itemId, symbolId, value, kind, name, number) {value, name},
#define QORV_RESOURCE_SYMBOL(itemId, symbolId, value, kind, name, number)
#include "common/catalogue/value_symbols.inc"
#undef QORV_OPTION_SYMBOL
#undef QORV_RESOURCE_SYMBOL
};

std::string Words(std::string tail);

// A radio button stands for the option whose value is its control id: "DMORIENT_PORTRAIT"
// -> "Portrait".
std::string RadioLabel(unsigned controlId) {
    for (const OptionName& o : kOptionNames)
        if (o.value == controlId) {
            const std::string name = o.name;
            const size_t cut = name.find('_');
            return Words(cut == std::string::npos ? name : name.substr(cut + 1));
        }
    return "";
}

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
#include "common/catalogue/group_members.inc"
#undef QORV_GROUP_MEMBERS
#undef QORV_MEMBER
#undef QORV_GROUP_END
    return pages;
}

// Page kinds of the page table by page id: sheet pages are child dialogs, the rest pop-ups.
bool IsSheetPage(unsigned pageId) {
    switch (pageId) {
    case 1001:
    case 1002:
    case 1003:
    case 1004:
    case 1005:
    case 1006:
    case 1010:
    case 4023:
    case 1011:
    case 1008:
    case 1015:
    case 4019:
    case 1021:
    case 1038:
    case 4010:
    case 1029:
        return true;
    default:
        return false;
    }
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
    void Text(const std::string& s) {
        for (char c : s)
            U16(static_cast<unsigned char>(c));
        U16(0);
    }
    void Align4() {
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
    std::vector<uint8_t> bytes;
};

// "PAPER_SIZE" -> "Paper size".
std::string Words(std::string tail) {
    for (size_t i = 0; i < tail.size(); ++i) {
        char& c = tail[i];
        if (c == '_')
            c = ' ';
        else if (i > 0 && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return tail;
}

// "KMD_IDC_PRESET_STATIC_MEDIATYPE" -> "Mediatype": what follows the page and kind words.
std::string LabelOf(const std::string& name) {
    size_t at = 0;
    for (int words = 0; words < 4 && at != std::string::npos; ++words)
        at = name.find('_', at + 1);
    return Words(at == std::string::npos ? name : name.substr(at + 1));
}

struct ControlClass {
    unsigned
        atom; // 0x80 Button, 0x81 Edit, 0x82 Static, 0x83 ListBox, 0x84 ScrollBar, 0x85 ComboBox
    uint32_t style;
    short height;
    const char* className = nullptr; // a class by name instead of the atom
};

ControlClass ClassOf(const Member& m, const std::string& name, bool firstOfRadioGroup) {
    const uint32_t tab = WS_TABSTOP;
    if (m.controlId == 1)
        return {0x80, BS_DEFPUSHBUTTON | tab, 12};
    switch (m.kind) {
    case 2:
    case 3:
        return {0x82, SS_BITMAP | SS_NOTIFY, 24};
    case 4:
        return {0x80, BS_GROUPBOX, 10};
    case 21:
    case 24:
        return {0x80, BS_PUSHBUTTON | tab, 12};
    case 22:
        return {0x80, BS_AUTOCHECKBOX | tab, 10};
    case 41:
        return {
            0x80,
            static_cast<uint32_t>(BS_AUTORADIOBUTTON | (firstOfRadioGroup ? WS_GROUP | tab : 0)),
            10};
    case 42:
        return {0x83, LBS_NOTIFY | LBS_HASSTRINGS | WS_BORDER | tab, 40};
    case 47:
    case 49:
    case 50:
        return {0x83, LBS_NOTIFY | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED | WS_BORDER | tab, 40};
    case 43:
        return {0x85, CBS_DROPDOWNLIST | CBS_HASSTRINGS | tab, 12};
    case 48:
        return {0x85, CBS_DROPDOWNLIST | CBS_HASSTRINGS | CBS_OWNERDRAWFIXED | tab, 12};
    case 61:
    case 62:
    case 63: {
        const bool secret = name.find("PASSWORD") != std::string::npos ||
                            name.find("NETWORK_KEY") != std::string::npos;
        return {
            0x81,
            static_cast<uint32_t>(ES_AUTOHSCROLL | WS_BORDER | tab | (secret ? ES_PASSWORD : 0)),
            12};
    }
    case 23:
    case 81:
        return {0x84, SBS_VERT, 10};
    case 82:
    case 84:
        return {0x84, SBS_HORZ | tab, 10};
    case 85:
        return {0, tab, 12, "msctls_trackbar32"};
    case 104:
        return {0, tab, 12, "SysTabControl32"};
    case 105:
        // The tray list of the options page is a list view its page module fills; other
        // settings trees are tree views.
        if (m.controlId == 2166)
            return {0, LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED | WS_BORDER | tab, 40,
                    "SysListView32"};
        return {0, WS_BORDER | tab, 40, "SysTreeView32"};
    default:
        return {0x82, SS_LEFT, 10};
    }
}

std::vector<uint8_t> TemplateOf(const Page& page) {
    std::vector<const Member*> shown;
    for (const Member& m : page.members)
        if (m.controlId != 0)
            shown.push_back(&m);
    constexpr short kColumnWidth = 88, kRowGap = 2, kMargin = 4;
    const size_t perColumn = (shown.size() + 2) / 3;
    Writer body;
    short tallest = 0;
    unsigned lastRadioSymbol = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const Member& m = *shown[i];
        const std::string name = SymbolName(m.symbolId);
        const bool firstRadio = m.kind == 41 && m.symbolId != lastRadioSymbol;
        if (m.kind == 41)
            lastRadioSymbol = m.symbolId;
        const ControlClass cc = ClassOf(m, name, firstRadio);
        const size_t column = perColumn ? i / perColumn : 0;
        short y = kMargin;
        for (size_t j = column * perColumn; j < i; ++j)
            y = static_cast<short>(
                y + ClassOf(*shown[j], SymbolName(shown[j]->symbolId), false).height + kRowGap);
        body.Align4();
        body.U32(cc.style | WS_CHILD | WS_VISIBLE);
        body.U32(0);
        body.U16(static_cast<unsigned>(kMargin + column * (kColumnWidth + kMargin)));
        body.U16(static_cast<unsigned>(y));
        body.U16(kColumnWidth);
        body.U16(static_cast<unsigned>(cc.height));
        body.U16(m.controlId);
        if (cc.className) {
            body.Text(cc.className);
        } else {
            body.U16(0xFFFF);
            body.U16(cc.atom);
        }
        std::string text;
        if (m.controlId == 1)
            text = "OK";
        else if (m.controlId == 2)
            text = "Cancel";
        else if (m.controlId == 9)
            text = "Help";
        else if (m.kind == 41)
            text = RadioLabel(m.controlId);
        else if (cc.atom == 0x80 || cc.atom == 0x82)
            text = LabelOf(name);
        body.Text(text);
        body.U16(0);
        tallest = std::max<short>(tallest, static_cast<short>(y + cc.height));
    }
    Writer head;
    const bool sheetPage = IsSheetPage(page.pageId);
    head.U32(sheetPage ? WS_CHILD | DS_CONTROL
                       : WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    head.U32(0);
    head.U16(static_cast<unsigned>(shown.size()));
    head.U16(0);
    head.U16(0);
    head.U16(3 * kColumnWidth + 4 * kMargin);
    head.U16(static_cast<unsigned>(tallest + kMargin));
    head.U16(0);   // no menu
    head.U16(0);   // the dialog class
    head.Text(""); // untitled: the pages take the printer name
    std::vector<uint8_t> all = std::move(head.bytes);
    while (all.size() % 4)
        all.push_back(0);
    // The body was aligned as if it started on a 4-byte boundary.
    all.insert(all.end(), body.bytes.begin(), body.bytes.end());
    return all;
}

// The cursor and icon groups the pages load: their contents are not read by the stand-in.
const uint8_t kImageGroup[6] = {0, 0, 1, 0, 1, 0};

// Menu 20001, the context menu of the favourites' icon list: one popup whose items are the
// maintenance (20003) and change (20002) commands.
std::vector<uint8_t> FavouritesMenu() {
    Writer w;
    w.U16(0);           // version
    w.U16(0);           // header size
    w.U16(0x10 | 0x80); // MF_POPUP, the last item of its level
    w.Text("Favourites");
    w.U16(0);
    w.U16(20003);
    w.Text("Maintenance...");
    w.U16(0x80);
    w.U16(20002);
    w.Text("Change...");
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
    const std::vector<Page> pages = Pages();
    templates.reserve(pages.size());
    for (const Page& page : pages) {
        if (n >= room)
            return n;
        templates.push_back(TemplateOf(page));
        out[n++] = {MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(page.pageId), language,
                    templates.back().data(), static_cast<DWORD>(templates.back().size())};
    }
    // The drag cursors, the feed pictures of the trays, and the icons of the check list and the
    // value icons.
    const unsigned cursors[] = {8000, 8001};
    const unsigned icons[] = {6193, 6194, 7001, 7002, 7003, 7004, 7445,
                              7446, 7447, 7448, 7449, 7450, 7451, 7452};
    for (unsigned id : cursors)
        if (n < room)
            out[n++] = {MAKEINTRESOURCEW(12), MAKEINTRESOURCEW(id), language, kImageGroup,
                        sizeof(kImageGroup)};
    for (unsigned id : icons)
        if (n < room)
            out[n++] = {MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(id), language, kImageGroup,
                        sizeof(kImageGroup)};
    static const std::vector<uint8_t> menu = FavouritesMenu();
    if (n < room)
        out[n++] = {MAKEINTRESOURCEW(4), MAKEINTRESOURCEW(20001), language, menu.data(),
                    static_cast<DWORD>(menu.size())};
    return n;
}

size_t DialogResourceCount() {
    return Pages().size() + 2 + 12 + 1;
}
