// Arithmetic and system message helpers of the text services.
#include "win/winmem.h"
#include "win/wintext.h"

#include <cstring>
#include <string>

namespace {

// Scales integers through a 64-bit product, and turns system error codes into text from a fixed
// table. The table holds each message without its line end; FormatMessageW scans it, appends the
// line end, and either copies the text to the caller's buffer or hands out a fresh LocalAlloc
// block. It reports failure as 0, MulDiv as -1. The two functions share no state.
struct SystemMessage {
    DWORD code;
    const char16_t* text;
};

// The system's texts of the errors this system reports or meets.
constexpr SystemMessage kMessages[] = {
    {0, u"The operation completed successfully."},
    {1, u"Incorrect function."},
    {2, u"The system cannot find the file specified."},
    {3, u"The system cannot find the path specified."},
    {5, u"Access is denied."},
    {6, u"The handle is invalid."},
    {8, u"Not enough memory resources are available to process this command."},
    {14, u"Not enough memory resources are available to complete this operation."},
    {32, u"The process cannot access the file because it is being used by another process."},
    {80, u"The file exists."},
    {87, u"The parameter is incorrect."},
    {112, u"There is not enough space on the disk."},
    {122, u"The data area passed to a system call is too small."},
    {183, u"Cannot create a file when that file already exists."},
    {1223, u"The operation was canceled by the user."},
    {1797, u"The printer driver is unknown."},
    {1801, u"The printer name is invalid."},
    {1802, u"The printer already exists."},
    {1803, u"The printer command is invalid."},
    {1805, u"The environment specified is invalid."},
    {1906, u"The printer state is invalid."},
    {1460, u"This operation returned because the timeout period expired."},
    {1114, u"A dynamic link library (DLL) initialization routine failed."},
    {13, u"The data is invalid."},
    {18, u"There are no more files."},
    {50, u"The request is not supported."},
    {120, u"This function is not supported on this system."},
    {123, u"The filename, directory name, or volume label syntax is incorrect."},
    {124, u"The system call level is not correct."},
    {126, u"The specified module could not be found."},
    {127, u"The specified procedure could not be found."},
    {161, u"The specified path is invalid."},
};

} // namespace

extern "C" {

int WINAPI MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    // The 64-bit product of two 32-bit factors cannot overflow, even with half the divisor added.
    // Adding that half to the magnitude rounds halves away from zero: 5 * 3 / 2 gives (15 + 1) / 2
    // = 8, and -5 * 3 / 2 gives -8, since the sign is put back last.
    int64_t product = int64_t{number} * numerator;
    int64_t half = (denominator < 0 ? -int64_t{denominator} : int64_t{denominator}) / 2;
    bool negative = (product < 0) != (denominator < 0);
    int64_t magnitude = (product < 0 ? -product : product) + half;
    int64_t result = magnitude / (denominator < 0 ? -int64_t{denominator} : int64_t{denominator});
    if (negative)
        result = -result;
    // A quotient outside 32 bits answers -1, which a caller cannot tell from a true result of -1.
    if (result > INT32_MAX || result < INT32_MIN)
        return -1;
    return static_cast<int>(result);
}

DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                            LPWSTR buffer, DWORD size, va_list* arguments) {
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & FORMAT_MESSAGE_FROM_STRING) ||
        buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char16_t* found = nullptr;
    // The table is not sorted by code, so all of it is scanned; were a code listed twice, the
    // later entry would win.
    for (const SystemMessage& m : kMessages)
        if (m.code == messageId)
            found = m.text;
    if (found == nullptr) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    std::u16string text = std::u16string(found) + u"\r\n";
    DWORD chars = static_cast<DWORD>(text.size());
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // In this mode `buffer` is really the address of a pointer, which receives the block. The
        // caller owns the block and releases it with LocalFree.
        auto* block = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (chars + 1) * sizeof(WCHAR)));
        if (block == nullptr)
            return 0;
        std::memcpy(block, text.c_str(), (chars + 1) * sizeof(WCHAR));
        *reinterpret_cast<LPWSTR*>(buffer) = block;
        return chars;
    }
    // The count returned leaves out the terminator, but the buffer must have room for it: "Access
    // is denied." is 17 units, 19 with the line end, so size must be at least 20.
    if (size < chars + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), (chars + 1) * sizeof(WCHAR));
    return chars;
}
}
