/*
 * Loads the user code settings of a printer and works out which code, if there is one, goes with
 * its jobs. The load path takes a flag and text from an INI file into the settings items, unless a
 * build hook or a server setting takes its place. A separate pair of calls moves another code item
 * to and from printer data. The job lookup combines both: the flag from the first decides whether
 * a code is used, the item of the second supplies it, and the printer's server values are the
 * fallback.
 */
#include "common/storage/user_code.h"

#include "common/base/str_convert.h"
#include "common/base/wide_path.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/rules/api_services.h"
#include "common/settings/item_values.h"
#include "common/settings/library_builds.h"
#include "common/settings/status_block.h"
#include "common/settings/work_area.h"
#include "common/storage/printer_info.h"
#include "common/storage/paths.h"
#include "common/storage/persistence.h"
#include "common/storage/store_printer.h"
#include "common/storage/ini_file.h"

#include <cstring>

namespace {

constexpr WCHAR kUserIni[] = W("qorvuser.ini");
constexpr WCHAR kMruSection[] = W("TOLVA UserCode");
constexpr size_t kCodeChars = 9; // a code of eight characters and its end

void setText(SettingsContext* ctx, unsigned key, const WCHAR* text) {
    if (SettingItem* item = ItemFind(ctx, key))
        ItemSetString(ctx, item, text);
}

} // namespace

int UserCodeLoadIfEnabled(SettingsContext* ctx) {
    if (!UserCodeFeatureEnabled())
        return 1;
    const int loaded = UserCodeLoad(ctx);
    // The merge hook runs after the load whatever the load answered, and its own outcome does not
    // change the result.
    if (CtxBuilds().userCodeMerged)
        CtxBuilds().userCodeMerged(ctx);
    return loaded;
}

int UserCodeLoad(SettingsContext* ctx) {
    if (CtxBuilds().userCodeLoad)
        return CtxBuilds().userCodeLoad(ctx);
    // On a connection with the server log code set, the items stay as they are and the INI file is
    // not read.
    if (EnvIsConnection(ctx) && ItemGetValue(ctx, Key::rdmServerLogCode, nullptr) != 0)
        return 1;
    return UserCodeReadFromUserIni(ctx);
}

int UserCodeReadFromUserIni(SettingsContext* ctx) {
    WCHAR path[kPathChars] = {};
    PathMakeDataFile(path, kPathChars, kUserIni, ctx);
    const WCHAR* section = EnvGetPrinterName(ctx);
    int flag = 0;
    WCHAR code[kPathChars] = {};
    if (path[0] && PathFileExists(path)) {
        WCHAR known[16] = {};
        // Reading the flag as text tells a missing key from a stored 0: "0" has length 1 and takes
        // this branch, a missing key gives length 0.
        if (SetFileReadString(section, W("UserCode"), W(""), known, 16, path) > 0) {
            flag = SetFileReadInt(section, W("UserCode"), 0, path);
            SetFileReadString(section, W("UserCodeString"), W(""), code, kPathChars, path);
        } else {
            // First use for this printer: the shared recent code is copied into its section with
            // the flag at 0. Later loads find the flag and no longer consult the shared code.
            SetFileReadString(kMruSection, W("MRUUserCode"), W(""), code, kPathChars, path);
            SetFileWriteString(section, W("UserCode"), W("0"), path);
            SetFileWriteString(section, W("UserCodeString"), code, path);
        }
    }
    const int fixed =
        path[0] && PathFileExists(path) ? SetFileReadInt(section, W("UserCodeFIX"), 0, path) : 0;
    // These are set even without a file, so an earlier flag and code are replaced by 0 and empty
    // text.
    ItemSetValue(ctx, Key::rdmLogCodeUse, static_cast<uint64_t>(flag));
    setText(ctx, Key::rdmLogCode, code);
    setText(ctx, Key::rdmDllLogCode, code);
    StateStoreUserCodeFIX(ctx, static_cast<DWORD>(fixed));
    return 1;
}

int UserCodeLoadPrinterCode(HANDLE printer, SettingsContext* ctx) {
    if (!ctx)
        return 0;
    return StoreLoadPrinterDataItem(printer, ctx, ItemFind(ctx, Key::rdmUserCode), 0, nullptr);
}

int UserCodeSavePrinterCode(HANDLE printer, SettingsContext* ctx) {
    if (!ctx)
        return 0;
    return StoreSavePrinterDataItem(printer, ctx, ItemFind(ctx, Key::rdmUserCode));
}

// Answers 0 when no server code applies, -1 when the code is missing or too long, and 1 when it
// was read. `code` needs room for nine bytes; it and `use` are written only for 1.
int UserCodeReadServerCode(HANDLE printer, char* code, BYTE* use) {
    BYTE serverUse = 0;
    if (!StoreGetPrinterData(printer, &serverUse, 1, W("ServerUse")) || serverUse == 0)
        return 0;
    // Room beyond the nine bytes of a code: a longer one is seen and refused, never cut.
    char kept[64] = {};
    // One byte of the zeroed buffer is held back, so the text always ends. Eight characters pass,
    // nine give -1.
    if (!StoreGetPrinterData(printer, kept, sizeof(kept) - 1, W("UserCode")) ||
        std::strlen(kept) > kCodeChars - 1)
        return -1;
    std::memcpy(code, kept, kCodeChars);
    *use = 0;
    // A missing value leaves the flag at 0, so the code is read but not in use.
    StoreGetPrinterData(printer, use, 1, W("UserCodeUse"));
    return 1;
}

// `code` may be filled although the answer is 0, for instance when the use flag is 0, so it counts
// only after a 1.
int UserCodeGivenByPrinter(HANDLE printer, SettingsContext* ctx, char* code) {
    BYTE use = 0;
    return !EnvIsConnection(ctx) && UserCodeReadServerCode(printer, code, &use) == 1 && use != 0 &&
                   code[0]
               ? 1
               : 0;
}

bool UserCodePrinted(SettingsContext* ctx) {
    // Only the low byte decides: 1 means printed, 256 does not.
    return (ItemGetValue(ctx, Key::rdmLogCodeUse, nullptr) & 0xFF) != 0;
}

bool UserCodeOfJobs(SettingsContext* ctx, WCHAR* text) {
    text[0] = 0;
    SettingItem* item = ItemFind(ctx, Key::rdmUserCode);
    if (!item || !UserCodePrinted(ctx))
        return false;
    WCHAR own[kPathChars] = {};
    // A code of the item's own wins. Once there is one, the copy's result is final and the printer
    // is not asked.
    if (ItemGetString(ctx, item, own) && own[0])
        return WideCopy(text, kCodeChars, own) != FALSE;
    char given[kCodeChars] = {};
    if (!UserCodeGivenByPrinter(ctx->printer, ctx, given))
        return false;
    StrAnsiToWide(text, given, kCodeChars);
    return true;
}
