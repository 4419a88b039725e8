/*
 * Keeps the entries of a model database, an INI file with one section per model, in step with the
 * installer's INI. Registration writes the entries, and the check compares them first and writes
 * when they differ. Both try the models listed in the model INI first and turn to the context's
 * own model only when that list is empty. Paths, names and values are held in fixed local buffers,
 * and nothing is kept between calls.
 */
#include "ui64/framework/model_database.h"

#include "common/base/wide_path.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/ini_file.h"
#include "common/storage/model_ini_values.h"

namespace {

constexpr WCHAR kDatabase[] = W("tolvadb.ini");
// The count includes the terminator, so a model name has room for 32 characters.
constexpr int kModelNameChars = 33;
constexpr int kValueChars = kPathChars;

// A context without a model record falls back to the template record, so the lookups below need no
// test of their own.
const ModelRecord* Model(SettingsContext* ctx) {
    return ctx->model ? ctx->model : ModelTemplateRecord();
}

// An empty slot is turned into null, so callers have one test for a model that names no status
// library.
const WCHAR* StatusLibrary(SettingsContext* ctx) {
    const WCHAR* name = ModelSlotText(Model(ctx), kModelStatusLibrary);
    return name && *name ? name : nullptr;
}

bool DatabasePath(WCHAR* path) {
    path[0] = 0;
    PathMakeSystemFile(path, kPathChars, kDatabase);
    return path[0] != 0;
}

const WCHAR* InstallerIni(SettingsContext* ctx) {
    const WCHAR* name = ModelSlotText(Model(ctx), kModelInstallerIni);
    return name && *name ? PathGetDriverDirFile(ctx, name) : nullptr;
}

void ReadInstaller(const WCHAR* model, WCHAR* loadDll, WCHAR* version, SettingsContext* ctx) {
    // Both outputs are ended at once, because the reads below are skipped when there is no
    // installer INI or its path can't be copied, and callers use the buffers either way.
    loadDll[0] = version[0] = 0;
    WCHAR ini[kPathChars] = {};
    // The path is copied into a local buffer before the two reads, so they don't depend on the
    // pointer the lookup returned.
    if (const WCHAR* path = InstallerIni(ctx); path && WideCopy(ini, kPathChars, path)) {
        SetFileReadString(model, W("LoadDll32"), W(""), loadDll, kValueChars, ini);
        SetFileReadString(model, W("Version32"), W(""), version, kValueChars, ini);
    }
}

void ReadDatabase(const WCHAR* model, const WCHAR* database, WCHAR* loadDll, WCHAR* resDll,
                  WCHAR* version) {
    SetFileReadString(model, W("LoadDll"), W(""), loadDll, kValueChars, database);
    SetFileReadString(model, W("ResDll"), W(""), resDll, kValueChars, database);
    SetFileReadString(model, W("Version"), W(""), version, kValueChars, database);
}

void WriteIfSet(const WCHAR* model, const WCHAR* key, const WCHAR* value, const WCHAR* database) {
    // A missing value leaves the line already in the database as it is; it is neither blanked nor
    // removed.
    if (value && *value)
        SetFileWriteString(model, key, value, database);
}

// The model name of "Models<i>" (the driver name's value, leading blanks skipped); false at
// the end of the list.
bool ListedModel(SettingsContext* ctx, int i, WCHAR* name) {
    const WCHAR* modelIni = PathGetModelIni(ctx);
    if (!modelIni || !*modelIni)
        return false;
    // "Models" with the longest positive number takes 16 characters and a terminator, so 32 are
    // enough.
    WCHAR section[32];
    wsprintfW(section, W("Models%d"), i);
    WCHAR raw[kModelNameChars] = {};
    SetFileReadString(section, EnvGetDriverName(ctx), W(""), raw, kModelNameChars, modelIni);
    const WCHAR* skipped = StrSkipBlanks(raw);
    // The first missing or blank entry ends the list, so the numbers must run without a gap: with
    // Models1, Models2 and Models4, the last is not reached.
    if (!skipped || !*skipped)
        return false;
    return WideCopy(name, kModelNameChars, skipped) != FALSE;
}

// The model's own entry: the installer's values and the status library's name.
void WriteEntry(const WCHAR* model, const WCHAR* resDll, SettingsContext* ctx) {
    WCHAR database[kPathChars];
    if (!DatabasePath(database))
        return;
    WCHAR loadDll[kValueChars], version[kValueChars];
    ReadInstaller(model, loadDll, version, ctx);
    WriteIfSet(model, W("LoadDll"), loadDll, database);
    WriteIfSet(model, W("ResDll"), resDll, database);
    WriteIfSet(model, W("Version"), version, database);
}

// Compares the installer's two values and the status library with the database's three, ignoring
// case. Without a database path nothing can be compared, and the answer is that nothing differs.
bool EntryDiffers(const WCHAR* model, SettingsContext* ctx) {
    WCHAR database[kPathChars];
    if (!DatabasePath(database))
        return false;
    WCHAR loadDll32[kValueChars], version32[kValueChars];
    ReadInstaller(model, loadDll32, version32, ctx);
    WCHAR loadDll[kValueChars] = {}, resDll[kValueChars] = {}, version[kValueChars] = {};
    ReadDatabase(model, database, loadDll, resDll, version);
    return lstrcmpiW(loadDll32, loadDll) != 0 || lstrcmpiW(StatusLibrary(ctx), resDll) != 0 ||
           lstrcmpiW(version32, version) != 0;
}

// The library name of a listed model is read from its own section of the model INI, while
// SetupRegisterModel uses the model record's name for a single model.
void RegisterListed(const WCHAR* model, SettingsContext* ctx) {
    WCHAR resDll[kValueChars] = {};
    const WCHAR* modelIni = PathGetModelIni(ctx);
    SetFileReadString(model, W("ResDll"), W(""), resDll, kValueChars, modelIni);
    WriteEntry(model, resDll, ctx);
}

} // namespace

// Moves the pointer within the caller's text and copies nothing, so the result lives only as long
// as that text. Only the space character is skipped, not tabs.
const WCHAR* StrSkipBlanks(const WCHAR* text) {
    while (text && *text == W(' '))
        ++text;
    return text;
}

int SetupReadInstallerModelInfo(WCHAR* loadDll, DWORD loadDllSize, WCHAR* version,
                                DWORD versionSize, SettingsContext* ctx) {
    WCHAR name[kModelNameChars] = {};
    const WCHAR* model = ctx ? StrSkipBlanks(EnvGetModelName(ctx, name)) : nullptr;
    if (!model || !*model)
        return 0;
    // The values are read into full-sized buffers first and then copied to the caller's, each by
    // its own size.
    WCHAR a[kValueChars], b[kValueChars];
    ReadInstaller(model, a, b, ctx);
    WideCopy(loadDll, loadDllSize, a);
    WideCopy(version, versionSize, b);
    return 1;
}

int SetupReadModelDatabaseEntry(WCHAR* loadDll, DWORD loadDllSize, WCHAR* resDll, DWORD resDllSize,
                                WCHAR* version, DWORD versionSize, const WCHAR* database,
                                SettingsContext* ctx) {
    WCHAR name[kModelNameChars] = {};
    const WCHAR* model = ctx ? StrSkipBlanks(EnvGetModelName(ctx, name)) : nullptr;
    // Returning here leaves the caller's buffers untouched, so callers that go on to use them must
    // have filled them beforehand.
    if (!model || !*model || !database)
        return 0;
    SetFileReadString(model, W("LoadDll"), W(""), loadDll, loadDllSize, database);
    SetFileReadString(model, W("ResDll"), W(""), resDll, resDllSize, database);
    SetFileReadString(model, W("Version"), W(""), version, versionSize, database);
    return 1;
}

int SetupRegisterAllModels(SettingsContext* ctx) {
    if (!ctx)
        return 0;
    // The index ends one past the last listed model, so it is still 1 when the list is empty. With
    // two models it ends at 3 and the answer is 1, even if no status library let an entry be
    // written.
    int i = 1;
    for (WCHAR model[kModelNameChars]; ListedModel(ctx, i, model); ++i)
        if (StatusLibrary(ctx))
            RegisterListed(model, ctx);
    return i > 1 ? 1 : 0;
}

int SetupRegisterModel(SettingsContext* ctx) {
    if (!ctx)
        return 0;
    // A printer whose models are listed is finished here; the code below serves only a list that
    // is empty.
    if (SetupRegisterAllModels(ctx))
        return 1;
    WCHAR name[kModelNameChars] = {};
    const WCHAR* model = StrSkipBlanks(EnvGetModelName(ctx, name));
    if (!model || !*model)
        return 0;
    const WCHAR* status = StatusLibrary(ctx);
    WCHAR database[kPathChars];
    // Having no status library or no database path counts as nothing to do, not as a failure, so
    // the answer is 1.
    if (!status || !DatabasePath(database))
        return 1;
    WCHAR loadDll[kValueChars] = {}, version[kValueChars] = {};
    SetupReadInstallerModelInfo(loadDll, kValueChars, version, kValueChars, ctx);
    WriteIfSet(model, W("LoadDll"), loadDll, database);
    WriteIfSet(model, W("ResDll"), status, database);
    WriteIfSet(model, W("Version"), version, database);
    return 1;
}

int SetupCheckAllModels(SettingsContext* ctx) {
    if (!ctx)
        return 0;
    int i = 1;
    bool rewriting = false;
    for (WCHAR model[kModelNameChars]; ListedModel(ctx, i, model); ++i) {
        if (!StatusLibrary(ctx))
            continue;
        // Once one entry differs, the flag stays set and the comparison is skipped for the rest.
        // If the second of three models differs, the first is left alone and the second and third
        // are both written.
        rewriting = rewriting || EntryDiffers(model, ctx);
        if (rewriting)
            RegisterListed(model, ctx);
    }
    return i > 1 ? 1 : 0;
}

int SetupCheckModelDatabase(SettingsContext* ctx) {
    if (!ctx)
        return 0;
    if (SetupCheckAllModels(ctx))
        return 1;
    WCHAR name[kModelNameChars] = {};
    const WCHAR* model = StrSkipBlanks(EnvGetModelName(ctx, name));
    if (!model || !*model)
        return 0;
    WCHAR database[kPathChars];
    if (!StatusLibrary(ctx) || !DatabasePath(database))
        return 1;
    // The buffers start out zeroed because the results of the two reads below are not tested, and
    // a read that gives up early leaves them as they are.
    WCHAR loadDll32[kValueChars] = {}, version32[kValueChars] = {};
    WCHAR loadDll[kValueChars] = {}, resDll[kValueChars] = {}, version[kValueChars] = {};
    SetupReadInstallerModelInfo(loadDll32, kValueChars, version32, kValueChars, ctx);
    SetupReadModelDatabaseEntry(loadDll, kValueChars, resDll, kValueChars, version, kValueChars,
                                database, ctx);
    // SetupRegisterModel looks at the list again before it writes. The list was empty a moment
    // ago, so it goes on to the single entry.
    if (lstrcmpiW(loadDll32, loadDll) != 0 || lstrcmpiW(StatusLibrary(ctx), resDll) != 0 ||
        lstrcmpiW(version32, version) != 0)
        SetupRegisterModel(ctx);
    return 1;
}
