// Reading and writing the lines of a command base.
#include "exclude/command_base.h"

#include "win/winmem.h"

#include <cstdint>
#include <cstring>

namespace {

// Growth unit of an output text; capacities stay whole multiples of it.
constexpr size_t kTextStep = 4096;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Stops at a NUL, CR or LF because none of them counts as blank, so a scan cannot run into the
// next line.
const char* SkipBlanks(const char* p) {
    while (IsBlank(*p))
        ++p;
    return p;
}

} // namespace

int CmdTextInit(CmdText* text) {
    text->length = 0;
    text->capacity = 0;
    text->data = static_cast<char*>(GlobalAlloc(GMEM_ZEROINIT, kTextStep));
    if (text->data == nullptr)
        return -1;
    text->capacity = kTextStep;
    return 0;
}

int CmdTextReserve(CmdText* text, size_t room) {
    if (text->data == nullptr)
        return -1;
    // Keeps both the sum and the rounding below from wrapping around.
    if (room > SIZE_MAX - text->length - kTextStep)
        return -1;
    if (text->capacity >= text->length + room)
        return 0;
    const size_t needed = text->length + room;
    // Rounds up to whole steps: 4,097 needed bytes become 8,192.
    const size_t capacity = (needed + kTextStep - 1) / kTextStep * kTextStep;
    auto* grown = static_cast<char*>(GlobalAlloc(GMEM_ZEROINIT, capacity));
    if (grown == nullptr)
        return -1;
    // The whole old block is copied, not just `length` bytes, so the uncounted NUL survives.
    std::memcpy(grown, text->data, text->capacity);
    GlobalFree(text->data);
    text->data = grown;
    text->capacity = capacity;
    return 0;
}

// `bytes` must not point into the text itself, since growing frees the old block.
int CmdTextAppendBytes(CmdText* text, const char* bytes, size_t count) {
    if (CmdTextReserve(text, count + 1) != 0)
        return -1;
    std::memcpy(text->data + text->length, bytes, count);
    text->data[text->length + count] = '\0';
    text->length += count;
    return 0;
}

int CmdTextAppend(CmdText* text, const char* string) {
    return CmdTextAppendBytes(text, string, std::strlen(string));
}

// The byte is counted even when it is NUL; this is how list separators become part of the text.
int CmdTextAppendByte(CmdText* text, char byte) {
    if (CmdTextReserve(text, 1) != 0)
        return -1;
    text->data[text->length++] = byte;
    return 0;
}

int CmdTextFree(CmdText* text) {
    if (text->data != nullptr)
        GlobalFree(text->data);
    *text = CmdText{};
    return 0;
}

// A failure can leave part of the line behind; a caller that carries on must rewind `length`.
int CmdEmitSetLine(CmdText* text, const char* name, const char* value) {
    if (CmdTextAppend(text, "@PJL SET ") != 0 || CmdTextAppend(text, name) != 0 ||
        CmdTextAppend(text, " = ") != 0 || CmdTextAppend(text, value) != 0 ||
        CmdTextAppend(text, " \r\n") != 0)
        return -1;
    return 0;
}

const char* CmdCopyToken(char* dst, size_t size, const char* src) {
    src = SkipBlanks(src);
    size_t n = 0;
    while (src[n] != '\0' && !IsBlank(src[n]) && src[n] != '\r' && src[n] != '\n') {
        // One byte is held back for the NUL: a size of 272 takes 271 characters.
        if (n + 1 >= size) {
            dst[0] = '\0';
            return nullptr;
        }
        dst[n] = src[n];
        ++n;
    }
    dst[n] = '\0';
    return src + n;
}

ptrdiff_t CmdParseLine(const char* text, char* name, char* value) {
    if (text == nullptr || name == nullptr || value == nullptr)
        return 0;
    name[0] = value[0] = '\0';
    const char* p = SkipBlanks(text);
    if (*p == '\0')
        return 0;
    if (std::strncmp(p, "@PJL", 4) != 0)
        return -1;
    p = SkipBlanks(p + 4);
    if (std::strncmp(p, "SET", 3) != 0)
        return -1;
    p = CmdCopyToken(name, kCmdTokenSize, SkipBlanks(p + 3));
    if (p == nullptr)
        return -1;
    p = SkipBlanks(p);
    if (*p != '=')
        return -1;
    p = CmdCopyToken(value, kCmdTokenSize, SkipBlanks(p + 1));
    if (p == nullptr)
        return -1;
    p = SkipBlanks(p);
    // A NUL in p[0] ends the test before p[1] is read.
    if (p[0] != '\r' || p[1] != '\n')
        return -1;
    // Counted from `text`, leading blanks included, so callers can add it to their offset: "@PJL
    // SET A = B \r\n" gives 17.
    return p + 2 - text;
}
