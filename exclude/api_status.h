// Status commands of the single-function interface: reading one printing function of a
// session (GET) and changing it (SET), with the commands whose values moved as a consequence
// reported in a changed-command mask.
#pragma once

#include <cstdint>

struct ApiItemDescriptor;
struct ApiSession;
struct SettingsContext;

// One handler call: the session, the command and its request record.
struct ApiStatusCall {
    ApiSession& session;
    SettingsContext* context;
    const ApiItemDescriptor& row;
    uint8_t* record;  // the request; null for a GET that asks the record's size
    uint32_t version; // the record's version (a GET's as the caller gives it)
};

// The commands that have handlers in this build.
constexpr bool ApiStatusBuilt(uint32_t id) {
    switch (id) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 9:
    case 14:
    case 15:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 27:
    case 38:
    case 45:
    case 48:
    case 49:
    case 51:
    case 72:
    case 74:
    case 257:
    case 263:
    case 264:
    case 265:
    case 266:
    case 268:
        return true;
    default:
        return false;
    }
}

// The handlers, dispatched by command id: SET and VERIFY answer 1 (applied, holds) or -1;
// GET answers the record's size or -1.
int32_t ApiStatusSetHandler(ApiStatusCall& call);
int32_t ApiStatusVerifyHandler(ApiStatusCall& call);
int32_t ApiStatusGetHandler(ApiStatusCall& call);

// The cores behind QORVDrvSetStatus and QORVDrvGetStatus.
int32_t ApiSetStatusCore(ApiSession& session, uint32_t id, const void* request, uint8_t* mask,
                         int32_t mode);
int32_t ApiGetStatusCore(ApiSession& session, uint32_t id, void* record, int32_t version);

// The on/off key of a switchable command (0 when it has none) and its flags.
unsigned ApiFindSwitchKey(uint32_t id, uint32_t* flags);
