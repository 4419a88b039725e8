// Colour management of the stand-in: profiles and transforms as live handles, refused when
// stale or foreign.
#include "win/icm.h"
#include "win/windows.h"

#include <cstring>
#include <mutex>
#include <set>

namespace {

std::mutex icmMutex;
std::set<uintptr_t> profiles, transforms;
// Raised by 4 before each use, so the first handle is 0x7004. Profiles and transforms share the
// counter.
uintptr_t nextIcmHandle = 0x7000;

// Erasing is also the check: a handle closed before, or one of the other kind, is not in the set
// and is refused.
bool take(std::set<uintptr_t>& live, HANDLE h) {
    std::lock_guard<std::mutex> lock(icmMutex);
    if (live.erase(reinterpret_cast<uintptr_t>(h)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

HANDLE add(std::set<uintptr_t>& live) {
    std::lock_guard<std::mutex> lock(icmMutex);
    nextIcmHandle += 4;
    live.insert(nextIcmHandle);
    return reinterpret_cast<HANDLE>(nextIcmHandle);
}

} // namespace

extern "C" {

HPROFILE WINAPI OpenColorProfileW(PROFILE* profile, DWORD access, DWORD, DWORD) {
    // The size test comes before the comparison, which reads 4 bytes at offset 36 of the 128-byte
    // ICC header.
    if (!profile || profile->dwType != PROFILE_MEMBUFFER || !profile->pProfileData ||
        profile->cbDataSize < 128 || access != PROFILE_READ ||
        std::memcmp(static_cast<const char*>(profile->pProfileData) + 36, "acsp", 4) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return add(profiles);
}

BOOL WINAPI CloseColorProfile(HPROFILE profile) {
    return take(profiles, profile) ? TRUE : FALSE;
}

HTRANSFORM WINAPI CreateColorTransformW(LOGCOLORSPACEW*, HPROFILE destination, HPROFILE, DWORD) {
    {
        // This lock ends with its block, because add() takes the same mutex, which cannot be
        // locked twice by one thread.
        std::lock_guard<std::mutex> lock(icmMutex);
        if (!profiles.count(reinterpret_cast<uintptr_t>(destination))) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
    }
    return add(transforms);
}

BOOL WINAPI DeleteColorTransform(HTRANSFORM transform) {
    return take(transforms, transform) ? TRUE : FALSE;
}
}
