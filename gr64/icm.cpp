// Colour transforms the engine asks for: the destination profile opened from memory and a
// transform to it, each transform deleted with the profile it was made with.
#include "gr64/ddi.h"
#include "gr64/gr_pdev.h"
#include "gr64/icm.h"
#include "win/icm.h"
#include "win/winfile.h"

namespace {

// A transform of the record and its profile, in a list from the record's pool.
struct IcmPair {
    IcmPair* next;
    HTRANSFORM transform;
    HPROFILE profile;
};

} // namespace

HANDLE WINAPI DrvIcmCreateColorTransform(DHPDEV handle, LOGCOLORSPACEW* colourSpace, PVOID, ULONG,
                                         PVOID destProfile, ULONG destSize, PVOID, ULONG, DWORD) {
    auto* pdev = reinterpret_cast<Pdev*>(handle);
    if (!GrIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* pair = static_cast<IcmPair*>(GrPoolAlloc(pdev->pool, sizeof(IcmPair)));
    if (!pair)
        return nullptr;
    PROFILE source{PROFILE_MEMBUFFER, destProfile, destSize};
    HPROFILE profile = OpenColorProfileW(&source, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
    HTRANSFORM transform =
        profile ? CreateColorTransformW(colourSpace, profile, nullptr, 3) : nullptr;
    if (!transform) {
        if (profile)
            CloseColorProfile(profile);
        GrPoolFree(pdev->pool, pair);
        return nullptr;
    }
    *pair = {static_cast<IcmPair*>(pdev->colorTransforms), transform, profile};
    pdev->colorTransforms = pair;
    pdev->colorProfile = profile;
    pdev->colorTransform = transform;
    return transform;
}

BOOL WINAPI DrvIcmDeleteColorTransform(DHPDEV handle, HANDLE transform) {
    auto* pdev = reinterpret_cast<Pdev*>(handle);
    if (!GrIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The transform given goes with the profile it was made with; another transform of the
    // record stays as it is.
    for (IcmPair** at = reinterpret_cast<IcmPair**>(&pdev->colorTransforms); *at;
         at = &(*at)->next) {
        IcmPair* pair = *at;
        if (pair->transform != transform)
            continue;
        DeleteColorTransform(pair->transform);
        CloseColorProfile(pair->profile);
        if (pdev->colorTransform == transform) {
            pdev->colorTransform = nullptr;
            pdev->colorProfile = nullptr;
        }
        *at = pair->next;
        GrPoolFree(pdev->pool, pair);
        break;
    }
    return TRUE;
}

void GrIcmCarryOver(Pdev* from, Pdev* to) {
    // The list lives in the record's pool, which goes with the old record: each entry is made
    // again in the successor's pool, in the same order.
    IcmPair** tail = reinterpret_cast<IcmPair**>(&to->colorTransforms);
    while (*tail)
        tail = &(*tail)->next;
    for (auto* pair = static_cast<IcmPair*>(from->colorTransforms); pair;) {
        IcmPair* next = pair->next;
        auto* moved = static_cast<IcmPair*>(GrPoolAlloc(to->pool, sizeof(IcmPair)));
        if (moved) {
            *moved = {nullptr, pair->transform, pair->profile};
            *tail = moved;
            tail = &moved->next;
        } else {
            // No room in the successor: the transform cannot be found there, so it ends now.
            DeleteColorTransform(pair->transform);
            CloseColorProfile(pair->profile);
        }
        GrPoolFree(from->pool, pair);
        pair = next;
    }
    from->colorTransforms = nullptr;
    to->colorTransform = from->colorTransform;
    to->colorProfile = from->colorProfile;
    from->colorTransform = nullptr;
    from->colorProfile = nullptr;
}

void GrIcmReleaseAll(Pdev* pdev) {
    for (auto* pair = static_cast<IcmPair*>(pdev->colorTransforms); pair;) {
        IcmPair* next = pair->next;
        DeleteColorTransform(pair->transform);
        CloseColorProfile(pair->profile);
        GrPoolFree(pdev->pool, pair);
        pair = next;
    }
    pdev->colorTransforms = nullptr;
    pdev->colorTransform = nullptr;
    pdev->colorProfile = nullptr;
}
