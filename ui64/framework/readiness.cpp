/*
 * Brings a printer's stored settings in step with the installed driver before they are used.
 * SetupEnsurePrinterReady corrects the settings INI, deals with a connection's first use, and then
 * goes on with either the connection's stored settings or the terminal-server user's. These paths
 * compare version marks in the INI and then either refresh model files and lists or set everything
 * up again through SetupInitPrinterSettings. The marks are the shared state: they are written
 * after the work, so a step that failed is tried again. SetupHandleClientNameChange moves the
 * stored data along when the printer's name changes.
 */
#include "ui64/framework/readiness.h"

#include "ui64/framework/server_sync.h"

#include "ui64/framework/batch_install.h"
#include "ui64/framework/client_rendering.h"
#include "ui64/framework/device_query.h"
#include "ui64/framework/driver_facts.h"
#include "ui64/framework/environment_checks.h"
#include "ui64/framework/frame.h"
#include "ui64/framework/ini_seeding.h"
#include "ui64/framework/installed_trays.h"
#include "ui64/framework/install_records.h"
#include "ui64/framework/job_values.h"
#include "ui64/framework/model_database.h"
#include "ui64/framework/page_state.h"
#include "ui64/framework/preset_list.h"
#include "ui64/framework/setup_files.h"
#include "ui64/framework/setup_folders.h"
#include "ui64/framework/user_code.h"
#include "ui64/framework/user_defaults.h"

#include "common/base/wide_path.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/context/context.h"
#include "common/device/bidi_state.h"
#include "common/device/job_control.h"
#include "common/rules/desc_query.h"
#include "common/settings/admin_locks.h"
#include "common/settings/context_state.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/settings/process_services.h"
#include "common/settings/status_block.h"
#include "common/settings/work_area.h"
#include "common/storage/admin_lock_data.h"
#include "common/storage/devmode_default.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/persistence.h"
#include "common/storage/store_ini.h"
#include "common/storage/store_printer.h"
#include "common/storage/user_lists.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/devmode_versions.h"
#include "common/storage/admin_default_section.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr WORD kReleaseNoCache = 1;

// Wants the type as the caller gave it: SetupInitPrinterSettings later folds several types
// together, and the batch type would lose kCtxLoadStored.
WORD CreationFlags(int type) {
    WORD flags = kCtxNoMutex | kCtxNoAdminCheck;
    flags |= type == kInstallInitialise ? 3 : 1;
    if (type == kInstallBatch)
        flags |= kCtxLoadStored;
    return flags;
}

} // namespace

// Answers 0 without a name, which SetupHandleClientNameChange takes as the sign to record the name
// elsewhere.
int StoreWritePrinterName(HANDLE printer, const PRINTER_INFO_2W* info) {
    if (!info || !info->pPrinterName)
        return 0;
    // The size counts the terminator: a name of 3 characters takes (3 + 1) * 2 = 8 bytes.
    const DWORD bytes = static_cast<DWORD>((WideLength(info->pPrinterName) + 1) * sizeof(WCHAR));
    return StoreSetPrinterData(printer, info->pPrinterName, bytes, REG_SZ, W("QORVPrinterName"));
}

int StoreWriteDriverName(HANDLE printer, const PRINTER_INFO_2W* info) {
    if (!info || !info->pDriverName)
        return 0;
    const DWORD bytes = static_cast<DWORD>((WideLength(info->pDriverName) + 1) * sizeof(WCHAR));
    return StoreSetPrinterData(printer, info->pDriverName, bytes, REG_SZ, W("DriverName"));
}

namespace {

// Two separate numberings: the kBuildSwitch values go to ModelTestFeature, the kFeature values to
// CtxTestFeatureBit. The capability flag is tested in both, as 3 and as 8, and needs both.
constexpr int kBuildSwitchJobValues = 0;
constexpr int kBuildSwitchNotification = 1;
constexpr int kBuildSwitchAdminLock = 2;
constexpr int kBuildSwitchCapability = 3;
constexpr DWORD kFeatureServerSync = 7;
constexpr DWORD kFeatureCapability = 8;
// Default for a missing "RstVersion"; a stored 65535 would be read as missing too.
constexpr DWORD kNoVersion = 0xFFFF;
constexpr unsigned kModEventInitialised = 48;
constexpr unsigned kModEventConnection = 49;
constexpr unsigned kModEventLocksLoaded = 59;
constexpr unsigned kModEventLocksApplied = 60;

// Goes into "DrvInstVersion" and is compared only for equality. The number below goes into
// "RstVersion" and is compared by SetFileCompareVersions.
const WCHAR* DriverVersionText() {
    return ModelSlotText(ModelTemplateRecord(), kModelDriverVersionText);
}

DWORD StoredSettingsVersion() {
    return static_cast<DWORD>(ModelSlotNumber(ModelTemplateRecord(), kModelPrivateVersion));
}

// The information blocks to work from: the given ones, or fetched for the holder's life.
class InfoBlocks {
  public:
    InfoBlocks(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driverInfo)
        : info_(info), driverInfo_(driverInfo) {
        // Each block is fetched only when the caller gave none. It can still be null afterwards,
        // so users of info() test it.
        if (!info_) {
            fetchedInfo_ = EnvGetPrinterInfo(printer, 2);
            info_ = static_cast<const PRINTER_INFO_2W*>(fetchedInfo_);
        }
        if (!driverInfo_) {
            fetchedDriver_ = EnvGetPrinterDriverInfo(printer, 3);
            driverInfo_ = static_cast<const DRIVER_INFO_3W*>(fetchedDriver_);
        }
    }
    ~InfoBlocks() {
        // Only what the constructor fetched is released; blocks handed in stay the caller's.
        EnvFree(fetchedDriver_);
        EnvFree(fetchedInfo_);
    }
    // A copy would release the same fetched blocks a second time.
    InfoBlocks(const InfoBlocks&) = delete;
    InfoBlocks& operator=(const InfoBlocks&) = delete;
    const PRINTER_INFO_2W* info() const { return info_; }
    const DRIVER_INFO_3W* driverInfo() const { return driverInfo_; }

  private:
    const PRINTER_INFO_2W* info_;
    const DRIVER_INFO_3W* driverInfo_;
    void* fetchedInfo_ = nullptr;
    void* fetchedDriver_ = nullptr;
};

// The printer section and a settings INI of the printer (mode 1 per-user, else shared).
struct SectionAndIni {
    WCHAR section[kPrinterNameChars] = {};
    WCHAR ini[kPathChars] = {};
    // Fills both members and answers false unless both are usable. The name is turned into its
    // section form in place, so `section` is the INI section and no longer the plain printer name.
    bool Make(HANDLE printer, const PRINTER_INFO_2W* info, int mode) {
        if (info)
            EnvGetPrinterNameFromInfo(printer, section, kPrinterNameChars, info);
        else
            EnvGetPrinterNameForPrinter(printer, section, kPrinterNameChars);
        StoreIniSectionName(section);
        return section[0] && PathGetSettingsIniForPrinterEx(ini, mode, printer, info) && ini[0];
    }
};

bool SameTextI(const WCHAR* a, const WCHAR* b) {
    return lstrcmpiW(a, b) == 0;
}

// The number is written in decimal, as the readers fetch it with GetPrivateProfileIntW.
void WriteMarkers(const WCHAR* ini, const WCHAR* section, bool withRstVersion) {
    if (withRstVersion) {
        WCHAR version[16] = {};
        wsprintfW(version, W("%u"), static_cast<unsigned>(StoredSettingsVersion()));
        SetFileWriteString(section, W("RstVersion"), version, ini);
    }
    SetFileWriteString(section, W("DrvInstVersion"), DriverVersionText(), ini);
}

// All three must hold: the model has the switch, the lock setting is nonzero and the stored
// default is locked.
bool AdminLockInForce(SettingsContext* ctx) {
    return ModelTestFeature(ctx, kBuildSwitchAdminLock) && ItemGetLockInfo(ctx) != 0 &&
           StoreIsDefaultLocked(ctx);
}

// A batch marker read as an integer (default 0).
int ReadInt(const WCHAR* ini, const WCHAR* section, const WCHAR* key, int fallback) {
    return static_cast<int>(GetPrivateProfileIntW(section, key, static_cast<UINT>(fallback), ini));
}

// The readiness work of a connection's first use or a newer driver (step 3). 0 fails.
int CheckConnectionFirstUse(HANDLE printer, const PRINTER_INFO_2W* info,
                            const DRIVER_INFO_3W* driverInfo) {
    SectionAndIni shared;
    // Without a section or an INI there is nothing to mark or compare; this counts as ready.
    if (!shared.Make(printer, info, 0))
        return 1;
    if (ReadInt(shared.ini, shared.section, W("BatchInstallDone"), 0) == 0) {
        // For a terminal-server user only the shared marks are set here. His own settings follow
        // in EnsureUserReady, which SetupEnsurePrinterReady calls next.
        if (EnvIsTsModeEx(printer, driverInfo)) {
            SetFileWriteString(shared.section, W("BatchInstallDone"), W("1"), shared.ini);
            SetFileWriteString(shared.section, W("DrvInstVersion"), DriverVersionText(),
                               shared.ini);
            return 1;
        }
        {
            // The block limits the guard to the set-up itself; the record and the copying below
            // run without it.
            InstallInProgressGuard installing;
            SetupInitPrinterSettings(printer, nullptr, kInstallFirstUse, info, driverInfo);
        }
        SetupWriteInstallRecord(printer, 1, 0, info, driverInfo);
        SetFileWriteString(shared.section, W("DrvInstVersion"), DriverVersionText(), shared.ini);
        int result = SetupCopySettingsFiles(printer);
        if (result)
            result = SetupUpdateUserSettings(printer, 1, info, driverInfo);
        // The sense is reversed here: nonzero from SetupCopyBatchSettingsToUser means failure,
        // while the two steps before it fail with 0.
        if (result && SetupCopyBatchSettingsToUser(printer, info, driverInfo))
            result = 0;
        return result;
    }
    WCHAR version[32] = {};
    GetPrivateProfileStringW(shared.section, W("DrvInstVersion"), W(""), version, 32, shared.ini);
    // The same driver as at the last use: nothing to refresh.
    if (SameTextI(version, DriverVersionText()))
        return 1;
    // Another driver version: model files, lists and folders are renewed. The new version is
    // marked only when a context could be made, so otherwise the next use tries again, though the
    // answer is 1 either way.
    if (SettingsContext* ctx =
            UiCtxCreateWithFlags(printer, kCtxNoAdminCheck, kClientUi, info, driverInfo)) {
        SetupInstallModelFiles(ctx, 0x1000);
        SetupRefreshLists(nullptr, ctx);
        SetupSecureFolders(ctx);
        CtxDestroy(ctx);
        SetFileWriteString(shared.section, W("DrvInstVersion"), DriverVersionText(), shared.ini);
    }
    return 1;
}

// Steps 5-10 of the readiness step for a terminal-server user.
int EnsureUserReady(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driverInfo) {
    WCHAR profile[MAX_PATH] = {};
    // A user without a profile folder has no settings of his own to prepare.
    if (!PathQueryProfileDirEx(profile, MAX_PATH, printer, 1, info))
        return 1;
    if (EnvIsVistaOrLater()) {
        SessionLock lock;
        // State 1 is failure, and a lock that was not obtained counts as one. State 2 asks for the
        // correction, whose answer replaces the state; any other value needs no work.
        int state = lock.held() ? SetupNeedsCsrIniCorrection(printer, info, 1) : 1;
        if (state == 2)
            state = SetupCorrectCsrIni(printer, info, 1, 1);
        if (state == 1)
            return 0;
        if (!SetupCorrectLocalLowIni(printer, info))
            return 0;
    }
    // Starts as an error, so that failing to get the lock ends the step with 0.
    int tsState = kCorrectError;
    {
        SessionLock lock;
        if (lock.held()) {
            tsState = SetupNeedsTsIniCorrection(printer, info);
            if (tsState == kCorrectRun)
                tsState = SetupCorrectTsIni(printer, info);
        }
    }
    if (tsState == kCorrectError)
        return 0;
    int kind = kInstallKindCurrent;
    if (SetupGetInstallKind(printer, &kind, info) != 1)
        return 0;
    // An INI that cannot be corrected is replaced by a full copy, whatever kind was found before.
    if (tsState == kCorrectImpossible)
        kind = kInstallKindFullCopy;
    if (kind == kInstallKindCurrent)
        return 1;
    // Only a full copy brings the settings files over first. SetupUpdateUserSettings then rebuilds
    // for this kind without comparing versions.
    if (kind == kInstallKindFullCopy && !SetupCopySettingsFiles(printer))
        return 0;
    int result = SetupUpdateUserSettings(printer, kind, info, driverInfo);
    // Nonzero means failure here, unlike the result it is combined with.
    if (result && SetupCopyBatchSettingsToUser(printer, info, driverInfo))
        result = 0;
    return result;
}

// The shared settings INI even for a terminal-server user.
constexpr DWORD kClientSharedSettings = 0x40000;
constexpr DWORD kBidiSectionChars = 30720;

// The bidi INI's section of the old name copied to the new name; a section longer than the
// buffer is left where it is rather than copied in part.
void CopyBidiSection(SettingsContext* ctx, const WCHAR* from, const WCHAR* to) {
    // Under the same name, apart from case, the section would be copied onto itself.
    if (!from[0] || !to[0] || lstrcmpiW(from, to) == 0)
        return;
    WCHAR path[kPathChars] = {};
    PathMakeDataFile(path, kPathChars, kBidiIniName, ctx);
    if (!path[0])
        return;
    std::vector<WCHAR> body(kBidiSectionChars);
    const DWORD length = GetPrivateProfileSectionW(from, body.data(), kBidiSectionChars, path);
    // GetPrivateProfileSectionW answers the buffer size less 2 when the section did not fit, so
    // 30718 means a cut section. 0 means there was nothing to copy.
    if (length > 0 && length < kBidiSectionChars - 2)
        SetFileWriteSection(to, body.data(), path);
}

// The user's own favourites of the old list section follow it to the new one (the set-up under
// the new name installs only the default favourites).
void CarryFavourites(const WCHAR* ini, const WCHAR* from, const WCHAR* to) {
    if (!from[0] || !to[0] || lstrcmpiW(from, to) == 0)
        return;
    // Files the new section already lists are skipped, so a second call for the same INI adds
    // nothing.
    ListAppendEntries(ini, to, true, ListReadOwnEntries(ini, from, true));
}

// The user's entry of qorvuser.ini under the old name (user code, display language, paper and
// unit) replaces the defaults just recorded under the new name.
void CarryUserEntry(SettingsContext* ctx, const WCHAR* oldName, const WCHAR* section) {
    if (!oldName[0] || lstrcmpiW(oldName, section) == 0)
        return;
    WCHAR path[kPathChars] = {};
    PathMakeDataFile(path, kPathChars, W("qorvuser.ini"), ctx);
    // Only an old section marked with "QorvInstDone" 1 is carried over; the default -1 keeps a
    // missing mark from passing.
    if (!path[0] || SetFileReadInt(oldName, W("QorvInstDone"), -1, path) != 1)
        return;
    static const WCHAR* const kKept[] = {W("UserCode"), W("UserCodeFIX"), W("UserCodeString"),
                                         W("DispLang"), W("DefPaper"),    W("DefUnit")};
    WCHAR value[kPathChars] = {};
    // A key that is missing or empty under the old name leaves the new section's default in place.
    for (const WCHAR* key : kKept)
        if (SetFileReadString(oldName, key, W(""), value, kPathChars, path) > 0)
            SetFileWriteString(section, key, value, path);
}

} // namespace

int SetupCheckConnectionSettings(HANDLE printer, const PRINTER_INFO_2W* info,
                                 const DRIVER_INFO_3W* driverInfo) {
    if (!EnvIsNt5OrLater())
        return 1;
    const bool connection = info ? EnvIsConnectionInfo(info) : EnvIsConnectionPrinter(printer);
    if (!connection)
        return 1;
    WCHAR folder[kPathChars] = {};
    // Three outcomes: below 0 the lookup failed and so does this step, 0 means there is no client
    // folder and nothing to upgrade, above 0 the stored settings are checked.
    const int found =
        PathGetDirFromPrinterDataEx(printer, W("_QORVDirectoryClient"), folder, kPathChars, info);
    if (found < 0)
        return 0;
    if (found == 0)
        return 1;
    return SetupUpgradeStoredSettings(printer, nullptr, nullptr, info, driverInfo);
}

// The order matters: the shared INI is corrected before anything reads it, and a connection's
// first use is settled before the user's or the connection's own settings are compared with it.
int SetupEnsurePrinterReady(HANDLE printer, int flags, const PRINTER_INFO_2W* givenInfo,
                            const DRIVER_INFO_3W* givenDriverInfo) {
    InfoBlocks blocks(printer, givenInfo, givenDriverInfo);
    const PRINTER_INFO_2W* info = blocks.info();
    const DRIVER_INFO_3W* driverInfo = blocks.driverInfo();
    if (info && EnvIsVistaOrLater()) {
        // Sections left by client-side rendering in the shared settings INI, once.
        SessionLock lock;
        // Works as in EnsureUserReady, but with mode 0, the shared INI. The lock ends with this
        // block, before the longer steps begin.
        int state = lock.held() ? SetupNeedsCsrIniCorrection(printer, info, 0) : 1;
        if (state == 2)
            state = SetupCorrectCsrIni(printer, info, 0, 1);
        if (state == 1)
            return 0;
    }
    // Bit 0 of `flags` asks for the first-use check. It needs the printer information, so without
    // it the check is skipped rather than failed.
    if (info && (flags & 1) && EnvIsConnectionInfo(info) &&
        !CheckConnectionFirstUse(printer, info, driverInfo))
        return 0;
    if (!EnvIsTsModeEx(printer, driverInfo))
        return SetupCheckConnectionSettings(printer, info, driverInfo);
    return EnsureUserReady(printer, info, driverInfo);
}

// Compares the version marks of one section and does the least that brings it up to date. A path
// or section given by the caller replaces the printer's own.
int SetupUpgradeStoredSettings(HANDLE printer, const WCHAR* iniPath, const WCHAR* sectionName,
                               const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driverInfo) {
    SectionAndIni place;
    // The printer's own place may be unknown only when both the path and the section were given.
    if (!place.Make(printer, info, 0) && !(iniPath && sectionName))
        return 0;
    const WCHAR* ini = iniPath ? iniPath : place.ini;
    const WCHAR* section = sectionName ? sectionName : place.section;
    const DWORD stored =
        static_cast<DWORD>(GetPrivateProfileIntW(section, W("RstVersion"), kNoVersion, ini));
    // 0 means equal versions, 1 a refresh with the lists, 2 a complete set-up. A missing mark
    // counts as 2.
    const int comparison =
        stored == kNoVersion ? 2 : SetFileCompareVersions(stored, StoredSettingsVersion());
    // Both marks must match to stop here. An equal "RstVersion" with another driver version still
    // renews the model files.
    if (comparison == 0) {
        WCHAR version[32] = {};
        GetPrivateProfileStringW(section, W("DrvInstVersion"), W(""), version, 32, ini);
        if (SameTextI(version, DriverVersionText()))
            return 1;
    }
    // Runs before the context below is created, so that the context is built on the settings this
    // set-up wrote.
    if (comparison == 2 &&
        !SetupInitPrinterSettings(printer, nullptr, kInstallConnection, info, driverInfo))
        return 0;
    SettingsContext* ctx =
        UiCtxCreateWithFlags(printer, kCtxNoMutex | kCtxNoAdminCheck, kClientUi, info, driverInfo);
    if (!ctx)
        return 0;
    PluginJcResyncValues(ctx);
    // After a complete set-up the model files and the model INI's values are already in place, so
    // this step and the copy further down are left out.
    if (comparison != 2)
        SetupInstallModelFiles(ctx, 0x1000);
    if (comparison == 1)
        SetupRefreshLists(printer, ctx);
    if (comparison != 2)
        SetupCopyModelIniInfo(printer, 0, 1, ctx, info, driverInfo);
    if (comparison == 1 && AdminLockInForce(ctx))
        SetFileSyncDefaultSection(ctx);
    // Marked only now: the failures above return earlier and leave the old marks, so the next call
    // starts over.
    WriteMarkers(ini, section, true);
    SetupSecureFolders(ctx);
    CtxDestroy(ctx);
    return 1;
}

// Decides between rebuilding a user's settings and refreshing them. The context belongs to this
// function, so each way out after its creation has to destroy it.
int SetupUpdateUserSettings(HANDLE printer, int kind, const PRINTER_INFO_2W* info,
                            const DRIVER_INFO_3W* driverInfo) {
    SettingsContext* ctx =
        UiCtxCreateWithFlags(printer, kCtxNoMutex | kCtxNoAdminCheck, kClientUi, info, driverInfo);
    if (!ctx)
        return 0;
    // 2 means build again. The kinds tested below keep it without a comparison; for the others the
    // user's version is compared with the shared one.
    int action = 2;
    if (kind != kInstallKindFullCopy && kind != kInstallKindAdminNewer && kind != 4) {
        SectionAndIni user;
        SectionAndIni shared;
        SessionLock lock;
        // Both versions are read from the region's section, not from the printer's; only the INI
        // differs.
        const WCHAR* region = SetFileGetRegionSection(ctx);
        if (!lock.held() || !user.Make(printer, info, 1) || !shared.Make(printer, info, 0) ||
            !region) {
            CtxDestroy(ctx);
            return 0;
        }
        const DWORD userVersion = static_cast<DWORD>(
            GetPrivateProfileIntW(region, W("RstVersion"), kNoVersion, user.ini));
        const DWORD sharedVersion = static_cast<DWORD>(
            GetPrivateProfileIntW(region, W("RstVersion"), kNoVersion, shared.ini));
        // With one version missing there is nothing to compare; the settings stay as they are and
        // the step counts as done.
        if (userVersion == kNoVersion || sharedVersion == kNoVersion) {
            CtxDestroy(ctx);
            return 1;
        }
        action = SetFileCompareVersions(userVersion, sharedVersion);
    }
    PluginJcResyncValues(ctx);
    if (ModelTestFeature(ctx, kBuildSwitchNotification))
        BidiQueryJobNotification(ctx, 1);
    if (action == 2) {
        // The user's world is built again from the shared one: what he made himself stays.
        SectionAndIni user;
        // Indexed by the bool: own[0] holds the qualities, own[1] the favourites. They are read
        // before the set-up below, which installs the lists anew.
        std::vector<ListEntry> own[2];
        if (user.Make(printer, info, 1))
            for (bool presets : {true, false})
                own[presets] = ListReadOwnEntries(user.ini, user.section, presets);
        if (!SetupInitPrinterSettings(printer, nullptr, kInstallUser, info, driverInfo)) {
            CtxDestroy(ctx);
            return 0;
        }
        // Appended after the defaults, which keep their places. What no longer fits is left out,
        // and files already listed are not doubled.
        for (bool presets : {true, false})
            ListAppendEntries(user.ini, user.section, presets, own[presets]);
        // Values go into the user's own INI (last argument 1), and all of them, not just the
        // version.
        SetupCopyModelIniInfoEx(printer, 0, 0, ctx, info, driverInfo, 1);
    } else {
        SetupInstallModelFiles(ctx, 0x1000);
        if (action == 1)
            SetupRefreshLists(printer, ctx);
        // A refresh copies only the version part into the shared INI, so that changed values are
        // not overwritten by the model's.
        SetupCopyModelIniInfo(printer, 0, 1, ctx, info, driverInfo);
        if (action == 1 && AdminLockInForce(ctx))
            SetFileSyncDefaultSection(ctx);
    }
    SetupWriteDefaultJobPaths(printer);
    // Outside terminal-server mode this writes nothing and answers 1, so only a real failure to
    // record ends here.
    if (!SetupWriteInstallRecord(printer, 1, 1, info, driverInfo)) {
        CtxDestroy(ctx);
        return 0;
    }
    SetupSecureFolders(ctx);
    CtxDestroy(ctx);
    return 1;
}

// The shared INI is the target.
int SetupCopyModelIniInfo(HANDLE printer, WORD createFlags, int versionOnly, SettingsContext* ctx,
                          const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driverInfo) {
    return SetupCopyModelIniInfoEx(printer, createFlags, versionOnly, ctx, info, driverInfo, 0);
}

int SetupCopyModelIniInfoEx(HANDLE printer, WORD createFlags, int versionOnly, SettingsContext* ctx,
                            const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driverInfo,
                            int perUser) {
    SessionLock lock;
    if (!lock.held())
        return 0;
    // Set only for a context made here; one passed in stays the caller's and is not destroyed at
    // the end.
    SettingsContext* created = nullptr;
    if (!ctx) {
        WCHAR modelIni[kPathChars] = {};
        WCHAR done[8] = {};
        // A mark in the model INI means there is nothing left to do for a version-only call. It is
        // looked at only when no context was given, which saves creating one.
        if (versionOnly && PathGetModelIniForPrinter(printer, modelIni) &&
            GetPrivateProfileStringW(W("BatchInstallDone"), W("BatchInstallDone"), W(""), done, 8,
                                     modelIni) > 0)
            return 1;
        created = UiCtxCreateWithFlags(printer, createFlags, kClientUi, info, driverInfo);
        if (!created)
            return 0;
        ctx = created;
    }
    // Into the context's settings INI for one user, else the printer's shared one.
    WCHAR target[kPathChars] = {};
    WCHAR modelIni[kPathChars] = {};
    // A user's target comes from the context, the shared one from the printer. When either file
    // has no path, nothing is copied and the answer is still 1.
    const WCHAR* userIni = perUser ? PathGetSettingsIni(ctx) : nullptr;
    const bool haveTarget = perUser ? userIni && WideCopy(target, kPathChars, userIni)
                                    : PathGetSettingsIniForPrinterEx(target, 0, printer, info) != 0;
    const WCHAR* model = PathGetModelIni(ctx);
    if (haveTarget && target[0] && model && WideCopy(modelIni, kPathChars, model) && modelIni[0]) {
        if (versionOnly)
            SetupCopyRstVersion(target, modelIni, ctx);
        else
            SetupSeedSettingsIni(target, modelIni, ctx);
        SetupCopyPrinterInformation(target, modelIni);
        // Mode 1: a model INI that cannot be opened is not created for the mark.
        SetupApplyDefaultRstSizes(target, modelIni, ctx, driverInfo, 1);
    }
    if (created)
        CtxDestroy(created);
    return 1;
}

// Sets a printer up from the beginning, in an order where later steps read what earlier ones
// stored. Once the context exists the function has a single way out, at the end, where it is
// released; a new return in between would have to do the same.
int SetupInitPrinterSettings(HANDLE printer, void* devmode, int type, const PRINTER_INFO_2W* info,
                             const DRIVER_INFO_3W* driverInfo) {
    // Taken from the original type, before the lines below change it.
    const WORD flags = CreationFlags(type);
    // These two variants are remembered and then run as a connection; the flags later leave out
    // the steps that do not suit them.
    const bool userVariant = type == kInstallUser;
    const bool firstUseVariant = type == kInstallFirstUse;
    if (type == kInstallUser || type == kInstallFirstUse)
        type = kInstallConnection;
    SettingsContext* ctx = UiCtxCreateWithFlags(printer, flags, kClientUi, info, driverInfo);
    if (!ctx)
        return 0;
    // Only after the context was created with the batch flags does a batch installation go on as a
    // first default one.
    if (type == kInstallBatch)
        type = kInstallFirstDefault;
    // A connection and its first use give local false and proper2 true; a user's set-up gives
    // false for both; the remaining types are local.
    const bool local = type != kInstallConnection;
    const bool proper2 = !local && !userVariant;
    WCHAR section[kPrinterNameChars] = {};
    WideCopy(section, kPrinterNameChars, SetFileGetPrinterSection(ctx));

    // 1-2. Folders.
    SetupApplyModelIniDirectories(printer, section, ctx, info);
    SetupApplyBatchIniDirectories(printer, section, info);
    if (EnvIsNt5OrLater())
        SetupCreateSharedFolder(printer);
    // 3. The custom-function keys start from the description's defaults.
    ItemSetValue(ctx, Key::wdmCustomFunc1,
                 static_cast<uint64_t>(DescGetItemDefault(Key::wdmCustomFunc1, ctx)));
    // Stored in the printer's data at once, under the mode for these keys, before the folder
    // decision below reads the function's value.
    StoreSaveArea(printer, ctx, AREA_EXTENDED, kStoreModeCustomFunc);
    // 4. The default shared folder goes when the printer keeps its settings elsewhere.
    if (EnvIsNt5OrLater() && (ItemGetValue(ctx, Key::wdmCustomFunc1, nullptr) != 0 ||
                              ItemGetValue(ctx, Key::rdmHidden2Func7, nullptr) != 0)) {
        WCHAR folder[kPathChars] = {};
        WCHAR value[kPathChars] = {};
        // Elsewhere means a client folder in the printer's data for a connection, or a folder in
        // the driver's registry values for a first default installation.
        const bool elsewhere =
            (proper2 && PathGetDirFromPrinterDataEx(printer, W("_QORVDirectoryClient"), folder,
                                                    kPathChars, info) == 1) ||
            (type == kInstallFirstDefault &&
             EnvReadDriverRegValue(W("_QORVDirectory"), value, sizeof(value) - sizeof(WCHAR)));
        if (elsewhere)
            SetupRemoveDefaultSharedFolder();
    }
    // 5-7.
    int batchMark = SetupBatchIniHasInstructions(section);
    SetupRunExpandFiles(ctx);
    if (EnvIsNt5OrLater())
        StateSetOsKindNt5(ctx);
    else
        StateSetOsKindNt4(ctx);
    // 8-12.
    if (local)
        StoreWriteHelpFileName(ctx);
    SetupApplyUserDefaults(section, ctx);
    SetupCopyModelIniInfo(printer, 0, 0, ctx, info, driverInfo);
    if (local) {
        StoreWritePrinterName(printer, info);
        StoreWriteDriverName(printer, info);
        StoreEnsureDefaultFontTables(printer, ctx);
    }
    // Drops the bidi section kept in the INI, so that the set-up does not go on with an earlier
    // device state.
    BidiDeleteIniSection(ctx);
    // 13-22.
    if (SetupInstallModelFiles(ctx, 0)) {
        PluginJcClearStateGated(ctx);
        PluginJcPushValuesIfEnabled(ctx, 0x700);
        if (proper2) {
            PluginJcOpenGated(ctx);
            PluginJcResetMaskedGated(ctx, ModelTestFeature(ctx, kBuildSwitchJobValues)
                                              ? kJcJobTexts
                                              : kJcDocumentValues);
            PluginJcCloseGated(ctx);
        }
        // Kept in a variable so that the closing call further down matches this opening one,
        // whatever the batch steps change in between.
        const bool opened = SetupHasBatchInstructions(ctx) != 0;
        if (opened)
            PluginJcOpenGated(ctx);
        // The second step runs only when the first succeeded. If either fails, the default bundle
        // is installed instead and the printer is not marked as set up by a pack.
        if (!SetupApplyBatchInstall(ctx) || !SetupBatchInstallDefaults(0, ctx, userVariant)) {
            SetupInstallDefaultBundle(0, type, ctx);
            batchMark = 0;
        }
        // The user code, once the batch installation decided it: the user's INI kept in step
        // and the provider asked (both only with the feature switched on).
        UserCodeSaveIfEnabled(ctx);
        UserCodeProviderApply(ctx);
        SetupWriteInstallKeys(ctx, kInstallKeysInstall, nullptr);
        const WCHAR* ini = PathGetSettingsIni(ctx);
        if (batchMark)
            SetFileWriteString(section, W("PackInstallDone"), W("1"), ini);
        // CheckConnectionFirstUse and SetupUpgradeStoredSettings compare this mark later; for a
        // local printer it is not written here.
        if (proper2)
            SetFileWriteString(section, W("DrvInstVersion"), DriverVersionText(), ini);
        // The model's entry in the model database: a local printer's own, a connection's when
        // a module asks for it.
        if (local) {
            if (!EnvIsConnection(ctx))
                SetupRegisterModel(ctx);
        } else {
            // The first field tells the modules the type, the second is their answer: it starts at
            // 0, and the model is registered only if it comes back as 1.
            DWORD event[2] = {static_cast<DWORD>(type), 0};
            CtxNotifyModules(ctx, kModEventConnection, event);
            if (event[1] == 1)
                SetupRegisterModel(ctx);
        }
        if (opened)
            PluginJcCloseGated(ctx);
    }
    // 22. Incomplete size and stamp sections filled from the model INI's defaults.
    SetupRepairSizeAndStampSections(ctx);
    // Sent after the size and stamp sections are repaired, so that modules meet complete sections.
    CtxNotifyModules(ctx, kModEventInitialised, nullptr);
    // 23. What a local printer keeps in printer data.
    if (local) {
        if (ModelTestFeature(ctx, kBuildSwitchNotification))
            BidiQueryJobNotification(ctx, 0);
        PluginClearKeyGroupsGated(ctx, kJobValuesNotKept);
        if (CtxTestFeatureBit(kFeatureServerSync)) {
            // With remote status 1 the font data is saved; otherwise the trays are marked first,
            // because the save that follows stores them.
            if (BidiGetRemoteStatusState(ctx) == 1)
                StoreSaveFontDataFresh(printer, ctx);
            else {
                // The trays the installed options give the printer are kept as present, so
                // that what the trays hold answers before the printer properties are confirmed.
                UiMarkPresentTrays(ctx, nullptr, nullptr, 0);
                StoreSaveDeviceSettingsFresh(printer, ctx);
            }
        }
        if (ModelTestFeature(ctx, kBuildSwitchAdminLock) && AdminLockInForce(ctx))
            StoreSaveLockDefaultData(printer, ctx);
        StoreWriteDriverFileNames(printer, ctx);
        BidiWritePrinterFlag(printer, 0, ctx);
        BidiWritePrinterFunc(printer, 0, ctx);
        BidiStoreFuncFlag(printer, 0, ctx);
        // Needs both the feature bit and the model's switch.
        if (CtxTestFeatureBit(kFeatureCapability) &&
            ModelTestFeature(ctx, kBuildSwitchCapability)) {
            const DWORD one = 1;
            StoreWriteCapabilityFlag(printer, &one, ctx);
        }
    }
    // 24. The print log's settings.
    if (!userVariant)
        SetupWriteLogFileName(local ? 1 : 0, ctx);
    // 25-26.
    if (type == kInstallFirstDefault && devmode && ctx->devmode) {
        // Before the copy, so that the caller receives the flags already set.
        DmInitStateFlags(ctx);
        std::memcpy(devmode, &ctx->devmode->devmode, ModelDevmodeSize());
    }
    SetupSecureFolders(ctx);
    // 27. A print server's stored settings: copied once, or the server told of the set-up.
    if (!userVariant && CtxTestFeatureBit(kFeatureServerSync)) {
        // A local first-time set-up synchronises with the server; a connection only probes it, and
        // only when this is not its first use and the remote status is 1.
        if (type == kInstallInitialise)
            SetupServerSyncByFeature(kFeatureServerSync, ctx);
        else if (type == kInstallConnection && !firstUseVariant &&
                 BidiGetRemoteStatusState(ctx) == 1)
            SetupProbeServer(ctx);
    }
    // 28. A connection takes its server's administrator locks.
    if (proper2 && EnvIsConnection(ctx) && ModelTestFeature(ctx, kBuildSwitchAdminLock)) {
        // Each group is loaded from the first to the last key given, and only if its first item
        // exists. Values are applied after all three loads, since StoreApplyLockedValues depends
        // on the locks being in place.
        if (SettingItem* first = ItemFind(ctx, Key::rdmLock000InfoBitDefault))
            StoreLoadLockArray(printer, ctx, first, 4, ITEM_TYPE_U8, W("rdmLock000InfoBit"),
                               Key::rdmLock000InfoBitDefault, Key::rdmLock000InfoBitResolution);
        if (SettingItem* first = ItemFind(ctx, Key::rdmLock001InfoBitColor))
            StoreLoadLockArray(printer, ctx, first, 4, ITEM_TYPE_U8, W("rdmLock001InfoBit"),
                               Key::rdmLock001InfoBitColor, Key::rdmLock001InfoBit7);
        if (SettingItem* item = ItemFind(ctx, Key::rdmLockDstResolutionBoth))
            StoreLoadLockArray(printer, ctx, item, 4, ITEM_TYPE_U16, W("rdmLockDstResolutionBoth"),
                               Key::rdmLockDstResolutionBoth, Key::rdmLockDstResolutionBoth);
        StoreApplyLockedValues(printer, ctx);
        // The modules hear of the locks only after the values have been applied.
        CtxNotifyModules(ctx, kModEventLocksApplied, nullptr);
        CtxNotifyModules(ctx, kModEventLocksLoaded, nullptr);
    }
    CtxRelease(ctx, kReleaseNoCache);
    return 1;
}

// Notes time, type and driver version of a set-up for terminal-server printers; elsewhere it
// answers 1 and writes nothing.
int SetupWriteInstallRecord(HANDLE printer, int type, int mode, const PRINTER_INFO_2W* info,
                            const DRIVER_INFO_3W* driverInfo) {
    if (!EnvIsTsModeEx(printer, driverInfo))
        return 1;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char stamp[32];
    // Fourteen digits from year to second, padded with zeros (hour 9 becomes "09"), so two stamps
    // compare as text in order of time.
    std::snprintf(stamp, sizeof(stamp), "%04d%02d%02d%02d%02d%02d", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
    WCHAR time[32] = {};
    // Digits are widened one by one; the zero-filled target supplies the terminator.
    for (int i = 0; stamp[i] && i < 31; ++i)
        time[i] = static_cast<unsigned char>(stamp[i]);
    WCHAR typeText[16] = {};
    char typeAnsi[16];
    // Only the low 16 bits are kept: a type of -1 would be written as 65535.
    std::snprintf(typeAnsi, sizeof(typeAnsi), "%u", static_cast<unsigned>(type & 0xFFFF));
    for (int i = 0; typeAnsi[i] && i < 15; ++i)
        typeText[i] = static_cast<unsigned char>(typeAnsi[i]);

    SessionLock lock;
    if (!lock.held())
        return 0;
    WCHAR section[kPrinterNameChars] = {};
    if (info)
        EnvGetPrinterNameFromInfo(printer, section, kPrinterNameChars, info);
    else
        EnvGetPrinterNameForPrinter(printer, section, kPrinterNameChars);
    WCHAR ini[kPathChars] = {};
    // Mode 1 writes to the user's INI, the other modes to the shared one.
    if (!section[0] || !PathGetSettingsIniForPrinterEx(ini, mode == 1 ? 1 : 0, printer, info))
        return 0;
    // Done after the path was found: the name is changed in place to the form the INI uses for
    // sections.
    StoreIniSectionName(section);
    SetFileWriteString(section, W("DrvInstTime"), time, ini);
    // Mode 2 also notes the time as the first installation; the other modes leave that value
    // alone.
    if (mode == 2)
        SetFileWriteString(section, W("DrvFirstInstTime"), time, ini);
    SetFileWriteString(section, W("DrvInstType"), typeText, ini);
    SetFileWriteString(section, W("DrvInstVersion"),
                       ModelSlotText(ModelTemplateRecord(), kModelDriverVersionText), ini);
    return 1;
}

// Sets the printer up under its new name and brings over what was stored under the old one.
// Answers 1 only when a change was handled; an unchanged name gives 0, just as a failure does.
int SetupHandleClientNameChange(SettingsContext* ctx, const PRINTER_INFO_2W* info,
                                const DRIVER_INFO_3W* driverInfo) {
    if (!ctx)
        return 0;
    HANDLE printer = ctx->printer;
    SessionLock lock;
    if (!lock.held() || !UiHasPrinterNameChanged(printer, info))
        return 0;
    WCHAR oldName[kPrinterNameChars] = {};
    // One character less than the buffer is offered, so the zero-filled rest always ends the name.
    StoreGetPrinterData(printer, oldName, sizeof(oldName) - sizeof(WCHAR), W("QORVPrinterName"));
    WCHAR newName[kPrinterNameChars] = {};
    WideCopy(newName, kPrinterNameChars, EnvGetPrinterName(ctx));
    WCHAR section[kPrinterNameChars] = {};
    WideCopy(section, kPrinterNameChars, SetFileGetPrinterSection(ctx));
    // The printer's shared settings INI is set up under the new name; the context then finds
    // its own settings INI (a terminal-server user's) where it found it before.
    WorkArea* work = ctx->work;
    // Both are put back further down. The path is kept as a copy because its field may change
    // during the set-up; there must be no return between here and the restoring lines.
    const DWORD clientKind = work->clientKind;
    const WString settingsIni = work->settingsIniPath;
    work->clientKind |= kClientSharedSettings;
    SetupWriteInstallKeys(ctx, kInstallKeysInstall, nullptr);
    CopyBidiSection(ctx, oldName, newName);
    // This set-up puts in the default lists, so the user's favourites are carried over only after
    // it.
    SetupInstallDefaultBundle(16, -1, ctx);
    SetupRepairSizeAndStampSections(ctx);
    SetupRecordUserDefaults(section, ctx);
    // First for the shared INI, while the shared bit is still set; the call after the restore
    // serves the user's own INI.
    CarryFavourites(PathGetSettingsIni(ctx), oldName, newName);
    work->clientKind = clientKind;
    WideCopy(work->settingsIniPath, kPathChars, settingsIni.c_str());
    // A user with settings of his own keeps his own favourites too.
    CarryFavourites(PathGetSettingsIni(ctx), oldName, newName);
    // After SetupRecordUserDefaults, whose defaults under the new name it replaces with the user's
    // old values.
    CarryUserEntry(ctx, oldName, section);
    // A failure leaves before the new name is recorded, so the change is still found at the next
    // call.
    if (!SetupWriteInstallRecord(printer, kInstallInitialise, 2, info, driverInfo))
        return 0;
    // The set-up above empties the favourites and resets the user's defaults: it runs once a
    // name. A caller whose handle may not write printer data records the name in the settings.
    const PRINTER_INFO_2W* named = info ? info : ctx->work->printerInfo;
    if (!StoreWritePrinterName(printer, named))
        UiRecordPrinterNameInSettings(printer, named);
    StoreWriteDriverName(printer, info);
    return 1;
}
