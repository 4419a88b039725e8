/*
 * Brings a printer's setup over from a server and merges it into the client's own settings. A run
 * binds the service library, asks the server's kind and printer name, clears its information,
 * connects, learns which path formats apply, fetches the files, refreshes the settings and
 * disconnects. The extended run leaves mark 1 in the fetched INI, and SetupApplyServerSync later
 * merges the lists, runs the file handlers and raises the mark to 2; the basic run calls the
 * handlers at once. The binding carries handle, kind and names from step to step, so their order
 * matters.
 */
#include "ui64/framework/server_sync.h"

#include "ui64/framework/install_records.h"
#include "ui64/framework/preset_list.h"
#include "ui64/framework/readiness.h"
#include "ui64/framework/settings_load.h"
#include "ui64/framework/setup_folders.h"
#include "ui64/framework/user_lists.h"

#include "common/base/str_convert.h"
#include "common/base/wide_path.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/catalogue/settings_context.h"
#include "common/device/bidi_state.h"
#include "common/settings/context_state.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/persistence.h"
#include "common/storage/store_printer.h"
#include "common/storage/user_lists.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// Feature bits, and also the numbers SetupServerSyncByFeature accepts. Where both bits are tested
// in one expression, the extended one is tested first and wins.
constexpr DWORD kFeatureBasic = 0;
constexpr DWORD kFeatureExtended = 7;
// Kinds are the low byte of the server's answer to the type question; a byte outside 17 to 19 ends
// a synchronisation run before anything is cleared or fetched.
constexpr BYTE kServerKindA = 17;
constexpr BYTE kServerKindB = 18;     // the only kind a device mode comes from
constexpr BYTE kServerClearOnly = 19; // handled as 17 for the clear, then nothing more
constexpr WCHAR kSyncSection[] = W("syncom");
// This flag in the fetched INI tracks progress: 1 after a complete extended run, 2 once
// SetupApplyServerSync has merged the copy, and 0 is what a missing flag reads as.
constexpr WCHAR kSyncFlag[] = W("SyncomFlg");
// The drive mark stays unexpanded because these paths go to the service as they are; WithDrive
// expands them only where this code opens or checks a file itself.
constexpr WCHAR kExtendedBase[] = W("%SystemDrive%\\_qorv\\");
constexpr WCHAR kBasicBase[] = W("%SystemDrive%\\_qorv\\qorv\\");
constexpr DWORD kPresetLoadFlags = 0x8004;
constexpr DWORD kQualityLoadFlags = 0x10;
constexpr int kMaxEntries = 65534;  // a server's count is never followed further than this
constexpr int kDriveMarkChars = 13; // "%SystemDrive%"

using Wide = WString;

// One run's binding: zero-filled, the library released when it ends.
struct Binding {
    // The allocation may fail and leave b null, so each run tests get() before it touches the
    // binding.
    std::unique_ptr<RemoteConfigBinding> b{new (std::nothrow) RemoteConfigBinding{}};
    ~Binding() {
        if (b)
            SetupUnbindService(b.get());
    }
    RemoteConfigBinding* get() { return b.get(); }
    // Casts the slot without a null test, so it may be called only after a bind that returned 1,
    // and after a basic bind not for the three slots that bind skips.
    template <typename Fn> Fn fn(int slot) const { return reinterpret_cast<Fn>(b->slots[slot]); }
};

bool StartsWithI(const Wide& text, const WCHAR* prefix) {
    // Folds only a to z, so the comparison does not depend on the user's locale; letters outside
    // ASCII must match exactly.
    auto fold = [](WCHAR c) { return c >= W('a') && c <= W('z') ? static_cast<WCHAR>(c - 32) : c; };
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= text.size() || fold(text[i]) != fold(prefix[i]))
            return false;
    return true;
}

// A local path handed to the service, with the Windows folder's drive put in for our opens.
Wide WithDrive(const Wide& path) {
    if (!StartsWithI(path, W("%SYSTEMDRIVE%")))
        return path;
    // With the Windows folder C:\Windows, "%SystemDrive%\_qorv\a.ini" becomes "C:" plus everything
    // from character 13 on, which gives "C:\_qorv\a.ini". An empty result means the Windows folder
    // could not be read.
    WCHAR windows[kPathChars] = {};
    if (GetWindowsDirectoryW(windows, kPathChars) < 2)
        return Wide();
    return Wide(windows, 2) + path.substr(kDriveMarkChars);
}

// A file name the server hands out becomes a local file only as a plain base name inside the
// local copy's folder (`base`, still with its drive mark); empty otherwise.
Wide LocalCopy(const Wide& base, const Wide& name) {
    if (!PathIsPlainFileName(name.c_str()))
        return Wide();
    // PathConfine compares expanded paths, so both the folder, without its trailing backslash, and
    // the full file path get the real drive. The value returned is still base plus name with the
    // drive mark, as the service expects it.
    const Wide folder = WithDrive(base.substr(0, base.size() - 1));
    WCHAR path[kPathChars] = {};
    if (folder.empty() || !WideCopy(path, kPathChars, WithDrive(base + name).c_str()))
        return Wide();
    const WCHAR* folders[] = {folder.c_str()};
    return PathConfine(path, kPathChars, folders, 1) ? base + name : Wide();
}

// The part of a stored path after its last backslash; empty without one.
Wide AfterLastBackslash(const Wide& path) {
    // "C:\a\b.rst" gives "b.rst". A path ending in a backslash gives an empty string just like one
    // without any, so callers that must tell the two apart search for the backslash themselves.
    const size_t slash = path.rfind(W('\\'));
    return slash == Wide::npos ? Wide() : path.substr(slash + 1);
}

// A remote-path format of the file table ("%%" for "%", "%ws" for the file name).
Wide FormatRemote(const WCHAR* format, const Wide& name) {
    Wide out;
    // "%%Dir%%\%ws" with the name "a.ini" becomes "%Dir%\a.ini". A percent sign that starts
    // neither pattern is copied as it stands, and a null format gives an empty path.
    for (const WCHAR* p = format; p && *p; ++p) {
        if (p[0] == W('%') && p[1] == W('%')) {
            out += W('%');
            ++p;
        } else if (p[0] == W('%') && p[1] == W('w') && p[2] == W('s')) {
            out += name;
            p += 2;
        } else {
            out += *p;
        }
    }
    return out;
}

// The remote-path format of a file-table row for the client system the server reported.
const WCHAR* FormatFor(const BidiServerFile& row, const RemoteConfigBinding* b) {
    // osVersion must already be filled by the client-system call, since a zeroed block would
    // quietly select format 1. Major 6 takes format 0, major 4 with platform 1 takes format 2, and
    // major 4 with platform 2 takes format 1. The values are copied out with memcpy because the
    // block is addressed by byte offset.
    uint32_t major = 0, platform = 0;
    std::memcpy(&major, b->osVersion + 4, 4);
    std::memcpy(&platform, b->osVersion + 16, 4);
    if (major >= 5)
        return row.remoteFormats[0];
    return platform == 1 ? row.remoteFormats[2] : row.remoteFormats[1];
}

// The server's name of its printer names an INI section and the printer-name cache only: it
// must be terminated within its buffer and hold no path or device mark.
bool ServerPrinterUsable(const RemoteConfigBinding* b) {
    const WCHAR* name = b->serverPrinter;
    constexpr size_t kChars = sizeof b->serverPrinter / sizeof(WCHAR);
    size_t n = 0;
    // The scan is bounded by the buffer because the text comes from the server and may lack a
    // terminator; reaching kChars means there was none.
    while (n < kChars && name[n])
        ++n;
    // The last test keeps the name short enough for the printer-name cache, into which
    // MergeListedFiles later copies it.
    if (n == 0 || n >= kChars || n >= kPrinterNameChars)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (name[i] == W('\\') || name[i] == W('/') || name[i] == W(':') || name[i] < 0x20)
            return false;
    return true;
}

// Asks the server for its kind and its name of the printer; the kind, or 0 when it cannot be
// used (no answer, or a name that is not one).
BYTE AskServerType(Binding& bind, SettingsContext* ctx) {
    RemoteConfigBinding* b = bind.get();
    // The service gets both buffer sizes in bytes, not characters. The answer's low byte is the
    // kind; the higher bits are dropped.
    const uint32_t answer = bind.fn<RemoteServerTypeFn>(kRemoteServerType)(
        EnvGetPrinterName(ctx), sizeof b->serverPrinter, sizeof b->serverInfo, b->serverPrinter,
        b->serverInfo);
    // Stored before the name is checked, so the binding holds the reported kind even when this
    // function returns 0; SetupFetchServerDevmode passes that raw value to its caller.
    b->serverType = static_cast<BYTE>(answer & 0xFF);
    if (!ServerPrinterUsable(b))
        return 0;
    // The size and device-mode calls take the printer name in ANSI. The last byte is set to zero
    // so that a name cut off by the conversion still ends inside the buffer.
    StrWideToAnsi(b->serverPrinterA, b->serverPrinter, sizeof b->serverPrinterA);
    b->serverPrinterA[sizeof b->serverPrinterA - 1] = 0;
    return b->serverType;
}

void Disconnect(Binding& bind, uint32_t* result) {
    RemoteConfigBinding* b = bind.get();
    // Without an open handle nothing is called and *result stays as it was, so a caller that reads
    // it has to start it at 0.
    if (!b->slots[kRemoteDisconnect] || b->configHandle == 0)
        return;
    const uint32_t answer = bind.fn<RemoteDisconnectFn>(kRemoteDisconnect)(
        b->configHandle, b->connectBlock, b->serverType);
    // Zeroing the handle makes a second Disconnect on the same binding do nothing.
    b->configHandle = 0;
    if (result)
        *result = answer;
}

// The printer folder name of the context's printer; empty when the name makes none.
Wide PrinterFolder(SettingsContext* ctx) {
    WCHAR folder[kPathChars] = {};
    const WCHAR* name = EnvGetPrinterName(ctx);
    return name && SetupStripPathChars(name, folder, kPathChars) ? Wide(folder) : Wide();
}

// Makes a folder of the printer's shared folder: the shared folder itself first.
bool MakeSharedSubfolder(SettingsContext* ctx, const Wide& name) {
    WCHAR shared[kPathChars] = {};
    // CreateDirectoryW makes only the last level of a path, so the parent has to exist before the
    // subfolder is tried. A subfolder that is already there counts as success.
    SetupCreateSharedFolder(ctx->printer);
    if (!PathGetSharedDirForPrinter(shared, kPathChars, ctx->printer))
        return false;
    const Wide folder = Wide(shared) + W("\\") + name;
    return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The settings INI's file name (after the last backslash of its path).
Wide SettingsIniName(SettingsContext* ctx) {
    const WCHAR* ini = PathGetSettingsIni(ctx);
    return ini ? AfterLastBackslash(ini) : Wide();
}

Wide ReadIni(const WCHAR* section, const Wide& key, const WCHAR* path) {
    WCHAR value[kPathChars] = {};
    SetFileReadString(section, key.c_str(), W(""), value, kPathChars, path);
    return value;
}

int ReadCount(const WCHAR* section, const WCHAR* key, const WCHAR* path) {
    // The count comes from a fetched INI and drives loops, so it is clamped: -3 becomes 0 and
    // 70000 becomes 65534.
    const int n = SetFileReadInt(section, key, 0, path);
    return n < 0 ? 0 : n > kMaxEntries ? kMaxEntries : n;
}

Wide Decimal(int value) {
    const std::string digits = std::to_string(value);
    return Wide(digits.begin(), digits.end());
}

Wide ListKey(bool presets, int n, int part) {
    WCHAR key[40] = {};
    if (presets)
        ListFormatPresetKey(key, n, part);
    else
        ListFormatQualityKey(key, n);
    // A quality set's name key is its file key with "Name" added, while for presets the part
    // number goes into the formatter. Part 0 is the file path for both lists.
    if (!presets && part == 1)
        return Wide(key) + W("Name");
    return key;
}

// The listed files of one list (presets or quality sets) fetched into the local copy folder.
int FetchListed(RemoteConfigBinding* b, SettingsContext* ctx, const Wide& base, const WCHAR* synced,
                bool presets) {
    // The list is read from the INI that was fetched just before, under a section named after the
    // server's printer, so that INI must be in place first.
    const int count = ReadCount(b->serverPrinter, presets ? W("Count") : W("QualityCount"), synced);
    for (int n = 0; n < count; ++n) {
        const Wide remote = ReadIni(b->serverPrinter, ListKey(presets, n, 0), synced);
        // An entry without a backslash, which includes a missing one, ends the list early and
        // still counts as success; only a failed transfer returns 0.
        if (remote.find(W('\\')) == Wide::npos)
            return 1;
        const Wide name = AfterLastBackslash(remote);
        const Wide local = LocalCopy(base, name);
        if (local.empty())
            continue; // a name that is not a plain file name is never written locally
        if (!SetupFetchDataFile(b, remote.c_str(), local.c_str(), name.c_str(), ctx))
            return 0;
    }
    return 1;
}

// Runs the handler of every file-table row on its local copy; stops at the first 0.
void RunHandlers(RemoteConfigBinding* b, SettingsContext* ctx, const Wide& base) {
    // A row without a handler is passed over and does not stop the loop. The result of the
    // handlers is not reported to the caller.
    for (const BidiServerFile* row = BidiServerFiles(); row && row->name; ++row) {
        const Wide path = WithDrive(base + row->name);
        if (row->handler && !row->handler(path.c_str(), b, ctx))
            return;
    }
}

int WriteFlag(SettingsContext* ctx, const WCHAR* name, DWORD value) {
    return StoreSetPrinterDataBinary(ctx->printer, &value, sizeof value, name);
}

int ReadFlag(SettingsContext* ctx, const WCHAR* name, DWORD* value) {
    // *value is written only after a successful read, so callers preset it; a null value pointer
    // turns this into a plain test of whether the flag exists.
    DWORD v = 0;
    if (!StoreGetPrinterData(ctx->printer, &v, sizeof v, name))
        return 0;
    if (value)
        *value = v;
    return 1;
}

int BindSlots(RemoteConfigBinding* b, const WCHAR* library, bool basic) {
    // Clears handle, names and slots from any earlier use without freeing a library, so a binding
    // that still holds one must be unbound first.
    std::memset(b, 0, sizeof *b);
    if (!library || !library[0])
        return 0;
    b->module = LoadLibraryW(library);
    if (!b->module)
        return 0;
    int found = 1;
    for (int slot = 0; slot < kRemoteSlots; ++slot) {
        // A basic run uses none of these three functions, so a library that lacks them must not
        // make the basic bind fail. Their slots stay null.
        if (basic &&
            (slot == kRemoteSetDevmode || slot == kRemoteDevmodeClear || slot == kRemoteConnectEx))
            continue;
        b->slots[slot] = reinterpret_cast<void*>(GetProcAddress(b->module, kRemoteSlotNames[slot]));
        // One missing export makes the whole bind fail, but the loop goes on and the module stays
        // recorded, so SetupUnbindService still releases the library.
        if (!b->slots[slot])
            found = 0;
    }
    return found;
}

int BindWithContext(RemoteConfigBinding* b, SettingsContext* ctx, bool basic) {
    // Starts empty, so if no path is filled in, BindSlots sees an empty name and returns 0 without
    // loading anything.
    WCHAR library[kPathChars] = {};
    BidiGetRemoteServicePath(library, kPathChars, ctx);
    return BindSlots(b, library, basic);
}

// A copied list entry written into the client's list: its folder becomes the shared folder.
bool MergeListEntry(const WCHAR* synced, const WCHAR* client, const WCHAR* serverSection,
                    const WCHAR* clientSection, const Wide& shared, bool presets, int n) {
    const Wide key = ListKey(presets, n, 0);
    const Wide value = ReadIni(serverSection, key, synced);
    const Wide name = AfterLastBackslash(value);
    // Both tests run before the first write, so a refused entry leaves the client's list untouched
    // at that index.
    if (value.find(W('\\')) == Wide::npos || !PathIsPlainFileName(name.c_str()))
        return false;
    // "X:\dir\a.rst" on the server becomes the shared folder plus "\a.rst" here. The fetched copy
    // lies one level deeper, in the printer's subfolder, and MergeListedFiles reads it from there.
    SetFileWriteString(clientSection, key.c_str(), (shared + W("\\") + name).c_str(), client);
    // Presets carry a name and a comment, quality sets a name.
    for (int part = 1; part <= (presets ? 2 : 1); ++part) {
        const Wide extra = ListKey(presets, n, part);
        SetFileWriteString(clientSection, extra.c_str(),
                           ReadIni(serverSection, extra, synced).c_str(), client);
    }
    return true;
}

// Copies "RstVersion" (when set) and the named keys of one section from S to L.
void CopySection(const WCHAR* section, const unsigned* keys, SettingsContext* ctx,
                 const WCHAR* synced, const WCHAR* client) {
    const Wide version = ReadIni(section, W("RstVersion"), synced);
    if (!version.empty())
        SetFileWriteString(section, W("RstVersion"), version.c_str(), client);
    // The key list ends at 0. A key that the fetched section lacks reads as empty and is passed on
    // as an empty value, so the result follows the server rather than mixing both sides; keys
    // without a name are skipped.
    for (const unsigned* key = keys; *key; ++key) {
        const WCHAR* name = ItemGetKeyName(ctx, *key);
        if (name && name[0])
            SetFileWriteString(section, name, ReadIni(section, name, synced).c_str(), client);
    }
}

// Loads the synchronised copy of each listed file under the server's section and, when it
// loaded, saves it into the client's own file of that entry.
void MergeListedFiles(RemoteConfigBinding* b, SettingsContext* ctx, const Wide& copies,
                      bool presets) {
    const int count = presets ? ListGetPresetCount(ctx) : ListGetQualityCount(ctx);
    const WCHAR* list = ListGetSection(ctx);
    const WCHAR* client = PathGetSettingsIni(ctx);
    for (int n = 0; n < count && list && client; ++n) {
        // File names are read back from the client's INI, so the merged lists must be written
        // there before this runs.
        const Wide name = AfterLastBackslash(ReadIni(list, ListKey(presets, n, 0), client));
        if (!PathIsPlainFileName(name.c_str()))
            continue;
        const Wide path = copies + name;
        // The load takes place with the server's printer name in the cache, so that the file's
        // sections are found under that name. The client's name is saved first and put back right
        // after the load, before the store step runs; a return between the two copies would leave
        // the wrong printer name in the context.
        WCHAR* cached = ctx->work->printerName;
        WCHAR kept[kPrinterNameChars];
        std::memcpy(kept, cached, sizeof kept);
        WideCopy(cached, kPrinterNameChars, b->serverPrinter);
        const int loaded = PresetLoadRstFile(ctx->printer, path.c_str(),
                                             presets ? kPresetLoadFlags : kQualityLoadFlags, ctx);
        std::memcpy(cached, kept, sizeof kept);
        // Only a file that loaded is saved: a refused one never overwrites the user's entry
        // with whatever the settings held before.
        if (loaded && ItemGetLoadResult(ctx) == 0) {
            if (presets)
                ListStorePresetFile(ctx, n);
            else
                ListStoreQualityFile(ctx, n);
        }
    }
}

// The start of a run: the binding, the server's kind and the clear of its information. The
// kind to go on with, or 0 (also for a server that only takes the clear).
BYTE StartRun(Binding& bind, SettingsContext* ctx, bool basic) {
    RemoteConfigBinding* b = bind.get();
    // A null context or a failed allocation is caught here, before the binding is used, which lets
    // the run functions call StartRun first and test only its result.
    if (!ctx || !b || !(basic ? SetupBindServiceBasic(b, ctx) : SetupBindService(b, ctx)))
        return 0;
    BYTE type = AskServerType(bind, ctx);
    const bool clearOnly = type == kServerClearOnly;
    // Kind 19 is rewritten to 17 in the binding as well, so the clear is sent with a kind the
    // service handles; clearOnly remembers that the run must stop afterwards.
    if (clearOnly)
        type = b->serverType = kServerKindA;
    if (type != kServerKindA && type != kServerKindB)
        return 0;
    // The clear call answers 0 for success. Because it stands first in the condition, it is also
    // carried out for a clear-only server before 0 is returned.
    if (bind.fn<RemoteInfoClearFn>(kRemoteInfoClear)(EnvGetPrinterName(ctx), type) != 0 ||
        clearOnly)
        return 0;
    return type;
}

} // namespace

int SetupStripPathChars(const WCHAR* name, WCHAR* out, DWORD size) {
    if (!name || !out || size == 0)
        return 0;
    size_t n = 0;
    // The length is bounded, and a name that fills kPathChars without a terminator is refused
    // rather than cut.
    while (n < kPathChars && name[n])
        ++n;
    if (n >= kPathChars)
        return 0;
    Wide folder;
    for (size_t i = 0; i < n; ++i) {
        const WCHAR c = name[i];
        // These characters are dropped, so "\\srv\Lab*1" becomes "srvLab1". A colon or a control
        // character refuses the whole name instead.
        if (c == W('"') || c == W('*') || c == W('/') || c == W('<') || c == W('>') ||
            c == W('?') || c == W('\\') || c == W('|'))
            continue;
        if (c == W(':') || c < 0x20)
            return 0;
        folder += c;
    }
    // Checked after the dropping because that can create such a name: "*.." is reduced to "..",
    // which would climb out of the shared folder. On failure the output buffer is not written.
    if (folder.empty() || folder == W(".") || folder == W("..") || folder.size() >= size)
        return 0;
    folder.copy(out, folder.size());
    out[folder.size()] = 0;
    return 1;
}

int SetupGetSyncedIniPath(SettingsContext* ctx, WCHAR* path, DWORD size) {
    WCHAR shared[kPathChars] = {};
    const Wide folder = PrinterFolder(ctx);
    const Wide ini = SettingsIniName(ctx);
    // The result is the shared folder, then the printer's subfolder, then the file name of the
    // client's settings INI. The fetched copy has the same file name as the client's own and is
    // told apart only by its folder.
    if (folder.empty() || ini.empty() || !PathGetSharedDir(shared, kPathChars, ctx))
        return 0;
    return WideCopy(path, size, (Wide(shared) + W("\\") + folder + W("\\") + ini).c_str()) ? 1 : 0;
}

// Value 1 means that a synchronisation completed for this printer. SetupApplyServerSync can also
// restore it from the fetched INI's flag when it is missing.
int SetupReadServerConnectionFlag(SettingsContext* ctx, DWORD* value) {
    return ReadFlag(ctx, W("SyncomConnection"), value);
}
int SetupWriteServerConnectionFlag(SettingsContext* ctx, DWORD value) {
    return WriteFlag(ctx, W("SyncomConnection"), value);
}
// Mirrors the flag in the fetched INI: 1 while a copy waits to be merged, 2 once it has been
// merged.
int SetupReadServerIniFlag(SettingsContext* ctx, DWORD* value) {
    return ReadFlag(ctx, W("SyncomIni"), value);
}
int SetupWriteServerIniFlag(SettingsContext* ctx, DWORD value) {
    return WriteFlag(ctx, W("SyncomIni"), value);
}

// Requires every slot, including the three a basic bind leaves out. On 0 the library may still be
// loaded, so the binding has to be unbound in either case.
int SetupBindService(RemoteConfigBinding* binding, SettingsContext* ctx) {
    return binding ? BindWithContext(binding, ctx, false) : 0;
}

int SetupBindServiceBasic(RemoteConfigBinding* binding, SettingsContext* ctx) {
    return binding ? BindWithContext(binding, ctx, true) : 0;
}

// For callers without a SettingsContext: the library is looked for in the system folder, and the
// feature bits choose its name. With neither bit set, nothing is loaded and the binding is not
// even cleared.
int SetupBindServiceNoCtx(RemoteConfigBinding* binding) {
    if (!binding)
        return 0;
    WCHAR library[kPathChars] = {};
    const UINT n = GetSystemDirectoryW(library, kPathChars);
    const WCHAR* name = CtxTestFeatureBit(kFeatureExtended) ? W("\\CMBIDISS.dll")
                        : CtxTestFeatureBit(kFeatureBasic)  ? W("\\SYNCOMSV.dll")
                                                            : nullptr;
    if (n == 0 || !name || !WideCopy(library + n, kPathChars - n, name))
        return 0;
    return BindSlots(binding, library, false);
}

void SetupUnbindService(RemoteConfigBinding* binding) {
    // Clearing the module makes a second call harmless. The slots keep their old addresses, so
    // nothing may be called through them after this.
    if (binding && binding->module) {
        FreeLibrary(binding->module);
        binding->module = nullptr;
    }
}

int SetupIsServerSyncAvailable(SettingsContext* ctx) {
    return ctx && EnvIsTerminalServer(ctx->printer) && BidiIsRemoteStatusInstalled(ctx) ? 1 : 0;
}

int SetupServerSyncByFeature(int feature, SettingsContext* ctx) {
    // Only 0 and 7 are accepted, and the feature must be switched on; 7 leads to the extended run
    // and 0 to the basic one.
    if ((feature != 0 && feature != 7) || !CtxTestFeatureBit(static_cast<DWORD>(feature)))
        return 0;
    return feature == 7 ? SetupServerSync(ctx) : SetupServerSyncBasic(ctx);
}

int SetupServerSync(SettingsContext* ctx) {
    const int state = ctx ? BidiGetRemoteStatusState(ctx) : 0;
    // State 2 is the one that needs a run. State 1 reports success without contacting the server
    // or writing a flag, and any other state, or a null context, gives 0.
    if (state != 2)
        return state == 1 ? 1 : 0;
    const int result = SetupServerSyncRun(ctx);
    // Both flags are written only after a complete run, so a failed one leaves their earlier
    // values alone.
    if (result) {
        SetupWriteServerConnectionFlag(ctx, 1);
        SetupWriteServerIniFlag(ctx, 1);
    }
    return result;
}

int SetupServerSyncBasic(SettingsContext* ctx) {
    const int state = ctx ? BidiGetRemoteStatusState(ctx) : 0;
    if (state != 2)
        return state == 1 ? 1 : 0;
    const int result = SetupServerSyncBasicRun(ctx);
    // The INI flag is left out here because the basic run does not fetch the settings INI and has
    // nothing waiting to be merged.
    if (result)
        SetupWriteServerConnectionFlag(ctx, 1);
    return result;
}

int SetupFetchDataFile(RemoteConfigBinding* b, const WCHAR* remotePath, const WCHAR* localPath,
                       const WCHAR* fileName, SettingsContext* ctx) {
    if (!b || !remotePath || !localPath || !fileName)
        return 0;
    // Both paths are converted into buffers of the binding, so each call overwrites the paths of
    // the one before.
    StrWideToAnsi(b->remotePathA, remotePath, sizeof b->remotePathA);
    StrWideToAnsi(b->localPathA, localPath, sizeof b->localPathA);
    b->remotePathA[sizeof b->remotePathA - 1] = 0;
    b->localPathA[sizeof b->localPathA - 1] = 0;
    // The slots are tested here because this function is also callable from outside with a binding
    // it did not fill itself.
    auto getSize = reinterpret_cast<RemoteFileSizeFn>(b->slots[kRemoteFileSize]);
    auto getFile = reinterpret_cast<RemoteGetDataFileFn>(b->slots[kRemoteGetDataFile]);
    if (!getSize || !getFile)
        return 0;
    uint32_t size = 0;
    const bool onDriver = StartsWithI(remotePath, W("%%Driver%%"));
    // The size comes first because the transfer call needs it. Both service calls answer 0 for
    // success, which is turned into 1 here.
    if (getSize(b->configHandle, b->serverType, b->remotePathA, 1,
                onDriver ? b->serverPrinterA : nullptr, &size) != 0)
        return 0;
    if (size != 0)
        return getFile(b->configHandle, b->serverType, b->remotePathA, b->localPathA, nullptr,
                       nullptr, size) == 0
                   ? 1
                   : 0;
    // An empty bidi INI on the server leaves an empty one here; another empty file is skipped.
    const Wide name(fileName);
    if (StartsWithI(name, kBidiIniName) && StartsWithI(localPath, W("%SYSTEMDRIVE%"))) {
        const Wide path = WithDrive(localPath);
        // Deleting first is what empties the file: OPEN_ALWAYS alone would open an existing one
        // with its old contents. Whether the new file could be created does not change the result.
        PathDeleteFile(path.c_str());
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    return 1;
}

int SetupFetchSyncFiles(RemoteConfigBinding* b, SettingsContext* ctx) {
    const Wide folder = PrinterFolder(ctx);
    // The printer's subfolder must exist before the first transfer, since the files are written
    // straight into it.
    if (folder.empty() || !MakeSharedSubfolder(ctx, folder))
        return 0;
    const Wide base = Wide(kExtendedBase) + folder + W("\\");
    const WCHAR* bidiFormat = nullptr;
    for (const BidiServerFile* row = BidiServerFiles(); row && row->name; ++row) {
        const Wide remote = FormatRemote(FormatFor(*row, b), row->name);
        if (!SetupFetchDataFile(b, remote.c_str(), (base + row->name).c_str(), row->name, ctx))
            return 0;
        // The settings INI is no row of its own in this step, so the bidi INI's remote format is
        // kept and used for it below.
        if (lstrcmpiW(row->name, kBidiIniName) == 0)
            bidiFormat = FormatFor(*row, b);
    }
    const Wide ini = SettingsIniName(ctx);
    // Without a settings INI there are no lists to follow, and the table files alone make a
    // successful fetch.
    if (ini.empty())
        return 1;
    const Wide local = LocalCopy(base, ini);
    // Unlike an unusable list entry, which is skipped, an unusable settings INI name fails the
    // fetch, because the lists are read from that file.
    if (!bidiFormat || local.empty())
        return 0;
    if (!SetupFetchDataFile(b, FormatRemote(bidiFormat, ini).c_str(), local.c_str(), ini.c_str(),
                            ctx))
        return 0;
    WCHAR synced[kPathChars] = {};
    // The INI was written under kExtendedBase but is read back through the shared folder, so the
    // two have to lead to the same place.
    if (!SetupGetSyncedIniPath(ctx, synced, kPathChars))
        return 0;
    return FetchListed(b, ctx, base, synced, true) && FetchListed(b, ctx, base, synced, false) ? 1
                                                                                               : 0;
}

int SetupFetchSyncFilesBasic(RemoteConfigBinding* b, SettingsContext* ctx) {
    // All printers share this one fixed folder in the basic run, whereas the extended run gives
    // each printer folder name its own. It must match the last part of kBasicBase.
    if (!MakeSharedSubfolder(ctx, W("qorv")))
        return 0;
    for (const BidiServerFile* row = BidiServerFiles(); row && row->name; ++row) {
        const Wide remote = FormatRemote(FormatFor(*row, b), row->name);
        if (!SetupFetchDataFile(b, remote.c_str(), (Wide(kBasicBase) + row->name).c_str(),
                                row->name, ctx))
            return 0;
    }
    return 1;
}

int SetupRefreshFromServer(RemoteConfigBinding* b, SettingsContext* ctx) {
    // The binding is handed to the loader, and both runs call this before Disconnect, so the
    // connection is still open during the load.
    StoreLoadAreaItems(ctx->printer, ctx, AREA_EXTENDED, kStoreModeServer, b);
    WriteFlag(ctx, W("PresetRefresh"), 1);
    // The refresh mark is kept twice, in the printer's data and in the settings INI. A missing INI
    // path skips the second write and does not fail the run.
    if (const WCHAR* ini = PathGetSettingsIni(ctx); ini && ini[0])
        SetFileWriteString(SetFileGetPrinterSection(ctx), W("PresetRefresh"), W("1"), ini);
    return 1;
}

int SetupServerSyncRun(SettingsContext* ctx) {
    Binding bind;
    RemoteConfigBinding* b = bind.get();
    const BYTE type = StartRun(bind, ctx, false);
    if (!type)
        return 0;
    uint32_t ignored = 0;
    int result = 0;
    // The chain stops at the first failure. The client system has to be known before the fetch,
    // since FormatFor picks the remote paths from it.
    if (bind.fn<RemoteConnectExFn>(kRemoteConnectEx)(type, &b->configHandle, b->connectBlock,
                                                     b->serverInfo, &ignored) == 0 &&
        bind.fn<RemoteClientOsFn>(kRemoteClientOs)(b->configHandle, type, b->osVersion) == 0 &&
        SetupFetchSyncFiles(b, ctx))
        result = SetupRefreshFromServer(b, ctx);
    // Disconnect runs whether or not the chain succeeded, and a nonzero answer from it turns a
    // successful run into a failed one. The starting 0 covers the case where no connection was
    // opened.
    uint32_t disconnected = 0;
    Disconnect(bind, &disconnected);
    if (disconnected != 0)
        result = 0;
    if (result) {
        // The interface library's own file in the driver folder: the driver's configuration
        // module.
        WCHAR library[kPathChars] = {};
        void* driver = EnvGetPrinterDriverInfo(ctx->printer, 2);
        // The configuration file's name is read through the driver block, so the library path has
        // to be built before EnvFree releases that block.
        if (const auto* info = static_cast<const DRIVER_INFO_2W*>(driver);
            info && info->pConfigFile)
            PathMakeDriverFile(library, kPathChars, PathFindFileName(info->pConfigFile),
                               ctx->printer);
        EnvFree(driver);
        // Sent after the disconnect, which works because the call takes the kind and printer name
        // instead of the connection handle.
        if (bind.fn<RemoteSetDevmodeFn>(kRemoteSetDevmode)(type, EnvGetPrinterName(ctx), library,
                                                           "DrvConvertDevMode", 0, 0) != 0)
            result = 0;
    }
    if (result) {
        WCHAR synced[kPathChars] = {};
        // The mark is the last step, so a 1 in the INI means that every step before it succeeded.
        // SetupApplyServerSync does not merge without it.
        result = SetupGetSyncedIniPath(ctx, synced, kPathChars) &&
                 SetFileWriteString(kSyncSection, kSyncFlag, W("1"), synced);
    }
    return result;
}

int SetupServerSyncBasicRun(SettingsContext* ctx) {
    Binding bind;
    RemoteConfigBinding* b = bind.get();
    const BYTE type = StartRun(bind, ctx, true);
    if (!type)
        return 0;
    int result = 0;
    // Uses the plain connect call, because the basic bind leaves the extended one's slot null.
    if (bind.fn<RemoteConnectFn>(kRemoteConnect)(type, &b->configHandle, b->connectBlock) == 0 &&
        bind.fn<RemoteClientOsFn>(kRemoteClientOs)(b->configHandle, type, b->osVersion) == 0 &&
        SetupFetchSyncFilesBasic(b, ctx))
        result = SetupRefreshFromServer(b, ctx);
    Disconnect(bind, nullptr);
    // The handlers work on local copies only, so they run after the disconnect. One that returns 0
    // stops the rest but does not change the run's result.
    if (result)
        RunHandlers(b, ctx, kBasicBase);
    return result;
}

int SetupProbeServer(SettingsContext* ctx) {
    Binding bind;
    RemoteConfigBinding* b = bind.get();
    if (!ctx || !b || !SetupBindService(b, ctx))
        return 0;
    const BYTE type = AskServerType(bind, ctx);
    if (type != kServerKindA && type != kServerKindB && type != kServerClearOnly)
        return 0;
    const BYTE asked = type == kServerClearOnly ? kServerKindA : type;
    // This probe is not passive: it clears the server's information, just as the start of a run
    // does. Kind 19 is cleared as 17 and still reported as 0, because no run could follow.
    const uint32_t cleared =
        bind.fn<RemoteInfoClearFn>(kRemoteInfoClear)(EnvGetPrinterName(ctx), asked);
    return cleared == 0 && type != kServerClearOnly ? 1 : 0;
}

int SetupFetchServerDevmode(SettingsContext* ctx, BYTE* buffer, BYTE* serverType) {
    // The buffer must hold at least ModelDevmodeSize() bytes, as that many are copied on success.
    if (!buffer || !SetupIsServerSyncAvailable(ctx))
        return 0;
    Binding bind;
    RemoteConfigBinding* b = bind.get();
    if (!b || !SetupBindService(b, ctx))
        return 0;
    const BYTE type = AskServerType(bind, ctx);
    // Filled as soon as the server was asked, so the caller learns the kind even when 0 is
    // returned because it is not 18 or the printer name was refused.
    if (serverType)
        *serverType = b->serverType;
    if (type != kServerKindB)
        return 0;
    uint32_t ignored = 0, size = 0;
    int result = 0;
    const DWORD expected = ModelDevmodeSize();
    if (bind.fn<RemoteConnectExFn>(kRemoteConnectEx)(type, &b->configHandle, b->connectBlock,
                                                     b->serverInfo, &ignored) == 0 &&
        bind.fn<RemoteDevmodeSizeFn>(kRemoteDevmodeSize)(b->configHandle, type, b->serverPrinterA,
                                                         &size) == 0 &&
        size == expected) {
        // The caller's buffer receives a whole device mode or nothing.
        std::unique_ptr<BYTE[]> received(new (std::nothrow) BYTE[expected]());
        if (received && bind.fn<RemoteDevmodeFn>(kRemoteDevmode)(
                            b->configHandle, type, b->serverPrinterA, size, received.get()) == 0) {
            std::memcpy(buffer, received.get(), expected);
            result = 1;
        }
    }
    Disconnect(bind, nullptr);
    return result;
}

int SetupQueryServerType(HANDLE printer, const WCHAR* printerName, BYTE* out) {
    // Works from a printer handle and name alone, before a settings context exists. Each failure
    // path leaves *out unchanged.
    if (!out || !printerName || !EnvIsTerminalServer(printer))
        return 0;
    Binding bind;
    RemoteConfigBinding* b = bind.get();
    DWORD installed = 0;
    const WCHAR* flag = CtxTestFeatureBit(kFeatureExtended) ? W("CMBIDI_FLG")
                        : CtxTestFeatureBit(kFeatureBasic)  ? W("SYNCOM_FLG")
                                                            : nullptr;
    // The cheap tests come first, so the library is loaded only when the installed value was read
    // and equals 1.
    if (!b || !flag ||
        !EnvReadHklmValue(W("Software\\TOLVA\\Zuza Roridur Uravir"), flag, &installed,
                          sizeof installed) ||
        installed != 1 || !SetupBindServiceNoCtx(b))
        return 0;
    const uint32_t answer = bind.fn<RemoteServerTypeFn>(kRemoteServerType)(
        printerName, sizeof b->serverPrinter, sizeof b->serverInfo, b->serverPrinter,
        b->serverInfo);
    // Passes on the raw kind without checking the server's printer name, so a returned 1 means
    // only that the question was asked, not that a run would succeed.
    out[0] = static_cast<BYTE>(answer & 0xFF);
    return 1;
}

int SetupApplySyncedLists(RemoteConfigBinding* b, SettingsContext* ctx) {
    WCHAR synced[kPathChars] = {}, shared[kPathChars] = {};
    const WCHAR* client = PathGetSettingsIni(ctx);
    const Wide folder = PrinterFolder(ctx);
    if (!client || !client[0] || folder.empty() ||
        !SetupGetSyncedIniPath(ctx, synced, kPathChars) ||
        !PathGetSharedDir(shared, kPathChars, ctx))
        return 0;
    const Wide sharedDir(shared);
    // When the client's settings INI already is the one directly in the shared folder, nothing is
    // merged and 0 is returned.
    if (lstrcmpiW(client, (sharedDir + W("\\") + SettingsIniName(ctx)).c_str()) == 0)
        return 0;

    // Custom sizes and stamps, in the region's sections.
    const WCHAR* region = EnvCopyRegionCode(ctx);
    // Both key tables end with 0, which is where CopySection stops; a new key has to go in before
    // it.
    static constexpr unsigned kFreeSizeKeys[] = {Key::wdmFreeSizeName,   Key::wdmFreeSizeWidth,
                                                 Key::wdmFreeSizeLength, Key::wdmFreeSizeTray,
                                                 Key::wdmFreeSizeOrient, 0};
    static constexpr unsigned kStampKeys[] = {Key::rdmWmKind,
                                              Key::wdmWmOpaque,
                                              Key::wdmWmUnit,
                                              Key::wdmWmDensity,
                                              Key::wdmWmEffect,
                                              Key::wdmWmPosi,
                                              Key::wdmWmPosiTile,
                                              Key::wdmWmPage,
                                              Key::wdmWmStartPage,
                                              Key::wdmWmEndPage,
                                              Key::wdmWmAngle,
                                              Key::rdmWmID,
                                              Key::wdmWmFontName,
                                              Key::wdmWmFontPoint,
                                              Key::wdmWmColor,
                                              Key::wdmWmColorR,
                                              Key::wdmWmColorG,
                                              Key::wdmWmColorB,
                                              Key::wdmWmFontStyle,
                                              Key::wdmWmFontScale,
                                              Key::wdmWmChar,
                                              Key::wdmWmImage,
                                              Key::wdmWmCharName,
                                              Key::wdmWmImageName,
                                              Key::wdmWmFont,
                                              Key::wdmWMPrinterStamp2PlanePrint,
                                              Key::wdmWMFuncSelectOrder,
                                              0};
    const int sizes = ReadCount(region, W("FreeSizeCount"), synced);
    // The server's count replaces the client's, even when it is 0. If the client had 5 sizes and
    // the server has 2, sections 0 and 1 are overwritten and the others stay in the file beyond
    // the count.
    SetFileWriteString(region, W("FreeSizeCount"), Decimal(sizes).c_str(), client);
    for (int n = 0; n < sizes; ++n) {
        WCHAR section[64] = {};
        ListFormatFreeSizeSection(section, n, ctx);
        CopySection(section, kFreeSizeKeys, ctx, synced, client);
    }
    const int stamps = ReadCount(region, W("StampCount"), synced);
    SetFileWriteString(region, W("StampCount"), Decimal(stamps).c_str(), client);
    for (int n = 0; n < stamps; ++n) {
        WCHAR section[64] = {};
        ListFormatStampSection(section, n, ctx);
        CopySection(section, kStampKeys, ctx, synced, client);
    }

    // The preset and quality lists: each entry's folder becomes the shared folder; the list
    // ends at the first entry that does not name a plain file.
    const WCHAR* list = ListGetSection(ctx);
    for (bool presets : {true, false}) {
        const WCHAR* countKey = presets ? W("Count") : W("QualityCount");
        const int count = ReadCount(b->serverPrinter, countKey, synced);
        // The number written is what was merged, not what the server announced: with 3 entries and
        // a bad one at index 1, the client's count becomes 1, so it never covers an entry that was
        // not copied.
        int merged = 0;
        while (merged < count &&
               MergeListEntry(synced, client, b->serverPrinter, list, sharedDir, presets, merged))
            ++merged;
        SetFileWriteString(list, countKey, Decimal(merged).c_str(), client);
    }

    const Wide copies = sharedDir + W("\\") + folder + W("\\");
    // Each listed file is loaded into the context's settings on its way to the client's copy, so
    // both passes run between one undo push and its matching pop.
    CtxPushUndo(ctx);
    MergeListedFiles(b, ctx, copies, true);
    MergeListedFiles(b, ctx, copies, false);
    CtxPopUndo(ctx, 1);
    return 1;
}

int SetupApplyServerSync(SettingsContext* ctx, const PRINTER_INFO_2W* info,
                         const DRIVER_INFO_3W* driverInfo) {
    if (!ctx)
        return 0;
    int kind = 0;
    if (!SetupGetInstallKind(ctx->printer, &kind, info))
        return 0;
    // A full copy must first be made ready, a current installation goes straight on, and any other
    // kind is refused.
    if (kind == kInstallKindFullCopy) {
        if (!SetupEnsurePrinterReady(ctx->printer, 0, info, driverInfo))
            return 0;
    } else if (kind != kInstallKindCurrent) {
        return 0;
    }
    if (!SetupIsServerSyncAvailable(ctx))
        return 0;
    WCHAR synced[kPathChars] = {};
    // The fetched INI's own flag decides below whether there is anything to merge; an INI path
    // that cannot be built counts as 0.
    const int flag = SetupGetSyncedIniPath(ctx, synced, kPathChars)
                         ? SetFileReadInt(kSyncSection, kSyncFlag, 0, synced)
                         : 0;
    DWORD value = 0;
    // Restores lost printer flags from the INI. With no connection flag and an INI flag of 2, the
    // connection flag becomes 1, the INI flag becomes 2, and 0 is returned because that copy is
    // already merged; with 1 the function goes on.
    if (!SetupReadServerConnectionFlag(ctx, &value) || value != 1) {
        if (flag != 0) {
            SetupWriteServerConnectionFlag(ctx, 1);
            SetupWriteServerIniFlag(ctx, static_cast<DWORD>(flag));
        }
        if (flag != 1)
            return 0;
    }
    value = 0;
    // Fills in a missing or zero flag only, so a value already stored for the printer is kept.
    if ((!SetupReadServerIniFlag(ctx, &value) || value == 0) && flag != 0)
        SetupWriteServerIniFlag(ctx, static_cast<DWORD>(flag));
    // This stops a second merge: after a successful one the flag is 2, until a new extended run
    // writes 1 again.
    if (flag != 1)
        return 0;
    Binding bind;
    RemoteConfigBinding* b = bind.get();
    if (!b || !SetupBindService(b, ctx))
        return 0;
    // The returned kind is not used, because merging needs only the server's printer name as a
    // section name; the name is therefore tested on its own in the next step.
    AskServerType(bind, ctx);
    if (!ServerPrinterUsable(b) || !SetupApplySyncedLists(b, ctx))
        return 0;
    // The handlers run after the lists are merged and read the copies in the printer's own folder.
    // The extended run itself does not call them.
    RunHandlers(b, ctx, Wide(kExtendedBase) + PrinterFolder(ctx) + W("\\"));
    SetupWriteServerIniFlag(ctx, 2);
    // The INI is marked only now, so a failure before this point leaves it at 1 and the next call
    // tries the merge again.
    SetFileWriteString(kSyncSection, kSyncFlag, W("2"), synced);
    return 1;
}
