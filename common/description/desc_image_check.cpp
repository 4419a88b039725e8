// Check of a stored image before it is relocated, and relocation of its offsets into pointers.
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

// Walks every reference of a stored image. In check mode nothing is written, every reference
// must stay inside the block and no two records may share a byte (a field relocated as part of
// one record must never be read as part of another); in relocate mode each offset becomes a
// pointer. Rule rows, condition code and texts may be reached from several places; each is
// walked once.
struct Walker {
    Walker(uint8_t* block, size_t blockSize, bool relocating)
        : b(block), size(blockSize), relocate(relocating) {}

    uint8_t* b;
    size_t size;
    bool relocate;
    bool ok = true;
    // Check mode: bit maps over the image's offsets, and a byte a byte of the image the kind
    // of the record that starts there and the type of the value data that starts there (read
    // only where `starts` and `dataAt` have their bit, so never cleared).
    uint64_t* taken = nullptr;       // bytes a record holds
    uint64_t* starts = nullptr;      // the first byte of a record
    uint64_t* marks = nullptr;       // plain fields already reached
    uint64_t* nodes = nullptr;       // item nodes met in the list
    uint64_t* constraints = nullptr; // constraint records
    uint64_t* dataAt = nullptr;      // value data of a plain definition
    uint8_t* ownerKind = nullptr;
    uint8_t* dataType = nullptr; // TypeCode

    uintptr_t B() const { return reinterpret_cast<uintptr_t>(b); }
    size_t Fail() {
        ok = false;
        return 0;
    }
    bool Fits(size_t at, size_t need) const { return at <= size && need <= size - at; }

    size_t Plain(size_t field, size_t need) {
        if (!ok)
            return 0;
        uint64_t v = Get64(b, field);
        if (v == 0)
            return 0;
        if (relocate) {
            Put64(b, field, B() + v);
            return v;
        }
        if (v < DESC_HEADER_SIZE || !Fits(v, need) || Bit(marks, field))
            return Fail();
        SetBit(marks, field);
        return v;
    }

    // A rule reference; 0 also for one relocated before, whose rows were walked then.
    size_t Tagged(size_t field, size_t need) {
        if (!ok)
            return 0;
        uint64_t v = Get64(b, field);
        if (v == 0)
            return 0;
        if (relocate) {
            if (v & 1) {
                Put64(b, field, B() + v / 16);
                return v / 16;
            }
            return 0;
        }
        uint64_t at = v / 16;
        if (!(v & 1) || at % 4 || at < DESC_HEADER_SIZE || !Fits(at, need))
            return Fail();
        return at;
    }

    // Claims `n` bytes at `at` for a record of `kind`: 1 the first time, 2 when a shareable
    // record is reached again (already walked), 0 when the bytes belong to another record.
    int Claim(size_t at, size_t n, uint8_t kind, bool shareable) {
        if (!ok)
            return 0;
        if (relocate || n == 0)
            return 1;
        if (!Fits(at, n))
            return static_cast<int>(Fail());
        if (Bit(starts, at) && ownerKind[at] == kind) {
            if (shareable)
                return 2;
            return static_cast<int>(Fail());
        }
        if (!TakeRange(taken, at, n))
            return static_cast<int>(Fail());
        ownerKind[at] = kind;
        SetBit(starts, at);
        return 1;
    }
    // A plain record that only one field may reach.
    bool Record(size_t at, size_t n, uint8_t kind) { return Claim(at, n, kind, false) == 1; }

    void Text(size_t at) {
        if (!at || relocate)
            return;
        const void* end = std::memchr(b + at, 0, size - at);
        if (!end)
            Fail();
        else
            Claim(at, static_cast<size_t>(static_cast<const uint8_t*>(end) - (b + at)) + 1,
                  REC_TEXT, true);
    }
    void WideText(size_t at) {
        if (!at || relocate)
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
        if (!at || relocate)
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

    // A list walk may not take more steps than records fit in the block.
    bool Step(size_t* steps, size_t recordSize) {
        if (!ok || relocate)
            return ok;
        if (++*steps > size / recordSize)
            Fail();
        return ok;
    }

    // The next row of a list to walk: false at its end, on failure, or at a row (and so the
    // rest of its list) walked before.
    bool Row(size_t at, size_t* steps, size_t rowSize, uint8_t kind) {
        return at && Step(steps, rowSize) && Claim(at, rowSize, kind, true) == 1;
    }
    void ActionRows(size_t at) {
        size_t steps = 0;
        while (Row(at, &steps, 24, REC_ACTION_ROW))
            at = Tagged(at, 24);
    }
    void TransactRows(size_t at) {
        size_t steps = 0;
        while (Row(at, &steps, 24, REC_TRANSACT_ROW)) {
            JudgeField(at + 8);
            ActionRows(Tagged(at + 16, 24));
            at = Tagged(at, 24);
        }
    }
    void AlertActionRows(size_t at) {
        size_t steps = 0;
        while (Row(at, &steps, 32, REC_ALERTACTION_ROW)) {
            TransactRows(Tagged(at + 16, 24));
            at = Tagged(at, 32);
        }
    }
    void AlertRows(size_t at) {
        size_t steps = 0;
        while (Row(at, &steps, 32, REC_ALERT_ROW)) {
            JudgeField(at + 8);
            AlertActionRows(Tagged(at + 24, 32));
            at = Tagged(at, 32);
        }
    }
    void ItemRows(size_t at) {
        size_t steps = 0;
        while (Row(at, &steps, 40, REC_ITEM_ROW)) {
            JudgeField(at + 8);
            JudgeField(at + 16);
            JudgeField(at + 24);
            at = Tagged(at, 40);
        }
    }

    void Rules() {
        size_t at = Plain(15936, 72);
        size_t steps = 0;
        while (at && Step(&steps, 72) && Record(at, 72, REC_CONSTRAINT)) {
            if (!relocate)
                SetBit(constraints, at);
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
            if (relocate) {
                Put64(b, at, B() + at + 72);
            } else if (link != at + 72 || !Fits(at + 72, 72)) {
                Fail();
                break;
            }
            at += 72;
        }
    }

    static bool Bit(const uint64_t* bits, size_t at) { return (bits[at / 64] >> (at % 64)) & 1; }
    static void SetBit(uint64_t* bits, size_t at) { bits[at / 64] |= uint64_t{1} << (at % 64); }
    // Sets the bits of the n > 0 bytes from `at` when none of them is set yet; false otherwise.
    static bool TakeRange(uint64_t* bits, size_t at, size_t n) {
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
        size_t steps = 0;
        while (at && ok && Step(&steps, nodeSize) && Record(at, nodeSize, REC_OPTION)) {
            PlainText(at + 16);
            if (type == DESC_UI_PICKPAGE) {
                size_t area = Plain(at + 32, 40);
                size_t areaSteps = 0;
                while (area && Step(&areaSteps, 40) && Record(area, 40, REC_AREA))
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

    // A small number for each type that stores value data; 0 for any other.
    static uint8_t TypeCode(uint16_t type) {
        static constexpr uint16_t kTypes[] = {DESC_UI_PICKONE,  DESC_UI_PICKMANY, DESC_UI_BOOLEAN,
                                              DESC_UI_NUMERIC,  DESC_UI_STRING,   DESC_UI_PICKPAGE,
                                              DESC_UI_PICKSLOT, DESC_UI_FONTTBL};
        for (uint8_t i = 0; i < sizeof kTypes / sizeof kTypes[0]; ++i)
            if (kTypes[i] == type)
                return static_cast<uint8_t>(i + 1);
        return 0;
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
        size_t at = Plain(40, 48);
        size_t steps = 0;
        size_t* variantData = nullptr;
        uint16_t* variantTypes = nullptr;
        size_t variantCount = 0;
        if (!relocate) {
            variantData = static_cast<size_t*>(DescAlloc(sizeof(size_t) * (size / 48 + 1)));
            variantTypes = static_cast<uint16_t*>(DescAlloc(sizeof(uint16_t) * (size / 48 + 1)));
            if (!variantData || !variantTypes) {
                DescFree(variantData);
                DescFree(variantTypes);
                Fail();
                return;
            }
        }
        while (at && Step(&steps, 48) && Record(at, 48, REC_NODE)) {
            if (!relocate)
                SetBit(nodes, at);
            size_t pair = Plain(at + 8, 16);
            if (pair && Record(pair, 16, REC_PAIR)) {
                PlainText(pair);
                PlainText(pair + 8);
            }
            size_t constraint = Plain(at + 16, 72);
            if (constraint && !relocate && !Bit(constraints, constraint))
                Fail();
            uint16_t variant = Get16(b, at + 34);
            uint16_t type = BaseType(Get16(b, at + 38));
            size_t value = Plain(at + 24, 8);
            if (value && variant == 0) {
                ValueData(value, type);
                if (!relocate) { // reached once: a second definition's claim fails
                    SetBit(dataAt, value);
                    dataType[value] = TypeCode(type);
                }
            } else if (value && !relocate) {
                variantData[variantCount] = value;
                variantTypes[variantCount++] = type;
            }
            at = Plain(at, 48);
        }
        // Variants share the data of a plain definition of their own type.
        for (size_t i = 0; ok && i < variantCount; ++i)
            if (!Bit(dataAt, variantData[i]) || !TypeCode(variantTypes[i]) ||
                dataType[variantData[i]] != TypeCode(variantTypes[i]))
                Fail();
        DescFree(variantData);
        DescFree(variantTypes);
        for (int i = 0; ok && i < DESC_SLOT_COUNT; ++i) {
            size_t node = Plain(48 + 8 * static_cast<size_t>(i), 48);
            if (node && !relocate && !Bit(nodes, node))
                Fail();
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
            size_t steps = 0;
            while (item && Step(&steps, 16)) {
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
                    if (!relocate && length && (!text || !Fits(text, length)))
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
    Walker w{b, Get32(b, 32), true};
    w.Run();
}

int DescCheckImage(const void* block, size_t size) {
    if (!block || size < DESC_HEADER_SIZE || Get32(static_cast<const uint8_t*>(block), 32) != size)
        return 0;
    // The walk only reads in check mode.
    Walker w{static_cast<uint8_t*>(const_cast<void*>(block)), size, false};
    // The six bit maps in one cleared block; the kinds and types in one left as it comes.
    const size_t words = (size + 63) / 64;
    auto* bits = static_cast<uint64_t*>(DescAlloc(6 * words * sizeof(uint64_t)));
    auto* bytes = static_cast<uint8_t*>(DescAllocUncleared(2 * size));
    if (bits && bytes) {
        w.taken = bits;
        w.starts = bits + words;
        w.marks = bits + 2 * words;
        w.nodes = bits + 3 * words;
        w.constraints = bits + 4 * words;
        w.dataAt = bits + 5 * words;
        w.dataType = bytes;
        w.ownerKind = bytes + size;
        w.Run();
    } else {
        w.ok = false;
    }
    DescFree(bits);
    DescFree(bytes);
    return w.ok ? 1 : 0;
}
