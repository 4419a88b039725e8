// The driver's device mode (public DEVMODEW part + private part) and the settings buffer that
// holds it together with the extended and work-value areas. Everything here is laid out byte
// by byte; the private part has unaligned fields, which are read and written with the byte
// helpers below, never through casts.
#pragma once

#include "win/winspool.h"
#include "win/wintypes.h"

#include "common/base/byte_order.h"
#include "common/catalogue/key_ids.h"

#include <cstddef>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// Sizes of the standard (NT) layout.

constexpr WORD kDmPublicSize = 220;         // dmSize
constexpr WORD kDmPrivateSize = 1016;       // dmDriverExtra
constexpr WORD kDmDevmodeSize = 1236;       // storage area 1
constexpr WORD kDmExtendedAreaSize = 5264;  // storage area 2
constexpr WORD kDmWorkValueAreaSize = 4236; // storage area 3
constexpr DWORD kDmSettingsBufferSize = 10736;

// Public-part sizes of the older DEVMODEW revisions and their dmSpecVersion values.
constexpr WORD kDmSize0320 = 188;
constexpr WORD kDmSize0400 = 212;
constexpr WORD kDmSpec0320 = 0x320;
constexpr WORD kDmSpec0400 = 0x400;
constexpr WORD kDmSpec0401 = 0x401;

// The smallest public part a conversion can read: every field up to dmDriverExtra (bytes 0-71).
// A device mode whose dmSize is below this is treated as absent.
constexpr WORD kDmMinPublicSize = 72;

// ---------------------------------------------------------------------------------------------
// Public part: DEVMODEW with dmSpecVersion 0x401 (220 bytes, naturally aligned).

using DmPublicPart = DEVMODEW;
static_assert(sizeof(DmPublicPart) == kDmPublicSize);
static_assert(offsetof(DmPublicPart, dmPanningHeight) == 216);

// Byte offsets of the public fields that conversion reads from a device mode of any size.
constexpr size_t kDmoSpecVersion = 64;
constexpr size_t kDmoDriverVersion = 66;
constexpr size_t kDmoSize = 68;
constexpr size_t kDmoDriverExtra = 70;

// ---------------------------------------------------------------------------------------------
// Private part (DevmodePrivate): byte offsets from the start of the device mode.

// Private header.
constexpr size_t kDmoProductSignature = 220; // "QORV", 4 bytes, no terminator
constexpr size_t kDmoPrivateFlags = 224;     // u32, key 704 rdmKolator
constexpr size_t kDmoIniFileName = 228;      // ANSI[16], key 697
constexpr size_t kDmoCdcVerStr = 244;        // ANSI[16], key 698
constexpr size_t kDmoQpjlVerStr = 260;       // ANSI[16], key 699
constexpr size_t kDmoQcomMark = 276;         // ANSI[8], key 700
constexpr size_t kDmoQcomVersion = 284;      // u8, key 701
constexpr size_t kDmoExtension = 285;        // 32-byte DevmodeExtension, key 702
constexpr size_t kDmoQcomCaps = 317;         // 32 bytes, key 703
constexpr size_t kDmoPrivateMagic = 349;     // u32
constexpr size_t kDmoPrivateSize = 353;      // u32
constexpr size_t kDmoPrivateVersion = 357;   // u32
constexpr size_t kDmoArea1Offset = 361;      // u16
constexpr size_t kDmoArea2Offset = 363;      // u16
constexpr size_t kDmoArea3Offset = 365;      // u16
constexpr size_t kDmoHeaderReserved = 367;   // u8
constexpr size_t kDmoSettings = 368;         // first private setting

constexpr size_t kDmExtensionSize = 32;
constexpr size_t kDmTextFieldSize = 16;
constexpr size_t kDmQcomMarkSize = 8;

// Private settings that the device-mode code itself reads.
constexpr size_t kDmoMachineId = 368;  // u8, key 35 rdmMachineID
constexpr size_t kDmoDriverType = 811; // u8, key 242 rdmDriverType

// Status bytes, one a key from 705 rdmVLInstalled to 722 rdmBidiFunc.
constexpr size_t kDmoStatus = 1218;
constexpr WORD kDmFirstStatusKey = Key::rdmVLInstalled;
constexpr WORD kDmLastStatusKey = Key::rdmBidiFunc;
// The device-mode offset of a status key's byte.
constexpr size_t DmStatusOffset(WORD key) {
    return kDmoStatus + (key - kDmFirstStatusKey);
}
static_assert(DmStatusOffset(kDmLastStatusKey) == kDmDevmodeSize - 1);

// Offsets of the same fields counted from the start of the private part.
constexpr size_t DmPrivateOffset(size_t devmodeOffset) {
    return devmodeOffset - kDmPublicSize;
}

// Values the driver writes into its private header.
constexpr char kDmProductSignature[4] = {'Q', 'O', 'R', 'V'};

// ---------------------------------------------------------------------------------------------
// The whole device mode and the settings buffer.

struct DeviceMode {
    DmPublicPart pub;
    BYTE priv[kDmPrivateSize]; // DevmodePrivate
};
static_assert(sizeof(DeviceMode) == kDmDevmodeSize);
static_assert(offsetof(DeviceMode, priv) == kDmPublicSize);

struct SettingsBuffer {
    DeviceMode devmode;                    // area 1: keys 1-722
    BYTE extended[kDmExtendedAreaSize];    // area 2: ExtendedArea
    BYTE workValues[kDmWorkValueAreaSize]; // area 3: WorkValueArea
};
static_assert(sizeof(SettingsBuffer) == kDmSettingsBufferSize);
static_assert(offsetof(SettingsBuffer, extended) == 1236);
static_assert(offsetof(SettingsBuffer, workValues) == 6500);

// Default area offsets of this layout.
constexpr WORD kDmArea1Offset = 0;
constexpr WORD kDmArea2Offset = kDmDevmodeSize;
constexpr WORD kDmArea3Offset = kDmDevmodeSize + kDmExtendedAreaSize;
static_assert(kDmArea3Offset == 6500);

// Pointer slots of the keys 10005, 10007, 10009 and 10011 in area 2 (area offsets 348-379).
constexpr size_t kDmPointerSlotBase = 1587; // rounded down to a multiple of 8 from the address
constexpr int kDmPointerSlotCount = 4;

// Identity of this driver's device modes: the values of the model record that decide whether a
// device mode is ours.
struct DmIdentity {
    DWORD privateMagic;   // 0x76697270, "priv"
    DWORD privateVersion; // 322
    uint64_t modelCode;   // 172, compared with the one-byte rdmMachineID
    uint64_t driverType;  // 0, 1 or another kind that accepts any rdmDriverType
};

// ---------------------------------------------------------------------------------------------
// Sizes of the model data. The Windows 9x layout (148/1024/1172/10672) is not built: that
// platform test never holds for a 64-bit driver.

// The sizes in bytes of this layout's public and private device-mode parts, the whole
// device mode, areas 2 and 3 and the whole settings buffer.
WORD ModelPublicDevmodeSize();
WORD ModelPrivateDevmodeSize();
WORD ModelDevmodeSize();
WORD ModelExtendedAreaSize();
WORD ModelWorkValueAreaSize();
DWORD ModelSettingsBufferSize();

// ---------------------------------------------------------------------------------------------
// Conversion and identity. Device modes are passed as raw bytes: an incoming one may be of any
// size; its length is taken as dmSize + dmDriverExtra.

// dmSpecVersion implied by dmSize (188 -> 0x320, 212 -> 0x400, 220 -> 0x401, else the
// stored dmSpecVersion); 0 for a missing device mode or one too short to hold the field.
// True when a device mode held in `room` bytes is whole: its public part reaches
// dmDriverExtra and dmSize + dmDriverExtra bytes lie within the room. Every device mode whose
// holder knows its real size is checked with this before anything else reads it.
BOOL DmFitsIn(const void* devmode, size_t room);
WORD DmGetSpecVersion(const void* devmode);

// Copies a device mode of any accepted size and version into the initialised device mode of
// the driver at `target`; returns the bytes copied or -1.
INT DmConvertVersion(const void* source, void* target);
// The merge's entry: a 0x320 source goes through DmConvertVersion; any other must carry this
// driver's private part. Returns the bytes copied or -1 (public fields may have been taken).
INT DmConvertSameDriver(const void* source, void* target);

// Writes the private header of a new settings buffer.
void DmInitPrivateHeaderFor(SettingsBuffer* buffer, const DmIdentity& identity);
// Rewrites the three area offsets with this layout's values; returns the third.
WORD DmFixPrivateSizes(void* buffer);

// Identity tests against a given model identity; 0 for a null or too short device mode.
BOOL DmIsOwnDevmodeFor(const void* devmode, const DmIdentity& identity);
BOOL DmIsSameModelFor(const void* devmode, const DmIdentity& identity);
BOOL DmIsSameModelAndSizeFor(const void* devmode, const DmIdentity& identity);

// The pointer slot of a pointer-valued key in a settings buffer (slot 0 for unknown keys).
void* ItemPointerSlot(SettingsBuffer* buffer, WORD key);

// ---------------------------------------------------------------------------------------------
// The same operations over the model record and the context.

struct ModelRecord;
struct SettingsContext;

// The identity values of a model record.
DmIdentity DmIdentityOf(const ModelRecord* model);

// Identity tests against the template's model record, never against a particular context.
BOOL DmIsOwnDevmode(const void* devmode);
BOOL DmIsSameModel(const void* devmode);
BOOL DmIsSameModelAndSize(const void* devmode);

// Writes the private header of a new settings buffer from the context's model record.
void DmInitPrivateHeader(SettingsBuffer* buffer, const SettingsContext* context);

// The context's settings buffer and its areas, found through the buffer's own dmSize and area
// offsets. Null when the context has no settings buffer.
SettingsBuffer* ModelGetSettingsBuffer(const SettingsContext* context);
BYTE* ModelGetPrivateDevmode(const SettingsContext* context);
BYTE* ModelGetExtendedArea(const SettingsContext* context);
// The base of a storage area (1-3) in any settings buffer, through that buffer's own offsets;
// null for another area or a null buffer.
BYTE* DmAreaBase(SettingsBuffer* buffer, int area);
