// The section-name transform of the settings INI, the in-memory INI reader and writer, and the
// rules that keep secrets and line breaks out of stored text.
#pragma once

#include "win/windows.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// ---- The settings INI.

// Turns every "[" and "]" of a section name into "," (in place) so that any printer name
// names exactly one section. Answers `name`.
WCHAR* StoreIniSectionName(WCHAR* name);

// Replaces every CR and LF of `text` by a blank (in place), so that a stored value can never
// add a line, a key or a section to an INI file. Answers the number of characters replaced.
int StoreIniMakeSingleLine(WCHAR* text);

// ---- The in-memory INI: a zero-terminated ANSI image of a whole file (lines end in "\n", a
// "\r" before it is ignored). Cursors are byte offsets kept by the caller between calls.

// The file's bytes and a terminating 0 in a GlobalAlloc block; null for a path that is not a
// drive path, a missing file (ERROR_FILE_NOT_FOUND; the file is not created) or a short read.
char* StoreIniLoad(const WCHAR* path);
int StoreIniFree(char* image);
// The first line of the section's body; null when the image has no such section. The name is
// matched as it is given (pass it through StoreIniSectionName first).
const char* StoreIniFindSection(const WCHAR* section, const char* image);
// The start of the next line (after "\n"), or the terminating 0.
const char* StoreIniNextLine(const char* p);
// The keyed lines of one section body, for callers that read many keys of it: a read through
// it finds a key by one lookup instead of comparing it with every line of the section, and
// answers exactly as the scan would. The body must outlive it, unchanged.
class StoreIniSectionIndex {
  public:
    explicit StoreIniSectionIndex(const char* body);
    const char* Body() const { return body_; }
    // The section's end: its next "[" line or the image's end.
    const char* End() const { return body_ + end_; }

  private:
    friend int StoreIniReadString(const WCHAR*, const WCHAR*, WCHAR*, DWORD, const char*, uint32_t*,
                                  const StoreIniSectionIndex*);
    // The line a read of the (ANSI) key of that length and hash takes from `start`: the first
    // at or after `start`, else the first from the top; null when the section has none. False
    // when the index cannot answer as the scan would (a start that is not a line of the
    // section, a key holding "=" or a line end), when the caller must scan.
    bool Find(const char* key, size_t length, uint32_t hash, const char* start,
              const char** line) const;
    // Whether a read from `start` can be answered here: a start at a line of the section or at
    // its end.
    bool Answers(const char* start) const;
    // Whether no line of the section can be the one a read of `key` finds, told from the key's
    // first characters (an ASCII start in a code page that keeps ASCII); false when unsure.
    bool Lacks(const WCHAR* key) const;

    struct Line {
        uint32_t hash;   // of the key's bytes, ASCII letters folded
        uint32_t offset; // of the line in the body
        uint32_t length; // of the key
    };
    const char* body_;
    // Whether the code page keeps ASCII as it is, asked once for the section's reads.
    bool asciiAsIs_;
    uint32_t end_ = 0;        // offset of End()
    std::vector<Line> lines_; // the lines with a key, by hash, then in file order
    // Open addressing by hash: 1 + the index in lines_ of each hash's first line, 0 for none.
    std::vector<uint32_t> slots_;
    // A bit for the hash of the start of every line: its first characters up to the sixth, an
    // "=" or the line's end. A key whose start has no bit is on no line.
    uint64_t starts_[64] = {};
};

// Reads `key` of the section body starting at *cursor and wrapping once; the value (or the
// default when not found) goes into `dst` (`size` characters). Answers its length. `index`, when
// given, is the body's index.
int StoreIniReadString(const WCHAR* key, const WCHAR* defaultValue, WCHAR* dst, DWORD size,
                       const char* body, uint32_t* cursor,
                       const StoreIniSectionIndex* index = nullptr);
// Appends "key=text\r\n" (ANSI) at out + *cursor and moves the cursor; `outSize` is the real
// size of `out` in bytes. The text is kept on one line (CR and LF become blanks). 0 for a null
// argument or when the line does not fit (nothing appended, the cursor unchanged); an empty
// key appends nothing and answers 1.
int StoreIniAppend(uint32_t* cursor, const WCHAR* key, const WCHAR* text, char* out,
                   uint32_t outSize);

// The decimal number at the start of `text` (leading blanks and one sign allowed), 0 when
// there is none. Parsed in 64 bits, so the low 32 bits give back both a "%ld" and a "%lu" text.
int64_t StoreParseNumber(const WCHAR* text);

// ---- Secrets.

// Keys whose values are secrets (job, stored-job and print-and-save passwords, the
// authentication password and network key and their check copies) and the stored file names
// that travel with them: they are never written to a settings file, an INI file or the
// administrator's default data.
BOOL StoreIsSecretKey(uint32_t keyId);
