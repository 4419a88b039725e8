// wsprintf formatting with the platform's letters and sizes.
#include "codepage.h"
#include "win/wintext.h"

#include <cstring>
#include <string>

namespace {

constexpr size_t kMaxOutput = 1024; // characters, terminator included

template <class Ch> size_t Length(const Ch* s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

template <class Ch> std::basic_string<Ch> FromNarrow(const char* s, long precision);
template <> std::string FromNarrow<char>(const char* s, long precision) {
    // s must end in a terminator even when a precision is given, because the whole string is
    // measured before it is cut.
    size_t n = std::strlen(s);
    if (precision >= 0 && static_cast<size_t>(precision) < n)
        n = static_cast<size_t>(precision);
    return std::string(s, n);
}
template <> std::u16string FromNarrow<char16_t>(const char* s, long precision) {
    // Decoding comes before the cut, so precision counts UTF-16 units of the result and not bytes
    // of s.
    std::u16string w = PlatDecodeAnsi(s);
    if (precision >= 0 && static_cast<size_t>(precision) < w.size())
        w.resize(static_cast<size_t>(precision));
    return w;
}

template <class Ch> std::basic_string<Ch> FromWide(const char16_t* s, long precision);
template <> std::u16string FromWide<char16_t>(const char16_t* s, long precision) {
    size_t n = Length(s);
    if (precision >= 0 && static_cast<size_t>(precision) < n)
        n = static_cast<size_t>(precision);
    return std::u16string(s, n);
}
template <> std::string FromWide<char>(const char16_t* s, long precision) {
    // Cut by whole characters so a double-byte character is never split.
    std::string out;
    std::string all = PlatEncodeAnsi(s);
    const auto* p = reinterpret_cast<const uint8_t*>(all.data());
    for (size_t i = 0; i < all.size();) {
        // A lead byte takes the next byte with it, but at the very end it counts as a single byte.
        // With precision 3 and two double-byte characters, the first fills 2 bytes, the second
        // would make 4, and the result stops at 2.
        size_t len = PlatIsLeadByte(PlatResolveCodePage(0), p[i]) && i + 1 < all.size() ? 2 : 1;
        if (precision >= 0 && out.size() + len > static_cast<size_t>(precision))
            break;
        out.append(all, i, len);
        i += len;
    }
    return out;
}

template <class Ch>
void Pad(std::basic_string<Ch>* out, const std::basic_string<Ch>& body, long width, bool left) {
    // Signed arithmetic lets a body longer than the width give a negative pad, which adds nothing
    // and does not cut the body. Width 6 with a 4-character body gives 2 spaces.
    long pad = width - static_cast<long>(body.size());
    if (left)
        out->append(body);
    if (pad > 0)
        out->append(static_cast<size_t>(pad), static_cast<Ch>(' '));
    if (!left)
        out->append(body);
}

// Builds the result in a string and copies it to dst only at the end. A field is read in the fixed
// order flags, width, precision, size, type, and these decide which argument is taken, so format
// and arguments must agree.
template <class Ch> int Format(Ch* dst, const Ch* fmt, va_list args) {
    constexpr bool kWide = sizeof(Ch) == 2;
    std::basic_string<Ch> out;
    va_list ap;
    // Arguments are taken from a copy, since reading through the parameter could also move the
    // caller's list on platforms where va_list is an array.
    va_copy(ap, args);
    for (const Ch* f = fmt; *f && out.size() < kMaxOutput;) {
        if (*f != '%') {
            out.push_back(*f++);
            continue;
        }
        ++f;
        if (*f == '%') {
            out.push_back(*f++);
            continue;
        }
        bool left = false, zero = false, alt = false;
        for (;; ++f) {
            if (*f == '-')
                left = true;
            else if (*f == '0')
                zero = true;
            else if (*f == '#')
                alt = true;
            else
                break;
        }
        long width = 0;
        if (*f == '*') {
            width = va_arg(ap, int);
            if (width < 0) {
                left = true;
                width = -width;
            }
            ++f;
        }
        while (*f >= '0' && *f <= '9')
            width = width * 10 + (*f++ - '0');
        long precision = -1;
        if (*f == '.') {
            ++f;
            // A dot without digits means precision 0, while a negative argument for the star stays
            // negative and so counts as no precision.
            precision = 0;
            if (*f == '*') {
                precision = va_arg(ap, int);
                ++f;
            }
            while (*f >= '0' && *f <= '9')
                precision = precision * 10 + (*f++ - '0');
        }
        // Sizes: 0 default, 'h' narrow/short, 'l' long (32-bit) or wide text, 'L' 64-bit.
        char size = 0;
        if (*f == 'h' || *f == 'w') {
            size = *f == 'h' ? 'h' : 'l';
            ++f;
        } else if (*f == 'l') {
            ++f;
            size = 'l';
            if (*f == 'l') {
                ++f;
                size = 'L';
            }
        } else if (*f == 'I') {
            if (f[1] == '6' && f[2] == '4') {
                f += 3;
                size = 'L';
            } else if (f[1] == '3' && f[2] == '2') {
                f += 3;
            } else {
                ++f;
                size = 'L';
            }
        }
        Ch type = *f;
        if (type == 0)
            break;
        ++f;
        std::basic_string<Ch> body;
        switch (type) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        case 'p': {
            bool isSigned = type == 'd' || type == 'i';
            uint64_t magnitude = 0;
            bool negative = false;
            if (type == 'p') {
                magnitude = reinterpret_cast<uintptr_t>(va_arg(ap, void*));
                precision = 16;
            } else if (size == 'L') {
                int64_t v = va_arg(ap, int64_t);
                negative = isSigned && v < 0;
                // Negating in unsigned arithmetic also covers the lowest int64_t, whose magnitude
                // has no signed form.
                magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            } else {
                int v = va_arg(ap, int);
                // Short arguments arrive promoted to int, so the value is narrowed again: -1
                // prints as 65535 with "%hu" and as -1 with "%hd".
                if (size == 'h')
                    v = isSigned ? static_cast<short>(v) : static_cast<unsigned short>(v);
                negative = isSigned && v < 0;
                // Going through uint32_t stops sign extension into the 64-bit magnitude: -1 with
                // "%u" gives 4294967295.
                uint32_t u = static_cast<uint32_t>(v);
                magnitude = negative ? 0 - static_cast<uint64_t>(static_cast<int64_t>(v)) : u;
            }
            unsigned base = (type == 'x' || type == 'X' || type == 'p') ? 16 : type == 'o' ? 8 : 10;
            const char* digitsOf =
                (type == 'X' || type == 'p') ? "0123456789ABCDEF" : "0123456789abcdef";
            std::basic_string<Ch> digits;
            for (uint64_t m = magnitude; m != 0; m /= base)
                digits.insert(digits.begin(), static_cast<Ch>(digitsOf[m % base]));
            if (precision >= 0 && digits.size() < static_cast<size_t>(precision))
                digits.insert(0, static_cast<size_t>(precision) - digits.size(),
                              static_cast<Ch>('0'));
            // Zero produced no digits in the loop, so it gets one here, except with precision 0,
            // where the number itself prints as nothing.
            if (digits.empty() && precision != 0)
                digits.push_back('0');
            std::basic_string<Ch> prefix;
            if (negative)
                prefix.push_back('-');
            if (alt && magnitude != 0 && base == 16) {
                prefix.push_back('0');
                prefix.push_back(type == 'X' ? 'X' : 'x');
            } else if (alt && base == 8 && (digits.empty() || digits[0] != '0')) {
                prefix.push_back('0');
            }
            long fill = width - static_cast<long>(prefix.size() + digits.size());
            // Zero fill goes between the prefix and the digits, and gives way to left alignment or
            // an explicit precision. For -42 with "%05d" the fill is 5 - 3 = 2, so the body is
            // -0042.
            if (zero && !left && precision < 0 && fill > 0)
                digits.insert(0, static_cast<size_t>(fill), static_cast<Ch>('0'));
            body = prefix + digits;
            break;
        }
        case 'c':
        case 'C': {
            int v = va_arg(ap, int);
            // Lower case takes text of the function's own width and upper case the other one,
            // unless h or l decides. So "%C" reads a narrow character in wsprintfW and a wide one
            // in wsprintfA; the string case follows the same rule.
            bool wideArg = size == 'l' || (size != 'h' && ((type == 'c') == kWide));
            if (wideArg) {
                char16_t w[2] = {static_cast<char16_t>(v), 0};
                body = FromWide<Ch>(w, -1);
            } else {
                char n[2] = {static_cast<char>(v), 0};
                body = FromNarrow<Ch>(n, -1);
            }
            if (body.empty())
                body.push_back(0); // a NUL character is still one character
            break;
        }
        case 's':
        case 'S': {
            bool wideArg = size == 'l' || (size != 'h' && ((type == 's') == kWide));
            if (wideArg) {
                const char16_t* s = va_arg(ap, const char16_t*);
                body = FromWide<Ch>(s ? s : u"(null)", precision);
            } else {
                const char* s = va_arg(ap, const char*);
                body = FromNarrow<Ch>(s ? s : "(null)", precision);
            }
            break;
        }
        default:
            body.push_back(type); // an unknown letter stands for itself
            break;
        }
        Pad(&out, body, width, left);
    }
    va_end(ap);
    // The loop tests the limit only between fields, so one long field can overshoot it. The cut
    // leaves at most 1023 characters and a place for the terminator.
    if (out.size() > kMaxOutput - 1)
        out.resize(kMaxOutput - 1);
    // The string's size sets the length copied, so NUL characters from "%c" are kept. dst must
    // have room for the result, whose size is not passed in; 1024 characters cover the longest.
    std::memcpy(dst, out.c_str(), (out.size() + 1) * sizeof(Ch));
    return static_cast<int>(out.size());
}

} // namespace

extern "C" {

// Returns the number of characters written without the terminator, or -1 when either pointer is
// null.
int WINAPI wvsprintfW(LPWSTR dst, LPCWSTR format, va_list args) {
    if (dst == nullptr || format == nullptr)
        return -1;
    return Format<char16_t>(dst, format, args);
}

int WINAPI wvsprintfA(LPSTR dst, LPCSTR format, va_list args) {
    if (dst == nullptr || format == nullptr)
        return -1;
    return Format<char>(dst, format, args);
}

int WINAPIV wsprintfW(LPWSTR dst, LPCWSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfW(dst, format, args);
    va_end(args);
    return n;
}

int WINAPIV wsprintfA(LPSTR dst, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfA(dst, format, args);
    va_end(args);
    return n;
}
}
