// Units, derived paper values, character-set keys and region codes over a context's settings.
#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/units.h"
#include "common/modules/modules.h"
#include "common/settings/module_seam.h"
#include "common/rules/model_lookups.h"
#include "tests/support/context_fixture.h"

#include <cstring>
#include <string>

namespace {

// Drives the context-level settings calls, which take their unit, region, paper and code page from
// keys or the environment instead of from arguments. Each test sets the keys a call depends on,
// makes the call, and checks its return value or the keys it wrote. The context and its attached
// buffer are new for each test, but rows inside a test share them, so a value set by one row lasts
// until it is overwritten.
class UnitSettings : public ContextTest {
  protected:
    void SetUp() override {
        ContextTest::SetUp();
        ctx_ = Create(4 | kCtxNoMutex, kClientUi);
        ASSERT_NE(ctx_, nullptr);
        AttachBuffer(ctx_);
    }
    void TearDown() override {
        CtxRelease(ctx_, kReleaseFree);
        ContextTest::TearDown();
    }
    // ASSERT_NE returns from this helper only: after a refused write the test is marked as failed,
    // but its body runs on.
    void Set(unsigned key, uint64_t value) { ASSERT_NE(ItemSetValue(ctx_, key, value), 0) << key; }

    SettingsContext* ctx_ = nullptr;
};

TEST_F(UnitSettings, DisplayUnitFollowsKey171) {
    Set(Key::rdmDspUnit, 0);
    EXPECT_TRUE(ItemIsMetricUnit(ctx_));
    // 9921 dots at 1,200 dpi are 2099.9 tenths of a millimetre, rounded up to 2100. The way back
    // gives 9921.3, which ends on the even 9920, so a round trip can lose a dot.
    EXPECT_EQ(ItemDotsToDisplayUnit(ctx_, 0, 9921), 2100u);
    // Negative lengths give 0 in both directions; they do not wrap to huge unsigned values.
    EXPECT_EQ(ItemDotsToDisplayUnit(ctx_, 0, -1), 0u);
    EXPECT_EQ(ItemDisplayUnitToDots(ctx_, 0, 2100), 9920u);
    EXPECT_EQ(ItemDisplayUnitToDots(ctx_, 0, -5), 0u);

    Set(Key::rdmDspUnit, 1);
    EXPECT_FALSE(ItemIsMetricUnit(ctx_));
    EXPECT_EQ(ItemDotsToDisplayUnit(ctx_, 0, 1200), 100u);
    EXPECT_EQ(ItemDotsToDisplayUnit(ctx_, 0, 9921), 827u); // rounded up to cover the dots
    EXPECT_EQ(ItemDisplayUnitToDots(ctx_, 0, 850), 10200u);
}

TEST_F(UnitSettings, DisplayLengthIsStoredInTheKey) {
    Set(Key::rdmDspUnit, 0);
    // Passing a key makes the conversion write its result there as well as return it; key 0, as in
    // the test above, only converts.
    EXPECT_EQ(ItemDisplayUnitToDots(ctx_, Key::wdmFreeSizeWidth, 2100), 9920u);
    EXPECT_EQ(ItemGetOptionById(ctx_, Key::wdmFreeSizeWidth, nullptr), 9920u);
    // With a key, the length shown is that key's value, not the argument.
    EXPECT_EQ(ItemDotsToDisplayUnit(ctx_, Key::wdmFreeSizeWidth, 1), 2100u);
}

TEST_F(UnitSettings, CustomSizeLimitsOfTheModel) {
    struct Row {
        uint64_t unit;
        unsigned key;
        BOOL ok;
        DWORD min, max;
    };
    // The inch minimum for the width is 355 because 354 hundredths are 4,248 dots, just under the
    // model's 4,250. The last row's key has no custom-size limits.
    const Row rows[] = {{0, Key::wdmFreeSizeWidth, 1, 900, 3050},
                        {1, Key::wdmFreeSizeWidth, 1, 355, 1201},
                        {1, Key::wdmFreeSizeLength, 1, 583, 4960},
                        {0, Key::dmPaperWidth, 0, 7, 7}};
    for (const Row& r : rows) {
        Set(Key::rdmDspUnit, r.unit);
        // The 7s show that a refused key leaves both outputs untouched.
        DWORD lo = 7, hi = 7;
        EXPECT_EQ(ItemGetCustomSizeLimits(ctx_, r.key, &lo, &hi), r.ok) << r.key;
        EXPECT_EQ(lo, r.min) << r.key << " unit " << r.unit;
        EXPECT_EQ(hi, r.max) << r.key << " unit " << r.unit;
    }
    EXPECT_TRUE(ItemGetCustomSizeLimits(ctx_, Key::wdmFreeSizeLength, nullptr, nullptr));
}

TEST_F(UnitSettings, LetterRegionAndDefaultPaper) {
    struct Row {
        uint64_t driverType, locale, hidden16;
        BOOL letter;
        LONG paper;
    };
    // Papers 9 and 1 are A4 and Letter. Setting hidden16 turns the answer round: driver type 1
    // with locale 1 loses Letter, while driver type 0 with locale 0 gains it.
    const Row rows[] = {{0, 0, 0, 0, 9}, {1, 1, 0, 1, 1}, {1, 0, 0, 0, 9},
                        {1, 1, 1, 0, 9}, {0, 0, 1, 1, 1}, {0, 3, 0, 0, 9}};
    for (const Row& r : rows) {
        Set(Key::rdmDriverType, r.driverType);
        Set(Key::rdmLocaleID, r.locale);
        Set(Key::rdmHiddenFunc16, r.hidden16);
        EXPECT_EQ(ItemIsLetterRegion(ctx_), r.letter)
            << r.driverType << " " << r.locale << " " << r.hidden16;
        EXPECT_EQ(ItemGetDefaultPaper(ctx_), r.paper);
    }
    // A module that answers the large size class: A3, and Tabloid in a Letter region.
    ModuleSeam large{};
    // The lambda captures nothing, so it can serve as a plain callback. It answers 1 to the paper
    // event without writing to data, and that combination selects the large papers.
    large.notify = [](SettingsContext*, unsigned event, void* data) {
        return event == kModEventSmallPaper ? 1 : 0; // the small flag stays 0
    };
    CtxSetModuleSeam(&large);
    Set(Key::rdmDriverType, 0);
    EXPECT_EQ(ItemGetDefaultPaper(ctx_), 8);
    Set(Key::rdmDriverType, 1);
    Set(Key::rdmLocaleID, 1);
    Set(Key::rdmHiddenFunc16, 0);
    EXPECT_EQ(ItemGetDefaultPaper(ctx_), 3);
    // The seam points at a local variable, so the modules have to be plugged in again before the
    // test returns. Letter instead of Tabloid shows that the replacement is no longer asked.
    ExtPlugModules();
    EXPECT_EQ(ItemGetDefaultPaper(ctx_), 1);
}

TEST_F(UnitSettings, OutputPaperSize) {
    Set(Key::dmPaperSize, 11);  // A5
    Set(Key::rdmDriverType, 0); // A4 region
    struct Row {
        uint64_t out;
        LONG paper;
    };
    // 1024 follows the source paper, here A5. 1025 and 1028 give the region's default, A4. 1029
    // comes back unchanged, as does an ordinary paper such as 8.
    const Row rows[] = {{1024, 11}, {1025, 9}, {1028, 9}, {1029, 1029}, {8, 8}};
    for (const Row& r : rows) {
        Set(Key::rdmOutPaperSize, r.out);
        EXPECT_EQ(ItemGetOutputPaperSize(ctx_), r.paper) << r.out;
    }
    // Fitting to the default paper takes only a paper of the output-paper list: Letter, not A5.
    Set(Key::rdmOutPaperSize, 1024);
    Set(Key::rdmFrontFunc, 0x8);
    // With the fit on, the output code 1024 no longer decides alone: Letter as source gives the
    // default A4 (9), while A5 is passed over and stays 11.
    Set(Key::rdmExtOutput2A4Fit, 1);
    EXPECT_FALSE(ItemUseDefaultPaperFit(ctx_));
    EXPECT_EQ(ItemGetOutputPaperSize(ctx_), 11);
    Set(Key::dmPaperSize, 1);
    EXPECT_TRUE(ItemUseDefaultPaperFit(ctx_));
    EXPECT_EQ(ItemGetOutputPaperSize(ctx_), 9);
}

TEST_F(UnitSettings, InchCustomPaper) {
    Set(Key::rdmDspUnit, 1);
    // Paper 256 and the inch unit are both needed; the two cases below take away one at a time.
    Set(Key::dmPaperSize, 256);
    EXPECT_TRUE(ItemIsInchCustomPaper(ctx_));
    Set(Key::rdmDspUnit, 0);
    EXPECT_FALSE(ItemIsInchCustomPaper(ctx_));
    Set(Key::rdmDspUnit, 1);
    Set(Key::dmPaperSize, 9);
    EXPECT_FALSE(ItemIsInchCustomPaper(ctx_));
}

TEST_F(UnitSettings, OtherText) {
    const struct {
        uint64_t driverType, memory;
        const char* text;
    } rows[] = {{0, 128, "E703870207d00a"}, {1, 256, "E702870207d014"}, {0, 192, "E703870207d014"}};
    for (const auto& r : rows) {
        Set(Key::rdmDriverType, r.driverType);
        Set(Key::rdmPrinterMemory, r.memory);
        ModelSetOtherText(ctx_);
        // The key's 64-bit value is the address of the text, so it is cast back to a pointer
        // before the compare.
        const char* text = reinterpret_cast<const char*>(
            static_cast<uintptr_t>(ItemGetValue(ctx_, Key::rdmOther, nullptr)));
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, r.text);
    }
}

TEST_F(UnitSettings, OptionKeyHookAndCustomFunctions) {
    int flag = 0;
    // Option 30 must leave the flag and the count at 0; only then does the second call prove that
    // 101 raised them.
    ModelOnOptionKey(Key::rdmSourceOptionType1Step, 30, &flag, ctx_);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(ItemGetValue(ctx_, Key::rdm1StepOptionNum, nullptr), 0u);
    ModelOnOptionKey(Key::rdmSourceOptionType1Step, 101, &flag, ctx_);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(ItemGetValue(ctx_, Key::rdm1StepOptionNum, nullptr), 1u);
}

TEST_F(UnitSettings, CharsetKeysFollowTheCodePage) {
    const struct {
        UINT codePage;
        uint64_t code;
    } rows[] = {{1252, 2}, {932, 1}};
    for (const auto& r : rows) {
        ASSERT_TRUE(qorv::env::SetCodePage(r.codePage));
        // 99 marks a key as not written. Argument 1 fills in the user name's key and leaves the
        // password's, which changes only with argument 2.
        Set(Key::rdmAuthUserNameCharSet, 99);
        Set(Key::rdmAuthPasswordCharSet, 99);
        ItemSetCharsetKeys(ctx_, 1);
        EXPECT_EQ(ItemGetValue(ctx_, Key::rdmAuthUserNameCharSet, nullptr), r.code) << r.codePage;
        EXPECT_EQ(ItemGetValue(ctx_, Key::rdmAuthPasswordCharSet, nullptr), 99u);
        ItemSetCharsetKeys(ctx_, 2);
        EXPECT_EQ(ItemGetValue(ctx_, Key::rdmAuthPasswordCharSet, nullptr), r.code) << r.codePage;
    }
}

TEST_F(UnitSettings, RegionOfTheLanguageKey) {
    Set(Key::rdmLanguageID, 4);
    EXPECT_EQ(std::u16string(ItemGetRegionCode(ctx_)), u"gm");
    EXPECT_TRUE(ItemIsEuropeanRegion(ctx_));
    // Region 16 is known and has a code, yet lies just past the European ids.
    Set(Key::rdmLanguageID, 16);
    EXPECT_EQ(std::u16string(ItemGetRegionCode(ctx_)), u"cs");
    EXPECT_FALSE(ItemIsEuropeanRegion(ctx_));
    EXPECT_FALSE(ItemIsValidTextChar(0xE9, 1)); // the wide range is not built in
    // The colon hangs on the same range: ItemIsValidTextCharIn takes it for type 1 only when
    // wideRange is set.
    EXPECT_FALSE(ItemIsValidTextChar(u':', 1));
}

} // namespace
