// The device mode of a context: the default build and the merge of a caller's device mode, the
// public fields kept in step with the private settings, option-node checks with the per-key
// default handlers, paper geometry in device dots and the status bytes of the private part.
#pragma once

#include "common/settings/devmode.h"
#include "win/wintypes.h"

struct SettingsContext;
struct SettingItem;
struct DescItemNode;

// Settings keys the device-mode code reads or writes.
enum : unsigned {
    kKeyDmFields = 6,
    kKeyDmOrientation = 7,
    kKeyDmPaperSize = 8,
    kKeyDmPaperLength = 9,
    kKeyDmPaperWidth = 10,
    kKeyDmScale = 11,
    kKeyDmCopies = 12,
    kKeyDmDefaultSource = 13,
    kKeyDmPrintQuality = 14,
    kKeyDmColor = 15,
    kKeyDmDuplex = 16,
    kKeyDmYResolution = 17,
    kKeyDmTTOption = 18,
    kKeyDmCollate = 19,
    kKeyDmFormName = 20,
    kKeyDmICMMethod = 27,
    kKeyDmICMIntent = 28,
    kKeyDmMediaType = 29,
    kKeyDmDitherType = 30,
    kKeyMachineId = 35,
    kKeyUiModeChange = 36,
    kKeyPresetNo = 37,
    kKeyResolutionW = 38,
    kKeyResolutionH = 39,
    kKeySrcPaperLengthDot = 40, // 40-45 source paper, 47-52 output paper
    kKeyOutPaperSize = 46,
    kKeyDstPaperLengthDot = 47,
    kKeyMediaTypePrivate = 54,
    kKeyFuncSelectScale = 55,
    kKeyFuncSelectNup = 56,
    kKeyFuncSelectDuplex = 58,
    kKeyFuncSelectWaterMark = 60,
    kKeyFuncSelectSort = 61,
    kKeyFuncSelectTonerSave = 68,
    kKeyFuncSelectCopyProtect = 79,
    kKeyFreeShortOver = 85,
    kKeyNupPostKind = 91,
    kKeyWatermarkId = 118,
    kKeySortType = 119,
    kKeyQualityTextBitmap = 166,
    kKeyLanguageId = 169,
    kKeyDspLanguageId = 170,
    kKeyExtPrintArea = 173,
    kKeyUseUserMacro = 176,
    kKeyUserPrintMacro = 179,
    kKeyExtOutputEmfSpool = 193,
    kKeyDriverType = 242,
    kKeyPaperFreeSizeWidth = 340,
    kKeyPaperFreeSizeLength = 341,
    kKeyExtOutput2A4Fit = 383,
    kKeyHidden2Func7 = 454,
    kKeyTintBlockUi = 540,
    kKeyPreviewFlag = 561,
    kKeyDstPaperLengthMm = 596,
    kKeyDstPaperWidthMm = 597,
    kKeyAuthUserNameCharSet = 613,
    kKeyAuthPasswordCharSet = 614,
    kKeyDriverId = 684,
    kKeyCharSet = 686,
    kKeyLockPrnMethod = 689,
    kKeyFreeSizeWidth = 916,
    kKeyFreeSizeLength = 917,
    kKeyUiStart = 989,
    kKeyCtrlWorkPrompt = 1010,
    kKeyImageFormJob = 1159,
    kKeyDriverVersionText = 1250,
    kKeyCustomFunc0 = 1462,
    kKeyCustomFunc1 = 1463,
    kKeyLogCodeUse = 10002,
    kKeyOther = 10274,
};

// Merge flags (the caller's fMode bits in the low byte, who calls in the high bits).
enum : DWORD {
    kMergeUpdate = 0x1,
    kMergeCopy = 0x2,
    kMergePrompt = 0x4,
    kMergeModify = 0x8,
    kMergeNoLockRestore = 0x10000,
    kMergeJobStart = 0x20000,
    kMergeKeepJobNotices = 0x400000,
    kMergePropertySheet = 0x2000000,
    kMergeSettingsFile = 0x10000000,
    kMergeStoreBack = 0x40000000,
    kMergeKeepExcluded = 0x80000,
    kMergeActiveMask = 0x2000008,
    kMergeLockMask = 0xC220004,
    kMergeUiPluginMask = 0x1023000C,
    kMergeRefreshMask = 0x1D220004,
};

// The work area keeps the merge flags in its caller-mode word while the context is in use.
DWORD DmGetMergeFlags(const SettingsContext* context);

// ---- Option-node checks and the per-key default handlers.

// Check results: 0 invalid, 1 valid, 4 excluded, 5 disabled; the wrappers add 2 (no item or a
// key without a description name) and 3 (no option node).
int DmCheckOptionNode(SettingItem* item, unsigned key, uint64_t value, SettingsContext* context,
                      const DescItemNode* node);
int DmCheckValue(SettingItem* item, unsigned key, uint64_t value, SettingsContext* context);
int DmCheckOptionOffered(SettingItem* item, unsigned key, uint64_t value, SettingsContext* context);
int DmIsKeyValueValid(unsigned key, uint64_t value, SettingsContext* context);
int DmIsKeyValueOffered(unsigned key, uint64_t value, SettingsContext* context);
int DmValidateKey(unsigned key, uint64_t value, SettingsContext* context);
int DmValidateKeyOffered(unsigned key, uint64_t value, SettingsContext* context);
void DmClampScaleKey(SettingsContext* context, SettingItem* item, unsigned key, uint64_t value);
int DmRefreshAllNodes(SettingsContext* context);
int DmRefreshNode(SettingsContext* context, unsigned key);
int DmNupTypeKind(unsigned value);
LONG DmGetWatermarkId(SettingsContext* context);
LONG DmGetUserMacroIndex(SettingsContext* context);
// Sets the item to its description default; 0 without an item.
int DmSetItemDefault(SettingsContext* context, SettingItem* item);

using KeyDefaultHandlerFn = int (*)(unsigned key, uint64_t value, SettingItem* item,
                                    DWORD defaultValue, int mode, SettingsContext* context);
struct KeyDefaultHandler {
    DWORD key; // 0 in the end row
    KeyDefaultHandlerFn handler;
    DWORD defaultValue;
};
constexpr int kKeyDefaultRows = 600;
// The 600 rows and the zero end row.
const KeyDefaultHandler* DmKeyDefaultTable();
// The row of a key; null when the table has none.
const KeyDefaultHandler* DmFindKeyDefault(unsigned key);

// ---- Public fields.

BOOL DmIsOrientationValid(SHORT value, SettingsContext* context);
BOOL DmIsPaperSizeValid(SHORT value, SettingsContext* context);
BOOL DmIsSourceValid(SHORT value, SettingsContext* context);
BOOL DmIsQualityValid(SHORT value, SettingsContext* context);
BOOL DmIsColorValid(SHORT value, SettingsContext* context);
BOOL DmIsDuplexValid(SHORT value, SettingsContext* context);
BOOL DmIsTTOptionValid(SHORT value, SettingsContext* context);
BOOL DmIsIcmMethodValid(DWORD value, SettingsContext* context);
BOOL DmIsIcmIntentValid(DWORD value, SettingsContext* context);
BOOL DmIsMediaTypeValid(DWORD value, SettingsContext* context);
BOOL DmIsDitherTypeValid(DWORD value, SettingsContext* context);
BOOL DmIsSourceInRange(LONG value);
BOOL DmIsQualityPreset(LONG value);
BOOL DmIsPaperInRange(LONG value);
BOOL DmIsCustomPaperId(LONG value);
BOOL DmIsUserPaperId(LONG value);
BOOL DmIsSameSizeOutput(LONG value);
LONG DmGetPaperSlot(SettingsContext* context);
LONG DmGetOutputSlot(SettingsContext* context);

void DmInitPublicFields(SettingsBuffer* buffer, int kind, SettingsContext* context);
void DmDefaultPublicFieldSequence(SettingsContext* context);
void DmResetPublicFieldSequence(SettingsContext* context);
void DmMergePublicFields(DeviceMode* current, const DeviceMode* incoming, SettingsContext* context);
void DmApplyPrintQuality(DeviceMode* current, const DeviceMode* incoming, SettingsContext* context);
void DmApplyPublicFields(SettingsBuffer* current, const DeviceMode* incoming,
                         SettingsContext* context);
void DmStoreCoreFields(SettingsBuffer* buffer, SettingsContext* context, int kind);
void DmStoreToPublicFields(SettingsBuffer* buffer, SettingsContext* context, int kind);
void DmFinishDefaults(SettingsBuffer* buffer, SettingsContext* context);
void DmInitHeaderTexts(SettingsContext* context);

// ---- Paper geometry.

// The printable area of a paper option at the current resolution and orientation, in dots.
struct DmPaperArea {
    LONG left, top, right, bottom;
    LONG paperWidth, paperHeight;
};
// 1 with the area of paper option `option`, 0 when the description has none.
int DmFindPaperArea(SettingsContext* context, unsigned option, DmPaperArea* area);
// The size of the current (key 0) or given key's paper option in tenths of a millimetre for
// the current orientation; 0 when the paper is not described.
int DmDescPaperSize(SettingsContext* context, unsigned key, LONG* width, LONG* length);
// The paper of that size (tolerance 17 when `tolerance`); 0 when none.
WORD DmFindPaperBySize(SettingsContext* context, LONG width, LONG length, int tolerance);

void DmSyncResolutionFromQuality(SettingsBuffer* buffer, SettingsContext* context);
void DmSyncResolutionFromKey(SettingsBuffer* buffer, SettingsContext* context);
void DmSetSrcPaperFromDimensions(SettingsBuffer* buffer, SettingsContext* context);
void DmSetSrcPaper(LONG paper, unsigned key, SettingsContext* context, SettingsBuffer* buffer);
void DmSetSrcPaperOriented(LONG paper, unsigned key, SettingsContext* context,
                           SettingsBuffer* buffer);
void DmSetDstPaper(LONG paper, unsigned key, SettingsContext* context, SettingsBuffer* buffer);
void DmSetDstPaperOriented(LONG paper, unsigned key, SettingsContext* context,
                           SettingsBuffer* buffer);
void DmSetDuplexField(SettingsBuffer* buffer, SettingsContext* context);
void DmSetMediaTypeField(SettingsBuffer* buffer, SettingsContext* context);
BOOL DmIsCollateAvailable(SettingsContext* context);
void DmRevalidateExtData(SettingsContext* context);

// ---- Default device mode and merge.

SettingsBuffer* DmBuildDefault(SettingsContext* context, int creationMode);
void DmInitDefaults(SettingsContext* context);
void DmInitItemDefaults(SettingsContext* context);
void DmInitWorkDefaults(SettingsContext* context);
void DmSetDriverVersionText(SettingsContext* context);
void DmInitStateFlags(SettingsContext* context);
void DmLoadPrinterDefault(SettingsContext* context);
void DmCopyPrinterDefault(SettingsContext* context);
void DmValidateAllKeys(SettingsBuffer* buffer, SettingsContext* context, int mode);
void DmValidateKeysPass(SettingsBuffer* buffer, SettingsContext* context, int mode);
int DmMergeDevmode(SettingsContext* context, const void* incoming, DWORD flags);
// Kind of an incoming private part: 0 taken over, 1 upgraded, 2 dropped.
int DmClassifyPrivatePart(const void* devmode);
