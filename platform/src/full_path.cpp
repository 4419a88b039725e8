// GetFullPathNameW over the stand-in's own path resolution: the absolute form of a path with
// "." and ".." parts, doubled separators and forward slashes resolved, as the files see it.
#include "plat_paths.h"
#include "win/winfile.h"

#include <string>

extern "C" DWORD WINAPI GetFullPathNameW(LPCWSTR fileName, DWORD size, LPWSTR buffer,
                                         LPWSTR* filePart) {
    std::u16string full;
    if (!fileName || !PlatMapPathEx(fileName, nullptr, &full)) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    if (!buffer || size <= full.size())
        return static_cast<DWORD>(full.size() + 1);
    full.copy(buffer, full.size());
    buffer[full.size()] = 0;
    if (filePart) {
        const size_t slash = full.find_last_of(u'\\');
        *filePart = slash == std::u16string::npos || slash + 1 == full.size() ? nullptr
                                                                              : buffer + slash + 1;
    }
    return static_cast<DWORD>(full.size());
}
