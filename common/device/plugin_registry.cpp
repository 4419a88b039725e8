/*
 * Builds the plug-in list of one category and answers two questions about the toolbar plug-in:
 * whether a printer lists it and where it is installed. PluginLoadCategory collects the ids from
 * the registry first and from the list file second, drops list-file ids the registry already gave,
 * then reads one entry for each id left. Ids, texts, arrays and entries are GlobalAlloc blocks,
 * released through PluginFreeIdList and PluginFreeEntryList. Running out of memory for an id, an
 * entry or a list discards the whole result, whereas a registry key that cannot be opened only
 * leaves its plug-in out.
 */
#include "common/device/plugin_registry.h"

#include "common/base/str_convert.h"
#include "common/base/wide_path.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/store_printer.h"

#include <cstring>
#include <string>

namespace {

constexpr WCHAR kCategoryRoot[] = W("Software\\TOLVA\\QorvPlugins\\");
constexpr size_t kIdChars = 250;        // the longest id taken
// One more than kIdChars for the terminating null; RegEnumKeyExW fails on a longer name, and
// registryIds passes over it.
constexpr DWORD kNameBufferChars = 251; // the registry's subkey name buffer
// Two more than kIdChars, so a value of 251 characters still shows its excess length instead of
// being cut to an acceptable 250.
constexpr DWORD kIniBufferChars = 252;  // the list file's value buffer
constexpr DWORD kRegTextLimit = 252;    // bytes: a longer registry text counts as none
constexpr DWORD kPrinterIdBytes = 260;

// A copy of an ANSI text in a heap block of its own; null for null or no memory.
char* copyText(const char* text) {
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(GlobalAlloc(GPTR, n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

char* ansiOf(const WCHAR* text) {
    const size_t n = WideLength(text);
    // A wide character can need two bytes in a double-byte code page: 10 characters get a block of
    // 21 bytes.
    char* copy = static_cast<char*>(GlobalAlloc(GPTR, 2 * n + 1));
    if (copy)
        StrWideToAnsi(copy, text, static_cast<int>(2 * n + 1));
    return copy;
}

// The text must not be null. The buffer allows one wide character per byte and is then cut to the
// real length, because a two-byte character gives only one wide one.
WString wideOf(const char* text) {
    WString wide(std::strlen(text) + 1, W('\0'));
    StrAnsiToWide(wide.data(), text, static_cast<int>(wide.size()));
    wide.resize(WideLength(wide.c_str()));
    return wide;
}

// Folds the letters A to Z only; other bytes must match exactly. The loop ends with the shorter
// text, so the last test accepts only texts of equal length.
bool sameNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        auto x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return *a == *b;
}

// Appends a copy of a text to a list of heap texts; false on no memory.
template <typename T> bool append(T*** items, uint32_t* count, T* item) {
    // The list grows by one slot in a new block and stores the pointer `item` itself, which it
    // owns from then on. The old array is freed only once the new one exists, so after a failure
    // the list is unchanged and the item is still the caller's to free.
    auto** grown = static_cast<T**>(GlobalAlloc(GPTR, sizeof(T*) * (*count + 1)));
    if (!grown)
        return false;
    if (*count)
        std::memcpy(grown, *items, sizeof(T*) * *count);
    if (*items)
        GlobalFree(*items);
    grown[(*count)++] = item;
    *items = grown;
    return true;
}

bool hasId(const PluginIdList& list, const char* id) {
    for (uint32_t i = 0; i < list.count; ++i)
        if (sameNoCase(list.ids[i], id))
            return true;
    return false;
}

// The subkeys of the category's key; the key is opened for reading only.
bool registryIds(const char* category, PluginIdList* ids) {
    HKEY key = nullptr;
    const WString path = kCategoryRoot + wideOf(category);
    // A category without a key is an empty list and not a failure, so the list file can still
    // supply plug-ins.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return true;
    DWORD subKeys = 0;
    bool ok = true;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        for (DWORD i = 0; ok && i < subKeys; ++i) {
            WCHAR name[kNameBufferChars] = {};
            DWORD chars = kNameBufferChars;
            if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) !=
                    ERROR_SUCCESS ||
                chars > kIdChars)
                continue;
            char* id = ansiOf(name);
            ok = id && append(&ids->ids, &ids->count, id);
            // An id that was not appended belongs to no list yet and is freed here; those already
            // appended stay in `ids` for the caller to free.
            if (!ok && id)
                GlobalFree(id);
        }
    }
    RegCloseKey(key);
    return ok;
}

WString listFile(const char* dir) {
    return wideOf(dir) + W("\\QORVPLUG.ini");
}

// Reads "Count" and then "PluginID0" upwards from the category's section. Empty and overlong
// values are passed over without ending the loop: with Count=3 and an empty PluginID1, the ids 0
// and 2 are still taken. An id the registry list holds, in whatever letter case, is dropped, so
// the registry's entry wins.
bool iniIds(const char* category, const char* dir, const PluginIdList& registry,
            PluginIdList* ids) {
    const WString file = listFile(dir);
    const WString section = wideOf(category);
    const int n =
        static_cast<int>(GetPrivateProfileIntW(section.c_str(), W("Count"), 0, file.c_str()));
    for (int i = 0; i < n; ++i) {
        WCHAR name[16];
        wsprintfW(name, W("PluginID%d"), i);
        WCHAR value[kIniBufferChars] = {};
        GetPrivateProfileStringW(section.c_str(), name, W(""), value, kIniBufferChars,
                                 file.c_str());
        const size_t length = WideLength(value);
        if (length == 0 || length > kIdChars)
            continue;
        char* id = ansiOf(value);
        if (!id)
            return false;
        if (hasId(registry, id)) {
            GlobalFree(id);
            continue;
        }
        if (!append(&ids->ids, &ids->count, id)) {
            GlobalFree(id);
            return false;
        }
    }
    return true;
}

// A string value of an open key when its stored size is below the limit; null otherwise.
char* registryText(HKEY key, const WCHAR* name) {
    DWORD type = 0, size = 0;
    // This query fetches type and size only, so a value that is too long or not a string is
    // refused before its text is read.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        size >= kRegTextLimit || (type != REG_SZ && type != REG_EXPAND_SZ))
        return nullptr;
    // At most 251 bytes arrive in these 127 zeroed characters, so the text is terminated even if
    // it was stored without its null.
    WCHAR text[kRegTextLimit / 2 + 1] = {};
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
        ERROR_SUCCESS)
        return nullptr;
    return ansiOf(text);
}

// A missing value, or one that is not exactly four bytes long, counts as 0.
int32_t registryNumber(HKEY key, const WCHAR* name) {
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        size != sizeof value)
        return 0;
    return static_cast<int32_t>(value);
}

// Accepts null and entries with missing texts, so a half-built entry can be released with it too.
void freeEntry(PluginEntry* e) {
    if (!e)
        return;
    for (char* text : {e->id, e->name, e->installPath})
        if (text)
            GlobalFree(text);
    GlobalFree(e);
}

// The registry entry of an id; *skip when its key cannot be opened. Null on no memory.
PluginEntry* registryEntry(const char* category, const char* id, bool* skip) {
    HKEY key = nullptr;
    const WString path = kCategoryRoot + wideOf(category) + W("\\") + wideOf(id);
    *skip = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS;
    // The flag lets the caller tell a key that cannot be opened, which it passes over, from lack
    // of memory, which ends the load.
    if (*skip)
        return nullptr;
    auto* e = static_cast<PluginEntry*>(GlobalAlloc(GPTR, sizeof(PluginEntry)));
    if (e) {
        e->id = copyText(id);
        e->name = registryText(key, W("Name"));
        e->installPath = registryText(key, W("InstallPath"));
        e->forceRaw = registryNumber(key, W("ForceRAW"));
        e->perPrinter = registryNumber(key, W("PerPrinter"));
        // Name and install path may stay null, but an entry without its id is given up as out of
        // memory.
        if (!e->id) {
            freeEntry(e);
            e = nullptr;
        }
    }
    RegCloseKey(key);
    return e;
}

// A text of the list file's section; null when longer than an id may be.
char* iniText(const WString& file, const WString& section, const WCHAR* key, const char* prefix) {
    WCHAR value[kIniBufferChars] = {};
    GetPrivateProfileStringW(section.c_str(), key, W(""), value, kIniBufferChars, file.c_str());
    if (WideLength(value) > kIdChars)
        return nullptr;
    if (!prefix)
        return ansiOf(value);
    char* text = ansiOf(value);
    if (!text)
        return nullptr;
    const size_t head = std::strlen(prefix);
    // Room for the folder, a backslash, the text and the null: "C:\drv" and "ui.dll" take 6 + 1 +
    // 6 + 1 = 14 bytes.
    char* joined = static_cast<char*>(GlobalAlloc(GPTR, head + 1 + std::strlen(text) + 1));
    if (joined) {
        std::memcpy(joined, prefix, head);
        joined[head] = '\\';
        std::memcpy(joined + head + 1, text, std::strlen(text) + 1);
    }
    GlobalFree(text);
    return joined;
}

// The section read here is named after the plug-in id, not the category. A missing name becomes an
// empty text, where a registry entry has null.
PluginEntry* iniEntry(const char* dir, const char* id) {
    auto* e = static_cast<PluginEntry*>(GlobalAlloc(GPTR, sizeof(PluginEntry)));
    if (!e)
        return nullptr;
    const WString file = listFile(dir);
    const WString section = wideOf(id);
    e->id = copyText(id);
    e->name = iniText(file, section, W("Name"), nullptr);
    e->installPath = iniText(file, section, W("InstallPath"), dir);
    e->forceRaw = static_cast<int32_t>(
        GetPrivateProfileIntW(section.c_str(), W("ForceRAW"), 0, file.c_str()));
    e->perPrinter = static_cast<int32_t>(
        GetPrivateProfileIntW(section.c_str(), W("PerPrinter"), 0, file.c_str()));
    if (!e->id) {
        freeEntry(e);
        return nullptr;
    }
    return e;
}

// Takes over the entry in both outcomes: on failure it is freed here, so the caller must not touch
// it again. The list itself is made with the first entry, which is why a category without plug-ins
// yields null.
bool addEntry(PluginEntryList** list, PluginEntry* e) {
    if (!*list)
        *list = static_cast<PluginEntryList*>(GlobalAlloc(GPTR, sizeof(PluginEntryList)));
    if (!*list || !append(&(*list)->entries, &(*list)->count, e)) {
        freeEntry(e);
        return false;
    }
    return true;
}

// The driver folder in ANSI without its trailing backslash.
void driverDirAnsi(SettingsContext* ctx, char* dir) {
    StrWideToAnsi(dir, PathGetDriverDir(ctx), kPathChars);
    // listFile and iniText put their own backslash behind the folder.
    const size_t n = std::strlen(dir);
    if (n && dir[n - 1] == '\\')
        dir[n - 1] = 0;
}

} // namespace

// Frees the contents but not the structure, which PluginLoadCategory keeps on its stack; the reset
// fields make a second call harmless.
int PluginFreeIdList(PluginIdList* list) {
    if (!list)
        return 1;
    for (uint32_t i = 0; i < list->count; ++i)
        GlobalFree(list->ids[i]);
    if (list->ids)
        GlobalFree(list->ids);
    list->ids = nullptr;
    list->count = 0;
    return 1;
}

// Unlike PluginFreeIdList this frees the list structure as well, so the caller's pointer is dead
// afterwards.
int PluginFreeEntryList(PluginEntryList* list) {
    if (!list)
        return 1;
    for (uint32_t i = 0; i < list->count; ++i)
        freeEntry(list->entries[i]);
    if (list->entries)
        GlobalFree(list->entries);
    GlobalFree(list);
    return 1;
}

PluginEntryList* PluginLoadCategory(const char* category, const char* dir) {
    if (!category || !dir)
        return nullptr;
    PluginIdList registry{}, listed{};
    PluginEntryList* list = nullptr;
    // The registry must be read first, because iniIds compares its ids with that result.
    bool ok = registryIds(category, &registry) && iniIds(category, dir, registry, &listed);
    for (uint32_t i = 0; ok && i < registry.count; ++i) {
        bool skip = false;
        PluginEntry* e = registryEntry(category, registry.ids[i], &skip);
        ok = skip || (e && addEntry(&list, e));
    }
    for (uint32_t i = 0; ok && i < listed.count; ++i) {
        PluginEntry* e = iniEntry(dir, listed.ids[i]);
        ok = e && addEntry(&list, e);
    }
    PluginFreeIdList(&registry);
    PluginFreeIdList(&listed);
    // A partial list is never handed out; one failed entry gives up those already read.
    if (!ok) {
        PluginFreeEntryList(list);
        return nullptr;
    }
    return list;
}

// The first id that cannot be read ends the search with 0, even if later ones exist. The
// comparison here respects letter case, unlike the one in PluginGetUiPluginPath.
int PluginIsUiPluginBound(SettingsContext* ctx) {
    DWORD count = 0;
    if (!StoreGetPrinterData(ctx->printer, &count, sizeof count, W("PluginIDCount")))
        return 0;
    for (DWORD i = 0; i < count; ++i) {
        WCHAR name[16];
        wsprintfW(name, W("PluginID%d"), static_cast<int>(i));
        WCHAR id[kPrinterIdBytes / 2 + 1] = {};
        if (!StoreGetPrinterData(ctx->printer, id, kPrinterIdBytes, name))
            return 0;
        if (WString(id) == kToolbarPluginIdW)
            return 1;
    }
    return 0;
}

int PluginGetUiPluginPath(SettingsContext* ctx, char* path) {
    char dir[kPathChars] = {};
    driverDirAnsi(ctx, dir);
    PluginEntryList* list = PluginLoadCategory("PindleUI", dir);
    int found = 0;
    // Only the first entry with the toolbar id decides; a missing or overlong path there is not
    // made up for by a later entry.
    for (uint32_t i = 0; list && i < list->count; ++i) {
        const PluginEntry* e = list->entries[i];
        if (!e->id || !sameNoCase(e->id, kToolbarPluginId))
            continue;
        const char* install = e->installPath;
        // The length must stay below kPathChars so that the terminating null fits as well.
        found = install && std::strlen(install) < kPathChars ? 1 : 0;
        if (found && path)
            std::memcpy(path, install, std::strlen(install) + 1);
        break;
    }
    PluginFreeEntryList(list);
    return found;
}
