// The job's settings at document start: stored values reloaded, the job's device mode merged
// again, the automatic output-size fitting and collation, and the job values handed over by
// escapes kept across the reload.
#include "gr64/job_settings.h"

#include "gr64/credentials.h"
#include "gr64/gr_builds.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/device/bidi_state.h"
#include "common/settings/devmode.h"
#include "common/storage/devmode_default.h"
#include "common/storage/environment.h"
#include "common/storage/paper_geometry.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/settings/units.h"
#include "common/storage/persistence.h"
#include "common/storage/user_code.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr unsigned kEventJobFit = 37;

// The user's output size, scaling and scaling type before the automatic fitting, per context.
struct FitSnapshot {
    bool marked = false;
    uint64_t outPaper = 0, scale = 0, scaleType = 0;
};
struct FitSnapshots {
    FitSnapshot a, b;
};
std::mutex snapshotLock;
std::map<const SettingsContext*, FitSnapshots> snapshots;

FitSnapshot& snapshotOf(const SettingsContext* ctx, bool b) {
    FitSnapshots& s = snapshots[ctx];
    return b ? s.b : s.a;
}

uint64_t key(SettingsContext* ctx, unsigned id) {
    return ItemGetValue(ctx, id, nullptr);
}

// Writes `n` bytes of text into a text item, ended and padded with zeros; nothing when the
// item has no room for them.
void writeText(SettingsContext* ctx, SettingItem* item, const void* text, size_t n) {
    BYTE* at = item ? ItemCurrentAddress(ctx, item) : nullptr;
    const size_t size = item ? ItemTypeSize(item->typeWord) : 0;
    if (!at || n >= size)
        return;
    std::vector<BYTE> value(size, 0);
    std::memcpy(value.data(), text, n);
    ItemWrite(ctx, item, reinterpret_cast<uint64_t>(value.data()));
}

// The bytes of a text item up to its end; none for a missing item.
std::vector<BYTE> textOf(SettingsContext* ctx, unsigned id) {
    SettingItem* item = nullptr;
    const auto* at = reinterpret_cast<const BYTE*>(ItemGetValue(ctx, id, &item));
    if (!at || !item)
        return {};
    const size_t size = ItemTypeSize(item->typeWord);
    size_t n = 0;
    while (n < size && at[n])
        ++n;
    return {at, at + n};
}

// While printing with a user code is off on the printer, the job drops the code its settings
// carry (the printer's own device mode keeps the code typed on its user code page). A code an
// application's escape handed to the job is kept, whatever its bytes, and the job-control
// plug-in's code still replaces it.
void dropSettingsUserCode(SettingsContext* ctx, bool givenByEscape) {
    if (givenByEscape || UserCodePrinted(ctx))
        return;
    writeText(ctx, ItemFind(ctx, Key::rdmUserCode), "", 0);
}

// A job that neither its settings nor the job-control plug-in gave a user code takes the one
// its printer gives every user while the server provides the code and printing with it is on,
// as a user's settings take it in the interface library. A code the job has is kept.
void takePrinterUserCode(SettingsContext* ctx, HANDLE printer) {
    SettingItem* item = ItemFind(ctx, Key::rdmUserCode);
    const BYTE* at = item ? ItemCurrentAddress(ctx, item) : nullptr;
    if (!at || at[0])
        return;
    char code[9] = {};
    if (UserCodeGivenByPrinter(printer, ctx, code))
        writeText(ctx, item, code, std::strlen(code));
}

void saveSnapshot(SettingsContext* ctx, bool b, int on) {
    std::lock_guard<std::mutex> lock(snapshotLock);
    FitSnapshot& s = snapshotOf(ctx, b);
    if (on) {
        s.outPaper = key(ctx, Key::rdmOutPaperSize);
        s.scale = key(ctx, Key::rdmFuncSelectScale);
        s.scaleType = key(ctx, Key::rdmScaleType);
    }
    s.marked = on != 0;
}

void restoreSnapshot(SettingsContext* ctx, bool b) {
    FitSnapshot s;
    {
        std::lock_guard<std::mutex> lock(snapshotLock);
        s = snapshotOf(ctx, b);
    }
    if (!s.marked)
        return;
    ItemSetValue(ctx, Key::rdmOutPaperSize, s.outPaper);
    ItemSetValue(ctx, Key::rdmFuncSelectScale, s.scale);
    ItemSetValue(ctx, Key::rdmScaleType, s.scaleType);
}

int isMarked(const SettingsContext* ctx, bool b) {
    std::lock_guard<std::mutex> lock(snapshotLock);
    auto it = snapshots.find(ctx);
    return it != snapshots.end() && (b ? it->second.b : it->second.a).marked ? 1 : 0;
}

void setMarked(const SettingsContext* ctx, bool b, int mark) {
    std::lock_guard<std::mutex> lock(snapshotLock);
    snapshotOf(ctx, b).marked = mark != 0;
}

bool automaticOutputSize(SettingsContext* ctx) {
    uint64_t out = key(ctx, Key::rdmOutPaperSize);
    return out >= 1024 && out <= 1028;
}

bool duplexOutsideBooklet(SettingsContext* ctx) {
    uint64_t type = key(ctx, Key::rdmDuplexType);
    return key(ctx, Key::rdmFuncSelectDuplex) && (type < 1 || type > 3);
}

// A kept text of a job value: its bytes when no longer than `limit`.
struct KeptText {
    unsigned id;
    size_t limit;
    std::vector<BYTE> bytes;
    bool kept = false;
};

} // namespace

void GrSaveFitSnapshotA(SettingsContext* ctx, int on) {
    saveSnapshot(ctx, false, on);
}
void GrRestoreFitSnapshotA(SettingsContext* ctx) {
    restoreSnapshot(ctx, false);
}
int GrIsFitSnapshotA(const SettingsContext* ctx) {
    return isMarked(ctx, false);
}
void GrSetFitSnapshotA(const SettingsContext* ctx, int mark) {
    setMarked(ctx, false, mark);
}
void GrSaveFitSnapshotB(SettingsContext* ctx, int on) {
    saveSnapshot(ctx, true, on);
}
void GrRestoreFitSnapshotB(SettingsContext* ctx) {
    restoreSnapshot(ctx, true);
}
int GrIsFitSnapshotB(const SettingsContext* ctx) {
    return isMarked(ctx, true);
}
void GrSetFitSnapshotB(const SettingsContext* ctx, int mark) {
    setMarked(ctx, true, mark);
}

void GrForgetFitSnapshots(const SettingsContext* ctx) {
    std::lock_guard<std::mutex> lock(snapshotLock);
    snapshots.erase(ctx);
}

void GrFitOutputPaperDuplex(SettingsContext* ctx) {
    if (!automaticOutputSize(ctx))
        return;
    if (!ItemUseDefaultPaperFit(ctx)) {
        GrSetFitSnapshotA(ctx, 0);
        return;
    }
    GrSaveFitSnapshotA(ctx, 1);
    LONG paper = ItemGetDefaultPaper(ctx);
    ItemSetValue(ctx, Key::rdmOutPaperSize, static_cast<uint64_t>(paper));
    DmSetDstPaper(paper, Key::rdmOutPaperSize, ctx, ctx->devmode);
    if (key(ctx, Key::rdmFuncSelectNup) == 0 && !duplexOutsideBooklet(ctx)) {
        ItemSetValue(ctx, Key::rdmFuncSelectScale, 1);
        ItemSetValue(ctx, Key::rdmScaleType, 2);
    }
}

void GrFitOutputPaperScale(SettingsContext* ctx) {
    if (!automaticOutputSize(ctx))
        return;
    if (ItemUseDefaultPaperFit(ctx)) {
        GrSetFitSnapshotB(ctx, 0);
        return;
    }
    GrSaveFitSnapshotB(ctx, 1);
    if (ModelIsOutPaperListed(ctx, static_cast<LONG>(key(ctx, Key::dmPaperSize)))) {
        LONG paper = ItemGetDefaultPaper(ctx);
        ItemSetValue(ctx, Key::rdmOutPaperSize, static_cast<uint64_t>(paper));
        DmSetDstPaper(paper, Key::rdmOutPaperSize, ctx, ctx->devmode);
    }
    if (key(ctx, Key::rdmFuncSelectNup) || duplexOutsideBooklet(ctx) ||
        (key(ctx, Key::rdmFuncSelectScale) && key(ctx, Key::rdmScaleType) != 2))
        return;
    ItemSetValue(ctx, Key::rdmFuncSelectScale, 1);
    ItemSetValue(ctx, Key::rdmScaleType, 1);
}

void GrApplyJobCollateAndFit(SettingsContext* ctx) {
    if (!ctx || !ctx->devmode)
        return;
    const DEVMODEW& dm = ctx->devmode->devmode.pub;
    if (!(dm.dmFields & DM_COLLATE))
        ItemSetValue(ctx, Key::rdmFuncSelectSort, 0);
    else if (dm.dmCollate == 1)
        ItemSetValue(ctx, Key::rdmFuncSelectSort, 1);
    uint64_t front = key(ctx, Key::rdmFrontFunc);
    if (front & 0x8)
        GrFitOutputPaperDuplex(ctx);
    if (front & 0x20)
        GrFitOutputPaperScale(ctx);
    CtxNotifyModules(ctx, kEventJobFit, nullptr);
}

int GrRefreshJobSettings(SettingsContext* ctx, const void* devmode, DWORD flags, HANDLE printer,
                         DWORD jobId, bool userCodeByEscape) {
    KeptText texts[] = {{Key::rdmUserID, 8, {}},      {Key::rdmUserCode, 8, {}},
                        {Key::rdmJOBPassword, 8, {}}, {Key::rdmStoredPassword, 8, {}},
                        {Key::rdmOwnerName, 16, {}},  {Key::rdmDocumentName, 16, {}},
                        {Key::rdmTelNo, 64, {}}};
    for (KeptText& t : texts) {
        t.bytes = textOf(ctx, t.id);
        t.kept = t.bytes.size() <= t.limit;
    }
    uint64_t telLine = key(ctx, Key::rdmTelLine);

    StoreLoadArea(printer, ctx, -1, 0);
    StoreLoadArea(printer, ctx, AREA_WORK, kStoreModeKeyName);
    if (BidiIsIniFlagSet(ctx))
        BidiLoadIniSettings(ctx);
    DmMergeDevmode(ctx, devmode, flags);
    GrApplyJobCollateAndFit(ctx);
    GrSyncBidiDataValid(ctx);

    for (const KeptText& t : texts) {
        if (t.kept && !t.bytes.empty())
            writeText(ctx, ItemFind(ctx, t.id), t.bytes.data(), t.bytes.size());
    }
    ItemSetValue(ctx, Key::rdmTelLine, telLine);
    dropSettingsUserCode(ctx, userCodeByEscape);
    GrPullJobCredentials(ctx, printer, jobId);
    takePrinterUserCode(ctx, printer);
    ItemSetValue(ctx, Key::rdmFunc2SelectPreviewFlag, 1);
    return 1;
}

void GrCopyJobCredentials(SettingsContext* target, SettingsContext* source) {
    std::vector<unsigned> ids = {Key::rdmUserCode, Key::rdmOwnerName,     Key::rdmJOBPassword,
                                 Key::rdmUserID,   Key::rdmDocumentName,  Key::rdmTelNo,
                                 Key::rdmTelLine,  Key::rdmStoredPassword};
    if (ModelTestFeature(target, 0)) {
        ids.push_back(Key::wdmAuthenticationUserName);
        ids.push_back(Key::wdmAuthenticationNetworkKey);
        ids.push_back(Key::wdmAuthenticationPassword);
    }
    for (unsigned id : ids) {
        SettingItem* item = ItemFind(target, id);
        if (item)
            ItemWrite(target, item, ItemGetValue(source, id, nullptr));
    }
}
