// The variation points of the core: operations that a deliverable builds its own way. Each
// deliverable plugs its table in when it is loaded; a null table or member keeps the core's
// own behaviour.
#pragma once

#include "win/wintypes.h"

#include <cstdint>

struct SettingsContext;
struct SettingItem;
struct DeviceMode;

// What the validation pass does with a private key the description does not name (the
// default handler of the key's row, or the library's own): mode 1 a new device mode, 2 a merge.
using KeyDefaultHandlerFn = int (*)(unsigned key, uint64_t value, SettingItem* item,
                                    DWORD defaultValue, int mode, SettingsContext* context);

struct LibraryBuilds {
    // A merge's incoming device mode, already in the driver's layout (a working copy), before
    // it is merged: the library may act on requests it carries. Answers merge flags to add, or
    // -1 to fail the merge.
    LONG (*prepareIncoming)(SettingsContext* ctx, DeviceMode* incoming) = nullptr;
    // The stored values of a new context, in place of the core's load (which also moves the
    // acquired settings of the bidi INI into printer data). Answers 1, or 0 on a failure.
    int (*loadStoredSettings)(SettingsContext* ctx) = nullptr;
    // After a new level-0 context has its stored values, before its baseline copy is kept: the
    // library's own step.
    void (*storedSettingsLoaded)(SettingsContext* ctx) = nullptr;
    // A default device mode adopted from the printer leaves its work values zero until stored
    // values are loaded, instead of giving them the description's defaults.
    bool adoptKeepsWorkValuesZero = false;
    // A merge leaves the state of the companion applications (job binding, preview) as it is.
    bool mergeKeepsCompanionState = false;
    // A caller's custom paper size turns with a landscape orientation (length and width of the
    // device mode exchanged) before the custom-size keys take it, and a user paper id that
    // comes with both sides is taken as a custom size.
    bool customSizeFollowsOrientation = false;
    // The source paper of a custom size always turns with a landscape orientation, and the
    // public fields keep the turned sides.
    bool sourcePaperAlwaysTurned = false;
    // The output paper "same as the source" copies the source paper keys whatever the source
    // paper is, and a custom output paper turns when its own row is marked landscape.
    bool outputPaperFromSource = false;
    // The description defaults of a new device mode spare no key the administrator locked.
    bool defaultsIgnoreLocks = false;
    // A quality file loaded into a context leaves the name of the user's setting alone.
    bool qualityLoadKeepsName = false;
    // A custom-size row takes the user's name in its three name fields (no slot string).
    bool freeSizeRowUserName = false;
    // The dimensions of a short-edge-over custom input size are reported as entered, not
    // turned for a landscape orientation.
    bool shortOverSizeUnturned = false;
    // The dimensions of a custom output size are turned when its row was entered for
    // landscape feed.
    bool customOutputTurnsWithRow = false;
    // The library's load of a settings file into a context: the core's loads (presets, lists,
    // copies) go through it. Its own reads of the file's sections use the core's transfers.
    int (*loadSettingsFile)(HANDLE printer, const WCHAR* path, DWORD flags,
                            SettingsContext* ctx) = nullptr;
    // The region code of the help file a new context keeps, in place of the core's (printer
    // data "HelpFileName"); answers the context's region-code buffer.
    const WCHAR* (*helpRegionCode)(SettingsContext* ctx) = nullptr;
    // The item defaults of a new device mode, in place of the core's.
    void (*initItemDefaults)(SettingsContext* ctx) = nullptr;
    // The library's default handler of a private key, in place of the core's row (null: the
    // row's).
    KeyDefaultHandlerFn (*keyDefaultHandler)(unsigned key) = nullptr;
    // The printer's user code read into the settings, in place of the core's.
    int (*userCodeLoad)(SettingsContext* ctx) = nullptr;
    // After a merge read the user code (the feature switched on): the library's own step.
    int (*userCodeMerged)(SettingsContext* ctx) = nullptr;
    // Whether a file is a colour-matching profile (1) or not; null takes every path.
    int (*checkProfileFile)(const WCHAR* path) = nullptr;
};

// Plugs a library's table of its own builds (null: the core's again).
void CtxSetLibraryBuilds(const LibraryBuilds* builds);
// The plugged table, or null.
const LibraryBuilds* CtxLibraryBuilds();
// The plugged table, or one with every member at the core's choice.
const LibraryBuilds& CtxBuilds();
