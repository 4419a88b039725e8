/*
 * Puts a printer's default settings files in place at set-up and carries the shared preset and
 * quality lists over to the user. SetupInstallModelFiles goes from the model INI to the files it
 * lists, then to the default settings file, whose region section drives the preset and quality
 * installation. The two copy functions start from the shared settings INI and write to the user's
 * INI or folder, holding the session lock while they do so. Entries are joined to a folder by
 * their plain file name only. Return values differ in sense between the functions, so check each
 * one before relying on it.
 */
#include "ui64/framework/setup_files.h"

#include "ui64/framework/batch_install.h"
#include "ui64/framework/bundle.h"
#include "ui64/framework/environment_checks.h"
#include "ui64/framework/frame.h"
#include "ui64/framework/identity.h"
#include "ui64/framework/ini_seeding.h"
#include "ui64/framework/preset_list.h"
#include "ui64/framework/setup_folders.h"

#include "common/base/wide_path.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/settings_context.h"
#include "common/context/context.h"
#include "common/settings/process_services.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/persistence.h"
#include "common/storage/settings_file.h"
#include "common/storage/store_ini.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/settings_rules.h"
#include "common/storage/presets.h"
#include "common/storage/user_lists.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr WORD kReleaseNoCache = 1;
// Counted in characters, not bytes: the buffer takes 122880 bytes with two-byte characters.
constexpr DWORD kSectionChars = 61440;
// Bounds every list loop here whatever count the INI gives; zero-based loops stop below it and
// one-based loops at it, so both run at most 65534 times.
constexpr int kMaxEntries = 65534;

// Gives the text before the last backslash, so "C:\A\b.ini" yields "C:\A". A path without one
// yields an empty string, which the callers take as failure.
WString FolderOf(const WCHAR* path) {
    const WString text(path);
    const size_t slash = text.rfind(W('\\'));
    return slash == WString::npos ? WString() : text.substr(0, slash);
}

// The base name of a listed file, when it is a plain file name.
WString PlainBaseName(const WCHAR* path) {
    // An empty result tells the caller to skip the entry.
    const WCHAR* base = PathFindFileName(path);
    return base && PathIsPlainFileName(base) ? WString(base) : WString();
}

// A missing key and an empty value look the same to the caller, as both give an empty string.
WString ReadText(const WCHAR* ini, const WCHAR* section, const WCHAR* key) {
    WCHAR value[kPathChars] = {};
    GetPrivateProfileStringW(section, key, W(""), value, kPathChars, ini);
    return value;
}

// The printer's section name and its shared and per-user settings INI paths.
struct PrinterFiles {
    WCHAR section[kPrinterNameChars] = {};
    WCHAR shared[kPathChars] = {};
    WCHAR user[kPathChars] = {};
    // Fills the three buffers and fails on an empty section name or when either path cannot be
    // built. The second argument of the path call selects the shared INI with 0 and the user's
    // with 1.
    bool Make(HANDLE printer, const PRINTER_INFO_2W* info) {
        EnvGetPrinterNameFromInfo(printer, section, kPrinterNameChars, info);
        StoreIniSectionName(section);
        return section[0] && PathGetSettingsIniForPrinterEx(shared, 0, printer, info) &&
               PathGetSettingsIniForPrinterEx(user, 1, printer, info);
    }
};

// One section of a settings file into another file, whole.
void CopySection(const WCHAR* from, const WCHAR* to, const WCHAR* section,
                 std::vector<WCHAR>& buf) {
    // Zero means that the section is missing or empty; the target's section is then left as it is.
    const DWORD got = GetPrivateProfileSectionW(section, buf.data(), kSectionChars, from);
    if (got > 0)
        SetFileWriteSection(section, buf.data(), to);
}

// The entries of one list (presets or qualities) into the user's settings INI, each listed
// file's sections written into the user's copy of it; the entries the user made stay after them.
void CopyListToUser(const PrinterFiles& files, const WString& sharedFolder,
                    const WString& userFolder, bool presets, std::vector<WCHAR>& buf) {
    const WCHAR* countKey = presets ? W("Count") : W("QualityCount");
    // Without a count in the shared INI there is no list to copy, and the user's list stays
    // untouched.
    const WString countText = ReadText(files.shared, files.section, countKey);
    if (countText.empty())
        return;
    // The user's entries must be read before the shared count and keys overwrite them; they are
    // appended again after the loop.
    const std::vector<ListEntry> own = ListReadOwnEntries(files.user, files.section, presets);
    SetFileWriteString(files.section, countKey, countText.c_str(), files.user);
    const int count =
        static_cast<int>(GetPrivateProfileIntW(files.section, countKey, 0, files.shared));
    for (int i = 0; i < count && i < kMaxEntries; ++i) {
        WCHAR key[32] = {};
        if (presets)
            ListFormatPresetKey(key, i, 0);
        else
            ListFormatQualityKey(key, i);
        const WString listed = ReadText(files.shared, files.section, key);
        const WString base = PlainBaseName(listed.c_str());
        if (base.empty())
            continue;
        // Only the file name of the listed path survives: an entry for b.rst is read from the
        // shared folder, and the user's INI then names b.rst in the user folder.
        const WString oldFile = sharedFolder + W("\\") + base;
        const WString newFile = userFolder + W("\\") + base;
        SetFileWriteString(files.section, key, newFile.c_str(), files.user);
        CopySection(oldFile.c_str(), newFile.c_str(), files.section, buf);
        // These two sections are carried over for presets only; a quality file gets just the
        // printer's section.
        if (presets) {
            CopySection(oldFile.c_str(), newFile.c_str(), W("condition"), buf);
            CopySection(oldFile.c_str(), newFile.c_str(), W("disable"), buf);
        }
        // Presets bring both a name and a comment, qualities only a name; the first letter of the
        // suffix is enough to tell them apart.
        for (const WCHAR* suffix : {W("Name"), W("Comment")}) {
            if (!presets && suffix[0] == W('C'))
                continue;
            const WString entry = WString(key) + suffix;
            const WString value = ReadText(files.shared, files.section, entry.c_str());
            if (!value.empty())
                SetFileWriteString(files.section, entry.c_str(), value.c_str(), files.user);
        }
    }
    ListAppendEntries(files.user, files.section, presets, own);
}

bool MayWrite(const WCHAR* path, SettingsContext* ctx) {
    // The check gets its own buffer, so the caller's path stays as it was and only the yes or no
    // comes back.
    WCHAR copy[kPathChars] = {};
    return WideCopy(copy, kPathChars, path) && PathConfineWrite(copy, kPathChars, ctx);
}

// The list file's path as the model INI or a settings INI names it: a drive path as it is,
// else a file of the driver folder (NT 5 and later) or of the system folder, brought up to
// date from the driver folder.
bool PlaceDriverFile(const WCHAR* name, WCHAR* path, SettingsContext* ctx) {
    // Cleared first because the result is judged by this buffer alone: the return values of the
    // calls below are not looked at.
    path[0] = 0;
    if (!name || !name[0])
        return false;
    if (WideIsDrivePath(name)) {
        WideCopy(path, kPathChars, name);
        PathRefreshDriverFile(path, PathFindFileName(name), 2, ctx);
    } else if (EnvIsNt5OrLater()) {
        PathMakeDriverFile(path, kPathChars, name, ctx->printer);
    } else {
        PathCopyDriverFileToSystemDir(name, name, 2, ctx);
        PathMakeSystemFile(path, kPathChars, name);
    }
    return path[0] != 0;
}

} // namespace

// Works through the keys Installfiles1, Installfiles2 and so on, up to NumInstallfiles. An entry
// that is empty, cannot be expanded or has no plain file name is passed over, and the function
// returns 1 in every case, even for null arguments.
int SetupInstallListedFiles(const WCHAR* listFile, const WCHAR* section, SettingsContext* ctx) {
    if (!listFile || !section || !ctx)
        return 1;
    const int count =
        static_cast<int>(GetPrivateProfileIntW(section, W("NumInstallfiles"), 0, listFile));
    for (int i = 1; i <= count && i <= kMaxEntries; ++i) {
        WCHAR key[32] = {};
        wsprintfW(key, W("Installfiles%u"), static_cast<unsigned>(i));
        WCHAR target[kPathChars] = {};
        GetPrivateProfileStringW(section, key, W(""), target, kPathChars, listFile);
        if (!target[0] || !PathExpandFileRef(target, kPathChars, ctx))
            continue;
        const WCHAR* base = PathFindFileName(target);
        if (!base || !PathIsPlainFileName(base))
            continue;
        if (!WideIsDrivePath(target)) {
            WCHAR placed[kPathChars] = {};
            PathMakeSystemFile(placed, kPathChars, base);
            WideCopy(target, kPathChars, placed);
        }
        if (MayWrite(target, ctx))
            PathCopyDriverFile(target, base, 2, ctx, 1);
    }
    return 1;
}

// The flag bits choose the work for each file: 1 enters it in the quality list, 2 refreshes the
// source and the user's copy, 0x20 deletes the user's copy. They can be combined and are handled
// in that order.
int SetupInstallDefaultQualityFiles(const WCHAR* listFile, const WCHAR* section, DWORD flags,
                                    SettingsContext* ctx) {
    if (!listFile || !section || !ctx)
        return 0;
    const WCHAR* ini = PathGetSettingsIni(ctx);
    // The reset comes before the count is read, so with flag 1 it happens even when the list file
    // names no quality files.
    if (flags & 1)
        ListResetQualityCount(ctx);
    const int count =
        static_cast<int>(GetPrivateProfileIntW(section, W("NumDefqualityfiles"), 0xFFFF, listFile));
    // 0xFFFF is the default for a missing key; having nothing to install counts as success, but
    // the done mark is not written.
    if (count == 0xFFFF || count == 0)
        return 1;
    if (!WideIsDrivePath(ini))
        return 0;
    int result = 1;
    for (int i = 1; i <= count && i <= kMaxEntries; ++i) {
        WCHAR key[32] = {};
        wsprintfW(key, W("Defqualityfiles%u"), static_cast<unsigned>(i));
        WCHAR source[kPathChars] = {};
        GetPrivateProfileStringW(section, key, W(""), source, kPathChars, listFile);
        if (!source[0] || !PathExpandFileRef(source, kPathChars, ctx))
            continue;
        WCHAR local[kPathChars] = {};
        // An entry without a usable user file is skipped and does not lower the result.
        if (!PathMakeUserFile(local, source, kPathChars, ctx) ||
            !SetFileIsUserFileUsable(local, ctx))
            continue;
        if (flags & 1) {
            WCHAR name[kPathChars] = {};
            // The display name comes from the quality file's own section; when it is empty, null
            // is passed instead.
            ListReadQualityName(source, section, name);
            ListAddQualityEntry(nullptr, local, name[0] ? name : nullptr, i, ctx);
            if (flags & 0x10)
                SetFileCopy(local, source, 16, ctx);
        }
        if (flags & 2) {
            const WCHAR* base = PathFindFileName(source);
            int refreshed = MayWrite(source, ctx) ? PathRefreshDriverFile(source, base, 2, ctx) : 0;
            // With flag 0x100 a failed refresh gets a second try.
            if (!refreshed && (flags & 0x100) && MayWrite(source, ctx))
                refreshed = PathRefreshDriverFile(source, base, 2, ctx);
            // One failure sticks while the remaining files are still handled: outcomes 1, 0, 1
            // leave the result at 1, 0, 0.
            result = refreshed ? result : 0;
            if (!PathFileExists(local)) {
                if (flags & 0x100)
                    PathRefreshDriverFile(local, base, 1, ctx);
                // The source is copied only if the missing user file still shows no version after
                // the optional driver refresh.
                if (!SetFileHasVersion(local, ctx))
                    SetFileCopy(local, source, 16, ctx);
            } else if (!(flags & 0x1000)) {
                // An existing user file is overwritten from the source unless flag 0x1000 is set.
                SetFileCopy(local, source, 16, ctx);
            }
        }
        if (flags & 0x20)
            PathDeleteFile(local);
    }
    // The mark is written only after a run in which no refresh failed, so after a failure it is
    // not set by this call.
    if ((flags & 0x100) && result && MayWrite(listFile, ctx))
        PresetWriteIniInt(listFile, section, 1, W("DrvInstQualityDone"));
    return result;
}

// Returns 0 only for a null context; a model INI or default file that cannot be placed just ends
// the work early with 1.
int SetupInstallModelFiles(SettingsContext* ctx, DWORD flags) {
    if (!ctx)
        return 0;
    SetupSplitDefaultFileSections(ctx);
    const WCHAR* region = SetFileGetRegionSection(ctx);
    WCHAR modelIni[kPathChars] = {};
    // A context without a model record falls back to the template record for the INI name.
    const WCHAR* modelName =
        ModelSlotText(ctx->model ? ctx->model : ModelTemplateRecord(), kModelApiIni);
    if (PlaceDriverFile(modelName, modelIni, ctx) && region && region[0]) {
        SetupInstallListedFiles(modelIni, region, ctx);
        WCHAR name[kPathChars] = {};
        GetPrivateProfileStringW(region, W("DefaultRst"), W(""), name, kPathChars, modelIni);
        WCHAR listFile[kPathChars] = {};
        if (name[0] && PlaceDriverFile(name, listFile, ctx)) {
            // Flag 2 is added for both calls, so the source quality files are refreshed whatever
            // the caller passed. Presets and qualities are read from the same file and region
            // section.
            PresetInstallDefaults(listFile, region, flags | 2, ctx, 0, nullptr);
            SetupInstallDefaultQualityFiles(listFile, region, flags | 2, ctx);
        }
    }
    return 1;
}

int SetupCopySettingsFiles(HANDLE printer) {
    PrinterFiles files;
    PrinterInfoHolder info(printer, nullptr);
    if (!files.Make(printer, info.get()))
        return 0;
    const WString userFolder = FolderOf(files.user);
    const WString sharedFolder = FolderOf(files.shared);
    if (userFolder.empty() || sharedFolder.empty())
        return 0;
    // Stays in scope until the return, so the folder is created and the files are copied under it;
    // the lock, declared later, is released first.
    ClientIdentity client;
    if (!PathCreateFolder(userFolder.c_str()))
        return 0;
    SessionLock lock;
    if (!lock.held())
        return 0;
    for (bool presets : {true, false}) {
        const WCHAR* countKey = presets ? W("Count") : W("QualityCount");
        const int count =
            static_cast<int>(GetPrivateProfileIntW(files.section, countKey, 0, files.shared));
        for (int i = 0; i < count && i < kMaxEntries; ++i) {
            WCHAR key[32] = {};
            if (presets)
                ListFormatPresetKey(key, i, 0);
            else
                ListFormatQualityKey(key, i);
            const WString listed = ReadText(files.shared, files.section, key);
            WCHAR companion[kPathChars] = {};
            // Only the companion file is copied here, not the listed one: a preset entry a.rst
            // leads to a.rsd, and a quality entry leads to an .rsq file.
            if (listed.empty() ||
                !PathSetExt(companion, listed.c_str(), presets ? W("rsd") : W("rsq"), kPathChars))
                continue;
            const WString base = PlainBaseName(companion);
            if (base.empty())
                continue;
            const WString source = sharedFolder + W("\\") + base;
            const WString target = userFolder + W("\\") + base;
            // The outcome is not checked, so the final 1 means that the lists were gone through,
            // not that each file arrived.
            PathSyncFileCopy(target.c_str(), source.c_str(), 2);
        }
    }
    return 1;
}

// Returns 1 when paths, folders or the lock cannot be had, and 0 both when the settings were
// copied and when there was nothing to copy or no printer information.
int SetupCopyBatchSettingsToUser(HANDLE printer, const PRINTER_INFO_2W* info,
                                 const DRIVER_INFO_3W* driverInfo) {
    if (!info)
        return 0;
    PrinterFiles files;
    if (!files.Make(printer, info))
        return 1;
    const WString userFolder = FolderOf(files.user);
    const WString sharedFolder = FolderOf(files.shared);
    if (userFolder.empty() || sharedFolder.empty())
        return 1;
    std::vector<WCHAR> buf(kSectionChars);
    SessionLock lock;
    if (!lock.held())
        return 1;
    const WString defaultRst = ReadText(files.shared, files.section, W("DefaultRst"));
    const WString batchRst = ReadText(files.shared, files.section, W("BatchInstRst"));
    // The shared lists come with a batch installation's settings: without one the user's own
    // lists, which his set-up built, stay as they are.
    if (defaultRst.empty() || batchRst.empty())
        return 0;
    SetFileWriteString(files.section, W("DefaultRst"), defaultRst.c_str(), files.user);
    SetFileWriteString(files.section, W("BatchInstRst"), batchRst.c_str(), files.user);
    SettingsContext* ctx = UiCtxCreateWithFlags(printer, 0x301, kClientUi, info, driverInfo);
    // Without a context only the loading and saving of the batch settings is skipped; the lists
    // are still copied.
    if (ctx) {
        const WCHAR* region = SetFileGetRegionSection(ctx);
        SetupLoadSettingsFile(batchRst.c_str(), ctx);
        SetupInstallFreeSizes(batchRst.c_str(), region, ctx);
        SetupInstallStamps(batchRst.c_str(), region, ctx);
        // Saving comes last so that the stored work area follows the loaded settings, custom sizes
        // and stamps.
        StoreSaveArea(printer, ctx, AREA_WORK, 0);
    }
    CopyListToUser(files, sharedFolder, userFolder, true, buf);
    CopyListToUser(files, sharedFolder, userFolder, false, buf);
    if (ctx)
        CtxRelease(ctx, kReleaseNoCache);
    return 0;
}

// Returns 0 when the file's major version matches the model's, and 1 when it differs or the file
// has none.
int SetupCheckRstVersion(const WCHAR* file, DWORD, int* missing, SettingsContext* ctx) {
    const int stored = SetFileReadInt(SetFileGetRegionSection(ctx), W("RstVersion"), 0xFFFF, file);
    if (stored == 0xFFFF) {
        // Only ever set to 1 and never cleared, so the caller must initialise it to tell a missing
        // version from a different one.
        if (missing)
            *missing = 1;
        return 1;
    }
    const ModelRecord* model = ctx->model ? ctx->model : ModelTemplateRecord();
    return PresetSameMajorVersion(static_cast<DWORD>(stored),
                                  static_cast<DWORD>(ModelSlotNumber(model, kModelRstVersion)))
               ? 0
               : 1;
}
