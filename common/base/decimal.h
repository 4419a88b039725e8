// Decimal numbers in text from outside (replies, command bases, job values, settings texts),
// read as the Windows C runtime's strtol, atol and atoi read them into a 32-bit long: every
// build gives the same number, whatever the width of its own long.
#pragma once

#include <cstddef>
#include <cstdint>

// Blanks (space, tab, LF, VT, FF, CR), a sign, then the digits; LONG_MAX or LONG_MIN beyond the
// long's range, 0 without digits. The text ends at a NUL or after `length` characters; `used`
// (may be null) gets the count of characters read up to the last digit, 0 without digits.
template <typename Char>
int32_t StrToLong32(const Char* text, size_t length, size_t* used = nullptr) {
    size_t i = 0;
    auto at = [&](size_t k) { return k < length ? static_cast<char32_t>(text[k]) : U'\0'; };
    while (at(i) == U' ' || (at(i) >= U'\t' && at(i) <= U'\r'))
        ++i;
    const bool negative = at(i) == U'-';
    if (at(i) == U'-' || at(i) == U'+')
        ++i;
    const size_t first = i;
    // The magnitude stops growing once past the long's range; the digits are still read.
    const uint64_t limit = negative ? uint64_t{0x80000000} : uint64_t{0x7FFFFFFF};
    uint64_t magnitude = 0;
    for (; at(i) >= U'0' && at(i) <= U'9'; ++i)
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (at(i) - U'0');
    if (used != nullptr)
        *used = i == first ? 0 : i;
    if (magnitude > limit)
        magnitude = limit;
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude)
                                         : static_cast<int64_t>(magnitude));
}

// The same for a NUL-terminated text; `end` (may be null) gets the character after the last
// digit, or the text itself without digits.
template <typename Char> int32_t StrToLong32(const Char* text, const Char** end = nullptr) {
    size_t used = 0;
    const int32_t value = StrToLong32(text, SIZE_MAX, &used);
    if (end != nullptr)
        *end = text + used;
    return value;
}
