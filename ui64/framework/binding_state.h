// The interface library's per-context bindings of two plug-ins: the toolbar plug-in that adds
// a page to the printer-properties sheet, and the user-code provider. They live in the part
// of the work area kept for the user-interface layers, after the list state.
#pragma once

#include "ui64/framework/list_state.h"

#include <cstddef>
#include <cstdint>

struct ToolbarUiInterface;

struct ToolbarUiBinding {
    uint32_t registered; // the printer's plug-in list names the toolbar plug-in
    uint32_t pathFound;  // its install path was found
    HMODULE module;
    void* getInterface;     // "TBUIGetInterface"
    void* disposeInterface; // "TBUIDisposeInterface"
    ToolbarUiInterface* iface;
    uint64_t handle;
};

struct UserCodeProviderBinding {
    HMODULE module;
    void* open;    // "VUCOpenUCDataA"
    void* close;   // "VUCCloseUCDataA"
    void* getCode; // "VUCGetClientUserCodeA"
    uint64_t handle;
    char providerCode[32];
    char savedCode[32]; // rdmLogCode while the provider's code stands in for it
};

struct UiBindingState {
    ToolbarUiBinding toolbar;
    UserCodeProviderBinding provider;
};

constexpr size_t kUiBindingStateOffset = 1024;
static_assert(kUiListStateOffset + sizeof(UiListState) <= kUiBindingStateOffset);
static_assert(kUiBindingStateOffset + sizeof(UiBindingState) <= sizeof(WorkArea::uiState));
static_assert((sizeof(WorkAreaMembers) + kUiBindingStateOffset) % alignof(UiBindingState) == 0);

// The context's binding state in its work area.
inline UiBindingState* UiBindings(SettingsContext* ctx) {
    return reinterpret_cast<UiBindingState*>(ctx->work->uiState + kUiBindingStateOffset);
}
