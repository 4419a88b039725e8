// Statement reader of the model description and the value lexemes.
#include "common/description/desc_reader.h"

#include <cstring>
#include <initializer_list>

#include "common/description/desc_arena.h"
#include "common/description/desc_sys.h"
#include "common/base/str_convert.h"

namespace {
constexpr uint8_t D = 0x8E; // digits
constexpr uint8_t H = 0x4E; // hexadecimal letters
constexpr uint8_t L = 0x0E; // other letters, @ [ \ ] ^ _ `
constexpr uint8_t P = 0x0C; // ! + - ~
constexpr uint8_t S = 0x0D; // punctuation that separates words
constexpr uint8_t F = 0x0B; // slash
constexpr uint8_t C = 0x01; // colon
constexpr uint8_t B = 0x19; // tab, space
constexpr uint8_t E = 0x21; // line feed, carriage return
constexpr uint32_t kBufferStep = 1024;
} // namespace

// clang-format off
const uint8_t DescCharClassTable[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, B, E, 0, 0, E, 0, 0,   // 0x00
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 0x10
    B, P, S, S, S, S, S, S, S, S, S, P, S, P, S, F,   // 0x20  !"#$%&'()*+,-./
    D, D, D, D, D, D, D, D, D, D, C, S, S, S, S, S,   // 0x30  0-9 :;<=>?
    L, H, H, H, H, H, H, L, L, L, L, L, L, L, L, L,   // 0x40  @A-O
    L, L, L, L, L, L, L, L, L, L, L, L, L, L, L, L,   // 0x50  P-Z [\]^_
    L, H, H, H, H, H, H, L, L, L, L, L, L, L, L, L,   // 0x60  `a-o
    L, L, L, L, L, L, L, L, L, L, L, S, S, S, P, 0,   // 0x70  p-z {|}~
};
// clang-format on

int DescBufferInit(DescBuffer* buffer) {
    buffer->bytes = static_cast<char*>(DescAlloc(kBufferStep + 1));
    buffer->capacity = buffer->bytes ? kBufferStep : 0;
    buffer->length = 0;
    return buffer->bytes != nullptr;
}

void DescBufferRelease(DescBuffer* buffer) {
    DescFree(buffer->bytes);
    *buffer = DescBuffer{};
}

void DescBufferClear(DescBuffer* buffer) {
    buffer->length = 0;
    if (buffer->bytes)
        buffer->bytes[0] = 0;
}

int DescBufferAppend(DescBuffer* buffer, const uint8_t* bytes, size_t n) {
    if (!buffer->bytes || n > buffer->capacity - buffer->length) {
        const size_t need = size_t{buffer->length} + n;
        size_t capacity = buffer->capacity + kBufferStep;
        if (need > capacity)
            capacity += (need - capacity + kBufferStep - 1) / kBufferStep * kBufferStep;
        if (capacity > 0xFFFFFFFFu - 1)
            return 0;
        char* grown = static_cast<char*>(DescAllocUncleared(capacity + 1));
        if (!grown)
            return 0;
        if (buffer->bytes)
            std::memcpy(grown, buffer->bytes, buffer->length);
        DescFree(buffer->bytes);
        buffer->bytes = grown;
        buffer->capacity = static_cast<uint32_t>(capacity);
    }
    if (n)
        std::memcpy(buffer->bytes + buffer->length, bytes, n);
    buffer->length += static_cast<uint32_t>(n);
    buffer->bytes[buffer->length] = 0;
    return 1;
}

DescStatement* DescNewStatement() {
    DescStatement* s = DescNew<DescStatement>();
    if (!s)
        return nullptr;
    if (DescBufferInit(&s->keyword) && DescBufferInit(&s->option) &&
        DescBufferInit(&s->qualifier) && DescBufferInit(&s->value))
        return s;
    DescFreeStatement(s);
    return nullptr;
}

void DescFreeStatement(DescStatement* statement) {
    if (!statement)
        return;
    DescBufferRelease(&statement->keyword);
    DescBufferRelease(&statement->option);
    DescBufferRelease(&statement->qualifier);
    DescBufferRelease(&statement->value);
    DescFree(statement);
}

DescSource* DescOpenMemorySource(const void* bytes, size_t size) {
    // As with a data file, 0 bytes cannot be read (a file of 0 bytes cannot be mapped).
    if (size == 0 || size > 0xFFFFFFFFu || !bytes)
        return nullptr;
    DescSource* source = DescNew<DescSource>();
    if (!source)
        return nullptr;
    source->view = static_cast<const uint8_t*>(bytes);
    source->cursor = source->view;
    source->remaining = static_cast<uint32_t>(size);
    return source;
}

int DescReadChar(DescSource* source, char* c) {
    if (source->remaining == 0)
        return 1;
    *c = static_cast<char>(*source->cursor++);
    --source->remaining;
    return 0;
}

namespace {
bool IsLineEnd(char c) {
    return DescIs(c, DESC_CC_LINEEND);
}

// Takes the bytes from the cursor up to `end` (not included) as read.
void Consume(DescSource* source, const uint8_t* end) {
    source->remaining -= static_cast<uint32_t>(end - source->cursor);
    source->cursor = end;
}

// Reads up to and including the next line end; 1 at end of data.
int SkipLine(DescSource* source) {
    const uint8_t* end = source->cursor + source->remaining;
    const uint8_t* p = source->cursor;
    while (p < end && !IsLineEnd(static_cast<char>(*p)))
        ++p;
    Consume(source, p < end ? p + 1 : end);
    return p == end;
}

// A syntax error: the rest of the line is skipped by the next read unless the character that
// ended the statement was the line end itself.
int SyntaxError(DescStatement* s, DescSource* source, char last, const char* why) {
    s->why = why;
    source->skipLine = !IsLineEnd(last);
    return DESC_READ_SYNTAX;
}

// Collects the maximal run of characters of a class, starting with *c. 0 collected, 1 end of
// data, 4 out of memory.
int ReadRun(DescSource* source, DescBuffer* into, uint8_t mask, char* c) {
    if (!DescIs(*c, mask))
        return 0;
    // *c, the byte read last, starts the run; the rest of it lies at the cursor, and the whole
    // run is taken in one piece.
    const uint8_t* end = source->cursor + source->remaining;
    const uint8_t* stop = source->cursor;
    while (stop < end && DescIs(static_cast<char>(*stop), mask))
        ++stop;
    const uint8_t* start = source->cursor - 1;
    if (!DescBufferAppend(into, start, static_cast<size_t>(stop - start)))
        return DESC_READ_NOMEM;
    Consume(source, stop);
    return DescReadChar(source, c) ? DESC_READ_END : 0;
}

// Bytes of a value that need no attention of the value reader: none of the line ends, the
// quote, the brackets, the percent sign, and nothing from 0x80 up (a lead byte may begin a
// double-byte character).
struct PlainValueBytes {
    bool plain[256];
    constexpr PlainValueBytes() : plain() {
        for (int i = 0; i < 0x80; ++i)
            plain[i] = true;
        for (char c : {'\r', '\n', '"', '(', ')', '{', '}', '%'})
            plain[static_cast<uint8_t>(c)] = false;
    }
};
constexpr PlainValueBytes kPlainValueBytes;

int SkipBlanks(DescSource* source, char* c) {
    while (DescIs(*c, DESC_CC_BLANK))
        if (DescReadChar(source, c))
            return DESC_READ_END;
    return 0;
}

// The value: from its first byte up to the line end that no quote, parenthesis or brace keeps
// open. Its bytes go into the statement as they stand in the source, so the scan only finds
// where the value ends and how, and the bytes are copied once.
int ReadValue(DescStatement* s, DescSource* source) {
    char first;
    if (DescReadChar(source, &first) || SkipBlanks(source, &first))
        return DESC_READ_END;
    const uint8_t* const start = source->cursor - 1;
    const uint8_t* const end = source->cursor + source->remaining;
    const uint8_t* p = start;
    const uint8_t* valueEnd = end; // the value's bytes end here
    const uint8_t* readEnd = end;  // and the source was read up to here
    int result = DESC_READ_END;
    bool quoted = false;
    int parens = 0, braces = 0;
    const char* why = nullptr;
    const bool* plain = kPlainValueBytes.plain;
    while (p < end) {
        // Plain bytes four at a time while four remain, then one at a time.
        while (end - p >= 4 && plain[p[0]] && plain[p[1]] && plain[p[2]] && plain[p[3]])
            p += 4;
        while (p < end && plain[*p])
            ++p;
        if (p == end)
            break;
        const uint8_t c = *p;
        bool refused = false;
        if (IsLineEnd(static_cast<char>(c))) {
            if (!quoted && parens == 0 && braces == 0) {
                valueEnd = p;
                readEnd = p + 1;
                result = DESC_READ_OK;
                break;
            }
        } else if (StrIsLeadByte(c)) {
            if (++p == end)
                break; // the data ends inside the character
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '(') {
            refused = quoted;
            why = "its value has a parenthesis inside quotes";
            ++parens;
        } else if (c == ')') {
            refused = quoted || parens == 0;
            why = quoted ? "its value has a parenthesis inside quotes"
                         : "its value closes a parenthesis it did not open";
            --parens;
        } else if (c == '{') {
            refused = quoted || parens > 0;
            why = "its value has a brace inside quotes or parentheses";
            ++braces;
        } else if (c == '}') {
            refused = quoted || parens > 0 || braces == 0;
            why = quoted || parens > 0 ? "its value has a brace inside quotes or parentheses"
                                       : "its value closes a brace it did not open";
            --braces;
        } else if (c == '%' && quoted) {
            // The byte after a percent sign is taken as it is, unless it ends the line.
            if (++p == end)
                break;
            if (IsLineEnd(static_cast<char>(*p))) {
                valueEnd = p;
                readEnd = p + 1;
                result = SyntaxError(s, source, static_cast<char>(*p),
                                     "its value ends a line with a percent sign inside quotes");
                break;
            }
        }
        ++p;
        if (refused) {
            valueEnd = readEnd = p;
            result = SyntaxError(s, source, static_cast<char>(c), why);
            break;
        }
    }
    if (!DescBufferAppend(&s->value, start, static_cast<size_t>(valueEnd - start)))
        return DESC_READ_NOMEM;
    Consume(source, readEnd);
    return result;
}
} // namespace

uint32_t DescSourceLine(const DescSource* source, uint32_t offset) {
    const uint32_t size = static_cast<uint32_t>(source->cursor - source->view) + source->remaining;
    uint32_t line = 1;
    for (uint32_t i = 0; i < offset && i < size; ++i)
        if (source->view[i] == '\n' ||
            (source->view[i] == '\r' && (i + 1 >= size || source->view[i + 1] != '\n')))
            ++line;
    return line;
}

int DescReadStatement(DescStatement* s, DescSource* source) {
    DescBufferClear(&s->keyword);
    DescBufferClear(&s->option);
    DescBufferClear(&s->qualifier);
    DescBufferClear(&s->value);
    s->why = nullptr;
    if (source->skipLine) {
        source->skipLine = 0;
        if (SkipLine(source))
            return DESC_READ_END;
    }
    // The start of a statement: an asterisk at the start of a line, not followed by a percent.
    char c;
    for (;;) {
        if (DescReadChar(source, &c))
            return DESC_READ_END;
        if (IsLineEnd(c))
            continue;
        if (c == '*') {
            s->start = static_cast<uint32_t>(source->cursor - source->view - 1);
            if (DescReadChar(source, &c))
                return DESC_READ_END;
            if (c != '%')
                break;
        }
        if (SkipLine(source))
            return DESC_READ_END;
    }
    if (int r = ReadRun(source, &s->keyword, DESC_CC_KEYWORD, &c))
        return r;
    if (s->keyword.length == 0)
        return SyntaxError(s, source, c, "no keyword follows its asterisk");
    if (IsLineEnd(c))
        return DESC_READ_OK;
    if (SkipBlanks(source, &c))
        return DESC_READ_END;
    // Up to two words, the option and its qualifier, may stand before the colon.
    for (DescBuffer* word : {&s->option, &s->qualifier}) {
        if (c == ':')
            break;
        if (int r = ReadRun(source, word, DESC_CC_OPTION, &c))
            return r;
        if (word->length == 0)
            return SyntaxError(s, source, c,
                               IsLineEnd(c) ? "no colon follows its words"
                                            : "a word before its colon has a character no word "
                                              "may hold (a slash, a control character)");
        if (SkipBlanks(source, &c))
            return DESC_READ_END;
    }
    if (c != ':')
        return SyntaxError(s, source, c,
                           IsLineEnd(c) ? "no colon follows its words"
                                        : "more than two words stand before its colon");
    return ReadValue(s, source);
}

int DescFindFileVersion(DescSource* source, WCHAR* version) {
    DescStatement* s = DescNewStatement();
    if (!s)
        return 0;
    int found = 0;
    for (;;) {
        int r = DescReadStatement(s, source);
        if (r == DESC_READ_SYNTAX)
            continue;
        if (r != DESC_READ_OK)
            break;
        if (std::strcmp(s->keyword.bytes, "FileVersion") == 0) {
            StrAnsiToWide(version, s->value.bytes, 15);
            found = 1;
            break;
        }
    }
    DescFreeStatement(s);
    return found;
}

// ---- value lexemes ----

int32_t DescParseInt(const char* text, uint32_t* consumed) {
    uint32_t i = 0;
    bool negative = text[0] == '-';
    if (negative)
        ++i;
    uint32_t value = 0;
    uint32_t start = i;
    while (DescIs(text[i], DESC_CC_DIGIT))
        value = value * 10 + static_cast<uint32_t>(text[i++] - '0');
    if (i == start) {
        if (consumed)
            *consumed = 0;
        return 0;
    }
    if (consumed)
        *consumed = i;
    return static_cast<int32_t>(negative ? 0u - value : value);
}

namespace {
void SkipSpace(DescBuffer* b) {
    const char* bytes = b->bytes;
    uint32_t at = b->length;
    while (DescIs(bytes[at], DESC_CC_BLANK | DESC_CC_LINEEND))
        ++at;
    b->length = at;
}
} // namespace

int32_t DescNextNumber(DescBuffer* b, char* stop) {
    SkipSpace(b);
    char* p = b->bytes + b->length;
    if (*p == 0) {
        *stop = 0;
        return 0;
    }
    uint32_t used = 0;
    int32_t value = DescParseInt(p, &used);
    b->length += used;
    *stop = b->bytes[b->length];
    return value;
}

char* DescNextWord(DescBuffer* b, char* stop) {
    SkipSpace(b);
    char* p = b->bytes + b->length;
    if (*p == 0) {
        *stop = 0;
        return nullptr;
    }
    if (*p == '*')
        ++p;
    char* end = p;
    while (*end && !DescIs(*end, DESC_CC_BLANK | DESC_CC_LINEEND | DESC_CC_SEPARATOR))
        ++end;
    *stop = *end;
    if (*end) {
        *end = 0;
        ++end;
    }
    b->length = static_cast<uint32_t>(end - b->bytes);
    return p;
}

int DescSkipPast(DescBuffer* b, char c) {
    char* p = b->bytes + b->length;
    char* hit = std::strchr(p, c);
    if (!hit || c == 0) {
        b->length += static_cast<uint32_t>(std::strlen(p));
        return 0;
    }
    b->length = static_cast<uint32_t>(hit + 1 - b->bytes);
    return 1;
}

int DescHexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 55;
}

void DescDecodeQuoted(char* text, uint32_t* length, uint32_t* consumed, char* stop) {
    uint32_t in = 0;
    while (text[in] && text[in] != '"')
        ++in;
    if (text[in] == 0) {
        *length = 0;
        *consumed = in;
        *stop = 0;
        return;
    }
    ++in; // the opening quote
    uint32_t out = 0;
    bool hex = false;
    while (text[in] && !(text[in] == '"')) {
        char c = text[in];
        if (hex) {
            // Only a pair of hexadecimal digits makes a byte; a lone digit is dropped.
            if (c == '>') {
                hex = false;
                ++in;
            } else if (DescIs(c, DESC_CC_DIGIT | DESC_CC_HEXLETTER) &&
                       DescIs(text[in + 1], DESC_CC_DIGIT | DESC_CC_HEXLETTER)) {
                text[out++] =
                    static_cast<char>(DescHexDigitValue(c) * 16 + DescHexDigitValue(text[in + 1]));
                in += 2;
            } else {
                ++in;
            }
        } else if (IsLineEnd(c)) {
            ++in;
        } else if (c == '%') {
            if (text[in + 1] == 0) {
                ++in;
                break;
            }
            text[out++] = text[in + 1];
            in += 2;
        } else if (c == '<') {
            hex = true;
            ++in;
        } else {
            text[out++] = c;
            ++in;
        }
    }
    if (text[in] == '"')
        ++in;
    *consumed = in;
    *stop = text[in];
    text[out] = 0;
    *length = out ? out + 1 : 0;
}

char* DescTakeQuoted(DescBuffer* b, char* stop, DescArena* arena) {
    char* p = b->bytes + b->length;
    uint32_t length = 0, consumed = 0;
    DescDecodeQuoted(p, &length, &consumed, stop);
    b->length += consumed;
    if (length <= 1)
        return nullptr;
    return DescArenaText(arena, p);
}

WCHAR* DescTakeQuotedWide(DescBuffer* b, char* stop, DescArena* arena) {
    char* p = b->bytes + b->length;
    uint32_t length = 0, consumed = 0;
    DescDecodeQuoted(p, &length, &consumed, stop);
    b->length += consumed;
    if (length <= 1)
        return nullptr;
    auto* wide = static_cast<WCHAR*>(DescArenaAlloc(arena, sizeof(WCHAR) * length));
    if (wide)
        StrAnsiToWide(wide, p, static_cast<int>(length));
    return wide;
}

int32_t DescParseNumber(const char* text) {
    uint32_t value = 0;
    bool negative = false;
    for (; *text && *text != '=' && !DescIs(*text, DESC_CC_BLANK); ++text) {
        if (DescIs(*text, DESC_CC_DIGIT))
            value = value * 10 + static_cast<uint32_t>(*text - '0');
        else if (*text == '-')
            negative = true;
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

const char* DescTextAfterEquals(const char* text) {
    const char* eq = std::strchr(text, '=');
    return eq ? eq + 1 : nullptr;
}

int DescIsDecimalString(const char* text) {
    for (; *text; ++text)
        if (!DescIs(*text, DESC_CC_DIGIT))
            return 0;
    return 1;
}

int DescIsNumberToken(const char* text) {
    if (!DescIs(text[0], DESC_CC_DIGIT))
        return 0;
    while (DescIs(*text, DESC_CC_DIGIT))
        ++text;
    return *text == 0 || !DescIs(*text, DESC_CC_KEYWORD);
}

int DescNextToken(DescBuffer* b, DescBuffer* token) {
    DescBufferClear(token);
    SkipSpace(b);
    char* p = b->bytes + b->length;
    if (*p == 0)
        return DESC_TOKEN_OTHER;
    const auto isOperator = [](char c) {
        return c == '=' || c == '!' || c == '&' || c == '|' || c == '>' || c == '<';
    };
    int kind;
    uint32_t n = 0;
    if (DescIsNumberToken(p)) {
        kind = DESC_TOKEN_NUMBER;
        while (DescIs(p[n], DESC_CC_DIGIT))
            ++n;
    } else if (DescIs(*p, DESC_CC_KEYWORD)) {
        kind = DESC_TOKEN_NAME;
        while (DescIs(p[n], DESC_CC_KEYWORD))
            ++n;
    } else if (*p == '(' || *p == ')' || *p == '{' || *p == '}') {
        kind = DESC_TOKEN_BRACKET;
        n = 1;
    } else if (isOperator(*p)) {
        kind = DESC_TOKEN_OPERATOR;
        while (isOperator(p[n]))
            ++n;
    } else {
        kind = DESC_TOKEN_OTHER;
        n = 1;
    }
    if (token->bytes && n <= token->capacity) {
        // A token is a few bytes: copied and blanked in one pass.
        char* out = token->bytes;
        for (uint32_t i = 0; i < n; ++i) {
            out[i] = p[i];
            p[i] = ' ';
        }
        out[n] = 0;
        token->length = n;
    } else {
        if (!DescBufferAppend(token, reinterpret_cast<const uint8_t*>(p), n))
            return -1;
        std::memset(p, ' ', n);
    }
    b->length += n;
    return kind;
}
