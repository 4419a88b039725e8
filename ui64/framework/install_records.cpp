/*
 * Decides from time stamps whether a user's copy of the printer settings is behind the shared one,
 * and moves older layouts so that the listed files lie in the user's own folder. The entry points
 * start by filling a Paths with the printer's section name and the INI paths they need. MoveList
 * does the work common to both corrections, repointing list entries and copying the sections of
 * the files behind them. Each correction ends by writing a mark into the user's INI, and that mark
 * is what keeps the work from being repeated.
 */
#include "ui64/framework/install_records.h"

#include "ui64/framework/driver_facts.h"
#include "ui64/framework/environment_checks.h"
#include "ui64/framework/frame.h"
#include "ui64/framework/setup_folders.h"
#include "ui64/framework/user_defaults.h"

#include "common/base/store_writes.h"
#include "common/base/wide_path.h"
#include "common/catalogue/model_record.h"
#include "common/settings/process_services.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/storage/paths.h"
#include "common/storage/store_ini.h"
#include "common/storage/user_lists.h"
#include "common/storage/ini_file.h"

#include <cwchar>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr DWORD kSectionChars = 61440;
// Bounds the loops when an INI holds an absurdly large count.
constexpr int kMaxEntries = 65534;

// A missing key and an empty value both come back as an empty string, and longer text is cut to
// fit the buffer.
WString ReadText(const WCHAR* ini, const WCHAR* section, const WCHAR* key) {
    WCHAR value[kPathChars] = {};
    GetPrivateProfileStringW(section, key, W(""), value, kPathChars, ini);
    return value;
}

// "C:\a\b.ini" gives "C:\a"; a name without a backslash gives an empty string, which callers treat
// as having no folder.
WString FolderOf(const WString& path) {
    const size_t slash = path.rfind(W('\\'));
    return slash == WString::npos ? WString() : path.substr(0, slash);
}

// "C:\a\b.ini" gives "b.ini"; text without a backslash is returned whole.
WString BaseOf(const WString& path) {
    const size_t slash = path.rfind(W('\\'));
    return slash == WString::npos ? path : path.substr(slash + 1);
}

bool SameTextI(const WString& a, const WString& b) {
    return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

// Compares the first 14 characters (the stamp), as wcsncmp does.
int CompareStamps(const WString& a, const WString& b) {
    for (size_t i = 0; i < 14; ++i) {
        // Past its end a text reads as 0, so a shorter one sorts first: "12" against "123" differs
        // at index 2, 0 against '3', and gives -1. An empty stamp is therefore older than one with
        // text.
        const WCHAR x = i < a.size() ? a[i] : 0;
        const WCHAR y = i < b.size() ? b[i] : 0;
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
    // Converts the name in place; INI reads and writes must use p->section, not the plain printer
    // name.
    StoreIniSectionName(p->section);
    return p->section[0] != 0;
}

// A missing or empty source section leaves the target as it is. The buffer must hold kSectionChars
// characters, and its former content is lost.
void CopySection(const WString& from, const WString& to, const WCHAR* section,
                 std::vector<WCHAR>& buf) {
    if (GetPrivateProfileSectionW(section, buf.data(), kSectionChars, from.c_str()) > 0)
        SetFileWriteSection(section, buf.data(), to.c_str());
}

// Moves one list's entries whose files lie in `oldFolder` to the user's folder, the file's
// sections written into the new file. False when an entry is unusable.
bool MoveList(HANDLE printer, const WCHAR* ini, const WCHAR* sourceIni, const WCHAR* section,
              const WString& oldFolder, bool presets, bool needName, std::vector<WCHAR>& buf) {
    const WCHAR* countKey = presets ? W("Count") : W("QualityCount");
    // The list is read from sourceIni, but changed paths go to ini; the terminal-server correction
    // passes the same file for both.
    const int count = static_cast<int>(GetPrivateProfileIntW(section, countKey, 0, sourceIni));
    for (int i = 0; i < count && i < kMaxEntries; ++i) {
        WCHAR key[32] = {};
        if (presets)
            ListFormatPresetKey(key, i, 0);
        else
            ListFormatQualityKey(key, i);
        const WString file = ReadText(sourceIni, section, key);
        // An entry without a folder ends the whole list. Entries handled before it keep their new
        // paths, as nothing is rolled back.
        if (file.empty() || file.find(W('\\')) == WString::npos)
            return false;
        const WString base = BaseOf(file);
        // The user's own copy; an entry whose new path would not fit stays where it is.
        WCHAR newFile[kPathChars] = {};
        // The folder comparison ignores case. The last test also builds newFile, which comes back
        // empty when no path could be made, and then the entry is not repointed.
        if (SameTextI(FolderOf(file), oldFolder) && PathIsPlainFileName(base.c_str()) &&
            PathMakeUserFileForPrinter(newFile, kPathChars, base.c_str(), printer)[0]) {
            const WString oldFile = oldFolder + W("\\") + base;
            SetFileWriteString(section, key, newFile, ini);
            CopySection(oldFile, newFile, section, buf);
            // The "condition" section is carried over for presets only; the printer's section and
            // "disable" are copied for both lists.
            if (presets)
                CopySection(oldFile, newFile, W("condition"), buf);
            CopySection(oldFile, newFile, W("disable"), buf);
        }
        // The display name sits beside the path, under the entry's key with "Name" added. It is
        // checked even for entries that were not moved.
        const WString nameKey = WString(key) + W("Name");
        if (needName && ReadText(sourceIni, section, nameKey.c_str()).empty())
            return false;
    }
    return true;
}

} // namespace

// Compares three stamps as text: the user's, the shared first installation's and the shared latest
// one's. With user "12", first "10" and shared "15", the user's copy is not older than the first
// but is behind the latest, so the kind is newer, or admin newer if the change flag is set. With
// user "09" it would be a full copy.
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
    // Held until the function returns, so the stamps are read under it. If it cannot be had, the
    // result is 0 and the kind stays current.
    SessionLock lock;
    if (!lock.held())
        return 0;
    const WString userTime = ReadText(p.user, p.section, W("DrvInstTime"));
    const WString firstTime = ReadText(p.shared, p.section, W("DrvFirstInstTime"));
    // A missing first stamp sorts lowest, so it never forces a full copy by itself; a missing user
    // stamp does.
    if (userTime.empty() || CompareStamps(userTime, firstTime) < 0) {
        *kind = kInstallKindFullCopy;
        return 1;
    }
    const WString sharedTime = ReadText(p.shared, p.section, W("DrvInstTime"));
    // Without a shared stamp, or with equal ones, the kind stays current.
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
    if (!ReadText(p.user, p.section, W("TSIniCorrectDone")).empty())
        return kCorrectNothing;
    // Tested before the install record, so a user INI that has a preset count but no done mark is
    // corrected even if it carries a record.
    if (!ReadText(p.user, p.section, W("Count")).empty())
        return kCorrectRun;
    // A user copy made by this driver (it carries its own install record) has no older layout
    // to correct; only one without a record needs the full copy.
    return ReadText(p.user, p.section, W("DrvInstTime")).empty() ? kCorrectImpossible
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
    const WString sharedFolder = FolderOf(p.shared);
    const WString userFolder = FolderOf(p.user);
    if (sharedFolder.empty() || userFolder.empty())
        return kCorrectError;
    std::vector<WCHAR> buf(kSectionChars);
    // Presets first, then qualities; an unusable entry in either ends the correction without a
    // mark and asks for a full copy instead.
    for (bool presets : {true, false})
        if (!MoveList(printer, p.user, p.user, p.section, sharedFolder, presets, true, buf))
            return kCorrectImpossible;
    if (!SetupWriteDefaultJobPaths(printer))
        return kCorrectImpossible;
    // Written last, so that a correction that stopped earlier is not taken for a finished one.
    SetFileWriteString(p.section, W("TSIniCorrectDone"), W("1"), p.user);
    return kCorrectNothing;
}

int SetupCorrectLocalLowIni(HANDLE printer, const PRINTER_INFO_2W* info) {
    Paths p;
    if (!info || !SectionOf(printer, info, &p) ||
        !PathGetSettingsIniForPrinterEx(p.user, 1, printer, info))
        return 1;
    const WString userFolder = FolderOf(p.user);
    if (userFolder.empty())
        return 1;
    // The region of the driver's help file names the region section.
    WCHAR help[kPathChars] = {};
    const WCHAR* code = W("us");
    // The size is in bytes and leaves out one character; as help starts zeroed, the text stays
    // terminated.
    if (StoreReadHelpFileName(help, sizeof(help) - sizeof(WCHAR), printer) && help[0])
        code = ItemRegionCodeFromFileName(help);
    const WCHAR* region = code && code[0] ? code : W("us");
    // The printer's section and the region's have separate marks, so either can still be moved
    // when the other is already done.
    const bool needP = GetPrivateProfileIntW(p.section, W("LocalLowCorrectDone"), 0, p.user) == 0;
    const bool needR = GetPrivateProfileIntW(region, W("LocalLowCorrectDone"), 0, p.user) == 0;
    if (!needP && !needR)
        return 1;
    PathCreateFolder(userFolder.c_str());
    WCHAR lowFolder[kPathChars] = {};
    std::vector<WCHAR> buf(kSectionChars);
    if (PathGetLocalLowFolder(lowFolder, kPathChars) &&
        WideAppend(lowFolder, kPathChars, W("\\_qorv"))) {
        const WString folder = lowFolder;
        const WString lowIni =
            folder + W("\\") + ModelSlotText(ModelTemplateRecord(), kModelSettingsIni);
        bool copiedP = false;
        bool copiedR = false;
        if (needP &&
            GetPrivateProfileSectionW(p.section, buf.data(), kSectionChars, lowIni.c_str()) > 0) {
            // The whole section goes over first, still with its old paths. MoveList rewrites only
            // the entries it moves, so the count, the names and the rest come from this copy.
            SetFileWriteSection(p.section, buf.data(), p.user);
            copiedP = true;
        }
        if (needR &&
            GetPrivateProfileSectionW(region, buf.data(), kSectionChars, lowIni.c_str()) > 0) {
            SetFileWriteSection(region, buf.data(), p.user);
            copiedR = true;
        }
        if (copiedP) {
            // The result is not used: an unusable entry ends its own list, while the other list
            // and the job paths are still handled.
            for (bool presets : {true, false})
                MoveList(printer, p.user, lowIni.c_str(), p.section, folder, presets, false, buf);
            for (const WCHAR* key : {W("DrvDefJobMergePath"), W("DrvDefPreviewPath")}) {
                const WString file = ReadText(lowIni.c_str(), p.section, key);
                const WString base = BaseOf(file);
                if (!file.empty() && SameTextI(FolderOf(file), folder) &&
                    PathIsPlainFileName(base.c_str())) {
                    // These two files are not list entries, so their new path is simply the user
                    // folder plus the old base name.
                    const WString newFile = userFolder + W("\\") + base;
                    SetFileWriteString(p.section, key, newFile.c_str(), p.user);
                    CopySection(folder + W("\\") + base, newFile, p.section, buf);
                    CopySection(folder + W("\\") + base, newFile, W("disable"), buf);
                }
            }
        }
        if (copiedR) {
            CopySection(lowIni, p.user, W("PrinterInformation"), buf);
            for (const auto& [countKey, format] :
                 {std::pair<const WCHAR*, const WCHAR*>{W("StampCount"), W("Stamp%d%s")},
                  {W("FreeSizeCount"), W("FreeSize%d%s")},
                  {W("CmmCount"), W("ColorMatching%d%s")}}) {
                const int count =
                    static_cast<int>(GetPrivateProfileIntW(region, countKey, 0, lowIni.c_str()));
                for (int i = 0; i < count && i < kMaxEntries; ++i) {
                    WCHAR name[64] = {};
                    // Index 0 with region "us" gives "Stamp0us", "FreeSize0us" and
                    // "ColorMatching0us".
                    wsprintfW(name, format, i, region);
                    CopySection(lowIni, p.user, name, buf);
                }
            }
            const WString listFile = ReadText(p.user, p.section, W("DefaultRst"));
            for (const auto& [countKey, format] :
                 {std::pair<const WCHAR*, const WCHAR*>{W("NumDeficonfiles"), W("Deficonfiles%u")},
                  {W("NumDefqualityfiles"), W("Defqualityfiles%u")}}) {
                if (listFile.empty())
                    break;
                const int count =
                    static_cast<int>(GetPrivateProfileIntW(region, countKey, 0, listFile.c_str()));
                for (int i = 1; i <= count && i <= kMaxEntries; ++i) {
                    WCHAR key[32] = {};
                    wsprintfW(key, format, static_cast<unsigned>(i));
                    const WString ref = ReadText(listFile.c_str(), region, key);
                    // The file name is what follows the last percent sign: in "%sysdir%\x.ini"
                    // that sign is at index 7, the rest is "\x.ini", and BaseOf leaves "x.ini".
                    // References without %sysdir% are skipped.
                    const size_t percent = ref.rfind(W('%'));
                    if (ref.find(W("%sysdir%")) == WString::npos || percent == WString::npos)
                        continue;
                    const WString base = BaseOf(ref.substr(percent + 1));
                    if (!PathIsPlainFileName(base.c_str()))
                        continue;
                    // FALSE lets the copy replace a file already in the user's folder. A failed
                    // copy does not stop the loop.
                    WriteNoted(CopyFileW((folder + W("\\") + base).c_str(),
                                         (userFolder + W("\\") + base).c_str(), FALSE));
                }
            }
        }
    }
    // Set even when nothing was found in the old folder, so that the search is made only once.
    if (needP)
        SetFileWriteString(p.section, W("LocalLowCorrectDone"), W("1"), p.user);
    if (needR)
        SetFileWriteString(region, W("LocalLowCorrectDone"), W("1"), p.user);
    return 1;
}
