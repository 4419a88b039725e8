// qorvhost presets PRINTER [list|save NAME|load N|delete N]: the printer's favourite settings
// as the interface library keeps them.
#include "host/core/ui_session.h"
#include "host/host_machine.h"

#include "ui64/framework/preset_list.h"

#include "common/base/str_convert.h"
#include "common/base/store_writes.h"
#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "common/storage/user_lists.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "qorv/machine.h"
#include "qorv/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::u16string ListValue(SettingsContext* ctx, const std::u16string& key) {
    WCHAR text[kTextBufferChars] = {};
    SetFileReadString(ListGetSection(ctx), key.c_str(), u"", text, kTextBufferChars,
                      PathGetSettingsIni(ctx));
    return text;
}

std::u16string Key(int n, int part) {
    WCHAR key[48];
    ListFormatPresetKey(key, n, part);
    return key;
}

bool WriteList(SettingsContext* ctx, const std::u16string& key, const WCHAR* value) {
    return SetFileWriteString(ListGetSection(ctx), key.c_str(), value, PathGetSettingsIni(ctx)) !=
           0;
}

// False, with the error printed, when the settings INI that keeps the list is there but cannot
// be read: an empty answer from it would say nothing about the list.
bool ListReadable(UiSession& s) {
    HANDLE ini = CreateFileW(PathGetSettingsIni(s.ctx), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (ini != INVALID_HANDLE_VALUE) {
        CloseHandle(ini);
        return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return true;
    std::fprintf(stderr,
                 "qorvhost presets: the settings INI %s that keeps the list cannot be read: "
                 "%s\n",
                 qorv::MachineUtf8(PathGetSettingsIni(s.ctx)).c_str(),
                 HostErrorText(error).c_str());
    return false;
}

bool ParseIndex(const std::string& text, int count, int* n) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < 0 || v >= count)
        return false;
    *n = static_cast<int>(v);
    return true;
}

void ShowBoxes() {
    for (const qorv::msgbox::Shown& box : qorv::msgbox::Log())
        std::printf("message: %s\n", qorv::MachineUtf8(box.text).c_str());
}

int List(UiSession& s) {
    if (!ListReadable(s))
        return 1;
    const int count = ListGetPresetCount(s.ctx);
    if (count == 0)
        std::printf("no favourite settings\n");
    for (int n = 0; n < count; ++n)
        std::printf("%d %s%s (%s)\n", n, qorv::MachineUtf8(ListValue(s.ctx, Key(n, 1))).c_str(),
                    ListPresetWritable(s.ctx, n) ? "" : " [read-only]",
                    qorv::MachineUtf8(ListValue(s.ctx, Key(n, 0))).c_str());
    return 0;
}

// The name as the list keeps it (ANSI, at most kPresetNameChars bytes), or why it cannot be
// saved: the lists tell their entries apart by name alone, as the sheet's save dialog does.
constexpr int kPresetNameChars = 36;
bool CheckName(UiSession& s, const std::string& name, char (&ansi)[kTextBufferChars]) {
    const std::u16string wide = qorv::MachineUtf16(name);
    StrWideToAnsi(ansi, wide.c_str(), kTextBufferChars);
    WCHAR kept[kTextBufferChars] = {};
    StrAnsiToWide(kept, ansi, kTextBufferChars);
    std::string why;
    if (!ansi[0])
        why = "a favourite needs a name";
    else if (wide.size() > kPresetNameChars || std::strlen(ansi) > kPresetNameChars)
        why = "a favourite's name takes at most 36 characters";
    else if (wide != kept)
        why = "a favourite's name has characters that code page " + std::to_string(GetACP()) +
              " cannot hold";
    if (!why.empty()) {
        std::fprintf(stderr, "qorvhost presets: %s; nothing saved\n", why.c_str());
        return false;
    }
    int taken = -1;
    for (int n = 0; n < ListGetPresetCount(s.ctx) && taken < 0; ++n)
        if (ListValue(s.ctx, Key(n, 1)) == kept)
            taken = n;
    if (taken >= 0) {
        std::fprintf(stderr, "qorvhost presets: entry %d is named %s already; nothing saved\n",
                     taken, name.c_str());
        return false;
    }
    return true;
}

int Save(UiSession& s, const std::string& name) {
    char checked[kTextBufferChars] = {};
    if (!ListReadable(s) || !CheckName(s, name, checked))
        return 1;
    const int n = ListGetPresetCount(s.ctx);
    if (n >= kPresetEntries) {
        std::fprintf(stderr, "qorvhost presets: the list holds %d entries already\n", n);
        return 1;
    }
    char* ansi = ListPresetNameBuffer(s.ctx);
    char* comment = ListPresetCommentBuffer(s.ctx);
    // The entry's file is named in the list first (a write whose result the list's code keeps
    // to itself).
    WriteWatch watch;
    if (!ansi || !comment || !ListEnsurePresetFile(s.ctx, n) || !watch.Clean()) {
        std::fprintf(stderr, "qorvhost presets: no file for a new entry: %s; nothing saved\n",
                     HostErrorText(watch.Cause()).c_str());
        return 1;
    }
    std::memcpy(ansi, checked, kPresetNameChars + 1);
    comment[0] = 0;
    WCHAR count[16];
    wsprintfW(count, u"%d", n + 1);
    WCHAR file[kPathChars] = {};
    const bool newFile = ListReadEntryPath(s.ctx, Key(n, 0).c_str(), file, 1) &&
                         GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES;
    if (!ListStorePresetText(s.ctx, n) || !WriteList(s.ctx, u"Count", count) || !watch.Clean()) {
        const DWORD error = watch.Cause();
        // The entry goes again: its new file first, which gives the list back its room.
        if (newFile)
            DeleteFileW(file);
        for (int part = 0; part < 3; ++part)
            WriteList(s.ctx, Key(n, part), nullptr);
        std::fprintf(stderr, "qorvhost presets: the settings could not be saved: %s\n",
                     HostErrorText(error).c_str());
        return 1;
    }
    std::printf("%d %s saved\n", n, name.c_str());
    return 0;
}

// Whether entry n names a settings file the driver may read.
bool HasFile(UiSession& s, int n) {
    WCHAR path[kPathChars] = {};
    return ListReadEntryPath(s.ctx, Key(n, 0).c_str(), path, 0) != 0;
}

// Loads entry n as the interface library does. An entry without a usable file (none, or one
// the load refuses) is not loaded: the library loads the first entry in its place, which is
// what is said.
int Load(UiSession& s, int n) {
    const std::string name = qorv::MachineUtf8(ListValue(s.ctx, Key(n, 1)));
    const bool hadFile = HasFile(s, n);
    // The load hands the job values to the job-control plug-in on its way.
    WriteWatch watch;
    const bool fellBack = ListSelectPreset(s.ctx, n) == kPresetLoadedFirst || !hadFile;
    ShowBoxes();
    if (fellBack && n == 0) {
        std::fprintf(stderr,
                     "qorvhost presets: 0 %s could not be loaded: its settings file is missing "
                     "or not one of this printer; the settings are unchanged\n",
                     name.c_str());
        return 1;
    }
    // The entry loaded is the chosen favourite, as when the user picks it on the sheet.
    ItemSetOptionById(s.ctx, Key::rdmPresetNo,
                      static_cast<uint64_t>(kPresetFirstValue + (fellBack ? 0 : n)));
    if (!UiSessionStore(&s, watch))
        return 1;
    if (fellBack)
        std::printf("%d %s could not be loaded: its settings file is missing or not one of this "
                    "printer; 0 %s loaded in its place\n",
                    n, name.c_str(), qorv::MachineUtf8(ListValue(s.ctx, Key(0, 1))).c_str());
    else
        std::printf("%d %s loaded\n", n, name.c_str());
    return 0;
}

// Removes this printer's settings from a favourite's file, and the file once it keeps no other
// printer's: its name is then free for a later entry.
bool RemoveEntryFile(SettingsContext* ctx, const WCHAR* file) {
    if (GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    if (!WritePrivateProfileStringW(SetFileGetPrinterSection(ctx), nullptr, nullptr, file))
        return false;
    WCHAR names[4] = {};
    if (GetPrivateProfileSectionNamesW(names, 4, file) != 0)
        return true;
    return DeleteFileW(file) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

int Delete(UiSession& s, int n) {
    // The first entry holds the printer's standard settings, which the lists always offer.
    if (n == 0) {
        std::fprintf(stderr, "qorvhost presets: entry 0 holds the standard settings and stays\n");
        return 1;
    }
    if (!ListPresetWritable(s.ctx, n)) {
        std::fprintf(stderr, "qorvhost presets: entry %d is read-only\n", n);
        return 1;
    }
    const int count = ListGetPresetCount(s.ctx);
    // The entry's own settings file goes with it unless another entry names it too: a file
    // left behind would keep its name from every later entry.
    WCHAR file[kPathChars] = {};
    bool ownFile = ListReadEntryPath(s.ctx, Key(n, 0).c_str(), file, 1) != 0;
    for (int i = 0; i < count && ownFile; ++i) {
        WCHAR other[kPathChars] = {};
        if (i != n && ListReadEntryPath(s.ctx, Key(i, 0).c_str(), other, 0) &&
            lstrcmpiW(other, file) == 0)
            ownFile = false;
    }
    bool written = true;
    for (int i = n; i + 1 < count; ++i)
        for (int part = 0; part < 3; ++part)
            written = WriteList(s.ctx, Key(i, part), ListValue(s.ctx, Key(i + 1, part)).c_str()) &&
                      written;
    for (int part = 0; part < 3; ++part)
        written = WriteList(s.ctx, Key(count - 1, part), nullptr) && written;
    WCHAR text[16];
    wsprintfW(text, u"%d", count - 1);
    written = WriteList(s.ctx, u"Count", text) && written;
    ListCachePresetValues(s.ctx, nullptr, 3);
    if (!written) {
        std::fprintf(stderr, "qorvhost presets: the list could not be written: %s\n",
                     HostErrorText(GetLastError()).c_str());
        return 1;
    }
    if (ownFile && !RemoveEntryFile(s.ctx, file)) {
        std::fprintf(stderr,
                     "qorvhost presets: %d deleted, but its settings file %s could not be "
                     "removed: %s\n",
                     n, qorv::MachineUtf8(file).c_str(), HostErrorText(GetLastError()).c_str());
        return 1;
    }
    std::printf("%d deleted\n", n);
    return 0;
}

int run(HostContext& host) {
    const auto& a = host.args;
    const bool ok = (a.size() == 1) || (a.size() == 2 && a[1] == "list") ||
                    (a.size() == 3 && (a[1] == "save" || a[1] == "load" || a[1] == "delete"));
    if (!ok) {
        std::fprintf(stderr, "usage: qorvhost presets PRINTER [list|save NAME|load N|delete N]\n");
        return 2;
    }
    UiSession s;
    int status = 1;
    if (UiSessionOpen(host, "presets", &s, a.size() == 3 && a[1] == "load")) {
        int n = 0;
        if (a.size() < 3)
            status = List(s);
        else if (a[1] == "save")
            status = Save(s, a[2]);
        else if (!ParseIndex(a[2], ListGetPresetCount(s.ctx), &n))
            std::fprintf(stderr, "qorvhost presets: no entry %s\n", a[2].c_str());
        else
            status = a[1] == "load" ? Load(s, n) : Delete(s, n);
    }
    SettingsFileClose(&s);
    return status;
}

const HostCommandRegistrar reg{{"presets", "PRINTER [list|save NAME|load N|delete N]",
                                "list, save, load or delete a printer's favourite settings", &run}};

} // namespace
