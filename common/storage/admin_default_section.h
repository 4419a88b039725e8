// The administrator default section of the settings INI ("<printer>.DefaultSection"): the
// settings an administrator set as the printer's defaults, kept beside the administrator's
// default data in printer data.
#pragma once

struct SettingsContext;

// Loads the section into the context; 1 when it was read.
int SetFileLoadDefaultSection(SettingsContext* ctx);
// Saves the context into the section; always 1.
int SetFileSaveDefaultSection(SettingsContext* ctx);
// Rewrites the section (and the administrator's default data) from itself, or without one
// from the default data checked key by key; the context's settings stay as they were.
int SetFileSyncDefaultSection(SettingsContext* ctx);
// Validates the current value of each key of first..last (DmValidateKey).
void SetFileCheckKeyRange(SettingsContext* ctx, unsigned first, unsigned last);
