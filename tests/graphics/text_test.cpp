// Text runs through DrvTextOut on a bare device record: the printer's own font, glyph
// outlines and downloaded glyph bitmaps with the page's glyph cache, against records written
// out by hand; the rules that choose a run's form; the cache; the device-font queries.
#include "tests/graphics/text_fixture.h"

#include "qorv/environment.h"

#include <cstring>

namespace {

// Record 80 of "Qorv Sans" at an em of 20 with the given flags and escapement.
Bytes SansSelect(int flags, int escapement = 0, int emWidth = 20) {
    // The last value of the 16-bit row, at offset 14, is the length of the whole record, which
    // RecordLength reads to step over it: 4 + 12 + 4 + 4 bytes, 18 of name and 2 zero bytes make
    // 44. Another name needs another length.
    return Cat({{80, 0, 0, 0},
                Le16({flags, 400, escapement, emWidth, 20, 44}),
                Le32({0}),
                Le16({0, 0}),
                Wide("Qorv Sans"),
                Zeros(2)});
}

// Records 84 of A (run-length coded) and B (raw: its coding would not fit).
const Bytes kDownloadA =
    Cat({{84, 0, 8, 0}, Le32({32, 2, 8, 3, 0}), {0x41, 0, 2, 0}, {0x08, 0xFF, 0, 0}});
// Both downloads are 32 bytes long: 4 + 20 + 4 and four bytes of data. B fills its four with 2
// rows of 2 bytes, while A's two coded bytes are padded with zeros. The byte after the code tells
// them apart, 2 for coded and 0 for raw.
const Bytes kDownloadB =
    Cat({{84, 0, 8, 0}, Le32({32, 4, 16, 2, 0}), {0x42, 0, 0, 0}, {1, 2, 3, 4}});

// The run's box follows from the string's origin (100, 200): the top is 200 - 16 = 184, the bottom
// 184 + 20 = 204, and two advances of 10 take the right edge to 120.
TEST_F(TextRecords, DeviceFontRunSelectsTheFontAndPlacesCodesWithTheirAdvances) {
    FONTOBJ* font = Font(SansSpec());
    ASSERT_TRUE(Text(String(font, u"AB"), font));
    Bytes attributes = Cat({{64, 0, 0, 1, 0, 0, 0, 0},    // solid brush
                            {48, 8, 0x41, 0, 0, 0, 0, 0}, // black text colour
                            {50, 1, 0, 0},
                            {49, 0xCC, 0, 0}});
    // One run of both glyphs, at the first glyph's position raised by the ascent.
    Bytes run = Cat({{82, 0, 0x80, 0},
                     Le32({44, 100, 184, 120, 204, 100, 184}),
                     Le16({2, 0, 10, 0, 0x41, 0x42})});
    // Take returns the whole stream, so the attribute records and their place before the font
    // selection are checked here too. The later tests mostly use TextOnly, which drops them.
    EXPECT_EQ(Take(), Cat({attributes, SansSelect(0x0008), run}));

    // The same font again: no second font selection.
    ASSERT_TRUE(Text(String(font, u"BA", {0, 50}), font));
    // The origin is now (0, 50), so the box runs from 50 - 16 = 34 to 54. TextOnly would still
    // show a record 80, so its absence here means the selection was not repeated.
    EXPECT_EQ(
        TextOnly(),
        Cat({{82, 0, 0x80, 0}, Le32({44, 0, 34, 20, 54, 0, 34}), Le16({2, 0, 10, 0, 0x42, 0x41})}));
}

// With a fixed increment the flag 0x80 is gone and one advance stands for the run, in place of a
// list beside the codes. A zero word after the codes keeps the record at 44 bytes.
TEST_F(TextRecords, FixedIncrementsGiveOneAdvanceAndRotationGoesGlyphByGlyph) {
    FONTOBJ* font = Font(SansSpec());
    ASSERT_TRUE(Text(String(font, u"AB", {100, 200}, 0, 12), font));
    Bytes fixed = Cat({{82, 0, 0, 0},
                       Le32({44, 100, 184, 124, 204, 100, 184}),
                       Le16({2, 0, 12}),
                       Le16({0x41, 0x42, 0})});
    EXPECT_EQ(TextOnly(), Cat({SansSelect(0x0008), fixed}));

    // Reversed, the run goes left from x 100: two steps of -12 put the left edge at 76. The box
    // stays ordered left to right, and only the advance carries the sign.
    ASSERT_TRUE(Text(String(font, u"AB", {100, 200}, SO_REVERSED, 12), font));
    EXPECT_EQ(TextOnly(), Cat({{82, 0, 0, 0},
                               Le32({44, 76, 184, 100, 204, 76, 184}),
                               Le16({2, 0, -12}),
                               Le16({0x41, 0x42, 0})}));

    // Baseline upwards (escapement 90): each glyph at its position moved by the ascent
    // across the baseline, in an em box. The em width of the turned transform rounds to 19.
    FONTOBJ* up = Font(TurnedSpec());
    // The origin is (100, 200), so x starts at 100 - 16 = 84 and ends at 84 + 19 = 103. The
    // advance of 10 now goes up the page, which takes y from 200 for A to 190 for B.
    ASSERT_TRUE(Text(String(up, u"AB"), up));
    EXPECT_EQ(TextOnly(), Cat({SansSelect(0x0008, 90, 19),
                               {81, 0, 0, 0},
                               Le32({36, 84, 200, 103, 220, 84, 200}),
                               Le16({0x41, 0}),
                               {81, 0, 0, 0},
                               Le32({36, 84, 190, 103, 210, 84, 190}),
                               Le16({0x42, 0})}));
}

// The embedding bit alone turns the same font from device codes to outlines. The font is still
// selected first, with other flags, and the outline follows the code within record 81, making it 4
// + 28 + 4 + 40 = 76 bytes.
TEST_F(TextRecords, AnEmbeddedFontGoesAsOutlinesMovedToTheirBoxes) {
    qorv::EngineFontSpec spec = SansSpec();
    spec.fsType = FM_READONLY_EMBED;
    FONTOBJ* font = Font(spec);
    ASSERT_TRUE(Text(String(font, u"A"), font));
    // The 9 counts the values after it: three groups of a kind and a point. The outline is in
    // sixteenths of a pixel and is moved down by 160 so that its box starts at zero: (0, -160),
    // (160, 0), (0, 0) become (0, 0), (160, 160), (0, 160).
    Bytes outline = Le32({9, 2, 0, 0, 0, 160, 160, 0, 0, 160});
    // The box is that of the outline, not of the em: 160 sixteenths are 10 pixels, so it spans x
    // 100 to 110 and y 190 to 200, ending on the baseline.
    EXPECT_EQ(TextOnly(), Cat({SansSelect(0x2200),
                               {81, 0, 1, 0},
                               Le32({76, 100, 190, 110, 200, 100, 190}),
                               Le16({0x41, 0}),
                               outline}));
    // A glyph the font cannot outline fails the run.
    EXPECT_FALSE(Text(String(font, u"Z"), font));
}

// The order matters to the reader of the stream: font selection, then the bitmaps not yet sent,
// then one record that places the run by code. Glyph positions are the pen position plus the
// glyph's own origin, so B, at pen 110 with origin (1, -2), lands on (111, 198).
TEST_F(TextRecords, BitmapsAreDownloadedOnceAPageAndThenOnlyPlaced) {
    pdev->textAsBitmap = 1;
    FONTOBJ* font = Font(SansSpec());
    // Record 86 has eight more bytes before the name than record 80, hence 52 instead of 44 for
    // the same name.
    Bytes select = Cat({{86, 0, 0, 0},
                        Le16({0x2000, 400, 0, 20, 20, 52}),
                        Le32({0}),
                        Le16({0, 0}),
                        Zeros(8),
                        Wide("Qorv Sans"),
                        Zeros(2)});
    // A at (100, 197), B at (111, 198), A at (120, 197).
    Bytes place = Cat({{85, 0, 8, 0},
                       Le32({56, 100, 184, 130, 204, 100, 197}),
                       Le16({3, 0, 0, 0, 0x41, 11, 1, 0x42, 9, -1, 0x41}),
                       Zeros(2)});
    // Three glyphs need two downloads, because the second A finds the entry made by the first one
    // in the same run.
    ASSERT_TRUE(Text(String(font, u"ABA"), font));
    EXPECT_EQ(TextOnly(), Cat({select, kDownloadA, kDownloadB, place}));

    // This is a new string object on the same font. The cache goes by font, generation and code,
    // not by string, so neither the selection nor the bitmaps are repeated.
    ASSERT_TRUE(Text(String(font, u"ABA"), font));
    EXPECT_EQ(TextOnly(), place);

    // A new page: a new generation, a new font selection, every glyph sent again.
    uint16_t generation = static_cast<uint16_t>(pdev->glyphGeneration);
    // The test does both halves of a page change by hand. The flush empties the glyph cache and
    // moves the generation on; the remembered font selection is separate state and is cleared on
    // its own, so that record 86 is expected again.
    GrGlyphCacheFlush(pdev);
    pdev->fontCache.valid = 0;
    EXPECT_EQ(static_cast<uint16_t>(pdev->glyphGeneration), generation + 1);
    ASSERT_TRUE(Text(String(font, u"ABA"), font));
    EXPECT_EQ(TextOnly(), Cat({select, kDownloadA, kDownloadB, place}));
}

// Two reasons keep a bitmap run from being placed as a whole: the name EUDC, whose glyphs are sent
// inline in records 87, and a turned baseline, which uses records 83 and still profits from the
// cache. A missing glyph is skipped here, whereas in the outline form it fails the run.
TEST_F(TextRecords, BitmapRunsThatCannotBeCachedOrAreTurnedGoGlyphByGlyph) {
    pdev->textAsBitmap = 1;
    qorv::EngineFontSpec eudc = SansSpec();
    eudc.family = eudc.face = u"EUDC";
    FONTOBJ* font = Font(eudc);
    // Z is not delivered and left out; A goes with its bitmap every time, never cached.
    Bytes defineA = Cat({{87, 0, 8, 0},
                         Le32({68, 100, 197, 108, 200, 100, 184, 64, 100, 197, 8, 3, 2, 0}),
                         {0x41, 0, 2, 0},
                         {0x08, 0xFF, 0, 0}});
    Bytes select = Cat({{86, 0, 0, 0},
                        Le16({0x2000, 400, 0, 20, 20, 44}),
                        Le32({0}),
                        Le16({0, 0}),
                        Zeros(8),
                        Wide("EUDC"),
                        Zeros(4)});
    ASSERT_TRUE(Text(String(font, u"AZ"), font));
    EXPECT_EQ(TextOnly(), Cat({select, defineA}));
    // The font selection is remembered although the glyph is not: the second run repeats the
    // bitmap but not record 86.
    ASSERT_TRUE(Text(String(font, u"A"), font));
    EXPECT_EQ(TextOnly(), defineA);

    // The turned font moves the pen up by 10 for the second A, so its bitmap goes from y 197 to
    // 187 and its em corner from (84, 200) to (84, 190). The bitmap itself stays 8 x 3, as the
    // spec gives it.
    FONTOBJ* up = Font(TurnedSpec());
    ASSERT_TRUE(Text(String(up, u"AA"), up));
    Bytes all = TextOnly();
    // 52 bytes of selection, 68 for the A with its data and 64 for the A without. In the longer
    // record the data starts at offset 64, after 4 + 56 + 4 bytes; in the shorter one both the
    // offset and the data size are 0.
    ASSERT_EQ(all.size(), 52u + 68 + 64);
    // The first A with its bitmap, the second only placed (flag 0x40, no data).
    EXPECT_EQ(Bytes(all.begin() + 52, all.end()),
              Cat({{83, 0, 8, 0},
                   Le32({68, 100, 197, 108, 200, 84, 200, 64, 100, 197, 8, 3, 2, 0}),
                   {0x41, 0, 2, 0},
                   {0x08, 0xFF, 0, 0},
                   {83, 0, 0x48, 0},
                   Le32({64, 100, 187, 108, 190, 84, 190, 0, 100, 187, 8, 3, 0, 0}),
                   {0x41, 0, 0, 0}}));
}

// Colliding keys must live side by side: an entry that pushed out its neighbour would make the
// driver download a glyph twice on one page.
TEST_F(TextRecords, GlyphCacheKeepsEveryEntryOfABucketUntilTheFlush) {
    // Three keys of one bucket: (font + generation + code) & 0x3FF alike.
    struct Key {
        uint32_t font;
        uint16_t code;
    } keys[] = {{1, 0x41}, {0x401, 0x41}, {2, 0x40}};
    // The generation is part of the key and of the hash. The bucket 0x42 expected below holds
    // because a fresh device starts at a generation that adds nothing modulo 0x400: 1 + 0x41,
    // 0x401 + 0x41 = 0x442 and 2 + 0x40 all end in 0x42.
    uint16_t g = static_cast<uint16_t>(pdev->glyphGeneration);
    for (const Key& k : keys) {
        uint32_t index = GrGlyphHash(pdev, k.font, g, k.code);
        EXPECT_EQ(index, 0x42u);
        ASSERT_NE(GrGlyphCacheAdd(pdev, index, k.font, g, k.code, kCodeKindUnicode), nullptr);
    }
    for (const Key& k : keys)
        EXPECT_EQ(GrGlyphCacheFind(pdev, 0x42, k.font, g, k.code, kCodeKindUnicode), 1);
    // The code kind belongs to the key as well: 0x41 as a glyph index is another glyph than 0x41
    // as a character, though the bucket is the same.
    EXPECT_EQ(GrGlyphCacheFind(pdev, 0x42, 1, g, 0x41, kCodeKindGlyphIndex), 0);
    // Buckets run from 0 to 1023. An index of 1024 is turned away by both calls, as a miss by the
    // search and as a null by the insertion.
    EXPECT_EQ(GrGlyphCacheFind(pdev, 1024, 1, g, 0x41, kCodeKindUnicode), 0);
    EXPECT_EQ(GrGlyphCacheAdd(pdev, 1024, 1, g, 0x41, kCodeKindUnicode), nullptr);

    // The largest 16-bit generation wraps to 0 on the flush. An old key may carry that same value,
    // so the emptied buckets, not the new number, are what keeps old entries from matching.
    pdev->glyphGeneration = static_cast<int16_t>(0xFFFF);
    EXPECT_EQ(GrGlyphCacheFlush(pdev), 1);
    EXPECT_EQ(pdev->glyphGeneration, 0);
    EXPECT_EQ(pdev->glyphCache[0x42], nullptr);
    EXPECT_EQ(GrGlyphCacheFind(pdev, 0x42, 1, g, 0x41, kCodeKindUnicode), 0);
}

// The form of a run: the descriptor's mode from the font's names, its metrics, the string and
// the device record's switches.
struct FormCase {
    // Shown by SCOPED_TRACE when a case fails.
    const char* name;
    // Kept apart from the face because several rules look at the family: the rows for digits,
    // underscores and .TMP have the plain face "Sans" and differ in the family alone.
    std::u16string family;
    std::u16string face;
    USHORT fsType;
    // The rows use 5 and 10, one on each side of version 6, where some rules change.
    DWORD osMajor;
    // Decides for private characters, whether the font's name or a character of the string marks
    // them. Such rows give mode 4 with 1 and mode 2 with 0.
    uint32_t eudcAsGlyphs;
    std::u16string text;
    FLONG flags;
    // The expected form: 2 prints with the printer's own font, 4 sends the glyphs' shapes.
    uint8_t mode;
};

TEST_F(TextRecords, FontNamesMetricsAndStringsChooseTheForm) {
    // Most rules have a row for each side of their switch. The version works both ways: editable
    // embedding asks for glyphs before version 6 and not after, digits-only names after it and not
    // before. The name EUDC outranks the embedding bit, so that row stays at 2 despite 0x4.
    const FormCase cases[] = {
        {"a plain font", u"Sans", u"Sans", 0, 10, 0, u"A", 0, 2},
        {"embedded", u"Sans", u"Sans", 0x4, 10, 0, u"A", 0, 4},
        {"editable embedding on version 6", u"Sans", u"Sans", 0x8, 10, 0, u"A", 0, 2},
        {"editable embedding before version 6", u"Sans", u"Sans", 0x8, 5, 0, u"A", 0, 4},
        {"EUDC embedded, as device font", u"EUDC", u"EUDC", 0x4, 10, 0, u"A", 0, 2},
        {"EUDC as glyphs", u"EUDC", u"Sans", 0, 10, 1, u"A", 0, 4},
        {"digits only", u"12345", u"Sans", 0, 10, 0, u"A", 0, 4},
        {"digits only before version 6", u"12345", u"Sans", 0, 5, 0, u"A", 0, 2},
        {"three underscores", u"ab___c", u"Sans", 0, 10, 0, u"A", 0, 4},
        {"a temporary font before version 6", u"x.TMP", u"Sans", 0, 5, 0, u"A", 0, 4},
        {"外字 as glyphs", u"My外字", u"Sans", 0, 10, 1, u"A", 0, 4},
        {"外字 as device font", u"My外字", u"Sans", 0, 10, 0, u"A", 0, 2},
        {"private use as glyphs", u"Sans", u"Sans", 0, 10, 1, u"A\uE001", 0, 4},
        {"private use as device font", u"Sans", u"Sans", 0, 10, 0, u"A\uE001", 0, 2},
        {"glyph indices", u"Sans", u"Sans", 0, 10, 0, u"\x0024", SO_GLYPHINDEX_TEXTOUT, 4},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        qorv::EngineFontSpec spec = SansSpec();
        spec.family = c.family;
        spec.face = c.face;
        spec.fsType = c.fsType;
        pdev->osVersion.dwMajorVersion = c.osMajor;
        pdev->eudcAsGlyphs = c.eudcAsGlyphs;
        FONTOBJ* font = Font(spec);
        STROBJ* str = String(font, c.text, {0, 0}, c.flags);
        XFORML x{};
        XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font), &x);
        FontDescriptor d;
        ASSERT_EQ(GrBuildDeviceFontDescriptor(pdev, str, font, nullptr, FONTOBJ_pifi(font), x,
                                              {20, 20}, 10, 0, &d),
                  1);
        EXPECT_EQ(d.mode, c.mode);
        EXPECT_EQ(d.codeKind, (c.flags & SO_GLYPHINDEX_TEXTOUT) ? 3 : 2);
        // Building a descriptor can write a font selection into the stream, as the next test reads
        // back, so the stream is emptied between cases.
        Take();
    }
}

// The mark is an underscore and the font's id in hexadecimal, added to both names, so the same
// typeface with other private characters gets a name of its own.
TEST_F(TextRecords, PrivateCharactersSelectTheirFontEveryTimeUnderAMarkedName) {
    pdev->eudcAsGlyphs = 1;
    FONTOBJ* font = Font(SansSpec());
    STROBJ* str = String(font, u"\uE000");
    XFORML x{};
    XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font), &x);
    // Room for the underscore, up to eight hexadecimal digits of a 32-bit id and the terminator,
    // ten bytes in all.
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%x", font->iUniq);
    // The second round is the real check: a remembered selection would leave the stream empty. The
    // cache stays invalid after each build, so record 80 is written again.
    for (int round = 0; round < 2; ++round) {
        FontDescriptor d;
        ASSERT_EQ(GrBuildDeviceFontDescriptor(pdev, str, font, nullptr, FONTOBJ_pifi(font), x,
                                              {20, 20}, 10, 0, &d),
                  1);
        EXPECT_EQ(std::string(d.familyName), std::string("Qorv Sans") + suffix);
        EXPECT_EQ(std::string(d.faceName), std::string("Qorv Sans") + suffix);
        EXPECT_EQ(pdev->fontCache.valid, 0);
        Bytes records = TextOnly();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0], 80);
    }
    // A name of 128 double-byte characters with a four-digit font id: the name is cut before
    // a whole character so that the marked name stays within its field.
    ASSERT_TRUE(qorv::env::SetCodePage(932));
    qorv::EngineFontSpec longName = SansSpec();
    // In code page 932 this character takes the two bytes 82 A0, so a cut at an arbitrary byte
    // could leave half a character before the mark.
    longName.family = longName.face = std::u16string(200, u'\u3042');
    FONTOBJ* big = nullptr;
    // Fonts are made and deleted until the id has four hexadecimal digits, which makes the mark
    // five bytes long. The loop relies on new fonts getting higher ids, and on EngineDeleteFont
    // taking the null of the first pass.
    while (!big || big->iUniq < 0x1000) {
        qorv::EngineDeleteFont(big);
        big = qorv::EngineCreateFont(longName, nullptr);
        ASSERT_NE(big, nullptr);
    }
    // Only the last font is handed to the fixture for deletion; the loop has already deleted the
    // ones before it.
    fonts.push_back(big);
    FontDescriptor d;
    ASSERT_EQ(GrBuildDeviceFontDescriptor(pdev, String(big, u"\uE000"), big, nullptr,
                                          FONTOBJ_pifi(big), x, {20, 20}, 10, 0, &d),
              1);
    std::snprintf(suffix, sizeof suffix, "_%x", big->iUniq);
    std::string pairs;
    // 127 characters are 254 bytes; with a mark such as _1000 that makes 259, or 260 with the
    // terminator. One more character would need 262.
    for (int i = 0; i < 127; ++i)
        pairs += "\x82\xa0";
    EXPECT_EQ(std::string(d.faceName), pairs + suffix);
    EXPECT_EQ(std::string(d.familyName), pairs + suffix);
    qorv::env::SetCodePage(1252);
}

TEST_F(TextRecords, JapaneseResidentFacesAreDeviceFontsInTheBitmapForm) {
    ASSERT_TRUE(qorv::env::SetCodePage(932));
    pdev->textAsBitmap = 1;
    // The first two faces keep the device-font form although bitmaps are switched on. The third
    // contains the first one's characters but is a longer name, and goes as bitmaps.
    struct Case {
        std::u16string face;
        BYTE record;
    } cases[] = {{u"@明朝", 80}, {u"ｺﾞｼｯｸ", 80}, {u"明朝体", 86}};
    for (const Case& c : cases) {
        qorv::EngineFontSpec spec = SansSpec();
        spec.family = u"Family";
        spec.face = c.face;
        FONTOBJ* font = Font(spec);
        ASSERT_TRUE(Text(String(font, u"A"), font));
        // The selection comes first and holds its length at offset 14, so records[records[14]] is
        // the type of the record after it. Reading one byte of the length suffices while the names
        // are short enough to keep it under 256.
        Bytes records = TextOnly();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0], c.record);
        // A device-font run places codes (82); a bitmap run downloads and places (84, 85).
        EXPECT_EQ(records[records[14]], c.record == 80 ? 82 : 84);
    }
    qorv::env::SetCodePage(1252);
}

// The opaque rectangle must come before the text and the extra rectangles after it, or the
// background would cover the glyphs. The test looks at both ends of the stream and leaves the run
// between them alone.
TEST_F(TextRecords, OpaqueAndExtraRectanglesAreFilledAroundTheRun) {
    FONTOBJ* font = Font(SansSpec());
    BRUSHOBJ* white = qorv::EngineCreateSolidBrush(0xFFFFFF);
    // A fill record carries its rectangle twice, as bounds and as the shape, which with the 4-byte
    // head and the length makes 40 bytes.
    RECTL opaqueRect{90, 180, 130, 210};
    // The underline, then an empty rectangle that ends the list.
    RECTL extra[3] = {{100, 202, 120, 203}, {5, 5, 5, 9}, {1, 2, 3, 4}};
    ASSERT_TRUE(Text(String(font, u"A"), font, extra, &opaqueRect, white));
    Bytes records = TextOnly();
    Bytes opaqueFill = Cat({{16, 0, 1, 0}, Le32({40, 90, 180, 130, 210, 90, 180, 130, 210})});
    Bytes underline = Cat({{16, 0, 1, 0}, Le32({40, 100, 202, 120, 203, 100, 202, 120, 203})});
    ASSERT_GE(records.size(), 80u);
    EXPECT_EQ(Bytes(records.begin(), records.begin() + 40), opaqueFill);
    // The last 40 bytes being the underline also shows that the list stopped at the empty
    // rectangle: {1, 2, 3, 4} behind it would otherwise have been the last fill.
    EXPECT_EQ(Bytes(records.end() - 40, records.end()), underline);
    qorv::EngineDeleteBrush(white);
}

TEST_F(TextRecords, EntryChecksComeBeforeAnyRecord) {
    FONTOBJ* font = Font(SansSpec());
    STROBJ* str = String(font, u"A");
    SetLastError(0);
    EXPECT_FALSE(DrvTextOut(&surface, nullptr, font, nullptr, nullptr, nullptr, black, nullptr,
                            nullptr, 0x0D0D));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A zeroed surface has no device record behind it, so the call has to fail before it touches
    // any state.
    SURFOBJ stranger{};
    EXPECT_FALSE(DrvTextOut(&stranger, str, font, nullptr, nullptr, nullptr, black, nullptr,
                            nullptr, 0x0D0D));
    // Suppressed drawing reports success and writes nothing, while an aborted job reports failure.
    // The first switch is reset before the second is tried, so that each result has one cause.
    pdev->drawingSuppressed = 1;
    EXPECT_TRUE(Text(str, font));
    pdev->drawingSuppressed = 0;
    pdev->state |= kPdevAborted;
    EXPECT_FALSE(Text(str, font));
    EXPECT_EQ(pdev->stream.bufferedBytes, 0u);
    EXPECT_EQ(DrvGetGlyphMode(reinterpret_cast<DHPDEV>(pdev), font), ULONG{FO_GLYPHBITS});
}

TEST_F(TextRecords, WideAdvancesAndFarPlacementsAreNeverCut) {
    // Glyphs 40,000 pixels apart: no 16-bit advance holds that, so each goes alone.
    FONTOBJ* font = Font(SansSpec());
    qorv::EngineStringSpec s;
    s.codes = u"AB";
    // Explicit positions take the place of the advances. The step of 40,000 is above 32,767, the
    // most a signed 16-bit advance can hold.
    s.positions = {{0, 100}, {40000, 100}};
    STROBJ* far = qorv::EngineCreateString(font, s);
    strings.push_back(far);
    ASSERT_TRUE(Text(far, font));
    Bytes records = TextOnly();
    ASSERT_EQ(records.size(), 44u + 36 + 36);
    EXPECT_EQ(records[44], 81);
    EXPECT_EQ(records[80], 81);

    // As bitmaps the placements split into two records, the second starting at B.
    pdev->textAsBitmap = 1;
    // Forgetting the selection made for the device-font run makes the stream start with a full
    // record 86, which the offsets below count on.
    pdev->fontCache.valid = 0;
    ASSERT_TRUE(Text(far, font));
    records = TextOnly();
    // The selection of 52 bytes and the downloads of A and B, 32 each, come before the two
    // placement records of 44.
    size_t at = 52 + 32 + 32;
    ASSERT_EQ(records.size(), at + 44 + 44);
    // Offset 24 skips the head, the length and the box. What follows is the start point, a count
    // of 1, a zero step and the code. A starts at (0, 100 - 3), and B at (40000 + 1, 100 - 2),
    // held in 32 bits.
    EXPECT_EQ(Bytes(records.begin() + at + 24, records.begin() + at + 44),
              Cat({Le32({0, 97, 1}), Le16({0, 0, 0x41, 0})}));
    EXPECT_EQ(Bytes(records.begin() + at + 44 + 24, records.end()),
              Cat({Le32({40001, 98, 1}), Le16({0, 0, 0x42, 0})}));
}

// Lengths are rounded up: 1.41 gives 2 and 3.61 gives 4. The squares of 46341 add up to more than
// 32 bits can hold, yet the result is right, 65536.07 rounded up to 65537. The length of INT32_MIN
// does not fit and is held at INT32_MAX.
TEST_F(TextRecords, VectorLengthsAndAnsiNames) {
    EXPECT_EQ(GrVectorLength(3, 4), 5);
    EXPECT_EQ(GrVectorLength(1, 1), 2);
    EXPECT_EQ(GrVectorLength(0, -7), 7);
    EXPECT_EQ(GrVectorLength(-6, 0), 6);
    EXPECT_EQ(GrVectorLength(INT32_MIN, 0), INT32_MAX);
    EXPECT_EQ(GrVectorLength(5, -12), 13);
    EXPECT_EQ(GrVectorLength(2, 3), 4);
    EXPECT_EQ(GrVectorLength(46341, 46341), 65537);

    char out[16] = {};
    const WCHAR name[] = u"A\u0080\u00e9";
    EXPECT_EQ(GrUnicodeToAnsiName(out, name, 6), 3);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{'A', 0x80, 0xE9}));
}

TEST_F(TextRecords, DeviceFontQueriesOfferNothing) {
    auto handle = reinterpret_cast<DHPDEV>(pdev);
    // A value other than zero, so that the reset to 0 by the query can be seen.
    ULONG_PTR id = 7;
    SetLastError(0);
    EXPECT_EQ(DrvQueryFont(handle, 0, 1, &id), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(id, 0u);

    id = 7;
    auto* pairs = static_cast<FD_KERNINGPAIR*>(DrvQueryFontTree(handle, 0, 1, QFT_KERNPAIRS, &id));
    ASSERT_NE(pairs, nullptr);
    // A pair of zeros ends a kerning list, so this answer is an empty list and not a failure. The
    // OR is 0 only if all three fields are.
    EXPECT_EQ(pairs[0].wcFirst | pairs[0].wcSecond | pairs[0].fwdKern, 0);
    EXPECT_EQ(id, 0u);
    // An arbitrary error value that must survive: having no glyph set is a plain null without an
    // error, while the unsupported ligature query sets one.
    SetLastError(1234);
    EXPECT_EQ(DrvQueryFontTree(handle, 0, 1, QFT_GLYPHSET, &id), nullptr);
    EXPECT_EQ(GetLastError(), 1234u);
    EXPECT_EQ(DrvQueryFontTree(handle, 0, 1, QFT_LIGATURES, &id), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(DrvQueryFontTree(nullptr, 0, 1, QFT_KERNPAIRS, nullptr), nullptr);

    FONTOBJ* font = Font(SansSpec());
    EXPECT_EQ(DrvQueryFontData(handle, font, QFD_GLYPHANDBITMAP, 0, nullptr, nullptr, 0),
              static_cast<LONG>(FD_ERROR));
    // The easy-width query succeeds without looking at any glyph. An unknown mode, widths asked
    // for a glyph and a null device all fail.
    EXPECT_TRUE(DrvQueryAdvanceWidths(handle, font, QAW_GETEASYWIDTHS, nullptr, nullptr, 0));
    EXPECT_FALSE(DrvQueryAdvanceWidths(handle, font, 5, nullptr, nullptr, 0));
    HGLYPH glyph = 1;
    USHORT width = 0;
    EXPECT_FALSE(DrvQueryAdvanceWidths(handle, font, QAW_GETWIDTHS, &glyph, &width, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(DrvQueryAdvanceWidths(nullptr, font, QAW_GETWIDTHS, &glyph, &width, 0));

    // A table whose entries share a block frees that block once.
    auto* table = static_cast<DeviceFontEntry*>(GrPoolAlloc(pool, 2 * sizeof(DeviceFontEntry)));
    void* shared = GrPoolAlloc(pool, 16);
    // The two entries also have a null in different fields, so the walk meets empty pointers
    // beside the shared one.
    table[0] = {static_cast<IFIMETRICS*>(GrPoolAlloc(pool, 8)), shared, nullptr};
    table[1] = {nullptr, shared, GrPoolAlloc(pool, 8)};
    // The number of entries comes from the device record, not from the table, so it is set to
    // match before the call and put back to 0 once the table is gone.
    pdev->deviceFontCount = 2;
    GrFreeDeviceFonts(pdev, table);
    pdev->deviceFontCount = 0;
    GrFreeDeviceFonts(pdev, nullptr);
}

TEST_F(TextRecords, InBandingModeTheEngineDrawsTheTextIntoTheBand) {
    pdev->banding = 1;
    HBITMAP b = EngCreateBitmap({32, 32}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* band = EngLockSurface(reinterpret_cast<HSURF>(b));
    ASSERT_NE(band, nullptr);
    RECTL all{0, 0, 32, 32};
    EngEraseSurface(band, &all, 0xFFFFFFFF);
    // The driver finds its device record through the surface, so the band is tied to it by hand.
    // DrvTextOut is then called directly, as Text draws on the fixture's own surface.
    band->dhpdev = reinterpret_cast<DHPDEV>(pdev);
    FONTOBJ* font = Font(SansSpec());
    // A's middle row of eight set pixels lies one row above its baseline at y 20.
    ASSERT_TRUE(DrvTextOut(band, String(font, u"A", {10, 20}), font, nullptr, nullptr, nullptr,
                           black, nullptr, nullptr, 0x0D0D));
    // Reads one of a pixel's three bytes, which is enough where pixels are either white or black.
    auto dark = [&](LONG x, LONG y) {
        return static_cast<const uint8_t*>(band->pvScan0)[y * band->lDelta + 3 * x] == 0;
    };
    // A starts three rows above the baseline, at y 17, and its set row is the second, y 18, from x
    // 10 to 17. The loops go beyond the glyph on all sides, so its zero rows and the pixels around
    // it must have stayed white.
    for (LONG x = 8; x < 20; ++x)
        for (LONG y = 16; y < 21; ++y)
            EXPECT_EQ(dark(x, y), y == 18 && x >= 10 && x < 18) << x << ", " << y;
    // The text went into the bitmap, so no record may have reached the page stream.
    EXPECT_EQ(pdev->stream.bufferedBytes, 0u);
    EngDeleteSurface(reinterpret_cast<HSURF>(b));
}

} // namespace
