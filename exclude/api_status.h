// Status commands of the single-function interface: reading one printing function of a
// session (GET) and changing it (SET), with the commands whose values moved as a consequence
// reported in a changed-command mask.
#pragma once

#include "win/wintypes.h"

#include <cstdint>
#include <functional>
#include <vector>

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
    HANDLE printer;   // the printer opened for the call
    // What a SET stores outside the settings buffer (settings INI, printer data, the
    // job-control plug-in): run only once the request is verified, in order; a step that
    // fails (answers false) refuses the request.
    std::vector<std::function<bool()>> commits;
};

// The size of a command's request record of a version (0 read as 1, a newer one as the
// highest the command knows).
int32_t ApiStatusRecordSize(uint32_t id, uint32_t version);

// The handlers, dispatched by command id: SET and VERIFY answer 1 (applied, holds) or -1;
// GET answers the record's size or -1.
int32_t ApiStatusSetHandler(ApiStatusCall& call);
int32_t ApiStatusVerifyHandler(ApiStatusCall& call);
int32_t ApiStatusGetHandler(ApiStatusCall& call);

// The cores behind QORVDrvSetStatus and QORVDrvGetStatus.
int32_t ApiSetStatusCore(ApiSession& session, uint32_t id, void* request, uint8_t* mask,
                         int32_t mode);
int32_t ApiGetStatusCore(ApiSession& session, uint32_t id, void* record, int32_t version);

// The on/off key of a switchable command (0 when it has none) and its flags.
unsigned ApiFindSwitchKey(uint32_t id, uint32_t* flags);
