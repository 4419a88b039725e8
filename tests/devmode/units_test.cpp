// Length units, custom-size limits, character sets, user-text characters and region codes.
#include "common/settings/units.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the conversion, text and region functions that work from their arguments alone, with no
// context or printer. Most tests walk a table of inputs and expected results, with the edge cases
// beside the ordinary ones: zero resolution, unknown ids, null names, products past 32 bits. The
// length tests belong together, because the limits shown to a user must still hold once they are
// converted back to dots.
std::u16string Str(const WCHAR* s) {
    return s != nullptr ? std::u16string(s) : u"(null)";
}

TEST(Units, UserLengthToDots) {
    struct Row {
        int unit;
        DWORD length, dpi, dots;
    };
    // Fractions are cut off: 2970 x 600 / 254 = 7015.7 gives 7015. That odd result stands at 600
    // dpi, while 9921 at 1,200 dpi drops to 9920.
    const Row rows[] = {
        {kUnitMetric, 2100, 1200, 9920}, // 210.0 mm: 9921 directly, which is odd
        {kUnitMetric, 2970, 600, 7015},  // 297.0 mm at 600 dpi
        {kUnitMetric, 254, 1200, 1200},  // one inch in tenths of a millimetre
        {kUnitInch, 850, 1200, 10200},   // 8.5 in
        {kUnitInch, 100, 300, 300},
        {kUnitMetric, 0, 1200, 0},
        {kUnitMetric, 2100, 0, 0}, // no resolution
        {0, 2100, 1200, 0},        // unknown unit flags
        {3, 2100, 1200, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ItemUserToDots(r.unit, r.length, r.dpi), r.dots)
            << r.unit << " " << r.length << " " << r.dpi;
    }
}

TEST(Units, DotsToUserLength) {
    struct Row {
        int unit;
        DWORD dots, dpi, length;
    };
    // This direction rounds up where the other cuts off: 13 dots are 1.08 hundredths of an inch
    // and give 2.
    const Row rows[] = {
        {kUnitInch, 1200, 1200, 100},                              // one inch
        {kUnitMetric, 1200, 1200, 254},                            // 25.4 mm
        {kUnitMetric, 600, 600, 254},                              // the same inch at 600 dpi
        {kUnitMetric, 9921, 1200, 2100}, {kUnitInch, 13, 1200, 2}, // rounded up to cover the dots
        {kUnitInch, 0, 1200, 0},         {0, 1200, 1200, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ItemDotsToUser(r.unit, r.dots, r.dpi), r.length)
            << r.unit << " " << r.dots << " " << r.dpi;
    }
}

TEST(Units, InchAndMillimetre) {
    EXPECT_EQ(ItemInchToMm(850), 2159u);
    EXPECT_EQ(ItemMmToInch(2159), 850u);
    // 2 would convert back to 0.79 and be cut to 0, so 3 is the smallest length that survives the
    // round trip.
    EXPECT_EQ(ItemInchToMm(1), 3u); // 2.54 rounds up until it converts back to 1
    EXPECT_EQ(ItemMmToInch(3), 1u);
    EXPECT_EQ(ItemInchToMm(0), 0u);
}

TEST(Units, MulDivAndScaleRatio) {
    // The divisor is the middle argument: 10 x 7 / 3 = 23.3, cut to 23. A zero divisor gives 0
    // instead of a fault.
    EXPECT_EQ(ItemMulDiv(10, 3, 7), 23u);
    EXPECT_EQ(ItemMulDiv(9920, 1200, 600), 4960u);
    EXPECT_EQ(ItemMulDiv(5, 0, 7), 0u);
    EXPECT_EQ(ItemMulDiv(5, 7, 0), 0u);
    // c x (a mod b) passes 32 bits.
    EXPECT_EQ(ItemMulDiv(2999999999u, 3000000000u, 4000000000u), 3999999998u);
    // Here the divisor comes last: 200 x 100 / 300 = 66.7, cut to 66. Negative results are cut
    // towards zero as well, and a zero divisor gives -1, unlike the 0 of ItemMulDiv.
    EXPECT_EQ(ItemScaleRatio(200, 100, 300), 66);
    EXPECT_EQ(ItemScaleRatio(-5, 100, 3), -166);
    EXPECT_EQ(ItemScaleRatio(1, 1, 0), -1);
    EXPECT_EQ(ItemScaleRatio(30000000, 100, 300), 10000000); // a x b passes 32 bits
}

TEST(Units, LimitsShownInsideTheLimits) {
    struct Row {
        int unit;
        DWORD minDots, maxDots, min, max;
    };
    // A minimum is raised until it converts back to at least the dots asked for: 2100 gives 9,920,
    // below 9,921, so 2101 is shown. A minimum can therefore end up above its maximum. In the
    // second row 1,000 dots are 211.7, yet 212 also serves as the maximum because it converts back
    // to exactly 1,000.
    const Row rows[] = {
        {kUnitMetric, 9921, 9921, 2101, 2100}, // 2100 converts back to 9,920 dots
        {kUnitMetric, 1000, 1000, 212, 212},
        {kUnitMetric, 4250, 14412, 900, 3050}, // the model's width limits
        {kUnitInch, 4250, 14412, 355, 1201},
    };
    for (const Row& r : rows) {
        DWORD lo = 0, hi = 0;
        ItemLimitsToUser(r.unit, r.minDots, r.maxDots, &lo, &hi);
        EXPECT_EQ(lo, r.min) << r.minDots;
        EXPECT_EQ(hi, r.max) << r.maxDots;
        // This is the rule behind the table: any limit shown, typed in again, must land inside the
        // dot range.
        EXPECT_GE(ItemUserToDots(r.unit, lo, kSettingsDpi), r.minDots);
        EXPECT_LE(ItemUserToDots(r.unit, hi, kSettingsDpi), r.maxDots);
    }
    ItemLimitsToUser(kUnitMetric, 1000, 1000, nullptr, nullptr); // outputs may be null
}

TEST(TextChars, WhatAUserTextMayHold) {
    struct Row {
        WCHAR ch;
        int type;
        bool wideRange;
        BOOL valid;
    };
    // Backspace (8) passes for types 1 and 2. Type 1 refuses the quote even with the wide range;
    // type 2 takes it, but stops at 0x7E and ignores the wide range for 0x100. Type 3 refuses even
    // a plain letter.
    const Row rows[] = {
        {u'a', 1, false, 1}, {u':', 1, false, 0}, {u':', 1, true, 1},  {u'"', 1, false, 0},
        {u'"', 1, true, 0},  {0xE9, 1, false, 0}, {0xE9, 1, true, 1},  {8, 1, false, 1},
        {u':', 2, false, 1}, {u'"', 2, false, 1}, {0x7E, 2, false, 1}, {0x7F, 2, false, 0},
        {0x1F, 2, false, 0}, {0x100, 2, true, 0}, {8, 2, false, 1},    {u'a', 3, false, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ItemIsValidTextCharIn(r.ch, r.type, r.wideRange), r.valid)
            << static_cast<int>(r.ch) << " type " << r.type << " wide " << r.wideRange;
    }
}

TEST(Charset, CodesOfTheTable) {
    // The first column holds Windows character-set numbers. The two Korean sets, 129 and 130,
    // share code 13, so a code cannot be turned back into one set; 77 gets 0.
    const int rows[][2] = {{128, 1},  {0, 2},    {238, 3},  {204, 5},
                           {222, 12}, {130, 13}, {129, 13}, {77, 0}};
    for (const auto& r : rows) {
        EXPECT_EQ(ItemCharsetCodeOf(r[0]), r[1]) << r[0];
    }
}

TEST(Regions, CodesAndIds) {
    // Letter case does not matter. Unknown, null and one-letter codes all fall back to id 1, "us",
    // so a caller cannot tell a failed lookup from a real "us".
    EXPECT_EQ(ItemRegionIdOfCode(W("GM")), 4);
    EXPECT_EQ(ItemRegionIdOfCode(W("xx")), 1);
    EXPECT_EQ(ItemRegionIdOfCode(nullptr), 1);
    EXPECT_EQ(ItemRegionIdOfCode(W("g")), 1);
    EXPECT_EQ(Str(ItemRegionCodeOfId(15)), u"ru");
    EXPECT_EQ(Str(ItemRegionCodeOfId(99)), u"us");
    EXPECT_EQ(Str(ItemRegionCodeOfCode(W("Fr"))), u"fr");
    EXPECT_EQ(Str(ItemRegionCodeOfCode(nullptr)), u"us");
    EXPECT_TRUE(ItemIsKnownRegion(18));
    EXPECT_FALSE(ItemIsKnownRegion(19));
    EXPECT_TRUE(ItemIsEuropeanRegionId(2));
    EXPECT_TRUE(ItemIsEuropeanRegionId(15));
    EXPECT_FALSE(ItemIsEuropeanRegionId(16));
    EXPECT_FALSE(ItemIsEuropeanRegionId(1));
}

TEST(Regions, LanguageOfARegion) {
    WORD sub = 99;
    // Regions 16 and 17 share primary language 0x04, Chinese, so only the sublanguage tells them
    // apart.
    EXPECT_EQ(ItemGetRegionLanguage(16, &sub), 0x04);
    EXPECT_EQ(sub, 2);
    EXPECT_EQ(ItemGetRegionLanguage(0x111, &sub), 0x04); // the low byte is the id (17)
    EXPECT_EQ(sub, 1);
    // An unknown region overwrites the sublanguage with 0, so no value from an earlier call
    // lingers.
    EXPECT_EQ(ItemGetRegionLanguage(99, &sub), 0);
    EXPECT_EQ(sub, 0);
    EXPECT_EQ(ItemGetRegionLanguage(0, nullptr), 0x11);
}

TEST(Regions, FromFileNames) {
    struct Row {
        const WCHAR* name;
        WORD id;
        const char16_t* code;
    };
    // The region is the two characters before the extension's dot, in either case, and it counts
    // only if the table knows it.
    const Row rows[] = {
        {W("qorvhelpgm.chm"), 4, u"gm"},
        {W("C:\\help\\QORVUIFR.DLL"), 6, u"fr"},
        {W("qorvhelpxx.chm"), 1, u"us"},
        {W("readme"), 1, u"us"},         // no extension
        {W("a.chm"), 1, u"us"},          // one character before the dot
        {W("C:\\x.jp\\help"), 1, u"us"}, // the dot is in a folder name
        {nullptr, 1, u"us"},
    };
    for (const Row& r : rows) {
        // A UTF-16 string cannot be streamed into a narrow message, hence PrintToString; Str
        // covers the row whose name is null.
        EXPECT_EQ(ItemRegionIdFromFileName(r.name), r.id) << testing::PrintToString(Str(r.name));
        EXPECT_EQ(Str(ItemRegionCodeFromFileName(r.name)), r.code);
    }
}

TEST(Regions, TableOrderAndEndRow) {
    const RegionRow* t = ModelRegionTable();
    int n = 0;
    // The table carries no length: a null code ends it, so a new row must go before that one.
    while (t[n].code != nullptr) {
        ++n;
    }
    EXPECT_EQ(n, 19);
    // Position is not the id: row 18 holds id 15, so rows have to be searched by id, not indexed.
    EXPECT_EQ(t[18].id, 15); // ru stands last
    EXPECT_EQ(t[19].id, 0xFFFF);
    EXPECT_EQ(t[19].language, 0xFFFF);
}

} // namespace
