// Capability answers of both models as an application gets them: the description's paper and
// tray lists, less what the installed options and current settings leave out.
#include "common/storage/device_caps.h"
#include "common/catalogue/key_ids.h"
#include "common/description/desc_parse.h"
#include "common/modules/modules.h"
#include "qorv/machine.h"
#include "tests/devmode/devmode_world.h"
#include "tests/support/eval_fixture.h"
#include "tests/support/paths.h"

#include <string>
#include <vector>

namespace {

uint16_t MemoryOption(const char* name) {
    uint16_t code = 0;
    EXPECT_TRUE(DescDefaultSymbols()->findValue(name, &code)) << name;
    return code;
}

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
    // DMBIN_TRAY3 / TRAY4 (2, 256) come and go with the bank unit.
    void ExpectBinsFollowTheBankUnit() {
        EXPECT_EQ(Bins(), (std::vector<WORD>{7, 1, 3, 4}));
        // The names are the resource library's texts of the bin options.
        EXPECT_EQ(BinNames(), (std::vector<std::string>{"Auto", "Tray 1", "Tray 2", "Bypass tray"}));
        ItemSetValue(ctx, Key::rdmSourceOptionTypeBank, 1);
        EXPECT_EQ(Bins(), (std::vector<WORD>{7, 1, 3, 2, 256, 4}));
        ItemSetValue(ctx, Key::rdmSourceOptionTypeBank, 0);
        EXPECT_EQ(Bins(), (std::vector<WORD>{7, 1, 3, 4}));
    }
};

TEST_F(DeviceCaps, BinsFollowTheInstalledTrays) {
    // The LCT needs its own option.
    ExpectBinsFollowTheBankUnit();
}

TEST_F(DeviceCaps, PapersNamesAndSizesSideBySide) {
    const int n = CapsGetPapers(ctx, nullptr, 8);
    ASSERT_EQ(n, 29); // every paper of the description's paper item, the saved sizes last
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
    EXPECT_EQ(std::u16string(&names[kCapsPaperNameChars]), u"A4");
    EXPECT_EQ(papers[6], 1); // Letter 8.5 x 11 in
    EXPECT_EQ(sizes[6].width, 2159);
    EXPECT_EQ(sizes[6].length, 2794);
    EXPECT_EQ(papers[18], 256);
    // The saved sizes by their slots' names.
    EXPECT_EQ(papers[19], 384);
    EXPECT_EQ(papers.back(), 393);
    EXPECT_EQ(std::u16string(&names[19 * kCapsPaperNameChars]), u"Custom size 1");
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
    ItemSetValue(ctx, Key::rdmDspUnit, 1);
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

// The QK7600: no large-capacity tray, the bank unit adds trays 3 and 4; 1200 dpi only with
// 1 GB of memory.
class QK7600Caps : public DeviceCaps {
  protected:
    void SetUp() override {
        DeviceCaps::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        CtxRelease(ctx, kReleaseFree);
        ClosePrinter(printer);
        std::string error;
        ASSERT_TRUE(qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(), "QK7600",
                                              u"", &error))
            << error;
        printerName = u"ZOPRA QK7600 QORV";
        printer = OpenTestPrinter();
        ctx = NewContext();
        ASSERT_NE(ctx, nullptr);
    }
};

TEST_F(QK7600Caps, PapersBinsAndResolutionsOfItsDescription) {
    ExpectBinsFollowTheBankUnit();

    const int n = CapsGetPapers(ctx, nullptr, 8);
    ASSERT_EQ(n, 29);
    std::vector<WORD> papers(static_cast<size_t>(n));
    std::vector<CapsSize> sizes(static_cast<size_t>(n));
    EXPECT_EQ(CapsGetPapers(ctx, papers.data(), 8), n);
    EXPECT_EQ(CapsGetPaperSizes(ctx, sizes.data(), 8), n);
    EXPECT_EQ(papers[3], 70); // A6
    EXPECT_EQ(sizes[3].width, 1050);
    EXPECT_EQ(sizes[3].length, 1480);
    EXPECT_EQ(papers[17], 43); // Japanese postcard
    EXPECT_EQ(sizes[17].width, 1000);
    EXPECT_EQ(sizes[17].length, 1480);
    EXPECT_EQ(papers[18], 256);
    EXPECT_EQ(papers.back(), 393); // the saved sizes

    const unsigned memory = Key::rdmPrinterMemory;
    ASSERT_TRUE(ItemSetOptionById(ctx, memory, MemoryOption("RDMMEMORY_512MB")));
    EXPECT_EQ(CapsCollectResolutions(ctx, nullptr, 0), 1);
    ASSERT_TRUE(ItemSetOptionById(ctx, memory, MemoryOption("RDMMEMORY_1024MB")));
    EXPECT_EQ(CapsCollectResolutions(ctx, nullptr, 0), 2);
}

// A module that asks for every bin and resolution (events 33 and 30) gets the excluded ones
// too; the engine's modules ask for none.
TEST_F(QK7600Caps, AModuleAskingForAllListsExcludedBinsAndResolutions) {
    ASSERT_TRUE(ItemSetOptionById(ctx, Key::rdmPrinterMemory, MemoryOption("RDMMEMORY_512MB")));
    ModuleSeam all{};
    all.notify = [](SettingsContext*, unsigned event, void* data) {
        if (event != kModEventBins && event != kModEventResolutions)
            return 0;
        static_cast<ModValueEvent*>(data)->value = 1;
        return 1;
    };
    CtxSetModuleSeam(&all);
    EXPECT_EQ(Bins(), (std::vector<WORD>{7, 1, 3, 2, 256, 4}));
    EXPECT_EQ(BinNames().size(), 6u);
    EXPECT_EQ(CapsCollectResolutions(ctx, nullptr, 0), 2);
    ExtPlugModules();
    EXPECT_EQ(Bins(), (std::vector<WORD>{7, 1, 3, 4}));
    EXPECT_EQ(CapsCollectResolutions(ctx, nullptr, 0), 1);
}

// The copy limit is the maximum of the description's copies item (the model's 999 without one).
class CapsOfADescription : public EvalWorld {};

TEST_F(CapsOfADescription, MaxCopiesFromTheCopiesItem) {
    Use("*OpenUI *KMD_dmCopies: Numeric\n*NumericValue: \"1 1 1 250 1 0 1 1\"\n"
        "*CloseUI: *KMD_dmCopies\n"
        "*OpenUI *KMD_dmYResolution: Numeric\n*NumericValue: \"1 600 1 1200 1 0 1 1\"\n"
        "*CloseUI: *KMD_dmYResolution\n");
    EXPECT_EQ(CapsGetMaxCopies(ctx), 250);
}

// Margin ranges come from the description's numeric items; a key that is not one answers 0 and
// writes nothing.
TEST_F(CapsOfADescription, MarginRanges) {
    const char* const odd =
        "*OpenUI *KMD_rdmMarginOdd: Numeric\n*NumericValue: \"1 0 -50 50 1 0 1 1\"\n"
        "*CloseUI: *KMD_rdmMarginOdd\n";
    Use(odd);
    int32_t oddLow = 7, oddHigh = 7, evenLow = 7, evenHigh = 7;
    EXPECT_EQ(CapsGetMarginRange(ctx, &oddLow, &oddHigh, nullptr, nullptr), 1);
    EXPECT_EQ(oddLow, -50);
    EXPECT_EQ(oddHigh, 50);
    // The even margin has no item: asking for it fails.
    EXPECT_EQ(CapsGetMarginRange(ctx, nullptr, nullptr, &evenLow, &evenHigh), 0);
    EXPECT_EQ(evenLow, 7);
    EXPECT_EQ(CapsGetMarginRange(ctx, nullptr, nullptr, nullptr, nullptr), 0);
}

} // namespace
