/*
 * Carries out the set-up instructions that a batch INI in the system folder holds for a printer,
 * in a section named after it. One pass, SetupApplyBatchInstall, applies the user code, the ids
 * and the folders; SetupBatchInstallDefaults then loads the settings file named by DefaultRst. The
 * thread-local batchState links the two: it records which values came from the batch section, so
 * that loading the file does not replace them, and both passes must therefore run on the same
 * thread. Handled entries are deleted and BatchInstallDone is written, which keeps the
 * instructions from being applied again.
 */
#include "ui64/framework/batch_install.h"

#include "ui64/framework/driver_facts.h"
#include "ui64/framework/environment_checks.h"
#include "ui64/framework/frame.h"
#include "ui64/framework/job_values.h"
#include "ui64/framework/setup_files.h"
#include "ui64/framework/setup_folders.h"
#include "ui64/framework/user_lists.h"
#include "ui64/framework/user_defaults.h"

#include "common/base/store_writes.h"
#include "common/base/wide_path.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/device/job_control.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/process_services.h"
#include "common/settings/status_block.h"
#include "common/storage/environment.h"
#include "common/storage/persistence.h"
#include "common/settings/work_area.h"
#include "common/storage/paths.h"
#include "common/storage/settings_file.h"
#include "common/storage/store_ini.h"
#include "common/storage/store_printer.h"
#include "common/storage/user_code.h"
#include "common/storage/user_lists.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/presets.h"
#include "common/storage/settings_exchange.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr WCHAR kBatchIni[] = W("QORV.ini");
// Used as the default of INI reads, this tells a missing key from a blank one. An entry whose
// value is just "*" therefore counts as missing.
constexpr WCHAR kAbsent[] = W("*");

// With emptyCounts a blank entry is an instruction too: "SetUserCode=" asks for the code to be
// cleared, while "DefaultRst=" names no file and asks for nothing.
bool Present(const WCHAR* ini, const WCHAR* section, const WCHAR* key, bool emptyCounts) {
    WCHAR value[kPathChars] = {};
    GetPrivateProfileStringW(section, key, kAbsent, value, kPathChars, ini);
    if (lstrcmpW(value, kAbsent) == 0)
        return false;
    return emptyCounts || value[0] != 0;
}

int WriteDecimal(const WCHAR* ini, const WCHAR* section, const WCHAR* key, int value) {
    if (!ini || !ini[0] || !section || !section[0])
        return 0;
    // The longest int, -2147483648, needs 11 characters and the terminator.
    WCHAR text[16] = {};
    wsprintfW(text, W("%d"), value);
    return SetFileWriteString(section, key, text, ini);
}

int SectionHasInstructions(const WCHAR* ini, const WCHAR* section) {
    return PathFileExists(ini) && !SetupIsBatchSectionEmpty(ini, section) ? 1 : 0;
}

} // namespace

// The buffer must hold kPathChars characters. A result of 1 means only that the path was built;
// callers check for themselves whether the file exists.
int SetupBatchIniPathTo(WCHAR* path) {
    path[0] = 0;
    PathMakeSystemFile(path, kPathChars, kBatchIni);
    return path[0] ? 1 : 0;
}

// Missing arguments count as an empty section. The spool folder entries are not looked at, so a
// section with nothing else is empty here; SetupApplyBatchInstall still applies them because it
// does so outside this check.
int SetupIsBatchSectionEmpty(const WCHAR* ini, const WCHAR* section) {
    if (!section || !section[0] || !ini)
        return 1;
    for (const WCHAR* key : {W("DefaultRst"), W("SetUserID"), W("SetOwnerID")})
        if (Present(ini, section, key, false))
            return 0;
    // For these keys a blank value still has an effect or has to be cleaned up, so being present
    // is enough.
    for (const WCHAR* key :
         {W("SetUserCode"), W("SetAuthenticationNetworkKey"), W("SetAuthenticationSecureMode"),
          W("SetAuthenticationUserName"), W("SetAuthenticationMode"), W("QORVDirectory"),
          W("QORVDirectoryClient")})
        if (Present(ini, section, key, true))
            return 0;
    return 1;
}

int SetupBatchIniHasInstructions(const WCHAR* section) {
    WCHAR ini[kPathChars] = {};
    return SetupBatchIniPathTo(ini) ? SectionHasInstructions(ini, section) : 0;
}

int SetupHasBatchInstructions(SettingsContext* ctx) {
    return ctx ? SetupBatchIniHasInstructions(SetFileGetPrinterSection(ctx)) : 0;
}

// The same test on the model INI, for a caller that has a printer handle but no context.
int SetupModelIniHasInstructions(const WCHAR* section, HANDLE printer) {
    WCHAR ini[kPathChars] = {};
    return PathGetModelIniForPrinter(printer, ini) ? SectionHasInstructions(ini, section) : 0;
}

// Works from the handle alone, so it can be asked before a context exists. Any step that fails on
// the way to the section gives 0, nothing pending.
int SetupIsBatchSectionPending(HANDLE printer) {
    WCHAR ini[kPathChars] = {};
    WCHAR section[kPrinterNameChars] = {};
    if (!SetupBatchIniPathTo(ini) || !PathFileExists(ini) ||
        !EnvGetPrinterNameForPrinter(printer, section, kPrinterNameChars) || !section[0])
        return 0;
    // The printer's name is turned into its section name in place, and has to be before the
    // lookups below.
    StoreIniSectionName(section);
    WCHAR probe[64] = {};
    // Only zero or not matters, so a section longer than the 64 characters may be cut.
    if (GetPrivateProfileSectionW(section, probe, 64, ini) == 0)
        return 0;
    return SetupIsBatchSectionEmpty(ini, section) ? 0 : 1;
}

int SetupWriteBatchInstallDone(const WCHAR* ini, const WCHAR* section, int value) {
    return WriteDecimal(ini, section, W("BatchInstallDone"), value);
}

// The result reports the INI write only. The copy in the printer data is a 4-byte value that
// SetupIsBatchInstallDoneData can read with just a handle; it is left out without a context.
int SetupMarkBatchInstallDone(const WCHAR* ini, const WCHAR* section, int value,
                              int alsoPrinterData, SettingsContext* ctx) {
    const int written = SetupWriteBatchInstallDone(ini, section, value);
    if (alsoPrinterData && ctx) {
        const DWORD data = static_cast<DWORD>(value);
        StoreSetPrinterDataBinary(ctx->printer, &data, sizeof(data), W("BatchInstallDone"));
    }
    return written;
}

// This flag hands work over: the batch steps set it to 1 when they have stored job values, and
// SetupTakeBatchJobValues picks those up and sets it back to 0.
int SetupWriteInstSetFlag(const WCHAR* ini, const WCHAR* section, int value) {
    return WriteDecimal(ini, section, W("DrvInstSet"), value);
}

int SetupReadInstSetFlag(const WCHAR* ini, const WCHAR* section) {
    return ini ? SetFileReadFlag(ini, section, W("DrvInstSet")) : 0;
}

// Does nothing unless DrvInstSet is set for this printer. The stored groups are reloaded into the
// context before they are pushed, as the push would otherwise carry the old values.
void SetupTakeBatchJobValues(SettingsContext* ctx) {
    WCHAR ini[kPathChars] = {};
    const WCHAR* section = ctx ? SetFileGetPrinterSection(ctx) : nullptr;
    if (!section || !SetupBatchIniPathTo(ini) || !SetupReadInstSetFlag(ini, section))
        return;
    StoreReloadJobKeyGroups(ctx, kJcDocumentValues);
    PluginJcPushValuesIfEnabled(ctx, kJcDocumentValues);
    // The user code is read from the printer data separately and is pushed only if that read
    // succeeds.
    if (SettingItem* code = ItemFind(ctx, Key::rdmUserCode);
        code && StoreReadKeyByDefName(ctx->printer, ctx, code))
        PluginJcPushValuesIfEnabled(ctx, 1);
    // A read-only file would refuse the write below, the flag would stay at 1 and the values would
    // be taken again next time.
    PathClearReadOnly(ini);
    SetupWriteInstSetFlag(ini, section, 0);
}

// A missing value and a stored zero both give 0.
int SetupIsBatchInstallDoneData(HANDLE printer) {
    DWORD done = 0;
    return StoreGetPrinterData(printer, &done, sizeof(done), W("BatchInstallDone")) && done != 0
               ? 1
               : 0;
}

// ---- Applying the instructions.

namespace {

// What the batch section decided during one initialisation of the thread.
struct BatchState {
    // Set when the batch section set or cleared the user code; SetupBatchInstallDefaults then
    // ignores the code in the settings file.
    bool userCodeSet = false;
    // A set of kCred bits, cleared at the start of each SetupApplyBatchUserIds.
    BYTE credentials = 0;
};
thread_local BatchState batchState;

// Stamp numbers of a batch file: 256 is the current watermark's own slot.
constexpr int kMaxBatchStamps = 256;

// The bits tell which sign-in values the batch section decided. An accepted network key sets 0x07
// (mode, secure mode, key) and an emptied one 0x0F; an accepted user name sets 0x11 and an emptied
// one 0x31.
enum : BYTE {
    kCredMode = 0x01,
    kCredSecureMode = 0x02,
    kCredNetworkKey = 0x04,
    kCredNetworkKeyEmptied = 0x08,
    kCredUserName = 0x10,
    kCredUserNameEmptied = 0x20,
};

constexpr int kAuthenticationFeature = 0;

// chars includes the terminator, so at most chars - 1 characters come back. The API returns the
// length without the terminator, and the resize trims the string to it.
WString ReadOr(const WCHAR* ini, const WCHAR* section, const WCHAR* key, const WCHAR* fallback,
               DWORD chars) {
    WString value(chars, W('\0'));
    const DWORD n = GetPrivateProfileStringW(section, key, fallback, value.data(), chars, ini);
    value.resize(n);
    return value;
}

// Deletes the entry; the file keeps its last-write time. Mode 1 touches only a file that exists.
void DeleteEntry(const WCHAR* ini, const WCHAR* section, const WCHAR* key, int mode) {
    if (!ini || !ini[0] || (mode == 1 && !PathFileExists(ini)))
        return;
    // The time is read before the deletion, because the profile write changes it. Without a time
    // the entry is still deleted and only the restoring is skipped.
    FILETIME written{};
    bool haveTime = false;
    HANDLE file =
        CreateFileW(ini, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        haveTime = GetFileTime(file, nullptr, nullptr, &written) != FALSE;
        CloseHandle(file);
    }
    // A null value makes the profile call remove the key itself, not just its text.
    WriteNoted(WritePrivateProfileStringW(section, key, nullptr, ini));
    if (!haveTime)
        return;
    // The file is opened a second time for its attributes only, since the first handle was closed
    // before the profile write and had no right to set times.
    file = CreateFileW(ini, 0x100 /*FILE_WRITE_ATTRIBUTES*/, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        SetFileTime(file, nullptr, nullptr, &written);
        CloseHandle(file);
    }
}

// Empty text passes, unlike in IsDecimal; the callers deal with empty values before they ask.
bool IsAsciiAlnum(const WString& text, size_t maxChars) {
    if (text.size() > maxChars)
        return false;
    for (WCHAR c : text)
        if (!((c >= W('0') && c <= W('9')) || (c >= W('a') && c <= W('z')) ||
              (c >= W('A') && c <= W('Z'))))
            return false;
    return true;
}

bool IsDecimal(const WString& text, size_t maxChars) {
    if (text.empty() || text.size() > maxChars)
        return false;
    for (WCHAR c : text)
        if (c < W('0') || c > W('9'))
            return false;
    return true;
}

// A key that the context has no item for is passed over silently.
void SetText(SettingsContext* ctx, unsigned key, const WString& text) {
    if (SettingItem* item = ItemFind(ctx, key))
        ItemSetString(ctx, item, text.c_str());
}

void SavePrinterDataKey(SettingsContext* ctx, unsigned key) {
    if (SettingItem* item = ItemFind(ctx, key))
        StoreSavePrinterDataItem(ctx->printer, ctx, item);
}

// A leading "%SYSTEMDRIVE%" (and with `root`, "%SYSTEMROOT%") in any case becomes the
// Windows folder's drive (or the Windows folder).
WString ExpandSystemPrefix(const WString& text, bool root) {
    WCHAR windows[kPathChars] = {};
    // Two characters are needed for the drive, such as "C:"; with less the text is returned as it
    // came.
    if (GetSystemWindowsDirectoryW(windows, kPathChars) < 2)
        return text;
    // 13 is the length of the prefix and 12 that of the one below. With Windows in C:\Windows,
    // "%SystemDrive%\spool" becomes "C:\spool".
    if (WideHasPrefixI(text.c_str(), W("%SYSTEMDRIVE%")))
        return WString(windows, 2) + text.substr(13);
    if (root && WideHasPrefixI(text.c_str(), W("%SYSTEMROOT%")))
        return WString(windows) + text.substr(12);
    return text;
}

// A plain file of that name does not count.
bool FolderExists(const WString& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int WriteDriverRegValue(const WCHAR* valueName, const WString& text) {
    // The size is in bytes and includes the terminator.
    return EnvWriteDriverRegValue(valueName, text.c_str(),
                                  static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

// A path of the driver folder when it has no drive.
WString CompleteDriverFile(const WString& name, SettingsContext* ctx) {
    if (name.empty() || WideIsDrivePath(name.c_str()))
        return name;
    // The name is joined without a separator, so the folder has to end in one. Without a driver
    // folder the result is empty, which callers treat as no file.
    const WCHAR* dir = PathGetDriverDir(ctx);
    return dir && dir[0] ? WString(dir) + name : WString();
}

// The quality files are installed even if the presets failed; the result is 1 only when both
// succeeded.
int InstallSettingsLists(const WCHAR* file, const WCHAR* region, DWORD flags,
                         SettingsContext* ctx) {
    PresetTransferPrinterKeys(file, 8 | 1, ctx);
    const int presets = PresetInstallDefaults(file, region, flags | 1, ctx, 0, nullptr);
    const int qualities = SetupInstallDefaultQualityFiles(file, region, flags | 1, ctx);
    return presets && qualities ? 1 : 0;
}

// Whether the file holds the section (with its version): loading one it does not hold would
// store the cleared or current values under that number.
bool HoldsSection(const WCHAR* file, const WCHAR* section) {
    // The version is only compared with the default, so a longer one may be cut.
    WCHAR probe[8] = {};
    SetFileReadString(section, W("RstVersion"), W("*"), probe, 8, file);
    return lstrcmpW(probe, W("*")) != 0;
}

} // namespace

int SetupLoadSettingsFile(const WCHAR* file, SettingsContext* ctx) {
    PresetLoadSettingsFile(ctx->printer, file, 8, ctx);
    PresetTransferPrinterKeys(file, 8 | 1, ctx);
    // The mode is read after the load, because it is the file's value that has to reach the status
    // block.
    if (ItemGetValue(ctx, Key::rdmUIModeChange, nullptr))
        StateSetUiModeChange(ctx);
    else
        StateClearUiModeChange(ctx);
    return 1;
}

int SetupInstallFreeSizes(const WCHAR* file, const WCHAR* region, SettingsContext* ctx) {
    if (!file || !region || !ctx)
        return 0;
    // The smaller of the file's count and the number of slots is used, so entries beyond the slots
    // are ignored. With a count of 0 the loop does not run and the result is still 1.
    const int count = std::min(SetFileReadInt(region, W("FreeSizeCount"), 0, file),
                               ListGetFreeSizeSlotCount(ctx));
    for (int n = 0; n < count; ++n) {
        WCHAR section[64] = {};
        ListFormatFreeSizeSection(section, n, ctx);
        // Each size is loaded into the context and then saved under the same number, and only if
        // the load succeeded.
        if (HoldsSection(file, section) && ListLoadFreeSizeOf(ctx, file, n))
            ListSaveFreeSize(ctx, n);
    }
    return 1;
}

// Copies the file's stamps over those with the same numbers. The numbers run from 0 to 255 at
// most, which leaves slot 256 to the current watermark.
int SetupInstallStamps(const WCHAR* file, const WCHAR* region, SettingsContext* ctx) {
    if (!file || !region || !ctx)
        return 0;
    const int count = std::min(ListGetStampCountOf(ctx, file, region), kMaxBatchStamps);
    // The count only grows: a file with three stamps replaces the first three of five and keeps
    // the other two.
    if (count > ListGetStampCount(ctx))
        ListSetStampCount(ctx, count);
    // The stamps pass through the context on their way, so the selected number is noted here and
    // set again after the loop.
    const uint64_t current = ItemGetValue(ctx, Key::rdmWmID, nullptr);
    for (int n = 0; n < count; ++n) {
        WCHAR section[64] = {};
        ListFormatStampSection(section, n, ctx);
        if (HoldsSection(file, section) && ListLoadStampOf(ctx, file, n))
            ListSaveStamp(ctx, n);
    }
    ItemSetValue(ctx, Key::rdmWmID, current);
    return 1;
}

// Accepts a path with a base name, a short extension and an existing file behind it; null and
// empty paths give 0.
int SetupIsUsableSettingsFile(const WCHAR* path) {
    if (!path || !path[0])
        return 0;
    int length = 0;
    PathGetBaseNameLength(path, &length);
    return length > 0 && PathHasShortExtension(path) && PathFileExists(path) ? 1 : 0;
}

// Moves the folder entries from an INI into the registry and the printer data. Mode 1 requires the
// file to exist, while mode 0 leaves that check to the caller. The session lock covers reading,
// storing and deleting; without it nothing is touched and the entries stay for another call.
void SetupApplyDirectorySettings(HANDLE printer, const WCHAR* section, const WCHAR* ini,
                                 const PRINTER_INFO_2W* info, int mode) {
    if (!section || !section[0] || !ini || !ini[0] || (mode == 1 && !PathFileExists(ini)))
        return;
    SessionLock lock;
    if (!lock.held())
        return;
    const WString folder = ReadOr(ini, section, W("QORVDirectory"), kAbsent, kPathChars);
    if (folder != kAbsent) {
        if (folder.empty()) {
            // A blank entry is an instruction to clear the stored folder.
            WriteDriverRegValue(W("_QORVDirectory"), W(""));
        } else {
            WString path = ExpandSystemPrefix(folder, true);
            // A folder that does not exist is not stored, but its entry is deleted below all the
            // same.
            if (FolderExists(path)) {
                if (path.back() != W('\\') && path.size() + 1 < kPathChars)
                    path += W('\\');
                // "D:\share" is stored as "D:\share\_qorv". The suffix is added only while 46 more
                // characters would fit in a path buffer; a longer path is stored without it.
                if (path.size() + 46 < kPathChars)
                    path += W("_qorv");
                WriteDriverRegValue(W("_QORVDirectory"), path);
            }
        }
        DeleteEntry(ini, section, W("QORVDirectory"), mode);
    }
    // The caller's printer info is used when there is one, which saves asking the printer. On a
    // connection the client entry is neither applied nor deleted.
    const bool connection = info ? EnvIsConnectionInfo(info) : EnvIsConnectionPrinter(printer);
    if (!connection) {
        const WString client = ReadOr(ini, section, W("QORVDirectoryClient"), kAbsent, kPathChars);
        if (client != kAbsent) {
            if (!client.empty())
                StoreSetPrinterData(printer, client.c_str(),
                                    static_cast<DWORD>(client.size() * sizeof(WCHAR)), REG_SZ,
                                    W("_QORVDirectoryClient"));
            DeleteEntry(ini, section, W("QORVDirectoryClient"), mode);
        }
    }
}

void SetupApplyModelIniDirectories(HANDLE printer, const WCHAR* section, SettingsContext* ctx,
                                   const PRINTER_INFO_2W* info) {
    // Without a context the INI is null and the call below returns at once.
    const WCHAR* ini = ctx ? PathGetModelIni(ctx) : nullptr;
    SetupApplyDirectorySettings(printer, section, ini, info, 1);
}

void SetupApplyBatchIniDirectories(HANDLE printer, const WCHAR* section,
                                   const PRINTER_INFO_2W* info) {
    WCHAR ini[kPathChars] = {};
    if (SetupBatchIniPathTo(ini) && PathFileExists(ini)) {
        // The entries are deleted once handled, which a read-only file would prevent.
        PathClearReadOnly(ini);
        SetupApplyDirectorySettings(printer, section, ini, info, 0);
    }
}

// Takes the spool folder from an INI. SpoolDirectoryAll=ON stores it for the whole driver,
// anything else for this printer only, so ctx must not be null. A blank folder clears the driver's
// value but changes nothing for a single printer.
void SetupApplySpoolDirectory(const WCHAR* ini, const WCHAR* section, SettingsContext* ctx,
                              int mode) {
    if (!ini || !ini[0] || !section || !section[0] || (mode == 1 && !PathFileExists(ini)))
        return;
    SessionLock lock;
    if (!lock.held())
        return;
    const WString folder = ReadOr(ini, section, W("SpoolDirectory"), kAbsent, kPathChars);
    const WString all = ReadOr(ini, section, W("SpoolDirectoryAll"), W("OFF"), 32);
    const bool toDriver = lstrcmpiW(all.c_str(), W("ON")) == 0;
    if (folder != kAbsent) {
        if (folder.empty()) {
            if (toDriver)
                WriteDriverRegValue(W("SpoolDirectory"), W(""));
        } else {
            const WString path = ExpandSystemPrefix(folder, false);
            // The path must leave room for 21 more characters in a path buffer; a folder that is
            // missing or too long is not stored.
            if (FolderExists(path) && path.size() + 21 < kPathChars) {
                if (toDriver)
                    WriteDriverRegValue(W("SpoolDirectory"), path);
                else
                    StoreSetPrinterData(ctx->printer, path.c_str(),
                                        static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR)),
                                        REG_SZ, W("SpoolDirectory"));
            }
        }
    }
    // Both entries go whether or not the folder was accepted, so a bad one is not tried again.
    DeleteEntry(ini, section, W("SpoolDirectory"), mode);
    DeleteEntry(ini, section, W("SpoolDirectoryAll"), mode);
}

int SetupBatchSetUserCode() {
    return batchState.userCodeSet ? 1 : 0;
}

// Applies SetUserCode: blank clears the code, up to eight digits set it, and anything else is
// refused. changed becomes 1 for a refused value as well, so it tells that an instruction was
// there and not that a code was stored. The result is 1 in each case.
int SetupApplyBatchUserCode(const WCHAR* ini, const WCHAR* section, int* changed,
                            SettingsContext* ctx) {
    *changed = 0;
    batchState.userCodeSet = false;
    const WString code = ReadOr(ini, section, W("SetUserCode"), kAbsent, 9);
    // Both outcomes share this path: the items are set first, then pushed and saved, because those
    // steps read the items.
    auto apply = [&](bool on, const WString& digits) {
        ItemSetValue(ctx, Key::rdmLogCodeUse, on ? 1 : 0);
        if (!on)
            StateStoreUserCodeFIX(ctx, 0);
        SetText(ctx, Key::rdmLogCode, digits);
        SetText(ctx, Key::rdmUserCode, digits);
        PluginJcPushMaskedGated(ctx, 1);
        StoreSaveJobKeyGroups(ctx, 1);
        SavePrinterDataKey(ctx, Key::rdmLogCodeUse);
        SavePrinterDataKey(ctx, Key::rdmLogCode);
        // The code is the printer's own from now: its user code page shows it.
        UserCodeSavePrinterCode(ctx->printer, ctx);
        *changed = 1;
        batchState.userCodeSet = true;
        StateStorePrintLog(ctx, on ? 1 : 0);
    };
    if (code == kAbsent) {
        // With no entry there is nothing to delete, but the print log state is still reset.
        StateStorePrintLog(ctx, 0);
        return 1;
    }
    if (code.empty()) {
        SetupWriteUserCodeIni(EnvGetPrinterName(ctx), 2, ctx);
        apply(false, W(""));
    } else if (IsDecimal(code, 8)) {
        apply(true, code);
    } else {
        *changed = 1;
        StateStorePrintLog(ctx, 0);
    }
    DeleteEntry(ini, section, W("SetUserCode"), 0);
    return 1;
}

// Applies the user id, the owner and, where the model has the feature, the sign-in values. The
// result tells whether an entry was found, even one that was refused; mask collects the job groups
// that really changed.
int SetupApplyBatchUserIds(const WCHAR* ini, const WCHAR* section, SettingsContext* ctx) {
    batchState.credentials = 0;
    int present = 0;
    DWORD mask = 0;
    bool modeApplied = false;
    bool networkKeyEmptied = false;
    bool userNameEmptied = false;
    // Ten characters leave room for nine, one over the limit, so an id that is too long fails the
    // check instead of being cut to a valid one. The owner, network key and user name sizes follow
    // the same pattern.
    const WString userId = ReadOr(ini, section, W("SetUserID"), W(""), 10);
    if (!userId.empty()) {
        present = 1;
        if (IsAsciiAlnum(userId, 8)) {
            SetText(ctx, Key::rdmUserID, userId);
            mask |= 8;
        }
        DeleteEntry(ini, section, W("SetUserID"), 0);
    }
    const WString owner = ReadOr(ini, section, W("SetOwnerID"), W(""), 18);
    if (!owner.empty()) {
        present = 1;
        char ansi[64] = {};
        const int bytes =
            WideCharToMultiByte(CP_ACP, 0, owner.c_str(), -1, ansi, sizeof(ansi), nullptr, nullptr);
        // The limit is in ANSI bytes, not characters: nine characters of two bytes each make 18
        // and are refused. The count includes the terminator, hence the minus one, and is 0 when
        // the conversion fails.
        if (bytes > 0 && bytes - 1 <= 16) {
            SetText(ctx, Key::rdmOwnerName, owner);
            mask |= 2;
        }
        DeleteEntry(ini, section, W("SetOwnerID"), 0);
    }
    if (ModelTestFeature(ctx, kAuthenticationFeature)) {
        // A network key entry settles the secure mode and the mode, and a secure mode entry
        // settles the mode. The weaker entries are then deleted unread, and these flags skip their
        // steps.
        bool skipSecure = false;
        bool skipMode = false;
        auto setOption = [&](unsigned key, int value) { ItemSetValue(ctx, key, value); };
        WString key = ReadOr(ini, section, W("SetAuthenticationNetworkKey"), kAbsent, 34);
        if (key != kAbsent) {
            present = 1;
            if (key.empty()) {
                SetText(ctx, Key::wdmAuthenticationNetworkKey, W(""));
                batchState.credentials |= 0x0F;
                networkKeyEmptied = true;
                mask |= 0x2000;
            } else if (IsAsciiAlnum(key, 32)) {
                SetText(ctx, Key::wdmAuthenticationNetworkKey, key);
                batchState.credentials |= 0x07;
                mask |= 0x2000;
            }
            setOption(Key::rdmPrnFuncAuthenticationSecureMode, 1);
            setOption(Key::rdmPrnFuncAuthenticationMode, 1);
            // The secret never stays in the file: blanked, then deleted.
            SetFileWriteString(section, W("SetAuthenticationNetworkKey"), W(" "), ini);
            DeleteEntry(ini, section, W("SetAuthenticationNetworkKey"), 0);
            // The copy in memory is wiped as well once the key has been stored.
            std::fill(key.begin(), key.end(), W('\0'));
            DeleteEntry(ini, section, W("SetAuthenticationSecureMode"), 0);
            DeleteEntry(ini, section, W("SetAuthenticationMode"), 0);
            skipSecure = skipMode = true;
        }
        if (!skipSecure) {
            const WString secure =
                ReadOr(ini, section, W("SetAuthenticationSecureMode"), kAbsent, 3);
            if (secure != kAbsent) {
                present = 1;
                // Blank counts as 0. The read returns up to two characters, so "10" is not
                // mistaken for "1".
                if (secure.empty() || secure == W("0") || secure == W("1")) {
                    setOption(Key::rdmPrnFuncAuthenticationSecureMode, secure == W("1") ? 1 : 0);
                    batchState.credentials |= 0x03;
                    modeApplied = true;
                }
                // The entry implies that authentication is on, even when the secure mode itself is
                // 0.
                setOption(Key::rdmPrnFuncAuthenticationMode, 1);
                DeleteEntry(ini, section, W("SetAuthenticationSecureMode"), 0);
                DeleteEntry(ini, section, W("SetAuthenticationMode"), 0);
                skipMode = true;
            }
        }
        const WString user = ReadOr(ini, section, W("SetAuthenticationUserName"), kAbsent, 130);
        if (user != kAbsent) {
            present = 1;
            if (user.empty()) {
                SetText(ctx, Key::wdmAuthenticationUserName, W(""));
                batchState.credentials |= 0x31;
                userNameEmptied = true;
                mask |= 0x800;
            } else if (IsAsciiAlnum(user, 128)) {
                SetText(ctx, Key::wdmAuthenticationUserName, user);
                batchState.credentials |= 0x11;
                mask |= 0x800;
            }
            setOption(Key::rdmPrnFuncAuthenticationMode, 1);
            DeleteEntry(ini, section, W("SetAuthenticationUserName"), 0);
            // If the mode was settled earlier, its entry has already been deleted.
            if (!skipMode)
                DeleteEntry(ini, section, W("SetAuthenticationMode"), 0);
            skipMode = true;
        }
        if (!skipMode) {
            const WString mode = ReadOr(ini, section, W("SetAuthenticationMode"), kAbsent, 3);
            if (mode != kAbsent) {
                present = 1;
                if (mode.empty() || mode == W("0") || mode == W("1")) {
                    setOption(Key::rdmPrnFuncAuthenticationMode, mode == W("1") ? 1 : 0);
                    batchState.credentials |= kCredMode;
                    modeApplied = true;
                }
                DeleteEntry(ini, section, W("SetAuthenticationMode"), 0);
            }
        }
    }
    if (mask || modeApplied) {
        if (mask) {
            // An emptied key is pushed by itself and its bit removed, so the common push and save
            // leave that group out: 0x2008 becomes 8.
            if (networkKeyEmptied) {
                SetText(ctx, Key::wdmAuthenticationNetworkKey, W(""));
                PluginJcPushMaskedGated(ctx, 0x2000);
                mask &= ~0x2000u;
            }
            if (userNameEmptied) {
                PluginJcNotifyValue(ctx, 9);
                mask &= ~0x800u;
            }
            PluginJcPushMaskedGated(ctx, mask);
            StoreSaveJobKeyGroups(ctx, mask);
        }
        // A mode applied without any mask bit stores no group here, but still raises the flag for
        // SetupTakeBatchJobValues.
        SetupWriteInstSetFlag(ini, section, 1);
    }
    return present;
}

// First pass over the batch INI. The result is 0 without a context or file, and also when the
// section has instructions but names no settings file, as there is then nothing for
// SetupBatchInstallDefaults to load.
int SetupApplyBatchInstall(SettingsContext* ctx) {
    WCHAR ini[kPathChars] = {};
    if (!ctx || !SetupBatchIniPathTo(ini) || !PathFileExists(ini))
        return 0;
    PathClearReadOnly(ini);
    const WCHAR* section = SetFileGetPrinterSection(ctx);
    const WCHAR* region = SetFileGetRegionSection(ctx);
    int result = 1;
    // This test has to come before the steps below, since they delete the very entries it looks
    // for.
    if (!SetupIsBatchSectionEmpty(ini, section)) {
        const WString rst =
            CompleteDriverFile(ReadOr(ini, section, W("DefaultRst"), W(""), kPathChars), ctx);
        if (!rst.empty()) {
            if (region && region[0]) {
                // Only the presets and quality files are taken now. DefaultRst stays in the
                // section so that the second pass can load the values.
                PresetInstallDefaults(rst.c_str(), region, 0x102, ctx, 0, nullptr);
                SetupInstallDefaultQualityFiles(rst.c_str(), region, 0x102, ctx);
            }
        } else {
            // With no file to load the batch is finished, so it is marked in the batch INI, the
            // settings INI and the printer data.
            SetupWriteBatchInstallDone(ini, section, 1);
            SetupMarkBatchInstallDone(PathGetSettingsIni(ctx), section, 1, 1, ctx);
            result = 0;
        }
    }
    int changed = 0;
    SetupApplyBatchUserCode(ini, section, &changed, ctx);
    SetupApplyBatchUserIds(ini, section, ctx);
    // The model INI goes first, so a folder in the batch INI replaces it where both write to the
    // same place.
    SetupApplySpoolDirectory(PathGetModelIni(ctx), section, ctx, 1);
    SetupApplySpoolDirectory(ini, section, ctx, 0);
    return result;
}

// Second pass: loads the settings file that DefaultRst names and installs its lists, sizes and
// stamps. Values that the first pass took from the batch section are kept aside and put back after
// the load.
int SetupBatchInstallDefaults(DWORD flags, SettingsContext* ctx, int userVariant) {
    WCHAR ini[kPathChars] = {};
    if (!ctx || !SetupBatchIniPathTo(ini))
        return 0;
    const WCHAR* section = SetFileGetPrinterSection(ctx);
    const bool instructions = SectionHasInstructions(ini, section) != 0;
    const bool tsMode = EnvIsTsMode(ctx->printer) != 0;
    // Without instructions the call goes on only for the user variant in TS mode, and only when
    // the batch was done before; the file name then comes from the kept one, because the
    // DefaultRst entry is gone.
    if (!instructions &&
        !(userVariant && tsMode && GetPrivateProfileIntW(section, W("BatchInstallDone"), 0, ini)))
        return 0;
    WString name;
    if (!instructions && tsMode) {
        WCHAR kept[kPathChars] = {};
        if (PresetReadDefaultRstName(kept, ctx))
            name = kept;
    } else {
        name = ReadOr(ini, section, W("DefaultRst"), W(""), kPathChars);
    }
    if (name.empty()) {
        SetupWriteInstallKeys(ctx, kInstallKeysBatchOnly, nullptr);
        return 0;
    }
    name = CompleteDriverFile(name, ctx);
    const WCHAR* region = SetFileGetRegionSection(ctx);
    int result = 0;
    bool done = true;
    if (!region || !region[0] || !SetupIsUsableSettingsFile(name.c_str()))
        SetupWriteInstallKeys(ctx, kInstallKeysBatchOnly, nullptr);
    else {
        // The settings are copied before the load, so they can be put back whole if installing the
        // lists fails.
        std::vector<BYTE> saved;
        if (ctx->devmode)
            saved.assign(reinterpret_cast<const BYTE*>(ctx->devmode),
                         reinterpret_cast<const BYTE*>(ctx->devmode) + sizeof(SettingsBuffer));
        WCHAR userId[64] = {}, owner[64] = {}, networkKey[64] = {}, userName[160] = {};
        auto keep = [&](unsigned key, WCHAR* text) {
            if (SettingItem* item = ItemFind(ctx, key))
                ItemGetString(ctx, item, text);
        };
        keep(Key::rdmUserID, userId);
        keep(Key::rdmOwnerName, owner);
        keep(Key::wdmAuthenticationNetworkKey, networkKey);
        keep(Key::wdmAuthenticationUserName, userName);
        const uint64_t mode = ItemGetValue(ctx, Key::rdmPrnFuncAuthenticationMode, nullptr);
        const uint64_t secure = ItemGetValue(ctx, Key::rdmPrnFuncAuthenticationSecureMode, nullptr);
        SetupLoadSettingsFile(name.c_str(), ctx);
        // The user id and owner are put back whenever they were not empty, whoever set them.
        if (userId[0])
            SetText(ctx, Key::rdmUserID, userId);
        if (owner[0])
            SetText(ctx, Key::rdmOwnerName, owner);
        // Here the credential bit decides and not the text: a key that the batch emptied must stay
        // empty even if the settings file brings one.
        if (batchState.credentials & kCredNetworkKey)
            SetText(ctx, Key::wdmAuthenticationNetworkKey, networkKey);
        if (batchState.credentials & kCredUserName)
            SetText(ctx, Key::wdmAuthenticationUserName, userName);
        result = InstallSettingsLists(name.c_str(), region, flags | 0x100, ctx);
        if (!result && !saved.empty() && ctx->devmode)
            std::memcpy(ctx->devmode, saved.data(), saved.size());
        // The modes are set after the possible restore above, which would otherwise overwrite
        // them.
        if (batchState.credentials & kCredMode)
            ItemSetValue(ctx, Key::rdmPrnFuncAuthenticationMode, mode);
        if (batchState.credentials & kCredSecureMode)
            ItemSetValue(ctx, Key::rdmPrnFuncAuthenticationSecureMode, secure);
        SetupWriteInstallKeys(ctx, kInstallKeysBatchRst, name.c_str());
        if (result) {
            SetupInstallFreeSizes(name.c_str(), region, ctx);
            SetupInstallStamps(name.c_str(), region, ctx);
            DWORD mask = kJcDocumentValues;
            // A code from the batch section wins over one in the settings file. Without
            // instructions DefaultRst is missing or blank, so no file is read here and the user
            // code group is left out of the mask.
            if (!batchState.userCodeSet) {
                const WString raw = ReadOr(ini, section, W("DefaultRst"), W(""), kPathChars);
                const WString file = CompleteDriverFile(raw, ctx);
                const WString code =
                    file.empty() ? WString()
                                 : ReadOr(file.c_str(), region, W("rdmUserCode"), W(""), 64);
                if (IsDecimal(code, 8)) {
                    StateStorePrintLog(ctx, 0);
                    mask |= 1;
                }
            }
            PluginJcPushMaskedGated(ctx, mask);
            StoreSaveJobKeyGroups(ctx, mask);
            SetupWriteInstSetFlag(ini, section, 1);
            // The user code group also needs its two items in the printer data, as in
            // SetupApplyBatchUserCode.
            if (mask & 1) {
                SavePrinterDataKey(ctx, Key::rdmLogCodeUse);
                SavePrinterDataKey(ctx, Key::rdmLogCode);
            }
        }
    }
    if (done) {
        // An unusable file or a failed list install is marked as done too, so it is not tried
        // again on each call.
        SetupWriteBatchInstallDone(ini, section, 1);
        SetupMarkBatchInstallDone(PathGetSettingsIni(ctx), section, 1, 1, ctx);
        // The full name is noted before DefaultRst is removed, as the entry would otherwise leave
        // no trace of which file was used.
        SetFileWriteString(section, W("DefaultRstName"), name.c_str(), ini);
        WriteNoted(WritePrivateProfileStringW(section, W("DefaultRst"), nullptr, ini));
    }
    return result;
}

// Installs the bundle that the model INI names for the region, if it is an existing "rsb" file,
// the extension being compared without regard to case. The result is 1 even when nothing was
// installed.
int SetupInstallDefaultBundle(DWORD flags, int type, SettingsContext* ctx) {
    if (!ctx)
        return 1;
    const WCHAR* region = SetFileGetRegionSection(ctx);
    const WCHAR* modelIni = PathGetModelIni(ctx);
    const WCHAR* section = SetFileGetPrinterSection(ctx);
    if (region && region[0] && modelIni && modelIni[0]) {
        const WString file =
            CompleteDriverFile(ReadOr(modelIni, region, W("DefaultRst"), W(""), kPathChars), ctx);
        int extLength = 0;
        const WCHAR* ext = file.empty() ? nullptr : PathFindExtension(file.c_str(), &extLength);
        if (ext && lstrcmpiW(ext, W("rsb")) == 0 && PathFileExists(file.c_str())) {
            const int ok = InstallSettingsLists(file.c_str(), region, flags, ctx);
            // A failed install is recorded as 0, and type 2 keeps the mark out of the printer
            // data.
            SetupMarkBatchInstallDone(PathGetSettingsIni(ctx), section, ok ? 1 : 0,
                                      type != 2 ? 1 : 0, ctx);
            StateStoreBatchInst(ctx, ok ? 1 : 0);
            SetupWriteInstallKeys(ctx, kInstallKeysDefaultRst, file.c_str());
        }
    }
    SetupWriteInstallKeys(ctx, kInstallKeysBatchOnly, nullptr);
    WCHAR ini[kPathChars] = {};
    if (SetupBatchIniPathTo(ini) && PathFileExists(ini)) {
        // The marks of an earlier batch run are removed. With BatchInstallDone gone,
        // SetupBatchInstallDefaults no longer takes its path without instructions for this
        // printer.
        WriteNoted(WritePrivateProfileStringW(section, W("DefaultRstName"), nullptr, ini));
        WriteNoted(WritePrivateProfileStringW(section, W("BatchInstallDone"), nullptr, ini));
    }
    return 1;
}
