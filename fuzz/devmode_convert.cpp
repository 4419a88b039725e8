// Converts arbitrary incoming device modes into the driver's own and checks that the result
// still has the driver's sizes and area offsets.
#include "common/settings/devmode.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The same identity stamps the target's private header and is what the source is compared with at
// the end.
constexpr DmIdentity kOurs = {0x76697270u, 322, 172, 0};

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// Called whatever the conversion returned, so a refused input must leave these fields intact too.
void CheckTarget(const SettingsBuffer& t) {
    Check(t.devmode.pub.dmSize == kDmPublicSize);
    Check(t.devmode.pub.dmDriverExtra == kDmPrivateSize);
    Check(t.devmode.pub.dmSpecVersion == kDmSpec0401);
    Check(LoadLe16(&t.devmode.priv[DmPrivateOffset(kDmoArea1Offset)]) == kDmArea1Offset);
    Check(LoadLe16(&t.devmode.priv[DmPrivateOffset(kDmoArea2Offset)]) == kDmArea2Offset);
    Check(LoadLe16(&t.devmode.priv[DmPrivateOffset(kDmoArea3Offset)]) == kDmArea3Offset);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A caller's device mode holds dmSize + dmDriverExtra bytes: give the input that room.
    std::vector<BYTE> source(data, data + size);
    // Even an empty input must hold the two size fields read next; the added bytes are zero.
    source.resize(std::max<size_t>(source.size(), kDmMinPublicSize));
    const size_t claimed = size_t{LoadLe16(&source[kDmoSize])} + LoadLe16(&source[kDmoDriverExtra]);
    // This only grows the buffer. Two 16-bit fields add up to at most 131070, so the sum cannot
    // wrap.
    source.resize(std::max(source.size(), claimed));

    auto target = std::make_unique<SettingsBuffer>();
    target->devmode.pub.dmSpecVersion = kDmSpec0401;
    target->devmode.pub.dmDriverVersion = 0x400;
    target->devmode.pub.dmSize = kDmPublicSize;
    target->devmode.pub.dmDriverExtra = kDmPrivateSize;
    DmInitPrivateHeaderFor(target.get(), kOurs);

    const INT same = DmConvertSameDriver(source.data(), target.get());
    Check(same == -1 || (same >= 0 && same <= kDmDevmodeSize));
    CheckTarget(*target);
    // This starts from the target as the first conversion left it, not from a fresh one.
    const INT any = DmConvertVersion(source.data(), target.get());
    Check(any == -1 || (any >= 0 && any <= kDmDevmodeSize));
    CheckTarget(*target);
    // The answers are ignored, since arbitrary bytes may or may not match; the calls only have to
    // survive reading them.
    DmIsOwnDevmodeFor(source.data(), kOurs);
    DmIsSameModelFor(source.data(), kOurs);
    DmIsSameModelAndSizeFor(source.data(), kOurs);
    DmGetSpecVersion(source.data());
    return 0;
}
