// Capability answers of the QK7700 as an application gets them: the description's paper and
// tray lists, less what the installed options and current settings leave out.
#include "common/storage/device_caps.h"
#include "tests/devmode/devmode_world.h"

#include <string>
#include <vector>

namespace {

constexpr unsigned kKeyBankUnit = 10020; // rdmSourceOptionTypeBank

class DeviceCaps : public DevmodeWorld {
  protected:
    std::vector<WORD> Bins() {
        std::vector<WORD> out(static_cast<size_t>(std::max(CapsGetBins(ctx, nullptr, 13), 0)));
        EXPECT_EQ(CapsGetBins(ctx, out.data(), 13), static_cast<int>(out.size()));
        return out;
    }
    std::vector<std::string> BinNames() {
        const int n = CapsGetBinNames(ctx, nullptr, kCapsBinNameChars, 13);
        std::vector<WCHAR> names(static_cast<size_t>(n) * kCapsBinNameChars, u'#');
        EXPECT_EQ(CapsGetBinNames(ctx, names.data(), kCapsBinNameChars, 13), n);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            std::string s;
            for (const WCHAR* c = &names[static_cast<size_t>(i) * kCapsBinNameChars]; *c; ++c)
                s.push_back(static_cast<char>(*c));
            out.push_back(s);
        }
        return out;
    }
};

TEST_F(DeviceCaps, BinsFollowTheInstalledTrays) {
    // DMBIN_TRAY3 / TRAY4 (2, 256) need the bank unit; the LCT its own option.
    EXPECT_EQ(Bins(), (std::vector<WORD>{7, 1, 3, 4}));
    EXPECT_EQ(BinNames(), (std::vector<std::string>{"DMBIN_AUTO", "DMBIN_TRAY1", "DMBIN_TRAY2",
                                                    "DMBIN_MANUAL"}));
    ItemSetValue(ctx, kKeyBankUnit, 1);
    EXPECT_EQ(Bins(), (std::vector<WORD>{7, 1, 3, 2, 256, 4}));
    ItemSetValue(ctx, kKeyBankUnit, 0);
    EXPECT_EQ(Bins(), (std::vector<WORD>{7, 1, 3, 4}));
}

TEST_F(DeviceCaps, PapersNamesAndSizesSideBySide) {
    const int n = CapsGetPapers(ctx, nullptr, 8);
    ASSERT_EQ(n, 19); // every paper of the description's paper item
    std::vector<WORD> papers(static_cast<size_t>(n));
    std::vector<CapsSize> sizes(static_cast<size_t>(n));
    std::vector<WCHAR> names(static_cast<size_t>(n) * kCapsPaperNameChars);
    EXPECT_EQ(CapsGetPapers(ctx, papers.data(), 8), n);
    EXPECT_EQ(CapsGetPaperSizes(ctx, sizes.data(), 8), n);
    EXPECT_EQ(CapsGetPaperNames(ctx, names.data(), kCapsPaperNameChars, 8), n);
    EXPECT_EQ(papers[0], 8); // A3
    EXPECT_EQ(sizes[0].width, 2970);
    EXPECT_EQ(sizes[0].length, 4200);
    EXPECT_EQ(papers[1], 9); // A4
    EXPECT_EQ(sizes[1].width, 2100);
    EXPECT_EQ(std::u16string(&names[kCapsPaperNameChars]), u"DMPAPER_A4");
    EXPECT_EQ(papers[6], 1); // Letter 8.5 x 11 in
    EXPECT_EQ(sizes[6].width, 2159);
    EXPECT_EQ(sizes[6].length, 2794);
    EXPECT_EQ(papers.back(), 256);
    // Paper sizes are asked for key 8 only; a key without a PickOne item lists nothing.
    EXPECT_EQ(CapsGetPaperSizes(ctx, nullptr, 46), -1);
    EXPECT_EQ(CapsGetPapers(ctx, nullptr, 17), -1);
}

TEST_F(DeviceCaps, ExtentsResolutionsAndRotation) {
    CapsSize low{}, high{};
    EXPECT_EQ(CapsGetPaperExtentLong(ctx, &low, 0), 1);
    EXPECT_EQ(CapsGetPaperExtentLong(ctx, &high, 1), 1);
    EXPECT_LT(low.width, high.width);
    EXPECT_LT(low.length, high.length);
    CapsShortSize packed{};
    const LONG answer = CapsGetPaperExtent(ctx, &packed, 4);
    EXPECT_EQ(packed.width, low.width);
    EXPECT_EQ(answer, (low.length << 16) | low.width);
    // The display unit in inches changes nothing: the extents stay in tenths of a millimetre.
    ItemSetValue(ctx, 171, 1);
    CapsSize inch{};
    CapsGetPaperExtentLong(ctx, &inch, 0);
    EXPECT_EQ(inch.width, low.width);
    EXPECT_EQ(inch.length, low.length);

    int32_t pairs[8] = {};
    ASSERT_EQ(CapsCollectResolutions(ctx, nullptr, 0), 2);
    EXPECT_EQ(CapsCollectResolutions(ctx, pairs, 0), 2);
    EXPECT_EQ(std::vector<int32_t>(pairs, pairs + 4), (std::vector<int32_t>{600, 600, 1200, 1200}));
    EXPECT_EQ(CapsGetOrientationAngle(ctx), 90);
    EXPECT_EQ(CapsGetMaxCopies(ctx) > 0, true);
}

} // namespace
