// The one seam between the core and the settings extension modules: the core sets the modules
// up and frees them with a context, raises its events and broadcasts to them and asks them the
// values of their condition keys only through these calls. The modules' layer plugs its table
// in with CtxSetModuleSeam; without a table every event goes unanswered (0) and every module
// condition key reads 0.
#pragma once

#include <cstdint>

struct SettingsContext;

// Events and broadcasts the core raises, by the number the modules know them by.
enum : unsigned {
    kModEventRevalidateExtData = 11, // revalidate the modules' data against the rules
    kModEventChapterHook = 13,       // after a merge: the chapter pages' hook
    kModEventUndoPushed = 26,        // an undo level was taken
    kModEventUndoRestored = 27,      // the current settings came back from an undo level
    kModEventCmmRevalidate = 36,     // after a merge: the colour-matching selection
    kModEventPaperTaken = 44,        // a caller's custom paper size was taken (data: DEVMODEW)
    kModEventPaperToPublic = 45,     // paper dimensions go into public fields (data: handled)
    kModEventPublicStored = 53,      // the settings were written back into the public fields
    kModBroadcastMerged = 124,       // after a merge, to every module
};

// The data of kModEventPaperToPublic: a module that sets the dimensions itself sets `handled`.
struct ModPaperEvent {
    void* devmode; // the DEVMODEW being written
    int handled;
};

// What the modules' layer plugs in; a null member answers 0.
struct ModuleSeam {
    int (*init)(SettingsContext* ctx);
    void (*free)(SettingsContext* ctx);
    int (*notify)(SettingsContext* ctx, unsigned event, void* data);
    int32_t (*conditionKey)(SettingsContext* ctx, unsigned key);
};

// Plugs the modules' table in (null takes it out).
void CtxSetModuleSeam(const ModuleSeam* seam);
// Sets the context's modules up at creation; 0 without modules.
int CtxInitModules(SettingsContext* ctx);
// Frees the context's modules with the context.
void CtxFreeModules(SettingsContext* ctx);
// Raises an event or broadcast; the modules' answer, 0 without modules.
int CtxNotifyModules(SettingsContext* ctx, unsigned event, void* data);
// The value of a module condition key (1260-1419); 0 without modules.
int32_t CtxModuleConditionKey(SettingsContext* ctx, unsigned key);
