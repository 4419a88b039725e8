// Persistence of settings items in printer data and the settings INI: the load and save
// passes, single items, the action group, the combined lock words and the administrator's
// default data.
#include "common/base/store_writes.h"
#include "common/storage/persistence.h"
#include "common/base/printer_data.h"
#include "common/catalogue/key_ids.h"
#include "common/settings/admin_locks.h"
#include "common/settings/module_seam.h"

#include "common/catalogue/settings_context.h"
#include "common/settings/context_state.h"
#include "common/settings/devmode.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/ini_key_index.h"
#include "common/settings/process_services.h"
#include "common/storage/store_ini.h"
#include "common/storage/store_printer.h"
#include "common/storage/ini_file.h"
#include "common/storage/font_lists.h"
#include "common/storage/printer_info.h"
#include "common/storage/user_restrictions.h"
#include "common/storage/storable_keys.h"
#include "common/base/wide_path.h"
#include "win/wincrypt.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Keys with a part in the passes.
constexpr unsigned kFirstPassIndex = 34; // key 35
// The load pass passes over the ids in this inclusive range, whatever area was asked for. The save
// pass has no such test.
constexpr unsigned kHeaderFirst = Key::rdmIniFileName, kHeaderLast = Key::rdmBidiFunc;
// The action keys are stored together as one value. Both passes skip the members, remember the
// item with the first id and handle it after the loop under kActionName.
constexpr unsigned kActionFirst = Key::rdmActionSecurity, kActionLast = Key::rdmAction15;
constexpr unsigned kSpecialFirst = Key::wdmSpecial1, kSpecialLast = Key::wdmSpecial16;
constexpr unsigned kSpecialFuncFirst = Key::wdmSpecial1Func0,
                   kSpecialFuncLast = Key::wdmSpecial2Func7;
constexpr unsigned kLockInfoFirst = Key::wdmLock000Info, kLockInfoLast = Key::wdmLock015Info;
constexpr unsigned kCustomFuncFirst = Key::wdmCustomFunc0, kCustomFuncLast = Key::wdmCustomFunc31;
constexpr unsigned kCustomMediaFirst = Key::wdmCustomMediaDataNum,
                   kCustomMediaLast = Key::wdmMedia16NameCharSet;
constexpr int kAdminLockFeature = 2;
constexpr unsigned kFontKeySet = 2; // fixed key set of the font-list keys

// A run of neighbouring lock ids, both ends included, that is stored as one value. The value is
// read and written through the item with the first id, which takes on `code` and `name` for that
// call.
struct LockRun {
    unsigned first, last;
    uint32_t code;
    const WCHAR* name;
};
// The runs must not overlap, because lockRunOf answers with the first one that contains an id. A
// run may hold a single id, as the last one does.
constexpr LockRun kLockRuns[] = {
    {Key::rdmLockInfoLockInfo, Key::rdmLockInfoLockSmallPaperTray, ITEM_TYPE_U32_ALT,
     W("rdmLockInfo")},
    {Key::rdmLock000InfoBitDefault, Key::rdmLock000InfoBitResolution, ITEM_TYPE_U8,
     W("rdmLock000InfoBit")},
    {Key::rdmLock001InfoBitColor, Key::rdmLock001InfoBit7, ITEM_TYPE_U8, W("rdmLock001InfoBit")},
    // The locked resolution's code has no value of its own in the catalogue; it is kept beside
    // the lock bits, so that every later context applies the lock.
    {Key::rdmLockDstResolutionBoth, Key::rdmLockDstResolutionBoth, ITEM_TYPE_U16,
     W("rdmLockDstResolutionBoth")},
};
constexpr WCHAR kActionName[] = W("rdmAction");
constexpr WCHAR kLockDefaultData[] = W("LockDefaultData");

// Secrets in the settings INI: this prefix and the hex form of the sealed bytes.
constexpr WCHAR kSealedPrefix[] = W("sealed:");

// Values up to this size are read and written through a buffer on the stack.
constexpr DWORD kReadBufferSize = 1044;
// Bytes that sealing adds to a secret (header, nonce and tag).
constexpr DWORD kSealOverhead = 53;

// An empty table stands in when no services are set, so the pointer is never null and callers need
// to test only the function they want to call.
const StoreDeviceServices kNoDeviceServices{};
std::atomic<const StoreDeviceServices*> deviceServices{&kNoDeviceServices};

// The type word packs an item's size, type code and area. This helper and the next two take it
// apart, and ItemOverride puts it together again with another code.
uint32_t codeOf(const SettingItem* item) {
    return ItemTypeCode(item->typeWord);
}
uint32_t sizeOf(const SettingItem* item) {
    return ItemTypeSize(item->typeWord);
}
unsigned areaOf(const SettingItem* item) {
    return ItemTypeArea(item->typeWord);
}
bool isText(uint32_t code) {
    return code == ITEM_TYPE_ANSI || code == ITEM_TYPE_WIDE;
}
bool inRange(unsigned id, unsigned first, unsigned last) {
    return id >= first && id <= last;
}

// An item without a section of its own is kept in the section named after the printer, so the same
// key can hold different values for different printers in one INI.
const WCHAR* sectionOf(SettingsContext* ctx, const SettingItem* item) {
    return item->section ? item->section : EnvGetPrinterName(ctx);
}

// Replaces an item's value name and type code for one call and puts them back after it.
class ItemOverride {
  public:
    // The old name and type word are saved by the initialisers before the body changes the item.
    // Only the code is exchanged: size and area stay the item's own, so code that asks for them
    // during the call sees no difference.
    ItemOverride(SettingItem* item, const WCHAR* name, uint32_t code)
        : item_(item), name_(item->valueName), typeWord_(item->typeWord) {
        item->valueName = name;
        item->typeWord = ItemTypeWord(sizeOf(item), code, areaOf(item));
    }
    // Restoring in the destructor covers every way out of the scope. The item belongs to the
    // context's shared table, so a name left behind would send its later loads and saves to the
    // wrong value.
    ~ItemOverride() {
        item_->valueName = name_;
        item_->typeWord = typeWord_;
    }
    ItemOverride(const ItemOverride&) = delete;
    ItemOverride& operator=(const ItemOverride&) = delete;

  private:
    SettingItem* item_;
    const WCHAR* name_;
    uint64_t typeWord_;
};

// The session mutex for one pass.
class SessionLock {
  public:
    // Taking the mutex can fail, so a pass must ask held() before it touches items. The destructor
    // releases only what was really taken.
    explicit SessionLock(SettingsContext* ctx) : ctx_(ctx), held_(EnvLockSessionMutex(ctx)) {}
    ~SessionLock() {
        if (held_)
            EnvUnlockSessionMutex(ctx_);
    }
    bool held() const { return held_ != FALSE; }
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

  private:
    SettingsContext* ctx_;
    BOOL held_;
};

// Copies a value read from storage into the item: the bytes after a shorter value are zero.
void storeBytes(SettingsContext* ctx, SettingItem* item, const BYTE* bytes, DWORD have) {
    // The copy is limited to the item's size, and a longer value loses its tail. With an item of 8
    // bytes and a value of 5, bytes 0 to 4 are copied and 5 to 7 cleared, so nothing of the
    // previous value remains.
    BYTE* at = ItemCurrentAddress(ctx, item);
    if (!at)
        return;
    const DWORD size = sizeOf(item);
    const DWORD n = have < size ? have : size;
    std::memcpy(at, bytes, n);
    std::memset(at + n, 0, size - n);
}

// ---- Sealed secrets.

// Clears clear-text secret bytes in a way the compiler keeps.
void wipe(void* data, size_t size) {
    // Writes through a volatile pointer may not be dropped as dead stores, which could happen to a
    // plain memset on memory that is about to be freed.
    volatile BYTE* p = static_cast<volatile BYTE*>(data);
    while (size--)
        *p++ = 0;
}

// Without the machine flag the data is bound to the calling user's account. UI_FORBIDDEN makes the
// call fail where it would otherwise have to prompt. An empty result means failure. The system
// allocates the output, which is therefore released with LocalFree.
std::vector<BYTE> seal(const BYTE* data, DWORD size) {
    DATA_BLOB in{size, const_cast<BYTE*>(data)};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return {};
    std::vector<BYTE> sealed(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    return sealed;
}

// Fails for altered data and for data sealed under another account. The system's clear-text buffer
// is wiped before it is freed; the copy in `clear` is the caller's to wipe after use.
bool unseal(const BYTE* data, DWORD size, std::vector<BYTE>* clear) {
    DATA_BLOB in{size, const_cast<BYTE*>(data)};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out))
        return false;
    clear->assign(out.pbData, out.pbData + out.cbData);
    wipe(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return true;
}

// Each sealed byte becomes two hex digits, high half first: 0x5A is written as "5a". The digits
// must stay lower case, since unsealText takes no others. An empty text means that sealing failed.
WString sealToText(const BYTE* data, DWORD size) {
    const std::vector<BYTE> sealed = seal(data, size);
    if (sealed.empty())
        return {};
    static constexpr WCHAR kHex[] = W("0123456789abcdef");
    WString text(kSealedPrefix);
    for (BYTE b : sealed) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

// Text without the prefix is refused, so a clear-text value in the INI is not accepted as a
// secret. The prefix may be in either case, the digits only in lower case.
bool unsealText(const WCHAR* text, std::vector<BYTE>* clear) {
    if (!WideHasPrefixI(text, kSealedPrefix))
        return false;
    text += lstrlenW(kSealedPrefix);
    std::vector<BYTE> sealed;
    const auto nibble = [](WCHAR c) -> int {
        if (c >= W('0') && c <= W('9'))
            return c - W('0');
        if (c >= W('a') && c <= W('f'))
            return c - W('a') + 10;
        return -1;
    };
    for (; text[0]; text += 2) {
        // A missing second digit counts as invalid, so a text of odd length is refused here and
        // the step of two characters never jumps over the terminator. "5a" gives 5 * 16 + 10 = 90,
        // the byte 0x5A.
        const int hi = nibble(text[0]), lo = text[1] ? nibble(text[1]) : -1;
        if (hi < 0 || lo < 0)
            return false;
        sealed.push_back(static_cast<BYTE>(hi * 16 + lo));
    }
    return unseal(sealed.data(), static_cast<DWORD>(sealed.size()), clear);
}

// ---- INI access through the file or an image.

int readText(SettingsContext* ctx, const SettingItem* item, const WCHAR* path, const char* image,
             uint32_t* cursor, const WCHAR* defaultValue, WCHAR* dst, DWORD size,
             const StoreIniSectionIndex* index = nullptr) {
    // With an image the path and the item's section play no part: the key is looked up in the
    // image given. The cursor and the index serve only this branch.
    if (image)
        return StoreIniReadString(item->valueName, defaultValue, dst, size, image, cursor, index);
    return SetFileReadString(sectionOf(ctx, item), item->valueName, defaultValue, dst, size, path);
}

// The INI writes of one save pass, gathered per section and written once at its end: every
// private-profile write rewrites the whole file, so a pass of hundreds of keys writes each
// section once instead of once a key. The file ends the same as with one write a key.
class IniBatch {
  public:
    // A null path is kept as an empty one, and covers() refuses an empty path, so such a batch
    // never takes a value.
    explicit IniBatch(const WCHAR* path) : path_(path ? path : W("")) {}
    // The comparison is exact. Another spelling of the same file, even one that differs only in
    // case, is not covered and is written directly.
    bool covers(const WCHAR* path) const { return path && !path_.empty() && path_ == path; }
    // The section name goes through StoreIniSectionName before the lookup, so names are compared
    // in the form in which they are later written, and without regard to case. Values keep their
    // order of arrival; when a key is added twice, the later value wins in writeSection.
    void add(const WCHAR* section, const WCHAR* key, const WCHAR* value) {
        WString name(section ? section : W(""));
        StoreIniSectionName(name.data());
        for (Section& s : sections_)
            if (lstrcmpiW(s.name.c_str(), name.c_str()) == 0) {
                s.values.emplace_back(key, value);
                return;
            }
        sections_.push_back({name, {{key, value}}});
    }
    // Writes every gathered section; true when all were written.
    bool flush() {
        bool ok = true;
        // writeSection stands before `ok` in the condition, so one section that fails does not
        // keep the following ones from being written.
        for (Section& s : sections_)
            ok = writeSection(s) && ok;
        // With section, key and value all null the call stores nothing; it makes the system drop
        // its cached copy of the file, so later readers see the new contents.
        if (!sections_.empty())
            WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_.c_str());
        // The gathered values are dropped even after a failure. A second flush writes nothing
        // unless the values are added again.
        sections_.clear();
        return ok;
    }

  private:
    using Line = std::pair<WString, WString>;
    struct Section {
        WString name;
        std::vector<Line> values;
    };

    bool writeSection(const Section& s) {
        // The section as it stands: its "key=value" lines, each terminated.
        std::vector<WCHAR> text(4096);
        for (;;) {
            // On a buffer that is too small the call returns its size minus 2. With 4096
            // characters a result of 4094 therefore means "perhaps cut off", and the read is
            // repeated with 8192. Writing back a cut section would lose its remaining keys.
            const DWORD n = GetPrivateProfileSectionW(
                s.name.c_str(), text.data(), static_cast<DWORD>(text.size()), path_.c_str());
            if (n + 2 < text.size())
                break;
            text.assign(text.size() * 2, 0);
        }
        // Each value replaces the first "key=value" line of its key (a line without "=" is no
        // key's), else joins the end as a line of its own.
        std::vector<Line> lines;
        IniKeyIndex keys;
        // The list ends at an empty string. Each line is split before its "=", which stays with
        // the value: "Copies=2" becomes "Copies" and "=2". Joining the two parts gives the line
        // back unchanged, and a line without "=" keeps its place with an empty second part.
        for (const WCHAR* p = text.data(); *p; p += lstrlenW(p) + 1) {
            const WString line(p);
            const size_t eq = line.find(W('='));
            lines.emplace_back(line.substr(0, eq),
                               eq == WString::npos ? WString() : line.substr(eq));
            if (eq != WString::npos &&
                !keys.Add(lines.back().first, static_cast<int32_t>(lines.size() - 1)))
                return false;
        }
        // The value is made a single line before it goes in, as a line break inside it would start
        // a new INI line. A new key also enters the index, so a later value for the same key
        // replaces this line and adds no second one.
        for (const Line& v : s.values) {
            WString value = W("=") + v.second;
            StoreIniMakeSingleLine(value.data());
            if (const int32_t at = keys.Find(v.first); at >= 0) {
                lines[static_cast<size_t>(at)].second = value;
            } else {
                lines.emplace_back(v.first, value);
                if (!keys.Add(v.first, static_cast<int32_t>(lines.size() - 1)))
                    return false;
            }
        }
        // The section is written as a whole, so untouched lines are part of the text too. Each
        // line ends with a null and one more null ends the list. Every early return above happens
        // before this write and leaves the stored section as it was.
        WString all;
        for (const Line& line : lines) {
            all += line.first + line.second;
            all += W('\0');
        }
        all += W('\0');
        return SetFileWriteSection(s.name.c_str(), all.c_str(), path_.c_str()) != 0;
    }

    WString path_;
    std::vector<Section> sections_;
};

// The batch of the save pass running on this thread, if any.
thread_local IniBatch* activeBatch = nullptr;

// `text` is changed in place. While a batch covers the path, 1 means only that the value was
// gathered; a failed write shows up later, when the batch is flushed.
int writeText(SettingsContext* ctx, const SettingItem* item, const WCHAR* path, WCHAR* text) {
    StoreIniMakeSingleLine(text);
    if (activeBatch && activeBatch->covers(path)) {
        activeBatch->add(sectionOf(ctx, item), item->valueName, text);
        return 1;
    }
    // Every write rewrites the whole file: a value the file already holds is left alone.
    const size_t length = static_cast<size_t>(lstrlenW(text));
    // The buffer has room for one character more than the text and its terminator, so a longer
    // stored value that merely begins with the text is not taken for equal. The default of two
    // control characters tells a missing key from an empty value, so an empty text is still
    // written when the key does not exist.
    std::vector<WCHAR> stored(length + 2, 0);
    if (SetFileReadString(sectionOf(ctx, item), item->valueName, W("\x1\x2"), stored.data(),
                          static_cast<DWORD>(stored.size()), path) == static_cast<int>(length) &&
        std::char_traits<WCHAR>::compare(stored.data(), text, length) == 0)
        return 1;
    return SetFileWriteString(sectionOf(ctx, item), item->valueName, text, path) ? 1 : 0;
}

// Whether an INI number fits the item's type: the small types in their own range, 32-bit ones
// (and one-bit items, stored as a word) in their signed or unsigned form.
bool numberFits(const SettingItem* item, int64_t parsed) {
    switch (codeOf(item)) {
    case ITEM_TYPE_S8:
        return parsed >= INT8_MIN && parsed <= INT8_MAX;
    case ITEM_TYPE_S16:
        return parsed >= INT16_MIN && parsed <= INT16_MAX;
    case ITEM_TYPE_U8:
        return parsed >= 0 && parsed <= UINT8_MAX;
    case ITEM_TYPE_U16:
        return parsed >= 0 && parsed <= UINT16_MAX;
    // Both readings of a 32-bit value are let through: -1 and 4294967295 pass, and numberFor turns
    // both into 0xFFFFFFFF for a 32-bit item.
    default:
        return parsed >= INT32_MIN && parsed <= UINT32_MAX;
    }
}

// The number an INI text stands for, as the item's type takes it.
uint64_t numberFor(const SettingItem* item, int64_t parsed) {
    // Expects a number that numberFits has accepted; others would be cut to the low bits. Signed
    // small types are extended to 32 bits: -5 in an S8 item is the byte 0xFB and is returned as
    // 0xFFFFFFFB.
    const uint32_t code = codeOf(item);
    const auto low32 = static_cast<uint32_t>(parsed);
    switch (code) {
    case ITEM_TYPE_S8:
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(low32)));
    case ITEM_TYPE_S16:
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(low32)));
    case ITEM_TYPE_U8:
        return low32 & 0xFF;
    case ITEM_TYPE_U16:
        return low32 & 0xFFFF;
    default:
        break;
    }
    // A one-bit item takes any number but 0 as set, so a stored 2 becomes 1.
    if (ItemTypeIsBit(code))
        return parsed != 0;
    return low32;
}

// Writes the number in decimal, with a minus sign when negative.
void formatDecimal(int64_t number, WCHAR* out) {
    WCHAR digits[24];
    int n = 0;
    // The sign is taken off in unsigned arithmetic, because negating the smallest int64_t would
    // overflow. Digits come out lowest first and are then copied backwards: for -42 the buffer
    // holds "24" and the output is "-42".
    uint64_t rest = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
    do {
        digits[n++] = static_cast<WCHAR>(W('0') + rest % 10);
        rest /= 10;
    } while (rest);
    if (number < 0)
        *out++ = W('-');
    while (n)
        *out++ = digits[--n];
    *out = 0;
}

void formatNumber(const SettingsContext* ctx, const SettingItem* item, WCHAR* out) {
    const uint64_t value = ItemReadCurrent(ctx, item);
    const uint32_t code = codeOf(item);
    const auto low32 = static_cast<uint32_t>(value);
    // Unsigned types as unsigned decimal; signed ones (and code 3) with their sign.
    if (code == ITEM_TYPE_U8 || code == ITEM_TYPE_U16 || code == ITEM_TYPE_U32_ALT)
        formatDecimal(low32, out);
    else if (ItemTypeIsBit(code))
        formatDecimal(value ? 1 : 0, out);
    else
        formatDecimal(static_cast<int32_t>(low32), out);
}

// Hands the text of an item's value as a settings file holds it to `use` (its answer is the
// answer); 0 when a text value cannot be had.
template <class Use> int withIniText(SettingsContext* ctx, const SettingItem* item, Use use) {
    if (isText(codeOf(item))) {
        // Short texts (nearly every one) on the stack.
        const size_t chars = sizeOf(item) + 1;
        WCHAR local[kReadBufferSize];
        std::vector<WCHAR> heap;
        WCHAR* text = local;
        // `chars` includes the terminator: an item of 1043 characters still uses the stack, one of
        // 1044 goes to the heap. In both cases the text lives only until `use` returns.
        if (chars > kReadBufferSize) {
            heap.resize(chars);
            text = heap.data();
        } else {
            std::fill_n(local, chars, W('\0'));
        }
        if (!ItemGetString(ctx, item, text))
            return 0;
        return use(text);
    }
    // 16 characters are enough for any 32-bit number, the longest being "-2147483648" with 11
    // characters and a terminator.
    WCHAR number[16] = {};
    formatNumber(ctx, item, number);
    return use(number);
}

// ---- The passes.

bool clientReadsIni(const SettingsContext* ctx) {
    // Asked by the load pass only. When it is false, items kept in the settings INI hold on to the
    // values they have; the save pass writes the INI regardless.
    return ctx->work->clientLevel != 1 && (ctx->work->clientKind & 0x3010000u) == 0;
}

const LockRun* lockRunOf(unsigned id) {
    for (const LockRun& run : kLockRuns)
        if (inRange(id, run.first, run.last))
            return &run;
    return nullptr;
}

// The key-name mode: the item is stored in the INI under its key name from now on.
void switchToKeyName(SettingItem* item) {
    // Unlike ItemOverride this change is lasting: later loads and saves through the same table
    // also use the INI and the key name. An item without a key name stays as it is.
    if (item->extra && item->extra->name) {
        item->storageClass = ITEM_STORE_SETTINGS_INI;
        item->valueName = item->extra->name;
    }
}

bool isStorableInFiles(SettingsContext* ctx, const SettingItem* item) {
    if (PresetIsStorableExtendedKey(item))
        return true;
    return inRange(static_cast<unsigned>(item->id), kCustomMediaFirst, kCustomMediaLast) &&
           PresetIsStorableCustomMediaKey(ctx, item);
}

// What the passes and the default data need before they may look at an item. The passes treat a
// context that lacks it as nothing to do and return 1, while the default-data functions return 0.
bool hasItems(const SettingsContext* ctx) {
    return ctx && ctx->itemTable && ctx->itemTable->items && ctx->work && ctx->devmode;
}

} // namespace

// ---- Single items.

void StoreSetDeviceServices(const StoreDeviceServices* services) {
    // The pointer is kept, not the table's contents, so the table must live as long as it is set.
    // Null brings back the empty table.
    deviceServices.store(services ? services : &kNoDeviceServices);
}

const StoreDeviceServices* StoreGetDeviceServices() {
    return deviceServices.load();
}

// An item without a value name has nothing stored and counts as loaded. On 0 no value was found or
// it could not be used, and a pass then simply goes on with the next item.
int StoreLoadPrinterDataItem(HANDLE printer, SettingsContext* ctx, SettingItem* item, DWORD mode,
                             RemoteConfigBinding* source) {
    if (!ctx || !item)
        return 0;
    if (!item->valueName)
        return 1;
    const uint32_t code = codeOf(item);
    const bool secret = StoreIsSecretKey(static_cast<uint32_t>(item->id));
    if (sizeOf(item) == 0)
        return 0;
    // A secret is stored sealed, which adds a header and a tag to its bytes.
    const DWORD size = ItemTypeIsBit(code) ? 4 : sizeOf(item) + (secret ? kSealOverhead : 0);
    std::vector<BYTE> heap;
    BYTE local[kReadBufferSize] = {};
    BYTE* buffer = local;
    if (size > kReadBufferSize) {
        heap.assign(size, 0);
        buffer = heap.data();
    }
    DWORD type = 0, got = 0;
    // The server's value is taken only when it has the full expected size. A shorter value in the
    // printer's own data is accepted and padded with zeros by storeBytes. Server mode without a
    // `source` falls through to the printer's own data.
    if ((mode & kStoreModeServer) && source) {
        // A connection printer takes the value from its server and keeps a copy of its own.
        const StoreDeviceServices* services = StoreGetDeviceServices();
        const DWORD keep = item->id == Key::rdmLogging ? REG_DWORD : REG_BINARY;
        if (!services->copyServerValue ||
            !services->copyServerValue(printer, item->valueName, &type, buffer, size, &got, keep,
                                       source) ||
            got != size)
            return 0;
    } else if (PrinterDataGet(printer, item->valueName, &type, buffer, size, &got) !=
               ERROR_SUCCESS) {
        return 0;
    }
    // Bit items are stored as a 32-bit word. The buffer starts out zeroed, so a shorter stored
    // value still gives a defined word: the single byte 01 reads as 1.
    if (ItemTypeIsBit(code)) {
        uint32_t word = 0;
        std::memcpy(&word, buffer, 4);
        return ItemWrite(ctx, item, word != 0 ? 1 : 0) ? 1 : 0;
    }
    if (secret) {
        std::vector<BYTE> clear;
        if (!unseal(buffer, got, &clear))
            return 0;
        storeBytes(ctx, item, clear.data(), static_cast<DWORD>(clear.size()));
        wipe(clear.data(), clear.size());
        return 1;
    }
    storeBytes(ctx, item, buffer, got);
    return 1;
}

int StoreLoadIniItem(SettingsContext* ctx, SettingItem* item, const WCHAR* path, const char* image,
                     uint32_t* cursor, const StoreIniSectionIndex* index) {
    if (!ctx || !item || !item->valueName)
        return 0;
    // An image takes precedence over the path. Without one, a path that is not a drive path is not
    // read at all: the item keeps its value and the call still reports success.
    if (!image && !WideIsDrivePath(path))
        return 1;
    const uint32_t code = codeOf(item);
    const uint32_t size = sizeOf(item);
    const auto id = static_cast<unsigned>(item->id);

    if (StoreIsSecretKey(id)) {
        if (image)
            return 0; // settings files never carry secrets
        std::vector<WCHAR> text(2 * (size + 64) + 32, 0);
        if (readText(ctx, item, path, nullptr, nullptr, W(""), text.data(),
                     static_cast<DWORD>(text.size())) == 0)
            return 0;
        std::vector<BYTE> clear;
        if (!unsealText(text.data(), &clear))
            return 0;
        storeBytes(ctx, item, clear.data(), static_cast<DWORD>(clear.size()));
        wipe(clear.data(), clear.size());
        return 1;
    }

    if (isText(code)) {
        if (id == Key::rdmCopyProtectChar || id == Key::wdmAuthenticationUserName) {
            // Present but empty clears the text; only a missing key leaves it.
            WString stars(size + 9, W('*'));
            // The default is 9 stars longer than the item's size and the buffer holds it with its
            // terminator: for size 8, 17 stars in 18 characters. Getting exactly this text back
            // means the key is missing, since a value the item can hold is shorter.
            std::vector<WCHAR> text(size + 10, 0);
            readText(ctx, item, path, image, cursor, stars.c_str(), text.data(), size + 10, index);
            if (stars == text.data())
                return 0;
            // The buffer is larger than the item because of the marker, so a long stored text is
            // cut to the item's size before it is set.
            text[size] = 0;
            return ItemSetString(ctx, item, text.data()) ? 1 : 0;
        }
        std::vector<WCHAR> text(size + 1, 0);
        // For the other texts a missing key and an empty value look the same, and both leave the
        // item alone. The buffer is one character longer than the length passed, so the text is
        // terminated in any case.
        if (readText(ctx, item, path, image, cursor, W(""), text.data(), size, index) == 0)
            return 0;
        return ItemSetString(ctx, item, text.data()) ? 1 : 0;
    }

    WCHAR number[16] = {};
    if (readText(ctx, item, path, image, cursor, W(""), number, 16, index) == 0)
        return 0;
    // A number beyond the item's range is not read: it never wraps into another value.
    const int64_t parsed = StoreParseNumber(number);
    // For example, 300 for an ITEM_TYPE_U8 item is refused here; cut to 8 bits it would have
    // become 44.
    if (!numberFits(item, parsed))
        return 0;
    return ItemWrite(ctx, item, numberFor(item, parsed)) ? 1 : 0;
}

int StoreSavePrinterDataItem(HANDLE printer, SettingsContext* ctx, SettingItem* item) {
    if (!ctx || !item)
        return 0;
    if (!item->valueName)
        return 1;
    const uint32_t code = codeOf(item);
    // The registry type must match the one StoreLoadPrinterDataItem asks for when it keeps a copy
    // of a server value, so rdmLogging is the exception in both places.
    const DWORD type = item->id == Key::rdmLogging ? REG_DWORD : REG_BINARY;
    if (StoreIsSecretKey(static_cast<uint32_t>(item->id))) {
        const BYTE* at = ItemCurrentAddress(ctx, item);
        if (!at)
            return 1;
        const std::vector<BYTE> sealed = seal(at, sizeOf(item));
        return !sealed.empty() &&
               StoreSetPrinterData(printer, sealed.data(), static_cast<DWORD>(sealed.size()), type,
                                   item->valueName);
    }
    // Texts and blocks are stored as raw bytes in the item's full size, including what follows a
    // shorter text. An item without an address has nothing to save and counts as saved.
    if (code == ITEM_TYPE_ANSI || code == ITEM_TYPE_WIDE || code == ITEM_TYPE_ANSI_ALT ||
        code == ITEM_TYPE_WIDE_ALT || (code >= ITEM_TYPE_BLOCK && code <= ITEM_TYPE_BLOCK_LAST)) {
        const BYTE* at = ItemCurrentAddress(ctx, item);
        if (!at)
            return 1;
        return StoreSetPrinterData(printer, at, sizeOf(item), type, item->valueName);
    }
    // Numbers are stored lowest byte first in the width of their type: 0x1234 in a 16-bit item
    // becomes 34 12. A set bit item is stored as 01 00 00 00, the four-byte word the load expects.
    const uint64_t value = ItemReadCurrent(ctx, item);
    BYTE bytes[4] = {};
    DWORD n = 4;
    if (code == ITEM_TYPE_S8 || code == ITEM_TYPE_U8)
        n = 1;
    else if (code == ITEM_TYPE_S16 || code == ITEM_TYPE_U16)
        n = 2;
    const uint32_t word = ItemTypeIsBit(code) ? (value ? 1u : 0u) : static_cast<uint32_t>(value);
    for (DWORD i = 0; i < n; ++i)
        bytes[i] = static_cast<BYTE>(word >> (8 * i));
    return StoreSetPrinterData(printer, bytes, n, type, item->valueName);
}

// The sink is handed the item's key and text, and its answer is returned. The text is a local
// buffer, so a sink that wants to keep it must copy it. Items that are left out return 1, so a
// caller does not take them for a failure.
int StoreGatherIniItem(SettingsContext* ctx, SettingItem* item, StoreIniLineSink sink,
                       void* sinkData) {
    if (!ctx || !item || !sink)
        return 0;
    if (!item->valueName || StoreIsSecretKey(static_cast<uint32_t>(item->id)))
        return 1; // secrets are left out of settings files
    return withIniText(ctx, item, [&](WCHAR* text) {
        if (isText(codeOf(item))) // a number's digits are one line
            StoreIniMakeSingleLine(text);
        return sink(sinkData, item->valueName, text);
    });
}

int StoreSaveIniItem(HANDLE, SettingsContext* ctx, SettingItem* item, const WCHAR* path,
                     char* image, uint32_t* cursor, uint32_t imageSize) {
    if (!ctx || !item)
        return 0;
    if (!item->valueName)
        return 1;
    if (image) {
        // The sink receives its data through a plain pointer, so the image, its cursor and its
        // size are bundled here. The bundle may live on the stack because the sink is called
        // before StoreGatherIniItem returns.
        struct Image {
            char* text;
            uint32_t* cursor;
            uint32_t size;
        } into{image, cursor, imageSize};
        return StoreGatherIniItem(
            ctx, item,
            [](void* data, const WCHAR* key, const WCHAR* text) {
                auto* i = static_cast<Image*>(data);
                return StoreIniAppend(i->cursor, key, text, i->text, i->size);
            },
            &into);
    }
    if (!WideIsDrivePath(path))
        return 1;
    const uint32_t size = sizeOf(item);
    if (StoreIsSecretKey(static_cast<uint32_t>(item->id))) {
        const BYTE* at = ItemCurrentAddress(ctx, item);
        if (!at)
            return 1;
        // A secret the file already holds is kept as it stands: sealing it again would give
        // other bytes and rewrite the file on every save.
        std::vector<WCHAR> stored(2 * (size + 64) + 32, 0);
        std::vector<BYTE> clear;
        WString text;
        if (readText(ctx, item, path, nullptr, nullptr, W(""), stored.data(),
                     static_cast<DWORD>(stored.size())) > 0 &&
            unsealText(stored.data(), &clear) && clear.size() == size &&
            std::memcmp(clear.data(), at, size) == 0)
            text = stored.data();
        else
            text = sealToText(at, size);
        wipe(clear.data(), clear.size());
        // An empty text means that sealing failed. Returning here keeps an empty value from
        // replacing what is stored under the key.
        if (text.empty())
            return 0;
        return writeText(ctx, item, path, text.data());
    }
    return withIniText(ctx, item, [&](WCHAR* text) { return writeText(ctx, item, path, text); });
}

int StoreSaveItem(HANDLE printer, SettingsContext* ctx, SettingItem* item, const WCHAR* path) {
    if (!ctx || !item)
        return 0;
    if (!path)
        path = PathGetSettingsIni(ctx);
    const unsigned area = areaOf(item);
    // Printer-data items of the devmode and work areas are not written by this function; it
    // returns 1 for them, as for any other storage class it does not handle. Items of the settings
    // INI are written whatever their area.
    if (item->storageClass == ITEM_STORE_PRINTER_DATA && area != AREA_DEVMODE && area != AREA_WORK)
        return StoreSavePrinterDataItem(printer, ctx, item);
    if (item->storageClass == ITEM_STORE_SETTINGS_INI)
        return StoreSaveIniItem(printer, ctx, item, path, nullptr, nullptr, 0);
    return 1;
}

// One batch and the batch that was active before it, so that StoreIniWrites objects can be nested
// and each puts its predecessor back.
struct StoreIniWritesState {
    IniBatch batch;
    IniBatch* outer;
};

StoreIniWrites::StoreIniWrites(const WCHAR* path)
    : state_(new StoreIniWritesState{IniBatch(path), activeBatch}) {
    // For any other path the previously active batch stays in charge. The batch is active per
    // thread: writes made on other threads are not gathered here.
    if (WideIsDrivePath(path))
        activeBatch = &state_->batch;
}

StoreIniWrites::~StoreIniWrites() {
    // Gathering ends here without a write. Values added since the last Flush are lost, so the
    // owner must call Flush first. Nested objects have to end in reverse order on the thread that
    // made them, or activeBatch would point to a batch that is gone.
    activeBatch = state_->outer;
}

bool StoreIniWrites::Flush() {
    // Gathering goes on after a flush, and values added later need another one. False means that
    // at least one section was not written.
    return state_->batch.flush();
}

// ---- Combined lock words.

int StoreLoadLockArray(HANDLE printer, SettingsContext* ctx, SettingItem* first, int source,
                       uint32_t typeCode, const WCHAR* name, unsigned firstId, unsigned lastId) {
    if (!ctx || !first)
        return 0;
    // Sources 1 and 3 stand for the settings INI and any other number for printer data; the load
    // pass uses 2.
    const bool fromIni = source == 1 || source == 3;
    const WCHAR* path = PathGetSettingsIni(ctx);
    int read = 0;
    {
        // This override has to end before the members are read: the first member is the same item
        // and must then be found under its own name and type.
        ItemOverride combined(first, name, typeCode);
        read = fromIni ? StoreLoadIniItem(ctx, first, path, nullptr, nullptr)
                       : StoreLoadPrinterDataItem(printer, ctx, first, 0, nullptr);
    }
    // Once the combined value exists, the members' own values are no longer looked at. Until then
    // they are read from printer data, whichever source was named.
    if (read)
        return 1;
    // No combined value yet: the members under their own names, then the combined value is
    // written from what they hold.
    for (unsigned id = firstId; id <= lastId; ++id)
        if (SettingItem* member = ItemFind(ctx, id); member && member->valueName)
            StoreLoadPrinterDataItem(printer, ctx, member, 0, nullptr);
    // The combined value is written back to the place it was looked for, so the next load finds it
    // at once. The result is 1 whether or not this write succeeds, as the members have been gone
    // through by then.
    ItemOverride combined(first, name, typeCode);
    if (fromIni)
        StoreSaveIniItem(printer, ctx, first, path, nullptr, nullptr, 0);
    else
        StoreSavePrinterDataItem(printer, ctx, first);
    return 1;
}

int StoreSaveLockArray(HANDLE printer, SettingsContext* ctx, SettingItem* first, uint32_t typeCode,
                       const WCHAR* name) {
    if (!ctx || !first)
        return 0;
    // This goes straight to printer data. StoreSaveItem would first look at the item's storage
    // class and area and might write elsewhere or not at all.
    ItemOverride combined(first, name, typeCode);
    return StoreSavePrinterDataItem(printer, ctx, first);
}

// ---- The administrator's default data.

namespace {
// Clears what must never leave the process in a stored buffer: secret keys and the heap
// pointers of the font lists.
void scrubBuffer(SettingsContext* ctx, SettingsBuffer* buffer) {
    // `buffer` must have the layout of the context's devmode, because offsets are measured there
    // and applied here. An item found 100 bytes into the devmode with a size of 8 has bytes 100 to
    // 107 of `buffer` cleared. For font-list keys the size of a pointer counts, not the item's
    // size.
    BYTE* base = reinterpret_cast<BYTE*>(buffer);
    const BYTE* current = reinterpret_cast<const BYTE*>(ctx->devmode);
    const ItemTable* table = ctx->itemTable;
    for (int i = 0; i < table->count; ++i) {
        const SettingItem* item = &table->items[i];
        const auto id = static_cast<unsigned>(item->id);
        const bool pointer = ItemIsPointerKey(id);
        if (!pointer && !StoreIsSecretKey(id))
            continue;
        // The item's offset inside the buffer, found through the current buffer.
        const BYTE* at = ItemCurrentAddress(ctx, item);
        if (!at)
            continue;
        const size_t offset = static_cast<size_t>(at - current);
        const size_t size = pointer ? sizeof(void*) : sizeOf(item);
        if (offset + size <= sizeof(SettingsBuffer))
            std::memset(base + offset, 0, size);
    }
}
} // namespace

int StoreLoadLockDefaultData(HANDLE printer, SettingsContext* ctx) {
    if (!hasItems(ctx) || !ctx->work->lockCopy)
        return 0;
    // The data is read into a local buffer first, so a failed read leaves the current lock copy
    // untouched. It is scrubbed after loading as well: a pointer stored by another process would
    // be a meaningless address in this one.
    std::vector<BYTE> bytes(sizeof(SettingsBuffer), 0);
    if (!StoreGetPrinterData(printer, bytes.data(), static_cast<DWORD>(bytes.size()),
                             kLockDefaultData))
        return 0;
    std::memcpy(ctx->work->lockCopy, bytes.data(), bytes.size());
    scrubBuffer(ctx, ctx->work->lockCopy);
    return 1;
}

int StoreSaveLockDefaultData(HANDLE printer, SettingsContext* ctx) {
    if (!hasItems(ctx) || !ctx->work->lockCopy)
        return 0;
    // Scrubbing is done on a private copy, so the lock copy in memory keeps its secrets and its
    // font-list pointers.
    std::vector<BYTE> bytes(sizeof(SettingsBuffer), 0);
    auto* copy = reinterpret_cast<SettingsBuffer*>(bytes.data());
    std::memcpy(copy, ctx->work->lockCopy, sizeof(SettingsBuffer));
    scrubBuffer(ctx, copy);
    return StoreSetPrinterDataBinary(printer, bytes.data(), static_cast<DWORD>(bytes.size()),
                                     kLockDefaultData);
}

// ---- The passes.

int StoreLoadAreaItems(HANDLE printer, SettingsContext* ctx, int area, DWORD mode,
                       RemoteConfigBinding* source) {
    // A context without tables counts as loaded; 0 is returned only when the session mutex is not
    // available. An item that cannot be read does not fail the pass.
    if (!hasItems(ctx))
        return 1;
    SessionLock lock(ctx);
    if (!lock.held())
        return 0;
    const WCHAR* path = PathGetSettingsIni(ctx);
    const bool adminLock = ModelTestFeature(ctx, kAdminLockFeature) != 0;
    const bool iniAllowed = clientReadsIni(ctx);
    SettingItem* action = nullptr;
    int specialFunctions = 0;
    ItemTable* table = ctx->itemTable;
    for (int i = kFirstPassIndex; i < table->count; ++i) {
        SettingItem* item = &table->items[i];
        const auto id = static_cast<unsigned>(item->id);
        if (inRange(id, kHeaderFirst, kHeaderLast))
            continue;
        // An `area` of -1 takes the items of all areas.
        const unsigned itemArea = areaOf(item);
        if (area != -1 && itemArea != static_cast<unsigned>(area))
            continue;
        // Modules are asked first and may claim an item by setting `skip`. The switch to the key
        // name comes after that, so a claimed item keeps its storage class and value name.
        if (mode & kStoreModeKeyName) {
            ModItemEvent claim{mode, item, 0};
            CtxNotifyModules(ctx, kModEventLoadItem, &claim);
            if (claim.skip)
                continue;
            switchToKeyName(item);
        }
        // Nothing is loaded for these ids. The distance from the first id is the feature bit to
        // test: the third id tests bit 2. A set bit in the work area is counted, and one is enough
        // to load the user restrictions at the end.
        if (inRange(id, kSpecialFirst, kSpecialLast)) {
            if (itemArea == AREA_WORK && CtxTestFeatureBit(id - kSpecialFirst))
                ++specialFunctions;
            continue;
        }
        // With the administrator lock these items are not read from storage. The first id sends
        // one broadcast on behalf of the whole range.
        if (adminLock && inRange(id, kLockInfoFirst, kLockInfoLast)) {
            if (id == kLockInfoFirst)
                CtxBroadcastModules(ctx, kModBroadcastLoaded);
            continue;
        }
        // These values follow from the feature bits and are set anew on each load, so a stored
        // value would have no effect.
        if (inRange(id, kSpecialFuncFirst, kSpecialFuncLast)) {
            ItemWrite(ctx, item, CtxTestFeatureBit(id - kSpecialFuncFirst) ? 1 : 0);
            continue;
        }
        // Items of these two areas are read from the settings INI or not at all; a printer-data
        // item among them is passed over. The first action item is only remembered, because its
        // combined value needs another name and type.
        if (itemArea == AREA_DEVMODE || itemArea == AREA_WORK) {
            if (item->storageClass != ITEM_STORE_SETTINGS_INI || !iniAllowed)
                continue;
            if (id == kActionFirst)
                action = item;
            else if (!inRange(id, kActionFirst, kActionLast))
                StoreLoadIniItem(ctx, item, path, nullptr, nullptr);
            continue;
        }
        // The run is loaded once, at its first id, and the other members are skipped. Without the
        // administrator lock no run is recognised and the members load under their own names.
        if (const LockRun* run = adminLock ? lockRunOf(id) : nullptr) {
            if (id == run->first)
                StoreLoadLockArray(printer, ctx, item, 2, run->code, run->name, run->first,
                                   run->last);
            continue;
        }
        if (item->storageClass == ITEM_STORE_PRINTER_DATA)
            StoreLoadPrinterDataItem(printer, ctx, item, mode, source);
        else if (item->storageClass == ITEM_STORE_SETTINGS_INI && iniAllowed)
            StoreLoadIniItem(ctx, item, path, nullptr, nullptr);
    }
    // `action` is set only when the INI may be read, so that need not be asked again. The U16 code
    // limits the accepted number to 0 to 65535.
    if (action) {
        ItemOverride group(action, kActionName, ITEM_TYPE_U16);
        StoreLoadIniItem(ctx, action, path, nullptr, nullptr);
    }
    // Modules hear of the area after its items have been read, so they can work with the new
    // values. The default data and the user restrictions follow, still under the session mutex.
    ModAreaEvent loaded{area, mode};
    CtxNotifyModules(ctx, kModEventAreaLoaded, &loaded);
    if (adminLock && StoreIsDefaultLocked(ctx))
        StoreLoadLockDefaultData(printer, ctx);
    if (specialFunctions > 0)
        StoreLoadUserRestrictions(ctx);
    return 1;
}

int StoreLoadArea(HANDLE printer, SettingsContext* ctx, int area, DWORD mode) {
    return StoreLoadAreaItems(printer, ctx, area, mode, nullptr);
}

// Saves the action group alone, outside a full pass. It goes through StoreSaveItem, so the item's
// storage class still decides where the value goes. A table without the key has nothing to save
// and gives 1.
int StoreSaveActionWord(HANDLE printer, SettingsContext* ctx) {
    SettingItem* action = ItemFind(ctx, kActionFirst);
    if (action == nullptr)
        return 1;
    ItemOverride group(action, kActionName, ITEM_TYPE_U16);
    return StoreSaveItem(printer, ctx, action, PathGetSettingsIni(ctx));
}

int StoreLoadSettings(HANDLE printer, int selector, SettingsContext* ctx) {
    int ok = 1;
    switch (selector) {
    case kStoreLoadAll:
        ok = StoreLoadArea(printer, ctx, -1, 0);
        if (ok)
            StoreLoadFontLists(printer, ctx);
        break;
    case kStoreLoadUser:
        // The plain & is needed: with && a failure in the work area would leave the devmode area
        // unloaded.
        ok = StoreLoadArea(printer, ctx, AREA_WORK, 0) &
             StoreLoadArea(printer, ctx, AREA_DEVMODE, 0);
        break;
    case kStoreLoadPrinter:
        ok = StoreLoadArea(printer, ctx, AREA_EXTENDED, 0);
        if (ok)
            StoreLoadFontLists(printer, ctx);
        break;
    default:
        break;
    }
    return ok ? 1 : 0;
}

int StoreLoadPrinterSettings(SettingsContext* ctx) {
    if (!ctx)
        return 0;
    // Context creation then takes the acquired settings of the bidi INI (device layer).
    return StoreLoadSettings(ctx->printer, kStoreLoadAll, ctx);
}

int StoreSaveArea(HANDLE printer, SettingsContext* ctx, int area, DWORD mode) {
    if (!hasItems(ctx))
        return 1;
    const bool force = (mode & kStoreModeForce) != 0;
    // The flag is taken out so that a forced save of the work area still has mode 0 below and gets
    // its key-name pass. Modules do not see the flag either.
    mode &= ~kStoreModeForce;
    DWORD failure = ERROR_SUCCESS;
    {
        // The block gives the mutex and the batch back before the second pass further down, which
        // takes its own.
        SessionLock lock(ctx);
        if (!lock.held())
            return 0;
        const WCHAR* path = PathGetSettingsIni(ctx);
        IniBatch batch(path);
        IniBatch* const outer = activeBatch;
        // The batch lives on this stack frame. No return may come between this line and the one
        // that puts `outer` back, or activeBatch would point to a dead object.
        activeBatch = WideIsDrivePath(path) ? &batch : outer;
        const bool adminLock = ModelTestFeature(ctx, kAdminLockFeature) != 0;
        // Unchanged items are left out only for the extended area, at client level 0 and with a
        // snapshot to compare with. In the other cases, and with the force flag, items are written
        // without a comparison.
        const bool compare =
            !force && area == AREA_EXTENDED && ctx->work->clientLevel == 0 && ctx->work->savedCopy;
        const bool connection = EnvIsConnection(ctx) != 0;
        SettingItem* action = nullptr;
        ItemTable* table = ctx->itemTable;
        for (int i = 0; i < table->count; ++i) {
            SettingItem* item = &table->items[i];
            const auto id = static_cast<unsigned>(item->id);
            if ((mode & kStoreModeCustomFunc) && !inRange(id, kCustomFuncFirst, kCustomFuncLast))
                continue;
            if ((mode & kStoreModeStorable) && !isStorableInFiles(ctx, item))
                continue;
            // One call saves one area; the -1 of the load pass has no special meaning here. The
            // font-list keys are kept out of this pass.
            if (areaOf(item) != static_cast<unsigned>(area) ||
                ModelFixedSetHas(kFontKeySet, static_cast<LONG>(id)))
                continue;
            if (mode & kStoreModeKeyName) {
                ModItemEvent claim{mode, item, 0};
                CtxNotifyModules(ctx, kModEventSaveItem, &claim);
                if (claim.skip)
                    continue;
                switchToKeyName(item);
            }
            // This stands before the snapshot comparison on purpose of the result: the run is
            // written whenever its first id comes up, even if that one member is unchanged and
            // only another has changed.
            if (const LockRun* run = adminLock ? lockRunOf(id) : nullptr) {
                if (id == run->first)
                    StoreSaveLockArray(printer, ctx, item, run->code, run->name);
                continue;
            }
            if ((id == Key::rdmLogCodeUse || id == Key::rdmLogCode) && connection &&
                ItemGetValue(ctx, Key::rdmServerLogCode, nullptr) == 0)
                continue;
            if (compare && ItemSameAsSnapshot(ctx, item))
                continue;
            if (id == kActionFirst) {
                action = item;
                continue;
            }
            if (inRange(id, kActionFirst, kActionLast))
                continue;
            // The answers for single items are not collected. The result of the pass comes from
            // the flush of the batch and from the key-name pass.
            StoreSaveItem(printer, ctx, item, path);
        }
        if (action) {
            ItemOverride group(action, kActionName, ITEM_TYPE_U16);
            StoreSaveItem(printer, ctx, action, path);
        }
        // The outer batch is back in place before the flush, so anything the modules write during
        // the event below no longer goes into this batch, which would not be written again.
        activeBatch = outer;
        // A settings INI that could not be written is a save that did not happen: the caller
        // hears of it with the write's own error.
        if (!batch.flush())
            failure = GetLastError();
        // The event is sent even when the flush failed. The error code has been kept by then, as a
        // module's own system calls could change it.
        ModAreaEvent saved{area, mode};
        CtxNotifyModules(ctx, kModEventAreaSaved, &saved);
    }
    // The key-name pass comes second because it moves items to the INI for good; run first, it
    // would make the ordinary pass miss their usual place. Its own mode is not 0, so it does not
    // start another. An error of the first pass takes precedence over one from here.
    if (area == AREA_WORK && mode == 0 &&
        !StoreSaveArea(printer, ctx, AREA_WORK, kStoreModeKeyName) && failure == ERROR_SUCCESS)
        failure = GetLastError();
    // The error is set again as the last step, since the calls in between may have replaced it.
    if (failure != ERROR_SUCCESS) {
        SetLastError(failure);
        return 0;
    }
    return 1;
}

static std::vector<BYTE> DevmodeWithoutSecrets(const SettingsContext* ctx) {
    // The secrets are cleared in a copy, and the context's devmode keeps them for the running
    // process. Offsets are measured in the original and applied to the copy, for items that end
    // within the devmode size.
    std::vector<BYTE> devmode(ModelDevmodeSize());
    std::memcpy(devmode.data(), ctx->devmode, devmode.size());
    const BYTE* base = reinterpret_cast<const BYTE*>(ctx->devmode);
    for (int i = 0; i < ctx->itemTable->count; ++i) {
        const SettingItem* item = &ctx->itemTable->items[i];
        const BYTE* at = ItemCurrentAddress(ctx, item);
        const size_t size = ItemTypeSize(item->typeWord);
        if (at && StoreIsSecretKey(static_cast<uint32_t>(item->id)) &&
            static_cast<size_t>(at - base) + size <= devmode.size())
            std::memset(devmode.data() + (at - base), 0, size);
    }
    return devmode;
}

int StoreSaveDefaultDevmode(HANDLE printer, const SettingsContext* ctx) {
    std::vector<BYTE> devmode = DevmodeWithoutSecrets(ctx);
    // Level 8 carries the printer's default devmode for all users, where level 9 would set only
    // the caller's own. The structure just points to the bytes, so the vector must live until
    // SetPrinterW has returned.
    PRINTER_INFO_8W info{};
    info.pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
    return WriteNoted(SetPrinterW(printer, 8, reinterpret_cast<BYTE*>(&info), 0)) ? 1 : 0;
}

int StoreSaveUserSettings(HANDLE printer, SettingsContext* ctx) {
    // Both areas are saved before the results are combined, so a failure in the work area does not
    // keep the devmode area from being written.
    const int work = StoreSaveArea(printer, ctx, AREA_WORK, 0);
    const int devmode = StoreSaveArea(printer, ctx, AREA_DEVMODE, 0);
    return work && devmode ? 1 : 0;
}

int ItemSaveWdmItems(SettingsContext* context) {
    if (context == nullptr) {
        return 0;
    }
    // Runs only the key-name pass, the same one that StoreSaveArea adds after an ordinary save of
    // the work area.
    return StoreSaveArea(context->printer, context, AREA_WORK, kStoreModeKeyName);
}
