// The one-time adjustment of a new context's page table: the change classes of the settings,
// the members' flags, the favourite value map, controls that share a key or its storage, the
// key lists of the colour-balance sample and the paper preview, and work keys that alias
// settings.
#include "ui64/pages/pages.h"

#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/group_table.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/context_state.h"
#include "common/settings/status_block.h"
#include "common/settings/item_values.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

constexpr uint64_t kClassPaperAndTrays = 0x1030000;
constexpr uint64_t kClassLengthInDots = 0x80000000u;
constexpr uint64_t kClassProfiles = 0x100000;

struct KeyRange {
    unsigned first;
    unsigned last;
};
// Settings whose change re-binds the lists that depend on paper, trays and print method.
constexpr KeyRange kPaperAndTrayKeys[] = {
    {7, 8},         {13, 13},       {46, 46},       {54, 56},       {58, 58},
    {78, 78},       {91, 91},       {94, 94},       {209, 209},     {511, 511},
    {10013, 10014}, {10018, 10018}, {10020, 10021}, {10023, 10023}, {10047, 10049},
    {10056, 10059}, {10062, 10062}, {10066, 10070}, {10143, 10206}, {10290, 10290},
};
constexpr unsigned kLengthKeys[] = {96, 97, 98, 99, 691, 692};
constexpr unsigned kProfileKeys[] = {10062, 10070};

// Member flags by control id: `set` replaces the flags, otherwise they are added.
struct FlagRow {
    uint16_t controlId;
    uint32_t flags;
    bool set;
};
constexpr FlagRow kFlagRows[] = {
    {Ctl::PRESET_CHOICE_PRINTTYPE, 0x100000, true},
    {Ctl::BASIC_CHOICE_PRINT_TYPE, 0x100000, true},
    {Ctl::FINISH_CHOICE_STAPLE_TYPE, 0x10000, true},
    {Ctl::FINISH_CHOICE_PUNCH_TYPE, 0x20000, true},
    {Ctl::FINISH_CHOICE_Z_FOLD_TYPE, 0x1000000, true},
    {Ctl::BASIC_BUTTON_PRESETSAVE, 0x2000000, false},
    {Ctl::EDIT_BUTTON_PRESETSAVE, 0x2000000, false},
    {Ctl::FINISH_BUTTON_PRESETSAVE, 0x2000000, false},
    {Ctl::OTHERS_BUTTON_PRESETSAVE, 0x2000000, false},
    {Ctl::CVRMARK_BUTTON_PRESETSAVE, 0x2000000, false},
    {Ctl::MASTERPRINT_BUTTON_PRESETSAVE, 0x2000000, false},
    {Ctl::MASTERPRINT2_BUTTON_PRESETSAVE, 0x2000000, false},
    {Ctl::USER_QUALITY_EDIT_BRIGHTNESS, 0x200000, false},
    {Ctl::USER_QUALITY_EDIT_CONTRAST, 0x200000, false},
    {Ctl::USER_QUALITY_EDIT_SATURATION, 0x200000, false},
    {Ctl::USER_QUALITY_EDIT_COLORBALANCER, 0x200000, false},
    {Ctl::USER_QUALITY_EDIT_COLORBALANCEG, 0x200000, false},
    {Ctl::USER_QUALITY_EDIT_COLORBALANCEB, 0x200000, false},
    {Ctl::STAMP_CHAR_EDIT_DENSITY, 0x200000, false},
    {Ctl::STAMP_CHAR_EDIT_SIZE, 0x200000, false},
    {Ctl::STAMP_CHAR_EDIT_ANGLE, 0x200000, false},
    {Ctl::STAMP_IMAGE_EDIT_SIZE, 0x200000, false},
    {Ctl::BASIC_EDIT_SCALE_V, 0x200000, false},
    {Ctl::BASIC_EDIT_SCALE_H, 0x200000, false},
    {Ctl::EDIT_EDIT_MARGIN, 0x200000, false},
    {Ctl::EDIT_EDIT_SHIFT_Y, 0x200000, false},
    {Ctl::HF_EDIT_SIZE, 0x200000, false},
    {Ctl::ILLEGALCOPY_PROTECT_EDIT_DENSITY, 0x200000, false},
    {Ctl::ILLEGALCOPY_PROTECT_EDIT_SIZE, 0x200000, false},
    {Ctl::ILLEGALCOPY_PROTECT_EDIT_ANGLE, 0x200000, false},
    {Ctl::ILLEGALCOPY_PROTECT_EDIT_SPACE, 0x200000, false},
    {Ctl::DENSITY_EDIT_TEXT, 0x200000, false},
    {Ctl::DENSITY_EDIT_LINE, 0x200000, false},
    {Ctl::DENSITY_EDIT_PHOTO, 0x200000, false},
    {Ctl::STAMP_IMAGE_EDIT_FILE, 0x400000, false},
    {Ctl::OVERLAY_EDIT_FILE, 0x400000, false},
    {Ctl::PRINTTYPE_EDIT_NAME, 0x800000, false},
    {Ctl::PRINTTYPE_EDIT_OWNER, 0x800000, false},
    {Ctl::PRINTTYPE_EDIT_DOCUMENT, 0x800000, false},
    {Ctl::ADVANCED_EDIT_NETWORK_KEY, 0x800000, false},
    {Ctl::ATPASSWORD_INPUT_EDIT_PASSWORD, 0x800000, false},
    {Ctl::NETWORK_KEY_INPUT_EDIT_KEY, 0x800000, false},
    {Ctl::AUTHENTICATION_EDIT_USER, 0x800000, false},
    {Ctl::AUTHENTICATION_EDIT_PASSWORD, 0x800000, false},
    {Ctl::PRINTTYPE_EDIT_NAME_HOLD, 0x800000, false},
    {Ctl::PRINTTYPE_EDIT_NAME_SAVE, 0x800000, false},
    {Ctl::PRINTTYPE_EDIT_NAME_PRINT_AND_SAVE, 0x800000, false},
};
// The length and width edits and spins of the custom paper size dialogs: lengths in dots,
// shown and typed in the user's unit.
constexpr uint16_t kLengthPages[] = {1017, 1041};
constexpr uint16_t kLengthControls[] = {
    Ctl::FREESIZE_EDIT_LENGTH_MM,  Ctl::FREESIZE_SPIN_LENGTH_MM,   Ctl::FREESIZE_EDIT_WIDTH_MM,
    Ctl::FREESIZE_SPIN_WIDTH_MM,   Ctl::FREESIZE_EDIT_LENGTH_INCH, Ctl::FREESIZE_SPIN_LENGTH_INCH,
    Ctl::FREESIZE_EDIT_WIDTH_INCH, Ctl::FREESIZE_SPIN_WIDTH_INCH,  Ctl::FREESIZE_EDIT_WIDTH_MISC,
    Ctl::FREESIZE_SPIN_WIDTH_MISC, Ctl::FREESIZE_EDIT_LENGTH_MISC, Ctl::FREESIZE_SPIN_LENGTH_MISC,
    Ctl::FREE_EDIT_LENGTH1,        Ctl::FREE_EDIT_LENGTH2,         Ctl::FREE_EDIT_LENGTH3,
    Ctl::FREE_SPIN_LENGTH1,        Ctl::FREE_SPIN_LENGTH2,         Ctl::FREE_SPIN_LENGTH3,
    Ctl::FREE_EDIT_WIDTH1,         Ctl::FREE_EDIT_WIDTH2,          Ctl::FREE_EDIT_WIDTH3,
    Ctl::FREE_SPIN_WIDTH1,         Ctl::FREE_SPIN_WIDTH2,          Ctl::FREE_SPIN_WIDTH3};
// The binding margins and image shifts of the layout page and of the margins dialog: lengths in
// dots too.
constexpr uint16_t kMarginPages[] = {1003, 1024};
constexpr uint16_t kMarginControls[] = {Ctl::EDIT_EDIT_MARGIN_FACE,
                                        Ctl::EDIT_EDIT_MARGIN_BACK,
                                        Ctl::EDIT_EDIT_MARGIN,
                                        Ctl::EDIT_EDIT_SHIFT_Y,
                                        Ctl::MARGIN_EDIT_FACE_MM,
                                        Ctl::MARGIN_SPIN_FACE_MM,
                                        Ctl::MARGIN_EDIT_BACK_MM,
                                        Ctl::MARGIN_SPIN_BACK_MM,
                                        Ctl::MARGIN_EDIT_MARGIN,
                                        Ctl::MARGIN_SPIN_MARGIN,
                                        Ctl::MARGIN_EDIT_MARGIN_TB,
                                        Ctl::MARGIN_SPIN_MARGIN_TB,
                                        Ctl::MARGIN_EDIT_CREEP_INSIDE_PAGE,
                                        Ctl::MARGIN_SPIN_CREEP_INSIDE_PAGE,
                                        Ctl::MARGIN_EDIT_CREEP_OUTSIDE_PAGE,
                                        Ctl::MARGIN_SPIN_CREEP_OUTSIDE_PAGE};
// The creep fields of the margins dialog hold numbers: numeric edits, as the margins beside them.
constexpr uint16_t kCreepFields[] = {Ctl::MARGIN_EDIT_CREEP_INSIDE_PAGE,
                                     Ctl::MARGIN_EDIT_CREEP_OUTSIDE_PAGE};
constexpr uint16_t kNumericEdit = 63;
constexpr uint32_t kFlagLength = 0x80000000u;
constexpr uint32_t kFlagKeepsSpaces = 0x800000;
constexpr uint32_t kFlagHiddenGesture = 0x20000000;
constexpr uint32_t kFlagPictureEntries = 0x8000000;
constexpr uint32_t kFlagNeverRebound = 0x4000000;
constexpr uint16_t kPictureLists[] = {
    Ctl::EDIT_CHOICE_NUP_TYPE,      Ctl::EDIT_CHOICE_DUPLEX_TYPE,
    Ctl::FINISH_CHOICE_STAPLE_TYPE, Ctl::FINISH_CHOICE_PUNCH_TYPE,
    Ctl::FINISH_CHOICE_Z_FOLD_TYPE, Ctl::ILLEGALCOPY_PROTECT_CHOICE_PATTERN_TYPE,
    Ctl::SAVE_USER_CHOICE_USER_TYPE};
constexpr uint16_t kSteadyLists[] = {
    Ctl::OPTION_CHOICE_OPTION,          Ctl::BASIC_CHOICE_PRESETNAME,
    Ctl::EDIT_CHOICE_PRESETNAME,        Ctl::FINISH_CHOICE_PRESETNAME,
    Ctl::MASTERPRINT_CHOICE_PRESETNAME, Ctl::MASTERPRINT2_CHOICE_PRESETNAME,
    Ctl::OTHERS_CHOICE_PRESETNAME,      Ctl::CVRMARK_CHOICE_PRESETNAME,
    Ctl::PRINTQUALITY_CHOICE_USER_TYPE, Ctl::TTF_CHOICE_DEVICEFONT};
// The settings the administrator can lock (tray, media, N-up, duplex, print type, colour,
// resolution) and the note a padlock of theirs shows.
constexpr unsigned kAdminLockedKeys[] = {13, 54, 56, 91, 92, 58, 94, 209, 15, 134, 152};
constexpr uint16_t kLockedNote = 12034;

// Stored -1 is no favourite (option 118), 0-15 the stored favourites (119-134).
constexpr ValueMap kFavouriteValueMap[] = {
    {0xFFFFFFFFu, 118, 0}, {0, 119, 0},  {1, 120, 0},  {2, 121, 0},  {3, 122, 0},  {4, 123, 0},
    {5, 124, 0},           {6, 125, 0},  {7, 126, 0},  {8, 127, 0},  {9, 128, 0},  {10, 129, 0},
    {11, 130, 0},          {12, 131, 0}, {13, 132, 0}, {14, 133, 0}, {15, 134, 0}, {0, 0, 0},
};

struct PageControl {
    uint16_t page;
    uint16_t control;
};
// The favourite combos that show the favourite of page 1002's combo.
constexpr PageControl kFavouriteCombos[] = {
    {1003, Ctl::EDIT_CHOICE_PRESETNAME},        {1004, Ctl::FINISH_CHOICE_PRESETNAME},
    {4016, Ctl::MASTERPRINT_CHOICE_PRESETNAME}, {4030, Ctl::MASTERPRINT2_CHOICE_PRESETNAME},
    {1005, Ctl::OTHERS_CHOICE_PRESETNAME},      {1042, Ctl::CVRMARK_CHOICE_PRESETNAME}};
// The favourite name fields that keep their text where the maintenance dialog's name field does.
constexpr PageControl kNameFields[] = {
    {1002, Ctl::BASIC_EDIT_NAME},       {1003, Ctl::EDIT_EDIT_NAME},
    {1004, Ctl::FINISH_EDIT_NAME},      {1005, Ctl::OTHERS_EDIT_NAME},
    {4016, Ctl::MASTERPRINT_EDIT_NAME}, {4030, Ctl::MASTERPRINT2_EDIT_NAME},
    {1042, Ctl::CVRMARK_EDIT_NAME}};
// Members that take the control symbol of another.
struct SymbolCopy {
    PageControl to;
    PageControl from;
};
constexpr SymbolCopy kSymbolCopies[] = {
    {{1001, Ctl::PRESET_EDIT_PRESETNAME}, {1007, Ctl::MAINTENANCE_EDIT_PRESETNAME}},
    {{1032, Ctl::SAVE_PRESET_EDIT_PRESETNAME}, {1007, Ctl::MAINTENANCE_EDIT_PRESETNAME}},
    {{1032, Ctl::SAVE_PRESET_EDIT_HELP}, {1007, Ctl::MAINTENANCE_EDIT_HELP}},
    {{1033, Ctl::SAVE_USER_EDIT_NAME}, {1021, Ctl::USER_QUALITY_EDIT_NAME}},
    {{4004, Ctl::TTF_CHOICE_TTF}, {4004, Ctl::USER_TTF_STATIC_DEVICE}},
    {{1009, Ctl::TTF_CHOICE_TTF}, {1009, Ctl::TTF_STATIC_LIST}},
    {{4004, Ctl::TTF_CHOICE_DEVICEFONT}, {4004, Ctl::USER_TTF_STATIC_TTF}},
    {{1009, Ctl::TTF_CHOICE_DEVICEFONT}, {1009, Ctl::TTF_STATIC_TTF}},
};
// The custom-size dialog's second set of fields stores where the first one does.
constexpr uint16_t kFreeSizeCopies[][2] = {{2392, 2220}, {2393, 2221}, {2394, 2224}, {2395, 2225}};

// Work keys that read and write the storage of a setting.
constexpr uint16_t kAliases[][2] = {
    {954, 92},   {955, 94},   {956, 120},  {957, 121},  {1097, 511}, {1110, 522},
    {1163, 343}, {1164, 343}, {1165, 347}, {1166, 347}, {1167, 919}, {1168, 919},
};

// The key lists of the two pictures, shared by every context of the process.
constexpr size_t kBalanceWords = 6;
constexpr size_t kBalanceFirstKey = 3; // after the type and two words of the painter's own
constexpr size_t kPreviewWords = 14;
uint16_t balanceKeys[kBalanceFirstKey + kBalanceWords];
uint16_t previewKeys[1 + kPreviewWords];

GroupMember* MemberAt(SettingsContext* ctx, PageControl at) {
    OptionGroup* group = ItemFindGroup(ctx, at.page);
    return group ? ItemFindMemberByControlId(ctx, group, at.control) : nullptr;
}

SettingItem* ItemOf(SettingsContext* ctx, const GroupMember* m) {
    return m && m->symbolId > 0 ? ItemFindBySymbol(ctx, static_cast<unsigned>(m->symbolId))
                                : nullptr;
}

SettingItem* ItemAt(SettingsContext* ctx, PageControl at) {
    return ItemOf(ctx, MemberAt(ctx, at));
}

template <typename Fn> void EachMember(SettingsContext* ctx, Fn fn) {
    GroupTable* pages = ItemPageTable(ctx);
    for (int g = 0; pages && g < pages->count; ++g) {
        OptionGroup& group = pages->items[g];
        for (int i = 0; i < group.memberCount; ++i)
            fn(group, group.members[i]);
    }
}

template <typename T> bool Has(const T& list, uint16_t value) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

void AssignChangeClasses(SettingsContext* ctx) {
    ItemTable* table = ctx->itemTable;
    for (int i = 0; table && i < table->count; ++i)
        table->items[i].changeClasses = 0;
    for (const KeyRange& r : kPaperAndTrayKeys)
        for (unsigned id = r.first; id <= r.last; ++id)
            if (SettingItem* item = ItemFind(ctx, id))
                item->changeClasses = kClassPaperAndTrays;
    for (unsigned id : kLengthKeys)
        if (SettingItem* item = ItemFind(ctx, id))
            item->changeClasses |= kClassLengthInDots;
    for (unsigned id : kProfileKeys)
        if (SettingItem* item = ItemFind(ctx, id))
            item->changeClasses |= kClassProfiles;
}

void AssignMemberFlags(SettingsContext* ctx) {
    const bool noSheetProperty = StateGetByte(ctx, Key::rdmPropertyType) == 0;
    const bool adminLock = ModelTestFeature(ctx, 2) != 0;
    EachMember(ctx, [&](OptionGroup& group, GroupMember& m) {
        for (const FlagRow& r : kFlagRows)
            if (r.controlId == m.controlId)
                m.flags = r.set ? r.flags : m.flags | r.flags;
        if (Has(kLengthPages, static_cast<uint16_t>(group.groupId)) &&
            Has(kLengthControls, m.controlId))
            m.flags |= kFlagLength;
        if (Has(kMarginPages, static_cast<uint16_t>(group.groupId)) &&
            Has(kMarginControls, m.controlId))
            m.flags |= kFlagLength;
        if (group.groupId == 1024 && Has(kCreepFields, m.controlId))
            m.kind = kNumericEdit;
        if (m.controlId == Ctl::INPUT_HF_EDIT_STRING && group.groupId == 1039)
            m.flags |= kFlagKeepsSpaces;
        if (noSheetProperty &&
            ((m.controlId == Ctl::VERSION_STATIC_DRIVER_VERSION && group.groupId == 1025) ||
             (m.controlId == Ctl::VERSION2_BMP_BRAND && group.groupId == 4027)))
            m.flags |= kFlagHiddenGesture;
        if (m.kind == 47 && Has(kPictureLists, m.controlId))
            m.flags |= kFlagPictureEntries;
        if (m.kind >= 42 && m.kind <= 49 && Has(kSteadyLists, m.controlId))
            m.flags |= kFlagNeverRebound;
        if (adminLock && group.groupId == 4031 && m.lockable != 0)
            m.lockFlags |= 1;
        // A control of a setting the administrator can lock shows the padlock while it is
        // locked; the padlock says why the control is greyed.
        if (adminLock && group.groupId != 4031 && m.lockable == 0)
            if (const SettingItem* item = ItemFindBySymbol(ctx, static_cast<uint16_t>(m.symbolId)))
                if (Has(kAdminLockedKeys, static_cast<uint16_t>(item->id)))
                    m.lockable = kLockedNote;
    });
}

void GiveFavouriteValueMap(SettingsContext* ctx, SettingItem* item) {
    if (item && item->extra)
        item->extra->valueMap = kFavouriteValueMap;
}

void ShareKeys(SettingsContext* ctx) {
    if (const GroupMember* source = MemberAt(ctx, {1002, Ctl::BASIC_CHOICE_PRESETNAME}))
        for (PageControl at : kFavouriteCombos)
            if (GroupMember* m = MemberAt(ctx, at))
                m->symbolId = source->symbolId;
    for (PageControl at : {PageControl{1007, Ctl::MAINTENANCE_EDIT_PRESETNAME},
                           PageControl{1007, Ctl::MAINTENANCE_EDIT_HELP}})
        if (SettingItem* item = ItemAt(ctx, at))
            item->state = (item->state & ~uint64_t{0xC}) | 0x4;
    if (const SettingItem* name = ItemAt(ctx, {1007, Ctl::MAINTENANCE_EDIT_PRESETNAME}))
        for (PageControl at : kNameFields)
            if (SettingItem* item = ItemAt(ctx, at))
                item->offset = name->offset;
    for (const SymbolCopy& c : kSymbolCopies) {
        GroupMember* to = MemberAt(ctx, c.to);
        const GroupMember* from = MemberAt(ctx, c.from);
        if (to && from)
            to->symbolId = from->symbolId;
    }
    for (const auto& pair : kFreeSizeCopies) {
        SettingItem* to = ItemAt(ctx, {1017, pair[0]});
        const SettingItem* from = ItemAt(ctx, {1017, pair[1]});
        if (to && from) {
            to->typeWord = from->typeWord;
            to->offset = from->offset;
        }
    }
}

// The key id a control's item has, or 0.
uint16_t KeyOfControl(SettingsContext* ctx, unsigned controlId) {
    const SettingItem* item = ItemOf(ctx, ItemFindMemberByControlId(ctx, nullptr, controlId));
    return item ? static_cast<uint16_t>(item->id) : 0;
}

// The colour-balance sample's six key words name controls; they become the keys those controls
// edit (the default key of the place where a word is 0).
void BalanceKeyList(SettingsContext* ctx) {
    GroupMember* sample = MemberAt(ctx, {1038, Ctl::USER_QUALITY_SAMPLE});
    const void* record = sample ? CtlOptionListOfType(sample, 1) : nullptr;
    if (!record || record == balanceKeys)
        return;
    std::memcpy(balanceKeys, record, sizeof balanceKeys);
    for (size_t i = 0; i < kBalanceWords; ++i) {
        uint16_t& word = balanceKeys[kBalanceFirstKey + i];
        word = word ? KeyOfControl(ctx, word) : static_cast<uint16_t>(Key::rdmBrightness + i);
    }
    sample->optionList = balanceKeys;
}

// The paper preview's fourteen words name control symbols; they become the keys of those
// symbols, the second always the watermark's font name. The favourite lists and every preview
// picture share the list.
void PreviewKeyList(SettingsContext* ctx) {
    GroupMember* preview = MemberAt(ctx, {1002, Ctl::BASIC_STATIC_PREVIEW});
    const void* record = preview ? CtlOptionListOfType(preview, 8) : nullptr;
    if (!record)
        return;
    if (record != previewKeys) {
        std::memcpy(previewKeys, record, sizeof previewKeys);
        for (size_t i = 0; i < kPreviewWords; ++i) {
            uint16_t& word = previewKeys[1 + i];
            if (word == 0)
                continue;
            const SettingItem* item = ItemFindBySymbol(ctx, word);
            word = item ? static_cast<uint16_t>(item->id) : 0;
        }
        previewKeys[2] = static_cast<uint16_t>(Key::wdmWmFontName);
    }
    for (PageControl at :
         {PageControl{1001, Ctl::PRESET_ICONLIST}, PageControl{1007, Ctl::MAINTENANCE_ICONLIST}})
        if (GroupMember* list = MemberAt(ctx, at))
            list->optionList = previewKeys;
    EachMember(ctx, [](OptionGroup&, GroupMember& m) {
        if (m.controlId == Ctl::BASIC_STATIC_PREVIEW)
            m.optionList = previewKeys;
    });
}

void AliasWorkKeys(SettingsContext* ctx) {
    for (const auto& pair : kAliases) {
        SettingItem* work = ItemFind(ctx, pair[0]);
        const SettingItem* setting = ItemFind(ctx, pair[1]);
        if (work && setting) {
            work->typeWord = setting->typeWord;
            work->offset = setting->offset;
        }
    }
}

} // namespace

void PageApplyTableFixups(SettingsContext* ctx) {
    if (!ctx || !ctx->itemTable || !ItemPageTable(ctx))
        return;
    AssignChangeClasses(ctx);
    AssignMemberFlags(ctx);
    GiveFavouriteValueMap(ctx, ItemFind(ctx, Key::rdmPresetNo));
    GiveFavouriteValueMap(ctx, ItemAt(ctx, {1007, Ctl::MAINTENANCE_ICONLIST}));
    ShareKeys(ctx);
    BalanceKeyList(ctx);
    PreviewKeyList(ctx);
    AliasWorkKeys(ctx);
}
