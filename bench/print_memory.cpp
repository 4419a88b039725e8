// Peak memory of the print road against the number of pages, measured on whole qorvhost
// processes as a user runs them: a text document of 1 and of 100 pages printed banded in colour
// at 600 dpi (the job written to OUT), and the 1- and 100-page jobs of it printed as vector
// records drawn back as PNG pages (decode --png). The paper is A6, so that 100 pages of 24-bit
// bands stay near 2.5 GB on the disk; a page's memory scales with the paper, not the count. Each
// process's peak resident set comes from the kernel's accounting of the child (wait4); the counters
// are the peaks in MB and the ratio of 100 pages to 1, which stays near 1 when memory does not grow
// with the page count. Pages of pictures of their own, 1 and 20, printed in vector mode and in
// colour bands, the same way.
#include "qorv/machine.h"
#include "tests/support/paths.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char kPrinter[] = "ZOPRA QK7700 QORV";

// A document of A6 text pages: 30 lines of DejaVu Sans a page, embedded, in two colours.
std::string TextDocument(const std::string& dir, int pages) {
    std::string path = dir + "/text-" + std::to_string(pages) + ".pdf";
    std::string script = dir + "/text-page.txt";
    {
        std::ofstream out(script);
        out << "%%MediaBox 0 0 298 420\n"
               "%%Font F1 /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n"
               "BT /F1 9 Tf 12 TL 20 400 Td\n";
        for (int line = 0; line < 30; ++line)
            out << (line % 2 ? "0.1 0.2 0.8 rg" : "0 g") << " (Line " << line
                << ": the quick brown fox, 0123456789.) '\n";
        out << "ET\n";
    }
    std::string command = "mutool create -o '" + path + "'";
    for (int page = 0; page < pages; ++page)
        command += " '" + script + "'";
    command += " 2>/dev/null";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

// Runs qorvhost on the root with the arguments; its peak resident set in MB, or -1 when it
// fails.
double PeakMb(const std::string& root, const std::vector<std::string>& args) {
    std::string host = TestBinDir() + "/qorvhost";
    std::vector<std::string> all = {host, "--root", root};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    rusage usage{};
    bool ok = posix_spawn(&pid, host.c_str(), &quiet, nullptr, argv.data(), environ) == 0 &&
              wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) &&
              WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&quiet);
    return ok ? double(usage.ru_maxrss) / 1024 : -1;
}

void BM_PeakMemoryAgainstPages(benchmark::State& state) {
    std::string error;
    std::string root = qorv::MachineMakeTempRoot(&error);
    qorv::MachineResetRoot();
    if (root.empty() || PeakMb(root, {"--admin", "install", "QK7700"}) < 0) {
        state.SkipWithError(("no printer could be installed: " + error).c_str());
        return;
    }
    const std::vector<std::string> a6 = {"--set", "KMD_dmPaperSize=DMPAPER_A6"};
    const std::vector<std::string> banded = {"--set", "rdmImagePrint=1", "--set",
                                             "KMD_dmPaperSize=DMPAPER_A6"};
    double print1 = 0, print100 = 0, decode1 = 0, decode100 = 0;
    for (auto _ : state) {
        for (int pages : {1, 100}) {
            std::string pdf = TextDocument(root, pages);
            std::string job = root + "/job.qorv", vector = root + "/vector.qorv";
            std::string png = root + "/pages";
            std::vector<std::string> print = {"print", kPrinter, pdf, "-o", job};
            print.insert(print.end(), banded.begin(), banded.end());
            double p = PeakMb(root, print);
            std::filesystem::remove(job);
            double d = -1;
            std::vector<std::string> printVector = {"print", kPrinter, pdf, "-o", vector};
            printVector.insert(printVector.end(), a6.begin(), a6.end());
            if (p >= 0 && PeakMb(root, printVector) >= 0)
                d = PeakMb(root, {"decode", vector, "--png", png});
            std::filesystem::remove_all(png);
            if (p < 0 || d < 0) {
                state.SkipWithError("a print or decode failed");
                break;
            }
            (pages == 1 ? print1 : print100) = p;
            (pages == 1 ? decode1 : decode100) = d;
        }
    }
    state.counters["print_1_page_mb"] = print1;
    state.counters["print_100_pages_mb"] = print100;
    state.counters["print_100_per_1"] = print1 > 0 ? print100 / print1 : 0;
    state.counters["decode_1_page_mb"] = decode1;
    state.counters["decode_100_pages_mb"] = decode100;
    state.counters["decode_100_per_1"] = decode1 > 0 ? decode100 / decode1 : 0;
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_PeakMemoryAgainstPages)->Unit(benchmark::kSecond)->Iterations(1);

// A document of A6 pages, each with a picture of its own: 600 x 500 pixels of grain (900 KB,
// unfiltered, so that the reader holds it as it stands), across the page. It is written as it
// is made: a child's peak counts the memory the parent has when it starts the child.
std::string PicturePages(const std::string& dir, int pages) {
    std::string path = dir + "/pictures-" + std::to_string(pages) + ".pdf";
    std::ofstream pdf(path, std::ios::binary);
    pdf << "%PDF-1.4\n";
    std::vector<std::streamoff> offsets;
    auto object = [&](const std::string& head, const std::string& stream = {}) {
        offsets.push_back(pdf.tellp());
        pdf << offsets.size() << " 0 obj\n" << head;
        if (!stream.empty())
            pdf << "\nstream\n" << stream << "\nendstream";
        pdf << "\nendobj\n";
    };
    std::string kids;
    for (int page = 0; page < pages; ++page)
        kids += std::to_string(3 + 3 * page) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    const std::string content = "q 278 0 0 232 10 170 cm /P Do Q";
    std::string grain(600 * 500 * 3, '\0');
    uint32_t seed = 1;
    for (int page = 0; page < pages; ++page) {
        const int first = 3 + 3 * page;
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 298 420] /Contents " +
               std::to_string(first + 1) + " 0 R /Resources << /XObject << /P " +
               std::to_string(first + 2) + " 0 R >> >> >>");
        object("<< /Length " + std::to_string(content.size()) + " >>", content);
        for (char& c : grain) {
            seed = seed * 1664525u + 1013904223u;
            c = static_cast<char>(seed >> 24);
        }
        object("<< /Type /XObject /Subtype /Image /Width 600 /Height 500 /ColorSpace /DeviceRGB "
               "/BitsPerComponent 8 /Length " +
                   std::to_string(grain.size()) + " >>",
               grain);
    }
    const std::streamoff xref = pdf.tellp();
    pdf << "xref\n0 " << offsets.size() + 1 << "\n0000000000 65535 f \n";
    for (std::streamoff at : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(at));
        pdf << line;
    }
    pdf << "trailer\n<< /Size " << offsets.size() + 1 << " /Root 1 0 R >>\nstartxref\n"
        << xref << "\n%%EOF\n";
    return pdf ? path : std::string();
}

// Pages of pictures of their own, printed in vector mode and in colour bands: the peak of 1
// page and of 20, which stays near 1 when a page's pictures go with it.
void BM_PeakMemoryAgainstPicturePages(benchmark::State& state) {
    std::string error;
    std::string root = qorv::MachineMakeTempRoot(&error);
    qorv::MachineResetRoot();
    if (root.empty() || PeakMb(root, {"--admin", "install", "QK7700"}) < 0) {
        state.SkipWithError(("no printer could be installed: " + error).c_str());
        return;
    }
    double peaks[2][2] = {}; // [banded][20 pages]
    for (auto _ : state) {
        for (int twenty = 0; twenty < 2; ++twenty) {
            std::string pdf = PicturePages(root, twenty ? 20 : 1);
            for (int banded = 0; banded < 2 && !pdf.empty(); ++banded) {
                std::vector<std::string> print = {"print",
                                                  kPrinter,
                                                  pdf,
                                                  "-o",
                                                  root + "/job.qorv",
                                                  "--set",
                                                  "KMD_dmPaperSize=DMPAPER_A6"};
                if (banded)
                    print.insert(print.end(), {"--set", "rdmImagePrint=1"});
                peaks[banded][twenty] = PeakMb(root, print);
                std::filesystem::remove(root + "/job.qorv");
                if (peaks[banded][twenty] < 0) {
                    state.SkipWithError("a print failed");
                    break;
                }
            }
        }
    }
    state.counters["vector_1_page_mb"] = peaks[0][0];
    state.counters["vector_20_pages_mb"] = peaks[0][1];
    state.counters["vector_20_per_1"] = peaks[0][0] > 0 ? peaks[0][1] / peaks[0][0] : 0;
    state.counters["banded_1_page_mb"] = peaks[1][0];
    state.counters["banded_20_pages_mb"] = peaks[1][1];
    state.counters["banded_20_per_1"] = peaks[1][0] > 0 ? peaks[1][1] / peaks[1][0] : 0;
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_PeakMemoryAgainstPicturePages)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
