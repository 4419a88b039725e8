// qorvhost bundle PRINTER export FOLDER | import FILE: the printer's settings saved into
// FOLDER\settings.rst with their bundle (the favourite settings, quality sets, custom sizes and
// stamps beside it), or a settings file loaded as the interface library loads one.
#include "host/host_files.h"
#include "host/host_machine.h"
#include "host/core/settings_store.h"
#include "host/core/ui_session.h"

#include "ui64/framework/bundle.h"
#include "ui64/framework/job_values.h"
#include "ui64/framework/ini_seeding.h"
#include "ui64/framework/settings_load.h"

#include "common/base/wide_path.h"
#include "common/catalogue/settings_context.h"
#include "common/device/job_control.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/settings_file.h"
#include "common/storage/settings_exchange.h"
#include "qorv/machine.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// A scratch name of this run in the machine's temporary folder ("" when there is none).
std::u16string Scratch(const char16_t* tail) {
    WCHAR temp[MAX_PATH] = {};
    if (!GetTempPathW(MAX_PATH, temp))
        return u"";
    CreateDirectoryW(temp, nullptr);
    return std::u16string(temp) + u"qorvhost-bundle-" +
           qorv::MachineUtf16(std::to_string(::getpid())) + tail;
}

// hostFolder: the folder of this computer the settings file and its list go to, by way of the
// machine folder `folder` (a scratch folder, removed again); null for a machine folder. The pair
// replaces files of their kinds only, unless `force`.
int Export(UiSession& s, const std::string& folder, bool force,
           const std::string* hostFolder = nullptr) {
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
    const std::string into = hostFolder ? *hostFolder + "/" : folder + "\\";
    if (const int refused = HostCheckFiles("bundle", {},
                                           {{into + "settings.rst", &kHostSettingsFile, "FOLDER"},
                                            {into + "settings.lst", &kHostSettingsList, "FOLDER"}},
                                           force, "nothing changed"))
        return refused;
    // The bundle of an earlier export into the folder, which the new one replaces once it is
    // written whole (until then the earlier one stays as it is).
    WCHAR earlier[kPathChars] = {};
    SetupReadBundleList(saved.c_str(), earlier);
    // Into a machine folder the settings file and its list are written whole under names of
    // their own beside the earlier pair, which they replace only then: a failure part-way leaves
    // the earlier pair as it was. The scratch folder of a host folder is written in place.
    const std::u16string written =
        hostFolder ? saved : qorv::MachineUtf16(folder) + u"\\~settings.rst";
    WCHAR list[kPathChars] = {}, writtenList[kPathChars] = {};
    if (!PathSetExt(list, saved.c_str(), W("lst"), kPathChars) ||
        !PathSetExt(writtenList, written.c_str(), W("lst"), kPathChars)) {
        std::fprintf(stderr, "qorvhost bundle: %s is too long a name; nothing changed\n",
                     folder.c_str());
        return 1;
    }
    // What an export that stopped short left of its own pair would otherwise be written into.
    if (!hostFolder) {
        for (const WCHAR* stale : {written.c_str(), static_cast<const WCHAR*>(writtenList)}) {
            if (DeleteFileW(stale) || GetLastError() == ERROR_FILE_NOT_FOUND ||
                GetLastError() == ERROR_PATH_NOT_FOUND)
                continue;
            std::fprintf(stderr, "qorvhost bundle: %s cannot be deleted: %s; nothing changed\n",
                         qorv::MachineUtf8(stale).c_str(), HostErrorText(GetLastError()).c_str());
            return 1;
        }
    }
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
                         "qorvhost bundle: the bundle folder%s%s cannot be made: %s; "
                         "nothing changed\n",
                         bundleFolder.empty() ? "" : " ", bundleFolder.c_str(),
                         HostErrorText(error).c_str());
        if (bundle[0])
            SetupRemoveBundleFolder(bundle, s.ctx);
        if (made)
            RemoveDirectoryW(qorv::MachineUtf16(folder).c_str());
        return 1;
    }
    const std::u16string bundleFile = bundle;
    // What this export wrote goes again: the new pair (never the earlier one), the new bundle
    // and a folder made here.
    const auto discard = [&] {
        DeleteFileW(written.c_str());
        DeleteFileW(writtenList);
        SetupRemoveBundleFolder(bundleFile.c_str(), s.ctx);
        if (made)
            RemoveDirectoryW(qorv::MachineUtf16(folder).c_str());
    };
    if (!SetupExportBundleInto(saved.c_str(), written.c_str(), bundle, s.ctx) ||
        !PresetSaveSettingsFile(s.printer, written.c_str(), 0, s.ctx)) {
        const DWORD error = GetLastError();
        discard();
        std::fprintf(stderr,
                     "qorvhost bundle: the settings and their bundle cannot be written into %s: "
                     "%s; nothing changed\n",
                     (hostFolder ? *hostFolder : folder).c_str(), HostErrorText(error).c_str());
        return 1;
    }
    if (!hostFolder) {
        // The settings file first, then its list: until the list is replaced it names the
        // earlier bundle, which stays. A read-only one of the pair is found before either is
        // replaced.
        DWORD error = 0;
        for (const WCHAR* target : {saved.c_str(), static_cast<const WCHAR*>(list)})
            if (const DWORD attributes = GetFileAttributesW(target);
                !error && attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_READONLY)) {
                error = ERROR_ACCESS_DENIED;
                std::fprintf(stderr,
                             "qorvhost bundle: %s cannot be replaced: %s; nothing changed\n",
                             qorv::MachineUtf8(target).c_str(), HostErrorText(error).c_str());
            }
        if (!error && !MoveFileExW(written.c_str(), saved.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            error = GetLastError();
            std::fprintf(stderr, "qorvhost bundle: %s cannot be replaced: %s; nothing changed\n",
                         qorv::MachineUtf8(saved).c_str(), HostErrorText(error).c_str());
        }
        if (error) {
            discard();
            return 1;
        }
        if (!MoveFileExW(writtenList, list, MOVEFILE_REPLACE_EXISTING)) {
            error = GetLastError();
            discard();
            std::fprintf(stderr,
                         "qorvhost bundle: %s is written, but its list %s cannot be replaced: %s; "
                         "the list names the earlier bundle, which stays\n",
                         qorv::MachineUtf8(saved).c_str(), qorv::MachineUtf8(list).c_str(),
                         HostErrorText(error).c_str());
            return 1;
        }
        const auto folderOf = [](const std::u16string& file) {
            return file.substr(0, file.find_last_of(u'\\'));
        };
        if (earlier[0] && lstrcmpiW(folderOf(earlier).c_str(), folderOf(bundleFile).c_str()) != 0)
            SetupRemoveBundleFolder(earlier, s.ctx);
        std::printf("settings: %s\nbundle: %s\nlist: %s\n", qorv::MachineUtf8(saved).c_str(),
                    qorv::MachineUtf8(bundleFile).c_str(), qorv::MachineUtf8(list).c_str());
        return 0;
    }
    // The settings file and its list go to the host folder as a pair: both are written whole
    // beside the earlier pair before either replaces its own, so a failure keeps the earlier
    // pair as it was. The list goes last: until it is replaced it names the earlier bundle,
    // which stays.
    std::string error;
    bool copied = HostMakeFolders(*hostFolder, &error);
    HostFileWriter writers[2];
    const std::u16string pair[2] = {saved, list};
    for (size_t i = 0; i < 2; ++i) {
        const std::u16string& from = pair[i];
        const std::u16string name = from.substr(from.find_last_of(u'\\') + 1);
        std::string bytes;
        copied = copied && HostReadMachineFile(from, kHostMaxSettingsFile, &bytes, &error) &&
                 writers[i].Open(*hostFolder + "/" + qorv::MachineUtf8(name), &error) &&
                 writers[i].Write(bytes.data(), bytes.size(), &error);
        DeleteFileW(from.c_str());
    }
    copied = copied && writers[0].Commit(&error) && writers[1].Commit(&error);
    RemoveDirectoryW(qorv::MachineUtf16(folder).c_str());
    if (!copied) {
        SetupRemoveBundleFolder(bundleFile.c_str(), s.ctx);
        std::fprintf(stderr, "qorvhost bundle: %s; nothing changed\n", error.c_str());
        return 1;
    }
    const std::u16string listName = std::u16string(list).substr(saved.find_last_of(u'\\') + 1);
    std::printf("settings: %s/settings.rst\nbundle: %s\nlist: %s/%s\n", hostFolder->c_str(),
                qorv::MachineUtf8(bundleFile).c_str(), hostFolder->c_str(),
                qorv::MachineUtf8(listName).c_str());
    return 0;
}

// shown: the file as the user named it (a file of this computer copied to `file`).
int Import(UiSession& s, const std::string& file, const std::string& shown) {
    const std::u16string path = qorv::MachineUtf16(file);
    if (HostRefuseLinkOut("bundle", file))
        return 1;
    std::string error;
    // The file is read whole by the load: one larger than a settings file can be is refused
    // first, as `import` refuses one.
    if (!HostMachineFileWithin(path, kHostMaxSettingsFile, &error, "settings file")) {
        // Named as it was given (a file of this computer comes in under a scratch name).
        const std::string quoted = "'" + file + "'";
        if (const size_t at = error.find(quoted); at != std::string::npos)
            error.replace(at, quoted.size(), "'" + shown + "'");
        std::fprintf(stderr, "qorvhost bundle: %s; nothing changed\n", error.c_str());
        return 1;
    }
    // The job values the document settings hand the job-control plug-in (user ID, passwords,
    // owner and document names), as the document sheet holds them when it loads a file: a
    // settings file carries no password, and the load hands the values back to the plug-in, so
    // a context without them would take the printer's password away.
    PluginJcPullValuesIfEnabled(s.ctx, PluginJcDocumentValueMask(s.ctx));
    if (!PresetLoadRstFile(s.printer, path.c_str(), 0, s.ctx) ||
        ItemGetLoadResult(s.ctx) != kLoadOk) {
        std::fprintf(stderr, "qorvhost bundle: %s %s; nothing changed\n", shown.c_str(),
                     SettingsFileLoadError(ItemGetLoadResult(s.ctx)));
        return 1;
    }
    // The loaded settings pass what the sheet's OK asks, as those `set` stores do.
    if (const std::string refused = HostSheetOkRefusal(s.ctx); !refused.empty()) {
        std::fprintf(stderr, "qorvhost bundle: %s: %s; nothing changed\n", shown.c_str(),
                     refused.c_str());
        return 1;
    }
    if (!UiSessionStore(&s))
        return 1;
    std::printf("settings loaded from %s\n", shown.c_str());
    return 0;
}

int run(HostContext& host) {
    const auto& a = host.args;
    const bool force = a.size() == 4 && a[1] == "export" && a[3] == "--force";
    if ((a.size() != 3 && !force) || (a[1] != "export" && a[1] != "import")) {
        std::fprintf(stderr,
                     "usage: qorvhost bundle PRINTER export FOLDER [--force] | import FILE\n");
        return 2;
    }
    // FOLDER and FILE are files of the machine root or of this computer, as for export and
    // import: those of this computer go through scratch names of the root.
    HostPlace place;
    std::string why;
    if (HostPathMalformed(a[2], &why) || !HostPlaceOf(a[2], a[1] == "import", &place, &why)) {
        std::fprintf(stderr, "qorvhost bundle: %s; nothing changed\n", why.c_str());
        return HostPathMalformed(a[2], nullptr) ? 2 : 1;
    }
    const bool machine = !place.machine.empty();
    const std::string path = machine ? qorv::MachineUtf8(place.machine) : a[2];
    std::string bytes, error;
    if (!machine && a[1] == "import" &&
        !HostReadFile(a[2], kHostMaxSettingsFile, &bytes, &error, "settings file")) {
        std::fprintf(stderr, "qorvhost bundle: %s; nothing changed\n", error.c_str());
        return 1;
    }
    UiSession s;
    int status = 1;
    if (UiSessionOpen(host, "bundle", &s, a[1] == "import")) {
        const std::u16string scratch = machine ? u"" : Scratch(a[1] == "import" ? u".rst" : u"");
        if (machine) {
            status = a[1] == "export" ? Export(s, path, force) : Import(s, path, path);
        } else if (scratch.empty()) {
            std::fprintf(stderr, "qorvhost bundle: no temporary folder in the machine root\n");
        } else if (a[1] == "export") {
            status = Export(s, qorv::MachineUtf8(scratch), force, &a[2]);
        } else if (!HostWriteMachineFile(scratch, bytes.data(), bytes.size(), &error)) {
            std::fprintf(stderr, "qorvhost bundle: %s; nothing changed\n", error.c_str());
        } else {
            status = Import(s, qorv::MachineUtf8(scratch), a[2]);
            DeleteFileW(scratch.c_str());
        }
    }
    SettingsFileClose(&s);
    return status;
}

const HostCommandRegistrar reg{{"bundle", "PRINTER export FOLDER [--force] | import FILE",
                                "save a printer's settings with their bundle, or load a settings "
                                "file",
                                &run}};

} // namespace
