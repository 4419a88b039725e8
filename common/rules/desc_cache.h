// The image cache: every compiled description a process uses, kept in memory for the life of
// the library and in a BCS file beside the data file (the unrelocated image) for every process.
#pragma once

#include "win/wintypes.h"

struct DescriptionImage;
struct SettingsContext;

// Characters of the BCS name buffer.
constexpr size_t kDescBcsNameChars = 264;

// One cached image. The key is the whole data-file path, upper-cased, so paths that differ
// only in case share an image and no two data files ever do.
struct DescCacheEntry {
    DescCacheEntry* next;
    DWORD word; // 1
    DescriptionImage* image;
    WCHAR* key;
};

// The relocated image of the context's data file, from memory, the BCS file or a new compile;
// null when there is none (no data file, a description that does not parse, no memory, or the
// session mutex could not be had). The image belongs to the cache.
DescriptionImage* DescLoadImage(SettingsContext* ctx);
// Compiles a data file into a relocated image (freed with DescFree unless cached); writes the
// BCS file when allowed and the context (if any) expects the new image's version.
DescriptionImage* DescCompileFile(SettingsContext* ctx, const WCHAR* path, int writeAllowed);
// A heap copy of the data file's BCS file (unrelocated) when it is at least as new as the data
// file, of the size its header states and written with this build's tables; null otherwise.
// Its offsets and lengths are checked as it is relocated (DescCheckRelocateImage).
void* DescReadBcsFile(const WCHAR* path);
// Writes an unrelocated image as the data file's BCS file; errors are ignored.
void DescWriteBcsFile(const void* image, const WCHAR* path);
// Deletes the data file's BCS file, if there is one.
void DescDeleteBcsFile(const WCHAR* path);
// The BCS name of a data file into `destination` (kDescBcsNameChars): the extension of the file
// name replaced by BCS, or ".BCS" appended to a name without one. 0 (destination emptied)
// when the name does not fit.
int DescMakeBcsName(WCHAR* destination, const WCHAR* path);

// The cached image of a data file (its path compared without case); null when not cached.
DescriptionImage* DescCacheFind(const WCHAR* path);
// 1 when added; 0 (nothing kept) for a null image or path or out of memory.
int DescCacheAdd(DescriptionImage* image, const WCHAR* path);
DescCacheEntry* DescCacheNewEntry(DescriptionImage* image, const WCHAR* path);
// Frees every cached image and entry; the library's detach calls it.
void DescFreeImageCache();
// Number of cached images; tests count them.
int DescCacheCount();

// The UIResDLLName text of the context's image; null when the description names none.
const WCHAR* DescGetUiResDllName(const SettingsContext* ctx);
