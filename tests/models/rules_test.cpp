// The rules of both model descriptions as the constraint engine runs them: what the installed
// options exclude, what the paper and media disable, which alert a change raises first, and
// what the transacts change.
#include <fstream>
#include <iterator>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/paths.h"
#include "tests/support/eval_fixture.h"

namespace {

// Reads the whole model file as bytes. Binary mode keeps line endings as they are stored, and the
// pair of stream iterators becomes the range the string is built from. A file that cannot be
// opened yields an empty string here and no error, so a wrong name shows up only later, when the
// text is used.
std::string ModelText(const char* name) {
    std::ifstream in(TestSourceDir() + "/models/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A setting: an option value name, a number (leading digit) or, after "text:", a text.
struct Setting {
    // The name handed to Key(). Both members are borrowed pointers, so they must point to text
    // that outlives the case, as the string literals in the tables do.
    const char* key;
    // The first characters choose how Start stores it: "DMPAPER_A4" goes in as an option name,
    // "400" as the number 400 and "text:abc" as the text abc.
    const char* value;
};

// Selects which of two engine queries CheckOptions makes. Excluded asks whether an option is left
// out of the choice, Disabled whether it is shown greyed.
enum class Ask { Excluded, Disabled };

// The page's paper and tray 1's, fed from tray 1, then the further settings.
std::vector<Setting> FedFromTray1(const char* tray, const char* paper,
                                  std::vector<Setting> more = {}) {
    // The positions matter as well as the contents: FedFrom overwrites entry 1 (the source) and
    // entry 2 (the tray's paper key) by index. Reordering this list, or putting something in front
    // of it, would make FedFrom change the wrong settings without any compile error.
    std::vector<Setting> settings = {{"KMD_rdmOutPaperSize", "DMPAPER_SAME_AS_INPUT"},
                                     {"KMD_dmDefaultSource", "DMBIN_TRAY1"},
                                     {"KMD_rdmTray1Paper", tray},
                                     {"KMD_dmPaperSize", paper}};
    // The further settings go behind the four fixed ones, which keeps the fixed indexes valid.
    // Start applies the list from front to back, so a key repeated in the further settings is set
    // a second time, after its fixed value.
    settings.insert(settings.end(), more.begin(), more.end());
    return settings;
}

// As FedFromTray1, from another source whose paper key is given.
std::vector<Setting> FedFrom(const char* source, const char* trayKey, const char* tray,
                             const char* paper, std::vector<Setting> more = {}) {
    // The list is taken by value, so it can be moved on instead of copied again; it must not be
    // read after this line.
    std::vector<Setting> settings = FedFromTray1(tray, paper, std::move(more));
    // Example: DMBIN_TRAY2, KMD_rdmTray2Paper, DMPAPER_A4 and DMPAPER_LETTER first give tray 1
    // holding A4 for a Letter page. Changing entry 1 makes tray 2 the source.
    settings[1].value = source;
    // Only the key is replaced. The paper stays as entry 2's value, so in the same example the
    // list now says that tray 2 holds A4, and tray 1's paper is no longer set at all.
    settings[2].key = trayKey;
    return settings;
}

// A4 portrait from tray 1 stapled top right, slanted, by the inner finisher; the tray holds the
// paper as loaded (turned "0") or turned a quarter ("1").
std::vector<Setting> SlantedTopRightOfA4ForTheInnerFinisher(const char* turned) {
    // The tray and the page are both A4, so a mismatch between them cannot be what raises an
    // alert. The two callers in each alert table differ only in the turned value, which ties the
    // different results to how the paper is loaded.
    return FedFromTray1("DMPAPER_A4", "DMPAPER_A4",
                        {{"KMD_dmOrientation", "DMORIENT_PORTRAIT"},
                         {"KMD_rdmOutputOptionTypeFin1000", "1"},
                         {"KMD_rdmTrayOrient0", turned},
                         {"KMD_rdmFuncSelectStaple", "1"},
                         {"KMD_rdmStapleType", "RDMSTAPLE_RIGHTTOPSLANT"}});
}

// One question to the engine: with these settings, is the option, or the item itself, excluded or
// disabled?
struct OptionCase {
    const char* what;
    std::vector<Setting> settings;
    Ask ask;
    const char* key;
    const char* option; // null: the item itself
    // Compared for equality with the int the engine returns, so a nonzero answer other than 1
    // fails too.
    int expected;
};

// One change to a setting and the message it should raise. Only the first alert that holds is
// looked at, so a case with two conflicts also pins down the order of the rows.
struct AlertCase {
    const char* what;
    std::vector<Setting> settings;
    const char* key;
    const char* message; // null: none
};

// One transact run: the settings before it, the item whose transact runs, where it ends and what
// it leaves. Only the keys listed as the after state are compared; a change to another setting
// goes unnoticed unless its key is added there.
struct TransactCase {
    const char* what;
    std::vector<Setting> settings;
    const char* key;
    const char* page; // the page the run stops at; null: it completes
    std::vector<Setting> after;
};

// The engine world shared by the tests of both models. A derived fixture names its model file in
// SetUp, and a test then hands its tables to the Check methods, which restart the settings for
// each case.
class ModelRulesWorld : public EvalWorld {
  protected:
    // Prepares the base world first and then gives it the model's text. The base call is qualified
    // because this runs from a derived SetUp: a plain SetUp() would dispatch back to that override
    // and recurse without end.
    void UseModel(const char* file) {
        EvalWorld::SetUp();
        Use(ModelText(file));
    }

    // Clears every setting, then applies the case's.
    void Start(const std::vector<Setting>& settings) {
        // The cases of a test share one ctx, so without this wipe a case would inherit what the
        // previous one set or what its transact changed. It also gives the empty settings list its
        // meaning: no option installed and nothing selected.
        std::memset(ctx->devmode, 0, sizeof(SettingsBuffer));
        // Has to come after the wipe, which would erase whatever this writes to the buffer, and
        // before the case's settings are applied.
        DmFixPrivateSizes(ctx->devmode);
        for (const Setting& s : settings) {
            // A copy as std::string makes the tests below hold for an empty value too: its element
            // 0 is then a null character, which is no digit, so the value is treated as a name.
            std::string value = s.value;
            // With start position 0, rfind matches at the beginning only, which makes this a
            // prefix test. It keeps "text:1234" a text, where a plain "1234" would be stored as a
            // number.
            if (value.rfind("text:", 0) == 0) {
                // Drops the five characters of the prefix, so "text:12" leaves "12".
                texts_.push_back(value.substr(5));
                // ItemSetValue takes numbers and texts through the same integer parameter, so a
                // text is passed as its address. A failing ASSERT here, as in the branches below,
                // returns from Start only: the calling loop still makes its check with the
                // settings applied so far, so the first failure reported is the one to look at.
                ASSERT_TRUE(ItemSetValue(ctx, Key(s.key),
                                         reinterpret_cast<uintptr_t>(texts_.back().c_str())))
                    << s.key;
            } else if (value[0] >= '0' && value[0] <= '9') {
                // Only the leading digit has been tested. stoull reads up to the first character
                // that is no digit, so an option name must not begin with one.
                ASSERT_TRUE(ItemSetValue(ctx, Key(s.key), std::stoull(value))) << s.key;
            } else {
                // Names go through Value() to an option id and are set by that id, not as a raw
                // number, so the engine can refuse an id and fail the case.
                ASSERT_TRUE(ItemSetOptionById(ctx, Key(s.key), Value(s.value))) << s.key;
            }
        }
    }
    // The option value a key holds now, or its stored number.
    uint64_t Option(const char* key) { return ItemGetOptionById(ctx, Key(key), nullptr); }
    // Alerts and transacts start from an item's node, while the option queries take its symbol.
    DescItemNode* Node(const char* key) { return DescGetItem(Key(key), ctx); }
    // The id starts at 0 so that the result is defined even if the lookup writes nothing. As 0
    // also stands for "no alert" in CheckAlerts, the EXPECT is needed: without it a misspelt
    // message name could pass as a case that raises none.
    uint16_t Message(const char* name) {
        uint16_t id = 0;
        EXPECT_TRUE(DescDefaultSymbols()->findMessage(name, &id)) << name;
        return id;
    }
    // Pages are looked up among the groups. As in Message, an unknown name is reported on its own,
    // because 0 means a completed run to CheckTransacts.
    uint16_t Page(const char* name) {
        uint16_t id = 0;
        EXPECT_TRUE(DescDefaultSymbols()->findGroup(name, &id)) << name;
        return id;
    }

    // Taking the array by reference lets the compiler deduce its length, so rows can be added to a
    // table without keeping a count.
    template <size_t N> void CheckOptions(const OptionCase (&cases)[N]) {
        for (const OptionCase& c : cases) {
            // Adds the case's description to any failure in this pass of the loop; the line number
            // alone would be the same for all rows.
            SCOPED_TRACE(c.what);
            Start(c.settings);
            // Without an option name the query gets 0, the form used for asking about the item
            // itself, such as whether stapling as a whole is greyed.
            unsigned option = c.option ? Value(c.option) : 0;
            // Both queries take the same arguments, so a row moves from one to the other by
            // changing its ask value alone.
            int got = c.ask == Ask::Excluded
                          ? CondIsOptionExcludedBySymbol(Symbol(c.key), option, ctx)
                          : CondIsOptionDisabledBySymbol(Symbol(c.key), option, ctx);
            EXPECT_EQ(got, c.expected);
            // An evaluation has to leave the stack as empty as it found it. Checking after each
            // case names the rule that left something behind, before it can disturb the next case.
            EXPECT_EQ(StackTop(), 0);
        }
    }
    // The settings already contain the change when the engine is asked, so a row lists the new
    // value together with the settings it conflicts with.
    template <size_t N> void CheckAlerts(const AlertCase (&cases)[N]) {
        for (const AlertCase& c : cases) {
            SCOPED_TRACE(c.what);
            Start(c.settings);
            // The message name is turned into its id for the comparison; 0 is expected where no
            // alert holds.
            EXPECT_EQ(CondFindAlert(Node(c.key), ctx), c.message ? Message(c.message) : 0);
            EXPECT_EQ(StackTop(), 0);
        }
    }
    // Runs the item's transact once and then reads the settings back, so the order of the two
    // steps is essential. The after state is compared for a run that stops at a page as well: the
    // locked job without a user name must still be a locked job when the dialog opens.
    template <size_t N> void CheckTransacts(const TransactCase (&cases)[N]) {
        for (const TransactCase& c : cases) {
            SCOPED_TRACE(c.what);
            Start(c.settings);
            EXPECT_EQ(CondRunItemTransact(Node(c.key), ctx), c.page ? Page(c.page) : 0);
            for (const Setting& s : c.after) {
                std::string value = s.value;
                // The same leading-digit rule as in Start, but without its text branch. A "text:"
                // entry in an after list would be looked up as an option name, so texts cannot be
                // checked this way.
                uint64_t expected =
                    value[0] >= '0' && value[0] <= '9' ? std::stoull(value) : Value(s.value);
                // Option gives either an option id or a stored number, which is why the expected
                // value may come from Value() or from stoull.
                EXPECT_EQ(Option(s.key), expected) << s.key;
            }
            EXPECT_EQ(StackTop(), 0);
        }
    }

  private:
    std::vector<std::string> texts_;
};

// Googletest builds a new fixture for each test, so the model is loaded afresh and nothing carries
// over between tests.
class QK7700Rules : public ModelRulesWorld {
  protected:
    void SetUp() override { UseModel("QK7700ZP.QDF"); }
};

class QK7600Rules : public ModelRulesWorld {
  protected:
    void SetUp() override { UseModel("QK7600ZP.QDF"); }
};

// Exclusion is tested on installed units, memory and orientation; greying on paper, duplex and
// scaling.
TEST_F(QK7700Rules, OptionsExcludedAndDisabled) {
    // Many rows form pairs that differ in one setting, so the second shows that this setting
    // decides. In the A5 row the tray and the page agree, which leaves the finisher as the reason
    // for greying; in the B5 row the finisher could staple the A4 in the tray, but the page asks
    // for another paper.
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
        {"the set-up page shows trays 3 and 4 with the bank",
         {{"KMD_rdmSourceOptionTypeBank", "1"}},
         Ask::Excluded,
         "KMD_IDC_INIT_STATIC_TRAY4",
         nullptr,
         0},
        {"the set-up page shows the large-capacity tray while installed",
         {{"KMD_rdmSourceOptionTypeLCT1", "1"}},
         Ask::Excluded,
         "KMD_IDC_INIT_STATIC_LCTTRAY",
         nullptr,
         0},
        {"without it", {}, Ask::Excluded, "KMD_IDC_INIT_STATIC_LCTTRAY", nullptr, 1},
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
        {"stapling is greyed for A5, which the inner finisher cannot staple",
         FedFromTray1("DMPAPER_A5", "DMPAPER_A5", {{"KMD_rdmOutputOptionTypeFin1000", "1"}}),
         Ask::Disabled, "KMD_rdmFuncSelectStaple", nullptr, 1},
        {"stapling A4 from tray 1",
         FedFromTray1("DMPAPER_A4", "DMPAPER_A4", {{"KMD_rdmOutputOptionTypeFin1000", "1"}}),
         Ask::Disabled, "KMD_rdmFuncSelectStaple", nullptr, 0},
        {"stapling is greyed while the selected tray holds another paper",
         FedFromTray1("DMPAPER_A4", "DMPAPER_B5", {{"KMD_rdmOutputOptionTypeFin1000", "1"}}),
         Ask::Disabled, "KMD_rdmFuncSelectStaple", nullptr, 1},
        {"the booklet finisher staples A4 that tray 1 feeds turned a quarter",
         FedFromTray1("DMPAPER_A4", "DMPAPER_A4",
                      {{"KMD_rdmOutputOptionTypeFin2000", "1"}, {"KMD_rdmTrayOrient0", "1"}}),
         Ask::Disabled, "KMD_rdmFuncSelectStaple", nullptr, 0},
        {"held jobs need the hard disk",
         {},
         Ask::Excluded,
         "KMD_rdmPrnMethod",
         "IDS_PRINTTYPE_HOLD",
         1},
        // Without it every print type but the normal one becomes normal again, so none other
        // is offered.
        {"locked jobs need the hard disk",
         {},
         Ask::Excluded,
         "KMD_rdmPrnMethod",
         "IDS_PRINTTYPE_SECURITY",
         1},
        {"remote jobs need the hard disk",
         {},
         Ask::Excluded,
         "KMD_rdmPrnMethod",
         "IDS_PRINTTYPE_REMOTE",
         1},
        {"locked jobs with the hard disk",
         {{"KMD_rdmOutputOptionTypeHDD", "1"}},
         Ask::Excluded,
         "KMD_rdmPrnMethod",
         "IDS_PRINTTYPE_SECURITY",
         0},
    };
    CheckOptions(cases);
}

// Looks for alerts without running a transact, so a conflicting setting stays as given. That is
// why the locked-print rows work without a hard disk here.
TEST_F(QK7700Rules, FirstAlertThatHolds) {
    // The envelope with both duplex and stapling must give the duplex message, while stapling
    // alone gives the staple message; swapping those rows in the model would break the first. A
    // PIN of "12" is refused and "1234" accepted. In the last row, 400 % both ways means 4 x 4 =
    // 16 times the area of the plain A4 page, which no longer fits.
    const AlertCase cases[] = {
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
        {"slanted top right of A4 loaded turned a quarter: the corner does not reach the stapler",
         SlantedTopRightOfA4ForTheInnerFinisher("1"), "KMD_rdmStapleType",
         "KMD_StaplePunchOnMessage"},
        {"slanted top right of A4 loaded as usual", SlantedTopRightOfA4ForTheInnerFinisher("0"),
         "KMD_rdmStapleType", nullptr},
        {"saddle stitch of A4 with the booklet finisher",
         FedFromTray1("DMPAPER_A4", "DMPAPER_A4",
                      {{"KMD_dmOrientation", "DMORIENT_PORTRAIT"},
                       {"KMD_rdmOutputOptionTypeFin2000", "1"},
                       {"KMD_rdmFuncSelectStaple", "1"},
                       {"KMD_rdmStapleType", "RDMSTAPLE_SADDLE"}}),
         "KMD_rdmStapleType", nullptr},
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
    CheckAlerts(cases);
}

// Rows that expect a setting to stay matter as much as those that expect a change: they catch a
// transact whose condition has become too wide.
TEST_F(QK7700Rules, TransactsChangeSettings) {
    // Grey returns to automatic colour only with KMD_wdmUIStart at 1 and KMD_rdmUseUserMacro
    // unset; one row breaks each condition and expects grey to stay. The locked job has the hard
    // disk installed, as it would otherwise become a normal job before reaching the dialog. The
    // fallback from 1200 dpi never sets KMD_rdmDstResolutionH, so finding 600 there shows that the
    // transact writes both directions.
    const TransactCase cases[] = {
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
        {"monochrome prints in grayscale",
         {{"KMD_rdmColorMode", "RDMCOLORMODE_AUTO"}, {"KMD_dmColor", "DMCOLOR_MONOCHROME"}},
         "KMD_dmColor",
         nullptr,
         {{"KMD_rdmColorMode", "RDMCOLORMODE_MONO"}}},
        {"colour keeps the colour mode",
         {{"KMD_rdmColorMode", "RDMCOLORMODE_AUTO"}, {"KMD_dmColor", "DMCOLOR_COLOR"}},
         "KMD_dmColor",
         nullptr,
         {{"KMD_rdmColorMode", "RDMCOLORMODE_AUTO"}}},
        {"colour picked in the sheet after greyscale prints in colour again",
         {{"KMD_wdmUIStart", "1"},
          {"KMD_rdmColorMode", "RDMCOLORMODE_MONO"},
          {"KMD_dmColor", "DMCOLOR_COLOR"}},
         "KMD_dmColor",
         nullptr,
         {{"KMD_rdmColorMode", "RDMCOLORMODE_AUTO"}}},
        {"a colour favourite picked in the sheet after greyscale prints in colour again",
         {{"KMD_wdmUIStart", "1"},
          {"KMD_rdmColorMode", "RDMCOLORMODE_MONO"},
          {"KMD_dmColor", "DMCOLOR_COLOR"}},
         "KMD_rdmPresetNo",
         nullptr,
         {{"KMD_rdmColorMode", "RDMCOLORMODE_AUTO"}}},
        {"colour picked keeps the grey mode of the user's own quality settings",
         {{"KMD_wdmUIStart", "1"},
          {"KMD_rdmUseUserMacro", "1"},
          {"KMD_rdmColorMode", "RDMCOLORMODE_MONO"},
          {"KMD_dmColor", "DMCOLOR_COLOR"}},
         "KMD_dmColor",
         nullptr,
         {{"KMD_rdmColorMode", "RDMCOLORMODE_MONO"}}},
        {"a grey mode a program set outside the sheet stays with colour",
         {{"KMD_wdmUIStart", "0"},
          {"KMD_rdmColorMode", "RDMCOLORMODE_MONO"},
          {"KMD_dmColor", "DMCOLOR_COLOR"}},
         "KMD_dmColor",
         nullptr,
         {{"KMD_rdmColorMode", "RDMCOLORMODE_MONO"}}},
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
        {"a paper tray 1 does not hold sends the job to automatic selection",
         FedFromTray1("DMPAPER_A4", "DMPAPER_LETTER"),
         "KMD_dmPaperSize",
         nullptr,
         {{"KMD_dmDefaultSource", "DMBIN_AUTO"}}},
        {"a paper tray 1 holds keeps it",
         FedFromTray1("DMPAPER_LETTER", "DMPAPER_LETTER"),
         "KMD_dmPaperSize",
         nullptr,
         {{"KMD_dmDefaultSource", "DMBIN_TRAY1"}}},
        {"A5 turns stapling off when only the inner finisher is there",
         FedFromTray1("DMPAPER_A5", "DMPAPER_A5",
                      {{"KMD_rdmOutputOptionTypeFin1000", "1"}, {"KMD_rdmFuncSelectStaple", "1"}}),
         "KMD_dmPaperSize",
         nullptr,
         {{"KMD_rdmFuncSelectStaple", "0"}}},
        {"A5 keeps stapling on with the booklet finisher",
         FedFromTray1("DMPAPER_A5", "DMPAPER_A5",
                      {{"KMD_rdmOutputOptionTypeFin2000", "1"}, {"KMD_rdmFuncSelectStaple", "1"}}),
         "KMD_dmPaperSize",
         nullptr,
         {{"KMD_rdmFuncSelectStaple", "1"}}},
        {"a paper tray 2 does not hold",
         FedFrom("DMBIN_TRAY2", "KMD_rdmTray2Paper", "DMPAPER_A4", "DMPAPER_LETTER"),
         "KMD_dmPaperSize",
         nullptr,
         {{"KMD_dmDefaultSource", "DMBIN_AUTO"}}},
        {"a paper the large-capacity tray holds",
         FedFrom("DMBIN_LCT", "KMD_rdmTray26PaperLCT1", "DMPAPER_A4", "DMPAPER_A4",
                 {{"KMD_rdmSourceOptionTypeLCT1", "1"}}),
         "KMD_dmPaperSize",
         nullptr,
         {{"KMD_dmDefaultSource", "DMBIN_LCT"}}},
        {"a paper the large-capacity tray does not hold",
         FedFrom("DMBIN_LCT", "KMD_rdmTray26PaperLCT1", "DMPAPER_A4", "DMPAPER_B5",
                 {{"KMD_rdmSourceOptionTypeLCT1", "1"}}),
         "KMD_dmPaperSize",
         nullptr,
         {{"KMD_dmDefaultSource", "DMBIN_AUTO"}}},
        {"transparencies move to the bypass",
         {{"KMD_dmDefaultSource", "DMBIN_TRAY1"}, {"KMD_rdmMediaType", "DMMEDIA_TRANSPARENCY"}},
         "KMD_rdmMediaType",
         nullptr,
         {{"KMD_dmDefaultSource", "DMBIN_MANUAL"}}},
        // The resolution chosen by its code is the one the pages are drawn at.
        {"1200 dpi chosen on A4 draws at 1200 dpi",
         {{"KMD_rdmOutPaperSize", "DMPAPER_SAME_AS_INPUT"},
          {"KMD_dmPaperSize", "DMPAPER_A4"},
          {"KMD_rdmDstResolutionW", "600"},
          {"KMD_rdmDstResolutionH", "600"},
          {"KMD_rdmDstResolutionBoth", "RDMRES_1200"}},
         "KMD_rdmDstResolutionBoth",
         nullptr,
         {{"KMD_rdmDstResolutionBoth", "RDMRES_1200"},
          {"KMD_rdmDstResolutionW", "1200"},
          {"KMD_rdmDstResolutionH", "1200"}}},
        {"600 dpi chosen draws at 600 dpi",
         {{"KMD_rdmDstResolutionW", "1200"},
          {"KMD_rdmDstResolutionH", "1200"},
          {"KMD_rdmDstResolutionBoth", "RDMRES_600"}},
         "KMD_rdmDstResolutionBoth",
         nullptr,
         {{"KMD_rdmDstResolutionW", "600"}, {"KMD_rdmDstResolutionH", "600"}}},
        {"1200 dpi on A4 enlarged to 400 % falls back to 600 dpi",
         {{"KMD_rdmOutPaperSize", "DMPAPER_SAME_AS_INPUT"},
          {"KMD_dmPaperSize", "DMPAPER_A4"},
          {"KMD_rdmDstResolutionW", "600"},
          {"KMD_rdmDstResolutionBoth", "RDMRES_1200"},
          {"KMD_rdmLoadShare", "3"},
          {"KMD_rdmFuncSelectScale", "1"},
          {"KMD_rdmScaleType", "RDMSCALE_FREE"},
          {"KMD_rdmScaleH", "400"},
          {"KMD_rdmScaleV", "400"}},
         "KMD_rdmDstResolutionBoth",
         nullptr,
         {{"KMD_rdmDstResolutionBoth", "RDMRES_600"},
          {"KMD_rdmDstResolutionW", "600"},
          {"KMD_rdmDstResolutionH", "600"}}},
    };
    CheckTransacts(cases);
}

// The QK7600 has the inner finisher only, and no large-capacity tray.
TEST_F(QK7600Rules, TheFedPaperDecidesStapling) {
    // Tray 4 holds A3 while the page is A4, a size this finisher staples from tray 1, so the
    // greying comes from the paper in the selected tray.
    const OptionCase options[] = {
        {"stapling A4 from tray 1",
         FedFromTray1("DMPAPER_A4", "DMPAPER_A4", {{"KMD_rdmOutputOptionTypeFin1000", "1"}}),
         Ask::Disabled, "KMD_rdmFuncSelectStaple", nullptr, 0},
        {"stapling is greyed for A5",
         FedFromTray1("DMPAPER_A5", "DMPAPER_A5", {{"KMD_rdmOutputOptionTypeFin1000", "1"}}),
         Ask::Disabled, "KMD_rdmFuncSelectStaple", nullptr, 1},
        {"stapling is greyed while tray 4 holds another paper",
         FedFrom("DMBIN_TRAY4", "KMD_rdmTray4Paper", "DMPAPER_A3", "DMPAPER_A4",
                 {{"KMD_rdmOutputOptionTypeFin1000", "1"}}),
         Ask::Disabled, "KMD_rdmFuncSelectStaple", nullptr, 1},
    };
    // The checks report with EXPECT, so a wrong answer in this table does not keep the alert and
    // transact tables below from running.
    CheckOptions(options);
    // The same helper and the same expected message as for the QK7700, so a difference between the
    // two models' staple rules shows up here.
    const AlertCase alerts[] = {
        {"slanted top right of A4 loaded turned a quarter",
         SlantedTopRightOfA4ForTheInnerFinisher("1"), "KMD_rdmStapleType",
         "KMD_StaplePunchOnMessage"},
        {"slanted top right of A4 loaded as usual", SlantedTopRightOfA4ForTheInnerFinisher("0"),
         "KMD_rdmStapleType", nullptr},
    };
    CheckAlerts(alerts);
    // Tray 3 is selected without installing KMD_rdmSourceOptionTypeBank. The paper transact is
    // therefore expected to judge the source by the paper it holds: A4 in the tray for a Letter
    // page gives automatic selection, and Letter for Letter keeps tray 3.
    const TransactCase transacts[] = {
        {"a paper tray 3 does not hold sends the job to automatic selection",
         FedFrom("DMBIN_TRAY3", "KMD_rdmTray3Paper", "DMPAPER_A4", "DMPAPER_LETTER"),
         "KMD_dmPaperSize",
         nullptr,
         {{"KMD_dmDefaultSource", "DMBIN_AUTO"}}},
        {"a paper tray 3 holds keeps it",
         FedFrom("DMBIN_TRAY3", "KMD_rdmTray3Paper", "DMPAPER_LETTER", "DMPAPER_LETTER"),
         "KMD_dmPaperSize",
         nullptr,
         {{"KMD_dmDefaultSource", "DMBIN_TRAY3"}}},
        {"A5 turns stapling off",
         FedFromTray1("DMPAPER_A5", "DMPAPER_A5",
                      {{"KMD_rdmOutputOptionTypeFin1000", "1"}, {"KMD_rdmFuncSelectStaple", "1"}}),
         "KMD_dmPaperSize",
         nullptr,
         {{"KMD_rdmFuncSelectStaple", "0"}}},
    };
    // Each row starts from cleared settings, so what the option and alert tables set before has no
    // effect on these runs.
    CheckTransacts(transacts);
}

} // namespace
