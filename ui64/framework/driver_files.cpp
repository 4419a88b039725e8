/*
 * Writes the names of a driver's companion files into its printer data. Two come from the model
 * record, one is cut from the driver path, and one is read from the model INI.
 * StoreWriteDriverFileNames runs the whole sequence, and the last two writers can also be called
 * alone with a context.
 */
#include "ui64/framework/driver_files.h"

#include "common/base/wide_path.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/settings_context.h"
#include "common/storage/environment.h"
#include "common/storage/store_helpers.h"

#include <initializer_list>
#include <utility>

namespace {

constexpr DWORD kEdNameChars = 27;

int WriteText(HANDLE printer, const WCHAR* text, const WCHAR* valueName) {
    // REG_SZ data is sized in bytes with its terminator, so a 5-character name is written as 12
    // bytes.
    const DWORD bytes = static_cast<DWORD>((WideLength(text) + 1) * sizeof(WCHAR));
    return StoreSetPrinterData(printer, text, bytes, REG_SZ, valueName);
}

} // namespace

int StoreWriteDriverFileNames(HANDLE printer, SettingsContext* ctx) {
    const ModelRecord* model = ModelTemplateRecord();
    int ok = 1;
    for (const auto& [slot, valueName] :
         {std::pair<int, const WCHAR*>{kModelOutputLibrary, u"SPLUserModePrinterDriver"},
          {kModelSettingsIni, u"DriverIniFileName"}}) {
        const WCHAR* name = ModelSlotText(model, slot);
        if (name && name[0] && !WriteText(printer, name, valueName))
            ok = 0;
    }
    // The answers of these two are dropped: only the model record's names decide the result.
    StoreWriteGrFileName(ctx);
    StoreWriteEdFileName(ctx);
    return ok;
}

int StoreWriteGrFileName(SettingsContext* ctx) {
    if (!ctx)
        return 0;
    void* queried = EnvGetPrinterDriverInfo(ctx->printer, 3);
    const auto* info = static_cast<const DRIVER_INFO_3W*>(queried);
    int ok = 0;
    if (info && info->pDriverPath) {
        const WCHAR* slash = nullptr;
        for (const WCHAR* p = info->pDriverPath; *p; ++p)
            if (*p == u'\\')
                slash = p;
        // A path ending in a backslash has no file name, so nothing is written.
        if (slash && slash[1])
            ok = WriteText(ctx->printer, slash + 1, u"DriverGRFileName");
    }
    EnvFree(queried);
    return ok;
}

int StoreWriteEdFileName(SettingsContext* ctx) {
    if (!ctx)
        return 0;
    WCHAR name[kEdNameChars] = {};
    // Without an INI the zeroed buffer is still written, so an empty value replaces an earlier
    // name.
    if (const WCHAR* ini = PathGetModelIni(ctx); ini && ini[0])
        GetPrivateProfileStringW(u"DriversFileName", u"DriverEDFileName", u"", name, kEdNameChars,
                                 ini);
    return WriteText(ctx->printer, name, u"DriverEDFileName");
}
