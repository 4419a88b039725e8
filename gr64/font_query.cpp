// The device-font queries of the engine: the library offers no device fonts (its device
// information counts none and the record's table stays empty), so every query answers empty
// or fails; printer-resident faces are reached by name from the text output instead.
#include "gr64/text.h"

#include <set>

namespace {

// The list of kerning pairs of every face: only its terminator.
const FD_KERNINGPAIR kNoKerningPairs[1] = {{0, 0, 0}};

Pdev* queried(DHPDEV handle, ULONG_PTR* id) {
    if (id)
        *id = 0;
    auto* pdev = reinterpret_cast<Pdev*>(handle);
    if (!GrIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return pdev;
}

// The entry of a 1-based face, or null.
DeviceFontEntry* faceEntry(Pdev* pdev, ULONG face) {
    if (!pdev->deviceFonts || face < 1 || face > pdev->deviceFontCount)
        return nullptr;
    return static_cast<DeviceFontEntry*>(pdev->deviceFonts) + (face - 1);
}

} // namespace

IFIMETRICS* WINAPI DrvQueryFont(DHPDEV handle, ULONG_PTR, ULONG face, ULONG_PTR* id) {
    Pdev* pdev = queried(handle, id);
    if (!pdev)
        return nullptr;
    DeviceFontEntry* e = faceEntry(pdev, face);
    if (!e || !e->metrics) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return e->metrics;
}

PVOID WINAPI DrvQueryFontTree(DHPDEV handle, ULONG_PTR, ULONG face, ULONG mode, ULONG_PTR* id) {
    Pdev* pdev = queried(handle, id);
    if (!pdev)
        return nullptr;
    if (mode == QFT_KERNPAIRS)
        return const_cast<FD_KERNINGPAIR*>(kNoKerningPairs);
    if (mode == QFT_GLYPHSET) {
        DeviceFontEntry* e = faceEntry(pdev, face);
        return e ? e->glyphSet : nullptr;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

LONG WINAPI DrvQueryFontData(DHPDEV handle, FONTOBJ* font, ULONG, HGLYPH, GLYPHDATA*, PVOID,
                             ULONG) {
    Pdev* pdev = queried(handle, nullptr);
    if (pdev && font && faceEntry(pdev, font->iFace))
        SetLastError(ERROR_NOT_SUPPORTED);
    else
        SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<LONG>(FD_ERROR);
}

BOOL WINAPI DrvQueryAdvanceWidths(DHPDEV handle, FONTOBJ* font, ULONG mode, HGLYPH*, PVOID,
                                  ULONG count) {
    Pdev* pdev = queried(handle, nullptr);
    if (!pdev)
        return FALSE;
    if (mode != QAW_GETWIDTHS && mode != QAW_GETEASYWIDTHS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (count == 0)
        return TRUE;
    if (!font || font->iFace < 1 || font->iFace > pdev->deviceFontCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A face of a table this library never loads: no widths to give.
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

void GrFreeDeviceFonts(Pdev* pdev, void* table) {
    if (!table)
        return;
    auto* entries = static_cast<DeviceFontEntry*>(table);
    std::set<void*> freed;
    for (uint32_t i = 0; i < pdev->deviceFontCount; ++i) {
        for (void* block :
             {static_cast<void*>(entries[i].metrics), entries[i].glyphSet, entries[i].widths})
            if (block && freed.insert(block).second)
                GrPoolFree(pdev->pool, block);
    }
    GrPoolFree(pdev->pool, table);
}
