// DrvEnablePDEV, DrvCompletePDEV, DrvResetPDEV and DrvDisablePDEV: the device record made from
// the printer's settings and the job's device mode, handed over and released.
#include "gr64/enable.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/settings_context.h"
#include "common/context/context.h"
#include "common/device/plugin_registry.h"
#include "common/settings/devmode.h"
#include "common/storage/devmode_default.h"
#include "common/settings/item_values.h"
#include "common/storage/paper_queries.h"
#include "gr64/caps.h"
#include "gr64/ddi.h"
#include "gr64/filter_chain.h"
#include "gr64/header.h"
#include "gr64/icm.h"
#include "gr64/job_settings.h"
#include "gr64/stream.h"
#include "gr64/text.h"
#include "win/winfile.h"
#include "win/winmem.h"
#include "win/winmod.h"
#include "win/winspool.h"
#include "win/wintext.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Creates the device record from the printer's settings and the job's device mode, passes a
// running job from one record to its successor and releases what a record holds. Enabling merges
// the device mode into a settings context, and GrInitPdevFromSettings then reads the record's
// fields from that context, so the merge has to come first. On a reset the output binding and the
// filter move to the new record and are cleared in the old, which keeps the later disabling of the
// old one from ending them. The device mode helpers find fields through the settings template and
// copy them by byte range or single bit.
constexpr DWORD kGraphicsClientKind = 0x10000;
constexpr DWORD kEnableMergeFlags = 0x10008;

uint64_t key(const Pdev* pdev, unsigned id) {
    return ItemGetValue(pdev->settings, id, nullptr);
}

// "PATH" is process-wide: every change of it goes through this lock.
std::mutex pathLock;

size_t wideLength(const WCHAR* text) {
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// Compares the path of the running program with splwow64.exe in the Windows directory, ignoring
// case. A failed allocation or query counts as not inside.
bool runsInPrintHelper(const Pdev* pdev) {
    const OSVERSIONINFOW& v = pdev->osVersion;
    if (!(v.dwMajorVersion > 6 || (v.dwMajorVersion == 6 && v.dwMinorVersion >= 2)))
        return false;
    // 520 bytes hold the 260 wide characters passed as the limit below.
    auto* self = static_cast<WCHAR*>(GlobalAlloc(GPTR, 520));
    auto* helper = static_cast<WCHAR*>(GlobalAlloc(GPTR, 520));
    bool inside = false;
    if (self && helper && GetModuleFileNameW(nullptr, self, 260) > 0 &&
        GrWindowsDirFile(helper, 260, W("splwow64.exe")))
        inside = lstrcmpiW(self, helper) == 0;
    GlobalFree(self);
    GlobalFree(helper);
    return inside;
}

// Where a device-mode field of a key lies: its byte offset and width in the device mode.
struct FieldSpan {
    size_t offset;
    size_t width;
    BYTE mask; // a single bit, or 0xFF for whole bytes
};

// Whole takes the item's own size, or the byte around a bit item. Bit isolates the single bit.
// Byte copies one byte whatever the item's size, and Word widens a bit item to two bytes; an item
// that is not a bit treats Bit and Word like Whole.
enum class Span { Whole, Bit, Byte, Word };

// Answers false, leaving *out untouched, when the template does not know the item or the item does
// not live in the device mode.
bool spanOf(unsigned id, Span how, FieldSpan* out) {
    const SettingItem* item = ItemFind(CtxGetTemplate(), id);
    if (!item || ItemTypeArea(item->typeWord) != AREA_DEVMODE)
        return false;
    uint32_t code = ItemTypeCode(item->typeWord);
    size_t base = item->offset;
    if (ItemTypeIsBit(code)) {
        // A bit item's offset names the start of its group, so the base moves on to the byte that
        // holds the bit. Bit index 3 then gives the mask 0x08.
        base += ItemBitByte(code);
        if (how == Span::Bit) {
            *out = {base, 1, static_cast<BYTE>(1u << ItemBitIndex(code))};
            return true;
        }
        *out = {base, how == Span::Word ? size_t{2} : size_t{1}, 0xFF};
        return true;
    }
    *out = {base, how == Span::Byte ? size_t{1} : size_t{ItemTypeSize(item->typeWord)}, 0xFF};
    return true;
}

size_t devmodeBytes(const void* devmode) {
    const auto* dm = static_cast<const DEVMODEW*>(devmode);
    // The public part and the driver's private part together: 220 and 1000 bytes make 1220. Both
    // sizes come from the structure itself, so it must have a valid header.
    return size_t{dm->dmSize} + dm->dmDriverExtra;
}

void takeField(BYTE* target, const BYTE* source, size_t size, unsigned id, Span how) {
    FieldSpan f;
    // A field that does not lie wholly inside `size` is skipped without notice: offset 98 with
    // width 4 does not fit into 100 bytes.
    if (!spanOf(id, how, &f) || f.offset + f.width > size)
        return;
    if (f.mask != 0xFF) {
        // Replaces the one bit and keeps its neighbours: target 0xF0, source 0x08 and mask 0x08
        // give 0xF8.
        target[f.offset] =
            static_cast<BYTE>((target[f.offset] & ~f.mask) | (source[f.offset] & f.mask));
        return;
    }
    std::memcpy(target + f.offset, source + f.offset, f.width);
}

} // namespace

// Builds the full path of a file in the Windows directory; on failure with a usable buffer, that
// buffer holds an empty string.
int GrWindowsDirFile(WCHAR* buffer, UINT size, const WCHAR* name) {
    if (!buffer || size == 0)
        return 0;
    buffer[0] = 0;
    UINT n = GetWindowsDirectoryW(buffer, size);
    size_t nameLength = wideLength(name);
    // GetWindowsDirectoryW answers the needed size when the buffer is too small, hence the test n
    // >= size. The last test keeps room for the terminator: a directory of 10 characters and a
    // name of 12 need 23 plus one, so a size of 24 is the smallest that passes.
    if (n == 0 || n >= size || n + 1 + nameLength >= size) {
        buffer[0] = 0;
        return 0;
    }
    // The backslash replaces the directory's terminator, and the copy brings the name's own.
    buffer[n] = W('\\');
    std::memcpy(buffer + n + 1, name, (nameLength + 1) * sizeof(WCHAR));
    return 1;
}

// Writes the printer driver's directory, with the output library's name behind it on request, and
// makes sure that PATH contains the directory. The change to PATH remains even when a later step
// answers 0, for example because the buffer is too small.
int GrAddDriverDirToPath(Pdev* pdev, HANDLE printer, WCHAR* buffer, size_t size, int withLibrary) {
    if (!buffer || size == 0)
        return 0;
    buffer[0] = 0;
    DWORD needed = 0;
    // Called without a buffer just to learn the size, so its result is ignored. A size below the
    // fixed structure means that nothing useful came back.
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if (needed < sizeof(DRIVER_INFO_2W))
        return 0;
    auto* info = static_cast<DRIVER_INFO_2W*>(GrPoolAlloc(pdev->pool, needed));
    if (!info)
        return 0;
    WString dir;
    // The strings lie inside the same block as the structure, so the directory is copied out
    // before the block is freed. Driver paths of more than 240 characters are refused.
    if (GetPrinterDriverW(printer, nullptr, 2, reinterpret_cast<LPBYTE>(info), needed, &needed) &&
        info->pDriverPath && wideLength(info->pDriverPath) <= 240) {
        WString path = info->pDriverPath;
        // Cuts off the file name. A path without a backslash leaves the directory empty, and the
        // function answers 0.
        size_t cut = path.rfind(W('\\'));
        if (cut != WString::npos)
            dir = path.substr(0, cut);
    }
    GrPoolFree(pdev->pool, info);
    if (dir.empty())
        return 0;
    {
        // Held from reading to writing: otherwise two threads could extend the same old value and
        // one of the additions would be lost.
        std::lock_guard<std::mutex> lock(pathLock);
        // Without a buffer this answers the length including the terminator, or 0 when the
        // variable is missing; the zeroed vector then yields an empty value.
        DWORD length = GetEnvironmentVariableW(W("PATH"), nullptr, 0);
        std::vector<WCHAR> current(length + 1, 0);
        if (length)
            GetEnvironmentVariableW(W("PATH"), current.data(), length + 1);
        WString value = current.data();
        // Adding the directory only when it is not found keeps PATH from growing each time a
        // device is enabled.
        if (value.find(dir) == WString::npos) {
            WString extended = value + W(";") + dir;
            SetEnvironmentVariableW(W("PATH"), extended.c_str());
        }
    }
    WString result = dir;
    if (withLibrary) {
        if (!pdev->outputLibraryName)
            return 0;
        result += W("\\");
        result += pdev->outputLibraryName;
    }
    // A length equal to the size is refused too, because the terminator needs one more place.
    if (result.size() >= size)
        return 0;
    std::memcpy(buffer, result.c_str(), (result.size() + 1) * sizeof(WCHAR));
    return 1;
}

// Needs the resolution in the record already; GrInitPdevFromSettings sets it before calling.
void GrReadPaperGeometry(Pdev* pdev) {
    pdev->paperSize = static_cast<uint32_t>(key(pdev, Key::dmPaperSize));
    pdev->paperWidthDots = static_cast<uint32_t>(key(pdev, Key::rdmSrcPaperWidthDot));
    pdev->paperLengthDots = static_cast<uint32_t>(key(pdev, Key::rdmSrcPaperLengthDot));
    DescPaperDims size{};
    DescGetCurrentPaperSize(pdev->settings, &size);
    pdev->paperSizeX = static_cast<uint32_t>(size.width);
    pdev->paperSizeY = static_cast<uint32_t>(size.height);
    pdev->printableWidth = static_cast<int32_t>(key(pdev, Key::rdmSrcPaperPrnWidthDot));
    pdev->printableLength = static_cast<int32_t>(key(pdev, Key::rdmSrcPaperPrnLengthDot));
    if (pdev->resolution != 0) {
        // An inch is 254 tenths of a millimetre: 4800 dots at 600 dots per inch give 4800 * 254 /
        // 600 = 2032, that is 203.2 mm.
        pdev->printableWidthMm10 = pdev->printableWidth * 254 / pdev->resolution;
        pdev->printableLengthMm10 = pdev->printableLength * 254 / pdev->resolution;
    }
    pdev->offsetX = static_cast<int32_t>(key(pdev, Key::rdmSrcXOffset));
    pdev->offsetY = static_cast<int32_t>(key(pdev, Key::rdmSrcYOffset));
}

// Expects a record that was zeroed, since some fields, such as filterForcesRaw, are only raised
// here when a condition holds. Later assignments read earlier ones, so their order matters.
int GrInitPdevFromSettings(Pdev* pdev) {
    pdev->state = 0;
    pdev->pageNumber = 0;
    auto quality = static_cast<uint16_t>(key(pdev, Key::dmPrintQuality));
    // A missing quality counts as 600 dots per inch, which also keeps the divisions in
    // GrReadPaperGeometry away from zero.
    pdev->resolution = quality ? quality : 600;
    // Device modes count orientation from 1, so portrait becomes index 0 and landscape 1.
    pdev->orientationIndex = static_cast<int16_t>(key(pdev, Key::dmOrientation) - 1);
    pdev->colorProcess = static_cast<int16_t>(key(pdev, Key::rdmColorProcess));
    pdev->banding = static_cast<int16_t>(key(pdev, Key::rdmImagePrint));
    pdev->languageId = static_cast<int16_t>(key(pdev, Key::rdmLanguageID));
    pdev->rawMode = static_cast<int16_t>(key(pdev, Key::rdmKolator) & 1);
    // Raw mode overrules banding. This has to stand before the colour process below, which is
    // changed only when banding is off.
    if (pdev->rawMode)
        pdev->banding = 0;
    pdev->machineColor = static_cast<uint32_t>(key(pdev, Key::rdmMachineTypeColor));
    pdev->emfSpool = static_cast<uint32_t>(key(pdev, Key::rdmExtOutputEMFSpool));
    pdev->dmColor = static_cast<uint32_t>(key(pdev, Key::dmColor));
    pdev->copies = static_cast<int16_t>(key(pdev, Key::dmCopies));
    pdev->colorMatching = static_cast<uint8_t>(key(pdev, Key::rdmColorMatching));
    pdev->icmType = static_cast<uint8_t>(key(pdev, Key::rdmICMType));
    pdev->extPrintArea = static_cast<int16_t>(key(pdev, Key::rdmExtPrintArea));
    pdev->defaultFontAllowed = static_cast<uint32_t>(key(pdev, Key::rdmHiddenFunc4));
    pdev->eudcAsGlyphs =
        key(pdev, Key::rdmHiddenFunc15) != 0 || (key(pdev, Key::rdmFrontFunc) & 0x80) ? 1 : 0;
    pdev->drawingSuppressed = static_cast<uint32_t>(key(pdev, Key::rdmHiddenFunc18));
    pdev->monoDeviceSurface = static_cast<int16_t>(key(pdev, Key::rdmHiddenFunc30));
    pdev->fewerHooks = static_cast<int16_t>(key(pdev, Key::rdmHiddenFunc5));
    if (pdev->banding == 0 && pdev->colorProcess == 0 && key(pdev, Key::rdmHidden2Func9))
        pdev->colorProcess = 2;
    pdev->clipAsSpans = static_cast<uint32_t>(key(pdev, Key::rdmHidden2Func11));
    // The first key decides which switch counts: when it is set rdmQualityFuncTextBitmap rules,
    // otherwise rdmHiddenFunc26 does.
    pdev->textAsBitmap = key(pdev, Key::rdmQualityFuncTextBitmapSupport)
                             ? key(pdev, Key::rdmQualityFuncTextBitmap) != 0
                             : key(pdev, Key::rdmHiddenFunc26) != 0;
    pdev->printMethod = static_cast<uint32_t>(key(pdev, Key::rdmPrnMethod));
    pdev->takeOver = key(pdev, Key::rdmPrnFuncTakeOver) != 0;
    GrReadPaperGeometry(pdev);
    pdev->printMethod7 = pdev->printMethod == 7;
    // True when the destination's printable area is larger than the source's in either direction,
    // when a scale exceeds 100, or for certain layouts and print methods. A scale of 100 does not
    // count, 101 does. The result switches hostImageReduction off.
    bool reduced = static_cast<uint32_t>(key(pdev, Key::rdmDstPaperPrnLengthDot)) >
                       static_cast<uint32_t>(key(pdev, Key::rdmSrcPaperPrnLengthDot)) ||
                   static_cast<uint32_t>(key(pdev, Key::rdmDstPaperPrnWidthDot)) >
                       static_cast<uint32_t>(key(pdev, Key::rdmSrcPaperPrnWidthDot)) ||
                   (key(pdev, Key::rdmFuncSelectNup) && key(pdev, Key::rdmNUPPOSTKind) == 9) ||
                   static_cast<uint32_t>(key(pdev, Key::rdmScaleH)) > 100 ||
                   static_cast<uint32_t>(key(pdev, Key::rdmScaleV)) > 100 || pdev->printMethod7 ||
                   pdev->printMethod == 5;
    pdev->hostImageReduction = reduced ? 0 : 1;
    WCHAR dir[MAX_PATH];
    // Twice the number of characters, because a character can take two bytes in a double-byte code
    // page. The buffer stays empty when the directory cannot be found.
    char ansiDir[MAX_PATH * 2] = {};
    if (GrAddDriverDirToPath(pdev, pdev->printer, dir, MAX_PATH, 0))
        GrUnicodeToAnsiName(dir, ansiDir, sizeof ansiDir);
    auto* filters = PluginLoadCategory(kFilterCategory, ansiDir);
    pdev->filters = filters;
    pdev->filterChainActive = filters ? 1 : 0;
    // A single filter that asks for raw output is enough; empty entries are passed over.
    for (uint32_t i = 0; filters && i < filters->count; ++i)
        if (filters->entries[i] && filters->entries[i]->forceRaw)
            pdev->filterForcesRaw = 1;
    // Stays null without a model record; GrAddDriverDirToPath then answers 0 when asked to append
    // the library.
    pdev->outputLibraryName =
        pdev->settings->model ? ModelSlotText(pdev->settings->model, kModelOutputLibrary) : nullptr;
    if (runsInPrintHelper(pdev)) {
        pdev->emfSpool = 1;
        pdev->filterForcesRaw = 0;
    }
    pdev->stream.pdev = pdev;
    return 1;
}

DHPDEV WINAPI DrvEnablePDEV(DEVMODEW* devmode, LPWSTR, ULONG patternCount, HSURF* patterns,
                            ULONG gdiInfoSize, ULONG* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo,
                            HDEV, LPWSTR, HANDLE printer) {
    // The record lives in a pool of its own. Until the record exists a failure destroys just the
    // pool; from then on each failure goes through GrFreePdev.
    GrPool* pool = GrPoolCreate();
    if (!pool)
        return nullptr;
    auto* pdev = static_cast<Pdev*>(GrPoolAlloc(pool, sizeof(Pdev)));
    if (!pdev) {
        GrPoolDestroy(pool);
        return nullptr;
    }
    // Zeroed at once, so the fields not reached before a failure read as null when the record is
    // freed.
    std::memset(pdev, 0, sizeof(Pdev));
    pdev->pool = pool;
    pdev->magicHead = kPdevMagic;
    pdev->magicTail = kPdevMagic;
    pdev->printer = printer;
    pdev->stream.printer = printer;
    pdev->stream.pdev = pdev;
    GrStreamReset(&pdev->stream);
    pdev->module = GrModuleHandle();
    if (!pdev->module) {
        GrFreePdev(pdev);
        return nullptr;
    }
    pdev->settings = CtxCreate(printer, printer, nullptr, kGraphicsClientKind);
    if (!pdev->settings || !DmMergeDevmode(pdev->settings, devmode, kEnableMergeFlags)) {
        GrFreePdev(pdev);
        return nullptr;
    }
    if (devmode) {
        size_t size = devmodeBytes(devmode);
        // A private copy of the job's device mode, including the driver's part, which DrvResetPDEV
        // may later hand to GrTakeOverDevmode. Without a device mode it stays null and that
        // function declines.
        pdev->savedDevmode = static_cast<DeviceMode*>(GrPoolAlloc(pool, size));
        if (!pdev->savedDevmode) {
            GrFreePdev(pdev);
            return nullptr;
        }
        std::memcpy(pdev->savedDevmode, devmode, size);
    }
    GrInitPdevFromSettings(pdev);
    // The size returned here is passed to GrFillDevInfo, so the two calls must keep this order.
    ULONG patternSize = GrFillGdiInfo(pdev, gdiInfoSize, gdiInfo);
    if (!GrFillDevInfo(pdev, devInfoSize, devInfo, patternSize)) {
        GrFreePdev(pdev);
        return nullptr;
    }
    pdev->deviceFonts = nullptr;
    // No hatch pattern surfaces are supplied; clearing the array keeps the engine from reading
    // leftovers as handles.
    if (patterns)
        std::memset(patterns, 0, sizeof(HSURF) * patternCount);
    pdev->osVersion.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    GetVersionExW(&pdev->osVersion);
    return reinterpret_cast<DHPDEV>(pdev);
}

void WINAPI DrvCompletePDEV(DHPDEV handle, HDEV engineDevice) {
    auto* pdev = reinterpret_cast<Pdev*>(handle);
    if (!GrIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    // The engine's handle for the device arrives only with this call, after DrvEnablePDEV has
    // returned.
    pdev->engineDevice = engineDevice;
}

// Everything that hangs on the record or needs its settings is released first, and the record
// itself last.
void WINAPI DrvDisablePDEV(DHPDEV handle) {
    auto* pdev = reinterpret_cast<Pdev*>(handle);
    if (!GrIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    if (pdev->palette) {
        EngDeletePalette(pdev->palette);
        pdev->palette = nullptr;
    }
    GrFreeDeviceFonts(pdev, pdev->deviceFonts);
    pdev->deviceFonts = nullptr;
    GrForgetFitSnapshots(pdev->settings);
    GrDropFilters(pdev);
    GrIcmReleaseAll(pdev);
    GrFreePdev(pdev);
}

// Moves a started document from the old record to the new one. Resources with one owner are
// cleared in the old record, because both records will be disabled separately later.
BOOL WINAPI DrvResetPDEV(DHPDEV oldHandle, DHPDEV newHandle) {
    auto* old = reinterpret_cast<Pdev*>(oldHandle);
    auto* pdev = reinterpret_cast<Pdev*>(newHandle);
    if (!GrIsValidPdev(old) || !GrIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Without a started document there is nothing to carry, and the new record stands as it was
    // enabled.
    if (!(old->state & kPdevDocStarted))
        return TRUE;
    pdev->pageNumber = old->pageNumber;
    old->state |= kPdevCarriedOver;
    pdev->state |= kPdevCarriedOver | kPdevDocStarted;
    pdev->jobId = old->jobId;
    // Bytes still waiting in the old stream must leave through its channel before the channel is
    // given away.
    if (!GrStreamFlush(&old->stream))
        return FALSE;
    pdev->stream.outputModule = old->stream.outputModule;
    pdev->stream.channel = old->stream.channel;
    pdev->stream.write = old->stream.write;
    // The binding now belongs to the new record: the old one must not end or unload it.
    old->stream.outputModule = nullptr;
    old->stream.channel = nullptr;
    old->stream.write = nullptr;
    pdev->filterChainActive = old->filterChainActive;
    pdev->filter = old->filter;
    pdev->filterGetInterface = old->filterGetInterface;
    pdev->filterDisposeInterface = old->filterDisposeInterface;
    // The running filter was opened with the old record's chain and may hold on to it: the
    // chain goes with the filter, so disabling the old record cannot free it under the filter.
    GrFreeFilterChain(static_cast<PluginIdList*>(pdev->filterChain));
    // The new record's own chain was released just above, since this assignment overwrites the
    // only pointer to it used here.
    pdev->filterChain = old->filterChain;
    old->filterChain = nullptr;
    old->filter = nullptr;
    old->filterGetInterface = nullptr;
    old->filterDisposeInterface = nullptr;
    if (old->jobName && old->jobNameLength > 0) {
        // Copied into the new record's pool, because the old name cannot be counted on once the
        // old record is gone. If there is no room the reset goes on and the new record keeps the
        // name it had.
        auto* name =
            static_cast<char*>(GrPoolAlloc(pdev->pool, static_cast<size_t>(old->jobNameLength)));
        if (name) {
            std::memcpy(name, old->jobName, static_cast<size_t>(old->jobNameLength));
            pdev->jobName = name;
            pdev->jobNameLength = old->jobNameLength;
        }
    }
    GrIcmCarryOver(old, pdev);
    if (pdev->banding) {
        GrCopyJobCredentials(pdev->settings, old->settings);
        pdev->userCodeByEscape = old->userCodeByEscape;
    }
    GrGlyphCacheFlush(old);
    // Taken over after the flush of the old record's glyph cache, so the new record continues from
    // the generation the flush leaves.
    pdev->glyphGeneration = old->glyphGeneration;
    // The old record's choice replaces what the new settings said. Raw mode and print method
    // follow only if the device mode was really taken over.
    pdev->takeOver = old->takeOver;
    if (pdev->takeOver && GrTakeOverDevmode(old->savedDevmode, pdev->savedDevmode)) {
        pdev->rawMode = old->rawMode;
        pdev->printMethod = old->printMethod;
    }
    return TRUE;
}

// Decides whether two device modes are close enough to take one over. A missing mode, or a duplex
// bit that lies outside either of them, counts as different.
int GrSameColorQualityDuplex(const void* a, const void* b) {
    if (!a || !b)
        return 0;
    const auto* da = static_cast<const DEVMODEW*>(a);
    const auto* db = static_cast<const DEVMODEW*>(b);
    if (da->dmColor != db->dmColor || da->dmPrintQuality != db->dmPrintQuality)
        return 0;
    FieldSpan f;
    if (!spanOf(Key::rdmFuncSelectDuplex, Span::Bit, &f) || f.offset >= devmodeBytes(a) ||
        f.offset >= devmodeBytes(b))
        return 0;
    // Compares the one duplex bit; the other bits in that byte may differ.
    return (static_cast<const BYTE*>(a)[f.offset] & f.mask) ==
                   (static_cast<const BYTE*>(b)[f.offset] & f.mask)
               ? 1
               : 0;
}

// Makes the new device mode a copy of the old one, then puts the new job's page fields back from a
// saved copy. Whenever it answers 0 the new device mode is unchanged.
int GrTakeOverDevmode(const void* oldDevmode, void* newDevmode) {
    if (!oldDevmode || !newDevmode || !GrSameColorQualityDuplex(oldDevmode, newDevmode))
        return 0;
    // Only this driver's own device modes, and only of one size: nothing is copied past the
    // end of the new record's copy.
    size_t size = devmodeBytes(oldDevmode);
    if (!DmIsOwnDevmode(oldDevmode) || !DmIsOwnDevmode(newDevmode) ||
        size != devmodeBytes(newDevmode))
        return 0;
    // Zero-filled and at least the model's full size, even if the device modes are shorter.
    auto* saved = static_cast<BYTE*>(GlobalAlloc(GPTR, std::max<size_t>(size, ModelDevmodeSize())));
    if (!saved)
        return 0;
    // The new contents must be saved before they are overwritten, since the merge reads the job's
    // fields from the saved copy.
    std::memcpy(saved, newDevmode, size);
    std::memcpy(newDevmode, oldDevmode, size);
    GrMergeJobFields(newDevmode, saved);
    GlobalFree(saved);
    return 1;
}

int GrMergeJobFields(void* target, const void* source) {
    auto* t = static_cast<BYTE*>(target);
    const auto* s = static_cast<const BYTE*>(source);
    // The smaller of the two sizes bounds each field copy, so neither block is read or written
    // past its end.
    size_t size = std::min(devmodeBytes(target), devmodeBytes(source));
    auto take = [&](unsigned id, Span how = Span::Whole) { takeField(t, s, size, id, how); };
    for (unsigned id : {Key::rdmExtPrintArea, Key::dmOrientation, Key::dmPaperSize, Key::dmCopies,
                        Key::rdmScaleH, Key::rdmScaleV})
        take(id);
    FieldSpan out;
    // Reads the target's own output paper size, low byte first, before the loop can overwrite it.
    // The source's size, feed, media and tray fields are taken only if that value is 1024, stored
    // as bytes 0x00 and 0x04.
    if (spanOf(Key::rdmOutPaperSize, Span::Whole, &out) && out.offset + 2 <= size &&
        (t[out.offset] | (t[out.offset + 1] << 8)) == 1024)
        for (unsigned id : {Key::rdmOutPaperSize, Key::dmDefaultSource, Key::dmMediaType,
                            Key::rdmMediaType, Key::rdmOutputTrayID})
            take(id);
    take(Key::rdmImagePrint);
    take(Key::rdmColorProcess);
    // Only the bit is taken, so the other switches in the same byte keep the target's values.
    take(Key::rdmExtOutputEMFSpool, Span::Bit);
    for (unsigned id :
         {Key::rdmColorMatching, Key::rdmColorMatchingMode, Key::rdmICMType, Key::rdmICMIntent,
          Key::rdmAdjustMode, Key::rdmAdjustObject, Key::rdmColorMode})
        take(id);
    take(Key::rdmCharBlack, Span::Byte);
    // Relies on the key numbers in this range being consecutive: a device-mode key given a number
    // in between would be copied as well, while numbers unknown to the template are skipped.
    for (unsigned id = Key::rdmAutoCorrectPhoto; id <= Key::rdmColorBalanceB; ++id)
        take(id);
    take(Key::rdmPlaneUseCMYKCyan, Span::Byte);
    take(Key::rdmDstResolutionBoth);
    // Two bytes are copied, starting at the one that holds the bit if this is a bit item, so
    // neighbouring settings travel along.
    take(Key::rdmQualityFunc168Line, Span::Word);
    take(Key::rdmUseUserMacro, Span::Byte);
    for (unsigned id : {Key::rdmPrintMacro, Key::rdmBalanceMacro, Key::rdmUserPrintMacro,
                        Key::rdmTTFont, Key::rdmResBorder, Key::rdmSmoothing})
        take(id);
    take(Key::rdmExtOutputprinterSide, Span::Bit);
    take(Key::rdmCosmeticLine);
    take(Key::rdmFuncSelectTonerSave, Span::Bit);
    for (unsigned id :
         {Key::rdmTonerSave, Key::rdmTonerSaveDensityType, Key::rdmTonerSaveDensityText,
          Key::rdmTonerSaveDensityLine, Key::rdmTonerSaveDensityImage})
        take(id);
    // Answers 1 even if fields were skipped because they did not fit or were not found.
    return 1;
}
