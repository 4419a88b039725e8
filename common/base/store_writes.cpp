/*
 * Chains the open watches of each thread through outer_, the innermost one keeping the first error
 * noted while it is on top. WriteFileWhole reports its own failures into that same chain. The
 * chain has no locks, so a watch must close on the thread that opened it, the last opened first.
 */
#include "common/base/store_writes.h"

namespace {
thread_local WriteWatch* innermost = nullptr;
} // namespace

WriteWatch::WriteWatch() : outer_(innermost) {
    innermost = this;
}

WriteWatch::~WriteWatch() {
    // Unlinked before the note below, which would otherwise come back to this watch.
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

BOOL WriteFileWhole(const WCHAR* path, const void* bytes, DWORD size) {
    const WString temp = WString(path) + W(".~new");
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return WriteNoted(FALSE);
    DWORD written = 0;
    BOOL ok = size == 0 || WriteFile(file, bytes, size, &written, nullptr);
    if (ok && size != 0 && written != size) {
        SetLastError(ERROR_DISK_FULL); // a short write: the disk took no more
        ok = FALSE;
    }
    // The handle shares nothing, so it is closed before the rename, and also after a failed write.
    ok = CloseHandle(file) && ok;
    ok = ok && MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING);
    if (!ok) {
        // Kept across DeleteFileW, which may set an error of its own.
        const DWORD error = GetLastError();
        DeleteFileW(temp.c_str());
        SetLastError(error);
    }
    return WriteNoted(ok);
}
