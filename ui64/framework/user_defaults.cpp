/*
 * Decides a user's display language, paper, unit and user code, and fills the install keys of the
 * settings INI. SetupApplyUserDefaults takes the values from qorvuser.ini while its QorvInstDone
 * is 0, else from the Windows locale; the driver's language and the model may then overrule them
 * before they reach the settings items. Between these steps the values live in the UiListState and
 * the WorkArea of the context. SetupRecordUserDefaults goes the other way, from items to file.
 * SetupWriteInstallKeys is table-driven and separate from that flow.
 */
#include "ui64/framework/user_defaults.h"

#include "ui64/framework/environment_checks.h"
#include "ui64/framework/list_state.h"

#include "common/base/wide_path.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/item_values.h"
#include "common/settings/process_services.h"
#include "common/settings/status_block.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/persistence.h"
#include "common/storage/store_ini.h"
#include "common/storage/store_printer.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/locale_defaults.h"

namespace {

constexpr WCHAR kUserIni[] = W("qorvuser.ini");
constexpr WCHAR kMruSection[] = W("TOLVA UserCode");
// Default for integer reads that must tell an absent key from a stored 0.
constexpr int kMissing = 0x7FFF;
// Slot of the model record that tells whether the locale may choose the paper (0: A4 always).
constexpr int kModelLocalePaperFlag = 37;

// The values 3 and 4 must stay equal to kInstallKeysBatchRst and kInstallKeysBatchOnly, because
// SetupWriteInstallKeys uses those modes directly as a kind.
enum InstallKeyKind : int {
    kKindModelIni = 0,
    kKindDefaultRst = 1,
    kKindRefresh = 2,
    kKindBatch = 3,
    kKindBatchOnly = 4
};
struct InstallKey {
    const WCHAR* name;
    int kind;
};
// A name may stand under several kinds: DefaultRst is written by the default-settings mode and by
// batch mode 3, BatchInstRst by modes 3 and 4. The loops stop at the null name, so that entry has
// to stay last.
constexpr InstallKey kInstallKeys[] = {
    {W("MergeKey"), kKindModelIni},
    {W("MergeSubKey"), kKindModelIni},
    {W("MergeFilePath"), kKindModelIni},
    {W("MergeFileName"), kKindModelIni},
    {W("DrvDefJobMergeFileName"), kKindModelIni},
    {W("DrvDefJobMergeFileExt"), kKindModelIni},
    {W("DrvDefJobMergePath"), kKindModelIni},
    {W("APIJobMergeFileName"), kKindModelIni},
    {W("APIJobMergePath"), kKindModelIni},
    {W("APIUseFlag"), kKindModelIni},
    {W("DriverJobMergeFileName"), kKindModelIni},
    {W("DriverJobMergePath"), kKindModelIni},
    {W("SAVEPrnMethod"), kKindModelIni},
    {W("SAVEACT_FILEMERGEPRINT"), kKindModelIni},
    {W("APIAPLName"), kKindModelIni},
    {W("APIAPLInfo"), kKindModelIni},
    {W("DefaultRst"), kKindDefaultRst},
    {W("PresetRefresh"), kKindRefresh},
    {W("DefaultRst"), kKindBatch},
    {W("BatchInstRst"), kKindBatch},
    {W("BatchInstRst"), kKindBatchOnly},
    {W("DrvDefPreviewPath"), kKindModelIni},
    {nullptr, 0},
};

// Sixteen characters hold any 32-bit value: at most a sign, ten digits and the terminator.
void WriteInt(const WCHAR* section, const WCHAR* key, int value, const WCHAR* path) {
    WCHAR text[16];
    wsprintfW(text, W("%d"), value);
    SetFileWriteString(section, key, text, path);
}

// The path is emptied first, so an untouched buffer counts as failure. The caller's buffer must
// hold kPathChars characters.
bool UserIniPath(WCHAR* path, SettingsContext* ctx) {
    path[0] = 0;
    PathMakeDataFile(path, kPathChars, kUserIni, ctx);
    return path[0] != 0;
}

WORD HelpLanguage(SettingsContext* ctx) {
    return ItemRegionIdFromDriverHelp(ctx->work ? ctx->work->driverInfo : nullptr);
}

// The model INI's value names of the two path keys carry the system's suffix.
bool IsSystemPathKey(const WCHAR* name) {
    return lstrcmpiW(name, W("DrvDefJobMergePath")) == 0 ||
           lstrcmpiW(name, W("DrvDefPreviewPath")) == 0;
}

} // namespace

int SetupReadUserDefaults(const WCHAR* section, SettingsContext* ctx) {
    WCHAR path[kPathChars];
    if (!ctx || !ctx->work || !UserIniPath(path, ctx) || !PathFileExists(path))
        return 0;
    // QorvInstDone must be present and exactly 0: both a missing key (0x7FFF) and 1 end here.
    // DispLang must exist too, since the other values have usable defaults but the language has
    // not.
    if (SetFileReadInt(section, W("QorvInstDone"), kMissing, path) != 0 ||
        SetFileReadInt(section, W("DispLang"), kMissing, path) == kMissing)
        return 0;
    UiListState* state = UiLists(ctx);
    state->userCodeUse = static_cast<BYTE>(SetFileReadInt(section, W("UserCode"), 0, path));
    state->userCodeFix = static_cast<BYTE>(SetFileReadInt(section, W("UserCodeFIX"), 0, path));
    SetFileReadString(section, W("UserCodeString"), W(""), state->userCodeString, 9, path);
    state->localeLanguage = static_cast<uint16_t>(SetFileReadInt(section, W("DispLang"), 0, path));
    ctx->work->localePaper = SetFileReadInt(section, W("DefPaper"), 0, path);
    ctx->work->localeUnit = SetFileReadInt(section, W("DefUnit"), 0, path);
    // Marks the values as used, so the next call returns 0 until SetupRecordUserDefaults or
    // another writer sets the key back to 0.
    SetFileWriteString(section, W("QorvInstDone"), W("1"), path);
    return 1;
}

int SetupLocaleUserDefaults(const WCHAR*, SettingsContext* ctx) {
    if (!ctx || !ctx->work)
        return 0;
    // 0xFFFF means the locale gave no region; the language of the driver's help then stands in.
    WORD language = ItemRegionFromUserLocale();
    if (language == 0xFFFF)
        language = HelpLanguage(ctx);
    WCHAR country[8] = {};
    GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_ICOUNTRY, country, 7);
    // Only the first digit of the country code counts. A code "52" gives paper 1, unit 1 and group
    // 5; "49" gives paper 9, unit 0 and group 0.
    const bool american = country[0] == W('1') || country[0] == W('2') || country[0] == W('5');
    UiLists(ctx)->localeLanguage = language;
    ctx->work->localePaper = american ? 1 : 9;
    ctx->work->localeUnit = american ? 1 : 0;
    ctx->work->localeGroup = american ? country[0] - W('0') : 0;
    return 1;
}

void SetupApplyUserDefaults(const WCHAR* section, SettingsContext* ctx) {
    WCHAR path[kPathChars];
    if (!ctx || !ctx->work || !UserIniPath(path, ctx))
        return;
    UiListState* state = UiLists(ctx);
    WorkArea* w = ctx->work;
    // Reading has a side effect: on success it sets QorvInstDone to 1, so the file's values are
    // applied here once and must be carried into the items in this same pass.
    if (SetupReadUserDefaults(section, ctx)) {
        ItemSetValue(ctx, Key::rdmLogCodeUse, state->userCodeUse);
        if (SettingItem* code = ItemFind(ctx, Key::rdmLogCode))
            ItemSetString(ctx, code, state->userCodeString);
        StateStoreUserCodeFIX(ctx, state->userCodeFix);
        // The file holds no country group, so it is worked out separately; the locale branch gets
        // it from SetupLocaleUserDefaults.
        w->localeGroup = EnvGetCountryGroup(ctx);
    } else {
        SetupLocaleUserDefaults(section, ctx);
        // Stored for later readers of the section; QorvInstDone is left alone, so these values do
        // not count as waiting to be taken over.
        WriteInt(section, W("DispLang"), state->localeLanguage, path);
        WriteInt(section, W("DefPaper"), w->localePaper, path);
        WriteInt(section, W("DefUnit"), w->localeUnit, path);
    }
    const WORD help = HelpLanguage(ctx);
    // The driver's language wins over both the file and the locale, and the file is corrected to
    // match. Paper and unit follow only when that language is 0.
    if (help != state->localeLanguage) {
        state->localeLanguage = help;
        WriteInt(section, W("DispLang"), help, path);
        if (help == 0) { // a Japanese driver: A4 and millimetres
            w->localePaper = 9;
            w->localeUnit = 0;
            WriteInt(section, W("DefPaper"), 9, path);
            WriteInt(section, W("DefUnit"), 0, path);
        }
    }
    const ModelRecord* model = ctx->model ? ctx->model : ModelTemplateRecord();
    // The model has the last word on paper, but not on the unit: a locale result of paper 1 and
    // unit 1 becomes paper 9 and unit 1.
    if (ModelSlotNumber(model, kModelLocalePaperFlag) == 0) {
        w->localePaper = 9;
        WriteInt(section, W("DefPaper"), 9, path);
    }
    // The items are written last, so they receive the values left after every override above.
    ItemSetValue(ctx, Key::rdmLanguageID, state->localeLanguage);
    ItemSetValue(ctx, Key::rdmDspLanguageID, state->localeLanguage);
    ItemSetValue(ctx, Key::rdmLocaleID, static_cast<uint64_t>(w->localeGroup));
    ItemSetValue(ctx, Key::rdmDspUnit, static_cast<uint64_t>(w->localeUnit));
    ItemSetValue(ctx, Key::dmPaperSize, static_cast<uint64_t>(w->localePaper));
}

int SetupWriteUserCodeIni(const WCHAR* section, int mode, SettingsContext* ctx) {
    WCHAR path[kPathChars];
    if (!ctx || !UserIniPath(path, ctx))
        return 0;
    if (mode == 2) {
        SetFileWriteString(section, W("UserCode"), W("0"), path);
        SetFileWriteString(section, W("UserCodeFIX"), W("0"), path);
        return 1;
    }
    // Mode 0 does not return here: it clears the old code and goes on to write the current one, so
    // a 0 result in this mode still means the section was cleared.
    if (mode == 0) {
        SetFileWriteString(section, W("UserCode"), W("0"), path);
        SetFileWriteString(section, W("UserCodeFIX"), W("0"), path);
        SetFileWriteString(section, W("UserCodeString"), W(""), path);
    }
    WCHAR code[kPathChars] = {};
    if (SettingItem* item = ItemFind(ctx, Key::rdmLogCode))
        ItemGetString(ctx, item, code);
    // In mode 1 this leaves the file as it was, including an older code in the section.
    if (ItemGetValue(ctx, Key::rdmLogCodeUse, nullptr) == 0 || !code[0])
        return 0;
    SetFileWriteString(section, W("UserCode"), W("1"), path);
    SetFileWriteString(section, W("UserCodeFIX"), W("1"), path);
    SetFileWriteString(section, W("UserCodeString"), code, path);
    if (mode == 1)
        SetFileWriteString(kMruSection, W("MRUUserCode"), code, path);
    return 1;
}

int SetupRecordUserDefaults(const WCHAR* section, SettingsContext* ctx) {
    WCHAR path[kPathChars];
    if (!ctx || !UserIniPath(path, ctx))
        return 0;
    WriteInt(section, W("DispLang"),
             static_cast<int>(ItemGetValue(ctx, Key::rdmLanguageID, nullptr)), path);
    const auto group = ItemGetValue(ctx, Key::rdmLocaleID, nullptr);
    // Derives the paper from the country group by the same rule as the locale: groups 1, 2 and 5
    // give 1, every other group gives 9.
    WriteInt(section, W("DefPaper"), group == 1 || group == 2 || group == 5 ? 1 : 9, path);
    WriteInt(section, W("DefUnit"), static_cast<int>(ItemGetValue(ctx, Key::rdmDspUnit, nullptr)),
             path);
    // The result is ignored because having no active user code is a normal case; the section then
    // keeps the cleared flags.
    SetupWriteUserCodeIni(section, 0, ctx);
    // The 0 must be in the file before the read below, which accepts nothing else. That read loads
    // the values into the context and sets the key to 1 again.
    SetFileWriteString(section, W("QorvInstDone"), W("0"), path);
    SetupReadUserDefaults(section, ctx);
    return 1;
}

int SetupWriteInstallKeys(SettingsContext* ctx, int mode, const WCHAR* value) {
    // A null context or an unknown mode counts as nothing to do and reports success.
    if (!ctx || mode < kInstallKeysInstall || mode > kInstallKeysBatchOnly)
        return 1;
    const WCHAR* ini = PathGetSettingsIni(ctx);
    const WCHAR* printer = EnvGetPrinterName(ctx);
    if (!ini || !*ini || !printer || !*printer)
        return 0;
    WCHAR section[kPrinterNameChars];
    if (!WideCopy(section, kPrinterNameChars, printer))
        return 0;
    // Turns the printer name into its section name in place; from here on the buffer is no longer
    // the printer name.
    StoreIniSectionName(section);
    if (mode == kInstallKeysDefaultRst || mode == kInstallKeysBatchRst ||
        mode == kInstallKeysBatchOnly) {
        // Only this mode insists on a value; the batch modes pass a null value on to the write.
        if (mode == kInstallKeysDefaultRst && !value)
            return 0;
        const int kind = mode == kInstallKeysDefaultRst ? kKindDefaultRst : mode;
        for (const InstallKey* k = kInstallKeys; k->name; ++k)
            if (k->kind == kind)
                SetFileWriteString(section, k->name, value, ini);
        return 1;
    }
    const WCHAR* modelIni = PathGetModelIni(ctx);
    if (!modelIni || !*modelIni)
        return 0;
    const WCHAR* region = SetFileGetRegionSection(ctx);
    const WCHAR* suffix = EnvIsNt5OrLater() ? W("2k") : W("nt");
    for (const InstallKey* k = kInstallKeys; k->name; ++k) {
        if (k->kind == kKindModelIni) {
            WCHAR name[64];
            WideCopy(name, 64, k->name);
            // The suffix applies only to the name looked up in the model INI. DrvDefPreviewPath is
            // read as DrvDefPreviewPath2k or DrvDefPreviewPathnt, but written without a suffix.
            if (IsSystemPathKey(k->name))
                WideAppend(name, 64, suffix);
            WCHAR text[kPathChars] = {};
            SetFileReadString(region, name, W(""), text, kPathChars, modelIni);
            // An install copies every value, empty ones included. An update writes only the keys
            // for which the model has no text, as empty values, and leaves the others in the
            // section unchanged.
            if (mode == kInstallKeysInstall || !text[0])
                SetFileWriteString(section, k->name, text, ini);
        } else if (k->kind == kKindRefresh) {
            DWORD refresh = 0;
            // An update turns the refresh on without asking the printer. An install follows the
            // printer data, and a failed read counts as off.
            const bool on = mode == kInstallKeysUpdate ||
                            (StoreGetPrinterData(ctx->printer, &refresh, 4, W("PresetRefresh")) &&
                             refresh != 0);
            SetFileWriteString(section, k->name, on ? W("1") : W("0"), ini);
        }
    }
    // Reached only by the install and update modes; the three others have returned before.
    StoreSaveUserSettings(ctx->printer, ctx);
    return 1;
}

int SetupWriteDefaultJobPaths(HANDLE printer) {
    // Works from the printer handle alone, with no settings context, so each path and name comes
    // from the handle-based lookups.
    WCHAR ini[kPathChars] = {};
    WCHAR name[kPrinterNameChars] = {};
    WCHAR folder[kPathChars] = {};
    if (!PathGetSettingsIniForPrinterEx(ini, 1, printer, nullptr) ||
        !EnvGetPrinterNameForPrinter(printer, name, kPrinterNameChars) || !name[0] ||
        !PathGetUserDirForPrinter(folder, kPathChars, printer))
        return 0;
    StoreIniSectionName(name);
    WCHAR merge[kPathChars];
    WCHAR preview[kPathChars];
    // Both paths are built before either is written, so one that is too long leaves the INI
    // untouched. A failed first write below also skips the second.
    if (!WideCopy(merge, kPathChars, folder) || !WideAppend(merge, kPathChars, W("\\RMP")) ||
        !WideCopy(preview, kPathChars, folder) || !WideAppend(preview, kPathChars, W("\\PREVIEW")))
        return 0;
    return SetFileWriteString(name, W("DrvDefJobMergePath"), merge, ini) &&
                   SetFileWriteString(name, W("DrvDefPreviewPath"), preview, ini)
               ? 1
               : 0;
}
