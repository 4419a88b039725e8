/*
 * Carries a printer's user code between the context's settings, the user's INI and a provider
 * library named in the registry. A query loads and opens the provider, takes its code into the
 * settings, keeps both that code and the earlier one in the binding, and closes the provider
 * again. A later save can then write the provider's code to the INI while the settings keep their
 * own. Without a provider, the INI update works out the code from the printer's section or the
 * most recently used one.
 */
#include "ui64/framework/user_code.h"

#include "ui64/framework/batch_install.h"
#include "ui64/framework/binding_state.h"

#include "common/base/str_convert.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/rules/api_services.h"
#include "common/settings/item_values.h"
#include "common/settings/status_block.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/persistence.h"
#include "common/storage/ini_file.h"
#include "common/storage/store_printer.h"

#include <cstring>
#include <string>

namespace {

constexpr WCHAR kUserIni[] = W("qorvuser.ini");
constexpr WCHAR kMruSection[] = W("TOLVA UserCode");
constexpr WCHAR kProviderKey[] = W("Software\\TOLVA\\tolvaucode\\Providers");
constexpr DWORD kProviderPathChars = 1025;
constexpr size_t kCodeChars = 9; // rdmLogCode: eight characters and the terminator

// Path and section are worked out once for each call. The section is a borrowed pointer to the
// printer name, and writes without a path are dropped silently.
struct UserIni {
    WCHAR path[kPathChars] = {};
    const WCHAR* section = nullptr;
    explicit UserIni(SettingsContext* ctx) {
        PathMakeDataFile(path, kPathChars, kUserIni, ctx);
        section = EnvGetPrinterName(ctx);
    }
    bool Exists() const { return path[0] && PathFileExists(path); }
    void Write(const WCHAR* key, const WCHAR* value) const {
        if (path[0] && section)
            SetFileWriteString(section, key, value, path);
    }
    // This section is shared by the printers that use the same INI, unlike the one named after the
    // printer.
    void WriteMru(const WCHAR* value) const {
        if (path[0])
            SetFileWriteString(kMruSection, W("MRUUserCode"), value, path);
    }
    // A missing key and an empty value both come back as an empty string.
    WString Read(const WCHAR* sec, const WCHAR* key) const {
        WCHAR text[kPathChars] = {};
        if (path[0] && sec)
            SetFileReadString(sec, key, W(""), text, kPathChars, path);
        return text;
    }
};

// An item the context does not have reads as empty, and setting one that is absent does nothing.
WString KeyText(SettingsContext* ctx, unsigned key) {
    WCHAR text[kPathChars] = {};
    if (SettingItem* item = ItemFind(ctx, key))
        ItemGetString(ctx, item, text);
    return text;
}

void SetKeyText(SettingsContext* ctx, unsigned key, const WString& text) {
    if (SettingItem* item = ItemFind(ctx, key))
        ItemSetString(ctx, item, text.c_str());
}

WString Decimal(uint64_t value) {
    const std::string digits = std::to_string(value);
    return WString(digits.begin(), digits.end());
}

// A code the provider left in its 32-byte buffer, taken only when terminated and no longer
// than a code the settings hold: an over-long code is refused, never cut.
bool TakeProviderCode(const char* buffer, size_t size, WString* code) {
    // The search is bounded by the buffer, so an unterminated answer is refused instead of being
    // read past its end.
    const void* end = std::memchr(buffer, 0, size);
    if (!end)
        return false;
    const size_t length = static_cast<const char*>(end) - buffer;
    // "12345678" has length 8 and passes; nine characters are refused.
    if (length >= kCodeChars)
        return false;
    WCHAR wide[kCodeChars] = {};
    StrAnsiToWide(wide, buffer, kCodeChars);
    *code = wide;
    return true;
}

// The local printer's code state of the INI when nothing is known yet.
void WriteEmptyState(const UserIni& ini) {
    // Both callers come here with no code to lose: either the INI does not exist, or it has
    // neither an entry for this printer nor a most recent code.
    ini.Write(W("UserCode"), W("0"));
    ini.Write(W("UserCodeString"), W(""));
    ini.Write(W("UserCodeFIX"), W("0"));
    ini.WriteMru(W(""));
}

} // namespace

// With the feature off there is nothing to save, which counts as success; the provider functions
// below give 0 in that case.
int UserCodeSaveIfEnabled(SettingsContext* ctx) {
    return UserCodeFeatureEnabled() ? UserCodeUpdateIni(ctx) : 1;
}

int UserCodeProviderApply(SettingsContext* ctx) {
    if (!UserCodeFeatureEnabled())
        return 0;
    const int answered = UserCodeQueryProvider(ctx);
    StateStoreUserCodeGet(ctx, answered ? 1 : 0);
    StateStoreUserCodeDLL(ctx, answered ? 1 : 0);
    return answered;
}

int UserCodeSaveWithProvider(SettingsContext* ctx) {
    if (!UserCodeFeatureEnabled())
        return 0;
    UserCodeProviderBinding& p = UiBindings(ctx)->provider;
    const bool fromProvider = StateGetByte(ctx, Key::rdmUserCodeGet) == 1;
    WString kept;
    if (fromProvider) {
        // Taken before the provider's code replaces it. If that code is refused, the current
        // setting is what gets saved.
        kept = KeyText(ctx, Key::rdmLogCode);
        WString code;
        if (TakeProviderCode(p.providerCode, sizeof p.providerCode, &code))
            SetKeyText(ctx, Key::rdmLogCode, code);
    }
    const int saved = UserCodeSaveToIni(ctx);
    // The exchange lasts only for the write; the settings get their own code back.
    if (fromProvider)
        SetKeyText(ctx, Key::rdmLogCode, kept);
    return saved;
}

int UserCodeSaveToIni(SettingsContext* ctx) {
    if (!ctx)
        return 0;
    // A connection whose server holds a code writes nothing and still reports success.
    if (EnvIsConnection(ctx) && ItemGetValue(ctx, Key::rdmServerLogCode, nullptr) != 0)
        return 1;
    const UserIni ini(ctx);
    const WString code = KeyText(ctx, Key::rdmLogCode);
    ini.Write(W("UserCode"), Decimal(ItemGetValue(ctx, Key::rdmLogCodeUse, nullptr)).c_str());
    ini.Write(W("UserCodeString"), code.c_str());
    // The FIX entry and the on state follow the presence of a code, not its use flag: code "1234"
    // with use 0 writes UserCode=0, UserCodeString=1234 and UserCodeFIX=1. An empty code also
    // empties the most recent one.
    if (!code.empty()) {
        ini.Write(W("UserCodeFIX"), W("1"));
        StateSetUserCodeOn(ctx);
    } else {
        ini.Write(W("UserCodeFIX"), W("0"));
        StateClearUserCodeOn(ctx);
    }
    ini.WriteMru(code.c_str());
    return 1;
}

int UserCodeUpdateIni(SettingsContext* ctx) {
    if (!ctx)
        return 0;
    const UserIni ini(ctx);
    // A connection gets its two flags written as 0 and its UserCodeString left alone; the settings
    // are cleared only when the server has no code.
    if (EnvIsConnection(ctx)) {
        if (ItemGetValue(ctx, Key::rdmServerLogCode, nullptr) == 0) {
            ItemSetValue(ctx, Key::rdmLogCodeUse, 0);
            SetKeyText(ctx, Key::rdmLogCode, W(""));
        }
        ini.Write(W("UserCode"), W("0"));
        ini.Write(W("UserCodeFIX"), W("0"));
        return 1;
    }
    const WString code = KeyText(ctx, Key::rdmLogCode);
    // With this byte set, both flags are written as 1 even for an empty code, but an empty code
    // does not overwrite the most recent one.
    if (StateGetByte(ctx, Key::rdmPrintLog)) {
        ini.Write(W("UserCode"), W("1"));
        ini.Write(W("UserCodeFIX"), W("1"));
        ini.Write(W("UserCodeString"), code.c_str());
        if (!code.empty())
            ini.WriteMru(code.c_str());
        return 1;
    }
    if (!ini.Exists()) {
        WriteEmptyState(ini);
        return 1;
    }
    // Tells whether this printer's section was written before; "0" counts, as only an empty value
    // means no.
    const bool own = !ini.Read(ini.section, W("UserCode")).empty();
    const WString mru = ini.Read(kMruSection, W("MRUUserCode"));
    WCHAR batch[kPathChars] = {};
    const bool batchCode =
        SetupBatchIniPathTo(batch) && PathFileExists(batch) && SetupBatchSetUserCode();
    // A printer new to the INI inherits the most recent code, switched off: "1234" goes into the
    // settings and its section with UserCode=0. The next call then finds an entry of its own.
    if (!own && !mru.empty()) {
        SetKeyText(ctx, Key::rdmLogCode, mru);
        ItemSetValue(ctx, Key::rdmLogCodeUse, 0);
        ini.Write(W("UserCodeString"), mru.c_str());
        ini.Write(W("UserCode"), W("0"));
        ini.Write(W("UserCodeFIX"), W("0"));
    } else if (!own) {
        WriteEmptyState(ini);
    } else if (!batchCode) {
        const WString sectionCode = ini.Read(ini.section, W("UserCodeString"));
        ini.Write(W("UserCode"), W("0"));
        SetKeyText(ctx, Key::rdmLogCode, sectionCode);
        ItemSetValue(ctx, Key::rdmLogCodeUse, 0);
        ini.Write(W("UserCodeFIX"), W("0"));
        if (!sectionCode.empty())
            ini.WriteMru(sectionCode.c_str());
    }
    return 1;
}

int UserCodeQueryProvider(SettingsContext* ctx) {
    const int answered = UserCodeQueryProviderCode(ctx) ? 1 : 0;
    // Stored for either outcome, so a query without an answer also replaces an earlier 1 in the
    // printer's data.
    UserCodeSetDllUse(ctx->printer, static_cast<BYTE>(answered), ctx);
    return answered;
}

int UserCodeQueryProviderCode(SettingsContext* ctx) {
    if (!ctx)
        return 0;
    int result = 0;
    if (UserCodeOpenProvider(ctx) == 0) {
        UserCodeProviderBinding& p = UiBindings(ctx)->provider;
        char buffer[32] = {};
        uint32_t size = sizeof buffer;
        const uint32_t answer = reinterpret_cast<UserCodeGetFn>(p.getCode)(
            p.handle, nullptr, nullptr, 0, buffer, &size);
        WString code;
        const bool taken = answer == 0 && TakeProviderCode(buffer, sizeof buffer, &code);
        // "No code" is a valid answer and clears the code. Another error, or a code that was
        // refused, leaves the settings alone and gives 0.
        if (answer == kUserCodeNoCode || taken) {
            if (code.empty()) {
                // The buffer is copied into the binding below, so leftovers from the provider must
                // not pass for a code.
                std::memset(buffer, 0, sizeof buffer);
                StateClearUserCodeOn(ctx);
                ItemSetValue(ctx, Key::rdmLogCodeUse, 0);
            } else {
                StateSetUserCodeOn(ctx);
                ItemSetValue(ctx, Key::rdmLogCodeUse, 1);
            }
            // Has to be read before the new code is set below, otherwise the earlier one would be
            // lost.
            const WString saved = KeyText(ctx, Key::rdmLogCode);
            std::memset(p.savedCode, 0, sizeof p.savedCode);
            StrWideToAnsi(p.savedCode, saved.c_str(), sizeof p.savedCode);
            std::memcpy(p.providerCode, buffer, sizeof p.providerCode);
            SetKeyText(ctx, Key::rdmLogCode, code);
            SetKeyText(ctx, Key::rdmDllLogCode, code);
            if (SettingItem* item = ItemFind(ctx, Key::rdmDllLogCode))
                StoreSavePrinterDataItem(ctx->printer, ctx, item);
            result = 1;
        }
        // Runs whenever the provider could be opened, so the INI is written even if no code was
        // taken.
        if (!EnvIsConnection(ctx))
            UserCodeSaveToIni(ctx);
    }
    // Also reached after a failed open, where no module is bound any more and the call does
    // nothing.
    UserCodeCloseProvider(ctx);
    return result;
}

int UserCodeOpenProvider(SettingsContext* ctx) {
    UserCodeProviderBinding& p = UiBindings(ctx)->provider;
    // A provider that is still bound is used again without another registry lookup.
    if (!p.module) {
        if (const int failed = UserCodeLoadProvider(ctx))
            return failed;
    }
    const uint32_t opened =
        reinterpret_cast<UserCodeOpenFn>(p.open)(nullptr, 1, nullptr, &p.handle);
    if (opened != 0) {
        // Zeroed first, so that the close below does not pass on a handle left by the failed open.
        p.handle = 0;
        UserCodeCloseProvider(ctx);
        return static_cast<int>(opened);
    }
    return 0;
}

int UserCodeCloseProvider(SettingsContext* ctx) {
    UserCodeProviderBinding& p = UiBindings(ctx)->provider;
    if (!p.module)
        return 0;
    if (p.handle && p.close)
        reinterpret_cast<UserCodeCloseFn>(p.close)(p.handle, 0);
    // The provider's own close comes before this, as its code is gone once the library is freed.
    // The cleared module makes the next open load it afresh.
    FreeLibrary(p.module);
    p.module = nullptr;
    p.open = p.close = p.getCode = nullptr;
    p.handle = 0;
    return 0;
}

int UserCodeLoadProvider(SettingsContext* ctx) {
    UserCodeProviderBinding& p = UiBindings(ctx)->provider;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProviderKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 2;
    // One character more than the query may fill: 1025 are read at most, so the last stays zero
    // and ends a value stored without a terminator.
    WCHAR path[kProviderPathChars + 1] = {};
    DWORD type = 0;
    DWORD bytes = kProviderPathChars * sizeof(WCHAR);
    const LONG read = RegQueryValueExW(key, W("ProviderDLL"), nullptr, &type,
                                       reinterpret_cast<BYTE*>(path), &bytes);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_SZ || !path[0])
        return 2;
    HMODULE module = LoadLibraryW(path);
    if (!module)
        return 2;
    auto bind = [&](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(module, name));
    };
    void* open = bind("VUCOpenUCDataA");
    void* close = bind("VUCCloseUCDataA");
    void* getCode = bind("VUCGetClientUserCodeA");
    // All three functions or none: the binding is filled only after this test, so a failed load
    // leaves it unchanged.
    if (!open || !close || !getCode) {
        FreeLibrary(module);
        return 2;
    }
    p.module = module;
    p.open = open;
    p.close = close;
    p.getCode = getCode;
    p.handle = 0;
    return 0;
}

// Writes a single byte of binary printer data; the context is not used.
int UserCodeSetDllUse(HANDLE printer, BYTE value, SettingsContext*) {
    return StoreSetPrinterDataBinary(printer, &value, 1, W("DllUserCodeUse"));
}
