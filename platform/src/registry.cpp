// The registry: one state file per hive (HKEY_CURRENT_USER one per user); a key is a section
// named by its path, its values the section's entries.
//
// Every key carries the security of its hive, as a standard installation sets it: the
// machine-wide hives grant users reading only and the administrators everything, the user's
// own hive grants the user everything. An open asking for more than that fails with
// ERROR_ACCESS_DENIED, and each call needs its right on the handle (query, set, create,
// enumerate, delete).
#include "env_state.h"
#include "handles.h"
#include "plat_paths.h"
#include "plat_user.h"
#include "plat_util.h"
#include "state_doc.h"

#include "win/winfile.h"
#include "win/winreg.h"
#include "win/winsec.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes the hive; the write's own error when it fails (a full disk says so).
LONG saveHive(const std::string& hive, const PlatStateDoc& doc) {
    return PlatStateSave(hive, doc) ? LONG{ERROR_SUCCESS} : static_cast<LONG>(GetLastError());
}

// Holds the key's path as text, not a pointer into the hive, so calls that read or change the hive
// look the key up afresh. A handle can therefore outlive its key; access is fixed when the handle
// is opened.
struct KeyObject : PlatObject {
    std::string hive; // host path of the hive file
    std::string path; // "A\B" (empty for the hive's root)
    REGSAM access = 0;
};

// Gives an empty string for a handle that is not predefined; resolve and RegCloseKey use that to
// tell the two kinds of handle apart.
std::string hiveFile(HKEY predefined) {
    std::string dir = PlatStateDir() + "/registry/";
    auto value = reinterpret_cast<ULONG_PTR>(predefined);
    switch (value) {
    case 0x80000000u:
        return dir + "HKCR.reg";
    case 0x80000001u:
        // Built from the folded user name, so spellings that fold alike share one hive file.
        return dir + "HKCU/" + PlatEscape(PlatToUtf8(PlatFold(PlatCurrentUser())), "/\\") + ".reg";
    case 0x80000002u:
        return dir + "HKLM.reg";
    case 0x80000003u:
        return dir + "HKU.reg";
    default:
        return {};
    }
}

// The rights the caller holds on every key of a hive.
REGSAM allowedIn(const std::string& hive) {
    // The user's own hive is recognised by the directory that hiveFile puts it in. If that path
    // changes there without changing here, ordinary users can only read their own hive.
    const bool ownHive = hive.find("/registry/HKCU/") != std::string::npos;
    return ownHive || PlatUserIsAdmin() ? KEY_ALL_ACCESS : KEY_READ;
}

// The rights an open asking for `desired` gets in a hive (generic rights mapped,
// MAXIMUM_ALLOWED answering all that is allowed); false when any asked right is refused.
bool grant(const std::string& hive, REGSAM desired, REGSAM* granted) {
    // The WOW64 flags pick a registry view and are not rights. KEY_ALL_ACCESS does not contain
    // them, so leaving them in would make the check below refuse the open.
    REGSAM want = desired & ~static_cast<REGSAM>(KEY_WOW64_64KEY | KEY_WOW64_32KEY);
    const struct {
        REGSAM generic, rights;
    } generic[] = {{GENERIC_READ, KEY_READ},
                   {GENERIC_WRITE, KEY_WRITE},
                   {GENERIC_EXECUTE, KEY_EXECUTE},
                   {GENERIC_ALL, KEY_ALL_ACCESS}};
    // Generic bits have to become key rights before the comparison, because the allowed masks hold
    // none. For an ordinary user in HKLM, GENERIC_WRITE becomes KEY_WRITE (0x20006); against
    // KEY_READ (0x20019) the bits 0x6 are left over and the open is refused.
    for (const auto& g : generic)
        if (want & g.generic)
            want = (want & ~g.generic) | g.rights;
    // MAXIMUM_ALLOWED is remembered and taken out, since it is no key right itself. Rights named
    // beside it are still checked, so together with a refused right the open fails.
    const bool maximum = (want & MAXIMUM_ALLOWED) != 0;
    want &= ~static_cast<REGSAM>(MAXIMUM_ALLOWED);
    const REGSAM allowed = allowedIn(hive);
    if (want & ~allowed)
        return false;
    *granted = maximum ? allowed : want;
    return true;
}

// The hive and path a key handle stands for, and the rights it holds (a predefined handle:
// all the caller has); false for a handle that is none.
bool resolve(HKEY key, std::string* hive, std::string* path, REGSAM* access = nullptr) {
    // A predefined handle has no object behind it: it stands for the root of its hive, with an
    // empty path. For other handles this assignment leaves *hive empty until the object is found.
    if ((*hive = hiveFile(key)).size()) {
        path->clear();
        if (access)
            *access = allowedIn(*hive);
        return true;
    }
    auto object = PlatHandleGet<KeyObject>(key);
    if (!object)
        return false;
    *hive = object->hive;
    *path = object->path;
    if (access)
        *access = object->access;
    return true;
}

// Resolves a handle for a call that needs `right` on it.
LONG resolveFor(HKEY key, REGSAM right, std::string* hive, std::string* path) {
    REGSAM access = 0;
    if (!resolve(key, hive, path, &access))
        return ERROR_INVALID_HANDLE;
    // Every bit of the wanted right must be on the handle. What the user could get by opening the
    // key again does not count here.
    return (access & right) == right ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Joins a sub key; empty parts and a trailing "\" are ignored. False for a path that starts
// with "\".
bool join(const std::string& base, LPCWSTR subKey, std::string* out) {
    std::string sub = PlatToUtf8(PlatWide(subKey));
    if (!sub.empty() && sub[0] == '\\')
        return false;
    // "B\" under base "A" gives "A\B". An empty sub key gives the base itself, so opening with an
    // empty name makes a second handle to the same key.
    while (!sub.empty() && sub.back() == '\\')
        sub.pop_back();
    *out = base.empty() ? sub : sub.empty() ? base : base + "\\" + sub;
    return true;
}

// True only for a direct child, with its last path part in *leaf. For parent "A\B", "a\b\C" gives
// "C", while "A\BCD" fails for want of a separator after the parent and "A\B\C\D" because it lies
// two levels down. *leaf may be written even when the answer is false.
bool isChild(const std::string& parent, const std::string& candidate, std::string* leaf) {
    if (parent.empty()) {
        if (candidate.empty() || candidate.find('\\') != std::string::npos)
            return false;
        *leaf = candidate;
        return true;
    }
    // The length test comes first so that the index at parent.size() stays inside the candidate
    // and at least one character is left for the leaf.
    if (candidate.size() <= parent.size() + 1 || candidate[parent.size()] != '\\' ||
        !PlatSameName(candidate.substr(0, parent.size()), parent))
        return false;
    *leaf = candidate.substr(parent.size() + 1);
    return leaf->find('\\') == std::string::npos;
}

// Sections form a flat list, so children are found by testing every section name. Sorting by
// folded name makes an enumeration index independent of the order in which the keys were stored.
std::vector<std::string> subKeysOf(const PlatStateDoc& doc, const std::string& path) {
    std::vector<std::string> keys;
    std::string leaf;
    for (const auto& s : doc.sections)
        if (isChild(path, s.name, &leaf))
            keys.push_back(leaf);
    std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        return PlatFold(PlatFromUtf8(a)) < PlatFold(PlatFromUtf8(b));
    });
    return keys;
}

// The root has no section of its own and counts as existing even in an empty hive.
bool keyExists(const PlatStateDoc& doc, const std::string& path) {
    return path.empty() || doc.Find(path) != nullptr;
}

// The stored spelling of a key path.
std::string canonical(const PlatStateDoc& doc, const std::string& path) {
    const auto* s = doc.Find(path);
    return s ? s->name : path;
}

HKEY newHandle(const std::string& hive, const std::string& path, REGSAM access) {
    auto object = std::make_shared<KeyObject>();
    object->hive = hive;
    object->path = path;
    object->access = access;
    return static_cast<HKEY>(PlatHandleAdd(object));
}

// The common start of opening and creating: the hive and the joined path of the key, the
// rights the new handle gets and those the given handle holds.
LONG startOpen(HKEY key, LPCWSTR subKey, REGSAM desired, PHKEY result, std::string* hive,
               std::string* base, std::string* path, REGSAM* granted, REGSAM* parent) {
    // The result is cleared before anything else can fail, so a caller never keeps an old handle
    // value after a failed open.
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (!resolve(key, hive, base, parent))
        return ERROR_INVALID_HANDLE;
    if (!join(*base, subKey, path))
        return ERROR_BAD_PATHNAME;
    // Rights are judged before anyone looks whether the key exists: an ordinary user asking to
    // write to a missing HKLM key gets ERROR_ACCESS_DENIED, not ERROR_FILE_NOT_FOUND.
    if (!grant(*hive, desired, granted))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// *size counts characters, with the terminator on the way in and without it on the way out. "Run"
// needs 4 and returns 3; with 3 the call answers ERROR_MORE_DATA and leaves the buffer and *size
// alone.
LONG copyName(const std::u16string& name, LPWSTR out, LPDWORD size) {
    if (!size)
        return ERROR_INVALID_PARAMETER;
    if (!out || *size <= name.size()) {
        return ERROR_MORE_DATA;
    }
    name.copy(out, name.size());
    out[name.size()] = 0;
    *size = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// A null data pointer is a size query and succeeds. With 10 bytes stored and room for 4, nothing
// is copied, *dataSize becomes 10 and the result is ERROR_MORE_DATA; the type is delivered in both
// cases.
LONG copyData(const std::vector<uint8_t>& bytes, DWORD type, LPDWORD typeOut, LPBYTE data,
              LPDWORD dataSize) {
    if (typeOut)
        *typeOut = type;
    if (!data) {
        if (dataSize)
            *dataSize = static_cast<DWORD>(bytes.size());
        return ERROR_SUCCESS;
    }
    if (!dataSize)
        return ERROR_INVALID_PARAMETER;
    if (*dataSize < bytes.size()) {
        *dataSize = static_cast<DWORD>(bytes.size());
        return ERROR_MORE_DATA;
    }
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    *dataSize = static_cast<DWORD>(bytes.size());
    return ERROR_SUCCESS;
}

} // namespace

extern "C" {

// The new handle's rights come from the hive and not from the given handle, so a sub key can be
// opened with more rights than its parent handle holds.
LONG WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM desired, PHKEY result) {
    std::string hive, base, path;
    REGSAM granted = 0, parent = 0;
    if (LONG r = startOpen(key, subKey, desired, result, &hive, &base, &path, &granted, &parent))
        return r;
    auto view = PlatStateView(hive);
    const PlatStateDoc& doc = *view;
    if (!keyExists(doc, path))
        return ERROR_FILE_NOT_FOUND;
    *result = newHandle(hive, canonical(doc, path), granted);
    return ERROR_SUCCESS;
}

// Asking for MAXIMUM_ALLOWED alone is not refused for lack of rights: an ordinary user gets
// KEY_READ in HKLM and KEY_ALL_ACCESS in the own hive.
LONG WINAPI RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
    return RegOpenKeyExW(key, subKey, 0, MAXIMUM_ALLOWED, result);
}

LONG WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM desired,
                            SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) {
    std::string hive, base, path;
    REGSAM granted = 0, parent = 0;
    if (LONG r = startOpen(key, subKey, desired, result, &hive, &base, &path, &granted, &parent))
        return r;
    // The lock is taken before loading and held until the return, so that load, change and save
    // form one step among callers that take it. Loading earlier could write back an outdated hive
    // and lose another caller's change.
    PlatStateLock lock;
    PlatStateDoc doc = PlatStateLoad(hive);
    bool existed = keyExists(doc, path);
    // The right to create is needed on the given handle only when a key is really missing; an
    // existing key opens without it.
    if (!existed && !(parent & KEY_CREATE_SUB_KEY))
        return ERROR_ACCESS_DENIED;
    if (!existed) {
        // every missing key along the path
        for (size_t at = base.empty() ? 0 : base.size() + 1; at <= path.size(); ++at) {
            // Each separator and the end of the path closes one prefix. With base "A" and path
            // "A\B\C" the scan starts at 2 and adds "A\B" at 3 and "A\B\C" at 5, so parents are
            // stored before their children.
            if (at == path.size() || path[at] == '\\') {
                std::string prefix = path.substr(0, at);
                if (!prefix.empty() && !doc.Find(prefix))
                    doc.sections.push_back({prefix, {}});
            }
        }
        // Saved before the handle is made: if the write fails, the caller gets the error, a null
        // handle and an untouched disposition.
        if (const LONG r = saveHive(hive, doc))
            return r;
    }
    if (disposition)
        *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = newHandle(hive, canonical(doc, path), granted);
    return ERROR_SUCCESS;
}

LONG WINAPI RegCloseKey(HKEY key) {
    // Predefined handles are not opened, so closing one does nothing and succeeds.
    if (!hiveFile(key).empty())
        return ERROR_SUCCESS;
    if (!PlatHandleGet<KeyObject>(key))
        return ERROR_INVALID_HANDLE;
    PlatHandleClose(key);
    return ERROR_SUCCESS;
}

LONG WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                             LPDWORD dataSize) {
    std::string hive, path;
    if (LONG r = resolveFor(key, KEY_QUERY_VALUE, &hive, &path))
        return r;
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    auto view = PlatStateView(hive);
    const PlatStateDoc& doc = *view;
    // The pointer is used only after the key is known to exist, which keeps a deleted key
    // (ERROR_KEY_DELETED) apart from a missing value (ERROR_FILE_NOT_FOUND). A value that cannot
    // be decoded is reported as missing.
    const std::string* text = doc.Get(path, PlatToUtf8(PlatWide(valueName)));
    if (!keyExists(doc, path))
        return ERROR_KEY_DELETED;
    DWORD storedType = 0;
    std::vector<uint8_t> bytes;
    if (!text || !PlatDecodeValue(*text, &storedType, &bytes))
        return ERROR_FILE_NOT_FOUND;
    return copyData(bytes, storedType, type, data, dataSize);
}

LONG WINAPI RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data,
                           DWORD dataSize) {
    std::string hive, path;
    if (LONG r = resolveFor(key, KEY_SET_VALUE, &hive, &path))
        return r;
    // Null data is accepted only with size 0, which stores an empty value.
    if (!data && dataSize)
        return ERROR_INVALID_PARAMETER;
    PlatStateLock lock;
    PlatStateDoc doc = PlatStateLoad(hive);
    if (!keyExists(doc, path))
        return ERROR_KEY_DELETED;
    doc.Set(path, PlatToUtf8(PlatWide(valueName)), PlatEncodeValue(type, data, dataSize));
    return saveHive(hive, doc);
}

LONG WINAPI RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    std::string hive, path;
    if (LONG r = resolveFor(key, KEY_SET_VALUE, &hive, &path))
        return r;
    PlatStateLock lock;
    PlatStateDoc doc = PlatStateLoad(hive);
    if (!doc.Remove(path, PlatToUtf8(PlatWide(valueName))))
        return ERROR_FILE_NOT_FOUND;
    return saveHive(hive, doc);
}

LONG WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    std::string hive, base, path;
    // Uses resolve and not resolveFor: the rights the handle was opened with do not matter for
    // deleting. The DELETE right is judged below by what the user holds in the hive.
    if (!resolve(key, &hive, &base))
        return ERROR_INVALID_HANDLE;
    // An empty name is refused, so a handle's own key, and with it the hive's root, cannot be
    // deleted through this call.
    if (!subKey || !*subKey || !join(base, subKey, &path))
        return ERROR_BAD_PATHNAME;
    if (!(allowedIn(hive) & DELETE))
        return ERROR_ACCESS_DENIED;
    PlatStateLock lock;
    PlatStateDoc doc = PlatStateLoad(hive);
    if (!doc.Find(path))
        return ERROR_FILE_NOT_FOUND;
    // A key with sub keys stays, since removing only its section would leave the children without
    // a parent.
    if (!subKeysOf(doc, canonical(doc, path)).empty())
        return ERROR_ACCESS_DENIED;
    doc.RemoveSection(path);
    return saveHive(hive, doc);
}

LONG WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPWSTR,
                          LPDWORD classSize, PFILETIME lastWriteTime) {
    std::string hive, path;
    if (LONG r = resolveFor(key, KEY_ENUMERATE_SUB_KEYS, &hive, &path))
        return r;
    auto view = PlatStateView(hive);
    const PlatStateDoc& doc = *view;
    // The list is rebuilt on each call, so indexes shift when keys change in between. With A, B
    // and C, deleting A after index 0 makes index 1 return C and skips B; delete from the highest
    // index down.
    std::vector<std::string> keys = subKeysOf(doc, path);
    if (index >= keys.size())
        return ERROR_NO_MORE_ITEMS;
    if (classSize)
        *classSize = 0;
    if (lastWriteTime)
        *lastWriteTime = FILETIME{};
    return copyName(PlatFromUtf8(keys[index]), name, nameSize);
}

LONG WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameSize, LPDWORD,
                          LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    std::string hive, path;
    if (LONG r = resolveFor(key, KEY_QUERY_VALUE, &hive, &path))
        return r;
    auto view = PlatStateView(hive);
    const PlatStateDoc& doc = *view;
    const auto* section = doc.Find(path);
    // Values come in stored order, unsorted. A key without a section, such as a root that holds no
    // values, simply has no items.
    if (!section || index >= section->entries.size())
        return ERROR_NO_MORE_ITEMS;
    const auto& entry = section->entries[index];
    LONG r = copyName(PlatFromUtf8(entry.name), valueName, valueNameSize);
    if (r != ERROR_SUCCESS)
        return r;
    DWORD storedType = 0;
    std::vector<uint8_t> bytes;
    PlatDecodeValue(entry.value, &storedType, &bytes);
    // The name is already copied if this fails, and its size now excludes the terminator. For
    // "Path" a size of 5 has become 4, so a retry with a larger data buffer must set the name size
    // again.
    return copyData(bytes, storedType, type, data, dataSize);
}

LONG WINAPI RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classSize, LPDWORD, LPDWORD subKeys,
                             LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                             LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                             LPDWORD securityDescriptorSize, PFILETIME lastWriteTime) {
    std::string hive, path;
    if (LONG r = resolveFor(key, KEY_QUERY_VALUE, &hive, &path))
        return r;
    auto view = PlatStateView(hive);
    const PlatStateDoc& doc = *view;
    std::vector<std::string> keys = subKeysOf(doc, path);
    DWORD maxKey = 0, maxName = 0, maxData = 0, count = 0;
    // Lengths are in UTF-16 characters without the terminator, so a caller adds one: a longest
    // name of 3 needs a buffer of 4 in RegEnumKeyExW.
    for (const std::string& k : keys)
        maxKey = std::max(maxKey, static_cast<DWORD>(PlatFromUtf8(k).size()));
    if (const auto* section = doc.Find(path)) {
        count = static_cast<DWORD>(section->entries.size());
        for (const auto& e : section->entries) {
            maxName = std::max(maxName, static_cast<DWORD>(PlatFromUtf8(e.name).size()));
            DWORD t = 0;
            std::vector<uint8_t> bytes;
            // Values are stored as encoded text, so each is decoded to learn its size in bytes.
            PlatDecodeValue(e.value, &t, &bytes);
            maxData = std::max(maxData, static_cast<DWORD>(bytes.size()));
        }
    }
    // Must come before *classSize is cleared below, because it reads the caller's buffer size to
    // see whether there is room for the terminator.
    if (keyClass && classSize && *classSize)
        keyClass[0] = 0;
    if (classSize)
        *classSize = 0;
    if (subKeys)
        *subKeys = static_cast<DWORD>(keys.size());
    if (maxSubKeyLength)
        *maxSubKeyLength = maxKey;
    if (maxClassLength)
        *maxClassLength = 0;
    if (values)
        *values = count;
    if (maxValueNameLength)
        *maxValueNameLength = maxName;
    if (maxValueLength)
        *maxValueLength = maxData;
    if (securityDescriptorSize)
        *securityDescriptorSize = 0;
    if (lastWriteTime)
        *lastWriteTime = FILETIME{};
    return ERROR_SUCCESS;
}
}
