// qorvhost status REPLYFILE [LANGUAGE]: parses a printer's answers with the status library and
// prints the printer-information record and the status texts.
#include "host/host_files.h"
#include "host/host_machine.h"
#include "host/status_report.h"

#include "interfaces/qk770d64.h"
#include "qorv/machine.h"
#include "win/windows.h"

#include <cstdio>
#include <string>

namespace {

// Placing and loading both use this constant, so the file put in place is the one that gets
// loaded.
const char16_t* const kLibraryPath = u"C:\\Windows\\System32\\QK770d64.dll";

// Loads the status library from the machine's system folder, placing it there from the
// host's own folder when the machine does not have it yet.
HMODULE LoadStatusLibrary(PatExports* e, std::string* error) {
    if (!qorv::MachinePlaceModule(kLibraryPath, HostModuleDir() + "/QK770d64.so", error))
        return nullptr;
    HMODULE module = LoadLibraryW(kLibraryPath);
    if (!module) {
        *error = "cannot load the status library: " + HostErrorText(GetLastError());
        return nullptr;
    }
    // PatBindExports gives the name of a missing export, or null once the table is usable. On a
    // missing name the module is released here, so a null return leaves the caller nothing to
    // free.
    if (const char* missing = PatBindExports(module, e)) {
        FreeLibrary(module);
        *error = std::string("the status library lacks its export ") + missing;
        return nullptr;
    }
    // The caller now owns the module and must keep it loaded for as long as it calls through the
    // table.
    return module;
}

int run(HostContext& ctx) {
    if (ctx.args.empty() || ctx.args.size() > 2) {
        std::fprintf(stderr, "usage: qorvhost status REPLYFILE [LANGUAGE]\n");
        return 2;
    }
    const std::string& path = ctx.args[0];
    // A nonzero result is already the exit code and is passed on unchanged.
    if (const int refused = HostCheckFiles("status", {{path, "the reply file"}}))
        return refused;
    std::string content, readError;
    if (!HostReadFile(path, kHostMaxReply, &content, &readError, "the reply file")) {
        std::fprintf(stderr, "qorvhost: %s\n", readError.c_str());
        return 1;
    }
    // The search covers the whole content, not just the part before a first NUL, so binary input
    // stops here before it is split as text.
    if (content.find('\0') != std::string::npos) {
        std::fprintf(stderr, "qorvhost: '%s' is not a printer reply (it holds NUL bytes)\n",
                     path.c_str());
        return 1;
    }
    std::string deviceId, pjl;
    status_report::SplitReply(content, &deviceId, &pjl);
    // One part is enough: a reply with only a device ID, or only PJL answers, goes on to the
    // report.
    if (deviceId.empty() && pjl.empty()) {
        std::fprintf(stderr,
                     "qorvhost: '%s' holds no printer reply: neither a device ID (KEY:value; "
                     "fields) nor PJL answers (@PJL lines)\n",
                     path.c_str());
        return 1;
    }
    // The machine is needed only from here on, so a bad reply file ends the command before the
    // library is placed or loaded.
    if (!HostUseRoot(ctx, false))
        return 1;
    PatExports lib{};
    std::string error;
    HMODULE module = LoadStatusLibrary(&lib, &error);
    if (!module) {
        std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
        return 1;
    }
    const char* language = ctx.args.size() > 1 ? ctx.args[1].c_str() : "EN";
    // The language is set before the report is made. One the library refuses ends with 2, like
    // wrong usage, while file and library failures end with 1.
    if (!lib.PatSetLocale(language)) {
        std::fprintf(stderr, "qorvhost: unknown language '%s'\n", language);
        FreeLibrary(module);
        return 2;
    }

    // Report calls into the library through lib, so its result is saved first and the module freed
    // afterwards.
    const int exitCode = status_report::Report(lib, "qorvhost", path, deviceId, pjl, language);
    FreeLibrary(module);
    return exitCode;
}

const HostCommandRegistrar reg{
    {"status", "REPLYFILE [LANGUAGE]", "parse a printer's reply and show its status", &run}};

} // namespace
