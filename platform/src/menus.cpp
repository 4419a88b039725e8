// Menus and the clipboard. A popup menu is a wait for the user: the user of qorv/ui.h
// chooses one of its items, or none. The clipboard keeps one global memory block a format.
#include "plat_util.h"
#include "window_internal.h"

#include "win/winmem.h"
#include "win/winmod.h"
#include "win/wintext.h"

#include <cstring>
#include <map>

namespace {

// Holds menus in a table keyed by handle and clipboard blocks in a map keyed by format, both
// shared by the whole process. Menus are built item by item or read from a resource, and each
// submenu is a table entry of its own that its parent item refers to by handle. Showing a popup
// passes a snapshot of its items to the user hook, then returns or posts the checked answer.
// Clipboard contents can be read or changed only between opening and closing, while asking whether
// a format is available needs no opening.
struct MenuItem {
    UINT flags;
    UINT id;
    std::u16string text;
    HMENU popup;
};

// Handles are plain counter values, not pointers: 0x3E0010, then 0x3E0014, and so on. A destroyed
// menu's value is not given out again, so a stale handle fails the lookup instead of reaching
// another menu.
struct MenuState {
    std::map<uintptr_t, std::vector<MenuItem>> menus;
    uintptr_t next = 0x3E0010;
};

// Allocated once and not deleted, so the table stays usable while static objects are destroyed at
// exit.
MenuState& Menus() {
    static auto* state = new MenuState;
    return *state;
}

// Sets the last error itself, so callers can simply return their failure value. The pointer holds
// until that menu is erased; adding other menus does not move it.
std::vector<MenuItem>* FindMenu(HMENU menu) {
    auto it = Menus().menus.find(reinterpret_cast<uintptr_t>(menu));
    if (it == Menus().menus.end()) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    return &it->second;
}

HMENU NewMenu() {
    MenuState& m = Menus();
    const uintptr_t h = m.next;
    m.next += 4;
    // Indexing creates the empty item list, which makes the handle valid before it has items.
    m.menus[h];
    return reinterpret_cast<HMENU>(h);
}

// The item a position or a command id names; with a command id, the first match in the menu
// or its submenus.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags) {
    std::vector<MenuItem>* items = FindMenu(menu);
    if (!items)
        return nullptr;
    // A position counts only within this menu and does not descend into submenus.
    if (flags & MF_BYPOSITION)
        return item < items->size() ? &(*items)[item] : nullptr;
    for (MenuItem& i : *items) {
        // Popup items are skipped here because their stored id is 0, not a command. The search is
        // depth first, so a match inside a submenu wins over a later item of the parent.
        if (!(i.flags & MF_POPUP) && i.id == item)
            return &i;
        if ((i.flags & MF_POPUP) && i.popup)
            if (MenuItem* found = FindItem(i.popup, item, flags))
                return found;
    }
    return nullptr;
}

// Marks the last item of its level in the resource. It is masked out before the flags are stored:
// a closing popup item read as 0x90 is kept as 0x10, MF_POPUP.
constexpr WORD kMenuEnd = 0x80;

// Reads the items of one level of a classic menu resource; false for a damaged one.
bool ReadMenuLevel(const BYTE* data, size_t size, size_t* pos, HMENU menu) {
    // Each read checks the bounds first and moves the shared position, so a truncated resource
    // ends in false rather than a read past its end. Copying bytes also avoids any need for
    // alignment.
    auto word = [&](WORD* out) {
        if (*pos + 2 > size)
            return false;
        std::memcpy(out, data + *pos, 2);
        *pos += 2;
        return true;
    };
    for (;;) {
        WORD flags = 0, id = 0;
        if (!word(&flags))
            return false;
        // Popup items carry no id word in the resource; their text follows the flags at once.
        if (!(flags & MF_POPUP) && !word(&id))
            return false;
        std::u16string text;
        for (WORD c = 0;;) {
            if (!word(&c))
                return false;
            if (!c)
                break;
            text.push_back(c);
        }
        HMENU popup = nullptr;
        if (flags & MF_POPUP) {
            popup = NewMenu();
            // The submenu's items come right after its text, so the nested call advances the same
            // pos, and this level resumes behind the submenu's last item.
            if (!ReadMenuLevel(data, size, pos, popup))
                return false;
        }
        FindMenu(menu)->push_back(
            MenuItem{static_cast<UINT>(flags & ~kMenuEnd), id, std::move(text), popup});
        if (flags & kMenuEnd)
            return true;
    }
}

// The map owns its blocks: they are freed when replaced or when the clipboard is emptied, and
// closing leaves them in place.
struct ClipboardState {
    bool open = false;
    HWND opener = nullptr;
    std::map<UINT, HGLOBAL> data;
};

ClipboardState& Clip() {
    static auto* state = new ClipboardState;
    return *state;
}

// The caller owns the new block. It is unlocked again before it is returned.
HGLOBAL CopyToGlobal(const void* bytes, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return nullptr;
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

// CF_TEXT from CF_UNICODETEXT and the reverse, in the ANSI code page.
HGLOBAL Synthesize(UINT format) {
    ClipboardState& c = Clip();
    const UINT other = format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
    auto it = c.data.find(other);
    if (it == c.data.end())
        return nullptr;
    const void* src = GlobalLock(it->second);
    if (!src)
        return nullptr;
    HGLOBAL made = nullptr;
    if (format == CF_TEXT) {
        const auto* wide = static_cast<LPCWSTR>(src);
        // A length of -1 counts the terminator too, so "Hi" gives 3 bytes here and, the other way,
        // 3 characters or 6 bytes. If the conversion yields nothing, the result is a lone
        // terminator.
        const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        std::string ansi(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
        if (bytes > 0)
            WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi.data(), bytes, nullptr, nullptr);
        made = CopyToGlobal(ansi.data(), ansi.size());
    } else {
        const auto* ansi = static_cast<LPCSTR>(src);
        const int chars = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
        std::u16string wide(static_cast<size_t>(chars > 0 ? chars : 1), u'\0');
        if (chars > 0)
            MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide.data(), chars);
        made = CopyToGlobal(wide.data(), wide.size() * sizeof(char16_t));
    }
    GlobalUnlock(it->second);
    // Storing the result lets a second request return the same handle and leaves the freeing to
    // the clipboard.
    if (made)
        c.data[format] = made;
    return made;
}

bool ClipboardOpen() {
    if (!Clip().open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return false;
    }
    return true;
}

} // namespace

extern "C" {

HMENU WINAPI CreateMenu() {
    return NewMenu();
}

HMENU WINAPI CreatePopupMenu() {
    return NewMenu();
}

BOOL WINAPI DestroyMenu(HMENU menu) {
    std::vector<MenuItem>* items = FindMenu(menu);
    if (!items)
        return FALSE;
    // The submenu handles are copied out first, because erasing the menu destroys its items.
    // Erasing before descending also ends the recursion if a submenu leads back to this menu: its
    // handle is no longer found.
    std::vector<HMENU> popups;
    for (const MenuItem& i : *items)
        if (i.popup)
            popups.push_back(i.popup);
    Menus().menus.erase(reinterpret_cast<uintptr_t>(menu));
    for (HMENU p : popups)
        DestroyMenu(p);
    return TRUE;
}

BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    std::vector<MenuItem>* items = FindMenu(menu);
    if (!items)
        return FALSE;
    HMENU popup = (flags & MF_POPUP) ? reinterpret_cast<HMENU>(idOrPopup) : nullptr;
    // A popup must already exist in the table, which also rejects a null handle.
    if ((flags & MF_POPUP) && !FindMenu(popup))
        return FALSE;
    // Separators have no label, and a resource-style integer in place of a text pointer is not
    // read as a string.
    const std::u16string label =
        (flags & MF_SEPARATOR) || !text || IS_INTRESOURCE(text) ? u"" : PlatWide(text);
    FindMenu(menu)->push_back(
        MenuItem{flags, popup ? 0 : static_cast<UINT>(idOrPopup), label, popup});
    return TRUE;
}

HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name) {
    HRSRC r = FindResourceW(instance, name, MAKEINTRESOURCEW(4));
    if (!r)
        return nullptr;
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(instance, r)));
    const size_t size = SizeofResource(instance, r);
    size_t pos = 4; // version and header size, both 0 in the classic format
    HMENU menu = NewMenu();
    // On failure the menu is destroyed along with the submenus already attached to it. The error
    // is set after that, so DestroyMenu cannot overwrite it.
    if (!data || size < pos || !ReadMenuLevel(data, size, &pos, menu)) {
        DestroyMenu(menu);
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return menu;
}

HMENU WINAPI GetSubMenu(HMENU menu, int position) {
    std::vector<MenuItem>* items = FindMenu(menu);
    if (!items || position < 0 || static_cast<size_t>(position) >= items->size())
        return nullptr;
    return (*items)[static_cast<size_t>(position)].popup;
}

int WINAPI GetMenuItemCount(HMENU menu) {
    std::vector<MenuItem>* items = FindMenu(menu);
    return items ? static_cast<int>(items->size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU menu, int position) {
    std::vector<MenuItem>* items = FindMenu(menu);
    if (!items || position < 0 || static_cast<size_t>(position) >= items->size())
        return static_cast<UINT>(-1);
    const MenuItem& i = (*items)[static_cast<size_t>(position)];
    // A submenu item has no command id and gives the same -1 as a bad position.
    return i.popup ? static_cast<UINT>(-1) : i.id;
}

BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    MenuItem* i = FindItem(menu, item, enable);
    if (!i)
        return -1;
    // Only these two bits change, and their former value is returned. Enabling a grayed item
    // clears both and returns MF_GRAYED; -1 is kept for an item not found.
    const UINT old = i->flags & (MF_GRAYED | MF_DISABLED);
    i->flags = (i->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) |
               (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(old);
}

DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT check) {
    MenuItem* i = FindItem(menu, item, check);
    if (!i)
        return static_cast<DWORD>(-1);
    const DWORD old = i->flags & MF_CHECKED;
    i->flags = (i->flags & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
    return old;
}

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    std::vector<MenuItem>* items = FindMenu(menu);
    if (!items || !WinFind(owner))
        return FALSE;
    qorv::ui::MenuSeen seen{owner, POINT{x, y}, {}};
    // Separators, grayed or disabled items and submenu entries are shown but marked as not
    // enabled. Submenus are not expanded here, so only this level's commands can be chosen.
    for (const MenuItem& i : *items)
        seen.items.push_back(qorv::ui::MenuItemSeen{i.popup ? 0 : i.id, i.text,
                                                    !(i.flags & (MF_GRAYED | MF_DISABLED)) &&
                                                        !(i.flags & MF_SEPARATOR) && !i.popup});
    int chosen = WinUserChoosesMenu(seen);
    // Only an enabled item of the menu can be chosen.
    bool valid = false;
    // An id of 0 stands for no choice, so an item whose id is 0 cannot be picked even when
    // enabled.
    for (const qorv::ui::MenuItemSeen& i : seen.items)
        valid = valid || (i.enabled && static_cast<int>(i.id) == chosen && chosen != 0);
    if (!valid)
        chosen = 0;
    // With TPM_RETURNCMD the caller gets the id, or 0, and nothing is posted. Otherwise the result
    // is TRUE even when nothing was chosen, and the choice arrives as WM_COMMAND with the id in
    // the low word.
    if (flags & TPM_RETURNCMD)
        return chosen;
    if (chosen && !(flags & TPM_NONOTIFY))
        PostMessageW(owner, WM_COMMAND, MAKELONG(static_cast<WORD>(chosen), 0), 0);
    return TRUE;
}

BOOL WINAPI OpenClipboard(HWND owner) {
    ClipboardState& c = Clip();
    if (owner && !WinFind(owner))
        return FALSE;
    // One opening at a time: a second call fails until the clipboard is closed, even for the same
    // owner.
    if (c.open) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    c.open = true;
    c.opener = owner;
    return TRUE;
}

BOOL WINAPI CloseClipboard() {
    if (!ClipboardOpen())
        return FALSE;
    Clip().open = false;
    Clip().opener = nullptr;
    return TRUE;
}

BOOL WINAPI EmptyClipboard() {
    if (!ClipboardOpen())
        return FALSE;
    for (auto& [format, block] : Clip().data)
        GlobalFree(block);
    Clip().data.clear();
    return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
    if (!ClipboardOpen())
        return nullptr;
    // GlobalSize gives 0 for a handle the heap does not know, so this rejects foreign handles as
    // well as empty blocks. On success the clipboard owns the block and the caller must not free
    // it.
    if (!data || GlobalSize(data) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ClipboardState& c = Clip();
    auto drop = [&](UINT f) {
        auto it = c.data.find(f);
        // Setting a handle the clipboard already holds must not free it, as the same block is
        // stored again below.
        if (it != c.data.end() && it->second != data)
            GlobalFree(it->second);
        c.data.erase(f);
    };
    drop(format);
    // A text in one form replaces what was derived in the other.
    if (format == CF_TEXT || format == CF_UNICODETEXT)
        drop(format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT);
    c.data[format] = data;
    return data;
}

HANDLE WINAPI GetClipboardData(UINT format) {
    if (!ClipboardOpen())
        return nullptr;
    auto it = Clip().data.find(format);
    // The handle still belongs to the clipboard; the caller may read the block but not free it.
    if (it != Clip().data.end())
        return it->second;
    if (format == CF_TEXT || format == CF_UNICODETEXT)
        return Synthesize(format);
    return nullptr;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
    const auto& data = Clip().data;
    if (data.count(format))
        return TRUE;
    // Reports text that could be converted from the other form without converting it.
    if (format == CF_TEXT || format == CF_UNICODETEXT)
        return data.count(format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT) ? TRUE : FALSE;
    return FALSE;
}

} // extern "C"
