// Presets made from the default settings files that the driver ships: installation of the
// user copies, the re-check of the preset list and the batch-install file test.
#include "common/storage/presets.h"
#include "common/storage/settings_file.h"
#include "common/catalogue/key_ids.h"

#include "common/rules/cond_eval.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/devmode.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/settings_rules.h"
#include "common/storage/user_lists.h"
#include "common/storage/printer_info.h"
#include "common/storage/settings_exchange.h"
#include "common/base/wide_path.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Size in characters handed to the reads of an entry's name and comment when the preset list is
// gathered.
constexpr int kNameChars = 513;

// Dereferences ctx->work, so that must be set. The path can be something other than a drive path,
// which is why the callers test it with WideIsDrivePath before they use it.
const WCHAR* settingsIni(SettingsContext* ctx) {
    return PathGetSettingsIniEx(ctx, ctx->work->printerInfo, ctx->work->driverInfo);
}

// The tests run left to right and stop at the first that fails. This is the full check asked for
// by kPresetChecked; an unchecked add only asks SetFileIsEnabled.
bool acceptable(const WCHAR* file, SettingsContext* ctx) {
    return SetFileIsEnabled(file, ctx) && SetFileTestConditions(file, ctx) &&
           SetFileCheckWatermark(file, ctx);
}

// A stored reference in UNC or device form ("\\server\...", "\\?\...", "//...") names no
// file of the printer's folders: it is refused before it is expanded.
bool isRemoteForm(const WCHAR* ref) {
    // Any mix of the two separators counts, so "/\server" is caught too, while "\folder" passes.
    // An empty string ends at ref[0], so ref[1] is not read.
    return (ref[0] == W('\\') || ref[0] == W('/')) && (ref[1] == W('\\') || ref[1] == W('/'));
}

// Reads and expands "Deficonfiles%u" of i; false when missing or refused.
bool readDefaultFile(const WCHAR* listFile, const WCHAR* section, unsigned i, WCHAR* path,
                     SettingsContext* ctx) {
    // Twelve letters plus at most five digits (the callers stop at 65534) and the terminator fit
    // in 32.
    WCHAR key[32] = {};
    wsprintfW(key, W("Deficonfiles%u"), i);
    path[0] = 0;
    SetFileReadString(section, key, W(""), path, kPathChars, listFile);
    // A refused reference is emptied so that the caller holds no path that could still be opened.
    if (!path[0] || isRemoteForm(path)) {
        path[0] = 0;
        return false;
    }
    return PathExpandFileRef(path, kPathChars, ctx) != 0;
}

// Whether the driver may write the file a stored reference names.
bool mayWrite(const WCHAR* path, SettingsContext* ctx) {
    // PathConfineWrite gets a writable buffer, so it works on a copy and the caller's path stays
    // as it was. A path that cannot be copied counts as not writable.
    WCHAR copy[kPathChars] = {};
    return WideCopy(copy, kPathChars, path) && PathConfineWrite(copy, kPathChars, ctx);
}

// Folders are ignored: a user copy and the driver's default file match when their last path parts
// are equal, whatever the case.
bool sameFileNameI(const WCHAR* a, const WCHAR* b) {
    return lstrcmpiW(PathFindFileName(a), PathFindFileName(b)) == 0;
}

} // namespace

// The buffer must hold kPathChars characters. The default is an empty string, so a missing key and
// an empty value both answer 0.
int PresetReadIniString(const WCHAR* path, const WCHAR* section, const WCHAR* key, WCHAR* buffer) {
    if (!path || !section || !key || !buffer)
        return 0;
    return SetFileReadString(section, key, W(""), buffer, kPathChars, path) > 0 ? 1 : 0;
}

int PresetWriteIniInt(const WCHAR* path, const WCHAR* section, int value, const WCHAR* key) {
    WCHAR text[16] = {};
    wsprintfW(text, W("%d"), value);
    SetFileWriteString(section, key, text, path);
    return 1;
}

// Needs a buffer of kPathChars characters. The reference goes through three stages in order:
// remote forms are refused, the rest is expanded, and the expanded path is confined for reading.
int PresetReadDefaultRstName(WCHAR* buffer, SettingsContext* ctx) {
    buffer[0] = 0;
    const WCHAR* ini = settingsIni(ctx);
    if (!WideIsDrivePath(ini) ||
        !PresetReadIniString(ini, SetFileGetPrinterSection(ctx), W("DefaultRst"), buffer))
        return 0;
    // The list file is a stored reference: read from a canonical local path.
    if (isRemoteForm(buffer) || !PathExpandStored(buffer, kPathChars, 1, ctx) ||
        !PathConfineRead(buffer, kPathChars, ctx)) {
        // The buffer may hold a raw or half-expanded reference by now; emptying it keeps that from
        // being used as a path.
        buffer[0] = 0;
        return 0;
    }
    return 1;
}

// Both buffers must hold kPathChars characters. Missing keys give empty strings;
// SetFileAddListEntry later puts "NoName" in place of an empty name.
void PresetReadSetNames(const WCHAR* file, const WCHAR* section, WCHAR* name, WCHAR* comment) {
    SetFileReadString(section, W("setname"), W(""), name, kPathChars, file);
    SetFileReadString(section, W("setcomment"), W(""), comment, kPathChars, file);
}

// Compares only the first eight characters of the file names, ignoring case. "Brochure1.rst" and
// "Brochure2.rst" therefore match, as both shorten to "Brochure"; in shorter names the extension
// takes part, so "a.rst" and "a.rsr" differ. The first match wins, and *index is left alone when
// there is none.
int PresetFindEntryByFileName(const WCHAR* path, int count, const PresetEntry* entries,
                              int* index) {
    if (!path || !entries)
        return 0;
    const WCHAR* name = PathFindFileName(path);
    for (int i = 0; i < count; ++i) {
        const WCHAR* other = PathFindFileName(entries[i].file);
        WCHAR a[9] = {}, b[9] = {};
        for (int k = 0; k < 8 && name[k]; ++k)
            a[k] = name[k];
        for (int k = 0; k < 8 && other[k]; ++k)
            b[k] = other[k];
        if (lstrcmpiW(a, b) == 0) {
            if (index)
                *index = i;
            return 1;
        }
    }
    return 0;
}

// Accepts every file, so the test in PresetInstallDefaults depends on PathMakeUserFile alone.
int SetFileIsUserFileUsable(const WCHAR*, SettingsContext*) {
    return 1;
}

// With kPresetChecked the user copy itself must pass, besides the test the caller made on the
// default file. An entry left out for that reason still answers 1.
int SetFileAddListEntry(const WCHAR*, const WCHAR* userCopy, const WCHAR* name,
                        const WCHAR* comment, DWORD flags, SettingsContext* ctx) {
    if ((flags & kPresetChecked) && !acceptable(userCopy, ctx))
        return 1;
    ExtAddPresetListEntry(ctx, userCopy, (name && name[0]) ? name : W("NoName"), comment);
    return 1;
}

// Tries the file by loading it into the live context, looks for an alert on the rdmPresetNo item,
// then puts the device mode back. Load results other than kLoadOk and kLoadUnreadable skip the
// alert check and answer 1.
int PresetTestPresetFile(const WCHAR* path, SettingsContext* ctx) {
    if (!ctx || !ctx->devmode)
        return 0;
    auto* snapshot = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
    if (!snapshot)
        return 0;
    // Must come before the load, which works on the same context. The copy back at the end relies
    // on there being no return in between.
    std::memcpy(snapshot, ctx->devmode, sizeof(SettingsBuffer));
    PresetLoadSettingsFile(ctx->printer, path, kSfQuiet | kSfPreset, ctx);
    const int32_t load = ItemGetLoadResult(ctx);
    int ok = 1;
    if (load == kLoadOk || load == kLoadUnreadable) {
        // Follows the key to its row, the row's page to a group and its control id to a member,
        // whose node carries the conditions. If any link is missing, node is null and the file
        // passes.
        const ModelKeyRow* row = ItemFindModelKeyRow(Key::rdmPresetNo);
        const OptionGroup* group =
            row ? ItemFindGroup(ctx, static_cast<unsigned>(row->pageId)) : nullptr;
        const GroupMember* member =
            group ? ItemFindMemberByControlId(ctx, group, static_cast<unsigned>(row->controlId))
                  : nullptr;
        const auto* node = member ? static_cast<const DescItemNode*>(member->node) : nullptr;
        ok = (!node || CondFindAlert(node, ctx) == 0) ? 1 : 0;
    }
    std::memcpy(ctx->devmode, snapshot, sizeof(SettingsBuffer));
    GlobalFree(snapshot);
    return ok;
}

// Walks the numbered default files and, as the flags ask, adds list entries, refreshes files and
// deletes user copies. A file that cannot be resolved is skipped and the walk goes on. entries is
// only consulted to avoid adding a preset that is already listed.
int PresetInstallDefaults(const WCHAR* listFile, const WCHAR* section, DWORD flags,
                          SettingsContext* ctx, int entryCount, const PresetEntry* entries) {
    // The buffers come first: the list is never cleared without the means to refill it.
    auto* names = static_cast<WCHAR*>(GlobalAlloc(GPTR, 2 * kPathChars * sizeof(WCHAR)));
    if (!names)
        return 0;
    // kPresetAdd alone starts from an empty list; kPresetKeepList, or kPresetInstall together with
    // kPresetChecked, appends to the present one.
    if ((flags & kPresetAdd) && !(flags & kPresetKeepList) &&
        !((flags & kPresetInstall) && (flags & kPresetChecked)))
        ExtClearPresetList(ctx);
    // Counted after the possible clearing, since the limit check below builds on it.
    int c = ListGetPresetCount(ctx);
    const int n = SetFileReadInt(section, W("NumDeficonfiles"), 0xFFFF, listFile);
    // 0xFFFF is the default for a missing key. No default files is a success (1); a settings INI
    // that is not on a drive path is a failure (0).
    if (n == 0xFFFF || n == 0 || !WideIsDrivePath(settingsIni(ctx))) {
        GlobalFree(names);
        return (n == 0xFFFF || n == 0) ? 1 : 0;
    }
    // One allocation serves both texts: the first kPathChars characters hold the name, the second
    // half the comment.
    WCHAR* name = names;
    WCHAR* comment = names + kPathChars;
    int result = 1;
    for (int i = 1; i <= n && i <= 65534; ++i) {
        WCHAR file[kPathChars] = {}, user[kPathChars] = {};
        if (!readDefaultFile(listFile, section, static_cast<unsigned>(i), file, ctx))
            continue;
        if (!PathMakeUserFile(user, file, kPathChars, ctx) || !SetFileIsUserFileUsable(user, ctx))
            continue;
        if (flags & kPresetAdd) {
            name[0] = comment[0] = 0;
            PresetReadSetNames(file, section, name, comment);
            // The count the list would have with this entry. With kMaxPresets entries present, d
            // is kMaxPresets + 1 and the walk stops.
            const int d = c + 1;
            bool stop = false;
            if (flags & kPresetChecked) {
                if (acceptable(file, ctx)) {
                    if (flags & kPresetInstall) {
                        stop = d > kMaxPresets;
                        if (!stop) {
                            SetFileAddListEntry(settingsIni(ctx), user, name, comment, flags, ctx);
                            c = d;
                        }
                    } else if (!PresetFindEntryByFileName(user, entryCount, entries, nullptr) &&
                               i != 1 && (flags & kPresetKeepList)) {
                        stop = d > kMaxPresets;
                        if (!stop) {
                            SetFileAddListEntry(settingsIni(ctx), user, name, comment, flags, ctx);
                            // An existing user copy with a good header is kept; otherwise it is
                            // replaced from the default file.
                            if (!PresetCheckRstHeader(user, SetFileGetPrinterSection(ctx), kSfRead,
                                                      ctx, nullptr, 0))
                                SetFileCopy(user, file, kSfPreset, ctx);
                            c = d;
                        }
                    }
                }
            } else if (SetFileIsEnabled(file, ctx)) {
                stop = d > kMaxPresets;
                if (!stop) {
                    SetFileAddListEntry(settingsIni(ctx), user, name, comment, flags, ctx);
                    c = d;
                }
            }
            // Leaves the whole walk, so the remaining files get no copy, refresh or deletion
            // either.
            if (stop)
                break;
            if (flags & kPresetRefreshCopy)
                SetFileCopy(user, file, kSfPreset, ctx);
        }
        if (flags & kPresetInstallFiles) {
            const WCHAR* base = PathFindFileName(file);
            // A default file outside the printer's folders is read, never copied over.
            result = mayWrite(file, ctx) ? PathRefreshDriverFile(file, base, 2, ctx) : 0;
            if (!result && (flags & kPresetInstall) && mayWrite(file, ctx))
                result = PathRefreshDriverFile(file, base, 2, ctx);
            // An existing user copy is overwritten unless kPresetKeepCopy is set. A missing one is
            // made, and a failed refresh of it does not count against the result.
            if (PathFileExists(user)) {
                if (!(flags & kPresetKeepCopy))
                    SetFileCopy(user, file, kSfPreset, ctx);
            } else {
                result = (flags & kPresetInstall) ? PathRefreshDriverFile(user, base, 1, ctx) : 1;
                if (!SetFileHasVersion(user, ctx))
                    SetFileCopy(user, file, kSfPreset, ctx);
                if (!result)
                    result = 1;
            }
        }
        // Comes last, so it also removes a copy made earlier in this round.
        if (flags & kPresetDeleteCopy)
            PathDeleteFile(user);
    }
    GlobalFree(names);
    if ((flags & kPresetInstall) && result && mayWrite(listFile, ctx))
        PresetWriteIniInt(listFile, section, 1, W("DrvInstPresetDone"));
    return result;
}

// Works in two phases: it reads the list and the defaults and marks the entries to drop, then
// clears and rewrites the list. Each return of 0 before the clearing leaves the stored list as it
// was.
int PresetSyncDefaultPresets(SettingsContext* ctx, int (*confirmDrop)(SettingsContext*)) {
    const WCHAR* ini = settingsIni(ctx);
    if (!WideIsDrivePath(ini))
        return 0;
    const int count = ListGetPresetCount(ctx);
    // Bounds the stored count before it sizes the vector: -1 becomes 0, and anything above
    // kMaxPresets becomes kMaxPresets.
    const int kept = count < 0 ? 0 : (count > kMaxPresets ? kMaxPresets : count);
    // The new list is only written once everything it needs is in hand.
    std::vector<PresetEntry> entries;
    try {
        entries.resize(static_cast<size_t>(kept));
    } catch (...) {
        return 0;
    }
    for (int n = 0; n < kept; ++n) {
        PresetEntry& e = entries[static_cast<size_t>(n)];
        WCHAR key[48] = {};
        ListFormatPresetKey(key, n, 0);
        SetFileReadString(ListGetSection(ctx), key, W(""), e.file, kPathChars, ini);
        PathSetExtDefault(e.defaultPath, e.file, kPathChars);
        ListFormatPresetKey(key, n, 1);
        SetFileReadString(ListGetSection(ctx), key, W(""), e.name, kNameChars, ini);
        ListFormatPresetKey(key, n, 2);
        SetFileReadString(ListGetSection(ctx), key, W(""), e.comment, kNameChars, ini);
    }
    WCHAR listFile[kPathChars] = {};
    if (!PresetReadDefaultRstName(listFile, ctx))
        return 0;
    const WCHAR* section = SetFileGetRegionSection(ctx);
    WCHAR region[8] = {};
    WideCopy(region, 8, section);
    // A count of 0 goes on with no defaults: no "rsr" entry is dropped then, while the others are
    // still tested.
    const int n = SetFileReadInt(region, W("NumDeficonfiles"), 0xFFFF, listFile);
    if (n == 0xFFFF)
        return 0;
    std::vector<WString> defaults;
    for (int i = 1; i <= n && i <= 65534; ++i) {
        WCHAR file[kPathChars] = {};
        // Unlike the install walk, one unreadable default ends the whole check, before anything is
        // changed.
        if (!readDefaultFile(listFile, region, static_cast<unsigned>(i), file, ctx))
            return 0;
        defaults.emplace_back(file);
    }
    for (PresetEntry& e : entries) {
        int length = 0;
        const WCHAR* ext = PathFindExtension(e.file, &length);
        WCHAR file[kPathChars] = {};
        // Confined on a copy, because e.file is written back to the list in its stored form.
        WideCopy(file, kPathChars, e.file);
        const bool confined = PathConfineRead(file, kPathChars, ctx) != 0;
        if (ext && lstrcmpiW(ext, W("rsr")) == 0) {
            bool listed = false;
            for (const WString& d : defaults)
                listed = listed || sameFileNameI(e.defaultPath, d.c_str());
            // Only an entry that matches a shipped default by name can be dropped here; an
            // unlisted "rsr" entry stays even if its tests fail.
            e.drop = listed && !(confined && SetFileTestConditions(file, ctx) &&
                                 SetFileCheckWatermark(file, ctx));
        } else {
            // The test load runs only on a confined path; an entry outside is dropped unopened.
            e.drop = !confined || !PresetTestPresetFile(file, ctx);
        }
    }
    const bool dropping =
        std::any_of(entries.begin(), entries.end(), [](const PresetEntry& e) { return e.drop; });
    // Asked once, and only when something would go. Without a callback the entries are dropped
    // unasked.
    if (dropping && confirmDrop && !confirmDrop(ctx))
        return 0;
    ExtClearPresetList(ctx);
    for (const PresetEntry& e : entries)
        if (!e.drop)
            ExtAddPresetListEntry(ctx, e.file, e.name, e.comment);
    // kPresetKeepList stops a second clearing. The full old list is passed, dropped entries
    // included, so a default that was just dropped is found there and not added again.
    return PresetInstallDefaults(listFile, region, kPresetChecked | kPresetKeepList | kPresetAdd,
                                 ctx, kept, entries.data());
}

// Only tells whether "BatchInstRst" has a value in the section named after the printer; the value
// itself is discarded.
int PresetHasBatchInstallFile(SettingsContext* ctx) {
    const WCHAR* printerName = EnvGetPrinterName(ctx);
    if (!printerName || !printerName[0])
        return 0;
    WCHAR dir[kPathChars] = {};
    if (!PathGetDataDir(dir, kPathChars, ctx))
        return 0;
    WCHAR path[kPathChars] = {};
    // Without a model the template record supplies the file name.
    const WCHAR* name =
        ModelSlotText(ctx->model ? ctx->model : ModelTemplateRecord(), kModelSettingsIni);
    if (!WideCopy(path, kPathChars, dir) || !WideAppend(path, kPathChars, W("\\")) ||
        !WideAppend(path, kPathChars, name))
        return 0;
    WCHAR value[kPathChars] = {};
    return PresetReadIniString(path, printerName, W("BatchInstRst"), value);
}
