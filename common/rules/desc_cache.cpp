// The image cache: the process-wide list of compiled descriptions and the BCS file beside
// each data file.
#include "common/rules/desc_cache.h"

#include <cstring>
#include <mutex>

#include "common/description/desc_image.h"
#include "common/description/desc_parse.h"
#include "common/description/desc_reader.h"
#include "common/description/desc_sys.h"
#include "common/catalogue/settings_context.h"
#include "common/catalogue/model_record.h"
#include "common/settings/process_services.h"
#include "common/base/wide_path.h"
#include "win/winfile.h"
#include "win/wintext.h"
#include "win/wintime.h"

namespace {

struct CacheList {
    int count;
    DescCacheEntry* first;
    DescCacheEntry* last;
};

CacheList cacheList{};
// Contexts made without the session mutex may load at the same time: the list itself is
// always changed and walked under this lock.
std::mutex cacheLock;

// Where a BCS file keeps the signature of the tables that compiled it (DescDefaultSignature):
// the header word after the total size, which the image itself leaves 0.
constexpr size_t kBcsSignatureAt = offsetof(DescriptionImage, reserved);
static_assert(kBcsSignatureAt == 36);

// The cache key of a path: the whole path upper-cased; null for a null or empty path or out
// of memory.
WCHAR* MakeKey(const WCHAR* path) {
    if (!path || !path[0])
        return nullptr;
    size_t n = WideLength(path);
    auto* key = static_cast<WCHAR*>(DescAlloc((n + 1) * sizeof(WCHAR)));
    if (!key)
        return nullptr;
    std::memcpy(key, path, n * sizeof(WCHAR));
    CharUpperBuffW(key, static_cast<DWORD>(n));
    return key;
}

bool SameKey(const WCHAR* a, const WCHAR* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Case-insensitive equality of two versions; the image's version field is read only within
// its 16 characters.
bool SameVersion(const WCHAR* a, size_t aChars, const WCHAR* b) {
    WCHAR left[17] = {};
    WCHAR right[17] = {};
    for (size_t i = 0; i < aChars && i < 16 && a[i]; ++i)
        left[i] = a[i];
    for (size_t i = 0; b && i < 16 && b[i]; ++i)
        right[i] = b[i];
    return lstrcmpiW(left, right) == 0;
}

const WCHAR* ExpectedVersion(const SettingsContext* ctx) {
    const WCHAR* version =
        ctx && ctx->model ? ModelSlotText(ctx->model, kModelDriverVersionText) : nullptr;
    return version ? version : W("");
}

void FreeEntry(DescCacheEntry* entry) {
    DescFree(entry->image);
    DescFree(entry->key);
    DescFree(entry);
}

} // namespace

int DescMakeBcsName(WCHAR* destination, const WCHAR* path) {
    destination[0] = 0;
    if (!path)
        return 0;
    size_t n = WideLength(path);
    // The extension of the file name only: a dot in a folder name is no extension.
    size_t stem = n;
    for (size_t i = n; i > 0; --i) {
        WCHAR c = path[i - 1];
        if (c == W('\\') || c == W('/'))
            break;
        if (c == W('.')) {
            stem = i - 1;
            break;
        }
    }
    static constexpr WCHAR kExt[] = W(".BCS");
    if (stem + 4 + 1 > kDescBcsNameChars)
        return 0;
    std::memcpy(destination, path, stem * sizeof(WCHAR));
    std::memcpy(destination + stem, kExt, sizeof kExt);
    return 1;
}

void* DescReadBcsFile(const WCHAR* path) {
    WCHAR name[kDescBcsNameChars];
    if (!DescMakeBcsName(name, path))
        return nullptr;
    // Of the data file only its last-write time counts here: one question by name, no handle.
    // A folder is no data file (it cannot be opened for reading either); whether the file can
    // be read is asked when its version is read.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return nullptr;
    HANDLE bcs = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (bcs == INVALID_HANDLE_VALUE)
        return nullptr;
    // The BCS file's time and size in one question; its bytes go straight into the image's
    // block in one read (not cleared: the read fills every byte, or the block goes).
    BY_HANDLE_FILE_INFORMATION info{};
    uint8_t* copy = nullptr;
    uint32_t size = 0;
    if (GetFileInformationByHandle(bcs, &info) &&
        CompareFileTime(&info.ftLastWriteTime, &data.ftLastWriteTime) >= 0 &&
        info.nFileSizeHigh == 0 && info.nFileSizeLow > DESC_HEADER_SIZE) {
        size = info.nFileSizeLow;
        copy = static_cast<uint8_t*>(DescAllocUncleared(size));
        DWORD read = 0;
        if (copy && (!ReadFile(bcs, copy, size, &read, nullptr) || read != size)) {
            DescFree(copy);
            copy = nullptr;
        }
    }
    CloseHandle(bcs);
    uint32_t stated = 0;
    if (copy)
        std::memcpy(&stated, copy + offsetof(DescriptionImage, totalSize), sizeof stated);
    if (copy && stated != size) {
        DescFree(copy);
        copy = nullptr;
    }
    // A file written by a compile with other tables (or by one before files were signed) may
    // hold ids those tables gave: it is compiled again, as an older file is. The word goes
    // back to the image's 0.
    if (copy) {
        uint32_t signature = 0;
        std::memcpy(&signature, copy + kBcsSignatureAt, sizeof signature);
        if (signature != DescDefaultSignature()) {
            DescFree(copy);
            copy = nullptr;
        } else {
            std::memset(copy + kBcsSignatureAt, 0, sizeof signature);
        }
    }
    return copy;
}

void DescWriteBcsFile(const void* image, const WCHAR* path) {
    WCHAR name[kDescBcsNameChars];
    if (!image || !DescMakeBcsName(name, path))
        return;
    uint32_t size;
    std::memcpy(&size, static_cast<const uint8_t*>(image) + offsetof(DescriptionImage, totalSize),
                sizeof size);
    if (size < DESC_HEADER_SIZE)
        return;
    HANDLE file =
        CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    // The header's word at kBcsSignatureAt, 0 in the image, holds the tables' signature in the
    // file.
    uint8_t head[kBcsSignatureAt + 4];
    std::memcpy(head, image, kBcsSignatureAt);
    uint32_t signature = DescDefaultSignature();
    std::memcpy(head + kBcsSignatureAt, &signature, sizeof signature);
    DWORD written = 0, rest = 0;
    BOOL ok = WriteFile(file, head, sizeof head, &written, nullptr) && written == sizeof head &&
              WriteFile(file, static_cast<const uint8_t*>(image) + sizeof head,
                        size - static_cast<DWORD>(sizeof head), &rest, nullptr) &&
              rest == size - sizeof head;
    CloseHandle(file);
    if (!ok)
        DeleteFileW(name); // a short file would only be refused later
}

void DescDeleteBcsFile(const WCHAR* path) {
    WCHAR name[kDescBcsNameChars];
    if (DescMakeBcsName(name, path))
        DeleteFileW(name);
}

DescriptionImage* DescCompileFile(SettingsContext* ctx, const WCHAR* path, int writeAllowed) {
    DescParse* parse = DescParseFile(path);
    if (!parse)
        return nullptr;
    size_t size = 0;
    void* block = DescBuildImage(parse, &size);
    if (!block)
        return nullptr;
    auto* image = static_cast<DescriptionImage*>(block);
    if (writeAllowed && (!ctx || SameVersion(image->fileVersion, 16, ExpectedVersion(ctx))))
        DescWriteBcsFile(block, path);
    DescRelocateImage(block);
    return image;
}

DescCacheEntry* DescCacheNewEntry(DescriptionImage* image, const WCHAR* path) {
    if (!image)
        return nullptr;
    WCHAR* key = MakeKey(path);
    if (!key)
        return nullptr;
    auto* entry = DescNew<DescCacheEntry>();
    if (!entry) {
        DescFree(key);
        return nullptr;
    }
    entry->word = 1;
    entry->image = image;
    entry->key = key;
    return entry;
}

int DescCacheAdd(DescriptionImage* image, const WCHAR* path) {
    DescCacheEntry* entry = DescCacheNewEntry(image, path);
    if (!entry)
        return 0;
    std::lock_guard<std::mutex> hold(cacheLock);
    if (cacheList.last)
        cacheList.last->next = entry;
    else
        cacheList.first = entry;
    cacheList.last = entry;
    ++cacheList.count;
    return 1;
}

DescriptionImage* DescCacheFind(const WCHAR* path) {
    WCHAR* key = MakeKey(path);
    if (!key)
        return nullptr;
    DescriptionImage* image = nullptr;
    {
        std::lock_guard<std::mutex> hold(cacheLock);
        for (DescCacheEntry* entry = cacheList.first; entry && !image; entry = entry->next) {
            if (SameKey(entry->key, key))
                image = entry->image;
        }
    }
    DescFree(key);
    return image;
}

void DescFreeImageCache() {
    DescCacheEntry* entry;
    {
        std::lock_guard<std::mutex> hold(cacheLock);
        entry = cacheList.first;
        cacheList = CacheList{};
    }
    while (entry) {
        DescCacheEntry* next = entry->next;
        FreeEntry(entry);
        entry = next;
    }
}

int DescCacheCount() {
    std::lock_guard<std::mutex> hold(cacheLock);
    return cacheList.count;
}

DescriptionImage* DescLoadImage(SettingsContext* ctx) {
    if (!EnvLockSessionMutex(ctx))
        return nullptr; // the shared cache file may not be touched without it
    DescriptionImage* result = nullptr;
    WCHAR* path =
        ctx ? DescGetDataFileName(ctx->infoPrinter ? ctx->infoPrinter : ctx->printer) : nullptr;
    if (path) {
        result = DescCacheFind(path);
        if (!result) {
            int writeAllowed = 1;
            auto* stored = static_cast<DescriptionImage*>(DescReadBcsFile(path));
            // The data file must be read, as it must to be compiled: one that cannot leaves
            // the BCS file alone.
            WCHAR version[16] = {};
            if (stored && !DescReadFileVersion(path, version)) {
                DescFree(stored);
                stored = nullptr;
            }
            if (stored) {
                bool modelMatches = SameVersion(ExpectedVersion(ctx), 16, version);
                if (modelMatches && SameVersion(stored->fileVersion, 16, version)) {
                    // Every offset and length is checked as it is relocated: a damaged file
                    // is never trusted, only compiled again.
                    uint32_t size = 0;
                    std::memcpy(&size,
                                reinterpret_cast<uint8_t*>(stored) +
                                    offsetof(DescriptionImage, totalSize),
                                sizeof size);
                    if (DescCheckRelocateImage(stored, size))
                        result = stored;
                    else
                        DescFree(stored);
                } else {
                    DescFree(stored);
                    DescDeleteBcsFile(path);
                    writeAllowed = modelMatches ? 1 : 0;
                }
            }
            if (!result)
                result = DescCompileFile(ctx, path, writeAllowed);
            // An image the cache cannot hold would never be freed: out of memory, no image.
            if (result && !DescCacheAdd(result, path)) {
                DescFree(result);
                result = nullptr;
            }
        }
        DescFree(path);
    }
    EnvUnlockSessionMutex(ctx);
    return result;
}

const WCHAR* DescGetUiResDllName(const SettingsContext* ctx) {
    return ctx && ctx->descImage ? ctx->descImage->uiResDllName : nullptr;
}
