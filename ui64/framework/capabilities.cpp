/*
 * Answers device-capability queries about a printer. UiDeviceCapabilities is the way in and splits
 * the queries in two: those NeedsContext accepts get a settings context that lives for that one
 * query, with the caller's device mode usually merged in first, and ContextAnswer reads the result
 * from it. The rest are answered without such a context, from the shared template, the model
 * record, the printer's data or its stored device mode. Failures travel as -1 in a LONG and become
 * GDI_ERROR on the cast to DWORD. Answers that fill a buffer return the same count when the buffer
 * is null.
 */
#include "ui64/framework/capabilities.h"

#include "ui64/framework/core_builds.h"
#include "ui64/framework/environment_checks.h"
#include "ui64/framework/frame.h"
#include "ui64/framework/lock_data.h"

#include "common/base/str_convert.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/model_tables.h"
#include "common/context/context.h"
#include "common/rules/api_services.h"
#include "common/settings/devmode.h"
#include "common/storage/devmode_default.h"
#include "common/storage/paper_geometry.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/device_caps.h"
#include "common/storage/environment.h"
#include "common/storage/resource_strings.h"
#include "common/storage/store_printer.h"
#include "common/storage/user_lists.h"
#include "win/windrvui.h"

#include <cstring>
#include <vector>

namespace {

constexpr LONG kError = -1;
constexpr DWORD kCapsMergeFlags = 0x1000008;
// The tray loop adds 0 to 31 to the first key of two families, so the keys of each family must
// stay consecutive over that range.
constexpr int kTrays = 32;
// Byte offset into the whole device mode, public part included; the byte found there is compared
// with the layout codes below.
constexpr size_t kDmoNupPostKind = 446;

// {layout code, pages per sheet}.
struct NupRow {
    int32_t code;
    int32_t pages;
};
// The order of the rows is the order of the answers in the caller's buffer. Row code 0, one page,
// is the one that is reported even when the layout is locked.
constexpr NupRow kNupLayouts[] = {{0, 1}, {1, 2}, {2, 4}, {3, 9}, {4, 16}};

// The helpers take a non-const context, hence the cast. The template is shared, so it is not
// released here as the contexts from UiCtxCreate are.
SettingsContext* Template() {
    return const_cast<SettingsContext*>(CtxGetTemplate());
}

// A negative answer wraps: -1 becomes 0xFFFFFFFF, which is the value of GDI_ERROR.
DWORD Answer(LONG value) {
    return static_cast<DWORD>(value);
}

// The answers that need a device-capability context.
bool NeedsContext(WORD capability) {
    // Keep this list in step with ContextAnswer. An index listed here without a case there, such
    // as DC_BINADJUST or DC_EMF_COMPLIANT, still builds a context and then ends as -1.
    switch (capability) {
    case DC_FIELDS:
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_BINS:
    case DC_BINNAMES:
    case DC_ENUMRESOLUTIONS:
    case DC_TRUETYPE:
    case DC_PAPERNAMES:
    case DC_BINADJUST:
    case DC_EMF_COMPLIANT:
    case DC_DATATYPE_PRODUCED:
    case DC_COLLATE:
    case DC_MEDIAREADY:
    case DC_STAPLE:
        return true;
    default:
        return false;
    }
}

LONG ContextAnswer(SettingsContext* ctx, WORD capability, void* output) {
    switch (capability) {
    case DC_FIELDS:
        // The fields are those of the context's device mode after the merge, so the caller's
        // device mode can influence them.
        return ctx->devmode ? static_cast<LONG>(ctx->devmode->devmode.pub.dmFields) : kError;
    case DC_PAPERS:
        return CapsGetPapers(ctx, static_cast<WORD*>(output), Key::dmPaperSize);
    case DC_PAPERSIZE:
        return CapsGetPaperSizes(ctx, static_cast<CapsSize*>(output), Key::dmPaperSize);
    case DC_BINS:
        return CapsGetBins(ctx, static_cast<WORD*>(output), Key::dmDefaultSource);
    case DC_BINNAMES:
        return CapsGetBinNames(ctx, static_cast<WCHAR*>(output), kCapsBinNameChars,
                               Key::dmDefaultSource);
    case DC_ENUMRESOLUTIONS:
        return CapsEnumResolutions(ctx, static_cast<int32_t*>(output));
    case DC_TRUETYPE:
        // Bit 0 of the item adds DCTT_SUBDEV to the bitmap answer; the other bits are ignored.
        return ItemGetValue(ctx, Key::rdmFrontFunc, nullptr) & 1 ? DCTT_BITMAP | DCTT_SUBDEV
                                                                 : DCTT_BITMAP;
    case DC_PAPERNAMES:
        return CapsGetPaperNames(ctx, static_cast<WCHAR*>(output), kCapsPaperNameChars,
                                 Key::dmPaperSize);
    case DC_COLLATE:
        return DmIsCollateAvailable(ctx) ? 1 : 0;
    case DC_MEDIAREADY:
        return CapsMediaReady(ctx, static_cast<WCHAR*>(output));
    case DC_STAPLE:
        return CmdKeyHasValues(ctx, Key::rdmStapleType);
    default:
        return kError;
    }
}

LONG AnswerWithContext(HANDLE printer, WORD capability, void* output, const DEVMODEW* devmode) {
    // The context is created from this frame's printer and driver information, so the frame is
    // declared first and outlives it.
    ExportFrame frame(printer);
    if (!frame.info())
        return kError;
    // Ready is asked only when the printer's name has not changed; a changed name goes straight on
    // to the context.
    if (!UiHasPrinterNameChanged(printer, frame.info()) && !frame.Ready(0))
        return kError;
    SettingsContext* ctx = UiCtxCreate(printer, kClientCaps, frame.info(), frame.driverInfo());
    if (!ctx)
        return kError;
    LONG result = kError;
    // These two queries do not depend on the caller's device mode, so a device mode that cannot be
    // merged does not make them fail.
    const bool merge = capability != DC_DATATYPE_PRODUCED && capability != DC_TRUETYPE;
    // A failed merge leaves the result at -1, and the context is still released below.
    if (!merge || DmMergeDevmode(ctx, devmode, kCapsMergeFlags))
        result = ContextAnswer(ctx, capability, output);
    CtxRelease(ctx, kReleaseCacheCaps);
    return result;
}

} // namespace

int CmdKeyHasValues(SettingsContext* ctx, unsigned key) {
    // The switched-off row ("none") is no value of the function: a printer that offers only it
    // has none.
    return CmdCollectKeyValues(ctx, key, 0, nullptr, nullptr, 1) == 1 ? 1 : 0;
}

// The buffer must hold ModelDevmodeSize() bytes. It is left untouched when the answer is 0.
int CapsReadPrinterDevmode(HANDLE printer, BYTE* devmode) {
    DWORD size = 0;
    void* answer = EnvGetPrinterInfo(printer, 2, &size);
    if (!answer)
        return 0;
    // The device mode lies inside the spooler's answer, so it has to be copied out before the
    // answer is freed.
    const auto* info = static_cast<const PRINTER_INFO_2W*>(answer);
    // Only a whole device mode of this driver is read, and never past its own sizes.
    const DEVMODEW* stored = EnvAnswerDevmode(answer, size, info->pDevMode);
    int read = 0;
    if (stored && DmIsOwnDevmode(stored)) {
        // The smaller of the stored size and the model's size is copied. A shorter stored device
        // mode leaves a zero tail, and a longer one is cut off.
        const size_t bytes = static_cast<size_t>(stored->dmSize) + stored->dmDriverExtra;
        std::memset(devmode, 0, ModelDevmodeSize());
        std::memcpy(devmode, stored, bytes < ModelDevmodeSize() ? bytes : ModelDevmodeSize());
        read = 1;
    }
    EnvFree(answer);
    return read;
}

// Printer data decides first: a missing item or unreadable value gives -1, and a nonzero value
// gives 1. The lock bits are consulted only when the value was read and is 0.
LONG CapsDuplex(HANDLE printer) {
    const SettingItem* item = ItemFind(Template(), Key::rdmSourceOptionTypeDuplex);
    DWORD value = 0;
    if (!item || !item->valueName ||
        !StoreGetPrinterData(printer, &value, sizeof(value), item->valueName))
        return kError;
    if (value != 0)
        return 1;
    // Starts at 0 so that a read that stores nothing counts as no lock bits set.
    BYTE locks = 0;
    StoreReadLockInfoBit(printer, &locks, Key::rdmLock000InfoBitDefault);
    return ModelTestFeature(Template(), 2) && StateTestByteBit(locks, 5) ? 1 : 0;
}

LONG CapsColorDevice(HANDLE printer) {
    std::vector<BYTE> devmode(ModelDevmodeSize());
    if (!CapsReadPrinterDevmode(printer, devmode.data()))
        return kError;
    BYTE locks = 0;
    StoreReadLockInfoBit(printer, &locks, Key::rdmLock001InfoBitColor);
    return CapsColorAllowed(locks, devmode.data());
}

// A non-null buffer needs room for five DWORDs, one for each row of the layout table.
LONG CapsNup(HANDLE printer, DWORD* output) {
    BYTE locks = 0;
    StoreReadLockInfoBit(printer, &locks, Key::rdmLock000InfoBitDefault);
    // The lock counts only with model feature 2, bit 3 set and bit 4 clear; any other combination
    // offers the full table.
    const bool locked = ModelTestFeature(Template(), 2) && StateTestByteBit(locks, 3) &&
                        !StateTestByteBit(locks, 4);
    if (!locked) {
        LONG n = 0;
        for (const NupRow& row : kNupLayouts) {
            if (output)
                output[n] = static_cast<DWORD>(row.pages);
            ++n;
        }
        return n;
    }
    // Locked to the printer's layout: one sheet a page, and the locked layout.
    std::vector<BYTE> devmode(ModelDevmodeSize());
    if (!CapsReadPrinterDevmode(printer, devmode.data()))
        return 0;
    // With a stored code of 3 the loop writes 1 and 9 and returns 2. A stored code of 0, or one
    // that is not in the table, leaves just the single page and returns 1.
    const int32_t kind = devmode[kDmoNupPostKind];
    LONG n = 0;
    for (const NupRow& row : kNupLayouts) {
        if (row.code != 0 && row.code != kind)
            continue;
        if (output)
            output[n] = static_cast<DWORD>(row.pages);
        ++n;
    }
    return n;
}

// Looks up PPM in the model's INI under the driver name, or under the model's default name when
// the printer information is null or names no driver. An unknown INI path or a missing entry gives
// 0, not -1.
LONG CapsPrintRatePpm(HANDLE printer, const PRINTER_INFO_2W* info) {
    WCHAR ini[kPathChars] = {};
    if (!PathGetModelIniForPrinter(printer, ini))
        return 0;
    const WCHAR* section = info && info->pDriverName && info->pDriverName[0]
                               ? info->pDriverName
                               : ModelSlotText(ModelTemplateRecord(), kModelDefaultName);
    return static_cast<LONG>(GetPrivateProfileIntW(section, W("PPM"), 0, ini));
}

LONG CapsPersonality(WCHAR* output) {
    if (output) {
        std::memset(output, 0, kCapsPersonalityChars * sizeof(WCHAR));
        // Copies the four letters without their terminator; the zero fill above supplies it.
        std::memcpy(output, W("QORV"), 4 * sizeof(WCHAR));
    }
    return 1;
}

// Works in two passes: first the distinct papers of the trays in tray order, then one 64-character
// name for each. Trays holding papers 9, 9 and 1 give two entries and the answer 2. The buffer
// must have room for that many entries, so the count is normally asked for first with a null
// buffer.
LONG CapsMediaReady(SettingsContext* ctx, WCHAR* output) {
    struct Ready {
        unsigned paper;
        unsigned stringId;
    };
    std::vector<Ready> listed;
    for (unsigned j = 0; j < kTrays; ++j) {
        if ((ItemGetValue(ctx, Key::rdmTrayField0 + j, nullptr) & 0xFFFF) == 0)
            continue;
        const auto paper =
            static_cast<unsigned>(ItemGetValue(ctx, Key::rdmTray1Paper + j, nullptr) & 0xFFFF);
        if (paper == 0)
            continue;
        bool known = false;
        for (const Ready& r : listed)
            known = known || r.paper == paper;
        // The name's string comes from the first tray that holds the paper; later trays with the
        // same paper add nothing.
        if (!known)
            listed.push_back({paper, static_cast<unsigned>(
                                         ItemGetOptionById(ctx, Key::rdmTray1Paper + j, nullptr))});
    }
    if (output) {
        bool loaded = false;
        for (size_t i = 0; i < listed.size(); ++i) {
            WCHAR* entry = output + i * kCapsMediaReadyChars;
            // Clearing the entry first means that a free size without a table row yields an empty
            // name, while the entry still counts.
            std::memset(entry, 0, kCapsMediaReadyChars * sizeof(WCHAR));
            if (ListIsFreeSizePaper(listed[i].paper)) {
                // The free sizes are loaded at the first paper that needs them, and once for the
                // whole call.
                if (!loaded)
                    ListLoadAllFreeSizes(ctx);
                loaded = true;
                const int row = ListPaperIdToRow(listed[i].paper, ctx);
                if (row >= 0 && row < kFreeSizeTableRows)
                    StrAnsiToWide(entry, ctx->work->freeSizes[row].name, kCapsMediaReadyChars);
            } else {
                ResLoadString(ctx, listed[i].stringId, entry, kCapsMediaReadyChars, 1);
            }
        }
    }
    return static_cast<LONG>(listed.size());
}

DWORD UiDeviceCapabilities(HANDLE printer, WORD capability, void* output, const DEVMODEW* devmode) {
    if (NeedsContext(capability))
        return Answer(AnswerWithContext(printer, capability, output, devmode));
    const ModelRecord* model = ModelTemplateRecord();
    switch (capability) {
    case DC_MINEXTENT:
        return Answer(CapsGetPaperExtent(Template(), nullptr, 4));
    case DC_MAXEXTENT:
        return Answer(CapsGetPaperExtent(Template(), nullptr, 5));
    case DC_DUPLEX:
        return Answer(CapsDuplex(printer));
    case DC_SIZE:
        return ModelPublicDevmodeSize();
    case DC_EXTRA:
        // The private part is the total less the public part, cut to a WORD like dmDriverExtra
        // itself.
        return static_cast<WORD>(ModelDevmodeSize() - ModelPublicDevmodeSize());
    case DC_VERSION:
        return static_cast<DWORD>(ModelSlotNumber(model, kModelSpecVersion));
    case DC_DRIVER:
        return static_cast<DWORD>(ModelSlotNumber(model, kModelDriverVersion));
    case DC_FILEDEPENDENCIES:
        return 0;
    case DC_ORIENTATION:
        return Answer(CapsGetOrientationAngle(Template()));
    case DC_COPIES:
        return static_cast<DWORD>(ModelSlotNumber(model, kModelMaxCopies));
    case DC_PERSONALITY:
        return Answer(CapsPersonality(static_cast<WCHAR*>(output)));
    case DC_PRINTRATE:
    // Both rates give pages a minute, in agreement with the unit reported for DC_PRINTRATEUNIT.
    // The information is freed after the call because the driver name read there lies inside it.
    case DC_PRINTRATEPPM: {
        auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer, 2));
        const LONG ppm = CapsPrintRatePpm(printer, info);
        EnvFree(info);
        return Answer(ppm);
    }
    case DC_PRINTRATEUNIT:
        return PRINTRATEUNIT_PPM;
    case DC_COLORDEVICE:
        return Answer(CapsColorDevice(printer));
    case DC_NUP:
        return Answer(CapsNup(printer, static_cast<DWORD*>(output)));
    default:
        return GDI_ERROR;
    }
}
