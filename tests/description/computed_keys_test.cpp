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

std::string ModelText(const char* name) {
    std::ifstream in(TestSourceDir() + "/models/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Settings by id (stored values).
enum : unsigned {
    kOrient = 7,
    kPaper = 8,
    kSource = 13,
    kMachineId = 35,
    kResolutionW = 38,
    kOutPaper = 46,
    kScaleOn = 55,
    kNupOn = 56,
    kDuplexOn = 58,
    kPunchOn = 62,
    kStapleOn = 63,
    kCoverOn = 65,
    kBackOn = 66,
    kScaleType = 87,
    kScaleH = 89,
    kNup = 92,
    kDuplexType = 94,
    kPunch = 120,
    kStaple = 121,
    kCoverTray = 125,
    kBackTray = 127,
    kLoadShare = 227,
    kLctOption = 10018,
    kManualOption = 10021,
    kMultiOption = 10022,
    kFin1000 = 10049,
    kFin3000 = 10050,
    kFin2000 = 10058,
    kFinBF = 10059,
    kFin500 = 10060,
    kFinTarn = 10061,
    kFin2000NA = 10074,
    kFin2000NoPunch = 10077,
    kFin1Dom = 10102,
    kTray1Orient = 10143, // source 1
    kTray2Orient = 10144, // source 3
    kTray1Paper = 10175,
    kTray2Paper = 10176,
    kTray5Paper = 10179,
    kTray17Paper = 10191, // source 287
    kLctPaper = 10200,
    kManualPaper = 10202,
    kMultiPaper = 10203,
    kTray1Lock = 10239,
};

// Papers and positions.
enum : uint64_t {
    kLetter = 1,
    kTabloid = 3,
    kStatement = 6,
    kExecutive = 7,
    kA3 = 8,
    kA4 = 9,
    kA5 = 11,
    kB5 = 13,
    kSameAsInput = 1024,
};

using Settings = std::vector<std::pair<unsigned, int64_t>>;

struct Case {
    const char* what;
    Settings settings;
    unsigned key;
    int32_t expected;
    unsigned model = 0; // model code; 0: the installed model's (172)
};

class ComputedKeys : public EvalWorld, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        EvalWorld::SetUp();
        if (!HasFatalFailure())
            Use(ModelText(GetParam()));
    }

    // A4 in tray 1 (tray orientation 0) fed from tray 1, portrait, nothing installed; then
    // the case's settings.
    void Start(const Settings& settings, unsigned model = 0) {
        std::memset(ctx->devmode, 0, sizeof(SettingsBuffer));
        DmFixPrivateSizes(ctx->devmode);
        ctx->model->slots[kModelCode].number = model ? model : 172;
        for (const auto& [key, value] : Settings{{kOutPaper, kSameAsInput},
                                                 {kOrient, 1},
                                                 {kPaper, kA4},
                                                 {kSource, 1},
                                                 {kTray1Paper, kA4},
                                                 {kMachineId, 172}})
            Put(key, value);
        for (const auto& [key, value] : settings)
            Put(key, value);
    }
    void Put(unsigned key, int64_t value) {
        ASSERT_TRUE(ItemSetValue(ctx, key, static_cast<uint64_t>(value))) << key;
    }
    // The key as the rules read it.
    int32_t Read(unsigned key) {
        const CondCell code[] = {{COND_KEY, static_cast<uint16_t>(key)},
                                 {COND_OPERATOR, COND_OP_END}};
        return CondEvaluate(code, ctx);
    }
    void Check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Start(c.settings, c.model);
            EXPECT_EQ(Read(c.key), c.expected) << "key " << c.key;
            EXPECT_EQ(StackTop(), 0);
        }
    }
};

TEST_P(ComputedKeys, OrientationOfTheFedSheet) {
    const unsigned k = Key("KMD_PrintPaperOrient");
    Check({
        {"portrait", {}, k, 0},
        {"landscape", {{kOrient, 2}}, k, 1},
        {"2-up turns portrait pages", {{kNupOn, 1}, {kNup, 1}}, k, 1},
        {"2-up turns landscape pages", {{kOrient, 2}, {kNupOn, 1}, {kNup, 1}}, k, 0},
        {"N-up type 19 turns nothing", {{kNupOn, 1}, {kNup, 19}}, k, 0},
        {"a binding that turns the sheet", {{kDuplexOn, 1}, {kDuplexType, 17}}, k, 1},
        {"a plain binding", {{kDuplexOn, 1}, {kDuplexType, 16}}, k, 0},
        {"the turning binding with duplex off", {{kDuplexType, 17}}, k, 0},
    });
}

TEST_P(ComputedKeys, FinisherPositions) {
    const unsigned port = Key("KMD_Fin2250PortSet"), land = Key("KMD_Fin2250LandSet");
    Check({
        {"A4 fed portrait to the booklet finisher", {{kFin2000, 1}}, port, 1},
        {"... not landscape", {{kFin2000, 1}}, land, 0},
        {"no finisher", {}, port, 0},
        {"the tray feeds A4 turned", {{kFin2000, 1}, {kTray1Orient, 1}}, port, 0},
        {"... so landscape", {{kFin2000, 1}, {kTray1Orient, 1}}, land, 1},
        {"A3 turned cannot be finished landscape",
         {{kFin2000, 1}, {kPaper, kA3}, {kTray1Paper, kA3}, {kTray1Orient, 1}},
         land,
         0},
        {"the tray holds another paper", {{kFin2000, 1}, {kTray1Paper, kA3}}, port, 0},
        {"automatic selection finds A4 in tray 2",
         {{kFin2000, 1}, {kSource, 7}, {kTray1Lock, 1}, {kTray2Paper, kA4}},
         port,
         1},
        {"... but not when only locked tray 1 holds it",
         {{kFin2000, 1}, {kSource, 7}, {kTray1Lock, 1}},
         port,
         0},
        {"A5 with the flag-1 size list",
         {{kFin2000, 1}, {kPaper, kA5}, {kTray1Paper, kA5}},
         port,
         1},
        {"A5 is no staple size", {{kPaper, kA5}}, Key("KMD_Fin2250StapleSupportSize"), 0},
        {"A5 is a punch size", {{kPaper, kA5}}, Key("KMD_Fin2250PunchSupportSize"), 1},
        {"statement with the booklet finisher",
         {{kFin2000, 1}, {kPaper, kStatement}, {kTray1Paper, kStatement}},
         port,
         1},
        {"statement with the other finisher of the family",
         {{kFin3000, 1}, {kPaper, kStatement}, {kTray1Paper, kStatement}},
         port,
         0},
        {"A4 is listed", {}, 729, 0},
        {"A3 is not listed", {{kPaper, kA3}}, 729, 1},
        {"inner finisher, A4", {{kFin1000, 1}}, Key("KMD_Fin1000PortSet"), 1},
        {"inner finisher, A5",
         {{kFin1000, 1}, {kPaper, kA5}, {kTray1Paper, kA5}},
         Key("KMD_Fin1000PortSet"),
         0},
        {"inner finisher size of A5", {{kPaper, kA5}}, Key("KMD_Fin1000SupportSize"), 0},
        {"inner finisher size of A4", {}, Key("KMD_Fin1000SupportSize"), 1},
        {"CR42 portrait needs a long paper", {{kFinBF, 1}}, Key("KMD_FinCR42PortSet"), 0},
        {"CR42 portrait with A3",
         {{kFinBF, 1}, {kPaper, kA3}, {kTray1Paper, kA3}},
         Key("KMD_FinCR42PortSet"),
         1},
        {"CR42 with A4", {{kFinBF, 1}}, Key("KMD_FinCR42A4LTSet"), 1},
        {"CR42 middle position with A4", {{kFinBF, 1}}, Key("KMD_FinCR42MiddleSet"), 1},
        {"Fin500 with A4", {{kFin500, 1}}, Key("KMD_Fin500PortSet"), 1},
        {"Fin500 never portrait with executive",
         {{kFin500, 1}, {kPaper, kExecutive}, {kTray1Paper, kExecutive}},
         Key("KMD_Fin500PortSet"),
         0},
        {"Fin500 size of paper 517", {{kPaper, 517}}, 741, 1},
        {"... not on model 146", {{kPaper, 517}}, 741, 0, 146},
        {"Tarn with A4", {{kFinTarn, 1}}, Key("KMD_FinTarnPortSet"), 1},
        {"Tarn with paper 512", {{kFinTarn, 1}, {kPaper, 512}, {kTray1Paper, 512}}, 771, 1},
        {"... not on model 142", {{kFinTarn, 1}, {kPaper, 512}, {kTray1Paper, 512}}, 771, 0, 142},
        {"Lunmere with A4", {{kFin1Dom, 1}}, Key("KMD_FinLunmerePortSet"), 1},
        {"Lunmere with A5", {{kFin1Dom, 1}, {kPaper, kA5}, {kTray1Paper, kA5}}, 775, 0},
        {"Lunmere with statement",
         {{kFin1Dom, 1}, {kPaper, kStatement}, {kTray1Paper, kStatement}},
         775,
         1},
    });
}

TEST_P(ComputedKeys, StaplePunchAndFinishingDirection) {
    const unsigned staple = Key("KMD_Fin2250StapleTypeSupport");
    const unsigned punch = Key("KMD_Fin2250PunchTypeSupport");
    const unsigned inner = Key("KMD_Fin1000StapleTypeSupport");
    const unsigned feedPort = Key("KMD_ForceFeedPort"), feedLand = Key("KMD_ForceFeedLand");
    Check({
        {"top left of a portrait A4", {{kFin2000, 1}, {kStaple, 33}}, staple, 1},
        {"top left of a landscape A4 fed portrait",
         {{kFin2000, 1}, {kStaple, 33}, {kOrient, 2}},
         staple,
         0},
        {"two staples in any direction", {{kFin2000, 1}, {kStaple, 49}, {kOrient, 2}}, staple, 1},
        {"no staple position without the finisher", {{kStaple, 49}}, staple, 0},
        {"inner finisher top left", {{kFin1000, 1}, {kStaple, 33}}, inner, 1},
        {"inner finisher top right", {{kFin1000, 1}, {kStaple, 34}}, inner, 0},
        {"inner finisher top right in landscape",
         {{kFin1000, 1}, {kStaple, 34}, {kOrient, 2}},
         inner,
         1},
        {"Fin500 two staples on A4", {{kFin500, 1}, {kStaple, 49}}, 742, 1},
        {"Fin500 two staples on B5",
         {{kFin500, 1}, {kStaple, 49}, {kPaper, kB5}, {kTray1Paper, kB5}},
         742,
         0},
        {"Lunmere corner on B5",
         {{kFin1Dom, 1}, {kStaple, 33}, {kPaper, kB5}, {kTray1Paper, kB5}},
         Key("KMD_FinLunmereStapleTypeSupport"),
         0},
        {"CR42 corner of A4", {{kFinBF, 1}, {kStaple, 33}}, Key("KMD_FinCR42StapleTypeSupport"), 1},
        {"CR42 left corner of A4", {{kFinBF, 1}, {kStaple, 65}}, 792, 0},
        {"punch 2 holes left", {{kFin2000, 1}, {kPunch, 1}}, punch, 1},
        {"the finisher's sub-model punches no 3 holes", {{kFin2000, 1}, {kPunch, 17}}, punch, 0},
        {"the NA sub-model punches 3 holes with the sheet turned",
         {{kFin2000NA, 1}, {kPunch, 17}, {kTray1Orient, 1}, {kOrient, 2}},
         punch,
         1},
        {"... not A4 fed portrait, which is listed", {{kFin2000NA, 1}, {kPunch, 17}}, punch, 0},
        {"the no-punch option", {{kFin2000, 1}, {kFin2000NoPunch, 1}, {kPunch, 1}}, punch, 0},
        {"Lunmere punch", {{kFin1Dom, 1}, {kPunch, 1}}, Key("KMD_FinLunmerePunchTypeSupport"), 1},
        {"stapling top left of portrait pages feeds portrait",
         {{kFin1000, 1}, {kStapleOn, 1}, {kStaple, 33}},
         feedPort,
         1},
        {"... landscape pages feed landscape",
         {{kFin1000, 1}, {kStapleOn, 1}, {kStaple, 33}, {kOrient, 2}},
         feedLand,
         1},
        {"punching decides before stapling",
         {{kFin2000, 1}, {kPunchOn, 1}, {kPunch, 2}, {kStapleOn, 1}, {kStaple, 33}},
         feedLand,
         1},
        {"no finishing either way", {{kFin2000, 1}}, feedPort, 0},
        {"no finisher", {{kStapleOn, 1}, {kStaple, 33}}, feedPort, 0},
        {"A5 cannot be stapled",
         {{kFin1000, 1}, {kStapleOn, 1}, {kStaple, 33}, {kPaper, kA5}},
         feedPort,
         0},
    });
}

TEST_P(ComputedKeys, TrayPapers) {
    const unsigned automatic = Key("KMD_SameSizeAuto"), tray1 = Key("KMD_SameSizeTray1");
    Check({
        {"tray 1 holds A4", {}, tray1, 1},
        {"tray 1 holds A3", {{kTray1Paper, kA3}}, tray1, 0},
        {"tray 2 (source 3) holds A4", {{kTray2Paper, kA4}}, Key("KMD_SameSizeTray2"), 1},
        {"tray 2 holds nothing", {}, Key("KMD_SameSizeTray2"), 0},
        {"automatic selection finds tray 1", {}, automatic, 1},
        {"... not while tray 1 is locked", {{kTray1Lock, 1}}, automatic, 0},
        {"the large-capacity tray asked by name", {{kLctPaper, kA4}}, Key("KMD_SameSizeLCT"), 1},
        {"automatic selection skips it while not installed",
         {{kTray1Lock, 1}, {kLctPaper, kA4}},
         automatic,
         0},
        {"... and uses it installed",
         {{kTray1Lock, 1}, {kLctPaper, kA4}, {kLctOption, 1}},
         automatic,
         1},
        {"the bypass tray of this model", {{kManualPaper, kA4}}, 826, 1},
        {"model 150 feeds source 4 from the multi-purpose tray",
         {{kManualPaper, kA4}},
         826,
         0,
         150},
        {"... when installed", {{kMultiPaper, kA4}, {kMultiOption, 1}}, 826, 1, 150},
        {"... or from the bypass tray with its option",
         {{kManualPaper, kA4}, {kManualOption, 1}},
         826,
         1,
         150},
        {"source 261 is the large-capacity tray here", {{kLctPaper, kA4}}, 830, 1},
        {"... and tray 5 on model 150", {{kLctPaper, kA4}}, 830, 0, 150},
        {"tray 5 on model 150", {{kTray5Paper, kA4}}, 830, 1, 150},
        {"tray 17 (source 287)", {{kTray17Paper, kA4}}, 747, 1},
        {"model 165 puts a custom size in a user-size tray",
         {{kPaper, 256}, {kTray1Paper, 384}},
         tray1,
         1,
         165},
        {"... not other models", {{kPaper, 256}, {kTray1Paper, 384}}, tray1, 0},
    });
}

TEST_P(ComputedKeys, CoverTrays) {
    const unsigned cover = Key("KMD_SamePaperCoverSrcTray");
    const unsigned back = Key("KMD_SamePaperBackCoverSrcTray");
    Check({
        {"cover tray 2 holds the main tray's A4", {{kCoverTray, 3}, {kTray2Paper, kA4}}, cover, 1},
        {"cover tray 2 holds A3", {{kCoverTray, 3}, {kTray2Paper, kA3}}, cover, 0},
        {"cover tray feeds A4 turned",
         {{kCoverTray, 3}, {kTray2Paper, kA4}, {kTray2Orient, 1}},
         cover,
         0},
        {"a cover source without tray keys", {{kCoverTray, 7}}, cover, 0},
        {"back cover from tray 1", {{kBackTray, 1}}, back, 1},
        {"back cover from tray 2 with A3", {{kBackTray, 3}, {kTray2Paper, kA3}}, back, 0},
        {"automatic main selection finds the cover's paper",
         {{kSource, 7}, {kTray1Paper, kA3}, {kCoverTray, 3}, {kTray2Paper, kA4}},
         cover,
         1},
        {"... on a model without an automatic tray it means tray 1",
         {{kSource, 7}, {kTray1Paper, kA3}, {kCoverTray, 3}, {kTray2Paper, kA4}},
         cover,
         0,
         131},
    });
}

TEST_P(ComputedKeys, PaperClassesOfTheModelsTrays) {
    Check({
        {"A3 is class 1 on machine 144", {{kMachineId, 144}, {kPaper, kA3}}, 842, 1},
        {"... of no class on this machine", {{kPaper, kA3}}, 842, 0},
        {"paper 512 is class 3 on machine 162", {{kMachineId, 162}, {kPaper, 512}}, 844, 1},
        {"... not on machine 144", {{kMachineId, 144}, {kPaper, 512}}, 844, 0},
        {"class-1 A3 fed landscape from a listed tray",
         {{kMachineId, 158}, {kPaper, kA3}, {kTray1Paper, kA3}, {kOrient, 2}},
         845,
         1},
        {"... not while the page is portrait",
         {{kMachineId, 158}, {kPaper, kA3}, {kTray1Paper, kA3}},
         845,
         0},
        {"... not while a cover comes from the bypass tray",
         {{kMachineId, 158},
          {kPaper, kA3},
          {kTray1Paper, kA3},
          {kOrient, 2},
          {kCoverOn, 1},
          {kCoverTray, 4}},
         845,
         0},
        {"a bypass cover tray with the cover off",
         {{kMachineId, 158}, {kPaper, kA3}, {kTray1Paper, kA3}, {kOrient, 2}, {kCoverTray, 4}},
         845,
         1},
        {"class-3 paper needs a class-1 or class-2 paper in a tray",
         {{kMachineId, 158}, {kPaper, kB5}},
         846,
         1},
        {"... which no tray holds", {{kMachineId, 158}, {kPaper, kB5}, {kTray1Paper, kB5}}, 846, 0},
    });
}

TEST_P(ComputedKeys, ResolutionFallBack) {
    const unsigned k = Key("KMD_ResolutionOverCheck");
    const Settings big = {
        {kResolutionW, 1200}, {kLoadShare, 3}, {kScaleOn, 1}, {kScaleType, 1}, {kScaleH, 400}};
    Settings at600 = big;
    at600[0].second = 600;
    Settings shared = big;
    shared[1].second = 0;
    Check({
        {"A4 at 1200 dpi", {{kResolutionW, 1200}}, k, 1},
        {"A4 scaled to 400 % at 1200 dpi", big, k, 0},
        {"... at 600 dpi", at600, k, 1},
        {"... with the page memory shared, which ignores the scale", shared, k, 1},
    });
    // The check leaves the resolution fields in line with the key it read.
    Start(big);
    Read(k);
    EXPECT_EQ(ItemGetValue(ctx, 14, nullptr), 1200u);
}

TEST_P(ComputedKeys, KeysWithoutARuleReadZero) {
    Start({{kFin2000, 1}, {kFin1000, 1}, {kFinBF, 1}, {kStaple, 33}, {kPunch, 1}});
    for (unsigned key : {737u, 738u, 743u, 746u, 753u, 754u, 766u, 770u, 782u, 786u,
                         793u, 794u, 802u, 810u, 818u, 831u, 834u, 847u, 863u, 914u}) {
        EXPECT_EQ(Read(key), 0) << key;
        EXPECT_EQ(CondEvalComputedKey(ctx, key), 0) << key;
    }
    EXPECT_EQ(CondEvalComputedKey(ctx, 722), 0);
    EXPECT_EQ(CondEvalComputedKey(ctx, 915), 0);
}

INSTANTIATE_TEST_SUITE_P(Models, ComputedKeys, ::testing::Values("QK7700ZP.QDF", "QK7600ZP.QDF"),
                         [](const auto& info) { return std::string(info.param).substr(0, 6); });

class Getters : public ComputedKeys {};

TEST_P(Getters, ReadTheCurrentValueThroughTheirSlot) {
    Start({});
    auto filled = [&] {
        int n = 0;
        for (SettingItem* slot : ctx->work->condGetterSlots)
            n += slot != nullptr;
        return n;
    };
    const int before = filled();
    EXPECT_EQ(CondGetCached(ctx, kTray1Paper), 9);
    EXPECT_EQ(filled(), before + 1);
    Put(kTray1Paper, kA3);
    EXPECT_EQ(CondGetCached(ctx, kTray1Paper), 8);
    Put(kSource, 0xFFFF);
    EXPECT_EQ(CondGetCached(ctx, kSource), -1); // dmDefaultSource is signed
    EXPECT_EQ(CondGetCached(ctx, 408), 0);      // read without a slot
}

TEST_P(Getters, SourceKeysFollowTheModel) {
    TrayKeys keys{};
    Start({}, 150);
    ASSERT_TRUE(CondTrayKeys(ctx, 261, false, &keys));
    EXPECT_EQ(keys.paper, kTray5Paper);
    Start({}, 162);
    ASSERT_TRUE(CondTrayKeys(ctx, 261, false, &keys));
    EXPECT_EQ(keys.paper, kLctPaper);
    ASSERT_TRUE(CondTrayKeys(ctx, 11, false, &keys));
    EXPECT_EQ(keys.paper, kLctPaper);
    EXPECT_FALSE(CondTrayKeys(ctx, 5, false, &keys));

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
    ctx->model->slots[kModelCode].number = 145;
    EXPECT_EQ(CondModelHasAutoTray(ctx), 0);
    ctx->model->slots[kModelCode].number = 131;
    EXPECT_EQ(CondModelHasAutoTray(ctx), 0);

    EXPECT_EQ(CondManualTrayUnused(ctx), 1);
    Put(kCoverTray, 4);
    EXPECT_EQ(CondManualTrayUnused(ctx), 1); // the cover function is off
    Put(kCoverOn, 1);
    EXPECT_EQ(CondManualTrayUnused(ctx), 0);
    Start({{69, 1}, {1007, 4}}); // chapters, one of them from the bypass tray
    EXPECT_EQ(CondManualTrayUnused(ctx), 0);
    Start({{kBackOn, 1}, {kBackTray, 4}});
    EXPECT_EQ(CondManualTrayUnused(ctx), 0);

    for (unsigned paper : {256u, 384u, 393u, 448u, 449u})
        EXPECT_EQ(CondIsFreeSizePaper(paper), 1) << paper;
    for (unsigned paper : {255u, 394u, 450u, 9u, 0x8100u})
        EXPECT_EQ(CondIsFreeSizePaper(paper), 0) << paper;
    EXPECT_EQ(CondIsUserSizePaper(449), 1);
    EXPECT_EQ(CondIsUserSizePaper(256), 0);
    EXPECT_EQ(CondIsUserSizePaper(448), 0);
}

INSTANTIATE_TEST_SUITE_P(Models, Getters, ::testing::Values("QK7700ZP.QDF"));

// A rule on the paper that reads the resolution check: the check validates the paper, which
// asks the rule again; the inner read answers 0 instead of starting another check.
class ResolutionCheck : public EvalWorld {};

TEST_F(ResolutionCheck, ReadAgainWhileItRunsAnswersZero) {
    std::string text = ModelText("QK7700ZP.QDF");
    const std::string items = "*Item 3=PaperOptions: {\r\n";
    const size_t at = text.find(items);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + items.size(), "  {DMPAPER_A4 PageTooLarge NULL NULL}\r\n");
    text.insert(text.find("*Action 1="),
                "*Judge 99=PageTooLarge: KMD_ResolutionOverCheck == 0\r\n");
    Use(text);
    ItemSetValue(ctx, kOutPaper, kSameAsInput);
    ItemSetValue(ctx, kPaper, kA4);
    ItemSetValue(ctx, kResolutionW, 1200);
    EXPECT_EQ(CondIsOptionExcludedBySymbol(Symbol("KMD_dmPaperSize"), Value("DMPAPER_A4"), ctx), 0);
    EXPECT_EQ(StackTop(), 0);
    EXPECT_EQ(ctx->work->condResolutionCheck, 0);
}

} // namespace
