// A print server's files as a terminal-server user's printer copies them: the parts of an input
// are the scripted server's answers (C:\QorvStandIn\server.ini: its kind, its name of the
// printer, the files it keeps and the printer data it reports), then the stand-in's files it
// names "bidi.ini", "settings.ini", "devmode.bin" and "listed.rst". The copy runs as `qorvhost
// sync` runs it, then the merge of the copied lists into the user's own.
#include "fuzz/fuzz_parts.h"
#include "fuzz/fuzz_printer.h"

#include "ui64/framework/library.h"
#include "ui64/framework/server_sync.h"

#include "qorv/environment.h"
#include "qorv/message_box.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// A terminal server with the print server's remote-configuration service.
bool TerminalServer() {
    qorv::env::SetTerminalServer(true);
    setenv("QORV_TSE_ANSWER", "1", 1);
    return true;
}

bool InstallService() {
    qorv::env::SetAdministrator(true);
    HKEY key = nullptr;
    const bool made =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TOLVA\\Zuza Roridur Uravir", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS;
    if (made) {
        const DWORD one = 1;
        RegSetValueExW(key, u"CMBIDI_FLG", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
        RegCloseKey(key);
    }
    qorv::env::SetAdministrator(false);
    CreateDirectoryW(u"C:\\QorvStandIn", nullptr);
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool terminalServer = TerminalServer();
    static FuzzPrinterWorld world("server_files", 0);
    static const bool pinned =
        (FuzzPinAllModules(qorv::MachineDriverFolder() + u"\\"), world.ctx != nullptr);
    static const bool installed = terminalServer && world.ctx && InstallService();
    static const FuzzSettingsFiles files = (UiInstallCoreBuilds(), FuzzSettingsFiles(world.ctx));
    static const FuzzFile server[] = {
        FuzzFile(u"C:\\QorvStandIn\\server.ini"), FuzzFile(u"C:\\QorvStandIn\\bidi.ini"),
        FuzzFile(u"C:\\QorvStandIn\\settings.ini"), FuzzFile(u"C:\\QorvStandIn\\devmode.bin"),
        FuzzFile(u"C:\\QorvStandIn\\listed.rst")};
    if (!installed || !pinned)
        return 0;
    const std::vector<std::string_view> parts = FuzzParts(data, size, std::size(server));
    for (size_t i = 0; i < std::size(server); ++i) {
        const std::string_view part = i < parts.size() ? parts[i] : std::string_view();
        server[i].Write(reinterpret_cast<const uint8_t*>(part.data()), part.size());
    }
    world.Restart();
    if (SetupServerSyncRun(world.ctx)) {
        SetupWriteServerConnectionFlag(world.ctx, 1);
        SetupWriteServerIniFlag(world.ctx, 1);
        SetupApplyServerSync(world.ctx, nullptr, nullptr);
    }
    // The next input copies again.
    SetupWriteServerConnectionFlag(world.ctx, 0);
    SetupWriteServerIniFlag(world.ctx, 0);
    DeleteFileW(u"C:\\QorvStandIn\\calls.log");
    qorv::msgbox::Clear();
    for (const FuzzFile& file : server)
        file.Settle();
    files.ini.Settle();
    return 0;
}
