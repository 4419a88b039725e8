// The room of what the rules hide: a control its setting's rules hide, and a group box hidden
// with every control it holds, gives its lines up, so that what stands below closes up in its
// column and its group box shrinks; a dialog gets shorter by what its bottom gave up. Each
// refresh lays the page out afresh from where its controls stood at its first refresh, so a
// control shown again takes its room back.
#include "ui64/pages/controls_state.h"

#include "common/catalogue/item_def.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace {

struct Home {
    HWND window;
    RECT rect;    // where the page's template put it, in the page's client coordinates
    RECT applied; // where the last layout put it
};

struct PageHome {
    HWND first; // the page's first child when recorded: a page made anew records anew
    SIZE frame; // the page window's size
    std::vector<Home> controls;
};

std::map<HWND, PageHome>& Homes() {
    static std::map<HWND, PageHome> homes;
    return homes;
}

RECT ClientRectOf(HWND window, HWND page) {
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The page's controls where they stand at its first refresh; lock indicators, which stand
// beside their control wherever it goes, are not among them.
PageHome& HomeOf(HWND page, const OptionGroup* group) {
    auto& homes = Homes();
    for (auto it = homes.begin(); it != homes.end();)
        it = IsWindow(it->first) ? std::next(it) : homes.erase(it);
    const HWND first = GetWindow(page, GW_CHILD);
    PageHome& home = homes[page];
    if (home.first == first && first)
        return home;
    home = PageHome{first, {}, {}};
    RECT frame{};
    GetWindowRect(page, &frame);
    home.frame = SIZE{frame.right - frame.left, frame.bottom - frame.top};
    for (HWND c = first; c; c = GetWindow(c, GW_HWNDNEXT)) {
        const auto* owner =
            reinterpret_cast<const GroupMember*>(GetWindowLongPtrW(c, GWLP_USERDATA));
        if (owner && owner >= group->members && owner < group->members + group->memberCount &&
            owner->window != c)
            continue;
        const RECT r = ClientRectOf(c, page);
        home.controls.push_back(Home{c, r, r});
    }
    return home;
}

bool Inside(const RECT& outer, const RECT& r) {
    return r.left >= outer.left && r.top >= outer.top && r.right <= outer.right &&
           r.bottom <= outer.bottom;
}

// A picture: a member drawn as one, or a static showing a bitmap or an icon.
bool IsPicture(HWND window, const GroupMember* member) {
    if (member)
        return member->kind == 2 || member->kind == 3;
    WCHAR name[16] = {};
    GetClassNameW(window, name, 16);
    const auto type = GetWindowLongPtrW(window, GWL_STYLE) & SS_TYPEMASK;
    return lstrcmpiW(name, W("Static")) == 0 && (type == SS_BITMAP || type == SS_ICON);
}

// A text of the template that no setting stands behind (the name beside a field).
bool IsLabel(HWND window, const GroupMember* member) {
    WCHAR name[16] = {};
    GetClassNameW(window, name, 16);
    return !member && lstrcmpiW(name, W("Static")) == 0 && !IsPicture(window, member);
}

// What the page shows beyond each control's own rules: a control its template gives no room
// never shows; a group box whose every control is hidden (its pictures and labels aside) is
// hidden too, with the pictures and labels it encloses, as they belong to those controls alone.
// It shows again, with the pictures their rules allow, when one of them shows. A picture or a
// label on a line whose controls are all hidden goes with them. What a group box encloses is
// read from where the template put each control, so that nothing moved up under a hidden group
// box counts as its own.
void HideWhatBelongsToHiddenControls(OptionGroup* group, const PageHome& home) {
    HWND page = group->window;
    auto rectOf = [&](HWND c) {
        for (const Home& h : home.controls)
            if (h.window == c)
                return h.rect;
        return ClientRectOf(c, page);
    };
    for (int i = 0; i < group->memberCount; ++i) {
        RECT r{};
        HWND c = group->members[i].window;
        if (c && GetWindowRect(c, &r) && (r.right <= r.left || r.bottom <= r.top))
            ShowWindow(c, SW_HIDE);
    }
    auto memberOf = [&](HWND c) -> const GroupMember* {
        for (int i = 0; i < group->memberCount; ++i)
            if (group->members[i].window == c)
                return &group->members[i];
        return nullptr;
    };
    // Each child of the page once, with what the tests below ask of it: read here and not in
    // them, which walk the children for every group box and every picture and label in it.
    struct Child {
        HWND window;
        RECT rect;
        const GroupMember* member;
        bool box, picture, label;
    };
    std::vector<Child> children;
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const GroupMember* m = memberOf(c);
        const bool box = CtlIsGroupBox(c), picture = IsPicture(c, m);
        children.push_back(Child{c, rectOf(c), m, box, picture, !picture && IsLabel(c, m)});
    }
    auto shown = [](HWND c) { return (GetWindowLongPtrW(c, GWL_STYLE) & WS_VISIBLE) != 0; };
    for (const Child& frame : children) {
        if (!frame.box || (frame.member && CtlExcluded(frame.member)))
            continue;
        const RECT outer = frame.rect;
        bool anyControl = false, anyShown = false;
        std::vector<const Child*> pictures, labels;
        for (const Child& c : children) {
            if (&c == &frame || !Inside(outer, c.rect) || c.box)
                continue;
            if (c.picture) {
                if (c.member)
                    pictures.push_back(&c);
                continue;
            }
            if (c.label) {
                labels.push_back(&c);
                continue;
            }
            anyControl = true;
            anyShown = anyShown || shown(c.window);
        }
        const bool orphaned = anyControl && !anyShown;
        if (shown(frame.window) == orphaned)
            ShowWindow(frame.window, orphaned ? SW_HIDE : SW_SHOW);
        // A picture or a label on the line of controls (an icon beside its radio button, the
        // name beside a field) goes with them.
        auto lineShown = [&](const Child& picture) {
            const RECT& p = picture.rect;
            bool any = false;
            for (const Child& c : children) {
                const RECT& r = c.rect;
                if (&c == &frame || c.box || c.picture || c.label || !Inside(outer, r) ||
                    r.bottom <= p.top || p.bottom <= r.top || r.right <= r.left ||
                    r.bottom <= r.top)
                    continue;
                if (shown(c.window))
                    return true;
                any = true;
            }
            return !any;
        };
        for (const Child* c : pictures)
            if (const bool wanted = !orphaned && !CtlExcluded(c->member) && lineShown(*c);
                shown(c->window) != wanted)
                ShowWindow(c->window, wanted ? SW_SHOW : SW_HIDE);
        for (const Child* c : labels)
            if (const bool wanted = !orphaned && lineShown(*c); shown(c->window) != wanted)
                ShowWindow(c->window, wanted ? SW_SHOW : SW_HIDE);
    }
}

constexpr LONG kNone = std::numeric_limits<LONG>::max();
// The widest space between two lines that follow on from each other (about fifteen dialog
// units): the space a page leaves between its groups and above a dialog's buttons is less.
constexpr LONG kFlowGap = 24;

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

class Layout {
  public:
    Layout(OptionGroup* group, const PageHome& home) : group_(group) {
        const size_t n = home.controls.size();
        items_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            Item& it = items_[i];
            it.window = home.controls[i].window;
            it.now = home.controls[i].rect;
            it.visible = (GetWindowLongPtrW(it.window, GWL_STYLE) & WS_VISIBLE) != 0;
            it.box = CtlIsGroupBox(it.window);
            it.member = MemberOf(it.window);
        }
        // Each control's container: the smallest group box around it, or the page (-1).
        for (size_t i = 0; i < n; ++i) {
            int best = -1;
            for (size_t j = 0; j < n; ++j) {
                if (i == j || !items_[j].box || Empty(items_[j].now) ||
                    !Inside(items_[j].now, items_[i].now) || Same(items_[j].now, items_[i].now))
                    continue;
                if (best < 0 || Inside(items_[best].now, items_[j].now))
                    best = static_cast<int>(j);
            }
            items_[i].parent = best;
        }
    }

    // Gives up the room of every hidden control and group box the rules hid, the lowest first.
    void Run() {
        std::vector<int> hidden;
        for (size_t i = 0; i < items_.size(); ++i)
            if (GivesUpRoom(static_cast<int>(i)))
                hidden.push_back(static_cast<int>(i));
        std::sort(hidden.begin(), hidden.end(),
                  [&](int a, int b) { return items_[a].now.top > items_[b].now.top; });
        for (int h : hidden)
            Collapse(h);
    }

    const RECT& Now(size_t i) const { return items_[i].now; }

    // How much higher the lowest shown control now stands than at home.
    int Lifted(const PageHome& home) const {
        LONG before = 0, after = 0;
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].visible && !Empty(items_[i].now)) {
                before = std::max(before, home.controls[i].rect.bottom);
                after = std::max(after, items_[i].now.bottom);
            }
        return static_cast<int>(before - after);
    }

  private:
    struct Item {
        HWND window;
        RECT now;
        bool visible, box, gone = false;
        const GroupMember* member;
        int parent;
    };

    const GroupMember* MemberOf(HWND window) const {
        for (int i = 0; i < group_->memberCount; ++i)
            if (group_->members[i].window == window)
                return &group_->members[i];
        return nullptr;
    }

    bool Within(int i, int ancestor) const {
        for (int p = items_[i].parent; p >= 0; p = items_[p].parent)
            if (p == ancestor)
                return true;
        return false;
    }

    // A control the rules hide, a label hidden with its line, or a hidden group box none of
    // whose controls shows; not one inside a hidden group box, which gives up the room for it.
    bool GivesUpRoom(int i) const {
        const Item& it = items_[i];
        if (it.visible || Empty(it.now))
            return false;
        if (!(it.box || (it.member && CtlExcluded(it.member)) || IsLabel(it.window, it.member)))
            return false;
        for (int p = it.parent; p >= 0; p = items_[p].parent)
            if (!items_[p].visible)
                return false;
        for (size_t j = 0; j < items_.size(); ++j)
            if (items_[j].visible && Within(static_cast<int>(j), i))
                return false;
        return true;
    }

    std::vector<int> Siblings(int container, int except) const {
        std::vector<int> out;
        for (size_t i = 0; i < items_.size(); ++i)
            if (static_cast<int>(i) != except && items_[i].parent == container &&
                !Empty(items_[i].now))
                out.push_back(static_cast<int>(i));
        return out;
    }

    bool OnOneLine(int a, int b) const {
        return items_[a].now.top < items_[b].now.bottom && items_[b].now.top < items_[a].now.bottom;
    }

    bool Across(int a, int b) const {
        return items_[a].now.left < items_[b].now.right && items_[b].now.left < items_[a].now.right;
    }

    LONG ContentBottom(int container) const {
        LONG bottom = 0;
        for (int s : Siblings(container, -1))
            if (!items_[s].gone)
                bottom = std::max(bottom, items_[s].now.bottom);
        return bottom;
    }

    // Moves `moving` (with what they hold) up by `delta` unless one would then cover a shown
    // control of their container that stays.
    bool MoveUp(int container, const std::vector<int>& moving, int delta) {
        for (int m : moving) {
            RECT r = items_[m].now;
            OffsetRect(&r, 0, -delta);
            for (int s : Siblings(container, m)) {
                if (!items_[s].visible ||
                    std::find(moving.begin(), moving.end(), s) != moving.end())
                    continue;
                if (Overlap(r, items_[s].now))
                    return false;
            }
        }
        for (size_t i = 0; i < items_.size(); ++i)
            for (int m : moving)
                if (static_cast<int>(i) == m || Within(static_cast<int>(i), m)) {
                    OffsetRect(&items_[i].now, 0, -delta);
                    break;
                }
        return true;
    }

    // What follows on from `end` line after line: a control set apart further down (as the
    // Restore Defaults button at the foot of a page) stays where it is, and so does all below it.
    std::vector<int> Flow(std::vector<int> below, LONG end) const {
        std::sort(below.begin(), below.end(),
                  [&](int a, int b) { return items_[a].now.top < items_[b].now.top; });
        size_t n = 0;
        for (; n < below.size() && items_[below[n]].now.top - end <= kFlowGap; ++n)
            end = std::max(end, items_[below[n]].now.bottom);
        below.resize(n);
        return below;
    }

    void Collapse(int h) {
        const int container = items_[h].parent;
        const RECT band = items_[h].now;
        std::vector<int> below;
        LONG next = kNone, above = -kNone;
        for (int s : Siblings(container, h)) {
            if (!Across(s, h))
                continue;
            const RECT& r = items_[s].now;
            if (r.top >= band.bottom) {
                below.push_back(s);
            } else if (r.bottom <= band.top) {
                if (!items_[s].gone)
                    above = std::max(above, r.bottom);
            } else if (items_[s].visible) {
                return; // a shown control shares its line
            }
        }
        below = Flow(below, band.bottom);
        for (int s : below)
            next = std::min(next, items_[s].now.top);
        // A picture at the side of a control that moves up (an icon beside its radio button)
        // moves with it.
        const size_t lines = below.size();
        for (int s : Siblings(container, h))
            if (!Across(s, h) && IsPicture(items_[s].window, items_[s].member) &&
                std::any_of(below.begin(), below.begin() + static_cast<std::ptrdiff_t>(lines),
                            [&](int b) { return OnOneLine(s, b); }))
                below.push_back(s);
        // The room up to the next line; the last line of a group box gives up what lies
        // between the line above and its own end.
        int delta = 0;
        if (!below.empty())
            delta = static_cast<int>(next - band.top);
        else if (container >= 0 && above != -kNone)
            delta = static_cast<int>(band.bottom - above);
        if (delta <= 0)
            return;
        const LONG before = ContentBottom(container);
        items_[h].gone = true;
        if (!MoveUp(container, below, delta)) {
            items_[h].gone = false;
            return;
        }
        if (container >= 0)
            Shrink(container, static_cast<int>(before - ContentBottom(container)));
    }

    // A group box whose content got shorter ends higher, and what stands below it closes up.
    void Shrink(int box, int by) {
        if (by <= 0)
            return;
        const int container = items_[box].parent;
        const LONG before = ContentBottom(container);
        const LONG end = items_[box].now.bottom;
        items_[box].now.bottom -= by;
        std::vector<int> below;
        for (int s : Siblings(container, box))
            if (Across(s, box) && items_[s].now.top >= end)
                below.push_back(s);
        if (!MoveUp(container, Flow(below, end), by))
            return;
        if (container >= 0)
            Shrink(container, static_cast<int>(before - ContentBottom(container)));
    }

    OptionGroup* group_;
    std::vector<Item> items_;
};

// Moves a window by what its place changed, with the lock indicator that stands beside it.
void Place(HWND page, const GroupMember* member, HWND window, const RECT& from, const RECT& to) {
    const RECT now = ClientRectOf(window, page);
    const LONG top = now.top + (to.top - from.top);
    const LONG height = (now.bottom - now.top) + (to.bottom - to.top) - (from.bottom - from.top);
    SetWindowPos(window, nullptr, now.left, top, now.right - now.left, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (!member)
        return;
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (c != window &&
            reinterpret_cast<const GroupMember*>(GetWindowLongPtrW(c, GWLP_USERDATA)) == member) {
            const RECT r = ClientRectOf(c, page);
            SetWindowPos(c, nullptr, r.left, r.top + (to.top - from.top), 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
}

} // namespace

void PageGiveUpHiddenRoom(OptionGroup* group) {
    HWND page = group ? group->window : nullptr;
    if (!page)
        return;
    PageHome& home = HomeOf(page, group);
    HideWhatBelongsToHiddenControls(group, home);
    Layout layout(group, home);
    layout.Run();
    for (size_t i = 0; i < home.controls.size(); ++i) {
        Home& h = home.controls[i];
        const RECT& to = layout.Now(i);
        if (Same(to, h.applied) || !IsWindow(h.window))
            continue;
        const GroupMember* member = nullptr;
        for (int m = 0; m < group->memberCount && !member; ++m)
            if (group->members[m].window == h.window)
                member = &group->members[m];
        Place(page, member, h.window, h.applied, to);
        h.applied = to;
    }
    // A dialog of its own (not a page of a sheet) ends where its lowest control now does.
    if (!(GetWindowLongPtrW(page, GWL_STYLE) & WS_CAPTION))
        return;
    const LONG height = home.frame.cy - std::max(0, layout.Lifted(home));
    RECT frame{};
    GetWindowRect(page, &frame);
    if (frame.bottom - frame.top != height)
        SetWindowPos(page, nullptr, 0, 0, home.frame.cx, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
