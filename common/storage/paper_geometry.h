// Paper geometry: the source and output paper keys in device dots from the public fields, the
// description's paper data and the custom sizes; the resolution keys; dmDuplex and dmMediaType
// from the private settings; whether the page fits the print resolution.
#pragma once

#include "common/settings/devmode.h"
#include "win/wintypes.h"

#include <cstdint>

struct SettingsContext;

// Brings the resolution and paper keys in line with dmPrintQuality (useKey 0) or
// rdmDstResolutionW (useKey 1) and answers 0 when that resolution may stay, else the
// resolution to fall back to (600, or the administrator's locked resolution when lower).
// With atLeast, a locked resolution at or below the fallback may stay; without, only an equal
// one.
uint16_t CondCheckResolutionFit(SettingsContext* context, int useKey, int atLeast);
// Lends the rules the resolution check of their computed key 835 (CondSetStorageServices).
void StorePlugRules();
// Paper sides in dots against the limits of the page memory.
int CondDstPaperFitsDots(SettingsContext* context);    // output paper within 30,708 dots
int CondDstPaperFitsLarge(SettingsContext* context);   // output paper within 32,124 dots
int CondSrcPaperFitsLarge(SettingsContext* context);   // source paper within 32,124 dots
int CondScaledPaperFitsDots(SettingsContext* context); // scaled source within 30,708 dots

// The resolution keys (17, 38, 39) follow the print-quality key 14.
void DmSyncResolutionFromQuality(SettingsBuffer* buffer, SettingsContext* context);
// The print-quality and resolution keys (14, 17, 39) follow rdmDstResolutionW (38).
void DmSyncResolutionFromKey(SettingsBuffer* buffer, SettingsContext* context);
// The source paper keys from dmPaperLength and dmPaperWidth (a caller's custom size).
void DmSetSrcPaperFromDimensions(SettingsBuffer* buffer, SettingsContext* context);
// The source paper keys from a paper value held by `key`, as the paper is described.
void DmSetSrcPaper(LONG paper, unsigned key, SettingsContext* context, SettingsBuffer* buffer);
// The same, the paper turned for a landscape orientation.
void DmSetSrcPaperOriented(LONG paper, unsigned key, SettingsContext* context,
                           SettingsBuffer* buffer);
// The output paper keys from a paper value held by `key`.
void DmSetDstPaper(LONG paper, unsigned key, SettingsContext* context, SettingsBuffer* buffer);
// dmDuplex from the private duplex switch, binding and orientation.
void DmSetDuplexField(SettingsBuffer* buffer, SettingsContext* context);
// dmMediaType from the private media type.
void DmSetMediaTypeField(SettingsBuffer* buffer, SettingsContext* context);
// Whether collation is available: the sort type (key 119) has more than one value available
// now, or one that is not 0.
BOOL DmIsCollateAvailable(SettingsContext* context);
