// qorvhost print PRINTER --blank N -o OUT: prints a document of N empty pages through the
// printer's graphics driver, as the print system drives it (device, surface, document, pages),
// and writes the job's bytes to OUT. A job that fails is abandoned and OUT is not written.
#include "host/host_files.h"
#include "host/host_machine.h"

#include "qorv/engine.h"
#include "qorv/machine.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr long kMaxBlankPages = 9999;

struct Options {
    std::string printer;
    std::string output;
    long blank = -1;
};

bool ParseArgs(const std::vector<std::string>& args, Options* o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" && i + 1 < args.size()) {
            o->output = args[++i];
        } else if (a == "--blank" && i + 1 < args.size()) {
            char* end = nullptr;
            o->blank = std::strtol(args[++i].c_str(), &end, 10);
            if (!end || *end || o->blank < 1 || o->blank > kMaxBlankPages)
                return false;
        } else if (!a.empty() && a[0] != '-' && o->printer.empty()) {
            o->printer = a;
        } else {
            return false;
        }
    }
    return !o->printer.empty() && !o->output.empty() && o->blank > 0;
}

int run(HostContext& ctx) {
    Options o;
    if (!ParseArgs(ctx.args, &o)) {
        std::fprintf(stderr, "usage: qorvhost print PRINTER --blank N -o OUT (N from 1 to %ld)\n",
                     kMaxBlankPages);
        return 2;
    }
    if (!HostUseRoot(ctx, true))
        return 1;
    std::u16string printer = qorv::MachineUtf16(o.printer);
    std::string error;
    qorv::EngineDevice* device = qorv::EngineOpen(printer, {}, &error);
    if (!device) {
        std::fprintf(stderr, "qorvhost print: '%s': %s\n", o.printer.c_str(), error.c_str());
        return 1;
    }
    uint32_t jobId = 0;
    bool ok = qorv::EngineStartDoc(device, u"Blank pages", &jobId, &error);
    for (long page = 1; ok && page <= o.blank; ++page) {
        ok = qorv::EngineStartPage(device, &error) && qorv::EngineSendPage(device, &error);
        if (!ok)
            error += " (page " + std::to_string(page) + ")";
    }
    std::string endError;
    if (jobId != 0 && !qorv::EngineEndDoc(device, !ok, &endError) && ok) {
        ok = false;
        error = endError;
    }
    std::vector<uint8_t> bytes;
    if (ok)
        bytes = qorv::EngineJobData(printer, jobId);
    qorv::EngineClose(device);
    if (!ok) {
        std::fprintf(stderr, "qorvhost print: the job was abandoned: %s; nothing was written\n",
                     error.c_str());
        return 1;
    }
    if (!HostWriteFileWhole(o.output, bytes.data(), bytes.size(), &error)) {
        std::fprintf(stderr, "qorvhost print: %s\n", error.c_str());
        return 1;
    }
    std::printf("printed %ld page%s on %s (job %u): %zu bytes to %s\n", o.blank,
                o.blank == 1 ? "" : "s", o.printer.c_str(), jobId, bytes.size(), o.output.c_str());
    return 0;
}

const HostCommandRegistrar reg{
    {"print", "PRINTER --blank N -o OUT", "print N empty pages and write the job's bytes", &run}};

} // namespace
