// qorvhost print PRINTER INPUT [-o OUT] [--set KEY=VALUE...]: prints a document (PDF, an image
// MuPDF reads, or PostScript through Ghostscript) through the printer's graphics driver, as
// the print system drives it (device, surface, document, pages, each page's paths, clips and
// images replayed through the drawing entry points), and writes the job's bytes to OUT
// (INPUT.qorv without -o). --set changes settings of this job only. --blank N prints N empty
// pages instead of a document. A page larger than the paper is turned by a quarter where that
// makes it fit, as a program's print dialog turns it; --fit shrinks a page larger than the
// printable area into it, centred. The device draws as its settings choose: vector records, or
// banding, where the engine replays each page into the driver's bands (and, for a job spooled
// as a metafile, the driver starts the page itself). --escape N=DATA sends an escape to the
// device context (pass-through data, 19, into the first page, the others before it) and prints
// its answer; --reset-at PAGE resets the device context before that page, as an application's
// reset does, and the driver carries the job over. --password-file FILE (or --password) opens
// a document protected by a password. A job that fails is abandoned and OUT is not written; so
// is one whose bytes OUT cannot take. What the pages could not draw is named, and such a job is
// not said to be printed whole.
#include "host/host_files.h"
#include "host/host_machine.h"
#include "host/print/document_input.h"
#include "host/host_core.h"

#include "qorv/engine.h"
#include "qorv/machine.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <utility>

namespace {

constexpr long kMaxBlankPages = 9999;

struct Options {
    std::string printer;
    std::string input;
    std::string output;
    long blank = -1;
    long resetAt = 0;   // the page before which the device context is reset; 0 none
    bool fit = false;   // pages larger than the printable area shrunk into it
    bool force = false; // OUT replaced whatever it holds
    // The password of a document protected by one: given, or the first line of a file (- the
    // standard input).
    bool password = false;
    std::string passwordText;
    std::string passwordFile;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::pair<int, std::string>> escapes; // number, data text
};

// A whole number of at most `max` from the text; false for anything else.
bool ParseNumber(const std::string& text, long min, long max, long* value) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || !end || *end || errno || v < min || v > max)
        return false;
    *value = v;
    return true;
}

// The number a count escape carries: escape 8 asks about an escape (16 bits); escape 17 asks
// for copies in 32 bits, which a program may give as a negative number (-1 is 0xFFFFFFFF), and
// the driver decides what that means. No number at all is 0.
bool EscapeNumber(int escape, const std::string& text, uint32_t* value) {
    long v = 0;
    if (!text.empty() &&
        !ParseNumber(text, escape == 8 ? 0 : INT32_MIN, escape == 8 ? 0xFFFF : UINT32_MAX, &v))
        return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

bool ParseArgs(const std::vector<std::string>& args, Options* o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" && i + 1 < args.size()) {
            o->output = args[++i];
        } else if (a == "--blank" && i + 1 < args.size()) {
            if (!ParseNumber(args[++i], 1, kMaxBlankPages, &o->blank))
                return false;
        } else if (a == "--reset-at" && i + 1 < args.size()) {
            if (!ParseNumber(args[++i], 2, kMaxBlankPages, &o->resetAt))
                return false;
        } else if (a == "--escape" && i + 1 < args.size()) {
            const std::string& given = args[++i];
            size_t eq = given.find('=');
            long number = 0;
            if (!ParseNumber(given.substr(0, eq), 1, 0xFFFF, &number))
                return false;
            const std::string data = eq == std::string::npos ? std::string() : given.substr(eq + 1);
            uint32_t count = 0;
            if ((number == 8 || number == 17) &&
                !EscapeNumber(static_cast<int>(number), data, &count))
                return false;
            o->escapes.emplace_back(static_cast<int>(number), data);
        } else if (a == "--fit") {
            o->fit = true;
        } else if (a == "--force") {
            o->force = true;
        } else if (a == "--password" && i + 1 < args.size() && !o->password) {
            o->password = true;
            o->passwordText = args[++i];
        } else if (a == "--password-file" && i + 1 < args.size() && !args[i + 1].empty() &&
                   !o->password) {
            o->password = true;
            o->passwordFile = args[++i];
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
    if (o->printer.empty() || (o->blank > 0) == !o->input.empty() || (o->blank > 0 && o->password))
        return false;
    if (o->output.empty() && !o->input.empty())
        o->output = o->input + ".qorv";
    return !o->output.empty();
}

// The terminal's settings while a password is typed unseen: put back when the program is
// interrupted meanwhile, which then ends as it would have.
termios terminalShown;
constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
void showTyping(int signal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalShown);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The first line of a password file, or of the standard input (-), without its line end. Typed
// at a terminal, it is asked for and not shown.
bool ReadPassword(const std::string& file, const std::string& document, std::string* password,
                  std::string* error) {
    std::string text;
    if (file != "-") {
        if (!HostReadFile(file, 64 << 10, &text, error, "password file"))
            return false;
    } else {
        const bool terminal =
            isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &terminalShown) == 0;
        void (*before[std::size(kInterruptions)])(int) = {};
        if (terminal) {
            termios hidden = terminalShown;
            hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            std::fprintf(stderr, "password for %s: ", document.c_str());
            std::fflush(stderr);
            for (size_t i = 0; i < std::size(kInterruptions); ++i)
                before[i] = std::signal(kInterruptions[i], showTyping);
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
        }
        for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';)
            text.push_back(static_cast<char>(c));
        if (terminal) {
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalShown);
            for (size_t i = 0; i < std::size(kInterruptions); ++i)
                std::signal(kInterruptions[i], before[i]);
            std::fprintf(stderr, "\n");
        }
    }
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    *password = text;
    return true;
}

// The copy of the settings INI a job reads (see QorvHostCoreJobDevmode), removed with the job.
struct JobIni {
    std::u16string path;
    JobIni() = default;
    JobIni(const JobIni&) = delete;
    JobIni& operator=(const JobIni&) = delete;
    ~JobIni() {
        if (!path.empty())
            DeleteFileW(path.c_str());
    }
};

// The device mode of this job: the printer's settings with the given changes, through the
// host's part that runs the core, unloaded again before the libraries are loaded (one copy
// of the core at a time); none (the printer's own) without changes.
bool JobDevmode(const Options& o, std::vector<uint8_t>* devmode, JobIni* jobIni) {
    if (o.settings.empty())
        return true;
    const HostCoreModule* core = HostCore("print");
    const bool ok =
        core && core->jobDevmode(o.printer.c_str(), &o.settings, devmode, &jobIni->path);
    HostCoreUnload();
    return ok;
}

// An escape's input as the driver reads it: numbers for the count escapes, the pass-through
// count and bytes, a UTF-16 path for 121, else the text in the ANSI code page. The driver
// reads fixed sizes without looking at the input's size, so the input is padded with zeros
// well past the largest of them.
std::vector<uint8_t> EscapeInput(int escape, const std::string& text) {
    std::vector<uint8_t> in;
    auto put = [&](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            in.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const std::u16string wide = qorv::MachineUtf16(text);
    if (escape == 8 || escape == 17) {
        uint32_t v = 0;
        EscapeNumber(escape, text, &v);
        put(v, escape == 8 ? 2 : 4);
    } else if (escape == 121) {
        for (char16_t c : wide)
            put(c, 2);
    } else {
        std::string ansi(wide.size() * 2 + 1, '\0');
        int n = wide.empty() ? 0
                             : WideCharToMultiByte(CP_ACP, 0, wide.c_str(),
                                                   static_cast<int>(wide.size()), ansi.data(),
                                                   static_cast<int>(ansi.size()), nullptr, nullptr);
        ansi.resize(n > 0 ? static_cast<size_t>(n) : 0);
        if (escape == 19)
            put(std::min<size_t>(ansi.size(), 0xFFFF), 2);
        in.insert(in.end(), ansi.begin(), ansi.end());
    }
    in.resize(std::max<size_t>(in.size() + 2, 4096), 0);
    return in;
}

// Sends one escape to the device context and prints its answer.
void SendEscape(qorv::EngineDevice* device, int escape, const std::string& text) {
    std::vector<uint8_t> in = EscapeInput(escape, text);
    std::vector<char> out(1024, 0);
    int r = ExtEscape(qorv::EngineDc(device), escape, static_cast<int>(in.size()),
                      reinterpret_cast<const char*>(in.data()), static_cast<int>(out.size()),
                      out.data());
    std::printf("escape %d: %d", escape, r);
    if (r == 0)
        std::printf(" (not supported by the device for this job: nothing was sent)");
    else if (r < 0)
        std::printf(" (failed: the device refused its data)");
    auto u16 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<uint8_t>(out[at]) |
                                     static_cast<uint8_t>(out[at + 1]) << 8);
    };
    if (r > 0 && (escape == 20 || escape == 140 || escape == 141)) {
        std::u16string wide(out.size(), u'\0');
        int n = MultiByteToWideChar(CP_ACP, 0, out.data(), -1, wide.data(),
                                    static_cast<int>(wide.size()));
        wide.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
        std::printf(" \"%s\"", qorv::MachineUtf8(wide).c_str());
    } else if (r > 0 && escape == 42) {
        float v[4];
        std::memcpy(v, out.data(), sizeof v);
        std::printf(" printable %g x %g, offset %g, %g", v[0], v[1], v[2], v[3]);
    } else if (r > 0 && escape == 17) {
        std::printf(" (%u copies)", u16(0));
    } else if (r > 0 && (escape == 119 || escape == 120 || escape == 126)) {
        std::printf(" (value %u)", u16(0));
    }
    std::printf("\n");
}

// A size in device pixels as millimetres, "W x H mm".
std::string Millimetres(SIZEL size, double dpi) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f x %.0f mm", size.cx * 25.4 / dpi, size.cy * 25.4 / dpi);
    return text;
}

std::u16string DocumentName(const Options& o) {
    if (o.input.empty())
        return u"Blank pages";
    size_t slash = o.input.find_last_of("/\\");
    return qorv::MachineUtf16(slash == std::string::npos ? o.input : o.input.substr(slash + 1));
}

int run(HostContext& ctx) {
    Options o;
    if (!ParseArgs(ctx.args, &o)) {
        std::fprintf(stderr,
                     "usage: qorvhost print PRINTER INPUT [-o OUT] [--force] [--set KEY=VALUE...]\n"
                     "                      [--escape N[=DATA]...] [--reset-at PAGE] [--fit]\n"
                     "                      [--password-file FILE | --password PASSWORD]\n"
                     "       qorvhost print PRINTER --blank N -o OUT [--force] (N from 1 to %ld)\n",
                     kMaxBlankPages);
        return 2;
    }
    // The standard input is no file the job could replace.
    const std::string passwordFile = o.passwordFile == "-" ? "" : o.passwordFile;
    if (const int refused = HostCheckFiles(
            "print", {{o.input, "the document being printed"}, {passwordFile, "the password file"}},
            {{o.output, &kHostJobFile, "output with -o"}}, o.force, "nothing was printed"))
        return refused;
    std::string refused;
    DocPassword password;
    password.given = o.password;
    password.text = o.passwordText;
    if (!o.passwordFile.empty() &&
        !ReadPassword(o.passwordFile, o.input, &password.text, &refused)) {
        std::fprintf(stderr, "qorvhost print: %s; nothing was printed\n", refused.c_str());
        return 1;
    }
    if (!HostUseRoot(ctx, true) || !HostCheckDriverFiles("print", o.printer))
        return 1;
    // The front ends read the document by its path: one of the machine root from a copy.
    HostLocalFile document;
    if (!o.input.empty() && !document.Open(o.input, &refused, "document")) {
        std::fprintf(stderr, "qorvhost print: %s; nothing was printed\n", refused.c_str());
        return 1;
    }
    std::vector<uint8_t> devmode;
    JobIni jobIni;
    if (!JobDevmode(o, &devmode, &jobIni))
        return 2;
    std::u16string printer = qorv::MachineUtf16(o.printer);
    std::string error;
    qorv::EngineDevice* device = qorv::EngineOpen(printer, devmode, &error);
    if (!device) {
        // A printer whose files lead out of the machine root is said to, in the one sentence.
        if (!HostSayWayOut("print"))
            std::fprintf(stderr, "qorvhost print: '%s': %s\n", o.printer.c_str(), error.c_str());
        return 1;
    }
    uint32_t jobId = 0;
    long pages = 0;
    DlStats stats;
    DlFonts fonts;
    std::set<std::string> leftOut; // what the document's pages left out
    bool ok = true;
    if (!jobIni.path.empty()) {
        std::vector<uint8_t> in(EscapeInput(121, qorv::MachineUtf8(jobIni.path)));
        ok = ExtEscape(qorv::EngineDc(device), 121, static_cast<int>(in.size()),
                       reinterpret_cast<LPCSTR>(in.data()), 0, nullptr) > 0;
        if (!ok)
            error = "the job's settings could not be handed to the driver";
    }
    ok = ok && qorv::EngineStartDoc(device, DocumentName(o), &jobId, &error);
    if (ok)
        std::printf("printing on %s: %s, %s\n", o.printer.c_str(),
                    qorv::EngineIsBanding(device) ? "banding" : "vector",
                    qorv::EngineIsMetafile(device) ? "metafile" : "raw data");
    // Job values and queries go before the first page; pass-through data into the first page.
    for (const auto& [escape, text] : o.escapes)
        if (ok && escape != 19)
            SendEscape(device, escape, text);
    auto printPage = [&](const DlPage* page) {
        if (ok && pages + 1 == o.resetAt) {
            ok = qorv::EngineReset(device, devmode, &error);
            if (ok)
                std::printf("device reset before page %ld\n", o.resetAt);
        }
        auto started = [&] {
            for (const auto& [escape, text] : o.escapes)
                if (pages == 0 && escape == 19)
                    SendEscape(device, escape, text);
        };
        ok = ok && DlPrintPage(device, page, &stats, &error, started, &fonts);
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
        placement.size = {static_cast<LONG>(gdi.ulHorzRes), static_cast<LONG>(gdi.ulVertRes)};
        placement.paper = gdi.szlPhysSize;
        placement.fit = o.fit;
        placement.imagesWhenDrawn = true;
        std::string why;
        auto onPage = [&](const DlPage& page) {
            if (page.repaired && pages == 0)
                std::printf("the document is damaged: printing what could be read of it\n");
            // What the document's reader could not draw, each kind at the first page it
            // leaves out.
            for (const std::string& what : page.leftOut)
                if (leftOut.insert(what).second)
                    std::printf("page %ld: %s are left out\n", pages + 1, what.c_str());
            const std::string size = Millimetres(page.size, placement.dpi);
            if (page.scale < 1)
                std::printf("page %ld (%s) is %sshrunk to %.0f%% to fit the printable area (%s)\n",
                            pages + 1, size.c_str(), page.turned ? "turned and " : "",
                            std::floor(page.scale * 100),
                            Millimetres(placement.size, placement.dpi).c_str());
            else if (page.turned)
                std::printf("page %ld (%s) is turned to fit the paper (%s)\n", pages + 1,
                            size.c_str(), Millimetres(gdi.szlPhysSize, placement.dpi).c_str());
            const double across = (page.turned ? page.size.cy : page.size.cx) * page.scale;
            const double down = (page.turned ? page.size.cx : page.size.cy) * page.scale;
            if (!DocFits(across, down, gdi.szlPhysSize, placement.dpi))
                std::printf("page %ld (%s) is larger than the paper (%s): what lies outside the "
                            "paper is cut\n",
                            pages + 1, size.c_str(),
                            Millimetres(gdi.szlPhysSize, placement.dpi).c_str());
            return printPage(&page);
        };
        if (!DocForEachPage(document.Path(), placement, onPage, &why, &password) && ok) {
            ok = false;
            error = why;
            if (password.refused && !password.given)
                error += ": give it with --password-file FILE (- reads it from the standard "
                         "input) or --password PASSWORD";
        }
    }
    // A reset asked before a page the document does not have never happened: no success.
    if (ok && o.resetAt > pages) {
        ok = false;
        error = "no page " + std::to_string(o.resetAt) + " to reset the device before (the " +
                "document has " + std::to_string(pages) + (pages == 1 ? " page)" : " pages)");
    }
    std::string endError;
    if (jobId != 0 && !qorv::EngineEndDoc(device, !ok, &endError) && ok) {
        ok = false;
        error = endError;
    }
    qorv::EngineClose(device);
    if (!ok) {
        if (std::string wayOut = HostWayOut(); !wayOut.empty())
            error = wayOut;
        std::fprintf(stderr, "qorvhost print: the job was abandoned: %s; nothing was written\n",
                     error.c_str());
        if (jobId != 0)
            qorv::EngineRemoveJob(printer, jobId);
        return 1;
    }
    // The spooled job goes to OUT, and leaves the queue once it is all there: its data file
    // becomes OUT where both lie on one file system, else it is copied piece by piece.
    uint64_t size = 0;
    HostFileWriter out;
    bool written = out.Open(o.output, &error) &&
                   (out.Link(qorv::EngineJobDataFile(printer, jobId), &size) ||
                    qorv::EngineReadJobData(printer, jobId,
                                            [&](const uint8_t* piece, size_t n) {
                                                size += n;
                                                return out.Write(piece, n, &error);
                                            })) &&
                   out.Commit(&error);
    // A job the output cannot take leaves the queue: no later run sends a queued job on, so it
    // would wait there for ever.
    if (!written) {
        if (error.empty())
            error = "the spooled data of job " + std::to_string(jobId) + " cannot be read";
        const std::string queue =
            qorv::EngineRemoveJob(printer, jobId)
                ? "the job was taken out of the queue"
                : "job " + std::to_string(jobId) + " cannot be taken out of the queue";
        std::fprintf(stderr, "qorvhost print: %s; %s, nothing was written\n", error.c_str(),
                     queue.c_str());
        return 1;
    }
    if (!qorv::EngineRemoveJob(printer, jobId))
        std::fprintf(stderr, "qorvhost print: job %u cannot be removed from the queue\n", jobId);
    // Pages that lost something are not said to be printed.
    std::printf(leftOut.empty() && stats.lost == 0 ? "printed %ld page%s on %s (job %u): %llu "
                                                     "bytes to %s\n"
                                                   : "%ld page%s printed with parts left out on "
                                                     "%s (job %u): %llu bytes to %s\n",
                pages, pages == 1 ? "" : "s", o.printer.c_str(), jobId,
                static_cast<unsigned long long>(size), o.output.c_str());
    if (stats.fallbacks || stats.lost)
        std::printf("%zu drawing%s by the engine's fall-backs, %zu lost\n", stats.fallbacks,
                    stats.fallbacks == 1 ? "" : "s", stats.lost);
    return 0;
}

const HostCommandRegistrar reg{
    {"print",
     "PRINTER INPUT [-o OUT] [--force] [--set KEY=VALUE...] [--escape N[=DATA]...] "
     "[--reset-at PAGE] [--fit] [--password-file FILE | --password PASSWORD] | "
     "PRINTER --blank N -o OUT [--force]",
     "print a document (PDF, image, PostScript) or N empty pages and write the job's bytes", &run}};

} // namespace
