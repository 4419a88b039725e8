// Check of a stored image before it is relocated, and relocation of its offsets into pointers.
#include <cstring>
#include <initializer_list>

#include "common/description/desc_image.h"
#include "common/description/desc_image_bytes.h"
#include "common/description/desc_parse.h"
#include "common/description/desc_sys.h"

using namespace desc_image;

namespace {
// Kinds of the records a stored image holds, for the check that no two records overlap.
enum RecordKind : uint8_t {
    REC_NODE = 1,
    REC_PAIR,
    REC_TEXT,
    REC_WIDE,
    REC_OPTION,
    REC_AREA,
    REC_PAPERS,
    REC_NAMES,
    REC_VALUE,
    REC_CMD_BLOCK,
    REC_CMD_ITEM,
    REC_FONT_ARRAY,
    REC_FONT_ENTRY,
    REC_CONSTRAINT,
    REC_CODE,
    REC_ITEM_ROW,
    REC_ACTION_ROW,
    REC_TRANSACT_ROW,
    REC_ALERTACTION_ROW,
    REC_ALERT_ROW,
};

// Walks every reference of a stored image. Checking, nothing is written, every reference must
// stay inside the block and no two records may share a byte (a field relocated as part of one
// record must never be read as part of another); relocating, each offset becomes a pointer;
// doing both, each field is checked and then relocated in the one walk. Rule rows, condition
// code and texts may be reached from several places; each is walked once. Records start at
// even offsets (every size the writer lays out is even), so the check keeps its marks by
// 2-byte unit.
template <bool kCheck, bool kRelocate> struct Walker {
    Walker(uint8_t* block, size_t blockSize) : b(block), size(blockSize) {}

    uint8_t* b;
    size_t size;
    bool ok = true;
    // Checking: bit maps over the image's 2-byte units, and a byte a unit holding the kind of
    // the record that starts there (low 5 bits) and, for value data of a plain definition, its
    // type code less 1 (high 3 bits); the bytes are read only where `starts` has its bit, so
    // they are never cleared.
    uint64_t* taken = nullptr;  // units a record holds
    uint64_t* starts = nullptr; // the first unit of a record
    uint64_t* dataAt = nullptr; // value data of a plain definition
    uint8_t* kinds = nullptr;

    static constexpr uint8_t kKindBits = 31;

    uintptr_t B() const { return reinterpret_cast<uintptr_t>(b); }
    size_t Fail() {
        ok = false;
        return 0;
    }
    bool Fits(size_t at, size_t need) const { return at <= size && need <= size - at; }
    // True where a record of `kind` starts at `at`.
    bool StartOf(size_t at, uint8_t kind) const {
        return !(at & 1) && at < size && Bit(starts, at / 2) && (kinds[at / 2] & kKindBits) == kind;
    }
    // The offset a field held before this walk relocated it.
    uint64_t Offset(size_t field) const {
        const uint64_t v = Get64(b, field);
        return kRelocate && v ? v - B() : v;
    }

    size_t Plain(size_t field, size_t need) {
        if (!ok)
            return 0;
        uint64_t v = Get64(b, field);
        if (v == 0)
            return 0;
        // A field is reached only through the one record that holds it, and records never
        // share bytes: no field is reached twice.
        if (kCheck && (v < DESC_HEADER_SIZE || !Fits(v, need)))
            return Fail();
        if (kRelocate)
            Put64(b, field, B() + v);
        return v;
    }

    // A rule reference; relocating only, 0 also for one relocated before, whose rows were
    // walked then.
    size_t Tagged(size_t field, size_t need) {
        if (!ok)
            return 0;
        uint64_t v = Get64(b, field);
        if (v == 0)
            return 0;
        uint64_t at = v / 16;
        if (!kCheck) {
            if (!(v & 1))
                return 0;
        } else if (!(v & 1) || at % 4 || at < DESC_HEADER_SIZE || !Fits(at, need)) {
            return Fail();
        }
        if (kRelocate)
            Put64(b, field, B() + at);
        return at;
    }

    // Claims `n` bytes at `at` for a record of `kind`: 1 the first time, 2 when a shareable
    // record is reached again (already walked), 0 when the bytes belong to another record.
    [[gnu::always_inline]] int Claim(size_t at, size_t n, uint8_t kind, bool shareable) {
        if (!ok)
            return 0;
        if (!kCheck || n == 0)
            return 1;
        if ((at & 1) || !Fits(at, n))
            return static_cast<int>(Fail());
        const size_t unit = at / 2;
        if (Bit(starts, unit) && (kinds[unit] & kKindBits) == kind) {
            if (shareable)
                return 2;
            return static_cast<int>(Fail());
        }
        if (!TakeRange(taken, unit, (n + 1) / 2))
            return static_cast<int>(Fail());
        kinds[unit] = kind;
        SetBit(starts, unit);
        return 1;
    }
    // A plain record that only one field may reach.
    bool Record(size_t at, size_t n, uint8_t kind) { return Claim(at, n, kind, false) == 1; }

    // True where a shareable record of `kind` was walked before: its bytes are as they were.
    bool Walked(size_t at, uint8_t kind) const { return !ok || StartOf(at, kind); }

    void Text(size_t at) {
        if (!kCheck || !at || Walked(at, REC_TEXT))
            return;
        const void* end = std::memchr(b + at, 0, size - at);
        if (!end)
            Fail();
        else
            Claim(at, static_cast<size_t>(static_cast<const uint8_t*>(end) - (b + at)) + 1,
                  REC_TEXT, true);
    }
    void WideText(size_t at) {
        if (!kCheck || !at)
            return;
        for (size_t i = at; i + 1 < size; i += 2)
            if (Get16(b, i) == 0) {
                Claim(at, i + 2 - at, REC_WIDE, true);
                return;
            }
        Fail();
    }
    void PlainText(size_t field) { Text(Plain(field, 1)); }

    void Code(size_t at) {
        if (!kCheck || !at || Walked(at, REC_CODE))
            return;
        size_t count = 0;
        while (Fits(at + 4 * count, 4) && !(Get16(b, at + 4 * count) == COND_OPERATOR &&
                                            Get16(b, at + 4 * count + 2) == COND_OP_END))
            ++count;
        if (!Fits(at + 4 * count, 4) || (Claim(at, 4 * (count + 1), REC_CODE, true) == 1 &&
                                         !DescCheckJudgeCells(b + at, count + 1)))
            Fail();
    }
    void JudgeField(size_t field) { Code(Tagged(field, 4)); }

    // The next row of a list to walk: false at its end, on failure, or at a row (and so the
    // rest of its list) walked before. No list can loop: a record reached again is either one
    // walked before or refused, as records never share bytes.
    bool Row(size_t at, size_t rowSize, uint8_t kind) {
        return at && Claim(at, rowSize, kind, true) == 1;
    }
    void ActionRows(size_t at) {
        while (Row(at, 24, REC_ACTION_ROW))
            at = Tagged(at, 24);
    }
    void TransactRows(size_t at) {
        while (Row(at, 24, REC_TRANSACT_ROW)) {
            JudgeField(at + 8);
            ActionRows(Tagged(at + 16, 24));
            at = Tagged(at, 24);
        }
    }
    void AlertActionRows(size_t at) {
        while (Row(at, 32, REC_ALERTACTION_ROW)) {
            TransactRows(Tagged(at + 16, 24));
            at = Tagged(at, 32);
        }
    }
    void AlertRows(size_t at) {
        while (Row(at, 32, REC_ALERT_ROW)) {
            JudgeField(at + 8);
            AlertActionRows(Tagged(at + 24, 32));
            at = Tagged(at, 32);
        }
    }
    void ItemRows(size_t at) {
        while (Row(at, 40, REC_ITEM_ROW)) {
            JudgeField(at + 8);
            JudgeField(at + 16);
            JudgeField(at + 24);
            at = Tagged(at, 40);
        }
    }

    void Rules() {
        size_t at = Plain(15936, 72);
        while (at && Record(at, 72, REC_CONSTRAINT)) {
            JudgeField(at + 8);
            JudgeField(at + 16);
            ItemRows(Tagged(at + 24, 40));
            AlertRows(Tagged(at + 32, 32));
            TransactRows(Tagged(at + 40, 24));
            TransactRows(Tagged(at + 48, 24));
            JudgeField(at + 56);
            uint64_t link = Get64(b, at);
            if (link == 0)
                break;
            if (kCheck && (link != at + 72 || !Fits(at + 72, 72))) {
                Fail();
                break;
            }
            if (kRelocate)
                Put64(b, at, B() + at + 72);
            at += 72;
        }
    }

    static bool Bit(const uint64_t* bits, size_t at) { return (bits[at / 64] >> (at % 64)) & 1; }
    static void SetBit(uint64_t* bits, size_t at) { bits[at / 64] |= uint64_t{1} << (at % 64); }
    // Sets the bits of the n > 0 units from `at` when none of them is set yet; false otherwise.
    [[gnu::always_inline]] static bool TakeRange(uint64_t* bits, size_t at, size_t n) {
        const size_t first = at / 64, last = (at + n - 1) / 64;
        const uint64_t head = ~uint64_t{0} << (at % 64);
        const uint64_t tail = ~uint64_t{0} >> (63 - (at + n - 1) % 64);
        if (first == last) {
            const uint64_t mask = head & tail;
            if (bits[first] & mask)
                return false;
            bits[first] |= mask;
            return true;
        }
        if (bits[first] & head)
            return false;
        for (size_t w = first + 1; w < last; ++w)
            if (bits[w])
                return false;
        if (bits[last] & tail)
            return false;
        bits[first] |= head;
        for (size_t w = first + 1; w < last; ++w)
            bits[w] = ~uint64_t{0};
        bits[last] |= tail;
        return true;
    }

    void OptionList(size_t at, uint16_t type) {
        size_t nodeSize = type == DESC_UI_FONTTBL                                ? 48
                          : type == DESC_UI_PICKPAGE || type == DESC_UI_PICKSLOT ? 40
                                                                                 : 24;
        while (at && Record(at, nodeSize, REC_OPTION)) {
            PlainText(at + 16);
            if (type == DESC_UI_PICKPAGE) {
                size_t area = Plain(at + 32, 40);
                while (area && Record(area, 40, REC_AREA))
                    area = Plain(area, 40);
            } else if (type == DESC_UI_PICKSLOT) {
                int32_t count = static_cast<int32_t>(Get32(b, at + 24));
                if (count < 0)
                    Fail();
                else if (size_t papers = Plain(at + 32, 2 * static_cast<size_t>(count)))
                    Record(papers, 2 * static_cast<size_t>(count), REC_PAPERS);
            } else if (type == DESC_UI_FONTTBL) {
                int32_t count = static_cast<int32_t>(Get32(b, at + 24));
                if (count < 0) {
                    Fail();
                } else {
                    for (size_t field : {at + 32, at + 40}) {
                        size_t array = Plain(field, 8 * static_cast<size_t>(count));
                        if (array && !Record(array, 8 * static_cast<size_t>(count), REC_NAMES))
                            break;
                        for (size_t k = 0; array && ok && k < static_cast<size_t>(count); ++k)
                            PlainText(array + 8 * k);
                    }
                }
            }
            at = Plain(at, nodeSize);
        }
    }

    // A number from 1 to 8 for each type that stores value data; 0 for any other.
    static uint8_t TypeCode(uint16_t type) {
        switch (type) {
        case DESC_UI_PICKONE:
            return 1;
        case DESC_UI_PICKMANY:
            return 2;
        case DESC_UI_BOOLEAN:
            return 3;
        case DESC_UI_NUMERIC:
            return 4;
        case DESC_UI_STRING:
            return 5;
        case DESC_UI_PICKPAGE:
            return 6;
        case DESC_UI_PICKSLOT:
            return 7;
        case DESC_UI_FONTTBL:
            return 8;
        default:
            return 0;
        }
    }

    void ValueData(size_t at, uint16_t type) {
        switch (type) {
        case DESC_UI_PICKONE:
        case DESC_UI_PICKMANY:
        case DESC_UI_PICKPAGE:
        case DESC_UI_PICKSLOT:
        case DESC_UI_FONTTBL:
            OptionList(at, type);
            break;
        case DESC_UI_BOOLEAN:
            if (Record(at, 24, REC_VALUE)) {
                PlainText(at + 8);
                PlainText(at + 16);
            }
            break;
        case DESC_UI_NUMERIC:
            Record(at, 24, REC_VALUE);
            break;
        case DESC_UI_STRING:
            Record(at, 8, REC_VALUE);
            break;
        default:
            Fail(); // a type that stores no value data
        }
    }

    void Items() {
        const size_t first = Plain(40, 48);
        size_t at = first;
        while (at && Record(at, 48, REC_NODE)) {
            size_t pair = Plain(at + 8, 16);
            if (pair && Record(pair, 16, REC_PAIR)) {
                PlainText(pair);
                PlainText(pair + 8);
            }
            size_t constraint = Plain(at + 16, 72);
            if (kCheck && constraint && !StartOf(constraint, REC_CONSTRAINT))
                Fail();
            uint16_t variant = Get16(b, at + 34);
            uint16_t type = BaseType(Get16(b, at + 38));
            size_t value = Plain(at + 24, 8);
            if (value && variant == 0) {
                ValueData(value, type);
                if (kCheck && ok) { // reached once: a second definition's claim fails
                    SetBit(dataAt, value / 2);
                    kinds[value / 2] = static_cast<uint8_t>((kinds[value / 2] & kKindBits) |
                                                            (TypeCode(type) - 1) << 5);
                }
            }
            at = Plain(at, 48);
        }
        // Variants share the data of a plain definition of their own type: a second look along
        // the list, which the walk above found sound, once every plain definition is known.
        for (size_t node = first; kCheck && ok && node; node = Offset(node)) {
            const size_t value = Offset(node + 24);
            const uint8_t code = TypeCode(BaseType(Get16(b, node + 38)));
            if (value && Get16(b, node + 34) != 0 &&
                (!code || (value & 1) || value >= size || !Bit(dataAt, value / 2) ||
                 (kinds[value / 2] >> 5) + 1 != code))
                Fail();
        }
        // Most slots are empty: they are read through a local base, which the stores of the
        // walk cannot change.
        uint8_t* const base = b;
        for (size_t field = 48; ok && field < 48 + 8 * size_t{DESC_SLOT_COUNT}; field += 8) {
            const uint64_t node = Get64(base, field);
            if (node == 0)
                continue;
            if (kCheck && !StartOf(node, REC_NODE)) {
                Fail();
                break;
            }
            if (kRelocate)
                Put64(base, field, reinterpret_cast<uintptr_t>(base) + node);
        }
    }
    void CmdBlock(size_t at, int depth) {
        if (!at)
            return;
        if (depth > 256 || !Record(at, 24, REC_CMD_BLOCK)) {
            Fail();
            return;
        }
        JudgeField(at);
        for (size_t field : {at + 8, at + 16}) {
            size_t item = Plain(field, 16);
            while (item && ok) {
                uint64_t kind = Get64(b, item + 8);
                size_t itemSize = kind == DESC_CMD_STRING                                  ? 32
                                  : kind == DESC_CMD_CONDITIONAL || kind == DESC_CMD_GROUP ? 24
                                  : kind == DESC_CMD_FONT                                  ? 16
                                                                                           : 0;
                if (!itemSize || !Record(item, itemSize, REC_CMD_ITEM)) {
                    Fail();
                    return;
                }
                if (kind == DESC_CMD_STRING) {
                    uint64_t length = Get64(b, item + 16);
                    size_t text = Plain(item + 24, 1);
                    Text(text);
                    if (kCheck && length && (!text || !Fits(text, length)))
                        Fail();
                } else if (kind == DESC_CMD_CONDITIONAL) {
                    CmdBlock(Plain(item + 16, 24), depth + 1);
                }
                item = Plain(item, 16);
            }
        }
    }

    void Texts() {
        WideText(Plain(15864, 2));
        WideText(Plain(15872, 2));
        for (size_t g = 0; g < 5; ++g)
            CmdBlock(Plain(15880 + 8 * g, 24), 0);
        for (int which = 0; which < 2; ++which) {
            int32_t count = static_cast<int32_t>(Get32(b, 15944 + 4 * static_cast<size_t>(which)));
            if (count < 0) {
                Fail();
                return;
            }
            if (count == 0)
                continue;
            size_t array =
                Plain(15920 + 8 * static_cast<size_t>(which), 8 * static_cast<size_t>(count));
            if (array && !Record(array, 8 * static_cast<size_t>(count), REC_FONT_ARRAY))
                return;
            for (size_t i = 0; array && ok && i < static_cast<size_t>(count); ++i) {
                size_t entry = Plain(array + 8 * i, 16);
                if (!entry || !Record(entry, 16, REC_FONT_ENTRY))
                    break;
                PlainText(entry + 8);
            }
        }
    }

    void Run() {
        Rules();
        Items();
        Texts();
    }
};
} // namespace

void DescRelocateImage(void* block) {
    auto* b = static_cast<uint8_t*>(block);
    Walker<false, true>{b, Get32(b, 32)}.Run();
}

namespace {
// The check, relocating as it goes or not; the block is read only when not.
template <bool kRelocate> int CheckImage(uint8_t* block, size_t size) {
    if (!block || size < DESC_HEADER_SIZE || Get32(block, 32) != size)
        return 0;
    Walker<true, kRelocate> w{block, size};
    // The three bit maps, cleared, and the kinds, left as they come, in one block.
    const size_t units = (size + 1) / 2;
    const size_t words = (units + 63) / 64;
    auto* scratch =
        static_cast<uint64_t*>(DescAllocUncleared(3 * words * sizeof(uint64_t) + units));
    if (!scratch)
        return 0;
    std::memset(scratch, 0, 3 * words * sizeof(uint64_t));
    w.taken = scratch;
    w.starts = scratch + words;
    w.dataAt = scratch + 2 * words;
    w.kinds = reinterpret_cast<uint8_t*>(scratch + 3 * words);
    w.Run();
    DescFree(scratch);
    return w.ok ? 1 : 0;
}
} // namespace

int DescCheckImage(const void* block, size_t size) {
    return CheckImage<false>(static_cast<uint8_t*>(const_cast<void*>(block)), size);
}

int DescCheckRelocateImage(void* block, size_t size) {
    return CheckImage<true>(static_cast<uint8_t*>(block), size);
}
