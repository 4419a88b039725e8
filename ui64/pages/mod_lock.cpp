// The interface half of the administrator's settings lock: the limitation dialog (its texts of
// the locked values, the confirmation of OK, the resolution and N-up boxes), the stamps kept
// in "Lock" sections while the default settings are locked, the print method the lock keeps,
// the return to the printer's defaults, and the "Lock" values taken out of an exported bundle.
#include "ui64/pages/mod_lock.h"

#include "ui64/framework/bundle.h"
#include "ui64/framework/core_builds.h"
#include "ui64/framework/lock_data.h"
#include "ui64/framework/sheet_state.h"
#include "ui64/modules/ui_modules.h"
#include "ui64/pages/mod_summary.h"
#include "ui64/pages/pages.h"

#include "common/base/store_writes.h"
#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/modules/modules.h"
#include "common/rules/cond_eval.h"
#include "common/settings/admin_locks.h"
#include "common/settings/context_state.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/devmode_default.h"
#include "common/storage/environment.h"
#include "common/storage/persistence.h"
#include "common/storage/resource_strings.h"
#include "common/storage/printer_info.h"
#include "common/storage/user_lists.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/admin_default_section.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Key;

constexpr uint16_t kLimitationPage = 4031, kLimitationStatusPage = 4032,
                   kStatusText = Ctl::LIMITATION_STATUS_EDIT_LIST;
constexpr uint16_t kResolutionBox = Ctl::LIMITATION_CHOICE_RESOLUTION,
                   kAllNupBox = Ctl::LIMITATION_CHOICE_NUP_ALL_EFFECTIVELY,
                   kDefaultButton = Ctl::LIMITATION_BUTTON_DEFAULT;
constexpr uint16_t kTrayText = 3142, kMediaText = 3146, kNupText = 3150, kMethodText = 3144,
                   kColourText = 3154;
constexpr uint16_t kEditPage = 1003, kNupTypeControl = Ctl::EDIT_CHOICE_NUP_KIND;
constexpr unsigned kConfirmLock = 12034;
// The distance from the first code is the stamp's index, so 318 to 322 address stamps 0 to 4; code
// 320 loads the "Lock" section of stamp 2.
constexpr unsigned kStampLockFirst = 318, kStampLockLast = 322;
constexpr unsigned kRestoreDefaults = 323, kStorePrintMethod = 326;
constexpr unsigned kResetFirst = 10000, kResetLast = 11976;
constexpr unsigned kBundleDefaults = 63, kBundleQuality = 64;
constexpr DWORD kMergeWithoutDevmode = 0x408000C;
// This size counts the terminating zero, so the N-up text is cut at 1024 characters.
constexpr int kNupChars = 1025;

uint64_t get(SettingsContext* ctx, unsigned key) {
    return ItemGetValue(ctx, key, nullptr);
}

// The display text of a locked value: the string whose id is the value's option.
WString lockedText(SettingsContext* ctx, unsigned infoKey, unsigned valueKey) {
    // An info key holds the locked value in the item's own units. The item of the live key maps it
    // to an option, and that option doubles as the string id. A model without the item ends up
    // with id 0.
    SettingItem* item = ItemFind(ctx, valueKey);
    const uint64_t option = item ? ItemMapToOption(ctx, item, get(ctx, infoKey)) : 0;
    WCHAR text[kTextBufferChars] = {};
    ResLoadString(ctx, static_cast<unsigned>(option), text, kTextBufferChars, 1);
    return text;
}

// A page whose window does not exist yet is passed over, so the texts can be set at any time.
void setText(OptionGroup* page, int id, const WString& text) {
    if (page && page->window)
        SetDlgItemTextW(page->window, id, text.c_str());
}

bool checked(OptionGroup* page, int id) {
    return IsDlgButtonChecked(page->window, id) == BST_CHECKED;
}

// The "Lock" section stands beside the stamp's own section and shares its name up to the suffix.
// Load, save and delete all build the name here, so a change to the suffix must hold for the three
// together.
WString stampLockSection(SettingsContext* ctx, int n) {
    WCHAR section[64] = {};
    ListFormatStampSection(section, n, ctx);
    return WString(section) + W("Lock");
}

// A bundle member beside the bundle file: the index character before the extension and the
// extension given; empty when the path is too short or the index has no character.
WString bundleMember(const WCHAR* bundle, int index, const WCHAR* ext) {
    WString path(bundle);
    // The index must fit one character, 0 to 9 and then A to Z, which gives 36 members. Five
    // characters are the least that hold the index character, the dot and a three-letter
    // extension.
    if (path.size() < 5 || index < 0 || index >= 36)
        return {};
    // The path must end in a dot and three letters, since positions are counted from the end:
    // "set0.rsd" with index 11 has its 0 at position 3 replaced, giving "setB.rsd".
    path[path.size() - 5] = static_cast<WCHAR>(index < 10 ? W('0') + index : W('A') + (index - 10));
    return path.substr(0, path.size() - 3) + ext;
}

// Ties one lock test to the keys that the lock covers. Unused places in keys hold 0, which the
// strip loop skips.
struct LockedGroup {
    int (*locked)(SettingsContext*);
    unsigned keys[3];
};
// The page layout lock covers three keys and the duplex lock two, because those settings are
// spread over several values. The resolution is not here: its values are in the quality files,
// which ModLockStripBundleQuality handles.
const LockedGroup kBundleGroups[] = {
    {StoreIsTrayLocked, {dmDefaultSource, 0, 0}},
    {StoreIsMediaLocked, {rdmMediaType, 0, 0}},
    {StoreIsNupKindLocked, {rdmFuncSelectNup, rdmNUPPOSTKind, rdmNUPType}},
    {StoreIsDuplexLocked, {rdmFuncSelectDuplex, rdmDuplexType, 0}},
    {StoreIsPrintTypeLocked, {rdmPrnMethod, 0, 0}},
    {StoreIsColorLocked, {dmColor, 0, 0}},
};

} // namespace

int ModLockOnBroadcast(SettingsContext* ctx, unsigned code, void* privateData) {
    // Without a lock on the default settings the code is reported as not handled, and the current
    // settings stay as they are.
    if (code >= kStampLockFirst && code <= kStampLockLast)
        return StoreIsDefaultLocked(ctx) ? ModLockLoadStampLock(ctx, static_cast<int>(code - 318))
                                         : 0;
    if (code == kRestoreDefaults)
        return ModLockRestorePrinterDefaults(ctx);
    if (code == kStorePrintMethod)
        return ModLockStorePrintMethod(ctx);
    // In this range the broadcast code itself is passed on as the key to reset.
    if (code >= kResetFirst && code <= kResetLast)
        return StoreIsDefaultLocked(ctx) ? ExtResetPartnerKey(ctx, code) : 0;
    return ExtLockBroadcast(ctx, code, privateData);
}

int ModLockOnDialogMessage(SettingsContext* ctx, void* message, void*) {
    const auto* m = static_cast<const PageDialogMessage*>(message);
    if (!m || !m->group)
        return 0;
    if (m->group->groupId == kLimitationPage && ModelTestFeature(ctx, 2))
        return ModLockLimitationMessage(ctx, m->group, m->member, m->message, m->wParam, m->lParam);
    // The text is rebuilt each time its control is painted. The result stays 0, so the paint
    // message still counts as not handled.
    if (m->group->groupId == kLimitationStatusPage && m->message == WM_PAINT && m->member &&
        m->member->controlId == kStatusText)
        ModSummaryBuildText(ctx, m->group, m->member);
    return 0;
}

int ModLockOnNotify(SettingsContext* ctx, unsigned event, void* data, void* privateData) {
    switch (event) {
    case kModEventSaveStampLocks:
        return ModLockSaveStampLocks(ctx);
    case kModEventDeleteStampLocks:
        return ModLockDeleteStampLocks(ctx);
    case kBundleDefaults:
        ModLockStripBundleDefaults(ctx, static_cast<const WCHAR*>(data));
        return 1;
    case kBundleQuality:
        ModLockStripBundleQuality(ctx, static_cast<const WCHAR*>(data));
        return 1;
    default:
        return ExtLockNotify(ctx, event, data, privateData);
    }
}

int ModLockLimitationMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                             UINT message, WPARAM wParam, LPARAM lParam) {
    // Without a control the message is the dialog's own: its start, or its OK button.
    if (!control) {
        if (message == WM_INITDIALOG) {
            ModLockInitTexts(ctx, page);
            ModPresetCopyToJobFields(ctx);
            return 0;
        }
        if (message != WM_COMMAND || LOWORD(wParam) != IDOK)
            return 0;
        // A user who may not change the printer sees the locks greyed and locks nothing: his
        // OK closes the dialog without saying that the settings are locked.
        const UiSheetState* sheet = UiSheet(ctx);
        if (sheet->sheetKind == kDeviceSheet && !sheet->sheetPermission)
            return 0;
        // A refused confirmation returns 1, so the OK counts as handled here, and neither the
        // resolution nor the dirty flag below has been touched.
        if (MsgWarnOkCancel(ctx, page->window, kConfirmLock) != IDOK)
            return 1;
        ItemSetValue(ctx, wdmLock007Info, get(ctx, rdmLockDstResolutionBoth));
        // ModLockApplyPending tests this flag. Without it a confirmed lock would not be picked up
        // by the next apply.
        UiPages(ctx)->lockDataDirty = 1;
        return 0;
    }
    if (message != WM_COMMAND || LOWORD(wParam) != control->controlId)
        return 0;
    switch (control->controlId) {
    case kResolutionBox: {
        // The box is read before the common command handling runs, and the value is stored after
        // it, so what the user saw in the window decides the result.
        const bool on = checked(page, kResolutionBox);
        PageControlCommand(ctx, page, control, wParam, lParam);
        ItemSetValue(ctx, rdmLock000InfoBitResolution, on ? 1 : 0);
        return 1;
    }
    case kAllNupBox: {
        // The stored value is read before PageControlCommand, which may change it. If the box
        // already agrees with it there is nothing to switch. Otherwise the opposite is stored: an
        // old value of 0 with the box now checked gives 1, and the text then lists all the
        // layouts.
        const uint64_t old = get(ctx, rdmLock000InfoBitNupKindAll);
        if (checked(page, kAllNupBox) == (old != 0))
            return 0;
        PageControlCommand(ctx, page, control, wParam, lParam);
        ItemSetValue(ctx, rdmLock000InfoBitNupKindAll, old == 0 ? 1 : 0);
        ModLockShowNupText(ctx, page);
        PageRefresh(ctx, page, 0);
        return 1;
    }
    case kDefaultButton:
        // The command may change the N-up values, and the layout text is plain window text made
        // from them, so it has to be set again afterwards.
        PageControlCommand(ctx, page, control, wParam, lParam);
        ModLockShowNupText(ctx, page);
        PageRefresh(ctx, page, 0);
        return 1;
    default:
        return 0;
    }
}

void ModLockInitTexts(SettingsContext* ctx, OptionGroup* page) {
    // Each pair names the info key that holds the locked value and the live key whose item can
    // translate it. Mixing up a pair would map the value with the wrong item's options.
    setText(page, kTrayText, lockedText(ctx, wdmLock001Info, dmDefaultSource));
    setText(page, kMediaText, lockedText(ctx, wdmLock002Info, rdmMediaType));
    ModLockShowNupText(ctx, page);
    setText(page, kMethodText, lockedText(ctx, wdmLock006Info, rdmPrnMethod));
    setText(page, kColourText, lockedText(ctx, wdmLock008Info, dmColor));
}

void ModLockShowNupText(SettingsContext* ctx, OptionGroup* page) {
    // With the bit clear a single layout kind is locked, and its name alone is shown.
    if (get(ctx, rdmLock000InfoBitNupKindAll) == 0) {
        setText(page, kNupText, lockedText(ctx, wdmLock003Info, rdmNUPPOSTKind));
        return;
    }
    WString all;
    // The names come from the N-up type control of the edit page, so they follow what that control
    // offers now. If the page or the control is absent the text is empty.
    OptionGroup* edit = ItemFindGroup(ctx, kEditPage);
    GroupMember* types = edit ? ItemFindMemberByControlId(ctx, edit, kNupTypeControl) : nullptr;
    if (types && types->item)
        for (const OptionOffer& o : CtlOfferedOptions(ctx, types)) {
            const WString name = CtlOptionText(ctx, o.value);
            if (!all.empty())
                all += W("\r\n");
            all += name;
        }
    // One place is left for the terminating zero; a longer list is cut, possibly within a name.
    if (all.size() > kNupChars - 1)
        all.resize(kNupChars - 1);
    setText(page, kNupText, all);
}

int ModLockLoadStampLock(SettingsContext* ctx, int n) {
    ListLoadStampSection(ctx, stampLockSection(ctx, n).c_str());
    // The index is set after the load, so n wins over any rdmWmID that the section may have
    // brought along.
    ItemSetOptionById(ctx, rdmWmID, static_cast<uint64_t>(n));
    return 1;
}

int ModLockRestorePrinterDefaults(SettingsContext* ctx) {
    const uint64_t bidi = get(ctx, rdmBiDirect), functions = get(ctx, rdmBidiFunc);
    StoreAdoptPrinterDevmode(ctx);
    // Both values were read before the printer's devmode was adopted, because that step may
    // replace them. They go back before the user settings are loaded, so the load starts from the
    // present communication state.
    ItemSetValue(ctx, rdmBiDirect, bidi);
    ItemSetValue(ctx, rdmBidiFunc, functions);
    StoreLoadSettings(ctx->printer, kStoreLoadUser, ctx);
    StateSetPropertyType(ctx);
    DmMergeDevmode(ctx, nullptr, kMergeWithoutDevmode);
    return 1;
}

int ModLockStorePrintMethod(SettingsContext* ctx) {
    const uint64_t method = get(ctx, rdmPrnMethod);
    // Methods 2, 5 and 7 are not remembered. If method 1 was stored and the user then picks 5,
    // rdmLockPrnMethod still holds 1. The broadcast counts as handled either way.
    if (method != 2 && method != 5 && method != 7)
        ItemSetValue(ctx, rdmLockPrnMethod, method);
    return 1;
}

int ModLockSaveStampLocks(SettingsContext* ctx) {
    // The loop loads one stamp after another into the live context, so the state is pushed before
    // it. Every way out must reach the matching CtxPopUndo, or the undo stack is left unbalanced.
    CtxPushUndo(ctx);
    const int count = ListGetStampCount(ctx);
    for (int n = 0; n < count; ++n) {
        ListLoadStamp(ctx, n);
        // The load may bring another index, so rdmWmID is set between load and save; the section
        // is then written while the context names the stamp it belongs to.
        ItemSetOptionById(ctx, rdmWmID, static_cast<uint64_t>(n));
        ListSaveStampSection(ctx, stampLockSection(ctx, n).c_str());
    }
    CtxPopUndo(ctx, 1);
    return 1;
}

int ModLockDeleteStampLocks(SettingsContext* ctx) {
    const int count = ListGetStampCount(ctx);
    // The present number of stamps sets the range: with three stamps the sections of 0, 1 and 2
    // are removed. Null as the section's data is what deletes it.
    for (int n = 0; n < count; ++n)
        WriteNoted(WritePrivateProfileSectionW(stampLockSection(ctx, n).c_str(), nullptr,
                                               PathGetSettingsIni(ctx)));
    return 1;
}

int ModLockStripBundleDefaults(SettingsContext* ctx, const WCHAR* bundlePath) {
    if (!bundlePath)
        return 1;
    const WCHAR* section = SetFileGetDefaultSection(ctx);
    const int count = ListGetPresetCount(ctx);
    for (int i = 0; i < count; ++i) {
        // Preset i has the file whose index character stands for i, beside the bundle itself.
        const WString file = bundleMember(bundlePath, i, W("rsd"));
        // A path that is too short fails for every index and an index past 35 for all later ones,
        // so there is no point in going on.
        if (file.empty())
            break;
        // Locks are tested group by group, so values of settings that are not locked stay in the
        // file. A layout lock, for instance, takes three values out of each file.
        for (const LockedGroup& g : kBundleGroups)
            if (g.locked(ctx))
                for (unsigned key : g.keys)
                    if (key)
                        ModLockDeleteLockValue(ctx, file.c_str(), section, key);
    }
    return 1;
}

int ModLockStripBundleQuality(SettingsContext* ctx, const WCHAR* bundlePath) {
    WString path(bundlePath ? bundlePath : W(""));
    if (path.size() < 11)
        return 1;
    // The code begins eleven characters from the end, six before the index character that
    // bundleMember replaces. It is raised in the local copy, so the caller's path keeps the old
    // code, and this must happen before the member names are built.
    SetupIncrementBundleCode(path.data() + path.size() - 11);
    const WCHAR* section = SetFileGetDefaultSection(ctx);
    const int count = ListGetQualityCount(ctx);
    // Without a resolution lock the loop does not start and no quality file is touched.
    for (int i = 0; i < count && StoreIsResolutionLocked(ctx); ++i) {
        const WString file = bundleMember(path.c_str(), i, W("rsq"));
        if (file.empty())
            break;
        for (unsigned key : {rdmDstResolutionBoth, rdmDstResolutionW, rdmDstResolutionH})
            ModLockDeleteLockValue(ctx, file.c_str(), section, key);
    }
    return 1;
}

void ModLockDeleteLockValue(SettingsContext* ctx, const WCHAR* file, const WCHAR* section,
                            unsigned key) {
    const WCHAR* name = ItemGetKeyName(ctx, key);
    // A key without a stored name has no "Lock" value that could be addressed.
    if (!name)
        return;
    const WString value = WString(name) + W("Lock");
    SetFileWriteString(section, value.c_str(), nullptr, file);
}

bool ModLockApplyPending(SettingsContext* ctx) {
    // The context is tested first because the other tests read through it.
    return ctx && ModelTestFeature(ctx, 2) && get(ctx, rdmLockInfoLockInfo) == 0 &&
           UiPages(ctx)->lockDataDirty != 0;
}

void ModLockApplyBeforeCommit(SettingsContext* ctx) {
    // A tray that is no longer locked must not leave an earlier small-paper lock behind.
    if (!StoreIsTrayLocked(ctx)) {
        ItemSetValue(ctx, rdmLockInfoLockSmallPaperTray, 0);
        return;
    }
    // Starting from 0 means that a read which stores nothing leads on to the table below. If bit 2
    // is set, the small-paper lock keeps its present value.
    BYTE bits = 0;
    StoreReadLockInfoBit(ctx->printer, &bits, rdmLock000InfoBitDefault);
    if (bits & 2)
        return;
    SettingItem* source = ItemFind(ctx, dmDefaultSource);
    const uint64_t locked = get(ctx, wdmLock001Info);
    // The table ends at option value 0. Its options are mapped to item values before the
    // comparison, since the locked tray is kept as a value. The first row that names the locked
    // tray and has a nonzero condition key sets the lock; with no such row the value is left
    // alone.
    for (const ValueOverrideRow* r = ModelValueOverrideTable(); source && r && r->optionValue; ++r)
        if (ItemMapFromOption(ctx, source, r->optionValue) == locked &&
            get(ctx, r->conditionKey) != 0) {
            ItemSetValue(ctx, rdmLockInfoLockSmallPaperTray, 1);
            break;
        }
}

void ModLockApplyAfterCommit(SettingsContext* ctx) {
    // The watch must exist before the first write below, because its failure code decides at the
    // end whether the dirty flag may be cleared.
    WriteWatch watch;
    CtxNotifyModules(ctx, kModEventApplyLockedResolution, nullptr);
    CtxNotifyModules(ctx, kModEventApplyLockedValues, nullptr);
    if (StoreIsDefaultLocked(ctx)) {
        // The copy takes a whole SettingsBuffer, so both blocks must be at least that large. It is
        // refreshed before the lock's default data is saved, and after the two events above, so
        // that it includes whatever they changed in the devmode.
        if (ctx->work->lockCopy && ctx->devmode)
            std::memcpy(ctx->work->lockCopy, ctx->devmode, sizeof(SettingsBuffer));
        StoreSaveLockDefaultData(ctx->printer, ctx);
        SetFileSaveDefaultSection(ctx);
        CtxNotifyModules(ctx, kModEventSaveStampLocks, nullptr);
    } else {
        CtxNotifyModules(ctx, kModEventDeleteStampLocks, nullptr);
    }
    // For a printer connection this write is left out. That is not a failure, so the dirty flag is
    // still cleared.
    if (!EnvIsConnection(ctx))
        StoreWriteLockData(ctx->printer, ctx);
    // Lock data that could not be written is written again at the next apply.
    if (watch.failure() == ERROR_SUCCESS)
        UiPages(ctx)->lockDataDirty = 0;
}
