// The pages' picture drawing as the recording device contexts see it: the colour tables set
// for colour-adjusted and greyed pictures, the key-colour masks and raster operations of
// transparent drawing, the batch's stretch; colour adjustment; the loader of the user's
// bitmap files and its refusals; the localized texts of the graphics library's escape.
#include "tests/ui/context_world.h"

#include "tests/support/paths.h"

#include "ui64/framework/events.h"
#include "ui64/pages/ui_drawing.h"

#include "common/catalogue/key_ids.h"
#include "common/description/desc_image.h"
#include "common/storage/environment.h"
#include "common/settings/item_values.h"
#include "qorv/ui.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using qorv::ui::PaintOp;

struct Quad {
    BYTE b, g, r;
    bool operator==(const Quad& o) const { return b == o.b && g == o.g && r == o.r; }
};

std::ostream& operator<<(std::ostream& out, const Quad& q) {
    return out << "(r " << int(q.r) << " g " << int(q.g) << " b " << int(q.b) << ")";
}

// The colour table of a recorded bitmap.
std::vector<Quad> TableOf(const PaintOp& op) {
    std::vector<Quad> table;
    if (!op.dib || op.dib->size() < 40)
        return table;
    DWORD used = 0;
    std::memcpy(&used, op.dib->data() + 32, 4);
    for (DWORD i = 0; i < used && 40 + i * 4 + 3 <= op.dib->size(); ++i)
        table.push_back(Quad{(*op.dib)[40 + i * 4], (*op.dib)[41 + i * 4], (*op.dib)[42 + i * 4]});
    return table;
}

WORD BitsOf(const PaintOp& op) {
    WORD bits = 0;
    if (op.dib && op.dib->size() >= 40)
        std::memcpy(&bits, op.dib->data() + 14, 2);
    return bits;
}

class UiDrawingTest : public UiContextWorld {
  protected:
    void SetUp() override {
        UiContextWorld::SetUp();
        SetEnvironmentVariableW(u"TESTMOD_ATTACH", u"0");
        const std::filesystem::path source = std::filesystem::path(TestBinDir()) / "testmod.so";
        ASSERT_TRUE(std::filesystem::exists(source));
        std::filesystem::create_directories(HostPath(u"C:\\Pictures"));
        std::filesystem::copy_file(source, HostPath(u"C:\\Pictures\\Pictures.dll"));
        ctx = Context();
        ASSERT_NE(ctx, nullptr);
        // The pictures of the test module stand in for the language library's.
        ctx->resourceDll = LoadLibraryW(u"C:\\Pictures\\Pictures.dll");
        ASSERT_NE(ctx->resourceDll, nullptr);
        GfxInitDrawing(ctx);
        window = CreateWindowExW(0, u"STATIC", u"", WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr,
                                 nullptr, nullptr);
        dc = GetDC(window);
        qorv::ui::ClearPaintLog();
    }
    void TearDown() override {
        ReleaseDC(window, dc);
        qorv::ui::ResetWindows();
        qorv::ui::ClearPaintLog();
        UiContextWorld::TearDown();
    }
    // The recorded operations of a kind, in order.
    std::vector<PaintOp> Ops(PaintOp::Kind kind) const {
        std::vector<PaintOp> found;
        for (const PaintOp& op : qorv::ui::PaintLog())
            if (op.kind == kind)
                found.push_back(op);
        return found;
    }
    void Adjust(std::initializer_list<int> values) {
        std::copy(values.begin(), values.end(), UiControls(ctx)->colourValues);
    }

    SettingsContext* ctx = nullptr;
    HWND window = nullptr;
    HDC dc = nullptr;
};

const Quad kRed{0x00, 0x00, 0xFF}, kWhite{0xFF, 0xFF, 0xFF}, kBlack{0, 0, 0};

TEST_F(UiDrawingTest, AdjustColourFollowsTheSixValues) {
    struct Case {
        std::initializer_list<int> values;
        COLORREF in, out;
    };
    const Case cases[] = {
        {{50, 50, 50, 50, 50, 50}, 0x123456, 0x123456}, // neutral: unchanged
        {{50, 50, 50, 60, 50, 50}, 0x000010, 0x00001A}, // red + 10
        {{50, 50, 50, 60, 50, 50}, 0x0000FA, 0x0000FF}, // clamped at 255
        {{50, 50, 50, 50, 40, 30}, 0x101010, 0x000610}, // green - 10, blue - 20, clamped at 0
        // Brightness 60: k = 15; Y = 100 * 143 / 128 = 111 for a grey of 100.
        {{60, 50, 50, 50, 50, 50}, 0x646464, 0x6F6F6F},
        // Contrast 60: c' = 110, m = 276; 100 -> 276 * 100 / 256 - 110 + 100 = 97.
        {{50, 60, 50, 50, 50, 50}, 0x646464, 0x616161},
    };
    for (const Case& c : cases) {
        Adjust(c.values);
        EXPECT_EQ(GfxAdjustColour(ctx, c.in, 0), c.out) << std::hex << c.in;
    }
    // Grey: every channel the luminance (30 R + 59 G + 11 B) / 100, the colour shifts ignored.
    Adjust({50, 50, 50, 60, 50, 50});
    EXPECT_EQ(GfxAdjustColour(ctx, 0x0000FF, 1), 0x4C4C4Cu); // 255 * 30 / 100 = 76
}

TEST_F(UiDrawingTest, NaturalSizePicturesSetTheirAdjustedColoursAndTheBatchStretchesThem) {
    Adjust({50, 50, 50, 60, 50, 50});
    GfxBeginBatch(ctx);
    RECT r{0, 0, 40, 30};
    GfxDrawThemedPicture(ctx, nullptr, nullptr, dc, &r, 0, 0, MAKEINTRESOURCEW(6010),
                         kGfxNaturalSize, 0);
    GfxEndBatch(ctx, window, nullptr);
    // The bitmap's own bits set again with each colour adjusted: red + 10, clamped.
    const std::vector<PaintOp> bits = Ops(PaintOp::Bits);
    ASSERT_EQ(bits.size(), 1u);
    EXPECT_EQ(TableOf(bits[0]), (std::vector<Quad>{{0x00, 0xFF, 0x0A}, kRed, kWhite}));
    EXPECT_EQ(BitsOf(bits[0]), 4);
    EXPECT_NE(bits[0].surface, nullptr);
    // Composed at its own size in the batch, then stretched over the window's client area.
    const std::vector<PaintOp> blits = Ops(PaintOp::Bitmap);
    ASSERT_FALSE(blits.empty());
    const PaintOp& last = blits.back();
    EXPECT_EQ(last.window, window);
    EXPECT_EQ(last.text, u"stretch");
    EXPECT_EQ(last.rop, static_cast<DWORD>(SRCCOPY));
    EXPECT_EQ(last.rect.right, 40);
    EXPECT_EQ(last.sourceRect.right, 4);
    EXPECT_EQ(last.sourceRect.bottom, 2);

    // A monochrome machine draws the same picture in its greys.
    qorv::ui::ClearPaintLog();
    SettingItem* colour = ItemFind(ctx, Key::rdmMachineTypeColor);
    ASSERT_NE(colour, nullptr);
    ItemSetOption(ctx, colour, 0);
    GfxDrawThemedPicture(ctx, nullptr, nullptr, dc, &r, 0, 0, MAKEINTRESOURCEW(6010),
                         kGfxNaturalSize, 0);
    const std::vector<PaintOp> grey = Ops(PaintOp::Bits);
    ASSERT_EQ(grey.size(), 1u);
    EXPECT_EQ(TableOf(grey[0]), (std::vector<Quad>{{150, 150, 150}, {76, 76, 76}, kWhite}));
}

TEST_F(UiDrawingTest, TheKeyColourLetsTheBackgroundThrough) {
    RECT r{0, 0, 40, 30};
    // Kept background: a mask with the key (the 4-bit picture's first pixel, green) black,
    // the picture's own key areas blackened, the inverted mask over the window's content,
    // the picture ORed in, the result copied back.
    GfxDrawThemedPicture(ctx, nullptr, nullptr, dc, &r, 5, 6, MAKEINTRESOURCEW(6010),
                         kGfxKeepBackground, 0);
    std::vector<PaintOp> bits = Ops(PaintOp::Bits);
    ASSERT_EQ(bits.size(), 1u);
    EXPECT_EQ(TableOf(bits[0]), (std::vector<Quad>{kBlack, kWhite, kWhite}));
    EXPECT_EQ(bits[0].rect.left, 5);
    EXPECT_EQ(bits[0].rect.top, 6);
    std::vector<DWORD> rops;
    for (const PaintOp& op : Ops(PaintOp::Bitmap))
        rops.push_back(op.rop);
    EXPECT_EQ(rops, (std::vector<DWORD>{BLACKNESS, SRCAND, DSTINVERT, SRCAND, SRCPAINT, SRCCOPY}));
    const std::vector<PaintOp> blits = Ops(PaintOp::Bitmap);
    EXPECT_EQ(blits[3].sourceWindow, window); // the window's content ANDed in
    EXPECT_EQ(blits.back().window, window);

    // Without kept background or a theme: the key entries take the pictures' background.
    qorv::ui::ClearPaintLog();
    qorv::ui::SetThemeActive(false);
    UiControls(ctx)->pictureBackground = 0x405060;
    GfxDrawThemedPicture(ctx, nullptr, nullptr, dc, &r, 0, 0, MAKEINTRESOURCEW(6010), 0, 0);
    qorv::ui::SetThemeActive(true);
    bits = Ops(PaintOp::Bits);
    ASSERT_EQ(bits.size(), 2u);
    EXPECT_EQ(TableOf(bits[1]), (std::vector<Quad>{{0x40, 0x50, 0x60}, kBlack, kBlack}));

    // A 24-bit picture keys the default colour: its mask is a 1-bit bitmap of its pixels,
    // black where the pixel is red 0xCC, blue 0x33.
    qorv::ui::ClearPaintLog();
    GfxDrawThemedPicture(ctx, nullptr, nullptr, dc, &r, 0, 0, MAKEINTRESOURCEW(6011),
                         kGfxKeepBackground, 0);
    bits = Ops(PaintOp::Bits);
    ASSERT_EQ(bits.size(), 1u);
    EXPECT_EQ(BitsOf(bits[0]), 1);
    EXPECT_EQ(TableOf(bits[0]), (std::vector<Quad>{kBlack, kWhite}));
    // Top-down rows: white then key (10), key then blue (01).
    ASSERT_GE(bits[0].dib->size(), 40u + 8 + 8);
    EXPECT_EQ((*bits[0].dib)[48], 0x80);
    EXPECT_EQ((*bits[0].dib)[52], 0x40);
}

// A hand-made 4-bit bitmap file of 3 x 2 pixels: file header, information header, two colours
// (biClrUsed 2) and two rows of 4 bytes at offset 62.
std::vector<BYTE> BitmapFile() {
    return {
        'B',  'M',  70, 0, 0,    0,    0,    0, 0, 0, 62, 0, 0, 0, // size 70, bits at 62
        40,   0,    0,  0, 3,    0,    0,    0, 2, 0, 0,  0, 1, 0,
        4,    0, // 40, width 3, height 2, 1 plane, 4 bits
        0,    0,    0,  0, 0,    0,    0,    0, 0, 0, 0,  0, 0, 0,
        0,    0,                                // uncompressed
        2,    0,    0,  0, 0,    0,    0,    0, // two colours
        0,    0,    0,  0, 0xFF, 0xFF, 0xFF, 0, // black, white
        0x01, 0x00, 0,  0, 0x10, 0x10, 0,    0, // the rows
    };
}

void Put(std::vector<BYTE>& file, size_t at, DWORD value, int bytes = 4) {
    for (int i = 0; i < bytes; ++i)
        file[at + i] = static_cast<BYTE>(value >> (8 * i));
}

TEST_F(UiDrawingTest, BitmapFilesAreTakenOnlyAsTheirBytesBearOut) {
    struct Case {
        const char* what;
        size_t at;
        DWORD value;
        int bytes;
        LONG width, height; // 0: refused
    };
    const Case cases[] = {
        {"as made", 0, 'B', 1, 3, 2},
        {"top-down rows", 22, static_cast<DWORD>(-2), 4, 3, 2},
        {"info header of 12 bytes", 14, 12, 4, 0, 0},
        {"info header of 124 bytes", 14, 124, 4, 0, 0},
        {"2 bits a pixel", 28, 2, 2, 0, 0},
        {"0 bits a pixel", 28, 0, 2, 0, 0},
        {"run-length coded", 30, BI_RLE4, 4, 0, 0},
        {"bit fields", 30, BI_BITFIELDS, 4, 0, 0},
        {"two planes", 26, 2, 2, 0, 0},
        {"no width", 18, 0, 4, 0, 0},
        {"no height", 22, 0, 4, 0, 0},
        {"17 colours of 4 bits", 46, 17, 4, 0, 0},
        {"colours past the bits", 46, 3, 4, 0, 0},
        {"bits inside the table", 10, 58, 4, 0, 0},
        {"bits past the end", 10, 63, 4, 0, 0},
        {"rows past the end", 22, 3, 4, 0, 0},
        {"a height whose size overflows 32 bits", 22, 0x40000001, 4, 0, 0},
        {"a width whose size overflows 32 bits", 18, 0x7FFFFFFF, 4, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> file = BitmapFile();
        Put(file, c.at, c.value, c.bytes);
        std::ofstream(HostPath(u"C:\\Pictures\\user.bmp"), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        LONG width = -1, height = -1;
        HBITMAP bitmap = GfxLoadBitmapFile(u"C:\\Pictures\\user.bmp", &width, &height);
        EXPECT_EQ(bitmap != nullptr, c.width != 0) << c.what;
        EXPECT_EQ(width, c.width) << c.what;
        EXPECT_EQ(height, c.height) << c.what;
        if (bitmap)
            DeleteObject(bitmap);
    }
}

TEST_F(UiDrawingTest, BitmapFilesHonourTheirBitsOffsetAndColourCount) {
    // Four bytes of padding before the bits, bfOffBits saying so: the bits come from there,
    // with the file's two colours only.
    std::vector<BYTE> file = BitmapFile();
    file.insert(file.begin() + 62, {0xEE, 0xEE, 0xEE, 0xEE});
    Put(file, 10, 66);
    std::ofstream(HostPath(u"C:\\Pictures\\gap.bmp"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    qorv::ui::ClearPaintLog();
    LONG width = 0, height = 0;
    HBITMAP bitmap = GfxLoadBitmapFile(u"C:\\Pictures\\gap.bmp", &width, &height);
    ASSERT_NE(bitmap, nullptr);
    const std::vector<PaintOp> made = Ops(PaintOp::Surface);
    ASSERT_EQ(made.size(), 1u);
    const std::vector<BYTE> expected = {
        40,   0,    0, 0, 3,    0,    0,    0, 2, 0, 0, 0, 1, 0, 4, 0, //
        0,    0,    0, 0, 8,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, // image size 8 written
        2,    0,    0, 0, 0,    0,    0,    0,                         //
        0,    0,    0, 0, 0xFF, 0xFF, 0xFF, 0,                         //
        0x01, 0x00, 0, 0, 0x10, 0x10, 0,    0,                         //
    };
    EXPECT_EQ(*made[0].dib, expected);
    DeleteObject(bitmap);
    // A missing file is no bitmap.
    EXPECT_EQ(GfxLoadBitmapFile(u"C:\\Pictures\\none.bmp", &width, &height), nullptr);
    EXPECT_EQ(width, 0);
}

TEST_F(UiDrawingTest, LocalizedTextsComeFromABareLibraryNameReadAsData) {
    WCHAR dir[kPathChars] = {};
    ASSERT_TRUE(PathGetDriverDirForPrinter(printer_, dir)[0]);
    std::filesystem::copy_file(std::filesystem::path(TestBinDir()) / "testmod.so",
                               HostPath(std::u16string(dir) + u"Texts.dll"));
    struct Case {
        const char16_t* help;
        const char16_t* first; // the text of string 15000
    };
    const Case cases[] = {
        {u"Texts.chm", u"Page"},
        {u"..\\Pictures\\Pictures.chm", u""}, // a path is not followed
        {u"C:\\Pictures\\Pictures.chm", u""},
        {u"None.chm", u""},
    };
    for (const Case& c : cases) {
        SetData(u"HelpFileName", REG_SZ,
                std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(c.help),
                                     reinterpret_cast<const uint8_t*>(c.help) +
                                         (std::char_traits<char16_t>::length(c.help) + 1) * 2));
        SetEnvironmentVariableW(u"TESTMOD_ATTACH", u"0");
        LocalizedStringRow table[4];
        std::memset(table, 0xAB, sizeof table);
        GfxLoadLocalizedStrings(printer_, table);
        EXPECT_EQ(std::u16string(table[0].text), c.first);
        EXPECT_EQ(table[0].key, 731);
        EXPECT_EQ(table[2].stringId, 15002);
        // The end row is all zeros: 4 rows of 526 bytes are sent.
        const std::vector<BYTE> zero(526, 0);
        EXPECT_EQ(std::memcmp(&table[3], zero.data(), 526), 0);
        // Read as data: the library's code never ran.
        WCHAR count[8] = {};
        GetEnvironmentVariableW(u"TESTMOD_ATTACH", count, 8);
        EXPECT_EQ(std::u16string(count), u"0") << std::u16string(c.help).size();
    }
    EXPECT_EQ(sizeof(LocalizedStringRow[4]), 2104u);
}

TEST_F(UiDrawingTest, PreviewPicturesLayerTheOfferedPicturesInOneBatch) {
    // A picture control whose node offers two pictures: both are composed off-screen, the
    // second kept transparent over the first, and the control gets one copy of the result.
    DescOptionNode second{nullptr, 6011, nullptr}, first{&second, 6010, nullptr};
    DescItemNode node{};
    node.valueData = &first;
    node.uiType = 2;
    GroupMember m{};
    m.kind = 2;
    m.controlId = 2025;
    m.node = &node;
    m.window = window;
    CtlPaintPreviewPicture(ctx, nullptr, &m, nullptr, nullptr);
    std::vector<WORD> loaded;
    for (const PaintOp& op : Ops(PaintOp::Surface))
        if (op.dib)
            loaded.push_back(BitsOf(op));
    EXPECT_EQ(loaded, (std::vector<WORD>{4, 24}));
    std::vector<PaintOp> onWindow;
    for (const PaintOp& op : Ops(PaintOp::Bitmap))
        if (op.window == window)
            onWindow.push_back(op);
    ASSERT_EQ(onWindow.size(), 1u);
    EXPECT_EQ(onWindow[0].text, u"copy");
    EXPECT_NE(onWindow[0].source, nullptr);
    // The first layer on the plain background (mask, then the key in the background colour),
    // the second one's mask letting the first show through where its key colour is.
    const std::vector<PaintOp> bits = Ops(PaintOp::Bits);
    ASSERT_EQ(bits.size(), 3u);
    EXPECT_EQ(TableOf(bits[1]), (std::vector<Quad>{{0xF0, 0xF0, 0xF0}, kBlack, kBlack}));
    EXPECT_EQ(BitsOf(bits[2]), 1);

    // The colour-balance sample: a type-1 record names the six keys whose values shift the
    // picture's colours; drawn at its size and stretched, the adjustments neutral afterwards.
    qorv::ui::ClearPaintLog();
    first.next = nullptr;
    struct {
        uint16_t type, unused[2], keys[6];
    } record{1,
             {0, 0},
             {Key::rdmBrightness, Key::rdmContrast, Key::rdmSaturation, Key::rdmColorBalanceR,
              Key::rdmColorBalanceG, Key::rdmColorBalanceB}};
    m.optionList = &record;
    ItemSetOption(ctx, ItemFind(ctx, Key::rdmColorBalanceR), 10);
    CtlPaintPreviewPicture(ctx, nullptr, &m, nullptr, nullptr);
    const std::vector<PaintOp> adjusted = Ops(PaintOp::Bits);
    ASSERT_EQ(adjusted.size(), 1u);
    EXPECT_EQ(TableOf(adjusted[0]), (std::vector<Quad>{{0x00, 0xFF, 0x0A}, kRed, kWhite}));
    EXPECT_EQ(Ops(PaintOp::Bitmap).back().text, u"stretch");
    EXPECT_EQ(UiControls(ctx)->colourValues[3], 50);
}

TEST_F(UiDrawingTest, TheDensitySampleIsLightenedByTheTonerDensityItShows) {
    // The density dialog's sample offers the text picture; the colour module answers how much
    // the text density chosen lightens it: brightness 75, 63 and 50 for densities 0, 1 and 2.
    // The samples live in the neutral library, here the test module.
    ctx->neutralResourceDll = LoadLibraryW(u"C:\\Pictures\\Pictures.dll");
    ASSERT_NE(ctx->neutralResourceDll, nullptr);
    DescOptionNode text{nullptr, 6982, nullptr};
    DescItemNode node{};
    node.valueData = &text;
    node.uiType = 2;
    GroupMember m{};
    m.kind = 2;
    m.controlId = 3039;
    m.node = &node;
    m.window = window;
    const Quad kGreen{0x00, 0xFF, 0x00};
    const struct {
        uint64_t density;
        std::vector<Quad> table; // green (the key), red, white
    } cases[] = {
        {0, {{30, 255, 30}, {21, 20, 255}, kWhite}},
        {1, {{15, 255, 15}, {11, 10, 255}, kWhite}},
        {2, {kGreen, kRed, kWhite}},
    };
    for (const auto& c : cases) {
        qorv::ui::ClearPaintLog();
        ItemSetOption(ctx, ItemFind(ctx, Key::rdmTonerSaveDensityText), c.density);
        CtlPaintPreviewPicture(ctx, nullptr, &m, nullptr, nullptr);
        const std::vector<PaintOp> bits = Ops(PaintOp::Bits);
        ASSERT_EQ(bits.size(), 2u) << c.density; // the key's mask, then the picture
        EXPECT_EQ(TableOf(bits[0]), (std::vector<Quad>{kBlack, kWhite, kWhite})) << c.density;
        EXPECT_EQ(TableOf(bits[1]), c.table) << c.density;
        EXPECT_EQ(Ops(PaintOp::Bitmap).back().text, u"stretch") << c.density;
    }
}

TEST_F(UiDrawingTest, TheLockIndicatorIsTheNeutralLibrarysPadlock) {
    // The neutral library of the installed driver carries the padlock, drawn transparently.
    FreeLibrary(ctx->resourceDll);
    ctx->resourceDll = nullptr;
    GfxDrawScaledBitmap(ctx, nullptr, nullptr, window, nullptr, 7006, kGfxKeepBackground, 0);
    ASSERT_NE(ctx->neutralResourceDll, nullptr);
    const std::vector<PaintOp> bits = Ops(PaintOp::Bits);
    ASSERT_EQ(bits.size(), 1u);
    EXPECT_EQ(TableOf(bits[0]), (std::vector<Quad>{kBlack, kWhite, kWhite, kWhite}));
    EXPECT_EQ(bits[0].rect.left, 0);
    EXPECT_EQ(bits[0].rect.right, 16);
}

TEST_F(UiDrawingTest, ASliderTrackBitmapIsStretchedOverTheTrack) {
    HWND bar = CreateWindowExW(0, u"SCROLLBAR", u"", WS_VISIBLE, 0, 0, 100, 20, nullptr, nullptr,
                               nullptr, nullptr);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 200, 0, 100, 0};
    SendMessageW(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
    const uint16_t record[4] = {3, 1, 10, 6010}; // type, line step, page step, track bitmap
    GroupMember m{};
    m.kind = 84;
    m.window = bar;
    m.optionList = record;
    qorv::ui::ClearPaintLog();
    CtlPaintSliderNormal(ctx, nullptr, &m);
    std::vector<PaintOp> stretched;
    for (const PaintOp& op : Ops(PaintOp::Bitmap))
        if (op.window == bar && op.text == u"stretch")
            stretched.push_back(op);
    ASSERT_EQ(stretched.size(), 1u);
    const int w = GetSystemMetrics(SM_CXHSCROLL);
    EXPECT_EQ(stretched[0].rect.left, w);
    EXPECT_EQ(stretched[0].rect.right, 100 - w);
    EXPECT_EQ(stretched[0].sourceRect.right, 4); // the bitmap's own width
}

} // namespace
