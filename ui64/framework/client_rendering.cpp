/*
 * Removes what client-side rendered printers, whose names start with the CSR prefix, leave in
 * settings files and in the job-code registry keys. SetupCleanClientRendering is the centre: its
 * event chooses between deleting one printer's registry values and sweeping the INI files and keys
 * for prefixed names. The file work ends in SetupRemoveCsrSections, which reads a file whole,
 * drops the matching sections and writes it back only if something was dropped. A marker in the
 * INI records a finished correction, and SetupNeedsCsrIniCorrection reads it to tell whether one
 * is still due.
 */
#include "ui64/framework/client_rendering.h"

#include "ui64/framework/environment_checks.h"

#include "common/base/store_writes.h"
#include "common/base/str_convert.h"
#include "common/base/wide_path.h"
#include "common/catalogue/model_record.h"
#include "common/settings/process_services.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr WCHAR kCsrPrefix[] = W("\\\\CSR|");
constexpr char kCsrPrefixAnsi[] = "\\\\CSR|";
// Two backslashes, three letters and the bar: 2 + 3 + 1 = 6, without the terminator. It must
// change together with both spellings of the prefix.
constexpr size_t kCsrPrefixBytes = 6;
constexpr WCHAR kJobCodeRoot[] = W("SOFTWARE\\TOLVA\\JOBCODE\\");
// These keys are cleaned under HKEY_CURRENT_USER, the driver keys below under HKEY_LOCAL_MACHINE.
constexpr const WCHAR* kUserKeys[] = {
    W("JCBillingCode"), W("JCDocBoxPassword"), W("JCInfo1"),  W("JCJobID"),
    W("JCOwnerID"),     W("JCPrintPassword"),  W("JCUserID"), W("JCUserName")};
constexpr const WCHAR* kDriverKeys[] = {W("JCDriverLanguage"), W("JCDriverPDL"),
                                        W("JCDriverVersion")};
constexpr WCHAR kMarkerSection[] = W("COMMON");
constexpr WCHAR kMarker[] = W("CSRIniCorrectDone");

WString JobCodeKey(const WCHAR* name) {
    return WString(kJobCodeRoot) + name;
}

// Shift-JIS lead bytes, the only double-byte code page the settings files are written in.
bool IsLeadByte(uint8_t c) {
    // The second byte of a pair can equal an ASCII character: in 0x83 0x5B the second byte is the
    // code of "[". Stepping over whole pairs keeps such a byte from being taken for the start of a
    // section.
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Succeeds only when every byte was read. An empty file succeeds with an empty vector; a file of 4
// GB or more, or a short read, fails.
bool ReadWholeFile(const WCHAR* path, std::vector<char>* bytes) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    bool ok = size != INVALID_FILE_SIZE && high == 0;
    if (ok) {
        bytes->assign(size, 0);
        DWORD read = 0;
        ok = size == 0 || (ReadFile(file, bytes->data(), size, &read, nullptr) && read == size);
    }
    CloseHandle(file);
    return ok;
}

// The text of a settings file: bytes of the ANSI code page, or 16-bit characters after a UTF-16
// byte-order mark (a printer name the code page cannot hold is kept so).
struct IniText {
    // Held by reference, so the vector must outlive this object and must not be changed meanwhile.
    const std::vector<char>& bytes;
    bool wide;
    explicit IniText(const std::vector<char>& in)
        : bytes(in), wide(in.size() >= 2 && static_cast<uint8_t>(in[0]) == 0xFF &&
                          static_cast<uint8_t>(in[1]) == 0xFE) {}
    // Where the text starts (after a byte-order mark, which is kept).
    size_t Start() const { return wide ? 2 : 0; }
    // The character at i and the bytes it takes (0 for a last byte that is no character).
    size_t At(size_t i, unsigned* c) const {
        if (wide) {
            if (i + 1 >= bytes.size())
                return 0;
            *c = static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
            return 2;
        }
        *c = static_cast<uint8_t>(bytes[i]);
        // A lead byte that is the last byte of the file has no partner and counts as one byte, so
        // the position never passes the end.
        return IsLeadByte(static_cast<uint8_t>(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
    }
    // Whether a "[" at i opens a section of a client-side printer.
    bool OpensDroppedSection(size_t i) const {
        // Starts just behind the bracket, which takes two bytes in UTF-16 text and one otherwise.
        // Each prefix character must then match exactly, case included; text that ends early is no
        // match.
        size_t at = i + (wide ? 2 : 1);
        for (size_t k = 0; k < kCsrPrefixBytes; ++k) {
            unsigned c = 0;
            const size_t n = at < bytes.size() ? At(at, &c) : 0;
            if (n == 0 || c != static_cast<uint8_t>(kCsrPrefixAnsi[k]) || (!wide && n != 1))
                return false;
            at += n;
        }
        return true;
    }
};

} // namespace

// 1 means that the spooler did not deliver the printerName value. A null handle or a system before
// Vista gives 0, the same as a printer whose value was read.
int UiLacksPublishedPrinterName(HANDLE printer) {
    if (!printer || !EnvIsVistaOrLater())
        return 0;
    BYTE name[260];
    DWORD type = 0, needed = 0;
    return GetPrinterDataExW(printer, W("DsSpooler"), W("printerName"), &type, name, sizeof(name),
                             &needed) == ERROR_SUCCESS
               ? 0
               : 1;
}

// Printer information that cannot be had, or that carries no name, gives 0.
int UiIsClientRenderingPrinter(HANDLE printer, const PRINTER_INFO_2W* info) {
    if (!printer || !EnvIsVistaOrLater())
        return 0;
    PrinterInfoHolder held(printer, info);
    return held.get() && held.get()->pPrinterName &&
                   WideHasPrefixI(held.get()->pPrinterName, kCsrPrefix)
               ? 1
               : 0;
}

// 1 only when the value existed and was deleted; a key that cannot be opened and a missing value
// both give 0.
int SetupDeleteRegValue(const WCHAR* subKey, HKEY root, const WCHAR* valueName) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return 0;
    const bool deleted = RegDeleteValueW(key, valueName) == ERROR_SUCCESS;
    RegCloseKey(key);
    return deleted ? 1 : 0;
}

// Deletes the values whose names start with the prefix. Deleting shifts the indexes of the rest,
// so the enumeration starts again at 0 after each deletion, and a pass that deletes nothing ends
// the loop. With one plain and two prefixed values there are three passes. 0 means the key could
// not be opened or queried, and 1 does not promise that every deletion worked.
int SetupDeleteCsrValues(const WCHAR* subKey, HKEY root) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return 0;
    DWORD longest = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         &longest, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return 0;
    }
    // The registry reports the longest name without its terminator, hence the extra character. The
    // byte buffer allows two bytes for each character and a final zero.
    std::vector<WCHAR> name(longest + 1);
    std::vector<char> ansi(2 * (longest + 1) + 1);
    for (;;) {
        bool deleted = false;
        for (DWORD index = 0;; ++index) {
            // The call overwrites this with the length of the name it found, so the full capacity
            // has to be set again before each one.
            DWORD chars = static_cast<DWORD>(name.size());
            if (RegEnumValueW(key, index, name.data(), &chars, nullptr, nullptr, nullptr,
                              nullptr) != ERROR_SUCCESS)
                break;
            // Names differ in length; clearing removes the tail of the previous one and keeps the
            // text terminated, since the conversion is given one byte less than the buffer.
            std::fill(ansi.begin(), ansi.end(), 0);
            StrWideToMultiByte(ansi.data(), ansi.size() - 1, name.data(), chars);
            if (std::strncmp(ansi.data(), kCsrPrefixAnsi, kCsrPrefixBytes) != 0)
                continue;
            // Giving up here is what ends the loop: another pass from index 0 would meet the same
            // value and fail on it again.
            if (RegDeleteValueW(key, name.data()) != ERROR_SUCCESS) {
                RegCloseKey(key);
                return 1;
            }
            deleted = true;
            break;
        }
        if (!deleted)
            break;
    }
    RegCloseKey(key);
    return 1;
}

// Goes through the keys in table order and stops at the first that cannot be opened or queried.
void SetupCleanJobCodeUserKeys() {
    for (const WCHAR* name : kUserKeys)
        if (!SetupDeleteCsrValues(JobCodeKey(name).c_str(), HKEY_CURRENT_USER))
            return;
}

void SetupCleanJobCodeDriverKeys() {
    for (const WCHAR* name : kDriverKeys)
        if (!SetupDeleteCsrValues(JobCodeKey(name).c_str(), HKEY_LOCAL_MACHINE))
            return;
}

// The value's name is the printer's name. A key without such a value does not stop the others from
// being tried.
void SetupDeleteJobCodeUserValues(const WCHAR* printerName) {
    for (const WCHAR* name : kUserKeys)
        SetupDeleteRegValue(JobCodeKey(name).c_str(), HKEY_CURRENT_USER, printerName);
}

void SetupDeleteJobCodeDriverValues(const WCHAR* printerName) {
    for (const WCHAR* name : kDriverKeys)
        SetupDeleteRegValue(JobCodeKey(name).c_str(), HKEY_LOCAL_MACHINE, printerName);
}

// A section runs from its bracket to the next one. For sections A, a prefixed one and B, the text
// of A and B is kept byte for byte and the middle one disappears. 0 means a null path, an
// unreadable file or a failed write; a file with nothing to drop gives 1.
int SetupRemoveCsrSections(const WCHAR* path) {
    std::vector<char> in;
    if (!path || !ReadWholeFile(path, &in))
        return 0;
    const IniText text(in);
    // The byte-order mark is copied first, so that the rewritten file is still recognised as
    // UTF-16.
    std::vector<char> kept(in.begin(), in.begin() + static_cast<long>(text.Start()));
    kept.reserve(in.size());
    bool dropping = false, dropped = false;
    for (size_t i = text.Start(); i < in.size();) {
        unsigned c = 0;
        size_t n = text.At(i, &c);
        if (n == 0)
            n = 1; // an odd last byte of UTF-16 text goes with what is around it
        else if (c == '[' && (text.wide || n == 1)) {
            // Decided anew at each bracket, so an ordinary section after a dropped one switches
            // the copying on again.
            dropping = text.OpensDroppedSection(i);
            dropped = dropped || dropping;
        }
        if (!dropping)
            kept.insert(kept.end(), in.begin() + static_cast<long>(i),
                        in.begin() + static_cast<long>(i + n));
        // Always at least 1, because a character of length 0 was turned into 1 above; the loop
        // therefore ends.
        i += n;
    }
    // Without a dropped section the file is not rewritten at all.
    if (!dropped)
        return 1;
    return WriteFileWhole(path, kept.data(), static_cast<DWORD>(kept.size())) ? 1 : 0;
}

// Cleans the system's QORV.ini for a batch run and otherwise qorvuser.ini in the printer's shared
// folder. 1 means that no path could be made; 0 says that the removal was tried, not that it
// succeeded.
int SetupRemoveCsrSectionsOf(HANDLE printer, const PRINTER_INFO_2W* info, int batch) {
    WCHAR path[kPathChars] = {};
    if (batch) {
        PathMakeSystemFile(path, kPathChars, W("QORV.ini"));
    } else {
        WCHAR dir[kPathChars] = {};
        // A path that did not fit is emptied, so that the removal is never run on a partly built
        // name.
        if (PathGetSharedDirForPrinterEx(dir, kPathChars, printer, info) &&
            (!WideCopy(path, kPathChars, dir) ||
             !WideAppend(path, kPathChars, W("\\qorvuser.ini"))))
            path[0] = 0;
    }
    if (!path[0])
        return 1;
    SetupRemoveCsrSections(path);
    return 0;
}

// 0 when there is nothing to correct, 1 when the INI path cannot be found, 2 when the INI exists
// without a marker. Any marker text that is not empty counts as done.
int SetupNeedsCsrIniCorrection(HANDLE printer, const PRINTER_INFO_2W* info, int mode) {
    if (!info)
        return 0;
    WCHAR ini[kPathChars] = {};
    if (!PathGetSettingsIniForPrinterEx(ini, mode, printer, info))
        return 1;
    if (!PathFileExists(ini))
        return 0;
    WCHAR marker[16] = {};
    GetPrivateProfileStringW(kMarkerSection, kMarker, W(""), marker, 16, ini);
    return marker[0] ? 0 : 2;
}

// Cleans the INI first and then the settings files beside it. 1 reports a path that could not be
// built; 0 also covers a removal that failed, so the result does not tell whether the files were
// corrected.
int SetupCorrectCsrIni(HANDLE printer, const PRINTER_INFO_2W* info, int mode, int writeMarker) {
    WCHAR ini[kPathChars] = {};
    if (!PathGetSettingsIniForPrinterEx(ini, mode, printer, info))
        return 1;
    WCHAR folder[kPathChars] = {};
    WideCopy(folder, kPathChars, ini);
    if (!WideCutAfterLastSlash(folder))
        return 1;
    if (!SetupRemoveCsrSections(ini))
        return 0;
    // The settings files beside it: the first four characters of the INI's name, "*.rsr".
    WCHAR pattern[kPathChars] = {};
    WCHAR stem[5] = {};
    const WCHAR* name = ini + WideLength(folder);
    for (int i = 0; i < 4 && name[i]; ++i)
        stem[i] = name[i];
    if (!WideCopy(pattern, kPathChars, folder) || !WideAppend(pattern, kPathChars, stem) ||
        !WideAppend(pattern, kPathChars, W("*.rsr")))
        return 1;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(pattern, &found);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    bool all = true;
    // The first file that fails ends the run and leaves the marker as it was, so an INI without
    // one is still reported as due for correction.
    do {
        WCHAR file[kPathChars] = {};
        if (!WideCopy(file, kPathChars, folder) || !WideAppend(file, kPathChars, found.cFileName) ||
            !SetupRemoveCsrSections(file)) {
            all = false;
            break;
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
    // A null value makes WritePrivateProfileString delete the entry. Without writeMarker an
    // earlier marker is thus removed, and the next check finds the correction due again.
    if (all)
        WriteNoted(WritePrivateProfileStringW(kMarkerSection, kMarker,
                                              writeMarker ? W("1") : nullptr, ini));
    return 0;
}

// 1 only when the printer or its information is missing. The results of the single steps are not
// passed on, so 0 means that the clean-up was run.
int SetupCleanClientRendering(HANDLE printer, const PRINTER_INFO_2W* info, int writeMarker,
                              int event) {
    if (!printer)
        return 1;
    // The information used from here on may belong to this holder, so it has to live until the
    // function returns.
    PrinterInfoHolder held(printer, info);
    if (!held.get())
        return 1;
    info = held.get();
    // The end of client rendering concerns this one printer: its own values go from the job-code
    // keys, and no settings file is touched.
    if (event == kCsrEventEndClientRendering) {
        const WCHAR* name = info->pPrinterName ? info->pPrinterName : W("");
        SetupDeleteJobCodeDriverValues(name);
        SetupDeleteJobCodeUserValues(name);
        return 0;
    }
    // Initialising leaves out the second INI mode and the current user's keys; adding a connection
    // leaves out the shared files. Other events do all of it, and the first INI mode and the
    // driver keys are always handled.
    const bool perUser = event != kCsrEventInitialise;
    const bool sharedFiles = event != kCsrEventAddConnection;
    SetupCorrectCsrIni(printer, info, 0, writeMarker);
    if (perUser)
        SetupCorrectCsrIni(printer, info, 1, writeMarker);
    if (sharedFiles) {
        SetupRemoveCsrSectionsOf(printer, info, 0);
        SetupRemoveCsrSectionsOf(printer, info, 1);
    }
    SetupCleanJobCodeDriverKeys();
    if (event != kCsrEventInitialise)
        SetupCleanJobCodeUserKeys();
    return 0;
}

// The clean-up runs under the session mutex. If the lock is not obtained, nothing is cleaned and
// the answer is 1; otherwise the mutex is released before the result is returned.
int SetupEndExportForPublished(HANDLE printer, const PRINTER_INFO_2W* info) {
    if (!EnvLockSessionMutex(nullptr))
        return 1;
    const int result = SetupCleanClientRendering(printer, info, 0, kCsrEventEndPublished);
    EnvUnlockSessionMutex(nullptr);
    return result;
}

// This event returns before any INI is corrected, so the marker argument has no effect here.
int SetupEndExportForClientRendering(HANDLE printer, const PRINTER_INFO_2W* info) {
    return SetupCleanClientRendering(printer, info, 0, kCsrEventEndClientRendering);
}
