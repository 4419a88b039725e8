// qorvhost print PRINTER INPUT [-o OUT] [--set KEY=VALUE...]: prints a document (PDF, an image
// MuPDF reads, or PostScript through Ghostscript) through the printer's graphics driver, as
// the print system drives it (device, surface, document, pages, each page's paths, clips and
// images replayed through the drawing entry points), and writes the job's bytes to OUT
// (INPUT.qorv without -o). --set changes settings of this job only. --blank N prints N empty
// pages instead of a document. A job that fails is abandoned and OUT is not written.
#include "host/host_files.h"
#include "host/host_machine.h"
#include "host/print/document_input.h"
#include "host/settings_store.h"

#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/settings/devmode_sync.h"
#include "common/settings/process_services.h"
#include "common/storage/environment.h"
#include "qorv/engine.h"
#include "qorv/machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr long kMaxBlankPages = 9999;

struct Options {
    std::string printer;
    std::string input;
    std::string output;
    long blank = -1;
    std::vector<std::pair<std::string, std::string>> settings;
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
        } else if (a == "--set" && i + 1 < args.size()) {
            const std::string& pair = args[++i];
            size_t eq = pair.find('=');
            if (eq == std::string::npos || eq == 0)
                return false;
            o->settings.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
        } else if (!a.empty() && a[0] != '-' && o->printer.empty()) {
            o->printer = a;
        } else if (!a.empty() && a[0] != '-' && o->input.empty()) {
            o->input = a;
        } else {
            return false;
        }
    }
    if (o->printer.empty() || (o->blank > 0) == !o->input.empty())
        return false;
    if (o->output.empty() && !o->input.empty())
        o->output = o->input + ".qorv";
    return !o->output.empty();
}

// The device mode of this job: the printer's settings with the given changes, checked as
// `set` checks them; nothing is stored.
bool JobDevmode(const Options& o, std::vector<uint8_t>* devmode) {
    if (o.settings.empty())
        return true;
    const std::u16string name = qorv::MachineUtf16(o.printer);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.c_str(), &printer, nullptr)) {
        std::fprintf(stderr, "qorvhost print: no printer %s\n", o.printer.c_str());
        return false;
    }
    EnvInitLocks();
    bool ok = true;
    SettingsContext* ctx = CtxCreateEx(printer, printer, nullptr, 0, kClientUi, 0, nullptr);
    if (!ctx || !ctx->devmode) {
        std::fprintf(stderr, "qorvhost print: cannot read the settings of %s\n", o.printer.c_str());
        ok = false;
    }
    for (const auto& [key, value] : o.settings) {
        if (!ok)
            break;
        SettingItem* item = HostFindKey(ctx, key);
        if (!item) {
            std::fprintf(stderr, "qorvhost print: no setting %s\n", key.c_str());
            ok = false;
        } else {
            ok = HostApplyValue(ctx, item, key, value, "print");
        }
    }
    if (ok) {
        DmStoreToPublicFields(ctx->devmode, ctx, 2);
        const auto* bytes = reinterpret_cast<const uint8_t*>(ctx->devmode);
        devmode->assign(bytes, bytes + ModelDevmodeSize());
    }
    if (ctx)
        CtxRelease(ctx, kReleaseFree);
    ClosePrinter(printer);
    EnvFreeLocks();
    return ok;
}

std::u16string DocumentName(const Options& o) {
    if (o.input.empty())
        return u"Blank pages";
    size_t slash = o.input.find_last_of('/');
    return qorv::MachineUtf16(slash == std::string::npos ? o.input : o.input.substr(slash + 1));
}

int run(HostContext& ctx) {
    Options o;
    if (!ParseArgs(ctx.args, &o)) {
        std::fprintf(stderr,
                     "usage: qorvhost print PRINTER INPUT [-o OUT] [--set KEY=VALUE...]\n"
                     "       qorvhost print PRINTER --blank N -o OUT (N from 1 to %ld)\n",
                     kMaxBlankPages);
        return 2;
    }
    if (!HostUseRoot(ctx, true))
        return 1;
    std::vector<uint8_t> devmode;
    if (!JobDevmode(o, &devmode))
        return 2;
    std::u16string printer = qorv::MachineUtf16(o.printer);
    std::string error;
    qorv::EngineDevice* device = qorv::EngineOpen(printer, devmode, &error);
    if (!device) {
        std::fprintf(stderr, "qorvhost print: '%s': %s\n", o.printer.c_str(), error.c_str());
        return 1;
    }
    uint32_t jobId = 0;
    long pages = 0;
    DlStats stats;
    bool ok = qorv::EngineStartDoc(device, DocumentName(o), &jobId, &error);
    auto printPage = [&](const DlPage* page) {
        ok = ok && qorv::EngineStartPage(device, &error);
        if (ok && page)
            DlReplayPage(device, *page, &stats);
        ok = ok && qorv::EngineSendPage(device, &error);
        pages += 1;
        if (!ok)
            error += " (page " + std::to_string(pages) + ")";
        return ok;
    };
    if (ok && o.blank > 0) {
        for (long page = 1; ok && page <= o.blank; ++page)
            printPage(nullptr);
    } else if (ok) {
        const GDIINFO& gdi = qorv::EngineGdiInfo(device);
        DocPlacement placement;
        placement.dpi = gdi.ulLogPixelsX ? gdi.ulLogPixelsX : 600;
        placement.offset = gdi.ptlPhysOffset;
        placement.size = qorv::EngineSurface(device)->sizlBitmap;
        std::string why;
        if (!DocForEachPage(
                o.input, placement, [&](const DlPage& page) { return printPage(&page); }, &why) &&
            ok) {
            ok = false;
            error = why;
        }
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
    std::printf("printed %ld page%s on %s (job %u): %zu bytes to %s\n", pages,
                pages == 1 ? "" : "s", o.printer.c_str(), jobId, bytes.size(), o.output.c_str());
    if (stats.fallbacks || stats.lost)
        std::printf("%zu drawing%s by the engine's fall-backs, %zu lost\n", stats.fallbacks,
                    stats.fallbacks == 1 ? "" : "s", stats.lost);
    return 0;
}

const HostCommandRegistrar reg{
    {"print", "PRINTER INPUT [-o OUT] [--set KEY=VALUE...] | PRINTER --blank N -o OUT",
     "print a document (PDF, image, PostScript) or N empty pages and write the job's bytes", &run}};

} // namespace
