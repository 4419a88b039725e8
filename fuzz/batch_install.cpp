// A batch installation as an administrator may leave it: the first part of an input is
// QORV.ini of the system folder, the second the settings file it may name ("batch.rst" of the
// driver folder). The printer's set-up reads them as it does for a new printer: the folder
// instructions, the settings file with its custom sizes and stamps, the user code, the user
// and owner ids, the authentication values and the spool folder.
#include "fuzz/fuzz_parts.h"
#include "fuzz/fuzz_printer.h"

#include "ui64/framework/batch_install.h"
#include "ui64/framework/library.h"

#include "common/base/printer_data.h"
#include "qorv/environment.h"
#include "qorv/message_box.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzPrinterWorld world("batch_install", 1);
    static const bool pinned =
        (FuzzPinAllModules(qorv::MachineDriverFolder() + u"\\"), world.ctx != nullptr);
    // The print system sets a new printer up with the rights of an administrator.
    static const bool administrator = (qorv::env::SetAdministrator(true), true);
    if (!pinned || !administrator)
        return 0;
    static const FuzzSettingsFiles files = (UiInstallCoreBuilds(), FuzzSettingsFiles(world.ctx));
    static const FuzzFile batch(u"C:\\Windows\\System32\\QORV.ini");
    static const FuzzFile listed(qorv::MachineDriverFolder() + u"\\batch.rst");
    const std::vector<std::string_view> parts = FuzzParts(data, size, 2);
    world.Restart();
    DeleteFileW(files.ini.path.c_str());
    batch.Write(reinterpret_cast<const uint8_t*>(parts[0].data()), parts[0].size());
    if (parts.size() > 1)
        listed.Write(reinterpret_cast<const uint8_t*>(parts[1].data()), parts[1].size());
    else
        listed.Write(nullptr, 0);
    SetupApplyBatchIniDirectories(world.printer, u"Office", nullptr);
    if (!SetupApplyBatchInstall(world.ctx) || !SetupBatchInstallDefaults(0, world.ctx, 0))
        SetupBatchInstallDefaults(0, world.ctx, 1);
    // The folders the instructions named are forgotten, so every input starts from the same ones.
    static constexpr char kReset[] = "[Office]\nQORVDirectory=\n";
    batch.Write(reinterpret_cast<const uint8_t*>(kReset), sizeof kReset - 1);
    SetupApplyBatchIniDirectories(world.printer, u"Office", nullptr);
    PrinterDataDelete(world.printer, u"_QORVDirectoryClient");
    qorv::msgbox::Clear();
    batch.Settle();
    listed.Settle();
    files.ini.Settle();
    return 0;
}
