// The driver's model files as a damaged or altered driver folder may hold them: the parts of an
// input are the model INI (qorvapi.ini), the model database of the system folder (tolvadb.ini)
// and the installer's INI (qorvinst.ini). A printer's set-up reads them as it does for a new
// printer: the folder instructions, the "Expand File" programs, the install-time information
// copied into the settings INI, the files the model INI lists, and the model database.
#include "fuzz/fuzz_parts.h"
#include "fuzz/fuzz_printer.h"

#include "ui64/framework/batch_install.h"
#include "ui64/framework/library.h"
#include "ui64/framework/model_database.h"
#include "ui64/framework/readiness.h"
#include "ui64/framework/setup_files.h"
#include "ui64/framework/setup_folders.h"

#include "qorv/environment.h"
#include "qorv/message_box.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzPrinterWorld world("model_files", 0);
    static const bool pinned =
        (FuzzPinAllModules(qorv::MachineDriverFolder() + u"\\"), world.ctx != nullptr);
    // The print system sets a new printer up with the rights of an administrator; the programs
    // of the "Expand File" lists are not waited for.
    static const bool administrator =
        (qorv::env::SetAdministrator(true), SetupSetExpandFileTimeout(0), true);
    if (!pinned || !administrator)
        return 0;
    static const FuzzSettingsFiles files = (UiInstallCoreBuilds(), FuzzSettingsFiles(world.ctx));
    static const FuzzFile model(PathGetModelIni(world.ctx));
    static const FuzzFile database(u"C:\\Windows\\System32\\tolvadb.ini");
    static const FuzzFile installer(PathGetDriverDirFile(world.ctx, u"qorvinst.ini"));
    const std::vector<std::string_view> parts = FuzzParts(data, size, 3);
    const FuzzFile* targets[] = {&model, &database, &installer};
    for (size_t i = 0; i < std::size(targets); ++i) {
        const std::string_view part = i < parts.size() ? parts[i] : std::string_view();
        targets[i]->Write(reinterpret_cast<const uint8_t*>(part.data()), part.size());
    }
    world.Restart();
    DeleteFileW(files.ini.path.c_str());
    SetupApplyModelIniDirectories(world.printer, u"Office", world.ctx, nullptr);
    SetupRunExpandFiles(world.ctx);
    SetupCopyModelIniInfo(world.printer, 0, 0, world.ctx, nullptr, nullptr);
    SetupInstallModelFiles(world.ctx, 0);
    SetupRegisterModel(world.ctx);
    SetupCheckModelDatabase(world.ctx);
    qorv::msgbox::Clear();
    for (const FuzzFile* file : targets)
        file->Settle();
    files.ini.Settle();
    return 0;
}
