// The property sheets as a user meets them: a user who acts once, and the world whose printer's
// document sheet a script plays.
#pragma once

#include "tests/support/host_run.h"
#include "tests/ui/ui_world.h"

#include "common/catalogue/ctl_ids.h"
#include "common/catalogue/item_def.h"
#include "common/context/context.h"
#include "common/description/desc_image.h"
#include "common/rules/model_lookups.h"

#include "qorv/machine.h"
#include "qorv/ui.h"
#include "win/wincrypt.h"
#include "win/winini.h"
#include "win/winuser.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// A user who runs a function at the first wait, then gives up.
class OnceUser : public qorv::ui::User {
  public:
    explicit OnceUser(std::function<void(HWND)> act) : act_(std::move(act)) {}
    bool Idle(HWND modal) override {
        if (done_)
            return false;
        done_ = true;
        act_(modal);
        return false;
    }
    int MessageBox(const qorv::ui::MessageBoxSeen& box) override {
        return qorv::ui::CancellingAnswer(box.type);
    }

  private:
    std::function<void(HWND)> act_;
    bool done_ = false;
};

// A user who plays a script up to its end, then looks at the dialog it leaves open, then plays
// a second script (that closes what is open).
class LookingScriptUser : public qorv::ui::User {
  public:
    LookingScriptUser(const std::string& before, std::function<void(HWND)> look,
                      const std::string& after, std::function<std::u16string(UINT)> strings)
        : before_(before, strings), after_(after, strings), look_(std::move(look)) {}
    bool Idle(HWND modal) override {
        if (before_.remaining() > 0 && !before_.failed())
            return before_.Idle(modal);
        if (!looked_) {
            looked_ = true;
            look_(qorv::ui::ScriptUser::Target(modal));
            return true;
        }
        return after_.Idle(modal);
    }
    int MessageBox(const qorv::ui::MessageBoxSeen& box) override {
        return qorv::ui::CancellingAnswer(box.type);
    }
    qorv::ui::ScriptUser before_, after_;

  private:
    std::function<void(HWND)> look_;
    bool looked_ = false;
};

// A value the job-control plug-in keeps for the printer, as it keeps it (value 2 the owner, 5
// the document name).
inline std::u16string PluginValue(const std::u16string& printer, const char16_t* value) {
    WCHAR kept[512] = {};
    GetPrivateProfileStringW(printer.c_str(), value, u"", kept, 512,
                             u"C:\\QorvStandIn\\jobcontrol.ini");
    return kept;
}

// A secret the job-control plug-in keeps for the printer (value 3 the job password, 8 the stored
// password, 10 the sign-in password, 11 the network key), unsealed ("?" when it is kept in the
// clear or cannot be unsealed).
inline std::u16string PluginSecret(const std::u16string& printer, const char16_t* value) {
    const std::u16string text = PluginValue(printer, value);
    if (text.empty())
        return text;
    if (text.rfind(u"sealed:", 0) != 0)
        return u"?";
    std::vector<BYTE> bytes;
    for (size_t i = 7; i + 1 < text.size(); i += 2)
        bytes.push_back(
            static_cast<BYTE>(std::stoi(qorv::MachineUtf8(text.substr(i, 2)), nullptr, 16)));
    DATA_BLOB in{static_cast<DWORD>(bytes.size()), bytes.data()}, out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out))
        return u"?";
    std::u16string key(reinterpret_cast<const char16_t*>(out.pbData), out.cbData / 2);
    LocalFree(out.pbData);
    return key;
}

// The models a row of a table is played on.
enum Models { kQk7700 = 1, kQk7600 = 2, kBoth = 3 };
// The rows of a table played on a model.
template <class Row> std::vector<Row> RowsFor(const std::vector<Row>& rows, Models model) {
    std::vector<Row> played;
    for (const Row& row : rows)
        if (row.models & model)
            played.push_back(row);
    return played;
}

// The controls a table's rows act on (select, check, type, ...), or find greyed, each with the
// page it is acted on from: the page of the last `page` step before it, `first` before any.
using ActedControls = std::set<std::pair<int, int>>;
inline void AddActedControls(const std::string& steps, int first, ActedControls* acted) {
    static const std::set<std::string> kActions = {"select", "double", "click", "check",
                                                   "type",   "paste",  "key",   "row",
                                                   "slide",  "scroll", "tab"};
    std::istringstream lines(steps);
    int page = first;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string verb;
        int control = 0;
        if (!(words >> verb >> control))
            continue;
        std::string state;
        if (verb == "page")
            page = control;
        else if (kActions.count(verb) || (verb == "assert" && words >> state && state == "disabled"))
            acted->insert({page, control});
    }
}
template <class Rows> void AddActedRows(const Rows& rows, int first, ActedControls* acted) {
    for (const auto& row : rows)
        AddActedControls(std::string(row.steps), first, acted);
}

class SheetTest : public UiWorld {
  protected:
    // The worlds the driver's first set-up left, by the state it started from; their folders
    // go when the program ends.
    struct KeptWorld {
        std::string folder;
        std::vector<BYTE> devmode;
    };
    struct KeptWorlds {
        std::map<std::string, KeptWorld> worlds;
        static KeptWorlds& Get() {
            static KeptWorlds kept;
            return kept;
        }
        ~KeptWorlds() {
            for (const auto& [state, world] : worlds) {
                std::error_code ec;
                std::filesystem::remove_all(world.folder, ec);
            }
        }
    };

    void TearDown() override {
        qorv::ui::SetUser(nullptr);
        qorv::ui::ResetWindows();
        if (resources)
            FreeLibrary(resources);
        UiWorld::TearDown();
    }
    // The strings of the printer's user-interface resource library.
    std::u16string String(UINT id) {
        if (!resources) {
            std::u16string dir = ConfigFile();
            dir = dir.substr(0, dir.find_last_of(u'\\'));
            resources = LoadLibraryW((dir + u"\\QK7RESus.dll").c_str());
        }
        WCHAR text[1025] = {};
        if (resources)
            LoadStringW(resources, id, text, 1025);
        return text;
    }
    // A string of the resource library as a script names it.
    std::string Text(UINT id) { return qorv::MachineUtf8(String(id)); }
    // Runs the document sheet over `out` (and `in`) with a script; the sheet's answer.
    LONG RunDocumentSheet(const std::string& script, DEVMODEW* out, DEVMODEW* in,
                          qorv::ui::ScriptUser** user = nullptr) {
        qorv::ui::ScriptUser scripted(script, [this](UINT id) { return String(id); });
        scripted.NameControls(Ctl::IdByName);
        qorv::ui::SetUser(&scripted);
        HANDLE printer = OpenTestPrinter();
        const DWORD mode =
            DM_PROMPT | DM_COPY | (in ? DM_MODIFY : 0) | (userDefaults ? DM_USER_DEFAULT : 0);
        const LONG result =
            DocumentPropertiesW(nullptr, printer, printerName.data(), out, in, mode);
        ClosePrinter(printer);
        qorv::ui::SetUser(nullptr);
        EXPECT_FALSE(scripted.failed()) << scripted.error() << "\n" << scripted.output();
        EXPECT_EQ(scripted.remaining(), 0u) << scripted.output();
        output = scripted.output();
        return result;
    }
    // Plays a script that ends by cancelling the document sheet, over the printer's defaults.
    void RunCancelledDocumentSheet(const std::string& script) {
        std::vector<BYTE> in = Devmode();
        std::vector<BYTE> out(1236);
        EXPECT_EQ(RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(out.data()),
                                   reinterpret_cast<DEVMODEW*>(in.data())),
                  IDCANCEL)
            << script;
    }
    // Plays the document sheet over the printer's default device mode; the sheet's answer, and
    // in `out` the device mode OK wrote.
    LONG PlayDocumentSheet(const std::string& script, std::vector<BYTE>* out = nullptr) {
        std::vector<BYTE> in = Devmode();
        std::vector<BYTE> written(1236);
        const LONG result = RunDocumentSheet(script, reinterpret_cast<DEVMODEW*>(written.data()),
                                             reinterpret_cast<DEVMODEW*>(in.data()));
        if (out)
            *out = written;
        return result;
    }
    // Runs the document sheet over the printer's defaults with another user than a plain script
    // playing it; the sheet's answer.
    LONG RunDocumentSheetAs(qorv::ui::User& user) {
        qorv::ui::SetUser(&user);
        HANDLE printer = OpenTestPrinter();
        std::vector<BYTE> in = Devmode(), out(1236);
        const LONG result = DocumentPropertiesW(
            nullptr, printer, printerName.data(), reinterpret_cast<DEVMODEW*>(out.data()),
            reinterpret_cast<DEVMODEW*>(in.data()), DM_PROMPT | DM_COPY | DM_IN_BUFFER);
        ClosePrinter(printer);
        qorv::ui::SetUser(nullptr);
        return result;
    }
    // Runs the printer properties with a script, as the document sheet above.
    void RunDeviceSheet(const std::string& script) {
        qorv::ui::ScriptUser scripted(script, [this](UINT id) { return String(id); });
        scripted.NameControls(Ctl::IdByName);
        qorv::ui::SetUser(&scripted);
        HANDLE printer = OpenTestPrinter();
        PrinterProperties(nullptr, printer);
        ClosePrinter(printer);
        qorv::ui::SetUser(nullptr);
        EXPECT_FALSE(scripted.failed()) << scripted.error() << "\n" << scripted.output();
        EXPECT_EQ(scripted.remaining(), 0u) << scripted.output();
        output = scripted.output();
    }
    // The QK7600, installed beside the world's printer, is the printer the test plays.
    void UseQk7600() {
        InstallModel("QK7600");
        printerName = u"ZOPRA QK7600 QORV";
    }
    // The controls a page of the sheet shows that edit a setting, as the user finds them: shown
    // (greyed or not), no mere text, bound to a setting by the catalogue or the description.
    std::vector<int> BoundControls(int page, bool device) {
        return PageControls(page, device, false);
    }
    // The push buttons a page of the sheet shows that the user can press.
    std::vector<int> Buttons(int page, bool device) { return PageControls(page, device, true); }
    // The controls of a page, each as BoundControls or Buttons takes them; the sheet is opened
    // on the page and cancelled.
    std::vector<int> PageControls(int page, bool device, bool buttons) {
        const std::string script = "page " + std::to_string(page) + "\ndump\ncancel\n";
        if (device)
            RunDeviceSheet(script);
        else
            RunCancelledDocumentSheet(script);
        std::vector<int> found;
        HANDLE printer = OpenTestPrinter();
        SettingsContext* ctx = CtxCreateEx(printer, printer, nullptr, 0, kClientUi, 0, nullptr);
        EXPECT_NE(ctx, nullptr);
        const OptionGroup* group = ctx ? ItemFindGroup(ctx, static_cast<unsigned>(page)) : nullptr;
        std::istringstream lines(output);
        for (std::string line; group && std::getline(lines, line);) {
            int control = 0;
            char kind[32] = {};
            if (std::sscanf(line.c_str(), "[%d] %31[^:]:", &control, kind) != 2 ||
                std::string(kind) == "Static")
                continue;
            const std::string state = line.substr(line.rfind('"') + 1);
            if (state.find(" hidden") != std::string::npos ||
                (buttons && state.find(" disabled") != std::string::npos))
                continue;
            const GroupMember* member =
                ItemFindMemberByControlId(ctx, group, static_cast<unsigned>(control));
            if (buttons) {
                if (member && member->kind == kPushButton)
                    found.push_back(control);
                continue;
            }
            if (!member || member->symbolId <= 0)
                continue;
            const auto symbol = static_cast<unsigned>(member->symbolId);
            const DescItemNode* node = ItemFindNode(ctx, symbol);
            if (ItemFindBySymbol(ctx, symbol) ||
                (node && (node->uiType & DESC_UI_IDENTITY) && node->variant &&
                 ItemFindBySymbol(ctx, node->variant)))
                found.push_back(control);
        }
        if (ctx)
            CtxRelease(ctx, kReleaseFree);
        ClosePrinter(printer);
        return found;
    }
    // The printer's section of its settings INI: emptied, and a value of it.
    void ClearSettingsSection() {
        WritePrivateProfileStringW(printerName.c_str(), nullptr, nullptr, kSettingsIni);
    }
    std::string SettingsValue(const std::u16string& name) {
        WCHAR text[64] = {};
        GetPrivateProfileStringW(printerName.c_str(), name.c_str(), u"", text, 64, kSettingsIni);
        return qorv::MachineUtf8(text);
    }
    // Saves the printer's settings as a favourite of this name, as the host does.
    void SaveFavourite(const std::string& name) {
        std::string out;
        ASSERT_EQ(RunHost("--root '" + root + "' presets '" + qorv::MachineUtf8(printerName) +
                              "' save " + name,
                          &out),
                  0)
            << out;
    }
    // The driver's default device mode, as InstallDriverDefault makes it. The driver's first
    // set-up of the printer it runs is most of a sheet test's time and leaves the same files
    // and answer whenever it starts from the same state: the world it leaves is kept, once a
    // process for each state met, and a later world in one of those states is given a copy of
    // it (its files, then read afresh) and its answer instead of the set-up run again.
    std::vector<BYTE> Devmode() {
        const std::string before = RootState(root);
        KeptWorlds& kept = KeptWorlds::Get();
        if (const auto found = kept.worlds.find(before); found != kept.worlds.end()) {
            RestoreRoot(found->second.folder);
            return found->second.devmode;
        }
        std::vector<BYTE> dm = InstallDriverDefault();
        if (!HasFailure()) {
            const std::string folder = KeepRoot();
            if (!folder.empty())
                kept.worlds[before] = KeptWorld{folder, dm};
        }
        return dm;
    }
    // A copy of the root's files in a new temporary folder (empty when none can be made), and
    // the root given the files of such a copy again, read afresh.
    std::string KeepRoot() {
        std::string folder = (std::filesystem::temp_directory_path() / "qorv-kept-XXXXXX").string();
        if (!::mkdtemp(folder.data()))
            return {};
        CopyRootContents(root, folder);
        return folder;
    }
    void RestoreRoot(const std::string& folder) {
        CopyRootContents(folder, root);
        std::string error;
        EXPECT_TRUE(qorv::MachineUseRoot(root, &error)) << error;
    }

    static constexpr uint16_t kPushButton = 21; // a member's kind
    static constexpr const char16_t* kSettingsIni = u"C:\\_qorv\\qorvdrv.ini";
    HMODULE resources = nullptr;
    std::string output;
    // The sheet opened as the user's defaults, as the printers folder opens it.
    bool userDefaults = false;
};
