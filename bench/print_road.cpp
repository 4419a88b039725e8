// The whole print road against a peer, measured side by side in one run: a vector document
// read, replayed through the graphics library's drawing entry points and written as a job
// (vector mode, the output library into the spooler's job), against Ghostscript's PCL XL
// colour device printing the same PDF at the same resolution into /dev/null; the same for a
// text-heavy document whose font it embeds. Reported as pages a second of each and their
// ratio, in elapsed time and in processor time (user and system) of each side: on a loaded
// machine the elapsed times also measure the waits for a processor, the processor times not.
#include "host/print/document_input.h"
#include "qorv/engine.h"
#include "qorv/environment.h"
#include "qorv/machine.h"
#include "tests/support/paths.h"

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPages = 4;

// A document of vector pages: filled and stroked shapes, curves, dashes and clips.
std::string VectorDocument(const std::string& dir) {
    std::string path = dir + "/vector.pdf";
    cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), 595.28, 841.89);
    cairo_t* cr = cairo_create(s);
    for (int page = 0; page < kPages; ++page) {
        for (int i = 0; i < 200; ++i) {
            double x = 40 + (i % 10) * 52, y = 40 + (i / 10) * 38;
            cairo_set_source_rgb(cr, (i % 7) / 7.0, (i % 5) / 5.0, (i % 3) / 3.0);
            if (i % 3 == 0) {
                cairo_rectangle(cr, x, y, 40, 28);
                cairo_fill(cr);
            } else if (i % 3 == 1) {
                cairo_arc(cr, x + 20, y + 14, 13, 0, 2 * M_PI);
                cairo_fill(cr);
            } else {
                double dash[] = {4, 2};
                cairo_set_dash(cr, dash, i % 2 ? 2 : 0, 0);
                cairo_set_line_width(cr, 1 + i % 4);
                cairo_move_to(cr, x, y);
                cairo_curve_to(cr, x + 10, y + 30, x + 30, y - 10, x + 40, y + 28);
                cairo_stroke(cr);
            }
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    return path;
}

// A document of text pages: 64 lines of 11-point DejaVu Sans a page, embedded.
std::string TextDocument(const std::string& dir) {
    std::string path = dir + "/text.pdf";
    std::string command = "mutool create -o '" + path + "'";
    for (int page = 0; page < kPages; ++page) {
        std::string script = dir + "/text-" + std::to_string(page) + ".txt";
        std::ofstream out(script);
        out << "%%MediaBox 0 0 595 842\n"
               "%%Font F1 /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n"
               "BT /F1 11 Tf 13 TL 50 800 Td\n";
        for (int line = 0; line < 64; ++line)
            out << "(Line " << line << " of page " << page
                << ": the quick brown fox jumps over the lazy dog, 0123456789.) '\n";
        out << "ET\n";
        command += " '" + script + "'";
    }
    command += " 2>/dev/null";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

double Seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// The processor time of this process so far, in seconds.
double OwnCpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

// Runs the peer on the document; adds its processor time to `cpu`.
bool RunPeer(const std::string& pdf, double* cpu) {
    std::string in = pdf;
    const char* argv[] = {"gs",        "-q",
                          "-dSAFER",   "-dBATCH",
                          "-dNOPAUSE", "-sDEVICE=pxlcolor",
                          "-r600",     "-sOutputFile=/dev/null",
                          in.c_str(),  nullptr};
    pid_t pid = 0;
    int status = 0;
    rusage u{};
    bool ok = posix_spawnp(&pid, "gs", nullptr, nullptr, const_cast<char**>(argv), environ) == 0 &&
              wait4(pid, &status, 0, &u) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    *cpu += Seconds(u.ru_utime) + Seconds(u.ru_stime);
    return ok;
}

bool RunOurs(const std::u16string& printer, const std::string& pdf) {
    std::string error;
    qorv::EngineDevice* device = qorv::EngineOpen(printer, {}, &error);
    if (!device)
        return false;
    uint32_t job = 0;
    bool ok = qorv::EngineStartDoc(device, u"Benchmark", &job, &error);
    const GDIINFO& gdi = qorv::EngineGdiInfo(device);
    DocPlacement placement;
    placement.dpi = gdi.ulLogPixelsX;
    placement.offset = gdi.ptlPhysOffset;
    placement.size = qorv::EngineSurface(device)->sizlBitmap;
    DlStats stats;
    ok = ok && DocForEachPage(
                   pdf, placement,
                   [&](const DlPage& page) {
                       bool started = qorv::EngineStartPage(device, &error);
                       DlReplayPage(device, page, &stats);
                       return started && qorv::EngineSendPage(device, &error);
                   },
                   &error);
    if (job)
        ok = qorv::EngineEndDoc(device, !ok, &error) && ok;
    qorv::EngineClose(device);
    return ok;
}

template <class Document> void RoadAgainstPeer(benchmark::State& state, Document document) {
    std::string error;
    std::string root = qorv::MachineMakeTempRoot(&error);
    if (root.empty() || !qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                                   "QK7700", u"", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::string pdf = document(root);
    if (pdf.empty()) {
        state.SkipWithError("the document could not be made");
        return;
    }
    const std::u16string printer = u"ZOPRA QK7700 QORV";
    double oursNs = 0, peerNs = 0, oursCpu = 0, peerCpu = 0, warmUp = 0;
    bool peer = RunPeer(pdf, &warmUp);
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        double c0 = OwnCpu();
        if (!RunOurs(printer, pdf)) {
            state.SkipWithError("the document could not be printed");
            break;
        }
        oursCpu += OwnCpu() - c0;
        Clock::time_point t1 = Clock::now();
        if (peer)
            peer = RunPeer(pdf, &peerCpu);
        Clock::time_point t2 = Clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        peerNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    double pages = double(kPages) * double(state.iterations());
    if (pages > 0 && oursNs > 0) {
        state.counters["ours_pages_per_s"] = pages / (oursNs / 1e9);
        if (peer && peerNs > 0) {
            state.counters["peer_pages_per_s"] = pages / (peerNs / 1e9);
            state.counters["ours_per_peer_speed"] = peerNs / oursNs;
        }
        if (peer && oursCpu > 0 && peerCpu > 0)
            state.counters["ours_per_peer_cpu"] = peerCpu / oursCpu;
    }
    qorv::env::Reset();
    qorv::MachineResetRoot();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
void BM_PrintRoadAgainstPeer(benchmark::State& state) {
    RoadAgainstPeer(state, VectorDocument);
}
void BM_TextRoadAgainstPeer(benchmark::State& state) {
    RoadAgainstPeer(state, TextDocument);
}
BENCHMARK(BM_PrintRoadAgainstPeer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TextRoadAgainstPeer)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
