/*
 * Links the open watches of a thread so that the first failed write reaches the innermost one,
 * then each watch around it as they close.
 */
#include "common/base/write_watch.h"

namespace {
thread_local WriteWatch* innermost = nullptr;
} // namespace

WriteWatch::WriteWatch() : outer_(innermost) {
    innermost = this;
}

WriteWatch::~WriteWatch() {
    // Unlinked first, so the note goes outward; with no outer watch it is dropped.
    innermost = outer_;
    if (failure_ != ERROR_SUCCESS)
        WriteNoteFailure(failure_);
}

bool WriteWatch::Clean() const {
    if (failure_ == ERROR_SUCCESS)
        return true;
    SetLastError(failure_);
    return false;
}

void WriteNoteFailure(DWORD error) {
    // A failure without an error of its own still failed.
    if (innermost && innermost->failure_ == ERROR_SUCCESS)
        innermost->failure_ = error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT;
}
