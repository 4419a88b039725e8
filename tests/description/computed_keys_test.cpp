// The computed condition keys over set values, on both model descriptions: for each family
// (orientation of the fed sheet, finisher positions, sizes, staple and punch positions, the
// finishing direction, tray papers, cover trays, paper classes, the resolution fall-back) the
// cases that flip the answer; the cached getters and the predicates under them; and the
// resolution check read again while it runs.
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/rules/cond_computed.h"
#include "common/settings/cond_getters.h"
#include "common/catalogue/model_record.h"
#include "tests/support/paths.h"
#include "tests/support/eval_fixture.h"

namespace {

// Binary mode keeps the "\r\n" line ends of the model file as they are on disk; the test at the
// end of this file searches for a line with that ending and inserts more of them. A file that
// cannot be opened gives an empty string, with no failure raised here.
std::string ModelText(const char* name) {
    std::ifstream in(TestSourceDir() + "/models/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Papers and positions.
enum : uint64_t {
    // The numbers are those of the Windows DMPAPER_ constants, so a plain 9 in an expectation
    // below is A4 and 8 is A3. Papers without a name here, such as 256 or 512, are written as
    // numbers in the cases.
    kLetter = 1,
    kTabloid = 3,
    kStatement = 6,
    kExecutive = 7,
    kA3 = 8,
    kA4 = 9,
    kA5 = 11,
    kB5 = 13,
    // Not a paper. Start stores it as the output size, and no case overrides it, so a case picks
    // its paper through dmPaperSize alone.
    kSameAsInput = 1024,
};

using Settings = std::vector<std::pair<unsigned, int64_t>>;

// One row of a table: Check builds the settings, reads the key through the evaluator and compares.
// Rows do not build on each other.
struct Case {
    const char* what;
    // Written after the defaults of Start and in list order, so a pair here replaces the default
    // for the same key. {dmPaperSize, kA3} alone asks for A3 while tray 1 still holds A4; a case
    // that wants A3 to be fed from tray 1 sets rdmTray1Paper too.
    Settings settings;
    unsigned key;
    int32_t expected;
    // Changes only the model code in the context's model record. The rdmMachineID setting is a
    // separate input that stays at 172 unless the settings of the row change it, so a rule that
    // looks at the machine ID does not react to this field.
    unsigned model = 0; // model code; 0: the installed model's (172)
};

// The parameter is the file name of a model description. A test of this suite runs once for each
// name given to INSTANTIATE_TEST_SUITE_P below, so an expectation added here has to hold on both
// descriptions.
class ComputedKeys : public EvalWorld, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        EvalWorld::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so control still
        // arrives here. Without the check the description would be loaded into a context that may
        // not have been built.
        if (!HasFatalFailure())
            Use(ModelText(GetParam()));
    }

    // A4 in tray 1 (tray orientation 0) fed from tray 1, portrait, nothing installed; then
    // the case's settings.
    void Start(const Settings& settings, unsigned model = 0) {
        // Start is called many times on one context, so the whole buffer is cleared first and a
        // key that neither list names reads 0: no finisher, no lock, no turned tray.
        // DmFixPrivateSizes has to come after the memset, which would wipe whatever it puts into
        // the buffer.
        std::memset(ctx->devmode, 0, sizeof(SettingsBuffer));
        DmFixPrivateSizes(ctx->devmode);
        // Written on every call, also for the default, so that a row run as model 150 does not
        // leave 150 behind for the next row.
        ctx->model->slots[kModelCode].number = model ? model : 172;
        // The document asks for A4 from source 1 and tray 1 holds A4, so the tray match succeeds
        // before a case changes anything. Many cases therefore need only the finisher or the one
        // setting that flips the answer.
        for (const auto& [key, value] : Settings{{Key::rdmOutPaperSize, kSameAsInput},
                                                 {Key::dmOrientation, 1},
                                                 {Key::dmPaperSize, kA4},
                                                 {Key::dmDefaultSource, 1},
                                                 {Key::rdmTray1Paper, kA4},
                                                 {Key::rdmMachineID, 172}})
            Put(key, value);
        // Must run second: the last write to a key wins, which is how a case replaces a default.
        for (const auto& [key, value] : settings)
            Put(key, value);
    }
    // Takes a signed value so that tables can hold negative numbers; the cast sign-extends them to
    // 64 bits. A failing ASSERT leaves only this function, so Start goes on with the next pair,
    // but the test is marked as failed and the message names the key.
    void Put(unsigned key, int64_t value) {
        ASSERT_TRUE(ItemSetValue(ctx, key, static_cast<uint64_t>(value))) << key;
    }
    // The key as the rules read it.
    int32_t Read(unsigned key) {
        // The smallest program the evaluator accepts for a key: one cell that pushes its value and
        // one that ends the run and returns it. Going through CondEvaluate rather than calling the
        // computed-key function tests the dispatch that the rules depend on. Key numbers have to
        // fit the 16 bits of a cell.
        const CondCell code[] = {{COND_KEY, static_cast<uint16_t>(key)},
                                 {COND_OPERATOR, COND_OP_END}};
        return CondEvaluate(code, ctx);
    }
    // The expectations are non-fatal, so one wrong row does not hide the rows after it. The stack
    // has to be empty after each read because a computed key may run further evaluations inside
    // its own; a value left over by one of them would show here.
    void Check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            // Puts the text of the row into a failure message. A text that starts with "..."
            // continues an earlier one in words only: Start has rebuilt the settings in between,
            // so the row repeats all the settings it needs.
            SCOPED_TRACE(c.what);
            Start(c.settings, c.model);
            EXPECT_EQ(Read(c.key), c.expected) << "key " << c.key;
            EXPECT_EQ(StackTop(), 0);
        }
    }
};

// The key reads 0 for a sheet fed portrait and 1 for landscape. It starts from the page
// orientation and can be turned: landscape (1) with 2-up gives 0 again. The type keys count only
// while their function is on, which is why duplex type 17 gives 1 with rdmFuncSelectDuplex set and
// 0 without it.
TEST_P(ComputedKeys, OrientationOfTheFedSheet) {
    const unsigned k = Key::PrintPaperOrient;
    Check({
        {"portrait", {}, k, 0},
        {"landscape", {{Key::dmOrientation, 2}}, k, 1},
        {"2-up turns portrait pages", {{Key::rdmFuncSelectNup, 1}, {Key::rdmNUPType, 1}}, k, 1},
        {"2-up turns landscape pages",
         {{Key::dmOrientation, 2}, {Key::rdmFuncSelectNup, 1}, {Key::rdmNUPType, 1}},
         k,
         0},
        {"N-up type 19 turns nothing", {{Key::rdmFuncSelectNup, 1}, {Key::rdmNUPType, 19}}, k, 0},
        {"a binding that turns the sheet",
         {{Key::rdmFuncSelectDuplex, 1}, {Key::rdmDuplexType, 17}},
         k,
         1},
        {"a plain binding", {{Key::rdmFuncSelectDuplex, 1}, {Key::rdmDuplexType, 16}}, k, 0},
        {"the turning binding with duplex off", {{Key::rdmDuplexType, 17}}, k, 0},
    });
}

// A position needs an installed finisher, a tray that really holds the document's paper, and a
// size the finisher takes in that feed direction. The size keys in the same table look at the
// paper alone: A5 is a punch size with no finisher installed and A4 still in tray 1.
TEST_P(ComputedKeys, FinisherPositions) {
    // The two keys are not opposites, so one must not be derived from the other. With A4, turning
    // tray 1 moves the 1 from the portrait key to the landscape key, but turned A3 reads 0 for
    // landscape, and without a finisher the portrait key is 0 as well.
    const unsigned port = Key::Fin2250PortSet, land = Key::Fin2250LandSet;
    // Source 7 is automatic selection, which passes over locked trays. With tray 1 locked, A4 in
    // tray 2 gives 1; take that paper away and the answer is 0, although locked tray 1 still holds
    // A4. The model rows show that paper lists differ too: paper 517 is a Fin500 size on model 172
    // and not on 146.
    Check({
        {"A4 fed portrait to the booklet finisher",
         {{Key::rdmOutputOptionTypeFin2000, 1}},
         port,
         1},
        {"... not landscape", {{Key::rdmOutputOptionTypeFin2000, 1}}, land, 0},
        {"no finisher", {}, port, 0},
        {"the tray feeds A4 turned",
         {{Key::rdmOutputOptionTypeFin2000, 1}, {Key::rdmTrayOrient0, 1}},
         port,
         0},
        {"... so landscape",
         {{Key::rdmOutputOptionTypeFin2000, 1}, {Key::rdmTrayOrient0, 1}},
         land,
         1},
        {"A3 turned cannot be finished landscape",
         {{Key::rdmOutputOptionTypeFin2000, 1},
          {Key::dmPaperSize, kA3},
          {Key::rdmTray1Paper, kA3},
          {Key::rdmTrayOrient0, 1}},
         land,
         0},
        {"the tray holds another paper",
         {{Key::rdmOutputOptionTypeFin2000, 1}, {Key::rdmTray1Paper, kA3}},
         port,
         0},
        {"automatic selection finds A4 in tray 2",
         {{Key::rdmOutputOptionTypeFin2000, 1},
          {Key::dmDefaultSource, 7},
          {Key::rdmTrayLock0, 1},
          {Key::rdmTray2Paper, kA4}},
         port,
         1},
        {"... but not when only locked tray 1 holds it",
         {{Key::rdmOutputOptionTypeFin2000, 1}, {Key::dmDefaultSource, 7}, {Key::rdmTrayLock0, 1}},
         port,
         0},
        {"A5 with the flag-1 size list",
         {{Key::rdmOutputOptionTypeFin2000, 1}, {Key::dmPaperSize, kA5}, {Key::rdmTray1Paper, kA5}},
         port,
         1},
        {"A5 is no staple size", {{Key::dmPaperSize, kA5}}, Key::Fin2250StapleSupportSize, 0},
        {"A5 is a punch size", {{Key::dmPaperSize, kA5}}, Key::Fin2250PunchSupportSize, 1},
        {"statement with the booklet finisher",
         {{Key::rdmOutputOptionTypeFin2000, 1},
          {Key::dmPaperSize, kStatement},
          {Key::rdmTray1Paper, kStatement}},
         port,
         1},
        {"statement with the other finisher of the family",
         {{Key::rdmOutputOptionTypeFin3000, 1},
          {Key::dmPaperSize, kStatement},
          {Key::rdmTray1Paper, kStatement}},
         port,
         0},
        {"A4 is listed", {}, Key::Fin2250SizeNotListed, 0},
        {"A3 is not listed", {{Key::dmPaperSize, kA3}}, Key::Fin2250SizeNotListed, 1},
        {"inner finisher, A4", {{Key::rdmOutputOptionTypeFin1000, 1}}, Key::Fin1000PortSet, 1},
        {"inner finisher, A5",
         {{Key::rdmOutputOptionTypeFin1000, 1}, {Key::dmPaperSize, kA5}, {Key::rdmTray1Paper, kA5}},
         Key::Fin1000PortSet,
         0},
        {"inner finisher size of A5", {{Key::dmPaperSize, kA5}}, Key::Fin1000SupportSize, 0},
        {"inner finisher size of A4", {}, Key::Fin1000SupportSize, 1},
        {"CR42 portrait needs a long paper",
         {{Key::rdmOutputOptionTypeFinBF, 1}},
         Key::FinCR42PortSet,
         0},
        {"CR42 portrait with A3",
         {{Key::rdmOutputOptionTypeFinBF, 1}, {Key::dmPaperSize, kA3}, {Key::rdmTray1Paper, kA3}},
         Key::FinCR42PortSet,
         1},
        {"CR42 with A4", {{Key::rdmOutputOptionTypeFinBF, 1}}, Key::FinCR42A4LTSet, 1},
        {"CR42 middle position with A4",
         {{Key::rdmOutputOptionTypeFinBF, 1}},
         Key::FinCR42MiddleSet,
         1},
        {"Fin500 with A4", {{Key::rdmOutputOptionType14, 1}}, Key::Fin500PortSet, 1},
        {"Fin500 never portrait with executive",
         {{Key::rdmOutputOptionType14, 1},
          {Key::dmPaperSize, kExecutive},
          {Key::rdmTray1Paper, kExecutive}},
         Key::Fin500PortSet,
         0},
        {"Fin500 size of paper 517", {{Key::dmPaperSize, 517}}, Key::Fin500SupportSize, 1},
        {"... not on model 146", {{Key::dmPaperSize, 517}}, Key::Fin500SupportSize, 0, 146},
        {"Tarn with A4", {{Key::rdmOutputOptionType15, 1}}, Key::FinTarnPortSet, 1},
        {"Tarn with paper 512",
         {{Key::rdmOutputOptionType15, 1}, {Key::dmPaperSize, 512}, {Key::rdmTray1Paper, 512}},
         Key::FinTarnPortSet,
         1},
        {"... not on model 142",
         {{Key::rdmOutputOptionType15, 1}, {Key::dmPaperSize, 512}, {Key::rdmTray1Paper, 512}},
         Key::FinTarnPortSet,
         0,
         142},
        {"Lunmere with A4", {{Key::rdmOutputOption2TypeFin1Dom, 1}}, Key::FinLunmerePortSet, 1},
        {"Lunmere with A5",
         {{Key::rdmOutputOption2TypeFin1Dom, 1},
          {Key::dmPaperSize, kA5},
          {Key::rdmTray1Paper, kA5}},
         Key::FinLunmerePortSet,
         0},
        {"Lunmere with statement",
         {{Key::rdmOutputOption2TypeFin1Dom, 1},
          {Key::dmPaperSize, kStatement},
          {Key::rdmTray1Paper, kStatement}},
         Key::FinLunmerePortSet,
         1},
    });
}

// The type keys judge a position, not whether the user switched the function on: their rows set
// rdmStapleType or rdmPunchType without rdmFuncSelectStaple or rdmFuncSelectPunch. The
// feed-direction keys do need the switch, and read 0 without it.
TEST_P(ComputedKeys, StaplePunchAndFinishingDirection) {
    // A corner depends on how the page lies on the fed sheet. With the sheet fed portrait,
    // position 33 works for a portrait page and fails for a landscape one, while 49 works for
    // both.
    const unsigned staple = Key::Fin2250StapleTypeSupport;
    // Three things decide here: the finisher's sub-model, the hole type and the feed direction.
    // Type 17 gives 0 on Fin2000, and 1 on Fin2000NA only in the row that turns the sheet. The
    // no-punch option cancels even type 1, which Fin2000 otherwise accepts.
    const unsigned punch = Key::Fin2250PunchTypeSupport;
    // The inner finisher accepts one of the top corners for each page orientation: 33 passes and
    // 34 fails on a portrait page, and 34 passes once the page is landscape.
    const unsigned inner = Key::Fin1000StapleTypeSupport;
    // Punching is looked at first. In the row with both functions on, punch type 2 asks for
    // landscape and wins over staple position 33, which by itself feeds a portrait page portrait.
    // Both keys can be 0 at once: no finishing chosen, no finisher, or a paper such as A5 that
    // cannot be stapled.
    const unsigned feedPort = Key::ForceFeedPort, feedLand = Key::ForceFeedLand;
    Check({
        {"top left of a portrait A4",
         {{Key::rdmOutputOptionTypeFin2000, 1}, {Key::rdmStapleType, 33}},
         staple,
         1},
        {"top left of a landscape A4 fed portrait",
         {{Key::rdmOutputOptionTypeFin2000, 1}, {Key::rdmStapleType, 33}, {Key::dmOrientation, 2}},
         staple,
         0},
        {"two staples in any direction",
         {{Key::rdmOutputOptionTypeFin2000, 1}, {Key::rdmStapleType, 49}, {Key::dmOrientation, 2}},
         staple,
         1},
        {"no staple position without the finisher", {{Key::rdmStapleType, 49}}, staple, 0},
        {"inner finisher top left",
         {{Key::rdmOutputOptionTypeFin1000, 1}, {Key::rdmStapleType, 33}},
         inner,
         1},
        {"inner finisher top right",
         {{Key::rdmOutputOptionTypeFin1000, 1}, {Key::rdmStapleType, 34}},
         inner,
         0},
        {"inner finisher top right in landscape",
         {{Key::rdmOutputOptionTypeFin1000, 1}, {Key::rdmStapleType, 34}, {Key::dmOrientation, 2}},
         inner,
         1},
        {"Fin500 two staples on A4",
         {{Key::rdmOutputOptionType14, 1}, {Key::rdmStapleType, 49}},
         Key::Fin500StapleTypeSupport,
         1},
        {"Fin500 two staples on B5",
         {{Key::rdmOutputOptionType14, 1},
          {Key::rdmStapleType, 49},
          {Key::dmPaperSize, kB5},
          {Key::rdmTray1Paper, kB5}},
         Key::Fin500StapleTypeSupport,
         0},
        {"Lunmere corner on B5",
         {{Key::rdmOutputOption2TypeFin1Dom, 1},
          {Key::rdmStapleType, 33},
          {Key::dmPaperSize, kB5},
          {Key::rdmTray1Paper, kB5}},
         Key::FinLunmereStapleTypeSupport,
         0},
        {"CR42 corner of A4",
         {{Key::rdmOutputOptionTypeFinBF, 1}, {Key::rdmStapleType, 33}},
         Key::FinCR42StapleTypeSupport,
         1},
        {"CR42 left corner of A4",
         {{Key::rdmOutputOptionTypeFinBF, 1}, {Key::rdmStapleType, 65}},
         Key::FinCR42StapleTypeSupport,
         0},
        {"punch 2 holes left",
         {{Key::rdmOutputOptionTypeFin2000, 1}, {Key::rdmPunchType, 1}},
         punch,
         1},
        {"the finisher's sub-model punches no 3 holes",
         {{Key::rdmOutputOptionTypeFin2000, 1}, {Key::rdmPunchType, 17}},
         punch,
         0},
        {"the NA sub-model punches 3 holes with the sheet turned",
         {{Key::rdmOutputOptionTypeFin2000NA, 1},
          {Key::rdmPunchType, 17},
          {Key::rdmTrayOrient0, 1},
          {Key::dmOrientation, 2}},
         punch,
         1},
        {"... not A4 fed portrait, which is listed",
         {{Key::rdmOutputOptionTypeFin2000NA, 1}, {Key::rdmPunchType, 17}},
         punch,
         0},
        {"the no-punch option",
         {{Key::rdmOutputOptionTypeFin2000, 1},
          {Key::rdmOutputOptionTypeFin2000NoPunch, 1},
          {Key::rdmPunchType, 1}},
         punch,
         0},
        {"Lunmere punch",
         {{Key::rdmOutputOption2TypeFin1Dom, 1}, {Key::rdmPunchType, 1}},
         Key::FinLunmerePunchTypeSupport,
         1},
        {"stapling top left of portrait pages feeds portrait",
         {{Key::rdmOutputOptionTypeFin1000, 1},
          {Key::rdmFuncSelectStaple, 1},
          {Key::rdmStapleType, 33}},
         feedPort,
         1},
        {"... landscape pages feed landscape",
         {{Key::rdmOutputOptionTypeFin1000, 1},
          {Key::rdmFuncSelectStaple, 1},
          {Key::rdmStapleType, 33},
          {Key::dmOrientation, 2}},
         feedLand,
         1},
        {"punching decides before stapling",
         {{Key::rdmOutputOptionTypeFin2000, 1},
          {Key::rdmFuncSelectPunch, 1},
          {Key::rdmPunchType, 2},
          {Key::rdmFuncSelectStaple, 1},
          {Key::rdmStapleType, 33}},
         feedLand,
         1},
        {"no finishing either way", {{Key::rdmOutputOptionTypeFin2000, 1}}, feedPort, 0},
        {"no finisher", {{Key::rdmFuncSelectStaple, 1}, {Key::rdmStapleType, 33}}, feedPort, 0},
        {"A5 cannot be stapled",
         {{Key::rdmOutputOptionTypeFin1000, 1},
          {Key::rdmFuncSelectStaple, 1},
          {Key::rdmStapleType, 33},
          {Key::dmPaperSize, kA5}},
         feedPort,
         0},
    });
}

// Each key answers whether one source holds the document's paper. Source numbers are not tray
// numbers: tray 2 is source 3. Lock and orientation keys count from 0, so rdmTrayLock0 belongs to
// tray 1.
TEST_P(ComputedKeys, TrayPapers) {
    // Asking for a tray by name and finding it automatically follow different rules. The
    // large-capacity tray matches by name without its option, but automatic selection wants the
    // option installed and the tray unlocked. Those rows lock tray 1, since its default A4 would
    // otherwise give 1 and hide the difference.
    const unsigned automatic = Key::SameSizeAuto, tray1 = Key::SameSizeTray1;
    // The same source can mean different trays on different models, so several rows come in pairs
    // with equal settings. A4 in the bypass tray gives 1 for SameSizeManual on model 172 and 0 on
    // model 150, where the bypass tray counts only with its option and the multi-purpose tray can
    // serve instead.
    Check({
        {"tray 1 holds A4", {}, tray1, 1},
        {"tray 1 holds A3", {{Key::rdmTray1Paper, kA3}}, tray1, 0},
        {"tray 2 (source 3) holds A4", {{Key::rdmTray2Paper, kA4}}, Key::SameSizeTray2, 1},
        {"tray 2 holds nothing", {}, Key::SameSizeTray2, 0},
        {"automatic selection finds tray 1", {}, automatic, 1},
        {"... not while tray 1 is locked", {{Key::rdmTrayLock0, 1}}, automatic, 0},
        {"the large-capacity tray asked by name",
         {{Key::rdmTray26PaperLCT1, kA4}},
         Key::SameSizeLCT,
         1},
        {"automatic selection skips it while not installed",
         {{Key::rdmTrayLock0, 1}, {Key::rdmTray26PaperLCT1, kA4}},
         automatic,
         0},
        {"... and uses it installed",
         {{Key::rdmTrayLock0, 1},
          {Key::rdmTray26PaperLCT1, kA4},
          {Key::rdmSourceOptionTypeLCT1, 1}},
         automatic,
         1},
        {"the bypass tray of this model",
         {{Key::rdmTray28PaperManual, kA4}},
         Key::SameSizeManual,
         1},
        {"model 150 feeds source 4 from the multi-purpose tray",
         {{Key::rdmTray28PaperManual, kA4}},
         Key::SameSizeManual,
         0,
         150},
        {"... when installed",
         {{Key::rdmTray29PaperMulti, kA4}, {Key::rdmSourceOptionTypeMulti, 1}},
         Key::SameSizeManual,
         1,
         150},
        {"... or from the bypass tray with its option",
         {{Key::rdmTray28PaperManual, kA4}, {Key::rdmSourceOptionTypeManual, 1}},
         Key::SameSizeManual,
         1,
         150},
        {"source 261 is the large-capacity tray here",
         {{Key::rdmTray26PaperLCT1, kA4}},
         Key::SameSizeSource261,
         1},
        {"... and tray 5 on model 150",
         {{Key::rdmTray26PaperLCT1, kA4}},
         Key::SameSizeSource261,
         0,
         150},
        {"tray 5 on model 150", {{Key::rdmTray5Paper, kA4}}, Key::SameSizeSource261, 1, 150},
        {"tray 17 (source 287)", {{Key::rdmTray17Paper, kA4}}, Key::SameSizeSource287, 1},
        {"model 165 puts a custom size in a user-size tray",
         {{Key::dmPaperSize, 256}, {Key::rdmTray1Paper, 384}},
         tray1,
         1,
         165},
        {"... not other models", {{Key::dmPaperSize, 256}, {Key::rdmTray1Paper, 384}}, tray1, 0},
    });
}

// These keys compare the cover's tray with the tray the main pages come from, by paper and by feed
// orientation: A4 against A4 gives 0 when only the cover tray is turned. A cover source that has
// no tray keys, such as 7, also gives 0.
TEST_P(ComputedKeys, CoverTrays) {
    const unsigned cover = Key::SamePaperCoverSrcTray;
    // The main tray is not always the one chosen. When tray 1 holds A4 but the document asks for
    // A3, the job goes to automatic selection and the comparison uses A3. So a cover from tray 1
    // (A4) differs, and a back cover from tray 2 loaded with A3 fits.
    const unsigned back = Key::SamePaperBackCoverSrcTray;
    // The last row has exactly the settings of the row on automatic main selection, and only the
    // model differs. On 172 source 7 finds the A4 in tray 2 and gives 1. On 131, which has no
    // automatic tray, it falls back to tray 1, whose A3 does not match the A4 cover.
    Check({
        {"cover tray 2 holds the main tray's A4",
         {{Key::rdmCoverInputTray, 3}, {Key::rdmTray2Paper, kA4}},
         cover,
         1},
        {"cover tray 2 holds A3",
         {{Key::rdmCoverInputTray, 3}, {Key::rdmTray2Paper, kA3}},
         cover,
         0},
        {"cover tray feeds A4 turned",
         {{Key::rdmCoverInputTray, 3}, {Key::rdmTray2Paper, kA4}, {Key::rdmTrayOrient1, 1}},
         cover,
         0},
        {"a cover source without tray keys", {{Key::rdmCoverInputTray, 7}}, cover, 0},
        {"back cover from tray 1", {{Key::rdmBackCoverInputTray, 1}}, back, 1},
        {"back cover from tray 2 with A3",
         {{Key::rdmBackCoverInputTray, 3}, {Key::rdmTray2Paper, kA3}},
         back,
         0},
        {"automatic main selection finds the cover's paper",
         {{Key::dmDefaultSource, 7},
          {Key::rdmTray1Paper, kA3},
          {Key::rdmCoverInputTray, 3},
          {Key::rdmTray2Paper, kA4}},
         cover,
         1},
        {"automatic selection prints the document's A3: the cover's A4 differs",
         {{Key::dmDefaultSource, 7},
          {Key::dmPaperSize, kA3},
          {Key::rdmTray1Paper, kA3},
          {Key::rdmCoverInputTray, 3},
          {Key::rdmTray2Paper, kA4}},
         cover,
         0},
        {"tray 1 lacks the document's A3, which leaves the job to automatic selection",
         {{Key::dmPaperSize, kA3}, {Key::rdmCoverInputTray, 1}},
         cover,
         0},
        {"... and a back cover from a tray of A3 fits it",
         {{Key::dmPaperSize, kA3}, {Key::rdmBackCoverInputTray, 3}, {Key::rdmTray2Paper, kA3}},
         back,
         1},
        {"... on a model without an automatic tray it means tray 1",
         {{Key::dmDefaultSource, 7},
          {Key::rdmTray1Paper, kA3},
          {Key::rdmCoverInputTray, 3},
          {Key::rdmTray2Paper, kA4}},
         cover,
         0,
         131},
    });
}

// Classes depend on the machine ID in the settings, so these rows change rdmMachineID and leave
// the model code at 172. A paper has no fixed class: A3 is class 1 on machine 144 and has none on
// 172.
TEST_P(ComputedKeys, PaperClassesOfTheModelsTrays) {
    // The two B5 rows differ only in tray 1. The A4 that Start puts there supplies the other paper
    // that class 3 needs, so the key reads 1; with B5 in the tray it reads 0. In the cover rows,
    // bypass source 4 blocks landscape feeding only while rdmFuncSelectCover is on.
    Check({
        {"A3 is class 1 on machine 144",
         {{Key::rdmMachineID, 144}, {Key::dmPaperSize, kA3}},
         Key::PaperClass1,
         1},
        {"... of no class on this machine", {{Key::dmPaperSize, kA3}}, Key::PaperClass1, 0},
        {"paper 512 is class 3 on machine 162",
         {{Key::rdmMachineID, 162}, {Key::dmPaperSize, 512}},
         Key::PaperClass3,
         1},
        {"... not on machine 144",
         {{Key::rdmMachineID, 144}, {Key::dmPaperSize, 512}},
         Key::PaperClass3,
         0},
        {"class-1 A3 fed landscape from a listed tray",
         {{Key::rdmMachineID, 158},
          {Key::dmPaperSize, kA3},
          {Key::rdmTray1Paper, kA3},
          {Key::dmOrientation, 2}},
         Key::CanFeedPaperLand,
         1},
        {"... not while the page is portrait",
         {{Key::rdmMachineID, 158}, {Key::dmPaperSize, kA3}, {Key::rdmTray1Paper, kA3}},
         Key::CanFeedPaperLand,
         0},
        {"... not while a cover comes from the bypass tray",
         {{Key::rdmMachineID, 158},
          {Key::dmPaperSize, kA3},
          {Key::rdmTray1Paper, kA3},
          {Key::dmOrientation, 2},
          {Key::rdmFuncSelectCover, 1},
          {Key::rdmCoverInputTray, 4}},
         Key::CanFeedPaperLand,
         0},
        {"a bypass cover tray with the cover off",
         {{Key::rdmMachineID, 158},
          {Key::dmPaperSize, kA3},
          {Key::rdmTray1Paper, kA3},
          {Key::dmOrientation, 2},
          {Key::rdmCoverInputTray, 4}},
         Key::CanFeedPaperLand,
         1},
        {"class-3 paper needs a class-1 or class-2 paper in a tray",
         {{Key::rdmMachineID, 158}, {Key::dmPaperSize, kB5}},
         Key::CanFeedPaperPort,
         1},
        {"... which no tray holds",
         {{Key::rdmMachineID, 158}, {Key::dmPaperSize, kB5}, {Key::rdmTray1Paper, kB5}},
         Key::CanFeedPaperPort,
         0},
    });
}

// The key reads 1 while the page can be printed at the chosen resolution and 0 when it is too
// large. The 0 needs high resolution, enlargement and the load-share value 3 together; the rows
// take one of them away in turn.
TEST_P(ComputedKeys, ResolutionFallBack) {
    const unsigned k = Key::ResolutionOverCheck;
    // The order of the pairs matters: the two variants below change entries by position, 0 for the
    // resolution and 1 for the load share. A pair inserted in front would make them alter the
    // wrong setting.
    const Settings big = {{Key::rdmDstResolutionW, 1200},
                          {Key::rdmLoadShare, 3},
                          {Key::rdmFuncSelectScale, 1},
                          {Key::rdmScaleType, 1},
                          {Key::rdmScaleH, 400}};
    // Half the resolution means half the dots along each side, so the same 400 % page needs a
    // quarter of the dots and the key returns to 1.
    Settings at600 = big;
    at600[0].second = 600;
    Settings shared = big;
    shared[1].second = 0;
    Check({
        {"A4 at 1200 dpi", {{Key::rdmDstResolutionW, 1200}}, k, 1},
        {"A4 scaled to 400 % at 1200 dpi", big, k, 0},
        {"... at 600 dpi", at600, k, 1},
        {"... with the page memory shared, which ignores the scale", shared, k, 1},
    });
    // The check leaves the resolution fields in line with the key it read.
    Start(big);
    // Only the side effect matters here; the result 0 for these settings was checked in the table.
    // Reading this key writes to the settings, unlike an ordinary read. Start cleared
    // dmPrintQuality and the list does not name it, yet it holds 1200 afterwards, even though the
    // check failed.
    Read(k);
    EXPECT_EQ(ItemGetValue(ctx, Key::dmPrintQuality, nullptr), 1200u);
}

// The settings install three finishers and choose a staple and a punch position, so a key wrongly
// tied to one of the finisher rules has a chance to read non-zero. With empty settings a 0 would
// prove little.
TEST_P(ComputedKeys, KeysWithoutARuleReadZero) {
    Start({{Key::rdmOutputOptionTypeFin2000, 1},
           {Key::rdmOutputOptionTypeFin1000, 1},
           {Key::rdmOutputOptionTypeFinBF, 1},
           {Key::rdmStapleType, 33},
           {Key::rdmPunchType, 1}});
    // Computed keys without a rule; the catalogue names none of them but the paper-and-resolution
    // conflict.
    for (unsigned key : {737u,
                         738u,
                         743u,
                         746u,
                         753u,
                         754u,
                         766u,
                         770u,
                         782u,
                         786u,
                         793u,
                         794u,
                         802u,
                         810u,
                         818u,
                         831u,
                         834u,
                         847u,
                         Key::PaperResolutionConflict,
                         914u}) {
        // Asked twice on purpose: the evaluator also ends with 0 for a key it cannot resolve, so
        // its 0 alone does not show what the computed-key function answered. The direct call below
        // does.
        EXPECT_EQ(Read(key), 0) << key;
        EXPECT_EQ(CondEvalComputedKey(ctx, key), 0) << key;
    }
    // Stored keys are no computed keys.
    EXPECT_EQ(CondEvalComputedKey(ctx, Key::rdmBidiFunc), 0);
    EXPECT_EQ(CondEvalComputedKey(ctx, Key::wdmFreeSizeName), 0);
}

// GoogleTest allows only letters, digits and underscores in a parameter name, so the file name
// cannot be used with its dot. The first six characters, as in "QK7700", have to stay different
// for every file added here.
INSTANTIATE_TEST_SUITE_P(Models, ComputedKeys, ::testing::Values("QK7700ZP.QDF", "QK7600ZP.QDF"),
                         [](const auto& info) { return std::string(info.param).substr(0, 6); });

// A suite of its own, so that these tests can be instantiated with a different list of
// descriptions, while Start, Put and the other helpers are inherited.
class Getters : public ComputedKeys {};

// The slot remembers which item belongs to a key, not the value it had. The second read of tray 1
// therefore gives 8 after the change to A3; a cached value would still give 9.
TEST_P(Getters, ReadTheCurrentValueThroughTheirSlot) {
    Start({});
    // Counts the slots in use. Other reads may have filled some already, so the test compares with
    // the count taken just before its own first read, not with a fixed number.
    auto filled = [&] {
        int n = 0;
        for (SettingItem* slot : ctx->work->condGetterSlots)
            n += slot != nullptr;
        return n;
    };
    const int before = filled();
    EXPECT_EQ(CondGetCached(ctx, Key::rdmTray1Paper), 9);
    EXPECT_EQ(filled(), before + 1);
    Put(Key::rdmTray1Paper, kA3);
    EXPECT_EQ(CondGetCached(ctx, Key::rdmTray1Paper), 8);
    // The field is 16 bits wide and signed, so 0xFFFF comes back widened as -1 and not as 65535.
    Put(Key::dmDefaultSource, 0xFFFF);
    EXPECT_EQ(CondGetCached(ctx, Key::dmDefaultSource), -1);         // dmDefaultSource is signed
    EXPECT_EQ(CondGetCached(ctx, Key::rdmReverseCoverInputTray), 0); // read without a slot
}

// Source 261 is tray 5 on model 150 and the large-capacity tray on model 162, where source 11
// leads to the same keys. Code that needs a tray's paper has to ask CondTrayKeys and cannot use a
// fixed table by source number.
TEST_P(Getters, SourceKeysFollowTheModel) {
    TrayKeys keys{};
    Start({}, 150);
    ASSERT_TRUE(CondTrayKeys(ctx, 261, false, &keys));
    EXPECT_EQ(keys.paper, Key::rdmTray5Paper);
    Start({}, 162);
    ASSERT_TRUE(CondTrayKeys(ctx, 261, false, &keys));
    EXPECT_EQ(keys.paper, Key::rdmTray26PaperLCT1);
    ASSERT_TRUE(CondTrayKeys(ctx, 11, false, &keys));
    EXPECT_EQ(keys.paper, Key::rdmTray26PaperLCT1);
    EXPECT_FALSE(CondTrayKeys(ctx, 5, false, &keys));

    // Marker values that differ from the real answer (9 and 0). After the failing call for source
    // 5 they must be unchanged, so a caller can keep its own defaults in these variables; the call
    // for source 1 then overwrites both.
    uint16_t paper = 77;
    int32_t orientation = 5;
    EXPECT_EQ(CondGetTrayPaper(ctx, 5, &paper, &orientation), 0);
    EXPECT_EQ(paper, 77);
    EXPECT_EQ(orientation, 5);
    EXPECT_EQ(CondGetTrayPaper(ctx, 1, &paper, &orientation), 1);
    EXPECT_EQ(paper, 9);
    EXPECT_EQ(orientation, 0);
}

TEST_P(Getters, Predicates) {
    Start({});
    EXPECT_EQ(CondModelHasAutoTray(ctx), 1);
    // Written directly, without Start, so only the model code changes between the three checks.
    ctx->model->slots[kModelCode].number = 145;
    EXPECT_EQ(CondModelHasAutoTray(ctx), 0);
    ctx->model->slots[kModelCode].number = 131;
    EXPECT_EQ(CondModelHasAutoTray(ctx), 0);

    EXPECT_EQ(CondManualTrayUnused(ctx), 1);
    Put(Key::rdmCoverInputTray, 4);
    EXPECT_EQ(CondManualTrayUnused(ctx), 1); // the cover function is off
    Put(Key::rdmFuncSelectCover, 1);
    EXPECT_EQ(CondManualTrayUnused(ctx), 0);
    // Start also clears the cover settings of the lines above. Otherwise the cover would still
    // occupy the bypass tray, and the 0 would not show that the chapters do so by themselves.
    Start({{Key::rdmFuncSelectChapter, 1},
           {Key::wdmChapterUseTray6, 4}}); // chapters, one of them from the bypass tray
    EXPECT_EQ(CondManualTrayUnused(ctx), 0);
    Start({{Key::rdmFuncSelectBack, 1}, {Key::rdmBackCoverInputTray, 4}});
    EXPECT_EQ(CondManualTrayUnused(ctx), 0);

    // The accepted numbers lie in separate places: 256, a run with 384 and 393 at its ends, and
    // 448 with 449. The second list probes just outside them. 0x8100 is 256 with the top bit set
    // and must be refused, so the number is compared whole, without masking.
    for (unsigned paper : {256u, 384u, 393u, 448u, 449u})
        EXPECT_EQ(CondIsFreeSizePaper(paper), 1) << paper;
    for (unsigned paper : {255u, 394u, 450u, 9u, 0x8100u})
        EXPECT_EQ(CondIsFreeSizePaper(paper), 0) << paper;
    // The narrower test: 449 passes both, but 256 and 448 are free sizes without being user sizes.
    EXPECT_EQ(CondIsUserSizePaper(449), 1);
    EXPECT_EQ(CondIsUserSizePaper(256), 0);
    EXPECT_EQ(CondIsUserSizePaper(448), 0);
}

INSTANTIATE_TEST_SUITE_P(Models, Getters, ::testing::Values("QK7700ZP.QDF"));

// A rule on the paper that reads the resolution check: the check validates the paper, which
// asks the rule again; the inner read answers 0 instead of starting another check.
class ResolutionCheck : public EvalWorld {};

// This fixture has no Start, so the test sets the three values the check needs by itself.
TEST_F(ResolutionCheck, ReadAgainWhileItRunsAnswersZero) {
    std::string text = ModelText("QK7700ZP.QDF");
    const std::string items = "*Item 3=PaperOptions: {\r\n";
    const size_t at = text.find(items);
    ASSERT_NE(at, std::string::npos);
    // The second column of an Item entry is the exclude condition, so A4 is now excluded whenever
    // PageTooLarge holds. The ASSERT above is needed because adding the length to a failed search
    // result would give a meaningless position.
    text.insert(at + items.size(), "  {DMPAPER_A4 PageTooLarge NULL NULL}\r\n");
    text.insert(text.find("*Action 1="),
                "*Judge 99=PageTooLarge: KMD_ResolutionOverCheck == 0\r\n");
    Use(text);
    ItemSetValue(ctx, Key::rdmOutPaperSize, kSameAsInput);
    ItemSetValue(ctx, Key::dmPaperSize, kA4);
    ItemSetValue(ctx, Key::rdmDstResolutionW, 1200);
    // The outer question runs PageTooLarge, which reads the key and starts the check; the check
    // validates A4, which runs PageTooLarge again. That inner read gives 0, so 0 == 0 holds and A4
    // looks excluded for a moment. The outer read still gets the real answer, which is not 0, so
    // the final result is 0: A4 stays available.
    EXPECT_EQ(CondIsOptionExcludedBySymbol(Symbol("KMD_dmPaperSize"), Value("DMPAPER_A4"), ctx), 0);
    EXPECT_EQ(StackTop(), 0);
    // Has to be back at 0 when the outer check ends, as the work area outlives a single
    // evaluation.
    EXPECT_EQ(ctx->work->condResolutionCheck, 0);
}

} // namespace
