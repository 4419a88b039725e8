// A growable array of plain records in system memory, for the library's working lists.
#pragma once

#include "status/stat_base.h"

#include <type_traits>

template <typename T> class StatArray {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    StatArray() = default;
    StatArray(const StatArray&) = delete;
    StatArray& operator=(const StatArray&) = delete;
    ~StatArray() { StatFree(data_); }

    // Appends a copy of value; false when memory fails.
    bool append(const T& value) { return insert(count_, value); }
    // Inserts value before element `at` (0-based); false when memory fails.
    bool insert(size_t at, const T& value) {
        if (count_ == capacity_) {
            size_t grown = capacity_ + kGrowStep;
            T* more = static_cast<T*>(StatRealloc(data_, grown * sizeof(T)));
            if (!more)
                return false;
            data_ = more;
            capacity_ = grown;
        }
        if (at > count_)
            at = count_;
        std::memmove(data_ + at + 1, data_ + at, (count_ - at) * sizeof(T));
        data_[at] = value;
        ++count_;
        return true;
    }
    void removeAt(size_t at) {
        if (at >= count_)
            return;
        std::memmove(data_ + at, data_ + at + 1, (count_ - at - 1) * sizeof(T));
        --count_;
    }
    // Hands the elements to the caller (a StatAlloc block) and empties the array.
    T* release() {
        T* out = data_;
        data_ = nullptr;
        count_ = capacity_ = 0;
        return out;
    }

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + count_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + count_; }

  private:
    static constexpr size_t kGrowStep = 16;
    T* data_ = nullptr;
    size_t count_ = 0;
    size_t capacity_ = 0;
};
