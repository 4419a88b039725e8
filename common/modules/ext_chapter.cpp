// Engine half of module 4: the chapter table (pages that start a chapter from a tray, page
// ranges from a tray, other special pages), its storage in the settings INI and in settings
// files, its check against the trays the printer has, the media types of the special pages
// and the chapter default trays.
#include "common/modules/modules.h"

#include "common/base/decimal.h"
#include "common/base/wide_path.h"
#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/option_names.h"
#include "common/catalogue/settings_context.h"
#include "common/device/bidi_query.h"
#include "common/rules/devmode_validate.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/persistence.h"
#include "common/storage/store_ini.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/module_data.h"
#include "common/storage/settings_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A stored capacity beyond this is taken as this: the table is one allocation of that many
// entries.
constexpr int kChapterCapacityLimit = 999;
// Fifteen characters and the terminating null, the same width as the range texts handed to
// ExtMergeChapterEntries.
constexpr int kRangeChars = 16;
// ExtChapterTraysFit fills these keys in the order in which the chapter list first uses each tray.
constexpr int kUsedTrayKeys = 8;
constexpr unsigned kUsedTrays[kUsedTrayKeys] = {Key::wdmChapterUseTray1, Key::wdmChapterUseTray2,
                                                Key::wdmChapterUseTray3, Key::wdmChapterUseTray4,
                                                Key::wdmChapterUseTray5, Key::wdmChapterUseTray6,
                                                Key::wdmChapterUseTray7, Key::wdmChapterUseTray8};
// The order is fixed by the media codes: ExtSpecialPageBroadcast uses code - 303 as the index, so
// 303 selects the first key and 307 the fifth.
constexpr unsigned kSpecialMediaKeys[] = {Key::rdmCoverMediaType, Key::rdmBackCoverMediaType,
                                          Key::rdmMPInputMediaType, Key::rdmChapterMediaType,
                                          Key::rdmReverseCoverMediaType};
constexpr unsigned kFirstMediaCode = 303, kLastMediaCode = 307;
constexpr unsigned kChapterPage = 1044, kChapterList = Ctl::CHAPTER_CHOICE_CHAPTER;
// Set in the load flags, this bit makes placeOf choose the region section instead of the printer
// section.
constexpr DWORD kRegionSection = 0x8;

// The chapter default trays a device reports by the flag bits of a tray, with the mark each
// sets in the acquisition's function byte; a reset gives them the first tray's value.
struct ChapterDefault {
    uint32_t flag;
    unsigned key;
    BYTE mark;
};
// The three bits are the ones ExtTrayClassOf tests for kinds 1 to 3. ExtSetChapterDefaultTray
// stops at the first matching row, so the order decides for a tray with several bits.
constexpr ChapterDefault kChapterDefaults[] = {{0x20, Key::rdmChapterDefTray1, 4},
                                               {0x40, Key::rdmChapterDefTray2, 8},
                                               {0x80, Key::rdmChapterDefTray3, 16}};
constexpr DWORD kFirstDeviceTray = 3;

// Maps a tray source to the small index that tells trays apart when chapters are counted; sources
// with the same index count as one tray.
struct TrayRow {
    int source;
    int index;
};
// A source of 0 ends the table, so no real row may use it. ExtChapterTraysFit folds the index
// modulo 32: 286 becomes 30 and 299 becomes 11, which no other row here uses. A new row has to
// keep clear of the folded values too, unless it is meant to count as the same tray.
constexpr TrayRow kTrayIndex[] = {
    {2, 0},      {3, 1},      {5, 2},      {6, 3},      {7, 25},     {169, 25},    {4, 27},
    {618, 27},   {8, 28},     {800, 25},   {801, 25},   {823, 29},   {439, 4},     {839, 5},
    {837, 6},    {865, 3},    {866, 4},    {13260, 16}, {13261, 17}, {13262, 18},  {13263, 19},
    {13738, 14}, {13663, 15}, {13254, 14}, {13255, 15}, {13364, 13}, {13551, 286}, {13552, 299},
    {13624, 1},  {13625, 2},  {13626, 3},  {13627, 4},  {0, 0}};

// The table block: its capacity, then capacity + 1 entries (the last always empty).
struct ChapterTable {
    int32_t capacity;
    int32_t reserved;
    // Declared with one element but allocated by tableBytes with capacity + 1.
    ChapterEntry entries[1];
};

// The extra entry lets code read index `capacity` as an end mark: a capacity of 20 gives 21
// entries, and a capacity of 0 still gives one.
size_t tableBytes(int capacity) {
    return offsetof(ChapterTable, entries) +
           static_cast<size_t>(capacity + 1) * sizeof(ChapterEntry);
}

int64_t option(SettingsContext* ctx, unsigned key) {
    return static_cast<int64_t>(ItemGetOptionById(ctx, key, nullptr));
}

// Clamped in 64 bits before the narrowing, so a negative option gives 0 and 1500 gives 999.
int wantedCapacity(SettingsContext* ctx) {
    return static_cast<int>(
        std::clamp<int64_t>(option(ctx, Key::wdmChapterMax), 0, kChapterCapacityLimit));
}

ChapterTable* tableOf(SettingsContext* ctx) {
    return static_cast<ChapterTable*>(ctx->work->chapterTable);
}

// The capacity is fixed when the table is first made; a later change of wdmChapterMax does not
// resize it. The block comes zeroed, and a page of 0 is what marks an entry as empty. Null on no
// memory.
ChapterTable* ensureTable(SettingsContext* ctx) {
    if (ChapterTable* t = tableOf(ctx))
        return t;
    const int capacity = wantedCapacity(ctx);
    auto* t = static_cast<ChapterTable*>(GlobalAlloc(GPTR, tableBytes(capacity)));
    if (t) {
        t->capacity = capacity;
        ctx->work->chapterTable = t;
    }
    return t;
}

// The number of entries the operations work on: wdmChapterMax within the table's capacity.
int maxOf(SettingsContext* ctx, const ChapterTable* t) {
    // With a table made for 20 entries, a later maximum of 50 still gives 20, and one of 10 gives
    // 10.
    return std::min(wantedCapacity(ctx), t->capacity);
}

// The stored count is not limited to the table here; callers that index with it have to bound it
// themselves.
int countOf(SettingsContext* ctx) {
    return static_cast<int>(option(ctx, Key::wdmChapterNum));
}

void setCount(SettingsContext* ctx, int n) {
    ItemSetOptionById(ctx, Key::wdmChapterNum, static_cast<uint64_t>(n));
}

enum Field { kPage = 1, kTray = 2, kKind = 3, kPrint = 4, kRange = 5 };

// Entries count from 0 but their names from 1: n = 0 with kTray gives "wdmChapterTray1". A field
// without a branch of its own, which is kPrint, takes the last name.
void valueName(WCHAR* buffer, int n, int field) {
    const WCHAR* base = field == kPage    ? W("wdmChapterPage")
                        : field == kTray  ? W("wdmChapterTray")
                        : field == kKind  ? W("wdmChapterKind")
                        : field == kRange ? W("wdmChapterPageRange")
                                          : W("wdmChapterPrint");
    wsprintfW(buffer, W("%s%d"), base, n + 1);
}

// Holds borrowed pointers only; neither text is copied or freed here.
struct Place {
    const WCHAR* file;
    const WCHAR* section;
};

// A null file stands for the settings INI.
Place placeOf(SettingsContext* ctx, const WCHAR* file, DWORD flags) {
    return {file ? file : PathGetSettingsIni(ctx), (flags & kRegionSection)
                                                       ? SetFileGetRegionSection(ctx)
                                                       : SetFileGetPrinterSection(ctx)};
}

// A missing value reads as 0, which for the page means an empty entry.
int readValue(const Place& p, int n, int field) {
    WCHAR name[40] = {};
    valueName(name, n, field);
    return SetFileReadInt(p.section, name, 0, p.file);
}

void writeValue(const Place& p, int n, int field, const WCHAR* text) {
    WCHAR name[40] = {};
    valueName(name, n, field);
    SetFileWriteString(p.section, name, text, p.file);
}

void writeNumber(const Place& p, int n, int field, int value) {
    WCHAR text[16] = {};
    wsprintfW(text, W("%d"), value);
    writeValue(p, n, field, text);
}

// The last page of a range text: the number after "-", or the whole text without one.
int lastPageOf(const WCHAR* range) {
    // Works on a terminated copy and restarts behind each "-": "12-20" gives 20, and "5" gives 5.
    WCHAR text[kRangeChars + 1] = {};
    WideCopy(text, kRangeChars + 1, range);
    text[kRangeChars] = 0;
    const WCHAR* p = text;
    for (const WCHAR* q = text; *q; ++q)
        if (*q == W('-'))
            p = q + 1;
    return StrToLong32(p);
}

// Clears all 16 characters first and copies at most 15, so the result is terminated and carries no
// rest of an older text. A null source gives an empty range.
void copyRange(WCHAR* dst, const WCHAR* src) {
    std::memset(dst, 0, kRangeChars * sizeof(WCHAR));
    if (src)
        for (int i = 0; i < kRangeChars - 1 && src[i]; ++i)
            dst[i] = src[i];
}

} // namespace

// Walks the entries up to the first empty one and counts the different trays of those with kind 0,
// one mask bit per tray index. The tray count and the used-tray keys are written along the way, so
// the call changes settings as well as checking them. With wdmChapterTrayMax at 2, the third
// different tray ends it with kChapterTooManyTrays.
int ExtChapterTraysFit(SettingsContext* ctx, const ChapterEntry* t, int max) {
    const int64_t trayMax = option(ctx, Key::wdmChapterTrayMax);
    uint32_t mask = 0;
    int used = 0;
    for (int n = 0; n < max && t[n].page != 0; ++n) {
        if (t[n].kind == 0) {
            const uint32_t bit =
                1u << (static_cast<unsigned>(ExtChapterTrayIndex(ctx, t[n].tray)) % 32);
            if (!(mask & bit)) {
                mask |= bit;
                ++used;
                ItemSetValue(ctx, Key::wdmChapterTrayNum, static_cast<uint64_t>(used));
                // Only eight trays are kept; a ninth never takes the first one's place.
                if (used <= kUsedTrayKeys)
                    ItemSetValue(ctx, kUsedTrays[used - 1], static_cast<uint64_t>(t[n].tray));
                if (used > trayMax)
                    return kChapterTooManyTrays;
            }
        }
        // An entry with print 2 clashes with any entry of print 1 from the same tray. The inner
        // loop starts at 0 again, so the clash is found whichever of the two comes first.
        if (t[n].print == 2)
            for (int m = 0; m < max && t[m].page != 0; ++m)
                if (t[m].print == 1 && t[m].tray == t[n].tray)
                    return kChapterPrintSidesClash;
    }
    return kChapterTraysFit;
}

// Without `make` a context that has no table yet gives null and a maximum of 0, and nothing is
// allocated.
ChapterEntry* ExtChapterTable(SettingsContext* ctx, int* max, bool make) {
    ChapterTable* t = !ctx || !ctx->work ? nullptr : make ? ensureTable(ctx) : tableOf(ctx);
    if (max)
        *max = t ? maxOf(ctx, t) : 0;
    return t ? t->entries : nullptr;
}

// Valid indices lie below the stored count, not just below the capacity, so with a count of 0 even
// entry 0 is null. For an index within the count, the table is made on demand.
ChapterEntry* ExtGetChapterEntry(SettingsContext* ctx, int n) {
    if (!ctx || !ctx->work || n < 0 || n >= countOf(ctx))
        return nullptr;
    ChapterTable* t = ensureTable(ctx);
    return t && n < t->capacity ? &t->entries[n] : nullptr;
}

// Entry pointers handed out before are invalid afterwards. With the pointer reset, the next use
// makes a new table from the current wdmChapterMax.
void ExtFreeChapterTable(SettingsContext* ctx) {
    if (ctx && ctx->work && ctx->work->chapterTable) {
        GlobalFree(ctx->work->chapterTable);
        ctx->work->chapterTable = nullptr;
    }
}

// Relies on wdmChapterNum being loaded already, since that count decides how many entries are
// read. With a count of 3 and a maximum of 10, entries 0 to 2 are read and 3 to 9 cleared; with a
// count of 12, ten are read and 12 is still returned.
int ExtLoadChapterList(SettingsContext* ctx, const WCHAR* file, DWORD flags) {
    const int count = countOf(ctx);
    // Asking for entry 0 makes the table if needed and fails when the count is 0 or memory is
    // short; tableOf below is therefore not null.
    if (!ExtGetChapterEntry(ctx, 0))
        return count;
    ChapterTable* t = tableOf(ctx);
    const Place p = placeOf(ctx, file, flags);
    const int max = maxOf(ctx, t);
    for (int n = 0; n < max; ++n) {
        ChapterEntry& e = t->entries[n];
        e = ChapterEntry{};
        if (n >= count)
            continue;
        e.page = static_cast<int16_t>(readValue(p, n, kPage));
        e.kind = static_cast<uint8_t>(readValue(p, n, kKind));
        e.tray = static_cast<int16_t>(readValue(p, n, kTray));
        e.print = static_cast<uint8_t>(readValue(p, n, kPrint));
        WCHAR name[40] = {};
        valueName(name, n, kRange);
        WCHAR range[kRangeChars] = {};
        SetFileReadString(p.section, name, W(""), range, kRangeChars, p.file);
        copyRange(e.range, range);
    }
    return count;
}

// Writes to the printer section whatever the file. ExtGetChapterEntry answers null from the stored
// count on, which ends the loop before the table's maximum.
int ExtSaveChapterList(SettingsContext* ctx, const WCHAR* file) {
    const Place p = placeOf(ctx, file, 0);
    ChapterTable* t = ensureTable(ctx);
    const int max = t ? maxOf(ctx, t) : 0;
    for (int n = 0; n < max; ++n) {
        const ChapterEntry* e = ExtGetChapterEntry(ctx, n);
        if (!e)
            break;
        writeNumber(p, n, kPage, e->page);
        writeNumber(p, n, kKind, e->kind);
        writeNumber(p, n, kTray, e->tray);
        writeNumber(p, n, kPrint, e->print);
        // One character longer than the entry's range, so a range without a null is still written
        // as a terminated text.
        WCHAR range[kRangeChars + 1] = {};
        std::memcpy(range, e->range, sizeof e->range);
        writeValue(p, n, kRange, range);
        // An empty entry inside the count ends the list and corrects the count: if the third of
        // five entries has page 0, the count becomes 2.
        if (e->page == 0) {
            setCount(ctx, n);
            break;
        }
    }
    return 0;
}

// Merges a list of pages, ascending and ended by 0, into the table, which is sorted by page. The
// new entries all take kind, tray and print from the current keys. Table pages 2 and 9 merged with
// 5 and 9 give 2, 5, 9, the last one being the new entry. On a refusal the table gets its former
// entries back and the reason is returned.
int ExtMergeChapterEntries(SettingsContext* ctx, const int32_t* pages, const WCHAR (*ranges)[16]) {
    ChapterTable* table = ensureTable(ctx);
    if (!table || !pages)
        return kChapterTableFull;
    const int max = maxOf(ctx, table);
    ChapterEntry* t = table->entries;
    // The merge reads old entries from this copy while it overwrites the table in place; the copy
    // also restores the table on a refusal. The empty entry at index max stops the reading of a
    // full list.
    std::vector<ChapterEntry> s(t, t + max + 1);
    s[static_cast<size_t>(max)] = ChapterEntry{};
    const auto kind = static_cast<uint8_t>(ItemGetValue(ctx, Key::wdmChapterKind, nullptr));
    const auto tray = static_cast<int16_t>(ItemGetValue(ctx, Key::wdmChapterTray, nullptr));
    const auto print = static_cast<uint8_t>(ItemGetValue(ctx, Key::wdmChapterPrint, nullptr));
    const bool coverOn = ItemGetValue(ctx, Key::rdmFuncSelectCover, nullptr) != 0 &&
                         ItemGetValue(ctx, Key::rdmCoverType, nullptr) != 1;
    // `i` runs over the new pages, `k` over the old entries and `j` over the merged result.
    size_t i = 0, k = 0;
    int j = 0;
    // The plain tests of `refused` below need kChapterMerged, and likewise kChapterTraysFit, to be
    // 0.
    int refused = kChapterMerged;
    for (;;) {
        const int page = pages[i];
        if (s[k].page == 0 && page == 0)
            break;
        // Tested after the end condition, so a result that fills the table exactly is accepted and
        // only a further entry is refused.
        if (j == max) {
            refused = kChapterTableFull;
            break;
        }
        if (page != 0 && ranges) {
            const int first = page;
            // A page of another kind counts as a range of one page, so it can also clash with a
            // range.
            const int last = kind == 3 ? lastPageOf(ranges[i]) : page;
            const bool newRange = kind == 3;
            bool overlap = false;
            if (t[j].kind == 3) {
                const int tFirst = t[j].page, tLast = lastPageOf(t[j].range);
                // Covers three cases: the new range starts inside the old one, ends inside it, or
                // encloses it. New pages 4-8 against old 6-10 overlap because 8 lies within 6 to
                // 10.
                overlap = (first >= tFirst && first <= tLast) ||
                          (last >= tFirst && last <= tLast) || (first <= tFirst && last >= tLast);
            } else {
                overlap = newRange && t[j].page >= first && t[j].page <= last;
            }
            if (overlap)
                refused = kChapterRangeOverlap;
            else if (newRange && first == 1 && coverOn)
                refused = kChapterRangeFromCover;
            if (refused)
                break;
        }
        // A page that has just been placed is taken once only; its repetition in the new list is
        // passed over.
        if (j >= 1 && t[j - 1].page == page) {
            ++i;
        } else if (s[k].page == 0 || (page != 0 && page <= s[k].page)) {
            // An old entry for the same page is stepped over, so the new one replaces it.
            if (s[k].page == page)
                ++k;
            ChapterEntry e{};
            e.page = static_cast<int16_t>(page);
            e.kind = kind;
            // The other kinds keep tray and print at 0 from the initialisation.
            if (kind == 0 || kind == 3) {
                e.tray = tray;
                e.print = print;
            }
            if (kind == 3 && ranges)
                copyRange(e.range, ranges[i]);
            t[j] = e;
            ++i;
            ++j;
        } else {
            t[j] = s[k];
            ++k;
            ++j;
        }
    }
    // Trays are checked only on the complete result, since a clash can lie between an old and a
    // new entry.
    if (!refused)
        refused = ExtChapterTraysFit(ctx, t, max);
    if (refused) {
        std::copy(s.begin(), s.end(), t);
        return refused;
    }
    // The loop includes index max, which keeps the end mark behind the last usable entry empty.
    for (int n = j; n <= max; ++n)
        t[n] = ChapterEntry{};
    setCount(ctx, j);
    return kChapterMerged;
}

// Reduces the merge result to 0 for success and 1 for a refusal; the reason is not passed on.
int ExtStoreChapterEntry(SettingsContext* ctx, int, const int32_t* pages,
                         const WCHAR (*ranges)[16]) {
    return ExtMergeChapterEntries(ctx, pages, ranges) == kChapterMerged ? 0 : 1;
}

// Closes the gap by copying from a snapshot and leaving out index n. With room for four and pages
// 2, 5, 9, deleting n = 1 gives 2, 9 and two empty entries, so the count becomes 2. Without the
// chapter page, its list control or a table, nothing changes and the answer is 1.
int ExtDeleteChapterEntry(SettingsContext* ctx, int n) {
    OptionGroup* page = ItemFindGroup(ctx, kChapterPage);
    ChapterTable* table = ensureTable(ctx);
    if (!page || !ItemFindMemberByControlId(ctx, page, kChapterList) || !table)
        return 1;
    const int max = maxOf(ctx, table);
    ChapterEntry* t = table->entries;
    const std::vector<ChapterEntry> s(t, t + max + 1);
    bool counted = false;
    int from = 0;
    for (int j = 0; j < max; ++j) {
        if (from == n)
            ++from;
        // The last slot is emptied because a removal from a full table leaves nothing to move into
        // it.
        t[j] = (j == max - 1 || from > max) ? ChapterEntry{} : s[static_cast<size_t>(from)];
        ++from;
        // The first empty slot gives the new count; the flag keeps later empty slots from
        // overwriting it and the remembered former count.
        if (!counted && t[j].page == 0) {
            counted = true;
            ctx->work->chapterCountBeforeDelete = countOf(ctx);
            setCount(ctx, j);
        }
    }
    return 0;
}

int ExtClearChapterList(SettingsContext* ctx) {
    ChapterTable* table = ensureTable(ctx);
    if (!table)
        return 0;
    const int max = maxOf(ctx, table);
    for (int n = 0; n < max; ++n)
        table->entries[n] = ChapterEntry{};
    // The old count has to be remembered before setCount replaces it.
    ctx->work->chapterCountBeforeDelete = countOf(ctx);
    setCount(ctx, 0);
    return 0;
}

// A missing list counts as different. Both lists need as many entries as the context's current
// count, limited by the table's capacity; without a table nothing is compared and the answer is 0.
int ExtChapterListsDiffer(SettingsContext* ctx, const ChapterEntry* a, const ChapterEntry* b) {
    if (!a || !b)
        return 1;
    const ChapterTable* t = tableOf(ctx);
    const int count = std::min(countOf(ctx), t ? t->capacity : 0);
    for (int n = 0; n < count; ++n)
        if (a[n].page != b[n].page || a[n].kind != b[n].kind || a[n].tray != b[n].tray ||
            a[n].print != b[n].print)
            return 1;
    return 0;
}

int ExtTrayIndexOfSource(int source) {
    for (const TrayRow* row = kTrayIndex; row->source != 0; ++row)
        if (row->source == source)
            return row->index;
    // An unknown source shares index 0 with source 2.
    return 0;
}

// An option of 0 ends the table, so a name whose value came out as 0 would hide the rows behind
// it; the assertion below guards the first and the last named row.
constexpr TrayOption kTrayOptions[] = {{OptionValueOf("DMBIN_AUTO"), 7},
                                       {OptionValueOf("DMBIN_MANUAL"), 4},
                                       {OptionValueOf("DMBIN_TRAY1"), 2},
                                       {OptionValueOf("DMBIN_TRAY2"), 3},
                                       {OptionValueOf("DMBIN_TRAY3"), 5},
                                       {OptionValueOf("DMBIN_TRAY4"), 6},
                                       {OptionValueOf("DMBIN_LCT"), 169},
                                       {OptionValueOf("DMBIN_TRAY2_OPTION"), 13624},
                                       {OptionValueOf("DMBIN_TRAY6"), 839},
                                       {OptionValueOf("DMBIN_TRAY7"), 837},
                                       {OptionValueOf("DMBIN_EXT1"), 13551},
                                       {OptionValueOf("DMBIN_TRAY14"), 13552},
                                       {0, 0}};
static_assert(OptionValueOf("DMBIN_AUTO") != 0 && OptionValueOf("DMBIN_TRAY14") != 0);

const TrayOption* ExtTrayOptions() {
    return kTrayOptions;
}

// A value without a row is returned unchanged, because it may already be a source that kTrayIndex
// knows.
int ExtTrayValueOfOption(int option) {
    for (const TrayOption* row = kTrayOptions; row->option != 0; ++row)
        if (row->option == option)
            return row->trayValue;
    return option;
}

// Goes from tray to option, from option to tray value and from there to the index: DMBIN_LCT
// becomes 169 and then 25. Without the chapter tray item the tray number itself takes the option's
// place.
int ExtChapterTrayIndex(SettingsContext* ctx, int tray) {
    SettingItem* item = ItemFind(ctx, Key::wdmChapterTray);
    const uint64_t option = item ? ItemMapToOption(ctx, item, static_cast<uint64_t>(tray))
                                 : static_cast<uint64_t>(tray);
    return ExtTrayIndexOfSource(ExtTrayValueOfOption(static_cast<int>(option)));
}

int ExtIsChapterKey(SettingsContext*, const SettingItem* item) {
    // A range test, so it relies on the chapter keys having consecutive ids from wdmChapterNum to
    // wdmChapterUseTray8.
    return item && item->id >= Key::wdmChapterNum && item->id <= Key::wdmChapterUseTray8 ? 1 : 0;
}

// Kind 0 asks for any of the three chapter bits (0xE0 = 0x20 | 0x40 | 0x80), kinds 1 to 3 for one
// each. A tray with 0x40 alone answers 1 for kinds 0 and 2.
int ExtTrayClassOf(uint32_t trayFlags, uint32_t kind) {
    switch (kind) {
    case 0:
        return (trayFlags & 0xE0) ? 1 : 0;
    case 1:
        return (trayFlags & 0x20) ? 1 : 0;
    case 2:
        return (trayFlags & 0x40) ? 1 : 0;
    case 3:
        return (trayFlags & 0x80) ? 1 : 0;
    default:
        return 0;
    }
}

// Validates the table through the single-entry keys: each entry is put into the kind, tray and
// print keys, refreshed there and read back. The user's own values of these keys are saved first
// and restored at the end, so an early return added to the loop would lose them.
void ExtRevalidateChapterEntries(SettingsContext* ctx) {
    const uint64_t kept[3] = {ItemGetValue(ctx, Key::wdmChapterKind, nullptr),
                              ItemGetValue(ctx, Key::wdmChapterTray, nullptr),
                              ItemGetValue(ctx, Key::wdmChapterPrint, nullptr)};
    const ChapterTable* t = tableOf(ctx);
    const int count = t ? std::min(maxOf(ctx, t), countOf(ctx)) : 0;
    for (int n = 0; n < count; ++n) {
        ChapterEntry& e = tableOf(ctx)->entries[n];
        // All three keys are set before the first refresh, so none of them still holds a value of
        // the preceding entry.
        ItemSetValue(ctx, Key::wdmChapterKind, e.kind);
        ItemSetValue(ctx, Key::wdmChapterTray, static_cast<uint64_t>(static_cast<int64_t>(e.tray)));
        ItemSetValue(ctx, Key::wdmChapterPrint, e.print);
        DmRefreshNode(ctx, Key::wdmChapterKind);
        e.kind = static_cast<uint8_t>(ItemGetValue(ctx, Key::wdmChapterKind, nullptr));
        DmRefreshNode(ctx, Key::wdmChapterTray);
        const auto tray = static_cast<int16_t>(ItemGetValue(ctx, Key::wdmChapterTray, nullptr));
        // When the refresh changed the tray, the first used-tray key that held the old one
        // follows, which keeps those keys in step with the list.
        if (tray != e.tray) {
            for (unsigned key : kUsedTrays)
                if (static_cast<int16_t>(ItemGetValue(ctx, key, nullptr)) == e.tray) {
                    ItemSetValue(ctx, key, static_cast<uint64_t>(static_cast<int64_t>(tray)));
                    break;
                }
            e.tray = tray;
        }
        DmRefreshNode(ctx, Key::wdmChapterPrint);
        e.print = static_cast<uint8_t>(ItemGetValue(ctx, Key::wdmChapterPrint, nullptr));
    }
    ItemSetValue(ctx, Key::wdmChapterKind, kept[0]);
    ItemSetValue(ctx, Key::wdmChapterTray, kept[1]);
    ItemSetValue(ctx, Key::wdmChapterPrint, kept[2]);
}

// Runs once per work area; later calls answer 1 at once. The first call returns the result of
// StoreLoadArea, and the loaded flag is set whatever that result is.
int ExtLoadChapterSettingsOnce(SettingsContext* ctx) {
    if (ctx->work->chapterLoaded)
        return 1;
    // The table's sizes first: the load of the list makes the table with the stored capacity
    // (made with the size the context had before, it could hold none of the stored entries).
    // The settings INI overrides the sizes the model description gives.
    const WCHAR* ini = PathGetSettingsIni(ctx);
    const WCHAR* section = SetFileGetPrinterSection(ctx);
    for (unsigned key : {Key::wdmChapterMax, Key::wdmChapterTrayMax})
        if (const WCHAR* name = ItemGetKeyName(ctx, key)) {
            // The present value serves as the default, so a size the INI does not hold stays as it
            // was.
            const auto given = static_cast<int>(ItemGetValue(ctx, key, nullptr));
            ItemSetValue(ctx, key,
                         static_cast<uint64_t>(SetFileReadInt(section, name, given, ini)));
        }
    // The matching area-loaded event makes ExtChapterNotify read the chapter list.
    const int result = StoreLoadArea(ctx->printer, ctx, AREA_WORK, kStoreModeKeyName);
    // Entries are checked only after the list is in the table; the event comes back to
    // ExtRevalidateChapterEntries through ExtChapterNotify.
    CtxNotifyModules(ctx, kModEventRevalidateExtData, nullptr);
    ctx->work->chapterLoaded = 1;
    return result;
}

// Gives all special pages the media type of the one that was changed.
void ExtSyncSpecialPageMedia(SettingsContext* ctx, unsigned key) {
    const uint64_t value = ItemGetValue(ctx, key, nullptr);
    for (unsigned other : kSpecialMediaKeys)
        if (other != key)
            ItemSetValue(ctx, other, value);
}

int ExtSpecialPageBroadcast(SettingsContext* ctx, unsigned code, void*) {
    if (code < kFirstMediaCode || code > kLastMediaCode)
        return 0;
    // Code 305 gives index 2 and so spreads the value of rdmMPInputMediaType.
    ExtSyncSpecialPageMedia(ctx, kSpecialMediaKeys[code - kFirstMediaCode]);
    return 1;
}

// Only the first matching row counts: flags of 0x60 set rdmChapterDefTray1 and add mark 4, but
// leave rdmChapterDefTray2 alone. Marks are added to those already in the byte, and a null `marks`
// is allowed.
void ExtSetChapterDefaultTray(SettingsContext* ctx, uint32_t trayFlags, uint32_t tray,
                              BYTE* marks) {
    for (const ChapterDefault& d : kChapterDefaults)
        if (trayFlags & d.flag) {
            ItemSetValue(ctx, d.key, tray);
            if (marks)
                *marks |= d.mark;
            return;
        }
}

// All three keys get the same mapped code of device tray 3.
void ExtResetChapterDefaultTrays(SettingsContext* ctx) {
    const DWORD first = BidiMapTrayCode(kFirstDeviceTray);
    for (const ChapterDefault& d : kChapterDefaults)
        ItemSetValue(ctx, d.key, first);
}

// Entry point through which the events reach this module. Event data may be null: the cases that
// need it then change nothing.
int ExtChapterNotify(SettingsContext* ctx, unsigned event, void* data, void*) {
    switch (event) {
    case kModEventSaveItem:
    case kModEventLoadItem: {
        auto* e = static_cast<ModItemEvent*>(data);
        if (!e)
            return 0;
        // Items outside the chapter keys are marked to be skipped and answered with 1; chapter
        // keys are answered with 0.
        if (!ExtIsChapterKey(ctx, e->item)) {
            e->skip = 1;
            return 1;
        }
        // A context that has not loaded the stored chapters holds none of its own: its
        // chapter keys would overwrite the stored ones with defaults.
        if (event == kModEventSaveItem && !ctx->work->chapterLoaded)
            e->skip = 1;
        return 0;
    }
    case kModEventTrayClass:
        if (auto* e = static_cast<ModTrayClassEvent*>(data))
            e->answer = static_cast<uint16_t>(ExtTrayClassOf(e->trayFlags, e->kind));
        return 1;
    case kModEventTrayMark:
        if (auto* e = static_cast<ModTrayMarkEvent*>(data))
            ExtSetChapterDefaultTray(ctx, e->trayFlags, e->trayValue, e->marks);
        return 1;
    case kModEventTrayReset:
        ExtResetChapterDefaultTrays(ctx);
        return 1;
    case kModEventRevalidateExtData:
        ExtRevalidateChapterEntries(ctx);
        return 1;
    case kModEventLoadExtData: {
        // The load runs even when no event data is there to receive its result.
        const int result = ExtLoadChapterSettingsOnce(ctx);
        if (data)
            static_cast<ModValueEvent*>(data)->value = result;
        return 1;
    }
    case kModEventChapterHook:
        if (ItemGetValue(ctx, Key::rdmFuncSelectChapter, nullptr) != 0)
            ItemLoadExtData(ctx);
        return 1;
    // Only the work area loaded by key names brings the list along. The event follows the area's
    // keys, so the count that ExtLoadChapterList needs is there.
    case kModEventAreaLoaded:
        if (auto* e = static_cast<ModAreaEvent*>(data);
            e && e->area == AREA_WORK && e->flags == kStoreModeKeyName)
            ExtLoadChapterList(ctx, nullptr, 0);
        return 0;
    case kModEventAreaSaved:
        // Only a list that was loaded (or read from a settings file) is stored: an unloaded
        // table is empty, and storing it would empty the stored list.
        if (auto* e = static_cast<ModAreaEvent*>(data);
            e && e->area == AREA_WORK && e->flags == kStoreModeKeyName && ctx->work->chapterLoaded)
            ExtSaveChapterList(ctx, nullptr);
        return 0;
    case kModEventFileTransfer: {
        auto* e = static_cast<ModFileEvent*>(data);
        SettingItem* item = ItemFind(ctx, Key::wdmChapterNum);
        if (!e || !item)
            return 0;
        const DWORD f = e->flags;
        // These state bits of the count item decide whether a preset transfer includes the chapter
        // list.
        const bool marked = (item->state & 0xC) != 0;
        // The first test is an exact comparison, so a read with further flag bits needs either the
        // preset bit and a marked item or the default bit. Only the plain read goes on to set
        // chapterLoaded.
        if (f == kSfRead || ((f & kSfPreset) && (f & kSfRead) && marked) ||
            ((f & kSfDefault) && (f & kSfRead))) {
            ExtLoadChapterList(ctx, e->file, f);
            // A settings file's chapters are the context's own from now on: neither replaced
            // by the stored ones at the next load nor kept from being stored.
            if (f == kSfRead)
                ctx->work->chapterLoaded = 1;
        } else if (f == kSfWrite || ((f & kSfPreset) && (f & kSfWrite) && marked))
            ExtSaveChapterList(ctx, e->file);
        return 0;
    }
    default:
        return 0;
    }
}
