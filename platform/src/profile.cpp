// The private-profile calls over PlatIniDoc: reads take the file as it is on disk, writes
// rewrite it atomically under the machine-wide state lock.
#include "file_security.h"
#include "plat_paths.h"
#include "plat_util.h"
#include "profile_doc.h"

#include "win/winfile.h"
#include "win/winini.h"

#include <mutex>
#include <sys/stat.h>
#include <unordered_map>

namespace {

// Mapped paths of the profile files in use: each call would otherwise match every folder of
// the path again. An entry is taken as it is under the same root; the caller looks at the
// file anyway (a read stats it to find its current version) and maps the path anew when the
// file is not there, so a file made again under another case of its name is still found.
class ProfilePathCache {
  public:
    bool Find(const std::u16string& name, std::string* host) {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = paths_.find(name);
        if (it == paths_.end() || it->second.root != PlatRoot())
            return false;
        *host = it->second.host;
        return true;
    }
    void Keep(const std::u16string& name, const std::string& host) {
        std::lock_guard<std::mutex> guard(lock_);
        if (paths_.size() >= 64)
            paths_.clear();
        paths_[name] = {PlatRoot(), host};
    }

  private:
    struct Entry {
        std::string root, host;
    };
    std::mutex lock_;
    PlatTextMap<Entry> paths_;
};

// A profile name without a folder lies in the Windows folder. With `unchecked` the mapping may
// come from the cache (and *unchecked says so); without it the path is always mapped anew.
bool profilePath(LPCWSTR fileName, std::string* host, bool* unchecked) {
    static ProfilePathCache cache;
    std::u16string name = fileName ? PlatWide(fileName) : u"win.ini";
    // Only drive paths: a relative one depends on the current folder.
    auto isDrivePath = [](const std::u16string& n) {
        return n.size() > 2 && n[1] == u':' && n[2] == u'\\';
    };
    bool drivePath = isDrivePath(name);
    if (!drivePath && name.find_first_of(u"\\/:") == std::u16string::npos) {
        name = std::u16string(QORV_WINDOWS_DIR) + u"\\" + name;
        drivePath = isDrivePath(name);
    }
    if (unchecked) {
        *unchecked = drivePath && cache.Find(name, host);
        if (*unchecked)
            return true;
    }
    if (!PlatMapPath(name.c_str(), host))
        return false;
    // The file is read and written by its path: the path its links lead to, which must lie in
    // the root.
    std::string resolved;
    if (!PlatResolveBeneath(*host, true, &resolved) || resolved.rfind(PlatRoot() + "/", 0) != 0)
        return false;
    *host = std::move(resolved);
    if (drivePath)
        cache.Keep(name, *host);
    return true;
}

// The profile file as it is now, for reading; an empty document when it cannot be named.
std::shared_ptr<const PlatIniDoc> viewProfile(LPCWSTR fileName) {
    std::string host;
    bool unchecked = false;
    if (!profilePath(fileName, &host, &unchecked) || !PlatFileAllowed(host, false, kFileReadData))
        return std::make_shared<const PlatIniDoc>();
    bool exists = false;
    auto doc = PlatIniView(host, &exists);
    if (exists || !unchecked)
        return doc;
    if (!profilePath(fileName, &host, nullptr))
        return std::make_shared<const PlatIniDoc>();
    return PlatIniView(host);
}

std::u16string withoutTrailingBlanks(LPCWSTR text) {
    std::u16string s = PlatWide(text);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t'))
        s.pop_back();
    return s;
}

// Copies one value: at most size - 1 characters, always terminated.
DWORD copyValue(const std::u16string& value, LPWSTR out, DWORD size) {
    if (!out || size == 0)
        return 0;
    size_t n = value.size();
    if (n >= size) {
        n = size - 1;
        SetLastError(ERROR_MORE_DATA);
    } else {
        SetLastError(ERROR_SUCCESS);
    }
    value.copy(out, n);
    out[n] = 0;
    return static_cast<DWORD>(n);
}

// Copies a list of terminated texts ending in an empty one; a list that does not fit is cut,
// still ends in two terminators, and answers size - 2.
DWORD copyList(const std::vector<std::u16string>& items, LPWSTR out, DWORD size) {
    if (!out || size == 0)
        return 0;
    std::u16string list;
    for (const std::u16string& item : items) {
        list += item;
        list += u'\0';
    }
    if (list.size() + 1 <= size) {
        list.copy(out, list.size());
        out[list.size()] = 0;
        if (list.empty() && size > 1)
            out[1] = 0;
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(list.size());
    }
    SetLastError(ERROR_MORE_DATA);
    if (size < 2) {
        out[0] = 0;
        return 0;
    }
    list.copy(out, size - 2);
    out[size - 2] = 0;
    out[size - 1] = 0;
    return size - 2;
}

// Runs a change on the profile file and writes it back atomically when it changed anything (the
// change says whether it did).
template <class Change> BOOL rewrite(LPCWSTR fileName, Change change) {
    std::string host;
    bool unchecked = false;
    if (!profilePath(fileName, &host, &unchecked)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    PlatStateLock lock;
    struct stat st {};
    bool exists = PlatStatBeneath(host, &st, true);
    if (!exists && unchecked) {
        if (!profilePath(fileName, &host, nullptr)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
        exists = PlatStatBeneath(host, &st, true);
    }
    if (exists && (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (exists ? !PlatFileAllowed(host, false, kFileWriteData) : !PlatFileMayCreate(host, false))
        return FALSE;
    PlatIniDoc doc = PlatIniLoad(host);
    const bool changed = change(doc);
    if (exists && !changed)
        return TRUE;
    size_t slash = host.find_last_of('/');
    if (!PlatStatBeneath(host.substr(0, slash), &st, true)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (!changed)
        return TRUE; // deleting from a file that is not there leaves no empty file behind
    // The write's own error stands (a full disk says so).
    if (!PlatWriteFileAtomic(host, doc.Serialize()))
        return FALSE;
    if (!exists)
        PlatFileCreated(host);
    return TRUE;
}

// Whether the section of the writable profile file already holds exactly these lines: such a
// write would change nothing and needs neither the machine-wide lock nor a fresh parse.
bool sectionUnchanged(LPCWSTR fileName, std::u16string_view section,
                      const std::vector<std::u16string>& lines) {
    std::string host;
    bool unchecked = false;
    if (!profilePath(fileName, &host, &unchecked))
        return false;
    struct stat st {};
    if (!PlatStatBeneath(host, &st, true) || !S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR) ||
        !PlatFileAllowed(host, false, kFileWriteData))
        return false;
    bool exists = false;
    auto doc = PlatIniView(host, &exists);
    return exists && doc->SectionHolds(section, lines);
}

} // namespace

extern "C" {

DWORD WINAPI GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                                      LPWSTR returned, DWORD size, LPCWSTR fileName) {
    auto doc = viewProfile(fileName);
    if (!section)
        return copyList(doc->SectionNames(), returned, size);
    if (!key) {
        auto keys = doc->Keys(PlatWideView(section));
        return copyList(keys ? *keys : std::vector<std::u16string>{}, returned, size);
    }
    auto value = doc->Value(PlatWideView(section), PlatWideView(key));
    DWORD n = value ? copyValue(*value, returned, size)
                    : copyValue(withoutTrailingBlanks(defaultValue), returned, size);
    if (!value && GetLastError() == ERROR_SUCCESS)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return n;
}

UINT WINAPI GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue,
                                  LPCWSTR fileName) {
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    auto value = viewProfile(fileName)->Value(PlatWideView(section), PlatWideView(key));
    if (!value || value->empty())
        return static_cast<UINT>(defaultValue);
    size_t i = 0;
    bool negative = false;
    if (i < value->size() && ((*value)[i] == u'-' || (*value)[i] == u'+'))
        negative = (*value)[i++] == u'-';
    uint32_t number = 0;
    for (; i < value->size() && (*value)[i] >= u'0' && (*value)[i] <= u'9'; ++i)
        number = number * 10 + static_cast<uint32_t>((*value)[i] - u'0');
    return negative ? 0u - number : number;
}

BOOL WINAPI WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value,
                                       LPCWSTR fileName) {
    if (!section && !key && !value)
        return FALSE; // flush: every write is already on disk
    if (!section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string s = PlatWide(section);
    if (!key)
        return rewrite(fileName, [&](PlatIniDoc& doc) { return doc.DeleteSection(s); });
    std::u16string k = PlatWide(key);
    if (!value)
        return rewrite(fileName, [&](PlatIniDoc& doc) { return doc.DeleteKey(s, k); });
    std::u16string v = PlatWide(value);
    return rewrite(fileName, [&](PlatIniDoc& doc) { return doc.SetValue(s, k, v); });
}

DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR section, LPWSTR returned, DWORD size,
                                       LPCWSTR fileName) {
    auto doc = section ? viewProfile(fileName) : std::make_shared<const PlatIniDoc>();
    auto lines = section ? doc->Lines(PlatWideView(section)) : std::nullopt;
    return copyList(lines ? *lines : std::vector<std::u16string>{}, returned, size);
}

BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR fileName) {
    if (!section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string s = PlatWide(section);
    if (!lines)
        return rewrite(fileName, [&](PlatIniDoc& doc) { return doc.DeleteSection(s); });
    std::vector<std::u16string> list;
    for (LPCWSTR p = lines; *p;) {
        const size_t n = PlatWideLength(p);
        list.emplace_back(p, n);
        p += n + 1;
    }
    if (sectionUnchanged(fileName, s, list))
        return TRUE;
    return rewrite(fileName,
                   [&](PlatIniDoc& doc) { return doc.ReplaceSection(s, std::move(list)); });
}

DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR returned, DWORD size, LPCWSTR fileName) {
    return GetPrivateProfileStringW(nullptr, nullptr, nullptr, returned, size, fileName);
}
}
