// The private status bytes and the other private fields read and written directly.
#include "common/settings/status_block.h"
#include "common/catalogue/key_ids.h"

#include "common/catalogue/settings_context.h"
#include "common/settings/item_values.h"

namespace {

// Reads and writes single fields of a settings buffer at fixed byte positions, always in the
// caller's own memory. Status keys go through one range-checked pair, StateReadByte and
// StateWriteByte; the context forms just pick the context's devmode and pass it on, and the
// generated per-field functions sit on top of those. The remaining fields have their own offsets
// and check for a null buffer alone. No writer here validates a value, so a caller who needs that
// must do it separately.
constexpr size_t kFrontFuncOffset = 852;
constexpr size_t kSupportFunc2Offset = 1020;
constexpr size_t kLockPrnMethodOffset = 1178;

const BYTE* Bytes(const SettingsBuffer* buffer) {
    return reinterpret_cast<const BYTE*>(buffer);
}
BYTE* Bytes(SettingsBuffer* buffer) {
    return reinterpret_cast<BYTE*>(buffer);
}
bool IsStatusKey(unsigned key) {
    return key >= kDmFirstStatusKey && key <= kDmLastStatusKey;
}

// Ties the key catalogue to the buffer layout: if the last status key moves without
// kDmLastStatusKey, the build stops here instead of IsStatusKey testing a stale range.
static_assert(Key::rdmBidiFunc == kDmLastStatusKey);

} // namespace

BYTE StateReadByte(const SettingsBuffer* buffer, unsigned key) {
    // The range test must see the full key, because the cast to WORD below would fold a large one
    // into range: 65536 + 705 becomes 705.
    if (buffer == nullptr || !IsStatusKey(key)) {
        return 0;
    }
    return Bytes(buffer)[DmStatusOffset(static_cast<WORD>(key))];
}
SettingsBuffer* StateWriteByte(SettingsBuffer* buffer, unsigned key, DWORD value) {
    if (buffer != nullptr && IsStatusKey(key)) {
        // Just the low byte is kept, so 0x100 stores 0 and 0x1FF stores 0xFF.
        Bytes(buffer)[DmStatusOffset(static_cast<WORD>(key))] = static_cast<BYTE>(value);
    }
    return buffer;
}
BYTE StateGetByte(const SettingsContext* context, unsigned key) {
    return StateReadByte(context != nullptr ? context->devmode : nullptr, key);
}
void StateStoreByte(SettingsContext* context, unsigned key, DWORD value) {
    StateWriteByte(context != nullptr ? context->devmode : nullptr, key, value);
}

// The Name token forms both the function suffix and the key, so a list entry must match a Key::rdm
// constant exactly: TSE gives StateStoreTSE, which writes Key::rdmTSE.
#define QORV_STATE_STORE(Name)                                                                     \
    void StateStore##Name(SettingsContext* context, DWORD value) {                                 \
        StateStoreByte(context, Key::rdm##Name, value);                                            \
    }
#define QORV_STATE_GET(Name)                                                                       \
    BYTE StateGet##Name(const SettingsContext* context) {                                          \
        return StateGetByte(context, Key::rdm##Name);                                              \
    }
#define QORV_STATE_SETTER(Name, KeyId, Value)                                                      \
    void Name(SettingsContext* context) {                                                          \
        StateStoreByte(context, KeyId, Value);                                                     \
    }

QORV_STATE_STORES(QORV_STATE_STORE)
QORV_STATE_GETS(QORV_STATE_GET)
QORV_STATE_SETTERS(QORV_STATE_SETTER)

#undef QORV_STATE_STORE
#undef QORV_STATE_GET
#undef QORV_STATE_SETTER

DWORD StateReadModelId(const SettingsBuffer* buffer) {
    return buffer ? LoadLe32(Bytes(buffer) + kDmoPrivateMagic) : 0;
}
DWORD StateReadPrivateSize(const SettingsBuffer* buffer) {
    return buffer ? LoadLe32(Bytes(buffer) + kDmoPrivateSize) : 0;
}
DWORD StateReadModelId2(const SettingsBuffer* buffer) {
    return buffer ? LoadLe32(Bytes(buffer) + kDmoPrivateVersion) : 0;
}
BYTE StateReadMachineID(const SettingsBuffer* buffer) {
    return buffer ? Bytes(buffer)[kDmoMachineId] : 0;
}
SettingsBuffer* StateWriteFrontFunc(SettingsBuffer* buffer, DWORD value) {
    if (buffer) {
        StoreLe32(Bytes(buffer) + kFrontFuncOffset, value);
    }
    return buffer;
}
DWORD StateReadFrontFunc(const SettingsBuffer* buffer) {
    return buffer ? LoadLe32(Bytes(buffer) + kFrontFuncOffset) : 0;
}
DWORD StateReadSupportFunc2Bits(const SettingsBuffer* buffer) {
    return buffer ? LoadLe32(Bytes(buffer) + kSupportFunc2Offset) : 0;
}

namespace {
SettingsBuffer* WriteSupportBit(SettingsBuffer* buffer, DWORD bit, DWORD value) {
    if (buffer) {
        DWORD word = StateReadSupportFunc2Bits(buffer);
        // The value is masked, not tested for non-zero, so it must carry the flag in the bit's own
        // position. With word 0x3 and bit 0x2, value 2 gives 0x3 but value 1 gives 0x1. The bits
        // outside the mask keep their state.
        word = (word & ~bit) | (value & bit);
        StoreLe32(Bytes(buffer) + kSupportFunc2Offset, word);
    }
    return buffer;
}
} // namespace

SettingsBuffer* StateWriteJobCompleteNotice(SettingsBuffer* buffer, DWORD value) {
    return WriteSupportBit(buffer, 0x1, value);
}
SettingsBuffer* StateWriteJobErrorNotice(SettingsBuffer* buffer, DWORD value) {
    return WriteSupportBit(buffer, 0x2, value);
}
SettingsBuffer* StateWriteLockPrnMethod(SettingsBuffer* buffer, DWORD value) {
    if (buffer) {
        Bytes(buffer)[kLockPrnMethodOffset] = static_cast<BYTE>(value);
    }
    return buffer;
}
BYTE StateReadLockPrnMethod(const SettingsBuffer* buffer) {
    return buffer ? Bytes(buffer)[kLockPrnMethodOffset] : 0;
}
