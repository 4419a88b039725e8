// The job-header builder: the description's JobStart, PageStart and PageEnd command groups
// expanded into text, measured and then written by the same code; the localized texts that
// escape 122 hands over; the one filter for values written into PJL lines.
#pragma once

#include "win/wintypes.h"

#include <cstddef>
#include <mutex>

struct SettingsContext;

// (context, capacity, buffer, out length): with capacity 0 or no buffer the text is measured
// (1 when there is text, 0 when it is empty); otherwise it is written with a terminating zero
// within `capacity` bytes (0). Negative when the group cannot be expanded or does not fit.
int GrBuildJobStartText(SettingsContext* settings, int capacity, char* buffer, int* length);
int GrBuildPageStartText(SettingsContext* settings, int capacity, char* buffer, int* length);
int GrBuildPageEndText(SettingsContext* settings, int capacity, char* buffer, int* length);

// A row of the localized texts: the value it stands for, its resource string and its text.
struct LocalizedStringRow {
    uint16_t id;
    uint16_t stringId;
    WCHAR text[261];
};
static_assert(sizeof(LocalizedStringRow) == 526);
constexpr int kLocalizedRows = 4; // three texts and the end row (id 0)

// The process-wide table; read and written under GrHeaderLock().
LocalizedStringRow* GrLocalizedStrings();
std::mutex& GrHeaderLock();

// Copies `n` bytes of a value for a PJL line into `out` (room for n bytes), dropping bytes
// below 0x20, 0x7F and '"' (or writing `quote` for '"' when it is not 0); a double-byte pair
// of the ANSI code page stays whole, a lead byte without its trail byte is dropped. Answers
// the bytes written.
size_t GrPjlFilter(const char* value, size_t n, char* out, char quote);

// UTF-16 to the ANSI code page into at most `size` bytes with the terminating zero, never
// cutting a double-byte character; answers the bytes before the zero.
int GrUnicodeToAnsiName(const WCHAR* text, char* out, int size);
