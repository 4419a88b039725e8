// The text of a command base: lines "@PJL SET NAME = VALUE \r\n" read one at a time and written
// into a growable output text. Change lines and merged bases are the same format; value
// listings are NUL-separated texts in the same kind of output text.
#pragma once

#include <cstddef>

// A name or value token fits a buffer of this many bytes with its NUL: 271 characters.
constexpr size_t kCmdTokenSize = 272;

// A growable output text: `data` is a zero-filled block of `capacity` bytes of which `length`
// are written; an appended string keeps its NUL after `length` without counting it.
struct CmdText {
    size_t capacity;
    size_t length;
    char* data;
};

// 0, or -1 when the first block of 4,096 bytes cannot be had.
int CmdTextInit(CmdText* text);
// Grows in steps of 4,096 bytes until `room` more bytes fit; 0, or -1 when growing fails (the
// text keeps what it had).
int CmdTextReserve(CmdText* text, size_t room);
int CmdTextAppend(CmdText* text, const char* string);
int CmdTextAppendBytes(CmdText* text, const char* bytes, size_t count);
int CmdTextAppendByte(CmdText* text, char byte);
int CmdTextFree(CmdText* text);
// Appends "@PJL SET " name " = " value " \r\n".
int CmdEmitSetLine(CmdText* text, const char* name, const char* value);

// Copies the token at `src` (after blanks) up to a NUL, blank, CR or LF into `dst` of `size`
// bytes; returns where the token ended, or null when it does not fit (dst is then empty).
const char* CmdCopyToken(char* dst, size_t size, const char* src);
// Reads the first line of `text`: the name and value tokens into buffers of kCmdTokenSize
// bytes. Returns the bytes consumed including CR LF, 0 when only blanks remain (or an
// argument is null), -1 for a malformed line or a token that does not fit.
ptrdiff_t CmdParseLine(const char* text, char* name, char* value);
