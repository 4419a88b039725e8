// The capability export: the supported-command bitmap, the bundle and every capability id,
// under the session lock, with the printer open for the one call.
#include "exclude/api_items.h"
#include "exclude/api_session.h"
#include "exclude/api_support.h"
#include "interfaces/qorvdrv.h"

#include "common/catalogue/settings_context.h"
#include "common/rules/api_services.h"
#include "common/settings/process_services.h"

#include <algorithm>
#include <cstring>

namespace {

// Capabilities answered only while their main setting is offered.
bool NeedsMainKey(uint32_t id) {
    return id == 8 || id == 55 || id == 61 || id == 64 || id == 65 || id == 70 || id == 72 ||
           id == 75 || id == 126 || (id >= 262 && id <= 269);
}

// Capabilities refused in a terminal-server session.
bool RefusedInTerminalSession(uint32_t id) {
    return (id >= 49 && id <= 53) || (id >= 121 && id <= 123);
}

// Hands the handler's entries to the caller: a list fills no more entries than its last count
// call answered, so a list that grew in between fails instead of overrunning the buffer.
int32_t HandOut(ApiSession& session, const ApiItemDescriptor& row, int32_t result,
                const ApiCapsOut& out, void* data) {
    if (row.kind == ApiCapsKind::Pair) {
        if (data != nullptr && out.bytes.size() == row.entrySize)
            std::memcpy(data, out.bytes.data(), row.entrySize);
        return result;
    }
    if (row.kind != ApiCapsKind::List)
        return result;
    const int slot = ApiListSlot(row.id);
    if (data == nullptr) {
        if (slot >= 0)
            session.listCounts[slot] = std::max(result, 0);
        return result;
    }
    if (out.bytes.empty())
        return result;
    const size_t room =
        slot >= 0 ? static_cast<size_t>(session.listCounts[slot]) * row.entrySize : 0;
    if (out.bytes.size() > room)
        return -1;
    std::memcpy(data, out.bytes.data(), out.bytes.size());
    return result;
}

} // namespace

int32_t ApiCallCapsHandler(ApiSession& session, uint32_t id, void* data) {
    const ApiItemDescriptor* row = ApiFindCapsItem(session.version, id);
    if (row == nullptr || row->enabled == 0 || row->capsHandler == nullptr)
        return 0;
    SettingsContext* context = session.context;
    // A capability asked inside another call gives the caller's printer back afterwards.
    HANDLE const outer = context->printer, outerInfo = context->infoPrinter;
    HANDLE printer = nullptr;
    if (!ApiOpenPrinter(context, &printer)) {
        ApiSetLastError(&session, QORVDRV_ERROR_FAILED);
        return -1;
    }
    int32_t result = 0;
    if (NeedsMainKey(id) && !ApiIsItemOffered(context, static_cast<unsigned>(row->mainKey))) {
        result = 0;
    } else if (RefusedInTerminalSession(id) && ApiIsTerminalSession(context)) {
        result = 0;
    } else {
        const int32_t noted = session.block != nullptr ? session.block->lastError : 0;
        ApiSetLastError(&session, QORVDRV_ERROR_FAILED);
        ApiCapsOut out;
        out.fill = data != nullptr;
        result = row->capsHandler(session, id, out);
        if (result != -1)
            result = HandOut(session, *row, result, out, data);
        if (result != -1)
            ApiSetLastError(&session, noted);
    }
    ApiClosePrinter(context, printer);
    if (outer != nullptr) {
        context->printer = outer;
        context->infoPrinter = outerInfo;
    }
    return result;
}

int32_t ApiGetCapsCore(ApiSession* session, uint32_t id, void* data) {
    if (session == nullptr || session->context == nullptr)
        return -1;
    if (id == kApiCapsSupportedBitmap)
        return ApiGetSupportedBitmap(*session, static_cast<uint8_t*>(data));
    if (id == kApiCapsBuildBundle)
        return ApiBuildCapsBundle(*session);
    if (id == kApiCapsFreeBundle)
        return ApiFreeCapsBundle(*session, data);
    if (ApiIsCommandSupported(*session, 0, id))
        return ApiCallCapsHandler(*session, id, data);
    return 0;
}

QORV_EXPORT int QORVDrvGetCaps(unsigned handle, unsigned id, void* data) {
    ApiSession* session = ApiLookupSession(handle);
    if (session == nullptr)
        return -1;
    const BOOL locked = EnvLockSessionMutex(nullptr);
    const int32_t result = ApiGetCapsCore(session, id, data);
    if (locked)
        EnvUnlockSessionMutex(nullptr);
    return result;
}
