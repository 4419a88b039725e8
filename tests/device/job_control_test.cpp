// The job-control plug-in binding: job values pushed to the plug-in's own store and pulled
// back into another context, the dispatcher's cycles, cut and failed reads, and the plug-in's
// refusals.
#include "common/catalogue/key_ids.h"
#include "common/device/job_control.h"
#include "common/settings/work_area.h"
#include "tests/device/device_fixture.h"

#include <fstream>
#include <sys/stat.h>
#include <iterator>

namespace {

using Lines = std::vector<std::string>;

class JobControlTest : public DeviceTest {
  protected:
    std::string StoreText() {
        std::ifstream in(Host(u"C:\\QorvStandIn\\jobcontrol.ini"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Script(const std::string& lines) {
        std::ofstream(Host(u"C:\\QorvStandIn\\jobcontrol.ini"), std::ios::binary) << "[Script]\r\n"
                                                                                  << lines;
    }
    static std::u16string Get(SettingsContext* c, unsigned key) {
        WCHAR text[300] = {};
        ItemGetString(c, ItemFind(c, key), text);
        return text;
    }
    static void Set(SettingsContext* c, unsigned key, const std::u16string& text) {
        ItemSetString(c, ItemFind(c, key), text.c_str());
    }
};

TEST_F(JobControlTest, PushedValuesComeBackIntoAnotherContext) {
    SettingsContext* c = Context();
    ASSERT_NE(c, nullptr);
    Set(c, Key::rdmUserCode, u"1234");
    Set(c, Key::rdmOwnerName, u"Ann");
    Set(c, Key::rdmJOBPassword, u"9876");
    Set(c, Key::wdmAuthenticationPassword, u"s3cret");
    ItemSetValue(c, Key::rdmTelLine, 3);
    Calls();
    EXPECT_EQ(PluginJcPushValuesIfEnabled(c, 0x1047 | 0x100 | 0x1000), 0u);
    EXPECT_EQ(Calls(), (Lines{"jc getInterface 517", "jc open Office", "jc setValue 1 1234",
                              "jc setValue 2 Ann", "jc setValue 3 (secret)", "jc setValue 7 3",
                              "jc setValue 256 QORV", "jc setValue 10 (secret)", "jc close",
                              "jc disposeInterface"}));
    EXPECT_EQ(c->work->jobControl.module, nullptr);
    // The plug-in keeps the secrets sealed. A sealed value is hexadecimal and may hold the
    // secret's digits by chance: only a value written in the clear starts with them.
    const std::string kept = StoreText();
    EXPECT_NE(kept.find("=1234"), std::string::npos);
    EXPECT_EQ(kept.find("=9876"), std::string::npos);
    EXPECT_EQ(kept.find("s3cret"), std::string::npos);
    EXPECT_NE(kept.find("=sealed:"), std::string::npos);

    SettingsContext* other = Context();
    ASSERT_NE(other, nullptr);
    Set(other, Key::rdmDocumentName, u"kept"); // the plug-in has no value 5: it stays
    EXPECT_EQ(PluginJcPullValuesIfEnabled(other, kJcAllValues), 0u);
    EXPECT_EQ(Get(other, Key::rdmUserCode), u"1234");
    EXPECT_EQ(Get(other, Key::rdmOwnerName), u"Ann");
    EXPECT_EQ(Get(other, Key::rdmJOBPassword), u"9876");
    EXPECT_EQ(Get(other, Key::wdmAuthenticationPassword), u"s3cret");
    EXPECT_EQ(Get(other, Key::rdmDocumentName), u"kept");
    EXPECT_EQ(ItemGetValue(other, Key::rdmTelLine, nullptr), 3u);
}

// Pushing the values the plug-in keeps already leaves its store alone (not rewritten).
TEST_F(JobControlTest, PushingTheKeptValuesAgainLeavesTheStoreAsItIs) {
    SettingsContext* c = Context();
    ASSERT_NE(c, nullptr);
    Set(c, Key::rdmUserCode, u"1234");
    Set(c, Key::rdmJOBPassword, u"9876");
    ASSERT_EQ(PluginJcPushValuesIfEnabled(c, 0x1047 | 0x100 | 0x1000), 0u);
    const std::string store = Host(u"C:\\QorvStandIn\\jobcontrol.ini");
    struct stat before = {};
    ASSERT_EQ(::stat(store.c_str(), &before), 0);
    Calls();
    ASSERT_EQ(PluginJcPushValuesIfEnabled(c, 0x1047 | 0x100 | 0x1000), 0u);
    EXPECT_EQ(Calls().front(), "jc getInterface 517"); // the values were pushed
    struct stat after = {};
    ASSERT_EQ(::stat(store.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the store was rewritten";
    // A changed value is stored.
    Set(c, Key::rdmUserCode, u"5678");
    ASSERT_EQ(PluginJcPushValuesIfEnabled(c, 0x1047 | 0x100 | 0x1000), 0u);
    EXPECT_NE(StoreText().find("1=5678"), std::string::npos) << StoreText();
}

TEST_F(JobControlTest, ReadsAreCutAndFailedReadsReported) {
    SettingsContext* c = Context();
    ASSERT_NE(c, nullptr);
    Script("\r\n[Office]\r\n1=ABCDEFGHIJKLMNOP\r\n7=12\r\n");
    ASSERT_EQ(PluginJcDispatch(c, kJcBind, 0), 0u);
    // rdmUserCode holds 9 bytes: its buffer of 18 bytes takes 8 characters and the terminator.
    EXPECT_EQ(PluginJcPullValue(c, 1), 0u);
    EXPECT_EQ(Get(c, Key::rdmUserCode), u"ABCDEFGH");
    EXPECT_EQ(PluginJcPullValue(c, 7), 0u);
    EXPECT_EQ(ItemGetValue(c, Key::rdmTelLine, nullptr), 12u);
    // Values without a key, and ids outside the table.
    EXPECT_EQ(PluginJcPullValue(c, 256), kJcNotSupported);
    EXPECT_EQ(PluginJcPullValue(c, 12), kJcNotSupported);
    EXPECT_EQ(PluginJcPushValue(c, 12, kJcPush), kJcNotSupported);

    // Reset and push of the telephone line: its description default goes to the plug-in.
    Calls();
    EXPECT_EQ(PluginJcDispatch(c, kJcResetPush, 0x40), 0u);
    const auto line = ItemGetValue(c, Key::rdmTelLine, nullptr);
    EXPECT_EQ(Calls(), (Lines{"jc setValue 7 " + std::to_string(line)}));

    // A read that fails after the size was given is reported; the key keeps its value.
    Script("ReadError=31\r\n[Office]\r\n1=9999\r\n");
    EXPECT_EQ(PluginJcPullValue(c, 1), 31u);
    EXPECT_EQ(Get(c, Key::rdmUserCode), u"ABCDEFGH");
    // A value the plug-in does not offer stays as it is.
    Script("Unavailable=1\r\n[Office]\r\n1=9999\r\n");
    EXPECT_EQ(PluginJcPullValue(c, 1), 0u);
    EXPECT_EQ(Get(c, Key::rdmUserCode), u"ABCDEFGH");

    EXPECT_EQ(PluginJcDispatch(c, kJcUnbind, 0), 0u);
    EXPECT_EQ(c->work->jobControl.module, nullptr);
    EXPECT_EQ(c->work->jobControl.handle, 0u);
    // Closed: pulls do nothing.
    EXPECT_EQ(PluginJcDispatch(c, kJcPull, kJcAllValues), 0u);
    EXPECT_EQ(PluginJcPullValue(c, 1), 0u);
}

TEST_F(JobControlTest, RefusalsUnbindAndPushNothing) {
    SettingsContext* c = Context();
    ASSERT_NE(c, nullptr);
    Set(c, Key::rdmUserCode, u"1234");
    Script("OpenError=5\r\n");
    Calls();
    EXPECT_EQ(PluginJcPushValues(c, kJcAllValues), 5u);
    EXPECT_EQ(Calls(), (Lines{"jc getInterface 517", "jc open Office", "jc disposeInterface"}));
    EXPECT_EQ(c->work->jobControl.module, nullptr);

    Script("RefuseVersion=50\r\n");
    EXPECT_EQ(PluginJcPushValues(c, kJcAllValues), 50u);
    EXPECT_EQ(c->work->jobControl.module, nullptr);
    EXPECT_EQ(c->work->jobControl.iface, nullptr);
}

TEST_F(JobControlTest, PrinterValueWithoutAContextFillsAtMostItsBufferSize) {
    Script("\r\n[Office]\r\n6=" + std::string(100, '7') + "\r\n1=42\r\n12=xyz\r\n");
    struct Case {
        DWORD id;
        size_t chars; // characters the buffer takes before its terminator
    };
    for (const Case& k : {Case{6, 64}, Case{1, 2}, Case{12, 0}}) {
        SCOPED_TRACE(k.id);
        std::vector<WCHAR> buffer(200, u'#');
        EXPECT_EQ(PluginJcQueryPrinterValue(printer_, k.id, kJcKindText, buffer.data()), 1);
        EXPECT_EQ(std::u16string(buffer.data()).size(), k.chars);
        const size_t bufferChars = k.id == 6 ? 65 : k.id == 1 ? 9 : 1;
        EXPECT_EQ(buffer[bufferChars], u'#'); // nothing written beyond the buffer
    }
    std::vector<WCHAR> buffer(200, 0); // no value 2
    EXPECT_EQ(PluginJcQueryPrinterValue(printer_, 2, kJcKindText, buffer.data()), 0);
}

} // namespace
