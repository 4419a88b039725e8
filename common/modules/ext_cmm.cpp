// Engine half of module 2: the per-printer list of named colour-matching profiles in the
// settings INI (a display name with its mode and a profile file path per profile), kept
// consistent with the four selection keys, and the three condition hooks of the list.
#include "common/modules/modules.h"

#include "common/base/wide_path.h"
#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/context_state.h"
#include "common/rules/devmode_validate.h"
#include "common/settings/item_values.h"
#include "common/settings/library_builds.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/user_lists.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"

#include <vector>

namespace {

constexpr unsigned kAddPage = 4011, kSelectPage = 4010;
constexpr unsigned kModeControl = 2823, kPathControl = 2825, kSelectorControl = 2256;
// A selection value is this base plus the zero-based profile number, so 203 means profile 3.
// Values below 200 never stand for a profile of the list.
constexpr int64_t kFirstProfileValue = 200;
// These sixteen string ids map to profiles 0 to 15 in order, so 567 stands for profile 2. The
// range fits the fallback maximum of 16 in ExtCmmGetMax.
constexpr unsigned kFirstProfileString = 565, kLastProfileString = 580;
constexpr int kCheckedPathChars = 521;
constexpr WCHAR kModeValue[] = W("rdmColorMatchingMode");
constexpr WCHAR kPathValue[] = W("wdmColorProfilePath");

// The selection keys in mask-bit order.
constexpr unsigned kSelectionKeys[4] = {Key::rdmColorMatchingMode, Key::wdmColorMatchingText,
                                        Key::wdmColorMatchingLine, Key::wdmColorMatchingImage};

GroupMember* control(SettingsContext* ctx, unsigned page, unsigned id) {
    OptionGroup* group = ItemFindGroup(ctx, page);
    return group ? ItemFindMemberByControlId(ctx, group, id) : nullptr;
}

const WCHAR* ini(SettingsContext* ctx) {
    return PathGetSettingsIni(ctx);
}

int readListInt(SettingsContext* ctx, const WCHAR* name, int fallback) {
    return SetFileReadInt(SetFileGetCmmSection(ctx), name, fallback, ini(ctx));
}

// The index of the selection key the adjust settings choose (0-3), -1 for none. With
// `lastForOthers` an adjust object other than 0 or 1 chooses the image key.
int selectionIndex(SettingsContext* ctx, bool lastForOthers) {
    if (ItemGetValue(ctx, Key::rdmAdjustMode, nullptr) == 0)
        return 0;
    // Objects 0, 1 and 2 give indexes 1, 2 and 3, because index 0 belongs to adjust mode 0. An
    // object of 5 gives 3 or -1, depending on lastForOthers.
    const uint64_t object = ItemGetValue(ctx, Key::rdmAdjustObject, nullptr);
    if (object <= 2)
        return static_cast<int>(object) + 1;
    return lastForOthers ? 3 : -1;
}

// Selects which setting a profile is loaded into: the item attached to the page's control, or the
// one looked up in the context by the control's symbol id. ExtCmmLoadProfile uses the first,
// ExtCmmApplyProfile the second.
enum class Target { Bound, BySymbol };

SettingItem* settingOf(SettingsContext* ctx, GroupMember* member, Target target) {
    if (!member)
        return nullptr;
    return target == Target::Bound ? member->item
                                   : ItemFindBySymbol(ctx, static_cast<unsigned>(member->symbolId));
}

// A profile file stored by its bare name (the driver's own profiles) is a file of the driver
// folder: its full path, so that opening it does not depend on the working directory.
void completeInDriverDir(SettingsContext* ctx, WCHAR* path) {
    if (!path[0])
        return;
    // One separator or colon anywhere marks the text as a path already, and it is left as it is.
    // Only a bare file name goes on to be completed.
    for (const WCHAR* c = path; *c; ++c)
        if (*c == W('\\') || *c == W('/') || *c == W(':'))
            return;
    const WCHAR* full = PathGetDriverDirFile(ctx, path);
    if (full && *full)
        WideCopy(path, kPathChars, full);
}

// Profile n (taken as 0 at or above the count; empty texts below 0) into the mode and path
// settings, the mode first.
void loadInto(SettingsContext* ctx, int n, Target target) {
    // A negative number passes this test unchanged and later clears both settings instead of
    // reading a profile. With an empty list, number 0 is still used and its section is read.
    if (n >= ExtCmmGetCount(ctx))
        n = 0;
    WCHAR section[64] = {};
    ExtCmmSectionName(ctx, section, n);
    // This work-area buffer is shared with ExtCmmStoreProfile, so each text has to reach its
    // setting before the next one is read.
    WCHAR* text = ctx->work->cmmText;
    const std::pair<GroupMember*, const WCHAR*> parts[] = {{ExtCmmModeControl(ctx), kModeValue},
                                                           {ExtCmmPathControl(ctx), kPathValue}};
    for (const auto& [member, name] : parts) {
        if (!member)
            continue;
        text[0] = 0;
        if (n >= 0)
            SetFileReadString(section, name, W(""), text, kPathChars, ini(ctx));
        // This compares addresses, not characters. It works because the table above holds the very
        // pointer of kPathValue, so an equal text from another array would not match.
        if (name == kPathValue)
            completeInDriverDir(ctx, text);
        // The setting is written even when the text is empty, so a value missing from the INI
        // clears what an earlier profile left there.
        if (SettingItem* item = settingOf(ctx, member, target))
            ItemSetString(ctx, item, text);
    }
}

void addProfile(SettingsContext* ctx) {
    const int count = ExtCmmGetCount(ctx);
    if (count >= ExtCmmGetMax(ctx))
        return;
    // The count has to go up first, since ExtCmmStoreProfile refuses numbers at or above it. With
    // 4 profiles the count becomes 5 and the new one is stored as number 4.
    ExtCmmSetCount(ctx, count + 1);
    ExtCmmStoreProfile(ctx, count);
}

} // namespace

GroupMember* ExtCmmModeControl(SettingsContext* ctx) {
    return control(ctx, kAddPage, kModeControl);
}
GroupMember* ExtCmmPathControl(SettingsContext* ctx) {
    return control(ctx, kAddPage, kPathControl);
}
GroupMember* ExtCmmSelectorControl(SettingsContext* ctx) {
    return control(ctx, kSelectPage, kSelectorControl);
}

int ExtCmmGetCount(SettingsContext* ctx) {
    return readListInt(ctx, W("CmmCount"), 0);
}
int ExtCmmGetDefault(SettingsContext* ctx) {
    return readListInt(ctx, W("CmmDefault"), 4);
}
int ExtCmmGetMax(SettingsContext* ctx) {
    return readListInt(ctx, W("CmmMax"), 16);
}

void ExtCmmSetCount(SettingsContext* ctx, int count) {
    WCHAR text[16] = {};
    wsprintfW(text, W("%d"), count);
    SetFileWriteString(SetFileGetCmmSection(ctx), W("CmmCount"), text, ini(ctx));
}

// The section is made from the number and the list's own section name, so each list section has
// its own set of profiles. The buffer's size is not passed on, so the caller must provide enough
// room; the callers here give 64 characters.
void ExtCmmSectionName(SettingsContext* ctx, WCHAR* buffer, int n) {
    wsprintfW(buffer, W("ColorMatching%d%s"), n, SetFileGetCmmSection(ctx));
}

void ExtCmmLoadProfile(SettingsContext* ctx, int n) {
    loadInto(ctx, n, Target::Bound);
}

void ExtCmmApplyProfile(SettingsContext* ctx, int n) {
    loadInto(ctx, n, Target::BySymbol);
}

void ExtCmmStoreProfile(SettingsContext* ctx, int n) {
    // Numbers outside the list are ignored, so callers can pass the -1 of ExtCmmSelectedProfile or
    // ExtCmmProfileOfKey without testing it.
    if (n < 0 || n >= ExtCmmGetCount(ctx))
        return;
    WCHAR section[64] = {};
    ExtCmmSectionName(ctx, section, n);
    WCHAR* text = ctx->work->cmmText;
    const std::pair<GroupMember*, const WCHAR*> parts[] = {{ExtCmmModeControl(ctx), kModeValue},
                                                           {ExtCmmPathControl(ctx), kPathValue}};
    for (const auto& [member, name] : parts) {
        if (!member || !member->item)
            continue;
        text[0] = 0;
        ItemGetString(ctx, member->item, text);
        text[kPathChars - 1] = 0;
        SetFileWriteString(section, name, text, ini(ctx));
    }
}

// Closes the gap by moving each later profile down one place, and returns the resulting count.
// With 6 profiles and n = 3, profile 4 moves to 3 and 5 to 4, leaving 5. The bound mode and path
// items carry the texts, so they end up holding the last profile moved.
int ExtCmmDeleteProfile(SettingsContext* ctx, int n) {
    const int count = ExtCmmGetCount(ctx);
    if (n >= count)
        return count;
    if (n < 0)
        return count;
    for (int k = n + 1; k < count; ++k) {
        ExtCmmLoadProfile(ctx, k);
        ExtCmmStoreProfile(ctx, k - 1);
    }
    // The count drops only after the moves. Lowered earlier, it would make ExtCmmLoadProfile take
    // the last profile as number 0 and copy the wrong texts.
    ExtCmmSetCount(ctx, count - 1);
    return count - 1;
}

// Turns a selection value into a profile number, or -1 when it names no existing profile. With 3
// profiles, 202 gives 2, while 203 and 5 both give -1.
int ExtCmmProfileOfValue(SettingsContext* ctx, int64_t value) {
    const int64_t n = value - kFirstProfileValue;
    return n >= 0 && n < ExtCmmGetCount(ctx) ? static_cast<int>(n) : -1;
}

int ExtCmmProfileOfKey(SettingsContext* ctx, unsigned key) {
    return ExtCmmProfileOfValue(ctx, static_cast<int64_t>(ItemGetValue(ctx, key, nullptr)));
}

// With 5 profiles, string ids 565 to 569 have a profile and 570 to 580 are reported as missing.
// The lower bound is tested first so that the unsigned subtraction cannot wrap.
int ExtCmmIsMissingProfileOption(SettingsContext* ctx, unsigned value) {
    return value >= kFirstProfileString && value <= kLastProfileString &&
                   static_cast<int>(value - kFirstProfileString) >= ExtCmmGetCount(ctx)
               ? 1
               : 0;
}

int ExtCmmSelectedProfile(SettingsContext* ctx) {
    GroupMember* selector = ExtCmmSelectorControl(ctx);
    if (!selector || !selector->item)
        return -1;
    return ExtCmmProfileOfValue(ctx, static_cast<int64_t>(ItemReadCurrent(ctx, selector->item)));
}

// Saves the value of the one key the adjust settings choose now, and sets its mask bit so that
// ExtCmmRestoreSelection knows the slot is filled. Slots of the other keys keep what they had.
void ExtCmmRememberSelection(SettingsContext* ctx) {
    const int i = selectionIndex(ctx, false);
    if (i < 0)
        return;
    ctx->work->cmmSelection[i] = static_cast<BYTE>(ItemGetValue(ctx, kSelectionKeys[i], nullptr));
    ctx->work->cmmSelectionMask |= static_cast<BYTE>(1u << i);
}

// Replaces selections that point past the end of the list with those stored in the current user
// macro. Without a macro there is nothing to fall back on, and the settings stay as they are.
void ExtCmmRevalidate(SettingsContext* ctx) {
    const LONG macro = DmGetUserMacroIndex(ctx);
    if (macro < 0)
        return;
    uint64_t current[4], fromMacro[4];
    // Taken before the macro is loaded, because loading overwrites these same settings. The mask
    // keeps the low byte, the width in which ExtCmmRememberSelection stores a selection.
    for (int i = 0; i < 4; ++i)
        current[i] = ItemGetValue(ctx, kSelectionKeys[i], nullptr) & 0xFF;
    // The macro's values, read with the settings put back as they were.
    CtxPushUndo(ctx);
    ItemTable* snapshot = CtxSnapshotItems(ctx);
    ListLoadUserQuality(ctx, static_cast<int>(macro));
    for (int i = 0; i < 4; ++i)
        fromMacro[i] = ItemGetValue(ctx, kSelectionKeys[i], nullptr);
    CtxPopUndo(ctx, 1);
    CtxRestoreItems(ctx, snapshot);
    const int count = ExtCmmGetCount(ctx);
    // Only profile selections beyond the count are replaced. With 4 profiles, 204 takes the
    // macro's value, while 203 and anything below 200 stay.
    for (int i = 0; i < 4; ++i)
        if (current[i] >= static_cast<uint64_t>(kFirstProfileValue) &&
            static_cast<int64_t>(current[i]) - kFirstProfileValue >= count)
            ItemSetValue(ctx, kSelectionKeys[i], fromMacro[i]);
}

void ExtCmmRestoreSelection(SettingsContext* ctx, OptionGroup* group) {
    if (!group || !(group->flags & 0x20))
        return;
    for (int i = 0; i < 4; ++i)
        if (ctx->work->cmmSelectionMask & (1u << i))
            ItemSetValue(ctx, kSelectionKeys[i], ctx->work->cmmSelection[i]);
    // ExtCmmNotify answers this event with ExtCmmRevalidate, which replaces remembered selections
    // whose profile is gone. It has to come before the save below, because the fallback values are
    // read from the same macro that the save writes.
    CtxNotifyModules(ctx, kModEventCmmRevalidate, nullptr);
    if (const LONG macro = DmGetUserMacroIndex(ctx); macro >= 0)
        ListSaveQuality(ctx, static_cast<int>(macro));
    ModGroupEvent applied{group};
    CtxNotifyModules(ctx, kModEventSubDialogApplied, &applied);
}

void ExtCmmForgetSelection(SettingsContext* ctx, OptionGroup* group) {
    // Clearing the mask is enough, since ExtCmmRestoreSelection reads a remembered byte only when
    // its bit is set.
    if (group && (group->flags & 0x20))
        ctx->work->cmmSelectionMask = 0;
}

int ExtCmmCheckProfileFile(const WCHAR* path) {
    // The engine build takes every path; the interface library opens and checks the file.
    const auto check = CtxBuilds().checkProfileFile;
    return check ? check(path) : 1;
}

int32_t ExtCmmCondition(SettingsContext* ctx, unsigned key) {
    switch (key) {
    case Key::wdmJudgeHookUcf20:
        // No selected profile counts as -1 and so also answers 1. With a default of 4, profiles 0
        // to 3 answer 1 and profile 4 answers 0.
        return ExtCmmSelectedProfile(ctx) < ExtCmmGetDefault(ctx) ? 1 : 0;
    case Key::wdmJudgeHookUcf21:
        // The same limit as in addProfile, which leaves the list unchanged once it is reached.
        return ExtCmmGetCount(ctx) >= ExtCmmGetMax(ctx) ? 1 : 0;
    case Key::wdmJudgeHookUcf22: {
        GroupMember* path = ExtCmmPathControl(ctx);
        if (!path || !path->item)
            return 0;
        std::vector<WCHAR> text(kCheckedPathChars, 0);
        ItemGetString(ctx, path->item, text.data());
        text.back() = 0;
        return ExtCmmCheckProfileFile(text.data());
    }
    default:
        return 0;
    }
}

// Returns 1 for a code handled here, even if nothing had to change, and 0 for any other.
int ExtCmmBroadcast(SettingsContext* ctx, unsigned code, void*) {
    switch (code) {
    case 111:
    case 123:
        addProfile(ctx);
        return 1;
    case 112:
        ExtCmmDeleteProfile(ctx, ExtCmmSelectedProfile(ctx));
        // The deletion comes first so that revalidation works with the reduced count. The
        // selection is remembered before revalidation, so it may still point past the list;
        // ExtCmmRestoreSelection revalidates again after writing it back.
        ExtCmmRememberSelection(ctx);
        CtxNotifyModules(ctx, kModEventCmmRevalidate, nullptr);
        return 1;
    case 113:
    case 122:
        ExtCmmStoreProfile(ctx, ExtCmmSelectedProfile(ctx));
        return 1;
    case 114:
    case 115:
    case 116:
    case 117:
        // The codes follow the order of kSelectionKeys, so 116 uses index 2, the line key. If that
        // key holds no profile, the number is -1 and the mode and path settings are emptied.
        ExtCmmApplyProfile(ctx, ExtCmmProfileOfKey(ctx, kSelectionKeys[code - 114]));
        return 1;
    case 118:
    case 119:
    case 120:
    case 121:
        ExtCmmStoreProfile(ctx, ExtCmmProfileOfKey(ctx, kSelectionKeys[code - 118]));
        return 1;
    case kModBroadcastMerged: {
        const auto adjust = static_cast<LONG>(ItemGetValue(ctx, Key::rdmAdjustMode, nullptr));
        if (ModelKeyAllowsValue(static_cast<WORD>(Key::rdmAdjustMode), adjust)) {
            // Passing true keeps the index within 0 to 3, so it can be used on the array directly.
            // Unlike codes 114 to 117, a key without a profile leaves the mode and path settings
            // alone.
            const int n = ExtCmmProfileOfKey(ctx, kSelectionKeys[selectionIndex(ctx, true)]);
            if (n >= 0)
                ExtCmmApplyProfile(ctx, n);
        }
        return 1;
    }
    default:
        return 0;
    }
}

int ExtCmmNotify(SettingsContext* ctx, unsigned event, void* data, void*) {
    switch (event) {
    case kModEventCopyIniDefaults: {
        auto* e = static_cast<ModIniCopyEvent*>(data);
        const WCHAR* section = SetFileGetCmmSection(ctx);
        if (!e || !e->source || !e->target || !section || !section[0])
            return 1;
        WCHAR text[16] = {};
        int copiedDefault = 0;
        // The order matters: CmmDefault comes last, so copiedDefault holds its value after the
        // loop, not that of CmmMax.
        for (const WCHAR* name : {W("CmmMax"), W("CmmDefault")}) {
            const int value = SetFileReadInt(section, name, 0, e->source);
            wsprintfW(text, W("%d"), value);
            SetFileWriteString(section, name, text, e->target);
            copiedDefault = value;
        }
        // Read as text so that a stored count of 0 still counts as present, which an integer read
        // with a fallback of 0 could not tell from a missing entry.
        WCHAR present[16] = {};
        const bool hasCount =
            SetFileReadString(section, W("CmmCount"), W(""), present, 16, e->target) > 0;
        // An existing count survives only when the event asks for it. Otherwise the list is cut or
        // set to the default count, for example 4 when CmmDefault is 4.
        if (!(e->keepCount && hasCount)) {
            wsprintfW(text, W("%d"), copiedDefault);
            SetFileWriteString(section, W("CmmCount"), text, e->target);
        }
        return 1;
    }
    case kModEventStringText: {
        auto* e = static_cast<ModStringEvent*>(data);
        if (!e || !e->text || e->id < kFirstProfileString || e->id > kLastProfileString)
            return 0;
        // The profile's mode text serves as the string. Loading it overwrites the bound mode and
        // path items, and an id past the count yields the text of profile 0.
        ExtCmmLoadProfile(ctx, e->id - kFirstProfileString);
        if (GroupMember* mode = ExtCmmModeControl(ctx); mode && mode->item)
            ItemGetString(ctx, mode->item, e->text);
        return 1;
    }
    case kModEventCmmRevalidate:
        ExtCmmRevalidate(ctx);
        return 1;
    case kModEventTonerDensity: {
        auto* e = static_cast<ModTonerEvent*>(data);
        if (e && e->member && e->member->controlId == Ctl::DENSITY_BMP_SAMPLE) {
            unsigned key = 0;
            if (e->id == 6990)
                key = Key::rdmTonerSaveDensityImage;
            else if (e->id == 6982)
                key = Key::rdmTonerSaveDensityText;
            else if (e->id == 7668)
                key = Key::rdmTonerSaveDensityLine;
            if (key) {
                static constexpr int32_t kAnswers[] = {25, 13, 0};
                const uint64_t v = ItemGetOptionById(ctx, key, nullptr);
                // Options 0, 1 and 2 answer 25, 13 and 0. For a higher option or another id the
                // answer already in the event stays.
                if (v <= 2)
                    e->answer = kAnswers[v];
            }
        }
        return 1;
    }
    case kModEventRightToLeft: {
        auto* e = static_cast<ModMemberFlagEvent*>(data);
        if (e && e->member &&
            (e->member->controlId == Ctl::DENSITY_SCROLLBAR_TEXT ||
             e->member->controlId == Ctl::DENSITY_SCROLLBAR_LINE ||
             e->member->controlId == Ctl::DENSITY_SCROLLBAR_PHOTO))
            e->flag = 1;
        return 1;
    }
    default:
        return 0;
    }
}
