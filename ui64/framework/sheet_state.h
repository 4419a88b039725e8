// The sheet fields of a context's work area: what the property sheets and the document
// conversion without a window set, and the page framework reads. They live in the part of the
// work area kept for the user-interface layers.
#pragma once

#include "common/catalogue/settings_context.h"
#include "common/settings/work_area.h"
#include "win/windows.h"
#include "win/windrvui.h"

// The kinds of property sheet.
constexpr int16_t kDocumentSheet = 1;
constexpr int16_t kDeviceSheet = 2;

struct UiSheetState {
    PFNCOMPROPSHEET sheetCallback;
    HANDLE sheetHandle;
    int16_t sheetKind; // kDocumentSheet or kDeviceSheet
    int32_t sheetCommitted;
    int32_t sheetPermission;
    int32_t sheetRefused; // a device sheet's apply refused: the user may not change the printer
    DEVMODEW* sheetDevmodeIn;
    DEVMODEW* sheetDevmodeOut;
    DWORD sheetMode;
    SettingsBuffer* sheetSavedBuffer;
    // The paper the document sheet opened with or last committed (the custom size with its
    // sides): a paper picked since then names the device mode's form.
    int32_t sheetPaperKept;
    uint64_t sheetPaper[3];
};
static_assert(sizeof(UiSheetState) <= sizeof(WorkArea::uiState));
static_assert(sizeof(WorkAreaMembers) % alignof(UiSheetState) == 0);

// The context's sheet state at the start of its work area's interface state.
inline UiSheetState* UiSheet(SettingsContext* ctx) {
    return reinterpret_cast<UiSheetState*>(ctx->work->uiState);
}
