// Status texts: the most urgent engine status codes of a printer and their messages. Shared
// with the status pictures.
#pragma once

#include "status/stat_array.h"
#include "status/stat_item.h"
#include "status/stat_record.h"

// The record the texts and pictures are computed from: the kind's record with every part the
// base record has taken from the base. A shallow copy: it owns nothing.
DWORD StatMergedRecord(DWORD kind, const StatItem* bundle, PrnInfoEx* merged);

// The codes of the record with the most urgent priority, sorted ascending as unsigned values.
// 0 or kStatErrNoText (the kind has no priority table) or 8.
DWORD StatTopCodes(DWORD kind, const PrnInfoEx* record, StatArray<DWORD>& codes);

// The decimal text of a code as the tables write it.
void StatCodeText(DWORD code, char (&text)[16]);

struct StatusEntry {
    LONG code;
    LONG nameCode;
    char text[256];
};
// Appends the entries a status code stands for (a code, with the name codes of the installed
// options it depends on); 0 or kStatErrMemory.
DWORD StatExpandCode(DWORD kind, const PrnInfoEx* record, DWORD code,
                     StatArray<StatusEntry>& entries);
// The message of the first entry's code with the entries' names put in, cut to `size` bytes
// at a character boundary (variant 2 the long text); 0, kStatErrNoText or the load's error.
DWORD StatBuildMessage(DWORD kind, const StatArray<StatusEntry>& entries, DWORD textVariant,
                       char* buffer, size_t size);
