// The user code beyond its load: the provider registered on the machine, asked for the code
// of the user who prints, and the per-user INI kept in step with the settings.
#include "tests/ui/companion_world.h"

#include "ui64/framework/user_code.h"
#include "ui64/pages/pages.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/rules/api_services.h"
#include "common/storage/devmode_default.h"
#include "common/settings/item_values.h"
#include "common/settings/status_block.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"

namespace {

// Tests how a user code supplied by a provider library reaches the driver's settings, the printer
// data and the per-user INI. The first fixture registers a provider under a machine key, scripts
// its answer through usercode.ini, calls the user code functions directly and reads back the
// stores they write. The derived fixture also forces the feature switch on, so that a merge, a
// device commit and a printer initialisation reach the provider by themselves. Provider calls are
// recorded in a shared log that is emptied by reading it, so a test reads it once before the step
// it wants to observe.
constexpr char16_t kProviderKey[] = u"Software\\TOLVA\\tolvaucode\\Providers";
constexpr char16_t kProvider[] = u"C:\\Program Files\\Tolva\\tolvaucode.dll";

class UserCodeTest : public CompanionWorld {
  protected:
    void SetUp() override {
        CompanionWorld::SetUp();
        ASSERT_NE(ReopenAsAdministrator(), nullptr); // "DllUserCodeUse" is printer data
    }
    // Writes the path the driver will look up, without checking that a library exists there. The
    // size is in bytes and includes the terminating null, as REG_SZ data requires.
    void Register(const std::u16string& path) {
        SetHklm(kProviderKey, u"ProviderDLL", REG_SZ, path.c_str(),
                static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR)));
    }
    std::u16string Text(unsigned key) {
        WCHAR text[kTextBufferChars] = {};
        ItemGetString(ctx_, ItemFind(ctx_, key), text);
        return text;
    }
    void SetText(unsigned key, const std::u16string& text) {
        ItemSetString(ctx_, ItemFind(ctx_, key), text.c_str());
    }
    // The path as the driver builds it. Tests that touch the file directly pass it through
    // HostPath first.
    std::u16string UserIni() {
        WCHAR path[kPathChars] = {};
        PathMakeDataFile(path, kPathChars, u"qorvuser.ini", ctx_);
        return path;
    }
    std::u16string Ini(const std::u16string& section, const std::u16string& key) {
        WCHAR text[64] = {};
        GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<none>", text, 64,
                                 UserIni().c_str());
        return text;
    }
    std::u16string Section() { return EnvGetPrinterName(ctx_); }
};

TEST_F(UserCodeTest, TheProvidersAnswer) {
    InstallModule("tolvaucode.so", kProvider);
    Register(kProvider);
    DataDir();
    struct Case {
        const char* name;
        std::string script;
        int answered;
        const char16_t* code; // rdmLogCode afterwards
        uint64_t use;         // rdmLogCodeUse afterwards
        std::vector<std::string> calls;
    };
    const std::vector<std::string> full = {"usercode open 1", "usercode get", "usercode close"};
    // An answer counts in two forms: a code, or result 232, which means the user has none and
    // clears the old code. In the other cases the query returns 0 and the earlier "0815" must
    // survive. The provider is closed again even when its answer is refused, but not when its open
    // failed.
    const Case cases[] = {
        {"a code", "[Script]\r\nCode=4711\r\n", 1, u"4711", 1, full},
        {"no code for this user", "[Script]\r\nResult=232\r\n", 1, u"", 0, full},
        {"a code of nine characters is refused, never cut", "[Script]\r\nCode=123456789\r\n", 0,
         u"0815", 0, full},
        {"a code without a terminator is refused",
         "[Script]\r\nCode=" + std::string(40, '7') + "\r\n", 0, u"0815", 0, full},
        {"another result changes nothing", "[Script]\r\nCode=4711\r\nResult=5\r\n", 0, u"0815", 0,
         full},
        {"a provider that does not open",
         "[Script]\r\nOpenError=5\r\n",
         0,
         u"0815",
         0,
         {"usercode open 1"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Script(u"usercode.ini", k.script);
        // A known earlier code and a cleared use flag make it visible whether the query changed
        // them.
        SetText(Key::rdmLogCode, u"0815");
        ItemSetValue(ctx_, Key::rdmLogCodeUse, 0);
        // Drops the calls logged so far, so that the comparison below sees this case's calls
        // alone.
        Calls();
        EXPECT_EQ(UserCodeQueryProvider(ctx_), k.answered);
        EXPECT_EQ(Text(Key::rdmLogCode), k.code);
        EXPECT_EQ(ItemGetValue(ctx_, Key::rdmLogCodeUse, nullptr), k.use);
        // The outcome is also kept as printer data, one byte holding the same 0 or 1 that the
        // query returned.
        EXPECT_EQ(Data(u"DllUserCodeUse"), std::vector<BYTE>{static_cast<BYTE>(k.answered)});
        EXPECT_EQ(Calls(), k.calls);
        if (k.answered) {
            EXPECT_EQ(Text(Key::rdmDllLogCode), k.code);
            // The state is 1 for a code that is not empty: "4711" gives 1, while the empty code of
            // result 232 gives 0 although the provider answered.
            EXPECT_EQ(StateGetByte(ctx_, Key::rdmUserCodeFIX), *k.code ? 1 : 0);
            // A local printer's answer is kept in the user's INI at once.
            EXPECT_EQ(Ini(Section(), u"UserCodeString"), k.code);
            EXPECT_EQ(Ini(u"TOLVA UserCode", u"MRUUserCode"), k.code);
        }
    }
}

TEST_F(UserCodeTest, AProviderThatIsNotWholeIsNeverKeptLoaded) {
    SetText(Key::rdmLogCode, u"0815");
    // Not registered, registered as a path that is not there, and a library without the
    // provider's functions.
    EXPECT_EQ(UserCodeLoadProvider(ctx_), 2);
    Register(u"C:\\Nowhere\\provider.dll");
    EXPECT_EQ(UserCodeLoadProvider(ctx_), 2);
    InstallModule("CMPNInf.so", u"C:\\Program Files\\Tolva\\other.dll");
    Register(u"C:\\Program Files\\Tolva\\other.dll");
    EXPECT_EQ(UserCodeLoadProvider(ctx_), 2);
    // With no usable provider, the query reports no answer, leaves the code alone and still
    // records 0 in the printer data.
    EXPECT_EQ(UserCodeQueryProvider(ctx_), 0);
    EXPECT_EQ(Text(Key::rdmLogCode), u"0815");
    EXPECT_EQ(Data(u"DllUserCodeUse"), std::vector<BYTE>{0});
    // The switch of this build keeps every entry of the feature off.
    EXPECT_EQ(UserCodeProviderApply(ctx_), 0);
    EXPECT_EQ(UserCodeSaveWithProvider(ctx_), 0);
    // Unlike the two calls above, this one returns 1 with the switch off, so its result does not
    // tell that a provider was used.
    EXPECT_EQ(UserCodeSaveIfEnabled(ctx_), 1);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(UserCodeTest, TheUsersIniKeptInStep) {
    DataDir();
    struct Case {
        const char* name;
        std::string ini; // qorvuser.ini before ("" for none)
        BYTE printLog;
        const char16_t* codeBefore;
        const char16_t* code;   // rdmLogCode afterwards
        const char16_t* own;    // "UserCodeString" afterwards
        const char16_t* flag;   // "UserCode"
        const char16_t* fixed;  // "UserCodeFIX"
        const char16_t* recent; // "MRUUserCode"
    };
    // The file is written as raw bytes, so the section name is converted to UTF-8 before it is
    // joined to the text.
    const std::string section = "[" + qorv::MachineUtf8(Section()) + "]\r\n";
    // With the print log on, the code in the settings wins and is written out. With it off, the
    // section's own code is taken, or else a recent code that is not empty, and it replaces "1234"
    // in the settings. If neither exists, "1234" stays in the settings and the INI gets empty
    // codes. Both flags follow the print log: in the last case UserCode=1 becomes "0".
    const Case cases[] = {
        {"the print log sets the code", "", 1, u"1234", u"1234", u"1234", u"1", u"1", u"1234"},
        {"no file yet", "", 0, u"1234", u"1234", u"", u"0", u"0", u""},
        {"only a recent code", "[TOLVA UserCode]\r\nMRUUserCode=5555\r\n", 0, u"1234", u"5555",
         u"5555", u"0", u"0", u"5555"},
        {"nothing known", "[TOLVA UserCode]\r\nMRUUserCode=\r\n", 0, u"1234", u"1234", u"", u"0",
         u"0", u""},
        {"the section's own code", section + "UserCode=1\r\nUserCodeString=7777\r\n", 0, u"1234",
         u"7777", u"7777", u"0", u"0", u"7777"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts without the file the previous one left. Removing a file that does not
        // exist is no error here.
        std::filesystem::remove(HostPath(UserIni()));
        if (!k.ini.empty())
            std::ofstream(HostPath(UserIni()), std::ios::binary) << k.ini;
        StateStorePrintLog(ctx_, k.printLog);
        SetText(Key::rdmLogCode, k.codeBefore);
        EXPECT_EQ(UserCodeUpdateIni(ctx_), 1);
        EXPECT_EQ(Text(Key::rdmLogCode), k.code);
        EXPECT_EQ(Ini(Section(), u"UserCodeString"), k.own);
        EXPECT_EQ(Ini(Section(), u"UserCode"), k.flag);
        EXPECT_EQ(Ini(Section(), u"UserCodeFIX"), k.fixed);
        EXPECT_EQ(Ini(u"TOLVA UserCode", u"MRUUserCode"), k.recent);
    }
}

} // namespace
namespace {

// The build's switch turned on for one test: the library's calls of the feature then run.
class UserCodeOnTest : public UserCodeTest {
  protected:
    void SetUp() override {
        UserCodeTest::SetUp();
        InstallModule("tolvaucode.so", kProvider);
        Register(kProvider);
        DataDir();
        Script(u"usercode.ini", "[Script]\r\nCode=4711\r\n");
        UserCodeFeatureForce(1);
    }
    // The switch is set without a context, so it is turned off here for the tests that rely on it
    // being off.
    void TearDown() override {
        UserCodeFeatureForce(0);
        UserCodeTest::TearDown();
    }
    // The provider's calls since the last look.
    std::vector<std::string> ProviderCalls() {
        std::vector<std::string> calls;
        // Keeps the entries that begin with "usercode ". The others are dropped for good, since
        // reading the log empties it.
        for (const std::string& call : Calls())
            if (call.rfind("usercode ", 0) == 0)
                calls.push_back(call);
        return calls;
    }
    const std::vector<std::string> asked_ = {"usercode open 1", "usercode get", "usercode close"};
};

TEST_F(UserCodeOnTest, AMergeAsksTheProviderOnlyWithTheSwitchOn) {
    SetText(Key::rdmLogCode, u"0815");
    UserCodeFeatureForce(0);
    // Read only to empty the log, so that calls made during set-up are not taken for the merge's.
    ProviderCalls();
    ASSERT_EQ(DmMergeDevmode(ctx_, nullptr, 0x2000000), 1);
    EXPECT_TRUE(ProviderCalls().empty());
    EXPECT_EQ(StateGetByte(ctx_, Key::rdmUserCodeGet), 0);
    UserCodeFeatureForce(1);
    ASSERT_EQ(DmMergeDevmode(ctx_, nullptr, 0x2000000), 1);
    EXPECT_EQ(ProviderCalls(), asked_);
    EXPECT_EQ(Text(Key::rdmLogCode), u"4711");
    EXPECT_EQ(StateGetByte(ctx_, Key::rdmUserCodeGet), 1);
    EXPECT_EQ(StateGetByte(ctx_, Key::rdmUserCodeDLL), 1);
}

TEST_F(UserCodeOnTest, TheDeviceCommitSavesTheProvidersCode) {
    // Fetches "4711" first, so that the provider's code is already known when the settings are
    // changed below.
    ASSERT_EQ(UserCodeProviderApply(ctx_), 1);
    // The user typed another code on the page: the provider's code is what the INI keeps,
    // and the settings keep what was typed.
    SetText(Key::rdmLogCode, u"0815");
    // With the old file gone, the values read below must come from the commit.
    std::filesystem::remove(HostPath(UserIni()));
    ASSERT_EQ(PageCommitDeviceSettings(ctx_), 1);
    EXPECT_EQ(Ini(Section(), u"UserCodeString"), u"4711");
    EXPECT_EQ(Ini(u"TOLVA UserCode", u"MRUUserCode"), u"4711");
    EXPECT_EQ(Text(Key::rdmLogCode), u"0815");
}

TEST_F(UserCodeOnTest, InitialisationKeepsTheIniInStepAndAsksTheProvider) {
    std::filesystem::remove(HostPath(UserIni()));
    ProviderCalls();
    ASSERT_EQ(InitialisePrinter(), 1);
    // The provider was asked (at least by the initialisation itself) and its code is the
    // user's code of the INI and of the printer data.
    const std::vector<std::string> calls = ProviderCalls();
    // Stops the test before the iterator arithmetic below, which would step in front of the
    // beginning with fewer than three calls.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()), asked_);
    EXPECT_EQ(Ini(Section(), u"UserCodeString"), u"4711");
    EXPECT_EQ(Data(u"DllUserCodeUse"), std::vector<BYTE>{1});
}

} // namespace
