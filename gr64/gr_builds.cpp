// The graphics library's builds of core operations. It shows no pages, never acquires device
// data and never edits the user's lists, so its contexts keep the template's constant page
// table, load stored and acquired settings without moving them, and leave out the steps that
// only a user interface needs.
#include "gr64/gr_builds.h"

#include "common/catalogue/settings_context.h"
#include "common/context/context.h"
#include "common/description/desc_image.h"
#include "common/device/bidi_state.h"
#include "common/modules/modules.h"
#include "common/rules/desc_query.h"
#include "common/settings/library_builds.h"
#include "common/settings/module_seam.h"
#include "common/settings/status_block.h"
#include "common/storage/persistence.h"

namespace {

constexpr int kInchPaperModule = 3;
constexpr int kChapterModule = 4;
constexpr int kMiscModule = 9;

// Module 3: no re-validation after a size control changed.
int inchPaperNotify(SettingsContext* ctx, unsigned event, void* data, void* privateData) {
    if (event == kModEventItemChanged)
        return 0;
    return ExtInchPaperNotify(ctx, event, data, privateData);
}

// Module 4: the chapter entries are not re-validated against the rules.
int chapterNotify(SettingsContext* ctx, unsigned event, void* data, void* privateData) {
    if (event == kModEventRevalidateExtData)
        return 1;
    return ExtChapterNotify(ctx, event, data, privateData);
}

// Module 9: no answers about device acquisition.
int miscNotify(SettingsContext* ctx, unsigned event, void* data, void* privateData) {
    if (event == kModEventQueryDevice || event == kModEventTrayAcquire)
        return 0;
    return ExtMiscNotify(ctx, event, data, privateData);
}

struct ModuleTable {
    ExtensionModule rows[kModuleCount];
    ModuleTable() {
        const ExtensionModule* engine = ExtGetEngineModuleTable();
        for (int i = 0; i < kModuleCount; ++i)
            rows[i] = engine[i];
        rows[kInchPaperModule].onNotify = inchPaperNotify;
        rows[kChapterModule].onNotify = chapterNotify;
        rows[kMiscModule].onNotify = miscNotify;
    }
};

LibraryBuilds makeBuilds() {
    LibraryBuilds b;
    b.loadStoredSettings = GrLoadStoredSettings;
    b.adoptKeepsWorkValuesZero = true;
    b.mergeKeepsCompanionState = true;
    b.customSizeFollowsOrientation = true;
    b.sourcePaperAlwaysTurned = true;
    b.outputPaperFromSource = true;
    b.defaultsIgnoreLocks = true;
    b.qualityLoadKeepsName = true;
    b.freeSizeRowUserName = true;
    b.customOutputTurnsWithRow = true;
    return b;
}

// Where acquired device data live: printer data for a connection or a printer without a
// section in the bidi INI, else that section.
bool acquiredDataThere(SettingsContext* ctx) {
    if (StateGetServerClientMode(ctx) == 1 || !BidiHasIniSection(ctx))
        return BidiIsPrinterFlagSet(ctx->printer, ctx) != 0;
    return BidiIsIniFlagSet(ctx) != 0;
}

} // namespace

int GrLoadStoredSettings(SettingsContext* ctx) {
    if (!ctx)
        return 0;
    const int loaded = StoreLoadSettings(ctx->printer, kStoreLoadAll, ctx);
    if (StateGetServerClientMode(ctx) != 1 && BidiIsIniFlagSet(ctx))
        BidiLoadIniSettings(ctx);
    return loaded;
}

int GrSyncBidiDataValid(SettingsContext* ctx) {
    if (!ctx || !ctx->devmode)
        return 0;
    if (acquiredDataThere(ctx)) {
        StateSetBidiDataValid(ctx);
        return 1;
    }
    StateClearBidiDataValid(ctx);
    return 0;
}

const DescItemNode* GrFindItemBySymbolVariant(uint16_t symbol, uint16_t variant,
                                              const SettingsContext* ctx) {
    if (!ctx || !ctx->descImage)
        return nullptr;
    for (const DescItemNode* n = ctx->descImage->items; n; n = n->next) {
        if (n->keySymbol == symbol && (n->variant == variant || (n->uiType & DESC_UI_IDENTITY)))
            return n;
    }
    return nullptr;
}

void GrInstallCoreBuilds() {
    static const LibraryBuilds builds = makeBuilds();
    static const ModuleTable modules;
    CtxSetCopyPageTable(0);
    CtxSetLibraryBuilds(&builds);
    ExtSetModuleTable(modules.rows);
}
