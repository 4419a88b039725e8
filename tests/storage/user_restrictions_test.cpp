// User function restrictions from the user information file the model INI names, and the user
// code of "qorvuser.ini".
#include "common/catalogue/key_ids.h"
#include "common/settings/status_block.h"
#include "common/storage/user_code.h"
#include "common/storage/ini_file.h"
#include "common/storage/user_restrictions.h"
#include "tests/storage/settings_file_fixture.h"

namespace {

// Fills one user information file with grants under three sections, so that each test needs to
// change only which section the file names or whether the model INI names the file at all.
class UserRestrictionsTest : public SettingsFileTest {
  protected:
    void SetUp() override {
        SettingsFileTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this one has to
        // stop by itself.
        if (HasFatalFailure())
            return;
        {
            // The inner block puts the former administrator state back before the user becomes
            // alice.
            const AsAdministrator administrator; // the model INI is the administrators'
            // The path holds a variable while Grant writes to C:\info directly, so grants are
            // found only if the reader expands it.
            SetFileWriteString(EnvGetPrinterName(ctx_), u"UserInfomationFile",
                               u"%SYSTEMDRIVE%\\info\\users.ini", PathGetModelIni(ctx_));
        }
        qorv::env::SetUser(u"alice", false);
        CreateDirectoryW(u"C:\\info", nullptr);
        // Function1 appears in no expected result: it shows that a function without a feature bit
        // is passed over. Function12 has 5 here and 6 under the driver's name, which tells the two
        // sections apart.
        Grant(u"alice", u"Function1", u"7");
        Grant(u"alice", u"Function8", u"3");
        Grant(u"alice", u"Function12", u"5");
        Grant(EnvGetPrinterName(ctx_), u"Function9", u"4");
        Grant(EnvGetDriverName(ctx_), u"Function12", u"6");
    }
    static void Grant(const WCHAR* section, const WCHAR* key, const WCHAR* value) {
        SetFileWriteString(section, key, value, u"C:\\info\\users.ini");
    }
    std::vector<uint64_t> Grants() {
        // Every slot starts at 99, so a slot the load leaves alone shows up as 99 and cannot pass
        // for a refused function, which reads 0.
        for (unsigned k = Key::wdmSpecial1; k <= Key::wdmSpecial16; ++k)
            Set(k, 99);
        StoreLoadUserRestrictions(ctx_);
        std::vector<uint64_t> v;
        for (unsigned k = Key::wdmSpecial1; k <= Key::wdmSpecial16; ++k)
            v.push_back(Value(k));
        return v;
    }
    // Builds the expected list from function numbers, which must be 1 to 16: {8, 3} puts 3 at
    // index 7, and functions not named stay 0.
    static std::vector<uint64_t> Only(std::initializer_list<std::pair<int, uint64_t>> set) {
        std::vector<uint64_t> v(16, 0);
        for (const auto& [function, value] : set)
            v[static_cast<size_t>(function - 1)] = value;
        return v;
    }
};

// Only the functions of the build's feature bits (7, 8, 11: functions 8, 9 and 12) are read.
TEST_F(UserRestrictionsTest, GrantsComeFromTheSectionTheFileNames) {
    struct Case {
        const WCHAR* sectionName;
        std::vector<uint64_t> grants;
    };
    // The section words are matched whatever their case. A word that is none of the three, or no
    // word, grants nothing.
    const Case cases[] = {
        {u"USER", Only({{8, 3}, {12, 5}})},
        {u"Printer", Only({{9, 4}})},
        {u"driver", Only({{12, 6}})},
        {u"Everyone", Only({})},
        {nullptr, Only({})},
    };
    for (const Case& c : cases) {
        Grant(u"Common", u"SectionName", c.sectionName);
        EXPECT_EQ(Grants(), c.grants) << (c.sectionName ? qorv::MachineUtf8(c.sectionName) : "");
    }
}

TEST_F(UserRestrictionsTest, NoUserInformationFileGrantsNothing) {
    // With a valid section word in place, only the missing file name can explain the empty result.
    Grant(u"Common", u"SectionName", u"User");
    const AsAdministrator administrator; // the model INI is the administrators'
    SetFileWriteString(EnvGetPrinterName(ctx_), u"UserInfomationFile", nullptr,
                       PathGetModelIni(ctx_));
    EXPECT_EQ(Grants(), Only({}));
}

class UserCodeTest : public SettingsFileTest {
  protected:
    std::u16string UserIni() { return DataFile(u"qorvuser.ini"); }
    std::u16string Code(unsigned key) {
        // Starts zeroed, so an item that yields no text reads as empty.
        WCHAR text[64] = {};
        ItemGetString(ctx_, ItemFind(ctx_, key), text);
        return text;
    }
    std::u16string Ini(const WCHAR* section, const WCHAR* key) {
        WCHAR text[64] = {};
        // The default tells a key that is absent from one stored empty or as "0".
        SetFileReadString(section, key, u"<none>", text, 64, UserIni().c_str());
        return text;
    }
};

TEST_F(UserCodeTest, AMissingFileIsNotCreatedAndMeansNoCode) {
    // The old code is there to be cleared: without it, an empty result would not show that the
    // read wrote anything.
    SetText(Key::rdmLogCode, u"old");
    EXPECT_EQ(UserCodeReadFromUserIni(ctx_), 1);
    EXPECT_FALSE(Exists(UserIni()));
    EXPECT_EQ(Value(Key::rdmLogCodeUse), 0u);
    EXPECT_EQ(Code(Key::rdmLogCode), u"");
}

TEST_F(UserCodeTest, APrinterNewToTheFileTakesTheMostRecentCode) {
    WriteFile(UserIni(), "[TOLVA UserCode]\r\nMRUUserCode=D042\r\n");
    // Starts at 1 so that the 0 expected below must come from the read.
    Set(Key::rdmLogCodeUse, 1);
    EXPECT_EQ(UserCodeReadFromUserIni(ctx_), 1);
    const WCHAR* printer = EnvGetPrinterName(ctx_);
    // The read also writes: the printer gets a section of its own, with the recent code filled in
    // but its use switched off.
    EXPECT_EQ(Ini(printer, u"UserCode"), u"0");
    EXPECT_EQ(Ini(printer, u"UserCodeString"), u"D042");
    EXPECT_EQ(Value(Key::rdmLogCodeUse), 0u);
    EXPECT_EQ(Code(Key::rdmLogCode), u"D042");
    EXPECT_EQ(Code(Key::rdmDllLogCode), u"D042");
}

TEST_F(UserCodeTest, AKnownPrinterReadsItsOwnCodeAndWhetherItIsFixed) {
    const std::string section = qorv::MachineUtf8(EnvGetPrinterName(ctx_));
    WriteFile(UserIni(),
              "[" + section + "]\r\nUserCode=1\r\nUserCodeString=ACC7\r\nUserCodeFIX=1\r\n");
    EXPECT_EQ(UserCodeReadFromUserIni(ctx_), 1);
    EXPECT_EQ(Value(Key::rdmLogCodeUse), 1u);
    EXPECT_EQ(Code(Key::rdmLogCode), u"ACC7");
    EXPECT_EQ(StateGetByte(ctx_, Key::rdmUserCodeFIX), 1);
    // The merge's switch is off in this system: nothing is read.
    Set(Key::rdmLogCodeUse, 0);
    // The file still says UserCode=1, so a read would turn the 0 back to 1. The answer is 1 even
    // though nothing is read.
    EXPECT_EQ(UserCodeLoadIfEnabled(ctx_), 1);
    EXPECT_EQ(Value(Key::rdmLogCodeUse), 0u);
}

TEST_F(UserCodeTest, AConnectionUsingTheServersCodeReadsNothing) {
    const std::string section = qorv::MachineUtf8(EnvGetPrinterName(ctx_));
    WriteFile(UserIni(), "[" + section + "]\r\nUserCode=1\r\nUserCodeString=ACC7\r\n");
    struct Case {
        int connection;
        uint64_t serverCode;
        const char16_t* code;
    };
    // Only a connection whose server code is on keeps the old text. Turning off the server code
    // (1, 0) or using a local printer (2, 1) loads ACC7 from the file.
    for (const Case& c : {Case{1, 1, u"old"}, Case{1, 0, u"ACC7"}, Case{2, 1, u"ACC7"}}) {
        ctx_->work->connectionState = c.connection; // 1 a connection, 2 a local printer
        Set(Key::rdmServerLogCode, c.serverCode);
        // Put back each round, since a round that loads the file leaves ACC7 behind for the next.
        SetText(Key::rdmLogCode, u"old");
        EXPECT_EQ(UserCodeLoad(ctx_), 1);
        EXPECT_EQ(Code(Key::rdmLogCode), c.code) << c.connection << " " << c.serverCode;
    }
}

} // namespace
