// Serializer of a compiled description into its image block, and the sizes of the image's
// areas.
#include <cstring>
#include <initializer_list>

#include "common/description/desc_image.h"
#include "common/description/desc_image_bytes.h"
#include "common/description/desc_parse.h"
#include "common/description/desc_arena.h"
#include "common/description/desc_sys.h"
#include "common/base/name_index.h"
#include "common/base/wide_path.h"

using namespace desc_image;

namespace {
// References to Judges and rule blocks are stored in this tagged form: sixteen times the offset,
// plus one, so offset 32 becomes 513. Zero stays zero and means "no target", which works because
// the serializer starts placing records behind the header and so none of them lies at offset 0.
// Links between items, options, constraints and command items are plain offsets instead.
uint64_t Tag(size_t offset) {
    return offset ? offset * 16 + 1 : 0;
}

// The length plus its terminator, rounded up to a multiple of 8: seven characters take 8 bytes,
// eight take 16. An empty text still takes 8, a null one takes nothing.
size_t TextSize(const char* t) {
    return t ? (std::strlen(t) + 8) / 8 * 8 : 0;
}
// Two bytes per character and two for the terminator, rounded up to a multiple of 8: three
// characters take 8 bytes, four take 16.
size_t WideSize(const WCHAR* t) {
    return t ? (2 * WideLength(t) + 9) / 8 * 8 : 0;
}

// Appends records to the block; with no block it only counts (the area sizes).
struct Writer {
    // Null turns the writer into a counter: Room then refuses each store while pos still advances.
    uint8_t* base;
    // Next free offset, counted from the start of the block with its header. It may run past cap,
    // and DescSerializeImage relies on that to notice that the sizes did not agree.
    size_t pos;
    size_t cap; // the block's size; nothing is written beyond it

    // The test compares n with what is left after `at`, because a sum of the two could wrap around
    // and appear to fit.
    bool Room(size_t at, size_t n) const { return base && at <= cap && n <= cap - at; }

    // Advances whether or not the bytes fit, so that a counting run and a writing run over the
    // same parse end at the same distance from their start. The area sizes are exact only because
    // of this.
    size_t Reserve(size_t n) {
        size_t at = pos;
        pos += n;
        return at;
    }
    void P16(size_t at, uint64_t v) {
        if (Room(at, 2))
            Put16(base, at, v);
    }
    void P32(size_t at, uint64_t v) {
        if (Room(at, 4))
            Put32(base, at, v);
    }
    void P64(size_t at, uint64_t v) {
        if (Room(at, 8))
            Put64(base, at, v);
    }
    // Copies the whole range or none of it. With a size of zero the source is not touched, so it
    // may then be null.
    void Copy(size_t at, const void* src, size_t n) {
        if (n && Room(at, n))
            std::memcpy(base + at, src, n);
    }
    // Only the characters are copied. The terminator and the padding up to the reserved size are
    // not written, so the block has to arrive zero-filled for the text to end properly. A null
    // text yields offset 0 and takes no space.
    size_t Text(const char* t) {
        if (!t)
            return 0;
        size_t at = Reserve(TextSize(t));
        Copy(at, t, std::strlen(t));
        return at;
    }
    size_t Wide(const WCHAR* t) {
        if (!t)
            return 0;
        size_t at = Reserve(WideSize(t));
        // WideLength counts characters, so the byte count is twice that; the terminator is left to
        // the zero-filled block, as in Text.
        Copy(at, t, 2 * WideLength(t));
        return at;
    }
};

// A scratch array of offsets, in the layout's scratch arena.
struct Offsets {
    size_t* at = nullptr;
    size_t count = 0;
    bool Make(DescArena* scratch, size_t n) {
        count = n;
        // An empty list still gets one element, so that a null result can only mean a failed
        // allocation.
        at = static_cast<size_t*>(DescArenaAlloc(scratch, sizeof(size_t) * (n ? n : 1)));
        return at != nullptr;
    }
};

template <class T> size_t CountList(const T* head) {
    size_t n = 0;
    for (; head; head = head->next)
        ++n;
    return n;
}

// Items of a list in an array in the layout's scratch arena, so they can be written from the
// last to the first.
template <class T> struct ListArray {
    T** at = nullptr;
    size_t count = 0;
    // Only pointers are gathered; the items stay in the parse and must outlive this array. The
    // list links are left as they are.
    bool Make(DescArena* scratch, T* head) {
        count = CountList(head);
        at = static_cast<T**>(DescArenaAlloc(scratch, sizeof(T*) * (count ? count : 1)));
        if (!at)
            return false;
        size_t i = 0;
        for (; head; head = head->next)
            at[i++] = head;
        return true;
    }
};

// Bytes per row, indexed by block kind, used both when rows are placed and when DescRuleAreaSize
// counts them. A size has to cover the last field WriteRow stores for that kind: an Alert row, for
// example, ends with 8 bytes at 24 and so needs 32.
constexpr size_t kRowSize[6] = {0, 40, 24, 24, 32, 32};
// Referenced kinds come before those that refer to them: a Transact row points to an Action block,
// an AlertAction row to a Transact block and an Alert row to an AlertAction block. RuleArea can
// therefore look up an offset it has already recorded. Reordering would turn such references into
// 0.
constexpr int kRuleOrder[5] = {DESC_RULE_ITEM, DESC_RULE_ACTION, DESC_RULE_TRANSACT,
                               DESC_RULE_ALERTACTION, DESC_RULE_ALERT};

// Positions in a list by number (or key symbol), the first record of a number winning.
template <class T, class KeyOf>
bool IndexList(const T* head, qorv::NumberIndex* index, KeyOf keyOf) {
    // The position counts along the list, matching the element that the offset arrays use for the
    // same record. The lists must not change between building the index and writing the areas.
    int32_t i = 0;
    for (; head; head = head->next, ++i)
        if (!index->Add(qorv::NumberKey::Of(keyOf(head)), i))
            return false;
    return true;
}

// One run over a parse, in one of two modes. When counting, Prepare is not called, references come
// out as 0 and only the final position matters. When serializing, the order is Prepare, RuleArea,
// ItemArea, TextArea, because items need the first constraint's offset and command blocks need the
// Judges' offsets.
struct Layout {
    Layout(DescParse* parse, Writer writer) : p(parse), w(writer) {}
    ~Layout() { DescArenaRelease(&scratch); }
    // The destructor releases the scratch arena, so a copy would release the same memory a second
    // time.
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    DescParse* p;
    Writer w;
    DescArena scratch{};        // the arrays below and the item area's, freed with the layout
    Offsets judges;             // tagged offset of each Judge's code, in list order
    Offsets blocks[6];          // tagged offset of each block's first row, in list order
    size_t constraintFirst = 0; // plain offset of the first constraint record
    Offsets strings;            // offset of each command string's text, in list order
    // Serializing only: list positions by Judge, block or command-string number, and of the
    // first constraint record of each key symbol.
    bool indexed = false;
    qorv::NumberIndex judgeAt;
    qorv::NumberIndex blockAt[6];
    qorv::NumberIndex stringAt;
    qorv::NumberIndex constraintAt;
    ListArray<const DescCmdString> stringList;

    // Widens with the sign kept. Index entries and lookups both go through it, so a negative
    // number finds its own record.
    static uint64_t Number(int64_t n) { return static_cast<uint64_t>(n); }

    // Gives the tagged offset recorded by RuleArea, so it is of use only after the Judges have
    // been placed. Number 0, an unknown number and a counting run all give 0.
    uint64_t JudgeRef(int32_t number) const {
        if (number == 0 || !indexed)
            return 0;
        int32_t i = judgeAt.Find(qorv::NumberKey::Of(Number(number)));
        return i >= 0 && judges.at ? judges.at[i] : 0;
    }
    // Works as JudgeRef does, with one index and one offset array per kind. A block without rows
    // was recorded as Tag(0), so a reference to it is also 0.
    uint64_t BlockRef(int kind, int32_t number) const {
        if (number == 0 || !indexed)
            return 0;
        int32_t i = blockAt[kind].Find(qorv::NumberKey::Of(Number(number)));
        return i >= 0 && blocks[kind].at ? blocks[kind].at[i] : 0;
    }

    // Sizes the offset arrays and builds the indexes before anything is written. `indexed` is set
    // only when each step succeeded; otherwise the lookups would keep answering 0 and the
    // serializer gives up.
    bool Prepare() {
        if (!judges.Make(&scratch, CountList(p->judges)) ||
            !strings.Make(&scratch, CountList(p->commandStrings)))
            return false;
        for (int kind : kRuleOrder)
            if (!blocks[kind].Make(&scratch, CountList(p->blocks[kind])))
                return false;
        auto number = [](const auto* r) { return Number(r->number); };
        bool ok = stringList.Make(&scratch, p->commandStrings) &&
                  IndexList(p->judges, &judgeAt, number) &&
                  IndexList(p->commandStrings, &stringAt, number) &&
                  IndexList(p->constraints, &constraintAt, [](const DescRuleRow* r) {
                      // The key is cut to 16 bits because ConstraintFor searches by a node's
                      // 16-bit symbol, and the record in the image stores this field in 16 bits
                      // too.
                      return uint64_t{static_cast<uint16_t>(r->field[0])};
                  });
        for (int kind : kRuleOrder)
            ok = ok && IndexList(p->blocks[kind], &blockAt[kind], number);
        indexed = ok;
        return ok;
    }

    // ---- rule area ----
    void WriteRow(int kind, const DescRuleRow* r, size_t at) {
        // The first 8 bytes of a row are the link to the next one and are left to RuleArea. Judge
        // and block references take 8 bytes, plain numbers 2 or 4, cut to that width.
        const int32_t* f = r->field;
        switch (kind) {
        case DESC_RULE_ITEM:
            w.P64(at + 8, JudgeRef(f[1]));
            w.P64(at + 16, JudgeRef(f[2]));
            w.P64(at + 24, JudgeRef(f[3]));
            w.P16(at + 32, static_cast<uint64_t>(f[0]));
            break;
        case DESC_RULE_ACTION:
            w.P16(at + 8, static_cast<uint64_t>(f[0]));
            w.P16(at + 10, static_cast<uint64_t>(f[1]));
            w.P32(at + 16, static_cast<uint64_t>(f[2]));
            break;
        case DESC_RULE_TRANSACT:
            w.P64(at + 8, JudgeRef(f[0]));
            w.P64(at + 16, BlockRef(DESC_RULE_ACTION, f[1]));
            break;
        case DESC_RULE_ALERTACTION:
            w.P16(at + 8, static_cast<uint64_t>(f[0]));
            w.P64(at + 16, BlockRef(DESC_RULE_TRANSACT, f[1]));
            w.P16(at + 24, static_cast<uint64_t>(f[2]));
            w.P16(at + 26, static_cast<uint64_t>(f[3]));
            break;
        case DESC_RULE_ALERT:
            w.P64(at + 8, JudgeRef(f[0]));
            w.P16(at + 16, static_cast<uint64_t>(f[1]));
            w.P16(at + 18, static_cast<uint64_t>(f[2]));
            w.P16(at + 20, static_cast<uint64_t>(f[3]));
            w.P16(at + 22, static_cast<uint64_t>(f[4]));
            w.P64(at + 24, BlockRef(DESC_RULE_ALERTACTION, f[5]));
            break;
        }
    }

    void RuleArea() {
        size_t i = 0;
        for (const DescJudge* j = p->judges; j; j = j->next, ++i) {
            size_t at = w.Reserve(j->size);
            w.Copy(at, j->code, j->size);
            if (judges.at)
                judges.at[i] = Tag(at);
        }
        for (int kind : kRuleOrder) {
            i = 0;
            for (const DescRuleBlock* b = p->blocks[kind]; b; b = b->next, ++i) {
                // A row's link is filled in only when its successor is placed. With rows at 16000
                // and 16040, the first one receives 16040 * 16 + 1 = 256641. The last row's link
                // is never written and stays as the block had it, so it ends the chain only in a
                // zero-filled block.
                size_t first = 0, previous = 0;
                for (const DescRuleRow* r = b->rows; r; r = r->next) {
                    size_t at = w.Reserve(kRowSize[kind]);
                    if (previous)
                        w.P64(previous, Tag(at));
                    else
                        first = at;
                    WriteRow(kind, r, at);
                    previous = at;
                }
                if (blocks[kind].at)
                    blocks[kind].at[i] = Tag(first);
            }
        }
        constraintFirst = 0;
        for (const DescRuleRow* r = p->constraints; r; r = r->next) {
            // Constraint records must lie back to back with nothing reserved between them: the
            // link below is simply `at + 72`, and ConstraintFor computes a record's place from its
            // position in the list.
            size_t at = w.Reserve(72);
            if (!constraintFirst)
                constraintFirst = at;
            const int32_t* f = r->field;
            if (r->next)
                w.P64(at, at + 72);
            w.P64(at + 8, JudgeRef(f[1]));
            w.P64(at + 16, JudgeRef(f[2]));
            w.P64(at + 24, BlockRef(DESC_RULE_ITEM, f[3]));
            w.P64(at + 32, BlockRef(DESC_RULE_ALERT, f[4]));
            w.P64(at + 40, BlockRef(DESC_RULE_TRANSACT, f[5]));
            w.P64(at + 48, BlockRef(DESC_RULE_TRANSACT, f[6]));
            w.P64(at + 56, JudgeRef(f[7]));
            w.P16(at + 64, static_cast<uint64_t>(f[0]));
        }
    }

    size_t ConstraintFor(uint16_t symbol) const {
        if (!indexed)
            return 0;
        // The index holds list positions, so the third record (i = 2) is found at constraintFirst
        // + 144. A symbol without a constraint gives 0. Needs constraintFirst, hence RuleArea has
        // to run before ItemArea.
        int32_t i = constraintAt.Find(qorv::NumberKey::Of(symbol));
        return i >= 0 ? constraintFirst + 72 * static_cast<size_t>(i) : 0;
    }

    // ---- item area ----
    size_t OptionNode(const DescOption* o, size_t next, size_t size) {
        // The command text is placed ahead of the node so that its offset is known. Only the first
        // 24 bytes of the node are filled here; callers that ask for 40 or 48 fill the remainder
        // themselves.
        size_t text = w.Text(o->command);
        size_t at = w.Reserve(size);
        w.P64(at, next);
        w.P64(at + 8, o->value);
        w.P64(at + 16, text);
        return at;
    }

    // Writes a node's value data by its type; 0 when the type stores none.
    bool ValueData(const DescNode* n, size_t* result) {
        *result = 0;
        uint16_t type = BaseType(n->type);
        // No data is not an error: the offset stays 0 and the result is true. False is kept for a
        // failed scratch allocation.
        if (!n->data)
            return true;
        if (type == DESC_UI_BOOLEAN) {
            auto* b = static_cast<const DescBoolValue*>(n->data);
            size_t t = w.Text(b->textTrue), f = w.Text(b->textFalse);
            size_t at = w.Reserve(24);
            w.P64(at, static_cast<uint64_t>(b->defaultValue));
            w.P64(at + 8, t);
            w.P64(at + 16, f);
            *result = at;
            return true;
        }
        if (type == DESC_UI_NUMERIC || type == DESC_UI_STRING) {
            // These records are copied byte for byte, so their layout in memory is also the layout
            // in the image. Changing a field in NumericItemValue or StringItemValue changes the
            // format.
            size_t size = type == DESC_UI_NUMERIC ? 24 : 8;
            *result = w.Reserve(size);
            w.Copy(*result, n->data, size);
            return true;
        }
        if (type != DESC_UI_PICKONE && type != DESC_UI_PICKMANY && type != DESC_UI_PICKPAGE &&
            type != DESC_UI_PICKSLOT && type != DESC_UI_FONTTBL)
            return true;
        ListArray<DescOption> options;
        if (!options.Make(&scratch, static_cast<DescOption*>(n->data)))
            return false;
        size_t next = 0;
        // Going from the last option to the first means the link to the following node is already
        // known when a node is written. The first option is placed last, and its offset becomes
        // the result.
        for (size_t i = options.count; i-- > 0;) {
            const DescOption* o = options.at[i];
            if (type == DESC_UI_PICKPAGE) {
                ListArray<DescPaperArea> areas;
                if (!areas.Make(&scratch, o->areas))
                    return false;
                size_t nextArea = 0;
                for (size_t k = areas.count; k-- > 0;) {
                    const DescPaperArea* a = areas.at[k];
                    // An 8-byte link, four 16-bit fields and six 32-bit numbers: 8 + 8 + 24 = 40.
                    size_t at = w.Reserve(40);
                    w.P64(at, nextArea);
                    w.P16(at + 8, a->resolution);
                    w.P16(at + 10, a->orientation);
                    w.P16(at + 12, a->conditionSymbol);
                    w.P16(at + 14, a->conditionValue);
                    const int32_t numbers[6] = {a->x,      a->y,      a->width,
                                                a->height, a->extra1, a->extra2};
                    for (int m = 0; m < 6; ++m)
                        w.P32(at + 16 + 4 * static_cast<size_t>(m),
                              static_cast<uint32_t>(numbers[m]));
                    nextArea = at;
                }
                size_t at = OptionNode(o, next, 40);
                w.P32(at + 24, static_cast<uint32_t>(o->width));
                w.P32(at + 28, static_cast<uint32_t>(o->height));
                w.P64(at + 32, nextArea);
                next = at;
            } else if (type == DESC_UI_PICKSLOT) {
                size_t papers = 0;
                if (o->count > 0 && o->papers) {
                    // Two bytes per paper without padding: three papers take 6 bytes, and the next
                    // record follows directly.
                    papers = w.Reserve(2 * static_cast<size_t>(o->count));
                    w.Copy(papers, o->papers, 2 * static_cast<size_t>(o->count));
                }
                size_t at = OptionNode(o, next, 40);
                w.P32(at + 24, static_cast<uint32_t>(o->count));
                w.P64(at + 32, papers);
                next = at;
            } else if (type == DESC_UI_FONTTBL) {
                size_t count = o->count > 0 ? static_cast<size_t>(o->count) : 0;
                Offsets tt, dev;
                if (!tt.Make(&scratch, count) || !dev.Make(&scratch, count))
                    return false;
                // Names come first, then the two offset arrays, then the option that points to
                // both. Entry k of one array belongs with entry k of the other. With a count of
                // zero no arrays are placed and both offsets stay 0.
                for (size_t k = 0; k < count; ++k) {
                    tt.at[k] = w.Text(o->trueTypeNames[k]);
                    dev.at[k] = w.Text(o->deviceNames[k]);
                }
                size_t ttArray = 0, devArray = 0;
                if (count) {
                    ttArray = w.Reserve(8 * count);
                    for (size_t k = 0; k < count; ++k)
                        w.P64(ttArray + 8 * k, tt.at[k]);
                    devArray = w.Reserve(8 * count);
                    for (size_t k = 0; k < count; ++k)
                        w.P64(devArray + 8 * k, dev.at[k]);
                }
                size_t at = OptionNode(o, next, 48);
                w.P32(at + 24, count);
                w.P64(at + 32, ttArray);
                w.P64(at + 40, devArray);
                next = at;
            } else {
                next = OptionNode(o, next, 24);
            }
        }
        *result = next;
        return true;
    }

    bool ItemArea(uint8_t* header) {
        // Variants and Identity items first, in the reverse of their file order, then the plain
        // definitions in file order.
        ListArray<DescNode> all;
        if (!all.Make(&scratch, p->items))
            return false;
        auto** order =
            static_cast<DescNode**>(DescArenaAlloc(&scratch, sizeof(DescNode*) * (all.count + 1)));
        // Each base symbol once, with its position in the tables below.
        qorv::NumberIndex baseAt;
        // The type of the definition whose data each base symbol holds: a variant takes that
        // data only when it is data of its own type (a variant copied from an Identity item
        // can meet a later definition of another type).
        auto* baseTypes =
            static_cast<uint16_t*>(DescArenaAlloc(&scratch, sizeof(uint16_t) * (all.count + 1)));
        Offsets baseData;
        if (!order || !baseTypes || !baseData.Make(&scratch, all.count))
            return false;
        // An Identity item may mirror another Identity item of a key without a plain definition:
        // its data is that of the plain definition at the end of the chain.
        qorv::NumberIndex mirrors, plain;
        for (size_t i = 0; i < all.count; ++i) {
            const DescNode* node = all.at[i];
            const bool added =
                node->variant == 0
                    ? plain.Add(qorv::NumberKey::Of(node->symbol), static_cast<int32_t>(i))
                : node->identity
                    ? mirrors.Add(qorv::NumberKey::Of(node->symbol), static_cast<int32_t>(i))
                    : true;
            if (!added)
                return false;
        }
        auto baseOf = [&](const DescNode* node) {
            if (!node->identity)
                return node->symbol;
            // For an Identity item, `variant` holds the symbol of the key it mirrors. The walk
            // follows such links until a key with a plain definition is reached.
            uint16_t base = node->variant;
            // The limit of eight steps ends the walk when Identity items mirror each other in a
            // circle; a key that mirrors itself is caught by the test below.
            for (int step = 0; step < 8 && plain.Find(qorv::NumberKey::Of(base)) < 0; ++step) {
                const int32_t k = mirrors.Find(qorv::NumberKey::Of(base));
                if (k < 0 || all.at[k]->variant == base)
                    break;
                base = all.at[k]->variant;
            }
            return base;
        };
        size_t n = 0, bases = 0;
        // Collects variants and Identity items from the back of the file and gives each distinct
        // base symbol a place in the tables. Its data offset starts at 0 and stays so if no plain
        // definition of that symbol exists.
        for (size_t i = all.count; i-- > 0;) {
            DescNode* node = all.at[i];
            if (node->variant == 0)
                continue;
            order[n++] = node;
            uint16_t base = baseOf(node);
            if (baseAt.Find(qorv::NumberKey::Of(base)) < 0) {
                if (!baseAt.Add(qorv::NumberKey::Of(base), static_cast<int32_t>(bases)))
                    return false;
                baseData.at[bases++] = 0;
            }
        }
        for (size_t i = 0; i < all.count; ++i)
            if (all.at[i]->variant == 0)
                order[n++] = all.at[i];

        if (header)
            std::memset(header + 48, 0, 8 * DESC_SLOT_COUNT);
        size_t next = 0;
        bool ok = true;
        // Writing from the end handles the plain definitions before the variants, so a base's data
        // offset is known when a variant needs it. For file order A, A', B, B' with variants
        // marked by a prime, `order` is B', A', A, B. The nodes are written as B, A, A', B', and
        // the finished list starts at B'.
        for (size_t i = n; ok && i-- > 0;) {
            DescNode* node = order[i];
            size_t data = 0;
            if (node->variant == 0) {
                ok = ValueData(node, &data);
                // When a key has several plain definitions, the first one in the file is written
                // last of them, so its data and type are what the tables finally hold.
                if (int32_t k = baseAt.Find(qorv::NumberKey::Of(node->symbol)); k >= 0) {
                    baseData.at[k] = data;
                    baseTypes[k] = BaseType(node->type);
                }
            } else if (node->data) {
                uint16_t base = baseOf(node);
                int32_t k = baseAt.Find(qorv::NumberKey::Of(base));
                // A variant's data is not written again; the node points to the record already
                // placed for its base.
                if (k >= 0 && baseTypes[k] == BaseType(node->type))
                    data = baseData.at[k];
            }
            size_t pair = 0;
            if (node->pair) {
                size_t first = w.Text(node->pair->first);
                size_t second = w.Text(node->pair->second);
                pair = w.Reserve(16);
                w.P64(pair, first);
                w.P64(pair + 8, second);
            }
            size_t at = w.Reserve(48);
            w.P64(at, next);
            w.P64(at + 8, pair);
            w.P64(at + 16, ConstraintFor(node->symbol));
            w.P64(at + 24, data);
            w.P16(at + 32, node->symbol);
            w.P16(at + 34, node->variant);
            w.P16(at + 36, node->keyId);
            w.P16(at + 38, node->type);
            w.P16(at + 40, node->defaultValue);
            // A slot offset of 0 means the key has no slot in the header. A plain definition takes
            // its slot unconditionally, whereas a variant or Identity item, written later, fills
            // it only if it is still empty.
            if (uint32_t slot = DescSlotOffset(node->keyId); slot && header)
                if (node->variant == 0 || Get64(header, slot) == 0)
                    Put64(header, slot, at);
            next = at;
        }
        // The last node written is the head of the list.
        if (header)
            Put64(header, 40, next);
        return ok;
    }

    // ---- text and command area ----
    uint64_t StringLength(int64_t number, size_t* text) const {
        *text = 0;
        // Numbers of command strings are 32-bit; a wider one names none.
        if (!indexed || number != static_cast<int32_t>(number))
            return 0;
        // The position found here applies to both `strings` and `stringList`, since both follow
        // the order of the command-string list.
        int32_t i = stringAt.Find(qorv::NumberKey::Of(Number(static_cast<int32_t>(number))));
        if (i < 0)
            return 0;
        *text = strings.at ? strings.at[i] : 0;
        return static_cast<uint64_t>(stringList.at[i]->length);
    }

    // Places the items from the last to the first so that each link is known in time. Each item
    // starts with its link and its kind; what follows from byte 16 on depends on the kind. Returns
    // false only when scratch memory runs out, possibly in a nested block.
    bool CmdList(const DescCmdItem* head, size_t* result) {
        ListArray<const DescCmdItem> items;
        if (!items.Make(&scratch, head))
            return false;
        size_t next = 0;
        for (size_t i = items.count; i-- > 0;) {
            const DescCmdItem* item = items.at[i];
            size_t at = 0;
            switch (item->kind) {
            case DESC_CMD_GROUP:
                at = w.Reserve(24);
                w.P16(at + 16, item->symbol);
                w.P16(at + 18, static_cast<uint16_t>(item->number));
                break;
            case DESC_CMD_STRING: {
                size_t text = 0;
                uint64_t length = StringLength(item->stringNumber, &text);
                at = w.Reserve(32);
                w.P64(at + 16, length);
                w.P64(at + 24, text);
                break;
            }
            case DESC_CMD_CONDITIONAL: {
                size_t block = 0;
                // The nested block goes in before the item that points to it. The recursion is as
                // deep as the parser let conditionals nest, which ParseConditional limits.
                if (!CmdBlock(item->block, &block))
                    return false;
                at = w.Reserve(24);
                w.P64(at + 16, block);
                break;
            }
            default:
                at = w.Reserve(16);
                break;
            }
            w.P64(at, next);
            w.P64(at + 8, item->kind);
            next = at;
        }
        *result = next;
        return true;
    }

    bool CmdBlock(const DescCmdBlock* block, size_t* result) {
        *result = 0;
        // A missing block is valid and gives offset 0, as for a command group the description does
        // not define.
        if (!block)
            return true;
        size_t first = 0, second = 0;
        if (!CmdList(block->items, &first) || !CmdList(block->elseItems, &second))
            return false;
        size_t at = w.Reserve(24);
        w.P64(at, JudgeRef(block->judge));
        w.P64(at + 8, first);
        w.P64(at + 16, second);
        *result = at;
        return true;
    }

    size_t Fonts(int which) {
        size_t count = p->fontCount[which] > 0 ? static_cast<size_t>(p->fontCount[which]) : 0;
        if (!count)
            return 0;
        Offsets entries;
        // A failed allocation returns 0 without reserving the array, so the header gets a count of
        // 0 to match its empty offset.
        if (!entries.Make(&scratch, count))
            return 0;
        for (size_t i = 0; i < count; ++i) {
            const DescFont* f = p->fonts[which][i];
            size_t name = w.Text(f->name);
            size_t at = w.Reserve(16);
            w.P32(at, static_cast<uint32_t>(f->id));
            w.P64(at + 8, name);
            entries.at[i] = at;
        }
        size_t array = w.Reserve(8 * count);
        for (size_t i = 0; i < count; ++i)
            w.P64(array + 8 * i, entries.at[i]);
        return array;
    }

    // Command strings are placed first because string items in the command groups refer to their
    // offsets. Without a header the same steps only advance the position.
    bool TextArea(uint8_t* header) {
        size_t i = 0;
        for (const DescCmdString* s = p->commandStrings; s; s = s->next, ++i) {
            size_t at = w.Text(s->text);
            if (strings.at)
                strings.at[i] = at;
        }
        size_t ui = w.Wide(p->uiResDllName), exc = w.Wide(p->excDepDllName);
        static const int kGroups[5] = {DESC_GROUP_JOBSTART, DESC_GROUP_JOBEND, DESC_GROUP_DOCRESET,
                                       DESC_GROUP_PAGESTART, DESC_GROUP_PAGEEND};
        // Offsets of the five group blocks in the order of kGroups, which is also their order in
        // the header. This local array hides the member of the same name.
        size_t blocks[5] = {};
        for (int g = 0; g < 5; ++g)
            if (!CmdBlock(p->groups[kGroups[g]], &blocks[g]))
                return false;
        size_t fonts = Fonts(0);
        size_t cartridges = Fonts(1);
        if (header) {
            Put64(header, 15864, ui);
            Put64(header, 15872, exc);
            for (int g = 0; g < 5; ++g)
                Put64(header, 15880 + 8 * static_cast<size_t>(g), blocks[g]);
            Put64(header, 15920, fonts);
            Put64(header, 15928, cartridges);
            Put32(header, 15944, fonts ? static_cast<uint32_t>(p->fontCount[0]) : 0);
            Put32(header, 15948, cartridges ? static_cast<uint32_t>(p->fontCount[1]) : 0);
        }
        return true;
    }
};
} // namespace

// Counted from the lists alone; only the serializer lays the rule area out.
size_t DescRuleAreaSize(const DescParse* parse) {
    // Has to add up exactly what RuleArea reserves: the Judges' code without padding, the rows by
    // kRowSize and 72 bytes per constraint. A size changed there must be changed here as well, or
    // serializing fails.
    size_t size = 0;
    for (const DescJudge* j = parse->judges; j; j = j->next)
        size += j->size;
    for (int kind : kRuleOrder)
        for (const DescRuleBlock* b = parse->blocks[kind]; b; b = b->next)
            size += kRowSize[kind] * CountList(b->rows);
    return size + 72 * CountList(parse->constraints);
}

size_t DescItemAreaSize(const DescParse* parse) {
    // Without a base and with position 0 the layout only counts. It reads the parse without
    // changing it, which is why the const_cast is acceptable. A failed count returns 0; the
    // serializer then ends at another position than the block's size and reports failure.
    Layout l{const_cast<DescParse*>(parse), {nullptr, 0, 0}};
    return l.ItemArea(nullptr) ? l.w.pos : 0;
}

size_t DescTextAreaSize(const DescParse* parse) {
    Layout l{const_cast<DescParse*>(parse), {nullptr, 0, 0}};
    return l.TextArea(nullptr) ? l.w.pos : 0;
}

int DescSerializeImage(void* block, DescParse* parse) {
    auto* image = static_cast<uint8_t*>(block);
    // The block's total size must already be stored at offset 32, since it becomes the limit for
    // writing. Positions start behind the header.
    Layout l{parse, {image, DESC_HEADER_SIZE, Get32(image, 32)}};
    bool ok = l.Prepare();
    if (ok) {
        // The header is built in place; the areas never write below DESC_HEADER_SIZE.
        l.RuleArea();
        Put64(image, 15936, l.constraintFirst);
        // The end position has to hit the block's size exactly. A shortfall or an overrun means
        // that counting and writing disagreed, and the image is refused.
        ok = l.ItemArea(image) && l.TextArea(image) && l.w.pos == l.w.cap;
        // Fifteen two-byte characters, the length DescParseFileVersion allows. They end at byte
        // 30, so the size at offset 32 is not overwritten.
        std::memcpy(image, parse->fileVersion, 30);
    }
    // The parse is released on success and on failure alike, so a caller must not use or free it
    // afterwards.
    DescFreeParse(parse);
    return ok ? 1 : 0;
}

// Takes ownership of the parse: whichever way it ends, a non-null parse has been freed. `size` is
// set only on success, and the caller then owns the returned block.
void* DescBuildImage(DescParse* parse, size_t* size) {
    if (!parse)
        return nullptr;
    size_t total = DESC_HEADER_SIZE + DescItemAreaSize(parse) + DescRuleAreaSize(parse) +
                   DescTextAreaSize(parse);
    // The header keeps the size in 32 bits, so a larger total is refused before anything is
    // allocated.
    auto* block = static_cast<uint8_t*>(total <= 0xFFFFFFFFu ? DescAlloc(total) : nullptr);
    if (!block) {
        DescFreeParse(parse);
        return nullptr;
    }
    // Must precede the serializer, which reads its write limit from this field.
    Put32(block, 32, total);
    if (!DescSerializeImage(block, parse)) {
        DescFree(block);
        return nullptr;
    }
    *size = total;
    return block;
}
