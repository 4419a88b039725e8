// The stamp preview drawn into a paper picture: the stamp's text, its frame, tiles, the colour
// a palette screen cannot show, where the drawing area goes back into the picture, and the
// copy-protection pattern.
#include "tests/ui/module_world.h"

#include "ui64/pages/pages.h"
#include "ui64/pages/stamp_preview.h"
#include "ui64/pages/ui_drawing.h"

#include "common/catalogue/key_ids.h"
#include "common/description/desc_image.h"

#include <string>
#include <vector>

namespace {

using namespace Key;
using qorv::ui::PaintOp;

struct Descriptor {
    uint16_t type;
    uint16_t keys[14];
};
constexpr Descriptor kDescriptor{
    8,
    {wdmWmChar, wdmWmFontName, wdmWmFontStyle, wdmWmEffect, wdmWmColor, wdmWmDensity, wdmWmAngle,
     wdmWmFontPoint, wdmWmImage, wdmWmFontScale, wdmWmPosi, wdmWmPosiTile, wdmWmOpaque, wdmWmPage}};

class StampDrawingTest : public ModuleWorld {
  protected:
    void SetUp() override {
        ModuleWorld::SetUp();
        ASSERT_NE(Context(), nullptr);
        picture.controlId = 2039;
        picture.optionList = &kDescriptor;
        ItemSetValue(ctx_, rdmFuncSelectWaterMark, 1);
        ItemSetValue(ctx_, rdmWmKind, 1);
        SetKeyText(wdmWmChar, u"TOP");
        ItemSetValue(ctx_, wdmWmDensity, 100);
        ItemSetValue(ctx_, wdmWmColor, 1);
        ItemSetValue(ctx_, wdmWmFontPoint, 72);
        ItemSetValue(ctx_, wdmWmAngle, 0);
        ItemSetValue(ctx_, wdmWmEffect, 0);
        ItemSetValue(ctx_, wdmWmPosi, 0);
        ItemSetValue(ctx_, wdmWmPosiTile, 0);
        ItemSetValue(ctx_, wdmWmOpaque, 0);
    }
    void TearDown() override {
        qorv::ui::SetPaletteScreen(false);
        ModuleWorld::TearDown();
    }
    // The picture the preview painting composes: a memory context of the picture's size, open
    // as the batch's; the notification of the paper picture; what was recorded meanwhile.
    std::vector<PaintOp> Draw(int width, int height, GroupMember* control, int* answer = nullptr) {
        HDC preview = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(preview, width, height);
        HGDIOBJ old = SelectObject(preview, bitmap);
        UiDrawing(ctx_)->batchDc = preview;
        qorv::ui::ClearPaintLog();
        const RECT rect{0, 0, width, height};
        StampPreviewEvent event{control, width, height, nullptr, &rect, 0};
        const int result = ModWmOnNotify(ctx_, 7, &event, nullptr);
        if (answer)
            *answer = result;
        std::vector<PaintOp> ops = qorv::ui::PaintLog();
        UiDrawing(ctx_)->batchDc = nullptr;
        SelectObject(preview, old);
        DeleteObject(bitmap);
        DeleteDC(preview);
        previewBitmap = bitmap;
        return ops;
    }
    static std::vector<PaintOp> Of(const std::vector<PaintOp>& ops, PaintOp::Kind kind) {
        std::vector<PaintOp> found;
        for (const PaintOp& op : ops)
            if (op.kind == kind)
                found.push_back(op);
        return found;
    }
    GroupMember picture{};
    HBITMAP previewBitmap = nullptr;
};

TEST_F(StampDrawingTest, TheAreaGoesBackWhereThePictureShapeSays) {
    struct Case {
        int width, height;
        bool opaque;
        RECT back; // where the area lands in the picture
        DWORD rop;
    };
    // Portrait: 2 pixels above the centre rule, landscape 3; always 1 left of it.
    const Case cases[] = {{50, 69, false, {0, -1, 48, 66}, SRCAND},
                          {68, 50, false, {0, -2, 66, 46}, SRCAND},
                          {50, 69, true, {0, -1, 48, 66}, SRCCOPY}};
    for (const Case& c : cases) {
        ItemSetValue(ctx_, wdmWmOpaque, c.opaque ? 1 : 0);
        int answer = 0;
        const std::vector<PaintOp> ops = Draw(c.width, c.height, &picture, &answer);
        EXPECT_EQ(answer, 1);
        const std::vector<PaintOp> blits = Of(ops, PaintOp::Bitmap);
        ASSERT_GE(blits.size(), 2u) << c.width;
        // An opaque stamp starts from the picture, another from white.
        EXPECT_EQ(blits.front().rop,
                  c.opaque ? static_cast<DWORD>(SRCCOPY) : static_cast<DWORD>(WHITENESS));
        const PaintOp& last = blits.back();
        EXPECT_EQ(last.surface, previewBitmap) << c.width;
        EXPECT_EQ(last.rect.left, c.back.left) << c.width;
        EXPECT_EQ(last.rect.top, c.back.top) << c.width;
        EXPECT_EQ(last.rect.right, c.back.right) << c.width;
        EXPECT_EQ(last.rect.bottom, c.back.bottom) << c.width;
        EXPECT_EQ(last.rop, c.rop) << c.width;
    }
}

TEST_F(StampDrawingTest, TheTextFrameAndTilesOfATextStamp) {
    struct Case {
        const char* what;
        int frame, tiled;
        size_t lines; // frame segments a text
    };
    const Case cases[] = {{"no frame", 0, 0, 0},
                          {"a box", 1, 0, 4},
                          {"a circle", 2, 0, 36},
                          {"outline letters", 3, 0, 0},
                          {"tiled boxes", 1, 1, 4}};
    for (const Case& c : cases) {
        ItemSetValue(ctx_, wdmWmEffect, static_cast<uint64_t>(c.frame));
        ItemSetValue(ctx_, wdmWmPosiTile, static_cast<uint64_t>(c.tiled));
        const std::vector<PaintOp> ops = Draw(50, 69, &picture);
        const std::vector<PaintOp> texts = Of(ops, PaintOp::Text);
        ASSERT_FALSE(texts.empty()) << c.what;
        for (const PaintOp& t : texts) {
            EXPECT_EQ(t.text, u"TOP") << c.what;
            EXPECT_EQ(t.color, RGB(255, 0, 0)) << c.what; // shown directly on a true-colour screen
        }
        if (c.tiled) {
            ASSERT_GT(texts.size(), 1u) << c.what;
            // The tiles of a row step by the box's width and one pixel, from the left edge.
            EXPECT_EQ(texts[0].rect.left, 1) << c.what;
            EXPECT_EQ(texts[0].rect.top, 5) << c.what;
        } else {
            EXPECT_EQ(texts.size(), 1u) << c.what;
        }
        EXPECT_EQ(Of(ops, PaintOp::Line).size(), c.lines * texts.size()) << c.what;
    }
    // A box's corners close around the text it frames.
    ItemSetValue(ctx_, wdmWmEffect, 1);
    ItemSetValue(ctx_, wdmWmPosiTile, 0);
    const std::vector<PaintOp> ops = Draw(50, 69, &picture);
    const PaintOp text = Of(ops, PaintOp::Text).at(0);
    const std::vector<PaintOp> lines = Of(ops, PaintOp::Line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rect.left, lines[3].rect.right);
    EXPECT_EQ(lines[0].rect.top, lines[3].rect.bottom);
    EXPECT_EQ(text.rect.left, lines[0].rect.left + 1);
    EXPECT_EQ(text.rect.top, lines[0].rect.top + 5);
}

// The paper pictures of the pages carry the stamp's key list from the page table: painting one
// that shows a paper tells the modules, and the stamp text lands in the picture.
TEST_F(StampDrawingTest, ThePaperPicturesOfThePagesShowTheStamp) {
    PageInitContext(ctx_, nullptr);
    ItemSetValue(ctx_, rdmFuncSelectWaterMark, 1); // the set-up turned off a stamp not listed
    DescOptionNode paper{nullptr, 6001, nullptr};  // the upright paper
    DescItemNode node{};
    node.valueData = &paper;
    node.uiType = 1;
    for (int16_t pageId : {1002, 1003, 1004, 1005, 1022, 1023}) {
        OptionGroup* page = ItemFindGroup(ctx_, pageId);
        GroupMember* m = ItemFindMemberByControlId(ctx_, page, 2039);
        ASSERT_NE(m, nullptr) << pageId;
        m->node = &node;
        m->window = CreateWindowExW(0, u"STATIC", u"", WS_VISIBLE, 0, 0, 50, 69, nullptr, nullptr,
                                    nullptr, nullptr);
        qorv::ui::ClearPaintLog();
        CtlPaintPreviewPicture(ctx_, page, m, nullptr, nullptr);
        const std::vector<PaintOp> texts = Of(qorv::ui::PaintLog(), PaintOp::Text);
        ASSERT_EQ(texts.size(), 1u) << pageId;
        EXPECT_EQ(texts[0].text, u"TOP") << pageId;
        DestroyWindow(m->window);
        m->window = nullptr;
        m->node = nullptr;
    }
}

// The preview of the model's pages layers the sheet upright or turned as the page is, the other
// one left out by the rules: the stamp is drawn in the proportions of the sheet shown, so the
// area it puts back is upright or turned with it.
TEST_F(StampDrawingTest, TheStampTakesTheProportionsOfTheSheetShown) {
    PageInitContext(ctx_, nullptr);
    ItemSetValue(ctx_, rdmFuncSelectWaterMark, 1);
    OptionGroup* page = ItemFindGroup(ctx_, 1002);
    GroupMember* m = ItemFindMemberByControlId(ctx_, page, 2039);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->node, nullptr);
    const struct {
        uint64_t orientation;
        LONG width, height; // of the area put back
    } cases[] = {{1, 48, 67}, {2, 66, 48}};
    for (const auto& c : cases) {
        ItemSetValue(ctx_, dmOrientation, c.orientation);
        m->window = CreateWindowExW(0, u"STATIC", u"", WS_VISIBLE, 0, 0, 110, 90, nullptr, nullptr,
                                    nullptr, nullptr);
        qorv::ui::ClearPaintLog();
        CtlPaintPreviewPicture(ctx_, page, m, nullptr, nullptr);
        std::vector<PaintOp> back;
        for (const PaintOp& op : Of(qorv::ui::PaintLog(), PaintOp::Bitmap))
            if (op.rop == static_cast<DWORD>(SRCAND) && op.rect.right - op.rect.left > 40)
                back.push_back(op);
        ASSERT_FALSE(back.empty()) << c.orientation;
        EXPECT_EQ(back.back().rect.right - back.back().rect.left, c.width) << c.orientation;
        EXPECT_EQ(back.back().rect.bottom - back.back().rect.top, c.height) << c.orientation;
        DestroyWindow(m->window);
        m->window = nullptr;
    }
}

TEST_F(StampDrawingTest, APaletteScreenGetsTheTextInBlackTurnedIntoTheColour) {
    qorv::ui::SetPaletteScreen(true);
    ItemSetValue(ctx_, wdmWmDensity, 40); // a light red no fixed colour matches
    const std::vector<PaintOp> ops = Draw(50, 69, &picture);
    const std::vector<PaintOp> texts = Of(ops, PaintOp::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].color, RGB(0, 0, 0));
    bool patterned = false, anded = false;
    for (const PaintOp& op : Of(ops, PaintOp::Bitmap)) {
        patterned = patterned || (op.rop == 0x00FA0089 && op.color == StampColour(1, 153));
        anded = anded || (patterned && op.rop == static_cast<DWORD>(SRCAND));
    }
    EXPECT_TRUE(patterned);
    EXPECT_TRUE(anded);
}

TEST_F(StampDrawingTest, NothingIsDrawnWithoutAStampOrADescriptor) {
    GroupMember plain{};
    plain.controlId = 2039;
    int answer = 0;
    EXPECT_TRUE(Of(Draw(50, 69, &plain, &answer), PaintOp::Text).empty());
    EXPECT_EQ(answer, 1); // the event is answered all the same
    ItemSetValue(ctx_, rdmFuncSelectWaterMark, 0);
    EXPECT_TRUE(Draw(50, 69, &picture).empty());
    EXPECT_EQ(ModStampDrawPreview(ctx_, &picture, 50, 69, nullptr, nullptr), 0);
    EXPECT_EQ(ModWmOnNotify(ctx_, 8, nullptr, nullptr), 0);
}

TEST_F(StampDrawingTest, TheCopyProtectionPatternOfThePrintedPageAndItsCopy) {
    ItemSetValue(ctx_, rdmFuncSelectWaterMark, 0);
    ItemSetValue(ctx_, rdmFuncSelectCopyProtect, 1);
    ItemSetValue(ctx_, rdmCopyProtectFuncSelectCopyGuard, 0);
    ItemSetValue(ctx_, rdmCopyProtectFuncSelectRepeat, 1);
    ItemSetValue(ctx_, rdmCopyProtectFontPoint, 72);
    SetKeyText(rdmCopyProtectChar, u"COPY");
    struct Case {
        uint16_t control;
        bool filled;
        bool texts;
    };
    const Case cases[] = {{2931, true, false}, {2943, false, true}, {2039, false, false}};
    for (const Case& c : cases) {
        GroupMember guard{};
        guard.controlId = c.control;
        const std::vector<PaintOp> ops = Draw(50, 69, &guard);
        EXPECT_EQ(!Of(ops, PaintOp::Fill).empty(), c.filled) << c.control;
        const std::vector<PaintOp> texts = Of(ops, PaintOp::Text);
        EXPECT_EQ(!texts.empty(), c.texts) << c.control;
        if (c.texts) {
            EXPECT_GT(texts.size(), 1u); // repeated over the picture
        }
        if (c.control == 2039) {
            EXPECT_TRUE(ops.empty());
            continue;
        }
        // The area comes from and goes back to 2 pixels left and above the centre rule.
        const std::vector<PaintOp> blits = Of(ops, PaintOp::Bitmap);
        ASSERT_GE(blits.size(), 2u);
        EXPECT_EQ(blits.back().rect.left, 25 - 24 - 2);
        EXPECT_EQ(blits.back().rect.top, 34 - 33 - 2);
        EXPECT_EQ(blits.back().rop, static_cast<DWORD>(SRCCOPY));
    }
}

} // namespace
