// The monitor's binary status block into the printer-information record, and the record into
// the flat record older monitors read.
#include "status/stat_base.h"
#include "status/stat_record.h"

#include <cstdlib>
#include <initializer_list>
#include <span>

namespace {

// All bits set marks a number the block does not give. It has to be tested before any flag test,
// because every mask would match it.
constexpr DWORD kUnreported = 0xFFFFFFFF;

// Accepts neither null nor all ones, in 32-bit or full pointer width. On a 64-bit build the two
// differ, and a 32-bit marker widened with zeros is caught as well.
bool Reported(const void* p) {
    auto v = reinterpret_cast<uintptr_t>(p);
    return v != 0 && v != 0xFFFFFFFFu && v != UINTPTR_MAX;
}

// A list of the block: {u32 count; 4 bytes; pointer to `count` item pointers}.
struct PmList {
    // The zero default makes an absent list behave as an empty one: loops up to count never touch
    // the null items pointer.
    DWORD count = 0;
    const void* const* items = nullptr;
    // The index is not checked, so i must be below count. An item pointer that is not reported
    // comes back as null, and the loops skip it.
    const void* at(DWORD i) const {
        const void* item = items[i];
        return Reported(item) ? item : nullptr;
    }
};
// Follows two pointers: the one at offset leads to the list head, and the one at byte 8 of the
// head leads to the item pointers. If either pointer or the count is unreported, the list is
// empty; the marker taken as a count would mean over four billion items. The items are borrowed
// from the block, not copied.
PmList ListAt(const void* info, size_t offset) {
    PmList list;
    const void* p = StatReadPtr(info, offset);
    if (!Reported(p))
        return list;
    const void* items = StatReadPtr(p, 8);
    DWORD count = StatReadU32(p, 0);
    if (!Reported(items) || count == kUnreported)
        return list;
    list.count = count;
    list.items = static_cast<const void* const*>(items);
    return list;
}

// The text stays in the block's memory, so a caller that keeps it must copy it.
const char* TextAt(const void* item, size_t offset) {
    const void* p = StatReadPtr(item, offset);
    return Reported(p) ? static_cast<const char*>(p) : nullptr;
}

struct NameCode {
    const char* name;
    int code;
};
// Compares whole names and case, so "Tray 3 (LCT)" gives 11 and is not taken for "Tray 3", which
// gives 5. A null or unlisted name gives the fallback: 0 for trays and emulations, 255 for bins.
template <size_t N> int CodeOf(const NameCode (&table)[N], const char* name, int fallback) {
    if (name)
        for (const NameCode& row : table)
            if (std::strcmp(row.name, name) == 0)
                return row.code;
    return fallback;
}

constexpr NameCode kTrayNames[] = {{"Tray 1", 3}, {"Tray 2", 4},      {"Tray 3", 5},
                                   {"Tray 4", 6}, {"Bypass Tray", 1}, {"Tray 3 (LCT)", 11}};
constexpr NameCode kBinNames[] = {{"Standard Tray", 1},       {"External Tray", 34},
                                  {"Mailbox Tray 1", 7},      {"Mailbox Tray 2", 8},
                                  {"Mailbox Tray 3", 9},      {"Mailbox Tray 4", 10},
                                  {"Finisher Tray 1", 5},     {"Finisher Tray 2", 4},
                                  {"Finisher Shift Tray", 4}, {"Finisher Booklet Tray", 27}};
// Codes 1 and 2 have a further use: FromKind1 also copies the version text of those two into the
// record's own version strings.
constexpr NameCode kEmulationNames[] = {{"KXDL", 1},
                                        {"QORV", 15},
                                        {"Adobe PostScript 3", 2},
                                        {"PCL5c", 18},
                                        {"QP-GL/2", 12},
                                        {"ESC/P", 4},
                                        {"IBM5577", 7},
                                        {"PC-PR201H", 3},
                                        {"TIFF", 13},
                                        {"PCL 5e Emulation", 16},
                                        {"PCL 6 Emulation", 17},
                                        {"PCL XL Emulation", 17},
                                        {"PCL 5c Emulation", 18}};

struct PaperRow {
    int width; // 0: matches only an unreported width
    int length;
    int code;
};
// Width and length in millimetres. The order of the sides matters: 297 by 210 is code 9, 210 by
// 297 is code 8. The rows with width 0 cover lengths that come without a width.
constexpr PaperRow kPaperSizes[] = {
    {1189, 841, 90}, {841, 594, 91}, {594, 841, 88},  {594, 420, 72}, {420, 594, 86},
    {420, 297, 5},   {297, 420, 4},  {1030, 728, 92}, {728, 515, 93}, {515, 728, 89},
    {515, 364, 73},  {364, 515, 87}, {364, 257, 7},   {257, 364, 6},  {297, 210, 9},
    {210, 297, 8},   {257, 182, 11}, {182, 257, 10},  {210, 148, 13}, {148, 210, 12},
    {148, 105, 17},  {105, 148, 16}, {182, 128, 15},  {128, 182, 14}, {148, 100, 34},
    {431, 279, 58},  {279, 431, 57}, {355, 215, 21},  {215, 355, 20}, {279, 215, 23},
    {215, 279, 22},  {215, 139, 27}, {139, 215, 26},  {266, 184, 25}, {184, 266, 24},
    {330, 203, 60},  {330, 215, 62}, {330, 209, 28},  {241, 104, 53}, {104, 241, 79},
    {190, 98, 52},   {98, 190, 80},  {229, 162, 31},  {162, 229, 81}, {162, 114, 33},
    {114, 162, 82},  {220, 110, 32}, {110, 220, 83},  {390, 267, 64}, {267, 195, 66},
    {195, 267, 65},  {457, 304, 69}, {148, 200, 71},  {200, 148, 70}, {558, 431, 75},
    {0, 841, 257},   {0, 594, 258},  {0, 420, 259},   {0, 297, 260},  {0, 210, 261},
    {0, 728, 270},   {0, 515, 271},  {0, 364, 272},   {0, 257, 273},
};

// Allows 2 either way, so 295 to 299 meet 297. An unreported value turns into -1 as a 32-bit long
// and would come near 0, which is why PaperSizeOf handles width 0 itself.
bool Near(DWORD value, int target) {
    long d = static_cast<long>(value) - target;
    return d >= -2 && d <= 2;
}

// The first row that fits wins: 211 by 296 is within 2 of 210 by 297 and gives 8. An unreported
// length gives 41 at once, and a size in no row gives 2, the code AddTrays also uses for custom
// paper.
int PaperSizeOf(DWORD width, DWORD length) {
    if (length == kUnreported)
        return 41;
    for (const PaperRow& row : kPaperSizes) {
        bool widthMatches = row.width == 0 ? width == kUnreported : Near(width, row.width);
        if (widthMatches && Near(length, row.length))
            return row.code;
    }
    return 2;
}

struct BitCode {
    DWORD bit;
    int code;
};
// The order decides when several bits are set, as MediaOf stops at the first match: 1024 and 2048
// together give 8, not 3. Bit 0x800000 is not listed because AddTrays uses it to turn to the
// extended word.
constexpr BitCode kMediaBits[] = {
    {1, 1},       {2, 2},       {4, 5},        {8, 9},        {16, 10},     {32, 11},
    {64, 12},     {128, 13},    {256, 14},     {512, 15},     {1024, 8},    {2048, 3},
    {4096, 6},    {8192, 18},   {16384, 19},   {32768, 20},   {65536, 21},  {131072, 4},
    {262144, 35}, {524288, 22}, {1048576, 23}, {2097152, 24}, {4194304, 25}};
// Bits 1 and 524288 have no row, so a word with only those set gives media 0.
constexpr BitCode kExtendedMediaBits[] = {
    {2, 26},       {4, 27},       {8, 28},      {16, 29},    {32, 30},     {64, 31},
    {128, 32},     {256, 33},     {512, 34},    {1024, 17},  {2048, 7},    {4096, 36},
    {8192, 37},    {16384, 38},   {32768, 39},  {65536, 40}, {131072, 41}, {262144, 42},
    {1048576, 43}, {2097152, 44}, {4194304, 45}};
// The code of the first listed bit set in word.
template <size_t N> int MediaOf(const BitCode (&table)[N], DWORD word) {
    for (const BitCode& row : table)
        if (word & row.bit)
            return row.code;
    return 0;
}

// Media known by name: none, so a media given only by name has code 0.
constexpr std::span<const NameCode> kMediaNames{};
// CodeOf cannot serve here, since it takes an array and a C++ array cannot have zero elements; an
// empty span can be looped over.
int MediaCodeOfName(const char* name) {
    if (name)
        for (const NameCode& row : kMediaNames)
            if (std::strcmp(row.name, name) == 0)
                return row.code;
    return 0;
}

// The field called bit holds a whole number here and is compared for equality, never masked.
// PatPrnInfoExToPrnInfo later asks for the codes on the right, such as 15 for number 150.
constexpr BitCode kOptionNumbers[] = {{143, 101}, {144, 102}, {145, 104}, {146, 16},  {149, 33},
                                      {150, 15},  {151, 12},  {152, 132}, {153, 133}, {154, 134},
                                      {155, 1},   {156, 135}, {157, 3},   {523, 26},  {538, 142}};

// The tests run from empty upwards, so the lowest level wins: 0x600 gives 25, not 50, and 0x2
// gives 0 whatever else is set. No known flag, or no report, counts as full.
int LevelOf(DWORD flags) {
    if (flags == kUnreported)
        return 100;
    if (flags & (0x2 | 0x10))
        return 0;
    if (flags & 0x100)
        return 10;
    if (flags & 0x200)
        return 25;
    if (flags & 0x400)
        return 50;
    if (flags & 0x800)
        return 75;
    return 100;
}

// Tray item layouts of the block: form A and form B.
struct TrayForm {
    // Byte offsets within one tray item. The name at 0 and the level flags at 8 are the same in
    // both forms and so are not listed.
    size_t width, length, mediaName, mediaBits, state;
    bool formB;
};
constexpr TrayForm kFormA{32, 36, 40, 60, 68, false};
constexpr TrayForm kFormB{32, 36, 56, 88, 108, true};

// Adds to the tray list without emptying it, which the caller does first. A tray with an unknown
// name is still added, under key 0. False means out of memory.
bool AddTrays(PrnInfoEx* record, const PmList& list, const TrayForm& form) {
    for (DWORD i = 0; i < list.count; ++i) {
        const void* item = list.at(i);
        if (!item)
            continue;
        auto* tray = StatItemAs<TrayItem>(StatListAppend(
            record, StatListName::Tray, static_cast<WORD>(CodeOf(kTrayNames, TextAt(item, 0), 0))));
        if (!tray)
            return false;
        DWORD state = StatReadU32(item, form.state);
        // State bit 0x100 marks custom paper and overrides the measured size. The unreported value
        // also has that bit set, so it is ruled out first.
        bool custom = state != kUnreported && (state & 0x100);
        tray->paperSize = static_cast<SHORT>(
            custom ? 2
                   : PaperSizeOf(StatReadU32(item, form.width), StatReadU32(item, form.length)));
        tray->level = static_cast<SHORT>(LevelOf(StatReadU32(item, 8)));
        DWORD bits = StatReadU32(item, form.mediaBits);
        int media = 0;
        // The media comes from one of three sources: the name if the bits are unreported, the
        // extended word if form B sets 0x800000, otherwise the plain bits. An extended pointer
        // that is not reported leaves 0.
        if (bits == kUnreported) {
            media = MediaCodeOfName(TextAt(item, form.mediaName));
        } else if (form.formB && (bits & 0x800000)) {
            const void* extended = StatReadPtr(item, 96);
            if (Reported(extended))
                media = MediaOf(kExtendedMediaBits, StatReadU32(extended, 0));
        } else {
            media = MediaOf(kMediaBits, bits);
        }
        tray->media = static_cast<SHORT>(media);
        // Form B drops bit 0x100 once the paper size has used it, so 0x104 is stored as 0x4. The
        // unreported marker is kept whole so that it can still be recognised.
        tray->state = form.formB && state != kUnreported ? state & ~0x100u : state;
    }
    return true;
}

// Each flag bit refreshes one part of the record, and parts not asked for keep their values. An
// error return leaves what was already written in place.
DWORD FromKind1(DWORD kind, const void* info, DWORD flags, PrnInfoEx* record) {
    // The status word and the item list both add to the engine list, so it is emptied once, before
    // either. Emptying it in the 0x2 step would lose the entries of the 0x1 step.
    if (flags & 0x3)
        StatListEmpty(record, StatListName::Engine);
    if (flags & 0x1) {
        const void* wordAt = StatReadPtr(info, 0);
        DWORD word = Reported(wordAt) ? StatReadU32(wordAt, 0) : kUnreported;
        if (word != kUnreported) {
            // Bit 0 gives both status and its opposite, notReady. For 0x08000001, status is 1,
            // notReady 0 and noResponse 1, and the entry 0xFFFFFF02 is added below.
            record->status = word & 1;
            record->notReady = !(word & 1);
            record->noResponse = (word >> 27) & 1;
            record->printing = (word >> 22) & 1;
            bool ok = true;
            if (word & (1u << 27))
                ok = StatRecordAddEngineStatus(record, 0xFFFFFF02) != nullptr;
            // The top bit of kind holds back the entries 10003 and 10023, while the fields above
            // are set either way.
            if (!(kind & 0x80000000)) {
                if (ok && (word & (1u << 7)))
                    ok = StatRecordAddEngineStatus(record, 10003) != nullptr;
                if (ok && (word & (1u << 22)))
                    ok = StatRecordAddEngineStatus(record, 10023) != nullptr;
            }
            if (!ok)
                return kStatErrMemory;
        }
    }
    if (flags & 0x4) {
        StatListEmpty(record, StatListName::Emul);
        PmList list = ListAt(info, 16);
        for (DWORD i = 0; i < list.count; ++i) {
            const void* item = list.at(i);
            if (!item)
                continue;
            int code = CodeOf(kEmulationNames, TextAt(item, 16), 0);
            const char* version = TextAt(item, 8);
            // Without a version text the record keeps the string it had. The emulation is added to
            // the list in any case.
            if (version && code == 1 && !StatRecordSetString(&record->pMainProgVersion, version))
                return kStatErrMemory;
            if (version && code == 2 && !StatRecordSetString(&record->pQPSVersion, version))
                return kStatErrMemory;
            auto* emul = StatItemAs<EmulationItem>(
                StatListAppend(record, StatListName::Emul, static_cast<WORD>(code)));
            if (!emul)
                return kStatErrMemory;
            StatCopyField(emul->version, sizeof emul->version, version);
        }
        record->emulationWord = 0;
    }
    if (flags & 0x8) {
        StatListEmpty(record, StatListName::Font);
        PmList list = ListAt(info, 8);
        // Only the number of fonts is carried over: each reported item becomes an entry with key
        // 0.
        for (DWORD i = 0; i < list.count; ++i)
            if (list.at(i) && !StatListAppend(record, StatListName::Font, 0))
                return kStatErrMemory;
    }
    if (flags & 0x2) {
        record->error = 0;
        PmList list = ListAt(info, 48);
        for (DWORD i = 0; i < list.count; ++i) {
            const void* item = list.at(i);
            if (!item)
                continue;
            EngineStatusItem* engine = StatRecordAddEngineStatus(record, StatReadU32(item, 4));
            if (!engine)
                return kStatErrMemory;
            StatCopyField(engine->text, sizeof engine->text, TextAt(item, 8));
            DWORD state = StatReadU32(item, 16);
            // One item in state 3, or with no state, is enough to set error; later items do not
            // clear it again.
            if (state == kUnreported || state == 3)
                record->error = 1;
        }
        // Leaves the list with at least one entry. The record's own count is tested, so entries
        // from the 0x1 step matter too.
        if (record->cEngineStatus == 0 && !StatRecordAddEngineStatus(record, 10001))
            return kStatErrMemory;
    }
    return 0;
}

// Works like FromKind1 for the other block: the system item, trays, bins and options, each behind
// its own flag.
DWORD FromKind8000(const void* info, DWORD flags, PrnInfoEx* record) {
    if (flags & 0x1) {
        const void* system = StatReadPtr(info, 0);
        if (Reported(system)) {
            const char* model = TextAt(system, 0);
            if (model && !StatRecordSetString(&record->pModelName, model))
                return kStatErrMemory;
            record->modelIndex = StatModelIndex(model);
            if (const char* version = TextAt(system, 8))
                if (!StatRecordSetString(&record->pSYSVersion, version))
                    return kStatErrMemory;
            DWORD bytes = StatReadU32(system, 16);
            // Bytes to kilobytes: 268435456 becomes 262144. An unreported size leaves the old
            // value.
            if (bytes != kUnreported)
                record->memoryKB = static_cast<LONG>(bytes >> 10);
            if (const char* maker = TextAt(system, 24))
                if (!StatRecordSetString(&record->pMakerName, maker))
                    return kStatErrMemory;
            StatFree(record->pDescription);
            record->pDescription = nullptr;
        }
    }
    if (flags & (0x2 | 0x400)) {
        // Both tray forms fill the same list, so it is emptied once; with both flags set, form B
        // trays come first and form A trays follow.
        StatListEmpty(record, StatListName::Tray);
        // Out of memory stops the trays; those added stay. Reported as what it is.
        if ((flags & 0x2) && !AddTrays(record, ListAt(info, 8), kFormB))
            return kStatErrMemory;
        if ((flags & 0x400) && !AddTrays(record, ListAt(info, 80), kFormA))
            return kStatErrMemory;
        record->trayWord = 0;
    }
    if (flags & 0x4) {
        StatListEmpty(record, StatListName::Bin);
        PmList list = ListAt(info, 16);
        for (DWORD i = 0; i < list.count; ++i) {
            const void* item = list.at(i);
            if (!item)
                continue;
            auto* bin = StatItemAs<OutBinItem>(
                StatListAppend(record, StatListName::Bin,
                               static_cast<WORD>(CodeOf(kBinNames, TextAt(item, 0), 255))));
            if (!bin)
                return kStatErrMemory;
            DWORD state = StatReadU32(item, 8);
            // Only bit 0 of the state counts: set gives 2, clear or unreported gives 0.
            bin->state = static_cast<SHORT>(state != kUnreported && (state & 1) ? 2 : 0);
        }
        record->binWord = 255;
    }
    if (flags & 0x40) {
        StatListEmpty(record, StatListName::Device);
        PmList list = ListAt(info, 48);
        for (DWORD i = 0; i < list.count; ++i) {
            const void* item = list.at(i);
            if (!item)
                continue;
            DWORD number = StatReadU32(item, 0);
            int code = 0;
            // A number without a row keeps code 0 and is still added, so the list has one entry
            // for each reported item.
            for (const BitCode& row : kOptionNumbers)
                if (row.bit == number)
                    code = row.code;
            if (!StatListAppend(record, StatListName::Device, static_cast<WORD>(code)))
                return kStatErrMemory;
        }
    }
    return 0;
}

} // namespace

QORV_EXPORT BOOL WINAPI PatPMInfoToPrnInfoEx(DWORD kind, const void* info, BYTE letter, DWORD flags,
                                             PrnInfoEx* record) {
    if (!info || !record)
        return StatResult(ERROR_INVALID_PARAMETER);
    WORD low = LOWORD(kind);
    // The low word of kind and the letter must agree: 1 with 'd', 0x8000 with 'h'. Higher bits are
    // let through, so 0x80000001 reaches FromKind1 with its top bit intact.
    if (!((low == 1 && letter == 'd') || (low == 0x8000 && letter == 'h')) ||
        record->dwVersion < kPrnInfoMinVersion)
        return StatResult(ERROR_INVALID_PARAMETER);
    DWORD error =
        low == 1 ? FromKind1(kind, info, flags, record) : FromKind8000(info, flags, record);
    // Runs after a failed conversion too, since the record may then be partly filled.
    StatRecordDropLoneDuplexFeed(record);
    return StatResult(error);
}

// ---- the flat record ----

namespace {

void PutString(BYTE* flat, size_t offset, size_t size, const char* text) {
    StatCopyField(reinterpret_cast<char*>(flat + offset), size, text);
}

// Writes up to `limit` pairs {key; value(item)} at offset; returns the number written.
template <typename Value>
DWORD PutPairs(BYTE* flat, size_t offset, const StatListItem* item, DWORD limit, Value value) {
    // A pair takes 8 bytes, so the fourth key lies at offset + 24. A negative SHORT value is
    // sign-extended: -1 is written as 0xFFFFFFFF.
    DWORD n = 0;
    for (; item && n < limit; item = item->next, ++n) {
        StatWriteU32(flat, offset + 8 * n, item->key);
        StatWriteU32(flat, offset + 8 * n + 4, static_cast<DWORD>(value(item)));
    }
    return n;
}

template <typename Value>
DWORD PutCodes(BYTE* flat, size_t offset, const StatListItem* item, DWORD limit, Value value) {
    // Calls value exactly once for each entry written; the engine status sum below depends on
    // that.
    DWORD n = 0;
    for (; item && n < limit; item = item->next, ++n)
        StatWriteU32(flat, offset + 4 * n, value(item));
    return n;
}

} // namespace

QORV_EXPORT BOOL WINAPI PatPrnInfoExToPrnInfo(const PrnInfoEx* record, void* out, DWORD flags) {
    if (!record || !out || record->dwVersion < kPrnInfoMinVersion)
        return StatResult(ERROR_INVALID_PARAMETER);
    auto* flat = static_cast<BYTE*>(out);
    // The buffer must hold kPrnInfoSize bytes. Clearing it first means that a part whose flag is
    // not set reads as zero.
    std::memset(flat, 0, kPrnInfoSize);
    StatWriteU32(flat, 1384, kPrnInfoSize);
    if (flags & 0x80000) {
        // A single entry puts its own key at 0 and leaves the code array at 1720 zero.
        if (record->pEngineStatus && !record->pEngineStatus->next) {
            StatWriteU32(flat, 0, record->pEngineStatus->key);
            StatWriteU32(flat, 1848, 1);
        } else {
            // None or several entries give a combined code: the low 16 bits of the sum, moved up,
            // plus 107. Codes 10003 and 10023 add up to 20026, or 0x4E3A, and give 0x4E3A006B; an
            // empty list gives 107.
            DWORD sum = 0;
            DWORD n = PutCodes(flat, 1720, record->pEngineStatus, 32, [&](const StatListItem* i) {
                DWORD code = StatItemAs<EngineStatusItem>(i)->code;
                sum += code;
                return code;
            });
            StatWriteU32(flat, 1848, n);
            StatWriteU32(flat, 0, ((sum & 0xFFFF) << 16) + 107);
        }
        flat[1382] = record->error;
    }
    if (flags & 0x2) {
        StatWriteU32(flat, 4, record->status);
        flat[1381] = record->notReady;
        flat[1383] = record->printing;
        StatWriteU32(flat, 1856, record->noResponse);
    }
    if (flags & 0x8) {
        StatWriteU32(flat, 8, record->trayWord);
        auto tray = [](const StatListItem* i) { return StatItemAs<TrayItem>(i); };
        // 64 pairs from 336 end at 848, exactly where their count goes, so the limit must not
        // grow. The media pairs at 1864 come from the same list with the same limit, so n holds
        // for them too.
        DWORD n = PutPairs(flat, 336, record->pTrayInfo, 64,
                           [&](const StatListItem* i) { return tray(i)->paperSize; });
        PutPairs(flat, 1864, record->pTrayInfo, 64,
                 [&](const StatListItem* i) { return tray(i)->media; });
        // The level array holds 16 pairs; trays beyond it are not written over what follows.
        DWORD levels = PutPairs(flat, 1424, record->pTrayInfo, 16,
                                [&](const StatListItem* i) { return tray(i)->level; });
        StatWriteU32(flat, 848, n);
        StatWriteU32(flat, 1552, levels);
    }
    if (flags & 0x4) {
        StatWriteU32(flat, 16, static_cast<DWORD>(record->memoryKB));
        PutString(flat, 20, 16, record->pSYSVersion);
    }
    if (flags & 0x100) {
        PutString(flat, 36, 16, record->pMainProgVersion);
        PutString(flat, 52, 16, record->pQPSVersion);
        StatWriteU32(flat, 68, record->emulationWord);
        StatWriteU32(flat, 200,
                     PutCodes(flat, 72, record->pLoadedEmul, 32,
                              [](const StatListItem* i) { return static_cast<DWORD>(i->key); }));
    }
    if (flags & 0x200)
        StatWriteU32(flat, 332,
                     PutCodes(flat, 204, record->pLoadedFont, 32,
                              [](const StatListItem* i) { return static_cast<DWORD>(i->key); }));
    if (flags & 0x400) {
        PutString(flat, 852, 256, record->pModelName);
        PutString(flat, 1108, 16, record->pMakerName);
        PutString(flat, 1124, 256, record->pDescription);
        flat[1380] = record->modelIndex;
    }
    if (flags & 0x10) {
        // Sixteen pairs from 1556 end at 1684, where the count is stored.
        StatWriteU32(flat, 1684,
                     PutPairs(flat, 1556, record->pOutBinInfo, 16, [](const StatListItem* i) {
                         return StatItemAs<OutBinItem>(i)->state;
                     }));
        StatWriteU32(flat, 1716, record->binWord);
    }
    // Option 1 needs flag 0x20000; the option fields after it are written whatever the flags are.
    if ((flags & 0x20000) && StatRecordHasOption(record, 1))
        StatWriteU32(flat, 1688, 1);
    if (StatRecordHasOption(record, 3))
        StatWriteU32(flat, 1692, 0x00010003);
    // The two finisher bits can be set together, giving 0x840; with neither option the field is 0.
    DWORD finisher = (StatRecordHasOption(record, 33) ? 0x800u : 0u) |
                     (StatRecordHasOption(record, 26) ? 0x40u : 0u);
    StatWriteU32(flat, 1704, finisher);
    if (StatRecordHasOption(record, 15))
        StatWriteU32(flat, 1708, 2);
    // Any one of these five options gives the same 2, so having several changes nothing.
    for (WORD punch : {12, 132, 133, 134, 142})
        if (StatRecordHasOption(record, punch))
            StatWriteU32(flat, 1712, 2);
    return StatResult(0);
}
