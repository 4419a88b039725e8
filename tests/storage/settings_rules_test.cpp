// The rules that travel with a settings file: conditions, "disable", the watermark check and
// the file copy with "Readonly".
#include "tests/storage/settings_file_fixture.h"
#include "common/catalogue/key_ids.h"

#include "common/settings/work_area.h"
#include "common/storage/section_names.h"
#include "common/storage/locale_defaults.h"
#include "common/storage/model_ini_values.h"
#include "common/storage/settings_rules.h"
#include "common/storage/settings_file.h"
#include "qorv/environment.h"

#include <map>

namespace {

// Term test over a fixed set of options; counts the terms asked.
struct Terms {
    std::map<std::string, int> values;
    // Names in the order they were asked. Comparing the whole list shows which terms the evaluator
    // skipped as well as what it returned.
    std::vector<std::string> asked;
};
// Callback for the condition functions; data must point to a Terms. The name is logged before the
// lookup, so unknown names are recorded too. They answer -1, which keeps them apart from a known
// option that is off (0).
int TermOf(const char* name, void* data) {
    auto* t = static_cast<Terms*>(data);
    t->asked.emplace_back(name);
    auto it = t->values.find(name);
    return it == t->values.end() ? -1 : it->second;
}

// The expected values show that | binds tighter than &: "P | Q & R" means (P | Q) & R. With P=1, Q
// is skipped but R is still asked and decides. "P & Q | R" means P & (Q | R), so P=0 gives 0 at
// once although R is 1. An unknown term stays false even under "!", and an empty text yields 0
// without asking anything.
TEST(SettingsFileConditions, Expressions) {
    struct Case {
        const char* text;
        std::map<std::string, int> values;
        int expected;
        std::vector<std::string> asked;
    } cases[] = {
        {"P", {{"P", 1}}, 1, {"P"}},
        {"!P", {{"P", 1}}, 0, {"P"}},
        {"!Unknown", {}, 0, {"Unknown"}},
        {"P | Q & R", {{"P", 1}, {"Q", 0}, {"R", 0}}, 0, {"P", "R"}},
        {"P | Q & R", {{"P", 1}, {"Q", 0}, {"R", 1}}, 1, {"P", "R"}},
        {"P & Q | R", {{"P", 0}, {"Q", 1}, {"R", 1}}, 0, {"P"}},
        {"P&Q", {{"P", 1}, {"Q", 1}}, 1, {"P", "Q"}},
        {" \tP |\t!Q ", {{"P", 0}, {"Q", 0}}, 1, {"P", "Q"}},
        {"", {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh Terms for each case, so that asked starts out empty.
        Terms t{c.values, {}};
        EXPECT_EQ(SetFileEvalCondition(c.text, TermOf, &t), c.expected);
        EXPECT_EQ(t.asked, c.asked);
    }
}

TEST(SettingsFileConditions, TermParsing) {
    char name[8] = {};
    int negate = 0, andFlag = 0;
    // The return value counts the characters consumed, including the operator: two blanks, "!",
    // "Opt", two blanks and "&" make 9. The next term would start from there.
    EXPECT_EQ(SetFileParseConditionTerm("  !Opt  & X", name, 8, &negate, &andFlag), 9);
    EXPECT_STREQ(name, "Opt");
    EXPECT_EQ(negate, 1);
    EXPECT_EQ(andFlag, 1);
    // A long name is cut to the buffer but consumed whole.
    EXPECT_EQ(SetFileParseConditionTerm("VeryLongName|Y", name, 8, &negate, &andFlag), 13);
    // Seven characters plus the terminator fill the 8-byte buffer. The return value of 13 still
    // covers all 12 letters and the "|".
    EXPECT_STREQ(name, "VeryLon");
    // Both flags were left at 1 by the first call, so these zeros show that every call writes them
    // anew.
    EXPECT_EQ(negate, 0);
    EXPECT_EQ(andFlag, 0);
}

// In ConditionOption0_1 the first number is the row and the second the column. The file therefore
// reads ((P & Q) | R) & S: R=1 rescues row 0 when Q=0, but nothing makes up for S=0 in row 2.
TEST_F(SettingsFileTest, ConditionRowsAreJoinedByAndColumnsByOr) {
    const std::u16string path = DataFile(u"cond.rsd");
    // Row 1 is missing: rows 0 and 2 are still asked.
    WriteFile(path, "[condition]\r\nConditionOption0_0=P & Q\r\nConditionOption0_1=R\r\n"
                    "ConditionOption2_0=S\r\n");
    struct Case {
        std::map<std::string, int> values;
        int expected;
    } cases[] = {
        {{{"P", 1}, {"Q", 1}, {"R", 0}, {"S", 1}}, 1},
        {{{"P", 1}, {"Q", 0}, {"R", 1}, {"S", 1}}, 1},
        {{{"P", 1}, {"Q", 0}, {"R", 0}, {"S", 1}}, 0},
        {{{"P", 1}, {"Q", 1}, {"R", 1}, {"S", 0}}, 0},
    };
    for (const Case& c : cases) {
        Terms t{c.values, {}};
        EXPECT_EQ(SetFileTestConditionRows(path.c_str(), TermOf, &t), c.expected);
    }
    // Without a condition item in the description every file is offered.
    EXPECT_EQ(SetFileTestConditions(path.c_str(), ctx_), 1);
}

// A file is turned off only by an entry for this driver's own name with a non-zero value. A zero
// value, another model's entry or a missing [disable] section leaves it enabled.
TEST_F(SettingsFileTest, DisableByDriverName) {
    struct Case {
        const char* content;
        int enabled;
    } cases[] = {
        {"[disable]\r\nZOPRA QK7700 QORV=1\r\n", 0},
        {"[disable]\r\nZOPRA QK7700 QORV=0\r\n", 1},
        {"[disable]\r\nZOPRA QK7600 QORV=1\r\n", 1},
        {"[Office]\r\nRstVersion=322\r\n", 1},
    };
    for (const Case& c : cases) {
        const std::u16string path = DataFile(u"dis.rsd");
        WriteFile(path, c.content);
        EXPECT_EQ(SetFileIsEnabled(path.c_str(), ctx_), c.enabled) << c.content;
    }
}

TEST_F(SettingsFileTest, WatermarkCheckUnderTintBlockMode) {
    const std::u16string region(SetFileGetRegionSection(ctx_));
    EXPECT_EQ(SetFileCheckWatermark(DataFile(u"any.rst").c_str(), ctx_), 1); // mode off
    // Must come after the check above, which expects 1 while the mode is still off.
    Set(Key::rdmFunc2SelectTintBlockUI, 1);
    struct Case {
        std::u16string name;
        std::string content;
        int expected;
    } cases[] = {
        {u"a.rst", "[Office]\r\nrdmFuncSelectWaterMark=0\r\n", 0},
        {u"b.rsr", "[Office]\r\nrdmFuncSelectWaterMark=0\r\n", 1},
        {u"c.rsr", "[Office]\r\nrdmFuncSelectWaterMark=1\r\n", 0},
        {u"d.rsd", "[" + qorv::MachineUtf8(region) + "]\r\nrdmFuncSelectWaterMark=1\r\n", 0},
        {u"e.rsd", "[" + qorv::MachineUtf8(region) + "]\r\nsetname=x\r\n", 1},
    };
    // The extension matters: the same rdmFuncSelectWaterMark=0 is refused in an .rst but accepted
    // in an .rsr. For the .rsd cases the key sits in the region section instead of [Office], and a
    // file without the key passes.
    for (const Case& c : cases) {
        WriteFile(DataFile(c.name), c.content);
        EXPECT_EQ(SetFileCheckWatermark(DataFile(c.name).c_str(), ctx_), c.expected) << c.content;
    }
}

// The source keeps its settings in the region section, while the .rsr target receives them under
// [Office]. The target exists beforehand, so the test also shows which of its old sections
// survive.
TEST_F(SettingsFileTest, CopyCarriesRulesAndReadonlyAndLeavesTheContext) {
    const std::string region = qorv::MachineUtf8(SetFileGetRegionSection(ctx_));
    const std::u16string source = DataFile(u"def.rsd");
    const std::u16string target = DataFile(u"def.rsr");
    WriteFile(source, "[condition]\r\nConditionOption0_0=A\r\n[disable]\r\nOther=1\r\n[" + region +
                          "]\r\nsetname=Mine\r\nReadonly=1\r\ndmCopies=6\r\n");
    WriteFile(target, "[condition]\r\nConditionOption9_9=Old\r\n[Keep]\r\nx=1\r\n");
    // Differs from the 6 in the source, so a copy that left the loaded value in the context would
    // be noticed.
    Set(Key::dmCopies, 2);
    ASSERT_EQ(SetFileCopy(target.c_str(), source.c_str(), kSfPreset, ctx_), 1);
    EXPECT_EQ(Value(Key::dmCopies), 2u);

    const std::string bytes = ReadFile(target);
    EXPECT_NE(bytes.find("[condition]\r\nConditionOption0_0=A\r\n"), std::string::npos) << bytes;
    // The old [condition] section is replaced as a whole, not merged key by key; [Keep], which the
    // source lacks, stays.
    EXPECT_EQ(bytes.find("Old"), std::string::npos);
    EXPECT_NE(bytes.find("[disable]\r\nOther=1\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("[Keep]\r\nx=1\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("[Office]\r\n" + Header()), std::string::npos);
    // The default of 0 makes a missing key fail here as well.
    EXPECT_EQ(GetPrivateProfileIntW(u"Office", u"dmCopies", 0, target.c_str()), 6u);
    EXPECT_EQ(GetPrivateProfileIntW(u"Office", u"Readonly", 0, target.c_str()), 1u);
    // The copy must not leave a file with this suffix beside the target.
    EXPECT_FALSE(Exists(target + u".~new"));
}

// A source that cannot be read makes the copy return 0, and the existing target must stay the same
// byte for byte.
TEST_F(SettingsFileTest, FailedCopyKeepsTheOldTarget) {
    const std::u16string target = DataFile(u"keep.rsr");
    const std::string old = "[Office]\r\nRstVersion=322\r\ndmCopies=3\r\n";
    WriteFile(target, old);
    EXPECT_EQ(SetFileCopy(target.c_str(), DataFile(u"missing.rsd").c_str(), kSfPreset, ctx_), 0);
    EXPECT_EQ(ReadFile(target), old);
}

TEST_F(SettingsFileTest, LocaleDefaultsFollowTheUsersCountry) {
    struct Row {
        LCID locale;
        int group, unit, paper;
    } rows[] = {
        {0x0409, 1, 1, DMPAPER_LETTER}, // country code 1
        {0x1009, 2, 1, DMPAPER_LETTER}, // 2
        {0x0416, 5, 1, DMPAPER_LETTER}, // 55
        {0x0407, 0, 0, DMPAPER_A4},     // 49
        {0x0411, 0, 0, DMPAPER_A4},     // 81
    };
    // All rows share one context, so the zeros expected for 0x0407 must overwrite the 5 and 1 left
    // by 0x0416. The locale has to be set before the defaults are applied.
    for (const Row& r : rows) {
        qorv::env::SetLocale(r.locale);
        EnvApplyLocaleDefaults(ctx_);
        const WorkArea* w = ctx_->work;
        EXPECT_EQ(w->localeGroup, r.group) << r.locale;
        EXPECT_EQ(w->localeUnit, r.unit) << r.locale;
        EXPECT_EQ(w->localePaper, r.paper) << r.locale;
        // The group is also stored as a setting, and the two must agree.
        EXPECT_EQ(Value(Key::rdmLocaleID), static_cast<uint64_t>(r.group)) << r.locale;
    }
}

TEST_F(SettingsFileTest, ModelNameFromTheModelIni) {
    // Room for 32 characters and the terminator.
    WCHAR name[33] = {};
    ASSERT_NE(EnvGetModelName(ctx_, name), nullptr);
    EXPECT_EQ(std::u16string(name), u"ZOPRA QK7700");
}

} // namespace
