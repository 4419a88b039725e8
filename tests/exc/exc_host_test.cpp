// qorvhost exc: the steps run on one handle of the printer's settings interface.
#include "tests/support/host_fixture.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/item_values.h"
#include "common/storage/user_lists.h"
#include "exclude/exc_handle.h"
#include "interfaces/qorvexc.h"

#include <fstream>
#include <string>

namespace {

class ExcHost : public HostWorld {
  protected:
    // The first line the run printed on its error stream, with its end; empty when there is none.
    static std::string Said(const std::string& out) {
        const size_t error = out.find("qorvhost:");
        return error == std::string::npos ? std::string()
                                          : out.substr(error, out.find('\n', error) - error + 1);
    }
};

// The steps after an update the rules refused still run on the handle; the run fails.
TEST_F(ExcHost, RunsStepsOnOneHandle) {
    const std::string base = root + "/base.txt";
    std::ofstream(base, std::ios::binary) << "@PJL SET APLPAGESIZE = A4 \r\n"
                                             "@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
                                             "@PJL SET PAPER = A4 \r\n"
                                             "@PJL SET TRAY = TRAY1 \r\n"
                                             "@PJL SET STAPLE = OFF \r\n";
    std::string out;
    EXPECT_EQ(Host("exc 'ZOPRA QK7700 QORV' base '" + base +
                       "' update STAPLE=LEFTTOP values COLLATE watermarks",
                   &out),
              1)
        << out;
    const std::string expected = "update STAPLE=LEFTTOP\n"
                                 "result 1 (the rules changed lines of the base)\n"
                                 "changed:\n"
                                 "  @PJL SET STAPLE = OFF \n"
                                 "base:\n"
                                 "  @PJL SET APLPAGESIZE = A4 \n"
                                 "  @PJL SET APLPAGELAYOUT = PORTRAIT \n"
                                 "  @PJL SET PAPER = A4 \n"
                                 "  @PJL SET TRAY = TRAY1 \n"
                                 "  @PJL SET STAPLE = OFF \n"
                                 "values of COLLATE:\n"
                                 "  SORT\n"
                                 "  OFF\n"
                                 "text watermarks: none\n"
                                 "image watermarks: none\n";
    EXPECT_NE(out.find(expected), std::string::npos) << out;
}

// Every watermark of the printer's list is shown, each under its number: two text stamps and an
// image stamp saved through the interface's own handle.
TEST_F(ExcHost, ListsEveryWatermark) {
    ExcHandle* handle = ExcGetExclusive("ZOPRA QK7700 QORV");
    ASSERT_NE(handle, nullptr);
    SettingsContext* c = ExcLookupHandle(handle)->context;
    const struct {
        int kind;
        unsigned key;
        const char16_t* text;
    } stamps[] = {{1, Key::wdmWmChar, u"ONE"},
                  {2, Key::wdmWmImage, u"C:\\logo.bmp"},
                  {1, Key::wdmWmChar, u"TWO"}};
    ListSetStampCount(c, 0);
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(ItemSetValue(c, Key::rdmWmKind, static_cast<uint64_t>(stamps[n].kind)));
        ASSERT_NE(ItemSetString(c, ItemFind(c, stamps[n].key), stamps[n].text), nullptr);
        ASSERT_EQ(ListSaveStamp(c, n), 1);
    }
    ExcFreeExclusive(handle);
    std::string out;
    ASSERT_EQ(Host("exc 'ZOPRA QK7700 QORV' watermarks", &out), 0) << out;
    const size_t one = out.find("text watermark 1:\n  @PJL SET WMKCHAR = \"ONE\" \n");
    const size_t two = out.find("text watermark 2:\n  @PJL SET WMKCHAR = \"TWO\" \n");
    const size_t image = out.find("image watermark 1:\n  @PJL SET WMKIMAGE = \"C:\\logo.bmp\" \n");
    EXPECT_TRUE(one != std::string::npos && two != std::string::npos && one < two) << out;
    EXPECT_NE(image, std::string::npos) << out;
    EXPECT_EQ(out.find("watermark 3:"), std::string::npos) << out;
    EXPECT_EQ(out.find("image watermark 2:"), std::string::npos) << out;
}

// A base the interface refuses is explained line by line: a line end that is LF alone, a value
// the printer does not offer (which the interface answers as a required command missing).
TEST_F(ExcHost, ARefusedBaseSaysWhichLineAndWhy) {
    const std::string base = root + "/base.txt";
    const struct {
        const char* bytes;
        const char* said;
    } cases[] = {
        {"@PJL SET APLPAGESIZE = A4 \n@PJL SET APLPAGELAYOUT = PORTRAIT \n@PJL SET PAPER = A4 \n"
         "@PJL SET TRAY = TRAY1 \n",
         "base.txt, line 1: it ends with LF alone; each line of a command base ends with CR LF\n"},
        {"@PJL SET APLPAGESIZE = A4 \r\n@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
         "@PJL SET PAPER = B99 \r\n@PJL SET TRAY = TRAY1 \r\n",
         "base.txt, line 3: B99 is not a value the printer offers for PAPER (values PAPER lists "
         "them)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::ofstream(base, std::ios::binary) << c.bytes;
        std::string out;
        EXPECT_EQ(Host("exc 'ZOPRA QK7700 QORV' base '" + base + "'", &out), 1) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
    }
}

TEST_F(ExcHost, RefusesBadStepsAndUpdatesWithoutABase) {
    std::string out;
    EXPECT_EQ(Host("exc 'ZOPRA QK7700 QORV' update TRAY=TRAY2", &out), 1);
    EXPECT_NE(out.find("result -1 (refused)"), std::string::npos) << out;
    out.clear();
    EXPECT_EQ(Host("exc 'ZOPRA QK7700 QORV' update TRAY", &out), 2);
    out.clear();
    EXPECT_EQ(Host("exc 'ZOPRA QK7700 QORV' frobnicate", &out), 2);
    out.clear();
    EXPECT_EQ(Host("exc 'No such printer' watermarks", &out), 1);
    out.clear();
    EXPECT_EQ(Host("exc 'ZOPRA QK7700 QORV' base '" + root + "/missing.txt'", &out), 1);
}

// A name that is no command of the base, or one the printer offers no value of, is refused with
// a message, when its values are asked (they listed none and succeeded) and when it is updated
// (the update changed nothing and answered 0); a command none of whose values is free lists none
// and succeeds.
TEST_F(ExcHost, AnUnknownCommandIsRefused) {
    const std::string unknown = " is no command of the command base, or the printer offers none "
                                "of its values\n";
    const struct {
        const char* steps;
        int code;
        std::string shown;
    } cases[] = {
        {"values NOPE", 2, "qorvhost: NOPE" + unknown},
        {"values NOPE --free", 2, "qorvhost: NOPE" + unknown},
        {"values paper", 2, "qorvhost: paper" + unknown},
        {"values MEMORYSIZE", 2, "qorvhost: MEMORYSIZE" + unknown},
        {"values DUPLEX --free", 0, "free values of DUPLEX:\n"},
        // No punch unit is installed.
        {"values PUNCHHOLE", 2, "qorvhost: PUNCHHOLE" + unknown},
        {"update STAPEL=LEFTTOP", 2, "qorvhost: STAPEL" + unknown},
        {"update MEMORYSIZE=512", 2, "qorvhost: MEMORYSIZE" + unknown},
        {"update PUNCHHOLE=ON", 2, "qorvhost: PUNCHHOLE" + unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        std::string out;
        EXPECT_EQ(Host(std::string("exc 'ZOPRA QK7700 QORV' ") + c.steps, &out), c.code) << out;
        EXPECT_EQ(out, c.shown);
    }
}

// The interface answers an update of a command its base never named with 0, as it answers one
// that changed no other command, and leaves the base without it: the run then fails, saying so
// (it succeeded, and the base it printed lacked the command). An update the base takes, to a new
// value or to its own, succeeds.
TEST_F(ExcHost, AnUpdateOfACommandTheBaseLacksFails) {
    const std::string base = root + "/base.txt";
    std::ofstream(base, std::ios::binary) << "@PJL SET APLPAGESIZE = A4 \r\n"
                                             "@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
                                             "@PJL SET PAPER = A4 \r\n"
                                             "@PJL SET TRAY = TRAY1 \r\n";
    const std::string lacking = " is not in the command base, so the update changed nothing: set "
                                "a base that names it\n";
    const struct {
        const char* update;
        int code;
        std::string said; // on the error stream
    } cases[] = {
        {"DUPLEX=ON", 1, "qorvhost: DUPLEX" + lacking},
        {"COLLATE=SORT", 1, "qorvhost: COLLATE" + lacking},
        {"TRAY=TRAY2", 0, ""},
        {"TRAY=TRAY1", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.update);
        std::string out;
        EXPECT_EQ(Host("exc 'ZOPRA QK7700 QORV' base '" + base + "' update " + c.update, &out),
                  c.code)
            << out;
        EXPECT_NE(
            out.find(std::string("update ") + c.update + "\nresult 0 (no other command changed)\n"),
            std::string::npos)
            << out;
        EXPECT_EQ(Said(out), c.said) << out;
    }
}

// An update the base does not take fails the run, naming the command and why: a value the printer
// does not offer (no finisher is installed, a text in another case) or one its rules refuse now
// (labels cannot be printed on both sides). The interface answers each with 1 and a change line
// keeping the old value, as it answers an update that changed other commands, and the run
// succeeded. A number written with leading zeros is the same number.
TEST_F(ExcHost, AnUpdateTheBaseDoesNotTakeFails) {
    const std::string base = root + "/base.txt";
    std::ofstream(base, std::ios::binary) << "@PJL SET APLPAGESIZE = A4 \r\n"
                                             "@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
                                             "@PJL SET PAPER = A4 \r\n"
                                             "@PJL SET TRAY = TRAY1 \r\n"
                                             "@PJL SET STAPLE = OFF \r\n"
                                             "@PJL SET DUPLEX = OFF \r\n"
                                             "@PJL SET MEDIATYPE = TRANSPARENCY \r\n"
                                             "@PJL SET SCALETYPE = ON \r\n"
                                             "@PJL SET PAPERSCALEW = 100 \r\n";
    const std::string offers = " (values STAPLE lists them): the command base keeps STAPLE = OFF\n";
    const struct {
        const char* update;
        int code;
        std::string said; // on the error stream
    } cases[] = {
        {"STAPLE=LEFTTOP", 1,
         "qorvhost: LEFTTOP is not a value the printer offers for STAPLE" + offers},
        {"MEDIATYPE=plain", 1,
         "qorvhost: plain is not a value the printer offers for MEDIATYPE (values MEDIATYPE lists "
         "them): the command base keeps MEDIATYPE = TRANSPARENCY\n"},
        {"DUPLEX=ON", 1,
         "qorvhost: the printer's rules refused DUPLEX=ON now: the command base keeps DUPLEX = "
         "OFF\n"},
        {"MEDIATYPE=PLAIN", 0, ""},
        {"PAPERSCALEW=050", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.update);
        std::string out;
        EXPECT_EQ(Host("exc 'ZOPRA QK7700 QORV' base '" + base + "' update " + c.update, &out),
                  c.code)
            << out;
        EXPECT_EQ(Said(out), c.said) << out;
    }
}

} // namespace
