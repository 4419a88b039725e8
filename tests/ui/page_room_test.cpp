// The room of hidden controls: a line the rules hide closes up in its column, its group box
// ends higher and what follows on below moves up with it; a line shared with a shown control,
// and a control set apart further down, stay; a control shown again takes its room back, and
// a dialog of its own gets shorter by what its bottom gave up. A picture at the side of a line
// (an icon beside its radio button) is hidden with it and moves up with it.
#include "tests/ui/ui_world.h"

#include "ui64/pages/controls_state.h"

#include "common/catalogue/item_def.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A control of a page: its name in the case, a group box or a check box, where it stands (in
// the page's client pixels), whether the rules hide it, whether it is a picture, and whether it
// is a text of the template that no setting stands behind (the name beside a field).
struct Control {
    const char* name;
    bool box;
    int x, y, w, h;
    bool hidden;
    bool picture = false;
    bool label = false;
};

struct Placed {
    const char* name;
    int top, bottom;
};

struct Case {
    const char* what;
    bool dialog; // a dialog of its own (captioned), not a page of a sheet
    std::vector<Control> controls;
    std::vector<Placed> expected;
    int shorter;                              // how much shorter the dialog gets
    std::vector<const char*> hiddenWith = {}; // pictures hidden with the line they stand on
};

class PageRoomTest : public UiWorld {
  protected:
    void Build(const Case& c) {
        page_ =
            CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE | (c.dialog ? WS_CAPTION : 0),
                            0, 0, 300, 400, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(page_);
        members_.assign(c.controls.size(), GroupMember{});
        for (size_t i = 0; i < c.controls.size(); ++i) {
            const Control& k = c.controls[i];
            HWND w = CreateWindowExW(
                0, k.label ? u"Static" : u"Button", u"",
                WS_CHILD | WS_VISIBLE | (k.label ? 0 : k.box ? BS_GROUPBOX : BS_AUTOCHECKBOX), k.x,
                k.y, k.w, k.h, page_, reinterpret_cast<HMENU>(uintptr_t{100 + i}), nullptr,
                nullptr);
            ASSERT_TRUE(w);
            windows_[k.name] = w;
            if (k.label)
                continue;
            GroupMember& m = members_[i];
            m.controlId = static_cast<uint16_t>(100 + i);
            m.kind = k.picture ? 2 : k.box ? 4 : 22;
            m.window = w;
            Hide(k.name, k.hidden);
        }
        group_ = OptionGroup{};
        group_.window = page_;
        group_.members = members_.data();
        group_.memberCount = static_cast<int16_t>(members_.size());
    }
    // As the refresh leaves a control its rules hide or show.
    void Hide(const std::string& name, bool hidden) {
        HWND w = windows_[name];
        for (GroupMember& m : members_)
            if (m.window == w)
                m.state = hidden ? 1 : 0;
        ShowWindow(w, hidden ? SW_HIDE : SW_SHOW);
    }
    RECT Where(const std::string& name) {
        RECT r{};
        GetWindowRect(windows_[name], &r);
        MapWindowPoints(nullptr, page_, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    int Height() {
        RECT r{};
        GetWindowRect(page_, &r);
        return r.bottom - r.top;
    }
    void TearDown() override {
        if (page_)
            DestroyWindow(page_);
        UiWorld::TearDown();
    }
    HWND page_ = nullptr;
    std::vector<GroupMember> members_;
    std::map<std::string, HWND> windows_;
    OptionGroup group_{};
};

// A group box (10..100) of lines 20 apart, a button following on 10 below it.
std::vector<Control> Lines(bool aHidden, bool bHidden, bool cHidden) {
    return {{"group", true, 10, 10, 200, 90, false},
            {"a", false, 20, 25, 180, 16, aHidden},
            {"b", false, 20, 45, 180, 16, bHidden},
            {"c", false, 20, 65, 180, 16, cHidden},
            {"next", false, 10, 110, 80, 20, false}};
}

const Case kCases[] = {
    {"a middle line",
     false,
     Lines(false, true, false),
     {{"a", 25, 41}, {"c", 45, 61}, {"group", 10, 80}, {"next", 90, 110}},
     0},
    {"two lines",
     false,
     Lines(true, true, false),
     {{"c", 25, 41}, {"group", 10, 60}, {"next", 70, 90}},
     0},
    {"the last line: the group keeps its end's space under the line above",
     false,
     Lines(false, false, true),
     {{"a", 25, 41}, {"b", 45, 61}, {"group", 10, 80}, {"next", 90, 110}},
     0},
    {"a line shared with a shown control",
     false,
     {{"group", true, 10, 10, 200, 90, false},
      {"a", false, 20, 25, 180, 16, false},
      {"b", false, 20, 45, 85, 16, true},
      {"beside", false, 110, 45, 85, 16, false},
      {"c", false, 20, 65, 180, 16, false},
      {"next", false, 10, 110, 80, 20, false}},
     {{"c", 65, 81}, {"group", 10, 100}, {"next", 110, 130}},
     0},
    {"a control set apart at the foot of the page",
     false,
     {{"group", true, 10, 10, 200, 90, false},
      {"a", false, 20, 25, 180, 16, false},
      {"b", false, 20, 45, 180, 16, true},
      {"c", false, 20, 65, 180, 16, false},
      {"foot", false, 130, 300, 80, 20, false}},
     {{"c", 45, 61}, {"group", 10, 80}, {"foot", 300, 320}},
     0},
    {"a group box whose every line is hidden",
     false,
     {{"first", false, 10, 10, 180, 16, false},
      {"group", true, 10, 30, 200, 50, false},
      {"a", false, 20, 45, 180, 16, true},
      {"next", false, 10, 90, 80, 20, false}},
     {{"first", 10, 26}, {"next", 30, 50}},
     0},
    {"a dialog's first line",
     true,
     {{"a", false, 10, 10, 180, 16, true},
      {"group", true, 10, 30, 200, 50, false},
      {"b", false, 20, 45, 180, 16, false},
      {"ok", false, 130, 90, 60, 20, false}},
     {{"group", 10, 60}, {"b", 25, 41}, {"ok", 70, 90}},
     20},
    {"icons beside their radio buttons",
     false,
     {{"group", true, 10, 10, 200, 90, false},
      {"a", false, 20, 25, 120, 16, false},
      {"icon a", false, 150, 24, 40, 18, false, true},
      {"b", false, 20, 45, 120, 16, true},
      {"icon b", false, 150, 44, 40, 18, false, true},
      {"c", false, 20, 65, 120, 16, false},
      {"icon c", false, 150, 64, 40, 18, false, true},
      {"next", false, 10, 110, 80, 20, false}},
     {{"icon a", 24, 42}, {"c", 45, 61}, {"icon c", 44, 62}, {"group", 10, 80}, {"next", 90, 110}},
     0,
     {"icon b"}},
    {"names beside fields",
     false,
     {{"group", true, 10, 10, 200, 90, false},
      {"name a", false, 20, 25, 50, 16, false, false, true},
      {"a", false, 80, 25, 120, 16, false},
      {"name b", false, 20, 45, 50, 16, false, false, true},
      {"b", false, 80, 45, 120, 16, true},
      {"name c", false, 20, 65, 50, 16, false, false, true},
      {"c", false, 80, 65, 120, 16, false},
      {"next", false, 10, 110, 80, 20, false}},
     {{"name a", 25, 41}, {"name c", 45, 61}, {"c", 45, 61}, {"group", 10, 80}, {"next", 90, 110}},
     0,
     {"name b"}},
    {"a group box whose fields are all hidden, their names beside them",
     false,
     {{"first", false, 10, 10, 180, 16, false},
      {"group", true, 10, 30, 200, 50, false},
      {"name a", false, 20, 45, 50, 16, false, false, true},
      {"a", false, 80, 45, 120, 16, true},
      {"next", false, 10, 90, 80, 20, false}},
     {{"first", 10, 26}, {"next", 30, 50}},
     0,
     {"name a"}},
    {"a note alone on its line",
     false,
     {{"group", true, 10, 10, 200, 90, false},
      {"note", false, 20, 25, 180, 16, false, false, true},
      {"b", false, 20, 45, 180, 16, true},
      {"c", false, 20, 65, 180, 16, false},
      {"next", false, 10, 110, 80, 20, false}},
     {{"note", 25, 41}, {"c", 45, 61}, {"group", 10, 80}, {"next", 90, 110}},
     0},
};

TEST_F(PageRoomTest, HiddenLinesGiveUpTheirRoom) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Build(c);
        if (HasFatalFailure())
            return;
        const int height = Height();
        PageGiveUpHiddenRoom(&group_);
        for (const Placed& p : c.expected) {
            const RECT r = Where(p.name);
            EXPECT_EQ(r.top, p.top) << p.name;
            EXPECT_EQ(r.bottom, p.bottom) << p.name;
        }
        EXPECT_EQ(height - Height(), c.shorter);
        for (const Control& k : c.controls) {
            if (k.picture || k.label) {
                EXPECT_EQ(IsWindowVisible(windows_[k.name]) == FALSE,
                          std::find(c.hiddenWith.begin(), c.hiddenWith.end(),
                                    std::string_view(k.name)) != c.hiddenWith.end())
                    << k.name;
            }
        }
        // Every hidden control shown again: all stands where it stood.
        for (const Control& k : c.controls) {
            Hide(k.name, false);
        }
        PageGiveUpHiddenRoom(&group_);
        for (const Control& k : c.controls) {
            const RECT r = Where(k.name);
            EXPECT_EQ(r.top, k.y) << k.name << " shown again";
            EXPECT_EQ(r.bottom, k.y + k.h) << k.name << " shown again";
        }
        EXPECT_EQ(Height(), height);
        DestroyWindow(page_);
        page_ = nullptr;
        windows_.clear();
    }
}

} // namespace
