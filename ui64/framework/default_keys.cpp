/*
 * Writes settings and printer-level keys out to text files. One route puts a header and two key
 * ranges into the region section of the model's default list file. The other passes the context's
 * settings to a section transfer aimed at a fixed file in the data folder, and the reload variant
 * wraps it, changing the printer name in the shared work area for the length of the call.
 */
#include "ui64/framework/default_keys.h"

#include "ui64/framework/ini_seeding.h"

#include "common/base/wide_path.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/settings_file.h"
#include "common/storage/section_names.h"

namespace {

constexpr DWORD kKeyRangeWrite = kSfWrite | kSfDefault; // the user-code keys stay out
constexpr DWORD kPlainWriteFlags = 0x8002;
constexpr WCHAR kDefaultKeysFile[] = W("qorvdefs.txt");

} // namespace

int SetupWriteDeviceKeys(const WCHAR* file, const WCHAR* section, SettingsContext* ctx) {
    // The chain stops at the first failure: without the header neither range is written, and
    // nothing already written is taken back here.
    return PresetWriteRstHeader(file, nullptr, 0, ctx, section, nullptr, 0) &&
                   PresetTransferKeyRange(file, kKeyRangeWrite, ctx, section, Key::rdmServerLogCode,
                                          Key::rdmLockDstResolutionBoth) &&
                   PresetTransferKeyRange(file, kKeyRangeWrite, ctx, section,
                                          Key::wdmPrintPostTray1Name, Key::wdmMedia16NameCharSet)
               ? 1
               : 0;
}

int SetupSaveDefaultKeys(SettingsContext* ctx) {
    WCHAR file[kPathChars] = {};
    // A null context counts as nothing to save and answers 1, unlike the two functions below,
    // which answer 0.
    if (!ctx || !SetupModelDefaultRstPath(ctx, file))
        return 1;
    return SetupWriteDeviceKeys(file, SetFileGetRegionSection(ctx), ctx);
}

int SetupWriteDefaultKeysFile(HANDLE printer, const WCHAR*, DWORD flags, SettingsContext* ctx) {
    if (!ctx)
        return 0;
    WCHAR path[kPathChars] = {};
    PathMakeDataFile(path, kPathChars, kDefaultKeysFile, ctx);
    return path[0] && PresetTransferSettingsSection(printer, path, flags | kSfRsdSection | kSfWrite,
                                                    ctx)
               ? 1
               : 0;
}

int SetupReloadDefaultKeys(HANDLE printer, const WCHAR* file, DWORD flags, SettingsContext* ctx) {
    if (!ctx)
        return 0;
    // True when no bit outside 0x8002 is set: 0x8002 and 0 qualify, while 0x8003 leaves 1 over and
    // keeps the printer's own name.
    const bool asDriver = (flags & ~kPlainWriteFlags) == 0;
    WCHAR saved[kPrinterNameChars] = {};
    WideCopy(saved, kPrinterNameChars, ctx->work->printerName);
    if (asDriver)
        WideCopy(ctx->work->printerName, kPrinterNameChars, EnvGetDriverName(ctx));
    const int result = SetupWriteDefaultKeysFile(printer, file, flags, ctx);
    // Restored whether or not the write succeeded, because the context outlives this call.
    WideCopy(ctx->work->printerName, kPrinterNameChars, saved);
    return result;
}
