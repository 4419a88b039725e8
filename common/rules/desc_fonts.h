// The description's font lists copied into the record layouts kept in printer data: the device
// fonts ("DeviceFont"), the font cartridges ("OptionFont") and the default TrueType-to-device
// font substitutions ("FontTable").
#pragma once

#include <cstdint>

#include "win/wintypes.h"

struct SettingsContext;

// A font of the device-font and option-font lists (68 bytes, as stored).
struct DeviceFontRecord {
    uint32_t fontId;
    WCHAR name[32];
};
static_assert(sizeof(DeviceFontRecord) == 68);

// One entry of the font substitution table (128 bytes, as stored).
struct FontSubstitutionRecord {
    WCHAR trueTypeName[32];
    WCHAR deviceFontName[32];
};
static_assert(sizeof(FontSubstitutionRecord) == 128);

// A new GlobalAlloc array of the description's device fonts with their count; null without an
// image (count untouched), and null with count 0 for an empty list or a failed allocation.
// Names are cut to 31 characters.
DeviceFontRecord* DescCopyDeviceFonts(SettingsContext* context, int* count);
// The same for the font cartridges.
DeviceFontRecord* DescCopyFontCartridges(SettingsContext* context, int* count);
// The pairs of the first option with pairs of the first FontTbl item; null (count untouched)
// when there is none or the allocation fails.
FontSubstitutionRecord* DescCopyFontSubstitutions(SettingsContext* context, int* count);
