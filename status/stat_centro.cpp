// The monitor's collected replies parsed into its printer-information record.
#include "status/stat_base.h"
#include "status/stat_item.h"
#include "status/stat_reply.h"

#include <string>

namespace {

// The item's data as text (the monitor's copy need not end in a NUL).
std::string TextOf(const StatItem* item) {
    const char* data = reinterpret_cast<const char*>(StatItemData(item));
    size_t n = 0;
    while (n < item->length && data[n])
        ++n;
    return std::string(data, n);
}

bool HasText(const StatItem* item) {
    return item && item->length > 0 && StatItemData(item)[0];
}

} // namespace

QORV_EXPORT BOOL WINAPI PatSetCentroDataTo(const StatItem* bundle, DWORD, PrnInfoEx* record,
                                           BYTE version) {
    if (!bundle || !record || version != 2 ||
        (bundle->tag != kTagReplyRoot && bundle->tag != kTagEmulReplyRoot) ||
        record->dwVersion < kPrnInfoMinVersion)
        return StatResult(ERROR_INVALID_PARAMETER);
    try {
        // Every answer the query asked for must be there before anything is parsed.
        if (const StatItem* query = StatItemFindChild(bundle, kTagQuery)) {
            if (StatItemFindChild(query, kTagDeviceId) &&
                !HasText(StatItemFindChild(bundle, kTagDeviceId)))
                return StatResult(kStatErrIncomplete);
            if (const StatItem* asked = StatItemFindChild(query, kTagPjlText)) {
                const StatItem* reply = StatItemFindChild(bundle, kTagPjlText);
                if (!HasText(reply) ||
                    !StatReplyAnswers(TextOf(asked).c_str(), TextOf(reply).c_str()))
                    return StatResult(kStatErrIncomplete);
            }
        }
        if (bundle->tag == kTagEmulReplyRoot) {
            DWORD emulation = 0;
            if (!StatItemCopyData(bundle, &emulation, sizeof emulation, StatSizeMode::Exact) ||
                emulation != 15)
                return StatResult(ERROR_INVALID_PARAMETER);
        }
        DWORD result = 0;
        for (const StatItem* child = bundle->firstChild; child; child = child->nextSibling) {
            if (child->tag != kTagPjlText && child->tag != kTagDeviceId)
                continue;
            if (!HasText(child)) {
                result = ERROR_INVALID_PARAMETER;
                break;
            }
            if (child->tag == kTagPjlText) {
                // A reply that breaks the grammar ends its parse there, silently: what was read
                // before the break stays in the record.
                StatParsePjlReply(record, StatReplyTable(), TextOf(child).c_str());
            } else if (DWORD error = StatParseDeviceId(TextOf(child).c_str(), record)) {
                result = error;
                break;
            }
        }
        if (StatRecordHasOption(record, 102)) // trays 3 and 4 replace tray 3
            StatListRemove(record, StatListName::Device, 101);
        return StatResult(result);
    } catch (...) {
        return StatResult(ERROR_NOT_ENOUGH_MEMORY);
    }
}
