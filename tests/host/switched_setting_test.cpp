// A value stored for a setting that has no effect while its function's switch is off (the sheet
// greys its list) is kept, and `set` says so, naming the switch; with the switch on it reaches
// the job.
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

} // namespace
