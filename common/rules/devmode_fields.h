// The checks of public device-mode field values: what the description offers now, else the
// fixed ranges and the model's added values.
#pragma once

#include "win/wintypes.h"

struct SettingsContext;

// Whether a caller's value of a public field may stand: offered by the description now, else
// within the field's fixed range or among the model's added values. The orientation check
// also repairs a stored orientation the rules no longer offer.
BOOL DmIsOrientationValid(SHORT value, SettingsContext* context);
BOOL DmIsPaperSizeValid(SHORT value, SettingsContext* context); // only when offered
BOOL DmIsSourceValid(SHORT value, SettingsContext* context);
BOOL DmIsQualityValid(SHORT value, SettingsContext* context);
BOOL DmIsColorValid(SHORT value, SettingsContext* context);
BOOL DmIsDuplexValid(SHORT value, SettingsContext* context);
BOOL DmIsTTOptionValid(SHORT value, SettingsContext* context);
BOOL DmIsIcmMethodValid(DWORD value, SettingsContext* context);
BOOL DmIsIcmIntentValid(DWORD value, SettingsContext* context);
BOOL DmIsMediaTypeValid(DWORD value, SettingsContext* context);
BOOL DmIsDitherTypeValid(DWORD value, SettingsContext* context);

// A paper source of the fixed range 1-15 or one the model adds.
BOOL DmIsSourceInRange(LONG value);
// A print-quality preset (-4 to -1) rather than a resolution.
BOOL DmIsQualityPreset(LONG value);
// A paper size of the fixed range 1-118 or one the model adds.
BOOL DmIsPaperInRange(LONG value);
// A user paper id: a custom-size slot (384-393), 448 or 256.
BOOL DmIsUserPaperId(LONG value);
// The output paper value "same size as the document" (1024).
BOOL DmIsSameSizeOutput(LONG value);
// The custom-size slot (0-9) the input paper (key 8) or the output paper (key 46) holds; -1
// when it holds another paper.
LONG DmGetPaperSlot(SettingsContext* context);
LONG DmGetOutputSlot(SettingsContext* context);
