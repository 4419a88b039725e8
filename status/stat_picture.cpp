// Status pictures: which bitmaps the monitor draws for the most urgent status, where, in
// which order and with which raster operation; and the bitmaps themselves.
#include "status/stat_picture_tables.h"
#include "status/stat_text.h"
#include "status/stat_resources.h"
#include "status/stat_text_tables.h"

#include <algorithm>
#include <initializer_list>

namespace {

struct PictureSpec {
    char name[32];
    LONG x;
    LONG y;
    DWORD rop;
    BYTE layer;
    BYTE pad[3];
};
// The monitor receives these records as raw memory, so their size and offsets are pinned at
// compile time.
static_assert(sizeof(PictureSpec) == 48 && offsetof(PictureSpec, x) == 32 &&
              offsetof(PictureSpec, rop) == 40 && offsetof(PictureSpec, layer) == 44);

// Owns specs, a separate block, which may be null when count is 0.
struct PictureGroup {
    DWORD tag; // 200
    LONG count;
    LONG specSize; // 48
    DWORD reserved;
    PictureSpec* specs;
};
static_assert(sizeof(PictureGroup) == 24 && offsetof(PictureGroup, specs) == 16);

// Owns the block of groups; PatCreateBitmapInfo always makes exactly one.
struct PictureList {
    DWORD tag; // 201
    LONG count;
    LONG groupSize; // 24
    DWORD reserved;
    PictureGroup* groups;
};
static_assert(sizeof(PictureList) == 24 && offsetof(PictureList, groups) == 16);

constexpr BYTE kGroupTag = 200;
constexpr BYTE kListTag = 201;
constexpr const char* kDefaultRow = "STATUS_DEFAULT_BMP";

// A picture chosen but not yet in its output form. The name is only pointed to, so it must be
// static text such as a table entry or a literal.
struct Picture {
    const char* name;
    LONG x;
    LONG y;
    BYTE layer;
};

// True when some table spells out this code literally. The caller then wants exact matches in all
// the tables, so a table lacking that row falls back to its default row, not to a wildcard
// pattern.
bool IsRowPattern(const char* codeText) {
    for (size_t t = 0; t < kStatPictureTableCount; ++t)
        for (size_t r = 0; r < kStatPictureTables[t].count; ++r)
            if (std::strcmp(kStatPictureTables[t].rows[r].pattern, codeText) == 0)
                return true;
    return false;
}

// The first matching row wins, so the order of rows matters. Without a match the default row is
// used, and without that the first row, so a table must hold at least one row.
const PictureRow& RowFor(const PictureTable& table, const char* codeText, bool exact) {
    for (size_t r = 0; r < table.count; ++r) {
        const char* pattern = table.rows[r].pattern;
        if (exact ? std::strcmp(pattern, codeText) == 0 : StatPatternMatches(pattern, codeText))
            return table.rows[r];
    }
    for (size_t r = 0; r < table.count; ++r)
        if (std::strcmp(table.rows[r].pattern, kDefaultRow) == 0)
            return table.rows[r];
    return table.rows[0];
}

bool AddRow(StatArray<Picture>& set, const PictureRow& row) {
    for (const PictureDef& def : row.pictures) {
        if (!def.name)
            break;
        // Several codes or options can select the same picture; one equal in name, place and layer
        // is kept once.
        bool known = std::any_of(set.begin(), set.end(), [&](const Picture& p) {
            return std::strcmp(p.name, def.name) == 0 && p.x == def.x && p.y == def.y &&
                   p.layer == def.layer;
        });
        if (!known && !set.append({def.name, def.x, def.y, def.layer}))
            return false;
    }
    return true;
}

template <typename Change>
void ForLayers(StatArray<Picture>& set, std::initializer_list<int> layers, Change change) {
    for (Picture& p : set)
        if (std::find(layers.begin(), layers.end(), p.layer) != layers.end())
            change(p);
}

void RemoveLayer(StatArray<Picture>& set, BYTE layer) {
    // Goes from the end downwards, because removeAt shifts the later elements down and an upward
    // walk would skip one.
    for (size_t i = set.size(); i-- > 0;)
        if (set[i].layer == layer)
            set.removeAt(i);
}

// Adapts the chosen pictures to the options present. The steps depend on their order: layers are
// replaced first, so that the replacements also take part in the final sideways shift.
bool Adjust(DWORD kind, const PrnInfoEx* record, StatArray<Picture>& set) {
    auto has = [&](WORD option) { return StatRecordHasOption(record, option); };
    if (has(135))
        ForLayers(set, {10}, [](Picture& p) { p.x -= 12; });
    if (has(101) || has(102) || has(104))
        RemoveLayer(set, 90);
    // With options 33 and 101 but not 1, layer 60 becomes BM_FIN1_B at (0, 0) and ends at (12, 0),
    // while layer 146 moves 13 up and 12 right. The replacement is added even if layer 60 was
    // empty.
    if (has(33) && has(101)) {
        RemoveLayer(set, 60);
        if (!set.append({"BM_FIN1_B", 0, 0, 60}))
            return false;
        ForLayers(set, {146, 156, 158, 170}, [](Picture& p) { p.y -= 13; });
        ForLayers(set, {172, 174}, [](Picture& p) { p.y -= 12; });
    } else if (has(26) && has(101)) {
        RemoveLayer(set, 70);
        if (!set.append({"BM_FIN2_B", 0, 0, 70}))
            return false;
        ForLayers(set, {160}, [](Picture& p) { p.y += 1; });
    }
    if (!has(1))
        ForLayers(set, {60, 170, 172, 174, 156, 158, 70, 140, 142, 144, 160, 146},
                  [](Picture& p) { p.x += 12; });
    // One of two alternative layers survives: with the top bit of kind set 246 goes and 248 stays,
    // otherwise the reverse.
    RemoveLayer(set, (kind & 0x80000000u) ? 246 : 248);
    return true;
}

bool AddSpec(StatArray<PictureSpec>& specs, const char* name, const char* suffix, const Picture& p,
             DWORD rop) {
    // Starting from zeros ends the name with a NUL, as at most 31 bytes are ever written.
    PictureSpec picture{};
    size_t n = std::strlen(name);
    std::memcpy(picture.name, name, std::min(n, sizeof picture.name - 1));
    if (suffix && n + std::strlen(suffix) < sizeof picture.name)
        std::memcpy(picture.name + n, suffix, std::strlen(suffix));
    picture.x = p.x;
    picture.y = p.y;
    picture.rop = rop;
    picture.layer = p.layer;
    return specs.append(picture);
}

// The drawing order: layers upward, odd layers copied, even layers as mask then picture.
DWORD DrawingOrder(const StatArray<Picture>& set, StatArray<PictureSpec>& specs) {
    // Scanning the set once per layer keeps pictures of the same layer in the order they were
    // added. Layer 0 is not drawn.
    for (int layer = 1; layer <= 255; ++layer) {
        for (const Picture& p : set) {
            if (p.layer != layer)
                continue;
            if (layer % 2) {
                if (!AddSpec(specs, p.name, nullptr, p, SRCCOPY))
                    return kStatErrMemory;
            } else {
                // The mask name needs two more characters and a NUL in 32 bytes, so 29 characters
                // is the longest name that fits.
                if (std::strlen(p.name) >= 30)
                    return kStatErrMemory;
                // BM_FIN1_B on layer 60 yields BM_FIN1_B_B with SRCAND, which blackens the shape's
                // area, then BM_FIN1_B with SRCPAINT, which fills it in. The reverse order would
                // wipe the picture out again.
                if (!AddSpec(specs, p.name, "_B", p, SRCAND) ||
                    !AddSpec(specs, p.name, nullptr, p, SRCPAINT))
                    return kStatErrMemory;
            }
        }
    }
    return 0;
}

} // namespace

QORV_EXPORT void* WINAPI PatCreateBitmapInfo(DWORD kind, const StatItem* bundle, BYTE version) {
    if (!bundle || version != 3 || (LOWORD(kind) != 1 && LOWORD(kind) != 0x8000)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    PrnInfoEx merged{};
    if (DWORD error = StatMergedRecord(kind, bundle, &merged)) {
        SetLastError(error);
        return nullptr;
    }
    StatArray<Picture> set;
    StatArray<DWORD> codes;
    // A nonzero result does not fail the call: the set just starts empty, and Adjust may still add
    // to it.
    if (StatTopCodes(kind, &merged, codes) == 0) {
        for (DWORD code : codes) {
            char text[16];
            StatCodeText(code, text);
            bool exact = IsRowPattern(text);
            // The first table applies to every code; the others count only when their option is in
            // the device list.
            bool ok = AddRow(set, RowFor(kStatPictureTables[0], text, exact));
            for (const StatListItem* option = merged.pDeviceInfo; option && ok;
                 option = option->next)
                for (size_t t = 1; t < kStatPictureTableCount && ok; ++t)
                    if (kStatPictureTables[t].option == option->key)
                        ok = AddRow(set, RowFor(kStatPictureTables[t], text, exact));
            if (!ok) {
                SetLastError(kStatErrMemory);
                return nullptr;
            }
        }
    }
    StatArray<PictureSpec> specs;
    DWORD error = Adjust(kind, &merged, set) ? DrawingOrder(set, specs) : kStatErrMemory;
    auto* list = error ? nullptr : static_cast<PictureList*>(StatAlloc(sizeof(PictureList)));
    auto* group = list ? static_cast<PictureGroup*>(StatAlloc(sizeof(PictureGroup))) : nullptr;
    // The allocations are chained, so a null group covers a failure at any step. The list may then
    // be null too, which StatFree accepts.
    if (!group) {
        StatFree(list);
        SetLastError(error ? error : kStatErrMemory);
        return nullptr;
    }
    group->tag = kGroupTag;
    // The count must be read before release, which resets it to zero.
    group->count = static_cast<LONG>(specs.size());
    group->specSize = sizeof(PictureSpec);
    group->specs = specs.release();
    list->tag = kListTag;
    list->count = 1;
    list->groupSize = sizeof(PictureGroup);
    list->groups = group;
    SetLastError(0);
    return list;
}

QORV_EXPORT BOOL WINAPI PatDisposeBitmapInfo(void* listOrGroup) {
    if (!listOrGroup)
        return StatResult(ERROR_INVALID_PARAMETER);
    // Both tags fit in one byte, and the low byte comes first in memory, so this tells a list from
    // a group before either type is assumed.
    BYTE tag = *static_cast<const BYTE*>(listOrGroup);
    if (tag == kListTag) {
        auto* list = static_cast<PictureList*>(listOrGroup);
        for (LONG i = 0; i < list->count; ++i) {
            PictureGroup& group = list->groups[i];
            if (static_cast<BYTE>(group.tag) != kGroupTag)
                return StatResult(ERROR_INVALID_PARAMETER);
            StatFree(group.specs);
            // If a later group is refused, the list stays allocated; clearing the pointer keeps a
            // repeated call from freeing these specs twice.
            group.specs = nullptr; // the list keeps no freed specs
            group.count = 0;
        }
        StatFree(list->groups);
        StatFree(list);
        return StatResult(0);
    }
    // A group disposed of on its own must not still belong to a list, which would free the same
    // block again.
    if (tag == kGroupTag) {
        auto* group = static_cast<PictureGroup*>(listOrGroup);
        StatFree(group->specs);
        StatFree(group);
        return StatResult(0);
    }
    return StatResult(ERROR_INVALID_PARAMETER);
}

QORV_EXPORT HBITMAP WINAPI PatLoadBitmap(const char* name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The caller owns the bitmap and releases it with DeleteObject. On failure the last error is
    // whatever the system call left.
    HBITMAP bitmap = LoadBitmapA(StatModule(), name);
    if (bitmap)
        SetLastError(0);
    return bitmap;
}

QORV_EXPORT HGLOBAL WINAPI PatLoadDIBitmap(const char* name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // RT_BITMAP is a number carried in a pointer, not text, so the cast to a narrow string type is
    // harmless.
    HRSRC resource = FindResourceA(StatModule(), name, reinterpret_cast<LPCSTR>(RT_BITMAP));
    if (!resource)
        return nullptr;
    // The handle refers to data inside the module: read it through LockResource and do not free
    // it.
    HGLOBAL loaded = LoadResource(StatModule(), resource);
    if (loaded)
        SetLastError(0);
    return loaded;
}

QORV_EXPORT BOOL WINAPI PatGetPalette(LOGPALETTE* palette, DWORD* size) {
    // A null palette is accepted only together with size 0; *size is never changed.
    if (!size || (*size != 0 && !palette))
        return StatResult(ERROR_INVALID_PARAMETER);
    return StatResult(kStatErrNoPalette); // the library carries no palette
}
