// The colour pictures of the pages as a user sees them: the colour balance sample drawn with the
// adjustments of the moment, and each model's pictures in what it prints (colour or greyscale).
#include "tests/pages/sheet_world.h"

#include "qorv/ui.h"
#include "win/winuser.h"

#include <map>
#include <string>
#include <vector>

namespace {

// What a picture control showed: its client area's pixels (0x00RRGGBB), rows top first.
struct Seen {
    int width = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A user who plays a script and, before each step, notes what the picture controls of the page
// in front show, and whether the program drew the sample again since the step before (the
// screenshot draws every window anew, so what it shows alone would not tell).
class PictureWatcher : public qorv::ui::User {
  public:
    PictureWatcher(const std::string& script, std::function<std::u16string(UINT)> strings)
        : script_(script, std::move(strings)) {}
    bool Idle(HWND modal) override {
        HWND page = qorv::ui::ScriptUser::Target(modal);
        HWND sample = page ? GetDlgItem(page, 2249) : nullptr;
        if (sample) {
            sampleDrawn = false;
            for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog())
                sampleDrawn |= op.window == sample;
        }
        qorv::ui::Screenshot shot;
        if (page && qorv::ui::TakeScreenshot(modal, &shot))
            for (const int control : {2249, 2707, 2708, 2123, 2124, 2125, 2890}) {
                HWND picture = GetDlgItem(page, control);
                if (!picture || !IsWindowVisible(picture))
                    continue;
                RECT client{};
                GetClientRect(picture, &client);
                POINT at{0, 0}, origin{0, 0};
                ClientToScreen(picture, &at);
                ClientToScreen(modal, &origin);
                Seen& seen = last[control];
                seen.width = client.right;
                seen.pixels.clear();
                for (int y = 0; y < client.bottom; ++y)
                    for (int x = 0; x < client.right; ++x)
                        seen.pixels.push_back(shot.At(shot.client.x + at.x - origin.x + x,
                                                      shot.client.y + at.y - origin.y + y));
            }
        qorv::ui::ClearPaintLog();
        return script_.Idle(modal);
    }
    int MessageBox(const qorv::ui::MessageBoxSeen& box) override { return script_.MessageBox(box); }
    const qorv::ui::ScriptUser& script() const { return script_; }
    std::map<int, Seen> last; // by control, as last seen
    bool sampleDrawn = false; // by the last step taken while it showed

  private:
    qorv::ui::ScriptUser script_;
};

class ColourPicturesTest : public SheetTest {
  protected:
    // What the picture controls showed last while the document sheet played the script, and
    // whether its last step drew the sample.
    std::map<int, Seen> Watch(const std::string& script, bool* sampleDrawn = nullptr) {
        PictureWatcher user(script, [this](UINT id) { return String(id); });
        RunDocumentSheetAs(user);
        EXPECT_FALSE(user.script().failed()) << user.script().error();
        EXPECT_EQ(user.script().remaining(), 0u);
        if (sampleDrawn)
            *sampleDrawn = user.sampleDrawn;
        return user.last;
    }
};

// The sample's sky is (140, 200, 250), in greyscale its luma 187. Brightness 40 lifts the luma
// (3 x 90 - 150) / 2 = 60 parts of 128 of the way to white, (68 x 187 + 255 x 60) / 128 = 218,
// keeping the colour's distance from it (red 218 - 47, green 218 + 47 x 30 / 59 - 63 x 11 / 59,
// blue 218 + 63 clipped); red 40 adds 40 to red alone.
TEST_F(ColourPicturesTest, TheBalanceSampleFollowsTheAdjustments) {
    const struct {
        bool mono;
        const char* steps;
        uint32_t sky;
    } cases[] = {
        {false, "", 0x8CC8FA},
        {false, "type 2263 40", 0xABE6FF},
        {false, "type 2272 40", 0xB4C8FA},
        {false, "type 2263 40\nclick 2644", 0x8CC8FA},
        // Each kind of object: the sample shows the adjustments of the kind chosen.
        {false, "click 2634\nclick 2637\ntype 2263 40", 0xABE6FF},
        {false, "click 2634\nclick 2637\ntype 2263 40\nclick 2635", 0x8CC8FA},
        // The monochrome model's sample is grey, and stays grey.
        {true, "", 0xBBBBBB},
        {true, "type 2263 40", 0xDADADA},
    };
    for (const auto& c : cases) {
        if (c.mono && printerName != u"ZOPRA QK7600 QORV")
            UseQk7600();
        bool drawn = false;
        const std::map<int, Seen> seen = Watch("page 1006\ncheck 2133 on\nclick 2136\npage 1038\n" +
                                                   std::string(c.steps) + "\ncancel\ncancel\n",
                                               &drawn);
        ASSERT_TRUE(seen.count(2249)) << c.steps;
        EXPECT_EQ(seen.at(2249).At(4, 4), c.sky) << std::hex << c.mono << " " << c.steps;
        EXPECT_TRUE(drawn) << "the last step drew the sample again: " << c.steps;
    }
}

// The colour mode's picture (first page and paper page) and the print modes' pictures show colour
// on the colour model and only greys on the monochrome one.
TEST_F(ColourPicturesTest, EachModelShowsItsPicturesInWhatItPrints) {
    for (const bool mono : {false, true}) {
        if (mono)
            UseQk7600();
        for (const auto& [page, controls] : {std::pair<int, std::vector<int>>{1001, {2707}},
                                             {1002, {2708}},
                                             {1006, {2123, 2124, 2125, 2890}}}) {
            const std::map<int, Seen> seen = Watch("page " + std::to_string(page) + "\ncancel\n");
            for (const int control : controls) {
                ASSERT_TRUE(seen.count(control)) << control;
                bool coloured = false;
                for (const uint32_t p : seen.at(control).pixels)
                    coloured |= (p >> 16 & 0xFF) != (p & 0xFF) || (p >> 8 & 0xFF) != (p & 0xFF);
                EXPECT_EQ(coloured, !mono) << control << (mono ? " QK7600" : " QK7700");
            }
        }
    }
}

} // namespace
