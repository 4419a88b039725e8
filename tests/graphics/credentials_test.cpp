// The job credential client: values the job-control plug-in holds for the printer replace the
// job's settings at document start; the authentication password comes back decoded and
// encoded again by the plug-in; a plug-in that refuses or answers oddly changes nothing it
// should not.
#include "common/base/printer_data.h"
#include "common/catalogue/key_ids.h"
#include "common/device/job_control.h"
#include "gr64/credentials.h"
#include "tests/storage/settings_file_fixture.h"
#include "win/winspool.h"

#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace {

// Pulls job credentials from the job-control plug-in into a settings context and checks which keys
// change. A test gives the plug-in its values with Hold() and its odd behaviour with Script(),
// puts marks into the context's keys, starts a job and calls Pull(). The marks show whether a key
// was replaced, emptied or left alone. The user has to be set before Job(), because the job
// belongs to whoever is current when it starts.
class Credentials : public SettingsFileTest {
  protected:
    void SetUp() override {
        SettingsFileTest::SetUp();
        // A fatal failure in the base set-up returns only from that function, so it has to be
        // asked for here before the printer is used.
        if (HasFatalFailure())
            return;
        qorv::env::SetUser(u"alice", false);
        WCHAR dir[MAX_PATH] = {};
        PathGetDriverDirForPrinter(printer_, dir);
        plugin_ = LoadLibraryW((std::u16string(dir) + u"tolvajc64.dll").c_str());
        ASSERT_NE(plugin_, nullptr);
        auto get = reinterpret_cast<JcGetInterfaceFn>(
            reinterpret_cast<void*>(GetProcAddress(plugin_, "JCGetInterface")));
        // The interface comes from the plug-in's own module, so it can be used only until the
        // library is freed in tear-down.
        ASSERT_EQ(get(kJcVersion, &jc_), 0u);
        auto* info = static_cast<PRINTER_INFO_2W*>(EnvQueryPrinterInfo(printer_, 2));
        // The plug-in is opened by this connection name and not by the printer handle, so Hold()
        // needs it to store values for the right printer.
        EnvGetConnectionNameForPrinter(printer_, connection_, MAX_PATH, info);
        GlobalFree(info);
    }
    void TearDown() override {
        // Jobs stay open until here, so that a pull can still look up the job by its number.
        for (HANDLE h : jobs_) {
            EndDocPrinter(h);
            ClosePrinter(h);
        }
        // Tear-down runs after a failed set-up too, when the plug-in may not have been loaded.
        if (plugin_)
            FreeLibrary(plugin_);
        SettingsFileTest::TearDown();
    }

    // The values the plug-in holds for the printer, as the interface library stores them.
    void Hold(const std::map<uint32_t, std::u16string>& values) {
        // The handle is open only while storing. The values outlast it, which is how a later pull
        // finds them.
        uint64_t handle = 0;
        ASSERT_EQ(jc_->open(connection_, &handle), 0u);
        for (const auto& [id, text] : values)
            ASSERT_EQ(jc_->setValue(handle, id, kJcKindText, text.c_str(),
                                    static_cast<uint32_t>((text.size() + 1) * 2)),
                      0u);
        jc_->close(handle);
    }
    void Script(const char16_t* key, const char16_t* value) {
        CreateDirectoryW(u"C:\\QorvStandIn", nullptr);
        // A null value removes the key from the INI, so a case without a setting also clears what
        // the case before it wrote.
        WritePrivateProfileStringW(u"Script", key, value, u"C:\\QorvStandIn\\jobcontrol.ini");
    }
    // A job of the printer started by the current user.
    DWORD Job() {
        // DOC_INFO_1W wants a writable name, so a literal cannot be passed directly.
        std::u16string name = u"Doc";
        DOC_INFO_1W doc{name.data(), nullptr, nullptr};
        HANDLE h = nullptr;
        EXPECT_TRUE(PrinterOpen(W("Office"), &h, nullptr));
        jobs_.push_back(h);
        DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
        EXPECT_NE(id, 0u);
        return id;
    }
    void SetText(unsigned key, const std::string& text) {
        // A text key is set through the address of its text, passed as a 64-bit number. The
        // zero-filled 256 bytes end the text and leave room for a key that is read at its full
        // width; the text itself must be shorter than that.
        std::vector<char> value(256, 0);
        std::memcpy(value.data(), text.data(), text.size());
        ItemSetValue(ctx_, key, reinterpret_cast<uint64_t>(value.data()));
    }
    std::string Text(unsigned key) {
        // The value of a text key is again an address, and the text is copied out at once.
        return reinterpret_cast<const char*>(ItemGetValue(ctx_, key, nullptr));
    }
    // The job's keys set to marks the pull must replace or leave.
    void Mark() {
        for (unsigned key : kTextKeys)
            SetText(key, "was");
        ItemSetValue(ctx_, Key::rdmTelLine, 3);
    }
    // Gathers all text keys, so one comparison also catches a key that changed when it should not
    // have.
    std::map<unsigned, std::string> Texts() {
        std::map<unsigned, std::string> out;
        for (unsigned key : kTextKeys)
            out[key] = Text(key);
        return out;
    }
    int Pull(DWORD job, DWORD mask = kJobStartValueMask) {
        return GrPullJobCredentialsFromPlugin(ctx_, printer_, job, mask);
    }

    // Holds text keys only. The telephone line is a number, so Mark() and the tests treat it
    // apart.
    static constexpr unsigned kTextKeys[] = {Key::rdmUserCode,
                                             Key::rdmOwnerName,
                                             Key::rdmJOBPassword,
                                             Key::rdmUserID,
                                             Key::rdmDocumentName,
                                             Key::rdmTelNo,
                                             Key::rdmStoredPassword,
                                             Key::wdmAuthenticationUserName,
                                             Key::wdmAuthenticationPassword,
                                             Key::wdmAuthenticationNetworkKey};

    std::vector<HANDLE> jobs_;
    HMODULE plugin_ = nullptr;
    JobControlInterface* jc_ = nullptr;
    WCHAR connection_[MAX_PATH] = {};
};

const std::map<uint32_t, std::u16string> kEvery = {
    {1, u"1234"}, {2, u"alice"}, {3, u"5678"}, {4, u"USER4"},   {5, u"Report"}, {6, u"0123"},
    {7, u"9"},    {8, u"4321"},  {9, u"auth"}, {10, u"secret"}, {11, u"key11"}};

TEST_F(Credentials, EveryJobStartValueTheClientHoldsReplacesItsSettingAndTheRestStay) {
    Hold(kEvery);
    Mark();
    ASSERT_EQ(Pull(Job()), 1);
    // Every key of kTextKeys needs an entry here, since the whole maps are compared.
    const std::map<unsigned, std::string> expected = {
        {Key::rdmUserCode, "1234"},
        {Key::rdmOwnerName, "alice"},
        {Key::rdmJOBPassword, "5678"},
        {Key::rdmUserID, "USER4"},
        {Key::rdmDocumentName, "Report"},
        {Key::rdmTelNo, "was"}, // values 6 and 7 are not asked for at job start
        {Key::rdmStoredPassword, "4321"},
        {Key::wdmAuthenticationUserName, "auth"},
        {Key::wdmAuthenticationPassword, "E1:736563726574"}, // "secret" decoded, encoded again
        {Key::wdmAuthenticationNetworkKey, "key11"},
    };
    EXPECT_EQ(Texts(), expected);
    // Still the mark, as the telephone line is not among the values of a job start.
    EXPECT_EQ(ItemGetValue(ctx_, Key::rdmTelLine, nullptr), 3u);

    // With the whole mask the telephone values come too, the line as a number.
    ASSERT_EQ(Pull(Job(), 0x3FFF), 1);
    EXPECT_EQ(Text(Key::rdmTelNo), "0123");
    EXPECT_EQ(ItemGetValue(ctx_, Key::rdmTelLine, nullptr), 9u);
}

TEST_F(Credentials, NothingIsPulledWithoutTheTransformInterfaceOrAJobOwner) {
    Hold(kEvery);
    struct Case {
        const char* what;
        // Null leaves the plug-in willing.
        const char16_t* refuseTransform;
        std::u16string jobUser, caller; // who starts the job, who pulls
        int result;
        std::string owner; // key 204 afterwards
    };
    const Case cases[] = {
        {"642 refused", u"1", u"alice", u"alice", 0, "was"},
        {"owner UNKNOWN: the caller's name serves", nullptr, u"UNKNOWN", u"alice", 1, "alice"},
        {"owner UNKNOWN and no caller name", nullptr, u"UNKNOWN", u"", 0, "was"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script(u"RefuseTransform", c.refuseTransform);
        Mark();
        qorv::env::SetUser(c.jobUser, false);
        DWORD job = Job();
        // The job keeps the user it was started by, so changing the user now affects only who
        // pulls.
        qorv::env::SetUser(c.caller, false);
        EXPECT_EQ(Pull(job), c.result);
        EXPECT_EQ(Text(Key::rdmOwnerName), c.owner);
        // The user code is held in every case. That it stays "was" when the result is 0 shows that
        // the pull gives up before it writes the first key.
        EXPECT_EQ(Text(Key::rdmUserCode), c.result ? "1234" : "was");
    }
}

// The owner name is the name the user gave the held job, whoever prints it.
TEST_F(Credentials, OwnerNamesAreCutToTheKeyAndNeedNotNameTheJobsOwner) {
    // Far longer than the key, which keeps 16 bytes, and used as both the job's user and the held
    // name.
    const std::u16string longName(80, u'o');
    struct Case {
        const char* what;
        std::u16string user, held;
        std::string stored;
    };
    const Case cases[] = {
        {"an 80-character owner is cut to 16 bytes", longName, longName, std::string(16, 'o')},
        {"the owner without regard to case", u"alice", u"ALICE", "ALICE"},
        {"a name other than the job's owner", u"alice", u"Accounts", "Accounts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qorv::env::SetUser(c.user, false);
        // Replaces the name held in the case before, as each case stores value 2 again.
        Hold({{2, c.held}});
        Mark();
        ASSERT_EQ(Pull(Job()), 1);
        EXPECT_EQ(Text(Key::rdmOwnerName), c.stored);
    }
}

TEST_F(Credentials, APasswordThatCannotBeRecodedLeavesItsKeyEmpty) {
    // The pull succeeds in each case and only the password differs. An expected empty text is not
    // the mark "was", so the key must have been cleared and not just skipped. Secure mode needs
    // the user name, value 9, and the network key, value 11, next to the password; with all three
    // "pw" comes back as E1:7077, the hexadecimal codes of its two characters.
    struct Case {
        const char* what;
        bool secure;
        std::map<uint32_t, std::u16string> held;
        const char16_t* size;     // TransformSize
        const char16_t* produced; // TransformProduced
        std::string password;
    };
    const Case cases[] = {
        {"secure mode with user and key",
         true,
         {{9, u"auth"}, {10, u"pw"}, {11, u"k"}},
         nullptr,
         nullptr,
         "E1:7077"},
        {"secure mode without the network key",
         true,
         {{9, u"auth"}, {10, u"pw"}},
         nullptr,
         nullptr,
         ""},
        {"secure mode without the user name",
         true,
         {{10, u"pw"}, {11, u"k"}},
         nullptr,
         nullptr,
         ""},
        {"no password held", false, {{9, u"auth"}}, nullptr, nullptr, ""},
        {"a size beyond the buffers", false, {{10, u"pw"}}, u"100000", nullptr, ""},
        {"more produced than the room given", false, {{10, u"pw"}}, nullptr, u"600", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a plug-in that holds nothing.
        DeleteFileW(u"C:\\QorvStandIn\\jobcontrol.ini");
        // Written after the file is deleted, since the script shares that file with the held
        // values.
        Script(u"TransformSize", c.size);
        Script(u"TransformProduced", c.produced);
        const DWORD mode = c.secure ? 1 : 0;
        std::string error;
        // Written for each case, 0 included, so that the secure mode of an earlier case does not
        // stay on the printer.
        ASSERT_TRUE(qorv::MachineSetPrinterData(
            u"Office", u"PrinterDriverData", u"AuthenticationSecureMode", REG_DWORD,
            std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&mode),
                                 reinterpret_cast<const uint8_t*>(&mode) + 4),
            &error))
            << error;
        Hold(c.held);
        Mark();
        ASSERT_EQ(Pull(Job()), 1);
        EXPECT_EQ(Text(Key::wdmAuthenticationPassword), c.password);
    }
}

TEST_F(Credentials, AValueThePluginDoesNotHoldLeavesItsKeyAndTheWalkGoesOn) {
    // Value 4 is missing between the two that are held: its key keeps the mark, and value 5 after
    // it still arrives.
    Hold({{1, u"1234"}, {5, u"Report"}});
    Mark();
    ASSERT_EQ(Pull(Job()), 1);
    EXPECT_EQ(Text(Key::rdmUserCode), "1234");
    EXPECT_EQ(Text(Key::rdmUserID), "was");
    EXPECT_EQ(Text(Key::rdmDocumentName), "Report");
    // A value longer than its key is cut to it.
    Hold({{1, u"123456789012"}});
    ASSERT_EQ(Pull(Job()), 1);
    // The key takes 8 characters, so 12 digits are cut to the first 8 and the value is not
    // refused.
    EXPECT_EQ(Text(Key::rdmUserCode), "12345678");
}

} // namespace
