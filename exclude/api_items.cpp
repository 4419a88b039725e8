// Lookups of the command descriptors by id and version, and the bitmaps of the ids a model
// offers and a session serves.
#include "exclude/api_items.h"

#include "exclude/api_session.h"

#include "common/catalogue/model_tables.h"
#include "win/wintext.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Per version 0..16: status first and second bound, capability first and second bound.
constexpr uint32_t kBounds[17][4] = {
    {0, 0, 0, 0},        {35, 35, 55, 55},    {35, 35, 56, 56},    {35, 35, 56, 56},
    {36, 36, 57, 57},    {36, 36, 57, 57},    {45, 264, 69, 275},  {46, 264, 70, 275},
    {47, 264, 71, 275},  {47, 264, 71, 275},  {54, 269, 83, 282},  {56, 269, 86, 282},
    {60, 269, 92, 282},  {67, 269, 100, 282}, {72, 269, 117, 282}, {78, 269, 123, 282},
    {79, 269, 127, 282},
};

// Clamping keeps the index inside the 17 rows: version 20 reads row 16, and version -1 reads row
// 0, whose zero bounds match no id.
const uint32_t* BoundsRow(int32_t version) {
    return kBounds[std::clamp(version, 0, 16)];
}

// Rows are found by position, not by their id field, so each table must stay in id order without
// gaps: id 5 is first[4] and id 257 is second[0]. At capability bounds 83 and 282, ids 84 to 256
// and those above 282 give null.
template <size_t N1, size_t N2>
const ApiItemDescriptor* Find(const ApiItemDescriptor (&first)[N1],
                              const ApiItemDescriptor (&second)[N2], ApiBounds bounds,
                              uint32_t id) {
    // A bound never reaches past its table.
    if (id >= 1 && id <= std::min<uint32_t>(bounds.first, N1))
        return &first[id - 1];
    // Versions 0 to 5 carry a second bound below 257, so no id passes both tests and the second
    // table stays closed to them.
    if (id >= kApiSecondTableFirstId &&
        id <= std::min<uint32_t>(bounds.second, kApiSecondTableFirstId + N2 - 1))
        return &second[id - kApiSecondTableFirstId];
    return nullptr;
}

// Ids a feature of the build decides: capability 80, 81 and status 52, 53 need feature 1,
// capability 82 and status 54 feature 0.
int FeatureOf(int isStatus, uint32_t id) {
    // -1 means that no feature decides the id; 0 is a real feature number, so callers must test
    // for a negative value.
    if (isStatus)
        return id == 52 || id == 53 ? 1 : id == 54 ? 0 : -1;
    return id == 80 || id == 81 ? 1 : id == 82 ? 0 : -1;
}

} // namespace

void ApiCapsOut::Raw(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
}

// The entry grows by the full width first, and its zeros serve as both terminator and padding.
// With width 3, an "A" followed by a double-byte character keeps only the "A", since 1 + 2 exceeds
// the 2 usable bytes; width 4 keeps both.
void ApiCapsOut::Text(const char* text, size_t width) {
    const size_t at = bytes.size();
    bytes.resize(at + width, 0);
    // A null text still leaves a zeroed entry, so the entries after it stay at multiples of the
    // width. Width 0 must leave here, before width - 1 wraps around.
    if (text == nullptr || width == 0)
        return;
    // A lead byte whose trail byte would be cut goes too.
    size_t keep = 0;
    for (size_t i = 0; text[i] != 0;) {
        // A lead byte right before the terminator counts as one byte, otherwise the loop would
        // step over the NUL and read on.
        const size_t step = IsDBCSLeadByte(static_cast<BYTE>(text[i])) && text[i + 1] != 0 ? 2 : 1;
        if (i + step > width - 1)
            break;
        i += step;
        keep = i;
    }
    std::memcpy(bytes.data() + at, text, keep);
}

ApiBounds ApiCapsBounds(int32_t version) {
    const uint32_t* row = BoundsRow(version);
    return {row[2], row[3]};
}

ApiBounds ApiStatusBounds(int32_t version) {
    const uint32_t* row = BoundsRow(version);
    return {row[0], row[1]};
}

// The version bounds limit only the two main tables; a row of kApiCapsExtra is found at every
// version.
const ApiItemDescriptor* ApiFindCapsItem(int32_t version, uint32_t id) {
    if (id == 0)
        return nullptr;
    if (const ApiItemDescriptor* row =
            Find(kApiCapsFirst, kApiCapsSecond, ApiCapsBounds(version), id))
        return row;
    for (const ApiItemDescriptor& row : kApiCapsExtra)
        if (row.id == id)
            return &row;
    return nullptr;
}

const ApiItemDescriptor* ApiFindStatusCommand(int32_t version, uint32_t id) {
    return Find(kApiStatusFirst, kApiStatusSecond, ApiStatusBounds(version), id);
}

// Bits run from the top of each byte: id 1 is 0x80 of byte 0, and id 282 is 0x40 of byte 35. The
// range check also stops id 0, for which id - 1 would wrap.
bool ApiBitmapTest(const uint8_t* bitmap, uint32_t id) {
    if (id < 1 || id > kApiBitmapBytes * 8)
        return false;
    return (bitmap[(id - 1) >> 3] & (0x80 >> ((id - 1) & 7))) != 0;
}

void ApiBitmapSet(uint8_t* bitmap, uint32_t id) {
    if (id >= 1 && id <= kApiBitmapBytes * 8)
        bitmap[(id - 1) >> 3] |= static_cast<uint8_t>(0x80 >> ((id - 1) & 7));
}

// Marks ids by model alone, without regard to version or the enabled field. Ids between the two
// tables stay clear, and session.context must exist because the feature test reads it.
void ApiBuildModelBitmap(const ApiSession& session, int isStatus, uint8_t* out) {
    std::memset(out, 0, kApiBitmapBytes);
    const uint32_t firstLast = isStatus ? 79 : 127;
    const uint32_t secondLast = isStatus ? kApiStatusLastId : kApiCapsLastId;
    static constexpr uint32_t kCapsNever[] = {58, 59, 68, 273};
    static constexpr uint32_t kStatusNever[] = {37, 44, 263};
    auto offered = [&](uint32_t id) {
        const uint32_t* never = isStatus ? kStatusNever : kCapsNever;
        const size_t n = isStatus ? std::size(kStatusNever) : std::size(kCapsNever);
        if (std::find(never, never + n, id) != never + n)
            return false;
        const int feature = FeatureOf(isStatus, id);
        // The model is asked only about ids tied to a feature; the others pass at once.
        return feature < 0 || ModelTestFeature(session.context, feature) != 0;
    };
    for (uint32_t id = 1; id <= firstLast; ++id)
        if (offered(id))
            ApiBitmapSet(out, id);
    for (uint32_t id = kApiSecondTableFirstId; id <= secondLast; ++id)
        if (offered(id))
            ApiBitmapSet(out, id);
}

// An id is served when the INI's version has a row for it, the row is enabled and the model offers
// it. The INI version is used rather than the negotiated one, so QORVDrvInit can change
// session.version without a rebuild; later lookups apply the negotiated bounds.
void ApiBuildSupportBitmaps(ApiSession& session) {
    uint8_t model[kApiBitmapBytes];
    const int32_t version = session.iniVersion;
    ApiBuildModelBitmap(session, 0, model);
    std::memset(session.supportedCaps, 0, kApiBitmapBytes);
    for (uint32_t id = 1; id <= kApiCapsLastId; ++id) {
        const ApiItemDescriptor* row = ApiFindCapsItem(version, id);
        if (row != nullptr && row->enabled != 0 && ApiBitmapTest(model, id))
            ApiBitmapSet(session.supportedCaps, id);
    }
    ApiBuildModelBitmap(session, 1, model);
    std::memset(session.supportedStatus, 0, kApiBitmapBytes);
    for (uint32_t id = 1; id <= kApiStatusLastId; ++id) {
        const ApiItemDescriptor* row = ApiFindStatusCommand(version, id);
        if (row != nullptr && row->enabled != 0 && ApiBitmapTest(model, id))
            ApiBitmapSet(session.supportedStatus, id);
    }
}

int ApiIsCommandSupported(const ApiSession& session, int isStatus, uint32_t id) {
    if (isStatus)
        return id >= 1 && id <= kApiStatusLastId && ApiBitmapTest(session.supportedStatus, id);
    // Extra rows count as supported without a bitmap bit, so they must be checked before the range
    // test below.
    for (const ApiItemDescriptor& row : kApiCapsExtra)
        if (row.id == id)
            return 1;
    return id >= 1 && id <= kApiCapsLastId && ApiBitmapTest(session.supportedCaps, id);
}

// Despite the general name, the bits stand for status commands only. A null out returns the size,
// so the caller can provide 32 or 64 bytes before asking again.
int32_t ApiGetSupportedBitmap(const ApiSession& session, uint8_t* out) {
    const int32_t size = session.version < 6 ? 32 : 64;
    if (out == nullptr)
        return size;
    std::memset(out, 0, static_cast<size_t>(size));
    // The session's bitmap reflects the INI version, so the negotiated version narrows it here:
    // INI 16 negotiated down to 10 leaves ids 1 to 54 and 257 to 269.
    const ApiBounds bounds = ApiStatusBounds(session.version);
    // The bitmap never names an id beyond its own size.
    const uint32_t limit = static_cast<uint32_t>(size) * 8;
    for (uint32_t id = 1; id <= bounds.first && id <= limit; ++id)
        if (ApiIsCommandSupported(session, 1, id))
            ApiBitmapSet(out, id);
    // With 32 bytes the limit is 256, so this loop adds nothing below version 6.
    for (uint32_t id = kApiSecondTableFirstId; id <= bounds.second && id <= limit; ++id)
        if (ApiIsCommandSupported(session, 1, id))
            ApiBitmapSet(out, id);
    return size;
}

// Packs both id ranges into one array: 1 to 127 keep their number, 257 becomes 128 and 282 becomes
// 153. Raising kApiCapsLastId therefore needs a larger listCounts.
int ApiListSlot(uint32_t id) {
    if (id >= 1 && id <= 127)
        return static_cast<int>(id);
    if (id >= kApiSecondTableFirstId && id <= kApiCapsLastId)
        return static_cast<int>(128 + id - kApiSecondTableFirstId);
    return -1;
}
