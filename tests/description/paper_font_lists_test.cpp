// The description's paper and font lists as the device-mode code and the stored-value writer
// read them: printable areas by resolution, orientation and condition, paper sizes of the input
// and output paper, and the font lists in their stored record layouts.
#include <string>

#include "common/catalogue/key_ids.h"
#include "common/rules/desc_fonts.h"
#include "common/settings/library_builds.h"
#include "common/storage/paper_queries.h"
#include "tests/support/eval_fixture.h"

namespace {

// The first four numbers of a PageValue row are left, top, width and height, the last two the
// whole paper: "100 110 4761 6816 4961 7016" gives the right edge 100 + 4761 = 4861 and the bottom
// edge 110 + 6816 = 6926. PageMMValue is in tenths of a millimetre, so "2100 2970" is 210 by 297
// mm. The conditional A4 row must stay before the plain one, because the first row that fits is
// taken.
const char* const kPapers =
    "*OpenUI *KMD_dmPaperSize: PickPage\n"
    "*KMD_dmPaperSize DMPAPER_A4: \"A4\"\n"
    "*KMD_dmPaperSize DMPAPER_A5: \"A5\"\n"
    "*KMD_dmPaperSize DMPAPER_B5: \"B5\"\n"
    "*PageMMValue DMPAPER_A4: \"2100 2970\"\n"
    "*PageMMValue DMPAPER_A5: \"1480 2100\"\n"
    "*PageMMValue DMPAPER_B5: \"1820 2570\"\n"
    "*PageValue DMPAPER_A4: 600 DMORIENT_PORTRAIT KMD_rdmExtPrintArea RDMEXTPRINTAREA_1 "
    "\"50 60 4861 6916 4961 7016\"\n"
    "*PageValue DMPAPER_A4: 600 DMORIENT_PORTRAIT \"100 110 4761 6816 4961 7016\"\n"
    "*PageValue DMPAPER_A4: 1200 DMORIENT_PORTRAIT \"200 210 9521 13631 9921 14031\"\n"
    "*PageValue DMPAPER_A5: 600 DMORIENT_LANDSCAPE \"10 20 3000 4000 3500 4960\"\n"
    "*PageValue DMPAPER_B5: 600 DMORIENT_PORTRAIT \"2147483000 0 10000 10 4299 6070\"\n"
    "*CloseUI: *KMD_dmPaperSize\n"
    "*OpenUI *KMD_rdmExtPrintArea: PickOne\n"
    "*KMD_rdmExtPrintArea RDMEXTPRINTAREA_0: \"0\"\n"
    "*KMD_rdmExtPrintArea RDMEXTPRINTAREA_1: \"1\"\n"
    "*CloseUI: *KMD_rdmExtPrintArea\n"
    "*OpenUI *KMD_rdmOutPaperSize: PickOne\n"
    "*KMD_rdmOutPaperSize DMPAPER_SAME_AS_INPUT: \"SAME\"\n"
    "*KMD_rdmOutPaperSize DMPAPER_A4: \"A4\"\n"
    "*KMD_rdmOutPaperSize DMPAPER_A5: \"A5\"\n"
    "*CloseUI: *KMD_rdmOutPaperSize\n";

class PaperLists : public EvalWorld {
  protected:
    void SetUp() override {
        EvalWorld::SetUp();
        Use(kPapers);
    }
    // The option is stored by its code. A failed ASSERT leaves only this helper, so the calling
    // test goes on with the old setting.
    void Choose(const char* key, const char* option) {
        ASSERT_TRUE(ItemSetOptionById(ctx, Key(key), Value(option))) << key;
    }
};

TEST_F(PaperLists, PrintableAreaByResolutionOrientationAndCondition) {
    struct Case {
        const char* what;
        const char* paper;
        int resolution;
        const char* orientation;
        const char* extArea;
        int found;
        // These are edges, not sizes: right and bottom already include left and top.
        DescPaperRect area;
        DescPaperDims paper_;
    };
    // The turned case swaps x and y of the portrait row: {100, 110, 4861, 6926} becomes {110, 100,
    // 6926, 4861}, and the paper 4961 by 7016 becomes 7016 by 4961. In the B5 case 2147483000 +
    // 10000 exceeds 2147483647, so the right edge stops there instead of wrapping to a negative
    // number.
    const Case cases[] = {
        {"the plain row while the wider area is off",
         "DMPAPER_A4",
         600,
         "DMORIENT_PORTRAIT",
         "RDMEXTPRINTAREA_0",
         1,
         {100, 110, 4861, 6926},
         {4961, 7016}},
        {"the row whose condition holds comes first",
         "DMPAPER_A4",
         600,
         "DMORIENT_PORTRAIT",
         "RDMEXTPRINTAREA_1",
         1,
         {50, 60, 4911, 6976},
         {4961, 7016}},
        {"the row of the resolution",
         "DMPAPER_A4",
         1200,
         "DMORIENT_PORTRAIT",
         "RDMEXTPRINTAREA_0",
         1,
         {200, 210, 9721, 13841},
         {9921, 14031}},
        {"landscape takes the portrait row turned",
         "DMPAPER_A4",
         600,
         "DMORIENT_LANDSCAPE",
         "RDMEXTPRINTAREA_0",
         1,
         {110, 100, 6926, 4861},
         {7016, 4961}},
        {"a paper with a landscape row only",
         "DMPAPER_A5",
         600,
         "DMORIENT_LANDSCAPE",
         "RDMEXTPRINTAREA_0",
         1,
         {10, 20, 3010, 4020},
         {3500, 4960}},
        {"no row at 300 dpi",
         "DMPAPER_A4",
         300,
         "DMORIENT_PORTRAIT",
         "RDMEXTPRINTAREA_0",
         0,
         {},
         {}},
        {"a far edge past 32 bits is held at the largest",
         "DMPAPER_B5",
         600,
         "DMORIENT_PORTRAIT",
         "RDMEXTPRINTAREA_0",
         1,
         {2147483000, 0, 2147483647, 10},
         {4299, 6070}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ItemSetValue(ctx, Key("KMD_rdmDstResolutionW"), c.resolution));
        Choose("KMD_dmOrientation", c.orientation);
        Choose("KMD_rdmExtPrintArea", c.extArea);
        // The value -1 occurs in no expected area, so it shows whether a failed lookup wrote to
        // the result.
        DescPaperRect area{-1, -1, -1, -1};
        DescPaperDims paper{-1, -1};
        // The paper is passed as an argument, so a case does not have to choose it in
        // KMD_dmPaperSize; resolution, orientation and print area come from the settings made
        // above.
        ASSERT_EQ(DescGetPaperArea(ctx, &area, &paper, Value(c.paper)), c.found);
        if (!c.found) {
            EXPECT_EQ(area.left, -1); // nothing written
            continue;
        }
        EXPECT_EQ(area.left, c.area.left);
        EXPECT_EQ(area.top, c.area.top);
        EXPECT_EQ(area.right, c.area.right);
        EXPECT_EQ(area.bottom, c.area.bottom);
        EXPECT_EQ(paper.width, c.paper_.width);
        EXPECT_EQ(paper.height, c.paper_.height);
    }
}

TEST_F(PaperLists, InputAndOutputPaperSizes) {
    struct Case {
        const char* what;
        const char* orientation;
        const char* output; // null: the same as the input paper
        DescPaperDims size;
    };
    const Case cases[] = {
        {"the output paper is the input paper", "DMORIENT_PORTRAIT", nullptr, {2100, 2970}},
        {"turned for landscape", "DMORIENT_LANDSCAPE", nullptr, {2970, 2100}},
        {"an output paper of its own", "DMORIENT_PORTRAIT", "DMPAPER_A5", {1480, 2100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Choose("KMD_dmPaperSize", "DMPAPER_A4");
        Choose("KMD_dmOrientation", c.orientation);
        Choose("KMD_rdmOutPaperSize", c.output ? c.output : "DMPAPER_SAME_AS_INPUT");
        // The input paper's stored value is kept for a comparison after the call, because asking
        // for the output size must leave the setting as it was, also when the output paper is A5.
        const uint64_t input = ItemGetValue(ctx, Key("KMD_dmPaperSize"), nullptr);
        DescPaperDims size{};
        ASSERT_EQ(DescGetOutputPaperSize(ctx, &size), 1);
        EXPECT_EQ(size.width, c.size.width);
        EXPECT_EQ(size.height, c.size.height);
        EXPECT_EQ(ItemGetValue(ctx, Key("KMD_dmPaperSize"), nullptr), input); // set back
    }
    Choose("KMD_dmPaperSize", "DMPAPER_A5");
    Choose("KMD_dmOrientation", "DMORIENT_PORTRAIT");
    DescPaperDims size{};
    ASSERT_EQ(DescGetCurrentPaperSize(ctx, &size), 1);
    EXPECT_EQ(size.width, 1480);
    EXPECT_EQ(size.height, 2100);
}

// The custom sizes each library's build reports: the interface library keeps a short-edge-over
// input size as entered in landscape, the graphics library turns an output size whose row was
// entered for landscape feed; the core's own build does neither.
TEST_F(PaperLists, CustomSizesOfEachLibrary) {
    // Only the bit that marks dmPaperSize as set is cleared; the other dmFields bits stay.
    ctx->devmode->devmode.pub.dmFields &= ~DM_PAPERSIZE;
    ItemSetValue(ctx, Key::rdmFuncSelectFreeShortOver, 1);
    ItemSetValue(ctx, Key::dmOrientation, 2);
    // Free sizes are stored in 1/1200 inch and reported in tenths of a millimetre: 4800 * 254 /
    // 1200 = 1016 and 7200 * 254 / 1200 = 1524. Landscape then turns this input to 1524 by 1016,
    // except in the interface build.
    ItemSetValue(ctx, Key::rdmPaperFreeSizeWidth, 4800); // 1016 x 1524 tenths of a millimetre
    ItemSetValue(ctx, Key::rdmPaperFreeSizeLength, 7200);
    ItemSetValue(ctx, Key::rdmPrintFreeSizeWidth, 2400); // 508 x 1016, entered for landscape
    ItemSetValue(ctx, Key::rdmPrintFreeSizeLength, 4800);
    ItemSetValue(ctx, Key::rdmPrintFreeSizeOrient, 2);
    // Each build sets one flag, so it differs from the core in one result: the interface build in
    // the input size, the graphics build in the output size.
    LibraryBuilds interface, graphics;
    interface.shortOverSizeUnturned = true;
    graphics.customOutputTurnsWithRow = true;
    struct Case {
        const char* library;
        const LibraryBuilds* builds;
        DescPaperDims input, output;
    };
    for (const Case& c : {Case{"core", nullptr, {1524, 1016}, {508, 1016}},
                          Case{"interface", &interface, {1016, 1524}, {508, 1016}},
                          Case{"graphics", &graphics, {1524, 1016}, {1016, 508}}}) {
        SCOPED_TRACE(c.library);
        CtxSetLibraryBuilds(c.builds);
        DescPaperDims input{}, output{};
        EXPECT_EQ(DescGetCustomPaperSize(ctx, &input, 256), 1);
        EXPECT_EQ(DescGetCustomOutputSize(ctx, &output, 448), 1);
        EXPECT_EQ(input.width, c.input.width);
        EXPECT_EQ(input.height, c.input.height);
        EXPECT_EQ(output.width, c.output.width);
        EXPECT_EQ(output.height, c.output.height);
    }
    // The builds are set without a context and were given as pointers to locals of this test, so
    // the core's own build is restored before those end. The loop uses EXPECT, which does not
    // return, so this line is reached after a mismatch as well.
    CtxSetLibraryBuilds(nullptr);
}

class FontLists : public EvalWorld {};

// Copies up to the first zero character, so the name in a record must be terminated. The copy lets
// EXPECT_EQ compare text instead of pointers.
std::u16string Name(const WCHAR* name) {
    return std::u16string(name);
}

TEST_F(FontLists, CopiedInTheirStoredRecords) {
    Use("*DeviceFonts: IDList {\n  {\"Courier\" 1}\n  {\"Sans\" 5}\n  {\"Symbol\" 8}\n}\n"
        "*FontCartridge: IDList {\n  {\"Barcode 39\" 101}\n  {\"OCR-A\" 102}\n"
        "  {\"OCR-B\" 103}\n  {\"Gothic\" 104}\n"
        "  {\"A cartridge font with a name of forty ch\" 105}\n}\n"
        "*OpenUI *KMD_rdmTTFont: FontTbl\n"
        "*KMD_rdmTTFont RDMTTFONT_SUBSTITUTE: \"S\"\n"
        "*KMD_rdmTTFont RDMTTFONT_DOWNLOAD_OUTLINE: \"O\"\n"
        "*TTFS RDMTTFONT_DOWNLOAD_OUTLINE: IDList { {\"Arial\" \"Sans\"} {\"Times\" \"Serif\"} }\n"
        "*CloseUI: *KMD_rdmTTFont\n");
    int count = -1;
    DeviceFontRecord* fonts = DescCopyFontCartridges(ctx, &count);
    ASSERT_NE(fonts, nullptr);
    // The records are indexed up to 4 below, so a wrong count has to stop the test here.
    ASSERT_EQ(count, 5);
    EXPECT_EQ(fonts[1].fontId, 102u);
    EXPECT_EQ(Name(fonts[1].name), u"OCR-A");
    // The name field has room for 31 characters and a closing zero, so the 40-character name from
    // the text is cut after "of".
    EXPECT_EQ(Name(fonts[4].name), u"A cartridge font with a name of");
    EXPECT_EQ(fonts[4].name[31], 0);
    // The copy belongs to the caller, who releases it with GlobalFree; the pointer is then reused
    // for the next list.
    GlobalFree(fonts);

    fonts = DescCopyDeviceFonts(ctx, &count);
    ASSERT_NE(fonts, nullptr);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(fonts[2].fontId, 8u);
    EXPECT_EQ(Name(fonts[2].name), u"Symbol");
    GlobalFree(fonts);

    // The first option that has pairs gives the table.
    FontSubstitutionRecord* table = DescCopyFontSubstitutions(ctx, &count);
    // RDMTTFONT_SUBSTITUTE comes first but has no pairs, so the table is taken from
    // RDMTTFONT_DOWNLOAD_OUTLINE with its two.
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(Name(table[1].trueTypeName), u"Times");
    EXPECT_EQ(Name(table[1].deviceFontName), u"Serif");
    GlobalFree(table);
}

TEST_F(FontLists, EmptyOrMissing) {
    int count = -1;
    ctx->descImage = nullptr;
    EXPECT_EQ(DescCopyDeviceFonts(ctx, &count), nullptr);
    EXPECT_EQ(DescCopyFontSubstitutions(ctx, &count), nullptr);
    EXPECT_EQ(count, -1); // without an image the count is not written
    Use("*OpenUI *KMD_rdmTTFont: FontTbl\n*KMD_rdmTTFont RDMTTFONT_SUBSTITUTE: \"S\"\n"
        "*CloseUI: *KMD_rdmTTFont\n");
    // Here an image exists but has no cartridge list: the result is null as before, yet the count
    // is written as 0.
    EXPECT_EQ(DescCopyFontCartridges(ctx, &count), nullptr);
    EXPECT_EQ(count, 0);
    // Set back to -1 because the call above wrote 0. When no option has pairs, the substitution
    // copy leaves the count alone, unlike the cartridge copy, so a caller must test the pointer
    // before using the count.
    count = -1;
    EXPECT_EQ(DescCopyFontSubstitutions(ctx, &count), nullptr);
    EXPECT_EQ(count, -1);
}

} // namespace
