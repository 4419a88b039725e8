// qorvhost bundle PRINTER export FOLDER | import FILE: the printer's settings saved into
// FOLDER\settings.rst with their bundle (the favourite settings, quality sets, custom sizes and
// stamps beside it), or a settings file loaded as the interface library loads one.
#include "host/host_files.h"
#include "host/host_machine.h"
#include "host/core/ui_session.h"

#include "ui64/framework/bundle.h"
#include "ui64/framework/ini_seeding.h"
#include "ui64/framework/settings_load.h"

#include "common/base/wide_path.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/settings_file.h"
#include "qorv/machine.h"

#include <cstdio>

namespace {

int Export(UiSession& s, const std::string& folder) {
    const std::u16string saved = qorv::MachineUtf16(folder) + u"\\settings.rst";
    if (HostRefuseLinkOut("bundle", folder))
        return 1;
    if (!qorv::MachineValidName(saved)) {
        std::fprintf(stderr,
                     "qorvhost bundle: %s is not a valid name on Windows; nothing changed\n",
                     folder.c_str());
        return 1;
    }
    if (!qorv::MachineMayWrite(saved)) {
        HostRefusePlainUser("bundle", "write into " + folder);
        return 1;
    }
    // The bundle of an earlier export into the folder, which the new one replaces once it is
    // written whole (until then the earlier one stays as it is).
    WCHAR earlier[kPathChars] = {};
    SetupReadBundleList(saved.c_str(), earlier);
    // A folder made here goes again when the export fails before writing into it.
    const bool made = CreateDirectoryW(qorv::MachineUtf16(folder).c_str(), nullptr);
    WCHAR bundle[kPathChars] = {};
    const bool bundleFolderMade = SetupMakeBundlePath(saved.c_str(), bundle, s.ctx) != 0;
    // The sections the printer's set-up seeds and repairs, as it would have (once the bundle has
    // a folder: a refused export changes nothing).
    if (bundleFolderMade) {
        SetupSeedSettingsIni(PathGetSettingsIni(s.ctx), PathGetModelIni(s.ctx), s.ctx);
        SetupRepairSizeAndStampSections(s.ctx);
    }
    if (!bundleFolderMade || !PresetSaveSettingsFile(s.printer, bundle, kSfRegion, s.ctx)) {
        const DWORD error = GetLastError();
        const std::u16string bundlePath(bundle);
        const std::string bundleFolder =
            qorv::MachineUtf8(bundlePath.substr(0, bundlePath.find_last_of(u'\\')));
        if (bundleFolder.empty() || !HostRefuseLinkOut("bundle", bundleFolder))
            std::fprintf(stderr,
                         "qorvhost bundle: the bundle folder%s%s cannot be made (error %u); "
                         "nothing changed\n",
                         bundleFolder.empty() ? "" : " ", bundleFolder.c_str(),
                         static_cast<unsigned>(error));
        if (bundle[0])
            SetupRemoveBundleFolder(bundle, s.ctx);
        if (made)
            RemoveDirectoryW(qorv::MachineUtf16(folder).c_str());
        return 1;
    }
    const std::u16string bundleFile = bundle;
    if (!SetupExportBundle(saved.c_str(), bundle, s.ctx)) {
        const DWORD error = GetLastError();
        SetupRemoveBundleFolder(bundleFile.c_str(), s.ctx);
        if (made)
            RemoveDirectoryW(qorv::MachineUtf16(folder).c_str());
        std::fprintf(stderr,
                     "qorvhost bundle: the settings and their bundle cannot be written into %s "
                     "(error %u); nothing changed\n",
                     folder.c_str(), static_cast<unsigned>(error));
        return 1;
    }
    if (!PresetSaveSettingsFile(s.printer, saved.c_str(), 0, s.ctx)) {
        std::fprintf(stderr, "qorvhost bundle: %s cannot be written (error %u)\n",
                     qorv::MachineUtf8(saved).c_str(), static_cast<unsigned>(GetLastError()));
        return 1;
    }
    const auto folderOf = [](const std::u16string& file) {
        return file.substr(0, file.find_last_of(u'\\'));
    };
    if (earlier[0] && lstrcmpiW(folderOf(earlier).c_str(), folderOf(bundleFile).c_str()) != 0)
        SetupRemoveBundleFolder(earlier, s.ctx);
    std::printf("settings: %s\nbundle: %s\nlist: %s\n", qorv::MachineUtf8(saved).c_str(),
                qorv::MachineUtf8(bundleFile).c_str(), qorv::MachineUtf8(bundle).c_str());
    return 0;
}

int Import(UiSession& s, const std::string& file) {
    const std::u16string path = qorv::MachineUtf16(file);
    if (HostRefuseLinkOut("bundle", file))
        return 1;
    std::string error;
    // The file is read whole by the load: one larger than a settings file can be is refused
    // first, as `import` refuses one.
    if (const std::string hostPath = qorv::MachineHostPath(path);
        !HostFileWithin(hostPath, kHostMaxSettingsFile, &error, "settings file")) {
        // Named as it was given, a drive path of the machine (also when it maps to no host path).
        const std::string quoted = "'" + hostPath + "'";
        if (const size_t at = error.find(quoted); at != std::string::npos)
            error.replace(at, quoted.size(), "'" + file + "'");
        std::fprintf(stderr, "qorvhost bundle: %s; nothing changed\n", error.c_str());
        return 1;
    }
    if (!PresetLoadRstFile(s.printer, path.c_str(), 0, s.ctx) ||
        ItemGetLoadResult(s.ctx) != kLoadOk) {
        std::fprintf(stderr, "qorvhost bundle: %s %s; nothing changed\n", file.c_str(),
                     SettingsFileLoadError(ItemGetLoadResult(s.ctx)));
        return 1;
    }
    if (!UiSessionStore(&s))
        return 1;
    std::printf("settings loaded from %s\n", file.c_str());
    return 0;
}

int run(HostContext& host) {
    const auto& a = host.args;
    if (a.size() != 3 || (a[1] != "export" && a[1] != "import") || !HostIsMachinePath(a[2])) {
        std::fprintf(stderr, "usage: qorvhost bundle PRINTER export FOLDER | import FILE "
                             "(drive paths of the machine root)\n");
        return 2;
    }
    UiSession s;
    int status = 1;
    if (UiSessionOpen(host, "bundle", &s, a[1] == "import"))
        status = a[1] == "export" ? Export(s, a[2]) : Import(s, a[2]);
    SettingsFileClose(&s);
    return status;
}

const HostCommandRegistrar reg{{"bundle", "PRINTER export FOLDER | import FILE",
                                "save a printer's settings with their bundle, or load a settings "
                                "file",
                                &run}};

} // namespace
