// The library's entry: DllMain, the driver exports and the table of the 30 entry points.
#include "common/context/context.h"
#include "common/context/core_module.h"
#include "gr64/ddi.h"
#include "gr64/draw.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_builds.h"
#include "gr64/text.h"

namespace {

// The entry points have different signatures while the table holds a single pointer type, so the
// address passes through a plain pointer. The index stored beside it tells the engine which
// signature to call it with.
template <class Fn> PFN entry(Fn fn) {
    return reinterpret_cast<PFN>(reinterpret_cast<void*>(fn));
}

// Each row carries its own index, so the order of rows is free. The count 30 is repeated in
// DrvEnableDriver and both must change together: a size larger than the list would add zeroed rows
// with a null function.
const DRVFN kFunctions[30] = {
    {INDEX_DrvEnablePDEV, entry(DrvEnablePDEV)},
    {INDEX_DrvDisablePDEV, entry(DrvDisablePDEV)},
    {INDEX_DrvCompletePDEV, entry(DrvCompletePDEV)},
    {INDEX_DrvResetPDEV, entry(DrvResetPDEV)},
    {INDEX_DrvEnableSurface, entry(DrvEnableSurface)},
    {INDEX_DrvDisableSurface, entry(DrvDisableSurface)},
    {INDEX_DrvStartPage, entry(DrvStartPage)},
    {INDEX_DrvSendPage, entry(DrvSendPage)},
    {INDEX_DrvStartDoc, entry(DrvStartDoc)},
    {INDEX_DrvEndDoc, entry(DrvEndDoc)},
    {INDEX_DrvStartBanding, entry(DrvStartBanding)},
    {INDEX_DrvNextBand, entry(DrvNextBand)},
    {INDEX_DrvBitBlt, entry(DrvBitBlt)},
    {INDEX_DrvStretchBlt, entry(DrvStretchBlt)},
    {INDEX_DrvStrokePath, entry(DrvStrokePath)},
    {INDEX_DrvFillPath, entry(DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, entry(DrvStrokeAndFillPath)},
    {INDEX_DrvRealizeBrush, entry(DrvRealizeBrush)},
    {INDEX_DrvEscape, entry(DrvEscape)},
    {INDEX_DrvGetGlyphMode, entry(DrvGetGlyphMode)},
    {INDEX_DrvDitherColor, entry(DrvDitherColor)},
    {INDEX_DrvCopyBits, entry(DrvCopyBits)},
    {INDEX_DrvQueryFont, entry(DrvQueryFont)},
    {INDEX_DrvQueryFontData, entry(DrvQueryFontData)},
    {INDEX_DrvQueryFontTree, entry(DrvQueryFontTree)},
    {INDEX_DrvIcmCreateColorTransform, entry(DrvIcmCreateColorTransform)},
    {INDEX_DrvIcmDeleteColorTransform, entry(DrvIcmDeleteColorTransform)},
    {INDEX_DrvStretchBltROP, entry(DrvStretchBltROP)},
    {INDEX_DrvQueryAdvanceWidths, entry(DrvQueryAdvanceWidths)},
    {INDEX_DrvTextOut, entry(DrvTextOut)},
};

} // namespace

QORV_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // This library's own builds of core operations are chosen before anything runs.
        GrInstallCoreBuilds();
    }
    return CoreDllMain(module, reason);
}

// A caller may first ask with a null buffer: the needed size, 4, is written before the buffer is
// checked, so the failing call still tells how much to bring.
QORV_EXPORT BOOL WINAPI DrvQueryDriverInfo(DWORD query, PVOID buffer, DWORD bufferSize,
                                           PDWORD needed) {
    if (query != DRVQUERY_USERMODE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (needed)
        *needed = 4;
    if (!buffer || bufferSize < 4) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *static_cast<DWORD*>(buffer) = 1;
    return TRUE;
}

QORV_EXPORT BOOL WINAPI DrvEnableDriver(ULONG engineVersion, ULONG bufferSize,
                                        DRVENABLEDATA* enableData) {
    // 0x2FFFF is the last version refused; 0x30000 is the first accepted.
    if (engineVersion <= 0x2FFFF) {
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return FALSE;
    }
    // Two 4-byte fields and an 8-byte pointer make the 16 bytes written below.
    if (bufferSize <= 15 || !enableData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    enableData->iDriverVersion = 0x30101;
    enableData->c = 30;
    // The engine's field is not const, hence the cast. The table is static, so the pointer holds
    // as long as the library stays loaded.
    enableData->pdrvfn = const_cast<DRVFN*>(kFunctions);
    return TRUE;
}

// DrvEnableDriver allocates nothing, so there is nothing to release.
QORV_EXPORT void WINAPI DrvDisableDriver() {}
