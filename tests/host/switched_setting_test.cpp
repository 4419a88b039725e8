// A value stored for a setting that has no effect while its function's switch is off (the sheet
// greys its list) is kept, and `set` says so, naming the switch; with the switch on it reaches
// the job. A value the stored settings do not keep is reported as they keep it, with why.
#include "tests/support/host_fixture.h"

#include <string>

namespace {

class SwitchedSetting : public HostWorld {
  protected:
    void SetUp() override {
        HostWorld::SetUp();
        std::string out;
        ASSERT_EQ(Host("--admin install QK7700 P", &out), 0) << out;
    }
    std::string JobNup() {
        std::string out;
        EXPECT_EQ(Host("print P --blank 1 -o '" + root + "/job.qorv'", &out), 0) << out;
        out.clear();
        EXPECT_EQ(Host("decode '" + root + "/job.qorv'", &out), 0) << out;
        const size_t at = out.find("@PJL SET NUP = ");
        return at == std::string::npos ? "(none)" : out.substr(at, out.find('\n', at) - at);
    }
};

TEST_F(SwitchedSetting, AValueWithoutEffectNamesItsSwitch) {
    std::string out;
    ASSERT_EQ(Host("--admin set P rdmNUPType=RDMNUP_4UP_RD", &out), 0) << out;
    EXPECT_EQ(Line(out, "rdmNUPType = "),
              "rdmNUPType = 33 (RDMNUP_4UP_RD) (kept, but no job uses it while rdmFuncSelectNup "
              "is off: rdmFuncSelectNup=True turns it on)");
    EXPECT_EQ(JobNup(), "@PJL SET NUP = 1 ");
    out.clear();
    ASSERT_EQ(Host("--admin set P rdmFuncSelectNup=True rdmNUPType=RDMNUP_4UP_RD", &out), 0) << out;
    EXPECT_EQ(Line(out, "rdmNUPType = "), "rdmNUPType = 33 (RDMNUP_4UP_RD)");
    EXPECT_EQ(JobNup(), "@PJL SET NUP = 4RD ");
}

// `set` reports each setting as stored and read back, and a value that did not take says why
// and what would have it. It printed the values given (dmDuplex = 2, dmFormName = "Letter")
// while the printer stored one-sided A4.
TEST_F(SwitchedSetting, AValueTheSettingsDoNotKeepSaysWhy) {
    std::string out;
    ASSERT_EQ(Host("--admin set P rdmSourceOptionTypeDuplex=False", &out), 0) << out;
    const struct {
        const char* settings;
        const char* prefix;
        std::string shown;
    } cases[] = {
        {"dmDuplex=DMDUP_VERTICAL", "dmDuplex = ",
         "dmDuplex = 1 (DMDUP_SIMPLEX) (not DMDUP_VERTICAL: the printer has no duplex unit, so it "
         "prints on one side; rdmSourceOptionTypeDuplex=True installs one)"},
        {"dmFormName=Letter", "dmFormName = ",
         "dmFormName = \"A4\" (not \"Letter\": the form is named after the paper, "
         "dmPaperSize=DMPAPER_A4; dmPaperSize=DMPAPER_LETTER chooses it)"},
        {"dmPaperWidth=1000", "dmPaperWidth = ",
         "dmPaperWidth = 2100 (not 1000: the paper, dmPaperSize=DMPAPER_A4, has sides of its own; "
         "dmPaperSize=DMPAPER_USER takes a custom size)"},
        {"dmPaperSize=DMPAPER_LETTER dmFormName=letter",
         "dmFormName = ", "dmFormName = \"letter\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        out.clear();
        EXPECT_EQ(Host("--admin set P " + std::string(c.settings), &out), 0) << out;
        EXPECT_EQ(Line(out, c.prefix), c.shown) << out;
    }
}

} // namespace
