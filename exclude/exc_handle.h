// The handle of the constraint-resolution interface: a printer, its settings context, the
// setting keys recorded from the caller's command base with their values, the command base
// and the change lines of the last set or update. Callers get an opaque token that is looked
// up in the registry of live handles, so a stale or foreign pointer is refused, never used.
#pragma once

#include "win/wintypes.h"

#include <cstddef>
#include <cstdint>

struct SettingsContext;

struct ExcHandle {
    SettingsContext* context;
    HANDLE printer;
    int32_t trackedCount;   // keys 1..724
    uint8_t* changedFlags;  // byte k-1: key k recorded
    int32_t* trackedValues; // entry k-1: the recorded value of key k
    size_t baseLength;      // bytes of commandBase with its NUL; 0 when there is none
    char* commandBase;
    size_t changeLength; // bytes of changeLines with its NUL; 0 when there are none
    char* changeLines;
};

// Registers a record and returns the token the caller holds; null when no token can be had.
ExcHandle* ExcRegisterHandle(ExcHandle* record);
// The record of a live token; null for null, an unknown or a freed token.
ExcHandle* ExcLookupHandle(const void* token);
// Takes a live token out of the registry and returns its record; null when it was not live.
ExcHandle* ExcUnregisterHandle(const void* token);

// Frees a record and everything it owns (context, printer, texts, arrays).
void ExcDestroyHandle(ExcHandle* handle);
// Destroys the context (purging the cache) and creates it afresh for the printer; 0 or -1.
int CmdRebuildContext(ExcHandle* handle, int acquire);
// Forgets every recorded key, the change lines and the command base; with `rebuild` the
// context is made afresh (its result), else 0.
int CmdResetSession(ExcHandle* handle, int rebuild);
// How a reset session gets its fresh context: CmdRebuildContext unless another function is set
// (a fuzz run puts a context's first settings back instead of making one for every input);
// null sets CmdRebuildContext again.
using CmdRebuildFunction = int (*)(ExcHandle* handle, int acquire);
void CmdSetRebuildFunction(CmdRebuildFunction rebuild);
// Frees the session's recorded change lines.
void CmdClearChanges(ExcHandle* handle);
// Replaces an owned text by a copy of `count` bytes and a NUL (`length` = count + 1); 0, or -1
// when the copy cannot be had (the old text stays).
int ExcReplaceText(char** text, size_t* length, const char* bytes, size_t count);
