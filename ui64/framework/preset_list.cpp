/*
 * Keeps sixteen stored favourites of printer settings, each a settings file plus keys in the list
 * section of the settings INI for its name and comment. Loading an entry tries the value cache
 * first, then the entry's file, then entry 0's file, and ends by taking over the texts and the
 * stamp and filling the cache. Saving goes the other way and empties the cache, so that the next
 * load reads the new file. The list functions at the end need no context: they work on an INI path
 * and a section, serve the quality list too, and let entries be carried from one section to
 * another.
 */
#include "ui64/framework/preset_list.h"

#include "ui64/framework/settings_load.h"

#include "common/base/str_convert.h"
#include "common/base/wide_path.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/context_state.h"
#include "common/storage/paper_geometry.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/resource_strings.h"
#include "common/storage/settings_file.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/module_data.h"
#include "common/storage/user_lists.h"
#include "common/storage/settings_exchange.h"
#include "win/winuser.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Sizes in bytes of the two ANSI settings strings; StoreAnsi writes up to these limits and
// ListSavePresetEntry copies exactly as many bytes.
constexpr int kNameBytes = 37;
constexpr int kCommentBytes = 513;
constexpr DWORD kPresetLoad = kSfPreset | kSfQuiet;
constexpr unsigned kMsgPresetUnusable = 10023;
// Bit of the work area's clientKind: while it is set, new files go to the shared data folder even
// in terminal-server mode.
constexpr DWORD kClientSharedSettings = 0x40000;
// Four digits in the file name: 0000 to 9999.
constexpr int kMaxUserFiles = 10000;
// What ListCachePresetValues is asked to do. Freeing takes no entry key, as a save drops the cache
// as a whole.
constexpr int kCacheRestore = 1, kCacheStore = 2, kCacheFree = 3;

bool ValidEntry(int n) {
    return n >= 0 && n < kPresetEntries;
}

// The address lies inside the current settings and is no copy: writing through it changes the
// settings at once. Null without a context or when the item is not found, so callers test it.
char* StringOf(SettingsContext* ctx, unsigned key) {
    SettingItem* item = ctx ? ItemFind(ctx, key) : nullptr;
    return item ? reinterpret_cast<char*>(ItemCurrentAddress(ctx, item)) : nullptr;
}

// Converts straight into the settings string, so `bytes` must not exceed that item's size. A
// missing item is passed over silently.
void StoreAnsi(SettingsContext* ctx, unsigned key, const WCHAR* text, int bytes) {
    char* dst = StringOf(ctx, key);
    if (!dst)
        return;
    StrWideToAnsi(dst, text, bytes);
}

// Joins the entry's key and the part: "PresetList3" and "Name" give "PresetList3Name". The
// caller's buffer must hold 48 characters, the limit used for both steps.
void PartKey(WCHAR* key, const WCHAR* entryKey, const WCHAR* part) {
    WideCopy(key, 48, entryKey);
    WideAppend(key, 48, part);
}

// `text` must have room for kTextBufferChars characters, whatever length the caller goes on to
// store.
void ReadEntryText(SettingsContext* ctx, const WCHAR* entryKey, const WCHAR* part, WCHAR* text) {
    WCHAR key[48];
    PartKey(key, entryKey, part);
    SetFileReadString(ListGetSection(ctx), key, W(""), text, kTextBufferChars,
                      PathGetSettingsIni(ctx));
}

// Steps after a load: the name and comment, the selected stamp, the value cache.
void FinishEntryLoad(SettingsContext* ctx, const WCHAR* entryKey) {
    WCHAR text[kTextBufferChars] = {};
    ReadEntryText(ctx, entryKey, W("Name"), text);
    StoreAnsi(ctx, Key::wdmPresetName, text, kNameBytes);
    // Cleared between the two reads, so that the name can never be stored as the comment.
    text[0] = 0;
    ReadEntryText(ctx, entryKey, W("Comment"), text);
    StoreAnsi(ctx, Key::wdmPresetComment, text, kCommentBytes);
    // Read before ListLoadStamp runs and set again after it, so the selection ends on the stamp
    // the loaded settings named.
    const auto id = ItemGetOptionById(ctx, Key::rdmWmID, nullptr);
    const auto kind = ItemGetValue(ctx, Key::rdmWmKind, nullptr);
    // The stamp stays on only when its id is below the number of stamps and its kind is 1 to 3.
    // With 5 stamps, id 4 is the last that passes; id 5 switches the stamp off.
    if (ItemGetValue(ctx, Key::rdmFuncSelectWaterMark, nullptr) != 0 &&
        id < static_cast<uint64_t>(ListGetStampCount(ctx)) && kind >= 1 && kind <= 3) {
        ListLoadStamp(ctx, static_cast<int>(id));
        ItemSetOptionById(ctx, Key::rdmWmID, id);
    } else {
        ListSwitchStampOff(ctx);
    }
    // Stored last, once texts and stamp are settled: a later load answered from the cache returns
    // without passing through here again.
    ListCachePresetValues(ctx, entryKey, kCacheStore);
}

// The warning names the file by its name (the text holds one "%s" for it).
void WarnUnusablePreset(SettingsContext* ctx, const WCHAR* path) {
    WCHAR pattern[kTextBufferChars] = {};
    ResLoadString(ctx, kMsgPresetUnusable, pattern, kTextBufferChars, 1);
    const WCHAR* name = path;
    // Leaves `name` behind the last separator of either kind; a path without one is shown whole.
    for (const WCHAR* p = path; *p; ++p)
        if (*p == W('\\') || *p == W('/'))
            name = p + 1;
    WCHAR text[kTextBufferChars] = {};
    const WCHAR* at = pattern;
    int n = 0;
    // Each "%s" is replaced by the name and other percent signs are copied as they are. Both loops
    // stop at kTextBufferChars - 1, so a long text is cut and the terminator below still fits.
    for (; *at && n < kTextBufferChars - 1; ++at) {
        if (at[0] == W('%') && at[1] == W('s')) {
            for (const WCHAR* c = name; *c && n < kTextBufferChars - 1; ++c)
                text[n++] = *c;
            // Steps over the "%"; the loop's own increment then steps over the "s".
            ++at;
            continue;
        }
        text[n++] = *at;
    }
    text[n] = 0;
    MessageBoxW(GetActiveWindow(), text, EnvGetPrinterName(ctx), MB_OK | MB_ICONWARNING);
}

// Part 0 is the entry's own key, whose value is the file. n is not checked here.
void EntryKey(WCHAR* key, int n) {
    ListFormatPresetKey(key, n, 0);
}

// The key and readable file of entry n (0..15); false without one.
bool EntryFile(SettingsContext* ctx, int n, WCHAR* key, WCHAR* path) {
    if (!ctx || !ValidEntry(n))
        return false;
    EntryKey(key, n);
    // Throughout this code the last argument is 0 where the file is about to be read and 1 where
    // it is about to be written.
    return ListReadEntryPath(ctx, key, path, 0) != 0;
}

} // namespace

// The protection is a value in the printer's own section of the file, not a file attribute, so a
// file used by two printers can be protected for one of them. A missing value reads as 0 and
// leaves the file writable.
int ListPresetFileWritable(SettingsContext* ctx, const WCHAR* path) {
    if (!ctx || !path)
        return 1;
    return SetFileReadInt(SetFileGetPrinterSection(ctx), W("Readonly"), 0, path) == 1 ? 0 : 1;
}

int ListPresetWritable(SettingsContext* ctx, int n) {
    if (!ctx || !ValidEntry(n))
        return 0;
    WCHAR key[32];
    WCHAR path[kPathChars] = {};
    // An entry without a readable file counts as writable, since there is nothing to protect yet.
    return EntryFile(ctx, n, key, path) ? ListPresetFileWritable(ctx, path) : 1;
}

// `buffer` must hold kTextBufferChars characters. Nothing is created here: until something is
// saved under the returned name, the next call finds the same one.
int ListNewPresetFileName(SettingsContext* ctx, WCHAR* buffer) {
    if (!ctx || !buffer)
        return 0;
    buffer[0] = 0;
    WCHAR folder[kPathChars] = {};
    // A terminal-server user gets his own folder unless the shared-settings bit is set; the other
    // cases use the data folder.
    const bool perUser =
        EnvIsTsMode(ctx->printer) && !(ctx->work->clientKind & kClientSharedSettings);
    if (!(perUser ? PathGetUserDir(folder, kPathChars, ctx)
                  : PathGetDataDir(folder, kPathChars, ctx)))
        return 0;
    const WCHAR* section = SetFileGetPrinterSection(ctx);
    for (int i = 0; i < kMaxUserFiles; ++i) {
        WCHAR candidate[kTextBufferChars];
        wsprintfW(candidate, W("%s\\user%04d.rst"), folder, i);
        // A file is free when this printer's section has no nonzero "RstMachine", even if the file
        // exists for another printer. With user0000 and user0001 taken by this printer,
        // user0002.rst is the answer.
        if (SetFileReadInt(section, W("RstMachine"), 0, candidate) == 0)
            return WideCopy(buffer, kTextBufferChars, candidate) ? 1 : 0;
    }
    return 0;
}

// Callers get the settings string itself, not a copy, and null when there is no context or item.
char* ListPresetNameBuffer(SettingsContext* ctx) {
    return StringOf(ctx, Key::wdmPresetName);
}

char* ListPresetCommentBuffer(SettingsContext* ctx) {
    return StringOf(ctx, Key::wdmPresetComment);
}

int ListLoadPresetEntry(SettingsContext* ctx, const WCHAR* entryKey) {
    if (!ctx || !entryKey)
        return 0;
    // A cache hit ends the load here: no file is read, no warning shown and the load result is
    // left untouched.
    if (const int cached = ListCachePresetValues(ctx, entryKey, kCacheRestore))
        return cached;
    WCHAR first[32];
    EntryKey(first, 0);
    WCHAR path[kPathChars] = {};
    // Set before the load, so that a failure left by an earlier load is not taken for this file's.
    ItemSetLoadResult(ctx, kLoadOk);
    // An entry that names no readable file takes entry 0's without a warning, and the answer is
    // still 1.
    if (!ListReadEntryPath(ctx, entryKey, path, 0))
        ListReadEntryPath(ctx, first, path, 0);
    if (path[0])
        PresetLoadRstFile(ctx->printer, path, kPresetLoad, ctx);
    // Only a named file that did not load is unusable: with no favourite nothing is said.
    WCHAR failed[kPathChars] = {};
    const bool unusable = path[0] && ItemGetLoadResult(ctx) != kLoadOk;
    if (unusable) {
        // `path` is about to be reused for entry 0, while the warning needs the name of the file
        // that failed.
        std::memcpy(failed, path, sizeof failed);
        // Only a missing file loses its link: a file that exists (of another language, or
        // forbidden by a lock for now) stays the entry's, to load once it fits again.
        if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
            SetFileWriteString(ListGetSection(ctx), entryKey, W(""), PathGetSettingsIni(ctx));
        ItemSetLoadResult(ctx, kLoadOk);
        if (ListReadEntryPath(ctx, first, path, 0))
            PresetLoadRstFile(ctx->printer, path, kSfPreset, ctx);
    }
    // Uses the requested entry's key even when entry 0's file was loaded, so name and comment are
    // those of the entry the user chose. It runs before the warning, so the texts and the stamp
    // are settled while the box is open.
    FinishEntryLoad(ctx, entryKey);
    if (unusable)
        WarnUnusablePreset(ctx, failed);
    DmRevalidateExtData(ctx);
    return unusable ? kPresetLoadedFirst : 1;
}

bool ListChangeDropsPreset(SettingsContext* ctx, const SettingItem* item) {
    const auto chosen = static_cast<int64_t>(ItemGetOptionById(ctx, Key::rdmPresetNo, nullptr));
    // Entry 0 has the option value 119, so 134 gives 15 and is a favourite, while 118 gives -1 and
    // is none. The signed type keeps that -1 from wrapping.
    if (!item || !ValidEntry(static_cast<int>(chosen - kPresetFirstValue)) ||
        ItemGetValue(ctx, Key::rdmPresentUIMode, nullptr) != 0)
        return false;
    constexpr unsigned kNotHeld[] = {Key::wdmPresetName, Key::wdmPresetComment,
                                     Key::rdmUIModeChange, Key::rdmLogCode, Key::wdmChapterNum};
    return std::find(std::begin(kNotHeld), std::end(kNotHeld), static_cast<unsigned>(item->id)) ==
           std::end(kNotHeld);
}

// Only the choice and its two texts change; the values the favourite brought stay in force.
void ListDropPreset(SettingsContext* ctx) {
    ItemSetOptionById(ctx, Key::rdmPresetNo, kPresetNone);
    for (const unsigned key : {Key::wdmPresetName, Key::wdmPresetComment})
        if (SettingItem* text = ItemFind(ctx, key))
            ItemSetString(ctx, text, W(""));
}

int ListSelectPreset(SettingsContext* ctx, int n) {
    if (!ctx)
        return 0;
    // "No favourite" lands here when a caller subtracts the first value: 118 - 119 = -1.
    if (!ValidEntry(n)) {
        StoreAnsi(ctx, Key::wdmPresetName, W(""), kNameBytes);
        StoreAnsi(ctx, Key::wdmPresetComment, W(""), kCommentBytes);
        return 0;
    }
    WCHAR key[32];
    EntryKey(key, n);
    return ListLoadPresetEntry(ctx, key);
}

// Finds the defaults by the entry's file name: user0003.rst leads to user0003.rsd in the data
// folder. Answers 1 only when that file was loaded.
int ListLoadPresetRegionDefaults(SettingsContext* ctx, int n) {
    WCHAR key[32];
    WCHAR path[kPathChars] = {};
    if (!EntryFile(ctx, n, key, path))
        return 0;
    WCHAR name[kPathChars] = {};
    WCHAR file[kTextBufferChars] = {};
    if (!PathSetExt(name, PathFindFileName(path), W("rsd"), kPathChars))
        return 0;
    PathMakeDataFile(file, kTextBufferChars, name, ctx);
    // The cache is asked last, so its values are restored only when a defaults file exists. A hit
    // also answers 0, though the settings have then changed.
    if (!file[0] || !PathFileExists(file) || ListCachePresetValues(ctx, key, kCacheRestore))
        return 0;
    // For the length of the load the work area carries the region code in place of the printer
    // name. The name is copied first because its field is overwritten, and put back before
    // FinishEntryLoad runs.
    WCHAR saved[kPrinterNameChars] = {};
    WideCopy(saved, kPrinterNameChars, EnvGetPrinterName(ctx));
    WideCopy(ctx->work->printerName, kPrinterNameChars, EnvCopyRegionCode(ctx));
    PresetLoadRstFile(ctx->printer, file, kPresetLoad, ctx);
    WideCopy(ctx->work->printerName, kPrinterNameChars, saved);
    FinishEntryLoad(ctx, key);
    DmRevalidateExtData(ctx);
    return 1;
}

// Writes the file first, then both texts to the list section. The answer is the file's result
// alone: the texts are written even when saving the file failed.
int ListSavePresetEntry(SettingsContext* ctx, const WCHAR* entryKey) {
    WCHAR path[kPathChars] = {};
    if (!ctx || !ListReadEntryPath(ctx, entryKey, path, 1))
        return 0;
    const int result = PresetSaveSettingsFile(ctx->printer, path, kSfPreset, ctx);
    const WCHAR* ini = PathGetSettingsIni(ctx);
    const struct {
        unsigned key;
        const WCHAR* part;
        int bytes;
    } kParts[] = {{Key::wdmPresetName, W("Name"), kNameBytes},
                  {Key::wdmPresetComment, W("Comment"), kCommentBytes}};
    for (const auto& p : kParts) {
        // One byte longer than the longest text and zero-filled, so the fixed-size copy below
        // always ends in a terminator: 37 or 513 bytes go into 514.
        char ansi[kCommentBytes + 1] = {};
        if (const char* text = StringOf(ctx, p.key))
            std::memcpy(ansi, text, static_cast<size_t>(p.bytes));
        WCHAR wide[kCommentBytes + 1] = {};
        StrAnsiToWide(wide, ansi, kCommentBytes + 1);
        WCHAR key[48];
        PartKey(key, entryKey, p.part);
        SetFileWriteString(ListGetSection(ctx), key, wide, ini);
    }
    // The cached values may be those from before the save; dropping them makes the next load read
    // the file.
    ListCachePresetValues(ctx, nullptr, kCacheFree);
    return result;
}

int ListStorePresetText(SettingsContext* ctx, int n) {
    WCHAR key[32];
    EntryKey(key, n);
    return ListSavePresetEntry(ctx, key);
}

// Like ListSavePresetEntry without the name and comment. The cache is dropped even when the entry
// has no path to write.
int ListSavePresetFile(SettingsContext* ctx, const WCHAR* entryKey) {
    if (!ctx)
        return 0;
    WCHAR path[kPathChars] = {};
    int result = 0;
    if (ListReadEntryPath(ctx, entryKey, path, 1))
        result = PresetSaveSettingsFile(ctx->printer, path, kSfPreset, ctx);
    ListCachePresetValues(ctx, nullptr, kCacheFree);
    return result;
}

int ListStorePresetFile(SettingsContext* ctx, int n) {
    WCHAR key[32];
    EntryKey(key, n);
    return ListSavePresetFile(ctx, key);
}

// Works in the work area's text buffer: what stood there is lost, and the entry's path stands
// there afterwards.
int ListEnsurePresetFile(SettingsContext* ctx, int n) {
    if (!ctx || !ctx->work)
        return 0;
    WCHAR key[32];
    EntryKey(key, n);
    const WCHAR* ini = PathGetSettingsIni(ctx);
    WCHAR* path = ctx->work->textBuffer;
    path[0] = 0;
    SetFileReadString(ListGetSection(ctx), key, W(""), path, kTextBufferChars, ini);
    if (!path[0]) {
        if (!ListNewPresetFileName(ctx, path))
            return 0;
        SetFileWriteString(ListGetSection(ctx), key, path, ini);
    }
    const size_t length = WideLength(path);
    // The last letter decides: a default "x.rsr" is replaced by a new user file, "user0001.rst"
    // stays. Only the entry's link changes; the default file is not touched.
    if (length >= 3 && (path[length - 1] == W('R') || path[length - 1] == W('r'))) {
        if (!ListNewPresetFileName(ctx, path))
            return 0;
        SetFileWriteString(ListGetSection(ctx), key, path, ini);
    }
    return 1;
}

void ListRefreshPresets(SettingsContext* ctx) {
    if (!ctx)
        return;
    // The loop loads each entry into the live settings, so it must stay between this and the
    // CtxPopUndo at the end.
    CtxPushUndo(ctx);
    const int count = ListGetPresetCount(ctx);
    for (int n = 0; n < count && n < kPresetEntries; ++n) {
        WCHAR key[32];
        EntryKey(key, n);
        WCHAR path[kPathChars] = {};
        WCHAR readOnly[16] = {};
        // Noted before the entry is stored again, and written back afterwards only if there was a
        // value.
        if (ListReadEntryPath(ctx, key, path, 0))
            SetFileReadString(SetFileGetPrinterSection(ctx), W("Readonly"), W(""), readOnly, 16,
                              path);
        ListLoadPresetRegionDefaults(ctx, n);
        ListSelectPreset(ctx, n);
        ListStorePresetText(ctx, n);
        // The path is looked up anew, because loading the entry can clear its link when the file
        // is gone.
        if (readOnly[0] && ListReadEntryPath(ctx, key, path, 1))
            SetFileWriteString(SetFileGetPrinterSection(ctx), W("Readonly"), readOnly, path);
    }
    CtxPopUndo(ctx, 1);
}

namespace {

// Limit for the quality list, where favourites stop at kPresetEntries.
constexpr int kListEntriesMax = 65534;

const WCHAR* CountKey(bool presets) {
    return presets ? W("Count") : W("QualityCount");
}

// The key of entry n's part: 0 the file, 1 the name, 2 the comment (favourites only).
void ListPartKey(WCHAR* key, bool presets, int n, int part) {
    if (presets) {
        ListFormatPresetKey(key, n, part);
        return;
    }
    // Qualities have no comment: asking for part 2 would give the key of the file itself, so
    // callers stop at part 1 for them.
    ListFormatQualityKey(key, n);
    if (part == 1)
        WideAppend(key, 48, W("Name"));
}

// Cuts the stored count to the list's limit: a "Count" of 40 is read as 16 favourites.
int ListCount(const WCHAR* ini, const WCHAR* section, bool presets) {
    return std::min(SetFileReadInt(section, CountKey(presets), 0, ini),
                    presets ? kPresetEntries : kListEntriesMax);
}

WString ListPart(const WCHAR* ini, const WCHAR* section, bool presets, int n, int part) {
    WCHAR key[48] = {}, text[kPathChars] = {};
    ListPartKey(key, presets, n, part);
    SetFileReadString(section, key, W(""), text, kPathChars, ini);
    return text;
}

bool IsDefaultFileCopy(const WString& file) {
    constexpr WStringView kExt = W(".rsr");
    // The length test keeps the pointer from starting before the text. Case is ignored, so "A.RSR"
    // counts too, and data() is terminated because the view covers a whole literal.
    return file.size() >= kExt.size() &&
           lstrcmpiW(file.c_str() + file.size() - kExt.size(), kExt.data()) == 0;
}

} // namespace

std::vector<ListEntry> ListReadOwnEntries(const WCHAR* ini, const WCHAR* section, bool presets) {
    std::vector<ListEntry> own;
    if (!ini || !ini[0] || !section || !section[0])
        return own;
    const int count = ListCount(ini, section, presets);
    for (int n = 0; n < count; ++n) {
        ListEntry entry{ListPart(ini, section, presets, n, 0), {}, {}};
        // Empty slots, such as ListLoadPresetEntry leaves for a missing file, are skipped. An
        // index in the result is therefore not the entry's number in the list.
        if (entry.file.empty() || IsDefaultFileCopy(entry.file))
            continue;
        entry.name = ListPart(ini, section, presets, n, 1);
        if (presets)
            entry.comment = ListPart(ini, section, presets, n, 2);
        own.push_back(std::move(entry));
    }
    return own;
}

void ListAppendEntries(const WCHAR* ini, const WCHAR* section, bool presets,
                       const std::vector<ListEntry>& entries) {
    if (!ini || !ini[0] || !section || !section[0] || entries.empty())
        return;
    const int max = presets ? kPresetEntries : kListEntriesMax;
    const int before = ListCount(ini, section, presets);
    // The files already listed, by which a repeated entry is known.
    std::vector<WString> listed;
    for (int n = 0; n < before; ++n)
        listed.push_back(ListPart(ini, section, presets, n, 0));
    int count = before;
    WCHAR key[48] = {};
    for (const ListEntry& entry : entries) {
        // A full list drops the rest: with 14 favourites stored and 4 new ones, the first 2 are
        // added.
        if (count >= max)
            break;
        // Only the file decides, in any case of letters; an entry with another name or comment for
        // a listed file is skipped and the stored texts stay.
        if (std::any_of(listed.begin(), listed.end(), [&](const WString& file) {
                return lstrcmpiW(file.c_str(), entry.file.c_str()) == 0;
            }))
            continue;
        const WString* parts[] = {&entry.file, &entry.name, &entry.comment};
        for (int part = 0; part < (presets ? 3 : 2); ++part) {
            ListPartKey(key, presets, count, part);
            SetFileWriteString(section, key, parts[part]->c_str(), ini);
        }
        // Remembered as well, so that a file given twice in `entries` is added once.
        listed.push_back(entry.file);
        ++count;
    }
    // Written after the entries: until then a reader still goes by the old count and does not
    // reach the new slots.
    if (count != before) {
        wsprintfW(key, W("%d"), count);
        SetFileWriteString(section, CountKey(presets), key, ini);
    }
}
