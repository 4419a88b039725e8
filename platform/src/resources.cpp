// Resources of a module from its resource directory: lookup by type, name and language,
// string blocks in the platform's layout, strings, and version information.
#include "codepage.h"
#include "modules.h"
#include "win/winmod.h"
#include "win/wintext.h"

#include <cstdio>
#include <cstring>
#include <set>

namespace {

// Answers the Win32 resource calls from a module's resource directory. An HRSRC is a pointer to a
// QorvResource, so the Find calls pick an entry and LoadResource and SizeofResource simply read
// it. Strings are kept as single entries; asking for RT_STRING by a numeric name builds a block of
// sixteen on first use and caches it in the module, while LoadString reads the single entry
// directly. Version information is flattened into one block with offsets, which the caller copies
// into its own buffer and the VerQueryValue calls then search. Language 0 means the user's default
// interface language throughout.
WORD RequestedLanguage(WORD language) {
    return language != 0 ? language : GetUserDefaultUILanguage();
}

// An id given as "#123" is the id 123.
const WCHAR* Normalize(const WCHAR* id) {
    // The integer test has to come first: an integer id is not an address, so reading id[0] from
    // it would fault.
    if (IS_INTRESOURCE(id) || id[0] != u'#')
        return id;
    unsigned value = 0;
    for (const WCHAR* p = id + 1; *p; ++p) {
        // Checking the value before multiplying keeps it from overflowing: it is at most 65535
        // here, so the next step reaches at most 655359. A non-digit makes the whole id plain
        // text, so "#12a" is a name.
        if (*p < u'0' || *p > u'9' || value > 0xFFFF)
            return id;
        value = value * 10 + (*p - u'0');
    }
    // The last digit can still push the value past the limit: "#65536" leaves the loop as 65536
    // and stays a text name.
    return value <= 0xFFFF ? MAKEINTRESOURCEW(value) : id;
}

// Both sides are normalized first, so "#16" in the directory matches the integer 16 in a request
// and the other way round.
bool SameId(const WCHAR* a, const WCHAR* b) {
    a = Normalize(a);
    b = Normalize(b);
    // Integers compare by pointer value, so an integer never equals a text name. Only two texts
    // reach the loop below.
    if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b))
        return a == b;
    for (; *a && *b; ++a, ++b)
        if (PlatFoldAscii(*a) != PlatFoldAscii(*b))
            return false;
    // The loop stops at the shorter text; both must end there, so "ABC" does not match "ABCD".
    return *a == *b;
}

// Rank of a language for a request: exact, same primary language, neutral, any.
int Rank(WORD have, WORD want) {
    if (have == want)
        return 0;
    // For example 0x0407 and 0x0807 share the primary language 0x07, so either one serves a
    // request for the other ahead of a neutral entry.
    if (PRIMARYLANGID(have) == PRIMARYLANGID(want))
        return 1;
    if (have == 0)
        return 2;
    return 3;
}

// Scans the whole directory and keeps the lowest rank. A resource that exists only in an unrelated
// language is still found, since rank 3 beats the starting value.
const QorvResource* Best(const QorvResourceDirectory* dir, const WCHAR* type, const WCHAR* name,
                         WORD want) {
    const QorvResource* best = nullptr;
    int bestRank = 4;
    for (DWORD i = 0; i < dir->count; ++i) {
        const QorvResource& r = dir->entries[i];
        if (!SameId(r.type, type) || !SameId(r.name, name))
            continue;
        int rank = Rank(r.language, want);
        // The strict comparison lets the first entry in directory order win among equals.
        if (rank < bestRank) {
            best = &r;
            bestRank = rank;
        }
    }
    return best;
}

bool IsStringType(const WCHAR* type) {
    return Normalize(type) == RT_STRING;
}

// The language a string block is served in: the best one among its strings.
bool BlockLanguage(const QorvResourceDirectory* dir, WORD block, WORD want, WORD* language) {
    int bestRank = 4;
    for (DWORD i = 0; i < dir->count; ++i) {
        const QorvResource& r = dir->entries[i];
        if (!IsStringType(r.type) || !IS_INTRESOURCE(r.name))
            continue;
        auto id = static_cast<WORD>(reinterpret_cast<uintptr_t>(r.name));
        // Block n holds the ids from (n - 1) * 16 to n * 16 - 1. Id 100 gives 100 / 16 + 1 = 7,
        // the block of 96 to 111.
        if (id / 16 + 1 != block)
            continue;
        int rank = Rank(r.language, want);
        if (rank < bestRank) {
            bestRank = rank;
            *language = r.language;
        }
    }
    return bestRank < 4;
}

// Matches the language exactly, without falling back. The caller settles the language through
// BlockLanguage first, so a string that exists only in another language than its block's counts as
// missing.
const QorvResource* StringEntry(const QorvResourceDirectory* dir, UINT id, WORD language) {
    for (DWORD i = 0; i < dir->count; ++i) {
        const QorvResource& r = dir->entries[i];
        if (IsStringType(r.type) && Normalize(r.name) == MAKEINTRESOURCEW(id) &&
            r.language == language)
            return &r;
    }
    return nullptr;
}

// The text of string id in the language chosen for its block; null when there is none.
const QorvResource* FindString(ModuleRecord* m, UINT id, WORD want) {
    const QorvResourceDirectory* resources = PlatModuleResources(m);
    // MAKEINTRESOURCEW keeps only the low 16 bits, so without this limit id 0x10005 would find
    // string 5.
    if (resources == nullptr || id > 0xFFFF)
        return nullptr;
    WORD language = 0;
    if (!BlockLanguage(resources, static_cast<WORD>(id / 16 + 1), want, &language))
        return nullptr;
    const QorvResource* r = StringEntry(resources, id, language);
    // An empty string is treated as no string, just as a zero length stands for a gap in a block.
    return r != nullptr && r->size > 0 ? r : nullptr;
}

// Guards Synthesized(). Both are allocated once and never destroyed, so they stay usable while
// other static objects are torn down at exit.
std::mutex& SynthLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
// The entries made by MakeBlock, whose size is in bytes, as opposed to single string entries,
// whose size is in characters. SizeofResource tells them apart by this set. Hold SynthLock() while
// using it.
std::set<const QorvResource*>& Synthesized() {
    static auto* set = new std::set<const QorvResource*>;
    return *set;
}

// Returns the cached block for the language that BlockLanguage chooses, building it if needed.
// Requests for different languages that settle on the same one share a block and so get the same
// HRSRC.
const QorvResource* MakeBlock(ModuleRecord* m, WORD block, WORD want) {
    WORD language = 0;
    if (!BlockLanguage(m->resources, block, want, &language))
        return nullptr;
    std::lock_guard guard(m->blocksLock);
    // Indexing creates an empty slot; it is filled only once the block is complete, under the same
    // lock, so no other thread sees a half-built block.
    auto& slot = m->blocks[{block, language}];
    if (!slot) {
        auto b = std::make_unique<StringBlock>();
        for (UINT k = 0; k < 16; ++k) {
            // Block 7 starts at (7 - 1) * 16 = 96. Block 0 does not get this far, because no id
            // maps to it in BlockLanguage.
            const QorvResource* r = StringEntry(m->resources, (block - 1u) * 16 + k, language);
            DWORD size = r ? r->size : 0;
            // Each string is its length followed by its characters, without a terminator. A
            // missing string still writes a zero length, since readers find the k-th string by
            // stepping over those before it. A block holding only "OK" takes 16 lengths and 2
            // characters, 18 units or 36 bytes.
            b->units.push_back(static_cast<WCHAR>(size));
            if (size)
                b->units.insert(b->units.end(), static_cast<const WCHAR*>(r->data),
                                static_cast<const WCHAR*>(r->data) + size);
        }
        b->entry.type = RT_STRING;
        b->entry.name = MAKEINTRESOURCEW(block);
        b->entry.language = language;
        // Taken only after the last insertion, because growing the vector may move its buffer.
        b->entry.data = b->units.data();
        b->entry.size = static_cast<DWORD>(b->units.size() * sizeof(WCHAR));
        // The locks nest in this order, blocksLock and then SynthLock. Code that needs both must
        // keep to it or risk a deadlock.
        std::lock_guard synth(SynthLock());
        Synthesized().insert(&b->entry);
        // Moving the smart pointer leaves the StringBlock where it is, so the address of its entry
        // recorded just above stays right.
        slot = std::move(b);
    }
    return &slot->entry;
}

// ---- Version blocks: a header, the fixed information, the translation, then per string
// the offsets of its key, wide value and ANSI value within the block.
constexpr DWORD kVersionMagic = 0x42525651; // "QVRB"

// Sits at offset 0 of the block. QueryVersion hands out pointers to the fixed information and to
// the language pair inside it.
struct VersionHeader {
    DWORD magic;
    DWORD size;
    VS_FIXEDFILEINFO fixed;
    // Must stay directly before codePage: the translation query returns the two as one 4-byte
    // value starting here.
    WORD language;
    WORD codePage;
    DWORD count;
};
// Offsets rather than pointers, because GetFileVersionInfoW copies the block into a buffer of the
// caller's.
struct VersionEntry {
    DWORD key;        // wide, terminated
    DWORD value;      // wide, terminated
    DWORD valueChars; // with the terminator
    DWORD ansi;       // ANSI value, terminated
    DWORD ansiBytes;  // with the terminator
};

std::vector<BYTE> BuildVersionBlock(const QorvVersionResource& v) {
    // Room for the header and the whole table is reserved first, so every offset that put returns
    // is already final.
    std::vector<BYTE> out(sizeof(VersionHeader) + v.stringCount * sizeof(VersionEntry));
    auto put = [&](const void* data, size_t bytes) {
        // Pads to a multiple of four so that each text starts aligned relative to the block.
        while (out.size() % 4)
            out.push_back(0);
        auto at = static_cast<DWORD>(out.size());
        out.insert(out.end(), static_cast<const BYTE*>(data),
                   static_cast<const BYTE*>(data) + bytes);
        return at;
    };
    // Collected apart from the block, since put may reallocate it; the table is copied into its
    // reserved place at the end.
    std::vector<VersionEntry> entries;
    for (DWORD i = 0; i < v.stringCount; ++i) {
        std::u16string key = v.strings[i].key ? v.strings[i].key : u"";
        std::u16string value = v.strings[i].value ? v.strings[i].value : u"";
        // The ANSI form is stored beside the wide one so that VerQueryValueA can answer with a
        // pointer into the caller's block instead of allocating memory nobody would free.
        std::string ansi = PlatEncodeAnsi(value.c_str());
        VersionEntry e{};
        e.key = put(key.c_str(), (key.size() + 1) * 2);
        e.value = put(value.c_str(), (value.size() + 1) * 2);
        // The value "1.0" has 3 characters, so valueChars is 4 and the text takes 8 bytes.
        e.valueChars = static_cast<DWORD>(value.size() + 1);
        e.ansi = put(ansi.c_str(), ansi.size() + 1);
        e.ansiBytes = static_cast<DWORD>(ansi.size() + 1);
        entries.push_back(e);
    }
    VersionHeader h{kVersionMagic, static_cast<DWORD>(out.size()), v.fixed, v.language, v.codePage,
                    v.stringCount};
    std::memcpy(out.data(), &h, sizeof(h));
    if (!entries.empty())
        std::memcpy(out.data() + sizeof(h), entries.data(), entries.size() * sizeof(VersionEntry));
    return out;
}

// Fills the block with a copy of its own, so it outlives the module, which is freed before
// returning. On failure the last error is set and the block is left as it was.
bool ReadVersion(LPCWSTR fileName, std::vector<BYTE>* block) {
    HMODULE h = LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (h == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    HRSRC r = FindResourceExW(h, RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO), 0);
    bool ok = false;
    // The data is read as a QorvVersionResource structure, so anything smaller is refused.
    if (r != nullptr && SizeofResource(h, r) >= sizeof(QorvVersionResource)) {
        *block = BuildVersionBlock(
            *static_cast<const QorvVersionResource*>(LockResource(LoadResource(h, r))));
        ok = true;
    }
    FreeLibrary(h);
    // Set after FreeLibrary so that nothing called in between can replace it.
    if (!ok)
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return ok;
}

// Finds a sub-block; for a string value also answers its entry.
bool QueryVersion(const BYTE* block, const std::u16string& sub, LPVOID* buffer, PUINT length,
                  const VersionEntry** entry) {
    VersionHeader h;
    // Copied out because the caller's buffer need not be aligned for the structure.
    std::memcpy(&h, block, sizeof(h));
    if (h.magic != kVersionMagic)
        return false;
    *entry = nullptr;
    // The answers here and below point into the caller's block and last only as long as it does.
    if (sub == u"\\" || sub.empty()) {
        *buffer = const_cast<BYTE*>(block) + offsetof(VersionHeader, fixed);
        *length = sizeof(VS_FIXEDFILEINFO);
        return true;
    }
    if (PlatEqualAsciiNoCase(sub, u"\\VarFileInfo\\Translation")) {
        *buffer = const_cast<BYTE*>(block) + offsetof(VersionHeader, language);
        *length = 4;
        return true;
    }
    const std::u16string prefix = u"\\StringFileInfo\\";
    // The prefix has 16 characters, followed by 8 hex digits and a backslash, 25 in all. Requiring
    // more than 25 ensures a name of at least one character and keeps the indexing below in range.
    if (sub.size() <= prefix.size() + 9 ||
        !PlatEqualAsciiNoCase(sub.substr(0, prefix.size()), prefix) ||
        sub[prefix.size() + 8] != u'\\')
        return false;
    char hex[9];
    // Language 0x0409 with code page 1252 gives "040904E4". Only this one table exists in a block,
    // so any other digits find nothing.
    std::snprintf(hex, sizeof(hex), "%04X%04X", h.language, h.codePage);
    for (int i = 0; i < 8; ++i)
        if (PlatFoldAscii(sub[prefix.size() + static_cast<size_t>(i)]) !=
            static_cast<char16_t>(hex[i]))
            return false;
    std::u16string name = sub.substr(prefix.size() + 9);
    auto* entries = reinterpret_cast<const VersionEntry*>(block + sizeof(VersionHeader));
    for (DWORD i = 0; i < h.count; ++i) {
        VersionEntry e;
        std::memcpy(&e, &entries[i], sizeof(e));
        // The first matching key wins if a key occurs twice.
        if (PlatEqualAsciiNoCase(reinterpret_cast<const char16_t*>(block + e.key), name)) {
            *buffer = const_cast<BYTE*>(block) + e.value;
            *length = e.valueChars;
            *entry = &entries[i];
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" {

HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
    ModuleRecord* m = PlatModuleFromHandle(module);
    if (m == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (type == nullptr || name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (PlatModuleResources(m) == nullptr) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    WORD want = RequestedLanguage(language);
    const QorvResource* r = nullptr;
    // Only a numeric name denotes a string block; a string type with a text name goes through the
    // ordinary search.
    if (IsStringType(type) && IS_INTRESOURCE(Normalize(name)))
        r = MakeBlock(m, static_cast<WORD>(reinterpret_cast<uintptr_t>(Normalize(name))), want);
    else
        r = Best(m->resources, type, name, want);
    if (r == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<QorvResource*>(r));
}

// The name comes before the type here but after it in FindResourceExW, so the two are swapped in
// the call.
HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    return FindResourceExW(module, type, name, 0);
}

// Only texts are decoded; integer ids pass through unchanged. The decoded texts may die on return
// because the result points to a directory entry or a cached block, not to them.
HRSRC WINAPI FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
    std::u16string t, n;
    if (type && !IS_INTRESOURCE(type))
        t = PlatDecodeAnsi(type);
    if (name && !IS_INTRESOURCE(name))
        n = PlatDecodeAnsi(name);
    return FindResourceExW(
        module, type && !IS_INTRESOURCE(type) ? t.c_str() : reinterpret_cast<LPCWSTR>(type),
        name && !IS_INTRESOURCE(name) ? n.c_str() : reinterpret_cast<LPCWSTR>(name), language);
}

HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    return FindResourceExA(module, type, name, 0);
}

HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) {
    if (resource == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<void*>(reinterpret_cast<const QorvResource*>(resource)->data);
}

LPVOID WINAPI LockResource(HGLOBAL data) {
    return data;
}
// There is nothing to release, since LoadResource hands out the entry's own data. FALSE is how
// this call reports success.
BOOL WINAPI FreeResource(HGLOBAL data) {
    return FALSE;
}

DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) {
    if (resource == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    auto* r = reinterpret_cast<const QorvResource*>(resource);
    bool block = false;
    {
        std::lock_guard guard(SynthLock());
        // Needed because a block made by MakeBlock also has the type RT_STRING, yet its size is
        // already in bytes and must not be doubled.
        block = Synthesized().count(r) != 0;
    }
    // A single string entry counts characters; everything else bytes.
    return !block && IsStringType(r->type) ? r->size * 2 : r->size;
}

int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
    if (buffer == nullptr || bufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const QorvResource* r = FindString(PlatModuleFromHandle(instance), id, RequestedLanguage(0));
    // With a size of 0, buffer is taken as the address of a pointer, which receives the text in
    // place. That text need not be terminated, so the caller has to use the returned length.
    if (bufferMax == 0) {
        *reinterpret_cast<const WCHAR**>(buffer) = r ? static_cast<const WCHAR*>(r->data) : nullptr;
        return r ? static_cast<int>(r->size) : 0;
    }
    if (r == nullptr) {
        if (bufferMax > 0)
            buffer[0] = 0;
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // One place is kept for the terminator: a 10-character string into a buffer of 5 copies 4, and
    // a buffer of 1 receives only the terminator.
    int n = std::min(static_cast<int>(r->size), bufferMax - 1);
    std::memcpy(buffer, r->data, static_cast<size_t>(n) * sizeof(WCHAR));
    buffer[n] = 0;
    return n;
}

// The text in the ANSI code page, cut by whole characters to fit.
int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
    if (buffer == nullptr || bufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    buffer[0] = 0;
    const QorvResource* r = FindString(PlatModuleFromHandle(instance), id, RequestedLanguage(0));
    if (r == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // Built from the counted size, because the stored text need not end in a zero.
    std::u16string wide(static_cast<const WCHAR*>(r->data), r->size);
    std::string ansi = PlatEncodeAnsi(wide.c_str());
    UINT cp = PlatResolveCodePage(0);
    size_t keep = 0;
    while (keep < ansi.size()) {
        size_t len =
            PlatIsLeadByte(cp, static_cast<uint8_t>(ansi[keep])) && keep + 1 < ansi.size() ? 2 : 1;
        // With "A" followed by two-byte characters and bufferMax 3, the limit is 2: keep becomes
        // 1, then 1 + 2 exceeds 2 and the loop stops, so no character is split.
        if (keep + len > static_cast<size_t>(bufferMax - 1))
            break;
        keep += len;
    }
    std::memcpy(buffer, ansi.data(), keep);
    buffer[keep] = 0;
    return static_cast<int>(keep);
}

// Builds the whole block just to measure it; GetFileVersionInfoW builds it again from the file.
DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
    if (handle)
        *handle = 0;
    std::vector<BYTE> block;
    if (fileName == nullptr || !ReadVersion(fileName, &block))
        return 0;
    return static_cast<DWORD>(block.size());
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data) {
    std::vector<BYTE> block;
    if (fileName == nullptr || data == nullptr || !ReadVersion(fileName, &block))
        return FALSE;
    // A larger buffer is fine, as the block carries its own count and offsets.
    if (length < block.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, block.data(), block.size());
    return TRUE;
}

BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length) {
    if (block == nullptr || subBlock == nullptr || buffer == nullptr || length == nullptr)
        return FALSE;
    const VersionEntry* entry = nullptr;
    return QueryVersion(static_cast<const BYTE*>(block), subBlock, buffer, length, &entry) ? TRUE
                                                                                           : FALSE;
}

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
    if (fileName == nullptr)
        return 0;
    return GetFileVersionInfoSizeW(PlatDecodeAnsi(fileName).c_str(), handle);
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD length, LPVOID data) {
    if (fileName == nullptr)
        return FALSE;
    return GetFileVersionInfoW(PlatDecodeAnsi(fileName).c_str(), handle, length, data);
}

// String values come in their ANSI form, lengths in bytes with the terminator.
BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length) {
    if (block == nullptr || subBlock == nullptr || buffer == nullptr || length == nullptr)
        return FALSE;
    const VersionEntry* entry = nullptr;
    if (!QueryVersion(static_cast<const BYTE*>(block), PlatDecodeAnsi(subBlock), buffer, length,
                      &entry))
        return FALSE;
    // Null for the fixed information and the translation, which are binary and the same in both
    // forms; only string values are redirected to their ANSI copy.
    if (entry != nullptr) {
        VersionEntry e;
        std::memcpy(&e, entry, sizeof(e));
        *buffer = const_cast<BYTE*>(static_cast<const BYTE*>(block)) + e.ansi;
        *length = e.ansiBytes;
    }
    return TRUE;
}
}
