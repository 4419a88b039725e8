#include "common/base/str_convert.h"

#include "common/base/wide_path.h"

#include <cstring>

WCHAR* StrAnsiToWide(WCHAR* destination, const char* source, int length) {
    size_t sourceBytes = std::strlen(source) + 1;
    if (length <= 0)
        length = static_cast<int>(sourceBytes);
    StrMultiByteToWide(destination, static_cast<size_t>(length), source, sourceBytes);
    destination[length - 1] = 0;
    return destination;
}

char* StrWideToAnsi(char* destination, const WCHAR* source, int length) {
    const size_t sourceChars = WideLength(source) + 1;
    if (length <= 0)
        length = static_cast<int>(sourceChars);
    std::memset(destination, 0, static_cast<size_t>(length));
    StrWideToMultiByte(destination, static_cast<size_t>(length), source, sourceChars);
    // Terminate at the last whole character that leaves room for the NUL.
    int i = 0;
    while (i < length - 1 && destination[i]) {
        if (StrIsLeadByte(static_cast<uint8_t>(destination[i]))) {
            if (i + 2 > length - 1 || destination[i + 1] == 0)
                break;
            i += 2;
        } else {
            ++i;
        }
    }
    destination[i] = 0;
    return destination;
}
