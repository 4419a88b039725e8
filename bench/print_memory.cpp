// Peak memory of the print road against the number of pages, measured on whole qorvhost
// processes as a user runs them: a text document of 1 and of 100 pages printed banded in colour
// at 600 dpi (the job written to OUT), and the 1- and 100-page jobs of it printed as vector
// records drawn back as PNG pages (decode --png). The paper is A6, so that 100 pages of 24-bit
// bands stay near 2.5 GB on the disk; a page's memory scales with the paper, not the count. Each process's peak resident set comes from the kernel's
// accounting of the child (wait4); the counters are the peaks in MB and the ratio of 100 pages
// to 1, which stays near 1 when memory does not grow with the page count.
#include "qorv/machine.h"
#include "tests/support/paths.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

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

} // namespace

BENCHMARK_MAIN();
