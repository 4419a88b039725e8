// The rules of the QK7700 description as the constraint engine runs them: what the installed
// options exclude, what the paper and media disable, which alert a change raises first, and
// what the transacts change.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/paths.h"
#include "tests/support/eval_fixture.h"

namespace {

std::string ModelText(const char* name) {
    std::ifstream in(TestSourceDir() + "/models/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A setting: an option value name, a number (leading digit) or, after "text:", a text.
struct Setting {
    const char* key;
    const char* value;
};

enum class Ask { Excluded, Disabled };

struct OptionCase {
    const char* what;
    std::vector<Setting> settings;
    Ask ask;
    const char* key;
    const char* option; // null: the item itself
    int expected;
};

class QK7700Rules : public EvalWorld {
  protected:
    void SetUp() override {
        EvalWorld::SetUp();
        Use(ModelText("QK7700ZP.QDF"));
    }

    // Clears every setting, then applies the case's.
    void Start(const std::vector<Setting>& settings) {
        std::memset(ctx->devmode, 0, sizeof(SettingsBuffer));
        DmFixPrivateSizes(ctx->devmode);
        for (const Setting& s : settings) {
            std::string value = s.value;
            if (value.rfind("text:", 0) == 0) {
                texts_.push_back(value.substr(5));
                ASSERT_TRUE(ItemSetValue(ctx, Key(s.key),
                                         reinterpret_cast<uintptr_t>(texts_.back().c_str())))
                    << s.key;
            } else if (value[0] >= '0' && value[0] <= '9') {
                ASSERT_TRUE(ItemSetValue(ctx, Key(s.key), std::stoull(value))) << s.key;
            } else {
                ASSERT_TRUE(ItemSetOptionById(ctx, Key(s.key), Value(s.value))) << s.key;
            }
        }
    }
    // The option value a key holds now, or its stored number.
    uint64_t Option(const char* key) { return ItemGetOptionById(ctx, Key(key), nullptr); }
    DescItemNode* Node(const char* key) { return DescGetItem(Key(key), ctx); }
    uint16_t Message(const char* name) {
        uint16_t id = 0;
        EXPECT_TRUE(DescDefaultSymbols()->findMessage(name, &id)) << name;
        return id;
    }
    uint16_t Page(const char* name) {
        uint16_t id = 0;
        EXPECT_TRUE(DescDefaultSymbols()->findGroup(name, &id)) << name;
        return id;
    }

  private:
    std::vector<std::string> texts_;
};

TEST_F(QK7700Rules, OptionsExcludedAndDisabled) {
    const OptionCase cases[] = {
        {"duplex needs the duplex unit", {}, Ask::Excluded, "KMD_rdmFuncSelectDuplex", nullptr, 1},
        {"duplex with the unit",
         {{"KMD_rdmSourceOptionTypeDuplex", "1"}},
         Ask::Excluded,
         "KMD_rdmFuncSelectDuplex",
         nullptr,
         0},
        {"tray 3 needs the bank", {}, Ask::Excluded, "KMD_dmDefaultSource", "DMBIN_TRAY3", 1},
        {"tray 3 with the bank",
         {{"KMD_rdmSourceOptionTypeBank", "1"}},
         Ask::Excluded,
         "KMD_dmDefaultSource",
         "DMBIN_TRAY3",
         0},
        {"tray 2 is always there", {}, Ask::Excluded, "KMD_dmDefaultSource", "DMBIN_TRAY2", 0},
        {"the large-capacity tray cannot feed A3",
         {{"KMD_rdmSourceOptionTypeLCT1", "1"}, {"KMD_dmPaperSize", "DMPAPER_A3"}},
         Ask::Disabled,
         "KMD_dmDefaultSource",
         "DMBIN_LCT",
         1},
        {"the large-capacity tray feeds A4",
         {{"KMD_rdmSourceOptionTypeLCT1", "1"}, {"KMD_dmPaperSize", "DMPAPER_A4"}},
         Ask::Disabled,
         "KMD_dmDefaultSource",
         "DMBIN_LCT",
         0},
        {"envelopes are greyed while duplex is on",
         {{"KMD_rdmFuncSelectDuplex", "1"}},
         Ask::Disabled,
         "KMD_dmPaperSize",
         "DMPAPER_ENV_DL",
         1},
        {"envelopes in simplex", {}, Ask::Disabled, "KMD_dmPaperSize", "DMPAPER_ENV_DL", 0},
        {"saddle stitch needs the booklet finisher",
         {{"KMD_dmOrientation", "DMORIENT_PORTRAIT"}},
         Ask::Excluded,
         "KMD_rdmStapleType",
         "RDMSTAPLE_SADDLE",
         1},
        {"saddle stitch with the booklet finisher",
         {{"KMD_dmOrientation", "DMORIENT_PORTRAIT"}, {"KMD_rdmOutputOptionTypeFin2000", "1"}},
         Ask::Excluded,
         "KMD_rdmStapleType",
         "RDMSTAPLE_SADDLE",
         0},
        {"landscape binding is not offered in portrait",
         {{"KMD_dmOrientation", "DMORIENT_PORTRAIT"}},
         Ask::Excluded,
         "KMD_rdmDuplexType",
         "RDMDUPLEX_OPEN_LEFT_LAND",
         1},
        {"portrait binding is not offered in landscape",
         {{"KMD_dmOrientation", "DMORIENT_LANDSCAPE"}},
         Ask::Excluded,
         "KMD_rdmDuplexType",
         "RDMDUPLEX_OPEN_LEFT",
         1},
        {"landscape binding in landscape",
         {{"KMD_dmOrientation", "DMORIENT_LANDSCAPE"}},
         Ask::Excluded,
         "KMD_rdmDuplexType",
         "RDMDUPLEX_OPEN_LEFT_LAND",
         0},
        {"1200 dpi needs 1 GB",
         {{"KMD_rdmPrinterMemory", "RDMMEMORY_512MB"}},
         Ask::Excluded,
         "KMD_rdmDstResolutionBoth",
         "RDMRES_1200",
         1},
        {"1200 dpi with 1 GB",
         {{"KMD_rdmPrinterMemory", "RDMMEMORY_1024MB"}},
         Ask::Excluded,
         "KMD_rdmDstResolutionBoth",
         "RDMRES_1200",
         0},
        {"the output paper is greyed until the page fits to it",
         {{"KMD_rdmFuncSelectScale", "1"}, {"KMD_rdmScaleType", "RDMSCALE_PERCENT"}},
         Ask::Disabled,
         "KMD_rdmOutPaperSize",
         nullptr,
         1},
        {"the output paper of fit-to-paper scaling",
         {{"KMD_rdmFuncSelectScale", "1"}, {"KMD_rdmScaleType", "RDMSCALE_FIT_PAPER"}},
         Ask::Disabled,
         "KMD_rdmOutPaperSize",
         nullptr,
         0},
        {"held jobs need the hard disk",
         {},
         Ask::Excluded,
         "KMD_rdmPrnMethod",
         "IDS_PRINTTYPE_HOLD",
         1},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.settings);
        unsigned option = c.option ? Value(c.option) : 0;
        int got = c.ask == Ask::Excluded ? CondIsOptionExcludedBySymbol(Symbol(c.key), option, ctx)
                                         : CondIsOptionDisabledBySymbol(Symbol(c.key), option, ctx);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(StackTop(), 0);
    }
}

TEST_F(QK7700Rules, FirstAlertThatHolds) {
    struct Case {
        const char* what;
        std::vector<Setting> settings;
        const char* key;
        const char* message; // null: none
    };
    const Case cases[] = {
        {"duplex and an envelope",
         {{"KMD_rdmFuncSelectDuplex", "1"}, {"KMD_dmPaperSize", "DMPAPER_ENV_DL"}},
         "KMD_dmPaperSize",
         "KMD_DuplexOnMessage"},
        {"duplex and stapling an envelope: the duplex row comes first",
         {{"KMD_rdmFuncSelectDuplex", "1"},
          {"KMD_rdmFuncSelectStaple", "1"},
          {"KMD_dmPaperSize", "DMPAPER_ENV_DL"}},
         "KMD_dmPaperSize",
         "KMD_DuplexOnMessage"},
        {"stapling an envelope",
         {{"KMD_rdmFuncSelectStaple", "1"}, {"KMD_dmPaperSize", "DMPAPER_ENV_DL"}},
         "KMD_dmPaperSize",
         "KMD_StaplePunchOnMessage"},
        {"duplex on A4",
         {{"KMD_rdmFuncSelectDuplex", "1"}, {"KMD_dmPaperSize", "DMPAPER_A4"}},
         "KMD_dmPaperSize",
         nullptr},
        {"locked print without a user name",
         {{"KMD_rdmPrnMethod", "IDS_PRINTTYPE_SECURITY"}},
         "KMD_rdmPrnMethod",
         "KMD_SecurityUserIDNullMessage"},
        {"locked print with a PIN of two digits",
         {{"KMD_rdmPrnMethod", "IDS_PRINTTYPE_SECURITY"},
          {"KMD_rdmUserID", "text:abc"},
          {"KMD_rdmJOBPassword", "text:12"}},
         "KMD_rdmPrnMethod",
         "KMD_SecurityPasswordNullMessage"},
        {"locked print complete",
         {{"KMD_rdmPrnMethod", "IDS_PRINTTYPE_SECURITY"},
          {"KMD_rdmUserID", "text:abc"},
          {"KMD_rdmJOBPassword", "text:1234"}},
         "KMD_rdmPrnMethod",
         nullptr},
        {"transparencies from tray 1",
         {{"KMD_dmDefaultSource", "DMBIN_TRAY1"}, {"KMD_rdmMediaType", "DMMEDIA_TRANSPARENCY"}},
         "KMD_rdmMediaType",
         "KMD_MediaTypeManualOnlyMessage"},
        {"transparencies from the bypass",
         {{"KMD_dmDefaultSource", "DMBIN_MANUAL"}, {"KMD_rdmMediaType", "DMMEDIA_TRANSPARENCY"}},
         "KMD_rdmMediaType",
         nullptr},
        {"1200 dpi on A4 fits the page memory",
         {{"KMD_rdmOutPaperSize", "DMPAPER_SAME_AS_INPUT"},
          {"KMD_dmPaperSize", "DMPAPER_A4"},
          {"KMD_rdmDstResolutionBoth", "RDMRES_1200"},
          {"KMD_rdmDstResolutionW", "1200"}},
         "KMD_rdmDstResolutionBoth",
         nullptr},
        {"1200 dpi on A4 enlarged to 400 % does not",
         {{"KMD_rdmOutPaperSize", "DMPAPER_SAME_AS_INPUT"},
          {"KMD_dmPaperSize", "DMPAPER_A4"},
          {"KMD_rdmDstResolutionBoth", "RDMRES_1200"},
          {"KMD_rdmDstResolutionW", "1200"},
          {"KMD_rdmLoadShare", "3"},
          {"KMD_rdmFuncSelectScale", "1"},
          {"KMD_rdmScaleType", "RDMSCALE_FREE"},
          {"KMD_rdmScaleH", "400"},
          {"KMD_rdmScaleV", "400"}},
         "KMD_rdmDstResolutionBoth",
         "KMD_ResolutionSizeOverMessage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.settings);
        EXPECT_EQ(CondFindAlert(Node(c.key), ctx), c.message ? Message(c.message) : 0);
        EXPECT_EQ(StackTop(), 0);
    }
}

TEST_F(QK7700Rules, TransactsChangeSettings) {
    struct Case {
        const char* what;
        std::vector<Setting> settings;
        const char* key;
        const char* page; // the page the run stops at; null: it completes
        std::vector<Setting> after;
    };
    const Case cases[] = {
        {"an envelope turns duplex and stapling off and sends the job to the standard bin",
         {{"KMD_rdmFuncSelectDuplex", "1"},
          {"KMD_dmDuplex", "DMDUP_VERTICAL"},
          {"KMD_rdmFuncSelectStaple", "1"},
          {"KMD_rdmOutputTrayID", "RDMOUTTRAY_FINISHER_SHIFT"},
          {"KMD_dmPaperSize", "DMPAPER_ENV_DL"}},
         "KMD_dmPaperSize",
         nullptr,
         {{"KMD_rdmFuncSelectDuplex", "0"},
          {"KMD_dmDuplex", "DMDUP_SIMPLEX"},
          {"KMD_rdmFuncSelectStaple", "0"},
          {"KMD_rdmOutputTrayID", "RDMOUTTRAY_STANDARD"}}},
        {"stapling turns sorting on",
         {{"KMD_rdmFuncSelectStaple", "1"}},
         "KMD_rdmFuncSelectStaple",
         nullptr,
         {{"KMD_rdmFuncSelectSort", "1"}}},
        {"a held job without a hard disk becomes a normal job",
         {{"KMD_rdmPrnMethod", "IDS_PRINTTYPE_HOLD"}},
         "KMD_rdmPrnMethod",
         nullptr,
         {{"KMD_rdmPrnMethod", "IDS_PRINTTYPE_NORMAL"}}},
        {"a locked job without a user name opens the print-type dialog",
         {{"KMD_rdmOutputOptionTypeHDD", "1"}, {"KMD_rdmPrnMethod", "IDS_PRINTTYPE_SECURITY"}},
         "KMD_rdmPrnMethod",
         "KMD_IDD_DIALOG_PRINTTYPE",
         {{"KMD_rdmPrnMethod", "IDS_PRINTTYPE_SECURITY"}}},
        {"transparencies move to the bypass",
         {{"KMD_dmDefaultSource", "DMBIN_TRAY1"}, {"KMD_rdmMediaType", "DMMEDIA_TRANSPARENCY"}},
         "KMD_rdmMediaType",
         nullptr,
         {{"KMD_dmDefaultSource", "DMBIN_MANUAL"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.settings);
        EXPECT_EQ(CondRunItemTransact(Node(c.key), ctx), c.page ? Page(c.page) : 0);
        for (const Setting& s : c.after) {
            std::string value = s.value;
            uint64_t expected =
                value[0] >= '0' && value[0] <= '9' ? std::stoull(value) : Value(s.value);
            EXPECT_EQ(Option(s.key), expected) << s.key;
        }
        EXPECT_EQ(StackTop(), 0);
    }
}

} // namespace
