#include "ui64/framework/install_records.h"

#include "ui64/framework/driver_facts.h"
#include "ui64/framework/environment_checks.h"
#include "ui64/framework/frame.h"
#include "ui64/framework/setup_folders.h"
#include "ui64/framework/user_defaults.h"

#include "common/base/wide_path.h"
#include "common/catalogue/model_record.h"
#include "common/settings/process_services.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/storage/paths.h"
#include "common/storage/settings_file.h"
#include "common/storage/store_helpers.h"

#include <cwchar>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr DWORD kSectionChars = 61440;
constexpr int kMaxEntries = 65534;

std::u16string ReadText(const WCHAR* ini, const WCHAR* section, const WCHAR* key) {
    WCHAR value[kPathChars] = {};
    GetPrivateProfileStringW(section, key, u"", value, kPathChars, ini);
    return value;
}

std::u16string FolderOf(const std::u16string& path) {
    const size_t slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

std::u16string BaseOf(const std::u16string& path) {
    const size_t slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

bool SameTextI(const std::u16string& a, const std::u16string& b) {
    return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

// Compares the first 14 characters (the stamp), as wcsncmp does.
int CompareStamps(const std::u16string& a, const std::u16string& b) {
    for (size_t i = 0; i < 14; ++i) {
        const char16_t x = i < a.size() ? a[i] : 0;
        const char16_t y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
    return 0;
}

struct Paths {
    WCHAR section[kPrinterNameChars] = {};
    WCHAR user[kPathChars] = {};
    WCHAR shared[kPathChars] = {};
};

bool SectionOf(HANDLE printer, const PRINTER_INFO_2W* info, Paths* p) {
    if (info)
        EnvGetPrinterNameFromInfo(printer, p->section, kPrinterNameChars, info);
    else
        EnvGetPrinterNameForPrinter(printer, p->section, kPrinterNameChars);
    StoreIniSectionName(p->section);
    return p->section[0] != 0;
}

void CopySection(const std::u16string& from, const std::u16string& to, const WCHAR* section,
                 std::vector<WCHAR>& buf) {
    if (GetPrivateProfileSectionW(section, buf.data(), kSectionChars, from.c_str()) > 0)
        WritePrivateProfileSectionW(section, buf.data(), to.c_str());
}

// Moves one list's entries whose files lie in `oldFolder` to the user's folder, the file's
// sections written into the new file. False when an entry is unusable.
bool MoveList(HANDLE printer, const WCHAR* ini, const WCHAR* sourceIni, const WCHAR* section,
              const std::u16string& oldFolder, bool presets, bool needName,
              std::vector<WCHAR>& buf) {
    const WCHAR* countKey = presets ? u"Count" : u"QualityCount";
    const int count = static_cast<int>(GetPrivateProfileIntW(section, countKey, 0, sourceIni));
    for (int i = 0; i < count && i < kMaxEntries; ++i) {
        WCHAR key[32] = {};
        if (presets)
            ListFormatPresetKey(key, i, 0);
        else
            ListFormatQualityKey(key, i);
        const std::u16string file = ReadText(sourceIni, section, key);
        if (file.empty() || file.find(u'\\') == std::u16string::npos)
            return false;
        const std::u16string base = BaseOf(file);
        // The user's own copy; an entry whose new path would not fit stays where it is.
        WCHAR newFile[kPathChars] = {};
        if (SameTextI(FolderOf(file), oldFolder) && PathIsPlainFileName(base.c_str()) &&
            PathMakeUserFileForPrinter(newFile, kPathChars, base.c_str(), printer)[0]) {
            const std::u16string oldFile = oldFolder + W("\\") + base;
            WritePrivateProfileStringW(section, key, newFile, ini);
            CopySection(oldFile, newFile, section, buf);
            if (presets)
                CopySection(oldFile, newFile, u"condition", buf);
            CopySection(oldFile, newFile, u"disable", buf);
        }
        const std::u16string nameKey = std::u16string(key) + u"Name";
        if (needName && ReadText(sourceIni, section, nameKey.c_str()).empty())
            return false;
    }
    return true;
}

} // namespace

int SetupGetInstallKind(HANDLE printer, int* kind, const PRINTER_INFO_2W* info) {
    *kind = kInstallKindCurrent;
    Paths p;
    if (!SectionOf(printer, info, &p) || !PathGetSettingsIniForPrinterEx(p.user, 1, printer, info))
        return 0;
    if (!PathFileExists(p.user)) {
        *kind = kInstallKindFullCopy;
        return 1;
    }
    if (!PathGetSettingsIniForPrinterEx(p.shared, 0, printer, info))
        return 0;
    SessionLock lock;
    if (!lock.held())
        return 0;
    const std::u16string userTime = ReadText(p.user, p.section, u"DrvInstTime");
    const std::u16string firstTime = ReadText(p.shared, p.section, u"DrvFirstInstTime");
    if (userTime.empty() || CompareStamps(userTime, firstTime) < 0) {
        *kind = kInstallKindFullCopy;
        return 1;
    }
    const std::u16string sharedTime = ReadText(p.shared, p.section, u"DrvInstTime");
    if (sharedTime.empty() || CompareStamps(sharedTime, userTime) <= 0)
        return 1;
    DWORD adminChange = 0;
    *kind = UiIsAdminChangeSet(printer, &adminChange) ? kInstallKindAdminNewer : kInstallKindNewer;
    return 1;
}

int SetupNeedsTsIniCorrection(HANDLE printer, const PRINTER_INFO_2W* info) {
    if (!info)
        return kCorrectNothing;
    Paths p;
    if (!SectionOf(printer, info, &p) || !PathGetSettingsIniForPrinterEx(p.user, 1, printer, info))
        return kCorrectError;
    if (!PathFileExists(p.user))
        return kCorrectImpossible;
    if (!ReadText(p.user, p.section, u"TSIniCorrectDone").empty())
        return kCorrectNothing;
    if (!ReadText(p.user, p.section, u"Count").empty())
        return kCorrectRun;
    // A user copy made by this driver (it carries its own install record) has no older layout
    // to correct; only one without a record needs the full copy.
    return ReadText(p.user, p.section, u"DrvInstTime").empty() ? kCorrectImpossible
                                                               : kCorrectNothing;
}

int SetupCorrectTsIni(HANDLE printer, const PRINTER_INFO_2W* info) {
    if (!info)
        return kCorrectNothing;
    Paths p;
    if (!SectionOf(printer, info, &p) ||
        !PathGetSettingsIniForPrinterEx(p.user, 1, printer, info) ||
        !PathGetSettingsIniForPrinterEx(p.shared, 0, printer, info))
        return kCorrectError;
    const std::u16string sharedFolder = FolderOf(p.shared);
    const std::u16string userFolder = FolderOf(p.user);
    if (sharedFolder.empty() || userFolder.empty())
        return kCorrectError;
    std::vector<WCHAR> buf(kSectionChars);
    for (bool presets : {true, false})
        if (!MoveList(printer, p.user, p.user, p.section, sharedFolder, presets, true, buf))
            return kCorrectImpossible;
    if (!SetupWriteDefaultJobPaths(printer))
        return kCorrectImpossible;
    WritePrivateProfileStringW(p.section, u"TSIniCorrectDone", u"1", p.user);
    return kCorrectNothing;
}

int SetupCorrectLocalLowIni(HANDLE printer, const PRINTER_INFO_2W* info) {
    Paths p;
    if (!info || !SectionOf(printer, info, &p) ||
        !PathGetSettingsIniForPrinterEx(p.user, 1, printer, info))
        return 1;
    const std::u16string userFolder = FolderOf(p.user);
    if (userFolder.empty())
        return 1;
    // The region of the driver's help file names the region section.
    WCHAR help[kPathChars] = {};
    const WCHAR* code = u"us";
    if (StoreReadHelpFileName(help, sizeof(help) - sizeof(WCHAR), printer) && help[0])
        code = ItemRegionCodeFromFileName(help);
    const WCHAR* region = code && code[0] ? code : u"us";
    const bool needP = GetPrivateProfileIntW(p.section, u"LocalLowCorrectDone", 0, p.user) == 0;
    const bool needR = GetPrivateProfileIntW(region, u"LocalLowCorrectDone", 0, p.user) == 0;
    if (!needP && !needR)
        return 1;
    PathCreateFolder(userFolder.c_str());
    WCHAR lowFolder[kPathChars] = {};
    std::vector<WCHAR> buf(kSectionChars);
    if (PathGetLocalLowFolder(lowFolder, kPathChars) &&
        WideAppend(lowFolder, kPathChars, u"\\_qorv")) {
        const std::u16string folder = lowFolder;
        const std::u16string lowIni =
            folder + u"\\" + ModelSlotText(ModelTemplateRecord(), kModelSettingsIni);
        bool copiedP = false;
        bool copiedR = false;
        if (needP &&
            GetPrivateProfileSectionW(p.section, buf.data(), kSectionChars, lowIni.c_str()) > 0) {
            WritePrivateProfileSectionW(p.section, buf.data(), p.user);
            copiedP = true;
        }
        if (needR &&
            GetPrivateProfileSectionW(region, buf.data(), kSectionChars, lowIni.c_str()) > 0) {
            WritePrivateProfileSectionW(region, buf.data(), p.user);
            copiedR = true;
        }
        if (copiedP) {
            for (bool presets : {true, false})
                MoveList(printer, p.user, lowIni.c_str(), p.section, folder, presets, false, buf);
            for (const WCHAR* key : {u"DrvDefJobMergePath", u"DrvDefPreviewPath"}) {
                const std::u16string file = ReadText(lowIni.c_str(), p.section, key);
                const std::u16string base = BaseOf(file);
                if (!file.empty() && SameTextI(FolderOf(file), folder) &&
                    PathIsPlainFileName(base.c_str())) {
                    const std::u16string newFile = userFolder + u"\\" + base;
                    WritePrivateProfileStringW(p.section, key, newFile.c_str(), p.user);
                    CopySection(folder + u"\\" + base, newFile, p.section, buf);
                    CopySection(folder + u"\\" + base, newFile, u"disable", buf);
                }
            }
        }
        if (copiedR) {
            CopySection(lowIni, p.user, u"PrinterInformation", buf);
            for (const auto& [countKey, format] :
                 {std::pair<const WCHAR*, const WCHAR*>{u"StampCount", u"Stamp%d%s"},
                  {u"FreeSizeCount", u"FreeSize%d%s"},
                  {u"CmmCount", u"ColorMatching%d%s"}}) {
                const int count =
                    static_cast<int>(GetPrivateProfileIntW(region, countKey, 0, lowIni.c_str()));
                for (int i = 0; i < count && i < kMaxEntries; ++i) {
                    WCHAR name[64] = {};
                    wsprintfW(name, format, i, region);
                    CopySection(lowIni, p.user, name, buf);
                }
            }
            const std::u16string listFile = ReadText(p.user, p.section, u"DefaultRst");
            for (const auto& [countKey, format] :
                 {std::pair<const WCHAR*, const WCHAR*>{u"NumDeficonfiles", u"Deficonfiles%u"},
                  {u"NumDefqualityfiles", u"Defqualityfiles%u"}}) {
                if (listFile.empty())
                    break;
                const int count =
                    static_cast<int>(GetPrivateProfileIntW(region, countKey, 0, listFile.c_str()));
                for (int i = 1; i <= count && i <= kMaxEntries; ++i) {
                    WCHAR key[32] = {};
                    wsprintfW(key, format, static_cast<unsigned>(i));
                    const std::u16string ref = ReadText(listFile.c_str(), region, key);
                    const size_t percent = ref.rfind(u'%');
                    if (ref.find(u"%sysdir%") == std::u16string::npos ||
                        percent == std::u16string::npos)
                        continue;
                    const std::u16string base = BaseOf(ref.substr(percent + 1));
                    if (!PathIsPlainFileName(base.c_str()))
                        continue;
                    CopyFileW((folder + u"\\" + base).c_str(), (userFolder + u"\\" + base).c_str(),
                              FALSE);
                }
            }
        }
    }
    if (needP)
        WritePrivateProfileStringW(p.section, u"LocalLowCorrectDone", u"1", p.user);
    if (needR)
        WritePrivateProfileStringW(region, u"LocalLowCorrectDone", u"1", p.user);
    return 1;
}
