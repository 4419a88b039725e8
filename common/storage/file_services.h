// The interface library's build of the settings-file transfers, plugged in when it is loaded
// (the device layer's services are StoreDeviceServices). A null member skips its step.
#pragma once

#include "win/windows.h"

struct SettingsContext;

struct SetFileServices {
    // The interface library's build: tells the user of a rejected header (message 10023) or
    // of a locked setting that differs (message 12041), with the file's path.
    void (*warn)(SettingsContext* ctx, unsigned messageId, const WCHAR* path);
    // The interface library's build: a stamp transfer takes only the items already in the
    // stamp class (the work values 1022-1032 are not put into it).
    int stampClassAsIs;
};
constexpr unsigned kMsgHeaderRejected = 10023;
constexpr unsigned kMsgLockedSettingDiffers = 12041;
// Plugs the interface library's build in (null takes it out).
void SetFileSetServices(const SetFileServices* services);
// The plugged build; never null (an empty one when none is plugged).
const SetFileServices* SetFileGetServices();
