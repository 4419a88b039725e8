// The frame of the single-function interface on a QK7700: the version read from the
// interface INI, negotiation per session, handles and the last error.
#include "exclude/api_session.h"
#include "interfaces/qorvdrv.h"

#include "common/catalogue/settings_context.h"
#include "common/storage/environment.h"
#include "common/storage/store_printer.h"
#include "common/storage/section_names.h"
#include "common/storage/user_lists.h"
#include "qorv/environment.h"
#include "qorv/machine.h"
#include "tests/support/test_world.h"
#include "win/winini.h"

#include <string>

namespace {

const char* const kPrinter = "ZOPRA QK7700 QORV";

class ApiFrame : public TestWorld {
  protected:
    void TearDown() override {
        for (unsigned h : handles)
            QORVDrvDisable(h);
        TestWorld::TearDown();
    }
    // Writes (or with null deletes) the version of the printer's interface INI.
    void SetIniVersion(const char16_t* value) {
        const std::u16string path = qorv::MachineDriverFolder() + u"\\qorvapi.ini";
        qorv::env::SetAdministrator(true);
        ASSERT_TRUE(WritePrivateProfileStringW(u"QORVAPI", u"QORVAPIVer", value, path.c_str()));
        qorv::env::SetAdministrator(false);
    }
    unsigned Enable() {
        const unsigned h = QORVDrvEnable(kPrinter);
        EXPECT_NE(h, 0u);
        handles.push_back(h);
        return h;
    }
    static int Init(unsigned handle, int version) {
        const QORVDrvInitRecord record{0, version};
        return QORVDrvInit(handle, &record);
    }
    std::vector<unsigned> handles;
};

TEST_F(ApiFrame, VersionCheckReadsTheInterfaceIniWithinItsBounds) {
    struct Case {
        const char16_t* ini; // null: no value
        int version;
    } const cases[] = {{u"12", 12}, {nullptr, 3}, {u"40", 16}, {u"16", 16},
                       {u"2", 2},   {u"0", 0},    {u"-5", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini ? std::string(c.ini, c.ini + std::char_traits<char16_t>::length(c.ini))
                           : "absent");
        SetIniVersion(c.ini);
        EXPECT_EQ(QORVDrvCheckAPIVer(kPrinter), c.version);
        EXPECT_EQ(ApiGetState().iniVersion, c.version);
    }
    // A version of 3 or lower is also the one in force for callers that never negotiate.
    EXPECT_EQ(ApiGetState().currentVersion, 3);
    SetIniVersion(u"2");
    QORVDrvCheckAPIVer(kPrinter);
    EXPECT_EQ(ApiGetState().currentVersion, 2);
    EXPECT_EQ(QORVDrvCheckAPIVer(nullptr), 0);
    EXPECT_EQ(QORVDrvCheckAPIVer(""), 0);
    EXPECT_EQ(ApiGetState().iniVersion, 2);
}

TEST_F(ApiFrame, TheLastErrorIsKeptFromVersionNineOfTheSession) {
    const unsigned h = Enable(); // the installed INI says 16
    EXPECT_EQ(ApiLookupSession(h)->iniVersion, 16);
    // Without negotiation the session runs at 3 and keeps no last error.
    EXPECT_EQ(QORVDrvGetLastError(h), -1);
    struct Case {
        int requested;
        int result;
        int version;
        int lastError;
    } const cases[] = {
        {20, 1, 16, 0}, {8, 1, 8, -1}, {9, 1, 9, 0}, {-1, 0, 9, 0}, {0, 1, 0, -1}, {12, 1, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        EXPECT_EQ(Init(h, c.requested), c.result);
        EXPECT_EQ(ApiLookupSession(h)->version, c.version);
        EXPECT_EQ(QORVDrvGetLastError(h), c.lastError);
    }
    EXPECT_EQ(QORVDrvInit(h, nullptr), 0);
    EXPECT_EQ(ApiLookupSession(h)->version, 12);
}

TEST_F(ApiFrame, AnotherSessionsNegotiationLeavesThisOneAlone) {
    const unsigned first = Enable();
    const unsigned second = Enable();
    ASSERT_NE(first, second);
    EXPECT_EQ(Init(first, 12), 1);
    EXPECT_EQ(QORVDrvGetLastError(first), 0);
    EXPECT_EQ(QORVDrvGetLastError(second), -1);
    EXPECT_EQ(ApiLookupSession(second)->version, 3);
}

TEST_F(ApiFrame, HandleZeroAndReleasedHandlesNameNoSession) {
    EXPECT_EQ(QORVDrvEnable(nullptr), 0u);
    EXPECT_EQ(QORVDrvEnable(""), 0u);
    EXPECT_EQ(QORVDrvEnable("NO SUCH PRINTER"), 0u);
    EXPECT_EQ(QORVDrvDisable(0), 1);
    EXPECT_EQ(Init(0, 12), 0);
    EXPECT_EQ(QORVDrvGetLastError(0), -1);

    const unsigned h = QORVDrvEnable(kPrinter);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(Init(h, 12), 1);
    EXPECT_EQ(QORVDrvDisable(h), 1);
    // The slot is free again; the next session gets it with a new generation.
    const unsigned next = Enable();
    EXPECT_NE(next, h);
    for (unsigned stale : {h, h + 1, next ^ 0x80000000u, next + 0x1000u}) {
        SCOPED_TRACE(stale);
        EXPECT_EQ(ApiLookupSession(stale), nullptr);
        EXPECT_EQ(Init(stale, 12), 0);
        EXPECT_EQ(QORVDrvGetLastError(stale), -1);
        EXPECT_EQ(QORVDrvDisable(stale), 1);
    }
    EXPECT_NE(ApiLookupSession(next), nullptr);
}

TEST_F(ApiFrame, EnableRegistersTheSessionsOwnQualityFile) {
    // The printer as its installation leaves it: its name recorded, so a session does not take
    // it for a renamed printer and install the default quality list again over entry 0.
    HANDLE printer = OpenPrinterAsAdministrator(printerName);
    StoreSetPrinterData(printer, printerName.c_str(),
                        static_cast<DWORD>((printerName.size() + 1) * sizeof(WCHAR)), REG_SZ,
                        u"QORVPrinterName");
    ClosePrinter(printer);
    unsigned h = Enable();
    SettingsContext* ctx = ApiLookupSession(h)->context;
    const std::u16string ini = PathGetSettingsIni(ctx);
    const std::u16string section = ListGetSection(ctx);
    auto read = [&](const char16_t* key) {
        WCHAR value[260] = {};
        GetPrivateProfileStringW(section.c_str(), key, u"", value, 260, ini.c_str());
        return std::u16string(value);
    };
    struct Case {
        const char16_t* entry0;
        const char16_t* entry1;   // null: none
        const char16_t* entry128; // empty: not written
    } const cases[] = {
        {u"C:\\Q\\qual0.qdt", nullptr, u"C:\\Q\\qualy.qdt"},
        {u"C:\\Q.d\\a.bc.qdt", nullptr, u"C:\\Q.d\\a.by.qdt"},
        {u"C:\\Q\\qual", nullptr, u""},
        {u".qdt", nullptr, u""},
        // A name the list already holds is never the session's own file.
        {u"C:\\Q\\qualy.qdt", nullptr, u"C:\\Q\\qualz.qdt"},
        {u"C:\\Q\\qual0.qdt", u"C:\\Q\\QUALY.qdt", u"C:\\Q\\qualz.qdt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry128[0] ? "named" : "unnamed"));
        WritePrivateProfileStringW(section.c_str(), u"QualityList128", nullptr, ini.c_str());
        ASSERT_TRUE(
            WritePrivateProfileStringW(section.c_str(), u"QualityList0", c.entry0, ini.c_str()));
        WritePrivateProfileStringW(section.c_str(), u"QualityList1", c.entry1, ini.c_str());
        QORVDrvDisable(h);
        h = Enable();
        ASSERT_NE(ApiLookupSession(h), nullptr);
        EXPECT_EQ(read(u"QualityList128"), c.entry128);
        // Named as the session's own set: not by a text that names a setting's value.
        if (c.entry128[0] != 0) {
            EXPECT_EQ(read(u"QualityList128Name"), u"Program settings");
        }
    }
    // Stamp 256 exists from the first session on.
    WCHAR stamp[64] = {};
    ListFormatStampSection(stamp, 256, ApiLookupSession(h)->context);
    WCHAR id[16] = {};
    GetPrivateProfileStringW(stamp, u"rdmWmID", u"", id, 16, ini.c_str());
    EXPECT_EQ(std::u16string(id), u"256");
}

} // namespace
