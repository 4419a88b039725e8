// qorvhost properties PRINTER [--device|--defaults] [--page ID] [--script FILE|-] [--dump]
//                            [--shot OUT.png] [--devmode-in F] [--devmode-out F] [--force]
// Opens the printer's document sheet (printing preferences) or device sheet (printer
// properties) through the spooler's entries, as an application or the printers folder would,
// and plays the user with a small script (qorv/ui.h lists its steps; a control is given by its
// id or by its name, Ctl::<name> of common/catalogue/ctl_ids.h). What the script asserts
// and dumps, and every message box, is printed; the sheet's answer ends the output. --shot
// writes a picture of the sheet (its current page) or the open dialog when the script is done. The
// document sheet works on the device mode of --devmode-in (else the printer's), and an OK
// writes the result to --devmode-out; each of them, and a picture a step of the script takes,
// replaces only a file of its kind, unless --force. --defaults opens the printing preferences as
// the printers folder does: the user's own defaults, which an OK stores.
#include "common/base/printer_data.h"
#include "common/catalogue/ctl_ids.h"
#include "host/host_core.h"
#include "host/host_files.h"
#include "host/host_machine.h"

#include "qorv/machine.h"
#include "qorv/ui.h"
#include "win/windows.h"
#include "win/windrvui.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: qorvhost properties PRINTER [--device|--defaults] [--page ID] "
                         "[--script FILE|-] [--dump] [--shot OUT.png] [--devmode-in F] "
                         "[--devmode-out F] [--force]\n");
    return 2;
}

struct Options {
    bool device = false;
    bool defaults = false;
    bool dump = false;
    bool force = false; // the files written replace whatever they hold
    std::string page, script, in, out, shot;
};

bool Parse(const std::vector<std::string>& args, Options* o) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string* field) {
            if (i + 1 >= args.size() || !field->empty())
                return false;
            *field = args[++i];
            return true;
        };
        if (a == "--device" && !o->device)
            o->device = true;
        else if (a == "--defaults" && !o->defaults)
            o->defaults = true;
        else if (a == "--dump" && !o->dump)
            o->dump = true;
        else if (a == "--force" && !o->force)
            o->force = true;
        else if (!((a == "--page" && value(&o->page)) || (a == "--script" && value(&o->script)) ||
                   (a == "--devmode-in" && value(&o->in)) || (a == "--shot" && value(&o->shot)) ||
                   (a == "--devmode-out" && value(&o->out))))
            return false;
    }
    // The device sheet works on the printer's own settings and the preferences on the user's
    // defaults, never on a caller's device mode.
    return !(o->device && (o->defaults || !o->in.empty() || !o->out.empty())) &&
           !(o->defaults && !o->in.empty());
}

// The script: the page to start on, the user's steps, then (with --dump) what every opened
// page shows and (with --shot) the picture, before the closing button. The steps the options
// add have no line of the script.
std::vector<qorv::ui::ScriptLine> BuildScript(const Options& o, const std::string& steps) {
    std::vector<qorv::ui::ScriptLine> lines = qorv::ui::ScriptUser::Parse(steps);
    const std::string last = lines.empty() ? "" : lines.back().text;
    const bool closing = last == "ok" || last == "cancel" || last == "apply";
    if (o.dump)
        lines.insert(closing ? lines.end() - 1 : lines.end(), {0, "dump all"});
    if (!o.shot.empty())
        lines.insert(closing ? lines.end() - 1 : lines.end(), {0, "shot " + o.shot});
    if (!o.page.empty())
        lines.insert(lines.begin(), {0, "page " + o.page});
    return lines;
}

// The strings of the printer's user-interface resource library: the driver folder's library
// named as the printer's help file.
HMODULE LoadResources(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (needed == 0 || !GetPrinterDriverW(printer, nullptr, 3, info.data(), needed, &needed))
        return nullptr;
    const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
    if (!driver->pHelpFile)
        return nullptr;
    std::u16string path = driver->pHelpFile;
    const size_t dot = path.find_last_of(u'.');
    if (dot == std::u16string::npos || path.find(u'\\', dot) != std::u16string::npos)
        return nullptr;
    path = path.substr(0, dot) + u".dll";
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

// The user's own defaults of the printer (empty when the user has none yet).
std::vector<BYTE> UserDefaults(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterW(printer, 9, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (needed == 0 || !GetPrinterW(printer, 9, info.data(), needed, &needed))
        return {};
    const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_9W*>(info.data())->pDevMode;
    if (!dm)
        return {};
    const auto* bytes = reinterpret_cast<const BYTE*>(dm);
    return {bytes, bytes + dm->dmSize + dm->dmDriverExtra};
}

int run(HostContext& host) {
    Options o;
    if (host.args.empty() || !Parse(host.args, &o))
        return usage();
    // What the sheet reads; the standard input is no file a picture could replace.
    const std::vector<HostInputFile> inputs = {
        {o.script == "-" ? "" : o.script, "the script being played"},
        {o.in, "the device mode the sheet works on"}};
    if (const int refused =
            HostCheckFiles("properties", inputs,
                           {{o.shot, &kHostPngFile, "picture with --shot"},
                            {o.out, &kHostDevmodeFile, "output with --devmode-out"}},
                           o.force))
        return refused;
    if (!HostUseRoot(host, true))
        return 1;
    std::string steps, error;
    if (o.script == "-") {
        // Read through stdio: the standard streams of <iostream> would be set up at every
        // start of the program, whatever the command.
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;)
            steps.append(chunk, n);
    } else if (!o.script.empty() && !HostReadFile(o.script, 1u << 20, &steps, &error, "script")) {
        std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
        return 1;
    }
    std::vector<BYTE> in;
    if (!o.in.empty() && (in = HostReadDevmode(o.in, &error)).empty()) {
        std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
        return 1;
    }
    // The sheet reads the stored settings and its OK writes them back: no other change may
    // come between.
    const HostSettingsHold hold("properties");
    if (!hold.held())
        return 1;
    std::u16string name = qorv::MachineUtf16(host.args[0]);
    HANDLE printer = nullptr;
    // The printers folder opens printer properties with the rights to change the printer when
    // the user has them (else the sheet only shows the settings), a document's sheet for use.
    PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if ((!o.device || !PrinterOpen(name.c_str(), &printer, &administer)) &&
        !PrinterOpen(name.c_str(), &printer, nullptr)) {
        if (!HostSayWayOut("properties"))
            std::fprintf(stderr, "qorvhost: no printer '%s' in %s\n", host.args[0].c_str(),
                         qorv::MachineRoot().c_str());
        return 1;
    }
    HMODULE resources = LoadResources(printer);
    qorv::ui::ScriptUser user(BuildScript(o, steps), [resources](UINT id) {
        WCHAR text[1025] = {};
        if (resources)
            LoadStringW(resources, id, text, 1025);
        return std::u16string(text);
    });
    user.NameControls(Ctl::IdByName);
    // A picture goes where the step names it by the rule of every output.
    user.WriteShotsWith([&](const std::string& file, const std::string& png, std::string* why) {
        return HostOutputAllowed({file, &kHostPngFile, "picture"}, inputs, o.force, why) &&
               HostWriteFileWhole(file, png.data(), png.size(), why);
    });
    qorv::ui::SetUser(&user);
    LONG answer = 0;
    DWORD unstored = 0;
    bool refused = false;
    std::vector<BYTE> out;
    if (o.device) {
        answer = PrinterProperties(nullptr, printer) ? IDOK : IDCANCEL;
        // An OK of a user who may not change the printer stored nothing.
        refused = answer == IDCANCEL && GetLastError() == ERROR_ACCESS_DENIED;
    } else {
        const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
        if (size > 0 && o.defaults)
            in = UserDefaults(printer);
        if (size > 0) {
            out.assign(static_cast<size_t>(size), 0);
            auto* dmIn = in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(in.data());
            answer = DocumentPropertiesW(
                nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(out.data()), dmIn,
                DM_PROMPT | DM_COPY | (dmIn ? DM_MODIFY : 0) | (o.defaults ? DM_USER_DEFAULT : 0));
        }
        PRINTER_INFO_9W mine{reinterpret_cast<DEVMODEW*>(out.data())};
        if (answer == IDOK && o.defaults &&
            !SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&mine), 0))
            unstored = GetLastError();
    }
    // Steps left once the sheet has closed are steps no person could take.
    user.Closed();
    qorv::ui::SetUser(nullptr);
    qorv::ui::ResetWindows();
    if (resources)
        FreeLibrary(resources);
    ClosePrinter(printer);
    std::fputs(user.output().c_str(), stdout);
    if (answer != IDOK && answer != IDCANCEL) {
        std::fprintf(stderr, "qorvhost: the printer's sheet could not be shown (%d)\n",
                     static_cast<int>(answer));
        return 1;
    }
    std::printf("sheet: %s\n", refused ? "refused" : answer == IDOK ? "OK" : "Cancel");
    if (refused)
        std::fprintf(stderr, "qorvhost properties: only an administrator can change the "
                             "settings of this printer (run qorvhost --admin); nothing was "
                             "stored\n");
    if (unstored) {
        std::fprintf(stderr, "qorvhost: the user's defaults could not be stored (%lu)\n",
                     static_cast<unsigned long>(unstored));
        return 1;
    }
    if (user.failed()) {
        std::fprintf(stderr, "qorvhost: script: %s\n", user.error().c_str());
        return 1;
    }
    if (answer == IDOK && !o.out.empty()) {
        const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
        const size_t bytes =
            std::min(out.size(), static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra);
        if (!HostWriteFileWhole(o.out, out.data(), bytes, &error)) {
            std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
            return 1;
        }
    }
    return refused ? 1 : 0;
}

const HostCommandRegistrar reg{
    {"properties",
     "PRINTER [--device|--defaults] [--page ID] [--script FILE|-] [--dump] "
     "[--shot OUT.png] [--devmode-in F] [--devmode-out F] [--force]",
     "open the printer's document (or device) sheet, play the "
     "user with a script of steps and can take a picture of it",
     &run}};

} // namespace
