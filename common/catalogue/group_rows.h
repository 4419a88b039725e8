// The template's page table as constants: every page with its controls, the page framework's
// fields of the first page's controls and the paper picture's stamp filled in while compiling.
// The table is read-only data; contexts that edit pages work on their own copies.
#pragma once

#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/group_table.h"

#include <array>
#include <cstddef>

namespace qorv::catalogue {

// The symbol id of a settings key's own KMD_ name.
constexpr uint16_t SymbolOfKey(unsigned key) {
#define QORV_KEY_SYMBOL(itemId, symbolId, name)                                                    \
    if ((itemId) == key)                                                                           \
        return symbolId;
#include "common/catalogue/key_symbols.inc"
#undef QORV_KEY_SYMBOL
    return 0;
}

// The stamp the paper pictures show: type 8, then the symbols of the fourteen stamp keys (text,
// face, style, frame, colour, density, angle, size, image, image scale, place, repeat, opaque,
// pages). The page set-up binds them to their keys.
inline constexpr uint16_t kStampKeys[15] = {
    8,
    SymbolOfKey(929), // wdmWmChar
    SymbolOfKey(945), // wdmWmFontName
    SymbolOfKey(951), // wdmWmFontStyle
    SymbolOfKey(938), // wdmWmEffect
    SymbolOfKey(947), // wdmWmColor
    SymbolOfKey(937), // wdmWmDensity
    SymbolOfKey(944), // wdmWmAngle
    SymbolOfKey(946), // wdmWmFontPoint
    SymbolOfKey(930), // wdmWmImage
    SymbolOfKey(952), // wdmWmFontScale
    SymbolOfKey(939), // wdmWmPosi
    SymbolOfKey(940), // wdmWmPosiTile
    SymbolOfKey(935), // wdmWmOpaque
    SymbolOfKey(941), // wdmWmPage
};
static_assert(kStampKeys[1] != 0 && kStampKeys[14] != 0);

// The keys of the hidden-functions list's rows: their count, then one key a row.
inline constexpr uint16_t kHiddenFunctionKeys[] = {3, 450, 451, 452}; // rdmHidden2Func3-5

// The Less and More buttons of the colour balance step red, green and blue together.
inline constexpr StepRow kBalanceLessRows[] = {{Ctl::USER_QUALITY_SCROLLBAR_COLORBALANCER, -1},
                                               {Ctl::USER_QUALITY_SCROLLBAR_COLORBALANCEG, -1},
                                               {Ctl::USER_QUALITY_SCROLLBAR_COLORBALANCEB, -1}};
inline constexpr StepRow kBalanceMoreRows[] = {{Ctl::USER_QUALITY_SCROLLBAR_COLORBALANCER, 1},
                                               {Ctl::USER_QUALITY_SCROLLBAR_COLORBALANCEG, 1},
                                               {Ctl::USER_QUALITY_SCROLLBAR_COLORBALANCEB, 1}};
inline constexpr StepList kBalanceLess = {5, 3, kBalanceLessRows};
inline constexpr StepList kBalanceMore = {5, 3, kBalanceMoreRows};

// The colour balance sliders' steps (type 3: line step, page step) and the picture of each
// track, which shows what moving the thumb does: darker to lighter, flat to contrasting, grey to
// vivid, and from each colour's opposite to the colour.
inline constexpr uint16_t kBrightnessTrack[4] = {3, 1, 10, 6170};
inline constexpr uint16_t kContrastTrack[4] = {3, 1, 10, 6171};
inline constexpr uint16_t kSaturationTrack[4] = {3, 1, 10, 6172};
inline constexpr uint16_t kRedTrack[4] = {3, 1, 10, 6173};
inline constexpr uint16_t kGreenTrack[4] = {3, 1, 10, 6174};
inline constexpr uint16_t kBlueTrack[4] = {3, 1, 10, 6175};

// The colour balance sample's adjustments: type 1, two words, then six words naming the controls
// whose keys the picture is drawn with (0 each: brightness, contrast, saturation, red, green and
// blue, the keys of the whole page). The page set-up binds them to their keys.
inline constexpr uint16_t kBalanceSampleKeys[9] = {1};

// The page framework's fields of the template's members beyond control, kind and symbol: those
// of the first page, the paper page's paper and scaling choices, the paper picture's stamp, the
// colour adjustment's actions, the colour balance's step buttons and sample, the hidden-functions
// list's rows, the profile dialogs' OK actions and the saved sizes' orientation buttons.
struct MemberFields {
    int16_t pageId;
    uint16_t controlId;
    uint16_t helpId;
    uint16_t tipStringId;
    uint16_t lockStringId;
    int16_t buddyId;
    int16_t postAction;
    const void* optionList;
};
inline constexpr MemberFields kMemberFields[] = {
    {1001, Ctl::PRESET_ICONLIST, 10101, 0, 0, 2039, 1, nullptr},
    {1001, Ctl::PRESET_GROUP_COPIES, 10112, 0, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_BUTTON_CHANGE, 10108, 2503, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_STATIC_MEDIATYPE, 10103, 0, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_CHOICE_MEDIATYPE, 10103, 0, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_STATIC_SOURCETRAY, 10102, 0, 2004, 0, 0, nullptr},
    {1001, Ctl::PRESET_CHOICE_SOURCETRAY, 10102, 0, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_STATIC_OUTPUT, 10104, 0, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_CHOICE_OUTPUT, 10104, 0, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_BUTTON_INIT, 10106, 2502, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_BUTTON_UTILITY, 10115, 0, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_BUTTON_VERSION, 12812, 0, 0, 0, 250, nullptr},
    {1001, Ctl::PRESET_STATIC_PAPERSIZE, 10110, 2504, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_CHOICE_PAPERSIZE, 10110, 0, 0, 0, 1, nullptr},
    {1001, Ctl::PRESET_STATIC_PRINTSIZE, 10111, 0, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_CHOICE_PRINTSIZE, 10111, 0, 0, 0, 1, nullptr},
    {1001, Ctl::PRESET_GROUP_ORIENTATION, 10109, 2504, 0, 0, 0, nullptr},
    {1001, 2026, 10109, 0, 0, 0, 0, nullptr},
    {1001, 2027, 10109, 0, 0, 0, 0, nullptr},
    // buddy: the radio group KMD_RADIOLIST_1
    {1001, Ctl::PRESET_BMP_ORIENTATION, 10109, 0, 0, 1020, 0, nullptr},
    {1001, Ctl::PRESET_STATIC_COPIES, 10112, 0, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_EDIT_COPIES, 10112, 0, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_SPIN_COPIES, 10112, 0, 0, 2029, 0, nullptr},
    {1001, Ctl::PRESET_STATIC_PRINTTYPE, 10113, 0, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_CHOICE_PRINTTYPE, 10113, 0, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_BUTTON_PRINTTYPE, 10114, 0, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_BUTTON_DEFAULT, 104, 0, 0, 0, 1, nullptr},
    {1001, Ctl::PRESET_STATIC_COLOR, 10105, 0, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_CHOICE_COLOR, 10105, 0, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_BUTTON_MAINTENANCE, 10107, 2501, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_BMP_COLOR, 10105, 0, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_BMP_PAPERSIZE, 10110, 0, 0, 0, 0, nullptr},
    {1001, Ctl::PRESET_BMP_PRINTSIZE, 10111, 0, 0, 0, 0, nullptr},
    {1002, Ctl::BASIC_STATIC_PREVIEW, 0, 0, 0, 0, 0, kStampKeys},
    // The paper page's paper, output size and scaling choices recompute the paper keys and the
    // zoom as the first page's paper and output size do: fitted pages show and keep their ratio.
    {1002, Ctl::PRESET_CHOICE_PAPERSIZE2, 0, 0, 0, 0, 1, nullptr},
    {1002, Ctl::BASIC_CHOICE_PRINTSIZE, 0, 0, 0, 0, 1, nullptr},
    {1002, Ctl::BASIC_CHOICE_SCALE, 0, 0, 0, 0, 1, nullptr},
    {1002, Ctl::BASIC_CHOICE_SCALE_TYPE, 0, 0, 0, 0, 1, nullptr},
    // The favourites maintenance draws each favourite's preview picture, as the first page does.
    {1007, Ctl::MAINTENANCE_ICONLIST, 0, 0, 0, 2039, 0, nullptr},
    // Colour adjustment: the whole page (108) or each kind of object (109) binds the adjusted
    // controls to that set of keys, a kind of object (104-106) to its own keys; the Default
    // buttons return to the whole page and the matching type rebinds the intent (110).
    {1021, 2633, 0, 0, 0, 0, 108, nullptr},
    {1021, 2634, 0, 0, 0, 0, 109, nullptr},
    {1021, 2635, 0, 0, 0, 0, 104, nullptr},
    {1021, 2636, 0, 0, 0, 0, 105, nullptr},
    {1021, 2637, 0, 0, 0, 0, 106, nullptr},
    {1038, 2633, 0, 0, 0, 0, 108, nullptr},
    {1038, 2634, 0, 0, 0, 0, 109, nullptr},
    {1038, 2635, 0, 0, 0, 0, 104, nullptr},
    {1038, 2636, 0, 0, 0, 0, 105, nullptr},
    {1038, 2637, 0, 0, 0, 0, 106, nullptr},
    {4010, 2633, 0, 0, 0, 0, 108, nullptr},
    {4010, 2634, 0, 0, 0, 0, 109, nullptr},
    {4010, 2635, 0, 0, 0, 0, 104, nullptr},
    {4010, 2636, 0, 0, 0, 0, 105, nullptr},
    {4010, 2637, 0, 0, 0, 0, 106, nullptr},
    {1021, Ctl::USER_QUALITY_BUTTON_DEFAULT, 0, 0, 0, 0, 108, nullptr},
    {1038, Ctl::USER_BALANCE_BUTTON_DEFAULT, 0, 0, 0, 0, 108, nullptr},
    {1038, Ctl::USER_QUALITY_BUTTON_COLORBALANCEDOWN, 0, 0, 0, 0, 0, &kBalanceLess},
    {1038, Ctl::USER_QUALITY_BUTTON_COLORBALANCEUP, 0, 0, 0, 0, 0, &kBalanceMore},
    {1038, Ctl::USER_QUALITY_SAMPLE, 0, 0, 0, 0, 0, kBalanceSampleKeys},
    {1038, Ctl::USER_QUALITY_SCROLLBAR_BRIGHTNESS, 0, 0, 0, 0, 0, kBrightnessTrack},
    {1038, Ctl::USER_QUALITY_SCROLLBAR_CONTRAST, 0, 0, 0, 0, 0, kContrastTrack},
    {1038, Ctl::USER_QUALITY_SCROLLBAR_SATURATION, 0, 0, 0, 0, 0, kSaturationTrack},
    {1038, Ctl::USER_QUALITY_SCROLLBAR_COLORBALANCER, 0, 0, 0, 0, 0, kRedTrack},
    {1038, Ctl::USER_QUALITY_SCROLLBAR_COLORBALANCEG, 0, 0, 0, 0, 0, kGreenTrack},
    {1038, Ctl::USER_QUALITY_SCROLLBAR_COLORBALANCEB, 0, 0, 0, 0, 0, kBlueTrack},
    {4010, Ctl::USER_QUALITY_ICMMODE_DEFAULT, 0, 0, 0, 0, 108, nullptr},
    {1021, Ctl::ICM_CHOICE_TYPE, 0, 0, 0, 0, 110, nullptr},
    {4010, Ctl::ICM_CHOICE_TYPE2, 0, 0, 0, 0, 110, nullptr},
    // The hidden-functions list: one row for each function it switches.
    {1065, Ctl::HIDDEN_FUNC, 0, 0, 0, 0, 0, kHiddenFunctionKeys},
    // The colour profiles' Delete button deletes the selected profile (112); their Add button
    // opens the profile dialog with empty fields (2), not those of the last profile read.
    {4010, Ctl::EDIT_BUTTON_ICMMODE_DELL, 0, 0, 0, 0, 112, nullptr},
    {4010, Ctl::EDIT_BUTTON_ICMMODE_ADD, 0, 0, 0, 0, 2, nullptr},
    // The OK of the profile dialogs adds the profile (123) or stores the edited one (122).
    {4011, 1, 0, 0, 0, 0, 123, nullptr},
    {4012, 1, 0, 0, 0, 0, 122, nullptr},
    // The saved sizes' orientation buttons store the edited size into its slot (205).
    {1017, 2679, 0, 0, 0, 0, 205, nullptr},
    {1017, 2680, 0, 0, 0, 0, 205, nullptr},
};

constexpr GroupMember Member(int controlId, int kind, int symbolId) {
    GroupMember m{};
    m.symbolId = static_cast<int16_t>(symbolId);
    m.controlId = static_cast<uint16_t>(controlId);
    m.kind = static_cast<uint16_t>(kind);
    return m;
}

// A page's controls with the fields above set on those they name (a later row wins).
template <size_t N>
constexpr std::array<GroupMember, N> Filled(int pageId, std::array<GroupMember, N> members) {
    for (const MemberFields& f : kMemberFields) {
        if (f.pageId != pageId)
            continue;
        for (GroupMember& m : members) {
            if (m.controlId != f.controlId)
                continue;
            m.helpId = f.helpId;
            m.tipStringId = f.tipStringId;
            m.lockStringId = f.lockStringId;
            m.buddyId = f.buddyId;
            m.postAction = f.postAction;
            m.optionList = f.optionList;
        }
    }
    return members;
}

// The controls of every page. A member's settings key is the item id of its control symbol
// (the key column repeats it so that the table can be checked against the symbols).
#define QORV_GROUP_MEMBERS(row, pageId)                                                            \
    inline constexpr auto kMembers##row = Filled(pageId, std::to_array<GroupMember>({
#define QORV_MEMBER(controlId, kind, symbolId, keyId) Member(controlId, kind, symbolId),
#define QORV_GROUP_END(row)                                                                        \
    }));
#include "common/catalogue/group_members.inc"
#undef QORV_GROUP_MEMBERS
#undef QORV_MEMBER
#undef QORV_GROUP_END

// Page id, row, kind flags, name, help context, then the page's controls. The table's pointers
// are not const for the contexts' copies of it; nothing writes through them into this one.
template <size_t N>
constexpr OptionGroup Page(int pageId, int row, int flags, const char* name, int helpContext,
                           const std::array<GroupMember, N>& members) {
    OptionGroup g{};
    g.groupId = static_cast<int16_t>(pageId);
    g.symbolId = static_cast<uint16_t>(kGroupSymbolBase + row);
    g.flags = static_cast<uint16_t>(flags);
    g.name = name;
    g.helpContext = static_cast<uint16_t>(helpContext);
    g.members = const_cast<GroupMember*>(members.data());
    g.memberCount = static_cast<int16_t>(N);
    return g;
}

#define Row(pageId, row, flags, name, help) Page(pageId, row, flags, name, help, kMembers##row)
inline constexpr std::array<OptionGroup, kGroupCount> kGroups = {{
    Row(1001, 0, 0x1, "KMD_IDD_PRESET", 20101),
    Row(1002, 1, 0x11, "KMD_IDD_BASIC", 22001),
    Row(1003, 2, 0x11, "KMD_IDD_EDIT", 22301),
    Row(1004, 3, 0x11, "KMD_IDD_FINISH", 22701),
    Row(1042, 4, 0x4, "KMD_IDD_CVRMARK", 24001),
    Row(1005, 5, 0x11, "KMD_IDD_OTHERS", 22801),
    Row(1006, 6, 0x1, "KMD_IDD_PRINTQUALITY", 21401),
    Row(1010, 7, 0x5, "KMD_IDD_DIALOG_INIT", 20301),
    Row(1011, 8, 0x6, "KMD_IDD_DIALOG_OPTION", 21001),
    Row(1009, 9, 0x4, "KMD_IDD_TTF", 23201),
    Row(1008, 10, 0x2, "KMD_IDD_USER_CODE", 23301),
    Row(1015, 11, 0x6, "KMD_IDD_DIALOG_PRINTPOST", 20801),
    Row(1007, 12, 0x4, "KMD_IDD_MAINTENANCE", 20201),
    Row(1012, 13, 0x4, "KMD_IDD_DIALOG_ROTATION", 20401),
    Row(1013, 14, 0x4, "KMD_IDD_DIALOG_UNIT", 20501),
    Row(1014, 15, 0x4, "KMD_IDD_DIALOG_SORT", 20601),
    Row(1016, 16, 0x4, "KMD_IDD_DIALOG_ACTION", 20701),
    Row(1017, 17, 0x4, "KMD_IDD_DIALOG_FREESIZE", 20901),
    Row(1018, 18, 0x4, "KMD_IDD_DIALOG_SCALE", 21101),
    Row(1019, 19, 0x4, "KMD_IDD_DIALOG_PRINTTYPE", 21201),
    Row(1020, 20, 0x4, "KMD_IDD_DIALOG_STATUS", 0),
    Row(1021, 21, 0x20, "KMD_IDD_DIALOG_USER_PQC", 21601),
    Row(1038, 22, 0x20, "KMD_IDD_DIALOG_USER_BALANCE", 23601),
    Row(4010, 23, 0x20, "KMD_IDD_DIALOG_USER_ICMMODE", 23402),
    Row(4011, 24, 0x4, "KMD_IDD_CMMADDPROFILE", 23403),
    Row(4012, 25, 0x4, "KMD_IDD_CMMMODPROFILE", 23403),
    Row(4013, 26, 0x4, "KMD_IDD_DIALOG_ORIENTATION", 20302),
    Row(1029, 27, 0x20, "KMD_IDD_DIALOG_USER_OTHERS", 21801),
    Row(4004, 28, 0x4, "KMD_IDD_DIALOG_USER_TTF", 21402),
    Row(1022, 29, 0x4, "KMD_IDD_DIALOG_STAMP_CHAR", 22401),
    Row(1023, 30, 0x4, "KMD_IDD_DIALOG_STAMP_IMAGE", 22501),
    Row(1024, 31, 0x4, "KMD_IDD_DIALOG_MARGIN", 22601),
    Row(1030, 32, 0x4, "KMD_IDD_DIALOG_COVER", 22101),
    Row(1031, 33, 0x4, "KMD_IDD_DIALOG_MARK", 22201),
    Row(1034, 34, 0x4, "KMD_IDD_DIALOG_REMOTE", 23001),
    Row(1035, 35, 0x4, "KMD_IDD_DIALOG_ADDRESS", 23101),
    Row(1036, 36, 0x4, "KMD_IDD_DIALOG_ICM", 0),
    Row(1037, 37, 0x4, "KMD_IDD_DIALOG_OVERLAY", 23501),
    Row(1039, 38, 0x4, "KMD_IDD_DIALOG_INPUT_HFSTRING", 0),
    Row(1040, 39, 0x4, "KMD_IDD_DIALOG_COMMAND", 23701),
    Row(1041, 40, 0x4, "KMD_IDD_DIALOG_FREESIZE_INPUT", 23901),
    Row(1043, 41, 0x4, "KMD_IDD_DIALOG_BACKCOVER", 24012),
    Row(1044, 42, 0x4, "KMD_IDD_DIALOG_CHAPTER", 0),
    Row(4014, 43, 0x4, "KMD_IDD_DIALOG_REVERSECOVER", 0),
    Row(4015, 44, 0x8000, "KMD_IDD_DIALOG_CREATE_MIDFILES", 0),
    Row(4016, 45, 0x4, "KMD_IDD_MASTERPRINT", 0),
    Row(4017, 46, 0x4, "KMD_IDD_DIALOG_ILLEGALCOPY_PROTECT", 21501),
    Row(4018, 47, 0x4, "KMD_IDD_DIALOG_PAPER_POS", 0),
    Row(4019, 48, 0xa, "KMD_IDD_ADVANCED", 26101),
    Row(4020, 49, 0x4, "KMD_IDD_DIALOG_ATPASSWORD_INPUT", 0),
    Row(4021, 50, 0x4, "KMD_IDD_DIALOG_NETWORK_KEY_INPUT", 0),
    Row(4022, 51, 0x4, "KMD_IDD_DIALOG_AUTHENTICATION", 0),
    Row(4023, 52, 0x5, "KMD_IDD_UTILITY", 25101),
    Row(4024, 53, 0x4, "KMD_IDD_DIALOG_DENSITY", 21403),
    Row(4025, 54, 0x4, "KMD_IDD_DIALOG_IMAGEOVERLAY", 25201),
    Row(4026, 55, 0x4, "KMD_IDD_DIALOG_ROTATION2", 20401),
    Row(4027, 56, 0x4, "KMD_IDD_DIALOG_VERSION2", 0),
    Row(4028, 57, 0x4, "KMD_IDD_DIALOG_ROTATION3", 0),
    Row(4029, 58, 0x4, "KMD_IDD_DIALOG_DISKLIMIT", 0),
    Row(4030, 59, 0x4, "KMD_IDD_MASTERPRINT2", 0),
    Row(4031, 60, 0x4, "KMD_IDD_DIALOG_LIMITATION", 0),
    Row(4032, 61, 0x4, "KMD_IDD_DIALOG_LIMITATION_STATUS", 0),
    Row(4033, 62, 0x4, "KMD_IDD_DIALOG_EXTENSIONS", 0),
    Row(4034, 63, 0x4, "KMD_IDD_DIALOG_FOLDING", 0),
    Row(1065, 64, 0x4, "KMD_IDD_DIALOG_HIDDEN_FUNC", 0),
    Row(1032, 65, 0x4, "KMD_IDD_DIALOG_SAVE_PRESET", 21301),
    Row(1033, 66, 0x4, "KMD_IDD_DIALOG_SAVE_USER", 21901),
    Row(1025, 67, 0x4, "KMD_IDD_DIALOG_VERSION", 0),
    Row(1026, 68, 0x4, "KMD_IDD_DIALOG_USERCODE_CHANGE", 0),
    Row(1027, 69, 0x4, "KMD_IDD_DIALOG_USERCODE_INPUT", 0),
    Row(1028, 70, 0x4, "KMD_IDD_DIALOG_USERCODE_CONFIRMATION", 0),
    Row(4005, 71, 0x4, "KMD_IDD_DIALOG_PASSWORD_INPUT", 0),
    Row(4006, 72, 0x4, "KMD_IDD_DLG_STATUS", 0),
    Row(4001, 73, 0x100, "KMD_FILEOPEN", 0),
    Row(4002, 74, 0x200, "KMD_RSTOPENSAVE", 0),
    Row(4003, 75, 0x400, "KMD_FILEREFER", 0),
    Row(4007, 76, 0x800, "KMD_RPOSAVE", 0),
    Row(4008, 77, 0x1000, "KMD_RPOREFER", 0),
    Row(4009, 78, 0x2000, "KMD_FILESAVE", 0),
}};
#undef Row

inline constexpr GroupTable kTemplateGroups = {kGroupCount,
                                               const_cast<OptionGroup*>(kGroups.data())};

} // namespace qorv::catalogue
