// Every control of the document sheet that edits a setting, played as a user plays it (select,
// check, type, spin, pick from a picture list, click a radio button), and the device mode OK
// writes: one table of cases, each its own sheet.
#include "tests/pages/sheet_world.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Where a setting lies in the 1,236-byte device mode: its byte offset and size, or one bit.
struct Field {
    size_t offset;
    int size; // bytes, little-endian; 0 for a bit
    int bit;
};
constexpr Field Bytes(size_t offset, int size) {
    return {offset, size, 0};
}
// A bit setting of type code `code` (16-47) of the word at `offset`.
constexpr Field Bit(size_t offset, int code) {
    return {offset + static_cast<size_t>(code - 16) / 8, 0, (code - 16) % 8};
}

uint32_t Read(const std::vector<BYTE>& dm, const Field& f) {
    if (f.size == 0)
        return (dm[f.offset] >> f.bit) & 1;
    uint32_t value = 0;
    for (int i = f.size - 1; i >= 0; --i)
        value = value << 8 | dm[f.offset + static_cast<size_t>(i)];
    return value;
}

// The settings the cases read (offsets of the device mode).
constexpr Field kOrientation = Bytes(76, 2), kPaper = Bytes(78, 2), kCopies = Bytes(86, 2),
                kSource = Bytes(88, 2), kColour = Bytes(92, 2), kUiMode = Bytes(369, 1),
                kMedia = Bytes(432, 4), kScaleType = Bytes(440, 1), kScale = Bytes(442, 2),
                kNupLayout = Bytes(448, 2), kNupLine = Bytes(450, 1), kBinding = Bytes(451, 1),
                kShiftX = Bytes(454, 2), kMarginOdd = Bytes(458, 2), kMarginEven = Bytes(460, 2),
                kPrintArea = Bytes(582, 1), kPrintMode = Bytes(586, 1), kSortType = Bytes(540, 1),
                kCoverType = Bytes(548, 1), kBalance = Bytes(587, 1), kUserSet = Bytes(588, 1),
                kBackCoverType = Bytes(552, 1), kTTFont = Bytes(589, 1), kTonerSave = Bytes(595, 1),
                kPrintType = Bytes(732, 1), kDensityType = Bytes(1068, 2),
                kDensityText = Bytes(1070, 1), kDensityPhoto = Bytes(1072, 1),
                kBrightness = Bytes(568, 1), kRed = Bytes(571, 1), kSheetType = Bytes(544, 1),
                kSheetTray = Bytes(546, 2), kCoverMedia = Bytes(870, 2),
                kSheetMedia = Bytes(874, 2), kReverseTray = Bytes(878, 2),
                kReverseMedia = Bytes(880, 2), kReverseType = Bytes(882, 2), kGreen = Bytes(572, 1),
                kBlue = Bytes(573, 1), kChapterMedia = Bytes(876, 2), kFooterForm = Bytes(468, 1),
                kFooterText = Bytes(469, 4), kEmulation = Bytes(596, 1), kDither = Bytes(566, 2),
                kImageQuality = Bytes(590, 1), kSmoothing = Bytes(591, 1),
                kCommands = Bytes(736, 1), kCustomTray = Bytes(836, 2), kZFoldType = Bytes(904, 1),
                kFolding = Bytes(1184, 1), kLongFan = Bytes(1185, 1), kCustomFold = Bytes(1186, 1),
                kProgramFold = Bytes(1187, 1), kStampId = Bytes(538, 2), kScaleV = Bytes(444, 2),
                kTelNo = Bytes(742, 4), kShiftY = Bytes(456, 2), kAddressType = Bytes(738, 1),
                kDspUnit = Bytes(580, 1), kPrintQuality = Bytes(90, 2);
constexpr Field kZFoldOn = Bit(436, 39), kFoldOn = Bit(1016, 29);
constexpr Field kCreepInside = Bytes(1180, 2), kCreepOutside = Bytes(1182, 2);
constexpr Field kScaleOn = Bit(436, 16), kNupOn = Bit(436, 17), kDuplexOn = Bit(436, 19),
                kStampOn = Bit(436, 21), kSortOn = Bit(436, 22), kMarkOn = Bit(436, 25),
                kCoverOn = Bit(436, 26), kBackOn = Bit(436, 27), kMarginOn = Bit(436, 28),
                kTonerSaveOn = Bit(436, 29), kChaptersOn = Bit(436, 30), kReverseOn = Bit(436, 31),
                kCentre = Bit(441, 16), kUserSetOn = Bit(585, 16), kColourRevision = Bit(576, 26),
                kReverse = Bit(592, 16), kInTurn = Bit(592, 17), kWhitePaper = Bit(592, 20),
                kAppSort = Bit(592, 25), kEmfSpool = Bit(592, 26), kSkipBlank = Bit(860, 24),
                kOutsideOnly = Bit(860, 22), kJobComplete = Bit(1016, 16),
                kJobError = Bit(1016, 17);
constexpr Field kCopyProtectOn = Bit(436, 40), kBypassOwn = Bit(860, 21);
// The turn of the printed pages (1 as the layout needs, 2 as set), its half turn, and the
// direction of the image shift.
constexpr Field kTurnMode = Bytes(1066, 2), kHalfTurn = Bit(592, 27), kShiftDir = Bytes(452, 1);
// The setup page's paper boxes: a Letter page printed on A4, a custom size on the nearest
// standard one.
constexpr Field kA4Fit = Bit(860, 18), kNearStandard = Bit(860, 29);
// Separator sheets and the pages between them, the printer's own stamp and the index tabs
// turned.
constexpr Field kSeparators = Bit(860, 23), kPrinterStamp = Bit(436, 32), kIndexTurn = Bit(592, 30),
                kSeparatorCycle = Bytes(884, 2);
// The balance for the media, the back cover's media, and the user quality set's own output
// resolution.
constexpr Field kPrintSpeed = Bytes(894, 1), kBackCoverMedia = Bytes(872, 2),
                kOwnResolution = Bytes(892, 1);
// The copy-protection pattern: its colour, density, switches (one bit each, in the order
// pattern, copy guard, mask, outline, white background, tiled, wrapped), tile mask, place, the
// first four bytes of its text, and the text's style, size, angle and line spacing.
constexpr Field kCpColour = Bytes(905, 1), kCpDensity = Bytes(906, 1), kCpBits = Bytes(907, 1),
                kCpTile = Bytes(908, 1), kCpPlace = Bytes(909, 1), kCpText = Bytes(910, 4),
                kCpStyle = Bytes(1007, 1), kCpSize = Bytes(1008, 2), kCpAngle = Bytes(1010, 2),
                kCpPitch = Bytes(1012, 2), kBypassOrient = Bytes(869, 1), kPreview = Bytes(1065, 1);
// The output size of fitted pages; the user quality set's colour: adjusted for the whole page
// or one kind of object, matched in the program (its method and intent), the matching mode and
// colour mode, black text, automatic correction, the colours printed (cyan, magenta, yellow,
// black: bits 0-3), the resolution, bolder lines and text, text as glyph bitmaps, smoothed
// images and the program's colours; contrast and saturation.
constexpr Field kOutPaper = Bytes(400, 2), kAdjustMode = Bytes(556, 1),
                kAdjustObject = Bytes(557, 1), kMatchInProgram = Bytes(558, 1),
                kIcmType = Bytes(559, 1), kIcmIntent = Bytes(560, 1), kMatchingMode = Bytes(561, 1),
                kColourMode = Bytes(562, 1), kBlackText = Bytes(563, 1),
                kAutoCorrect = Bytes(564, 1), kPlanes = Bytes(574, 1), kResolution = Bytes(575, 1),
                kImagePrint = Bytes(583, 1), kColourProcess = Bytes(584, 1),
                kContrast = Bytes(569, 1), kSaturation = Bytes(570, 1);
constexpr Field kBolder = Bit(576, 27), kTextBitmap = Bit(576, 30), kFavourite = Bytes(370, 1);
// The print methods the printer allows (bit 0 locked, 1 proof, 2 stored, 3 stored print, 4
// merge, 5 remote, 6 overlay, 7 hold, 8 save), the job's settings kept in the printer's data,
// the covers' trays, the remote line, the custom density of lines, and the first four letters
// of the copy protection's font.
constexpr Field kActions = Bytes(734, 2), kSharedData = Bytes(1073, 1), kCoverTray = Bytes(550, 2),
                kBackCoverTray = Bytes(554, 2), kTelLine = Bytes(807, 1),
                kDensityLine = Bytes(1071, 1), kCpFont = Bytes(975, 4);
// The header and footer: what it prints (the date, the page number, the text, on the original
// pages only), where and in which form, its size and the first four letters of its font.
// Colour matched in the printer, by the user quality set.
constexpr Field kPrinterMatching = Bit(592, 29);
// The user's own paper size: its length (1200-dpi dots) and its orientation.
constexpr Field kFreeLength = Bytes(832, 4), kFreeWidth = Bytes(828, 4),
                kFreeOrient = Bytes(838, 2);
// The folding dialog's punching and folded corner.
constexpr Field kFoldPunch = Bit(1016, 30), kFoldCorner = Bit(1016, 31);
// The output tray; the paper's length and width (tenths of a millimetre).
constexpr Field kOutputTray = Bytes(428, 2), kPaperLength = Bytes(80, 2),
                kPaperWidth = Bytes(82, 2);
constexpr Field kHfDate = Bit(462, 16), kHfPage = Bit(462, 17), kHfText = Bit(462, 18),
                kHfOriginal = Bit(462, 19), kHfDatePlace = Bytes(463, 1),
                kHfDateForm = Bytes(464, 1), kHfPagePlace = Bytes(465, 1),
                kHfPageForm = Bytes(466, 1), kHfTextPlace = Bytes(467, 1), kHfSize = Bytes(534, 2),
                kHfFont = Bytes(502, 4);

struct Case {
    const char* steps; // played on the document sheet, then OK
    Field field;
    uint32_t value;
    Models models = kQk7700;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << c.steps << '"';
}

const std::vector<Case> kCases = {
    // Basic (1001): combos, radio buttons, typed and spun numbers.
    {"select 2009 Recycled", kMedia, 258, kBoth},
    // The arrow keys step a closed combo box's choice, as they do for a person.
    {"key 2009 down", kMedia, 258},
    {"select 2007 Tray 1", kSource, 1, kBoth},
    {"select 2017 Letter", kPaper, 1, kBoth},
    {"click 2027", kOrientation, 2, kBoth},
    {"click 2027\nclick 2026", kOrientation, 1, kBoth},
    {"type 2029 7", kCopies, 7, kBoth},
    {"scroll 2030 up", kCopies, 2, kBoth},
    {"select 2032 Proof print", kPrintType, 2},
    {"select 2013 Greyscale", kColour, 1, kBoth},
    // The output tray lists of the first two pages offer the printer's one tray.
    {"assert 2011 Standard\nselect 2011 Standard", kOutputTray, 2, kBoth},
    {"page 1002\nassert 2066 Standard\nselect 2066 Standard", kOutputTray, 2, kBoth},
    // A zoom typed scales the pages by it; a height or width typed scales them apart.
    {"type 2020 50", kScaleOn, 1},
    {"type 2020 50", kScaleV, 50, kBoth},
    // The zoom's arrows scale the pages as a typed zoom does.
    {"page 1002\nscroll 2050 up", kScaleOn, 1},
    {"page 1002\nscroll 2050 up\nscroll 2050 up", kScale, 102, kBoth},
    {"type 2415 80", kScaleOn, 1},
    {"type 2415 80\ntype 2417 60", kScaleType, 3},
    {"type 2415 80\ntype 2417 60", kScaleV, 80, kBoth},
    {"type 2415 80\ntype 2417 60", kScale, 60, kBoth},
    // Paper (1002).
    {"page 1002\nselect 2064 Thin", kMedia, 259, kBoth},
    {"page 1002\nselect 2007 Tray 2", kSource, 3, kBoth},
    {"page 1002\nselect 2017 A5", kPaper, 11, kBoth},
    {"page 1002\nclick 2027", kOrientation, 2, kBoth},
    {"page 1002\nclick 2027\nclick 2026", kOrientation, 1, kBoth},
    {"page 1002\ntype 2059 4", kCopies, 4, kBoth},
    {"page 1002\nscroll 2060 up", kCopies, 2, kBoth},
    {"page 1002\nselect 2044 Greyscale", kColour, 1, kBoth},
    {"page 1002\nselect 2041 Proof print", kPrintType, 2},
    {"page 1002\ncheck 2069 on", kScaleOn, 1},
    // A percentage scales both sides alike; fit to paper scales to the output paper.
    {"page 1002\ncheck 2069 on\nselect 2070 Percent", kScaleType, 1},
    {"page 1002\ncheck 2069 on\nselect 2070 Percent\ntype 2049 50", kScale, 50, kBoth},
    {"page 1002\ncheck 2069 on\nselect 2070 Percent\ntype 2049 50", kScaleV, 50},
    {"page 1002\ncheck 2069 on\nselect 2070 Fit to paper", kScaleType, 2, kBoth},
    {"page 1002\ntype 2049 50", kScaleOn, 1},
    {"page 1002\ncheck 2069 on\nselect 2070 Fit to paper\ntype 2049 50", kScaleType, 1},
    // Fitted to another output paper, the zoom shows and keeps the ratio of the two papers,
    // also after the paper changes: A4 on A5 is 70 %, A3 on A5 49 %.
    {"page 1002\ncheck 2069 on\nselect 2070 Fit to paper\nselect 2053 A5\nassert 2049 70",
     kScale, 70, kBoth},
    {"page 1002\ncheck 2069 on\nselect 2070 Fit to paper\nselect 2053 A5\nassert 2419 70",
     kScaleV, 70},
    {"page 1002\ncheck 2069 on\nselect 2070 Fit to paper\nselect 2053 A5\nselect 2017 A3\n"
     "assert 2049 49",
     kScale, 49},
    {"page 1002\ntype 2421 70", kScaleType, 3, kBoth},
    // A zoom typed after a height scales both sides by the zoom, and the height field says so.
    {"page 1002\ntype 2419 150\ntype 2049 80\ntype 2059 2\nassert 2419 80", kScaleV, 80},
    {"type 2415 150\ntype 2020 80", kScaleV, 80},
    {"page 1002\ncheck 2075 on", kCentre, 1, kBoth},
    // Height and width scaled apart, typed in the dialog the choice opens.
    {"page 1002\ncheck 2069 on\nselect 2070 Height and width\nok", kScaleType, 3},
    {"page 1002\ncheck 2069 on\nselect 2070 Height and width\ntype 2233 80\nok", kScaleV, 80},
    // Remote print and the telephone number its dialog asks for (its first four characters).
    {"select 2032 Remote print\ntype 2486 5550100\nok", kPrintType, 6},
    {"select 2032 Remote print\ntype 2486 5550100\nok", kTelNo, 0x30353535},
    // The kind of address it dials: each radio button stands for its own.
    {"select 2032 Remote print\nassert 2482 checked\nclick 2483\nassert 2482 unchecked\n"
     "type 2486 5550100\nok",
     kAddressType, 1},
    {"select 2032 Remote print\nclick 2483\nclick 2482\ntype 2486 5550100\nok", kAddressType, 0},
    {"select 2032 Remote print\nclick 2483\ntype 2486 5550100\ncancel\nselect 2032 Remote print\n"
     "assert 2482 checked\ntype 2486 5550100\nok",
     kAddressType, 0},
    {"page 1002\ncheck 2071 on", kCoverOn, 1, kBoth},
    {"page 1002\ncheck 2073 on", kMarkOn, 1, kBoth},
    // A media fed from the bypass tray only: with the tray taken, the duplex it blocks goes.
    {"page 1003\ncheck 2086 on\npage 1002\nselect 2064 Transparency\nexpect box 10038 -> ok",
     kDuplexOn, 0},
    // Layout (1003): picture lists by the arrow keys.
    {"page 1003\ncheck 2082 on", kNupOn, 1, kBoth},
    {"page 1003\ncheck 2082 on\nkey 2085 down", kNupLayout, 2, kBoth},
    {"page 1003\ncheck 2082 on\nselect 2083 4 pages", kNupLayout, 33, kBoth},
    {"page 1003\ncheck 2082 on\ncheck 2084 on", kNupLine, 1, kBoth},
    {"page 1003\ncheck 2086 on", kDuplexOn, 1, kBoth},
    {"page 1003\ncheck 2086 on\nkey 2087 down", kBinding, 2, kBoth},
    {"page 1003\ncheck 2103 on", kMarginOn, 1, kBoth},
    // The margins and shifts are typed in the user's unit (inches for this printer's region,
    // millimetres once the units button chose them) and kept in 1200-dpi dots; a kept value is
    // shown again as it was typed.
    {"page 1003\ncheck 2103 on\ntype 2468 1", kMarginOdd, 1200, kBoth},
    {"page 1003\ncheck 2103 on\ntype 2469 0.85", kMarginEven, 1020, kBoth},
    {"page 1003\ntype 2470 0.25", kShiftX, 300, kBoth},
    {"page 1003\ntype 2602 0.2", kShiftY, 240, kBoth},
    {"page 1003\ncheck 2103 on\ntype 2469 0.85\npage 1002\npage 1003\nassert 2469 0.85",
     kMarginEven, 1020},
    {"page 1003\nclick 2104\ntype 2396 0.5\nok", kShiftX, 600},
    {"page 1003\nclick 2104\ntype 2605 0.75\nok", kShiftY, 900},
    {"page 1003\nclick 2104\ntype 2352 1.5\nok", kMarginOdd, 1800},
    {"page 1003\nclick 2104\ntype 2355 1.96\nok", kMarginEven, 2352},
    {"page 1003\nclick 2104\ntype 2352 1.5\nok\nclick 2104\nassert 2352 1.50\nok", kMarginOdd,
     1800},
    // An arrow steps a margin by one unit's hundredth (or tenth of a millimetre).
    {"page 1003\nclick 2104\nscroll 2353 up\nscroll 2353 up\nassert 2352 0.02\nok", kMarginOdd, 24},
    // Each field's range beside it, in the unit shown.
    {"page 1003\nclick 2104\nassert 2506 0.00 - 0.98 in\nassert 2607 0.00 - 0.98 in\n"
     "assert 2508 0.00 - 1.96 in\nassert 2509 0.00 - 1.96 in\nok",
     kDspUnit, 1},
    // The units button switches every field, and its range, to millimetres.
    {"page 1003\nclick 2104\ntype 2352 1.5\nclick 2505\nclick 2182\nok\nassert 2506 0 - 25 mm\n"
     "assert 2508 0 - 50 mm\nassert 2352 38.1\nok",
     kDspUnit, 0},
    {"page 1003\nclick 2104\nclick 2505\nclick 2182\nok\ntype 2352 20\nok", kMarginOdd, 944},
    {"page 1003\nclick 2104\nclick 2505\nclick 2182\nok\nok\ntype 2470 2.5", kShiftX, 118},
    {"page 1003\nclick 2104\nclick 2505\nclick 2182\nok\nscroll 2397 up\nassert 2396 0.1\nok",
     kShiftX, 4},
    // The creep of the inner and outer pages, in the user's unit as the margins are.
    {"page 1003\nclick 2104\nassert 3187 0.00\ntype 3187 0.25\nok", kCreepInside, 300},
    {"page 1003\nclick 2104\ntype 3191 0.1\nok\nclick 2104\nassert 3191 0.10\nok", kCreepOutside,
     120},
    {"page 1003\nclick 2104\nscroll 3192 up\nassert 3191 0.01\nok", kCreepOutside, 12},
    {"page 1003\nclick 2104\nclick 2505\nclick 2182\nok\ntype 3187 5\nok", kCreepInside, 236},
    {"page 1003\ncheck 2088 on", kStampOn, 1, kBoth},
    // The stamps a new printer offers, by name.
    {"page 1003\ncheck 2088 on\nassert 2089 Confidential\nselect 2089 Draft", kStampId, 1, kBoth},
    {"page 1003\ncheck 2088 on\nselect 2089 Do not copy", kStampId, 4},
    // Edit opens the stamp the list shows, switched on or not, and keeps it as it was.
    {"page 1003\nclick 2090\nassert 2310 Confidential\nok\nassert 2089 Confidential", kStampId, 0},
    {"page 1003\ncheck 2088 on\nselect 2089 Draft\ncheck 2088 off\nclick 2090\n"
     "assert 2310 Draft\nok",
     kStampId, 1},
    // Finishing (1004).
    {"page 1004\ncheck 2106 on", kSortOn, 1, kBoth},
    {"page 1004\ncheck 2871 on", kSeparators, 1, kBoth},
    // The pages between separator sheets: typed, spun, and kept as shown when left alone; with
    // fewer copies than typed the cycle is the copies.
    {"type 2029 5\npage 1004\ncheck 2871 on\ntype 2873 5", kSeparatorCycle, 5, kBoth},
    {"type 2029 5\npage 1004\ncheck 2871 on\nscroll 2874 up\nassert 2873 2", kSeparatorCycle, 2,
     kBoth},
    {"type 2029 2\npage 1004\ncheck 2871 on\ntype 2873 5", kSeparatorCycle, 2},
    {"page 1004\ncheck 2871 on\nscroll 2874 up", kSeparatorCycle, 1},
    {"page 1004\nassert 2873 1", kSeparatorCycle, 1},
    {"page 1004\ncheck 2880 on", kPrinterStamp, 1, kBoth},
    // Other (1005).
    {"page 1005\ncheck 2110 on", kReverse, 1, kBoth},
    {"page 1005\ncheck 2111 on", kInTurn, 1, kBoth},
    {"page 1005\ncheck 2116 on", kAppSort, 1, kBoth},
    {"page 1005\nassert 2478 hidden", kEmfSpool, 1},
    {"page 1005\ncheck 2479 on", kWhitePaper, 1, kBoth},
    {"page 1005\ncheck 2888 on", kSkipBlank, 1, kBoth},
    // Blank pages printed are not skipped: saving paper on them is switched off and greyed while
    // they are printed, and free again once they are not.
    {"page 1005\ncheck 2888 on\ncheck 2479 on\nassert 2888 unchecked\nassert 2888 disabled",
     kSkipBlank, 0, kBoth},
    {"page 1005\ncheck 2479 on\ncheck 2479 off\nassert 2888 enabled\ncheck 2888 on", kSkipBlank, 1,
     kBoth},
    // The index tabs turn on tab stock only, which the media list does not offer.
    {"page 1002\nselect 2064 Labels\nexpect box 10038 -> ok\npage 1005\nassert 2818 disabled",
     kIndexTurn, 0, kBoth},
    // The printer language: the printer's choice unless one is named.
    {"page 1005\nassert 2117 Automatic", kEmulation, 255},
    {"page 1005\nselect 2117 KXDL", kEmulation, 1, kBoth},
    // Quality (1006): the print modes, and the user's own quality sets.
    {"page 1006\nclick 2126", kPrintMode, 1, kBoth},
    {"page 1006\nclick 2127", kPrintMode, 2, kBoth},
    {"page 1006\nclick 2128", kPrintMode, 3, kBoth},
    {"page 1006\nclick 2481", kPrintMode, 4, kBoth},
    {"page 1006\nclick 2565", kPrintMode, 5, kBoth},
    {"page 1006\nclick 2883", kPrintMode, 6, kBoth},
    {"page 1006\nclick 2126\nclick 2122", kPrintMode, 0, kBoth},
    // A print mode brings its screen along; the screen of a quality set stays its own. (The
    // quality set's sheet closes with OK, and then its save dialog with OK at the set's place.)
    {"page 1006\nclick 2126", kDither, 1},
    {"page 1006\nclick 2883", kDither, 2},
    {"page 1006\nclick 2126\nclick 2481", kDither, 0},
    {"page 1006\ncheck 2133 on\nclick 2136\nselect 2258 Photo\nok\nok", kDither, 1},
    {"page 1006\nassert 2134 disabled\ncheck 2133 on\nassert 2134 enabled\n"
     "assert 2126 disabled",
     kUserSetOn, 1, kBoth},
    {"page 1006\ncheck 2133 on", kUserSet, 32},
    {"page 1006\ncheck 2133 on\nkey 2134 down\nkey 2134 down", kUserSet, 34, kBoth},
    {"page 1006\ncheck 2133 on\ncheck 2133 off\nassert 2126 enabled", kUserSetOn, 0},
    // The set edited in the user quality dialog stays chosen.
    {"page 1006\ncheck 2133 on\nkey 2134 down\nclick 2136\nok\nok", kUserSet, 33},
    // Its adjustments step either side of 0, the middle of their sliders.
    {"page 1006\ncheck 2133 on\nkey 2134 down\nclick 2136\npage 1038\nscroll 2273 left\nok\nok",
     kRed, 0xFF},
    {"page 1006\ncheck 2133 on\nkey 2134 down\nclick 2136\npage 1038\nscroll 2264 right\nok\nok",
     kBrightness, 1},
    // Less and More step red, green and blue together; Restore Defaults returns every
    // adjustment to 0; the dialog's Cancel keeps none of it.
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\nclick 2503\nclick 2503\nassert 2274 "
     "2\nok\nok",
     kGreen, 2},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\nclick 2502\nok\nok", kBlue, 0xFF},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\nclick 2502\nok\nok", kRed, 0xFF},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\nclick 2503\ncancel", kRed, 0},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\nscroll 2273 right\nscroll 2264 right\n"
     "click 2644\nassert 2272 0\nok\nok",
     kRed, 0},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\nscroll 2273 right\nscroll 2264 right\n"
     "click 2644\nok\nok",
     kBrightness, 0},
    // Its image quality and smoothing, and the starting points its mode list sets them from.
    // Its image quality has a list at 600 dpi and another at 1200.
    {"page 1006\ncheck 2133 on\nclick 2136\nselect 2251 1200 dpi\nselect 2253 Level 2\nok\nok",
     kImageQuality, 2},
    {"page 1006\ncheck 2133 on\nclick 2136\nselect 2278 Level 2\nok\nok", kImageQuality, 2},
    {"page 1006\ncheck 2133 on\nclick 2136\nselect 2709 Smoothest\nok\nok", kSmoothing, 3},
    {"page 1006\ncheck 2133 on\nclick 2136\nselect 2632 Photographs\nassert 2709 Smooth\nok\nok",
     kDither, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\nselect 2632 Text and lines\nok\nok", kImageQuality, 2},
    // Its colour correction.
    {"page 1006\ncheck 2133 on\nclick 2136\ncheck 2820 on\nok\nok", kColourRevision, 1},
    // Quality (1006): the colour balance and toner saving.
    {"page 1006\nclick 2132", kBalance, 1},
    {"page 1006\nclick 3197", kBalance, 2},
    {"page 1006\nclick 3197\nclick 2131", kBalance, 0},
    {"page 1006\ncheck 2405 on", kTonerSaveOn, 1, kBoth},
    {"page 1006\ncheck 2405 on\nselect 2135 Economy", kTonerSave, 2, kBoth},
    {"page 1006\ncheck 2405 on\nselect 3027 Lighter", kDensityType, 2, kBoth},
    // The amount and density count only while toner saving is on: greyed while it is off.
    {"page 1006\nassert 2135 disabled\nassert 3027 disabled\ncheck 2405 on\n"
     "assert 2135 enabled\nassert 3027 enabled\nselect 2135 Economy\ncheck 2405 off\n"
     "assert 2135 disabled\nassert 3027 disabled",
     kTonerSaveOn, 0},
    // The custom density asks how much toner each kind of object takes.
    {"page 1006\ncheck 2405 on\nselect 3027 Custom\nassert 3031 1\nok", kDensityType, 256},
    {"page 1006\ncheck 2405 on\nselect 3027 Custom\ntype 3031 2\nok", kDensityText, 2},
    {"page 1006\ncheck 2405 on\nselect 3027 Custom\nscroll 3038 up\nok", kDensityPhoto, 2},
    // The balance for the media: each radio button stands for its own, speed first at first.
    {"page 1006\nassert 3171 checked\nclick 3169", kPrintSpeed, 1, kBoth},
    {"page 1006\nclick 3170\nassert 3171 unchecked", kPrintSpeed, 2, kBoth},
    // The Other tab of the user's quality set: toner saving and its amount, the output
    // resolution offered while its switch is on.
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\ncheck 2302 on\nok\nok", kTonerSaveOn, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\ncheck 2302 on\nassert 2303 Normal\n"
     "select 2303 Economy\nok\nok",
     kTonerSave, 2},
    // The amount counts only while toner saving is on: greyed while it is off, as on 1006.
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\nassert 2303 disabled\ncheck 2302 on\n"
     "assert 2303 enabled\nselect 2303 Economy\ncheck 2302 off\nassert 2303 disabled\nok\nok",
     kTonerSaveOn, 0},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\nassert 2885 disabled\ncheck 2884 on\n"
     "assert 2885 600 dpi\nselect 2885 1200 dpi\nok\nok",
     kOwnResolution, 4},
    // "My own settings" switched off hands the quality back to the print mode (Standard): the
    // set's dithering, its 1200 dpi and its own output resolution leave with it; switched on
    // again, the set brings its resolution back.
    {"page 1006\ncheck 2133 on\nclick 2136\nselect 2258 Photo\nok\nok\ncheck 2133 off", kDither,
     0},
    {"page 1006\ncheck 2133 on\nclick 2136\nselect 2251 1200 dpi\nok\nok\ncheck 2133 off",
     kPrintQuality, 600},
    {"page 1006\ncheck 2133 on\nclick 2136\nselect 2251 1200 dpi\nok\nok\ncheck 2133 off",
     kResolution, 3},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\ncheck 2884 on\nselect 2885 1200 dpi\nok\n"
     "ok\ncheck 2133 off",
     kOwnResolution, 3},
    {"page 1006\ncheck 2133 on\nclick 2136\nselect 2251 1200 dpi\nok\nok\ncheck 2133 off\n"
     "check 2133 on",
     kPrintQuality, 1200},
    // Its colour mode and image printing, which only its dialogs show, leave with it too: the
    // colour mode the colour choice gives (grey for Greyscale) and no image printing; Restore
    // Defaults hands them back alike. The set's colour and images stayed in the job.
    {"page 1006\ncheck 2133 on\nclick 2136\nkey 2260 down\nok\nok\ncheck 2133 off", kColourMode, 0},
    {"page 1002\nselect 2044 Greyscale\npage 1006\ncheck 2133 on\nclick 2136\nkey 2260 down\n"
     "ok\nok\ncheck 2133 off",
     kColourMode, 2},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\ncheck 2293 on\nok\nok\ncheck 2133 off",
     kImagePrint, 0, kBoth},
    {"page 1006\ncheck 2133 on\nclick 2136\nkey 2260 down\nok\nok\nclick 2138", kColourMode, 0},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\ncheck 2293 on\nok\nok\nclick 2138",
     kImagePrint, 0, kBoth},
    // So does the rest of what only its dialogs show and the job reads: black text, the colour
    // adjusted for each kind of object, the matching mode, the program's matching, brightness,
    // contrast and balance, the program's colours, text as glyph bitmaps and the font mode;
    // Restore Defaults alike. Ticked again, the set brings them back.
    {"page 1006\ncheck 2133 on\nclick 2136\ncheck 2282 off\nok\nok\ncheck 2133 off", kBlackText, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\nclick 2634\nok\nok\ncheck 2133 off", kAdjustMode, 0},
    {"page 1006\ncheck 2133 on\nclick 2136\nselect 2256 Photo\nok\nok\ncheck 2133 off",
     kMatchingMode, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\ncheck 2283 on\nkey 2572 down\nok\nok\ncheck 2133 off",
     kMatchInProgram, 0},
    {"page 1006\ncheck 2133 on\nclick 2136\ncheck 2283 on\nkey 2572 down\nok\nok\ncheck 2133 off",
     kIcmType, 0},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\ntype 2263 2\nok\nok\ncheck 2133 off",
     kBrightness, 0, kBoth},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\ntype 2266 3\nok\nok\ncheck 2133 off",
     kContrast, 0, kBoth},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\ntype 2272 5\nok\nok\ncheck 2133 off", kRed,
     0},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\ncheck 2294 on\nok\nok\ncheck 2133 off",
     kColourProcess, 0, kBoth},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\ncheck 2889 off\nok\nok\ncheck 2133 off",
     kTextBitmap, 1, kBoth},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\nclick 2821\nclick 2285\nok\nok\nok\n"
     "check 2133 off",
     kTTFont, 0, kBoth},
    {"page 1006\ncheck 2133 on\nclick 2136\ncheck 2282 off\nok\nok\nclick 2138", kBlackText, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\nclick 2821\nclick 2285\nok\nok\nok\n"
     "click 2138",
     kTTFont, 0, kBoth},
    {"page 1006\ncheck 2133 on\nclick 2136\ncheck 2282 off\nok\nok\ncheck 2133 off\n"
     "check 2133 on",
     kBlackText, 0},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\ntype 2263 2\nok\nok\ncheck 2133 off\n"
     "check 2133 on",
     kBrightness, 2, kBoth},
    // Setup (1010).
    {"page 1010\nselect 2152 Wider\nexpect box 10056 -> ok", kPrintArea, 1},
    {"page 1010\nclick 2515", kUiMode, 1, kBoth},
    {"page 1010\ncheck 2877 on", kA4Fit, 1, kBoth},
    {"page 1010\ncheck 3211 on", kNearStandard, 1, kBoth},
    // Notices (4023).
    {"page 4023\ncheck 3011 on", kJobComplete, 1, kBoth},
    {"page 4023\ncheck 3012 on", kJobError, 1, kBoth},
    // Each page's Restore Defaults puts that page's settings back.
    {"page 1002\ntype 2059 4\nclick 2076", kCopies, 1, kBoth},
    {"page 1002\ncheck 2069 on\nclick 2076\nassert 2069 unchecked", kScaleOn, 0},
    {"page 1003\ncheck 2082 on\nclick 2093\nassert 2082 unchecked", kNupOn, 0, kBoth},
    {"page 1003\ncheck 2086 on\nclick 2093", kDuplexOn, 0},
    {"page 1004\ncheck 2106 on\nclick 2107", kSortOn, 0, kBoth},
    {"page 1004\ncheck 2871 on\ntype 2873 5\nclick 2107\nassert 2873 1", kSeparatorCycle, 1},
    {"page 1005\ncheck 2110 on\nclick 2119", kReverse, 0, kBoth},
    {"page 1005\nselect 2117 KXDL\nclick 2119\nassert 2117 Automatic", kEmulation, 255},
    {"page 1006\nclick 2126\nclick 2138\nassert 2122 checked", kPrintMode, 0, kBoth},
    // ... and the Standard mode's own quality with it: the photo dithering goes.
    {"page 1006\nclick 2126\nclick 2138", kDither, 0},
    {"page 1006\nclick 2126\nclick 2138", kSmoothing, 1},
    {"page 1006\nclick 3169\nclick 2138", kPrintSpeed, 3},
    {"page 1010\nclick 2515\nclick 2161", kUiMode, 0, kBoth},
    {"page 1010\ncheck 2877 on\nclick 2161", kA4Fit, 0},
    // Dialogs opened from their buttons, a choice made there and confirmed.
    {"page 1010\nclick 2155\nclick 2186\nok", kSortType, 3},
    {"page 1010\nclick 2155\nclick 2186\nclick 2184\nok", kSortType, 1},
    // The commands sent before a job: each radio button stands for its own; the three for
    // pages up to 650 mm at 1200 dpi store 16-18, the numbers the settings interface reads.
    {"page 1010\nclick 2154\nassert 2669 checked\nclick 2672\nok", kCommands, 16},
    {"page 1010\nclick 2154\nclick 2674\nok", kCommands, 18},
    {"page 1010\nclick 2154\nclick 2674\nclick 2669\nok", kCommands, 0},
    {"page 1010\nclick 2154\nclick 2674\ncancel", kCommands, 0},
    // The tray the user's own paper size is fed from.
    {"page 1002\nselect 2017 Custom size\nassert 2697 Bypass tray\nselect 2697 Tray 2\nok",
     kCustomTray, 3},
    // The covers and inserts dialog of the paper page, and the dialogs its buttons open.
    {"page 1002\nclick 2072\ncheck 2071 on\nok", kCoverOn, 1},
    {"page 1002\ncheck 2071 on\nclick 2072\nclick 2814\nclick 2435\nok\nok", kCoverType, 2},
    {"page 1002\ncheck 2071 on\nclick 2072\nclick 2814\nclick 2436\nok\nok", kCoverType, 3},
    {"page 1002\nclick 2072\ncheck 2724 on\nok", kBackOn, 1},
    {"page 1002\nclick 2072\ncheck 2724 on\nclick 2725\nclick 2746\nok\nok", kBackCoverType, 2},
    {"page 1002\nclick 2072\nclick 2725\nassert 2865 Plain\nselect 2865 Thick 1\nok\nok",
     kBackCoverMedia, 262},
    {"page 1002\nclick 2072\ncheck 2726 on\nok", kChaptersOn, 1},
    {"page 1002\nclick 2072\ncheck 2726 on\nclick 2727\ntype 2776 5\nclick 2792\nok\nok",
     kChaptersOn, 1},
    // The inserted sheets dialog, from the paper page's button and from the covers and inserts
    // dialog; one media type serves every inserted sheet.
    {"page 1002\nclick 2074\nclick 2448\nok", kSheetType, 2},
    {"page 1002\nclick 2074\nclick 2448\ncancel", kSheetType, 1},
    {"page 1002\nclick 2074\nselect 2443 Tray 2\nok", kSheetTray, 3},
    {"page 1002\nclick 2074\nselect 2863 Thick 1\nok", kSheetMedia, 262},
    {"page 1002\nclick 2074\nselect 2863 Thick 1\nok", kCoverMedia, 262},
    {"page 1002\nclick 2072\nclick 2808\nclick 2448\nok\nok", kSheetType, 2},
    // The reversed back cover: its box, and its dialog's tray, media and printing.
    {"page 1002\nclick 2072\ncheck 2868 on\nok", kReverseOn, 1},
    {"page 1002\nclick 2072\nclick 2869\nselect 2846 Tray 2\nok\nok", kReverseTray, 3},
    {"page 1002\nclick 2072\nclick 2869\nselect 2846 Tray 2\ncancel\nok", kReverseTray, 4},
    {"page 1002\nclick 2072\nclick 2869\nclick 2857\nok\nok", kReverseType, 2},
    {"page 1002\nclick 2072\nclick 2869\nselect 2855 Thick 2\nok\nok", kReverseMedia, 263},
    {"page 1002\nclick 2072\nclick 2869\nselect 2855 Thick 2\nok\nok", kSheetMedia, 263},
    // A printed back cover or reversed back cover on its outside only: one setting for both.
    {"page 1002\nclick 2072\nclick 2725\ncheck 2898 on\nok\nok", kOutsideOnly, 1},
    {"page 1002\nclick 2072\nclick 2869\ncheck 2859 on\nok\nok", kOutsideOnly, 1},
    {"page 1002\nclick 2072\nclick 2869\ncheck 2859 on\ncancel\nok", kOutsideOnly, 0},
    // The chapters' media, shared with the other inserted sheets.
    {"page 1002\nclick 2072\nclick 2727\nselect 2867 Thick 1\nok\nok", kChapterMedia, 262},
    {"page 1002\nclick 2072\nclick 2727\nselect 2867 Thick 1\nok\nok", kSheetMedia, 262},
    {"page 1002\nclick 2072\nclick 2727\nselect 2867 Thick 1\ncancel\nok", kChapterMedia, 257},
    // The footer text's form; its own text is typed in the dialog that form opens.
    // The image shift's direction, each named in the list by its own text.
    {"page 1003\nclick 2104\nselect 2349 Right\nok", kShiftDir, 2},
    {"page 1003\nclick 2104\nselect 2349 Bottom\nok", kShiftDir, 4},
    {"page 1003\nclick 2104\ncheck 2661 on\nselect 2665 User name\nok", kFooterForm, 1},
    {"page 1003\nclick 2104\ncheck 2661 on\nselect 2665 Own text\ntype 2667 Draft\nok\nok",
     kFooterForm, 2},
    {"page 1003\nclick 2104\ncheck 2661 on\nselect 2665 Own text\ntype 2667 Draft\nok\nok",
     kFooterText, 0x66617244}, // "Draf"
    {"page 1003\nclick 2104\ncheck 2661 on\nselect 2665 Own text\ntype 2667 Draft\ncancel\n"
     "ok",
     kFooterText, 0},
    // A cancelled dialog that a choice opened puts the list back to what it showed.
    {"page 1003\nclick 2104\ncheck 2661 on\nselect 2665 Own text\ncancel\n"
     "assert 2665 Document name\nok",
     kFooterForm, 0},
    {"select 2017 Custom size\ncancel\nassert 2017 A4", kPaper, 9},
    {"click 2014\nselect 2152 Wider\nexpect box 10056 -> ok\nok", kPrintArea, 1},
    // The font dialog of the user's own quality set: its radio buttons stand for their modes.
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\nclick 2821\nclick 2285\nok\nok\nok", kTTFont,
     1},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\nclick 2821\nclick 2286\nok\nok\nok", kTTFont,
     2},
    // A locked print asks for its user and password; the password is confirmed in its own
    // dialog, and a confirmation that differs keeps the print type as it was.
    {"select 2032 Locked print\nexpect box 10004 -> ok\ntype 2241 ann\ntype 2245 1234\nok\n"
     "type 2527 1234\nok",
     kPrintType, 1},
    {"select 2032 Locked print\nexpect box 10004 -> ok\ntype 2241 ann\ntype 2245 1234\nok\n"
     "type 2527 9999\nok\nexpect box 10034 -> ok\ncancel",
     kPrintType, 0},
    // A stored print asks for its owner; cancelling the job dialog keeps the print type as it
    // was and asks nothing more.
    {"select 2032 Stored print\nexpect box 10007 -> ok\ncancel\nassert 2032 Normal print",
     kPrintType, 0},
    {"select 2032 Stored print\nexpect box 10007 -> ok\ntype 2423 ann\nok", kPrintType, 3},
    // Copy protection (1003): its box, and its dialog's pattern and hidden text.
    // Switched on, it needs its text or the copy guard: OK without either says so and opens its
    // dialog; that dialog cancelled, the sheet stays open.
    {"page 1003\ncheck 2928 on\nclick 2929\ntype 2946 COPY\nok", kCopyProtectOn, 1, kBoth},
    {"page 1003\ncheck 2928 on\nclick 2929\ncheck 2966 on\nok", kCopyProtectOn, 1},
    {"page 1003\ncheck 2928 on\nok\nexpect box 12011 -> ok\ncancel\nclick 2929\ntype 2946 COPY\n"
     "ok",
     kCopyProtectOn, 1},
    {"page 1003\ncheck 2928 on\nok\nexpect box 12011 -> ok\ncancel\ncheck 2928 off",
     kCopyProtectOn, 0},
    {"page 1003\nclick 2929\nselect 2937 Blue\nok", kCpColour, 3},
    {"page 1003\nclick 2929\ntype 2935 5\nok", kCpDensity, 5},
    {"page 1003\nclick 2929\ncheck 2938 on\nok", kCpBits, 0x01},
    {"page 1003\nclick 2929\ncheck 2966 on\nok", kCpBits, 0x02},
    {"page 1003\nclick 2929\ncheck 2959 on\nok", kCpBits, 0x08},
    {"page 1003\nclick 2929\ncheck 2960 on\nok", kCpBits, 0x10},
    {"page 1003\nclick 2929\ncheck 2961 on\nok", kCpBits, 0x20},
    {"page 1003\nclick 2929\ncheck 2962 on\nok", kCpBits, 0x40},
    // The tile masks are offered while the mask pattern is on, which takes the first of them.
    {"page 1003\nclick 2929\nassert 2941 disabled\ncheck 2939 on\nassert 2941 enabled\nok", kCpBits,
     0x04},
    {"page 1003\nclick 2929\ncheck 2939 on\nok", kCpTile, 1},
    {"page 1003\nclick 2929\ncheck 2939 on\nkey 2941 down\nok", kCpTile, 2},
    {"page 1003\nclick 2929\ntype 2946 COPY\nok", kCpText, 0x59504F43},
    {"page 1003\nclick 2929\nselect 2950 Bold\nok", kCpStyle, 1},
    {"page 1003\nclick 2929\nselect 2958 Top right\nok", kCpPlace, 4},
    {"page 1003\nclick 2929\ntype 2953 72\nok", kCpSize, 72},
    {"page 1003\nclick 2929\ntype 2956 45\nok", kCpAngle, 45},
    {"page 1003\nclick 2929\ntype 2965 140\nok", kCpPitch, 140},
    // Cancelled, or put back by its Restore Defaults, the dialog keeps nothing.
    {"page 1003\nclick 2929\nselect 2937 Blue\ncancel", kCpColour, 0},
    {"page 1003\nclick 2929\nselect 2937 Blue\nok\nclick 2929\nclick 2973\nok", kCpColour, 0},
    {"page 1003\nclick 2929\ntype 2953 72\nclick 2973\nok", kCpSize, 100},
    // The bypass tray's own orientation (1010), as a tray's orientation is stored: 1 or 2.
    {"page 1010\nclick 2835\ncheck 2836 on\nok", kBypassOwn, 1},
    {"page 1010\nclick 2835\nassert 2841 disabled\ncheck 2836 on\nclick 2841\nok", kBypassOrient,
     2},
    {"page 1010\nclick 2835\ncheck 2836 on\nclick 2841\nclick 2840\nok", kBypassOrient, 1},
    {"page 1010\nclick 2835\ncheck 2836 on\nclick 2841\ncancel", kBypassOrient, 1},
    {"page 1010\nclick 2835\ncheck 2836 on\nclick 2841\nclick 2842\nok", kBypassOrient, 1},
    // The rotation dialog (1010): the half turn is offered only while the pages turn as set.
    {"page 1010\nclick 2153\nassert 3066 disabled\nclick 3025\ncheck 3066 on\nok", kHalfTurn, 1},
    {"page 1010\nclick 2153\nclick 3025\nassert 3025 checked\nok", kTurnMode, 2},
    {"page 1010\nclick 2153\nclick 3025\nclick 3024\nassert 3066 disabled\nok", kTurnMode, 1},
    {"page 1010\nclick 2153\nclick 3025\ncheck 3066 on\ncancel", kHalfTurn, 0},
    {"page 1010\nclick 2153\nclick 3025\ncheck 3066 on\ncancel", kTurnMode, 1},
    // The utility dialog from the first page's button: notices; cancelled, and put back by its
    // Restore Defaults (the preview, with its application, below).
    {"click 3010\ncheck 3011 on\nok", kJobComplete, 1},
    {"click 3010\ncheck 3012 on\ncancel", kJobError, 0},
    {"click 3010\ncheck 3012 on\nclick 3020\nok", kJobError, 0},
    // The first page's output size, offered while the pages are fitted to a paper; the paper
    // page's height typed alone scales the pages apart.
    {"page 1002\ncheck 2069 on\nselect 2070 Fit to paper\npage 1001\nselect 2023 A5", kOutPaper,
     11, kBoth},
    {"page 1002\ntype 2419 80", kScaleV, 80, kBoth},
    {"page 1002\ntype 2419 80", kScaleType, 3},
    // The layout page's lists for landscape pages store the same settings.
    {"page 1003\ncheck 2082 on\nkey 2466 down", kNupLayout, 2, kBoth},
    {"page 1003\ncheck 2086 on\nkey 2467 down", kBinding, 2, kBoth},
    {"page 1010\nclick 2515\nclick 2514", kUiMode, 0, kBoth},
    // The user quality set's colour, each control its own setting.
    {"page 1006\ncheck 2133 on\nclick 2136\nclick 2634\nok\nok", kAdjustMode, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\nclick 2634\nclick 2636\nok\nok", kAdjustObject, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\nclick 2634\nclick 2637\nclick 2635\nok\nok",
     kAdjustObject, 0},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\nclick 2634\nclick 2637\nok\nok",
     kAdjustObject, 2},
    {"page 1006\ncheck 2133 on\nclick 2136\nselect 2256 Photo\nok\nok", kMatchingMode, 2},
    {"page 1006\ncheck 2133 on\nclick 2136\nkey 2260 down\nok\nok", kColourMode, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\ncheck 2283 on\nok\nok", kMatchInProgram, 1},
    // The method and intent of the program's matching are greyed while it is off.
    {"page 1006\ncheck 2133 on\nclick 2136\ncheck 2283 on\nkey 2572 down\nok\nok", kIcmType, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\ncheck 2283 on\nkey 2574 down\nok\nok", kIcmIntent,
     2},
    {"page 1006\ncheck 2133 on\nclick 2136\ncheck 2282 off\nok\nok", kBlackText, 0},
    {"page 1006\ncheck 2133 on\nclick 2136\ncheck 2875 on\nok\nok", kBolder, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\ncheck 2975 on\nok\nok", kBolder, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\ncheck 2638 on\nok\nok", kAutoCorrect, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\nselect 2251 1200 dpi\nok\nok", kResolution, 4},
    {"page 1006\ncheck 2133 on\nclick 2136\nkey 2278 down\nok\nok", kImageQuality, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\nscroll 2267 right\nok\nok", kContrast, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\ntype 2266 3\nok\nok", kContrast, 3},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\nscroll 2270 right\nok\nok", kSaturation, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\ntype 2269 2\nok\nok", kSaturation, 2},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\nscroll 2275 right\nok\nok", kGreen, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\nscroll 2277 right\nok\nok", kBlue, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\ntype 2276 3\nok\nok", kBlue, 3},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\ncheck 2293 on\nok\nok", kImagePrint, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\ncheck 2294 on\nok\nok", kColourProcess, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\ncheck 2296 off\nok\nok", kPlanes, 14},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\ncheck 2298 off\nok\nok", kPlanes, 13},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\ncheck 2297 off\nok\nok", kPlanes, 11},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\ncheck 2299 off\nok\nok", kPlanes, 7},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\ncheck 2889 off\nok\nok", kTextBitmap, 0},
    // The print methods the printer allows (stored print allowed at first), each box its own.
    {"page 1010\nclick 2157\ncheck 2215 on\nok", kActions, 0x09},
    {"page 1010\nclick 2157\ncheck 2212 on\nok", kActions, 0x0A},
    {"page 1010\nclick 2157\ncheck 2213 on\nok", kActions, 0x0C},
    {"page 1010\nclick 2157\ncheck 2211 on\nok", kActions, 0x18},
    {"page 1010\nclick 2157\ncheck 2429 on\nok", kActions, 0x28},
    {"page 1010\nclick 2157\ncheck 2589 on\nok", kActions, 0x48},
    {"page 1010\nclick 2157\ncheck 3042 on\nok", kActions, 0x88},
    {"page 1010\nclick 2157\ncheck 3043 on\nok", kActions, 0x108},
    {"page 1010\nclick 2157\ncheck 3043 on\ncancel", kActions, 0x08},
    // The job dialog keeps the job's settings in the printer's data when asked.
    {"click 2033\ncheck 3041 on\nok", kSharedData, 1},
    // The covers' trays and printing, the inserted sheets' printing put back.
    {"page 1002\ncheck 2071 on\nclick 2072\nclick 2814\nselect 2440 Tray 2\nok\nok", kCoverTray, 3},
    {"page 1002\ncheck 2071 on\nclick 2072\nclick 2814\nclick 2435\nclick 2431\nok\nok", kCoverType,
     1},
    {"page 1002\nclick 2072\nclick 2725\nselect 2752 Tray 2\nok\nok", kBackCoverTray, 3},
    {"page 1002\nclick 2072\nclick 2725\nclick 2745\nok\nok", kBackCoverType, 3},
    {"page 1002\nclick 2072\nclick 2725\nclick 2745\nclick 2747\nok\nok", kBackCoverType, 1},
    {"page 1002\nclick 2074\nclick 2448\nclick 2447\nok", kSheetType, 1},
    // The line a remote print dials on.
    {"select 2032 Remote print\ntype 2486 5550100\nselect 2485 Line 3\nok", kTelLine, 2},
    // The other commands sent before a job.
    {"page 1010\nclick 2154\nclick 2670\nok", kCommands, 1},
    {"page 1010\nclick 2154\nclick 2671\nok", kCommands, 2},
    {"page 1010\nclick 2154\nclick 2673\nok", kCommands, 17},
    // The custom density's sliders and its line field.
    {"page 1006\ncheck 2405 on\nselect 3027 Custom\nscroll 3032 up\nok", kDensityText, 2},
    {"page 1006\ncheck 2405 on\nselect 3027 Custom\ntype 3034 2\nok", kDensityLine, 2},
    {"page 1006\ncheck 2405 on\nselect 3027 Custom\nscroll 3035 up\nok", kDensityLine, 2},
    {"page 1006\ncheck 2405 on\nselect 3027 Custom\ntype 3037 2\nok", kDensityPhoto, 2},
    // The copy protection's sliders and font.
    {"page 1003\nclick 2929\nscroll 2934 right\nok", kCpDensity, 4},
    {"page 1003\nclick 2929\nscroll 2952 right\nok", kCpSize, 101},
    {"page 1003\nclick 2929\nscroll 2955 right\nok", kCpAngle, 1},
    {"page 1003\nclick 2929\nscroll 2964 right\nok", kCpPitch, 1},
    {"page 1003\nclick 2929\nselect 2948 DejaVu Sans\nok", kCpFont, 0x616A6544}, // "Deja"
    // The favourite chosen on any page, and in the covers and inserts dialog, is the one the
    // device mode names, its settings with it.
    {"page 1002\nselect 2036 2-sided", kFavourite, 1},
    {"page 1002\nselect 2036 2-sided", kDuplexOn, 1, kBoth},
    {"page 1003\nselect 2078 Save paper", kFavourite, 2},
    {"page 1003\nselect 2078 Save paper", kNupOn, 1, kBoth},
    {"page 1004\nselect 2095 2-sided", kFavourite, 1, kBoth},
    {"page 1005\nselect 2109 2-sided", kFavourite, 1, kBoth},
    {"page 1002\nclick 2072\nselect 2713 2-sided\nok", kFavourite, 1},
    // A name typed beside a page's favourites and saved from there is a new favourite, chosen.
    {"page 1002\ntype 2388 Mine\nclick 2038", kFavourite, 5},
    {"page 1003\ntype 2389 Mine\nclick 2080", kFavourite, 5},
    {"page 1004\ntype 2390 Mine\nclick 2097", kFavourite, 5},
    {"page 1005\ntype 2391 Mine\nclick 2115", kFavourite, 5},
    // The favourite's own sheet (Change...): Register asks for a name and adds the settings as a
    // new favourite, Overwrite replaces the one it was opened on; either closes it, the
    // favourite chosen. A change there edits that favourite: its name stays in the field.
    {"click 2003\ncheck 2082 on\nclick 11111\ntype 2452 Mine\nok\nassert 2001 Mine", kFavourite,
     5},
    {"click 2003\ncheck 2082 on\nclick 11111\ntype 2452 Mine\nok", kNupOn, 1},
    {"select 2001 2-sided\nclick 2003\ncheck 2082 on\ncheck 2084 on\nassert 2389 2-sided\n"
     "click 22222\nassert 2001 2-sided",
     kFavourite, 1},
    {"select 2001 2-sided\nclick 2003\ncheck 2082 on\nassert 2389 2-sided\nclick 22222", kNupOn,
     1},
    // Cancelling the favourite's own sheet keeps the favourite chosen, with its name.
    {"click 2003\ncheck 2082 on\ncancel\nassert 2408 Standard", kFavourite, 0, kBoth},
    {"select 2001 2-sided\nclick 2003\ncancel\nassert 2001 2-sided", kFavourite, 1, kBoth},
    // A dialog closed with OK that changed nothing keeps the favourite chosen.
    {"page 1010\nclick 3009\nok\npage 1001\nassert 2408 Standard", kFavourite, 0, kBoth},
    {"page 1010\nclick 2158\nok\npage 1001\nassert 2408 Standard", kFavourite, 0, kBoth},
    // Once the favourite's own sheet is cancelled, the first sheet keeps its own OK button.
    {"select 2001 2-sided\nclick 2003\ncheck 2082 on\ncancel\npage 1003\ncheck 2082 on\n"
     "check 2084 on",
     kNupLine, 1},
    // Each dialog's Restore Defaults puts that dialog's settings back.
    {"page 1010\nclick 2155\nclick 2186\nclick 2190\nassert 2184 checked\nok", kSortType, 1},
    {"page 1002\ncheck 2071 on\nclick 2072\nclick 2814\nclick 2435\nclick 2437\nok\nok", kCoverType,
     1},
    {"page 1002\ncheck 2071 on\nclick 2072\nclick 2814\nselect 2440 Tray 2\nclick 2437\nok\nok",
     kCoverTray, 4},
    {"page 1002\nclick 2074\nclick 2448\nclick 2449\nok", kSheetType, 1},
    {"page 1002\nclick 2074\nselect 2443 Tray 2\nclick 2449\nok", kSheetTray, 4},
    {"page 1010\nclick 2154\nclick 2672\nclick 2675\nassert 2669 checked\nok", kCommands, 0},
    {"page 1002\nclick 2072\nclick 2725\nclick 2745\nclick 2748\nok\nok", kBackCoverType, 1},
    {"page 1002\nclick 2072\nclick 2725\nselect 2752 Tray 2\nclick 2748\nok\nok", kBackCoverTray,
     4},
    {"page 1002\nclick 2072\nclick 2725\ncheck 2898 on\nclick 2748\nok\nok", kOutsideOnly, 0},
    {"page 1002\nclick 2072\nclick 2869\nclick 2857\nclick 2858\nok\nok", kReverseType, 1},
    {"page 1006\ncheck 2405 on\nselect 3027 Custom\nscroll 3032 up\nclick 3040\nok", kDensityText,
     1},
    // The scale dialog's width and the arrows of both its fields.
    {"page 1002\ncheck 2069 on\nselect 2070 Height and width\ntype 2237 60\nok", kScale, 60},
    {"page 1002\ncheck 2069 on\nselect 2070 Height and width\nscroll 2234 up\nok", kScaleV, 101},
    {"page 1002\ncheck 2069 on\nselect 2070 Height and width\nscroll 2238 up\nok", kScale, 101},
    // The margins dialog's other arrows.
    {"page 1003\nclick 2104\nscroll 2606 up\nassert 2605 0.01\nok", kShiftY, 12},
    {"page 1003\nclick 2104\nscroll 2356 up\nassert 2355 0.01\nok", kMarginEven, 12},
    // The front cover's media.
    {"page 1002\ncheck 2071 on\nclick 2072\nclick 2814\nselect 2861 Thick 1\nok\nok", kCoverMedia,
     262},
    // The user quality set's font mode chosen back, its red typed, its colour matched in the
    // printer; the colour matching page's Restore Defaults puts that page back.
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\nclick 2821\nclick 2285\nclick 2284\nok\nok\n"
     "ok",
     kTTFont, 0},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\ntype 2272 3\nok\nok", kRed, 3},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 4010\ncheck 2830 on\nok\nok", kPrinterMatching,
     1},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 4010\ncheck 2830 on\nclick 2831\n"
     "assert 2830 unchecked\nok\nok",
     kPrinterMatching, 0},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 4010\ncheck 2283 on\nkey 2574 down\nclick 2831\n"
     "assert 2574 Saturation\nok\nok",
     kIcmIntent, 1},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 4010\nclick 2634\nclick 2831\n"
     "assert 2633 checked\nok\nok",
     kAdjustMode, 0},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 4010\ncheck 2283 on\nclick 2831\nok\nok",
     kMatchInProgram, 0},
    // The reversed back cover printed blank again; the balance for the media back at speed first.
    {"page 1002\nclick 2072\nclick 2869\nclick 2857\nclick 2856\nok\nok", kReverseType, 1},
    {"page 1006\nclick 3169\nclick 3171\nassert 3169 unchecked", kPrintSpeed, 3, kBoth},
    // The Restore Defaults of the covers and inserts dialog and of the user quality set's font
    // dialog put their settings back.
    {"page 1002\nclick 2072\ncheck 2724 on\nclick 2721\nassert 2724 unchecked\nok", kBackOn, 0},
    {"page 1002\nclick 2072\ncheck 2726 on\nclick 2721\nok", kChaptersOn, 0},
    {"page 1002\nclick 2072\ncheck 2868 on\nclick 2721\nok", kReverseOn, 0},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1029\nclick 2821\nclick 2285\nclick 2287\n"
     "assert 2284 checked\nok\nok\nok",
     kTTFont, 0},
    // The custom size dialog's width typed and its length's arrow; the quality set's brightness
    // and green typed, and the whole page chosen again on its first page.
    {"select 2017 Custom size\ntype 2689 9\nok", kFreeWidth, 10800},
    {"select 2017 Custom size\nscroll 2685 up\nassert 2682 11.71\nok", kFreeLength, 14052},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\ntype 2263 2\nok\nok", kBrightness, 2},
    {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\ntype 2274 2\nok\nok", kGreen, 2},
    {"page 1006\ncheck 2133 on\nclick 2136\nclick 2634\nclick 2633\nok\nok", kAdjustMode, 0},
    // The custom size dialog's Restore Defaults puts its size, orientation and tray back.
    {"select 2017 Custom size\ntype 2682 20\nclick 2704\nassert 2682 11.70\nok", kFreeLength,
     14031},
    {"select 2017 Custom size\nclick 2702\nclick 2704\nassert 2701 checked\nok", kFreeOrient, 1},
    // The custom size's width arrow, and portrait chosen again after landscape.
    {"select 2017 Custom size\nscroll 2692 up\nassert 2689 8.28\nok", kFreeWidth, 9936},
    {"select 2017 Custom size\nclick 2702\nclick 2701\nassert 2702 unchecked\nok", kFreeOrient, 1},
    // A saved size's length and width arrows: the size chosen as the paper is the one set.
    {"select 2017 Custom size\nclick 2703\nkey 2364 down\ntype 2365 Menu\ntype 2220 9\n"
     "scroll 2221 up\ntype 2224 6\nok\nok\nselect 2017 Menu(6.00 x 9.01in)",
     kPaperLength, 2289},
    {"select 2017 Custom size\nclick 2703\nkey 2364 down\ntype 2365 Menu\ntype 2220 9\n"
     "type 2224 6\nscroll 2225 up\nok\nok\nselect 2017 Menu(6.01 x 9.00in)",
     kPaperWidth, 1527},
    {"select 2017 Custom size\nselect 2697 Tray 2\nclick 2704\nassert 2697 Bypass tray\nok",
     kCustomTray, 4},
    // The custom size dialogs show one length and one width field, each with its arrows, in
    // either unit: the other fields bound to the size lie under them and stay hidden.
    {"select 2017 Custom size\nassert 2682 visible\nassert 2685 visible\nassert 2689 visible\n"
     "assert 2692 visible\nassert 2683 hidden\nassert 2684 hidden\nassert 2686 hidden\n"
     "assert 2687 hidden\nassert 2690 hidden\nassert 2691 hidden\nassert 2693 hidden\n"
     "assert 2694 hidden\nok",
     kFreeLength, 14031},
    {"select 2017 Custom size\nclick 2695\nclick 2182\nok\nassert 2682 visible\n"
     "assert 2689 visible\nassert 2683 hidden\nassert 2684 hidden\nassert 2690 hidden\n"
     "assert 2691 hidden\nassert 2686 hidden\nassert 2693 hidden\nok",
     kDspUnit, 0},
    {"select 2017 Custom size\nclick 2703\nassert 2220 visible\nassert 2221 visible\n"
     "assert 2224 visible\nassert 2225 visible\nassert 2392 hidden\nassert 2393 hidden\n"
     "assert 2400 hidden\nassert 2401 hidden\nassert 2394 hidden\nassert 2395 hidden\n"
     "assert 2398 hidden\nassert 2399 hidden\nok\nok",
     kPaper, 256},
    {"select 2017 Custom size\nclick 2695\nclick 2182\nok\nclick 2703\nassert 2220 visible\n"
     "assert 2224 visible\nassert 2392 hidden\nassert 2400 hidden\nassert 2394 hidden\n"
     "assert 2398 hidden\nok\nok",
     kDspUnit, 0},
    // The header and footer of the margins dialog: each box, list, field and arrow its own
    // setting; the dialog's Cancel keeps none of it.
    {"page 1003\nclick 2104\ncheck 2651 on\nok", kHfDate, 1},
    {"page 1003\nclick 2104\ncheck 2651 on\nkey 2653 down\nok", kHfDatePlace, 4},
    {"page 1003\nclick 2104\ncheck 2651 on\nkey 2655 down\nok", kHfDateForm, 5},
    {"page 1003\nclick 2104\ncheck 2656 on\nok", kHfPage, 1},
    {"page 1003\nclick 2104\ncheck 2656 on\nkey 2658 down\nok", kHfPagePlace, 6},
    {"page 1003\nclick 2104\ncheck 2656 on\nkey 2660 down\nok", kHfPageForm, 1},
    {"page 1003\nclick 2104\ncheck 2661 on\nok", kHfText, 1},
    {"page 1003\nclick 2104\ncheck 2661 on\nkey 2663 down\nok", kHfTextPlace, 2},
    {"page 1003\nclick 2104\ncheck 2893 on\nok", kHfOriginal, 1},
    {"page 1003\nclick 2104\ntype 2649 24\nok", kHfSize, 24},
    {"page 1003\nclick 2104\nscroll 2650 right\nassert 2649 11\nok", kHfSize, 11},
    {"page 1003\nclick 2104\nselect 2647 DejaVu Sans\nok", kHfFont, 0x616A6544}, // "Deja"
    {"page 1003\nclick 2104\ncheck 2651 on\ntype 2649 24\ncancel", kHfDate, 0},
    {"page 1003\nclick 2104\ncheck 2651 on\ntype 2649 24\ncancel", kHfSize, 10},
    // The margins dialog's Restore Defaults puts its settings back, the header and footer's
    // with the margins'.
    {"page 1003\nclick 2104\ncheck 2651 on\nclick 2357\nassert 2651 unchecked\nok", kHfDate, 0},
    {"page 1003\nclick 2104\ntype 2649 24\nclick 2357\nassert 2649 10\nok", kHfSize, 10},
    {"page 1003\nclick 2104\ncheck 2656 on\nkey 2658 down\nclick 2357\nok", kHfPagePlace, 5},
    {"page 1003\nclick 2104\ntype 2352 1.5\nclick 2357\nassert 2352 0.00\nok", kMarginOdd, 0},
    {"page 1003\nclick 2104\nselect 2349 Right\nclick 2357\nok", kShiftDir, 0},
    // The units dialog: inches chosen again after millimetres, and its Cancel, keep inches; so
    // does the margins dialog's Cancel after millimetres were chosen.
    {"page 1003\nclick 2104\nclick 2505\nassert 2183 checked\nclick 2182\nclick 2183\nok\n"
     "assert 2506 0.00 - 0.98 in\nok",
     kDspUnit, 1},
    {"page 1003\nclick 2104\nclick 2505\nclick 2182\ncancel\nassert 2506 0.00 - 0.98 in\nok",
     kDspUnit, 1},
    {"page 1003\nclick 2104\nclick 2505\nclick 2182\nok\ncancel", kDspUnit, 1},
    // The QK7600 alone: the normal print only (it has no storage unit), the standard print area,
    // its own favourites and the number a new one takes, and the Restore Defaults of the first
    // and the utility page.
    {"select 2001 Toner save", kFavourite, 3, kQk7600},
    {"select 2032 Normal print", kPrintType, 0, kQk7600},
    {"page 1002\nselect 2041 Normal print", kPrintType, 0, kQk7600},
    {"page 1002\ntype 2388 Mine\nclick 2038", kFavourite, 4, kQk7600},
    {"page 1003\ntype 2389 Mine\nclick 2080", kFavourite, 4, kQk7600},
    {"page 1004\ntype 2390 Mine\nclick 2097", kFavourite, 4, kQk7600},
    {"page 1005\ntype 2391 Mine\nclick 2115", kFavourite, 4, kQk7600},
    {"page 1010\nselect 2152 Standard", kPrintArea, 0, kQk7600},
    {"type 2029 3\nclick 2034", kCopies, 1, kQk7600},
    {"page 4023\ncheck 3011 on\nclick 3020", kJobComplete, 0, kQk7600},
};

class SheetControlsTest : public SheetTest, public ::testing::WithParamInterface<Case> {
  protected:
    // The printer's notification service offers both job notices, so that the sheet offers them.
    void SetUp() override {
        SheetTest::SetUp();
        OfferNotices();
    }
    void OfferNotices() {
        std::filesystem::create_directories(HostPath(u"C:\\QorvStandIn"));
        std::ofstream(HostPath(u"C:\\QorvStandIn\\notify.ini"), std::ios::binary)
            << "[Capabilities]\r\n" << qorv::MachineUtf8(printerName) << "=3\r\n";
    }
    // Plays the case's steps over `in`, then OK, and checks the setting the device mode holds.
    void PlayCase(std::vector<BYTE> in) {
        const Case& c = GetParam();
        std::vector<BYTE> out(1236);
        const std::string script = std::string(c.steps) + "\nok\n";
        EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDOK)
            << script;
        EXPECT_EQ(Read(out, c.field), c.value) << script;
    }
};

TEST_P(SheetControlsTest, StoresWhatTheUserChose) {
    PlayCase(Devmode());
}

INSTANTIATE_TEST_SUITE_P(DocumentSheet, SheetControlsTest,
                         ::testing::ValuesIn(RowsFor(kCases, kQk7700)));

// The preview before printing, on a machine where the preview application is installed (without
// it the box is not offered): the utility dialog's box, and its Restore Defaults.
const std::vector<Case> kPreviewCases = {
    {"click 3010\ncheck 3068 on\nok", kPreview, 1},
    {"click 3010\ncheck 3012 on\ncheck 3068 on\nclick 3020\nok", kJobError, 0},
    {"click 3010\ncheck 3068 on\nclick 3020\nok", kPreview, 0},
};

class PreviewSheetTest : public SheetControlsTest {
  protected:
    void SetUp() override {
        SheetControlsTest::SetUp();
        const AsAdministrator administrator; // the application's installer
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TOLVA\\Zelmora\\Preview", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        DWORD version = 1;
        RegSetValueExW(key, u"VERSION", 0, REG_DWORD, reinterpret_cast<BYTE*>(&version), 4);
        RegCloseKey(key);
    }
};

TEST_P(PreviewSheetTest, StoresWhatTheUserChose) {
    PlayCase(Devmode());
}

INSTANTIATE_TEST_SUITE_P(DocumentSheet, PreviewSheetTest, ::testing::ValuesIn(kPreviewCases));

// A number typed outside its field's range is never stored: leaving the field brings it to the
// nearer end of the range, and a message says so with the range. Pressed straight after
// typing, OK keeps the sheet open until the message was read; the next OK stores the number the
// message names.
struct RangeCase {
    const char* steps; // played on the document sheet
    Field field;
    uint32_t value;
    UINT message; // the string of the message leaving the field shows, 0 for none
    const char* text;
    bool straightOk = false; // OK at once; else the user moves to another page first
    bool inDialog = false;   // typed in a dialog that the message keeps open: OK closes it
};
void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << '"' << c.steps << '"';
}

const char kCopiesRange[] =
    "The number of copies must be from 1 to 999. It was set to the nearest value in that range.";
const char kScaleRange[] =
    "The scale must be from 20 to 400 percent. It was set to the nearest value in that range.";
const char kCycleRange[] =
    "This number must be from 1 to 99. It was set to the nearest value in that range.";
const char kMarginRange[] = "The margin is outside the range the printer allows. It was set to "
                            "the nearest value in that range.";
const RangeCase kRangeCases[] = {
    {"type 2029 0", kCopies, 1, 239, kCopiesRange},
    {"page 1002\ntype 2059 0", kCopies, 1, 239, kCopiesRange},
    {"page 1002\ncheck 2069 on\nselect 2070 Percent\ntype 2049 5", kScale, 20, 235, kScaleRange},
    {"page 1002\ncheck 2069 on\nselect 2070 Percent\ntype 2049 900", kScale, 400, 235, kScaleRange},
    {"page 1004\ncheck 2871 on\ntype 2873 0", kSeparatorCycle, 1, 7007, kCycleRange},
    // Copies, the scale and the separator sheets' page count take a number past their range, to
    // say so rather than keep its first three digits.
    {"type 2029 1000", kCopies, 999, 239, kCopiesRange},
    {"page 1002\ncheck 2069 on\nselect 2070 Percent\ntype 2049 4000", kScale, 400, 235, kScaleRange},
    {"type 2029 200\npage 1004\ncheck 2871 on\ntype 2873 1000", kSeparatorCycle, 99, 7007,
     kCycleRange},
    {"type 2029 0", kCopies, 1, 239, kCopiesRange, true},
    {"page 1002\ntype 2059 1000", kCopies, 999, 239, kCopiesRange, true},
    {"page 1002\ncheck 2069 on\nselect 2070 Percent\ntype 2049 900", kScale, 400, 235,
     kScaleRange, true},
    {"type 2029 200\npage 1004\ncheck 2871 on\ntype 2873 1000", kSeparatorCycle, 99, 7007,
     kCycleRange, true},
    // The binding margins and the shifts, each past its own end.
    {"page 1003\ncheck 2103 on\ntype 2468 3000", kMarginOdd, 2362, 10021, kMarginRange},
    {"page 1003\ncheck 2103 on\ntype 2469 9999", kMarginEven, 2362, 10021, kMarginRange, true},
    {"page 1003\ntype 2470 2000", kShiftX, 1181, 10021, kMarginRange},
    {"page 1003\ntype 2602 1500", kShiftY, 1181, 10021, kMarginRange, true},
    // The margins dialog's fields take a number past their range, to say so rather than cut it.
    {"page 1003\nclick 2104\ntype 2396 3000", kShiftX, 1181, 10021, kMarginRange, true, true},
    {"page 1003\nclick 2104\ntype 2352 2.5", kMarginOdd, 2362, 10021, kMarginRange, true, true},
};

class SheetRangeTest : public SheetTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(SheetRangeTest, TypedNumbersOutsideTheRangeAreBroughtIntoIt) {
    const RangeCase& c = GetParam();
    std::vector<BYTE> in = Devmode();
    std::vector<BYTE> out(1236);
    std::string script = std::string(c.steps) + (c.straightOk ? "\nok\n" : "\npage 1005\n");
    if (c.message)
        script += "expect box " + std::to_string(c.message) + " -> ok\nok\n";
    else if (!c.straightOk)
        script += "ok\n";
    if (c.inDialog)
        script += "ok\n";
    EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(in.data())),
              IDOK)
        << script;
    EXPECT_EQ(Read(out, c.field), c.value) << script;
    if (c.text) {
        EXPECT_NE(output.find(std::string("box: ") + c.text), std::string::npos) << output;
    }
}

INSTANTIATE_TEST_SUITE_P(DocumentSheet, SheetRangeTest, ::testing::ValuesIn(kRangeCases));

// The controls whose settings the sheet's OK keeps in the printer's section of the settings INI:
// the value it holds afterwards.
struct StoredCase {
    const char* steps; // played on the document sheet, then OK
    const char16_t* name;
    const char* value;
    Models model = kQk7700; // the printer it is played on
};
void PrintTo(const StoredCase& c, std::ostream* os) {
    *os << '"' << c.steps << '"';
}

const StoredCase kStoredCases[] = {
    // The utility dialog's image overlay box; cancelled, and put back by Restore Defaults.
    {"click 3010\nassert 3044 unchecked\ncheck 3044 on\nok", u"ImageFormJob", "1"},
    {"click 3010\ncheck 3044 on\ncancel", u"ImageFormJob", "0"},
    {"click 3010\ncheck 3044 on\nclick 3020\nassert 3044 unchecked\nok", u"ImageFormJob", "0"},
    // The same box on the utility page.
    {"page 4023\ncheck 3044 on", u"ImageFormJob", "1"},
    {"page 4023\ncheck 3044 on", u"ImageFormJob", "1", kQk7600},
};

class SheetStoredTest : public SheetTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(SheetStoredTest, StoresWhatTheUserChoseWithThePrinter) {
    const StoredCase& c = GetParam();
    if (c.model == kQk7600)
        UseQk7600();
    ClearSettingsSection();
    const std::string script = std::string(c.steps) + "\nok\n";
    EXPECT_EQ(PlayDocumentSheet(script), IDOK) << script << output;
    EXPECT_EQ(SettingsValue(c.name), c.value) << script;
}

INSTANTIATE_TEST_SUITE_P(DocumentSheet, SheetStoredTest, ::testing::ValuesIn(kStoredCases));

// The job dialog (1019) that a print type opens: its fields are offered as the print type asks
// (the stored job's password only for a stored print; the merge file name for no print type
// either model offers), and what OK took reaches the job-control plug-in when the sheet closes
// with OK. A password is kept only once its confirmation (4005) matches.
struct JobTextCase {
    std::string steps; // played on the document sheet, then OK
    const char16_t* value;
    bool secret;
    const char16_t* kept;
    Models model = kQk7700; // the printer it is played on
};
void PrintTo(const JobTextCase& c, std::ostream* os) {
    *os << '"' << c.steps << '"';
}

// A stored print chosen, its owner typed, and a password typed, and one confirmed.
const std::string kStoredJob = "select 2032 Stored print\nexpect box 10007 -> ok\ntype 2423 ann\n";
const std::string kStoredPassword = "type 2533 1234\nok\n";
const std::string kConfirmed = "type 2527 1234\nok";

const JobTextCase kJobTextCases[] = {
    {"select 2032 Stored print\nexpect box 10007 -> ok\nassert 2533 enabled\n"
     "assert 2243 disabled\nassert 2245 disabled\ntype 2423 ann\n" +
         kStoredPassword + kConfirmed,
     u"8", true, u"1234"},
    {kStoredJob + "type 2532 report\n" + kStoredPassword + kConfirmed, u"5", false, u"report"},
    {kStoredJob + kStoredPassword + kConfirmed, u"2", false, u"ann"},
    // The dialog the stored print's question opens waits on the owner it asks for.
    {"select 2032 Stored print\nexpect box 10007 -> ok\nassert 2423 focused\ntype 2423 bob\n" +
         kStoredPassword + kConfirmed,
     u"2", false, u"bob"},
    // A confirmation that differs empties the password: the one typed again is kept.
    {kStoredJob + kStoredPassword +
         "type 2527 9999\nok\nexpect box 10034 -> ok\nassert 2533 \ntype 2533 5678\nok\n"
         "type 2527 5678\nok",
     u"8", true, u"5678"},
    {kStoredJob + kStoredPassword + "cancel\nassert 2533 \ncancel", u"8", true, u""},
    // A locked print asks for the job password, not for the stored job's.
    {"select 2032 Locked print\nexpect box 10004 -> ok\nassert 2533 disabled\n"
     "assert 2243 disabled\ntype 2241 ann\ntype 2245 1234\nok\n" +
         kConfirmed,
     u"3", true, u"1234"},
    // The setup page's user ID, for locked and proof prints alike, on either model.
    {"page 1010\ntype 2241 ann", u"4", false, u"ann"},
    {"page 1010\ntype 2409 bob", u"4", false, u"bob"},
    {"page 1010\ntype 2241 ann", u"4", false, u"ann", kQk7600},
    {"page 1010\ntype 2409 bob", u"4", false, u"bob", kQk7600},
};

class SheetJobTextTest : public SheetTest, public ::testing::WithParamInterface<JobTextCase> {};

TEST_P(SheetJobTextTest, HandsWhatOkTookToThePlugIn) {
    const JobTextCase& c = GetParam();
    if (c.model == kQk7600)
        UseQk7600();
    const std::string script = c.steps + "\nok\n";
    EXPECT_EQ(PlayDocumentSheet(script), IDOK) << script << output;
    EXPECT_EQ(c.secret ? PluginSecret(printerName, c.value) : PluginValue(printerName, c.value),
              c.kept)
        << script;
}

INSTANTIATE_TEST_SUITE_P(DocumentSheet, SheetJobTextTest, ::testing::ValuesIn(kJobTextCases));

// An alert of the sheet's OK whose answer opens a dialog: what is confirmed there is what the
// OK stores, whichever page the OK was pressed on; the dialog cancelled keeps the sheet open
// with nothing stored, so a Cancel then is the sheet's answer.
struct OkAlertCase {
    std::string steps; // the whole script, the sheet's OK included
    LONG answer;
    Field field; // read when the answer is IDOK
    uint32_t value;
};
void PrintTo(const OkAlertCase& c, std::ostream* os) {
    *os << '"' << c.steps << '"';
}

const std::string kCopyProtectOk = "page 1003\ncheck 2928 on\nok\nexpect box 12011 -> ok\n";
// A stored print whose owner was emptied afterwards in the print-type dialog: its OK asks for
// the owner and stays open.
const std::string kStoredOwnerEmptied =
    kStoredJob + "ok\nclick 2033\ntype 2423 \nok\nexpect box 10007 -> ok\n";

const OkAlertCase kOkAlertCases[] = {
    {kCopyProtectOk + "type 2946 COPY\nok", IDOK, kCpText, 0x59504F43},
    {"page 1003\ncheck 2928 on\npage 1001\nok\nexpect box 12011 -> ok\ncheck 2966 on\nok", IDOK,
     kCpBits, 0x02},
    {kCopyProtectOk + "cancel\ncancel", IDCANCEL, {}, 0},
    {kStoredOwnerEmptied + "type 2423 bob\nok\nok", IDOK, kPrintType, 3},
    // The dialog cancelled keeps the owner it had, and the stored print.
    {kStoredOwnerEmptied + "cancel\npage 1002\nok", IDOK, kPrintType, 3},
    {kStoredOwnerEmptied + "cancel\ncancel", IDCANCEL, {}, 0},
};

class SheetOkAlertTest : public SheetTest, public ::testing::WithParamInterface<OkAlertCase> {};

TEST_P(SheetOkAlertTest, StoresWhatItsDialogConfirmed) {
    const OkAlertCase& c = GetParam();
    std::vector<BYTE> out;
    ASSERT_EQ(PlayDocumentSheet(c.steps, &out), c.answer) << c.steps << output;
    if (c.answer == IDOK) {
        EXPECT_EQ(Read(out, c.field), c.value) << c.steps;
    }
}

INSTANTIATE_TEST_SUITE_P(DocumentSheet, SheetOkAlertTest, ::testing::ValuesIn(kOkAlertCases));

// The owner typed in the print-type dialog once its OK asked for it reaches the job.
TEST_F(SheetTest, StoredPrintOwnerTypedAtOkReachesTheJob) {
    const std::string script = kStoredOwnerEmptied + "type 2423 bob\nok\nok";
    ASSERT_EQ(PlayDocumentSheet(script), IDOK) << output;
    EXPECT_EQ(PluginValue(printerName, u"2"), u"bob");
}

// Shown as tabbed pages, without the favourites page, the dialog opened from the paper page
// asks for the owner at its OK.
TEST_F(SheetTest, TabbedPagesAskForTheStoredPrintOwnerAtOk) {
    std::vector<BYTE> in = Devmode();
    in[369] = 1;
    std::vector<BYTE> out(1236);
    const std::string script =
        "select 2041 Stored print\nexpect box 10007 -> ok\ntype 2423 ann\nok\nclick 2042\n"
        "type 2423 \nok\nexpect box 10007 -> ok\ntype 2423 bob\nok\nok";
    ASSERT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(in.data())),
              IDOK)
        << output;
    EXPECT_EQ(Read(out, kPrintType), 3u);
    EXPECT_EQ(PluginValue(printerName, u"2"), u"bob");
}

// Each kind of change enables Apply (the step fails on a disabled button), and what Apply took
// stays when the sheet is then cancelled after a further change.
const std::vector<Case> kApplied = {
    {"type 2029 7\napply\ntype 2029 9", kCopies, 7},
    {"click 2027\napply\nclick 2026", kOrientation, 2},
    {"select 2013 Greyscale\napply\nselect 2013 Colour", kColour, 1},
    {"page 1003\ncheck 2082 on\napply\ncheck 2082 off", kNupOn, 1},
    {"page 1003\ncheck 2082 on\nkey 2085 down\napply\nkey 2085 down", kNupLayout, 2},
    {"page 1006\nclick 2126\napply\nclick 2122", kPrintMode, 1},
};

class SheetApplyTest : public SheetTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SheetApplyTest, ApplyThenCancelKeepsWhatWasApplied) {
    const Case& c = GetParam();
    std::vector<BYTE> in = Devmode();
    std::vector<BYTE> out(1236);
    const std::string script = std::string(c.steps) + "\ncancel\n";
    EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(in.data())),
              IDOK)
        << script;
    EXPECT_EQ(Read(out, c.field), c.value) << script;
}

INSTANTIATE_TEST_SUITE_P(DocumentSheet, SheetApplyTest, ::testing::ValuesIn(kApplied));

// A field's value and its rules are committed whatever ends the typing while the field keeps the
// focus: Enter, which closes the sheet, or Apply.
const std::vector<Case> kTypedThenClosed = {
    {"type 2020 85\nkey 2020 enter", kScaleOn, 1},
    {"type 2020 85\nkey 2020 enter", kScaleV, 85},
    {"page 1002\ntype 2049 85\nkey 2049 enter", kScaleOn, 1},
    {"page 1002\ntype 2049 85\nkey 2049 enter", kScale, 85},
    {"type 2415 80\ntype 2417 60\nkey 2417 enter", kScaleType, 3},
    {"type 2029 7\nkey 2029 enter", kCopies, 7},
    {"page 1003\ncheck 2103 on\ntype 2468 1\nkey 2468 enter", kMarginOdd, 1200},
    {"type 2020 85\napply\ncancel", kScaleOn, 1},
};

class SheetTypedThenClosedTest : public SheetTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SheetTypedThenClosedTest, TheTypedNumberAndItsRulesReachTheDeviceMode) {
    const Case& c = GetParam();
    std::vector<BYTE> in = Devmode();
    std::vector<BYTE> out(1236);
    EXPECT_EQ(RunDocumentSheet(c.steps, reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(in.data())),
              IDOK)
        << c.steps;
    EXPECT_EQ(Read(out, c.field), c.value) << c.steps;
}

INSTANTIATE_TEST_SUITE_P(DocumentSheet, SheetTypedThenClosedTest,
                         ::testing::ValuesIn(kTypedThenClosed));

// Stapling and punching, and where: offered once the printer has its finisher.
constexpr Field kPunchOn = Bit(436, 23), kStapleOn = Bit(436, 24), kPunchType = Bytes(541, 1),
                kStapleType = Bytes(542, 2);

const std::vector<Case> kFinishing = {
    // The staples, named in the list, each its own place; the corner the paper's feed cannot
    // reach says so, and its answer turns stapling off or keeps the place it had.
    {"page 1004\ncheck 2099 on\nassert 2474 Staple top right, slanted", kStapleOn, 1},
    {"page 1004\ncheck 2099 on", kStapleType, 33},
    {"page 1004\ncheck 2099 on\nselect 2100 Staple top right", kStapleType, 49},
    {"page 1004\ncheck 2099 on\nselect 2100 Staple top left", kStapleType, 50},
    {"page 1004\ncheck 2099 on\nselect 2100 Two staples at the top", kStapleType, 65},
    {"page 1004\ncheck 2099 on\nselect 2100 Two staples on the right\nexpect box 10018 -> cancel",
     kStapleType, 33},
    {"page 1004\ncheck 2099 on\nselect 2100 Saddle stitch", kStapleType, 68},
    {"page 1004\ncheck 2099 on\nselect 2100 Staple top left, slanted\nexpect box 10018 -> ok",
     kStapleOn, 0},
    {"page 1004\ncheck 2099 on\nselect 2100 Staple top left, slanted\nexpect box 10018 -> "
     "cancel\nassert 2100 Staple top right, slanted",
     kStapleType, 33},
    // Landscape pages take their places from their own list.
    {"page 1002\nclick 2027\npage 1004\nselect 2476 Staple top left\ncheck 2099 on", kStapleType,
     50},
    // The holes, named in the list.
    {"page 1004\ncheck 2101 on\nassert 2475 2 holes on the left", kPunchOn, 1},
    {"page 1004\ncheck 2101 on\nselect 2102 2 holes at the top", kPunchType, 2},
    {"page 1004\ncheck 2101 on\nselect 2102 3 holes on the left", kPunchType, 17},
    {"page 1004\ncheck 2101 on\nkey 2102 down\nkey 2102 down\nassert 2475 4 holes on the left",
     kPunchType, 33},
    {"page 1002\nclick 2027\npage 1004\ncheck 2101 on\nselect 2477 4 holes at the top", kPunchType,
     34},
    // The page's Restore Defaults takes both off.
    {"page 1004\ncheck 2099 on\ncheck 2101 on\nclick 2107\nassert 2099 unchecked", kStapleOn, 0},
    {"page 1004\ncheck 2099 on\ncheck 2101 on\nclick 2107", kPunchOn, 0},
    // Folding, with the folding unit: the folding dialog, the paper it folds, each fold its radio
    // button stands for, the kinds of the long fan, custom and program folds.
    {"page 1002\nselect 2017 A3\npage 1004\nclick 3213\nassert 3215 A3\nok", kPaper, 8},
    {"page 1004\ncheck 3212 on\nclick 3213\nassert 3222 checked\nok", kFolding, 5},
    {"page 1004\ncheck 3212 on", kFoldOn, 1},
    // Z-folding, which needs the folding unit too, and the edge it starts from, named in words.
    {"page 1004\ncheck 2894 on", kZFoldOn, 1},
    {"page 1004\ncheck 2894 on\nassert 2895 Right edge", kZFoldType, 0},
    {"page 1004\ncheck 2894 on\nselect 2895 Bottom edge", kZFoldType, 3},
    {"page 1004\nclick 3213\nclick 3220\nok", kFolding, 3},
    {"page 1004\nclick 3213\nclick 3217\nok", kFolding, 0},
    {"page 1004\nclick 3213\nclick 3228\nok", kFolding, 8},
    {"page 1004\nclick 3213\nclick 3220\ncancel", kFolding, 5},
    {"page 1004\nclick 3213\nclick 3226\nselect 3223 4 folds\nok", kLongFan, 2},
    {"page 1004\nclick 3213\nclick 3224\nselect 3225 Custom fold 2\nok", kCustomFold, 1},
    {"page 1004\nclick 3213\nclick 3228\nselect 3227 Program 3\nok", kProgramFold, 2},
    // The folding dialog's other folds and its boxes.
    {"page 1004\nclick 3213\nclick 3218\nok", kFolding, 1},
    {"page 1004\nclick 3213\nclick 3219\nok", kFolding, 2},
    {"page 1004\nclick 3213\nclick 3221\nok", kFolding, 4},
    {"page 1004\nclick 3213\nclick 3217\nclick 3222\nok", kFolding, 5},
    {"page 1004\nclick 3213\ncheck 3229 on\nok", kFoldPunch, 1},
    {"page 1004\nclick 3213\ncheck 3230 on\nok", kFoldCorner, 1},
    // The folding dialog's Restore Defaults puts its settings back.
    {"page 1004\nclick 3213\nclick 3220\nclick 3231\nassert 3222 checked\nok", kFolding, 5},
    {"page 1004\nclick 3213\nclick 3226\nselect 3223 4 folds\nclick 3231\nok", kLongFan, 0},
    {"page 1004\nclick 3213\ncheck 3229 on\nclick 3231\nassert 3229 unchecked\nok", kFoldPunch,
     0},
    // The finishing page's Restore Defaults takes the folding dialog's choices back with it.
    {"page 1004\ncheck 3212 on\nclick 3213\nclick 3220\nok\nclick 2107\nassert 3212 unchecked",
     kFolding, 5},
    {"page 1004\nclick 3213\nclick 3226\nselect 3223 4 folds\nok\nclick 2107", kLongFan, 0},
    {"page 1004\nclick 3213\nclick 3224\nselect 3225 Custom fold 2\nok\nclick 2107", kCustomFold,
     0},
    {"page 1004\nclick 3213\nclick 3228\nselect 3227 Program 3\nok\nclick 2107", kProgramFold, 0},
    {"page 1004\nclick 3213\ncheck 3229 on\ncheck 3230 on\nok\nclick 2107", kFoldPunch, 0},
    {"page 1004\nclick 3213\ncheck 3230 on\nok\nclick 2107", kFoldCorner, 0},
};

// The printer as its administrator declares it: the finisher, the punch unit on it and the
// folding unit ticked in the installed options of the printer properties.
class FinisherSheetTest : public SheetControlsTest {
  protected:
    void SetUp() override {
        SheetControlsTest::SetUp();
        in = Devmode();
        const AsAdministrator administrator;
        RunDeviceSheet("expect box 7004 -> ok\nkey 2164 down\nkey 2164 down\nkey 2164 down\n"
                       "key 2164 space\nselect 2164 Punch unit\nselect 2164 Folding unit\nok\n");
    }
    std::vector<BYTE> in; // the printer's default device mode, before the finisher came
};

TEST_P(FinisherSheetTest, StoresWhatTheUserChose) {
    PlayCase(in);
}

INSTANTIATE_TEST_SUITE_P(DocumentSheet, FinisherSheetTest, ::testing::ValuesIn(kFinishing));


// The QK7600 as the printer the user prints on.
class Qk7600SheetTest : public SheetControlsTest {
  protected:
    void SetUp() override {
        SheetControlsTest::SetUp();
        UseQk7600();
        OfferNotices();
    }
};

TEST_P(Qk7600SheetTest, StoresWhatTheUserChose) {
    PlayCase(Devmode());
}

INSTANTIATE_TEST_SUITE_P(DocumentSheet, Qk7600SheetTest,
                         ::testing::ValuesIn(RowsFor(kCases, kQk7600)));

// The QK7600 with its paper bank, inner finisher and folding unit declared: the bank's trays,
// the finisher's output trays and staple, Z-fold from its edges, and folding.
const std::vector<Case> kQk7600Options = {
    {"select 2007 Tray 3", kSource, 2, kQk7600},
    {"page 1002\nselect 2007 Tray 4", kSource, 256, kQk7600},
    {"key 2011 down", kOutputTray, 31, kQk7600},
    {"page 1002\nkey 2066 end", kOutputTray, 32, kQk7600},
    {"page 1004\ncheck 2099 on", kStapleOn, 1, kQk7600},
    {"page 1004\ncheck 2894 on", kZFoldOn, 1, kQk7600},
    {"page 1004\ncheck 2894 on\nselect 2895 Top edge", kZFoldType, 2, kQk7600},
    {"page 1004\ncheck 3212 on", kFoldOn, 1, kQk7600},
};

class Qk7600OptionsSheetTest : public Qk7600SheetTest {
  protected:
    void SetUp() override {
        Qk7600SheetTest::SetUp();
        in = Devmode();
        std::string out;
        EXPECT_EQ(RunHost("--root '" + root + "' --admin set '" + qorv::MachineUtf8(printerName) +
                              "' KMD_rdmSourceOptionTypeBank=True KMD_rdmOutputOptionTypeFin1000=True"
                              " KMD_rdmOutputOption3TypeFoldingUnit=True",
                          &out),
                  0)
            << out;
    }
    std::vector<BYTE> in; // the printer's default device mode, before the units came
};

TEST_P(Qk7600OptionsSheetTest, StoresWhatTheUserChose) {
    PlayCase(in);
}

INSTANTIATE_TEST_SUITE_P(DocumentSheet, Qk7600OptionsSheetTest,
                         ::testing::ValuesIn(kQk7600Options));

// The stamp dialogs: each field, box, list and slider, as the settings INI keeps the stamp once
// the dialog's and the sheet's OK stored it (a new stamp follows the printer's five).
struct StampCase {
    const char* steps; // on the document sheet, ending in the stamp dialog, then OK twice
    const char16_t* section;
    const char16_t* name;
    const char* value;
};
void PrintTo(const StampCase& c, std::ostream* os) {
    *os << '"' << c.steps << '"';
}

#define TEXT_STAMP "page 1003\nclick 2091\ntype 2310 Mine\ntype 2312 HELLO\n"
#define IMAGE_STAMP "page 1003\nclick 2092\ntype 2339 Logo\ntype 2341 C:\\logo.bmp\n"
#define OVERLAY "page 1003\nclick 2407\ntype 2584 Form\ntype 2586 C:\\form.rpo\n"
const StampCase kStamps[] = {
    // A new text stamp.
    {TEXT_STAMP, u"Stamp5us", u"wdmWmCharName", "Mine"},
    {TEXT_STAMP, u"Stamp5us", u"wdmWmChar", "HELLO"},
    {TEXT_STAMP, u"Stamp5us", u"rdmWmKind", "1"},
    {TEXT_STAMP "key 2305 down", u"Stamp5us", u"wdmWmPosi", "1"},
    {TEXT_STAMP "check 2306 on", u"Stamp5us", u"wdmWmPosiTile", "1"},
    {TEXT_STAMP "check 2307 on", u"Stamp5us", u"wdmWmOpaque", "1"},
    {TEXT_STAMP "check 2308 on", u"Stamp5us", u"wdmWmPage", "1"},
    {TEXT_STAMP "check 2891 on", u"Stamp5us", u"wdmWMFuncSelectOrder", "1"},
    {TEXT_STAMP "select 2314 DejaVu Sans", u"Stamp5us", u"wdmWmFontName", "DejaVu Sans"},
    {TEXT_STAMP "key 2316 down", u"Stamp5us", u"wdmWmFontStyle", "1"},
    {TEXT_STAMP "key 2318 down", u"Stamp5us", u"wdmWmEffect", "1"},
    {TEXT_STAMP "key 2320 down", u"Stamp5us", u"wdmWmColor", "1"},
    {TEXT_STAMP "type 2322 80", u"Stamp5us", u"wdmWmDensity", "80"},
    {TEXT_STAMP "scroll 2323 right\nassert 2322 51", u"Stamp5us", u"wdmWmDensity", "51"},
    {TEXT_STAMP "type 2325 72", u"Stamp5us", u"wdmWmFontPoint", "72"},
    {TEXT_STAMP "scroll 2326 right\nassert 2325 49", u"Stamp5us", u"wdmWmFontPoint", "49"},
    {TEXT_STAMP "type 2328 30", u"Stamp5us", u"wdmWmAngle", "30"},
    {TEXT_STAMP "scroll 2329 right\nassert 2328 46", u"Stamp5us", u"wdmWmAngle", "46"},
    // Its Restore Defaults puts the look back and keeps the name and text.
    {TEXT_STAMP "type 2325 72\nclick 2330\nassert 2325 48", u"Stamp5us", u"wdmWmFontPoint", "48"},
    {TEXT_STAMP "key 2320 down\nclick 2330", u"Stamp5us", u"wdmWmColor", "0"},
    {TEXT_STAMP "click 2330", u"Stamp5us", u"wdmWmChar", "HELLO"},
    {TEXT_STAMP "check 2307 on\ncheck 2308 on\nclick 2330\nassert 2307 unchecked", u"Stamp5us",
     u"wdmWmPage", "0"},
    // A new stamp starts from the defaults, whatever the stamp edited before it had.
    {"page 1003\nclick 2090\ncheck 2307 on\nok\nclick 2091\nassert 2307 unchecked\n"
     "type 2310 Mine\ntype 2312 HELLO",
     u"Stamp5us", u"wdmWmOpaque", "0"},
    {"page 1003\nclick 2090\ncheck 2308 on\nok\nclick 2091\ntype 2310 Mine\ntype 2312 HELLO",
     u"Stamp5us", u"wdmWmPage", "0"},
    {"page 1003\nclick 2090\ncheck 2891 on\nok\nclick 2091\ntype 2310 Mine\ntype 2312 HELLO",
     u"Stamp5us", u"wdmWMFuncSelectOrder", "0"},
    {"page 1003\nclick 2090\ncheck 2307 on\nok\nclick 2092\ntype 2339 Logo\n"
     "type 2341 C:\\logo.bmp",
     u"Stamp5us", u"wdmWmOpaque", "0"},
    // A stamp of the printer's edited in place.
    {"page 1003\nclick 2090\ntype 2312 SECRET", u"Stamp0us", u"wdmWmChar", "SECRET"},
    {"page 1003\nclick 2090\ntype 2325 60", u"Stamp0us", u"wdmWmFontPoint", "60"},
    // A new image stamp, its bitmap typed, or chosen in the file dialog by name or double-clicked.
    {IMAGE_STAMP, u"Stamp5us", u"wdmWmImageName", "Logo"},
    {IMAGE_STAMP, u"Stamp5us", u"wdmWmImage", "C:\\logo.bmp"},
    {IMAGE_STAMP, u"Stamp5us", u"rdmWmKind", "2"},
    {IMAGE_STAMP "key 2334 down", u"Stamp5us", u"wdmWmPosi", "1"},
    {IMAGE_STAMP "check 2335 on", u"Stamp5us", u"wdmWmPosiTile", "1"},
    {IMAGE_STAMP "check 2336 on", u"Stamp5us", u"wdmWmOpaque", "1"},
    {IMAGE_STAMP "check 2337 on", u"Stamp5us", u"wdmWmPage", "1"},
    {IMAGE_STAMP "check 2892 on", u"Stamp5us", u"wdmWMFuncSelectOrder", "1"},
    {IMAGE_STAMP "type 2344 150", u"Stamp5us", u"wdmWmFontScale", "150"},
    {IMAGE_STAMP "scroll 2345 right\nassert 2344 101", u"Stamp5us", u"wdmWmFontScale", "101"},
    {IMAGE_STAMP "type 2344 150\nclick 2347\nassert 2344 100", u"Stamp5us", u"wdmWmFontScale",
     "100"},
    {IMAGE_STAMP "check 2892 on\nclick 2347\nassert 2892 unchecked", u"Stamp5us",
     u"wdmWMFuncSelectOrder", "0"},
    {"page 1003\nclick 2092\ntype 2339 Logo\nclick 2342\ntype 1152 C:\\logo.bmp\nok\n"
     "assert 2341 C:\\logo.bmp",
     u"Stamp5us", u"wdmWmImage", "C:\\logo.bmp"},
    {"page 1003\nclick 2092\ntype 2339 Logo\nclick 2342\ndouble 1121 C:\ndouble 1120 logo.bmp\n"
     "assert 2341 C:\\logo.bmp",
     u"Stamp5us", u"wdmWmImage", "C:\\logo.bmp"},
    // A new overlay, its file typed, or chosen in the file dialog by name or double-clicked.
    {OVERLAY, u"Stamp5us", u"wdmWmImageName", "Form"},
    {OVERLAY, u"Stamp5us", u"wdmWmImage", "C:\\form.rpo"},
    {OVERLAY, u"Stamp5us", u"rdmWmKind", "3"},
    {OVERLAY "check 2588 on", u"Stamp5us", u"wdmWmOpaque", "1"},
    {OVERLAY "check 2587 on", u"Stamp5us", u"wdmWmPage", "1"},
    // Its Restore Defaults takes both boxes off.
    {OVERLAY "check 2588 on\ncheck 2587 on\nclick 2581\nassert 2588 unchecked", u"Stamp5us",
     u"wdmWmPage", "0"},
    {"page 1003\nclick 2407\ntype 2584 Form\nclick 2582\ntype 1152 C:\\form.rpo\nok\n"
     "assert 2586 C:\\form.rpo",
     u"Stamp5us", u"wdmWmImage", "C:\\form.rpo"},
    {"page 1003\nclick 2407\ntype 2584 Form\nclick 2582\ndouble 1121 C:\ndouble 1120 form.rpo\n"
     "assert 2586 C:\\form.rpo",
     u"Stamp5us", u"wdmWmImage", "C:\\form.rpo"},
};
#undef TEXT_STAMP
#undef IMAGE_STAMP
#undef OVERLAY

class StampControlsTest : public SheetTest, public ::testing::WithParamInterface<StampCase> {};

TEST_P(StampControlsTest, StoresWhatTheUserChose) {
    const StampCase& c = GetParam();
    // A bitmap of one white pixel, and an overlay file.
    const unsigned char bitmap[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0,   54,  0,   0, 0,  40,
                                    0,   0,   0,  1, 0, 0, 0, 1, 0, 0,   0,   1,   0, 24, 0,
                                    0,   0,   0,  0, 4, 0, 0, 0, 0, 0,   0,   0,   0, 0,  0,
                                    0,   0,   0,  0, 0, 0, 0, 0, 0, 255, 255, 255, 0};
    std::ofstream(root + "/c/logo.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bitmap), sizeof bitmap);
    std::ofstream(root + "/c/form.rpo", std::ios::binary) << "overlay";
    const std::string script = std::string(c.steps) + "\nok\nok\n";
    EXPECT_EQ(PlayDocumentSheet(script), IDOK) << script;
    WCHAR text[600] = {};
    GetPrivateProfileStringW(c.section, c.name, u"", text, 600, kSettingsIni);
    EXPECT_EQ(qorv::MachineUtf8(text), c.value) << script;
}

INSTANTIATE_TEST_SUITE_P(DocumentSheet, StampControlsTest, ::testing::ValuesIn(kStamps));

// Every control a model's document sheet shows on its pages that edits a setting is acted on
// from that page by a row of the model's tables above, which check what OK stored: a control
// without a row is named.
TEST_F(SheetTest, EveryControlOfTheDocumentSheetHasARow) {
    std::map<Models, ActedControls> acted;
    for (const Models model : {kQk7700, kQk7600}) {
        for (const auto* rows : {&kCases, &kQk7600Options})
            for (const Case& c : *rows)
                if (c.models & model)
                    AddActedControls(c.steps, 1001, &acted[model]);
    }
    for (const StoredCase& c : kStoredCases)
        AddActedControls(c.steps, 1001, &acted[c.model]);
    for (const JobTextCase& c : kJobTextCases)
        AddActedControls(c.steps, 1001, &acted[c.model]);
    for (const auto* rows : {&kPreviewCases, &kApplied, &kFinishing})
        AddActedRows(*rows, 1001, &acted[kQk7700]);
    AddActedRows(kRangeCases, 1001, &acted[kQk7700]);
    AddActedRows(kOkAlertCases, 1001, &acted[kQk7700]);
    for (const auto& [name, model] : {std::pair{"QK7700", kQk7700}, std::pair{"QK7600", kQk7600}}) {
        if (model == kQk7600)
            UseQk7600();
        for (int page : {1001, 1002, 1003, 1004, 1005, 1006, 1010, 4023})
            for (int control : BoundControls(page, false))
                EXPECT_EQ(acted[model].count({page, control}), 1u)
                    << name << ": control " << control << " of page " << page << " has no row";
    }
}

} // namespace

// Resting the pointer on a control that has an explanation shows it in the hover popup.
TEST_F(SheetTest, TheHoverPopupExplainsTheControlsThatHaveATip) {
    const struct {
        int control;
        std::u16string tip;
    } cases[] = {
        {2003, u"Save the current settings as a favourite."},
        {2002, u"Rename, reorder or delete your favourites."},
        {2014, u"What every document starts with:\nprint area, page display and job options."},
        {2016, u"The paper the document is printed on,\nand which way up the page stands."},
    };
    for (const auto& c : cases) {
        qorv::ui::ClearPaintLog();
        std::vector<BYTE> in = Devmode();
        std::vector<BYTE> out(1236);
        const std::string script = "point " + std::to_string(c.control) + "\nwait 1100\ncancel\n";
        EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDCANCEL);
        bool shown = false;
        std::string texts;
        for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog()) {
            shown = shown || (op.kind == qorv::ui::PaintOp::Text && op.text == c.tip);
            if (op.kind == qorv::ui::PaintOp::Text)
                texts += qorv::MachineUtf8(op.text) + "|";
        }
        EXPECT_TRUE(shown) << script << texts;
    }
}

// A list a page module fills names its entry under the pointer as every other list does: the
// favourites lists of the pages and of the covers dialog, and the colour profile list, showed
// nothing. A favourite of the icon lists (the first page's, the maintenance dialog's) shows the
// comment kept with it.
TEST_F(SheetTest, TheHoverPopupNamesTheEntryOfListsThatModulesFill) {
    const struct {
        const char* steps; // up to the page or dialog that shows the list
        int control;
        const char* shown;
        const char* close;
    } cases[] = {
        {"page 1001\n", 2013, "Colour", ""},
        {"page 1002\n", 2036, "Standard", ""},
        {"page 1004\n", 2095, "Standard", ""},
        {"page 1002\nclick 2072\n", 2713, "Standard", "cancel\n"},
        {"page 1006\ncheck 2133 on\nclick 2136\npage 4010\n", 2256, "Standard", "cancel\n"},
        {"", 2001, "Prints colour documents in shades of grey.", ""},
        {"click 2002\n", 2139, "Prints on both sides of the paper.", "cancel\n"},
    };
    for (const auto& c : cases) {
        const std::string script = std::string(c.steps) + "point " + std::to_string(c.control) +
                                   "\nwait 1100\ndump\n" + c.close + "cancel\n";
        RunCancelledDocumentSheet(script);
        EXPECT_NE(output.find("popup: \"" + std::string(c.shown) + "\""), std::string::npos)
            << script << output;
    }
}

// The buttons of the covers and inserts dialog open the dialogs of their pages.
TEST_F(SheetTest, TheCoversAndInsertsButtonsOpenTheirDialogs) {
    const struct {
        int button;
        int shown; // a control of the dialog
    } cases[] = {{2814, 2440}, {2725, 2752}, {2808, 2443}, {2727, 2776}};
    for (const auto& c : cases) {
        std::vector<BYTE> in = Devmode();
        std::vector<BYTE> out(1236);
        const std::string script = "page 1002\nclick 2072\nclick " + std::to_string(c.button) +
                                   "\ndump\ncancel\ncancel\ncancel\n";
        EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDCANCEL)
            << script;
        EXPECT_NE(output.find("[" + std::to_string(c.shown) + "] "), std::string::npos)
            << script << output;
    }
}

// Designated pages typed in the chapters dialog with their kind, tray and print side, as the
// settings INI keeps them once the sheet's OK stores them: "page kind tray print range" each
// (the tray as its paper-source option).
TEST_F(SheetTest, TheChaptersDialogStoresTheDesignatedPages) {
    const std::string open = "page 1002\nclick 2072\nclick 2727\n";
    const struct {
        std::string steps; // in the chapters dialog
        std::string close; // the chapters dialog, the covers and inserts dialog, the sheet
        std::vector<std::string> entries;
    } cases[] = {
        {"type 2776 3,1\nclick 2792\n", "ok\nok\nok\n", {"1 0 602 0", "3 0 602 0"}},
        {"type 2776 5\nselect 2771 Tray 2\nselect 2791 Both sides\nclick 2792\n",
         "ok\nok\nok\n",
         {"5 0 603 2"}},
        {"select 2781 Page range\ntype 2776 8-10\nclick 2792\n",
         "ok\nok\nok\n",
         {"8 3 602 0 8-10"}},
        {"select 2781 Blank sheet\ntype 2776 4\nclick 2792\n", "ok\nok\nok\n", {"4 1 0 0"}},
        // Refused texts leave the list as it was.
        {"type 2776 0\nclick 2792\nexpect box 10073 -> ok\n", "ok\nok\nok\n", {}},
        {"type 2776 2a\nclick 2792\nexpect box 12049 -> ok\n", "ok\nok\nok\n", {}},
        // Deleted again, one or all.
        {"type 2776 4,6\nclick 2792\nkey 2800 up\nclick 2802\nexpect box 10064 -> ok\n",
         "ok\nok\nok\n",
         {"6 0 602 0"}},
        {"type 2776 4,6\nclick 2792\nclick 2803\nexpect box 12001 -> ok\n", "ok\nok\nok\n", {}},
        // Cancelled anywhere, nothing is stored.
        {"type 2776 4\nclick 2792\n", "cancel\nok\nok\n", {}},
        {"type 2776 4\nclick 2792\n", "ok\ncancel\ncancel\n", {}},
        {"type 2776 4\nclick 2792\n", "ok\nok\ncancel\n", {}},
    };
    for (const auto& c : cases) {
        ClearSettingsSection();
        std::vector<BYTE> in = Devmode();
        std::vector<BYTE> out(1236);
        const std::string script = open + c.steps + c.close;
        RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                         reinterpret_cast<DEVMODEW*>(in.data()));
        std::vector<std::string> entries;
        const int count = std::atoi(SettingsValue(u"wdmChapterNum").c_str());
        for (int n = 1; n <= count; ++n) {
            std::string e;
            for (const char16_t* key : {u"wdmChapterPage", u"wdmChapterKind", u"wdmChapterTray",
                                        u"wdmChapterPrint", u"wdmChapterPageRange"})
                e += SettingsValue(key + qorv::MachineUtf16(std::to_string(n))) + " ";
            entries.push_back(e.substr(0, e.find_last_not_of(' ') + 1));
        }
        EXPECT_EQ(entries, c.entries) << script << output;
    }
}

// Turning the chapters on warns when a designated page is fed from the tray the document is
// fed from (the warning never came: the two trays were compared in different codings).
TEST_F(SheetTest, ChaptersTurnedOnWarnOfAPageFromTheDocumentsTray) {
    const struct {
        const char* source; // of the document
        const char* warned; // the chapters' page 3 is fed from Tray 1
    } cases[] = {
        {"Tray 1", "expect box 10074 -> ok\n"},
        {"Tray 2", ""},
        {"Auto", ""},
    };
    for (const auto& c : cases)
        RunCancelledDocumentSheet(std::string("page 1002\nselect 2007 ") + c.source +
                                  "\nclick 2072\nclick 2727\ntype 2776 3\nclick 2792\nok\n"
                                  "check 2726 on\n" +
                                  c.warned + "assert 2726 checked\ncancel\ncancel\n");
}

// A stamp chosen and then switched off stays the printer's stamp: the next sheet shows it in the
// list, and ticking the box again prints that stamp.
TEST_F(SheetTest, AStampSwitchedOffIsKeptForTheNextSheet) {
    std::vector<BYTE> off;
    ASSERT_EQ(PlayDocumentSheet("page 1003\ncheck 2088 on\nselect 2089 Draft\ncheck 2088 off\nok\n",
                                &off),
              IDOK);
    EXPECT_EQ(Read(off, kStampOn), 0u);
    EXPECT_EQ(Read(off, kStampId), 1u);
    std::vector<BYTE> on(1236);
    const std::string script = "page 1003\nassert 2089 Draft\ncheck 2088 on\nok\n";
    ASSERT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(on.data()),
                               reinterpret_cast<DEVMODEW*>(off.data())),
              IDOK)
        << output;
    EXPECT_EQ(Read(on, kStampOn), 1u);
    EXPECT_EQ(Read(on, kStampId), 1u);
}

// A favourite kept with the stamp switched off keeps the stamp chosen: loaded from the list or
// the favourites dialog, the stamp list shows it and ticking the box prints it (the load set the
// first stamp). Cancelling the favourite's own sheet keeps it too.
TEST_F(SheetTest, AFavouriteWithTheStampOffKeepsTheChosenStamp) {
    const std::string tick = "page 1003\nassert 2089 Draft\ncheck 2088 on\nok\n";
    for (const char* steps : {
             "page 1003\nselect 2078 Standard\nselect 2078 Mine\n",
             "page 1003\nselect 2078 Standard\nclick 2079\nselect 2139 Mine\nclick 8\n",
             "click 2003\ncheck 2082 on\ncancel\n",
         }) {
        std::vector<BYTE> kept;
        ASSERT_EQ(PlayDocumentSheet("page 1003\ncheck 2088 on\nselect 2089 Draft\ncheck 2088 off\n"
                                    "type 2389 Mine\nclick 2080\nok\n",
                                    &kept),
                  IDOK)
            << output;
        std::vector<BYTE> out(1236);
        EXPECT_EQ(RunDocumentSheet(steps + tick, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(kept.data())),
                  IDOK)
            << steps << output;
        EXPECT_EQ(Read(out, kStampOn), 1u) << steps << output;
        EXPECT_EQ(Read(out, kStampId), 1u) << steps << output;
    }
}

// The favourite's own sheet shows pages the first sheet has open too: once it closes, however
// it closed, a switch the user turns on those pages is the one OK stores.
TEST_F(SheetTest, TheFirstSheetsPagesWorkAfterTheFavouritesSheet) {
    const struct {
        const char* page;
        const char* box;
        Field field;
    } switches[] = {
        {"1003", "2082", kNupOn},
        {"1003", "2088", kStampOn},
        {"1002", "2071", kCoverOn},
        {"1002", "2069", kScaleOn},
    };
    const std::string closings[] = {
        "click 2003\ncancel\n",
        "click 2003\nclick 11111\ntype 2452 Mine\nok\n",
        "select 2001 2-sided\nclick 2003\nclick 22222\n",
    };
    for (const auto& s : switches)
        for (const std::string& closing : closings) {
            const std::string page = std::string("page ") + s.page + "\n";
            const std::string box = s.box;
            const std::string script = page + "check " + box + " on\ncheck " + box +
                                       " off\npage 1001\n" + closing + page + "check " + box +
                                       " on\nassert " + box + " checked\nok\n";
            std::vector<BYTE> in = Devmode();
            std::vector<BYTE> out(1236);
            EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                                       reinterpret_cast<DEVMODEW*>(in.data())),
                      IDOK)
                << script << output;
            EXPECT_EQ(Read(out, s.field), 1u) << script;
        }
}

// The image overlay dialog, opened from the utility dialog, stores the overlay's entry number,
// name and direction (1 the page's, 2 turned with it) in the settings INI once the sheet's OK
// stores them; a Cancel anywhere and its Restore Defaults keep nothing of what was typed.
TEST_F(SheetTest, TheImageOverlayDialogStoresItsEntry) {
    const std::string open = "click 3010\nclick 3045\ntype 3047 12\ntype 3050 Letterhead\n";
    const struct {
        std::string steps; // in the image overlay dialog, then each dialog closed and the sheet
        std::vector<std::string> stored; // number, name, direction
    } cases[] = {
        {"click 3055\nok\nok\nok\n", {"12", "Letterhead", "2"}},
        {"click 3055\nclick 3053\nok\nok\nok\n", {"12", "Letterhead", "1"}},
        {"click 3055\ncancel\nok\nok\n", {"0", "", "1"}},
        {"click 3055\nok\ncancel\nok\n", {"0", "", "1"}},
        {"click 3055\nclick 3057\nok\nok\nok\n", {"0", "Letterhead", "1"}},
    };
    for (const auto& c : cases) {
        ClearSettingsSection();
        std::vector<BYTE> in = Devmode();
        std::vector<BYTE> out(1236);
        const std::string script = open + c.steps;
        EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDOK)
            << script << output;
        const std::vector<std::string> stored = {SettingsValue(u"ImageFormNumber"),
                                                 SettingsValue(u"ImageFormName"),
                                                 SettingsValue(u"ImageFormOrient")};
        EXPECT_EQ(stored, c.stored) << script << output;
    }
}

// The designated pages of the covers and inserts dialog and of the chapters dialog are a table:
// each row has a line before each column but the first (the columns start at fixed shares of
// the row's width) and a line along its bottom.
TEST_F(SheetTest, TheDesignatedPagesAreDrawnAsATable) {
    for (const char* steps : {"page 1002\nclick 2072\ncancel\ncancel\n",
                              "page 1002\nclick 2072\nclick 2727\ncancel\ncancel\ncancel\n"}) {
        qorv::ui::ClearPaintLog();
        std::vector<BYTE> in = Devmode();
        std::vector<BYTE> out(1236);
        RunDocumentSheet(steps, reinterpret_cast<DEVMODEW*>(out.data()),
                         reinterpret_cast<DEVMODEW*>(in.data()));
        // The row numbered 1, inside the list's frame: its first column's text starts 2 pixels
        // into the row, clear of the frame, and runs to the row's right.
        RECT row{};
        HWND list = nullptr;
        for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog())
            if (op.kind == qorv::ui::PaintOp::Text && op.text == u"1" && op.rect.left == 4) {
                list = op.window;
                row = op.rect;
                row.left -= 2;
            }
        ASSERT_NE(list, nullptr) << steps;
        std::vector<LONG> across;
        bool underline = false;
        for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog()) {
            if (op.kind != qorv::ui::PaintOp::Line || op.window != list)
                continue;
            const RECT& l = op.rect;
            if (l.left == l.right && l.top == row.top && l.bottom == row.bottom)
                across.push_back(l.left);
            underline = underline || (l.top == row.bottom - 1 && l.bottom == row.bottom - 1 &&
                                      l.left == row.left && l.right == row.right);
        }
        const LONG w = row.right + row.left;
        for (LONG share : {24, 62, 148, 249})
            EXPECT_NE(std::find(across.begin(), across.end(), w * share / 320 - 1), across.end())
                << steps << "the line before the column at " << share << "/320";
        EXPECT_TRUE(underline) << steps;
    }
}

// The favourites are found by their names in the first page's list and in the maintenance
// dialog's: chosen there, the favourite is the one the device mode names; renamed and deleted
// there, the settings INI's list follows.
TEST_F(SheetTest, TheFavouritesAreChosenRenamedAndDeletedByName) {
    const struct {
        std::string steps; // on the sheet, before its OK
        int chosen;        // the favourite the device mode names
        std::vector<std::string> names;
    } cases[] = {
        {"assert 2001 Draft\nselect 2001 Booklet\nassert 2001 Booklet\n", 1, {"Draft", "Booklet"}},
        {"click 2002\nassert 2139 Draft\nselect 2139 Booklet\nassert 2145 Booklet\nclick 8\n",
         1,
         {"Draft", "Booklet"}},
        {"click 2002\nselect 2139 Booklet\ntype 2145 Brochure\nselect 2139 Draft\n"
         "assert 2145 Draft\nselect 2139 Brochure\nclick 8\n",
         1,
         {"Draft", "Brochure"}},
        {"click 2002\nselect 2139 Booklet\nclick 2140\nexpect box 10016 -> ok\n"
         "assert 2139 Draft\nclick 8\n",
         0,
         {"Draft"}},
        {"click 2002\nselect 2139 Booklet\nclick 2140\nexpect box 10016 -> cancel\nclick 8\n",
         1,
         {"Draft", "Booklet"}},
        // A name typed in a page's name field is the name its Save button keeps the favourite
        // under; the comment typed in the maintenance dialog is kept with its favourite.
        {"page 1002\ntype 2388 Mine\nclick 2038\nassert 2452 Mine\n",
         2,
         {"Draft", "Booklet", "Mine"}},
        {"page 1003\ntype 2389 Mine\nclick 2080\nassert 2452 Mine\n",
         2,
         {"Draft", "Booklet", "Mine"}},
        {"page 1004\ntype 2390 Mine\nclick 2097\nassert 2452 Mine\n",
         2,
         {"Draft", "Booklet", "Mine"}},
        {"page 1005\ntype 2391 Mine\nclick 2115\nassert 2452 Mine\n",
         2,
         {"Draft", "Booklet", "Mine"}},
        {"page 1002\nclick 2072\ntype 2733 Mine\nclick 2715\nassert 2452 Mine\nok\nok\n",
         2,
         {"Draft", "Booklet", "Mine"}},
        {"click 2002\nselect 2139 Booklet\ntype 2146 Folded in two\nselect 2139 Draft\n"
         "select 2139 Booklet\nassert 2146 Folded in two\nclick 8\n",
         1,
         {"Draft", "Booklet"}},
    };
    for (const auto& c : cases) {
        // The printer is set up before the user keeps favourites of his own.
        std::vector<BYTE> in = Devmode();
        ClearSettingsSection();
        for (const char* name : {"Draft", "Booklet"})
            SaveFavourite(name);
        std::vector<BYTE> out(1236);
        const std::string script = c.steps + "ok\n";
        EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDOK)
            << script << output;
        EXPECT_EQ(static_cast<int>(static_cast<signed char>(out[370])), c.chosen) << script;
        std::vector<std::string> names;
        const int count = std::atoi(SettingsValue(u"Count").c_str());
        for (int n = 0; n < count; ++n)
            names.push_back(
                SettingsValue(u"PresetList" + qorv::MachineUtf16(std::to_string(n)) + u"Name"));
        EXPECT_EQ(names, c.names) << script << output;
    }
}

// A change of a setting the chosen favourite holds leaves no favourite chosen: the favourite
// combo of the page changed shows none, as its name field and the other pages' combos do.
TEST_F(SheetTest, AChangedSettingLeavesNoFavouriteShown) {
    const struct {
        const char* steps; // after choosing a favourite
        const char* combo; // the dump's line of the favourite combo of the page shown last
        const char* name;  // and of its name field
    } cases[] = {
        {"page 1003\ncheck 2082 on\n", "[2078] ComboBox: \"\"", "[2389] Edit: \"\""},
        {"page 1003\ncheck 2082 on\npage 1004\n", "[2095] ComboBox: \"\"", "[2390] Edit: \"\""},
        // Settings saved to a file of the user's and loaded from it again.
        {"page 1005\nclick 2113\ntype 1152 mine\nclick 5001\nclick 2113\ntype 1152 mine.rst\n"
         "click 5002\n",
         "[2109] ComboBox: \"\"", "[2391] Edit: \"\""},
    };
    for (const auto& c : cases) {
        // The printer is set up before the user keeps favourites of his own.
        std::vector<BYTE> in = Devmode(), out(1236);
        ClearSettingsSection();
        SaveFavourite("Draft");
        SaveFavourite("Booklet");
        const std::string script = std::string("select 2001 Booklet\n") + c.steps + "dump\nok\n";
        EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDOK)
            << script << output;
        EXPECT_NE(output.find(c.combo), std::string::npos) << script << output;
        EXPECT_NE(output.find(c.name), std::string::npos) << script << output;
        EXPECT_EQ(static_cast<int>(static_cast<signed char>(out[370])), -1) << script;
    }
}

// Restore Defaults goes back to favourite 0; on a printer whose list has no favourite 0 it
// puts the favourites' settings back to the printer's defaults, without a message.
TEST_F(SheetTest, RestoreDefaultsGoesBackToTheDefaults) {
    const struct {
        std::vector<const char*> favourites;
        std::string steps;
        int chosen;
    } cases[] = {
        {{}, "type 2029 3\nclick 2034\nassert 2029 1\n", 0},
        {{"Draft", "Booklet"},
         "select 2001 Booklet\ntype 2029 3\nclick 2034\nassert 2001 Draft\nassert 2029 1\n",
         0},
    };
    for (const auto& c : cases) {
        // The printer is set up before the user keeps favourites of his own.
        std::vector<BYTE> in = Devmode();
        ClearSettingsSection();
        for (const char* name : c.favourites)
            SaveFavourite(name);
        std::vector<BYTE> out(1236);
        const std::string script = c.steps + "ok\n";
        EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDOK)
            << script << output;
        EXPECT_EQ(static_cast<int>(static_cast<signed char>(out[370])), c.chosen) << script;
        EXPECT_EQ(Read(out, kCopies), 1u) << script;
    }
}

// In the favourites maintenance, Move Up and Move Down follow the place of the selected
// favourite after every move: entry 0 stays first, so the second place cannot move up and the
// last cannot move down.
TEST_F(SheetTest, TheMoveButtonsFollowTheMovedFavourite) {
    const struct {
        std::string moves; // of one favourite, still selected afterwards
        std::string moved;
        bool up, down; // enabled afterwards
        std::vector<std::string> names;
    } cases[] = {
        {"select 2139 A\nclick 2144\n", "A", true, true, {"Draft", "B", "A", "C"}},
        {"select 2139 A\nclick 2144\nclick 2144\n", "A", true, false, {"Draft", "B", "C", "A"}},
        {"select 2139 C\nclick 2143\nclick 2143\n", "C", false, true, {"Draft", "C", "A", "B"}},
        {"select 2139 A\nclick 2144\nclick 2143\n", "A", false, true, {"Draft", "A", "B", "C"}},
    };
    for (const auto& c : cases) {
        // The printer is set up before the user keeps favourites of his own.
        std::vector<BYTE> in = Devmode();
        ClearSettingsSection();
        for (const char* name : {"Draft", "A", "B", "C"})
            SaveFavourite(name);
        const std::string script = "click 2002\n" + c.moves + "assert 2139 " + c.moved +
                                   "\nassert 2143 " + (c.up ? "enabled" : "disabled") +
                                   "\nassert 2144 " + (c.down ? "enabled" : "disabled") +
                                   "\nclick 8\nok\n";
        std::vector<BYTE> out(1236);
        EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDOK)
            << script << output;
        std::vector<std::string> names;
        for (int n = 0; n < 4; ++n)
            names.push_back(
                SettingsValue(u"PresetList" + qorv::MachineUtf16(std::to_string(n)) + u"Name"));
        EXPECT_EQ(names, c.names) << script;
    }
}

// The hidden-functions dialog opens on a right double-click with Ctrl and Shift held on the
// version dialog's brand picture, and only on the printing preferences opened as the user's
// defaults (the preferences first offer the favourites refresh through the options dialog).
TEST_F(SheetTest, TheHiddenFunctionsGestureOpensItsDialogOnTheUsersDefaultsOnly) {
    const struct {
        bool userDefaults;
        const char* keys;
        bool opens;
    } cases[] = {
        {true, "ctrl shift", true},
        {true, "ctrl", false},
        {true, "shift", false},
        {false, "ctrl shift", false},
    };
    bool first = true; // the user's first sheet asks its first-use question, once
    for (const auto& c : cases) {
        userDefaults = c.userDefaults;
        std::string script = first ? "expect box 7004 -> ok\nok\n" : "";
        first = false;
        script += std::string("click 3016\nrightdouble 3085 ") + c.keys + "\n";
        // Control 2817 is the hidden-functions list; 3086 the version dialog's text.
        script += c.opens ? "assert 2817 visible\ncancel\n" : "assert 3086 visible\n";
        script += "ok\ncancel\n";
        std::vector<BYTE> out(1236);
        EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()), nullptr),
                  IDCANCEL)
            << script;
    }
}

// The captions beside the reversed back cover's picture name its tray with the paper and media
// the tray holds, as the front and back covers' captions do.
TEST_F(SheetTest, TheReversedBackCoverCaptionNamesItsTray) {
    qorv::ui::ClearPaintLog();
    std::vector<BYTE> in = Devmode();
    std::vector<BYTE> out(1236);
    const std::string script = "page 1002\nclick 2072\nclick 2869\nselect 2846 Tray 2\n"
                               "cancel\ncancel\ncancel\n";
    RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                     reinterpret_cast<DEVMODEW*>(in.data()));
    std::set<std::u16string> texts;
    for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog())
        if (op.kind == qorv::ui::PaintOp::Text)
            texts.insert(op.text);
    for (const std::u16string caption : {u"Bypass tray: ", u"Tray 2: "})
        EXPECT_EQ(texts.count(caption), 1u) << qorv::MachineUtf8(caption);
}

namespace {

// Opens the printer's document sheet (`flags` added to its opening, as DM_USER_DEFAULT),
// plays `open`, runs `look` on the dialog it leaves open, then cancels the `windows` open: the
// dialog, those under it and the sheet.
void LookAtDialog(const std::u16string& printer, const std::string& open,
                  std::function<void(HWND)> look, std::function<std::u16string(UINT)> strings,
                  DWORD flags = 0, int windows = 2) {
    std::string close;
    for (int i = 0; i < windows; ++i)
        close += "cancel\n";
    LookingScriptUser user(open, std::move(look), close, std::move(strings));
    qorv::ui::SetUser(&user);
    std::u16string name = printer;
    HANDLE handle = nullptr;
    OpenPrinterW(name.data(), &handle, nullptr);
    std::vector<BYTE> out(1236);
    DocumentPropertiesW(nullptr, handle, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                        nullptr, DM_PROMPT | DM_COPY | flags);
    ClosePrinter(handle);
    qorv::ui::SetUser(nullptr);
    EXPECT_FALSE(user.before_.failed()) << user.before_.error();
    EXPECT_FALSE(user.after_.failed()) << user.after_.error();
}

} // namespace

// The QK7700's margins dialog shows its creep fields and no edge marks: its OK, Cancel and Help
// stand at its foot, under everything else it shows and inside it, with Restore Defaults (2357)
// on their row at its left.
TEST_F(SheetTest, TheMarginsDialogsButtonsStandAtItsFoot) {
    LookAtDialog(
        printerName, "page 1003\nclick 2104\n",
        [](HWND dialog) {
            ASSERT_NE(GetDlgItem(dialog, 3187), nullptr);
            RECT client{};
            GetClientRect(dialog, &client);
            std::vector<std::pair<int, RECT>> shown;
            for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                if (!(GetWindowLongPtrW(c, GWL_STYLE) & WS_VISIBLE))
                    continue;
                RECT r{};
                GetWindowRect(c, &r);
                MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
                shown.emplace_back(GetDlgCtrlID(c), r);
            }
            constexpr int kDefaults = 2357;
            for (const auto& [button, at] : shown) {
                if (button != IDOK && button != IDCANCEL && button != IDHELP)
                    continue;
                EXPECT_LE(at.bottom, client.bottom) << button;
                for (const auto& [id, r] : shown)
                    if (id == kDefaults) {
                        EXPECT_EQ(r.top, at.top) << "Restore Defaults beside " << button;
                        EXPECT_LT(r.right, at.left) << "Restore Defaults beside " << button;
                    } else if (id != IDOK && id != IDCANCEL && id != IDHELP) {
                        EXPECT_LE(r.bottom, at.top) << "control " << id << " beside " << button;
                    }
            }
        },
        [this](UINT id) { return String(id); });
}

// The stamp dialogs' sliders run over their settings' ranges, each thumb where its value lies.
TEST_F(SheetTest, TheStampSlidersRunOverTheirSettingsRanges) {
    const struct {
        const char* open; // on the document sheet, leaving the stamp dialog open
        int bar;
        int low, high, position;
    } cases[] = {
        // A new text stamp: density (%), size (points) and angle (degrees).
        {"page 1003\nclick 2091\n", 2323, 0, 100, 50},
        {"page 1003\nclick 2091\n", 2326, 6, 300, 48},
        {"page 1003\nclick 2091\n", 2329, 0, 359, 45},
        // A new image stamp: its size (% of the image).
        {"page 1003\nclick 2092\n", 2345, 30, 400, 100},
    };
    for (const auto& c : cases) {
        int low = -1, high = -1, position = -1;
        LookAtDialog(
            printerName, c.open,
            [&](HWND dialog) {
                HWND bar = GetDlgItem(dialog, c.bar);
                SendMessageW(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low),
                             reinterpret_cast<LPARAM>(&high));
                position = static_cast<int>(SendMessageW(bar, SBM_GETPOS, 0, 0));
            },
            [this](UINT id) { return String(id); });
        EXPECT_EQ(low, c.low) << c.bar;
        EXPECT_EQ(high, c.high) << c.bar;
        EXPECT_EQ(position, c.position) << c.bar;
    }
}

// The density sliders run right to left: their left end stores the higher density, which takes
// more toner and prints darker (the sheet's table stores 2 for it), so "Darker" stands over
// the left half of the sliders and "Lighter" over the right half.
TEST_F(SheetTest, TheDensityLabelsStandOverTheEndsTheyName) {
    LookAtDialog(
        printerName, "page 1006\ncheck 2405 on\nselect 3027 Custom\n",
        [&](HWND dialog) {
            RECT darker{}, lighter{};
            GetWindowRect(GetDlgItem(dialog, 3159), &darker);
            GetWindowRect(GetDlgItem(dialog, 3160), &lighter);
            WCHAR text[32] = {};
            GetWindowTextW(GetDlgItem(dialog, 3159), text, 32);
            EXPECT_EQ(std::u16string(text), u"Darker");
            GetWindowTextW(GetDlgItem(dialog, 3160), text, 32);
            EXPECT_EQ(std::u16string(text), u"Lighter");
            for (int bar : {3032, 3035, 3038}) {
                RECT slider{};
                GetWindowRect(GetDlgItem(dialog, bar), &slider);
                const int middle = (slider.left + slider.right) / 2;
                EXPECT_LT((darker.left + darker.right) / 2, middle) << bar;
                EXPECT_GE(darker.left, slider.left - 4) << bar;
                EXPECT_GT((lighter.left + lighter.right) / 2, middle) << bar;
                EXPECT_LE(lighter.right, slider.right + 4) << bar;
            }
        },
        [this](UINT id) { return String(id); });
}

// The copy-protection dialog's pictures of the printed page and of its copy show the pattern
// as it is set: its colour and density on the printed page, and on the copy the colour of the
// copy guard.
TEST_F(SheetTest, TheCopyProtectionPreviewsFollowThePattern) {
    const struct {
        const char* steps; // on the sheet, ending in the open copy-protection dialog
        int picture;       // 2931 the printed page, 2943 its copy
        uint32_t colour;   // at the picture's centre
    } cases[] = {
        {"page 1003\nclick 2929\n", 2931, 0xFFFFFF},
        {"page 1003\ncheck 2928 on\nclick 2929\n", 2931, 0x666666},
        {"page 1003\ncheck 2928 on\nclick 2929\nselect 2937 Blue\n", 2931, 0x6666FF},
        {"page 1003\ncheck 2928 on\nclick 2929\ntype 2935 5\n", 2931, 0x000000},
        {"page 1003\ncheck 2928 on\nclick 2929\n", 2943, 0xFFFFFF},
        {"page 1003\ncheck 2928 on\nclick 2929\ncheck 2966 on\n", 2943, 0x666666},
    };
    for (const auto& c : cases) {
        uint32_t seen = 0x12345678;
        LookAtDialog(
            printerName, c.steps,
            [&](HWND dialog) {
                qorv::ui::Screenshot shot;
                ASSERT_TRUE(qorv::ui::TakeScreenshot(dialog, &shot));
                RECT r{};
                GetWindowRect(GetDlgItem(dialog, c.picture), &r);
                POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                ScreenToClient(dialog, &centre);
                seen = shot.At(shot.client.x + centre.x, shot.client.y + centre.y);
            },
            [this](UINT id) { return String(id); });
        EXPECT_EQ(seen, c.colour) << c.steps << c.picture;
    }
}

// The rows of the hidden-functions list each show a whole check box before their text: its
// left edge as tall as a check box, not a sliver of one shrunk into the row.
TEST_F(SheetTest, TheHiddenFunctionsRowsShowWholeCheckBoxes) {
    int rows = 0;
    LookAtDialog(
        printerName, "ok\nclick 3016\nrightdouble 3085 ctrl shift\n",
        [&](HWND dialog) {
            HWND list = GetDlgItem(dialog, 2817);
            ASSERT_NE(list, nullptr);
            qorv::ui::Screenshot shot;
            ASSERT_TRUE(qorv::ui::TakeScreenshot(dialog, &shot));
            rows = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
            RECT client{};
            GetClientRect(list, &client);
            MapWindowPoints(list, dialog, reinterpret_cast<POINT*>(&client), 2);
            // The runs of dark pixels down the list's left side, in the column of the boxes'
            // edges (of the first few columns, the darkest that is not the list's border): one
            // a row, each a box's edge.
            std::vector<int> runs;
            int most = 0;
            for (int x = client.left; x < client.left + 6; ++x) {
                std::vector<int> column;
                bool inRun = false;
                int total = 0;
                for (int y = client.top; y < client.bottom; ++y) {
                    const uint32_t p = shot.At(shot.client.x + x, shot.client.y + y);
                    const bool dark = ((p >> 16) & 0xFF) < 150 && (p & 0xFF) < 170;
                    if (dark && !inRun)
                        column.push_back(0);
                    if (dark)
                        ++column.back();
                    total += dark;
                    inRun = dark;
                }
                if (total > most && static_cast<int>(column.size()) == rows) {
                    most = total;
                    runs = column;
                }
            }
            ASSERT_EQ(static_cast<int>(runs.size()), rows);
            for (int run : runs)
                EXPECT_GE(run, 11);
        },
        [this](UINT id) { return String(id); }, DM_USER_DEFAULT, 3);
    EXPECT_EQ(rows, 3);
}

// The first page's Change button opens the detailed settings as a sheet of their pages, on the
// layout page, with the sheet's own buttons to close it (a page opened alone has none).
TEST_F(SheetTest, TheChangeButtonOpensTheDetailedSettingsAsASheet) {
    bool looked = false;
    LookAtDialog(
        printerName, "click 2003\n",
        [&](HWND target) {
            looked = true;
            // The window the user meets: the sheet, or the page in it.
            HWND sheet =
                (GetWindowLongPtrW(target, GWL_STYLE) & WS_CHILD) ? GetParent(target) : target;
            HWND cancel = GetDlgItem(sheet, IDCANCEL);
            ASSERT_NE(cancel, nullptr);
            EXPECT_TRUE(GetWindowLongPtrW(cancel, GWL_STYLE) & WS_VISIBLE);
            HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            EXPECT_NE(GetDlgItem(page, 2085), nullptr) << "not opened on the layout page";
        },
        [this](UINT id) { return String(id); });
    EXPECT_TRUE(looked);
}

// The tile masks of the copy protection are offered as pictures, side by side.
TEST_F(SheetTest, TheTileMasksShowTheirPictures) {
    qorv::ui::ClearPaintLog();
    std::vector<BYTE> in = Devmode();
    std::vector<BYTE> out(1236);
    RunDocumentSheet("page 1003\nclick 2929\ncheck 2939 on\ncancel\ncancel\n",
                     reinterpret_cast<DEVMODEW*>(out.data()),
                     reinterpret_cast<DEVMODEW*>(in.data()));
    std::set<LONG> columns;
    for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog())
        if (op.kind == qorv::ui::PaintOp::Icon && op.rect.right - op.rect.left == 77 &&
            op.rect.bottom - op.rect.top == 45)
            columns.insert(op.rect.left);
    EXPECT_GE(columns.size(), 2u);
}

namespace {

// Pixels of a preview picture: the sheet's grey edge, its shadow, the blue of a bound edge, the
// light blue of the pages set on a sheet, the dark of staples and holes, white paper.
bool Edge(uint32_t p) {
    const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xFF);
    return r > 95 && r < 140 && g > 95 && g < 140;
}
bool Shadow(uint32_t p) {
    const int r = static_cast<int>(p >> 16), b = static_cast<int>(p & 0xFF);
    return r > 175 && r < 210 && b > 180 && b < 215;
}
bool Blue(uint32_t p) {
    return static_cast<int>(p & 0xFF) > static_cast<int>(p >> 16) + 80;
}
bool LightBlue(uint32_t p) {
    const int r = static_cast<int>(p >> 16), b = static_cast<int>(p & 0xFF);
    return b > 220 && r > 150 && r < 215;
}
bool Dark(uint32_t p) {
    return (p >> 16) < 130 && ((p >> 8) & 0xFF) < 130 && (p & 0xFF) < 140;
}
bool White(uint32_t p) {
    return p == 0xFFFFFF;
}
// A light shade with no colour: the picture on a greyscale page.
bool LightNeutral(uint32_t p) {
    const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xFF),
              b = static_cast<int>(p & 0xFF);
    return r == g && g == b && r > 190 && r < 240;
}

// The screenshot of the window a page or dialog lies in, and a window's client point in it.
HWND Root(HWND window) {
    while (HWND parent = GetParent(window))
        window = parent;
    return window;
}
uint32_t PixelOf(const qorv::ui::Screenshot& shot, HWND root, HWND window, POINT at) {
    MapWindowPoints(window, root, &at, 1);
    return shot.At(shot.client.x + at.x, shot.client.y + at.y);
}

} // namespace

// The preview picture of the layout and finishing pages shows the sheet as the settings make it:
// upright or turned, one sheet or the two of a 2-sided job with its bound edge, in colour or
// greyscale, printed lighter to save toner, the pages set on it with their numbers in the
// order of the N-up kind, the staples and the holes. Each point is given from the picture's top
// left corner (an upright picture is 50 x 69, a turned one 68 x 50, in the middle of the
// control); the page's picture fills (8, 8)-(38, 24) of a single sheet.
TEST_F(SheetTest, ThePreviewPicturesFollowTheSettings) {
    std::string out;
    ASSERT_EQ(RunHost("--root '" + root + "' --admin set '" + qorv::MachineUtf8(printerName) +
                          "' KMD_rdmOutputOptionTypeFin2000=True KMD_rdmOutputOptionTypePunch=True",
                      &out),
              0)
        << out;
    struct Point {
        int x, y;
        bool (*is)(uint32_t);
        const char* what;
    };
    const struct {
        const char* steps; // ending on the page that shows the picture
        bool turned;
        std::vector<Point> points;
    } cases[] = {
        {"page 1003\n",
         false,
         {{1, 34, Edge, "left edge"},
          {47, 34, Shadow, "shadow"},
          {2, 34, White, "no bound edge"},
          {3, 20, White, "one page"}}},
        {"page 1002\nclick 2027\npage 1003\n",
         true,
         {{1, 25, Edge, "left edge"}, {63, 25, Edge, "right edge of the turned sheet"}}},
        {"page 1003\ncheck 2086 on\n",
         false,
         {{2, 34, Blue, "bound on the left"},
          {47, 34, White, "the second sheet"},
          {49, 34, Edge, "its edge"}}},
        {"page 1003\ncheck 2082 on\n", false, {{3, 20, LightBlue, "the first of two pages"}}},
        {"page 1003\n", false, {{10, 10, LightBlue, "the page's picture in colour"}}},
        {"page 1001\nselect 2013 Greyscale\npage 1003\n",
         false,
         {{10, 10, LightNeutral, "the page's picture in greyscale"}, {2, 34, White, "one sheet"}}},
        {"page 1006\ncheck 2405 on\npage 1003\n",
         false,
         {{10, 10, White, "a dot of the lighter print"},
          {11, 10, LightBlue, "the picture between the dots"},
          {47, 34, Shadow, "the shadow, not lightened"}}},
        // Two pages: "1" above "2" (the right-hand strokes of both digits), nothing at the
        // left of the "1" where the "2" has its lower left stroke.
        {"page 1003\ncheck 2082 on\n",
         false,
         {{27, 15, Blue, "the number 1"},
          {20, 21, White, "no lower left stroke in the 1"},
          {27, 45, Blue, "the number 2"},
          {20, 51, Blue, "the lower left stroke of the 2"}}},
        // The staple where its code puts it: the first offered (33) across the top right
        // corner, 50 straight at the top left.
        {"page 1004\ncheck 2099 on\n",
         false,
         {{41, 7, Dark, "staple at the top right"},
          {44, 10, Dark, "set across the corner"},
          {3, 7, White, "no staple at the top left"},
          {5, 22, White, "no hole"}}},
        {"page 1004\ncheck 2099 on\nselect 2100 Staple top left\n",
         false,
         {{8, 7, Dark, "staple at the top left"}, {7, 5, White, "set straight"}}},
        {"page 1004\ncheck 2099 on\nselect 2100 Two staples at the top\n",
         false,
         {{15, 7, Dark, "the first of two staples at the top"},
          {34, 7, Dark, "the second"},
          {3, 7, White, "none at the corner"}}},
        {"page 1004\ncheck 2101 on\n",
         false,
         {{3, 7, White, "no staple"}, {5, 22, Dark, "the first of two holes"}}},
    };
    for (const auto& c : cases) {
        LookAtDialog(
            printerName, c.steps,
            [&](HWND page) {
                ASSERT_NE(page, nullptr);
                HWND picture = GetDlgItem(page, 2039);
                ASSERT_NE(picture, nullptr);
                const HWND root = Root(page);
                qorv::ui::Screenshot shot;
                ASSERT_TRUE(qorv::ui::TakeScreenshot(root, &shot));
                RECT client{};
                GetClientRect(picture, &client);
                const int w = c.turned ? 68 : 50, h = c.turned ? 50 : 69;
                const POINT origin{client.right / 2 - w / 2, client.bottom / 2 - h / 2};
                for (const Point& p : c.points) {
                    const uint32_t seen =
                        PixelOf(shot, root, picture, POINT{origin.x + p.x, origin.y + p.y});
                    EXPECT_TRUE(p.is(seen)) << c.steps << p.what << " " << std::hex << seen;
                }
            },
            [this](UINT id) { return String(id); });
    }
}

// The booklet finisher offers more staple places than the list shows at once: its pictures show
// whole above the list's scroll bar (the bar covered their lower part).
TEST_F(SheetTest, TheStaplePicturesShowWholeAboveTheScrollBar) {
    std::string out;
    ASSERT_EQ(RunHost("--root '" + root + "' --admin set '" + qorv::MachineUtf8(printerName) +
                          "' KMD_rdmOutputOptionTypeFin2000=True",
                      &out),
              0)
        << out;
    LookAtDialog(
        printerName, "page 1004\ncheck 2099 on\n",
        [&](HWND page) {
            ASSERT_NE(page, nullptr);
            HWND list = GetDlgItem(page, 2100);
            ASSERT_NE(list, nullptr);
            EXPECT_GT(SendMessageW(list, LB_GETCOUNT, 0, 0), 5);
            // The pictures are 42 high; the client area is what the scroll bar leaves.
            RECT client{};
            GetClientRect(list, &client);
            EXPECT_GE(client.bottom, 42);
        },
        [this](UINT id) { return String(id); });
}

// The rotation dialog's pictures show the pages as they come out of the printer: rotated by
// 180 degrees only while the pages turn as set and the rotation is chosen. The letter on each
// page is an "A": read down the picture's middle column, its apex lies far above the middle
// and its bar a little below it, or the other way round when the page is rotated.
TEST_F(SheetTest, TheRotationDialogsPicturesShowThePagesAsTheyComeOut) {
    const struct {
        const char* steps;
        bool rotated;
    } cases[] = {
        {"page 1010\nclick 2153\n", false},
        {"page 1010\nclick 2153\nclick 3025\n", false},
        {"page 1010\nclick 2153\nclick 3025\ncheck 3066 on\n", true},
        {"page 1010\nclick 2153\nclick 3025\ncheck 3066 on\nclick 3024\n", false},
    };
    for (const auto& c : cases) {
        LookAtDialog(
            printerName, c.steps,
            [&](HWND dialog) {
                ASSERT_NE(dialog, nullptr);
                const HWND root = dialog; // a window of its own, owned by the sheet
                qorv::ui::Screenshot shot;
                ASSERT_TRUE(qorv::ui::TakeScreenshot(root, &shot));
                for (int id : {3064, 3065}) {
                    HWND picture = GetDlgItem(dialog, id);
                    ASSERT_NE(picture, nullptr);
                    RECT client{};
                    GetClientRect(picture, &client);
                    const int x = client.right / 2, middle = client.bottom / 2;
                    int top = -1, bottom = -1;
                    for (int y = 0; y < client.bottom; ++y)
                        if (Blue(PixelOf(shot, root, picture, POINT{x, y}))) {
                            top = top < 0 ? y : top;
                            bottom = y;
                        }
                    ASSERT_GE(top, 0) << c.steps << id << ": no letter";
                    EXPECT_EQ(middle - top < bottom - middle, c.rotated)
                        << c.steps << id << ": the letter from " << top << " to " << bottom;
                }
            },
            [this](UINT id) { return String(id); });
    }
}

// Each cell of the favourites list shows the favourite's preview picture above its name: the
// standard favourite one sheet with its shadow, the 2-sided one two sheets bound on the left.
TEST_F(SheetTest, TheFavouritesCellsShowTheirFavouritesPictures) {
    const struct {
        const char16_t* name;
        bool (*left)(uint32_t);  // the first of the picture seen from the cell's left
        bool (*right)(uint32_t); // and from its right
    } cases[] = {{u"Standard", Edge, Shadow}, {u"2-sided", Blue, Edge}};
    qorv::ui::ClearPaintLog();
    LookAtDialog(
        printerName, "page 1001\n",
        [&](HWND page) {
            HWND list = GetDlgItem(page, 2001);
            ASSERT_NE(list, nullptr);
            const HWND root = Root(page);
            qorv::ui::Screenshot shot;
            ASSERT_TRUE(qorv::ui::TakeScreenshot(root, &shot));
            std::map<std::u16string, RECT> names;
            for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog())
                if (op.kind == qorv::ui::PaintOp::Text && op.window == list)
                    names[op.text] = op.rect;
            for (const auto& c : cases) {
                ASSERT_EQ(names.count(c.name), 1u) << qorv::MachineUtf8(c.name);
                const RECT name = names[c.name];
                // A row through the middle of the picture, across the cell of 96 pixels.
                const int y = name.top - 36, middle = (name.left + name.right) / 2;
                const uint32_t back = PixelOf(shot, root, list, POINT{middle - 46, y});
                uint32_t fromLeft = back, fromRight = back;
                for (int x = middle - 46; x < middle + 46 && fromLeft == back; ++x)
                    fromLeft = PixelOf(shot, root, list, POINT{x, y});
                for (int x = middle + 46; x > middle - 46 && fromRight == back; --x)
                    fromRight = PixelOf(shot, root, list, POINT{x, y});
                EXPECT_TRUE(c.left(fromLeft))
                    << qorv::MachineUtf8(c.name) << " " << std::hex << fromLeft;
                EXPECT_TRUE(c.right(fromRight))
                    << qorv::MachineUtf8(c.name) << " " << std::hex << fromRight;
            }
        },
        [this](UINT id) { return String(id); });
}

// The colour balance sliders show a picture stretched over their track, which says what moving
// the thumb does; a slider without one (the header and footer size) shows the plain track.
TEST_F(SheetTest, TheColourBalanceSlidersShowTheirTrackPictures) {
    const struct {
        const char* open;
        int slider;
        bool picture;
    } cases[] = {
        {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\n", 2264, true},
        {"page 1006\ncheck 2133 on\nclick 2136\npage 1038\n", 2277, true},
        {"page 1003\nclick 2104\n", 2650, false},
    };
    for (const auto& c : cases) {
        bool looked = false, stretched = false;
        LookAtDialog(
            printerName, c.open,
            [&](HWND dialog) {
                HWND slider = GetDlgItem(dialog, c.slider);
                if (!slider)
                    slider = GetDlgItem(
                        reinterpret_cast<HWND>(SendMessageW(dialog, PSM_GETCURRENTPAGEHWND, 0, 0)),
                        c.slider);
                ASSERT_NE(slider, nullptr) << c.slider;
                looked = true;
                qorv::ui::ClearPaintLog();
                InvalidateRect(slider, nullptr, FALSE);
                SendMessageW(slider, WM_PAINT, 0, 0);
                for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog())
                    stretched =
                        stretched || (op.window == slider && op.kind == qorv::ui::PaintOp::Bitmap &&
                                      op.text == u"stretch");
            },
            [this](UINT id) { return String(id); });
        EXPECT_TRUE(looked) << c.open;
        EXPECT_EQ(stretched, c.picture) << c.slider;
    }
}
