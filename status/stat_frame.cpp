// The small information exports and the language choice.
#include "status/stat_base.h"

namespace {

struct LocaleRow {
    const char* name;
    WORD primary;
    WORD sub;
};
// Primary and sublanguage are joined by MAKELANGID: DE, with 0x07 and 1, becomes 0x0407. Names
// must be upper case, because the caller's name is raised before comparing.
constexpr LocaleRow kLocales[] = {
    {"JP", 0x11, 1}, {"EN", 0x09, 1}, {"DE", 0x07, 1}, {"FR", 0x0C, 1},
    {"IT", 0x10, 1}, {"ES", 0x0A, 1}, {"NL", 0x13, 1}, {"SV", 0x1D, 1},
    {"DA", 0x06, 1}, {"NO", 0x14, 1}, {"CS", 0x05, 1}, {"HU", 0x0E, 1},
    {"PT", 0x16, 1}, {"PL", 0x15, 1}, {"FI", 0x0B, 1}, {"ZH_CN", 0x04, 2},
};

constexpr DWORD kProfileSize = sizeof(PeripheralProfile);

} // namespace

QORV_EXPORT BOOL WINAPI PatSetLocale(const char* name) {
    if (!name)
        return StatResult(ERROR_INVALID_PARAMETER);
    // At most nine characters are copied, so the tenth byte stays zero and ends the text.
    char upper[10] = {};
    for (size_t i = 0; i < 9 && name[i]; ++i)
        upper[i] = name[i];
    CharUpperA(upper);
    for (const LocaleRow& row : kLocales) {
        if (lstrcmpA(upper, row.name) == 0) {
            StatSetLanguage(MAKELANGID(row.primary, row.sub));
            return StatResult(0);
        }
    }
    // An unknown name leaves the earlier language selected.
    return StatResult(kStatErrLanguage);
}

QORV_EXPORT BOOL WINAPI PatGetDllVersion(PatVersionInfo* info) {
    // Read and written byte by byte: monitors pass byte buffers of any alignment.
    if (!info || StatReadU32(info, 0) < sizeof(PatVersionInfo))
        return StatResult(ERROR_INVALID_PARAMETER);
    // The first four bytes hold the caller's structure size and are kept. The rest is cleared
    // first, so a later failure leaves zeros there.
    std::memset(reinterpret_cast<BYTE*>(info) + 4, 0, sizeof(PatVersionInfo) - 4);
    char path[MAX_PATH] = {};
    if (GetModuleFileNameA(StatModule(), path, MAX_PATH) == 0)
        return StatResult(GetLastError());
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return StatResult(GetLastError());
    void* block = StatAlloc(size);
    if (!block)
        return StatResult(ERROR_NOT_ENOUGH_MEMORY);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoA(path, handle, size, block) ||
        !VerQueryValueA(block, "\\", reinterpret_cast<LPVOID*>(&fixed), &length) || !fixed ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        // The error is saved before the block is freed, since freeing may change it. A failed
        // check that set no error still has to report one.
        DWORD error = GetLastError();
        StatFree(block);
        return StatResult(error ? error : ERROR_RESOURCE_DATA_NOT_FOUND);
    }
    DWORD version = (HIWORD(fixed->dwFileVersionMS) & 0xFF) << 24 |
                    (LOWORD(fixed->dwFileVersionMS) & 0xFF) << 16 |
                    (HIWORD(fixed->dwFileVersionLS) & 0xFF) << 8 |
                    (LOWORD(fixed->dwFileVersionLS) & 0xFF);
    StatFree(block);
    StatWriteU32(info, offsetof(PatVersionInfo, fileVersion), version);
    StatWriteU32(info, offsetof(PatVersionInfo, fixed), 0x02000100);
    StatWriteU32(info, offsetof(PatVersionInfo, fixed) + 4, 0x03060000);
    return StatResult(0);
}

QORV_EXPORT BOOL WINAPI PatGetPeripheralProfile(DWORD kind, PeripheralProfile* profile,
                                                DWORD* size) {
    if (!size)
        return StatResult(ERROR_INVALID_PARAMETER);
    // Only the low word selects the profile, so high flag bits such as 0x80000000 are accepted.
    // The required size is reported even when the kind is refused.
    WORD low = LOWORD(kind);
    if (low != 1 && low != 0x8000) {
        *size = kProfileSize;
        return StatResult(ERROR_INVALID_PARAMETER);
    }
    // A caller can pass size 0 to learn the size needed, then call again with a buffer.
    if (*size < kProfileSize || !profile) {
        *size = kProfileSize;
        return StatResult(ERROR_INSUFFICIENT_BUFFER);
    }
    // Low word 1 gives 3 and 2 in the third and fourth values; 0x8000 gives 64 and 0.
    const PeripheralProfile values{{0x00020000, 3, low == 1 ? 3u : 64u, low == 1 ? 2u : 0u, 0}};
    std::memcpy(profile, &values, sizeof values);
    *size = kProfileSize;
    return StatResult(0);
}
