// Device-mode sizes, version conversion, the private header and the identity tests.
#include "common/settings/devmode.h"

#include <algorithm>

WORD ModelPublicDevmodeSize() {
    return kDmPublicSize;
}
WORD ModelPrivateDevmodeSize() {
    return kDmPrivateSize;
}
WORD ModelDevmodeSize() {
    return kDmDevmodeSize;
}
WORD ModelExtendedAreaSize() {
    return kDmExtendedAreaSize;
}
WORD ModelWorkValueAreaSize() {
    return kDmWorkValueAreaSize;
}
// The settings buffer is its three storage areas, one after the other.
DWORD ModelSettingsBufferSize() {
    return DWORD{ModelDevmodeSize()} + ModelExtendedAreaSize() + ModelWorkValueAreaSize();
}

namespace {

const BYTE* Bytes(const void* p) {
    return static_cast<const BYTE*>(p);
}
BYTE* Bytes(void* p) {
    return static_cast<BYTE*>(p);
}

WORD SizeOf(const void* dm) {
    return LoadLe16(Bytes(dm) + kDmoSize);
}
WORD ExtraOf(const void* dm) {
    return LoadLe16(Bytes(dm) + kDmoDriverExtra);
}

// A device mode whose public part does not even reach dmDriverExtra cannot be read safely.
bool Readable(const void* dm) {
    return dm != nullptr && SizeOf(dm) >= kDmMinPublicSize;
}

// Step shared by both conversions: the public part up to the smaller dmSize; the target keeps
// its dmSpecVersion (derived from its own size), driver version, size and extra.
void CopyPublicPart(const void* source, void* target, WORD targetSpec) {
    BYTE* t = Bytes(target);
    const WORD driverVersion = LoadLe16(t + kDmoDriverVersion);
    const WORD size = SizeOf(target);
    const WORD extra = ExtraOf(target);
    std::memmove(t, source, std::min(size, SizeOf(source)));
    StoreLe16(t + kDmoSpecVersion, targetSpec);
    StoreLe16(t + kDmoDriverVersion, driverVersion);
    StoreLe16(t + kDmoSize, size);
    StoreLe16(t + kDmoDriverExtra, extra);
}

// Writes the three area offsets into a private part (which starts at its device mode's dmSize).
WORD WriteAreaOffsets(BYTE* privatePart) {
    StoreLe16(privatePart + DmPrivateOffset(kDmoArea1Offset), kDmArea1Offset);
    StoreLe16(privatePart + DmPrivateOffset(kDmoArea2Offset), ModelDevmodeSize());
    const WORD area3 = static_cast<WORD>(ModelDevmodeSize() + ModelExtendedAreaSize());
    StoreLe16(privatePart + DmPrivateOffset(kDmoArea3Offset), area3);
    return area3;
}

// The private part up to the smaller dmDriverExtra. An outside private part never decides
// where the areas lie: whenever the copy reached any of the offset fields (a short private
// part may cover only some of their bytes), all three are rewritten in the target's own
// private part (behind a shorter public part they lie further on), where it holds them.
INT CopyPrivatePart(const void* source, void* target) {
    BYTE* t = Bytes(target);
    const WORD length = std::min(ExtraOf(target), ExtraOf(source));
    std::memmove(t + SizeOf(target), Bytes(source) + SizeOf(source), length);
    const bool reachedOffsets = length > DmPrivateOffset(kDmoArea1Offset);
    const bool holdsOffsets = ExtraOf(target) > DmPrivateOffset(kDmoArea3Offset + 1);
    if (reachedOffsets && holdsOffsets) {
        WriteAreaOffsets(t + SizeOf(target));
    }
    return length;
}

} // namespace

BOOL DmFitsIn(const void* devmode, size_t room) {
    if (devmode == nullptr || room < kDmMinPublicSize) {
        return FALSE;
    }
    const size_t size = SizeOf(devmode);
    return size >= kDmMinPublicSize && size + ExtraOf(devmode) <= room ? TRUE : FALSE;
}

WORD DmGetSpecVersion(const void* devmode) {
    if (!Readable(devmode)) {
        return 0;
    }
    switch (SizeOf(devmode)) {
    case kDmSize0320:
        return kDmSpec0320;
    case kDmSize0400:
        return kDmSpec0400;
    case kDmPublicSize:
        return kDmSpec0401;
    default:
        return LoadLe16(Bytes(devmode) + kDmoSpecVersion);
    }
}

INT DmConvertVersion(const void* source, void* target) {
    if (!Readable(source) || !Readable(target)) {
        return -1;
    }
    const WORD tv = DmGetSpecVersion(target);
    const WORD sv = DmGetSpecVersion(source);
    if (tv == 0 || sv == 0) {
        return -1;
    }
    const WORD sourceSize = SizeOf(source);
    if (sourceSize != ModelPublicDevmodeSize() && sv != kDmSpec0320) {
        return -1;
    }
    const WORD publicLength = std::min(SizeOf(target), sourceSize);
    CopyPublicPart(source, target, tv);
    return publicLength + CopyPrivatePart(source, target);
}

INT DmConvertSameDriver(const void* source, void* target) {
    if (!Readable(source) || !Readable(target)) {
        return -1;
    }
    if (DmGetSpecVersion(source) == kDmSpec0320) {
        return DmConvertVersion(source, target);
    }
    const WORD publicLength = std::min(SizeOf(target), SizeOf(source));
    CopyPublicPart(source, target, DmGetSpecVersion(target));
    if (ExtraOf(source) != ModelPrivateDevmodeSize() ||
        LoadLe16(Bytes(source) + kDmoDriverVersion) !=
            LoadLe16(Bytes(target) + kDmoDriverVersion)) {
        return -1;
    }
    return publicLength + CopyPrivatePart(source, target);
}

void DmInitPrivateHeaderFor(SettingsBuffer* buffer, const DmIdentity& identity) {
    if (buffer == nullptr) {
        return;
    }
    BYTE* b = Bytes(buffer);
    std::memcpy(b + kDmoProductSignature, kDmProductSignature, sizeof(kDmProductSignature));
    StoreLe32(b + kDmoPrivateFlags, 0);
    StoreLe32(b + kDmoPrivateMagic, identity.privateMagic);
    StoreLe32(b + kDmoPrivateSize, ModelPrivateDevmodeSize());
    StoreLe32(b + kDmoPrivateVersion, identity.privateVersion);
    DmFixPrivateSizes(buffer);
}

WORD DmFixPrivateSizes(void* buffer) {
    return WriteAreaOffsets(Bytes(buffer) + kDmPublicSize);
}

namespace {

// What the identity tests read of a device mode, found through its own dmSize. A device mode
// whose private part is too short to hold these fields is nobody's.
struct PrivateIdentity {
    DWORD magic;
    DWORD size;
    DWORD version;
    BYTE machineId;
    BYTE driverType;
};

bool ReadIdentity(const void* devmode, PrivateIdentity* out) {
    if (!Readable(devmode) || ExtraOf(devmode) <= DmPrivateOffset(kDmoDriverType)) {
        return false;
    }
    const BYTE* p = Bytes(devmode) + SizeOf(devmode);
    out->magic = LoadLe32(p + DmPrivateOffset(kDmoPrivateMagic));
    out->size = LoadLe32(p + DmPrivateOffset(kDmoPrivateSize));
    out->version = LoadLe32(p + DmPrivateOffset(kDmoPrivateVersion));
    out->machineId = p[DmPrivateOffset(kDmoMachineId)];
    out->driverType = p[DmPrivateOffset(kDmoDriverType)];
    return true;
}

bool ModelMatches(const PrivateIdentity& d, const DmIdentity& m) {
    if (d.magic != m.privateMagic || d.machineId != m.modelCode) {
        return false;
    }
    if (m.driverType == 0 || m.driverType == 1) {
        return d.driverType == m.driverType;
    }
    return true;
}

} // namespace

BOOL DmIsOwnDevmodeFor(const void* devmode, const DmIdentity& identity) {
    PrivateIdentity d;
    return ReadIdentity(devmode, &d) && ModelMatches(d, identity) &&
           d.size == ModelPrivateDevmodeSize() && d.version == identity.privateVersion;
}

BOOL DmIsSameModelFor(const void* devmode, const DmIdentity& identity) {
    PrivateIdentity d;
    return ReadIdentity(devmode, &d) && ModelMatches(d, identity);
}

BOOL DmIsSameModelAndSizeFor(const void* devmode, const DmIdentity& identity) {
    PrivateIdentity d;
    return ReadIdentity(devmode, &d) && ModelMatches(d, identity) &&
           d.size == ModelPrivateDevmodeSize();
}

void* ItemPointerSlot(SettingsBuffer* buffer, WORD key) {
    int slot = 0;
    switch (key) {
    case 10007:
        slot = 1;
        break;
    case 10009:
        slot = 2;
        break;
    case 10011:
        slot = 3;
        break;
    default:
        break;
    }
    const uintptr_t base =
        (reinterpret_cast<uintptr_t>(buffer) + kDmPointerSlotBase) & ~uintptr_t{7};
    return reinterpret_cast<void*>(base + static_cast<uintptr_t>(slot) * 8);
}
