// This library's builds of core operations and the small services only the interface side
// needs: the item defaults with the help file's language, the per-key default handlers,
// the display text of a setting, the authentication state, custom-size trays and the
// property-type status byte.
#pragma once

#include "common/settings/library_builds.h"
#include "win/windows.h"

#include <cstdint>

struct SettingsContext;
struct SettingItem;
struct DeviceMode;

// Every key to its description default, the languages from the driver's help file, the
// default watermark font, the character sets and the driver id. No key is spared for a lock.
void UiInitItemDefaults(SettingsContext* ctx);
// This library's default handler of a key (173-182, 199-201), or null.
KeyDefaultHandlerFn UiFindKeyDefaultHandler(unsigned key);

// The value text of the setting a control symbol names, in `text` of `size` characters.
void ResFormatKeyValue(SettingsContext* ctx, unsigned symbol, WCHAR* text, int size);
// Bits of the authentication data present (1 user name, 2 password, 4 network key in secure
// mode) among the asked `flags`; 0 while authentication is off.
DWORD UserCodeState(SettingsContext* ctx, DWORD flags);
// The tray of a user paper's custom-size row: mode 0 answers it, mode 1 writes it into
// dmDefaultSource and answers 1; 0 for another paper or mode.
DWORD ListFreeSizeTray(SettingsContext* ctx, LONG paperId, int mode);
// The offered resolutions as {horizontal, vertical} pairs; their count.
int CapsEnumResolutions(SettingsContext* ctx, int32_t* pairs);

// The property-type status byte set.
void StateSetPropertyType(SettingsContext* ctx);

// ---- User code.
// The printer's user code: from printer data when the server provides it (a code longer than
// eight characters is refused), else from the per-user INI; 0 for a connection.
int UiUserCodeLoad(SettingsContext* ctx);
