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
    kDmKeyFields = 6,
    kDmKeyOrientation = 7,
    kDmKeyPaperSize = 8,
    kDmKeyPaperLength = 9,
    kDmKeyPaperWidth = 10,
    kDmKeyScale = 11,
    kDmKeyCopies = 12,
    kDmKeyDefaultSource = 13,
    kDmKeyPrintQuality = 14,
    kDmKeyColor = 15,
    kDmKeyDuplex = 16,
    kDmKeyYResolution = 17,
    kDmKeyTTOption = 18,
    kDmKeyCollate = 19,
    kDmKeyFormName = 20,
    kDmKeyICMMethod = 27,
    kDmKeyICMIntent = 28,
    kDmKeyMediaType = 29,
    kDmKeyDitherType = 30,
    kDmKeyMachineId = 35,
    kDmKeyUiModeChange = 36,
    kDmKeyPresetNo = 37,
    kDmKeyResolutionW = 38,
    kDmKeyResolutionH = 39,
    kDmKeySrcPaperLengthDot = 40, // 40-45 source paper, 47-52 output paper
    kDmKeyOutPaperSize = 46,
    kDmKeyDstPaperLengthDot = 47,
    kDmKeyMediaTypePrivate = 54,
    kDmKeyFuncSelectScale = 55,
    kDmKeyFuncSelectNup = 56,
    kDmKeyFuncSelectDuplex = 58,
    kDmKeyFuncSelectWaterMark = 60,
    kDmKeyFuncSelectSort = 61,
    kDmKeyFuncSelectTonerSave = 68,
    kDmKeyFuncSelectCopyProtect = 79,
    kDmKeyFreeShortOver = 85,
    kDmKeyNupPostKind = 91,
    kDmKeyWatermarkId = 118,
    kDmKeySortType = 119,
    kDmKeyResolutionBoth = 152,
    kDmKeyQualityTextBitmap = 166,
    kDmKeyLanguageId = 169,
    kDmKeyDspLanguageId = 170,
    kDmKeyExtPrintArea = 173,
    kDmKeyUseUserMacro = 176,
    kDmKeyUserPrintMacro = 179,
    kDmKeyExtOutputEmfSpool = 193,
    kDmKeyDriverType = 242,
    kDmKeyPaperFreeSizeWidth = 340,
    kDmKeyPaperFreeSizeLength = 341,
    kDmKeyExtOutput2A4Fit = 383,
    kDmKeyHidden2Func7 = 454,
    kDmKeyTintBlockUi = 540,
    kDmKeyPreviewFlag = 561,
    kDmKeyDstPaperLengthMm = 596,
    kDmKeyDstPaperWidthMm = 597,
    kDmKeyAuthUserNameCharSet = 613,
    kDmKeyAuthPasswordCharSet = 614,
    kDmKeyDriverId = 684,
    kDmKeyCharSet = 686,
    kDmKeyLockPrnMethod = 689,
    kDmKeyFreeSizeWidth = 916,
    kDmKeyFreeSizeLength = 917,
    kDmKeyUiStart = 989,
    kDmKeyCtrlWorkPrompt = 1010,
    kDmKeyImageFormJob = 1159,
    kDmKeyDriverVersionText = 1250,
    kDmKeyCustomFunc0 = 1462,
    kDmKeyCustomFunc1 = 1463,
    kDmKeyLogCodeUse = 10002,
    kDmKeyOther = 10274,
};

// Merge flags (the caller's fMode bits in the low byte, who calls in the high bits).
enum : DWORD {
    kDmMergeUpdate = 0x1,
    kDmMergeCopy = 0x2,
    kDmMergePrompt = 0x4,
    kDmMergeModify = 0x8,
    kDmMergeNoLockRestore = 0x10000,
    kDmMergeJobStart = 0x20000,
    kDmMergeKeepJobNotices = 0x400000,
    kDmMergePropertySheet = 0x2000000,
    kDmMergeSettingsFile = 0x10000000,
    kDmMergeStoreBack = 0x40000000,
    kDmMergeKeepExcluded = 0x80000,
    kDmMergeActiveMask = 0x2000008,
    kDmMergeLockMask = 0xC220004,
    kDmMergeUiPluginMask = 0x1023000C,
    kDmMergeRefreshMask = 0x1D220004,
};

// The work area keeps the merge flags in its caller-mode word while the context is in use.
DWORD DmGetMergeFlags(const SettingsContext* context);

// ---- Whether the page fits the print resolution.
// Brings the resolution and paper keys in line with dmPrintQuality (useKey 0) or
// rdmDstResolutionW (useKey 1) and answers 0 when that resolution may stay, else the
// resolution to fall back to (600, or the administrator's locked resolution when lower).
// With atLeast, a locked resolution at or below the fallback may stay; without, only an equal
// one.
uint16_t CondCheckResolutionFit(SettingsContext* context, int useKey, int atLeast);
uint16_t CondGetResolutionLimit(SettingsContext* context, int useKey);
uint16_t CondGetResolutionLimitByKey(SettingsContext* context, int useKey);
// Paper sides in dots against the limits of the page memory.
int CondDstPaperFitsDots(SettingsContext* context);    // output paper within 30,708 dots
int CondDstPaperFitsLarge(SettingsContext* context);   // output paper within 32,124 dots
int CondSrcPaperFitsLarge(SettingsContext* context);   // source paper within 32,124 dots
int CondScaledPaperFitsDots(SettingsContext* context); // scaled source within 30,708 dots

// ---- Option-node checks and the per-key default handlers.

// The value checks. Check results: 0 invalid, 1 valid, 4 excluded, 5 disabled; the key
// wrappers (DmIsKey..., DmValidate...) answer 2 first for no item or a key without a
// description name, 3 for no option node. What tells them apart: "Check" grades a value,
// "Valid" takes a disabled value as good, "Offered" takes only what the rules leave in the
// option list (an excluded or merely disabled choice is not offered), and "Validate" repairs
// what fails.
// The grade of a value against the given description node (the user print macro 160 and the
// colour mode 255 always stand).
int DmCheckOptionNode(SettingItem* item, unsigned key, uint64_t value, SettingsContext* context,
                      const DescItemNode* node);
// The same against the key's own description item.
int DmCheckValue(SettingItem* item, unsigned key, uint64_t value, SettingsContext* context);
// 1 when a choice is in the key's option list and no rule excludes it (other types: their own
// check); else 0.
int DmCheckOptionOffered(SettingItem* item, unsigned key, uint64_t value, SettingsContext* context);
// 1 when the value grades valid or disabled, else 0 (or 2, 3).
int DmIsKeyValueValid(unsigned key, uint64_t value, SettingsContext* context);
// DmCheckOptionOffered for a key (or 2, 3).
int DmIsKeyValueOffered(unsigned key, uint64_t value, SettingsContext* context);
// Repairs a value that is neither valid nor disabled: the key takes its description default
// (the preset number is corrected instead; an excluded value stays under the merge's keep
// flag; a scale is clamped under its store-back flag). 1 (or 2, 3).
int DmValidateKey(unsigned key, uint64_t value, SettingsContext* context);
// The same repair for a value that is not offered; a value-mapped choice list answers instead
// whether the stored value is mapped (1 or 0) and is left as it is.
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
void DmApplyUserPrintMacro(SettingsContext* context);
void DmStoreCoreFields(SettingsBuffer* buffer, SettingsContext* context, int kind);
void DmStoreToPublicFields(SettingsBuffer* buffer, SettingsContext* context, int kind);
void DmFinishDefaults(SettingsBuffer* buffer, SettingsContext* context);
void DmInitHeaderTexts(SettingsContext* context);

// ---- Paper geometry.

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
