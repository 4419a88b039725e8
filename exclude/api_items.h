// The commands of the single-function interface: one constant descriptor per capability or
// status command, the ranges of ids each interface version serves, the model's bitmaps of
// the ids it offers at all, and each session's bitmaps of the ids it serves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ApiSession;
struct ApiStatusCall;

// What a capability handler hands out besides its result: the entries of a list (each in
// the caller's layout) or the halves of a pair. Entries are collected here and copied to the
// caller's buffer by the dispatch, which knows how much room the caller asked for.
struct ApiCapsOut {
    bool fill = false; // false: the caller asks only for the count
    std::vector<uint8_t> bytes;

    void Raw(const void* data, size_t size);
    void U32(uint32_t value) { Raw(&value, sizeof value); }
    // One fixed-width ANSI entry: the text cut to width - 1 bytes (a double-byte character
    // is never split) and NUL-padded.
    void Text(const char* text, size_t width);
    void Zeros(size_t size) { bytes.resize(bytes.size() + size, 0); }
};

using ApiCapsHandler = int32_t (*)(ApiSession& session, uint32_t id, ApiCapsOut& out);
using ApiStatusHandler = int32_t (*)(ApiStatusCall& call);

// How a capability's answer is handed out: a result only, count-then-fill entries of
// entrySize bytes, or a pair of entrySize bytes written whenever the caller gives room.
enum class ApiCapsKind : uint8_t { Result, List, Pair };

struct ApiItemDescriptor {
    uint32_t id;
    uint32_t enabled;    // 0: never served
    uint32_t maxVersion; // highest request-record version (1 for every capability)
    int16_t mainKey;     // the setting the command stands for, 0 when none
    ApiCapsHandler capsHandler;
    ApiStatusHandler setHandler;
    ApiStatusHandler verifyHandler;
    ApiStatusHandler getHandler;
    int16_t memberKeys[8]; // ends at the first 0 unless all eight are used
    // Capability rows: the answer's form and the key the handler works on.
    ApiCapsKind kind;
    uint16_t entrySize;
    int16_t argKey;
};

constexpr uint32_t kApiCapsSupportedBitmap = 0;
constexpr uint32_t kApiCapsBuildBundle = 0x80000001u;
constexpr uint32_t kApiCapsFreeBundle = 0x80000002u;
constexpr uint32_t kApiCapsExtraId = 0x30000u;
constexpr uint32_t kApiCapsLastId = 282;
constexpr uint32_t kApiStatusLastId = 269;
constexpr uint32_t kApiSecondTableFirstId = 257;

// First and second bound of a table pair at an interface version (above 16 as 16, below 0
// as 0): the highest id served from the first table and from the second.
struct ApiBounds {
    uint32_t first;
    uint32_t second;
};
// The bounds of the capability and the status tables.
ApiBounds ApiCapsBounds(int32_t version);
ApiBounds ApiStatusBounds(int32_t version);

// The descriptor of an id at a version; null when the version serves no such id.
const ApiItemDescriptor* ApiFindCapsItem(int32_t version, uint32_t id);
const ApiItemDescriptor* ApiFindStatusCommand(int32_t version, uint32_t id);

// The constant tables (defined beside their handlers).
extern const ApiItemDescriptor kApiCapsFirst[127];
extern const ApiItemDescriptor kApiCapsSecond[26];
extern const ApiItemDescriptor kApiCapsExtra[1];
extern const ApiItemDescriptor kApiStatusFirst[79];
extern const ApiItemDescriptor kApiStatusSecond[13];

// Bit of id i: 0x80 >> ((i-1) & 7) of byte (i-1) >> 3; ids outside 1..512 have none.
bool ApiBitmapTest(const uint8_t* bitmap, uint32_t id);
void ApiBitmapSet(uint8_t* bitmap, uint32_t id);

// The ids the model offers at all (64 bytes): 0 capabilities, 1 status commands.
void ApiBuildModelBitmap(const ApiSession& session, int isStatus, uint8_t* out);
// Rebuilds the session's bitmaps of the ids it serves at the version of its INI.
void ApiBuildSupportBitmaps(ApiSession& session);
int ApiIsCommandSupported(const ApiSession& session, int isStatus, uint32_t id);
// The supported-command bitmap of the session's version: its size (32 below version 6, else
// 64), written when out is given.
int32_t ApiGetSupportedBitmap(const ApiSession& session, uint8_t* out);

// The slot of a list capability's remembered count; -1 for ids without one.
int ApiListSlot(uint32_t id);

// The capability dispatch without the session lock: the bitmap, the bundle and every
// capability id. Null data asks list capabilities for their count.
int32_t ApiGetCapsCore(ApiSession* session, uint32_t id, void* data);
int32_t ApiCallCapsHandler(ApiSession& session, uint32_t id, void* data);

// The capability bundle: its 32-bit reference (0 on failure), and its release (always 1).
int32_t ApiBuildCapsBundle(ApiSession& session);
int32_t ApiFreeCapsBundle(ApiSession& session, const void* bundle);
