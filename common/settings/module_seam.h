// The one seam between the core and the settings extension modules: the core sets the modules
// up and frees them with a context, raises its events and broadcasts to them and asks them the
// values of their condition keys only through these calls. The modules' layer plugs its table
// in with CtxSetModuleSeam; without a table every event goes unanswered (0) and every module
// condition key reads 0.
#pragma once

#include "common/catalogue/item_def.h"
#include "win/wintypes.h"

#include <cstdint>

struct SettingsContext;

struct SettingItem;
struct GroupMember;
struct OptionGroup;

// Events the core and the interface library raise, by the number the modules know them by.
// Each names the record it carries (null for none); a raiser pre-sets the answer fields to
// what means that no module objects.
enum : unsigned {
    kModEventInit = 1,                   // a context's modules were set up
    kModEventFree = 2,                   // a context's modules are freed after this
    kModEventControlState = 3,           // ModControlStateEvent
    kModEventSaveItem = 4,               // ModItemEvent: an item of a key-name save
    kModEventLoadItem = 5,               // ModItemEvent: an item of a key-name load
    kModEventFileItem = 6,               // ModFileItemEvent: an item of a settings file's section
    kModEventTrayClass = 8,              // ModTrayClassEvent
    kModEventTrayMark = 9,               // ModTrayMarkEvent
    kModEventTrayReset = 10,             // the chapter default trays go back to the device's tray
    kModEventQueryDevice = 17,           // ModQueryEvent: acquire the device's settings
    kModEventRevalidateExtData = 11,     // revalidate the modules' data against the rules
    kModEventLoadExtData = 12,           // ModValueEvent (preset 1): the modules load their data
    kModEventChapterHook = 13,           // after a merge: the chapter pages' hook
    kModEventCopyIniDefaults = 15,       // ModIniCopyEvent
    kModEventStringText = 16,            // ModStringEvent: a module's text of a resource string
    kModEventAreaLoaded = 18,            // ModAreaEvent: a load of stored values ended
    kModEventTrayAcquire = 21,           // ModValueEvent
    kModEventAcquired = 22,              // a complete device acquisition succeeded
    kModEventAreaSaved = 23,             // ModAreaEvent: a save of stored values ended
    kModEventFileTransfer = 24,          // ModFileEvent: a settings file's section transfer ended
    kModEventUndoPushed = 26,            // an undo level was taken
    kModEventUndoRestored = 27,          // the current settings came back from an undo level
    kModEventResolutions = 30,           // ModValueEvent: all resolutions listed (preset 0)
    kModEventQualityDefault = 32,        // ModQualityEvent
    kModEventBins = 33,                  // ModValueEvent: all bins listed (preset 0)
    kModEventSubDialogCancelled = 34,    // ModGroupEvent
    kModEventSubDialogApplied = 35,      // ModGroupEvent
    kModEventCmmRevalidate = 36,         // after a merge: the colour-matching selection
    kModEventInchValue = 38,             // ModMemberValueEvent: a size control's inch value
    kModEventInchSet = 39,               // ModMemberValueEvent: a size control set an inch value
    kModEventInchShown = 40,             // ModMemberValueEvent, as 38
    kModEventInchFromDots = 41,          // ModMemberValueEvent: a size control's value in dots
    kModEventChoiceRefused = 42,         // GroupMember*: a rule refused the member's choice
    kModEventInchOther = 43,             // ModMemberValueEvent: a further size control's value
    kModEventPaperTaken = 44,            // a caller's custom paper size was taken (data: DEVMODEW)
    kModEventPaperToPublic = 45,         // ModPaperEvent: paper dimensions go into public fields
    kModEventSizeLimits = 46,            // ModLimitsEvent
    kModEventItemChanged = 47,           // ModNodeEvent: before a changed item's dependents run
    kModEventSizeControl = 51,           // ModMemberFlagEvent
    kModEventMerged = 52,                // DWORD*: the flags of a finished merge
    kModEventPublicStored = 53,          // the settings were written back into the public fields
    kModEventSmallPaper = 54,            // ModValueEvent
    kModEventKeyStep = 55,               // ModMemberValueEvent: a control stepped by key, as 41
    kModEventTonerDensity = 56,          // ModTonerEvent
    kModEventRightToLeft = 58,           // ModMemberFlagEvent: a scroll control runs right to left
    kModEventJobControlVersion = 57,     // the job-control plug-in's values were pushed
    kModEventApplyLockedValues = 59,     // the locked values go into the listed settings files
    kModEventApplyLockedResolution = 60, // the locked resolution goes into the quality files
    kModEventSaveStampLocks = 61,        // the stamps are kept apart while the defaults are locked
    kModEventDeleteStampLocks = 62,      // the stamps kept under the defaults' lock are let go
    kModEventHideControl = 66,           // ModHideEvent
    kModEventComboChanged = 67,          // {GroupMember*}: a combo's value changed
};

// Post-change action codes the core itself broadcasts.
enum : unsigned {
    kModBroadcastMerged = 124, // after a merge's public fields were applied
    kModBroadcastLoaded = 312, // after stored or locked values were loaded
};

// The data of kModEventPaperToPublic: a module that sets the dimensions itself sets `handled`.
struct ModPaperEvent {
    void* devmode; // the DEVMODEW being written
    int handled;
};
// The data of kModEventQueryDevice: the device-mode state the acquisition runs for, and its
// result (preset 0).
struct ModQueryEvent {
    void* state;
    uint32_t answer;
};
struct ModItemEvent {
    DWORD flags;
    SettingItem* item;
    int skip; // set to 1: the item takes no part
};
struct ModFileItemEvent {
    SettingItem* item;
    int skip;
};
struct ModTrayClassEvent {
    uint32_t trayFlags;
    uint32_t kind;
    uint16_t answer;
};
struct ModTrayMarkEvent {
    uint32_t trayFlags;
    uint32_t trayValue;
    BYTE* marks;
};
struct ModValueEvent {
    int64_t value;
};
struct ModIniCopyEvent {
    const WCHAR* source; // settings INI paths
    const WCHAR* target;
    int32_t keepCount;
};
struct ModStringEvent {
    uint16_t id;
    WCHAR* text;
};
struct ModAreaEvent {
    int area;
    DWORD flags;
};
struct ModFileEvent {
    DWORD flags;
    const WCHAR* file;
};
struct ModQualityEvent {
    void* devmode;
    SettingItem* item;
    int32_t value;
};
struct ModGroupEvent {
    OptionGroup* group;
};
struct ModControlStateEvent {
    GroupMember* member;
    const void* value;
    int flag;
};
// The answer to event 3 in a member's state bits 2-3: greyed (1) or not (0).
inline void ModSetGreyed(GroupMember* member, bool greyed) {
    member->state = static_cast<uint16_t>((member->state & ~0xCu) | (greyed ? 0x4u : 0u));
}
struct ModMemberValueEvent {
    GroupMember* member;
    int64_t value;
};
struct ModLimitsEvent {
    GroupMember* member;
    DWORD maximum; // dots
    DWORD minimum;
    int valid;
};
struct ModNodeEvent {
    OptionGroup* group;
    const void* node; // the item node that changed
};
struct ModMemberFlagEvent {
    GroupMember* member;
    int flag;
};
struct ModTonerEvent {
    GroupMember* member;
    int16_t id;
    int32_t answer;
};
struct ModHideEvent {
    OptionGroup* group;
    GroupMember* member;
};

// What the modules' layer plugs in; a null member answers 0.
struct ModuleSeam {
    int (*init)(SettingsContext* ctx);
    void (*free)(SettingsContext* ctx);
    int (*notify)(SettingsContext* ctx, unsigned event, void* data);
    int (*broadcast)(SettingsContext* ctx, unsigned code);
    int32_t (*conditionKey)(SettingsContext* ctx, unsigned key);
};

// Plugs the modules' table in (null takes it out).
void CtxSetModuleSeam(const ModuleSeam* seam);
// Sets the context's modules up at creation; 0 without modules.
int CtxInitModules(SettingsContext* ctx);
// Frees the context's modules with the context.
void CtxFreeModules(SettingsContext* ctx);
// Raises an event; the modules' answer, 0 without modules.
int CtxNotifyModules(SettingsContext* ctx, unsigned event, void* data);
// Passes a post-change action code to the modules; 1 when one consumed it.
int CtxBroadcastModules(SettingsContext* ctx, unsigned code);
// The value of a module condition key (1260-1419); 0 without modules.
int32_t CtxModuleConditionKey(SettingsContext* ctx, unsigned key);
