// The model-description reader: character classes, growable statement buffers, the source
// (a mapped data file or a caller's bytes), the statement reader and the value lexemes that
// every statement handler uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/description/desc_arena.h"
#include "win/wintypes.h"

struct DescArena;

// Character classes of the description language.
constexpr uint8_t DESC_CC_DIGIT = 0x80;
constexpr uint8_t DESC_CC_HEXLETTER = 0x40;
constexpr uint8_t DESC_CC_LINEEND = 0x20;
constexpr uint8_t DESC_CC_BLANK = 0x10;
constexpr uint8_t DESC_CC_GRAPHIC = 0x08;
constexpr uint8_t DESC_CC_OPTION = 0x04;
constexpr uint8_t DESC_CC_KEYWORD = 0x02;
constexpr uint8_t DESC_CC_SEPARATOR = 0x01;

extern const uint8_t DescCharClassTable[256];

// Whether a character is of any of the classes in `mask`.
inline bool DescIs(char c, uint8_t mask) {
    return (DescCharClassTable[static_cast<uint8_t>(c)] & mask) != 0;
}

// A growable byte buffer, always NUL-terminated; `length` doubles as the read position of the
// value lexemes.
struct DescBuffer {
    uint32_t capacity;
    uint32_t length;
    char* bytes;
};

// One statement as read: keyword, option, qualifier and value.
struct DescStatement {
    DescBuffer keyword;
    DescBuffer option;
    DescBuffer qualifier;
    DescBuffer value;
    uint32_t start;  // offset of its asterisk in the source
    const char* why; // why the reader or its handler refused it, where either says; else null
};

// The bytes being read: a mapped data file or a caller's buffer.
struct DescSource {
    const uint8_t* view;
    const uint8_t* cursor;
    uint32_t remaining;
    uint8_t owned;    // the view is the source's own copy of a file, freed on close
    uint8_t skipLine; // a syntax error left the rest of its line unread
};

// The line (counted from 1) that holds the byte at `offset` of the source; CR LF, CR and LF
// each end a line.
uint32_t DescSourceLine(const DescSource* source, uint32_t offset);

// Results of DescReadStatement.
constexpr int DESC_READ_OK = 0;
constexpr int DESC_READ_END = 1;
constexpr int DESC_READ_SYNTAX = 3;
constexpr int DESC_READ_NOMEM = 4;

// Buffer operations: a first block (0 out of memory), its release, emptying it, and appending
// `n` bytes at once (0 out of memory): the buffer grows in one step to the capacity that
// appending them byte by byte in 1 KiB steps would give it.
int DescBufferInit(DescBuffer* buffer);
void DescBufferRelease(DescBuffer* buffer);
void DescBufferClear(DescBuffer* buffer);
int DescBufferAppend(DescBuffer* buffer, const uint8_t* bytes, size_t n);

// A statement with its four buffers, and its release; null out of memory.
DescStatement* DescNewStatement();
void DescFreeStatement(DescStatement* statement);

// The data file of a printer's driver (a new wide string, freed with DescFree); null when the
// spooler cannot tell.
WCHAR* DescGetDataFileName(HANDLE printer);

// Sources. DescOpenSource reads a data file by its Windows path; DescOpenMemorySource reads a
// caller's bytes, which must outlive the source.
// The whole of a file (read sharing, existing files only) in a new block freed with DescFree;
// 0 when it cannot be opened or read, or has 0 bytes.
int DescReadWholeFile(const WCHAR* path, uint8_t** bytes, uint32_t* size);
// The same from an open file handle, from its current position (the start for a new handle).
int DescReadOpenFile(HANDLE file, uint8_t** bytes, uint32_t* size);
DescSource* DescOpenSource(const WCHAR* path);
DescSource* DescOpenMemorySource(const void* bytes, size_t size);
void DescCloseSource(DescSource* source);
int DescReadChar(DescSource* source, char* c); // 0 read, 1 end of data

// Reads the next statement (keyword, option, qualifier, value) from the source: a DESC_READ_...
// result.
int DescReadStatement(DescStatement* statement, DescSource* source);

// The FileVersion statement's raw value from a source, converted into `version` (15 wide
// characters). 1 when found; 0 (buffer untouched) when the source holds none.
int DescFindFileVersion(DescSource* source, WCHAR* version);
// The same for a data file by its Windows path: 1 when the file was read, whether it holds
// the statement or not (a file without one leaves the buffer untouched: the empty version for
// a buffer that starts empty); 0 (buffer untouched) when the file cannot be read.
int DescReadFileVersion(const WCHAR* path, WCHAR* version);

// Value lexemes.
int32_t DescParseInt(const char* text, uint32_t* consumed);
int32_t DescNextNumber(DescBuffer* buffer, char* stop);
char* DescNextWord(DescBuffer* buffer, char* stop);
int DescSkipPast(DescBuffer* buffer, char c);
void DescDecodeQuoted(char* text, uint32_t* length, uint32_t* consumed, char* stop);
// The quoted text at the read position, decoded, as a new text in the arena (ANSI, or wide
// through the code page); null when it is empty. The position moves past its closing quote.
char* DescTakeQuoted(DescBuffer* buffer, char* stop, DescArena* arena);
WCHAR* DescTakeQuotedWide(DescBuffer* buffer, char* stop, DescArena* arena);
int DescHexDigitValue(char c);
int32_t DescParseNumber(const char* text);
const char* DescTextAfterEquals(const char* text);
int DescIsDecimalString(const char* text);
int DescIsNumberToken(const char* text);

// Token kinds of DescNextToken.
constexpr int DESC_TOKEN_OTHER = 0;
constexpr int DESC_TOKEN_NAME = 1;
constexpr int DESC_TOKEN_NUMBER = 2;
constexpr int DESC_TOKEN_OPERATOR = 3;
constexpr int DESC_TOKEN_BRACKET = 4;
// Next token of the value into `token`; what was consumed is overwritten with blanks. -1 when
// the token buffer cannot grow.
int DescNextToken(DescBuffer* buffer, DescBuffer* token);
