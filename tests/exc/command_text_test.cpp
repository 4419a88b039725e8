// Texts of description values as the engine writes them: numbers through the scale pair and
// the resolution, zero divisors, and the watermark block of a stamp, byte for byte.
#include "tests/support/eval_fixture.h"

#include "common/catalogue/key_ids.h"
#include "exclude/command_engine.h"

#include <string>

namespace {

const char kDescription[] = "*OpenUI *KMD_rdmMarginOdd: Numeric\n"
                            "*OptionCommand: {\"@PJL SET MARGINODD = \" \" <0D0A>\"}\n"
                            "*NumericValue: \"1 0 0 2362 1 0 1 1\"\n"
                            "*CloseUI: *KMD_rdmMarginOdd\n"
                            "*OpenUI *KMD_rdmScaleH: Numeric\n"
                            "*NumericValue: \"1 100 20 400 1 0 0 0\"\n"
                            "*CloseUI: *KMD_rdmScaleH\n"
                            "*OpenUI *KMD_dmCopies: Numeric\n"
                            "*NumericValue: \"1 1 1 999 1 7 2 3\"\n"
                            "*CloseUI: *KMD_dmCopies\n"
                            "*OpenUI *KMD_wdmWmChar: String\n"
                            "*OptionCommand: {\"@PJL SET WMKCHAR = <22>\" \"<22> <0D0A>\"}\n"
                            "*StringValue: 32 Numeric\n"
                            "*CloseUI: *KMD_wdmWmChar\n"
                            "*OpenUI *KMD_wdmWmPage: Boolean\n"
                            "*OptionCommand: {\"@PJL SET WMKPAGE = \" \" <0D0A>\"}\n"
                            "*KMD_wdmWmPage True: \"ON\"\n"
                            "*KMD_wdmWmPage False: \"OFF\"\n"
                            "*CloseUI: *KMD_wdmWmPage\n"
                            "*OpenUI *KMD_wdmWmStartPage: Numeric\n"
                            "*OptionCommand: {\"@PJL SET WMKSTART = \" \" <0D0A>\"}\n"
                            "*NumericValue: \"1 1 1 999 1 0 1 1\"\n"
                            "*CloseUI: *KMD_wdmWmStartPage\n"
                            "*OpenUI *KMD_wdmWmEndPage: Numeric\n"
                            "*OptionCommand: {\"@PJL SET WMKEND = \" \" <0D0A>\"}\n"
                            "*NumericValue: \"1 1 1 999 1 0 1 1\"\n"
                            "*CloseUI: *KMD_wdmWmEndPage\n"
                            "*OpenUI *KMD_wdmWmOpaque: Boolean\n"
                            "*OptionCommand: {\"@PJL SET WMKOPAQUE = \" \" <0D0A>\"}\n"
                            "*KMD_wdmWmOpaque True: \"ON\"\n"
                            "*CloseUI: *KMD_wdmWmOpaque\n";

class CommandText : public EvalWorld {
  protected:
    void SetUp() override {
        EvalWorld::SetUp();
        if (!HasFatalFailure())
            Use(kDescription);
    }
    std::string Number(unsigned key, uint64_t value) {
        char text[32] = "x";
        const size_t size = CmdNodeValueText(ctx, CmdFindDescNode(ctx, key, 0), value,
                                             kCmdKindNumber, sizeof text, text);
        return size == 0 ? "(none)" : std::string(text, size - 1);
    }
    uint64_t FromText(unsigned key, const char* text) {
        return CmdNodeNumberValue(ctx, CmdFindDescNode(ctx, key, 0), text);
    }
    std::string Block(uint32_t kind) {
        CmdText text{};
        EXPECT_EQ(CmdTextInit(&text), 0);
        EXPECT_EQ(CmdEmitWatermark(&text, ctx, kind), 0);
        std::string block(text.data, text.length);
        CmdTextFree(&text);
        return block;
    }
    void Put(unsigned key, uint64_t value) { ASSERT_TRUE(ItemSetValue(ctx, key, value)) << key; }
};

TEST_F(CommandText, NumbersFollowTheScaleAndTheResolution) {
    // A margin is kept in 1,200-dpi dots and written in dots of the destination resolution.
    Put(Key::rdmDstResolutionW, 600);
    EXPECT_EQ(Number(Key::rdmMarginOdd, 1200), "600");
    EXPECT_EQ(FromText(Key::rdmMarginOdd, "600"), 1200u);
    Put(Key::rdmDstResolutionW, 1200);
    EXPECT_EQ(Number(Key::rdmMarginOdd, 1200), "1200");
    // A scale of 2/3: a value that scales to nothing is written as 1, and read back the same.
    EXPECT_EQ(Number(Key::dmCopies, 9), "6");
    EXPECT_EQ(Number(Key::dmCopies, 1), "1");
    EXPECT_EQ(FromText(Key::dmCopies, "6"), 9u);
    EXPECT_EQ(FromText(Key::dmCopies, "0"), 0u);
    EXPECT_EQ(Number(Key::dmCopies, 4000000000u), "2666666666");
    // A scale pair left out (zeros) and a resolution of 0 divide by nothing.
    EXPECT_EQ(Number(Key::rdmScaleH, 150), "0");
    EXPECT_EQ(FromText(Key::rdmScaleH, "150"), 0u);
    Put(Key::rdmDstResolutionW, 0);
    EXPECT_EQ(FromText(Key::rdmMarginOdd, "600"), 0u);
    // A key the description does not describe has no node and no text.
    EXPECT_EQ(Number(Key::rdmMarginEven, 5), "(none)");
}

TEST_F(CommandText, WatermarkBlocksByKindWithPagesLeftOutWhenOff) {
    const WCHAR text[] = u"CONF";
    ASSERT_NE(ItemSetString(ctx, ItemFind(ctx, Key::wdmWmChar), text), nullptr);
    Put(Key::wdmWmPage, 1);
    Put(Key::wdmWmStartPage, 2);
    Put(Key::wdmWmEndPage, 5);
    Put(Key::wdmWmOpaque, 0);
    const std::string nul(1, '\0');
    // Opaque off has no text in this description, so it writes no line.
    EXPECT_EQ(Block(kWmRowText), "@PJL SET WMKCHAR = \"CONF\" \r\n"
                                 "@PJL SET WMKPAGE = ON \r\n"
                                 "@PJL SET WMKSTART = 2 \r\n"
                                 "@PJL SET WMKEND = 5 \r\n"
                                 "@PJL SET WMKORDER = PAPER \r\n" +
                                     nul);
    // The page range is left out with its switch off; the text row is not an image row.
    Put(Key::wdmWmPage, 0);
    Put(Key::wdmWmOpaque, 1);
    EXPECT_EQ(Block(kWmRowImage), "@PJL SET WMKPAGE = OFF \r\n"
                                  "@PJL SET WMKORDER = PAPER \r\n"
                                  "@PJL SET WMKOPAQUE = ON \r\n" +
                                      nul);
}

} // namespace
