// The default device mode of a new context, the public fields of a new device mode and the merge
// of a caller's device mode into the context.
#include "common/rules/desc_query.h"
#include "common/catalogue/key_ids.h"
#include "common/settings/admin_locks.h"
#include "common/settings/module_seam.h"
#include "common/storage/admin_lock_data.h"
#include "common/storage/user_code.h"
#include "common/rules/api_services.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/context_state.h"
#include "common/rules/default_handlers.h"
#include "common/rules/devmode_validate.h"
#include "common/settings/devmode_flags.h"
#include "common/storage/devmode_default.h"
#include "common/storage/devmode_public.h"
#include "common/storage/paper_geometry.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/settings/library_builds.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/status_block.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/storage/printer_info.h"
#include "common/storage/persistence.h"
#include "common/settings/process_services.h"
#include "common/storage/user_lists.h"
#include "common/storage/store_printer.h"
#include "common/storage/help_region.h"
#include "common/storage/model_ini_values.h"
#include "common/storage/devmode_versions.h"
#include "common/storage/paper_queries.h"
#include "win/windows.h"

#include <cstring>

namespace {

// Work-area keys below this one keep their values when the work defaults are set.
constexpr unsigned kFirstWorkKey = Key::Fin2250PortSet;
constexpr int kLockFeature = 2;
constexpr DWORD kFrontFuncFitToDefaultPaper = 0x8; // rdmFrontFunc: fit to the default paper

uint64_t Get(SettingsContext* ctx, unsigned key) {
    return ItemGetValue(ctx, key, nullptr);
}
void Set(SettingsContext* ctx, unsigned key, uint64_t value) {
    ItemSetValue(ctx, key, value);
}

// Keys left alone while their administrator lock is on.
bool LockedKey(SettingsContext* ctx, unsigned key) {
    // Without the lock feature the model has no administrator locks, so no lock is looked up and
    // no key is held back.
    if (!ModelTestFeature(ctx, kLockFeature)) {
        return false;
    }
    switch (key) {
    case Key::dmDefaultSource:
        return StoreIsTrayLocked(ctx) != 0;
    case Key::rdmMediaType:
        return StoreIsMediaLocked(ctx) != 0;
    case Key::rdmNUPPOSTKind:
        return StoreIsNupKindLocked(ctx) != 0;
    case Key::rdmFuncSelectDuplex:
        return StoreIsDuplexLocked(ctx) != 0;
    case Key::rdmLockPrnMethod:
        return StoreIsPrintTypeLocked(ctx) != 0;
    case 10434:
        return StoreIsResolutionLocked(ctx) != 0;
    case Key::dmColor:
        return StoreIsColorLocked(ctx) != 0;
    default:
        return false;
    }
}

void SetText(SettingsContext* ctx, unsigned key, const WCHAR* text) {
    // A key that is not in the model's item table is passed over silently.
    if (SettingItem* item = ItemFind(ctx, key)) {
        ItemSetString(ctx, item, text);
    }
}

// The status bytes and private words that a merge keeps from the context.
struct KeptState {
    // Must have as many bytes as kKeptKeys has keys, eleven now, since the merge fills one for
    // each key.
    BYTE bytes[11];
    BYTE lockPrnMethod;
    DWORD frontFunc;
    DWORD supportFunc2;
};
constexpr unsigned kKeptKeys[] = {706, 707, 708, 709, 710, 711, 714, 718, 720, 721, 722};

// After a private part from outside was copied in: where the areas lie and how large the
// private part is are this driver's, whatever the copy said.
void FixLayout(SettingsBuffer* buffer) {
    // Needed after each raw copy into the private part, because the copy brings its own sizes
    // along and later reads find the areas through them.
    DmFixPrivateSizes(buffer);
    StoreLe32(reinterpret_cast<BYTE*>(buffer) + kDmoPrivateSize, ModelPrivateDevmodeSize());
}

// Every item of the extended area at its description default (the font tables excepted).
void InitExtendedDefaults(SettingsContext* ctx) {
    if (ctx->itemTable == nullptr) {
        return;
    }
    for (int i = 0; i < ctx->itemTable->count; ++i) {
        const SettingItem& item = ctx->itemTable->items[i];
        const auto key = static_cast<unsigned>(item.id);
        // Locked keys are passed over as well as pointer keys, so an administrator's value is not
        // replaced by a default.
        if (ItemTypeArea(item.typeWord) != AREA_EXTENDED ||
            (key >= 10004 && key <= 10009 && ModelFixedSetHas(2, static_cast<LONG>(key))) ||
            ItemIsPointerKey(key) || LockedKey(ctx, key)) {
            continue;
        }
        ItemSetValueOrText(ctx, key, static_cast<uint64_t>(DescGetItemDefault(key, ctx)));
    }
}

} // namespace

// ---- The default build.

SettingsBuffer* DmBuildDefault(SettingsContext* context, int creationMode) {
    // Builds a new settings buffer from the printer's stored device mode or, failing that, from
    // defaults. The buffer is a GlobalAlloc block that passes to the caller; null means no context
    // or no memory.
    if (context == nullptr) {
        return nullptr;
    }
    auto* buffer =
        static_cast<SettingsBuffer*>(GlobalAlloc(GMEM_ZEROINIT, ModelSettingsBufferSize()));
    if (buffer == nullptr) {
        return nullptr;
    }
    // The helpers below write to the context's current device mode, so the new buffer takes its
    // place while it is filled. The old one must be put back before returning, or the context
    // would share the caller's buffer.
    SettingsBuffer* previous = context->devmode;
    context->devmode = buffer;
    const int adopted = StoreAdoptPrinterDevmode(context);
    // Whatever the spooler's copy says, areas 2 and 3 lie where this driver puts them.
    FixLayout(buffer);
    // Mode 3 takes the full defaults even when a stored copy was adopted.
    if (adopted && creationMode != 3) {
        // The adopted copy holds the device mode only: the extended settings start from the
        // description's defaults, so that a value that was never stored is its default and not
        // 0 (an installed option would otherwise count as missing).
        InitExtendedDefaults(context);
        // Some builds leave the work values at the zeros of the fresh buffer and need only the
        // version text.
        if (CtxBuilds().adoptKeepsWorkValuesZero) {
            DmSetDriverVersionText(context);
        } else {
            DmInitWorkDefaults(context);
        }
        if (creationMode == 1) {
            DmStoreCoreFields(buffer, context, 1);
        }
    } else {
        // The defaults come first, because the printer's device mode is accepted only if its sizes
        // and version match those already in the buffer.
        DmInitDefaults(context);
        DmCopyPrinterDefault(context);
    }
    context->devmode = previous;
    return buffer;
}

void DmInitDefaults(SettingsContext* context) {
    if (context == nullptr || context->devmode == nullptr) {
        return;
    }
    // The order matters: the state flags copy two settings, the interface mode and the log code,
    // so the items need their defaults before the flags are derived.
    DmInitItemDefaults(context);
    DmSetDriverVersionText(context);
    DmInitPublicFields(context->devmode, 1, context);
    DmFinishDefaults(context->devmode, context);
    DmInitStateFlags(context);
    const WORD region = ItemGetHelpFileRegionId(context);
    // Set here as well as in the item defaults, because a build with its own item routine returns
    // before reaching that step.
    Set(context, Key::rdmLanguageID, region);
    Set(context, Key::rdmDspLanguageID, region);
}

void DmInitItemDefaults(SettingsContext* context) {
    if (context == nullptr || context->devmode == nullptr || context->itemTable == nullptr) {
        return;
    }
    // A build's own routine replaces this whole function, including the language, font and
    // character-set steps at its end.
    if (CtxBuilds().initItemDefaults) {
        CtxBuilds().initItemDefaults(context);
        return;
    }
    DmInitPrivateHeader(context->devmode, context);
    for (int i = 0; i < context->itemTable->count; ++i) {
        const auto key = static_cast<unsigned>(context->itemTable->items[i].id);
        const int64_t option = DescGetItemDefault(key, context);
        // The preset's default is an option id, and the stored value is its distance from 119:
        // option 119 becomes 0 and option 121 becomes 2.
        if (key == Key::rdmPresetNo) {
            ItemSetOption(context, &context->itemTable->items[i],
                          static_cast<uint64_t>(option - 119));
            continue;
        }
        // Locked keys keep their values unless the build ignores locks for defaults.
        if ((key >= 10004 && key <= 10009 && ModelFixedSetHas(2, static_cast<LONG>(key))) ||
            (!CtxBuilds().defaultsIgnoreLocks && LockedKey(context, key))) {
            continue;
        }
        ItemSetValueOrText(context, key, static_cast<uint64_t>(option));
    }
    const WORD region = ItemGetHelpFileRegionId(context);
    Set(context, Key::rdmLanguageID, region);
    Set(context, Key::rdmDspLanguageID, region);
    // Runs after the loop, so the region's language and stamp font replace the description's
    // defaults for these keys.
    WCHAR font[32] = {};
    ListGetDefaultStampFont(context, font);
    SetText(context, Key::rdmHFFontName, font);
    SetText(context, Key::rdmCopyProtectFontName, font);
    ItemSetCharsetKeys(context, 3);
    ItemLoadDriverId(context);
    ItemSetCharsetKey(context, Key::rdmCharSet);
}

void DmInitWorkDefaults(SettingsContext* context) {
    if (context == nullptr || context->itemTable == nullptr) {
        return;
    }
    for (int i = 0; i < context->itemTable->count; ++i) {
        const SettingItem& item = context->itemTable->items[i];
        const auto key = static_cast<unsigned>(item.id);
        // Both tests are needed: the key range protects the lower work keys, and the area test
        // protects device-mode and extended items with high numbers.
        if (key >= kFirstWorkKey && ItemTypeArea(item.typeWord) == AREA_WORK) {
            ItemSetValueOrText(context, key,
                               static_cast<uint64_t>(DescGetItemDefault(key, context)));
        }
    }
    // Comes after the loop, so that a default set there cannot replace the version text.
    DmSetDriverVersionText(context);
}

void DmSetDriverVersionText(SettingsContext* context) {
    if (context == nullptr) {
        return;
    }
    // The template record stands in when the context has no model, as the text is read through
    // this pointer.
    const ModelRecord* model = context->model ? context->model : ModelTemplateRecord();
    SetText(context, Key::wdmDriverVersion, ModelSlotText(model, kModelDriverVersionText));
}

// Fills the status bytes from the environment and from two settings, and clears the rest. The
// settings must be loaded first; a later change to them is not followed here.
void DmInitStateFlags(SettingsContext* context) {
    if (context == nullptr || context->devmode == nullptr) {
        return;
    }
    StateSetCallSrc(context);
    StateStoreOSKind(context, EnvIsNt5OrLater() ? 2 : 1);
    StateStoreTSE(context, EnvIsTerminalServer(context->printer) ? 1 : 0);
    StateStoreAdmin(context, EnvCheckAdmin(context) ? 1 : 0);
    StateSetBatchInst(context);
    StateClearPrintLog(context);
    StateClearBidiDataValid(context);
    StateClearNoPermission(context);
    StateStorePresentUIMode(context, Get(context, Key::rdmUIModeChange) != 0 ? 1 : 0);
    StateStoreBidiSupport(context, EnvIsBidiEnabled(context) ? 1 : 0);
    StateStoreServerClientMode(context, EnvIsConnection(context) ? 1 : 0);
    StateStoreUserCodeFIX(context, Get(context, Key::rdmLogCodeUse) != 0 ? 1 : 0);
    StateClearUserCodeGet(context);
    StateClearBindingAppInstalled(context);
    StateClearPreviewAppInstalled(context);
    StateClearPropertyType(context);
    StateClearUserCodeDll(context);
    StateStoreBidiFunc(context, 0);
}

void DmCopyPrinterDefault(SettingsContext* context) {
    if (context == nullptr || context->devmode == nullptr) {
        return;
    }
    DWORD size = 0;
    // The block is obtained here and must be freed on the way out; the early return is only for
    // the case where there is none.
    auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(context->printer, 2, &size));
    if (info == nullptr) {
        return;
    }
    const DEVMODEW* dm = EnvAnswerDevmode(info, size, info->pDevMode);
    const DEVMODEW& own = context->devmode->devmode.pub;
    // The copy below takes the full size of this model's device mode, so both sizes and the driver
    // version must match exactly. On a mismatch the defaults already in the buffer stay.
    if (dm != nullptr && dm->dmSize != 0 && dm->dmDriverExtra != 0 && dm->dmDriverVersion != 0 &&
        dm->dmSize == own.dmSize && dm->dmDriverExtra == own.dmDriverExtra &&
        dm->dmDriverVersion == own.dmDriverVersion && DmIsOwnDevmode(dm)) {
        std::memcpy(&context->devmode->devmode, dm, ModelDevmodeSize());
        FixLayout(context->devmode);
    }
    // Freed only after the copy, since the device mode was taken from this block.
    EnvFree(info);
}

// ---- The validation pass over the private keys.

// ---- The merge.

int DmClassifyPrivatePart(const void* devmode) {
    // 0 takes the private part as it is and 1 sends it through the upgrade. Any higher answer
    // keeps only the public fields; 2 is given for another model.
    if (DmIsOwnDevmode(devmode)) {
        return 0;
    }
    if (DmIsSameModel(devmode)) {
        return SetFileCheckDevmodeVersion(devmode);
    }
    return 2;
}

// Merges a caller's device mode into the context: private part first, then locks, public fields,
// stored settings and rules. It works on a copy, so the incoming structure is not changed. Answers
// 0 when something it needs is missing, memory runs out or a build refuses the input.
int DmMergeDevmode(SettingsContext* context, const void* incoming, DWORD flags) {
    if (context == nullptr || context->work == nullptr || context->devmode == nullptr) {
        return 0;
    }
    // Without any active flag there is nothing to merge, and the context stays untouched; this
    // counts as success.
    if (!(flags & kDmMergeActiveMask)) {
        return 1;
    }
    context->work->mergeFlags = flags;
    if (!(flags & kDmMergeSettingsFile)) {
        Set(context, Key::wdmCtrlWorkPrompt, (flags & kDmMergePrompt) ? 1 : 0);
    }
    SettingsBuffer* c = context->devmode;
    auto* w = static_cast<DeviceMode*>(GlobalAlloc(GMEM_ZEROINIT, ModelDevmodeSize()));
    if (w == nullptr) {
        return 0;
    }
    // The working copy starts as the context's own device mode, so whatever the incoming one does
    // not supply keeps its current value. With no incoming device mode the later steps still run
    // on this copy.
    std::memcpy(w, &c->devmode, ModelDevmodeSize());

    if (incoming != nullptr) {
        DmConvertSameDriver(incoming, w);
        const LibraryBuilds* builds = CtxLibraryBuilds();
        if (builds && builds->prepareIncoming) {
            // A negative answer refuses the device mode; otherwise the answer holds extra merge
            // flags. They are added to both the local flags and the work area, because later steps
            // read one or the other.
            const LONG added = builds->prepareIncoming(context, w);
            if (added < 0) {
                GlobalFree(w);
                return 0;
            }
            flags |= static_cast<DWORD>(added);
            context->work->mergeFlags = flags;
        }
        const int kind = DmClassifyPrivatePart(w);
        if (kind == 1) {
            // The upgrade works through the context, so the context's device mode is set aside,
            // replaced by the incoming one, upgraded and copied back to the working copy. It must
            // then be restored, or the steps below would find the caller's status bytes in place
            // of the context's.
            auto* saved = static_cast<DeviceMode*>(GlobalAlloc(GMEM_ZEROINIT, ModelDevmodeSize()));
            if (saved == nullptr) {
                GlobalFree(w);
                return 0;
            }
            std::memcpy(saved, &c->devmode, ModelDevmodeSize());
            std::memcpy(&c->devmode, w, ModelDevmodeSize());
            // The copied part may describe an older layout, so the sizes are set right before the
            // upgrade touches the items.
            FixLayout(c);
            SetFileUpgradeDevmode(&c->devmode, context);
            std::memcpy(w, &c->devmode, ModelDevmodeSize());
            std::memcpy(&c->devmode, saved, ModelDevmodeSize());
            GlobalFree(saved);
        } else if (kind > 0) {
            // Only the public part of a foreign or too old device mode counts.
            std::memcpy(w->priv, c->devmode.priv, sizeof w->priv);
        }
        // Works on the copy before the public fields are merged, so a paper found through the form
        // name takes part in that merge.
        DmTakeFormNamePaper(w, context);
    }

    // 5-7. The private part of W comes in; the context keeps its own status bytes.
    KeptState kept{};
    // Read before the private part is overwritten, as these bytes lie inside it and describe this
    // context rather than the caller's.
    for (size_t i = 0; i < sizeof kKeptKeys / sizeof kKeptKeys[0]; ++i) {
        kept.bytes[i] = StateReadByte(c, kKeptKeys[i]);
    }
    const bool lockFeature = ModelTestFeature(context, kLockFeature) != 0;
    kept.lockPrnMethod = StateReadLockPrnMethod(c);
    kept.frontFunc = StateReadFrontFunc(c);
    kept.supportFunc2 = StateReadSupportFunc2Bits(c);

    std::memcpy(c->devmode.priv, w->priv, sizeof w->priv);
    FixLayout(c);

    for (size_t i = 0; i < sizeof kKeptKeys / sizeof kKeptKeys[0]; ++i) {
        StateWriteByte(c, kKeptKeys[i], kept.bytes[i]);
    }
    if (lockFeature && Get(context, Key::rdmFunc2SelectPreviewFlag) == 0 &&
        StoreIsPrintTypeLocked(context) && !(flags & kDmMergeNoLockRestore)) {
        // The context's locked print method wins over the caller's only while that lock is on, the
        // preview flag is off and the caller did not ask to skip this; otherwise the incoming
        // value stays.
        StateWriteLockPrnMethod(c, kept.lockPrnMethod);
    }
    // Put back in every merge, unlike the job notices, which return only when the flag asks for
    // it.
    StateWriteFrontFunc(c, kept.frontFunc);
    if (flags & kDmMergeKeepJobNotices) {
        StateWriteJobCompleteNotice(c, kept.supportFunc2);
        StateWriteJobErrorNotice(c, kept.supportFunc2);
    }

    // 8. Bits that the description decides.
    Set(context, Key::rdmQualityFuncTextBitmapSupport,
        DescGetItemDefault(Key::rdmQualityFuncTextBitmapSupport, context) != 0);
    if (DescGetItemDefault(Key::wdmCustomFunc1, context) != 0) {
        // Only ever switched on here; a default of 0 leaves the merged value alone.
        Set(context, Key::rdmHidden2Func7, 1);
    }
    // 9. A job that prints an image form keeps its size.
    if ((flags & kDmMergeJobStart) && Get(context, Key::wdmImageFormJob) != 0) {
        // Scaling and the fit to paper are both switched off and the output paper is set to a
        // fixed value, since any of the three left from the caller could resize the job.
        Set(context, Key::rdmFuncSelectScale, 0);
        Set(context, Key::rdmOutPaperSize, 1024);
        Set(context, Key::rdmExtOutput2A4Fit, 0);
    }
    // 10. The maker's interface plug-in is not bound in the core: its functions stay off.
    if (CtxTestFeatureBit(8) && ModelTestFeature(context, 3) && (flags & kDmMergeUiPluginMask)) {
        Set(context, Key::rdmFunc2SelectTintBlockUI, 0);
    }
    // 11. The administrator's locked values from printer data; a connection's listed settings
    // files take them too.
    if (lockFeature && !EnvIsWin9x() && (flags & kDmMergeLockMask)) {
        // The first of two passes: the merge steps that follow start from the locked values, and
        // the second pass below repairs what they change.
        StoreApplyLockedValues(context->printer, context);
        if (EnvIsConnection(context)) {
            CtxNotifyModules(context, kModEventApplyLockedResolution, nullptr);
            CtxNotifyModules(context, kModEventApplyLockedValues, nullptr);
        }
    }

    // 12-13. Public fields, companion applications.
    DmMergePublicFields(&c->devmode, w, context);
    if (!CtxBuilds().mergeKeepsCompanionState) {
        // Asked of the system again, since the incoming private part says nothing reliable about
        // this machine; some builds keep the state they have.
        StateStoreKLInstalled(context, EnvIsCompanionAppInstalled(kCompanionJobBinding, context));
        StateStoreVLInstalled(context, EnvIsCompanionAppInstalled(kCompanionPreview, context));
    }

    // 14-15. Device-mode settings kept in the settings INI; the user code.
    if (!(flags & kDmMergeSettingsFile) && (flags & kDmMergeLockMask)) {
        // Comes after the public fields are merged, so the stored device-mode settings have the
        // last word over them. A merge from a settings file skips this, or the stored values would
        // replace the file's.
        StoreLoadArea(context->printer, context, AREA_DEVMODE, 0);
    }
    UserCodeLoadIfEnabled(context);
    // The fit to the region's paper follows the box wherever the description offers it,
    // whatever the settings INI kept.
    if (DescIsItemDefined(context, 0, Key::rdmExtOutput2A4Fit) != 0) {
        // Only this bit is added and the others stay: 0x3 becomes 0xB.
        StateWriteFrontFunc(c, StateReadFrontFunc(c) | kFrontFuncFitToDefaultPaper);
    }

    // 17-19.
    DmApplyPublicFields(c, w, context);
    // The modules get a copy of the flags, so a change they make to it does not reach the steps
    // below.
    DWORD mergeFlags = flags;
    CtxNotifyModules(context, kModEventMerged, &mergeFlags);
    Set(context, Key::rdmExtOutputEMFSpool, 1);
    Set(context, Key::wdmUIStart, 0);

    // 20. The rules' transacts of every item.
    if (flags & kDmMergeRefreshMask) {
        // Runs once all values are in place, because the rules derive settings from one another.
        DmRefreshAllNodes(context);
    }
    // Neither the caller's public fields (source, media, colour, duplex) nor a rule's transact
    // undoes a lock: the locked values are applied again after both.
    if (lockFeature && !EnvIsWin9x() && (flags & kDmMergeLockMask))
        StoreApplyLockedValues(context->printer, context);

    // 21. The public fields from the settings, or the custom size and output paper.
    const DWORD merged = context->work->mergeFlags;
    // Read from the work area again rather than from the local flags, so changes made there during
    // the merge count.
    if ((merged & kDmMergeStoreBack) || (merged & kDmMergePrompt)) {
        DmStoreToPublicFields(c, context, 2);
    } else {
        const auto paper = static_cast<SHORT>(Get(context, Key::dmPaperSize));
        if (DmIsCustomPaperId(paper)) {
            // The order is fixed: the table is loaded, the paper's row found and refreshed from
            // the user-size keys, and only then are its measures copied to the source-size keys.
            ListLoadAllFreeSizes(context);
            const int row = ListPaperIdToRow(static_cast<unsigned>(paper), context);
            ListStoreUserSizeRow(context, static_cast<unsigned>(paper), row);
            ListRowToFreeSizeSrcKeys(context, row);
        }
        // Follows the custom size, so the output paper is worked out from settings that are
        // already up to date.
        DmSetDstPaper(static_cast<SHORT>(Get(context, Key::rdmOutPaperSize)), Key::rdmOutPaperSize,
                      context, c);
    }
    GlobalFree(w);
    return 1;
}

void DmInitPublicFields(SettingsBuffer*, int kind, SettingsContext* context) {
    // Kind 1 sets the public fields alone, for a caller that has already set the items. Kind 2
    // first rebuilds the items and takes the printer's default. Any other kind runs the reset
    // sequence.
    switch (kind) {
    case 1:
        DmDefaultPublicFieldSequence(context);
        break;
    case 2:
        // As in the full build, item defaults precede the printer's device mode, and the public
        // fields come last so that they reflect both.
        DmInitItemDefaults(context);
        DmCopyPrinterDefault(context);
        DmDefaultPublicFieldSequence(context);
        break;
    default:
        DmResetPublicFieldSequence(context);
        break;
    }
}
