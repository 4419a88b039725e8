// Direct accessors of the private status bytes (keys 705-722) and of the few private fields that
// the merge keeps across a device-mode exchange. They bypass the item store: no change flags,
// no rules. Context forms work on the context's current settings buffer, buffer forms on any
// settings buffer (a null buffer or context reads 0 and writes nothing).
#pragma once

#include "common/settings/devmode.h"
#include "win/wintypes.h"

// Declares the field accessors from three X-macro lists, so that one entry yields both the
// prototype here and the body in the source file that expands the same list. Each list hands its
// rows to the macro passed as X: a bare field name for stores and gets, or a name, key and value
// for the setters. Code holding a context uses the StateStore, StateGet and setter functions; code
// holding a bare buffer uses the StateRead and StateWrite forms.
struct SettingsContext;

// Generic forms by key (705-722); another key reads 0 and writes nothing.
BYTE StateReadByte(const SettingsBuffer* buffer, unsigned key);
// Returns the buffer pointer it was given, null included, even when the key is refused, so the
// result does not tell whether a byte was written.
SettingsBuffer* StateWriteByte(SettingsBuffer* buffer, unsigned key, DWORD value);
// A stored 0, a key outside the range, a null context and a context without a buffer all give 0; a
// caller who must tell them apart has to check beforehand.
BYTE StateGetByte(const SettingsContext* context, unsigned key);
// Changes the live buffer without saving an undo level or setting the work area's dirty flag, so a
// caller that relies on either must handle it.
void StateStoreByte(SettingsContext* context, unsigned key, DWORD value);

// The accessors by field: context stores, context reads and the one-value setters
// {name, key, value}.
#define QORV_STATE_STORES(X)                                                                       \
    X(VLInstalled)                                                                                 \
    X(CallSrc)                                                                                     \
    X(OSKind)                                                                                      \
    X(BatchInst)                                                                                   \
    X(PrintLog)                                                                                    \
    X(BiDirect)                                                                                    \
    X(NoPermission)                                                                                \
    X(PresentUIMode)                                                                               \
    X(BidiSupport)                                                                                 \
    X(ServerClientMode)                                                                            \
    X(UserCodeFIX)                                                                                 \
    X(UserCodeGet)                                                                                 \
    X(KLInstalled)                                                                                 \
    X(PropertyType)                                                                                \
    X(UserCodeDLL)                                                                                 \
    X(TSE)                                                                                         \
    X(Admin)                                                                                       \
    X(BidiFunc)
// Fields not in this list can still be read through StateGetByte with their key.
#define QORV_STATE_GETS(X)                                                                         \
    X(CallSrc)                                                                                     \
    X(OSKind)                                                                                      \
    X(ServerClientMode)                                                                            \
    X(TSE)                                                                                         \
    X(BidiFunc)
// A function name need not resemble the key it writes: StateSetBidiDataValid stores into
// rdmBiDirect, not rdmBidiSupport or rdmBidiFunc, and StateClearUserCodeOn into rdmUserCodeFIX.
// The two rdmOSKind setters share one byte, so the later call wins.
#define QORV_STATE_SETTERS(X)                                                                      \
    X(StateClearPreviewAppInstalled, Key::rdmVLInstalled, 0)                                       \
    X(StateSetCallSrc, Key::rdmCallSrc, 1)                                                         \
    X(StateSetOsKindNt4, Key::rdmOSKind, 1)                                                        \
    X(StateSetOsKindNt5, Key::rdmOSKind, 2)                                                        \
    X(StateSetBatchInst, Key::rdmBatchInst, 1)                                                     \
    X(StateClearPrintLog, Key::rdmPrintLog, 0)                                                     \
    X(StateClearBidiDataValid, Key::rdmBiDirect, 0)                                                \
    X(StateSetBidiDataValid, Key::rdmBiDirect, 1)                                                  \
    X(StateClearNoPermission, Key::rdmNoPermission, 0)                                             \
    X(StateClearUiModeChange, Key::rdmPresentUIMode, 0)                                            \
    X(StateSetUiModeChange, Key::rdmPresentUIMode, 1)                                              \
    X(StateClearUserCodeOn, Key::rdmUserCodeFIX, 0)                                                \
    X(StateSetUserCodeOn, Key::rdmUserCodeFIX, 1)                                                  \
    X(StateClearUserCodeGet, Key::rdmUserCodeGet, 0)                                               \
    X(StateClearBindingAppInstalled, Key::rdmKLInstalled, 0)                                       \
    X(StateClearPropertyType, Key::rdmPropertyType, 0)                                             \
    X(StateClearUserCodeDll, Key::rdmUserCodeDLL, 0)

// These helpers are removed right after the expansion, because the source file defines the same
// names again with function bodies.
#define QORV_STATE_STORE(Name) void StateStore##Name(SettingsContext* context, DWORD value);
#define QORV_STATE_GET(Name) BYTE StateGet##Name(const SettingsContext* context);
// The key and value arguments are dropped here, so this header does not need the key catalogue;
// the source file does.
#define QORV_STATE_SETTER(Name, Key, Value) void Name(SettingsContext* context);
QORV_STATE_STORES(QORV_STATE_STORE)
QORV_STATE_GETS(QORV_STATE_GET)
QORV_STATE_SETTERS(QORV_STATE_SETTER)
#undef QORV_STATE_STORE
#undef QORV_STATE_GET
#undef QORV_STATE_SETTER

// Other private fields of a buffer.
DWORD StateReadModelId(const SettingsBuffer* buffer); // privateMagic
DWORD StateReadPrivateSize(const SettingsBuffer* buffer);
DWORD StateReadModelId2(const SettingsBuffer* buffer); // privateVersion
BYTE StateReadMachineID(const SettingsBuffer* buffer);
// Replaces all 32 bits of the field; to change one flag, merge it into the result of
// StateReadFrontFunc first.
SettingsBuffer* StateWriteFrontFunc(SettingsBuffer* buffer, DWORD value);
DWORD StateReadFrontFunc(const SettingsBuffer* buffer);
DWORD StateReadSupportFunc2Bits(const SettingsBuffer* buffer);
SettingsBuffer* StateWriteJobCompleteNotice(SettingsBuffer* buffer, DWORD value);
// Changes bit 0x2 of the word that StateReadSupportFunc2Bits returns, taken from the same bit of
// the value: 2 sets it, 1 clears it.
SettingsBuffer* StateWriteJobErrorNotice(SettingsBuffer* buffer, DWORD value);
// Keeps the low byte of the value: 0x102 is read back as 2.
SettingsBuffer* StateWriteLockPrnMethod(SettingsBuffer* buffer, DWORD value);
BYTE StateReadLockPrnMethod(const SettingsBuffer* buffer);
