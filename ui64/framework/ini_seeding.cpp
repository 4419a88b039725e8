/*
 * Fills a printer's settings INI with the numbered size, stamp and colour-profile sections of its
 * model INI, and rebuilds size and stamp sections that turn out incomplete. Values travel one at a
 * time through Copy, and section names are built from an index and the region section's name, so
 * seeding stops when there is no region. The modules are told whether seeding took place or not.
 * The default settings file that the model INI names is a second source, both for size values and
 * for the master files whose sections are split into separate files.
 */
#include "ui64/framework/ini_seeding.h"

#include "ui64/framework/driver_facts.h"
#include "ui64/framework/preset_list.h"
#include "ui64/framework/setup_files.h"
#include "ui64/framework/user_defaults.h"
#include "ui64/framework/user_lists.h"

#include "common/base/store_writes.h"
#include "common/base/wide_path.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/user_lists.h"

#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr unsigned kSizeKeys[] = {915, 916, 917, 918, 919};
// The values of a colour profile: its name and its file.
constexpr unsigned kProfileKeys[] = {Key::rdmColorMatchingMode, Key::wdmColorProfilePath};
// Serves both to seed a stamp section and to judge whether it is complete, so a key added here can
// also make existing sections count as incomplete and be rebuilt.
constexpr unsigned kStampKeys[] = {117, 935, 936, 937, 938, 939, 940, 941,  942,
                                   943, 944, 118, 945, 946, 947, 948, 949,  950,
                                   951, 952, 929, 930, 931, 932, 933, 1081, 1098};
constexpr const WCHAR* kRegionMarks[] = {W("RstVersion"), W("bIsBIDISupportForQORVModel"),
                                         W("bIsBIDISupportForQORVFont"),
                                         W("bIsBIDISupportForQORV")};
// In characters, not bytes; GetPrivateProfileSectionW cuts a longer section to fit.
constexpr DWORD kSectionChars = 30720;
constexpr int kValueChars = kPathChars;

// With skipEmpty, a missing or empty source value leaves the target's own value alone; without it,
// the empty text is written over what the target held.
void Copy(const WCHAR* section, const WCHAR* key, const WCHAR* from, const WCHAR* to,
          bool skipEmpty) {
    WCHAR value[kValueChars] = {};
    SetFileReadString(section, key, W(""), value, kValueChars, from);
    if (!skipEmpty || value[0])
        SetFileWriteString(section, key, value, to);
}

// The numbered sections of one list: the count, then each section's version and keys.
void SeedList(SettingsContext* ctx, const WCHAR* countKey, const WCHAR* format,
              const unsigned* keys, size_t keyCount, const WCHAR* from, const WCHAR* to) {
    const WCHAR* region = SetFileGetRegionSection(ctx);
    const int count = SetFileReadInt(region, countKey, 0, from);
    // Large enough for the longest int, eleven characters with its sign, and the closing null.
    WCHAR text[16];
    wsprintfW(text, W("%d"), count);
    SetFileWriteString(region, countKey, text, to);
    for (int n = 0; n < count; ++n) {
        WCHAR section[64];
        // The index counts from 0: with "FreeSize%d%s", n = 3 and region "us" the section is
        // "FreeSize3us".
        wsprintfW(section, format, n, region);
        // An empty version is skipped so that the target keeps its own, while the item keys below
        // are written even when empty.
        Copy(section, W("RstVersion"), from, to, true);
        for (size_t k = 0; k < keyCount; ++k)
            if (const WCHAR* name = ItemGetKeyName(ctx, keys[k]); name && *name)
                Copy(section, name, from, to, false);
    }
}

void NotifySeed(SettingsContext* ctx, const WCHAR* from, const WCHAR* to, int mode) {
    // Mode 1 (no seeding took place) asks the modules to keep what the target holds.
    ModIniCopyEvent record{from, to, mode};
    // The record lives on this stack frame, so it is valid only during the call.
    CtxNotifyModules(ctx, kModEventCopyIniDefaults, &record);
}

// A name without a drive is taken in the driver folder.
bool CompleteInDriverDir(SettingsContext* ctx, const WCHAR* name, WCHAR* path) {
    if (WideIsDrivePath(name))
        return WideCopy(path, kPathChars, name) != FALSE;
    const WCHAR* full = PathGetDriverDirFile(ctx, name);
    return full && *full && WideCopy(path, kPathChars, full);
}

// A key without a name comes back as an empty string, which spares the callers a null check.
WString KeyName(SettingsContext* ctx, unsigned key) {
    const WCHAR* name = ItemGetKeyName(ctx, key);
    return name ? WString(name) : WString();
}

bool EmptyValue(const WCHAR* section, SettingsContext* ctx, unsigned key, const WCHAR* ini) {
    const WString name = KeyName(ctx, key);
    // A key without a name cannot be stored, so it does not count as empty; otherwise it would ask
    // for a rebuild that could never fill it.
    if (name.empty())
        return false;
    WCHAR value[kValueChars] = {};
    SetFileReadString(section, name.c_str(), W(""), value, kValueChars, ini);
    return value[0] == 0;
}

// Stops at the first empty value. With no slots at all the answer is false, which is why the
// caller tests for zero slots itself.
bool SizeSectionsIncomplete(SettingsContext* ctx, const WCHAR* ini) {
    for (int n = 0; n < ListGetFreeSizeSlotCount(ctx); ++n) {
        WCHAR section[64];
        ListFormatFreeSizeSection(section, n, ctx);
        // Key 915 is seeded with these but not tested, so a section that lacks only that value is
        // not rebuilt.
        for (unsigned key : {916u, 917u, 918u, 919u})
            if (EmptyValue(section, ctx, key, ini))
                return true;
    }
    return false;
}

bool StampSectionIncomplete(SettingsContext* ctx, int n, const WCHAR* ini) {
    WCHAR section[64];
    ListFormatStampSection(section, n, ctx);
    // Kind 1 requires the two character keys and kind 2 the two image keys. With another kind,
    // such as the 0 read for a missing entry, all four may be empty; the remaining keys are
    // required whatever the kind.
    const int kind = SetFileReadInt(section, KeyName(ctx, Key::rdmWmKind).c_str(), 0, ini);
    for (unsigned key : kStampKeys) {
        if (key == Key::wdmWmChar || key == Key::wdmWmCharName) {
            if (kind == 1 && EmptyValue(section, ctx, key, ini))
                return true;
        } else if (key == Key::wdmWmImage || key == Key::wdmWmImageName) {
            if (kind == 2 && EmptyValue(section, ctx, key, ini))
                return true;
        } else if (EmptyValue(section, ctx, key, ini)) {
            return true;
        }
    }
    return false;
}

} // namespace

int SetupModelDefaultRstPath(SettingsContext* ctx, WCHAR* path) {
    // Cleared first, so that the early returns leave the caller an empty path.
    path[0] = 0;
    const WCHAR* modelIni = PathGetModelIni(ctx);
    if (!modelIni || !WideIsDrivePath(modelIni))
        return 0;
    WCHAR name[kPathChars] = {};
    SetFileReadString(SetFileGetRegionSection(ctx), W("DefaultRst"), W(""), name, kPathChars,
                      modelIni);
    return name[0] && CompleteInDriverDir(ctx, name, path) ? 1 : 0;
}

int SetupCopyRstVersion(const WCHAR* settingsIni, const WCHAR* modelIni, SettingsContext* ctx) {
    const WCHAR* region = ctx ? SetFileGetRegionSection(ctx) : nullptr;
    if (!region || !*region)
        return 0;
    // If the model INI has no version mark, the settings INI's mark is overwritten with an empty
    // one.
    Copy(region, W("RstVersion"), modelIni, settingsIni, false);
    return 1;
}

int SetupSeedSettingsIni(const WCHAR* settingsIni, const WCHAR* modelIni, SettingsContext* ctx) {
    if (!ctx || !settingsIni || !modelIni)
        return 0;
    const WCHAR* printer = EnvGetPrinterName(ctx);
    const WCHAR* region = SetFileGetRegionSection(ctx);
    if (!printer || !*printer || !region || !*region)
        return 0;
    // The version check matters only for a file that exists; a missing one goes straight to
    // seeding. Leaving here still counts as success.
    if (PathFileExists(settingsIni) && !SetupCheckRstVersion(settingsIni, 0, nullptr, ctx)) {
        NotifySeed(ctx, modelIni, settingsIni, 1);
        return 1;
    }
    SeedList(ctx, W("FreeSizeCount"), W("FreeSize%d%s"), kSizeKeys, std::size(kSizeKeys), modelIni,
             settingsIni);
    SeedList(ctx, W("StampCount"), W("Stamp%d%s"), kStampKeys, std::size(kStampKeys), modelIni,
             settingsIni);
    // The built-in colour profiles, which the profile list counts from its start: without their
    // sections the list would name them with empty texts.
    SeedList(ctx, W("CmmDefault"), W("ColorMatching%d%s"), kProfileKeys, std::size(kProfileKeys),
             modelIni, settingsIni);
    // Sent when the lists are in place but before the region marks are copied, so a module
    // handling it may still find the old marks in the target, or none.
    NotifySeed(ctx, modelIni, settingsIni, 0);
    for (const WCHAR* key : kRegionMarks)
        Copy(region, key, modelIni, settingsIni, false);
    return 1;
}

int SetupCopyPrinterInformation(const WCHAR* targetIni, const WCHAR* sourceIni) {
    // The function takes the target first, but Copy takes the source first.
    Copy(W("PrinterInformation"), W("TOLVAINFO"), sourceIni, targetIni, false);
    return 1;
}

int SetupWriteIniKeepTime(const WCHAR* section, const WCHAR* key, const WCHAR* value,
                          const WCHAR* path, int mode) {
    // Mode 1 needs an existing file, while other modes create a missing one here, before the value
    // is written.
    HANDLE file =
        CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    mode == 1 ? OPEN_EXISTING : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    FILETIME written{};
    bool timeRead = false;
    if (file != INVALID_HANDLE_VALUE) {
        timeRead = GetFileTime(file, nullptr, nullptr, &written) != FALSE;
        // Closed before the write, because this handle shares the file for reading only and would
        // block the write made by path.
        CloseHandle(file);
    } else if (mode == 1) {
        return 0;
    }
    int result = 0;
    // Mode 0 writes even when the time could not be read; mode 1 does not, since it could not put
    // the time back.
    if (mode == 0 || timeRead)
        result = SetFileWriteString(section, key, value, path);
    // Needs a second open, because the write itself moved the time. If that open fails, the new
    // time stays and the result is still that of the write.
    if (timeRead) {
        file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            SetFileTime(file, nullptr, nullptr, &written);
            CloseHandle(file);
        }
    }
    return result;
}

int SetupApplyDefaultRstSizes(const WCHAR* settingsIni, const WCHAR* modelIni, SettingsContext* ctx,
                              const DRIVER_INFO_3W*, int mode) {
    WCHAR defaults[kPathChars];
    if (!ctx || !settingsIni || !modelIni || !SetupModelDefaultRstPath(ctx, defaults))
        return 0;
    const WCHAR* region = SetFileGetRegionSection(ctx);
    // The model INI says how many sections there are, the default file supplies their values;
    // sections of the default file beyond this count are ignored.
    const int count = SetFileReadInt(region, W("FreeSizeCount"), 0, modelIni);
    for (int n = 0; n < count; ++n) {
        WCHAR section[64];
        wsprintfW(section, W("FreeSize%d%s"), n, region);
        // Empty values are skipped, so a size that the default file does not give keeps what the
        // settings INI already holds.
        for (unsigned key : kSizeKeys)
            if (const WCHAR* name = ItemGetKeyName(ctx, key); name && *name)
                Copy(section, name, defaults, settingsIni, true);
    }
    // The result tells only whether the mark was written; the sizes have been copied by then and
    // stay copied when it fails.
    return SetupWriteIniKeepTime(W("BatchInstallDone"), W("BatchInstallDone"), W("1"), modelIni,
                                 mode)
               ? 1
               : 0;
}

int SetupRepairSizeAndStampSections(SettingsContext* ctx) {
    const WCHAR* ini = ctx ? PathGetSettingsIni(ctx) : nullptr;
    const WCHAR* modelIni = ctx ? PathGetModelIni(ctx) : nullptr;
    if (!ini || !*ini || !modelIni || !*modelIni || !EnvGetPrinterName(ctx))
        return 0;
    const int slots = ListGetFreeSizeSlotCount(ctx);
    const int defaults = ListGetDefaultFreeSizeCount(ctx);
    // Having no defaults is not a mismatch: 10 slots against 0 defaults stay as they are if their
    // sections are complete, while 10 slots against 5 defaults are rebuilt as 5.
    const bool sizes =
        slots == 0 || (defaults != 0 && defaults != slots) || SizeSectionsIncomplete(ctx, ini);
    if (sizes) {
        CtxPushUndo(ctx);
        ListSetFreeSizeCount(ctx, defaults);
        for (int n = 0; n < defaults; ++n) {
            // Nothing is passed directly from the load to the save, so the size travels through
            // ctx; each load needs its save before the next one, inside the push and pop.
            ListLoadDefaultFreeSize(ctx, n);
            ListSaveFreeSize(ctx, n);
        }
        CtxPopUndo(ctx, 1);
    }
    int count = ListGetStampCount(ctx);
    const int defaultStamps = ListGetDefaultStampCount(ctx);
    // One incomplete stamp is enough to rewrite the whole list, so the search ends there.
    bool stamps = count <= 0;
    for (int n = 0; !stamps && n < count; ++n)
        stamps = StampSectionIncomplete(ctx, n, ini);
    if (stamps) {
        CtxPushUndo(ctx);
        // The count is raised but never lowered: 3 stamps against 5 defaults become 5, while 8
        // stay 8.
        if (count < defaultStamps) {
            ListSetStampCount(ctx, defaultStamps);
            count = defaultStamps;
        }
        for (int n = 0; n < count; ++n) {
            // Stamps beyond the defaults start from default 0: with 5 defaults and 8 stamps, those
            // are 5, 6 and 7. The stored stamp is loaded after the default, so swapping the two
            // loads would give the default the last word.
            ListLoadDefaultStamp(ctx, n < defaultStamps ? n : 0);
            ListLoadStamp(ctx, n);
            ListSaveStamp(ctx, n);
        }
        CtxPopUndo(ctx, 1);
    }
    return 1;
}

int SetupSplitDefaultFileSections(SettingsContext* ctx) {
    WCHAR defaults[kPathChars];
    // Without a default file there is nothing to split, which counts as done.
    if (!ctx || !SetupModelDefaultRstPath(ctx, defaults))
        return 1;
    const WCHAR* region = SetFileGetRegionSection(ctx);
    // At two bytes a character this takes 61440 bytes, so it is kept on the heap and reused for
    // each section.
    std::vector<WCHAR> body(kSectionChars);
    struct List {
        const WCHAR* fileKey;
        const WCHAR* countKey;
        // True copies the region, "condition" and "disable" sections; false copies the region
        // section alone.
        bool allPrefixes;
    };
    const List lists[] = {{W("Deficonfiles%u"), W("NumDeficonfiles"), true},
                          {W("Defqualityfiles%u"), W("NumDefqualityfiles"), false}};
    for (const List& list : lists) {
        WCHAR key[32], name[kPathChars] = {}, master[kPathChars] = {};
        // Entry 0 names the master file that is read; the entries from 1 up to and including the
        // count name the files that are written.
        wsprintfW(key, list.fileKey, 0u);
        SetFileReadString(region, key, W(""), name, kPathChars, defaults);
        if (!name[0] || !CompleteInDriverDir(ctx, name, master))
            continue;
        const int count = SetFileReadInt(region, list.countKey, 0, defaults);
        for (int i = 1; i <= count; ++i) {
            WCHAR file[kPathChars] = {};
            wsprintfW(key, list.fileKey, static_cast<unsigned>(i));
            SetFileReadString(region, key, W(""), file, kPathChars, defaults);
            // Each step changes or checks the same buffer, so the order matters: the write check
            // must see the expanded path, not the reference.
            if (!file[0] || !PathHasShortExtension(file) ||
                !PathExpandFileRef(file, kPathChars, ctx) ||
                !PathConfineWrite(file, kPathChars, ctx))
                continue;
            const WCHAR* fileName = PathFindFileName(file);
            const WCHAR* prefixes[] = {region, W("condition"), W("disable")};
            for (size_t p = 0; p < (list.allPrefixes ? 3u : 1u); ++p) {
                WCHAR section[kPathChars];
                // The master holds one section per target file: "condition" and "a.ini" give
                // "conditiona.ini", whose body becomes section "condition" of a.ini.
                if (!WideCopy(section, kPathChars, prefixes[p]) ||
                    !WideAppend(section, kPathChars, fileName))
                    continue;
                // Two nulls make an empty section, so the previous body cannot be mistaken for
                // this one.
                body[0] = body[1] = 0;
                const DWORD n =
                    GetPrivateProfileSectionW(section, body.data(), kSectionChars, master);
                // A section that is missing or empty in the master leaves the file's own section
                // untouched.
                if (n > 0 && body[0])
                    WriteNoted(WritePrivateProfileSectionW(prefixes[p], body.data(), file));
            }
        }
    }
    return 1;
}

int SetupRefreshLists(HANDLE printer, SettingsContext* ctx) {
    if (!ctx)
        return 1;
    // A connection skips only this step; the install keys and the lists are refreshed all the
    // same.
    if (!EnvIsConnection(ctx))
        StoreSaveDeviceSettings(printer, ctx);
    SetupWriteInstallKeys(ctx, kInstallKeysUpdate, nullptr);
    ListRefreshPresets(ctx);
    ListRefreshQualities(ctx);
    ListRefreshStamps(ctx);
    ListReloadFreeSizes(ctx);
    return 1;
}
