// Hash indexes from names or numbers to row numbers, so a lookup costs one probe instead of a
// walk of a table. The first row of a key wins, as the walk it replaces would have found it.
// An index shared by threads is filled once (under the guard of a function-local static) and
// only read afterwards. Out of memory, Add returns false and the index no longer counts as
// complete; its owner then falls back to the walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace qorv {

// A 32-bit hash of a NUL-terminated name; `length` gets its length. The name is taken four
// bytes a step into one multiply (a byte a step waits on a multiply per byte), and the result
// mixed so that its low bits (the slot) and high bits (kept beside the row) both depend on all.
constexpr uint32_t NameHash(const char* name, size_t* length) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    const char* p = name;
    for (;;) {
        uint32_t word = 0;
        int n = 0;
        for (; n < 4 && p[n]; ++n)
            word |= uint32_t{static_cast<uint8_t>(p[n])} << (8 * n);
        p += n;
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        if (n < 4)
            break;
    }
    *length = static_cast<size_t>(p - name);
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

// A 32-bit hash of a number, its bits mixed.
constexpr uint32_t NumberHash(uint64_t key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    return static_cast<uint32_t>(key);
}

// A name key: the text (owned by the caller, valid as long as the index) and its hash.
struct NameKey {
    const char* text = nullptr;
    uint32_t hash = 0;
    uint32_t length = 0;

    static NameKey Of(const char* name) {
        size_t length = 0;
        uint32_t h = NameHash(name, &length);
        return NameKey{name, h, static_cast<uint32_t>(length)};
    }
    bool Empty() const { return text == nullptr; }
    uint32_t Hash() const { return hash; }
    bool operator==(const NameKey& o) const {
        return hash == o.hash && length == o.length && std::memcmp(text, o.text, length) == 0;
    }
};

struct NumberKey {
    uint64_t value = 0;
    bool used = false;

    static NumberKey Of(uint64_t v) { return NumberKey{v, true}; }
    bool Empty() const { return !used; }
    uint32_t Hash() const { return NumberHash(value); }
    bool operator==(const NumberKey& o) const { return value == o.value; }
};

// Open addressing with linear probing, at most half full; each key holds one value (a row
// number unless said otherwise).
template <class Key, class Value = int32_t> class HashIndex {
  public:
    HashIndex() = default;
    HashIndex(const HashIndex&) = delete;
    HashIndex& operator=(const HashIndex&) = delete;
    // After destruction (a lookup from a later destructor at exit) the index answers nothing and
    // counts as incomplete, so its owner walks the table.
    ~HashIndex() {
        Clear();
        complete_ = false;
    }

    // Adds a value unless its key is there already (the first value stays).
    bool Add(const Key& key, Value row) {
        if (2 * (count_ + 1) > size_ && !Grow()) {
            complete_ = false;
            return false;
        }
        Insert(key, row);
        return true;
    }

    // The value of `key`, or null.
    const Value* Lookup(const Key& key) const {
        if (!slots_)
            return nullptr;
        const size_t mask = size_ - 1;
        for (size_t i = key.Hash() & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.key.Empty())
                return nullptr;
            if (s.key == key)
                return &s.row;
        }
    }

    // The row of `key`, or -1 (row-number indexes).
    int32_t Find(const Key& key) const {
        const Value* v = Lookup(key);
        return v ? *v : -1;
    }

    bool complete() const { return complete_; }

    void Clear() {
        delete[] slots_;
        slots_ = nullptr;
        size_ = count_ = 0;
        complete_ = true;
    }

  private:
    struct Slot {
        Key key{};
        Value row{};
    };

    void Insert(const Key& key, Value row) {
        const size_t mask = size_ - 1;
        for (size_t i = key.Hash() & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.key.Empty()) {
                s = Slot{key, row};
                ++count_;
                return;
            }
            if (s.key == key)
                return;
        }
    }

    bool Grow() {
        size_t size = size_ ? size_ * 2 : 16;
        Slot* fresh = new (std::nothrow) Slot[size];
        if (!fresh)
            return false;
        Slot* old = slots_;
        size_t oldSize = size_;
        slots_ = fresh;
        size_ = size;
        count_ = 0;
        for (size_t i = 0; i < oldSize; ++i)
            if (!old[i].key.Empty())
                Insert(old[i].key, old[i].row);
        delete[] old;
        return true;
    }

    Slot* slots_ = nullptr;
    size_t size_ = 0;
    size_t count_ = 0;
    bool complete_ = true;
};

// An index over the rows of a constant table, sized once and holding only row numbers and
// key hashes: a probe compares with the row itself when the hashes agree. Cheap to build, so a
// process that looks up a few names does not pay for more than it uses.
class RowIndex {
  public:
    RowIndex() = default;
    RowIndex(const RowIndex&) = delete;
    RowIndex& operator=(const RowIndex&) = delete;
    ~RowIndex() {
        delete[] slots_;
        slots_ = nullptr; // a lookup from a later destructor at exit walks its table
    }

    // Indexes rows 0..count-1 for which `hashOf(row, &hash)` is true; a row whose key an
    // earlier row has (`sameKey(earlier, row)`) is left out. False out of memory.
    template <class HashOf, class SameKey>
    bool Build(size_t count, HashOf hashOf, SameKey sameKey) {
        size_t size = 16;
        while (size < 2 * count)
            size *= 2;
        uint64_t* slots = new (std::nothrow) uint64_t[size]();
        if (!slots)
            return false;
        const size_t mask = size - 1;
        for (size_t row = 0; row < count; ++row) {
            uint32_t h = 0;
            if (!hashOf(row, &h))
                continue;
            for (size_t i = h & mask;; i = (i + 1) & mask) {
                if (slots[i] == 0) {
                    slots[i] = (uint64_t{h} << 32) | static_cast<uint32_t>(row + 1);
                    break;
                }
                if (static_cast<uint32_t>(slots[i] >> 32) == h && sameKey(RowOf(slots[i]), row))
                    break;
            }
        }
        mask_ = mask;
        slots_ = slots;
        return true;
    }

    bool built() const { return slots_ != nullptr; }

    // The first row with the key hashed to `hash` that `matches(row)` accepts, or -1.
    template <class Matches> int32_t Find(uint32_t hash, Matches matches) const {
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            if (slots_[i] == 0)
                return -1;
            if (static_cast<uint32_t>(slots_[i] >> 32) == hash && matches(RowOf(slots_[i])))
                return static_cast<int32_t>(RowOf(slots_[i]));
        }
    }

  private:
    // A slot: the key's hash in the high half, row + 1 in the low half (0: empty).
    static size_t RowOf(uint64_t slot) { return static_cast<uint32_t>(slot) - 1u; }

    uint64_t* slots_ = nullptr;
    size_t mask_ = 0;
};

// The slot count of a ConstRowIndex over `count` rows: a power of two, at most half full.
constexpr size_t ConstRowIndexSize(size_t count) {
    size_t size = 16;
    while (size < 2 * count)
        size *= 2;
    return size;
}

// A RowIndex over a constant table, computed while compiling: it lives in read-only data, so a
// process pays nothing to build it and touches only the slots it probes, and threads share it
// without a guard. A slot holds the high half of the key's hash over row + 1 (0: empty), so the
// table holds at most 65,534 rows.
template <size_t Size> class ConstRowIndex {
    static_assert(Size >= 16 && (Size & (Size - 1)) == 0);

  public:
    // As RowIndex::Build: rows 0..count-1 for which `hashOf(row, &hash)` is true, a row whose
    // key an earlier row has (`sameKey(earlier, row)`) left out.
    template <class HashOf, class SameKey>
    constexpr ConstRowIndex(size_t count, HashOf hashOf, SameKey sameKey) {
        for (size_t row = 0; row < count; ++row) {
            uint32_t h = 0;
            if (!hashOf(row, &h))
                continue;
            for (size_t i = h & kMask;; i = (i + 1) & kMask) {
                if (slots_[i] == 0) {
                    slots_[i] = (h & kHashBits) | static_cast<uint32_t>(row + 1);
                    break;
                }
                if ((slots_[i] & kHashBits) == (h & kHashBits) && sameKey(RowOf(slots_[i]), row))
                    break;
            }
        }
    }

    constexpr bool built() const { return true; }

    // The first row with the key hashed to `hash` that `matches(row)` accepts, or -1.
    template <class Matches> constexpr int32_t Find(uint32_t hash, Matches matches) const {
        for (size_t i = hash & kMask;; i = (i + 1) & kMask) {
            if (slots_[i] == 0)
                return -1;
            if ((slots_[i] & kHashBits) == (hash & kHashBits) && matches(RowOf(slots_[i])))
                return static_cast<int32_t>(RowOf(slots_[i]));
        }
    }

  private:
    static constexpr size_t kMask = Size - 1;
    static constexpr uint32_t kHashBits = 0xFFFF0000u;
    static constexpr size_t RowOf(uint32_t slot) { return (slot & 0xFFFFu) - 1u; }

    uint32_t slots_[Size] = {};
};

using NameIndex = HashIndex<NameKey>;
using NumberIndex = HashIndex<NumberKey>;

} // namespace qorv
