// Server settings synchronisation against a scripted print server (the remote-configuration
// stand-in): the first run, a second one that finds nothing to do, the merge on the client,
// hostile names from the server, failing servers and the server's device mode.
#include "tests/ui/companion_world.h"

#include "ui64/framework/preset_list.h"
#include "ui64/framework/readiness.h"
#include "ui64/framework/server_sync.h"

#include "common/settings/devmode.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/user_lists.h"
#include "common/storage/section_names.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace {

// Runs the synchronisation of server settings against a scripted print server and checks the calls
// made, the files copied and the marks left in printer data. SetupServerSync fetches the server's
// files into a folder of the printer below the shared directory and sets the marks to 1;
// SetupApplyServerSync then merges the preset list into the client's INI and raises the INI marks
// to 2. Reading the call log also empties it, so tests discard it just before the step they
// measure. The other tests cover failing servers, the served device mode, the basic variant and
// the folder names.
constexpr char16_t kRemoteKey[] = u"Software\\TOLVA\\Zuza Roridur Uravir";

// The three path members are filled in SetUp from the context, and the helpers that write the
// script and locate copies build on them, so those helpers work only after SetUp has finished.
class ServerSyncTest : public CompanionWorld {
  protected:
    void SetUp() override {
        CompanionWorld::SetUp();
        qorv::env::SetTerminalServer(true);
        setenv("QORV_TSE_ANSWER", "1", 1);
        const DWORD one = 1;
        SetHklm(kRemoteKey, u"CMBIDI_FLG", REG_DWORD, &one, sizeof one);
        // The server's settings are copied into printer data, as the printer's set-up does.
        ASSERT_NE(ReopenAsAdministrator(), nullptr);
        // Read after the context has been reopened, so the paths come from the context that the
        // tests go on to use.
        WCHAR shared[kPathChars] = {};
        ASSERT_GT(PathGetSharedDir(shared, kPathChars, ctx_), 0);
        shared_ = shared;
        const std::u16string ini = PathGetSettingsIni(ctx_);
        // Keeps what follows the last backslash: in "C:\x\a.ini" it stands at 4, so the name
        // starts at 5 and is "a.ini". Without a backslash, npos + 1 wraps to 0 and the whole text
        // is kept.
        iniName_ = ini.substr(ini.rfind(u'\\') + 1);
        // The client's own INI is written here by the merge, so its folder is made beforehand.
        std::filesystem::create_directories(std::filesystem::path(HostPath(ini)).parent_path());
        WCHAR folder[kPathChars] = {};
        ASSERT_TRUE(SetupStripPathChars(EnvGetPrinterName(ctx_), folder, kPathChars));
        folder_ = folder;
    }
    void TearDown() override {
        // The variable belongs to the process and would otherwise still be set for tests that run
        // later in it.
        unsetenv("QORV_TSE_ANSWER");
        CompanionWorld::TearDown();
    }
    // A server serving "Hall 2" with its settings INI (`settings`) and the listed files.
    // `extra` holds lines of [Server], `tail` whole sections ([Fail]).
    void Server(const std::string& extra, const std::string& settings,
                const std::string& tail = "") {
        // In [Files] the left side is the path asked of the server and the right side the script
        // file that supplies the bytes. The entry for qorvbidi.ini has nothing on its right and
        // arrives as a file of 0 bytes.
        const std::string ini = qorv::MachineUtf8(iniName_);
        // The first of two equal keys counts: the case's own lines come first.
        Script(u"server.ini", "[Server]\r\n" + extra + "Printer=Hall 2\r\n" +
                                  "[Files]\r\n%SystemDrive%\\_qorv\\qorvbidi.ini=\r\n"
                                  "%SystemDrive%\\_qorv\\" +
                                  ini +
                                  "=settings.ini\r\nC:\\Shared\\fast.rst=fast.rst\r\n"
                                  "[Hall 2]\r\nPrinterDriverData\\RAM=00 00 02 00\r\n" +
                                  tail);
        Script(u"settings.ini", settings);
    }
    // The copy folder of this printer, as a host path.
    std::string Copy(const std::u16string& name) {
        return HostPath(shared_ + u"\\" + folder_ + u"\\" + name);
    }
    DWORD Flag(const std::u16string& name) {
        const std::vector<BYTE> bytes = Data(name);
        DWORD v = 0;
        if (bytes.size() == 4)
            std::memcpy(&v, bytes.data(), 4);
        // Data that is not exactly four bytes long, missing data included, reads as 0xFFFFFFFF, so
        // an absent mark can be told from a stored 0.
        return bytes.size() == 4 ? v : 0xFFFFFFFF;
    }
    std::u16string Ini(const std::u16string& path, const std::u16string& section,
                       const std::u16string& key) {
        WCHAR text[kPathChars] = {};
        GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<none>", text, kPathChars,
                                 path.c_str());
        return text;
    }
    static bool Mentions(const std::vector<std::string>& calls, const std::string& text) {
        // Matches any part of a call: "remote connect" would also find "remote connectex", so the
        // text given must be long enough to tell them apart.
        return std::any_of(calls.begin(), calls.end(),
                           [&](const std::string& c) { return c.find(text) != std::string::npos; });
    }
    std::u16string shared_, iniName_, folder_;
};

// Three entries are announced, but only the first ends in a plain file name. The second ends in
// ".." and the third has a colon in its name, so the merge is expected to stop at a count of 1.
const std::string kSettings = "[Hall 2]\r\nCount=3\r\nPresetList0=C:\\Shared\\fast.rst\r\n"
                              "PresetList0Name=Fast\r\nPresetList0Comment=draft\r\n"
                              "PresetList1=C:\\Shared\\..\r\nPresetList2=C:\\Shared\\a:b.rst\r\n";

TEST_F(ServerSyncTest, FirstRunThenNothingThenTheClientMerges) {
    // The server's favourite: a settings file of this model under the server's section.
    DataDir();
    const std::u16string own = DataDir() + u"\\own.rst";
    ASSERT_TRUE(ExtAddPresetListEntry(ctx_, own.c_str(), u"Own", u""));
    // The entry just added is the last one, hence count - 1. Storing it produces a real settings
    // file of this model, which the test then serves as the server's.
    ASSERT_TRUE(ListStorePresetFile(ctx_, ListGetPresetCount(ctx_) - 1));
    std::string preset = ReadHostFile(own);
    const std::string section = "[" + qorv::MachineUtf8(EnvGetPrinterName(ctx_)) + "]";
    ASSERT_NE(preset.find(section), std::string::npos);
    // Only the section name changes, from this printer's to the server's; the settings below it
    // stay as they were saved and can still be loaded for this model.
    preset.replace(preset.find(section), section.size(), "[Hall 2]");
    Script(u"fast.rst", preset);
    Server("", kSettings);
    Calls();

    ASSERT_EQ(SetupServerSync(ctx_), 1);
    const std::vector<std::string> calls = Calls();
    // Four calls are compared at the front and two at the back, so six are needed for the
    // iterators and indexes below to stay in range.
    ASSERT_GE(calls.size(), 6u);
    const std::string printer = qorv::MachineUtf8(EnvGetPrinterName(ctx_));
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4),
              (std::vector<std::string>{"remote type " + printer, "remote clear " + printer + " 18",
                                        "remote connectex 18 server-info", "remote os"}));
    // The connection is closed before the device mode is handed over, which is the last call of
    // the run.
    EXPECT_EQ(calls[calls.size() - 2], "remote disconnect");
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(calls.back().rfind("remote setdevmode 18 " + printer + " C:\\", 0), 0u);
    EXPECT_NE(calls.back().find("qorvui.dll DrvConvertDevMode"), std::string::npos);
    EXPECT_TRUE(Mentions(calls, "remote get C:\\Shared\\fast.rst -> %SystemDrive%\\_qorv\\"));
    // Names that are not plain file names are never fetched.
    EXPECT_FALSE(Mentions(calls, "a:b"));
    EXPECT_FALSE(Mentions(calls, "remote get C:\\Shared\\.."));
    EXPECT_TRUE(std::filesystem::exists(Copy(u"qorvbidi.ini")));
    EXPECT_EQ(std::filesystem::file_size(Copy(u"qorvbidi.ini")), 0u);
    EXPECT_EQ(ReadHostFile(shared_ + u"\\" + folder_ + u"\\fast.rst"), preset);
    EXPECT_EQ(Flag(u"SyncomConnection"), 1u);
    EXPECT_EQ(Flag(u"SyncomIni"), 1u);
    EXPECT_EQ(Flag(u"PresetRefresh"), 1u);
    EXPECT_EQ(Data(u"RAM"), (std::vector<BYTE>{0, 0, 2, 0}));
    const std::u16string synced = shared_ + u"\\" + folder_ + u"\\" + iniName_;
    EXPECT_EQ(Ini(synced, u"syncom", u"SyncomFlg"), u"1");

    // Synchronised once: the next initialisation asks nothing.
    EXPECT_EQ(SetupServerSync(ctx_), 1);
    // The marks from the first run are enough to answer 1 without a single call to the server.
    EXPECT_TRUE(Calls().empty());

    // The first document sheet merges the list; the entry that is not a plain name ends it.
    const std::vector<BYTE> info = PrinterInfo(printer_, 2);
    const auto* info2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    ASSERT_EQ(SetupApplyServerSync(ctx_, info2, nullptr), 1);
    const std::u16string client = PathGetSettingsIni(ctx_);
    const std::u16string list = ListGetSection(ctx_);
    EXPECT_EQ(Ini(client, list, u"Count"), u"1");
    // The merged entry names the file directly in the shared directory, no longer in the printer's
    // folder below it, where the first stage had put it.
    EXPECT_EQ(Ini(client, list, u"PresetList0"), shared_ + u"\\fast.rst");
    EXPECT_EQ(Ini(client, list, u"PresetList0Name"), u"Fast");
    EXPECT_EQ(Ini(client, list, u"PresetList0Comment"), u"draft");
    EXPECT_NE(Ini(client, list, u"PresetList1"), u"C:\\Shared\\..");
    EXPECT_TRUE(std::filesystem::exists(HostPath(shared_ + u"\\fast.rst")));
    // From 1 to 2: the copied INI has been merged. The same step is recorded in the copy itself,
    // and the next call answers 0 and asks the server nothing.
    EXPECT_EQ(Flag(u"SyncomIni"), 2u);
    EXPECT_EQ(Ini(synced, u"syncom", u"SyncomFlg"), u"2");
    Calls();
    EXPECT_EQ(SetupApplyServerSync(ctx_, info2, nullptr), 0);
    EXPECT_TRUE(Calls().empty());
}

// A listed file that does not load never overwrites the client's entry.
TEST_F(ServerSyncTest, AFileThatDoesNotLoadIsNotSaved) {
    // The section name is the server's, but there is nothing under it except a version, so the
    // file can be fetched and yet does not load as a preset.
    Script(u"fast.rst", "[Hall 2]\r\nRstVersion=1\r\n");
    Server("", "[Hall 2]\r\nCount=1\r\nPresetList0=C:\\Shared\\fast.rst\r\n");
    ASSERT_EQ(SetupServerSync(ctx_), 1);
    const std::vector<BYTE> info = PrinterInfo(printer_, 2);
    ASSERT_EQ(
        SetupApplyServerSync(ctx_, reinterpret_cast<const PRINTER_INFO_2W*>(info.data()), nullptr),
        1);
    // The list still gets its entry with the shared path; the failed load shows in the missing
    // file at that path.
    EXPECT_EQ(Ini(PathGetSettingsIni(ctx_), ListGetSection(ctx_), u"PresetList0"),
              shared_ + u"\\fast.rst");
    EXPECT_FALSE(std::filesystem::exists(HostPath(shared_ + u"\\fast.rst")));
}

TEST_F(ServerSyncTest, ServersThatFailOrDoNotServeLeaveNoMark) {
    struct Case {
        const char* name;
        std::string server; // lines of [Server]
        std::string fail;   // the [Fail] section
        // The exact log expected; left empty for the cases that get as far as connecting, where
        // only single calls are looked for.
        std::vector<std::string> firstCalls;
        bool connects;
    };
    const std::string printer = qorv::MachineUtf8(EnvGetPrinterName(ctx_));
    const Case cases[] = {
        {"a server that only takes the clear",
         "Type=19\r\n",
         "",
         {"remote type " + printer, "remote clear " + printer + " 17"},
         false},
        {"a kind that cannot be synchronised", "Type=5\r\n", "", {"remote type " + printer}, false},
        {"a name without a terminator", "Overlong=1\r\n", "", {"remote type " + printer}, false},
        {"a name that is a path", "Printer=..\\Hall 2\r\n", "", {"remote type " + printer}, false},
        {"a refused clear",
         "",
         "[Fail]\r\nSaveInformationClear=5\r\n",
         {"remote type " + printer, "remote clear " + printer + " 18"},
         false},
        {"a file that cannot be fetched", "", "[Fail]\r\nGetDataFile=5\r\n", {}, true},
        {"a disconnect that fails", "", "[Fail]\r\nPrintConfigDisConnect=5\r\n", {}, true},
        {"a device mode the server does not take", "", "[Fail]\r\nSetDevmode=5\r\n", {}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The cases share one printer. Since a failed run leaves no mark, the next case really
        // asks its server instead of being answered as already synchronised.
        Server(k.server, kSettings, k.fail);
        Calls();
        EXPECT_EQ(SetupServerSync(ctx_), 0);
        const std::vector<std::string> calls = Calls();
        if (!k.firstCalls.empty()) {
            EXPECT_EQ(calls, k.firstCalls);
        }
        EXPECT_EQ(Mentions(calls, "remote connectex"), k.connects);
        // Whatever fails after the connection is made, the disconnect must still be attempted,
        // even in the case where it fails itself.
        if (k.connects) {
            EXPECT_TRUE(Mentions(calls, "remote disconnect"));
        }
        EXPECT_EQ(Flag(u"SyncomConnection"), 0xFFFFFFFFu);
        EXPECT_EQ(Flag(u"SyncomIni"), 0xFFFFFFFFu);
    }
    // Without the service's library nothing is called at all.
    std::filesystem::remove(HostPath(u"C:\\Windows\\System32\\CMBIDISS.dll"));
    Server("", kSettings);
    EXPECT_EQ(SetupServerSync(ctx_), 0);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ServerSyncTest, TheServersDeviceModeComesWholeOrNotAtAll) {
    std::vector<BYTE> served(ModelDevmodeSize());
    // A pattern that changes from byte to byte makes shifted or partial copies show up. The cast
    // keeps the low eight bits: at i = 37 the product 259 is stored as 3.
    for (size_t i = 0; i < served.size(); ++i)
        served[i] = static_cast<BYTE>(i * 7);
    Script(u"devmode.bin", std::string(served.begin(), served.end()));
    struct Case {
        const char* name;
        std::string server;
        int result;
        BYTE kind;
    };
    const Case cases[] = {
        {"a server of kind 18", "Type=18\r\n[Devmode]\r\nFile=devmode.bin\r\n", 1, 18},
        {"another size", "Type=18\r\n[Devmode]\r\nFile=devmode.bin\r\nSize=1000\r\n", 0, 18},
        {"a failed read", "Type=18\r\n[Devmode]\r\nFile=devmode.bin\r\n[Fail]\r\nDevmode=5\r\n", 0,
         18},
        {"kind 17 has none", "Type=17\r\n[Devmode]\r\nFile=devmode.bin\r\n", 0, 17},
        {"kind 19 is not mapped here", "Type=19\r\n", 0, 19},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Script(u"server.ini", "[Server]\r\nPrinter=Hall 2\r\n" + k.server);
        // Filled with 0xEE so that a failed fetch can be checked byte by byte: the caller's buffer
        // must come back untouched, not half written.
        std::vector<BYTE> buffer(served.size(), 0xEE);
        BYTE kind = 0;
        Calls();
        EXPECT_EQ(SetupFetchServerDevmode(ctx_, buffer.data(), &kind), k.result);
        // The kind is reported even when the fetch answers 0, so a caller must not take a filled
        // kind for success.
        EXPECT_EQ(kind, k.kind);
        EXPECT_EQ(buffer == served, k.result == 1);
        if (!k.result) {
            EXPECT_EQ(buffer, std::vector<BYTE>(served.size(), 0xEE));
        }
        const std::vector<std::string> calls = Calls();
        // Only kind 18 leads to a connection; kinds 17 and 19 are turned down from the type alone.
        // The failed read and the wrong size still end with a disconnect.
        EXPECT_EQ(Mentions(calls, "remote connectex"), k.kind == 18);
        EXPECT_EQ(Mentions(calls, "remote disconnect"), k.kind == 18);
    }
}

// The initialise event copies the server's settings once; a driver default asked on a
// terminal server is the server printer's device mode.
TEST_F(ServerSyncTest, InitialisationAndTheDriverDefaultAskTheServer) {
    Script(u"fast.rst", "[Hall 2]\r\n");
    Server("", kSettings);
    ASSERT_EQ(InitialisePrinter(), 1);
    EXPECT_EQ(Flag(u"SyncomConnection"), 1u);
    EXPECT_TRUE(Mentions(Calls(), "remote setdevmode 18"));

    std::vector<BYTE> served(1236);
    std::memcpy(served.data(), &ctx_->devmode->devmode, served.size());
    auto* dm = reinterpret_cast<DEVMODEW*>(served.data());
    // Turned to the opposite of the context's own orientation, so a result built from the driver's
    // settings alone cannot equal the served one.
    dm->dmOrientation =
        dm->dmOrientation == DMORIENT_LANDSCAPE ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
    Script(u"devmode.bin", std::string(served.begin(), served.end()));
    Script(u"server.ini", "[Server]\r\nType=18\r\n[Devmode]\r\nFile=devmode.bin\r\n");
    std::vector<BYTE> out(1236);
    LONG size = 1236;
    const AsAdministrator administrator; // the spooler adding the printer
    ASSERT_TRUE(Convert(printerName, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size,
                        CDM_DRIVER_DEFAULT));
    EXPECT_EQ(out, served);

    // Another driver's device mode from the server (no private part of ours): its public fields
    // over this driver's own.
    std::fill(served.begin() + 220, served.end(), 0);
    dm->dmCopies = 3;
    Script(u"devmode.bin", std::string(served.begin(), served.end()));
    HANDLE printer = OpenPrinterAsAdministrator(printerName);
    DeletePrinterDataW(printer, const_cast<LPWSTR>(u"BatchInstallDone"));
    ClosePrinter(printer);
    ASSERT_TRUE(Convert(printerName, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size,
                        CDM_DRIVER_DEFAULT));
    const auto* result = reinterpret_cast<const DEVMODEW*>(out.data());
    EXPECT_EQ(result->dmOrientation, dm->dmOrientation);
    EXPECT_EQ(result->dmCopies, 3);
    // Orientation and copies came from the server, but the private part begins with this driver's
    // signature again, so the cleared bytes were not taken over.
    EXPECT_EQ(std::memcmp(out.data() + 220, "QORV", 4), 0);
}

TEST_F(ServerSyncTest, TheBasicVariantTheProbeAndTheKindWithoutAContext) {
    const std::string printer = qorv::MachineUtf8(EnvGetPrinterName(ctx_));
    // The basic run: the file table into the shared "qorv" folder, no device mode handed
    // over, only the connection mark.
    Server("", kSettings);
    Calls();
    ASSERT_EQ(SetupServerSyncBasic(ctx_), 1);
    const std::vector<std::string> calls = Calls();
    // Unlike the full run, this one connects with "connect" and without the server-info argument.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4),
              (std::vector<std::string>{"remote type " + printer, "remote clear " + printer + " 18",
                                        "remote connect 18", "remote os"}));
    EXPECT_FALSE(Mentions(calls, "setdevmode"));
    EXPECT_FALSE(Mentions(calls, "fast.rst"));
    EXPECT_EQ(calls.back(), "remote disconnect");
    EXPECT_TRUE(std::filesystem::exists(HostPath(u"C:\\_qorv\\qorv\\qorvbidi.ini")));
    EXPECT_EQ(Flag(u"SyncomConnection"), 1u);
    // The mark for the copied INI stays absent, which tells a basic run from a full one.
    EXPECT_EQ(Flag(u"SyncomIni"), 0xFFFFFFFFu);
    // Only the feature bit of this build selects a variant.
    EXPECT_EQ(SetupServerSyncByFeature(0, ctx_), 0);
    EXPECT_EQ(SetupServerSyncByFeature(3, ctx_), 0);
    // 3 is 1 + 2 and 7 is 1 + 2 + 4, so the bit worth 4 is what makes the difference.
    EXPECT_EQ(SetupServerSyncByFeature(7, ctx_), 1);

    // The probe of a synchronised printer: kind 19 is cleared as 17 and answers 0.
    for (const auto& [type, answer, cleared] :
         {std::tuple{"18", 1, " 18"}, std::tuple{"19", 0, " 17"}, std::tuple{"5", 0, ""}}) {
        SCOPED_TRACE(type);
        Script(u"server.ini", std::string("[Server]\r\nType=") + type + "\r\n");
        EXPECT_EQ(SetupProbeServer(ctx_), answer);
        const std::vector<std::string> probe = Calls();
        // The expected clear is a text whose first character is tested: for type 5 it is empty, so
        // no clear may appear in the log.
        EXPECT_EQ(Mentions(probe, "remote clear"), *cleared != 0);
        if (*cleared) {
            EXPECT_TRUE(Mentions(probe, "remote clear " + printer + cleared));
        }
    }

    // The kind without a context, only on a terminal server.
    Script(u"server.ini", "[Server]\r\nType=17\r\n");
    BYTE kind = 0;
    EXPECT_EQ(SetupQueryServerType(printer_, EnvGetPrinterName(ctx_), &kind), 1);
    EXPECT_EQ(kind, 17);
    // Without a place to put the kind the query answers 0, although the same server has just been
    // recognised.
    EXPECT_EQ(SetupQueryServerType(printer_, EnvGetPrinterName(ctx_), nullptr), 0);
    unsetenv("QORV_TSE_ANSWER");
    qorv::env::SetTerminalServer(false);
    EXPECT_EQ(SetupQueryServerType(printer_, EnvGetPrinterName(ctx_), &kind), 0);
}

TEST_F(ServerSyncTest, PrinterFolderNames) {
    struct Case {
        const char16_t* name;
        const char16_t* folder; // null: refused
    };
    // Characters a file name cannot hold are dropped, but what remains must still be a plain name:
    // "<.>" shrinks to "." and is refused. A colon is not dropped; it refuses the whole name.
    const Case cases[] = {
        {u"Office 3", u"Office 3"}, {u"A\"*/<>?\\|B", u"AB"}, {u"..", nullptr},
        {u"<.>", nullptr},          {u"C:x", nullptr},        {u"", nullptr},
    };
    for (const Case& k : cases) {
        WCHAR out[kPathChars] = {u'#'};
        EXPECT_EQ(SetupStripPathChars(k.name, out, kPathChars), k.folder ? 1 : 0)
            << qorv::MachineUtf8(k.name);
        if (k.folder) {
            EXPECT_EQ(std::u16string(out), k.folder);
        }
    }
    // As many letters as the limit allows, so no terminator lies within the first kPathChars
    // characters and the name is refused. One letter fewer leaves the last place for the
    // terminator and is accepted.
    std::u16string unterminated(kPathChars, u'a');
    WCHAR out[kPathChars] = {};
    EXPECT_EQ(SetupStripPathChars(unterminated.c_str(), out, kPathChars), 0);
    EXPECT_EQ(SetupStripPathChars(std::u16string(kPathChars - 1, u'a').c_str(), out, kPathChars),
              1);
}

} // namespace
