// Single values and whole sections of an INI file by section and key.
#include "common/storage/ini_file.h"

#include "common/base/wide_path.h"
#include "common/base/store_writes.h"
#include "common/storage/store_ini.h"

#include <algorithm>
#include <string>

namespace {

// The section name after the bracket transform: a name without brackets stands as it is (the
// transform leaves it so), without a copy.
class SectionName {
  public:
    explicit SectionName(const WCHAR* section) : name_(section ? section : W("")) {
        for (const WCHAR* p = name_; *p; ++p)
            if (*p == W('[') || *p == W(']')) {
                copy_ = name_;
                StoreIniSectionName(copy_.data());
                name_ = copy_.c_str();
                break;
            }
    }
    SectionName(const SectionName&) = delete;
    SectionName& operator=(const SectionName&) = delete;
    const WCHAR* c_str() const { return name_; }

  private:
    const WCHAR* name_;
    WString copy_;
};

// ANSI text of the current code page as the profile calls read it.
WString WideFromAnsi(const std::string& ansi) {
    const int bytes = static_cast<int>(ansi.size());
    const int chars = MultiByteToWideChar(CP_ACP, 0, ansi.data(), bytes, nullptr, 0);
    WString wide(static_cast<size_t>(chars > 0 ? chars : 0), 0);
    if (chars > 0)
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), bytes, wide.data(), chars);
    return wide;
}

// The text as an ANSI file keeps it: through the code page and back.
WString KeptByCodePage(WStringView text) {
    const int length = static_cast<int>(text.size());
    const int bytes =
        WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return WString();
    std::string ansi(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), length, ansi.data(), bytes, nullptr, nullptr);
    return WideFromAnsi(ansi);
}

constexpr char kUtf16Mark[] = "\xFF\xFE";
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

enum class Kept { Failed, AsItWas, Created };

// Whether the ANSI code page holds the text (what an ANSI file keeps of it is the text itself).
bool CodePageHolds(const WCHAR* text) {
    for (const WCHAR* c = text; *c; ++c)
        if (*c >= 0x80)
            return KeptByCodePage(text) == text;
    return true;
}

// The file keeps the name whole (see SetFileWriteString).
Kept KeepName(const WCHAR* path, const WCHAR* name) {
    if (!path || !path[0] || CodePageHolds(name))
        return Kept::AsItWas;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A new file starts as UTF-16 text; one that cannot be made is left to the write.
        file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return Kept::AsItWas;
        DWORD written = 0;
        const bool ok = WriteFile(file, kUtf16Mark, 2, &written, nullptr) && written == 2;
        CloseHandle(file);
        if (!ok)
            DeleteFileW(path);
        return ok ? Kept::Created : Kept::Failed;
    }
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    bool ok = size != INVALID_FILE_SIZE && high == 0;
    // Its first bytes tell a file of Unicode text, which keeps every name already; an ANSI file
    // is read whole.
    std::string bytes(ok ? std::min<DWORD>(size, 3) : 0, '\0');
    DWORD read = 0;
    ok = ok && (bytes.empty() ||
                (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                 read == bytes.size()));
    const bool unicode =
        bytes.compare(0, 2, kUtf16Mark) == 0 || bytes.compare(0, 3, kUtf8Mark) == 0;
    if (ok && !unicode && size > bytes.size()) {
        const DWORD head = static_cast<DWORD>(bytes.size());
        bytes.resize(size);
        ok =
            ReadFile(file, bytes.data() + head, size - head, &read, nullptr) && read == size - head;
    }
    CloseHandle(file);
    if (!ok)
        return Kept::Failed;
    if (unicode)
        return Kept::AsItWas;
    // The ANSI file as UTF-16 text, its sections under the name's code-page form renamed, built
    // beside it and put in its place whole.
    WString text = WideFromAnsi(bytes);
    const WString from = KeptByCodePage(name);
    const size_t nameLength = WideLength(name);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find_first_of(W("\r\n"), start);
        if (end == WString::npos)
            end = text.size();
        size_t open = start;
        while (open < end && (text[open] == W(' ') || text[open] == W('\t')))
            ++open;
        const size_t close = open < end && text[open] == W('[') ? text.find(W(']'), open) : end;
        if (close < end) {
            size_t first = open + 1, last = close;
            while (first < last && (text[first] == W(' ') || text[first] == W('\t')))
                ++first;
            while (last > first && (text[last - 1] == W(' ') || text[last - 1] == W('\t')))
                --last;
            if (lstrcmpiW(text.substr(first, last - first).c_str(), from.c_str()) == 0) {
                text.replace(first, last - first, name);
                end = end - (last - first) + nameLength;
            }
        }
        start = end + 1;
    }
    bytes.assign(kUtf16Mark, 2);
    for (WCHAR c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return WriteFileWhole(path, bytes.data(), static_cast<DWORD>(bytes.size())) ? Kept::AsItWas
                                                                                : Kept::Failed;
}

// A write into the file: the name kept whole first; a file made for a write that failed goes.
template <class Write> int WriteKeepingName(const WCHAR* path, const WCHAR* name, Write write) {
    const Kept kept = KeepName(path, name);
    const bool ok = WriteNoted(write());
    if (!ok && kept == Kept::Created) {
        const DWORD error = GetLastError();
        DeleteFileW(path);
        SetLastError(error);
    }
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
    return ok ? 1 : 0;
}

// A deletion (of a key or a section) and the flush after it; 1 on success.
template <class Delete> int DeleteFlushed(const WCHAR* path, Delete erase) {
    const BOOL ok = WriteNoted(erase());
    const DWORD error = GetLastError();
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
    SetLastError(error);
    return ok ? 1 : 0;
}

} // namespace

int SetFileReadInt(const WCHAR* section, const WCHAR* key, int defaultValue, const WCHAR* path) {
    const SectionName s(section);
    return static_cast<int>(GetPrivateProfileIntW(s.c_str(), key, defaultValue, path));
}

int SetFileReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue,
                      WCHAR* buffer, DWORD size, const WCHAR* path) {
    const SectionName s(section);
    return static_cast<int>(GetPrivateProfileStringW(
        s.c_str(), key, defaultValue ? defaultValue : W(""), buffer, size, path));
}

int SetFileWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value,
                       const WCHAR* path) {
    const SectionName s(section);
    if (!key || !value)
        return DeleteFlushed(
            path, [&] { return WritePrivateProfileStringW(s.c_str(), key, nullptr, path); });
    // A value is one line: CR and LF cannot add keys or sections.
    WString line(value);
    StoreIniMakeSingleLine(line.data());
    return WriteKeepingName(path, s.c_str(), [&] {
        return WritePrivateProfileStringW(s.c_str(), key, line.c_str(), path) != FALSE;
    });
}

int SetFileWriteSection(const WCHAR* section, const WCHAR* lines, const WCHAR* path) {
    const SectionName s(section);
    if (!lines)
        return DeleteFlushed(path,
                             [&] { return WritePrivateProfileSectionW(s.c_str(), nullptr, path); });
    return WriteKeepingName(path, s.c_str(), [&] {
        return WritePrivateProfileSectionW(s.c_str(), lines, path) != FALSE;
    });
}
