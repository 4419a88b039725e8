// The interface library's per-context state of the user defaults and the lists: the user code
// and locale defaults decided at install, the substitution table kept aside by its first
// replacement, and the depth guard of the quality-file repair. It lives in the part of the
// work area kept for the user-interface layers, after the sheet fields.
#pragma once

#include "ui64/framework/sheet_state.h"

#include <cstddef>
#include <cstdint>

struct UiListState {
    BYTE userCodeUse;
    BYTE userCodeFix;
    WCHAR userCodeString[9];
    uint16_t localeLanguage;
    void* keptFontTable; // the table the first replacement took out of rdmFontTable
    int32_t keptFontTableCount;
    int32_t fontTableKept; // 1 once the first replacement kept the table aside
    int32_t qualityRepair; // 1 while a quality file is repaired from its shared copy
};

constexpr size_t kUiListStateOffset = 256;
static_assert(sizeof(UiSheetState) <= kUiListStateOffset);
static_assert(kUiListStateOffset + sizeof(UiListState) <= sizeof(WorkArea::uiState));
static_assert((sizeof(WorkAreaMembers) + kUiListStateOffset) % alignof(UiListState) == 0);

// The context's list state in its work area.
inline UiListState* UiLists(SettingsContext* ctx) {
    return reinterpret_cast<UiListState*>(ctx->work->uiState + kUiListStateOffset);
}
