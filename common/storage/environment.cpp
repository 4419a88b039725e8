// The settings-INI, model-INI and resource-library paths of the printer: the driver's data or
// user folder, the driver folder and the model's names for the files.
#include "common/storage/environment.h"

#include "common/catalogue/model_record.h"
#include "common/catalogue/settings_context.h"
#include "common/rules/desc_cache.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/storage/paths.h"
#include "common/base/wide_path.h"

namespace {
// Works out where a printer's settings INI, its model INI and the region's resource library lie,
// by joining a folder from the path helpers to a name from the model record or the description.
// The context calls build into buffers of the work area and return pointers to them, so a later
// call for the same context can overwrite an earlier result. The context-free call fills the
// caller's buffer instead.
const WCHAR* settingsIniWith(SettingsContext* ctx, bool tsMode, const PRINTER_INFO_2W* info) {
    WorkArea* w = ctx->work;
    // A job given a settings INI of its own reads that one for the rest of its context's life.
    if (w->settingsIniGiven)
        return w->settingsIniPath;
    const WCHAR* name = ModelSlotText(ctx->model, kModelSettingsIni);
    if (WideIsDrivePath(name)) {
        WideCopy(w->settingsIniPath, kPathChars, name);
        return w->settingsIniPath;
    }
    WCHAR dir[kPathChars] = {};
    int got = 0;
    // The user folder is tried only in this mode and without bit 0x40000; when that lookup fails,
    // the data folder below still gets its turn.
    if (tsMode && !(w->clientKind & 0x40000))
        got = info ? PathGetUserDirEx(dir, kPathChars, ctx, info)
                   : PathGetUserDir(dir, kPathChars, ctx);
    if (!got)
        got = info ? PathGetDataDirEx(dir, kPathChars, ctx, info)
                   : PathGetDataDir(dir, kPathChars, ctx);
    if (!got)
        return w->settingsIniPath;
    // Joined in a local buffer, so a join that fails leaves the cached path as it was.
    WCHAR path[kPathChars] = {};
    if (WideCopy(path, kPathChars, dir) && WideAppend(path, kPathChars, W("\\")) &&
        WideAppend(path, kPathChars, name))
        WideCopy(w->settingsIniPath, kPathChars, path);
    return w->settingsIniPath;
}

} // namespace

// `dst` must hold kPathChars characters and is written only on success; a mode other than 1 means
// the data folder.
int PathGetSettingsIniForPrinter(WCHAR* dst, int mode, HANDLE printer) {
    WCHAR dir[kPathChars] = {};
    const int got = mode == 1 ? PathGetUserDirForPrinter(dir, kPathChars, printer)
                              : PathGetDataDirForPrinter(dir, kPathChars, printer);
    if (!got)
        return 0;
    const WCHAR* name = ModelSlotText(ModelTemplateRecord(), kModelSettingsIni);
    WCHAR path[kPathChars] = {};
    if (!WideCopy(path, kPathChars, dir) || !WideAppend(path, kPathChars, W("\\")) ||
        !WideAppend(path, kPathChars, name))
        return 0;
    WideCopy(dst, kPathChars, path);
    return 1;
}

const WCHAR* PathGetSettingsIni(SettingsContext* ctx) {
    return settingsIniWith(ctx, EnvIsTsMode(ctx->printer) == 1, nullptr);
}

const WCHAR* PathGetSettingsIniEx(SettingsContext* ctx, const PRINTER_INFO_2W* printerInfo,
                                  const DRIVER_INFO_3W* driverInfo) {
    return settingsIniWith(ctx, EnvIsTsModeEx(ctx->printer, driverInfo) == 1, printerInfo);
}

const WCHAR* PathGetRegionResource(SettingsContext* ctx) {
    // The name is appended in place, so afterwards driverDir holds the library's path and no
    // longer the bare folder.
    WCHAR* path = ctx->work->driverDir;
    PathGetDriverDir(ctx);
    const WCHAR* described = DescGetUiResDllName(ctx);
    if (!described || !described[0] || !WideAppend(path, kPathChars, described)) {
        path[0] = 0;
        return path;
    }
    // The two characters before the extension's "." name the region.
    const WCHAR* name = PathFindFileName(path);
    const WCHAR* dot = nullptr;
    for (const WCHAR* p = name; *p; ++p)
        if (*p == W('.'))
            dot = p;
    const WCHAR* region = ItemGetRegionCode(ctx);
    // At least two characters must precede the dot, or the write would reach back into the folder
    // part. With "drvxx.dll" the dot is at index 5, so region "us" replaces indexes 3 and 4,
    // giving "drvus.dll".
    if (dot && dot - name >= 2 && region && region[0] && region[1]) {
        WCHAR* at = path + (dot - path);
        at[-2] = region[0];
        at[-1] = region[1];
    }
    return path;
}

const WCHAR* PathGetModelIni(SettingsContext* ctx) {
    WorkArea* w = ctx->work;
    const WCHAR* name = ModelSlotText(ctx->model, kModelApiIni);
    if (WideIsDrivePath(name)) {
        WideCopy(w->modelIniPath, kPathChars, name);
    } else {
        WCHAR path[kPathChars] = {};
        // No separator is added here, so the driver folder must already end in one.
        if (WideCopy(path, kPathChars, PathGetDriverDir(ctx)) && WideAppend(path, kPathChars, name))
            WideCopy(w->modelIniPath, kPathChars, path);
        else
            w->modelIniPath[0] = 0;
    }
    return w->modelIniPath;
}
