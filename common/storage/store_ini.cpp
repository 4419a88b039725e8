// The in-memory INI reader and writer, the section-name transform and the single-line rule for
// stored text.
#include "common/storage/store_ini.h"
#include "common/base/str_convert.h"
#include "common/settings/process_services.h"
#include "common/base/wide_path.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace {

// Longest ANSI form of a key or section name that is compared (a 260-character wide name can
// take two bytes a character).
constexpr int kAnsiNameBytes = 522;

char foldAnsi(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Whether the line at `line` is "key=" (case-insensitive, no blanks skipped).
bool lineHasKey(const char* line, const char* key) {
    size_t i = 0;
    for (; key[i]; ++i)
        if (!line[i] || foldAnsi(line[i]) != foldAnsi(key[i]))
            return false;
    return line[i] == '=';
}

// A hash of n bytes (FNV-1a) that texts equal but for the case of ASCII letters share: every
// byte is taken with its 0x20 bit set.
constexpr uint32_t kHashBasis = 2166136261u;
uint32_t hashStep(uint32_t h, char c) {
    return (h ^ (static_cast<unsigned char>(c) | 0x20u)) * 16777619u;
}
uint32_t foldedHash(const char* text, size_t n) {
    uint32_t h = kHashBasis;
    for (size_t i = 0; i < n; ++i)
        h = hashStep(h, text[i]);
    return h;
}

// How many characters of a line or key start are told apart by the index's bits.
constexpr size_t kStartChars = 6;

bool endsStart(unsigned c) {
    return c == 0 || c == '=' || c == '\n';
}

bool sameFolded(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (foldAnsi(a[i]) != foldAnsi(b[i]))
            return false;
    return true;
}

// The first line of `key` from `start` on, wrapping once to the top of the section; null when
// there is none, with `restart` set when the search ran into the section's end a second time.
const char* scanForKey(const char* body, const char* start, const char* key, bool* restart) {
    const char* line = start;
    bool wrapped = false;
    for (;;) {
        if (!*line || line[0] == '[') {
            if (wrapped) {
                *restart = true;
                return nullptr;
            }
            wrapped = true;
            line = body;
            if (line == start)
                continue; // the start was the body's end; scan it once from the top
        }
        if (wrapped && line == start)
            return nullptr;
        if (lineHasKey(line, key))
            return line;
        line = StoreIniNextLine(line);
    }
}

// A key in the ANSI code page as StrWideToAnsi gives it, with its length and hash.
struct AnsiKey {
    char text[kAnsiNameBytes];
    size_t length = 0;
    uint32_t hash = kHashBasis;

    // An ASCII key (nearly every one) is copied as it stands where the code page keeps ASCII,
    // hashed in the same pass.
    explicit AnsiKey(const WCHAR* key) {
        if (StrAsciiConvertsAsIs()) {
            WCHAR any = 0;
            size_t n = 0;
            for (WCHAR c; n + 1 < kAnsiNameBytes && (c = key[n]) != 0; ++n) {
                any = static_cast<WCHAR>(any | c);
                text[n] = static_cast<char>(c);
                hash = hashStep(hash, text[n]);
            }
            if ((any & ~0x7F) == 0) {
                text[n] = 0;
                length = n;
                return;
            }
            hash = kHashBasis;
        }
        StrWideToAnsi(text, key, kAnsiNameBytes);
        length = std::strlen(text);
        hash = foldedHash(text, length);
    }
};

// The length of a text of ASCII characters alone; -1 for any other.
ptrdiff_t asciiLength(const WCHAR* text) {
    WCHAR any = 0;
    size_t n = 0;
    for (; text[n]; ++n)
        any = static_cast<WCHAR>(any | text[n]);
    return (any & ~0x7F) ? -1 : static_cast<ptrdiff_t>(n);
}

// Makes every CR and LF of the n bytes a blank.
void blankLineEnds(char* text, size_t n) {
    for (char end : {'\r', '\n'})
        for (char* p = text;
             (p = static_cast<char*>(std::memchr(p, end, n - static_cast<size_t>(p - text))));)
            *p++ = ' ';
}

} // namespace

WCHAR* StoreIniSectionName(WCHAR* name) {
    if (!name)
        return name;
    const bool dbcs = EnvIsWin9x() != 0;
    for (WCHAR* p = name; *p; ++p) {
        if (dbcs && IsDBCSLeadByte(static_cast<BYTE>(*p & 0xFF))) {
            if (!p[1])
                break;
            ++p;
            continue;
        }
        if (*p == W('[') || *p == W(']'))
            *p = W(',');
    }
    return name;
}

int StoreIniMakeSingleLine(WCHAR* text) {
    int replaced = 0;
    if (!text)
        return 0;
    for (; *text; ++text)
        if (*text == W('\r') || *text == W('\n')) {
            *text = W(' ');
            ++replaced;
        }
    return replaced;
}

char* StoreIniLoad(const WCHAR* path) {
    if (!WideIsDrivePath(path))
        return nullptr;
    // An existing file only: loading never creates one.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    if (size == INVALID_FILE_SIZE || high != 0 || size == 0xFFFFFFFFu) {
        CloseHandle(file);
        return nullptr;
    }
    char* image = static_cast<char*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(size) + 1));
    if (!image) {
        CloseHandle(file);
        return nullptr;
    }
    DWORD read = 0;
    const BOOL ok = size == 0 || ReadFile(file, image, size, &read, nullptr);
    CloseHandle(file);
    if (!ok || (size != 0 && read != size)) {
        GlobalFree(image);
        return nullptr;
    }
    return image;
}

int StoreIniFree(char* image) {
    if (image)
        GlobalFree(image);
    return 1;
}

const char* StoreIniNextLine(const char* p) {
    if (const char* end = std::strchr(p, '\n'))
        return end + 1;
    return p + std::strlen(p);
}

const char* StoreIniFindSection(const WCHAR* section, const char* image) {
    if (!section || !image)
        return nullptr;
    char name[kAnsiNameBytes];
    StrWideToAnsi(name, section, kAnsiNameBytes);
    const size_t length = std::strlen(name);
    for (const char* line = image; *line; line = StoreIniNextLine(line)) {
        if (line[0] != '[')
            continue;
        size_t i = 0;
        while (i < length && line[1 + i] && foldAnsi(line[1 + i]) == foldAnsi(name[i]))
            ++i;
        if (i == length && line[1 + length] == ']')
            return StoreIniNextLine(line);
    }
    return nullptr;
}

StoreIniSectionIndex::StoreIniSectionIndex(const char* body)
    : body_(body), asciiAsIs_(StrAsciiConvertsAsIs()) {
    if (!body)
        return;
    const char* line = body;
    while (*line && line[0] != '[') {
        uint32_t startHash = kHashBasis;
        for (size_t i = 0; i < kStartChars && !endsStart(static_cast<unsigned char>(line[i])); ++i)
            startHash = hashStep(startHash, line[i]);
        starts_[(startHash >> 6) & 63] |= uint64_t{1} << (startHash & 63);
        // A line's key is its text before the first "=", where that comes before the line's end.
        const char* p = line;
        while (*p && *p != '=' && *p != '\n')
            ++p;
        if (*p == '=') {
            const auto length = static_cast<size_t>(p - line);
            lines_.push_back({foldedHash(line, length), static_cast<uint32_t>(line - body),
                              static_cast<uint32_t>(length)});
        }
        line = *p == '\n' ? p + 1 : StoreIniNextLine(p);
    }
    end_ = static_cast<uint32_t>(line - body);
    std::sort(lines_.begin(), lines_.end(), [](const Line& a, const Line& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.offset < b.offset;
    });
    size_t slots = 8;
    while (slots < 2 * lines_.size())
        slots *= 2;
    slots_.assign(slots, 0);
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0 && lines_[i].hash == lines_[i - 1].hash)
            continue;
        size_t at = lines_[i].hash & (slots - 1);
        while (slots_[at])
            at = (at + 1) & (slots - 1);
        slots_[at] = static_cast<uint32_t>(i + 1);
    }
}

bool StoreIniSectionIndex::Answers(const char* start) const {
    if (!body_ || start < body_ || start > End())
        return false;
    // Within a line the scan compares from there.
    const auto at = static_cast<uint32_t>(start - body_);
    return at == end_ || at == 0 || body_[at - 1] == '\n';
}

bool StoreIniSectionIndex::Lacks(const WCHAR* key) const {
    // A line the scan takes begins as the key does (but for the case of ASCII letters) up to
    // the first "=" or line end of either, so the two starts hash alike.
    uint32_t hash = kHashBasis;
    WCHAR any = 0;
    for (size_t i = 0; i < kStartChars && !endsStart(key[i]); ++i) {
        any = static_cast<WCHAR>(any | key[i]);
        hash = hashStep(hash, static_cast<char>(key[i]));
    }
    if ((any & ~0x7F) || !asciiAsIs_)
        return false;
    return !(starts_[(hash >> 6) & 63] & (uint64_t{1} << (hash & 63)));
}

bool StoreIniSectionIndex::Find(const char* key, size_t length, uint32_t hash, const char* start,
                                const char** line) const {
    if (!Answers(start))
        return false;
    const auto at = static_cast<uint32_t>(start - body_);
    if (std::strcspn(key, "=\n") != length)
        return false; // a key the scan may match across "=" or into the next line
    *line = nullptr;
    const size_t mask = slots_.size() - 1;
    size_t slot = hash & mask;
    while (slots_[slot] && lines_[slots_[slot] - 1].hash != hash)
        slot = (slot + 1) & mask;
    if (!slots_[slot])
        return true;
    for (size_t i = slots_[slot] - 1; i < lines_.size() && lines_[i].hash == hash; ++i) {
        const Line& l = lines_[i];
        if (l.length != length || !sameFolded(body_ + l.offset, key, length))
            continue;
        if (l.offset >= at) {
            *line = body_ + l.offset;
            return true;
        }
        if (!*line)
            *line = body_ + l.offset;
    }
    return true;
}

int StoreIniReadString(const WCHAR* key, const WCHAR* defaultValue, WCHAR* dst, DWORD size,
                       const char* body, uint32_t* cursor, const StoreIniSectionIndex* index) {
    const auto answerDefault = [&]() -> int {
        if (!dst || size == 0)
            return 0;
        std::memset(dst, 0, size * sizeof(WCHAR));
        DWORD n = 0;
        if (defaultValue)
            for (; n + 1 < size && defaultValue[n]; ++n)
                dst[n] = defaultValue[n];
        return static_cast<int>(n);
    };
    if (!body) {
        if (cursor)
            *cursor = 0;
        return answerDefault();
    }
    if (!cursor || !key || !dst || size == 0)
        return answerDefault();

    if (index && index->Body() != body)
        index = nullptr;
    // The cursor may come from another image: never start beyond this body (looking no further
    // than the cursor for its end). The indexed section holds no end.
    const char* start =
        index && *cursor <= index->end_ ? body + *cursor : body + strnlen(body, *cursor);
    // Nearly every key a transfer asks for is not in the file: the index tells most of them
    // from their first characters.
    if (index && index->Answers(start) && index->Lacks(key)) {
        if (start == index->End())
            *cursor = 0;
        return answerDefault();
    }
    const AnsiKey ansiKey(key);
    const char* line = nullptr;
    bool restart = false;
    if (index && index->Find(ansiKey.text, ansiKey.length, ansiKey.hash, start, &line))
        restart = !line && start == index->End();
    else
        line = scanForKey(body, start, ansiKey.text, &restart);
    if (!line) {
        if (restart)
            *cursor = 0;
        return answerDefault();
    }
    const char* value = line + ansiKey.length + 1;
    size_t n = 0;
    while (value[n] && value[n] != '\r' && value[n] != '\n')
        ++n;
    if (n > size - 1)
        n = size - 1;
    // A short value (nearly every one) is terminated on the stack.
    char local[kAnsiNameBytes];
    char* copy = n < sizeof local ? local : static_cast<char*>(GlobalAlloc(GPTR, n + 1));
    if (!copy)
        return answerDefault();
    std::memcpy(copy, value, n);
    copy[n] = 0;
    StrAnsiToWide(dst, copy, static_cast<int>(size));
    if (copy != local)
        GlobalFree(copy);
    *cursor = static_cast<uint32_t>(StoreIniNextLine(line) - body);
    return lstrlenW(dst);
}

int StoreIniAppend(uint32_t* cursor, const WCHAR* key, const WCHAR* text, char* out,
                   uint32_t outSize) {
    if (!cursor || !key || !text || !out)
        return 0;
    if (!key[0])
        return 1;
    if (*cursor >= outSize)
        return 0;
    // Nearly every key and value is ASCII: where the code page keeps it as it is, the line is
    // copied as it stands.
    if (StrAsciiConvertsAsIs()) {
        const ptrdiff_t keyLength = asciiLength(key);
        const ptrdiff_t textLength = keyLength < 0 ? -1 : asciiLength(text);
        if (textLength >= 0) {
            const size_t k = static_cast<size_t>(keyLength), t = static_cast<size_t>(textLength);
            const size_t need = k + 1 + t + 2;
            if (static_cast<size_t>(outSize - *cursor) <= need)
                return 0;
            char* at = out + *cursor;
            StrWideToMultiByte(at, k, key, k);
            at[k] = '=';
            StrWideToMultiByte(at + k + 1, t, text, t);
            blankLineEnds(at + k + 1, t);
            std::memcpy(at + k + 1 + t, "\r\n", 3);
            *cursor += static_cast<uint32_t>(need);
            return 1;
        }
    }
    // Key and text each take at most two bytes a character in the current code page.
    // Short ones (nearly every key and value) are converted on the stack.
    const int keyBytes = lstrlenW(key) * 2 + 1;
    const int textBytes = lstrlenW(text) * 2 + 1;
    char keyLocal[kAnsiNameBytes], textLocal[kAnsiNameBytes];
    const bool keyHeap = keyBytes > kAnsiNameBytes, textHeap = textBytes > kAnsiNameBytes;
    char* ansiKey =
        keyHeap ? static_cast<char*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(keyBytes))) : keyLocal;
    char* ansiText = textHeap
                         ? static_cast<char*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(textBytes)))
                         : textLocal;
    int result = 0;
    if (ansiKey && ansiText) {
        StrWideToAnsi(ansiKey, key, keyBytes);
        StrWideToAnsi(ansiText, text, textBytes);
        for (char* p = ansiText; *p; ++p)
            if (*p == '\r' || *p == '\n')
                *p = ' ';
        const size_t keyLength = std::strlen(ansiKey);
        const size_t textLength = std::strlen(ansiText);
        const size_t need = keyLength + 1 + textLength + 2;
        if (static_cast<size_t>(outSize - *cursor) > need) {
            char* at = out + *cursor;
            std::memcpy(at, ansiKey, keyLength);
            at[keyLength] = '=';
            std::memcpy(at + keyLength + 1, ansiText, textLength);
            std::memcpy(at + keyLength + 1 + textLength, "\r\n", 3);
            *cursor += static_cast<uint32_t>(need);
            result = 1;
        }
    }
    if (keyHeap && ansiKey)
        GlobalFree(ansiKey);
    if (textHeap && ansiText)
        GlobalFree(ansiText);
    return result;
}

int64_t StoreParseNumber(const WCHAR* text) {
    if (!text)
        return 0;
    while (*text == W(' ') || *text == W('\t'))
        ++text;
    bool negative = false;
    if (*text == W('+') || *text == W('-'))
        negative = *text++ == W('-');
    uint64_t value = 0;
    for (; *text >= W('0') && *text <= W('9'); ++text)
        if (value < (uint64_t{1} << 40)) // far beyond 32 bits; stop growing
            value = value * 10 + static_cast<uint64_t>(*text - W('0'));
    const int64_t signedValue = static_cast<int64_t>(value);
    return negative ? -signedValue : signedValue;
}

BOOL StoreIsSecretKey(uint32_t keyId) {
    return keyId == 207 || keyId == 208 || (keyId >= 608 && keyId <= 610) ||
           (keyId >= 682 && keyId <= 683) || (keyId >= 1113 && keyId <= 1116);
}
