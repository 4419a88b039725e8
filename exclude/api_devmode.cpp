// The device-mode and quality-data calls of the single-function interface, and the
// preparation services they run.
#include "exclude/api_session.h"
#include "interfaces/qorvdrv.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/description/desc_image.h"
#include "common/device/bidi_query.h"
#include "common/device/bidi_state.h"
#include "common/device/job_control.h"
#include "common/rules/api_services.h"
#include "common/rules/cond_computed.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/settings/admin_locks.h"
#include "common/settings/context_state.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/process_services.h"
#include "common/settings/status_block.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/storage/device_caps.h"
#include "common/storage/devmode_default.h"
#include "common/storage/devmode_public.h"
#include "common/storage/environment.h"
#include "common/storage/paper_geometry.h"
#include "common/storage/persistence.h"
#include "common/storage/unit_settings.h"
#include "common/storage/locale_defaults.h"
#include "common/storage/admin_default_section.h"
#include "common/storage/presets.h"
#include "common/storage/user_lists.h"
#include "win/winmem.h"

#include <cstddef>
#include <cstring>

namespace {

// Prepares the settings held in a session's context and copies the resulting device mode out to
// the caller. An exported call looks up its session, opens the printer around the work, and lets
// the flags choose one path: reload, driver defaults, validate or merge. Those paths change
// context->devmode in place and share the helpers that clear change flags, check margins and merge
// the block. The quality-data pair needs no printer: the save call copies the whole settings
// buffer to the session's backup, and the restore call, made after it, writes selected items back
// from there.
constexpr DWORD kJobValueMask = 0x389F;
// An item counts as quality data when either bit, 0x10 or 0x20, is set in its state.
constexpr uint64_t kQualityDataFlags = 0x30;
constexpr DWORD kChangeUiMode = 0x4000000;
constexpr unsigned kUserMacroOwn = 160;
constexpr int kUserMacroFirstList = 32;
constexpr int kOwnQualityEntry = 128;
// Public device-mode fields of the paper size the caller may give by dimensions.
constexpr size_t kDmFieldsOffset = offsetof(DEVMODEW, dmFields);
constexpr size_t kDmPaperLengthOffset = offsetof(DEVMODEW, dmPaperLength);
constexpr size_t kDmPaperWidthOffset = offsetof(DEVMODEW, dmPaperWidth);
constexpr DWORD kDmPaperSizeField = 0x2, kDmPaperLengthField = 0x4, kDmPaperWidthField = 0x8;

uint64_t Get(SettingsContext* context, unsigned id) {
    return ItemGetValue(context, id, nullptr);
}

// A key that has no item in the context is passed over silently, so callers need not check that it
// exists.
void ResetToDefault(SettingsContext* context, unsigned id) {
    if (SettingItem* item = ItemFind(context, id))
        ItemSetOption(context, item, static_cast<uint64_t>(DescGetItemDefault(id, context)));
}

// The quality entry's plane choices survive the reload of a listed user quality.
void ReloadUserQuality(SettingsContext* context) {
    const uint64_t macro = Get(context, Key::rdmUserPrintMacro);
    // Macros 32 to 39 stand for list entries 0 to 7, so macro 35 loads entry 3. Any other macro,
    // or a user macro switched off, leaves the settings untouched.
    if (Get(context, Key::rdmUseUserMacro) != 1 || macro < kUserMacroFirstList ||
        macro >= kUserMacroFirstList + 8)
        return;
    CtxPushUndo(context);
    ListLoadQuality(context, static_cast<int>(macro) - kUserMacroFirstList);
    // The plane values must be read after the load and before the pop, then written after it, so
    // they hold whatever the pop does to the other loaded values. The loop relies on the four
    // plane keys having consecutive ids.
    uint64_t planes[4] = {};
    for (unsigned i = 0; i < 4; ++i)
        planes[i] = Get(context, Key::rdmPlaneUseCMYKCyan + i);
    CtxPopUndo(context, 1);
    for (unsigned i = 0; i < 4; ++i)
        ItemSetValue(context, Key::rdmPlaneUseCMYKCyan + i, planes[i]);
}

// Zeroes rdmUIModeChange along with the change flags, so a caller that must keep the key reads it
// beforehand and writes it back. With the validate flag the user macro keys stay as they are, even
// if the reload flag is set too. The merge path comes here with none of the three flags tested
// below, so it keeps them as well.
void ResetDevmodeFlags(const ApiSession& session, DWORD flags) {
    SettingsContext* context = session.context;
    ItemSetValue(context, Key::rdmUIModeChange, 0);
    StateClearUiModeChange(context);
    ItemClearChangeFlags(context, kChangeUiMode);
    if (!(flags & QORVDRV_DM_VALIDATE)) {
        if (flags & QORVDRV_DM_RELOAD) {
            ItemSetValue(context, Key::rdmUseUserMacro, 0);
            ItemSetValue(context, Key::rdmUserPrintMacro, 0);
        } else if ((flags & QORVDRV_DM_DEFAULTS) && session.version < 6) {
            ReloadUserQuality(context);
        }
    }
    ItemDeriveSizeKeys(context, 1);
}

} // namespace

void ApiCheckShiftMargin(SettingsContext* context) {
    // The four limits are required by the call but not used; only the zero result matters, and it
    // sends both shift keys back to their defaults.
    int32_t range[4] = {};
    if (DescGetShiftMarginRange(context, &range[0], &range[1], &range[2], &range[3]) == 0) {
        ResetToDefault(context, Key::rdmShiftDir);
        ResetToDefault(context, Key::rdmShiftMarginX);
    }
}

// The shift direction goes back to its described default, while the keys listed by number are set
// to plain zero whatever their defaults are.
void ApiResetMargins(SettingsContext* context) {
    ResetToDefault(context, Key::rdmShiftDir);
    static const unsigned kCleared[] = {96, 97, 98, 99, 100, 101, 102, 537, 81, 82, 691, 692};
    for (unsigned id : kCleared)
        ItemSetValue(context, id, 0);
}

void ApiDeriveSizeKeys(SettingsContext* context) {
    ItemDeriveSizeKeys(context, 1);
}

namespace {

void ResetMarginsIfOff(SettingsContext* context) {
    if (Get(context, Key::rdmFuncSelectMargin) == 0)
        ApiResetMargins(context);
}

void RunResolutionRules(SettingsContext* context) {
    // The prompt key is 1 only while the rules run. It ends at 0 rather than at its earlier value,
    // also when the resolution item is absent.
    ItemSetValue(context, Key::wdmCtrlWorkPrompt, 1);
    if (const DescItemNode* node = DescGetItem(Key::rdmDstResolutionBoth, context))
        CondRunItemTransact(node, context);
    ItemSetValue(context, Key::wdmCtrlWorkPrompt, 0);
}

// 1 when the resolution is a numeric item with a value.
bool ResolutionIsNumeric(SettingsContext* context) {
    // The modifier bits are masked off first, so a numeric item that carries modifiers still
    // counts as numeric.
    return (DescGetItemType(Key::rdmDstResolutionW, context) & ~DESC_UI_MODIFIERS) ==
               DESC_UI_NUMERIC &&
           DescGetItem(Key::rdmDstResolutionW, context) != nullptr &&
           Get(context, Key::rdmDstResolutionW) != 0;
}

// Brings the device mode's resolution and source and destination papers in line.
void SyncPaper(SettingsContext* context) {
    SettingsBuffer* buffer = context->devmode;
    DWORD fields = 0;
    // The field bits are read before the resolution is synchronised, so the choice between
    // dimensions and paper size rests on the block as it came in.
    std::memcpy(&fields, reinterpret_cast<BYTE*>(buffer) + kDmFieldsOffset, sizeof fields);
    DmSyncResolutionFromKey(buffer, context);
    // Both bits are needed, 0x4 and 0x8 together making 0xC. With the length bit alone the source
    // paper is taken from dmPaperSize.
    if ((fields & (kDmPaperLengthField | kDmPaperWidthField)) ==
        (kDmPaperLengthField | kDmPaperWidthField))
        DmSetSrcPaperFromDimensions(buffer, context);
    else
        DmSetSrcPaper(static_cast<LONG>(Get(context, Key::dmPaperSize)), Key::dmPaperSize, context,
                      buffer);
    DmSetDstPaper(static_cast<LONG>(Get(context, Key::rdmOutPaperSize)), Key::rdmOutPaperSize,
                  context, buffer);
}

bool PaperFitsResolution(SettingsContext* context) {
    // This test has a side effect: it brings the papers and resolution in the device mode in line
    // before judging them. At print quality 600 the dot checks are skipped.
    SyncPaper(context);
    if (Get(context, Key::dmPrintQuality) == 600)
        return true;
    return CondDstPaperFitsDots(context) && CondScaledPaperFitsDots(context);
}

bool NeedsResolution600(SettingsContext* context) {
    if (Get(context, Key::rdmMachineID) != 130)
        return false;
    if (!PaperFitsResolution(context))
        return true;
    const bool cfUnit = Get(context, Key::rdmOutOptionSupportCFUnit) != 0 &&
                        Get(context, Key::rdmOutputOptionTypeCFUnit) != 0;
    // The memory value must match exactly. Without the CF unit, a duplex job at resolution option
    // 4 needs 600 when the memory is 32, but not when it is 64; with the unit the matching value
    // is 160.
    return CapsHasDuplexUnit(context) && Get(context, Key::rdmFuncSelectDuplex) != 0 &&
           Get(context, Key::rdmPrinterMemory) == (cfUnit ? 160u : 32u) &&
           Get(context, Key::rdmDstResolutionBoth) == 4;
}

} // namespace

void ApiMergeDevmode(SettingsContext* context, const void* incoming) {
    const size_t size = ModelDevmodeSize();
    BYTE* own = nullptr;
    // A null incoming block means the context's own device mode is merged into itself. It works
    // from a snapshot, because the merge writes to context->devmode while reading its source. If
    // the snapshot cannot be allocated, the method returns with nothing merged and no error
    // reported.
    if (incoming == nullptr) {
        own = static_cast<BYTE*>(GlobalAlloc(GMEM_ZEROINIT, size));
        if (own == nullptr)
            return;
        std::memcpy(own, context->devmode, size);
    }
    const BYTE* source = incoming != nullptr ? static_cast<const BYTE*>(incoming) : own;
    DWORD fields = 0;
    int16_t length = 0, width = 0;
    std::memcpy(&fields, source + kDmFieldsOffset, sizeof fields);
    std::memcpy(&length, source + kDmPaperLengthOffset, sizeof length);
    std::memcpy(&width, source + kDmPaperWidthOffset, sizeof width);
    // A custom size counts only when both field bits are set and both values are non-zero; a width
    // of 0 leaves the paper to the merge.
    const bool bySize = (fields & (kDmPaperLengthField | kDmPaperWidthField)) ==
                            (kDmPaperLengthField | kDmPaperWidthField) &&
                        length != 0 && width != 0;
    DmMergeDevmode(context, source, incoming != nullptr ? 0x2220000Au : 0x2260000Au);
    if (bySize) {
        BYTE* dm = reinterpret_cast<BYTE*>(context->devmode);
        std::memcpy(&fields, dm + kDmFieldsOffset, sizeof fields);
        // The dimensions are put back after the merge and the paper size bit is cleared, so field
        // bits 0xE become 0xC. SyncPaper then finds both dimension bits and sets the source paper
        // from them.
        fields = (fields | kDmPaperLengthField | kDmPaperWidthField) & ~kDmPaperSizeField;
        std::memcpy(dm + kDmFieldsOffset, &fields, sizeof fields);
        std::memcpy(dm + kDmPaperLengthOffset, &length, sizeof length);
        std::memcpy(dm + kDmPaperWidthOffset, &width, sizeof width);
    }
    // The media type rules run only on models whose key table has a row for that key, once per
    // matching row.
    const ModelKeyRow* rows = ModelGetKeyTripleTable();
    for (int i = 0; rows != nullptr && i < ModelKeyTripleTableCount(); ++i)
        if (rows[i].key == static_cast<SHORT>(Key::rdmMediaType))
            if (const DescItemNode* node = DescGetItem(Key::rdmMediaType, context))
                CondRunItemTransact(node, context);
    if (own != nullptr)
        GlobalFree(own);
}

void ApiApplyDevmode(SettingsContext* context, const void* incoming) {
    // Pairs a finishing selector with the key that holds its type, and remembers the type across
    // the merge.
    struct Finishing {
        unsigned selector, kind;
        bool disabled;
        uint64_t value;
    } finishing[] = {{Key::rdmFuncSelectDuplex, Key::rdmDuplexType, false, 0},
                     {Key::rdmFuncSelectStaple, Key::rdmStapleType, false, 0},
                     {Key::rdmFuncSelectPunch, Key::rdmPunchType, false, 0},
                     {Key::rdmFuncSelectFold, Key::rdmFoldType, false, 0}};
    auto disabled = [&](unsigned selector) {
        // A selector without a description item counts as not disabled, so its type key is left to
        // the merge.
        const DescItemNode* node = DescGetItem(selector, context);
        return node != nullptr && CondIsOptionDisabled(node, 0, context) == 1;
    };
    for (Finishing& f : finishing)
        if ((f.disabled = disabled(f.selector)))
            f.value = Get(context, f.kind);
    // Adjust mode is held at 0 during the merge and set to 1 again afterwards. Values other than 1
    // are left alone.
    const bool adjust = Get(context, Key::rdmAdjustMode) == 1;
    if (adjust)
        ItemSetValue(context, Key::rdmAdjustMode, 0);
    ApiMergeDevmode(context, incoming);
    if (adjust)
        ItemSetValue(context, Key::rdmAdjustMode, 1);
    // A type value goes back only if its selector was disabled before the merge and still is. If
    // stapling was disabled with type 2 and remains so, 2 is written back; if the merge enabled
    // it, the merged type stands.
    for (const Finishing& f : finishing)
        if (f.disabled && disabled(f.selector))
            ItemSetValue(context, f.kind, f.value);
    // Collation follows the sort selector after the merge, overriding whatever dmCollate the
    // merged block carried.
    ItemSetValue(context, Key::dmCollate, Get(context, Key::rdmFuncSelectSort) != 0 ? 1 : 0);
}

namespace {

void RunModifiers(const ApiSession& session, DWORD flags, bool acquire) {
    SettingsContext* context = session.context;
    // Validation passes acquire as false, so the acquire flag has no effect there. Ini settings
    // are loaded before the device is queried, and the default trays are copied only when the
    // query reports success.
    if (acquire && (flags & QORVDRV_DM_ACQUIRE)) {
        if (BidiIsIniFlagSet(context))
            BidiLoadIniSettings(context);
        if (BidiAcquireSettings(context))
            BidiCopyDefaultTrays(context);
    }
    // Sessions below version 10 for job notification, or 11 for preset sync, have the flag ignored
    // without an error.
    if ((flags & QORVDRV_DM_JOB_NOTIFICATION) && session.version >= 10)
        BidiQueryJobNotification(context, 1);
    if ((flags & QORVDRV_DM_PRESET_SYNC) && session.version >= 11)
        PresetSyncDefaultPresets(context);
}

void Reload(ApiSession& session, HANDLE printer, DWORD flags) {
    SettingsContext* context = session.context;
    ApiSetLastError(&session, QORVDRV_ERROR_NONE);
    // The lock is read once so both halves below agree. When locked, only the administrator's
    // default section and the modifiers are applied: user settings are not loaded and nothing is
    // merged.
    const bool locked = StoreIsDefaultLocked(context) != 0;
    if (locked) {
        SetFileSyncDefaultSection(context);
    } else {
        DmInitDefaults(context);
        if (EnvIsNt5OrLater())
            StateSetOsKindNt5(context);
        else
            StateSetOsKindNt4(context);
        ResetDevmodeFlags(session, flags);
        StoreFreeFontLists(context);
        StoreLoadPrinterSettings(context);
    }
    RunModifiers(session, flags, true);
    if (!locked) {
        StoreLoadSettings(printer, kStoreLoadUser, context);
        PluginJcPullValuesIfEnabled(context, kJobValueMask);
        EnvApplyLocaleDefaults(context);
        // For driver type 1 the locale paper is set after the stored user settings are loaded, so
        // it replaces the paper size they gave.
        if (ModelSlotNumber(context->model, kModelDriverType) == 1)
            ItemSetValue(context, Key::dmPaperSize,
                         static_cast<uint64_t>(context->work->localePaper));
        ApiApplyDevmode(context, nullptr);
    }
}

// The driver's default block and the stored values; false when no default block can be had.
bool DriverDefaults(ApiSession& session, HANDLE printer, DWORD flags) {
    SettingsContext* context = session.context;
    ApiSetLastError(&session, QORVDRV_ERROR_NONE);
    // The new block is built before the old one is released, so a failure leaves the context with
    // its device mode intact.
    SettingsBuffer* fresh = DmBuildDefault(context, 0);
    if (fresh == nullptr)
        return false;
    StoreFreeFontLists(context);
    // The context's block is replaced here, so a pointer to the old device mode taken earlier must
    // not be used after this.
    GlobalFree(context->devmode);
    context->devmode = fresh;
    StoreLoadPrinterSettings(context);
    ResetDevmodeFlags(session, flags);
    RunModifiers(session, flags, true);
    ApiCheckShiftMargin(context);
    ResetMarginsIfOff(context);
    PluginJcPullValuesIfEnabled(context, kJobValueMask);
    StateStoreTSE(context, static_cast<DWORD>(EnvIsTerminalServer(printer)));
    StateStoreAdmin(context, static_cast<DWORD>(EnvIsCallerAdmin()));
    ApiApplyDevmode(context, nullptr);
    return true;
}

void Validate(ApiSession& session, DWORD flags) {
    SettingsContext* context = session.context;
    ResetDevmodeFlags(session, flags);
    RunModifiers(session, flags, false);
    if (ResolutionIsNumeric(context))
        RunResolutionRules(context);
    if (NeedsResolution600(context)) {
        // The three resolution keys are changed together and then stored to the public fields,
        // before the merge below reads the block.
        ItemSetValue(context, Key::rdmDstResolutionW, 600);
        ItemSetValue(context, Key::rdmDstResolutionH, 600);
        ItemSetValue(context, Key::rdmDstResolutionBoth, 3);
        DmStoreToPublicFields(context->devmode, context, 3);
    }
    ApiApplyDevmode(context, nullptr);
    // Saving comes last so that entry 128 receives the merged values. It depends on
    // ResetDevmodeFlags having kept the macro keys, which it does under the validate flag.
    if (Get(context, Key::rdmUseUserMacro) == 1 &&
        Get(context, Key::rdmUserPrintMacro) == kUserMacroOwn)
        ListSaveQuality(context, kOwnQualityEntry);
}

int HandOut(const ApiSession& session, void* out) {
    // The size is returned even when out is null, so a caller can ask for it first, though the
    // preparation has already run by then. A buffer that is given must hold at least this many
    // bytes.
    const WORD size = ModelDevmodeSize();
    if (out != nullptr)
        std::memcpy(out, session.context->devmode, size);
    return size;
}

// The call on a session whose printer is open.
int GetDevmodeOpen(ApiSession& session, HANDLE printer, DWORD flags, void* out) {
    SettingsContext* context = session.context;
    // Kept here because ResetDevmodeFlags zeroes the key on the paths below. The failing paths
    // return before that reset, so they have nothing to put back.
    const uint64_t uiMode = Get(context, Key::rdmUIModeChange);
    context->work->chapterLoaded = 0;
    // When several flags are set, reload wins over defaults and defaults over validate.
    if (flags & QORVDRV_DM_RELOAD) {
        Reload(session, printer, flags);
    } else if (flags & QORVDRV_DM_DEFAULTS) {
        if (!DriverDefaults(session, printer, flags)) {
            ApiSetLastError(&session, QORVDRV_ERROR_FAILED);
            return -1;
        }
    } else if (flags & QORVDRV_DM_VALIDATE) {
        Validate(session, flags);
    } else {
        ApiSetLastError(&session, QORVDRV_ERROR_NO_OPERATION);
        return -1;
    }
    ItemSetValue(context, Key::rdmUIModeChange, uiMode);
    return HandOut(session, out);
}

int MergeOpen(ApiSession& session, DWORD flags, void* out, const void* in) {
    SettingsContext* context = session.context;
    context->work->chapterLoaded = 0;
    // The flags must equal the merge flag exactly; merge combined with preset sync, for instance,
    // is refused as no operation.
    if (flags != QORVDRV_DM_MERGE) {
        ApiSetLastError(&session, QORVDRV_ERROR_NO_OPERATION);
        return -1;
    }
    // Null has to be refused here, because ApiApplyDevmode would take it as a request to merge the
    // context's own block.
    if (in == nullptr) {
        ApiSetLastError(&session, QORVDRV_ERROR_NULL_POINTER);
        return -1;
    }
    ApiApplyDevmode(context, in);
    // Read after the caller's block is merged, so the value put back at the end is the one in
    // force after that merge, not the one from before the call.
    const uint64_t uiMode = Get(context, Key::rdmUIModeChange);
    ResetDevmodeFlags(session, QORVDRV_DM_MERGE);
    ApiCheckShiftMargin(context);
    ResetMarginsIfOff(context);
    PluginJcPullValuesIfEnabled(context, kJobValueMask);
    // The second merge runs the context's block through the same rules again, now that margins and
    // plugin values have been adjusted.
    ApiApplyDevmode(context, nullptr);
    ItemSetValue(context, Key::rdmUIModeChange, uiMode);
    return HandOut(session, out);
}

// Runs a call with the session's printer open, closing it on every path; a printer that
// cannot be opened is error 100.
template <typename Call> int WithPrinter(ApiSession* session, Call call) {
    // Without a session or context the result is -1 and no error code is recorded.
    if (session == nullptr || session->context == nullptr)
        return -1;
    HANDLE printer = nullptr;
    if (!ApiOpenPrinter(session->context, &printer)) {
        ApiSetLastError(session, QORVDRV_ERROR_FAILED);
        return -1;
    }
    const int result = call(*session, printer);
    ApiClosePrinter(session->context, printer);
    return result;
}

} // namespace

// Returns 1 on a conflict between paper and resolution and 0 otherwise. The papers are
// synchronised first, so the call changes the device mode as well as testing it.
int ApiSyncPaperAndResolution(SettingsContext* context) {
    SyncPaper(context);
    return CondEvalComputedKey(context, Key::PaperResolutionConflict) != 0 ? 1 : 0;
}

int ApiGetDevmode(ApiSession* session, unsigned flags, void* out) {
    return WithPrinter(session, [&](ApiSession& s, HANDLE printer) {
        return GetDevmodeOpen(s, printer, flags, out);
    });
}

QORV_EXPORT int QORVDrvGetDevmode(unsigned handle, unsigned flags, void* out) {
    return ApiGetDevmode(ApiLookupSession(handle), flags, out);
}

QORV_EXPORT int QORVDrvGetDevmodeEx(unsigned handle, unsigned flags, void* out, const void* in) {
    // Any of these three flags sends the call down the plain path, where the incoming block is not
    // read, even if the merge flag is also set.
    if (flags & (QORVDRV_DM_RELOAD | QORVDRV_DM_DEFAULTS | QORVDRV_DM_VALIDATE))
        return QORVDrvGetDevmode(handle, flags, out);
    return WithPrinter(ApiLookupSession(handle),
                       [&](ApiSession& s, HANDLE) { return MergeOpen(s, flags, out, in); });
}

QORV_EXPORT int QORVDrvSaveQualityData(unsigned handle) {
    ApiSession* session = ApiLookupSession(handle);
    if (session == nullptr || session->block == nullptr || session->backup == nullptr)
        return 0;
    // This is a flat copy: pointers inside the buffer are copied, but not the blocks they name. A
    // later save overwrites the earlier one, so there is a single level of backup.
    std::memcpy(session->backup, session->context->devmode, ModelSettingsBufferSize());
    return 1;
}

QORV_EXPORT int QORVDrvRestoreQualityData(unsigned handle) {
    ApiSession* session = ApiLookupSession(handle);
    if (session == nullptr || session->block == nullptr || session->backup == nullptr)
        return 0;
    SettingsContext* context = session->context;
    auto* backup = reinterpret_cast<SettingsBuffer*>(session->backup);
    // Pointer keys are skipped: the backup's pointers may name blocks freed since.
    auto restore = [&](SettingItem* item) {
        if (item == nullptr || ItemIsPointerKey(static_cast<unsigned>(item->id)))
            return;
        // The value is decoded from the backup as the item store decodes the current buffer.
        SettingsBuffer* current = context->devmode;
        // The backup stands in as the current buffer only for the read. The real one must be back
        // before ItemWrite, or the value would be written into the backup.
        context->devmode = backup;
        const uint64_t value = ItemReadCurrent(context, item);
        context->devmode = current;
        ItemWrite(context, item, value);
    };
    const ItemTable* table = context->itemTable;
    for (int i = 0; table != nullptr && i < table->count; ++i)
        if (table->items[i].state & kQualityDataFlags)
            restore(&table->items[i]);
    // These macro keys are restored whether or not their items carry a quality flag, and after the
    // flagged items; one the context lacks is skipped.
    for (unsigned id : {Key::rdmPrintMacro, Key::rdmBalanceMacro, Key::rdmUseUserMacro})
        restore(ItemFind(context, id));
    return 1;
}
