/*
 * Answers questions about a printer and its surroundings: its name, its settings and resource
 * paths, its region, and whether it is local or renamed. Most functions work from a bare printer
 * handle or given printer information, so they can run without a settings context. The path
 * builders take a folder, append a model or caller's name and report failure when it does not fit.
 * The rename test reads back what UiRecordPrinterNameInSettings noted, and both find the place
 * through SharedNameRecord.
 */
#include "ui64/framework/environment_checks.h"

#include "ui64/framework/driver_facts.h"

#include "common/base/wide_path.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/process_services.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/help_region.h"
#include "common/storage/paths.h"
#include "common/storage/store_ini.h"
#include "common/storage/store_printer.h"
#include "common/storage/ini_file.h"

#include <iterator>

namespace {

// The file name after the last backslash.
const WCHAR* FileNamePart(const WCHAR* path) {
    // A path without a backslash is its own file name. The result points into the argument and
    // lives as long as it does.
    const WCHAR* name = path;
    for (const WCHAR* p = path; *p; ++p)
        if (*p == W('\\'))
            name = p + 1;
    return name;
}

// The length test keeps the start of the tail from falling before the text. As the tail is exactly
// as long as the suffix, a prefix match there is a match of the whole ending.
bool EndsWithI(const WCHAR* text, size_t length, const WCHAR* suffix) {
    const size_t n = WideLength(suffix);
    return length >= n && WideHasPrefixI(text + length - n, suffix);
}

} // namespace

// Only information queried here goes into fetched_, so the destructor never frees a structure the
// caller passed in; that one must outlive the holder. get() is null when nothing was given and
// there is no handle or the query fails.
PrinterInfoHolder::PrinterInfoHolder(HANDLE printer, const PRINTER_INFO_2W* given) : info_(given) {
    if (!info_ && printer) {
        fetched_ = EnvGetPrinterInfo(printer, 2);
        info_ = static_cast<const PRINTER_INFO_2W*>(fetched_);
    }
}

PrinterInfoHolder::~PrinterInfoHolder() {
    EnvFree(fetched_);
}

WCHAR* EnvGetPrinterNameFromInfo(HANDLE printer, WCHAR* text, DWORD size,
                                 const PRINTER_INFO_2W* info) {
    if (!text || !info || !info->pPrinterName)
        return text;
    // The strict comparison keeps room for the terminator: a 10-character name needs a size of at
    // least 11. A longer name leaves the buffer as it was instead of being cut.
    if (WideLength(info->pPrinterName) < size) {
        WideCopy(text, size, info->pPrinterName);
        EnvQualifyPrinterName(printer, text, size);
    }
    return text;
}

WCHAR* EnvGetPrinterNameForPrinter(HANDLE printer, WCHAR* text, DWORD size) {
    if (!text)
        return nullptr;
    PrinterInfoHolder info(printer, nullptr);
    return EnvGetPrinterNameFromInfo(printer, text, size, info.get());
}

int PathGetSettingsIniForPrinterEx(WCHAR* text, int mode, HANDLE printer,
                                   const PRINTER_INFO_2W* info) {
    WCHAR dir[kPathChars] = {};
    int got = 0;
    // Before NT 5 the shared INI lies in the system folder, whatever the printer; the per-user
    // mode does not make this distinction.
    if (mode == 1)
        got = PathGetUserDirForPrinterEx(dir, kPathChars, printer, info);
    else
        got = EnvIsNt5OrLater() ? PathGetSharedDirForPrinterEx(dir, kPathChars, printer, info)
                                : PathGetSystemDir(dir, kPathChars, nullptr);
    if (!got)
        return 0;
    // The path is put together in a local buffer so that the caller's text stays untouched when a
    // part does not fit.
    WCHAR path[kPathChars] = {};
    if (!WideCopy(path, kPathChars, dir) || !WideAppend(path, kPathChars, W("\\")) ||
        !WideAppend(path, kPathChars, ModelSlotText(ModelTemplateRecord(), kModelSettingsIni)))
        return 0;
    WideCopy(text, kPathChars, path);
    return 1;
}

int PathGetModelIniForPrinter(HANDLE printer, WCHAR* text) {
    const WCHAR* name = ModelSlotText(ModelTemplateRecord(), kModelApiIni);
    if (WideIsDrivePath(name))
        return WideCopy(text, kPathChars, name);
    WCHAR dir[2 * kPathChars] = {};
    if (!PathGetDriverDirForPrinter(printer, dir) || !dir[0])
        return 0;
    WCHAR path[kPathChars] = {};
    // No separator is added between folder and name, so the folder has to end with its own
    // backslash, unlike the folders used for the settings INI.
    if (!WideCopy(path, kPathChars, dir) || !WideAppend(path, kPathChars, name))
        return 0;
    return WideCopy(text, kPathChars, path);
}

WCHAR* PathMakeUserFileForPrinter(WCHAR* dst, DWORD size, const WCHAR* name, HANDLE printer) {
    if (!dst || size == 0)
        return dst;
    WCHAR dir[kPathChars] = {};
    const bool known = PathGetUserDirForPrinter(dir, kPathChars, printer) != 0;
    // Emptied before the first early return that follows, so a caller finds either the whole path
    // or an empty string.
    dst[0] = 0;
    if (!known || WideLength(dir) >= size)
        return dst;
    // A failed append may come after the folder was already copied; clearing the buffer keeps a
    // bare folder from passing for a file path. A null name counts as empty and gives the folder
    // with its backslash.
    if (!WideCopy(dst, size, dir) || !WideAppend(dst, size, W("\\")) ||
        !WideAppend(dst, size, name ? name : W("")))
        dst[0] = 0;
    return dst;
}

int PathNeutralResourceDll(SettingsContext* ctx, WCHAR* dst, DWORD size) {
    if (!dst || size == 0)
        return 0;
    dst[0] = 0;
    const WCHAR* regional = ctx ? PathGetRegionResource(ctx) : nullptr;
    if (!regional || !regional[0])
        return 0;
    WCHAR name[kPathChars] = {};
    // The replacements are made in a copy, which leaves the context's region library name
    // unchanged.
    if (!WideCopy(name, kPathChars, FileNamePart(regional)))
        return 0;
    const size_t length = WideLength(name);
    // Only a name of the region library's pattern has the places that are replaced.
    if (length < 8 || !EndsWithI(name, length, W(".dll")))
        return 0;
    // With ".dll" taking the last four places, these are the fourth, second and last characters
    // before the extension: "abcdefgh.dll" (length 12, places 4, 6 and 7) becomes "abcdCfXX.dll".
    // The minimum length of 8 keeps the first index from going below zero.
    name[length - 8] = W('C');
    name[length - 6] = W('X');
    name[length - 5] = W('X');
    const WCHAR* dir = PathGetDriverDir(ctx);
    if (!dir || !WideCopy(dst, size, dir) || !WideAppend(dst, size, name)) {
        dst[0] = 0;
        return 0;
    }
    return 1;
}

int SetFileReadFlag(const WCHAR* iniFile, const WCHAR* section, const WCHAR* key) {
    if (!section)
        return 0;
    // The default marks a missing key, so a key that is absent, 0 or literally 32767 reads as not
    // set.
    const UINT value = GetPrivateProfileIntW(section, key, 0x7FFF, iniFile);
    return value != 0x7FFF && value != 0 ? 1 : 0;
}

WORD ItemRegionFromLanguage(WORD primary, WORD sub) {
    // The table ends at the row with language 0xFFFF, and the first fitting row wins. With sub 0
    // that is the language's first row; otherwise the sub-language must match exactly, without
    // falling back to another row of the same language.
    for (const RegionRow* row = ModelRegionTable(); row->language != 0xFFFF; ++row) {
        if (row->language != primary)
            continue;
        if (sub == 0 || (row->subLanguage != 0 && row->subLanguage == sub))
            return row->id;
    }
    return 0xFFFF;
}

WORD ItemRegionFromLcid(LCID lcid) {
    // A language id keeps the primary language in its low 10 bits and the sub-language in the 6
    // above: 0x0809 splits into primary 9 and sub 2. The sort bits higher up are masked away.
    return ItemRegionFromLanguage(static_cast<WORD>(lcid & 0x3FF),
                                  static_cast<WORD>((lcid >> 10) & 0x3F));
}

WORD ItemRegionFromUserLocale() {
    return ItemRegionFromLcid(GetUserDefaultLCID());
}

WORD ItemRegionIdFromDriverHelp(const DRIVER_INFO_3W* driverInfo) {
    if (!driverInfo || !driverInfo->pHelpFile || !driverInfo->pHelpFile[0])
        return kDefaultRegionId;
    return ItemRegionIdFromFileName(FileNamePart(driverInfo->pHelpFile));
}

const WCHAR* ItemRegionCodeFromDriverHelp(const DRIVER_INFO_3W* driverInfo) {
    if (!driverInfo || !driverInfo->pHelpFile || !driverInfo->pHelpFile[0])
        return W("us");
    return ItemRegionCodeFromFileName(FileNamePart(driverInfo->pHelpFile));
}

// Needs a context with a work area. The code is looked up afresh on each call and overwrites the
// buffer, so an earlier returned pointer shows the newer code.
const WCHAR* ResCacheHelpLanguageCode(SettingsContext* ctx) {
    WorkArea* w = ctx->work;
    void* fetched = nullptr;
    const WCHAR* code = nullptr;
    if ((w->creationFlags & kCtxLevelMask) == 1) {
        // A context of creation mode 1 takes the language of the driver's own help file.
        if (!w->driverInfo)
            fetched = EnvGetPrinterDriverInfo(ctx->printer, 3);
        code = ItemRegionCodeFromDriverHelp(
            w->driverInfo ? w->driverInfo : static_cast<const DRIVER_INFO_3W*>(fetched));
    } else {
        code = ItemGetHelpFileRegionCode(ctx);
    }
    // Copied before the queried information is freed, so the returned code does not depend on that
    // memory.
    WideCopy(w->regionCode, std::size(w->regionCode), code);
    EnvFree(fetched);
    return w->regionCode;
}

namespace {
int Win2000ServicePack(int* major) {
    OSVERSIONINFOEXW info{};
    // GetVersionExW tells the extended structure from the plain one by this size; without it the
    // call fails or leaves out the service pack.
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)))
        return 0;
    *major = info.wServicePackMajor;
    return info.dwMajorVersion == 5 && info.dwMinorVersion == 0 ? 1 : 0;
}
} // namespace

int EnvIsWin2000PreSp4() {
    int sp = 0;
    // The version test comes first, so sp is compared only for Windows 2000 (version 5.0); a
    // failed query answers 0 in both tests.
    return Win2000ServicePack(&sp) && sp < 4 ? 1 : 0;
}

int EnvIsWin2000Sp4() {
    int sp = 0;
    return Win2000ServicePack(&sp) && sp == 4 ? 1 : 0;
}

// Information that is null or names no server counts as local.
int EnvIsLocalInfo(const PRINTER_INFO_2W* info) {
    return info && info->pServerName && info->pServerName[0] ? 0 : 1;
}

namespace {

// The printer's section of its shared settings INI and that INI; false when there is none.
bool SharedNameRecord(HANDLE printer, const PRINTER_INFO_2W* info, WCHAR* section, WCHAR* ini) {
    if (!info || !info->pPrinterName || !WideCopy(section, kPrinterNameChars, info->pPrinterName))
        return false;
    // The section name is made in place from the printer's name, so section must hold
    // kPrinterNameChars characters and ini kPathChars. Mode 0 picks the shared INI, which makes
    // writer and reader meet in the same file.
    StoreIniSectionName(section);
    return PathGetSettingsIniForPrinterEx(ini, 0, printer, info) != 0;
}

} // namespace

int UiRecordPrinterNameInSettings(HANDLE printer, const PRINTER_INFO_2W* info) {
    WCHAR section[kPrinterNameChars] = {}, ini[kPathChars] = {};
    // The write runs only after SharedNameRecord has succeeded, which also proves that info and
    // its printer name are not null.
    return SharedNameRecord(printer, info, section, ini) &&
                   SetFileWriteString(section, W("QORVPrinterName"), info->pPrinterName, ini)
               ? 1
               : 0;
}

int UiHasPrinterNameChanged(HANDLE printer, const PRINTER_INFO_2W* info) {
    if (!info || !info->pPrinterName || !EnvIsLocalInfo(info))
        return 0;
    WCHAR client[261] = {};
    // One character less than the buffer is offered, so the zeroed last place ends the string even
    // when the data has no terminator.
    if (StoreGetPrinterData(printer, client, sizeof(client) - sizeof(WCHAR), W("ClientName")) &&
        client[0])
        return 0;
    // Servers of type 17 are told by the remote-configuration service, which this library
    // does not bind: no printer is of that type here.
    WCHAR recorded[kPrinterNameChars + 1] = {}; // the name read whole keeps its terminator
    // A match in either record is enough to call the name unchanged; the INI is looked at only
    // when printer data is missing or differs.
    if (StoreReadPrinterName(printer, recorded, nullptr) &&
        lstrcmpiW(recorded, info->pPrinterName) == 0)
        return 0;
    // A set-up under the new name that could not write printer data recorded it beside the
    // printer's settings.
    WCHAR section[kPrinterNameChars] = {}, ini[kPathChars] = {};
    if (SharedNameRecord(printer, info, section, ini)) {
        WCHAR noted[kPrinterNameChars] = {};
        GetPrivateProfileStringW(section, W("QORVPrinterName"), W(""), noted, kPrinterNameChars,
                                 ini);
        if (noted[0] && lstrcmpiW(noted, info->pPrinterName) == 0)
            return 0;
    }
    return 1;
}

int UiIsAdminChangeSet(HANDLE printer, DWORD* value) {
    DWORD read = 0;
    if (!StoreGetPrinterData(printer, &read, sizeof(read), W("AdminChange")))
        return 0;
    // The value is handed out even when it is 0, so the caller can tell a stored 0 from a failed
    // read, which leaves *value alone.
    if (value)
        *value = read;
    return read != 0 ? 1 : 0;
}

int EnvIsExplorerProcess() {
    WCHAR running[kPathChars] = {};
    WCHAR explorer[kPathChars] = {};
    if (!GetModuleFileNameW(nullptr, running, kPathChars))
        return 0;
    PathMakeWindowsFile(explorer, kPathChars, W("explorer.exe"));
    // Whole paths are compared without regard to case, so an explorer.exe started from another
    // folder does not count.
    return explorer[0] && lstrcmpiW(running, explorer) == 0 ? 1 : 0;
}
