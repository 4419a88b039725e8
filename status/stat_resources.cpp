// The library's resource directory: the string tables in 16 languages, the status bitmaps and
// the version resource.
#include "status/stat_resources.h"

#include "status/stat_strings.h"
#include "win/resource_table.h"
#include "win/windows.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {
#include "status/stat_strings.inc"
} // namespace

// Builds one flat table of resource entries at load time and answers string and bitmap lookups
// from the same static tables. Only English, German and Japanese have tables of their own; the
// other thirteen languages listed here, and ids that a translation lacks, get the English text.
// The English table therefore decides which string ids the directory holds. TextFor makes this
// choice for both the directory and StatFindString, which keeps the two in agreement.
const LANGID kStatLanguages[16] = {0x0411, 0x0409, 0x0407, 0x040C, 0x0410, 0x040A, 0x0413, 0x041D,
                                   0x0406, 0x0414, 0x0405, 0x040E, 0x0416, 0x0415, 0x040B, 0x0804};

namespace {

constexpr QorvVersionString kVersionStrings[] = {
    {W("CompanyName"), W("ZOPRA")},
    {W("FileDescription"), W("Status data library")},
    {W("FileVersion"), W("1.2.0.3")},
    {W("InternalName"), W("QK770d64")},
    {W("OriginalFilename"), W("QK770d64.dll")},
    {W("ProductVersion"), W("1.2.0.3")},
};

const QorvVersionResource kVersion = {
    {VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION, 0x00010002, 0x00000003, 0x00010002, 0x00000003, 0x3F, 0,
     VOS_NT_WINDOWS32, VFT_DLL, 0, 0, 0},
    0x0409,
    1200,
    static_cast<DWORD>(std::size(kVersionStrings)),
    kVersionStrings,
};

// A binary search: a table whose rows are not in ascending id order can hide rows that are
// present.
template <size_t N> const StatStringRow* FindRow(const StatStringRow (&rows)[N], UINT id) {
    const StatStringRow* at =
        std::lower_bound(std::begin(rows), std::end(rows), id,
                         [](const StatStringRow& row, UINT wanted) { return row.id < wanted; });
    // lower_bound stops at the first id not below the wanted one: with ids 10 and 20, a search for
    // 15 lands on 20 and must be rejected.
    return at != std::end(rows) && at->id == id ? at : nullptr;
}

// The string of `id` in a language the library is written in: its translation, else the
// English text.
const WCHAR* TextFor(LANGID language, UINT id) {
    const StatStringRow* row = nullptr;
    if (language == 0x0407)
        row = FindRow(kStatGerman, id);
    else if (language == 0x0411)
        row = FindRow(kStatJapanese, id);
    if (!row)
        row = FindRow(kStatEnglish, id);
    return row ? row->text : nullptr;
}

size_t Length(const WCHAR* text) {
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

constexpr size_t kStringCount = std::size(kStatLanguages) * std::size(kStatEnglish);
// Has to equal what DirectoryFill writes, as the fill does no bounds check: every English row once
// per language, the bitmaps, and one version entry.
constexpr size_t kEntryCount = kStringCount + kStatBitmapCount + 1;
QorvResource directoryTable[kEntryCount];

// Fills the directory's table when the library is loaded, before anything can look it up.
struct DirectoryFill {
    DirectoryFill() {
        size_t at = 0;
        for (LANGID language : kStatLanguages)
            for (const StatStringRow& row : kStatEnglish) {
                const WCHAR* text = TextFor(language, row.id);
                // Each string is an entry under its own id, and its size counts UTF-16 units
                // without the terminator.
                directoryTable[at++] = {RT_STRING, MAKEINTRESOURCEW(row.id), language, text,
                                        static_cast<DWORD>(Length(text))};
            }
        for (const StatBitmapRow& bitmap : kStatBitmaps)
            directoryTable[at++] = {RT_BITMAP, bitmap.wideName, 0, bitmap.dib, bitmap.size};
        directoryTable[at++] = {RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO), 0x0409, &kVersion,
                                sizeof kVersion};
    }
};
const DirectoryFill directoryFill;

} // namespace

QORV_RESOURCE_DIRECTORY(directoryTable, kEntryCount);

bool StatIsLanguage(LANGID language) {
    return std::find(std::begin(kStatLanguages), std::end(kStatLanguages), language) !=
           std::end(kStatLanguages);
}

const WCHAR* StatFindString(UINT id, LANGID language, size_t* length) {
    if (!StatIsLanguage(language))
        return nullptr;
    const WCHAR* text = TextFor(language, id);
    // The length is written only when a text is found; on null the caller's variable keeps its old
    // value.
    if (text && length)
        *length = Length(text);
    return text;
}

std::span<const StatStringRow> StatStringRows(LANGID language) {
    switch (language) {
    case 0x0409:
        return kStatEnglish;
    case 0x0407:
        return kStatGerman;
    case 0x0411:
        return kStatJapanese;
    default:
        return {};
    }
}

const void* StatFindBitmap(const char* name, size_t* size) {
    for (const StatBitmapRow& bitmap : kStatBitmaps)
        if (std::strcmp(bitmap.name, name) == 0) {
            if (size)
                *size = bitmap.size;
            return bitmap.dib;
        }
    return nullptr;
}
