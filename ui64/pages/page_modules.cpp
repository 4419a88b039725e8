// The ten page modules of this library, in calling order: each row starts from the table of
// ui64/modules (the core's engine halves with the favourites, watermark, colour-matching,
// custom-size and font pages) and takes this library's handlers where a module has them.
#include "ui64/pages/page_modules.h"

#include "common/modules/modules.h"
#include "ui64/modules/ui_modules.h"
#include "ui64/pages/mod_chapter.h"
#include "ui64/pages/mod_job.h"
#include "ui64/pages/mod_lock.h"
#include "ui64/pages/mod_options.h"
#include "ui64/pages/mod_summary.h"

namespace {

enum : int {
    kFavouritesRow = 0,
    kWatermarkRow = 1,
    kCmmRow = 2,
    kCustomSizeRow = 3,
    kChapterRow = 4,
    kOptionRow = 5,
    kFontRow = 6,
    kSummaryRow = 7,
    kLockRow = 8,
    kJobRow = 9,
};

struct PageModuleTable {
    ExtensionModule rows[kModuleCount];
    PageModuleTable() {
        const ExtensionModule* engine = UiModuleTable();
        for (int i = 0; i < kModuleCount; ++i)
            rows[i] = engine[i];
        rows[kChapterRow] = {rows[kChapterRow].privateSize, nullptr, ModChapterOnBroadcast,
                             ModChapterOnDialogMessage, ModChapterOnNotify};
        rows[kOptionRow].onDialogMessage = ModOptionOnDialogMessage;
        rows[kSummaryRow].onDialogMessage = ModSummaryOnDialogMessage;
        rows[kLockRow] = {0, nullptr, ModLockOnBroadcast, ModLockOnDialogMessage, ModLockOnNotify};
        rows[kJobRow] = {0, nullptr, ModJobOnBroadcast, ModJobOnDialogMessage, ModJobOnNotify};
    }
};

} // namespace

void UiInstallPageModules() {
    static const PageModuleTable table;
    ExtSetModuleTable(table.rows);
}
