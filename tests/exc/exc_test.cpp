// The Exc* calls on a printer of the QK7700: handles, the command base, updates and their
// change lines, and the value questions.
#include "interfaces/qorvexc.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/storage/user_lists.h"
#include "exclude/exc_handle.h"
#include "qorv/machine.h"
#include "tests/support/paths.h"
#include "tests/support/test_world.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const kPrinter = "ZOPRA QK7700 QORV";

std::string Line(const std::string& name, const std::string& value) {
    return "@PJL SET " + name + " = " + value + " \r\n";
}

// A base with the four required commands.
const std::string kBase = Line("APLPAGESIZE", "A4") + Line("APLPAGELAYOUT", "PORTRAIT") +
                          Line("PAPER", "A4") + Line("TRAY", "TRAY1");

class Exc : public TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        if (HasFatalFailure())
            return;
        handle = ExcGetExclusive(kPrinter);
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override {
        ExcFreeExclusive(handle);
        TestWorld::TearDown();
    }
    ExcHandle* Record() { return ExcLookupHandle(handle); }
    // A text of NUL-separated values fetched with the two-call protocol.
    template <typename Call> std::string Fetch(Call call, int expected = 0) {
        int size = -1;
        const int first = call(0, nullptr, &size);
        if (size == 0) {
            EXPECT_EQ(first, expected);
            return "";
        }
        EXPECT_EQ(first, 1);
        std::string text(size, '\x7f');
        EXPECT_EQ(call(size, text.data(), &size), expected);
        return text;
    }
    std::string Changes() {
        return Fetch([&](int n, char* b, int* s) { return ExcGetCommandChange(handle, n, b, s); });
    }
    std::string Base() {
        return Fetch([&](int n, char* b, int* s) { return ExcGetCommandBase(handle, n, b, s); });
    }
    std::string Values(const char* name, int freeOnly) {
        return Fetch([&](int n, char* b, int* s) {
            return ExcGetCommandValue(handle, name, freeOnly, n, b, s);
        });
    }

    // Sets a base that must be taken; its result is 0 or 1.
    void SetBase(const std::string& base) {
        int size = -1;
        const int result = ExcSetCommandBase(handle, base.c_str(), &size);
        ASSERT_TRUE(result == 0 || result == 1) << result << "\n" << base;
        EXPECT_EQ(result == 1, size > 0);
        Changes();
    }
    int32_t Tracked(unsigned key) { return Record()->trackedValues[key - 1]; }
    bool Recorded(unsigned key) { return Record()->changedFlags[key - 1] != 0; }
    SettingsContext* Context() { return Record()->context; }
    void Put(unsigned key, int64_t value) {
        ASSERT_TRUE(ItemSetValue(Context(), key, static_cast<uint64_t>(value))) << key;
    }
    // The test's handle is one of `printer` from now on.
    void Reopen(const char* printer) {
        ExcFreeExclusive(handle);
        handle = ExcGetExclusive(printer);
        ASSERT_NE(handle, nullptr);
    }

    ExcHandle* handle = nullptr;
};

std::string Texts(std::initializer_list<const char*> texts) {
    std::string out;
    for (const char* t : texts)
        out += std::string(t) + '\0';
    return out + '\0';
}

TEST_F(Exc, SetsABaseAndKeepsItMergedInItsOwnOrder) {
    const std::string base = Line("TRAY", "TRAY1") + Line("UNKNOWN", "1") + kBase +
                             Line("STAPLE", "OFF") + Line("TRAY", "TRAY2");
    SetBase(base);
    // Unknown names leave the base; a name given twice keeps its place and takes the value
    // the settings hold (the later line was applied last).
    EXPECT_EQ(Base(), Line("TRAY", "TRAY2") +
                          kBase.substr(0, kBase.size() - Line("TRAY", "TRAY1").size()) +
                          Line("TRAY", "TRAY2") + Line("STAPLE", "OFF") + Line("TRAY", "TRAY2") +
                          std::string(1, '\0'));
    EXPECT_EQ(Tracked(Key::dmDefaultSource), 3);
    EXPECT_EQ(ItemGetValue(Context(), Key::dmDefaultSource, nullptr), 3u);
}

// A base without the required commands leaves the handle reset; a malformed line ends the set
// with the lines before it applied. Neither keeps a base to update.
TEST_F(Exc, RefusesBadBasesAndKeepsNoneOfThemAsTheBase) {
    struct Case {
        const char* what;
        std::string base;
        int result;
    };
    const Case cases[] = {
        {"no TRAY",
         Line("APLPAGESIZE", "A4") + Line("APLPAGELAYOUT", "PORTRAIT") + Line("PAPER", "A4"), -2},
        {"blanks only", "   ", -2},
        {"empty", "", -2},
        {"a line ending in LF alone", kBase + "@PJL SET COPIES = 2\n", -1},
        {"a malformed line after good ones", kBase + Line("STAPLE", "OFF") + "@PJL SET X=1 \r\n",
         -1},
        {"a token too long", kBase + Line("COPIES", std::string(300, '1')), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetBase(kBase);
        int size = -1;
        EXPECT_EQ(ExcSetCommandBase(handle, c.base.c_str(), &size), c.result);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(Base(), "");
        const bool malformed = c.result == -1;
        EXPECT_EQ(std::count(Record()->changedFlags, Record()->changedFlags + 724, 1) > 0,
                  malformed);
        EXPECT_EQ(Recorded(Key::dmDefaultSource), malformed);
        // Without a base there is nothing to update.
        EXPECT_EQ(ExcUpdateCommand(handle, Line("TRAY", "TRAY2").c_str(), &size), -1);
    }
    int size = -1;
    EXPECT_EQ(ExcSetCommandBase(handle, nullptr, &size), -2);
}

// Updates and the lines the rules changed in return (the QK7700 without finisher or
// optional trays, as a new printer reports itself).
TEST_F(Exc, UpdatesAnswerWithTheLinesTheRulesChanged) {
    struct Case {
        const char* what;
        std::string extra; // lines added to the base
        std::string update;
        int result;
        std::string changes;
    };
    const std::string nul(1, '\0');
    const Case cases[] = {
        {"a value the rules refuse keeps the old one", Line("STAPLE", "OFF"),
         Line("STAPLE", "LEFTTOP"), 1, Line("STAPLE", "OFF") + nul},
        {"a paper the tray does not hold moves the tray", "", Line("PAPER", "A3"), 1,
         Line("TRAY", "ALL") + nul},
        {"the computed feed goes back to the base's",
         Line("STAPLE", "OFF") + Line("FORCEFEED", "ALL"), Line("FORCEFEED", "SEF"), 1,
         Line("FORCEFEED", "ALL") + nul},
        {"the value it has", "", Line("TRAY", "TRAY1"), 0, ""},
        {"a value that is taken as asked", "", Line("APLPAGELAYOUT", "LANDSCAPE"), 0, ""},
        {"a command the base does not name", "", Line("NUP", "4IN1P1"), 0, ""},
        {"a value no row has is refused", "", Line("TRAY", "NOSUCHTRAY"), 1,
         Line("TRAY", "TRAY1") + nul},
        {"an unknown command", "", Line("NOSUCH", "1"), 0, ""},
        {"a printer option is no command", "", Line("TRAYPAPER1", "A3"), 0, ""},
        {"a malformed line", "", "@PJL SET TRAY = TRAY2\n", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetBase(kBase + c.extra);
        const std::string before = Base();
        int size = -1;
        EXPECT_EQ(ExcUpdateCommand(handle, c.update.c_str(), &size), c.result);
        EXPECT_EQ(size, static_cast<int>(c.changes.size()));
        EXPECT_EQ(Changes(), c.changes);
        if (c.update.find("FORCEFEED") != std::string::npos) {
            EXPECT_EQ(Base(), before);
        }
    }
    // The base follows the accepted update.
    SetBase(kBase);
    int size = 0;
    ASSERT_EQ(ExcUpdateCommand(handle, Line("APLPAGELAYOUT", "LANDSCAPE").c_str(), &size), 0);
    EXPECT_NE(Base().find(Line("APLPAGELAYOUT", "LANDSCAPE")), std::string::npos);
    EXPECT_EQ(ExcUpdateCommand(handle, nullptr, &size), 0);
}

TEST_F(Exc, ChangeLinesAreFetchedOnce) {
    SetBase(kBase + Line("STAPLE", "OFF"));
    int size = -1;
    ASSERT_EQ(ExcUpdateCommand(handle, Line("STAPLE", "LEFTTOP").c_str(), &size), 1);
    const std::string expected = Line("STAPLE", "OFF") + std::string(1, '\0');
    ASSERT_EQ(size, static_cast<int>(expected.size()));
    std::string buffer(expected.size(), 'x');
    // Too small: nothing copied, the lines stay.
    EXPECT_EQ(ExcGetCommandChange(handle, size - 1, buffer.data(), &size), 1);
    EXPECT_EQ(buffer, std::string(expected.size(), 'x'));
    EXPECT_EQ(ExcGetCommandChange(handle, size, buffer.data(), &size), 0);
    EXPECT_EQ(buffer, expected);
    EXPECT_EQ(ExcGetCommandChange(handle, size, buffer.data(), &size), 0);
    EXPECT_EQ(size, 0);
}

TEST_F(Exc, RecordsValuesAsTheTableSays) {
    // BOOKLETC with LEFT binding: the duplex type is the booklet's left binding, written LEFT.
    SetBase(kBase + Line("DUPLEX", "ON") + Line("BINDING", "LEFT") + Line("BOOKLET", "BOOKLETC"));
    EXPECT_EQ(Tracked(Key::rdmDuplexType), 19);
    EXPECT_EQ(Tracked(724), 1);
    EXPECT_NE(Base().find(Line("BINDING", "LEFT")), std::string::npos) << Base();
    // The off row changes its dependent only; the staple type keeps its value.
    SetBase(kBase);
    const auto stapleType = ItemGetValue(Context(), Key::rdmStapleType, nullptr);
    SetBase(kBase + Line("STAPLE", "OFF"));
    EXPECT_EQ(ItemGetValue(Context(), Key::rdmFuncSelectStaple, nullptr), 0u);
    EXPECT_EQ(ItemGetValue(Context(), Key::rdmStapleType, nullptr), stapleType);
    EXPECT_NE(Base().find(Line("STAPLE", "OFF")), std::string::npos);
    // A tray the device does not report is still the only row of its text.
    SetBase(kBase + Line("DUPLEX", "OFF"));
    int size = 0;
    Put(Key::rdmSourceOptionType1Step, 0);
    Put(Key::rdmSourceOptionTypeBank, 0);
    const std::string tray3 = kBase.substr(0, kBase.find("@PJL SET TRAY")) + Line("TRAY", "TRAY3");
    ASSERT_GE(ExcSetCommandBase(handle, tray3.c_str(), &size), 0);
    EXPECT_TRUE(Recorded(Key::dmDefaultSource));
}

TEST_F(Exc, ListsValuesAndFreeValues) {
    SetBase(kBase + Line("COPIES", "2") + Line("STAPLE", "OFF") + Line("COLLATE", "OFF"));
    // Only the output papers the model has.
    const std::string paper = Values("PAPER", 0);
    EXPECT_EQ(paper,
              Texts({"SAME", "A3", "A4", "A5", "JISB4", "JISB5", "LETTER", "LEGAL", "LEDGER"}));
    EXPECT_EQ(Values("FORCEFEED", 0), Texts({"SEF", "LEF", "ALL"}));
    EXPECT_EQ(Values("COPIES", 0), Texts({"1", "999", "0"}));
    EXPECT_EQ(Values("NOSUCH", 0), "");
    // Free values: a command the base does not name has none.
    EXPECT_EQ(Values("NUP", 1), "");
    EXPECT_EQ(Values("FORCEFEED", 1), Texts({"ALL"}));
    // Collation is free only where the device offers a sort type.
    Put(Key::rdmOutputOptionTypeHDD, 0);
    Put(Key::rdmPrinterMemory, 1024);
    EXPECT_EQ(Values("COLLATE", 1), Texts({"OFF"}));
    Put(Key::rdmOutputOptionTypeHDD, 1);
    const std::string collate = Values("COLLATE", 1);
    EXPECT_NE(collate.find(std::string("SORT") + '\0'), std::string::npos) << collate;
    // The trial changed nothing.
    EXPECT_EQ(ItemGetValue(Context(), Key::rdmSortType, nullptr),
              static_cast<uint64_t>(Tracked(Key::rdmSortType)));
    int size = -1;
    char small[4];
    EXPECT_EQ(ExcGetCommandValue(handle, "PAPER", 0, sizeof small, small, &size), 1);
    EXPECT_EQ(size, static_cast<int>(paper.size()));
}

// Media types travel by the printer's names: each one the model has is listed, taken, stored as
// the model's option of that type and written back; a tray's media reads as its type.
TEST_F(Exc, MediaTypesAreTakenAsTheirOwnTypes) {
    SetBase(kBase + Line("MEDIATYPE", "PLAIN"));
    EXPECT_EQ(Values("MEDIATYPE", 0),
              Texts({"PLAIN", "RECYCLED", "COLOR", "LETTERHEAD", "TRANSPARENCY", "THICK"}));
    const struct {
        const char* text;
        const char* option;
    } cases[] = {{"THICK", "DMMEDIA_THICK1"},
                 {"RECYCLED", "DMMEDIA_RECYCLED"},
                 {"COLOR", "DMMEDIA_COLORED"},
                 {"PLAIN", "DMMEDIA_PLAIN"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int size = -1;
        ExcUpdateCommand(handle, Line("MEDIATYPE", c.text).c_str(), &size);
        Changes();
        const auto number = static_cast<uint64_t>(ItemFindValueDescByName(c.option)->number);
        EXPECT_EQ(ItemGetValue(Context(), Key::rdmMediaType, nullptr), number);
        EXPECT_NE(Base().find(Line("MEDIATYPE", c.text)), std::string::npos);
        Put(Key::rdmTray1Media, static_cast<int64_t>(number));
        EXPECT_EQ(Fetch([&](int n, char* b, int* s) {
                      return ExcGetPrinterValue(handle, "TRAYPAPERMEDIA1", n, b, s);
                  }),
                  std::string(c.text) + '\0');
    }
}

// A question changes nothing of the settings: not the device mode, not the work values.
TEST_F(Exc, QuestionsRestoreTheWholeSettingsBuffer) {
    SetBase(kBase + Line("STAPLE", "OFF") + Line("COLLATE", "OFF"));
    Put(Key::rdmWmKind, 1);
    Put(Key::wdmWmAngle, 45);
    ASSERT_NE(ListSaveStamp(Context(), 0), 0);
    Put(Key::wdmWmAngle, 10);
    std::vector<BYTE> before(sizeof(SettingsBuffer));
    std::memcpy(before.data(), Context()->devmode, before.size());
    const std::vector<int32_t> tracked(Record()->trackedValues, Record()->trackedValues + 724);

    int size = -1;
    const int listed = ExcGetWaterMarkList(handle, 0, 0, nullptr, &size);
    EXPECT_EQ(listed, 1);
    EXPECT_GT(size, 0);
    Values("STAPLE", 1);
    Values("COLLATE", 1);
    Values("COPIES", 1);
    EXPECT_EQ(ItemGetValue(Context(), Key::wdmWmAngle, nullptr), 10u);
    EXPECT_EQ(std::memcmp(before.data(), Context()->devmode, before.size()), 0);
    EXPECT_EQ(std::vector<int32_t>(Record()->trackedValues, Record()->trackedValues + 724),
              tracked);
    // No stamp of the image kind: nothing, size 0.
    EXPECT_EQ(ExcGetWaterMarkList(handle, 1, 0, nullptr, &size), 0);
    EXPECT_EQ(size, 0);
}

TEST_F(Exc, PrinterValuesAndOptions) {
    SetBase(kBase);
    auto value = [&](const char* name) {
        return Fetch(
            [&](int n, char* b, int* s) { return ExcGetPrinterValue(handle, name, n, b, s); });
    };
    auto option = [&](const char* name) {
        return Fetch(
            [&](int n, char* b, int* s) { return ExcGetPrinterOption(handle, name, n, b, s); });
    };
    Put(Key::rdmTray1Paper, 8);
    EXPECT_EQ(value("TRAYPAPER1"), std::string("A3") + '\0');
    EXPECT_EQ(value("PAPER"), ""); // a command, not printer information
    EXPECT_EQ(option("COPIES"), "");
    Put(Key::rdmSourceOptionType1Step, 1);
    Put(Key::rdmSourceOptionTypeBank, 0);
    Put(Key::rdmSourceOptionTypeLCT1, 0);
    Put(Key::rdmSourceOptionTypeManual, 0);
    EXPECT_EQ(option("TRAY"), Texts({"ALL", "TRAY1", "TRAY2", "TRAY3"}));
}

// A new handle takes the printer's user code from the job-control plug-in; the printer value
// gives it quoted.
TEST_F(Exc, UserCodeComesFromTheJobControlPlugIn) {
    std::ofstream(HostPath(u"C:\\QorvStandIn\\jobcontrol.ini"), std::ios::binary)
        << "[Script]\r\n\r\n[" << kPrinter << "]\r\n1=12345678\r\n";
    ExcHandle* other = ExcGetExclusive(kPrinter);
    ASSERT_NE(other, nullptr);
    char text[32] = {};
    int size = -1;
    EXPECT_EQ(ExcGetPrinterValue(other, "USERCODE", sizeof text, text, &size), 0);
    EXPECT_STREQ(text, "\"12345678\"");
    EXPECT_EQ(size, 11);
    EXPECT_EQ(ExcGetPrinterValue(other, "USERCODE", 10, text, &size), 1);
    EXPECT_EQ(size, 11);
    ExcFreeExclusive(other);
}

TEST_F(Exc, IniFileNameFollowsTheSizeProtocol) {
    int size = -1;
    EXPECT_EQ(ExcGetIniFileName(kPrinter, 0, nullptr, &size), 1);
    ASSERT_GT(size, 1);
    std::string name(size, 'x');
    EXPECT_EQ(ExcGetIniFileName(kPrinter, size - 1, name.data(), &size), 1);
    EXPECT_EQ(name, std::string(size, 'x'));
    EXPECT_EQ(ExcGetIniFileName(kPrinter, size, name.data(), &size), 0);
    EXPECT_EQ(name.back(), '\0');
    EXPECT_EQ(name.find("C:\\"), 0u) << name;
    EXPECT_EQ(ExcGetIniFileName("No such printer", size, name.data(), &size), -1);
    EXPECT_EQ(ExcGetIniFileName(nullptr, size, name.data(), &size), -1);
}

// A handle is looked up, never trusted: null, freed and made-up handles are refused alike.
TEST_F(Exc, HandlesAreCheckedAgainstTheLiveOnes) {
    ExcHandle* second = ExcGetExclusive(kPrinter);
    ASSERT_NE(second, nullptr);
    ExcFreeExclusive(second);
    ExcFreeExclusive(second); // a second free does nothing
    int local = 0;
    for (ExcHandle* h :
         {static_cast<ExcHandle*>(nullptr), second, reinterpret_cast<ExcHandle*>(&local)}) {
        int size = 7;
        char buffer[64];
        EXPECT_EQ(ExcSetCommandBase(h, kBase.c_str(), &size), -1);
        EXPECT_EQ(ExcUpdateCommand(h, Line("TRAY", "TRAY2").c_str(), &size), -1);
        EXPECT_EQ(ExcGetCommandBase(h, sizeof buffer, buffer, &size), -1);
        EXPECT_EQ(ExcGetCommandChange(h, sizeof buffer, buffer, &size), -1);
        EXPECT_EQ(ExcGetCommandValue(h, "TRAY", 0, sizeof buffer, buffer, &size), -1);
        EXPECT_EQ(ExcGetPrinterOption(h, "TRAY", sizeof buffer, buffer, &size), -1);
        EXPECT_EQ(ExcGetPrinterValue(h, "TRAYPAPER1", sizeof buffer, buffer, &size), -1);
        EXPECT_EQ(ExcGetWaterMarkList(h, 0, sizeof buffer, buffer, &size), -1);
        ExcFreeExclusive(h);
    }
    EXPECT_EQ(local, 0);
    EXPECT_EQ(ExcGetExclusive("No such printer"), nullptr);
    EXPECT_EQ(ExcGetExclusive(nullptr), nullptr);
    // The live handle still works.
    SetBase(kBase);
}

} // namespace

namespace {

// Free values for each model and what its device reports as installed: the QK7600 comes
// with 512 MB (a sort type without a disk), the QK7700 with 1,024 MB; both with a bypass tray.
TEST_F(Exc, FreeValuesFollowTheModelAndTheInstalledOptions) {
    InstallModel("QK7600");
    struct Case {
        const char* printer;
        int installed; // finisher, disk, duplex unit and bank, reported and configured
        const char* command;
        std::string free;
    };
    const Case cases[] = {
        {"ZOPRA QK7700 QORV", 0, "COLLATE", Texts({"OFF"})},
        {"ZOPRA QK7700 QORV", 0, "DUPLEX", Texts({"OFF"})},
        {"ZOPRA QK7700 QORV", 0, "PUNCH", Texts({"OFF"})},
        {"ZOPRA QK7700 QORV", 0, "TRAY", Texts({"ALL", "TRAY1", "TRAY2", "MANUAL"})},
        {"ZOPRA QK7700 QORV", 0, "OUTBIN", Texts({"UPPER"})},
        {"ZOPRA QK7700 QORV", 1, "COLLATE", Texts({"SORT", "SHIFT", "OFF"})},
        {"ZOPRA QK7700 QORV", 1, "DUPLEX", Texts({"ON", "OFF"})},
        {"ZOPRA QK7700 QORV", 1, "PUNCH", Texts({"TOP", "RIGHT", "OFF"})},
        {"ZOPRA QK7700 QORV", 1, "TRAY",
         Texts({"ALL", "TRAY1", "TRAY2", "TRAY3", "TRAY4", "MANUAL"})},
        {"ZOPRA QK7700 QORV", 1, "OUTBIN",
         Texts({"UPPER", "FINISHERPROOF", "FINISHERSHIFT"})},
        {"ZOPRA QK7600 QORV", 0, "COLLATE", Texts({"SORT", "OFF"})},
        {"ZOPRA QK7600 QORV", 1, "COLLATE", Texts({"SORT", "SHIFT", "OFF"})},
    };
    const std::string base = kBase + Line("STAPLE", "OFF") + Line("COLLATE", "OFF") +
                             Line("OUTBIN", "UPPER") + Line("DUPLEX", "OFF") + Line("PUNCH", "OFF");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.printer << " " << c.installed << " " << c.command);
        ASSERT_NO_FATAL_FAILURE(Reopen(c.printer));
        SetBase(base);
        for (unsigned key : {Key::rdmOutputOptionTypeFin2000, Key::rdmOutputOptionTypeHDD,
                             Key::rdmSourceOptionTypeDuplex, Key::rdmSourceOptionTypeBank,
                             Key::rdmOutOptionSupportFin2000, Key::rdmOutOptionSupportHDD,
                             Key::rdmInOptionSupportDuplex, Key::rdmInOptionSupportBank})
            Put(key, c.installed);
        EXPECT_EQ(Values(c.command, 1), c.free);
    }
}

} // namespace

namespace {

// A value the model has not (colour on the black-only QK7600, the lower bin neither model
// has) is neither listed nor taken: a base or an update that names it is answered with a
// change line of the value kept.
TEST_F(Exc, AValueTheModelHasNotIsRefusedWithTheValueKept) {
    InstallModel("QK7600");
    struct Case {
        const char* printer;
        const char* command;
        const char* asked;  // in the base, or in an update of a base holding `kept`
        bool update;
        const char* kept;   // the change line's value; null when the value is taken
        std::string values; // the command's values
    } const cases[] = {
        {"ZOPRA QK7600 QORV", "COLORSELECT", "COLOR", false, "MONO", Texts({"MONO"})},
        {"ZOPRA QK7600 QORV", "COLORSELECT", "COLOR", true, "MONO", Texts({"MONO"})},
        {"ZOPRA QK7700 QORV", "COLORSELECT", "COLOR", true, nullptr, Texts({"MONO", "COLOR"})},
        {"ZOPRA QK7700 QORV", "OUTBIN", "LOWER", false, "UPPER", Texts({"UPPER"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.printer << " " << c.command << " " << c.update);
        ASSERT_NO_FATAL_FAILURE(Reopen(c.printer));
        const std::string first = c.update && c.kept ? c.kept : c.update ? "MONO" : c.asked;
        int size = -1;
        const int result =
            ExcSetCommandBase(handle, (kBase + Line(c.command, first)).c_str(), &size);
        const std::string refused =
            c.kept ? Line(c.command, c.kept) + std::string(1, '\0') : std::string();
        if (!c.update) {
            EXPECT_EQ(result, c.kept ? 1 : 0);
            EXPECT_EQ(Changes(), refused);
        } else {
            Changes();
            ExcUpdateCommand(handle, Line(c.command, c.asked).c_str(), &size);
            EXPECT_EQ(Changes(), refused);
        }
        EXPECT_NE(Base().find(Line(c.command, c.kept ? c.kept : c.asked)), std::string::npos);
        EXPECT_EQ(Values(c.command, 0), c.values);
    }
}

} // namespace

namespace {

// The commands whose lines the description writes keep their lines in the base under the
// interface's names and take updates, on both models, whatever the job header calls them.
TEST_F(Exc, DescriptionCommandsKeepTheirLinesAndTakeUpdates) {
    InstallModel("QK7600");
    struct Case {
        const char* command;
        const char* extra; // lines the command needs in the base
        const char* first;
        const char* updated;
    } const cases[] = {
        {"COPIES", "", "2", "7"},
        {"MARGINODD", "", "100", "40"},
        {"MARGINEVEN", "", "100", "40"},
        {"PAPERSCALEW", "@PJL SET SCALETYPE = PAPERSCALE \r\n", "80", "120"},
        {"PAPERSCALEH", "@PJL SET SCALETYPE = PAPERSCALE \r\n", "80", "120"},
    };
    for (const char* printer : {"ZOPRA QK7700 QORV", "ZOPRA QK7600 QORV"}) {
        ASSERT_NO_FATAL_FAILURE(Reopen(printer));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << printer << " " << c.command);
            SetBase(kBase + c.extra + Line(c.command, c.first));
            EXPECT_NE(Base().find(Line(c.command, c.first)), std::string::npos) << Base();
            int size = -1;
            EXPECT_EQ(ExcUpdateCommand(handle, Line(c.command, c.updated).c_str(), &size), 0);
            EXPECT_EQ(Changes(), "");
            EXPECT_NE(Base().find(Line(c.command, c.updated)), std::string::npos) << Base();
        }
    }
}

// A number beyond 32 bits is read as a 32-bit long of Windows reads it, to its largest value,
// which the two-byte copy count holds as -1: the change line says so, on every build.
TEST_F(Exc, NumbersBeyond32BitsStopAtTheLongsRange) {
    struct Case {
        const char* asked;
        const char* kept;
    } const cases[] = {
        {"4294967297", "4294967295"},
        {"2147483648", "4294967295"},
        {"-1", "4294967295"},
        {"65538", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        SetBase(kBase + Line("COPIES", "1"));
        int size = -1;
        EXPECT_EQ(ExcUpdateCommand(handle, Line("COPIES", c.asked).c_str(), &size), 1);
        EXPECT_EQ(Changes(), Line("COPIES", c.kept) + std::string(1, '\0'));
    }
}

} // namespace

namespace {

// Each stamp of the kind asked is a block of the lines its description writes, in the order of
// the watermark rows with the fixed order line among them; a page range only while the stamp is
// limited to pages. Both models.
TEST_F(Exc, WatermarksAreListedLineByLine) {
    InstallModel("QK7600");
    const std::string nul(1, '\0');
    for (const char* printer : {"ZOPRA QK7700 QORV", "ZOPRA QK7600 QORV"}) {
        SCOPED_TRACE(printer);
        ASSERT_NO_FATAL_FAILURE(Reopen(printer));
        SettingsContext* c = Context();
        // A text stamp on pages 2 to 5, then an image stamp on every page.
        Put(Key::rdmWmKind, 1);
        ASSERT_NE(ItemSetString(c, ItemFind(c, Key::wdmWmChar), u"CONF"), nullptr);
        ASSERT_NE(ItemSetString(c, ItemFind(c, Key::wdmWmFontName), u"Serif"), nullptr);
        const std::pair<unsigned, int64_t> text[] = {
            {Key::wdmWmPage, 1},      {Key::wdmWmStartPage, 2}, {Key::wdmWmEndPage, 5},
            {Key::wdmWmPosi, 0},      {Key::wdmWmOpaque, 0},    {Key::wdmWmDensity, 60},
            {Key::wdmWmEffect, 1},    {Key::wdmWmAngle, 30},    {Key::wdmWmFontPoint, 72},
            {Key::wdmWmFontStyle, 2}, {Key::wdmWmColorR, 255},  {Key::wdmWmColorG, 128},
            {Key::wdmWmColorB, 0}};
        for (const auto& [key, value] : text)
            Put(key, value);
        ASSERT_EQ(ListSaveStamp(c, 0), 1);
        Put(Key::rdmWmKind, 2);
        ASSERT_NE(ItemSetString(c, ItemFind(c, Key::wdmWmImage), u"C:\\logo.bmp"), nullptr);
        Put(Key::wdmWmPage, 0);
        Put(Key::wdmWmOpaque, 1);
        Put(Key::wdmWmFontScale, 150);
        ASSERT_EQ(ListSaveStamp(c, 1), 1);
        const auto list = [&](int kind) {
            return Fetch(
                [&](int n, char* b, int* s) { return ExcGetWaterMarkList(handle, kind, n, b, s); });
        };
        EXPECT_EQ(list(0), "@PJL SET WMKCHAR = \"CONF\" \r\n"
                           "@PJL SET WMKPAGE = ON \r\n"
                           "@PJL SET WMKSTART = 2 \r\n"
                           "@PJL SET WMKEND = 5 \r\n"
                           "@PJL SET WMKORDER = PAPER \r\n"
                           "@PJL SET WMKPOSITION = 0 \r\n"
                           "@PJL SET WMKOPAQUE = OFF \r\n"
                           "@PJL SET WMKDENSITY = 60 \r\n"
                           "@PJL SET WMKEFFECT = 1 \r\n"
                           "@PJL SET WMKANGLE = 30 \r\n"
                           "@PJL SET WMKFONTNAME = \"Serif\" \r\n"
                           "@PJL SET WMKFONTSIZE = 72 \r\n"
                           "@PJL SET WMKFONTSTYLE = 2 \r\n"
                           "@PJL SET WMKCOLORR = 255 \r\n"
                           "@PJL SET WMKCOLORG = 128 \r\n"
                           "@PJL SET WMKCOLORB = 0 \r\n" +
                               nul + nul);
        EXPECT_EQ(list(1), "@PJL SET WMKIMAGE = \"C:\\logo.bmp\" \r\n"
                           "@PJL SET WMKPAGE = OFF \r\n"
                           "@PJL SET WMKORDER = PAPER \r\n"
                           "@PJL SET WMKPOSITION = 0 \r\n"
                           "@PJL SET WMKOPAQUE = ON \r\n"
                           "@PJL SET WMKSCALE = 150 \r\n" +
                               nul + nul);
    }
}

} // namespace

namespace {

// Each stamp of the list is read from its own section with its own place, whichever stamp was
// read before it: tiled and untiled stamps in turn. Both models.
TEST_F(Exc, EachListedStampCarriesItsOwnPlace) {
    InstallModel("QK7600");
    // Bottom centre, top centre tiled, top left, bottom right tiled, by their option numbers.
    const std::pair<int64_t, const char*> places[] = {{16, "5"}, {66, "9"}, {1, "1"}, {96, "13"}};
    for (const char* printer : {"ZOPRA QK7700 QORV", "ZOPRA QK7600 QORV"}) {
        SCOPED_TRACE(printer);
        ASSERT_NO_FATAL_FAILURE(Reopen(printer));
        SettingsContext* c = Context();
        ListSetStampCount(c, 0);
        Put(Key::rdmWmKind, 1);
        ASSERT_NE(ItemSetString(c, ItemFind(c, Key::wdmWmChar), u"CONF"), nullptr);
        for (int n = 0; n < 4; ++n) {
            Put(Key::wdmWmPosi, places[n].first);
            ASSERT_EQ(ListSaveStamp(c, n), 1);
        }
        const std::string list =
            Fetch([&](int n, char* b, int* s) { return ExcGetWaterMarkList(handle, 0, n, b, s); });
        std::vector<std::string> listed;
        const std::string word = "WMKPOSITION = ";
        for (size_t at = list.find(word); at != std::string::npos; at = list.find(word, at + 1))
            listed.push_back(
                list.substr(at + word.size(), list.find(' ', at + word.size()) - at - word.size()));
        ASSERT_EQ(listed.size(), 4u) << list;
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(listed[n], places[n].second) << n;
    }
}

} // namespace
