// The interface library's table of the ten page modules: the core's engine halves with this
// library's page behaviour (dialog messages, broadcasts and notifications of the pages) in
// the rows of the modules that have it.
#include "ui64/modules/ui_modules.h"

namespace {

// The framework hands a module its message as one record.
template <int (*Handler)(SettingsContext*, OptionGroup*, GroupMember*, UINT, WPARAM, LPARAM, void*)>
int Unpacked(SettingsContext* ctx, void* message, void* privateData) {
    const auto* m = static_cast<const PageDialogMessage*>(message);
    if (!m)
        return 0;
    return Handler(ctx, m->group, m->member, m->message, m->wParam, m->lParam, privateData);
}

enum Row { kFavourites = 0, kWatermark = 1, kColour = 2, kCustomSize = 3, kFont = 6 };

struct Table {
    ExtensionModule rows[kModuleCount];
    Table() {
        const ExtensionModule* engine = ExtGetEngineModuleTable();
        for (int i = 0; i < kModuleCount; ++i)
            rows[i] = engine[i];
        rows[kFavourites].onDialogMessage = Unpacked<ModPresetOnDialogMessage>;
        rows[kFavourites].onNotify = ModPresetOnNotify;
        rows[kWatermark].onDialogMessage = Unpacked<ModWmOnDialogMessage>;
        rows[kWatermark].onNotify = ModWmOnNotify;
        rows[kColour].onBroadcast = ModCmmOnBroadcast;
        rows[kColour].onDialogMessage = Unpacked<ModCmmOnDialogMessage>;
        rows[kCustomSize].onBroadcast = ModFreeSizeOnBroadcast;
        rows[kCustomSize].onDialogMessage = Unpacked<ModFreeSizeOnDialogMessage>;
        rows[kFont].onDialogMessage = Unpacked<ModFontOnDialogMessage>;
        rows[kFont].onNotify = ModFontOnNotify;
    }
};

} // namespace

const ExtensionModule* UiModuleTable() {
    static const Table table;
    return table.rows;
}
