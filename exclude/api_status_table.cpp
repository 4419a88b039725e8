// The status commands: one descriptor per command id, with the version of its request
// record, the setting it stands for, the keys whose changes report it and its handlers.
#include "exclude/api_items.h"
#include "exclude/api_status.h"

#include "common/catalogue/key_ids.h"

#include <initializer_list>

namespace {

// Builds two constant tables of command descriptors, one for ids 1 to 79 and one for ids 257 to
// 269, by passing each row through a single constexpr helper. The helper copies the plain values,
// turns a three-way handler choice into handler pointers and unpacks a braced key list into the
// row's fixed array. Rows that have handlers share the same get, set and verify functions, so
// commands differ here only in their data and in which of those functions are present. Ids run
// without gaps inside each table, and nothing in this code changes a row once it is built.
enum Handlers { kNone, kGetOnly, kAll };

// Returns one finished row by value. Being constexpr, it can be evaluated at compile time when its
// arguments are constants, as the literals and key ids in the tables are meant to be. The main key
// and the member list are independent arguments and neither is derived from the other: a main key
// that should also be a member has to be written twice, as in row 2, while row 16 names a main key
// and lists no members.
constexpr ApiItemDescriptor Status(uint32_t id, uint32_t enabled, uint32_t maxVersion,
                                   unsigned mainKey, Handlers handlers,
                                   std::initializer_list<unsigned> members) {
    // The empty braces value-initialise the row, which matters because later steps fill it only in
    // part: handlers that are not chosen and array slots past the last listed key keep this
    // initial state. Before C++20 a constexpr function could not declare an uninitialised local at
    // all.
    ApiItemDescriptor row{};
    row.id = id;
    // Rows 37 and 44 pass 0 here, and they also have no main key, handlers or members. They still
    // occupy their places, which keeps the ids after them in step with their positions.
    row.enabled = enabled;
    // Set to 3 for ids 8, 10, 16 and 28, to 2 for ids 7, 11, 14, 19, 47, 56 and 67, and to 1 for
    // the rest.
    row.maxVersion = maxVersion;
    // Key ids arrive as unsigned and are narrowed to 16 signed bits, so an id must not exceed
    // 32767 to keep its value. A main key of 0 is used where no single key is named, both in rows
    // without members, such as 1 and 50, and in rows that group several keys, such as 66 and 262.
    row.mainKey = static_cast<int16_t>(mainKey);
    // Set and verify are installed as a pair, so no row built here can have one without the other.
    if (handlers == kAll) {
        row.setHandler = ApiStatusSetHandler;
        row.verifyHandler = ApiStatusVerifyHandler;
    }
    // Tested separately from the block above so that kAll and kGetOnly both reach it. Row 54
    // passes kGetOnly: the first test fails, this one succeeds, and the row ends up with a get
    // handler alone. Because the test is "not kNone", a new enumerator would also receive the get
    // handler unless this condition changed.
    if (handlers != kNone)
        row.getHandler = ApiStatusGetHandler;
    // Keys are stored from slot 0 in the order written. For row 7, dmPaperSize goes to slot 0,
    // dmPaperWidth to slot 1 and dmPaperLength to slot 2. An empty list skips the loop and leaves
    // the array as initialised.
    int i = 0;
    // The loop does not compare the index with the array's size, so a list must fit in memberKeys.
    // The longest lists at present hold eight keys, in rows 10, 47 and 67; check the array's bound
    // before adding a longer one.
    for (unsigned key : members)
        row.memberKeys[i++] = static_cast<int16_t>(key);
    return row;
}

} // namespace

// The row for id n sits at index n - 1, so id 10 is at index 9; insert or reorder rows only with
// that in mind. The explicit size makes an extra row a compile error, but a removed row would
// leave a value-initialised entry at the end without complaint. A key may appear in several rows:
// rdmUserID belongs to 10 and 26, and rdmPrnFuncAuthenticationMode is the main key of 54, 59 and
// 60, with 54 being get-only and the other two differing in their remaining members.
const ApiItemDescriptor kApiStatusFirst[79] = {
    Status(1, 1, 1, 0, kAll, {}),
    Status(2, 1, 1, Key::dmDefaultSource, kAll, {Key::dmDefaultSource}),
    Status(3, 1, 1, Key::rdmMediaType, kAll, {Key::rdmMediaType}),
    Status(4, 1, 1, Key::rdmOutputTrayID, kAll, {Key::rdmOutputTrayID}),
    Status(5, 1, 1, Key::dmColor, kAll, {Key::dmColor}),
    Status(6, 1, 1, Key::dmOrientation, kAll, {Key::dmOrientation}),
    Status(7, 1, 2, Key::dmPaperSize, kAll,
           {Key::dmPaperSize, Key::dmPaperWidth, Key::dmPaperLength}),
    Status(8, 1, 3, Key::rdmOutPaperSize, kAll, {Key::rdmOutPaperSize}),
    Status(9, 1, 1, Key::dmCopies, kAll, {Key::dmCopies}),
    Status(10, 1, 3, Key::rdmPrnMethod, kAll,
           {Key::rdmPrnMethod, Key::rdmUserID, Key::rdmJOBPassword, Key::rdmStoredPassword,
            Key::rdmOwnerName, Key::rdmDocumentName, Key::rdmMergeFileName, Key::wdmOvlPath}),
    Status(11, 1, 2, Key::rdmFuncSelectScale, kAll,
           {Key::rdmFuncSelectScale, Key::rdmScaleType, Key::rdmScaleH, Key::rdmScaleV}),
    Status(12, 1, 1, Key::rdmFuncSelectCover, kAll,
           {Key::rdmFuncSelectCover, Key::rdmCoverType, Key::rdmCoverInputTray}),
    Status(13, 1, 1, Key::rdmFuncSelectMark, kAll,
           {Key::rdmFuncSelectMark, Key::rdmMarkPaperType, Key::rdmMPInputTray}),
    Status(14, 1, 2, Key::rdmFuncSelectNup, kAll,
           {Key::rdmFuncSelectNup, Key::rdmNUPPOSTKind, Key::rdmNUPType}),
    Status(15, 1, 1, Key::rdmFuncSelectDuplex, kAll,
           {Key::rdmFuncSelectDuplex, Key::rdmDuplexType}),
    Status(16, 1, 3, Key::rdmWmKind, kAll, {}),
    Status(17, 1, 1, Key::rdmFuncSelectWaterMark, kAll,
           {Key::rdmFuncSelectWaterMark, Key::rdmWmID}),
    Status(18, 1, 1, Key::rdmFuncSelectMargin, kAll, {Key::rdmFuncSelectMargin, Key::rdmShiftDir}),
    Status(19, 1, 2, Key::rdmFuncSelectSort, kAll,
           {Key::rdmFuncSelectSort, Key::rdmSortType, Key::rdmExtOutput2SeparationSheet,
            Key::rdmSeparationSheetCycle}),
    Status(20, 1, 1, Key::rdmFuncSelectStaple, kAll,
           {Key::rdmFuncSelectStaple, Key::rdmStapleType}),
    Status(21, 1, 1, Key::rdmFuncSelectPunch, kAll, {Key::rdmFuncSelectPunch, Key::rdmPunchType}),
    Status(22, 1, 1, Key::rdmExtOutputDirection, kAll, {Key::rdmExtOutputDirection}),
    Status(23, 1, 1, Key::rdmExtOutputOrderly, kAll, {Key::rdmExtOutputOrderly}),
    Status(24, 1, 1, Key::rdmExtOutputWhitePaper, kAll, {Key::rdmExtOutputWhitePaper}),
    Status(25, 1, 1, Key::rdmEmulation, kAll, {Key::rdmEmulation}),
    Status(26, 1, 1, Key::rdmUserID, kAll, {Key::rdmUserID}),
    Status(27, 1, 1, Key::rdmExtPrintArea, kAll, {Key::rdmExtPrintArea}),
    Status(28, 1, 3, Key::rdmExtOutputPaperRotation, kAll,
           {Key::rdmExtOutputPaperRotation, Key::rdmRotationMode, Key::rdmNupLayout,
            Key::rdmBookLayout}),
    Status(29, 1, 1, Key::rdmActionMarge, kAll, {Key::rdmActionMarge}),
    Status(30, 1, 1, Key::rdmActionProof, kAll, {Key::rdmActionProof}),
    Status(31, 1, 1, Key::rdmActionSecurity, kAll, {Key::rdmActionSecurity}),
    Status(32, 1, 1, Key::rdmActionStored, kAll, {Key::rdmActionStored}),
    Status(33, 1, 1, Key::rdmActionOverlay, kAll, {Key::rdmActionOverlay}),
    Status(34, 1, 1, Key::rdmDstResolutionW, kAll,
           {Key::rdmDstResolutionW, Key::rdmDstResolutionBoth}),
    Status(35, 1, 1, Key::rdmPlaneUseCMYKCyan, kAll,
           {Key::rdmPlaneUseCMYKCyan, Key::rdmPlaneUseCMYKMagenta, Key::rdmPlaneUseCMYKYellow,
            Key::rdmPlaneUseCMYKBlack}),
    Status(36, 1, 1, 0, kNone, {}),
    Status(37, 0, 1, 0, kNone, {}),
    Status(38, 1, 1, Key::rdmAdjustMode, kAll, {Key::rdmAdjustMode}),
    Status(39, 1, 1, Key::rdmColorMode, kAll, {Key::rdmColorMode}),
    Status(40, 1, 1, Key::rdmBrightness, kAll, {Key::rdmBrightness}),
    Status(41, 1, 1, Key::rdmContrast, kAll, {Key::rdmContrast}),
    Status(42, 1, 1, Key::rdmSaturation, kAll, {Key::rdmSaturation}),
    Status(43, 1, 1, Key::rdmColorBalanceR, kAll,
           {Key::rdmColorBalanceR, Key::rdmColorBalanceG, Key::rdmColorBalanceB}),
    Status(44, 0, 1, 0, kNone, {}),
    Status(45, 1, 1, Key::rdmExtOutput2A4Fit, kAll, {Key::rdmExtOutput2A4Fit}),
    Status(46, 1, 1, Key::rdmQualityFuncColorRevision, kAll, {Key::rdmQualityFuncColorRevision}),
    Status(47, 1, 2, Key::rdmHFFuncSelectDate, kAll,
           {Key::rdmHFFuncSelectDate, Key::rdmHFFuncSelectPage, Key::rdmHFFuncSelectString,
            Key::rdmHFDatePosi, Key::rdmHFPagePosi, Key::rdmHFStrPosi, Key::rdmHFFuncSelectOrder,
            Key::rdmHFString}),
    Status(48, 1, 1, Key::rdmExtOutputEMFSpool, kAll, {Key::rdmExtOutputEMFSpool}),
    Status(49, 1, 1, Key::rdmImagePrint, kAll, {Key::rdmImagePrint}),
    Status(50, 1, 1, 0, kAll, {}),
    Status(51, 1, 1, Key::rdmFuncSelectFold, kAll, {Key::rdmFuncSelectFold, Key::rdmFoldType}),
    Status(52, 1, 1, Key::rdmFunc2SelectJobComplete, kAll, {Key::rdmFunc2SelectJobComplete}),
    Status(53, 1, 1, Key::rdmFunc2SelectJobErr, kAll, {Key::rdmFunc2SelectJobErr}),
    Status(54, 1, 1, Key::rdmPrnFuncAuthenticationMode, kGetOnly,
           {Key::rdmPrnFuncAuthenticationMode, Key::rdmPrnFuncAuthenticationSecureMode}),
    Status(55, 1, 1, Key::rdmFuncSelectCopyProtect, kAll, {Key::rdmFuncSelectCopyProtect}),
    Status(56, 1, 2, Key::rdmPresetNo, kAll, {Key::rdmPresetNo}),
    Status(57, 1, 1, Key::rdmPreviewPrint, kAll, {Key::rdmPreviewPrint}),
    Status(58, 1, 1, Key::rdmExtOutput2OrientationManualTray, kAll,
           {Key::rdmExtOutput2OrientationManualTray, Key::rdmOrientationManualTray}),
    Status(59, 1, 1, Key::rdmPrnFuncAuthenticationMode, kAll,
           {Key::rdmPrnFuncAuthenticationMode, Key::rdmPrnFuncAuthenticationSecureMode,
            Key::wdmAuthenticationUserName, Key::wdmAuthenticationPassword}),
    Status(60, 1, 1, Key::rdmPrnFuncAuthenticationMode, kAll,
           {Key::rdmPrnFuncAuthenticationMode, Key::rdmPrnFuncAuthenticationSecureMode,
            Key::wdmAuthenticationNetworkKey}),
    Status(61, 1, 1, Key::rdmLoadShare, kAll, {Key::rdmLoadShare}),
    Status(62, 1, 1, Key::rdmExtOutputIndexRotation, kAll,
           {Key::rdmExtOutputIndexRotation, Key::rdmExtOutputShiftPrint}),
    Status(63, 1, 1, 0, kGetOnly, {}),
    Status(64, 1, 1, Key::rdmFuncSelectBack, kAll,
           {Key::rdmFuncSelectBack, Key::rdmBackCoverType, Key::rdmBackCoverInputTray}),
    Status(
        65, 1, 1, Key::rdmFuncSelectReverseCover, kAll,
        {Key::rdmFuncSelectReverseCover, Key::rdmReverseCoverType, Key::rdmReverseCoverInputTray}),
    Status(66, 1, 1, 0, kAll,
           {Key::rdmCoverMediaType, Key::rdmBackCoverMediaType, Key::rdmMPInputMediaType,
            Key::rdmChapterMediaType, Key::rdmReverseCoverMediaType}),
    Status(67, 1, 2, Key::rdmFuncSelectChapter, kAll,
           {Key::rdmFuncSelectChapter, Key::wdmChapterUseTray1, Key::wdmChapterUseTray2,
            Key::wdmChapterUseTray3, Key::wdmChapterUseTray4, Key::wdmChapterUseTray5,
            Key::wdmChapterUseTray6, Key::wdmChapterUseTray7}),
    Status(68, 1, 1, Key::rdmFunc2SelectEdgeCorner, kAll,
           {Key::rdmFunc2SelectEdgeCorner, Key::rdmCornerPosi}),
    Status(69, 1, 1, Key::rdmFuncSelectMarginOverlap, kAll, {Key::rdmFuncSelectMarginOverlap}),
    Status(70, 1, 1, Key::rdmFuncSelectCrops, kAll,
           {Key::rdmFuncSelectCrops, Key::rdmFuncSelectCropsFirst}),
    Status(71, 1, 1, Key::rdmCreepMarginInside, kAll,
           {Key::rdmCreepMarginInside, Key::rdmCreepMarginOutside}),
    Status(72, 1, 1, Key::rdmExtOutput2PaperFace, kAll, {Key::rdmExtOutput2PaperFace}),
    Status(73, 1, 1, Key::rdmFunc2SelectPageSeparation, kAll, {Key::rdmFunc2SelectPageSeparation}),
    Status(74, 1, 1, Key::rdmExtOutput2NearStandard, kAll, {Key::rdmExtOutput2NearStandard}),
    Status(75, 1, 1, Key::rdmPrnFuncReduceFont, kGetOnly, {Key::rdmPrnFuncReduceFont}),
    Status(76, 1, 1, Key::rdmActionPause, kAll, {Key::rdmActionPause}),
    Status(77, 1, 1, Key::rdmActionSave, kAll, {Key::rdmActionSave}),
    Status(78, 1, 1, Key::rdmActionPrintAndSave, kAll, {Key::rdmActionPrintAndSave}),
    Status(79, 1, 1, Key::rdmFunc2SelectFolding, kAll,
           {Key::rdmFunc2SelectFolding, Key::rdmFunc2SelectFoldingPunch,
            Key::rdmFunc2SelectFoldingCorner, Key::rdmFoldingType, Key::rdmFoldingLongFanType,
            Key::rdmFoldingCustomType, Key::rdmFoldingProgramType}),
};

// Ids restart at 257 here, so the index is the id minus 257 and id 262 is at index 5. Rows 258 to
// 261 each name one macro key as main key but have no handlers and no members. Those four keys are
// instead the members of row 262, which has all the handlers and a main key of 0, so a change to
// the macro keys should keep the five rows consistent.
const ApiItemDescriptor kApiStatusSecond[13] = {
    Status(257, 1, 1, Key::rdmAdjustObject, kAll, {Key::rdmAdjustObject}),
    Status(258, 1, 1, Key::rdmUseUserMacro, kNone, {}),
    Status(259, 1, 1, Key::rdmPrintMacro, kNone, {}),
    Status(260, 1, 1, Key::rdmBalanceMacro, kNone, {}),
    Status(261, 1, 1, Key::rdmUserPrintMacro, kNone, {}),
    Status(
        262, 1, 1, 0, kAll,
        {Key::rdmUseUserMacro, Key::rdmPrintMacro, Key::rdmBalanceMacro, Key::rdmUserPrintMacro}),
    Status(263, 1, 1, Key::rdmQualityFuncEcoColor, kAll, {Key::rdmQualityFuncEcoColor}),
    Status(264, 1, 1, Key::rdmFuncSelectTonerSave, kAll,
           {Key::rdmFuncSelectTonerSave, Key::rdmTonerSave}),
    Status(265, 1, 1, Key::rdmColorMatching, kAll, {Key::rdmColorMatching}),
    Status(266, 1, 1, Key::rdmICMType, kAll, {Key::rdmICMType}),
    Status(267, 1, 1, Key::rdmICMIntent, kAll, {Key::rdmICMIntent}),
    Status(268, 1, 1, Key::rdmExtOutputprinterSide, kAll, {Key::rdmExtOutputprinterSide}),
    Status(269, 1, 1, Key::rdmColorMatchingMode, kAll, {Key::rdmColorMatchingMode}),
};
