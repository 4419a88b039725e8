/*
 * Loads the toolbar plug-in for one property sheet, has it create a page and passes that page to
 * the sheet's callback. Module, interface and handle stay in the context's bindings from attach to
 * detach, because the page's code lives in the plug-in. When no page comes of it, the attach calls
 * the detach itself, which takes down whatever had been bound by then.
 */
#include "ui64/framework/toolbar.h"

#include "ui64/framework/binding_state.h"
#include "ui64/framework/sheet_state.h"

#include "common/base/str_convert.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_record.h"
#include "common/device/plugin_registry.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/settings/status_block.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"

#include <cstring>

namespace {

constexpr uint32_t kInterfaceVersion = 256;
constexpr uint16_t kRequestKind = 17;
constexpr uint16_t kRequestVersion = 1;

// Only forgets the pointers and releases nothing. The registered and pathFound flags are left out,
// since the attach has just set them and the detach tests them.
void ClearBinding(ToolbarUiBinding& t) {
    t.module = nullptr;
    t.getInterface = nullptr;
    t.disposeInterface = nullptr;
    t.iface = nullptr;
    t.handle = 0;
}

// The page's request, zero-filled so that no byte the plug-in reads is left to chance.
void FillRequest(SettingsContext* ctx, const ModelEntry& model, ToolbarPageRequest* r) {
    std::memset(r, 0, sizeof *r);
    r->size = sizeof *r;
    // Passed as a pointer, so the name has to stay valid while the plug-in creates its page.
    r->printerName = EnvGetPrinterName(ctx);
    // Turned round: a "no permission" byte of 0 becomes a permission of 1.
    r->permission = StateGetByte(ctx, Key::rdmNoPermission) == 0 ? 1 : 0;
    r->colourDevice = ItemGetValue(ctx, Key::rdmMachineTypeColor, nullptr) & 1;
    r->authenticationMode =
        static_cast<uint32_t>(ItemGetValue(ctx, Key::rdmPrnFuncAuthenticationMode, nullptr));
    r->modelPage = model.toolbarPage;
    r->modelMode = model.toolbarMode;
    r->modelFlags = static_cast<uint16_t>(model.toolbarFlags & 0xFFFF);
    r->kind = kRequestKind;
    r->version = kRequestVersion;
}

} // namespace

int PluginTbuiAttach(SettingsContext* ctx) {
    if (!ctx)
        return 0;
    ToolbarUiBinding& t = UiBindings(ctx)->toolbar;
    char install[kPathChars] = {};
    t.registered = PluginIsUiPluginBound(ctx) ? 1 : 0;
    t.pathFound = t.registered && PluginGetUiPluginPath(ctx, install) ? 1 : 0;
    if (!t.registered || !t.pathFound)
        return 0;
    ClearBinding(t);
    WCHAR path[kPathChars] = {};
    StrAnsiToWide(path, install, kPathChars);
    t.module = path[0] ? LoadLibraryW(path) : nullptr;
    if (!t.module)
        return 0;
    int added = 0;
    const ModelEntry* model = CtxFindModel(ctx, EnvGetDriverName(ctx));
    // Without a model entry both entry points stay null, so the block below is skipped; that is
    // why *model can be used there unchecked.
    if (model) {
        t.getInterface = reinterpret_cast<void*>(GetProcAddress(t.module, "TBUIGetInterface"));
        t.disposeInterface =
            reinterpret_cast<void*>(GetProcAddress(t.module, "TBUIDisposeInterface"));
    }
    ToolbarUiInterface* iface = nullptr;
    // The dispose function is required up front, as an interface obtained without it could not be
    // given back. A result of 0 is success.
    if (t.getInterface && t.disposeInterface &&
        reinterpret_cast<ToolbarGetInterfaceFn>(t.getInterface)(kInterfaceVersion, &iface) == 0 &&
        iface) {
        t.iface = iface;
        // Opening is optional, but a handle left at 0 means that no page is asked for.
        if (iface->open)
            iface->open(&t.handle);
        if (t.handle && iface->createPage) {
            ToolbarPageRequest request;
            FillRequest(ctx, *model, &request);
            HPROPSHEETPAGE page = nullptr;
            if (iface->createPage(&request, &page, t.handle) == 0) {
                added = 1;
                UiSheetState* sheet = UiSheet(ctx);
                LPARAM none = 0;
                if (sheet->sheetCallback)
                    sheet->sheetCallback(sheet->sheetHandle, CPSFUNC_ADD_HPROPSHEETPAGE,
                                         reinterpret_cast<LPARAM>(page),
                                         reinterpret_cast<LPARAM>(&none));
            }
        }
    }
    // After a success the library must stay loaded until the sheet is done with the page.
    if (!added)
        PluginTbuiDetach(ctx);
    return added;
}

void PluginTbuiDetach(SettingsContext* ctx) {
    if (!ctx)
        return;
    ToolbarUiBinding& t = UiBindings(ctx)->toolbar;
    // A second call finds no module and does nothing.
    if (!t.registered || !t.pathFound || !t.module)
        return;
    // The order matters: the handle is closed through the interface, the interface is disposed of
    // by the library, and only then may the library go.
    if (t.iface) {
        if (t.handle && t.iface->close)
            t.iface->close(t.handle);
        t.handle = 0;
        if (t.disposeInterface)
            reinterpret_cast<ToolbarDisposeInterfaceFn>(t.disposeInterface)(t.iface);
        t.iface = nullptr;
    }
    FreeLibrary(t.module);
    t.module = nullptr;
}
