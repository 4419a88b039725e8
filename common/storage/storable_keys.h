// Which keys the settings files and the stored settings may keep.
#pragma once

struct SettingsContext;
struct SettingItem;

// Whether a save that keeps only what settings files may hold keeps this extended key, or this
// custom-media key under the current conditions.
int PresetIsStorableExtendedKey(const SettingItem* item);
int PresetIsStorableCustomMediaKey(SettingsContext* ctx, const SettingItem* item);
// Whether the key may be written to any settings file (secrets and the disk limit never are).
int SetFileIsWritableKey(unsigned id);
// Whether the model keeps custom media in settings files (its feature, the process's feature bit
// and the model's flag).
bool PresetKeepsCustomMedia(SettingsContext* ctx);
