/*
 * Moves job values such as the user code, owner name and telephone line between the settings items
 * and a plug-in library. One binding in the context's work area holds the module, its exports, the
 * negotiated interface and the session handle, so the order is load, open, pull or push, close,
 * unload. PluginJcDispatch runs these steps by message, either spread over several calls or as one
 * full cycle, with a mask picking the values. Pulling writes plug-in texts into items, and pushing
 * turns items into texts. A separate query reads one value for a printer handle without a context
 * or that binding.
 */
#include "common/base/store_writes.h"
#include "common/device/job_control.h"

#include "common/base/decimal.h"
#include "common/base/wide_path.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/rules/api_services.h"
#include "common/rules/desc_query.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/settings/status_block.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"

#include <cstring>
#include <iterator>

namespace {

constexpr WCHAR kLibrary[] = W("tolvajc64.DLL");
// Offered in turn; the closing 0 ends the loop in negotiate.
constexpr uint16_t kVersions[] = {kJcVersion, 0};
constexpr int kJobValueFeature = 0;
constexpr DWORD kNumberTextBytes = 32;
constexpr DWORD kErrorNoLibrary = 126; // ERROR_MOD_NOT_FOUND
constexpr DWORD kErrorNoExport = 127;  // ERROR_PROC_NOT_FOUND
constexpr DWORD kErrorNotBound = 6;    // ERROR_INVALID_HANDLE

using JobValue = JobValueMaskRow;
// Each row ties a plug-in value id to its mask bit and settings key. Ids and bits do not run in
// step: 256 to 258 take 0x100 to 0x400, so id 9 sits at 0x800. A key of 0 marks a value without an
// item of its own, which is built during a push and cannot be pulled.
constexpr JobValue kJobValues[] = {
    {1, 0x1, Key::rdmUserCode},
    {2, 0x2, Key::rdmOwnerName},
    {3, 0x4, Key::rdmJOBPassword},
    {4, 0x8, Key::rdmUserID},
    {5, 0x10, Key::rdmDocumentName},
    {6, 0x20, Key::rdmTelNo},
    {7, 0x40, Key::rdmTelLine},
    {8, 0x80, Key::rdmStoredPassword},
    {256, 0x100, 0},
    {257, 0x200, 0},
    {258, 0x400, 0},
    {9, 0x800, Key::wdmAuthenticationUserName},
    {10, 0x1000, Key::wdmAuthenticationPassword},
    {11, 0x2000, Key::wdmAuthenticationNetworkKey},
};
constexpr DWORD kTelLineId = 7;
constexpr DWORD kProductId = 256;
constexpr DWORD kDriverVersionId = 257;
constexpr DWORD kLanguageId = 258;

// The text of the driver version that the extension modules may change (event 57).
struct JcVersionText {
    WCHAR* text;
    uint32_t chars;
};

bool jobValueFeature(SettingsContext* ctx) {
    return ModelTestFeature(ctx, kJobValueFeature) != 0;
}

bool isAuthentication(DWORD id) {
    return id >= 9 && id <= 11;
}

const JobValue* rowOf(DWORD id) {
    for (const JobValue& row : kJobValues)
        if (row.id == id)
            return &row;
    return nullptr;
}

// Gives a nonzero code when `fallback` is nonzero, so a failure that set no last error cannot pass
// for success.
DWORD lastErrorOr(DWORD fallback) {
    const DWORD error = GetLastError();
    return error ? error : fallback;
}

// A zeroed heap block freed at the end of the scope.
class Block {
  public:
    // Asks for at least one byte, so that a null pointer stands for a failed allocation alone.
    explicit Block(size_t bytes) : data_(GlobalAlloc(GPTR, bytes ? bytes : 1)) {}
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() {
        if (data_)
            GlobalFree(data_);
    }
    explicit operator bool() const { return data_ != nullptr; }
    WCHAR* Text() const { return static_cast<WCHAR*>(data_); }

  private:
    void* data_;
};

// Reads a text value into `buffer` of `size` bytes, through a scratch block when the value
// is longer; the text always ends within the buffer. The plug-in's status.
uint32_t readText(const JobControlInterface* iface, uint64_t handle, DWORD id, DWORD kind,
                  WCHAR* buffer, DWORD size, uint32_t needed) {
    uint32_t status = 0;
    if (needed <= size) {
        status = iface->getValue(handle, id, kind, buffer, needed, &needed);
    } else {
        // A longer value is fetched whole and then cut: with size 18 and needed 40, a 40-byte
        // scratch block is filled and its first 18 bytes are copied.
        Block scratch(needed);
        if (!scratch)
            return ERROR_NOT_ENOUGH_MEMORY;
        status = iface->getValue(handle, id, kind, scratch.Text(), needed, &needed);
        std::memcpy(buffer, scratch.Text(), size);
    }
    // Size 18 puts the terminator at character 8, which leaves up to 8 characters of text. `size`
    // must be at least one WCHAR, or the index would wrap around.
    buffer[size / sizeof(WCHAR) - 1] = 0;
    return status;
}

// Offers the versions in order; 0 with `iface` and `version` set, else the last refusal.
DWORD negotiate(JcGetInterfaceFn getInterface, SettingsContext* ctx, JobControlInterface** iface,
                uint16_t* version) {
    DWORD refused = kErrorNoExport;
    const uint16_t* versions = kVersions;
    for (const uint16_t* v = versions; *v; ++v) {
        *version = *v;
        const uint32_t r = getInterface(*v, iface);
        if (r == 0 && *iface)
            return 0;
        // An answer of 0 without an interface is a refusal too and becomes 127, so a result of 0
        // guarantees that `iface` is set.
        refused = r ? r : kErrorNoExport;
        if (!jobValueFeature(ctx))
            break;
    }
    return refused;
}

JobControlBinding& bindingOf(SettingsContext* ctx) {
    return ctx->work->jobControl;
}

const JobControlInterface* interfaceOf(SettingsContext* ctx) {
    return static_cast<const JobControlInterface*>(bindingOf(ctx).iface);
}

// Whether a single pull or push of the value goes ahead: the plug-in is open, and the
// authentication values exist in this build.
bool bound(SettingsContext* ctx, DWORD id) {
    // Pull and push treat false as nothing to do and answer 0, not an error.
    return bindingOf(ctx).handle && interfaceOf(ctx) &&
           !(isAuthentication(id) && !jobValueFeature(ctx));
}

} // namespace

DWORD PluginJcLoad(JobControlBinding* b, SettingsContext* ctx) {
    DWORD error = 0;
    // A module that is already loaded skips the clearing, which would lose its handle and an open
    // session. The exports and the interface are fetched again in either case.
    if (!b->module) {
        std::memset(b, 0, sizeof *b);
        const WCHAR* path = PathGetDriverDirFile(ctx, kLibrary);
        b->module = path && path[0] ? LoadLibraryW(path) : nullptr;
        if (!b->module)
            error = lastErrorOr(kErrorNoLibrary);
    }
    if (!error) {
        b->getInterface = reinterpret_cast<void*>(GetProcAddress(b->module, "JCGetInterface"));
        b->disposeInterface =
            reinterpret_cast<void*>(GetProcAddress(b->module, "JCDisposeInterface"));
        if (!b->getInterface || !b->disposeInterface)
            error = lastErrorOr(kErrorNoExport);
    }
    if (!error) {
        JobControlInterface* iface = nullptr;
        error = negotiate(reinterpret_cast<JcGetInterfaceFn>(b->getInterface), ctx, &iface,
                          &b->version);
        // Stored even when negotiation failed, so that the unload below can dispose of an
        // interface that was handed out all the same.
        b->iface = iface;
    }
    // A failure at any step leaves the binding without module and interface, so later pulls and
    // pushes find it unbound.
    if (error)
        PluginJcUnload(b, ctx);
    return error;
}

DWORD PluginJcUnload(JobControlBinding* b, SettingsContext* ctx) {
    // Disposal comes before FreeLibrary because its code lives in the module. The session handle
    // is not touched here, so PluginJcClose has to run first, while the interface still exists.
    // With the pointers cleared, a second call does nothing.
    if (b->getInterface && b->disposeInterface && b->iface) {
        reinterpret_cast<JcDisposeInterfaceFn>(b->disposeInterface)(
            const_cast<JobControlInterface*>(static_cast<const JobControlInterface*>(b->iface)));
    }
    b->getInterface = nullptr;
    b->disposeInterface = nullptr;
    b->iface = nullptr;
    if (b->module) {
        FreeLibrary(b->module);
        b->module = nullptr;
    }
    return 0;
}

DWORD PluginJcOpen(SettingsContext* ctx) {
    JobControlBinding& b = bindingOf(ctx);
    // An open session is reused; opening again would overwrite the stored handle and leave the
    // first session unclosed.
    if (b.handle)
        return 0;
    const JobControlInterface* iface = interfaceOf(ctx);
    if (!iface)
        return kErrorNotBound;
    return iface->open(EnvGetConnectionName(ctx), &b.handle);
}

DWORD PluginJcClose(SettingsContext* ctx) {
    JobControlBinding& b = bindingOf(ctx);
    if (!b.handle)
        return 0;
    const JobControlInterface* iface = interfaceOf(ctx);
    const DWORD r = iface ? iface->close(b.handle) : 0;
    // The handle is given up even when the close reports an error; the caller still gets that
    // status.
    b.handle = 0;
    return r;
}

DWORD PluginJcPullValue(SettingsContext* ctx, DWORD id) {
    const JobControlBinding& b = bindingOf(ctx);
    const JobControlInterface* iface = interfaceOf(ctx);
    if (!bound(ctx, id))
        return 0;
    const JobValue* row = rowOf(id);
    SettingItem* item = row && row->key ? ItemFind(ctx, row->key) : nullptr;
    if (!item)
        return kJcNotSupported;
    // Sizes are in bytes. The telephone line is a number and gets a fixed 32 bytes for its digits,
    // while a text item gets two bytes for each unit of its type size.
    const DWORD size = id == kTelLineId ? kNumberTextBytes : 2 * ItemTypeSize(item->typeWord);
    Block buffer(size);
    if (!buffer || size < sizeof(WCHAR))
        return ERROR_NOT_ENOUGH_MEMORY;

    uint32_t flags = 0;
    uint32_t status = iface->queryAvailability(b.handle, id, &flags);
    if (status)
        return status;
    // With bit 0 clear the value is not fetched: the item stays as it is and the answer is 0.
    if (!(flags & 1))
        return 0;
    uint32_t needed = 0;
    // A null buffer asks for the length alone. kJcNotSupported is tolerated here as long as a
    // length came back; with a length of 0 the status is returned and the item left alone.
    status = iface->getValue(b.handle, id, kJcKindText, nullptr, 0, &needed);
    if (!(status == 0 || status == kJcNotSupported) || needed == 0)
        return status;
    status = readText(iface, b.handle, id, kJcKindText, buffer.Text(), size, needed);
    // A read that failed is reported; what the buffer holds then is no value.
    if (status != 0 || buffer.Text()[0] == 0)
        return status;
    if (id == kTelLineId) {
        // Going through a signed 64-bit value extends the sign: the text "-1" is written as 64 one
        // bits, not as 4294967295.
        ItemWrite(ctx, item, static_cast<uint64_t>(int64_t{StrToLong32(buffer.Text())}));
    } else {
        ItemSetString(ctx, item, buffer.Text());
    }
    return status;
}

namespace {
// A value the plug-in was given and could not keep is a store that did not happen.
DWORD NotedPush(DWORD status) {
    // An unsupported value passes without being noted, since the plug-in does not handle it and no
    // store was lost.
    return status == kJcNotSupported ? status : WriteNotedError(status);
}
} // namespace

DWORD PluginJcPushValue(SettingsContext* ctx, DWORD id, DWORD message) {
    const JobControlBinding& b = bindingOf(ctx);
    const JobControlInterface* iface = interfaceOf(ctx);
    if (!bound(ctx, id))
        return 0;
    const JobValue* row = rowOf(id);
    if (!row)
        return kJcNotSupported;
    if (id == kLanguageId) {
        WORD sub = 0;
        const auto region = static_cast<unsigned>(ItemGetValue(ctx, Key::rdmLanguageID, nullptr));
        const WORD primary = ItemGetRegionLanguage(region, &sub);
        // Builds a Windows language identifier, with the sublanguage above the 10 bits of the
        // primary language: sub 1 and primary 9 give 0x400 | 0x9 = 0x409.
        const DWORD language = (static_cast<DWORD>(sub) << 10) | primary;
        return NotedPush(iface->setValue(b.handle, id, kJcKindNumber, &language, sizeof language));
    }
    SettingItem* item = row->key ? ItemFind(ctx, row->key) : nullptr;
    if (row->key && !item)
        return kJcNotSupported;
    const DWORD size =
        item && id != kTelLineId ? 2 * ItemTypeSize(item->typeWord) : kNumberTextBytes;
    // One character more than the size for the terminator of a text of the full field.
    Block buffer(size + sizeof(WCHAR));
    if (!buffer)
        return ERROR_NOT_ENOUGH_MEMORY;
    WCHAR* text = buffer.Text();
    // A reset changes the settings item itself, to the default line or an empty text; the code
    // below reads it back and pushes the result. Values without an item are pushed as usual.
    if (message == kJcResetPush && item) {
        if (id == kTelLineId)
            ItemWrite(ctx, item, static_cast<uint64_t>(DescGetItemDefault(Key::rdmTelLine, ctx)));
        else
            ItemSetString(ctx, item, W(""));
    }
    if (id == kTelLineId) {
        wsprintfW(text, W("%d"), static_cast<int>(ItemReadCurrent(ctx, item)));
    } else if (id == kProductId) {
        WideCopy(text, size / sizeof(WCHAR), W("QORV"));
    } else if (id == kDriverVersionId) {
        if (SettingItem* version = ItemFind(ctx, Key::wdmDriverVersion))
            ItemGetString(ctx, version, text);
        text[size / sizeof(WCHAR) - 1] = 0;
        // This row has no key, so `size` is 32 bytes and the 16 given to the modules is the same
        // room in characters. They may edit the text in place, and the terminator set after the
        // branches bounds what they leave.
        JcVersionText event{text, 16};
        CtxNotifyModules(ctx, kModEventJobControlVersion, &event);
    } else {
        // `item` cannot be null here: the rows without a key were handled above, and a key whose
        // item is missing has already returned.
        ItemGetString(ctx, item, text);
    }
    // Cuts the text to one character less than the field, so 32 bytes carry at most 15 characters.
    // The whole field is handed over, not just the part in use.
    text[size / sizeof(WCHAR) - 1] = 0;
    return NotedPush(iface->setValue(b.handle, id, kJcKindText, text, size));
}

const JobValueMaskRow* JobValueMaskTable(int* count) {
    if (count)
        *count = static_cast<int>(std::size(kJobValues));
    return kJobValues;
}

DWORD PluginJcDispatch(SettingsContext* ctx, DWORD message, DWORD mask) {
    if (!ctx || !ctx->work)
        return 0;
    // kJcBindPullAll does not look at the mask; there bound() turns the authentication values
    // away.
    if (!jobValueFeature(ctx))
        mask &= ~kJcAuthenticationValues;
    JobControlBinding& b = bindingOf(ctx);
    // Walks in table order: mask 0x21 gives ids 1 and 6. The steps' statuses are dropped below, so
    // one failing value does not stop the others.
    auto each = [&](auto&& step) {
        for (const JobValue& row : kJobValues)
            if (mask & row.mask)
                step(row.id);
    };
    auto clearUserCodeState = [&] {
        StateStoreUserCodeGet(ctx, 0);
        StateStoreUserCodeDLL(ctx, 0);
    };
    switch (message) {
    // The plain pull and push messages rely on an earlier bind; without a session each step
    // returns at once.
    case kJcPull:
        each([&](DWORD id) { PluginJcPullValue(ctx, id); });
        return 0;
    case kJcPush:
    case kJcResetPush:
        each([&](DWORD id) { PluginJcPushValue(ctx, id, message); });
        return 0;
    case kJcBind:
    case kJcBindPullAll: {
        DWORD error = PluginJcLoad(&b, ctx);
        if (!error)
            error = PluginJcOpen(ctx);
        if (message == kJcBindPullAll) {
            // Also reached after a failed load, when every pull finds the plug-in unbound and does
            // nothing. The user-code state is cleared either way, and the caller gets the bind's
            // error.
            for (const JobValue& row : kJobValues)
                PluginJcPullValue(ctx, row.id);
            clearUserCodeState();
        }
        return error;
    }
    case kJcUnbind:
    case kJcUnbindToo:
        PluginJcClose(ctx);
        PluginJcUnload(&b, ctx);
        return 0;
    case kJcClearUserCodeState:
        clearUserCodeState();
        return 0;
    case kJcPullCycle:
    case kJcPushCycle: {
        // A failed load returns before the user-code state is cleared. A failed open skips the
        // values but still closes, unloads and, for a pull, clears that state.
        if (const DWORD error = PluginJcLoad(&b, ctx))
            return error;
        const DWORD opened = PluginJcOpen(ctx);
        if (opened == 0) {
            if (message == kJcPullCycle)
                each([&](DWORD id) { PluginJcPullValue(ctx, id); });
            else
                each([&](DWORD id) { PluginJcPushValue(ctx, id, message); });
        }
        PluginJcClose(ctx);
        PluginJcUnload(&b, ctx);
        if (message == kJcPullCycle)
            clearUserCodeState();
        return opened;
    }
    default:
        return 0;
    }
}

DWORD PluginJcPullValues(SettingsContext* ctx, DWORD mask) {
    return PluginJcDispatch(ctx, kJcPullCycle, mask);
}

DWORD PluginJcPushValues(SettingsContext* ctx, DWORD mask) {
    return PluginJcDispatch(ctx, kJcPushCycle, mask);
}

DWORD PluginJcPullValuesIfEnabled(SettingsContext* ctx, DWORD mask) {
    const int enabled = PluginCallsEnabled();
    // Disabled calls answer 0, the same as a successful cycle.
    return enabled ? PluginJcPullValues(ctx, mask) : static_cast<DWORD>(enabled);
}

DWORD PluginJcPushValuesIfEnabled(SettingsContext* ctx, DWORD mask) {
    const int enabled = PluginCallsEnabled();
    return enabled ? PluginJcPushValues(ctx, mask) : static_cast<DWORD>(enabled);
}

void* EnvQueryPrinterInfo(HANDLE printer, DWORD level) {
    DWORD needed = 0;
    // The first call passes no buffer and serves to learn the size. The structure's strings lie in
    // the same block as the structure, so the caller releases everything with one GlobalFree.
    GetPrinterW(printer, level, nullptr, 0, &needed);
    if (needed == 0)
        return nullptr;
    void* block = GlobalAlloc(GPTR, needed);
    if (block && !GetPrinterW(printer, level, static_cast<LPBYTE>(block), needed, &needed)) {
        GlobalFree(block);
        block = nullptr;
    }
    return block;
}

int PluginJcQueryPrinterValue(HANDLE printer, DWORD id, DWORD kind, WCHAR* buffer) {
    if (!buffer)
        return 0;
    // Bytes the caller's buffer must hold, terminator included: 18 is 8 characters, 34 is 16 and
    // 130 is 64. An unlisted id gets 2, room for the terminator alone.
    DWORD size = 2;
    switch (id) {
    case 1:
    case 3:
    case 4:
    case 7:
    case 8:
        size = 18;
        break;
    case 2:
    case 5:
        size = 34;
        break;
    case 6:
        size = 130;
        break;
    default:
        break;
    }
    auto* info = static_cast<PRINTER_INFO_2W*>(EnvQueryPrinterInfo(printer, 2));
    Block names(2 * kPathChars * sizeof(WCHAR));
    // `names` frees itself, but `info` is a raw block and has to be released on each way out.
    if (!info || !names) {
        if (info)
            GlobalFree(info);
        return 0;
    }
    WCHAR* path = names.Text();
    WCHAR* connection = names.Text() + kPathChars;
    PathGetDriverDirForPrinter(printer, path);
    int read = 0;
    HMODULE module = WideAppend(path, kPathChars, kLibrary) ? LoadLibraryW(path) : nullptr;
    auto getInterface = module ? reinterpret_cast<JcGetInterfaceFn>(reinterpret_cast<void*>(
                                     GetProcAddress(module, "JCGetInterface")))
                               : nullptr;
    auto dispose = module ? reinterpret_cast<JcDisposeInterfaceFn>(reinterpret_cast<void*>(
                                GetProcAddress(module, "JCDisposeInterface")))
                          : nullptr;
    JobControlInterface* iface = nullptr;
    uint16_t version = 0;
    if (getInterface && dispose && negotiate(getInterface, nullptr, &iface, &version) == 0) {
        EnvGetConnectionNameForPrinter(printer, connection, kPathChars, info);
        uint64_t handle = 0;
        if (iface->open(connection, &handle) == 0) {
            // Cleared once the session is open; a failure before that leaves the caller's buffer
            // untouched.
            std::memset(buffer, 0, size);
            uint32_t needed = 0;
            const uint32_t r = iface->getValue(handle, id, kind, nullptr, 0, &needed);
            // A size query may end with a status other than ERROR_INVALID_DATA and still count if
            // a length came back; the read itself then has to answer 0.
            if (r != ERROR_INVALID_DATA && needed > 0 &&
                readText(iface, handle, id, kind, buffer, size, needed) == 0)
                read = 1;
            iface->close(handle);
        }
    }
    // Teardown runs from the inside out: the session, the interface, then the module that holds
    // their code.
    if (iface && dispose)
        dispose(iface);
    if (module)
        FreeLibrary(module);
    GlobalFree(info);
    return read;
}
