// The settings summary text: each row of a control's summary list is its title followed by the
// formatted value of its setting, unless a fixed condition table hides it; the installed
// options and the trays expand into lists of their own. The text is rebuilt when the control
// paints and set only when it changed.
#include "ui64/pages/mod_summary.h"

#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/option_names.h"

#include "ui64/framework/core_builds.h"
#include "ui64/framework/page_state.h"
#include "ui64/pages/mod_options.h"
#include "ui64/pages/pages.h"

#include "common/catalogue/group_table.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/modules/modules.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/settings/units.h"
#include "common/storage/resource_strings.h"
#include "common/storage/store_printer.h"
#include "common/storage/user_code.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Key;

// The size of a summary text in characters, the terminating null included: Append lets at most
// 10239 characters in.
constexpr int kListChars = 10240;
// Checked after each ordinary row. With less than this left, LineEnd writes kEtc and the rest of
// the list is dropped.
constexpr int kRoomForEnd = 256;
// ModSummaryRowsOf gives each of these three controls a built-in list. Only the status text on
// page 1020 is rebuilt from here when it paints.
constexpr uint16_t kStatusPage = 1020, kStatusText = Ctl::STATUS_LIST,
                   kVersionText = Ctl::VERSION2_STATUS_LIST,
                   kLockStatusText = Ctl::LIMITATION_STATUS_EDIT_LIST;
// Where Trays() finds the tray list control. The options it offers decide which trays the summary
// names.
constexpr uint16_t kOptionPage = 1011, kTrayList = Ctl::OPTION_CHOICE_SOURCE;
// Rows with these titles don't print a value. Row() hands them to InstalledOptions() and Trays(),
// which write several lines each.
constexpr uint16_t kTitleOptions = 13442, kTitleTrays = 13444;
// Either id in a row stands for the pair: Row() picks the printed title by the region, not by
// which of the two the list holds.
constexpr uint16_t kTitleLetter = 13628, kTitleOther = 13440;
// Eight characters, written by LineEnd in place of the rows that no longer fit.
constexpr WCHAR kEtc[] = W("\u30FB\u30FB\u30FB\u30FB\u30FBetc");

// ---- The summary lists of this library's status and version texts.

// One block of the colour rows: general, text, line or image keys.
#define COLOUR_BLOCK(match, intent, dither, mode, revision, bright, contrast, sat, r, g, b)        \
    {243, 0, match}, {1113, 0, rdmICMType}, {1125, 0, intent}, {244, 0, dither}, {245, 0, mode},   \
        {1137, revision, 0}, {1114, 0, bright}, {1115, 0, contrast}, {1116, 0, sat}, {1117, 0, 0}, \
        {1118, 0, r}, {1119, 0, g}, {                                                              \
        1120, 0, b                                                                                 \
    }
// The extra step is needed because a key list such as TEXT_KEYS reaches the preprocessor as one
// argument. Passing it through __VA_ARGS__ expands it first, so COLOUR_BLOCK then sees its eleven
// separate parameters.
#define BLOCK_OF(...) COLOUR_BLOCK(__VA_ARGS__)
// The keys of each block, in the order of the block's rows.
#define GENERAL_KEYS                                                                               \
    rdmColorMatchingMode, rdmICMIntent, rdmDitherType, rdmColorMode, rdmQualityFuncColorRevision,  \
        rdmBrightness, rdmContrast, rdmSaturation, rdmColorBalanceR, rdmColorBalanceG,             \
        rdmColorBalanceB
// The eleven keys are matched to COLOUR_BLOCK's parameters by position alone. Two keys swapped
// here still compile, but print their values under each other's titles.
#define TEXT_KEYS                                                                                  \
    wdmColorMatchingText, wdmICMIntentText, wdmDitherTypeText, wdmColorModeText,                   \
        wdmQualityFuncTextColorRevision, wdmBrightnessText, wdmContrastText, wdmSaturationText,    \
        wdmColorBalanceRText, wdmColorBalanceGText, wdmColorBalanceBText
#define LINE_KEYS                                                                                  \
    wdmColorMatchingLine, wdmICMIntentLine, wdmDitherTypeLine, wdmColorModeLine,                   \
        wdmQualityFuncLineColorRevision, wdmBrightnessLine, wdmContrastLine, wdmSaturationLine,    \
        wdmColorBalanceRLine, wdmColorBalanceGLine, wdmColorBalanceBLine
#define IMAGE_KEYS                                                                                 \
    wdmColorMatchingImage, wdmICMIntentImage, wdmDitherTypeImage, wdmColorModeImage,               \
        wdmQualityFuncImageColorRevision, wdmBrightnessImage, wdmContrastImage,                    \
        wdmSaturationImage, wdmColorBalanceRImage, wdmColorBalanceGImage, wdmColorBalanceBImage

const SummaryRow kStatusRows[] = {
    {1136, rdmExtOutputprinterSide, 0},
    {240, 0, rdmDstResolutionBoth},
    {241, 0, rdmResBorder},
    {1101, rdmCharBlack, 0},
    {1102, rdmAutoCorrectPhoto, 0},
    {13182, rdmQualityFuncEnhanceBOLD, 0},
    {1103, rdmColorMatching, 0},
    {1104, 0, rdmICMIntent},
    {242, 0, rdmTTFont},
    {1105, rdmImagePrint, 0},
    {1106, rdmColorProcess, 0},
    {1107, 0, 0},
    {1108, rdmPlaneUseCMYKCyan, 0},
    {1109, rdmPlaneUseCMYKMagenta, 0},
    {1110, rdmPlaneUseCMYKYellow, 0},
    {1111, rdmPlaneUseCMYKBlack, 0},
    {13041, rdmQualityFuncTextBitmap, 0},
    {1149, rdmFuncSelectTonerSave, rdmTonerSaveDensityType},
    {13287, 0, rdmTonerSaveDensityText},
    {13288, 0, rdmTonerSaveDensityLine},
    {13289, 0, rdmTonerSaveDensityImage},
    {1202, 0, 0},
    {1112, 0, 0},
    BLOCK_OF(GENERAL_KEYS),
    {1121, 0, 0},
    {1122, 0, 0},
    BLOCK_OF(TEXT_KEYS),
    {1123, 0, 0},
    BLOCK_OF(LINE_KEYS),
    {1124, 0, 0},
    BLOCK_OF(IMAGE_KEYS),
};
// 27 single rows and four blocks of 13. It catches a row lost or added through the macros, whose
// expansion is hard to count by eye.
static_assert(std::size(kStatusRows) == 79);

#undef COLOUR_BLOCK
#undef BLOCK_OF
#undef GENERAL_KEYS
#undef TEXT_KEYS
#undef LINE_KEYS
#undef IMAGE_KEYS

// The setting whose controls show a key: a kind of object's colour setting is shown by the
// controls of the whole page's, bound to it while that kind is chosen.
uint16_t ShownThrough(unsigned key) {
    // OnTheSheets maps both the row's key and each control's key through here before comparing
    // them, so a text, line or image key can match a control bound to the general one.
    return ModelAllObjectsKey(static_cast<WORD>(key));
}

// The last three rows are also in kTextRows: with no text to show they leave an empty line behind
// instead of closing the gap.
const SummaryRow kVersionRows[] = {
    {13331, 0, 0},
    {13332, 0, wdmDriverVersion},
    {1202, 0, 0},
    {13001, 0, 0},
    {13002, 0, 0},
    {1202, 0, 0},
    {13333, 0, rdmSystemVersion},
    {13334, 0, rdmEmulationVersion},
    {13335, 0, rdmUserCode},
};

// The lock status: a row for each group of locked settings, in the order of the limitation
// dialog's boxes, the locked value while the group is locked.
const SummaryRow kLockRows[] = {
    {13760, rdmLock000InfoBitTray, dmDefaultSource},
    {13762, rdmLock000InfoBitPrintType, rdmPrnMethod},
    {13761, rdmLock000InfoBitMedia, rdmMediaType},
    {13763, rdmLock000InfoBitResolution, rdmLockDstResolutionBoth},
    {13764, rdmLock000InfoBitNupKind, rdmNUPPOSTKind},
    {13765, rdmLock000InfoBitDuplex, 0},
    {13766, rdmLock001InfoBitColor, dmColor},
    {13767, rdmLock000InfoBitDefault, 0},
};

// The leading 4 is the number ModSummaryRowsOf also passes to CtlOptionListOfType when it looks
// for a control's own list. The counts come from the arrays, so a new row needs no change here.
const SummaryRowList kStatusList{4, static_cast<uint16_t>(std::size(kStatusRows)), kStatusRows};
const SummaryRowList kVersionList{4, static_cast<uint16_t>(std::size(kVersionRows)), kVersionRows};
const SummaryRowList kLockList{4, static_cast<uint16_t>(std::size(kLockRows)), kLockRows};

// ---- Condition tables.

struct KeyIs {
    // The title id ties a condition to its row. A title that isn't in a table passes that table,
    // and first() takes only the earliest entry, so a second entry for the same title in this
    // table would have no effect.
    uint16_t title;
    uint16_t key;
    // Compared for equality with the stored value. With rdmScaleType at 3, rows 1006 and 1007 pass
    // and row 1008, which wants 1, is left out.
    int32_t value;
};
// 1: shown only when the key has the value.
const KeyIs kShownWhen[] = {
    {1006, rdmScaleType, 3},
    {1007, rdmScaleType, 3},
    {1008, rdmScaleType, 1},
    {1010, rdmFuncSelectCover, 1},
    {1011, rdmFuncSelectCover, 1},
    {1127, rdmFuncSelectBack, 1},
    {1128, rdmFuncSelectBack, 1},
    {13097, rdmFuncSelectBack, 1},
    {1016, rdmFuncSelectMark, 1},
    {1017, rdmFuncSelectMark, 1},
    {1140, rdmFuncSelectReverseCover, 1},
    {1141, rdmFuncSelectReverseCover, 1},
    {1142, rdmFuncSelectReverseCover, 1},
    {1020, rdmFuncSelectNup, 1},
    {1037, rdmFuncSelectMargin, 1},
    {1038, rdmFuncSelectMargin, 1},
    {1039, rdmFuncSelectMargin, 1},
    {1040, rdmFuncSelectMargin, 1},
    {1041, rdmFuncSelectMargin, 1},
    {1042, rdmFuncSelectMargin, 1},
    {1045, rdmFuncSelectMargin, 1},
    {1046, rdmFuncSelectMargin, 1},
    {1051, rdmFuncSelectMargin, 1},
    {1052, rdmFuncSelectMargin, 1},
    {1053, rdmFuncSelectMargin, 1},
    {13077, rdmFuncSelectMargin, 1},
    {1147, rdmExtOutput2SeparationSheet, 1},
    {13123, rdmFuncSelectPanelPriority, 0},
    {13124, rdmFuncSelectPanelPriority, 0},
    {13125, rdmFuncSelectPanelPriority, 0},
    {13126, rdmFuncSelectPanelPriority, 0},
    {13127, rdmFuncSelectPanelPriority, 0},
    {13128, rdmFuncSelectPanelPriority, 0},
    {13363, rdmFuncSelectPanelPriority, 0},
    {13567, rdmFuncSelectPanelPriority, 0},
    {13164, rdmFuncSelectCopyProtect, 1},
    {13165, rdmFuncSelectCopyProtect, 1},
    {13166, rdmFuncSelectCopyProtect, 1},
    {13167, rdmFuncSelectCopyProtect, 1},
    {13168, rdmFuncSelectCopyProtect, 1},
    {13169, rdmFuncSelectCopyProtect, 1},
    {13170, rdmFuncSelectCopyProtect, 1},
    {13171, rdmFuncSelectCopyProtect, 1},
    {13172, rdmFuncSelectCopyProtect, 1},
    {13173, rdmFuncSelectCopyProtect, 1},
    {13174, rdmFuncSelectCopyProtect, 1},
    {13175, rdmFuncSelectCopyProtect, 1},
    {13176, rdmFuncSelectCopyProtect, 1},
    {13177, rdmFuncSelectCopyProtect, 1},
    {13178, rdmFuncSelectCopyProtect, 1},
    {13179, rdmFuncSelectCopyProtect, 1},
    {13379, dmPaperSize, 256},
    {13380, dmPaperSize, 256},
    {13381, dmPaperSize, 256},
    {13383, rdmOutPaperSize, 448},
    {13384, rdmOutPaperSize, 448},
    {13385, rdmOutPaperSize, 448},
    {13400, rdmPrnMethod, 5},
    {13386, rdmPrnMethod, 2},
    {13387, rdmPrnMethod, 1},
    {13396, rdmPrnMethod, 1},
    {13391, rdmPrnMethod, 3},
    {13392, rdmPrnMethod, 3},
    {13397, rdmPrnMethod, 3},
    {13388, rdmPrnMethod, 8},
    {13393, rdmPrnMethod, 8},
    {13389, rdmPrnMethod, 9},
    {13394, rdmPrnMethod, 9},
    {13398, rdmPrnMethod, 9},
    {13401, rdmPrnMethod, 9},
    {13390, rdmPrnMethod, 10},
    {13395, rdmPrnMethod, 10},
    {13399, rdmPrnMethod, 10},
    {13402, rdmPrnMethod, 10},
    {13452, wdmImageFormJob, 1},
    {13453, wdmImageFormJob, 1},
    {13454, wdmImageFormJob, 1},
    {13657, rdmFunc2SelectFolding, 1},
    {13658, rdmFunc2SelectFolding, 1},
};
// Equal to the number of status rows by chance. The two counts are independent, and many titles
// here belong to lists that controls bring themselves.
static_assert(std::size(kShownWhen) == 79);

// Both comparisons must hold. With the watermark switched on and rdmWmKind at 2, rows 1034 and
// 13076 pass, while 1022 (kind 1) and 1035 (kind 3) are hidden.
struct BothAre {
    uint16_t title;
    uint16_t key1;
    int32_t value1;
    uint16_t key2;
    int32_t value2;
};
// 2: shown only when both keys have their values.
const BothAre kShownWhenBoth[] = {
    {1104, rdmColorMatching, 1, rdmICMType, 0},
    {1022, rdmFuncSelectWaterMark, 1, rdmWmKind, 1},
    {1023, rdmFuncSelectWaterMark, 1, rdmWmKind, 1},
    {1024, rdmFuncSelectWaterMark, 1, rdmWmKind, 1},
    {1025, rdmFuncSelectWaterMark, 1, rdmWmKind, 1},
    {1026, rdmFuncSelectWaterMark, 1, rdmWmKind, 1},
    {1027, rdmFuncSelectWaterMark, 1, rdmWmKind, 1},
    {1029, rdmFuncSelectWaterMark, 1, rdmWmKind, 1},
    {1028, rdmFuncSelectWaterMark, 1, rdmWmKind, 1},
    {13075, rdmFuncSelectWaterMark, 1, rdmWmKind, 1},
    {1034, rdmFuncSelectWaterMark, 1, rdmWmKind, 2},
    {13076, rdmFuncSelectWaterMark, 1, rdmWmKind, 2},
    {1035, rdmFuncSelectWaterMark, 1, rdmWmKind, 3},
    {1036, rdmFuncSelectWaterMark, 1, rdmWmKind, 3},
    {13287, rdmFuncSelectTonerSave, 1, rdmTonerSaveDensityType, 256},
    {13288, rdmFuncSelectTonerSave, 1, rdmTonerSaveDensityType, 256},
    {13289, rdmFuncSelectTonerSave, 1, rdmTonerSaveDensityType, 256},
    {13654, rdmFunc2SelectFolding, 1, rdmFoldingType, 5},
    {13655, rdmFunc2SelectFolding, 1, rdmFoldingType, 6},
    {13656, rdmFunc2SelectFolding, 1, rdmFoldingType, 7},
};
static_assert(std::size(kShownWhenBoth) == 20);

// 3 and 4: by the title's occurrence; key 2 of 0 names a one-key condition.
struct Occurrence {
    // Several entries may share a title here, unlike in the tables read through first() alone. The
    // occurrence chooses between them.
    uint16_t title;
    // Counts from 0 in the order the rows are built. An occurrence with no entry of its own is
    // shown, so each repeat that needs the condition must be listed, even when the condition is
    // the same.
    uint16_t occurrence;
    uint16_t key1;
    int32_t value1;
    uint16_t key2;
    int32_t value2;
};
// The occurrence also gives the watermark kind: WM(1033, 2) is the third row titled 1033 and shows
// only while rdmWmKind is 3.
#define WM(title, n)                                                                               \
    { title, n, rdmFuncSelectWaterMark, 1, rdmWmKind, (n) + 1 }
// Occurrences of the same title differ only in the key given here, which must be 1 together with
// rdmFuncSelectMargin.
#define HF(title, n, key)                                                                          \
    { title, n, rdmFuncSelectMargin, 1, key, 1 }
// The four entries for 1125 are equal but for the occurrence. Without the last three, the rows of
// the text, line and image blocks would show whatever the matching settings are.
const Occurrence kColourOccurrences[] = {
    {1125, 0, rdmColorMatching, 1, rdmICMType, 1},
    {1125, 1, rdmColorMatching, 1, rdmICMType, 1},
    {1125, 2, rdmColorMatching, 1, rdmICMType, 1},
    {1125, 3, rdmColorMatching, 1, rdmICMType, 1},
    WM(1021, 0),
    WM(1021, 1),
    WM(1030, 0),
    WM(1030, 1),
    WM(1031, 0),
    WM(1031, 1),
    WM(1032, 0),
    WM(1032, 1),
    WM(1033, 0),
    WM(1033, 1),
    WM(1033, 2),
    WM(1203, 0),
};
// 243 and 1113 exclude each other within a block: rdmColorMatching 0 shows the first, 1 the
// second, and another value neither. 1113 must also pass the operating-system table further down.
const Occurrence kMatchingOccurrences[] = {
    {243, 0, rdmColorMatching, 0, 0, 0},  {243, 1, rdmColorMatching, 0, 0, 0},
    {243, 2, rdmColorMatching, 0, 0, 0},  {243, 3, rdmColorMatching, 0, 0, 0},
    {1113, 0, rdmColorMatching, 1, 0, 0}, {1113, 1, rdmColorMatching, 1, 0, 0},
    {1113, 2, rdmColorMatching, 1, 0, 0}, {1113, 3, rdmColorMatching, 1, 0, 0},
};
// Occurrences 0, 1 and 2 of both titles stand for date, page and string, so a list has to keep its
// rows in that order.
const Occurrence kHeaderOccurrences[] = {
    HF(1043, 0, rdmHFFuncSelectDate),   HF(1043, 1, rdmHFFuncSelectPage),
    HF(1043, 2, rdmHFFuncSelectString), HF(1044, 0, rdmHFFuncSelectDate),
    HF(1044, 1, rdmHFFuncSelectPage),   HF(1044, 2, rdmHFFuncSelectString),
};
// Both occurrences are listed because an unlisted one would show even with rdmFuncSelectNup off.
const Occurrence kNupOccurrences[] = {
    {1201, 0, rdmFuncSelectNup, 1, 0, 0},
    {1201, 1, rdmFuncSelectNup, 1, 0, 0},
};
#undef WM
#undef HF

// 5: key 1 has value 1 and key 2 has one of two values.
struct OneOf {
    // Key 1 must have its one value. Key 2 may have value2 or value3.
    uint16_t title;
    uint16_t key1;
    int32_t value1;
    uint16_t key2;
    int32_t value2;
    int32_t value3;
};
// Each direction from 1 to 4 shows exactly two of the four rows: 1 gives 1047 and 1049, 2 gives
// 1048 and 1049, 3 gives 1047 and 1050, 4 gives 1048 and 1050.
const OneOf kShiftRows[] = {
    {1047, rdmFuncSelectMargin, 1, rdmShiftDir, 1, 3},
    {1048, rdmFuncSelectMargin, 1, rdmShiftDir, 2, 4},
    {1049, rdmFuncSelectMargin, 1, rdmShiftDir, 1, 2},
    {1050, rdmFuncSelectMargin, 1, rdmShiftDir, 3, 4},
};

// 6: the special-page row decided by the first page that exists and binds key 2.
struct PageKeyIs {
    // The entries are tried in table order. One counts only if its page exists and its control is
    // bound to the row's key2; then `key` and `value` decide and later entries aren't looked at.
    uint16_t title;
    uint16_t page;
    uint16_t control;
    uint16_t key;
    int32_t value;
};
// All four entries have title 1145, so the title can't tell the special pages apart; the row's
// key2 does. A row whose key2 is the setting bound to the control on page 1031 depends on
// rdmFuncSelectMark.
const PageKeyIs kSpecialPageRows[] = {
    {1145, 1030, Ctl::COVER_CHOICE_MEDIATYPE, rdmFuncSelectCover, 1},
    {1145, 1031, Ctl::MARK_CHOICE_MEDIATYPE, rdmFuncSelectMark, 1},
    {1145, 1043, Ctl::BACKCOVER_CHOICE_MEDIATYPE, rdmFuncSelectBack, 1},
    {1145, 4014, Ctl::REVERSECOVER_CHOICE_MEDIATYPE, rdmFuncSelectReverseCover, 1},
};

// 7: the operating-system kind is one of the values (-1 fills).
struct KeyIn {
    // All four slots are compared, the fillers too, so a filler must be a value the key never
    // takes.
    uint16_t title;
    uint16_t key;
    int32_t values[4];
};
// These come on top of the other tables. Row 1104, for example, needs rdmOSKind 2 or 3 as well as
// its two matching settings from kShownWhenBoth.
const KeyIn kOsRows[] = {
    {1057, rdmOSKind, {1, -1, -1, -1}}, {1148, rdmOSKind, {1, 2, -1, -1}},
    {13182, rdmOSKind, {1, 2, -1, -1}}, {1103, rdmOSKind, {2, 3, -1, -1}},
    {1104, rdmOSKind, {2, 3, -1, -1}},  {1113, rdmOSKind, {2, 3, -1, -1}},
    {1125, rdmOSKind, {2, 3, -1, -1}},  {13455, rdmOSKind, {2, 3, -1, -1}},
};

// 8: shown only with a text; an empty text leaves an empty line.
struct TextRow {
    // The type serves two tables that use the key differently: kTextRows reads the setting's text,
    // kExcludedItemRows looks up the item's description node.
    uint16_t title;
    uint16_t key;
};
const TextRow kTextRows[] = {
    {13333, rdmSystemVersion}, {13334, rdmEmulationVersion}, {13335, rdmUserCode}};

// The rows of what only a colour printer has: the cyan, magenta and yellow toners, saturation and
// colour balance (each block's). A black-only printer leaves them out.
constexpr uint16_t kColourPrinterTitles[] = {1108, 1109, 1110, 1116, 1117, 1118, 1119, 1120};

// 11 and 12.
constexpr uint16_t kTintBlockTitles[] = {13420, 13423, 13424};
// Each key names the item whose exclusion removes the row. 13420, 13423 and 13424 are in
// kTintBlockTitles too and must pass both tests.
const TextRow kExcludedItemRows[] = {
    {1058, rdmEmulation},     {13422, rdmActionSecurity}, {13421, rdmActionProof},
    {13423, rdmActionStored}, {13420, rdmActionMarge},    {13424, rdmActionOverlay},
    {13425, rdmActionPause},  {13426, rdmActionSave},     {13427, rdmActionPrintAndSave},
    {13451, wdmImageFormJob}, {13460, rdmBalanceMacro},
};

// ---- The tray table: every paper-source option of the descriptions with its tray index;
// every tray but automatic selection has a summary name, the option's own display text.

constexpr uint16_t kAutomaticTray = OptionValueOf("DMBIN_AUTO");

// Built on the first call and constant from then on, so the row pointers that ModSummaryTrayRow
// gives out stay valid while the program runs.
const std::vector<TrayTableRow>& trayTable() {
    static const std::vector<TrayTableRow> rows = [] {
        std::vector<TrayTableRow> t;
        // The source table ends with option 0. The automatic tray is kept but gets name id 0,
        // which makes Trays() skip it.
        for (const TrayOption* o = ExtTrayOptions(); o->option != 0; ++o)
            t.push_back({static_cast<uint32_t>(ExtTrayIndexOfSource(o->trayValue)), o->option,
                         o->option == kAutomaticTray ? uint16_t{0} : o->option});
        // The end row. ModSummaryTrayRow stops here and returns it for an unknown option, and its
        // name id 0 gets that option skipped as well.
        t.push_back({0, 0, 0});
        return t;
    }();
    return rows;
}

// The stored value of a setting, which the tables' conditions name (not its option value: the
// matching type's 1 is option 941, the custom density's 256 option 10295).
int64_t value(SettingsContext* ctx, unsigned key) {
    return static_cast<int64_t>(ItemGetValue(ctx, key, nullptr));
}

// Callers read nullptr as "no condition on this title" and let the row pass.
template <class Row> const Row* first(const Row* begin, const Row* end, uint16_t title) {
    for (const Row* r = begin; r != end; ++r)
        if (r->title == title)
            return r;
    return nullptr;
}

// Builds one summary text.
class SummaryText {
  public:
    // `room` counts the terminating null. The context is only borrowed and must outlive this
    // object.
    SummaryText(SettingsContext* ctx, int room) : ctx_(ctx), room_(room) {}

    // Each row of the list in order; false once the text is full.
    void Build(const SummaryRowList* list) {
        // full_ ends the loop once LineEnd has written the closing mark. `last` goes by position
        // in the list, not by what is shown: if the final row is hidden, the text ends with the
        // line break of an earlier one.
        for (int i = 0; i < list->count && !full_; ++i)
            Row(list->rows[i], i + 1 == list->count);
    }
    const WString& text() const { return text_; }

  private:
    void Append(const WCHAR* s) {
        // Append is the only place that adds to text_, so its length never passes room_ - 1 and
        // this can't wrap below zero. At the limit the result is 0 and nothing more is added.
        const size_t left = static_cast<size_t>(room_ - 1) - text_.size();
        WString part(s);
        text_ += part.substr(0, left);
    }
    void AppendString(unsigned id) {
        // Here the terminator counts, since the resource is loaded into a buffer of its own. With
        // 1 left there is room for the null alone.
        const int left = room_ - static_cast<int>(text_.size());
        if (left <= 1)
            return;
        // The vector starts zeroed, so a load that writes nothing appends an empty string.
        std::vector<WCHAR> buffer(static_cast<size_t>(left));
        ResLoadString(ctx_, id, buffer.data(), left, 1);
        Append(buffer.data());
    }
    void LineEnd(bool last) {
        // The final row gets neither a line break nor the closing mark, as nothing follows it.
        if (last)
            return;
        Append(W("\r\n"));
        // Tested after the break, so the mark stands on a line of its own. With 10240 characters
        // of room, a text of 9984 leaves 256 and goes on; at 9985 the mark is written. The option
        // and tray lists don't pass through here: within them only Append's cut limits the length,
        // and the next ordinary row that isn't last makes this test.
        if (room_ - static_cast<int>(text_.size()) < kRoomForEnd) {
            Append(kEtc);
            full_ = true;
        }
    }
    // The occurrence counter of a title at one table.
    int Counted(int table, uint16_t title) { return counters_[{table, title}]++; }
    // A title outside the table passes uncounted. Otherwise the entry with the current occurrence
    // decides.
    bool OccurrencePasses(int table, const Occurrence* begin, const Occurrence* end,
                          uint16_t title) {
        if (!first(begin, end, title))
            return true;
        // The call moves the counter on, so Shown() may run only once for each row. A second call
        // would shift every later row of this title to the next entry.
        const int n = Counted(table, title);
        for (const Occurrence* o = begin; o != end; ++o)
            if (o->title == title && o->occurrence == n)
                return value(ctx_, o->key1) == o->value1 &&
                       (o->key2 == 0 || value(ctx_, o->key2) == o->value2);
        return true;
    }
    bool SpecialPagePasses(const SummaryRow& row) {
        // Finds the page that really carries the row's setting and asks that page's switch. If no
        // entry fits, the row is shown.
        for (const PageKeyIs& p : kSpecialPageRows) {
            if (p.title != row.title)
                continue;
            OptionGroup* page = ItemFindGroup(ctx_, p.page);
            const GroupMember* m =
                page ? ItemFindMemberByControlId(ctx_, page, p.control) : nullptr;
            // A missing control, an unbound one or one bound to another setting says nothing about
            // this row, so the search goes on.
            if (!m || !m->item || m->item->id != row.key2)
                continue;
            return value(ctx_, p.key) == p.value;
        }
        return true;
    }
    // Tables 1 to 7; table 8 answers through `emptyLine`.
    bool Shown(const SummaryRow& row, bool* emptyLine) {
        // Every table has to agree, and the first refusal ends the test. emptyLine is set only by
        // the text table at the end, so a row refused earlier leaves no trace.
        const uint16_t t = row.title;
        if (const KeyIs* r = first(std::begin(kShownWhen), std::end(kShownWhen), t);
            r && value(ctx_, r->key) != r->value)
            return false;
        if (const BothAre* r = first(std::begin(kShownWhenBoth), std::end(kShownWhenBoth), t);
            r && (value(ctx_, r->key1) != r->value1 || value(ctx_, r->key2) != r->value2))
            return false;
        // The numbers 0 to 3 keep the counters of the four tables apart. These tests come before
        // the operating-system one, so a block's 1113 or 1125 is counted even if that later hides
        // it.
        if (!OccurrencePasses(0, std::begin(kColourOccurrences), std::end(kColourOccurrences), t) ||
            !OccurrencePasses(1, std::begin(kMatchingOccurrences), std::end(kMatchingOccurrences),
                              t) ||
            !OccurrencePasses(2, std::begin(kHeaderOccurrences), std::end(kHeaderOccurrences), t) ||
            !OccurrencePasses(3, std::begin(kNupOccurrences), std::end(kNupOccurrences), t))
            return false;
        // Hidden if the margin switch is off, or if the direction is neither of the row's two.
        if (const OneOf* r = first(std::begin(kShiftRows), std::end(kShiftRows), t);
            r && (value(ctx_, r->key1) != r->value1 ||
                  (value(ctx_, r->key2) != r->value2 && value(ctx_, r->key2) != r->value3)))
            return false;
        if (!SpecialPagePasses(row))
            return false;
        if (const KeyIn* r = first(std::begin(kOsRows), std::end(kOsRows), t)) {
            const int64_t v = value(ctx_, r->key);
            if (v != r->values[0] && v != r->values[1] && v != r->values[2] && v != r->values[3])
                return false;
        }
        // Reached only when all other tables let the row through, so the empty line stands for a
        // row that would otherwise be there.
        if (const TextRow* r = first(std::begin(kTextRows), std::end(kTextRows), t)) {
            WCHAR text[kTextBufferChars] = {};
            SettingItem* item = ItemFind(ctx_, r->key);
            // The user code row shows the code the jobs print, which may be none.
            const bool shown = r->key == rdmUserCode
                                   ? UserCodeOfJobs(ctx_, text)
                                   : item && ItemGetString(ctx_, item, text) && text[0] != 0;
            if (!shown) {
                *emptyLine = true;
                // Row() still writes a line break for this refusal, which keeps the lines below in
                // their place.
                return false;
            }
        }
        return true;
    }
    // Whether the model's sheets show a row's setting: not when controls are bound to it and the
    // model hides every one of them, or leaves their page out.
    bool OnTheSheets(const SummaryRow& row) {
        // The first key wins when there are two, so a row with a switch is judged by the switch's
        // controls. Headings have no key and always pass.
        const unsigned key = row.key1 ? row.key1 : row.key2;
        if (key == 0)
            return true;
        const uint16_t through = ShownThrough(key);
        // The walk over all pages runs once per mapped key. The results live as long as this
        // object, so the next rebuild sees pages and controls as they are then.
        if (const auto known = onSheets_.find(through); known != onSheets_.end())
            return known->second;
        // `bound` records that some control has the setting, `shown` that at least one of them can
        // be seen. Both loops stop at the first visible one.
        bool bound = false, shown = false;
        GroupTable* table = ItemPageTable(ctx_);
        for (int g = 0; table && g < table->count && !shown; ++g) {
            const OptionGroup& page = table->items[g];
            for (int i = 0; i < page.memberCount && !shown; ++i) {
                const GroupMember& m = page.members[i];
                if (!m.item || ShownThrough(static_cast<unsigned>(m.item->id)) != through)
                    continue;
                bound = true;
                // Both must hold for the same control: its page is in the dialog and the model
                // doesn't exclude it there.
                shown = !PageIsLeftOut(ctx_, &page) && !PageIsMemberExcluded(ctx_, &m);
            }
        }
        // A setting with no control at all counts as shown. Only one that has controls, all of
        // them hidden, is left out: two controls both excluded give false, one visible out of two
        // gives true.
        return onSheets_[through] = shown || !bound;
    }
    // Called only for ordinary rows. The option list, the tray list and the two region titles are
    // written before it and skip these tests, the one on the sheets included.
    bool LaterTablesPass(const SummaryRow& row) {
        const uint16_t t = row.title;
        // The three titles disappear only when the feature bit, the model feature and the stored
        // setting all say so.
        for (uint16_t tint : kTintBlockTitles)
            if (t == tint && CtxTestFeatureBit(8) && ModelTestFeature(ctx_, 3) &&
                value(ctx_, rdmFunc2SelectTintBlockUI) != 0)
                return false;
        if (t == 13420 && EnvIsCompanionAppInstalled(2, ctx_) != 1)
            return false;
        // A stored 0 means a black-only printer. The titles repeat in each colour block, so this
        // one test clears them from all four.
        if (value(ctx_, rdmMachineTypeColor) == 0 &&
            std::find(std::begin(kColourPrinterTitles), std::end(kColourPrinterTitles), t) !=
                std::end(kColourPrinterTitles))
            return false;
        if (const TextRow* r =
                first(std::begin(kExcludedItemRows), std::end(kExcludedItemRows), t)) {
            // An item without a description node isn't excluded and the row stays.
            DescItemNode* node = DescGetItem(r->key, ctx_);
            if (node && CondIsOptionExcluded(node, 0, ctx_))
                return false;
        }
        // Kept for last, because it may walk every page and is needed only for rows that nothing
        // else has removed.
        return OnTheSheets(row);
    }
    // Follows the order of the option table. The title is written even if no option is installed,
    // and each name ends its own line, so Row() adds no break after it.
    void InstalledOptions() {
        AppendString(kTitleOptions);
        Append(W("\r\n"));
        for (const OptionRow* r = ModOptionRows(); r->itemId != 0; ++r)
            if (ModOptionRowIsOn(ctx_, r)) {
                AppendString(r->itemId);
                Append(W("\r\n"));
            }
    }
    // A key without a setting is formatted with symbol id 0. The text buffer must hold
    // kTextBufferChars characters.
    void KeyText(unsigned key, WCHAR* text) {
        SettingItem* item = ItemFind(ctx_, key);
        ResFormatKeyValue(ctx_, item ? static_cast<unsigned>(item->symbolId) : 0, text,
                          kTextBufferChars);
    }
    // Writes four lines for each named tray: the name, then paper, media and lock. If the options
    // page or its tray list doesn't exist, the title stands alone.
    void Trays() {
        AppendString(kTitleTrays);
        Append(W("\r\n"));
        OptionGroup* page = ItemFindGroup(ctx_, kOptionPage);
        GroupMember* list = page ? ItemFindMemberByControlId(ctx_, page, kTrayList) : nullptr;
        if (!list)
            return;
        for (const OptionOffer& o : CtlOfferedOptions(ctx_, list)) {
            // Never null: an unknown option gets the end row. That row and the automatic tray both
            // have name id 0 and are skipped below.
            const TrayTableRow* row = ModSummaryTrayRow(o.value);
            if (row->nameId == 0)
                continue;
            // The offset into three runs of keys, which must stay consecutive and in the same tray
            // order. Index 2 reads rdmTray1Paper + 2, rdmTray1Media + 2 and rdmTrayLock0 + 2.
            const unsigned i = row->index;
            WCHAR text[kTextBufferChars] = {};
            AppendString(row->nameId);
            Append(W("\r\n"));
            AppendString(13446);
            KeyText(rdmTray1Paper + i, text);
            Append(text);
            Append(W("\r\n"));
            AppendString(13447);
            KeyText(rdmTray1Media + i, text);
            Append(text);
            Append(W("\r\n"));
            AppendString(13448);
            // The same pair of strings as for the switches in Value(): 370 for on, 371 for off.
            AppendString(ItemGetValue(ctx_, rdmTrayLock0 + i, nullptr) != 0 ? 370 : 371);
            Append(W("\r\n"));
        }
    }
    // A plain number the model has no description of (no choices, no single bit).
    bool undescribedNumber(const SettingItem* item) const {
        // All three must hold: no description node, no value map and not a bit type. A null item
        // gives false, which leaves the key to the ordinary formatting.
        return item && !DescFindItemBySymbol(static_cast<unsigned>(item->symbolId), ctx_) &&
               !(item->extra && item->extra->valueMap) &&
               !ItemTypeIsBit(ItemTypeCode(item->typeWord));
    }
    void Value(const SummaryRow& row) {
        SettingItem* item1 = row.key1 ? ItemFind(ctx_, row.key1) : nullptr;
        // A row without a first key counts as switched on, so its second key is printed. For
        // {1149, rdmFuncSelectTonerSave, rdmTonerSaveDensityType}, a switch at 1 prints the
        // density type and any other value prints the switch itself.
        const uint64_t v = row.key1 ? ItemGetValue(ctx_, row.key1, nullptr) : 1;
        WCHAR text[kTextBufferChars] = {};
        // Tested first, so that the row prints the same code Shown() has checked instead of the
        // stored setting.
        if (row.key2 == rdmUserCode)
            UserCodeOfJobs(ctx_, text);
        else if (v == 1 && row.key2)
            KeyText(row.key2, text);
        else if (row.key1 && undescribedNumber(item1))
            // A row's first key is the switch that lets its second show: On or Off, not 0 or 1.
            ResLoadString(ctx_, v ? 370 : 371, text, kTextBufferChars, 1);
        else if (row.key1)
            ResFormatKeyValue(ctx_, item1 ? static_cast<unsigned>(item1->symbolId) : 0, text,
                              kTextBufferChars);
        // Still empty for a row with both keys 0, which leaves the title alone on its line.
        Append(text);
    }
    // The order matters: the conditions come first and count the occurrences, then the titles with
    // output of their own, then the tests for ordinary rows. A hidden row writes neither its title
    // nor a line break, apart from the case below.
    void Row(const SummaryRow& row, bool last) {
        bool emptyLine = false;
        if (!Shown(row, &emptyLine)) {
            // Added without the room test in LineEnd. Append still keeps the text within its
            // limit.
            if (emptyLine)
                Append(W("\r\n"));
            return;
        }
        // Both lists end their own lines, so `last` plays no part and the text has a line break
        // after them even at the end.
        if (row.title == kTitleOptions) {
            InstalledOptions();
            return;
        }
        if (row.title == kTitleTrays) {
            Trays();
            return;
        }
        if (row.title == kTitleOther || row.title == kTitleLetter) {
            // The region alone chooses the title. The value comes from the keys of the row in the
            // list.
            AppendString(ItemIsLetterRegion(ctx_) ? kTitleLetter : kTitleOther);
            Value(row);
            LineEnd(last);
            return;
        }
        if (!LaterTablesPass(row))
            return;
        AppendString(row.title);
        Value(row);
        LineEnd(last);
    }

    SettingsContext* ctx_;
    int room_;
    bool full_ = false;
    WString text_;
    // By table number and title. The counts start at 0 with each new object, so every rebuild
    // needs a fresh SummaryText.
    std::map<std::pair<int, uint16_t>, int> counters_;
    // By the key ShownThrough returns, so the general, text, line and image keys of one setting
    // can share an entry.
    std::map<uint16_t, bool> onSheets_;
};

} // namespace

// Returns nullptr for a control that has no summary list. ModSummaryBuildText then falls back to
// the bound setting's text or to the window's own.
const SummaryRowList* ModSummaryRowsOf(const GroupMember* control) {
    if (!control)
        return nullptr;
    // A list the control brings itself goes before the built-in ones, even for the three control
    // ids below.
    if (const void* own = CtlOptionListOfType(control, 4))
        return static_cast<const SummaryRowList*>(own);
    if (control->controlId == kStatusText)
        return &kStatusList;
    if (control->controlId == kVersionText)
        return &kVersionList;
    if (control->controlId == kLockStatusText)
        return &kLockList;
    return nullptr;
}

// Does nothing until the control has a window, since the text is compared with the window and
// written to it.
void ModSummaryBuildText(SettingsContext* ctx, OptionGroup*, GroupMember* control) {
    if (!ctx || !control || !control->window)
        return;
    const SummaryRowList* list = ModSummaryRowsOf(control);
    WString text;
    if (list) {
        SummaryText summary(ctx, kListChars);
        summary.Build(list);
        text = summary.text();
    } else {
        std::vector<WCHAR> buffer(kTextBufferChars);
        // Without a list, the bound setting's text is used if it has a storage class and can be
        // read. Failing that, the text already in the window is taken, so that only the line-break
        // replacement below can change it.
        if (control->item && control->item->storageClass != 0 &&
            ItemGetString(ctx, control->item, buffer.data()))
            text = buffer.data();
        else {
            GetWindowTextW(control->window, buffer.data(), kTextBufferChars);
            text = buffer.data();
        }
    }
    // Turns the two characters backslash and n into a real line break, but only where the control
    // can show several lines.
    if (GetWindowLongPtrW(control->window, GWL_STYLE) & ES_MULTILINE)
        for (size_t at = text.find(W("\\n")); at != WString::npos; at = text.find(W("\\n"), at))
            text.replace(at, 2, W("\r\n"));
    // The whole window text is read, with one more character for the null, because a summary can
    // be far longer than kTextBufferChars.
    const int length = GetWindowTextLengthW(control->window);
    std::vector<WCHAR> shown(static_cast<size_t>(length) + 1);
    GetWindowTextW(control->window, shown.data(), length + 1);
    // Setting the text makes the control paint again, and painting is what calls this function for
    // the status text. Without the comparison each paint would cause the next.
    if (text != shown.data())
        SetWindowTextW(control->window, text.c_str());
}

int ModSummaryStatusMessage(SettingsContext* ctx, OptionGroup* page, GroupMember* control,
                            UINT message, WPARAM) {
    // Rebuilding on paint picks up settings changed on other pages without those pages having to
    // tell this one.
    if (message == WM_PAINT && control && control->controlId == kStatusText)
        ModSummaryBuildText(ctx, page, control);
    return 0;
}

int ModSummaryOnDialogMessage(SettingsContext* ctx, void* message, void*) {
    const auto* m = static_cast<const PageDialogMessage*>(message);
    // Messages of other pages, or without a page, are left alone. The result is 0 in every case.
    if (!m || !m->group || m->group->groupId != kStatusPage)
        return 0;
    return ModSummaryStatusMessage(ctx, m->group, m->member, m->message, m->wParam);
}

// A linear search that never returns nullptr. Callers recognise an unknown option by option 0 or
// name id 0 in the row they get.
const TrayTableRow* ModSummaryTrayRow(uint16_t option) {
    const TrayTableRow* row = trayTable().data();
    for (; row->option != 0; ++row)
        if (row->option == option)
            return row;
    return row;
}
