// Region of the printer's help file, named by the two characters before its extension.
#include "common/catalogue/settings_context.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/storage/store_printer.h"
#include "common/storage/help_region.h"

namespace {

// "HelpFileName" of the printer, read into the work area's text buffer; null when missing.
const WCHAR* HelpFileName(SettingsContext* context) {
    if (context == nullptr || context->work == nullptr) {
        return nullptr;
    }
    WCHAR* buffer = context->work->textBuffer;
    buffer[0] = 0;
    if (!StoreGetHelpFileName(buffer, sizeof(context->work->textBuffer) - sizeof(WCHAR), context)) {
        return nullptr;
    }
    buffer[kTextBufferChars - 1] = 0;
    return buffer;
}

} // namespace

WORD ItemGetHelpFileRegionId(SettingsContext* context) {
    return ItemRegionIdFromFileName(HelpFileName(context));
}

const WCHAR* ItemGetHelpFileRegionCode(SettingsContext* context) {
    return ItemRegionCodeFromFileName(HelpFileName(context));
}
