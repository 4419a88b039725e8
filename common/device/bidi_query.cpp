/*
 * Asks a printer, through a bidi library loaded at run time, for its trays, options, memory,
 * versions and custom media, and writes the answers into the setting items of a SettingsContext.
 * BidiRunAcquisition tests the switches, probes the printer, then lets BidiQueryDevice open it,
 * check the model name and start a query. That query goes to BidiApplyAllAnswers or
 * BidiApplyVersionAnswers, which run the readers over the same function table, query handle and
 * context. A reader returns 0 only when memory runs out; an item the device does not answer counts
 * as success. A full acquisition that fails puts the extended area back as it was.
 */
#include "common/device/bidi_query.h"

#include "common/base/byte_order.h"
#include "common/base/str_convert.h"
#include "common/base/wide_path.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/device/bidi_state.h"
#include "common/rules/api_services.h"
#include "common/settings/context_state.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/settings/process_services.h"
#include "common/settings/status_block.h"
#include "common/settings/work_area.h"
#include "common/storage/admin_lock_data.h"
#include "common/storage/environment.h"
#include "common/storage/persistence.h"
#include "common/storage/presets.h"
#include "common/storage/ini_file.h"
#include "common/storage/model_ini_values.h"
#include "common/rules/model_lookups.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Feature bits of the build.
constexpr DWORD kFeatureRemoteSyncom = 0;
constexpr DWORD kFeatureRemoteCmbidi = 7;
constexpr DWORD kFeatureCustomMedia = 12;
constexpr DWORD kFeatureCustomMediaData = 11;
constexpr DWORD kFeatureMediaAsIs = 13;
constexpr DWORD kFeatureNoBidi = 37;
// An index for ModelTestFeature, which asks about the model, unlike the bits above, which go to
// CtxTestFeatureBit.
constexpr int kModelCustomMediaFeature = 5;

// Fixed key sets cleared before a full acquisition: input options and output options.
constexpr unsigned kClearedSets[] = {6, 7};
// The fixed key set of the trays' installed flags and orientations: cleared only by a tray
// report that is taken, so that a device that says nothing usable about its trays leaves them
// as they were.
constexpr unsigned kTraySet = 8;

// Flag-word bits of item 23 and the bits of the bidi function byte they raise.
constexpr DWORD kTrayLocked = 0x1;
constexpr DWORD kTrayCoverDefault = 0x4;
constexpr DWORD kTrayMarkDefault = 0x8;
constexpr DWORD kTrayReverseCoverDefault = 0x200;

// A reply larger than this is no answer of a printer: it is ignored.
constexpr uint32_t kMaxReplyBytes = 64 * 1024;

// Device tray codes, best first. BidiPickDefaultTray ranks a code by its position here, so moving
// an entry changes which tray wins: 3 beats 4, and 11 beats 2.
constexpr WORD kDefaultTrayOrder[] = {3,  4,  5,  6,  7,  8,  9,  11, 2,  1,
                                      10, 12, 51, 52, 53, 54, 60, 61, 101};

// Pairs a Windows last error with the code kept in the API state's lastError; an error without a
// row becomes kApiErrorOther.
struct ErrorRow {
    DWORD error;
    int32_t code;
};
constexpr ErrorRow kErrorMap[] = {{102, 0}, {14, 201}, {56, 201}, {10, 202}};
constexpr int32_t kApiErrorOther = 200;

constexpr WCHAR kLibrary64[] = W("bidiman64.dll");
constexpr WCHAR kLibrary32[] = W("bidiman32.dll");
constexpr int kModelNameChars = 33;

// One item's reply in a zeroed heap block one byte longer than the reply, so that a text
// always ends.
class Reply {
  public:
    Reply() = default;
    // The destructor frees data_, so a copy would free the same block twice.
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply() {
        if (data_)
            GlobalFree(data_);
    }

    // 1 when fetched or not answered (size 0), 0 when out of memory.
    int Fetch(const BidiFunctionTable* t, uint64_t query, uint32_t item, uint32_t minBytes = 0) {
        // The first call passes no buffer and only learns the size. A size of zero or above the
        // limit leaves data_ null, which Answered() reports, while Fetch still returns 1 so that
        // the acquisition goes on with the next item.
        uint32_t needed = 0;
        t->getValue(query, item, nullptr, 0, &needed);
        if (needed == 0 || needed > kMaxReplyBytes)
            return 1;
        if (!Allocate(needed, minBytes))
            return 0;
        // The return value is kept as it comes, because its meaning depends on the item: a number
        // of values for the lists, a refusal when -1 for the memory, nothing to store when 0 for a
        // text.
        result_ = t->getValue(query, item, data_, size_, &needed);
        return 1;
    }
    // The same for a sub-item, whose size query also counts when it fails with last error 5.
    // 1 when the reply was read, 0 when there was none or no memory.
    int FetchSub(const BidiFunctionTable* t, uint64_t query, uint32_t sub, uint32_t minBytes) {
        uint32_t needed = 0;
        const int32_t r = t->getValueEx(query, kBidiItemSubQuery, sub, nullptr, 0, &needed);
        // The last error is read straight after the call, before anything else can change it. Each
        // failed test leaves data_ null.
        if (!(r != 0 || GetLastError() == ERROR_ACCESS_DENIED) || needed == 0 ||
            needed > kMaxReplyBytes || !Allocate(needed, minBytes))
            return 0;
        result_ = t->getValueEx(query, kBidiItemSubQuery, sub, data_, size_, &needed);
        return 1;
    }

    bool Answered() const { return data_ != nullptr; }
    int32_t Result() const { return result_; }
    // The size of the buffer, not of the text in it: with minBytes 16 and a 6-byte answer it is
    // 16, and the bytes past the answer are zero.
    uint32_t Size() const { return size_; }
    const char* Text() const { return reinterpret_cast<const char*>(data_); }
    // The number of values the data call delivered, never more than the reply holds.
    uint32_t Count() const {
        // A result of 5 with a 12-byte reply gives 3, since only three 4-byte values fit; a result
        // of 0 or below gives 0.
        return result_ <= 0 ? 0 : std::min(static_cast<uint32_t>(result_), size_ / 4);
    }
    // Value i, when the reply holds it.
    bool At(uint32_t i, DWORD* value) const {
        // Bytes after the last whole value are ignored: a 10-byte reply holds values 0 and 1. On
        // false the caller's variable is left alone, so callers that skip the result set it to 0
        // first.
        if (!data_ || i >= size_ / 4)
            return false;
        *value = LoadLe32(data_ + 4 * i);
        return true;
    }

  private:
    // GPTR clears the block, so the extra byte past size_ stays 0 and ends a text that fills the
    // whole reply.
    bool Allocate(uint32_t needed, uint32_t minBytes) {
        size_ = std::max(needed, minBytes);
        data_ = static_cast<BYTE*>(GlobalAlloc(GPTR, size_ + 1));
        return data_ != nullptr;
    }

    BYTE* data_ = nullptr;
    uint32_t size_ = 0;
    int32_t result_ = 0;
};

// The bidi manager loaded for one probe or one acquisition, with a function table of its own:
// no other thread's acquisition can unload the functions this one calls.
class BidiLibrary {
  public:
    BidiLibrary(const BidiLibrary&) = delete;
    BidiLibrary& operator=(const BidiLibrary&) = delete;
    // Any step that fails leaves ready_ false without telling why. Callers test Ready() before
    // they use a function of the table.
    BidiLibrary(SettingsContext* ctx, DWORD flags) {
        // The bare name needs both the flag and Windows 9x, and leaves the search to the loader.
        // In other cases the library is loaded by its path in the driver directory, and an empty
        // path loads nothing.
        if ((flags & kBidiBareName) && EnvIsWin9x())
            module_ = LoadLibraryW(kLibrary32);
        else if (const WCHAR* path = PathGetDriverDirFile(ctx, kLibrary64); path && path[0])
            module_ = LoadLibraryW(path);
        if (!module_)
            return;
        // The cast goes through void* because a direct cast between unrelated function pointer
        // types draws compiler warnings.
        auto init = reinterpret_cast<BidiInitializeFn>(
            reinterpret_cast<void*>(GetProcAddress(module_, kBidiInitializeExport)));
        if (!init)
            return;
        init(&table_);
        // All seven functions must be there, so the code below calls them without testing each
        // pointer.
        ready_ = table_.open && table_.close && table_.openQuery && table_.openQueryEx &&
                 table_.getModelName && table_.getValue && table_.getValueEx;
    }
    // Only unloads the module. The printer handle is given back by Close(), which has to run
    // first, as table_ points into the module.
    ~BidiLibrary() {
        if (module_)
            FreeLibrary(module_);
    }
    bool Ready() const { return ready_; }
    const BidiFunctionTable* Table() const { return &table_; }

    // Opens the printer; true on success. The handle is closed with the library.
    bool Open(SettingsContext* ctx) {
        // Both signals must agree: the call's return value and the ok value it fills in.
        int32_t ok = 0;
        const int32_t r = table_.open(EnvGetPrinterName(ctx), &printer_, &ok);
        return r != 0 && ok != 0;
    }
    // May be called after a failed Open or a second time, since the handle is reset to 0 and a
    // zero handle is skipped.
    void Close() {
        if (printer_)
            table_.close(printer_);
        printer_ = 0;
    }
    uint64_t Printer() const { return printer_; }

  private:
    HMODULE module_ = nullptr;
    BidiFunctionTable table_{};
    bool ready_ = false;
    uint64_t printer_ = 0;
};

// Id 0 stands for "no such key". The code tables give 0 for an unknown device code, so such a code
// ends here as a null item and setKey writes nothing.
SettingItem* itemOf(SettingsContext* ctx, unsigned id) {
    return id ? ItemFind(ctx, id) : nullptr;
}

void setKey(SettingsContext* ctx, unsigned id, uint64_t value) {
    if (SettingItem* item = itemOf(ctx, id))
        ItemWrite(ctx, item, value);
}

// Stores a device text into a text key, cut to the key's size with its terminator and never
// in the middle of a double-byte character.
void setText(SettingsContext* ctx, unsigned id, const char* text, size_t length) {
    SettingItem* item = itemOf(ctx, id);
    if (!item)
        return;
    const size_t size = ItemTypeSize(item->typeWord);
    if (size == 0)
        return;
    // The block has the key's full size and starts zeroed, so a short text is followed by zeros up
    // to the end of the key and no terminator has to be written.
    BYTE* value = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
    if (!value)
        return;
    size_t n = 0;
    while (n < length && text[n]) {
        const size_t step = StrIsLeadByte(static_cast<uint8_t>(text[n])) ? 2 : 1;
        // One byte is kept for the terminator. In a 4-byte key, "ab" followed by a double-byte
        // character stops at n = 2, because 2 + 2 exceeds 3, and "ab" is stored. A lead byte whose
        // second byte is missing is dropped too.
        if (n + step > size - 1 || (step == 2 && (n + 1 >= length || text[n + 1] == 0)))
            break;
        n += step;
    }
    std::memcpy(value, text, n);
    // A text item takes the address of its text as the value.
    ItemWrite(ctx, item, reinterpret_cast<uint64_t>(value));
    GlobalFree(value);
}

void setReplyText(SettingsContext* ctx, unsigned id, const Reply& reply) {
    setText(ctx, id, reply.Text(), reply.Size());
}

// Decides both whether BidiQueryDevice asks for custom media and whether BidiApplyAllAnswers reads
// them, so the two steps stay in agreement.
bool customMediaOn(SettingsContext* ctx) {
    return ModelTestFeature(ctx, kModelCustomMediaFeature) &&
           CtxTestFeatureBit(kFeatureCustomMedia) && CtxTestFeatureBit(kFeatureCustomMediaData) &&
           CtxTestModelFlags(ctx, 1);
}

// The media value of a device media code as a key takes it: the code table gives the media
// keys' own values (6 plain paper 257, 13 thick 1 262); 0 when rdmMediaType does not offer it,
// then 1 for none unless the build keeps 0.
DWORD mediaValue(SettingsContext* ctx, DWORD code) {
    DWORD media = BidiMapMediaCode(code);
    // A code that maps to 262 while rdmMediaType does not offer 262 becomes 0 here and then 1, or
    // stays 0 when the kFeatureMediaAsIs bit is set.
    if (media && !ItemIsStoredValueMapped(ctx, itemOf(ctx, Key::rdmMediaType), media))
        media = 0;
    if (media == 0 && !CtxTestFeatureBit(kFeatureMediaAsIs))
        media = 1;
    return media;
}

// The chosen table decides what the result is: a tray value for SourceValues, an item id for the
// key tables. 0 means the code has no row.
DWORD trayKey(TrayTable table, DWORD code) {
    return BidiLookupCode(ModelTrayTable(table), code);
}

// The modules' answer to the tray-class question of one kind.
uint16_t trayClass(SettingsContext* ctx, DWORD flags, uint32_t kind) {
    // The answer starts at 0, so a question that no module takes up reads as "not of this class".
    ModTrayClassEvent e{flags, kind, 0};
    CtxNotifyModules(ctx, kModEventTrayClass, &e);
    return e.answer;
}

// Zeroed arrays of DWORDs in one heap block.
class CodeArrays {
  public:
    CodeArrays(const CodeArrays&) = delete;
    CodeArrays& operator=(const CodeArrays&) = delete;
    CodeArrays(DWORD n, int arrays) : n_(n) {
        // A count of 0 is taken as 1, so the block is never of size zero. The zero fill matters:
        // BidiPickDefaultTray skips zeros as trays that did not claim the role.
        block_ = static_cast<DWORD*>(GlobalAlloc(GPTR, sizeof(DWORD) * (n ? n : 1) * arrays));
    }
    ~CodeArrays() {
        if (block_)
            GlobalFree(block_);
    }
    bool Ok() const { return block_ != nullptr; }
    // Array a starts at a * n values: with n = 5, array 2 starts at value 10. The count is
    // adjusted as in the constructor.
    DWORD* operator[](int a) { return block_ + static_cast<size_t>(a) * (n_ ? n_ : 1); }

  private:
    DWORD n_;
    DWORD* block_ = nullptr;
};

// The tray-level defaults: {flag bit, key, function-byte bit}.
struct DefaultTray {
    DWORD flag;
    unsigned key;
    BYTE funcBit;
};
// The row index is shared with the three arrays of codes in BidiReadTrays, so rows and arrays must
// keep the same order.
constexpr DefaultTray kDefaultTrays[] = {
    {kTrayCoverDefault, Key::rdmCoverDefTray, 0x01},
    {kTrayMarkDefault, Key::rdmMPDefTray, 0x02},
    {kTrayReverseCoverDefault, Key::rdmReverseCoverDefTray, 0x40},
};
// Entry k belongs to tray-class kind k + 1 and to entry k of kChapterFuncBits.
constexpr unsigned kChapterSepKeys[] = {Key::rdmTrayChapterSep1, Key::rdmTrayChapterSep2,
                                        Key::rdmTrayChapterSep3};
constexpr BYTE kChapterFuncBits[] = {0x04, 0x08, 0x10};

// Writes 0 through setKey, so ids without an item are passed over, and a set the model does not
// have clears nothing.
void clearKeySet(SettingsContext* ctx, unsigned set) {
    const FixedSet* keys = ModelFixedSetAt(set);
    for (DWORD i = 0; keys && i < keys->count; ++i)
        setKey(ctx, static_cast<unsigned>(keys->values[i]), 0);
}

} // namespace

// ---- Switches.

int BidiReadIniFlag(SettingsContext* ctx, const WCHAR* key) {
    // Only the value 1 switches the flag on; a 2 counts as off, and so does a settings path that
    // is missing or is not a drive path.
    const WCHAR* path = PathGetSettingsIni(ctx);
    if (!path || !WideIsDrivePath(path))
        return 0;
    return SetFileReadInt(EnvCopyRegionCode(ctx), key, 1, path) == 1 ? 1 : 0;
}

int BidiIsSupportEnabled(SettingsContext* ctx) {
    return BidiReadIniFlag(ctx, W("bIsBIDISupportForQORV"));
}

int BidiIsModelCheckEnabled(SettingsContext* ctx) {
    return BidiReadIniFlag(ctx, W("bIsBIDISupportForQORVModel"));
}

// ---- Code tables.

DWORD BidiLookupCode(const DeviceCodeRow* table, DWORD code) {
    const DeviceCodeRow* row = ModelFindDeviceCode(table, code);
    return row ? row->value : 0;
}

DWORD BidiMapTrayCode(DWORD code) {
    return trayKey(TrayTable::SourceValues, code);
}

DWORD BidiMapPaperCode(DWORD code, int* orientation) {
    int orient = 0;
    DWORD value = ModelPaperValueOfCode(code, &orient);
    // The order of the two tests matters. An unknown code loses its orientation here, while 2048
    // and 2049 are turned into 0 afterwards, so their orientation is still handed to the caller.
    if (value == 0)
        orient = 0;
    if (value == 2048 || value == 2049)
        value = 0;
    if (orientation)
        *orientation = orient;
    return value;
}

DWORD BidiMapMediaCode(DWORD code) {
    const DWORD value = BidiLookupCode(ModelMediaCodeValues(), code);
    return value == 2048 ? 0 : value;
}

DWORD BidiMapOptionCode(DWORD code, SettingsContext* ctx) {
    // The table ends at the row whose key is 0, and the first row with the code wins. A result of
    // 0 therefore means the code is unknown.
    for (const OptionCodeRow* row = ModelOptionCodeTable(); row->key != 0; ++row)
        if (row->code == code)
            return row->key;
    return 0;
}

// Error 56 gives 201 and error 102 gives 0, while an unlisted error such as 5 gives 200.
int32_t BidiMapErrorCode(DWORD error) {
    for (const ErrorRow& row : kErrorMap)
        if (row.error == error)
            return row.code;
    return kApiErrorOther;
}

DWORD BidiPickDefaultTray(const DWORD* codes, DWORD n) {
    DWORD best = 0;
    size_t bestRank = std::size(kDefaultTrayOrder);
    for (DWORD i = 0; i < n; ++i) {
        if (codes[i] == 0)
            continue;
        const WORD* at =
            std::find(std::begin(kDefaultTrayOrder), std::end(kDefaultTrayOrder), codes[i]);
        const auto rank = static_cast<size_t>(at - std::begin(kDefaultTrayOrder));
        // An unlisted code gets rank 19, the starting value of bestRank, and so is never taken.
        // For {5, 0, 3} the ranks are 2, skipped and 0, which gives 3; for a list of zeros the
        // result is 0.
        if (rank < bestRank) {
            bestRank = rank;
            best = codes[i];
        }
    }
    return best;
}

// Reads the thread's last error, so it has to be called right after the failed call, before
// another system call can replace it.
void BidiRecordApiError(SettingsContext* ctx) {
    if (ctx && ctx->work && ctx->work->api)
        ctx->work->api->lastError = BidiMapErrorCode(GetLastError());
}

// ---- Readers.

int BidiReadTrays(const BidiFunctionTable* t, uint64_t query, SettingsContext* ctx) {
    // The modules decide whether papers, media and flags are read as well. The value starts at 0,
    // so without an answer only the installed flags are set.
    ModValueEvent ask{0};
    CtxNotifyModules(ctx, kModEventTrayAcquire, &ask);
    const bool detail = ask.value != 0;
    const bool batch = PresetHasBatchInstallFile(ctx) != 0;

    Reply trays;
    if (!trays.Fetch(t, query, kBidiItemTrays))
        return 0;
    if (!trays.Answered())
        return 1;
    const DWORD n = trays.Count();

    // These lists run parallel to the tray list: value i of each belongs to tray i. All three are
    // fetched before the first key is written, so a missing one drops the report and leaves the
    // tray keys as they were.
    Reply papers, media, flags;
    if (detail) {
        if (!papers.Fetch(t, query, kBidiItemTrayPapers) ||
            !media.Fetch(t, query, kBidiItemTrayMedia) ||
            !flags.Fetch(t, query, kBidiItemTrayFlags))
            return 0;
        if (!papers.Answered() || !media.Answered() || !flags.Answered())
            return 1;
    }
    CodeArrays defaults(n, 3); // cover, mark and reverse-cover codes by tray
    if (detail && !defaults.Ok())
        return 0;
    // The report is taken: the trays it does not list are not installed.
    clearKeySet(ctx, kTraySet);
    if (detail && !batch)
        CtxNotifyModules(ctx, kModEventTrayReset, nullptr);

    BYTE func = 0;
    DWORD chapterMasks[3] = {};
    DWORD seen = 0; // flag bits that occurred on any tray
    for (DWORD i = 0; i < n; ++i) {
        DWORD code = 0;
        // Cannot fail, as Count() never exceeds the number of values in the reply. The other lists
        // may be shorter than the tray list, hence the tests on their At calls.
        trays.At(i, &code);
        setKey(ctx, trayKey(TrayTable::FieldKeys, code), 1);
        if (!detail)
            continue;
        DWORD value = 0;
        if (papers.At(i, &value)) {
            int orientation = 0;
            DWORD paper = BidiMapPaperCode(value, &orientation);
            const unsigned paperKey = trayKey(TrayTable::PaperKeys, code);
            // A paper that this tray's key does not offer is stored as 0; the orientation is still
            // written.
            if (!ItemIsStoredValueMapped(ctx, itemOf(ctx, paperKey), paper))
                paper = 0;
            setKey(ctx, paperKey, paper);
            setKey(ctx, trayKey(TrayTable::OrientKeys, code), static_cast<DWORD>(orientation));
        }
        if (media.At(i, &value))
            setKey(ctx, trayKey(TrayTable::MediaKeys, code), mediaValue(ctx, value));
        DWORD f = 0;
        if (!flags.At(i, &f))
            continue;
        const unsigned lockKey = trayKey(TrayTable::LockKeys, code);
        setKey(ctx, lockKey, f & kTrayLocked);
        // With a batch install file the default trays and chapter masks are not worked out; the
        // installed, paper, media and lock keys above are still written.
        if (batch)
            continue;
        // Each kind collects a bit mask of trays, with the bit taken from the distance of the lock
        // key to rdmTrayLock0. A tray whose lock key lies two ids further sets 0x4, and kind 2
        // collects in chapterMasks[1]. A tray without a lock key has no bit and is left out.
        for (uint32_t kind = 1; kind <= 3; ++kind)
            if (lockKey && trayClass(ctx, f, kind))
                chapterMasks[kind - 1] |= 1u << ((lockKey - Key::rdmTrayLock0) & 31);
        for (int d = 0; d < 3; ++d) {
            if (f & kDefaultTrays[d].flag) {
                // Holds only until the loop ends: several trays may claim the same role, and
                // BidiPickDefaultTray then chooses among the codes collected here.
                setKey(ctx, kDefaultTrays[d].key, BidiMapTrayCode(code));
                defaults[d][i] = code;
                seen |= kDefaultTrays[d].flag;
            }
        }
        if (trayClass(ctx, f, 0)) {
            // The event carries a pointer to func, so a module can change the function byte
            // itself; the bits raised after the loop are added to what it left.
            ModTrayMarkEvent e{f, BidiMapTrayCode(code), &func};
            CtxNotifyModules(ctx, kModEventTrayMark, &e);
        }
    }
    if (!detail)
        return 1;
    if (!batch) {
        for (int d = 0; d < 3; ++d) {
            // Without a usable candidate the tray of code 3 becomes the default. The function bit
            // follows the flags seen instead, so it stays clear when no tray claimed the role.
            const DWORD picked = BidiPickDefaultTray(defaults[d], n);
            setKey(ctx, kDefaultTrays[d].key, BidiMapTrayCode(picked ? picked : 3));
            if (seen & kDefaultTrays[d].flag)
                func |= kDefaultTrays[d].funcBit;
        }
        for (int k = 0; k < 3; ++k) {
            setKey(ctx, kChapterSepKeys[k], chapterMasks[k]);
            if (chapterMasks[k])
                func |= kChapterFuncBits[k];
        }
    }
    StateStoreBidiFunc(ctx, batch ? 0 : func);
    return 1;
}

int BidiReadOptions(const BidiFunctionTable* t, uint64_t query, SettingsContext* ctx) {
    Reply options;
    if (!options.Fetch(t, query, kBidiItemOptions))
        return 0;
    for (DWORD i = 0, n = options.Count(); i < n; ++i) {
        DWORD code = 0;
        options.At(i, &code);
        const DWORD key = BidiMapOptionCode(code, ctx);
        // An unknown code has key 0 and so no item; the model hook runs only for options whose
        // item was written.
        if (SettingItem* item = itemOf(ctx, key)) {
            ItemWrite(ctx, item, 1);
            int flag = 0;
            ModelOnOptionKey(key, code, &flag, ctx);
        }
    }
    return 1;
}

int BidiReadMemory(const BidiFunctionTable* t, uint64_t query, SettingsContext* ctx) {
    Reply memory;
    if (!memory.Fetch(t, query, kBidiItemMemory))
        return 0;
    DWORD kilobytes = 0;
    // A reply shorter than four bytes or a result of -1 leaves the memory setting as it was.
    if (!memory.At(0, &kilobytes) || memory.Result() == -1)
        return 1;
    // A size that the memory setting does not offer is not written.
    SettingItem* item = itemOf(ctx, Key::rdmPrinterMemory);
    // Whole megabytes, rounded down: 524288 KB gives 512, and 1000 KB gives 0.
    const DWORD megabytes = kilobytes / 1024;
    if (ItemIsStoredValueMapped(ctx, item, megabytes))
        ItemWrite(ctx, item, megabytes);
    return 1;
}

int BidiReadSystemVersion(const BidiFunctionTable* t, uint64_t query, SettingsContext* ctx) {
    Reply version;
    if (!version.Fetch(t, query, kBidiItemSystemVersion, 16))
        return 0;
    // An empty answer does not erase the key; BidiRunAcquisition clears the version texts when the
    // acquisition fails.
    if (version.Answered() && version.Result() != 0)
        setReplyText(ctx, Key::rdmSystemVersion, version);
    return 1;
}

int BidiReadCustomPaperTypes(const BidiFunctionTable* t, uint64_t query, SettingsContext* ctx) {
    Reply count, media, names, charsets;
    if (!count.Fetch(t, query, kBidiItemCustomCount))
        return 0;
    if (!count.Answered() || count.Result() <= 0)
        return 1;
    // The number of custom media is the return value of the data call, not a value inside the
    // reply.
    const auto n = static_cast<DWORD>(count.Result());
    // The name buffer has room for 257 bytes per medium, 256 for the name and one for its end: 3
    // media ask for at least 771 bytes.
    if (!media.Fetch(t, query, kBidiItemCustomMedia) ||
        !names.Fetch(t, query, kBidiItemCustomNames, n * 257) ||
        !charsets.Fetch(t, query, kBidiItemCustomCharsets))
        return 0;
    if (!media.Answered() || !names.Answered() || !charsets.Answered())
        return 1;
    setKey(ctx, Key::wdmCustomMediaDataNum, n);
    const char* name = names.Text();
    const char* end = names.Text() + names.Size();
    const CustomMediaRow* row = ModelCustomMediaKeys();
    // Stops at whichever ends first, the device's count or the key table, whose last row has
    // optionValue 0.
    for (DWORD i = 0; i < n && row->optionValue != 0; ++i, ++row) {
        DWORD value = 0;
        if (media.At(i, &value))
            setKey(ctx, row->baseMediaKey, mediaValue(ctx, value));
        // The names stand one after another, each ended by a zero: after "Plain" at offset 0 the
        // next starts at offset 6. The test against end keeps the reading inside the reply when
        // there are fewer names than media.
        if (name < end) {
            const size_t length = strnlen(name, static_cast<size_t>(end - name));
            setText(ctx, row->nameKey, name, std::min<size_t>(length, 256));
            // Steps by the full length, not by the length cut to 256, so an overlong name does not
            // shift the ones after it.
            name += length + 1;
        }
        if (charsets.At(i, &value))
            setKey(ctx, row->nameCharsetKey, value);
    }
    return 1;
}

namespace {

// Starts the sub-query; false (with the error recorded) when it cannot be had.
bool openSubQuery(const BidiFunctionTable* t, uint64_t printer, uint64_t* query,
                  SettingsContext* ctx) {
    // A zero return with last error kBidiErrorPending still counts as an opened query.
    if (t->openQueryEx(printer, query, kBidiItemSubQuery, 1) != 0 ||
        GetLastError() == kBidiErrorPending)
        return true;
    BidiRecordApiError(ctx);
    return false;
}

// Reads one text sub-item into its key; false when the device gave no reply.
bool readSubText(const BidiFunctionTable* t, uint64_t query, uint32_t sub, unsigned key,
                 uint32_t minBytes, SettingsContext* ctx) {
    Reply text;
    if (!text.FetchSub(t, query, sub, minBytes))
        return false;
    // An empty text leaves the key alone but still returns true: the device did reply, and the
    // caller may go on to the next sub-item.
    if (text.Result() != 0)
        setReplyText(ctx, key, text);
    return true;
}

} // namespace

int BidiReadEmulationInfo(const BidiFunctionTable* t, uint64_t printer, uint64_t query,
                          SettingsContext* ctx) {
    // The sub-query's handle replaces the local copy of query; the caller's handle does not
    // change. Failures below still return 1, because these texts are extras that must not undo an
    // acquisition.
    if (!openSubQuery(t, printer, &query, ctx))
        return 1;
    BYTE raw[4] = {};
    uint32_t needed = 0;
    // A successful call without data sets the memory type to 1 and ends the reading. With data,
    // the value 2 gives 0 and other values give 1. A failed call leaves the key and goes on with
    // the emulation version.
    if (t->getValueEx(query, kBidiItemSubQuery, kBidiSubMemoryType, raw, 4, &needed) != 0) {
        if (needed == 0) {
            setKey(ctx, Key::rdmMemoryType, 1);
            return 1;
        }
        setKey(ctx, Key::rdmMemoryType, LoadLe32(raw) == 2 ? 0 : 1);
    }
    if (!readSubText(t, query, kBidiSubEmulationVersion, Key::rdmEmulationVersion, 16, ctx))
        return 1;
    readSubText(t, query, kBidiSubOther, Key::rdmOther, 33, ctx);
    return 1;
}

int BidiReadEmulationVersion(const BidiFunctionTable* t, uint64_t printer, uint64_t query,
                             SettingsContext* ctx) {
    if (openSubQuery(t, printer, &query, ctx))
        readSubText(t, query, kBidiSubEmulationVersion, Key::rdmEmulationVersion, 16, ctx);
    return 1;
}

int BidiApplyVersionAnswers(const BidiFunctionTable* t, uint64_t printer, uint64_t query,
                            SettingsContext* ctx) {
    const int result = BidiReadSystemVersion(t, query, ctx);
    // The emulation version is tried only when the system version did not run out of memory, and
    // its own outcome does not change the result.
    if (result == 1)
        BidiReadEmulationVersion(t, printer, query, ctx);
    return result;
}

int BidiApplyAllAnswers(const BidiFunctionTable* t, uint64_t printer, uint64_t query,
                        SettingsContext* ctx) {
    BYTE* area = ModelGetExtendedArea(ctx);
    const WORD areaSize = ModelExtendedAreaSize();
    // The copy is made before any key is cleared. Without an area or without memory for the copy,
    // nothing has been touched yet.
    BYTE* snapshot = area ? static_cast<BYTE*>(GlobalAlloc(GPTR, areaSize)) : nullptr;
    if (!snapshot)
        return 0;
    std::memcpy(snapshot, area, areaSize);
    // Cleared first because the readers only write what the device reports: an option that was
    // removed would otherwise stay set. The tray set is left to BidiReadTrays.
    for (unsigned set : kClearedSets)
        clearKeySet(ctx, set);
    int ok = BidiReadTrays(t, query, ctx) && BidiReadOptions(t, query, ctx) &&
             BidiReadMemory(t, query, ctx) && BidiReadSystemVersion(t, query, ctx);
    if (ok && customMediaOn(ctx))
        ok = BidiReadCustomPaperTypes(t, query, ctx);
    if (!ok) {
        // Takes back the cleared sets and what the earlier readers wrote into the area, for
        // instance the tray keys when memory runs out at the options.
        std::memcpy(area, snapshot, areaSize);
        GlobalFree(snapshot);
        return 0;
    }
    GlobalFree(snapshot);
    CtxNotifyModules(ctx, kModEventAcquired, nullptr);
    // Runs before the save, so that its keys are set when the area is stored. Its result is not
    // needed, as it returns 1 in each case.
    BidiReadEmulationInfo(t, printer, query, ctx);
    StoreSaveArea(ctx->printer, ctx, AREA_EXTENDED, kStoreModeStorable);
    StoreLockFollowMemory(ctx->printer, ctx);
    return 1;
}

// ---- The acquisition.

int BidiProbePrinter(SettingsContext* ctx, DWORD flags) {
    // Loads a library of its own and releases it before returning; BidiQueryDevice loads and opens
    // again.
    BidiLibrary library(ctx, flags);
    if (!library.Ready())
        return 0;
    const bool opened = library.Open(ctx);
    library.Close();
    return opened ? 1 : 0;
}

namespace {

// Exact, case-sensitive comparison.
bool sameText(const WCHAR* a, const WCHAR* b) {
    while (*a && *a == *b)
        ++a, ++b;
    // Equal only when both texts have ended: "ab" against "abc" stops at the terminator and 'c',
    // which differ.
    return *a == *b;
}

// The model names the driver accepts from the device; false on a mismatch.
bool modelAccepted(SettingsContext* ctx, const WCHAR* reported, const WCHAR* driverModel) {
    if (!BidiIsModelCheckEnabled(ctx))
        return true;
    const WCHAR* ini = PathGetModelIni(ctx);
    const WCHAR* driver = EnvGetDriverName(ctx);
    WCHAR section[16];
    WCHAR entry[kModelNameChars];
    // Walks the sections Models1, Models2 and so on under the driver's name, one accepted model
    // name per section, up to Models999.
    for (int i = 1; i < 1000; ++i) {
        wsprintfW(section, W("Models%d"), i);
        entry[0] = 0;
        GetPrivateProfileStringW(section, driver, W(""), entry, kModelNameChars, ini);
        // The first section without an entry ends the search. If that is Models1, nothing is
        // listed for this driver and the reported name must equal the driver's own model name;
        // after a listed but different name it is a mismatch.
        if (entry[0] == 0)
            return i == 1 && sameText(reported, driverModel);
        if (sameText(reported, entry))
            return true;
    }
    return false;
}

} // namespace

int BidiQueryDevice(SettingsContext* ctx, DWORD flags) {
    // One block holds both names; the second starts 33 characters in, and a single GlobalFree
    // releases them.
    WCHAR* names = static_cast<WCHAR*>(GlobalAlloc(GPTR, 2 * kModelNameChars * sizeof(WCHAR)));
    if (!names)
        return 0;
    WCHAR* reported = names;
    WCHAR* driverModel = names + kModelNameChars;
    int result = 0;
    if (EnvGetModelName(ctx, driverModel)) {
        BidiLibrary library(ctx, flags);
        const BidiFunctionTable* t = library.Table();
        if (!library.Ready()) {
            result = 0;
        } else if (!library.Open(ctx) ||
                   t->getModelName(library.Printer(), 0, reported, kModelNameChars) == 0) {
            BidiRecordApiError(ctx);
        } else if (reported[kModelNameChars - 1] = 0; modelAccepted(ctx, reported, driverModel)) {
            // Reached only when the reported name was accepted. A mismatch leaves the result at 0
            // and records no API error.
            uint32_t queryFlags =
                (flags & kBidiVersionOnly) ? kBidiQueryVersionOnly : kBidiQueryFull;
            if (!(flags & kBidiVersionOnly) && customMediaOn(ctx))
                queryFlags |= kBidiQueryCustomMedia;
            uint64_t query = 0;
            uint32_t ignored = 0;
            // As with the sub-query, a zero return is a failure only when the last error is not
            // kBidiErrorPending.
            if (t->openQuery(library.Printer(), &query, queryFlags, &ignored) == 0 &&
                GetLastError() != kBidiErrorPending) {
                BidiRecordApiError(ctx);
            } else {
                result = (flags & kBidiVersionOnly)
                             ? BidiApplyVersionAnswers(t, library.Printer(), query, ctx)
                             : BidiApplyAllAnswers(t, library.Printer(), query, ctx);
            }
        }
        // Has to come before the end of this block, where the library's destructor unloads the
        // code that Close() calls.
        library.Close();
    }
    GlobalFree(names);
    return result;
}

int BidiSetAvailableFlag(SettingsContext* ctx) {
    StateStoreBiDirect(ctx, !CtxTestFeatureBit(kFeatureNoBidi) && BidiIsSupportEnabled(ctx));
    return 1;
}

int BidiRunAcquisition(SettingsContext* ctx, void* state, DWORD flags) {
    if (!ctx || !ctx->work)
        return 0;
    // Where bidi is switched off there is nothing to acquire, and that counts as success: the flag
    // is cleared and 1 returned.
    if (CtxTestFeatureBit(kFeatureNoBidi)) {
        StateStoreBiDirect(ctx, 0);
        return 1;
    }
    // With remote status state 1 the function leaves before any flag or key is changed.
    if ((CtxTestFeatureBit(kFeatureRemoteSyncom) || CtxTestFeatureBit(kFeatureRemoteCmbidi)) &&
        BidiGetRemoteStatusState(ctx) == 1)
        return 1;
    if (!BidiIsSupportEnabled(ctx)) {
        StateStoreBiDirect(ctx, 0);
        return 1;
    }
    int result = 0;
    // The probe comes first, so a printer that cannot be opened costs no model check or query.
    if (EnvIsBidiEnabled(ctx) && BidiProbePrinter(ctx, flags))
        result = BidiQueryDevice(ctx, flags);
    if (result) {
        BidiWritePrinterFlag(ctx->printer, 1, ctx);
        BidiWritePrinterFunc(ctx->printer, StateGetBidiFunc(ctx), ctx);
        StateStoreBiDirect(ctx, 1);
        // The result is kept in one place: where printer data can be used the ini section is
        // deleted, since BidiEnsureAcquired would otherwise prefer it. Else the settings go to the
        // ini file, except in server-client mode 1.
        if (BidiCanUsePrinterData(ctx))
            BidiDeleteIniSection(ctx);
        else if (StateGetServerClientMode(ctx) != 1)
            BidiSaveIniSettings(ctx);
    } else {
        StateStoreBiDirect(ctx, 0);
        // A length of 0 stores an empty text, so no version from an earlier acquisition remains
        // after a failure.
        setText(ctx, Key::rdmSystemVersion, "", 0);
        setText(ctx, Key::rdmEmulationVersion, "", 0);
    }
    return result;
}

int BidiAcquireSettings(SettingsContext* ctx) {
    return BidiRunAcquisition(ctx, nullptr, kBidiBareName);
}

int BidiAcquireWithState(SettingsContext* ctx, void* state) {
    return BidiRunAcquisition(ctx, state, kBidiWithState);
}

int BidiEnsureAcquired(SettingsContext* ctx, int acquire) {
    // An ini section outranks the flag on the printer; in mode 1, or without a section, the
    // printer's flag decides.
    bool earlier = false;
    if (StateGetServerClientMode(ctx) != 1 && BidiHasIniSection(ctx))
        earlier = BidiIsIniFlagSet(ctx) != 0;
    else
        earlier = BidiIsPrinterFlagSet(ctx->printer, ctx) != 0;
    // An earlier acquisition is not repeated: only the availability flag is worked out again from
    // the switches, without contacting the device.
    if (earlier)
        return BidiSetAvailableFlag(ctx);
    if (acquire)
        return BidiAcquireSettings(ctx);
    StateStoreBiDirect(ctx, 0);
    return 0;
}

void BidiCopyDefaultTrays(SettingsContext* ctx) {
    if (PresetHasBatchInstallFile(ctx))
        return;
    // The default-tray keys read here include those BidiReadTrays writes, so this must run after
    // an acquisition to pass on its trays. The cover default serves both the front and the back
    // cover.
    const uint64_t cover = ItemGetValue(ctx, Key::rdmCoverDefTray, nullptr);
    setKey(ctx, Key::rdmCoverInputTray, cover);
    setKey(ctx, Key::rdmBackCoverInputTray, cover);
    setKey(ctx, Key::rdmMPInputTray, ItemGetValue(ctx, Key::rdmMPDefTray, nullptr));
    setKey(ctx, Key::rdmReverseCoverInputTray,
           ItemGetValue(ctx, Key::rdmReverseCoverDefTray, nullptr));
    setKey(ctx, Key::wdmChapterTray, ItemGetValue(ctx, Key::rdmChapterDefTray1, nullptr));
}
