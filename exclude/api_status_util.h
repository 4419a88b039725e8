// What the status handlers share: reading and writing the request record, key values and
// texts, record layouts by version, capability tests and the switch-on trial.
#pragma once

#include "exclude/api_items.h"
#include "exclude/api_session.h"
#include "exclude/api_status.h"
#include "interfaces/qorvdrv.h"

#include "common/catalogue/media_codes.h"
#include "common/settings/item_values.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace api_status {

using Call = ApiStatusCall;
constexpr int32_t kRefused = -1;
constexpr int32_t kValueRecord = sizeof(QORVDrvStatusValue);
// The value record's fields.
constexpr size_t kVersion = offsetof(QORVDrvStatusValue, version);
constexpr size_t kValue = offsetof(QORVDrvStatusValue, value);
constexpr size_t kValue2 = offsetof(QORVDrvStatusValue, value2);
constexpr size_t kValue3 = offsetof(QORVDrvStatusValue, value3);
constexpr size_t kValue4 = offsetof(QORVDrvStatusValue, value4);
constexpr size_t kOnOff = offsetof(QORVDrvStatusValue, onOff);
static_assert(kValueRecord == 32 && kValue4 == 16 && kOnOff == 28);

// The 32-bit field at byte `at` of the call's record.
inline uint32_t In(const Call& c, size_t at) {
    uint32_t v;
    std::memcpy(&v, c.record + at, sizeof v);
    return v;
}
// A 16-bit field, sign-extended as the item store gives signed keys.
inline uint64_t In16(const Call& c, size_t at) {
    int16_t v;
    std::memcpy(&v, c.record + at, sizeof v);
    return static_cast<uint64_t>(static_cast<int64_t>(v));
}
// Writes a 32-bit or 16-bit field of the record.
inline void Out(Call& c, size_t at, uint64_t value) {
    const auto v = static_cast<uint32_t>(value);
    std::memcpy(c.record + at, &v, sizeof v);
}
inline void Out16(Call& c, size_t at, uint64_t value) {
    const auto v = static_cast<uint16_t>(value);
    std::memcpy(c.record + at, &v, sizeof v);
}
// A key's stored value, whether a value is valid for it, and writing it.
inline uint64_t Get(const Call& c, unsigned key) {
    return ItemGetValue(c.context, key, nullptr);
}
bool Valid(const Call& c, unsigned key, uint64_t value);
inline void Set(Call& c, unsigned key, uint64_t value) {
    ItemSetValue(c.context, key, value);
}
// A record gives a media type as the printer's media value, not the number it is stored under:
// the key's value as a record shows it, and the stored value of a record's field.
inline uint64_t Shown(const Call& c, unsigned key) {
    return static_cast<uint32_t>(CmdMediaCodeOfValue(key, static_cast<int32_t>(Get(c, key))));
}
inline uint64_t Stored(unsigned key, uint32_t field) {
    return static_cast<uint32_t>(CmdMediaValueOfCode(key, static_cast<int32_t>(field)));
}
// Whether the record's field equals the key's value (as 32 or as signed 16 bits).
inline bool Is(const Call& c, size_t at, unsigned key) {
    return In(c, at) == static_cast<uint32_t>(Shown(c, key));
}
inline bool Is16(const Call& c, size_t at, unsigned key) {
    return static_cast<int16_t>(In16(c, at)) == static_cast<int16_t>(Get(c, key));
}
// Sets the session's last error.
inline void Fail(Call& c, int32_t code) {
    ApiSetLastError(&c.session, code);
}

// A text field of `size` bytes: its text when it ends inside the field, else false (the
// field is never read past its end; the caller refuses with error 11).
bool Field(const Call& c, size_t at, size_t size, std::string* text);
// A key's text in ANSI; empty when it has none.
std::string GetText(const Call& c, unsigned key);
// Writes an ANSI text into a text key (within the key's size).
void SetText(Call& c, unsigned key, const std::string& text);
// Clears a field and copies a key's text into it when its length is within [least, most].
void OutText(Call& c, size_t at, size_t size, const std::string& text, size_t least = 1,
             size_t most = SIZE_MAX);

// A capability that answers neither -1 nor 0.
bool CapOn(Call& c, uint32_t id);
// A list capability's values; empty when it answers none, false when memory failed.
bool CapList(Call& c, uint32_t id, std::vector<uint32_t>* values);

// Record sizes and lowest interface versions of the commands with several layouts; row 0 is
// version 0.
struct Layout {
    int32_t size;
    int32_t api;
};
// The layout rows of a command, or null for a one-layout command.
const Layout* LayoutsOf(uint32_t id, size_t* count);
// The layout of the call's record version (0 as 1, beyond the table: the highest).
const Layout& LayoutOf(const Call& c);
// Whether the session's version allows the call's record version.
bool LayoutAllowed(const Call& c);
// The GET's opening for a versioned command: error 6 when the version is not allowed.
bool GetLayoutAllowed(Call& c);

// The switch rule: a request with its switch off turns the function off and nothing else.
bool SwitchedOff(Call& c, unsigned* switchKey);
// The switch-on trial: whether the function stays on with the value once the rules ran.
bool TrySwitchOn(Call& c, unsigned switchKey, unsigned key, uint64_t value);
// Steps common to the switchable commands' checks: 1 holds, 0 fails, -1 go on comparing.
int SwitchSteps(const Call& c);
// The quality key a colour command reads and writes: the object's own copy while colour is
// adjusted per object.
unsigned ResolveQualityKey(SettingsContext* context, unsigned key);
unsigned MapQualityKey(unsigned key, unsigned column);

// The records give a paper's sides in the session's display unit; the device mode holds them
// in tenths of a millimetre (an inch side as the tenth that reads back as the same hundredth,
// as the inch custom size is kept) and the size keys in dots.
uint32_t LengthToMm(const SettingsContext* context, uint32_t length);
uint32_t MmToLength(const SettingsContext* context, uint32_t mm);
uint32_t MmToDots(uint32_t mm);
uint32_t DotsToMm(uint32_t dots);

// A key stored in the settings INI once the request holds.
void StoreLater(Call& c, unsigned key);

// Handlers of the commands with their own request records.
int32_t SetSettingsFile(Call& c);
int32_t GetSettingsFile(Call& c);
int32_t SetPrintMethod(Call& c);
int32_t VerifyPrintMethod(Call& c);
int32_t GetPrintMethod(Call& c);
int32_t SetUserId(Call& c);
int32_t GetUserId(Call& c);
int32_t SetStamp(Call& c);
int32_t GetStamp(Call& c);
int32_t SetHeaderFooter(Call& c);
int32_t VerifyHeaderFooter(Call& c);
int32_t GetHeaderFooter(Call& c);
int32_t SetOperation(Call& c);
int32_t VerifyOperation(Call& c);
int32_t GetOperation(Call& c);
int32_t SetCopyProtect(Call& c);
int32_t VerifyCopyProtect(Call& c);
int32_t GetCopyProtect(Call& c);
int32_t SetPreset(Call& c);
int32_t VerifyPreset(Call& c);
int32_t GetPreset(Call& c);
int32_t SetLogin(Call& c);
int32_t GetLogin(Call& c);
int32_t GetNetworkKey(Call& c);
int32_t SetNetworkKey(Call& c);
int32_t GetTrayInfo(Call& c);
int32_t SetChapters(Call& c);
int32_t VerifyChapters(Call& c);
int32_t GetChapters(Call& c);

// The authentication mode as the records give it: 0 off, 1 on, 2 secure.
uint32_t AuthenticationMode(const Call& c);

} // namespace api_status
