// Status texts: the most urgent code's message with its trays, covers and colours, in the
// chosen language; names of trays, bins and options; the help-file answer; the language.
#include "tests/status/status_library.h"

namespace status_test {
namespace {

// A status bundle: root tag 10 with the base record (child 2) and the kind's record.
class StatusBundle {
  public:
    // ownTag 1: the record of kind 1; else the root's data length names the kind's child.
    StatusBundle(PrnInfoEx* base, PrnInfoEx* own, DWORD ownTag = 1) {
        // The data is zero bytes and only its length matters: ownTag 5 gives a root with 5 bytes
        // of data and hangs the kind's record under a child with tag 5.
        std::vector<BYTE> rootData(ownTag == 1 ? 0 : ownTag);
        root_ = NewItem(10, rootData.data(), static_cast<DWORD>(rootData.size()));
        // The item holds the 8 bytes of the pointer, not a copy of the record. Both records must
        // therefore outlive the bundle, changes made to them later are seen through it, and
        // FreeTree leaves them alone.
        AddChild(root_, NewItem(2, &base, 8));
        AddChild(root_, NewItem(ownTag, &own, 8));
    }
    ~StatusBundle() { FreeTree(root_); }
    const StatItem* root() const { return root_; }

  private:
    StatItem* root_;
};

// Wraps the two text calls so that a test can compare plain strings. Both helpers save the last
// error straight after the call, before destructors or test macros can change it.
class TextTest : public StatusTest {
  protected:
    // The status text of a record with `codes` (base record empty); "" on failure, with the
    // last error in `error`.
    std::string statusText(OwnedRecord& record, DWORD kind, DWORD variant) {
        // An empty base replaces nothing, so the text comes from the caller's record alone. It is
        // declared before the bundle so that it is destroyed after it.
        OwnedRecord base;
        StatusBundle bundle(base.get(), record.get());
        char buffer[600] = {};
        DWORD size = sizeof buffer;
        BOOL ok = lib().PatGetStatusString(kind, bundle.root(), 3, variant, buffer, &size);
        error = GetLastError();
        if (!ok)
            return "";
        // On success the size counts the NUL too: "Ready" gives 6.
        EXPECT_EQ(size, std::strlen(buffer) + 1);
        return buffer;
    }
    // The type behind key depends on nameKind: the tests pass a C string for kinds 1 and 2 and a
    // pointer to a LONG for kind 3.
    std::string deviceName(DWORD nameKind, const void* key, BYTE tag) {
        char buffer[256] = {};
        DWORD size = sizeof buffer;
        BOOL ok = lib().PatGetDeviceName(nameKind, key, tag, buffer, &size);
        error = GetLastError();
        return ok ? buffer : "";
    }
    DWORD error = 0;
};

// One row of the text table. Codes and options are added to the record in the order given, variant
// 1 asks for the short text and 2 for the long one, and text holds the expected bytes in the code
// page of the locale.
struct TextCase {
    const char* name;
    const char* locale;
    std::vector<DWORD> codes;
    std::vector<WORD> options;
    DWORD variant;
    std::string text;
};

class StatusTextTest : public TextTest, public ::testing::WithParamInterface<TextCase> {};

// The saved error must be 0 as well, which tells a real answer from the empty string that
// statusText returns on failure.
TEST_P(StatusTextTest, MessageOfTheMostUrgentCodes) {
    const TextCase& c = GetParam();
    ASSERT_TRUE(lib().PatSetLocale(c.locale));
    OwnedRecord record;
    for (DWORD code : c.codes)
        record.addEngineCode(code);
    for (WORD option : c.options)
        record.addOption(option);
    EXPECT_EQ(statusText(record, 1, c.variant), c.text);
    EXPECT_EQ(error, 0u);
}

// TonerShort adds 10001 beside two toner codes and still expects the toner text, so the lesser
// code must not win. TonerLong expects its two codes to share one message, with both colours
// listed after a single cover. In the German text the literal is split after \xd6, because a hex
// escape takes every hex digit that follows and would swallow the "ff" of the next word.
INSTANTIATE_TEST_SUITE_P(
    Codes, StatusTextTest,
    ::testing::Values(
        TextCase{"TonerShort", "EN", {40015, 40014, 10001}, {}, 1, "No Toner"},
        TextCase{"TonerLong",
                 "EN",
                 {40015, 40014},
                 {},
                 2,
                 "The following toner has run out. \nOpen the indicated cover, and then replace "
                 "the Toner Cartridge.\nUpper Right Cover:Yellow, Magenta"},
        TextCase{"TonerLongGerman",
                 "de",
                 {40015, 40014},
                 {},
                 2,
                 "Der folgende Toner ist aufgebraucht. \n\xd6"
                 "ffnen Sie die angegebene Abdeckung "
                 "und ersetzen Sie die Tonerkassette.\nObere rechte Abdeckung:Gelb, Magenta"},
        TextCase{"TonerShortJapanese", "JP", {40013}, {}, 1, "\x83g\x83i\x81[\x90\xd8\x82\xea"},
        TextCase{"CoverWithDuplexUnit",
                 "EN",
                 {40204},
                 {135},
                 2,
                 "Close the indicated cover.\nUpper Left Cover"},
        TextCase{"TrayNotDetectedExactRow", "EN", {41200}, {}, 1, "Tray Not Detected"},
        TextCase{"NoPaperByPattern",
                 "EN",
                 {41201},
                 {},
                 2,
                 "Load paper in the indicated paper source tray.\nTray 1"},
        TextCase{"NoPaperTwoTraysGerman",
                 "DE",
                 {40993, 40992},
                 {},
                 2,
                 "Legen Sie Papier in das angegebene Papierfach ein.\nFach 1, Fach 2"},
        TextCase{"OutputTraysWithMailbox",
                 "EN",
                 {40370},
                 {15},
                 2,
                 "Remove the paper from the indicated output tray.\nStandard Tray, Mailbox Tray "
                 "1, Mailbox Tray 2, Mailbox Tray 3, Mailbox Tray 4"},
        TextCase{"Ready", "EN", {10001}, {}, 2, "Ready"}),
    [](const auto& info) { return std::string(info.param.name); });

// The record also carries two engine codes, one of which has a toner text of its own, so both
// variants show that the noResponse flag is looked at before the codes.
TEST_F(TextTest, NoResponseOutranksEverything) {
    OwnedRecord record;
    record.addEngineCode(42000);
    record.addEngineCode(40015);
    record->noResponse = 1;
    EXPECT_EQ(statusText(record, 1, 1), "No Response from Machine");
    EXPECT_EQ(statusText(record, 1, 2), "Check the cable, power cord, and main switch.");
}

// The engine text holds two SC numbers. The long text appends it from the last "SC" on, which
// drops "SC100 then fuser " and leaves "SC542-01"; the short text appends nothing.
TEST_F(TextTest, ServiceCallAppendsTheEngineTextFromItsLastSc) {
    OwnedRecord record;
    record.addEngineCode(40800, "SC100 then fuser SC542-01");
    EXPECT_EQ(statusText(record, 1, 2),
              "Turn the main switch off, then on. \nIf this message appears again, please call "
              "your service center. \nSC542-01");
    EXPECT_EQ(statusText(record, 1, 1), "Call Service Center");
}

// Code 10001 has a text under kind 1, so its failure under 0x80000001 shows that the lookup
// depends on the kind as well as the code.
TEST_F(TextTest, CodesWithoutTextFailWith2000FFFF) {
    struct Case {
        DWORD kind;
        DWORD code;
    } cases[] = {{1, 99999}, {0x80000001, 10001}, {0x80000001, 40210}};
    for (const Case& c : cases) {
        // A fresh record for each case, since codes pile up in a record and an earlier one could
        // decide the result.
        OwnedRecord record;
        record.addEngineCode(c.code);
        EXPECT_EQ(statusText(record, c.kind, 1), "") << c.code;
        EXPECT_EQ(error, kStatErrNoText) << c.code;
    }
}

TEST_F(TextTest, BaseRecordPartsReplaceTheKindsParts) {
    OwnedRecord base, own;
    own.addEngineCode(40015);
    StatusBundle bundle(base.get(), own.get());
    char buffer[64];
    DWORD size = sizeof buffer;
    ASSERT_TRUE(lib().PatGetStatusString(1, bundle.root(), 3, 1, buffer, &size));
    EXPECT_STREQ(buffer, "No Toner"); // the base has no engine status: the kind's stays
    // The bundle is not rebuilt, as it points at this record. The toner code outranks 10001 within
    // one list, so "Operational" shows that the base's list replaces the other instead of being
    // merged with it.
    base.addEngineCode(10001);
    // The call before wrote the text's length into size, so the buffer's real size has to be set
    // again.
    size = sizeof buffer;
    ASSERT_TRUE(lib().PatGetStatusString(1, bundle.root(), 3, 1, buffer, &size));
    EXPECT_STREQ(buffer, "Operational");
}

TEST_F(TextTest, BufferProtocolAndArgumentErrors) {
    OwnedRecord base, own;
    own.addEngineCode(40015);
    StatusBundle bundle(base.get(), own.get());
    char buffer[64];
    // Too small for "No Toner", which needs 8 characters and a NUL. The call fails with 122 and
    // puts the needed 9 into size.
    DWORD size = 4;
    EXPECT_FALSE(lib().PatGetStatusString(1, bundle.root(), 3, 1, buffer, &size));
    EXPECT_EQ(GetLastError(), 122u);
    EXPECT_EQ(size, 9u);
    // A null buffer is answered like a short one, even though size now holds the 9 bytes that
    // would be enough.
    EXPECT_FALSE(lib().PatGetStatusString(1, bundle.root(), 3, 1, nullptr, &size));
    EXPECT_EQ(GetLastError(), 122u);

    // Each row spoils one argument of a call that would otherwise succeed, so the 87 can be put
    // down to that argument.
    struct Bad {
        DWORD kind;
        const StatItem* bundle;
        BYTE version;
        DWORD* size;
        DWORD error;
    } bad[] = {{1, nullptr, 3, &size, 87},
               {1, bundle.root(), 2, &size, 87},
               {2, bundle.root(), 3, &size, 87},
               {1, bundle.root(), 3, nullptr, 87},
               {0x8000, bundle.root(), 3, &size, 87}}; // no child named by the root's length
    for (const Bad& b : bad) {
        // Reset for every row, so that a size left by an earlier call cannot cause a 122 instead.
        size = sizeof buffer;
        EXPECT_FALSE(lib().PatGetStatusString(b.kind, b.bundle, b.version, 1, buffer, b.size));
        EXPECT_EQ(GetLastError(), b.error) << b.kind;
    }
    // Kind 0x8000 has no priority table: its texts always fail with 8.
    StatusBundle second(base.get(), own.get(), 5);
    // The root now has 5 bytes of data and a child with tag 5, so the call gets past the check
    // that gave 87 in the last row above.
    size = sizeof buffer;
    EXPECT_FALSE(lib().PatGetStatusString(0x8000, second.root(), 3, 1, buffer, &size));
    EXPECT_EQ(GetLastError(), 8u);
    // OwnedRecord starts with version 404. Changing that field alone turns a bundle that worked
    // into an argument error.
    own->dwVersion = 403;
    size = sizeof buffer;
    EXPECT_FALSE(lib().PatGetStatusString(1, bundle.root(), 3, 1, buffer, &size));
    EXPECT_EQ(GetLastError(), 87u);
}

// Names must match exactly, including case, and the tag must suit the kind: "Tray 1" with 0x96
// fails with 87. An unknown number such as 999 is a well-formed question without an answer, so it
// gets kStatErrNoText instead.
TEST_F(TextTest, DeviceNames) {
    LONG lct = 145, unknown = 999;
    struct Case {
        const char* locale;
        DWORD nameKind;
        const void* key;
        BYTE tag;
        std::string name;
        DWORD error;
    } cases[] = {
        {"EN", 1, "Bypass Tray", 0x97, "Bypass Tray", 0},
        {"EN", 2, "Finisher Shift Tray", 0x97, "Finisher Shift Tray", 0},
        {"EN", 3, &lct, 0x96, "Tray 3 (LCT)", 0},
        {"DE", 1, "Tray 1", 0x97, "Fach 1", 0},
        {"JP", 1, "Tray 1", 0x97,
         "\x83g\x83\x8c\x83"
         "C1",
         0},
        {"EN", 1, "Tray 7", 0x97, "", 87},
        {"EN", 1, "tray 1", 0x97, "", 87},
        {"EN", 1, "Tray 1", 0x96, "", 87},
        {"EN", 0, "Tray 1", 0x97, "", 87},
        {"EN", 3, &unknown, 0x96, "", kStatErrNoText},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(lib().PatSetLocale(c.locale));
        EXPECT_EQ(deviceName(c.nameKind, c.key, c.tag), c.name) << c.nameKind;
        EXPECT_EQ(error, c.error) << c.nameKind;
    }
    char buffer[16];
    // One byte short: "Bypass Tray" has 11 characters and needs 12 with its NUL.
    DWORD size = 11;
    EXPECT_FALSE(lib().PatGetDeviceName(1, "Bypass Tray", 0x97, buffer, &size));
    EXPECT_EQ(GetLastError(), 122u);
    EXPECT_EQ(size, 12u);
    EXPECT_FALSE(lib().PatGetDeviceName(1, "Bypass Tray", 0x97, buffer, nullptr));
    EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(TextTest, HelpFileNameIsEmpty) {
    OwnedRecord record;
    // Filled with x so that the empty name is seen to be written and was not there before.
    char buffer[4] = {'x', 'x', 'x', 0};
    DWORD size = 0;
    EXPECT_FALSE(lib().PatGetStatusHelpFileName(1, record.get(), nullptr, buffer, &size));
    EXPECT_EQ(GetLastError(), 122u);
    EXPECT_EQ(size, 1u);
    // Uses the size of 1 that the failed call left behind, which is just enough for the NUL.
    ASSERT_TRUE(lib().PatGetStatusHelpFileName(1, record.get(), nullptr, buffer, &size));
    EXPECT_STREQ(buffer, "");
    size = 4;
    EXPECT_FALSE(lib().PatGetStatusHelpFileName(0x8000, record.get(), nullptr, buffer, &size));
    EXPECT_EQ(GetLastError(), kStatErrNoText);
    EXPECT_FALSE(lib().PatGetStatusHelpFileName(1, nullptr, nullptr, buffer, &size));
    EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(TextTest, LocaleNamesAreUpperCasedAndUnknownOnesKeepTheLanguage) {
    EXPECT_TRUE(lib().PatSetLocale("de"));
    EXPECT_EQ(GetLastError(), 0u);
    // An unknown two-letter name, one that is too long, one that is too short and an empty one get
    // the same error.
    for (const char* name : {"XX", "DEUTSCHLAND", "D", ""}) {
        EXPECT_FALSE(lib().PatSetLocale(name)) << name;
        EXPECT_EQ(GetLastError(), kStatErrLanguage) << name;
    }
    // German was chosen before the failed calls, so "Fach 2" shows that none of them changed the
    // language. A null name, tested next, is an argument error and not an unknown language.
    EXPECT_EQ(deviceName(1, "Tray 2", 0x97), "Fach 2");
    EXPECT_FALSE(lib().PatSetLocale(nullptr));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_TRUE(lib().PatSetLocale("zh_cn"));
    EXPECT_EQ(GetLastError(), 0u);
}

// Every language of the locale table has a code page its texts convert into: names and
// messages load in each of them (the languages without a translation carry the English texts).
TEST_F(TextTest, EveryLanguageConvertsItsTexts) {
    // The Japanese literal is split before "C1", because C and 1 are hex digits and would
    // otherwise become part of the \x83 escape.
    const struct {
        const char* locale;
        std::string tray;
    } cases[] = {
        {"JP", "\x83g\x83\x8c\x83"
               "C1"},
        {"EN", "Tray 1"},
        {"DE", "Fach 1"},
        {"FR", "Tray 1"},
        {"IT", "Tray 1"},
        {"ES", "Tray 1"},
        {"NL", "Tray 1"},
        {"SV", "Tray 1"},
        {"DA", "Tray 1"},
        {"NO", "Tray 1"},
        {"CS", "Tray 1"},
        {"HU", "Tray 1"},
        {"PT", "Tray 1"},
        {"PL", "Tray 1"},
        {"FI", "Tray 1"},
        {"ZH_CN", "Tray 1"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(lib().PatSetLocale(c.locale)) << c.locale;
        EXPECT_EQ(deviceName(1, "Tray 1", 0x97), c.tray) << c.locale;
        EXPECT_EQ(error, 0u) << c.locale;
        OwnedRecord record;
        record.addEngineCode(41201);
        // Only a text that is not empty is asked for, since its wording differs between languages;
        // the tray name above is compared exactly.
        EXPECT_NE(statusText(record, 1, 2), "") << c.locale;
        EXPECT_EQ(error, 0u) << c.locale;
    }
}

} // namespace
} // namespace status_test
