// The writes of the machine's stores. What one operation's writes came to: the driver's steps go
// on past a write that failed, in the order their flow has them; the operation around them (a
// sheet's OK, a spooler call, a command) keeps a watch and asks it at the end, so that a store
// that did not happen is never reported as done. And a file written whole.
#pragma once

#include "win/windows.h"

class WriteWatch {
  public:
    // Watches the writes of this thread from now on, inside any watch already open.
    WriteWatch();
    // Hands what it saw on to the watch around it.
    ~WriteWatch();
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;

    // The error of the first write that failed; ERROR_SUCCESS while none did.
    DWORD failure() const { return failure_; }
    // True when every write went through; else false, with the first one's error as the last
    // error.
    bool Clean() const;
    // Why a step failed: the error of the first write that failed, else the last error.
    DWORD Cause() const { return failure_ != ERROR_SUCCESS ? failure_ : GetLastError(); }
    // A call's answer as its writes leave it: `result`, unless a write failed, which makes it
    // FALSE with that write's error as the last error.
    BOOL Answer(BOOL result) const { return Clean() ? result : FALSE; }

  private:
    friend void WriteNoteFailure(DWORD error);
    WriteWatch* outer_;
    DWORD failure_ = ERROR_SUCCESS;
};

// Tells this thread's innermost watch that a write failed with `error` (the first one counts).
void WriteNoteFailure(DWORD error);

// A write's answer passed through, noted with the last error when it failed.
inline BOOL WriteNoted(BOOL ok) {
    if (!ok)
        WriteNoteFailure(GetLastError());
    return ok;
}

// An error code a call answered, passed through, noted when it is a failure.
inline DWORD WriteNotedError(DWORD error) {
    if (error != ERROR_SUCCESS)
        WriteNoteFailure(error);
    return error;
}

// Writes a file whole: the bytes go into a file beside it ("NAME.~new") that replaces it once
// complete, so a failure (noted, its error the last error) leaves the file as it was and nothing
// beside it.
BOOL WriteFileWhole(const WCHAR* path, const void* bytes, DWORD size);
