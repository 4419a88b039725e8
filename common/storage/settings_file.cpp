// Settings files: the reader and writer of a context's settings in INI form, their header,
// the choice of items, the extended keys, the printer-level section, the administrator lock
// check, and the load and save of a file as it stands.
#include "common/base/store_writes.h"
#include "common/storage/settings_file.h"

#include "common/settings/library_builds.h"
#include "common/storage/admin_lock_data.h"
#include "common/settings/module_seam.h"
#include "common/catalogue/key_ids.h"
#include "common/settings/admin_locks.h"

#include "common/rules/desc_query.h"
#include "common/rules/devmode_validate.h"
#include "common/base/str_convert.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/context_state.h"
#include "common/settings/devmode.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/work_area.h"
#include "common/storage/printer_info.h"
#include "common/storage/ini_key_index.h"
#include "common/storage/paths.h"
#include "common/storage/persistence.h"
#include "common/settings/process_services.h"
#include "common/storage/store_ini.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/file_services.h"
#include "common/storage/devmode_versions.h"
#include "common/storage/storable_keys.h"
#include "common/base/wide_path.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kTextBufferBytes = 32768;
// The first buffer a merge reads a section's lines into (characters) when the file's size is
// not known.
constexpr size_t kSectionReadChars = 4096;
constexpr uint32_t kTextBufferLimit = 1u << 22;

bool inPresetClass(const SettingItem* item) {
    return (item->state & 0xC) != 0;
}
bool inQualityClass(const SettingItem* item) {
    return (item->state & 0x30) != 0;
}
bool inStampClass(const SettingItem* item) {
    return (item->state & 0xC0) != 0;
}

// The key name under which an item travels: its name, or its id (written into `digits`) for an
// unnamed public field.
using KeyDigits = WCHAR[16];
const WCHAR* valueNameOf(SettingsContext* ctx, const SettingItem* item, KeyDigits& digits) {
    const WCHAR* name = ItemGetKeyName(ctx, static_cast<unsigned>(item->id));
    if (name && name[0])
        return name;
    wsprintfW(digits, W("%u"), static_cast<unsigned>(item->id));
    return digits;
}

// Gives an item the section and value name of one transfer and puts its own back after it.
struct TransferName {
    SettingItem* item;
    const WCHAR* section;
    const WCHAR* valueName;
    TransferName(SettingItem* i, const WCHAR* sec, const WCHAR* name)
        : item(i), section(i->section), valueName(i->valueName) {
        i->section = sec;
        i->valueName = name;
    }
    ~TransferName() {
        item->section = section;
        item->valueName = valueName;
    }
};

// Reads the keys of one section: from the file's image when the section is in it, else
// through the private-profile functions.
struct SectionReader {
    const WCHAR* path;
    WString section; // transformed
    const char* body;
    uint32_t cursor;
    std::optional<StoreIniSectionIndex> index; // of `body`, made at its first read

    SectionReader(const WCHAR* p, WString transformed, const char* b)
        : path(p), section(std::move(transformed)), body(b), cursor(0) {}
    const StoreIniSectionIndex* bodyIndex() {
        if (!index || index->Body() != body)
            index.emplace(body);
        return &*index;
    }

    // Whether a key read may find anything: the image's section, or a section of the file that
    // holds at least one key as the private-profile functions see it (asked once, not once a key).
    bool mayHoldKeys() const {
        if (body)
            return true;
        WCHAR names[4] = {};
        return GetPrivateProfileStringW(section.c_str(), nullptr, W(""), names, 4, path) != 0;
    }
    int read(const WCHAR* key, const WCHAR* def, WCHAR* dst, DWORD size) {
        if (body)
            return StoreIniReadString(key, def, dst, size, body, &cursor, bodyIndex());
        return static_cast<int>(
            GetPrivateProfileStringW(section.c_str(), key, def, dst, size, path));
    }
    int readInt(const WCHAR* key, int def) {
        WCHAR text[16] = {};
        if (read(key, W(""), text, 16) == 0)
            return def;
        return static_cast<int>(StoreParseNumber(text));
    }
};

// Characters that any section of the file takes at most as the private-profile functions give
// it (every character takes a byte of the file at least, every line one line end, the list two
// terminators), within the merge's limit; the smallest first buffer for a file not there.
size_t sectionReadBound(const WCHAR* path) {
    HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return kSectionReadChars;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    CloseHandle(file);
    if (size == INVALID_FILE_SIZE || high != 0 || size >= kTextBufferLimit - 4)
        return kTextBufferLimit;
    return size + 4;
}

// What n characters hold: any character beyond ASCII, any CR or LF. Looked at four a step, with
// one test a step (the lines of a section are looked at once each on every save).
struct TextKinds {
    bool ascii;
    bool lineEnds;
};
TextKinds kindsOf(const WCHAR* s, size_t n) {
    constexpr uint64_t kOnes = 0x0001000100010001u, kHigh = 0x8000800080008000u;
    // Non-zero when a 16-bit place of v is 0.
    auto zeroIn = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    uint64_t any = 0, ends = 0;
    auto look = [&](uint64_t w) {
        any |= w;
        ends |= zeroIn(w ^ (kOnes * W('\r'))) | zeroIn(w ^ (kOnes * W('\n')));
    };
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t w = 0;
        std::memcpy(&w, s + i, sizeof w);
        look(w);
    }
    if (i < n) {
        uint64_t w = 0; // the places past the end are 0: neither beyond ASCII nor a line end
        std::memcpy(&w, s + i, (n - i) * sizeof(WCHAR));
        look(w);
    }
    return {(any & ~(kOnes * 0x7F)) == 0, ends != 0};
}

// The "key=value" lines of one section, gathered for one write as a write of the section takes
// them (each terminated). Each line is what its ANSI form in the file gives back: ASCII lines
// where the code page keeps ASCII as it is are taken as they stand, any other line goes to its
// ANSI form and back. A section whose ANSI lines would not fit the limit is not written.
struct SectionWriter {
    // The lines, each terminated: `used` characters of a block of `room`.
    std::unique_ptr<WCHAR[]> chars;
    size_t used = 0, room = 0;
    // The ANSI bytes of the lines with their line ends.
    size_t bytes = 0;
    // Whether the code page keeps ASCII as it is, asked once a section.
    bool asciiAsIs = false;

    bool open() {
        asciiAsIs = StrAsciiConvertsAsIs();
        return true;
    }
    bool append(const WCHAR* key, const WCHAR* value) { return add(key, value); }
    bool appendItem(HANDLE, SettingsContext* ctx, SettingItem* item, const WCHAR*) {
        return StoreGatherIniItem(
                   ctx, item,
                   [](void* writer, const WCHAR* key, const WCHAR* text) {
                       return static_cast<SectionWriter*>(writer)->add(key, text) ? 1 : 0;
                   },
                   this) != 0;
    }
    // The lines gathered, each terminated.
    WString lines() const { return WString(chars.get(), used); }

    // n more characters at the end of the lines.
    WCHAR* extend(size_t n) {
        if (used + n > room) {
            const size_t bigger = std::max({room * 2, used + n, size_t{kTextBufferBytes / 2}});
            auto block = std::make_unique<WCHAR[]>(bigger);
            if (used)
                std::memcpy(block.get(), chars.get(), used * sizeof(WCHAR));
            chars = std::move(block);
            room = bigger;
        }
        WCHAR* at = chars.get() + used;
        used += n;
        return at;
    }
    bool add(const WCHAR* key, const WCHAR* text) {
        if (!key || !text)
            return false;
        if (!key[0])
            return true;
        if (asciiAsIs) {
            const size_t k = std::char_traits<WCHAR>::length(key);
            const size_t t = std::char_traits<WCHAR>::length(text);
            const TextKinds keyKinds = kindsOf(key, k), textKinds = kindsOf(text, t);
            if (keyKinds.ascii && !keyKinds.lineEnds && textKinds.ascii) {
                if (!fits(k + 1 + t + 2))
                    return false;
                WCHAR* line = extend(k + 1 + t + 1);
                std::memcpy(line, key, k * sizeof(WCHAR));
                line[k] = W('=');
                WCHAR* value = line + k + 1;
                std::memcpy(value, text, t * sizeof(WCHAR));
                value[t] = W('\0');
                // A line end in the value is a blank, as in its ANSI form.
                if (textKinds.lineEnds)
                    for (size_t i = 0; i < t; ++i)
                        if (value[i] == W('\r') || value[i] == W('\n'))
                            value[i] = W(' ');
                return true;
            }
        }
        return addThroughAnsi(key, text);
    }
    bool fits(size_t need) {
        // As the ANSI text of the section within the limit, with its terminator.
        if (bytes + need >= kTextBufferLimit)
            return false;
        bytes += need;
        return true;
    }
    // The line made ANSI as the file holds it and widened back; every line end in it (CR LF, or
    // a lone CR or LF) becomes one terminator.
    bool addThroughAnsi(const WCHAR* key, const WCHAR* text) {
        const size_t chars =
            std::char_traits<WCHAR>::length(key) + std::char_traits<WCHAR>::length(text);
        std::vector<char> ansi(2 * chars + 8, '\0');
        uint32_t cursor = 0;
        if (!StoreIniAppend(&cursor, key, text, ansi.data(), static_cast<uint32_t>(ansi.size())) ||
            !fits(cursor))
            return false;
        WString wide(static_cast<size_t>(cursor) + 2, W('\0'));
        StrAnsiToWide(wide.data(), ansi.data(), static_cast<int>(wide.size()));
        const WCHAR* w = wide.c_str();
        const size_t n = std::char_traits<WCHAR>::length(w);
        for (size_t i = 0; i < n; ++i) {
            if (w[i] == W('\r') && i + 1 < n && w[i + 1] == W('\n'))
                ++i;
            *extend(1) = (w[i] == W('\r') || w[i] == W('\n')) ? W('\0') : w[i];
        }
        return true;
    }
    // Replaces the section of the file by the lines gathered.
    bool commit(const WCHAR* section, const WCHAR* path) {
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
        *extend(1) = W('\0'); // the list's end
        const bool written = SetFileWriteSection(section, chars.get(), path) != 0;
        --used;
        return written;
    }
    // Writes the lines gathered into the section in one write: each replaces the line of the
    // same key, the section's other lines stay.
    bool merge(const WCHAR* section, const WCHAR* path) const {
        if (used == 0)
            return true;
        WString s(section);
        StoreIniSectionName(s.data());
        // One read into a buffer the file's size bounds (its lines come back without their line
        // ends and blanks); a file of unknown size doubles a small buffer until the section fits.
        // The buffer is not cleared: the read writes what it answers.
        size_t chars = sectionReadBound(path);
        std::unique_ptr<WCHAR[]> buffer;
        WString old;
        for (;;) {
            buffer.reset(new WCHAR[chars]);
            const DWORD got =
                GetPrivateProfileSectionW(s.c_str(), buffer.get(), static_cast<DWORD>(chars), path);
            if (got + 2 < chars) {
                old.assign(buffer.get(), got);
                break;
            }
            if (chars >= kTextBufferLimit)
                return false;
            chars = std::min<size_t>(chars * 2, kTextBufferLimit);
        }
        buffer.reset();
        auto split = [](const WString& list) {
            std::vector<WString> out;
            for (size_t at = 0; at < list.size();) {
                const size_t end = list.find(W('\0'), at);
                const size_t stop = end == WString::npos ? list.size() : end;
                if (stop > at)
                    out.emplace_back(list, at, stop - at);
                at = stop + 1;
            }
            return out;
        };
        // A line's key is its text before "=" (the whole line without one); each new line
        // replaces the first line of its key, else joins the end.
        auto keyOf = [](const WString& line) { return line.substr(0, line.find(W('='))); };
        std::vector<WString> merged = split(old);
        IniKeyIndex keys;
        for (size_t i = 0; i < merged.size(); ++i)
            if (!keys.Add(keyOf(merged[i]), static_cast<int32_t>(i)))
                return false;
        for (const WString& line : split(lines())) {
            const WString key = keyOf(line);
            if (const int32_t at = keys.Find(key); at >= 0) {
                merged[static_cast<size_t>(at)] = line;
            } else {
                merged.push_back(line);
                if (!keys.Add(key, static_cast<int32_t>(merged.size() - 1)))
                    return false;
            }
        }
        WString list;
        for (const WString& m : merged) {
            list += m;
            list += W('\0');
        }
        list += W('\0');
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
        return SetFileWriteSection(s.c_str(), list.c_str(), path) != 0;
    }
};

WString chooseSection(SettingsContext* ctx, DWORD flags) {
    WString s;
    if ((flags & kSfRead) && (flags & (kSfCopy | kSfDefault)))
        s = SetFileGetRegionSection(ctx);
    else if (flags & kSfRsdSection)
        s = kRsdSection;
    else
        s = EnvGetPrinterName(ctx);
    StoreIniSectionName(s.data());
    return s;
}

int64_t currentNumber(SettingsContext* ctx, unsigned id) {
    return static_cast<int32_t>(ItemGetValue(ctx, id, nullptr));
}

// Keys that a plain load leaves out (header and status fields, computed keys, printer-level
// keys and the stored job data).
bool plainLoadSkips(unsigned id) {
    if (ModelFixedSetHas(4, static_cast<LONG>(id)))
        return true;
    if ((id >= 697 && id <= 914) || (id >= 1250 && id <= 1543) || (id >= 10001 && id <= 10434))
        return true;
    switch (id) {
    case 207:
    case 208:
    case 608:
    case 609:
    case 610:
    case 682:
    case 683:
    case 562:
    case 563:
        return true;
    default:
        return false;
    }
}

// plainLoadSkips of every id an item may have, found once: the walk of a plain load asks it of
// every item.
bool plainLoadSkipsId(unsigned id) {
    constexpr unsigned kIds = 0x4000; // past the last id of the catalogue (10434)
    static const std::vector<bool> skips = [] {
        std::vector<bool> all(kIds);
        for (unsigned i = 0; i < kIds; ++i)
            all[i] = plainLoadSkips(i);
        return all;
    }();
    return id < kIds ? skips[id] : plainLoadSkips(id);
}

bool plainSaveSkips(unsigned id) {
    return id == 207 || id == 208 || (id >= 608 && id <= 610) || (id >= 681 && id <= 683);
}

// Runs the conversion rule after a file of an older minor version was loaded.
DWORD conversionFrom(DWORD fileVersion) {
    const DWORD current =
        static_cast<DWORD>(ModelSlotNumber(ModelTemplateRecord(), kModelPrivateVersion));
    if (fileVersion >= 300 && current >= 300 && SetFileCompareVersions(fileVersion, current) == 1)
        return fileVersion;
    return 0;
}

// A header with the model code and language, checked on reading.
bool fullHeader(DWORD flags) {
    return !(flags & (kSfStamp | kSfFreeSize | kSfFreeSizeSrc | kSfDefault | kSfCopy));
}

int checkHeader(SectionReader& reader, DWORD flags, SettingsContext* ctx, int sameMajor,
                DWORD* convertFrom) {
    *convertFrom = 0;
    if (flags & (kSfStamp | kSfFreeSize)) {
        if (!(flags & kSfCopy)) {
            const int version = reader.readInt(W("RstVersion"), 0xFFFF);
            if (version != 0xFFFF)
                *convertFrom = conversionFrom(static_cast<DWORD>(version));
        }
        return 1;
    }
    if (flags & (kSfFreeSizeSrc | kSfDefault))
        return 1;
    if (flags & kSfCopy)
        return 1;
    const int version = reader.readInt(W("RstVersion"), 0xFFFF);
    const int machine = reader.readInt(W("RstMachine"), 0xFFFF);
    const int language = reader.readInt(W("RstLanguage"), 0xFFFF);
    if (version == 0xFFFF || machine == 0xFFFF || language == 0xFFFF)
        return 0;
    const ModelRecord* model = ctx->model ? ctx->model : ModelTemplateRecord();
    if (static_cast<uint64_t>(machine) != ModelSlotNumber(model, kModelCode))
        return 0;
    if (static_cast<uint64_t>(language) != ItemGetValue(ctx, Key::rdmLanguageID, nullptr))
        return 0;
    const DWORD rst = static_cast<DWORD>(ModelSlotNumber(model, kModelRstVersion));
    if (sameMajor ? !PresetSameMajorVersion(static_cast<DWORD>(version), rst)
                  : static_cast<DWORD>(version) != rst)
        return 0;
    *convertFrom = conversionFrom(static_cast<DWORD>(version));
    return 1;
}

struct HeaderKey {
    const WCHAR* key;
    unsigned value;
};

// The header keys in their order: "RstVersion" alone for a short header.
int headerKeys(SettingsContext* ctx, bool shortHeader, HeaderKey (&keys)[4]) {
    const ModelRecord* model = ctx->model ? ctx->model : ModelTemplateRecord();
    keys[0] = {W("RstVersion"), static_cast<unsigned>(ModelSlotNumber(model, kModelRstVersion))};
    if (shortHeader)
        return 1;
    keys[1] = {W("RstMachine"), static_cast<unsigned>(ModelSlotNumber(model, kModelCode))};
    keys[2] = {W("RstLanguage"),
               static_cast<unsigned>(ItemGetValue(ctx, Key::rdmLanguageID, nullptr))};
    keys[3] = {W("RstOSKind"), static_cast<unsigned>(ItemGetValue(ctx, Key::rdmOSKind, nullptr))};
    return 4;
}

bool writeHeader(SectionWriter& writer, DWORD flags, SettingsContext* ctx) {
    if (!(flags & (kSfStamp | kSfFreeSize)) && (flags & (kSfFreeSizeSrc | kSfDefault)))
        return true;
    HeaderKey keys[4];
    const int n = headerKeys(ctx, (flags & (kSfStamp | kSfFreeSize)) != 0, keys);
    for (int i = 0; i < n; ++i) {
        WCHAR text[16] = {};
        wsprintfW(text, W("%u"), keys[i].value);
        if (!writer.append(keys[i].key, text))
            return false;
    }
    return true;
}

// The locked settings of the file must equal the current ones.
int transferLockKeys(SettingsContext* ctx, SectionReader& reader) {
    struct LockedKey {
        unsigned key;
        unsigned lock;
    };
    static constexpr LockedKey kLocked[] = {
        {13, Key::rdmLock000InfoBitTray},       {54, Key::rdmLock000InfoBitMedia},
        {56, Key::rdmLock000InfoBitNupKind},    {91, Key::rdmLock000InfoBitNupKind},
        {209, Key::rdmLock000InfoBitPrintType}, {58, Key::rdmLock000InfoBitDuplex},
        {15, Key::rdmLock001InfoBitColor},      {152, Key::rdmLock000InfoBitResolution},
        {38, Key::rdmLock000InfoBitResolution}, {39, Key::rdmLock000InfoBitResolution},
    };
    for (const LockedKey& k : kLocked) {
        if (!ItemGetValue(ctx, k.lock, nullptr))
            continue;
        if (k.key == 152) {
            const int both = StoreCheckResolutionLock(ctx);
            if (both < 0)
                return 0;
            if (both != 1)
                continue;
        }
        SettingItem* item = ItemFind(ctx, k.key);
        if (!item)
            continue;
        WCHAR text[16] = {};
        KeyDigits digits = {};
        if (reader.read(valueNameOf(ctx, item, digits), W(""), text, 16) == 0)
            return 0;
        const int64_t fileValue = static_cast<int32_t>(StoreParseNumber(text));
        if (k.key == 91 && ItemGetValue(ctx, Key::rdmLock000InfoBitNupKindAll, nullptr)) {
            if (fileValue < 1 || fileValue > 4)
                return 0;
        } else if (fileValue != currentNumber(ctx, k.key)) {
            return 0;
        }
    }
    return 1;
}

// Whether the walk leaves out the item at index i (rules applied in order); `item` may be
// replaced by the custom size work value that stands at that index.
enum class Walk { Take, Skip, End };

Walk chooseItem(SettingsContext* ctx, DWORD flags, int i, SettingItem** itemInOut) {
    SettingItem* item = *itemInOut;
    const auto id = static_cast<unsigned>(item->id);
    const bool reading = flags & kSfRead;
    const DWORD plain = SetFileCoreFlags(flags);
    if ((flags & kSfPreset) && (reading || (flags & (kSfCopy | kSfDriverSection))) &&
        !inPresetClass(item))
        return Walk::Skip;
    if ((flags & kSfQuality) && !inQualityClass(item))
        return Walk::Skip;
    if (flags & kSfStamp) {
        if (id >= 1022 && id <= 1032 && !SetFileGetServices()->stampClassAsIs)
            item->state = (item->state & ~static_cast<uint64_t>(0xC0)) | 0x40;
        if (!inStampClass(item))
            return Walk::Skip;
    } else if (!reading && id >= 1022 && id <= 1032) {
        return Walk::Skip;
    }
    if ((flags & kSfDefault) && (id == 0 || ModelFixedSetHas(3, static_cast<LONG>(id))))
        return Walk::Skip;
    if (flags & (kSfFreeSizeSrc | kSfFreeSize)) {
        if (i >= 5)
            return Walk::End;
        const unsigned base = (flags & kSfFreeSizeSrc) ? 920 : 915;
        item = ItemFind(ctx, base + static_cast<unsigned>(i));
        if (!item)
            return Walk::Skip;
        *itemInOut = item;
    }
    const unsigned chosen = static_cast<unsigned>(item->id);
    ModFileItemEvent veto{item, 0};
    CtxNotifyModules(ctx, kModEventFileItem, &veto);
    if (veto.skip)
        return Walk::Skip;
    if ((flags & kSfWorkOnly) && ItemTypeArea(item->typeWord) != AREA_WORK)
        return Walk::Skip;
    if ((flags & kSfExtended) && !PresetIsStorableExtendedKey(item) &&
        !PresetIsStorableCustomMediaKey(ctx, item))
        return Walk::Skip;
    if (plain == kSfRead && plainLoadSkipsId(chosen))
        return Walk::Skip;
    if ((flags & kSfRsdSection) && !inPresetClass(item))
        return Walk::Skip;
    if (chosen == 0 || (chosen >= 1113 && chosen <= 1116))
        return Walk::Skip;
    if ((flags & kSfDefault) && (chosen == 530 || chosen == 531 || chosen == 562 || chosen == 563))
        return Walk::Skip;
    if (chosen >= 1201 && chosen <= 1216)
        return Walk::Skip;
    if (plain == kSfWrite && plainSaveSkips(chosen))
        return Walk::Skip;
    if (!reading && !SetFileIsWritableKey(chosen))
        return Walk::Skip; // secrets never reach a settings file, whatever the flags
    if (!ItemGetKeyName(ctx, chosen) && i > 33)
        return Walk::Skip;
    return Walk::Take;
}

// Reads one item from the section; 1 when a value was taken.
int readItem(SettingsContext* ctx, SettingItem* item, SectionReader& reader) {
    KeyDigits digits = {};
    const WCHAR* name = valueNameOf(ctx, item, digits);
    int taken = 0;
    {
        TransferName as(item, reader.section.c_str(), name);
        taken = reader.body ? StoreLoadIniItem(ctx, item, reader.path, reader.body, &reader.cursor,
                                               reader.bodyIndex())
                            : StoreLoadIniItem(ctx, item, reader.path, nullptr, nullptr);
    }
    if (!taken)
        return 0;
    item->state = (item->state & ~ITEM_FLAG_CHANGED_MASK) | 1;
    ctx->work->dirty = 1;
    return 1;
}

// Whether the section holds no setting: only its header and the device mode's own fields
// (dmDeviceName .. dmDriverExtra), which a save writes first and no load takes. A file cut short
// before its first setting would load as nothing while reporting success.
bool holdsNoSetting(SettingsContext* ctx, const char* body) {
    HeaderKey header[4];
    const int headerCount = headerKeys(ctx, false, header);
    for (const char* line = body; *line && *line != '['; line = StoreIniNextLine(line)) {
        const size_t length = std::strcspn(line, "=\r\n");
        if (line[length] != '=')
            continue;
        WString key(length, W('\0'));
        for (size_t i = 0; i < length; ++i)
            key[i] = static_cast<unsigned char>(line[i]);
        bool ignored = false;
        for (int i = 0; i < headerCount && !ignored; ++i)
            ignored = lstrcmpiW(key.c_str(), header[i].key) == 0;
        for (unsigned id = 1; id <= 5 && !ignored; ++id) {
            const WCHAR* name = ItemGetKeyName(ctx, id);
            ignored = name && lstrcmpiW(key.c_str(), name) == 0;
        }
        if (!ignored)
            return false;
    }
    return true;
}

// The public fields the driver's device mode holds: no other bit of dmFields is taken from a
// file.
constexpr DWORD kHeldFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH |
                              DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR |
                              DM_DUPLEX | DM_YRESOLUTION | DM_TTOPTION | DM_COLLATE | DM_FORMNAME |
                              DM_ICMMETHOD | DM_ICMINTENT | DM_MEDIATYPE | DM_DITHERTYPE;

// The fields every merge leaves in the driver's device mode: orientation, copies, source, print
// quality, colour, duplex and the y resolution, with the paper by its size or by its length and
// width. A loaded dmFields without them would leave values in the device mode that no field
// names.
constexpr DWORD kAlwaysFields = DM_ORIENTATION | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY |
                                DM_COLOR | DM_DUPLEX | DM_YRESOLUTION;

bool isTextOrBlock(const SettingItem* item) {
    const uint32_t code = ItemTypeCode(item->typeWord);
    return code == ITEM_TYPE_ANSI || code == ITEM_TYPE_WIDE || code == ITEM_TYPE_ANSI_ALT ||
           code == ITEM_TYPE_WIDE_ALT || code == ITEM_TYPE_BLOCK ||
           (code >= ITEM_TYPE_BLOCK_FIRST && code <= ITEM_TYPE_BLOCK_LAST) ||
           ItemIsPointerKey(static_cast<unsigned>(item->id));
}

// A form the spooler knows; a printer whose forms cannot be listed answers yes.
bool formKnown(HANDLE printer, const WCHAR* name) {
    DWORD needed = 0, returned = 0;
    EnumFormsW(printer, 1, nullptr, 0, &needed, &returned);
    if (needed == 0)
        return true;
    std::vector<BYTE> buffer(needed);
    if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &returned))
        return true;
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    const WString wanted(name, std::char_traits<WCHAR>::length(name));
    for (DWORD i = 0; i < returned; ++i)
        if (forms[i].pName && wanted == forms[i].pName)
            return true;
    return false;
}

// A number read from a file stands only where a user could set it: dmFields within the
// fields the device mode holds, any other key by its description item or legal values (the
// API's own user quality, 160, stands as the checks of a device mode take it).
bool loadedNumberFits(SettingsContext* ctx, SettingItem* item, uint64_t value) {
    const auto id = static_cast<unsigned>(item->id);
    if (id == Key::dmFields) {
        constexpr DWORD kSize = DM_PAPERLENGTH | DM_PAPERWIDTH;
        const bool paper = (value & DM_PAPERSIZE) || (value & kSize) == kSize;
        return (value & ~static_cast<uint64_t>(kHeldFields)) == 0 &&
               (value & kAlwaysFields) == kAlwaysFields && paper;
    }
    if (id == Key::rdmUserPrintMacro && value == 160)
        return true;
    return DmIsItemValueListed(item, id, value, ctx) == 1;
}

// Whether the file's text of a number item is a decimal number, nothing after it, that the
// item's width holds (signed or unsigned): a longer one would lose its high digits on the way
// in and could pass the checks as another value. A missing key answers yes (nothing is read).
bool fileNumberFits(SettingsContext* ctx, SettingItem* item, SectionReader& reader) {
    KeyDigits digits = {};
    WCHAR text[64] = {};
    const int n = reader.read(valueNameOf(ctx, item, digits), W(""), text, 64);
    if (n == 0)
        return true;
    if (n >= 63)
        return false;
    const WCHAR* at = text;
    while (*at == W(' ') || *at == W('\t'))
        ++at;
    const bool negative = *at == W('-');
    if (*at == W('+') || *at == W('-'))
        ++at;
    if (*at < W('0') || *at > W('9'))
        return false;
    uint64_t magnitude = 0;
    for (; *at >= W('0') && *at <= W('9'); ++at) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(*at - W('0'));
        if (magnitude > 0xFFFFFFFFu)
            return false;
    }
    while (*at == W(' ') || *at == W('\t'))
        ++at;
    if (*at)
        return false;
    const uint32_t size = ItemTypeIsBit(ItemTypeCode(item->typeWord))
                              ? 4
                              : std::clamp<uint32_t>(ItemTypeSize(item->typeWord), 1, 4);
    const unsigned bits = 8 * size;
    return negative ? magnitude <= (uint64_t{1} << (bits - 1))
                    : magnitude <= (uint64_t{1} << bits) - 1;
}

// readItem, keeping the item's value when the file's is not one a user could set.
// The sides of a saved custom size are read as stored, in range or not: the dialog keeps what
// is typed within the range, and a size is clamped where it is used (printed or listed), so a
// size stored beyond the range is kept, never read as nothing.
bool readAsStored(DWORD flags, const SettingItem* item) {
    const auto id = static_cast<unsigned>(item->id);
    return (flags & kSfFreeSize) && (id == Key::wdmFreeSizeWidth || id == Key::wdmFreeSizeLength);
}

int readChecked(HANDLE printer, SettingsContext* ctx, SettingItem* item, SectionReader& reader,
                bool asStored) {
    if (item->id == Key::dmFormName) {
        WCHAR* form = ctx->devmode->devmode.pub.dmFormName;
        WCHAR kept[CCHFORMNAME];
        std::memcpy(kept, form, sizeof kept);
        if (!readItem(ctx, item, reader))
            return 0;
        form[CCHFORMNAME - 1] = 0;
        if (formKnown(printer, form))
            return 1;
        std::memcpy(form, kept, sizeof kept);
        return 0;
    }
    if (isTextOrBlock(item))
        return readItem(ctx, item, reader);
    if (!fileNumberFits(ctx, item, reader))
        return 0;
    const uint64_t kept = ItemReadCurrent(ctx, item);
    if (!readItem(ctx, item, reader))
        return 0;
    if (asStored || loadedNumberFits(ctx, item, ItemReadCurrent(ctx, item)))
        return 1;
    ItemWrite(ctx, item, kept);
    return 0;
}

} // namespace

int PresetSameMajorVersion(DWORD a, DWORD b) {
    return (static_cast<uint16_t>(a) / 100) == (static_cast<uint16_t>(b) / 100) ? 1 : 0;
}

int PresetCheckRstHeader(const WCHAR* path, const WCHAR* section, DWORD flags, SettingsContext* ctx,
                         const char* body, int sameMajor) {
    SectionReader reader{path, section ? section : W(""), body};
    StoreIniSectionName(reader.section.data());
    DWORD convert = 0;
    const int ok = checkHeader(reader, flags, ctx, sameMajor, &convert);
    if (ok && convert)
        SetFileRunConvertRule(
            convert,
            static_cast<DWORD>(ModelSlotNumber(ModelTemplateRecord(), kModelPrivateVersion)), ctx);
    return ok;
}

int PresetWriteRstHeader(const WCHAR* path, char* buffer, uint32_t bufferSize, SettingsContext* ctx,
                         const WCHAR* section, uint32_t* length, int shortHeader) {
    if (!ctx || (buffer && !length) || (!buffer && (!WideIsDrivePath(path) || !section)))
        return 0;
    HeaderKey keys[4];
    const int n = headerKeys(ctx, shortHeader != 0, keys);
    for (int i = 0; i < n; ++i) {
        WCHAR text[16] = {};
        wsprintfW(text, W("%u"), keys[i].value);
        if (buffer ? !StoreIniAppend(length, keys[i].key, text, buffer, bufferSize)
                   : !SetFileWriteString(section, keys[i].key, text, path))
            return 0;
    }
    return 1;
}

int PresetTransferLockKeys(SettingsContext* ctx, const WCHAR* path, const WCHAR* section, DWORD) {
    if (!ctx || !WideIsDrivePath(path))
        return 0;
    char* image = StoreIniLoad(path);
    if (!image)
        return 0;
    SectionReader reader{path, section ? section : W(""), nullptr};
    StoreIniSectionName(reader.section.data());
    reader.body = StoreIniFindSection(reader.section.c_str(), image);
    const int ok = transferLockKeys(ctx, reader);
    StoreIniFree(image);
    return ok;
}

int PresetTransferSettingsSection(HANDLE printer, const WCHAR* path, DWORD flags,
                                  SettingsContext* ctx) {
    ItemSetLoadResult(ctx, kLoadOk);
    if (!WideIsDrivePath(path) || !ctx || !ctx->itemTable || !ctx->devmode)
        return 0;
    const bool reading = flags & kSfRead;
    const WString section = chooseSection(ctx, flags);
    char* image = nullptr;
    SectionReader reader{path, section, nullptr};
    SectionWriter writer;
    if (reading) {
        image = StoreIniLoad(path);
        if (!image) {
            ItemSetLoadResult(ctx, kLoadUnreadable);
            return 0;
        }
        reader.body = StoreIniFindSection(section.c_str(), image);
    } else if (!writer.open()) {
        return 0;
    }

    int result = 1;
    DWORD convertFrom = 0;
    if (reading) {
        if (!checkHeader(reader, flags, ctx, 1, &convertFrom)) {
            ItemSetLoadResult(ctx, kLoadHeaderRejected);
            if (const SetFileServices* s = SetFileGetServices();
                s->warn && !(flags & (kSfQuiet | kSfQuality)))
                s->warn(ctx, kMsgHeaderRejected, path);
            StoreIniFree(image);
            return 1;
        }
        reader.cursor = 0;
        if (SetFileCoreFlags(flags) == kSfRead && StoreIsAnyLockSet(ctx) &&
            !transferLockKeys(ctx, reader)) {
            ItemSetLoadResult(ctx, kLoadLocked);
            if (const SetFileServices* s = SetFileGetServices(); s->warn)
                s->warn(ctx, kMsgLockedSettingDiffers, path);
            StoreIniFree(image);
            return 0;
        }
        reader.cursor = 0;
        if (SetFileCoreFlags(flags) == kSfRead && reader.body && holdsNoSetting(ctx, reader.body)) {
            ItemSetLoadResult(ctx, kLoadUnreadable);
            StoreIniFree(image);
            return 0;
        }
    } else if (!writeHeader(writer, flags, ctx)) {
        return 0;
    }
    // A file without the section answers every key with its default: no read changes an item.
    const bool keysToRead = reading && reader.mayHoldKeys();
    // The language the header was checked against is the context's; the body cannot change it.
    const bool identityChecked = reading && fullHeader(flags);

    const int n = (flags & kSfExtended) ? ctx->itemTable->count : 1249;
    for (int i = 0; i < n && i < ctx->itemTable->count; ++i) {
        if (i >= 696 && i <= 913)
            continue;
        SettingItem* item = &ctx->itemTable->items[i];
        const Walk walk = chooseItem(ctx, flags, i, &item);
        if (walk == Walk::End)
            break;
        if (walk == Walk::Skip)
            continue;
        if (reading) {
            // A key the file does not hold leaves the item as it is: files of other versions
            // and of other transfers hold other keys.
            if (keysToRead && !(identityChecked && item->id == Key::rdmLanguageID))
                readChecked(printer, ctx, item, reader, readAsStored(flags, item));
            if (SetFileCoreFlags(flags) == kSfRead && item->id == Key::rdmPresetNo)
                ItemSetValue(ctx, Key::rdmPresetNo, 255);
        } else {
            KeyDigits digits = {};
            TransferName as(item, section.c_str(), valueNameOf(ctx, item, digits));
            if (!writer.appendItem(printer, ctx, item, path))
                result = 0;
        }
    }
    if (reading) {
        StoreIniFree(image);
        if (convertFrom)
            SetFileRunConvertRule(
                convertFrom,
                static_cast<DWORD>(ModelSlotNumber(ModelTemplateRecord(), kModelPrivateVersion)),
                ctx);
    } else {
        if (SetFileCoreFlags(flags) == kSfWrite)
            PresetSavePrinterSection(path, kSfDefault, ctx);
        // A section that could not be gathered whole is not written.
        if (!result || !writer.commit(section.c_str(), path))
            result = 0;
    }
    ModFileEvent ended{flags, path};
    CtxNotifyModules(ctx, kModEventFileTransfer, &ended);
    return result;
}

int PresetTransferExtendedKeys(const WCHAR* path, DWORD flags, SettingsContext* ctx, unsigned first,
                               unsigned last) {
    if (!WideIsDrivePath(path))
        return 0;
    const DWORD plain = SetFileCoreFlags(flags);
    if (plain != kSfRead && plain != kSfWrite)
        return 1;
    const bool writing = plain == kSfWrite;
    const WString section = chooseSection(ctx, flags);
    const StoreDeviceServices* device = StoreGetDeviceServices();
    const bool authKeys = writing || (device->canUsePrinterData && device->canUsePrinterData(ctx));
    SectionWriter writer;
    if (writing && !writer.open())
        return 0;
    int result = 1;
    bool allRead = true;
    for (unsigned id = first; id <= last; ++id) {
        const bool auth = id == 10354 || id == 10355;
        const bool lock = id == Key::rdmLockInfoLockInfo || (id >= Key::rdmLock000InfoBitDefault &&
                                                             id <= Key::rdmLockDstResolutionBoth);
        // The lock keys are written by a plain save; no load reads them back.
        if (!(auth && authKeys) && !(lock && writing))
            continue;
        SettingItem* item = ItemFind(ctx, id);
        const WCHAR* name = ItemGetKeyName(ctx, id);
        if (!item || !name)
            continue;
        if (writing) {
            TransferName as(item, section.c_str(), name);
            const uint64_t kept = ItemReadCurrent(ctx, item);
            if (id == Key::rdmLockInfoLockInfo)
                ItemWrite(ctx, item, StoreIsAnyLockSet(ctx) ? 1 : 0);
            if (!writer.appendItem(ctx->printer, ctx, item, path))
                result = 0;
            if (id == Key::rdmLockInfoLockInfo)
                ItemWrite(ctx, item, kept);
            continue;
        }
        bool read = false;
        {
            TransferName as(item, section.c_str(), name);
            read = StoreLoadIniItem(ctx, item, path, nullptr, nullptr) != 0;
        }
        if (!read)
            allRead = false; // absent: nothing to keep in printer data from here on
        else if (allRead)
            StoreSavePrinterDataItem(ctx->printer, ctx, item); // under its own value name
    }
    if (writing && result && !writer.merge(section.c_str(), path))
        result = 0;
    return result;
}

namespace {

// Reads keys first..last under their key names, or gathers them into `writer` for one write; the
// font lists never travel. False when a value could not be gathered.
bool transferKeyRange(const WCHAR* path, DWORD flags, SettingsContext* ctx, const WCHAR* section,
                      unsigned first, unsigned last, SectionWriter* writer) {
    const bool writing = flags & kSfWrite;
    bool ok = true;
    constexpr unsigned kFontFirst = Key::rdmFontTableNum, kFontLast = Key::rdmOptionFont;
    uint64_t fonts[kFontLast - kFontFirst + 1] = {};
    for (unsigned id = kFontFirst; id <= kFontLast; ++id) {
        SettingItem* item = ItemFind(ctx, id);
        fonts[id - kFontFirst] = item ? ItemReadCurrent(ctx, item) : 0;
        // A written file never carries the font lists; the blocks stay with the context.
        if (writing && item && !ItemIsPointerKey(id))
            ItemWrite(ctx, item, 0);
    }
    for (unsigned id = first; id <= last; ++id) {
        if ((flags & kSfDefault) && id >= 10001 && id <= 10003)
            continue;
        SettingItem* item = ItemFind(ctx, id);
        const WCHAR* name = ItemGetKeyName(ctx, id);
        if (!item || !name)
            continue;
        TransferName as(item, section, name);
        if (writing) {
            const uint64_t kept = ItemReadCurrent(ctx, item);
            if (id == Key::rdmLockInfoLockInfo)
                ItemWrite(ctx, item, StoreIsAnyLockSet(ctx) ? 1 : 0);
            if (ItemIsPointerKey(id))
                ok = writer->append(name, W("0")) && ok;
            else
                ok = writer->appendItem(ctx->printer, ctx, item, path) && ok;
            if (id == Key::rdmLockInfoLockInfo)
                ItemWrite(ctx, item, kept);
        } else if (id < kFontFirst || id > kFontLast) {
            StoreLoadIniItem(ctx, item, path, nullptr, nullptr);
        }
    }
    for (unsigned id = kFontFirst; id <= kFontLast; ++id)
        if (SettingItem* item = ItemFind(ctx, id); item && !ItemIsPointerKey(id))
            ItemWrite(ctx, item, fonts[id - kFontFirst]);
    return ok;
}

} // namespace

int PresetTransferKeyRange(const WCHAR* path, DWORD flags, SettingsContext* ctx,
                           const WCHAR* section, unsigned first, unsigned last) {
    if (!WideIsDrivePath(path) || !ctx || !ctx->devmode)
        return 0;
    const bool writing = flags & kSfWrite;
    SectionWriter writer;
    bool ok = !writing || writer.open();
    ok = transferKeyRange(path, flags, ctx, section, first, last, &writer) && ok;
    if (writing && ok)
        ok = writer.merge(section, path);
    return ok ? 1 : 0;
}

int PresetTransferPrinterKeys(const WCHAR* path, DWORD flags, SettingsContext* ctx) {
    const bool writing = flags & kSfWrite;
    WString section = (!writing && (flags & kSfDefault)) ? WString(SetFileGetRegionSection(ctx))
                                                         : WString(kPrinterLevelSection);
    if (!writing) {
        PresetTransferKeyRange(path, flags, ctx, section.c_str(), 10001, 10434);
        PresetTransferKeyRange(path, flags, ctx, section.c_str(), 1453, 1543);
        return 1;
    }
    // Both ranges go into the section in one write: every write of the file rewrites it whole.
    if (!WideIsDrivePath(path) || !ctx || !ctx->devmode)
        return 1;
    SectionWriter writer;
    if (!writer.open())
        return 1;
    const bool first = transferKeyRange(path, flags, ctx, section.c_str(), 10001, 10434, &writer);
    const bool second = transferKeyRange(path, flags, ctx, section.c_str(), 1453, 1543, &writer);
    if (first && second)
        writer.merge(section.c_str(), path);
    return 1;
}

int PresetSavePrinterSection(const WCHAR* path, DWORD flags, SettingsContext* ctx) {
    WCHAR target[kPathChars] = {};
    if (flags & kSfDefault) {
        PathMakeDataFile(target, kPathChars, kPrinterLevelFile, ctx);
        if (!target[0])
            return 0;
        path = target;
    }
    return PresetTransferPrinterKeys(path, flags | kSfWrite, ctx);
}

namespace {

// The custom media types of the file's keys are replaced by the plain type during a save.
constexpr unsigned kCustomMediaKeys[] = {Key::dmMediaType,
                                         Key::rdmMediaType,
                                         Key::rdmCoverMediaType,
                                         Key::rdmBackCoverMediaType,
                                         Key::rdmMPInputMediaType,
                                         Key::rdmChapterMediaType,
                                         Key::rdmReverseCoverMediaType};

// Copies the shared data folder's quality file of the same name over a quality file; 1 when
// it was copied. A quality file outside the printer's folders is read, never copied over.
int refreshQualityFile(const WCHAR* path, SettingsContext* ctx) {
    WCHAR shared[kPathChars] = {}, target[kPathChars] = {};
    return WideCopy(target, kPathChars, path) && PathConfineWrite(target, kPathChars, ctx) &&
                   PathMakeSharedQualityFile(shared, path, kPathChars, ctx) &&
                   SetFileCopy(path, shared, kSfQuality, ctx)
               ? 1
               : 0;
}

} // namespace

SetFileNameCache::SetFileNameCache(SettingsContext* ctx) : ctx_(ctx) {
    WideCopy(saved_, kPrinterNameChars, EnvGetPrinterName(ctx));
}

SetFileNameCache::~SetFileNameCache() {
    Restore();
}

void SetFileNameCache::Set(const WCHAR* name) {
    WideCopy(ctx_->work->printerName, kPrinterNameChars, name);
}

void SetFileNameCache::Restore() {
    Set(saved_);
}

SetFileLoadSteps::SetFileLoadSteps(HANDLE printer, const WCHAR* path, DWORD flags,
                                   SettingsContext* ctx)
    : printer_(printer), path_(path), flags_(flags), ctx_(ctx) {}

SetFileLoadSteps::~SetFileLoadSteps() {
    if (!locked_)
        return;
    if (read_)
        ItemSetLoadResult(ctx_, loadResult_);
    EnvUnlockSessionMutex(ctx_);
}

bool SetFileLoadSteps::Open(int* result) {
    *result = 0;
    if (!ctx_ || !ctx_->devmode || !ctx_->itemTable)
        return false;
    if (const LibraryBuilds* builds = CtxLibraryBuilds(); builds && builds->loadSettingsFile) {
        *result = builds->loadSettingsFile(printer_, path_, flags_, ctx_);
        return false;
    }
    // A missing file is reported as not found and nothing changes; only a missing quality
    // file is refreshed from the shared data folder, as one whose header is refused.
    if (!WideIsDrivePath(path_) || !PathFileExists(path_)) {
        if (WideIsDrivePath(path_) && (flags_ & kSfQuality) && EnvLockSessionMutex(ctx_)) {
            const int refreshed = refreshQualityFile(path_, ctx_);
            EnvUnlockSessionMutex(ctx_);
            if (refreshed) {
                ItemSetLoadResult(ctx_, kLoadHeaderRejected);
                *result = 1;
                return false;
            }
        }
        ItemSetLoadResult(ctx_, kLoadUnreadable);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (!EnvLockSessionMutex(ctx_)) {
        ItemSetLoadResult(ctx_, kLoadUnreadable);
        return false;
    }
    locked_ = true;
    names_.emplace(ctx_);
    if (SetFileCoreFlags(flags_) == 0 || (flags_ & kSfDriverSection)) {
        WCHAR version[16] = {};
        SetFileReadString(EnvGetDriverName(ctx_), W("RstVersion"), W("*"), version, 16, path_);
        if (lstrcmpW(version, W("*")) != 0) {
            names_->Set(EnvGetDriverName(ctx_));
            driverSection_ = true;
        }
    }
    return true;
}

int SetFileLoadSteps::Read() {
    int result = PresetTransferSettingsSection(printer_, path_, flags_ | kSfRead, ctx_);
    loadResult_ = ItemGetLoadResult(ctx_);
    read_ = true;
    if (loadResult_ != kLoadLocked) {
        if (!PresetTransferExtendedKeys(path_, flags_ | kSfRead, ctx_, 10001, 10434))
            result = 0;
        if (result && loadResult_ == kLoadHeaderRejected && (flags_ & kSfQuality)) {
            refreshQualityFile(path_, ctx_);
            result = 1;
        }
    }
    return result;
}

int SetFileLoad(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* ctx) {
    SetFileLoadSteps load(printer, path, flags, ctx);
    int result = 0;
    return load.Open(&result) ? load.Read() : result;
}

SetFileSaveSteps::SetFileSaveSteps(HANDLE printer, const WCHAR* path, DWORD flags,
                                   SettingsContext* ctx)
    : printer_(printer), path_(path), flags_(flags), ctx_(ctx) {}

SetFileSaveSteps::~SetFileSaveSteps() {
    if (locked_)
        EnvUnlockSessionMutex(ctx_);
    for (const MediaEntry& e : media_)
        if (e.replaced)
            ItemSetValue(ctx_, e.key, e.kept);
}

bool SetFileSaveSteps::Open() {
    if (!ctx_ || !ctx_->devmode || !ctx_->itemTable || !WideIsDrivePath(path_))
        return false;
    if (PresetKeepsCustomMedia(ctx_) && (flags_ == 0 || (flags_ & kSfRegion)) &&
        ItemGetValue(ctx_, Key::rdmHidden2Func21, nullptr) == 0) {
        for (size_t i = 0; i < std::size(media_); ++i) {
            MediaEntry& e = media_[i];
            e.key = kCustomMediaKeys[i];
            e.kept = ItemGetValue(ctx_, e.key, nullptr);
            e.replaced = e.kept >= 1025 && e.kept <= 1040;
            if (e.replaced)
                ItemSetOptionById(ctx_, e.key, 1);
        }
    }
    names_.emplace(ctx_);
    if (flags_ & kSfRegion) {
        names_->Set(SetFileGetRegionSection(ctx_));
        flags_ &= ~static_cast<DWORD>(kSfRegion);
    } else if ((SetFileCoreFlags(flags_) & ~static_cast<DWORD>(kSfWrite)) == 0) {
        names_->Set(EnvGetDriverName(ctx_));
    }
    locked_ = EnvLockSessionMutex(ctx_) != 0;
    return locked_;
}

int SetFileSaveSteps::Write() {
    return PresetTransferSettingsSection(printer_, path_, flags_ | kSfWrite, ctx_) &&
                   PresetTransferExtendedKeys(path_, flags_ | kSfWrite, ctx_, 10001, 10434)
               ? 1
               : 0;
}

int SetFileSave(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* ctx) {
    SetFileSaveSteps save(printer, path, flags, ctx);
    return save.Open() ? save.Write() : 0;
}

namespace {

constexpr DWORD kCompanionSectionChars = 30720;

// Copies a companion section ("condition", "disable") of one file into another.
bool copyCompanionSection(const WCHAR* name, const WCHAR* source, const WCHAR* target) {
    auto* lines =
        static_cast<WCHAR*>(GlobalAlloc(GPTR, (kCompanionSectionChars + 2) * sizeof(WCHAR)));
    if (!lines)
        return false;
    const DWORD got = GetPrivateProfileSectionW(name, lines, kCompanionSectionChars, source);
    bool ok = true;
    // The source's section takes the place of the target's, so a copy made again over an
    // earlier one keeps its bytes; without one in the source the target's goes.
    if (got > 0)
        ok = WriteNoted(WritePrivateProfileSectionW(name, lines, target)) != 0;
    else
        ok = WriteNoted(WritePrivateProfileStringW(name, nullptr, nullptr, target)) != 0;
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, target);
    GlobalFree(lines);
    return ok;
}

} // namespace

int SetFileCopy(const WCHAR* target, const WCHAR* source, DWORD flags, SettingsContext* ctx) {
    if (!target || !source || !PathFileExists(source))
        return 0;
    // The copy is built beside the target and replaces it only once complete, so a failed
    // copy never loses the old file.
    WString temp = WString(target) + W(".~new");
    DeleteFileW(temp.c_str());
    if (PathFileExists(target) && !WriteNoted(CopyFileW(target, temp.c_str(), FALSE)))
        return 0;
    bool ok = copyCompanionSection(W("condition"), source, temp.c_str()) &&
              copyCompanionSection(W("disable"), source, temp.c_str());
    if (ok) {
        CtxPushUndo(ctx);
        SetFileLoad(ctx->printer, source, flags | kSfCopy, ctx);
        ok = SetFileSave(ctx->printer, temp.c_str(), flags | kSfCopy, ctx) != 0;
        WCHAR readOnly[kPathChars] = {};
        if (ok && SetFileReadString(SetFileGetRegionSection(ctx), W("Readonly"), W(""), readOnly,
                                    kPathChars, source) > 0)
            ok = SetFileWriteString(SetFileGetPrinterSection(ctx), W("Readonly"), readOnly,
                                    temp.c_str()) != 0;
        CtxPopUndo(ctx, 1);
    }
    if (ok && PathFileExists(temp.c_str()))
        ok = WriteNoted(MoveFileExW(temp.c_str(), target, MOVEFILE_REPLACE_EXISTING)) != 0;
    else
        ok = false;
    if (!ok)
        DeleteFileW(temp.c_str());
    return ok ? 1 : 0;
}
