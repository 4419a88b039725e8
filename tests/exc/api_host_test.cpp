// qorvhost api: capabilities and the device mode of one session of the printer's interface.
#include "tests/support/host_fixture.h"

#include <string>

namespace {

class ApiHost : public HostWorld {};

TEST_F(ApiHost, PrintsCapabilitiesAndTheDeviceMode) {
    std::string out;
    ASSERT_EQ(Host("api 'ZOPRA QK7700 QORV' caps 2 caps 13 caps 58 caps 0x30000 devmode", &out), 0)
        << out;
    // The automatic bin, two trays and the bypass tray; the largest custom paper as two 16-bit
    // halves.
    EXPECT_NE(out.find("cap 2: 4 [7 1 3 4]\ncap 13: 825756650 (3050, 12600)\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("cap 58: 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("cap 196608: 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("devmode 0x1: 1236 bytes\n  dmSize 220, dmDriverExtra 1016"),
              std::string::npos)
        << out;
    out.clear();
    ASSERT_EQ(Host("api 'ZOPRA QK7700 QORV' caps", &out), 0) << out;
    EXPECT_NE(out.find("supported status commands (64 bytes): 1 2 3"), std::string::npos) << out;
    EXPECT_NE(out.find("cap 282: "), std::string::npos) << out;
    // The bitmap asked by its id: its 64 bytes are taken whole.
    out.clear();
    ASSERT_EQ(Host("api 'ZOPRA QK7700 QORV' caps 0", &out), 0) << out;
    EXPECT_NE(out.find("cap 0: 64\n"), std::string::npos) << out;
}

TEST_F(ApiHost, SetsAndGetsStatusCommands) {
    std::string out;
    EXPECT_EQ(Host("api 'ZOPRA QK7700 QORV' set 15 value=1 value2=50 value3=70 on=1 get 15 "
                   "set 6 value=99 get 6 0 set 26 version=1",
                   &out),
              1)
        << out;
    EXPECT_NE(out.find("set 15: 0\n  changed:"), std::string::npos) << out;
    EXPECT_NE(out.find("get 15: 32\n  version 1, value 1, value2 50, value3 70, value4 0, on 1\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("set 6: -1 (refused, error 7)\n  changed:\n"), std::string::npos) << out;
    EXPECT_NE(out.find("get 6: 32\n  version 1, value 1,"), std::string::npos) << out;
    // A command of a longer record is set from the first 32 bytes, the rest zero.
    EXPECT_NE(out.find("set 26: 0\n"), std::string::npos) << out;
}

// The paper command names the form after the paper set, as the paper list names it; the form
// name stayed "A4".
TEST_F(ApiHost, ThePaperCommandNamesTheForm) {
    const struct {
        const char* set;
        const char* shown;
    } cases[] = {
        {"set 7 value=1", "  orientation 1 (portrait), paper 1, copies 1, source 7, colour 2 "
                          "(colour), duplex 1 (one-sided)\n"
                          "  form \"Letter\", width 2159, length 2794\n"},
        {"set 7 value=256 value2=1778 value3=2540",
         "  orientation 1 (portrait), paper 256, copies 1, source 7, colour 2 (colour), duplex 1 "
         "(one-sided)\n"
         "  form \"Custom size\", width 1778, length 2540\n"},
        {"set 7 value=385", "  orientation 1 (portrait), paper 385, copies 1, source 7, colour 2 "
                            "(colour), duplex 1 (one-sided)\n"
                            "  form \"Custom size 2\", width 2100, length 2970\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_EQ(Host(std::string("api 'ZOPRA QK7700 QORV' ") + c.set + " devmode 4", &out), 0)
            << out;
        EXPECT_NE(out.find(c.shown), std::string::npos) << c.set << "\n" << out;
    }
}

// A record longer than 32 bytes is read whole: its common fields, then the bytes beyond them.
TEST_F(ApiHost, GetsARecordLongerThanThirtyTwoBytes) {
    std::string out;
    ASSERT_EQ(Host("api 'ZOPRA QK7700 QORV' get 47 get 59", &out), 0) << out;
    EXPECT_NE(out.find("get 47: 104\n  version 1, "), std::string::npos) << out;
    EXPECT_NE(out.find("\n  bytes 32-103:\n    0020 "), std::string::npos) << out;
    EXPECT_NE(out.find("get 59: 524\n  version 1, "), std::string::npos) << out;
    EXPECT_NE(out.find("\n  bytes 32-523:"), std::string::npos) << out;
}

// The interface version the driver ships serves every command the printer offers: with the
// folding unit declared, capability 126 says so and command 79 folds. The shipped version hid
// both (capability 126 answered 0, command 79 error 2).
TEST_F(ApiHost, TheShippedVersionServesFolding) {
    std::string out;
    ASSERT_EQ(
        Host("--admin set 'ZOPRA QK7700 QORV' KMD_rdmOutputOption3TypeFoldingUnit=True", &out), 0)
        << out;
    out.clear();
    ASSERT_EQ(Host("api 'ZOPRA QK7700 QORV' caps 126 set 79 value=1 get 79", &out), 0) << out;
    EXPECT_NE(out.find("cap 126: 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("set 79: 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("get 79: 32\n  version 1, value 1,"), std::string::npos) << out;
}

// A choice stored while an option was installed, the option then taken out: the session's
// first answer is what its device mode, the sheet and the job use (the choice corrected), not
// the stored choice. The session answered the paper bank's Tray 3, and a stapled job to the
// finisher's shift tray, until a device-mode call corrected them.
TEST_F(ApiHost, AChoiceTheRemovedOptionOfferedIsNotAnswered) {
    const std::string printer = "'ZOPRA QK7700 QORV'";
    const struct {
        const char* option;
        const char* choice;
        const char* gets;
        const char* answers;
    } cases[] = {
        {"rdmSourceOptionTypeBank", "dmDefaultSource=DMBIN_TRAY3", "get 2",
         "get 2: 32\n  version 1, value 7, value2 0, value3 0, value4 0, on 0\n"},
        {"rdmOutputOptionTypeFin2000", "rdmFuncSelectStaple=True", "get 20 get 4",
         "get 20: 32\n  version 1, value 33, value2 0, value3 0, value4 0, on 0\n"
         "get 4: 32\n  version 1, value 2, value2 0, value3 0, value4 0, on 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        std::string out;
        for (const std::string& change : {std::string(c.option) + "=True", std::string(c.choice),
                                          std::string(c.option) + "=False"})
            ASSERT_EQ(Host("--admin set " + printer + " " + change, &out), 0) << out;
        out.clear();
        ASSERT_EQ(Host("api " + printer + " " + c.gets, &out), 0) << out;
        EXPECT_EQ(out, c.answers);
    }
}

// A malformed step is a usage error (exit 2), as for every command, found before any step runs: the
// steps before it changed the session already and a field's error exited 1.
TEST_F(ApiHost, RefusesBadStepsAndFailedCalls) {
    const struct {
        const char* steps;
        const char* error;
    } malformed[] = {
        {"frobnicate", "usage: qorvhost api PRINTER STEP..."},
        {"get", "usage: qorvhost api PRINTER STEP..."},
        {"set 15 on=1 get 15 x", "usage: qorvhost api PRINTER STEP..."},
        {"set 15 on=1 caps twelve", "qorvhost: 'twelve' is no capability id\n"},
        {"set 15 on=1 devmode -1", "qorvhost: '-1' is no flag word\n"},
        {"set 15 on=1 set 6 colour=2", "not 'colour=2'\n"},
        {"set 15 on=1 set 6 value=", "not 'value='\n"},
    };
    std::string out;
    for (const auto& m : malformed) {
        out.clear();
        EXPECT_EQ(Host(std::string("api 'ZOPRA QK7700 QORV' ") + m.steps, &out), 2) << m.steps;
        EXPECT_NE(out.find(m.error), std::string::npos) << m.steps << "\n" << out;
        EXPECT_EQ(out.find("set 15:"), std::string::npos) << m.steps << "\n" << out;
    }
    out.clear();
    EXPECT_EQ(Host("api 'ZOPRA QK7700 QORV' devmode 0x10", &out), 1);
    EXPECT_NE(out.find("devmode 0x10: -1 (no such operation, error 1)"), std::string::npos) << out;
    out.clear();
    EXPECT_EQ(Host("api 'No such printer' caps", &out), 1);
    EXPECT_NE(out.find("qorvhost api: no printer No such printer"), std::string::npos) << out;
}

} // namespace
