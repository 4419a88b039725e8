// qorvhost decode FILE [--png DIR] [--force]: lists a job stream's blocks, the PJL lines of its
// command groups and every record of its pages with its fields; a damaged stream is refused with
// the offset of the damage. --png draws each page as DIR/page-NNN.png, replacing only a picture
// there unless --force. The job is read in pieces and each page is written before the next is
// drawn, so memory does not grow with the job.
#include "host/command.h"
#include "host/decode/job_decode.h"
#include "host/decode/page_render.h"
#include "host/host_files.h"

#include <malloc.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// The listing to standard output and, with a folder, the pages drawn into it as they end.
// A page that cannot be drawn or written ends the drawing, not the listing.
class DecodeOutput : public JobSink {
  public:
    DecodeOutput(const std::string& pngDir, const std::string& job, bool force)
        : pngDir_(pngDir), job_(job), force_(force),
          drawer_([this](PageImage& page) { return writePage(page); }) {}
    // The picture of page `n` (from 1).
    static std::string PagePath(const std::string& dir, size_t n) {
        char name[32];
        std::snprintf(name, sizeof name, "page-%03zu.png", n);
        // A folder of the machine root is named by its drive path.
        return dir + (dir.find('\\') == std::string::npos ? "/" : "\\") + name;
    }

    void Text(const std::string& text) override {
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    bool Record(const uint8_t* record, uint32_t length) override {
        if (pngDir_.empty() || !error_.empty())
            return true;
        if (!drawer_.Record(record, length) && error_.empty())
            error_ = drawer_.Error(); // a page too large to draw
        return true;
    }
    // The folder is made at the first page, or at the end of a job without pages.
    bool MakeFolder() {
        std::string why;
        if (!folderMade_ && !HostMakeFolders(pngDir_, &why)) {
            error_ = "cannot make the folder '" + pngDir_ + "'";
            return false;
        }
        folderMade_ = true;
        return true;
    }
    size_t Pages() const { return pages_; }
    const std::string& Error() const { return error_; }

  private:
    bool writePage(const PageImage& page) {
        if (!MakeFolder())
            return false;
        const std::string path = PagePath(pngDir_, pages_ + 1);
        if (!HostOutputAllowed({path, &kHostPngFile, "folder with --png"},
                               {{job_, "the job being decoded"}}, force_, &error_) ||
            !WritePagePng(page, path, &error_))
            return false;
        ++pages_;
        return true;
    }

    std::string pngDir_, job_;
    bool force_;
    JobPageDrawer drawer_;
    bool folderMade_ = false;
    size_t pages_ = 0;
    std::string error_;
};

int run(HostContext& ctx) {
    std::string pngDir;
    bool force = false;
    bool usage = ctx.args.empty() || ctx.args[0].empty() || ctx.args[0][0] == '-';
    for (size_t i = 1; i < ctx.args.size() && !usage; ++i) {
        if (ctx.args[i] == "--png" && i + 1 < ctx.args.size() && pngDir.empty() &&
            !ctx.args[i + 1].empty())
            pngDir = ctx.args[++i];
        else if (ctx.args[i] == "--force" && !force)
            force = true;
        else
            usage = true;
    }
    if (usage) {
        std::fprintf(stderr, "usage: qorvhost decode FILE [--png DIR] [--force]\n");
        return 2;
    }
    // The first page's picture is looked at before anything is drawn, the others as they come.
    if (const int refused =
            HostCheckFiles("decode", {{ctx.args[0], "the job being decoded"}},
                           {{pngDir.empty() ? "" : DecodeOutput::PagePath(pngDir, 1), &kHostPngFile,
                             "folder with --png"}},
                           force))
        return refused;
    // A page's buffers (a few MB and up) come from the system and go back to it when the page
    // is written. By default the C library raises this threshold to the size of the first such
    // buffer freed, and a freed page bitmap then stays in the heap beside the next page's: 58 MB
    // for one A6 page, 80 MB from the second on.
    if (!pngDir.empty())
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
    HostFileReader file;
    std::string error;
    if (!file.Open(ctx.args[0], &error, "job")) {
        std::fprintf(stderr, "qorvhost decode: %s\n", error.c_str());
        return 1;
    }
    DecodeOutput output(pngDir, ctx.args[0], force);
    JobDamage damage;
    JobEnd end =
        DecodeJobStream([&](uint8_t* buffer, size_t size) { return file.Read(buffer, size); },
                        file.Size(), output, &damage);
    if (end == JobEnd::Stopped) {
        std::fprintf(stderr, "qorvhost decode: %s\n", file.Failure().c_str());
        return 1;
    }
    if (!pngDir.empty() && end == JobEnd::Whole && output.Error().empty())
        output.MakeFolder();
    if (!output.Error().empty())
        std::fprintf(stderr, "qorvhost decode: %s\n", output.Error().c_str());
    if (end == JobEnd::Damaged)
        std::fprintf(stderr, "qorvhost decode: '%s' is damaged at offset 0x%zx (%zu): %s\n",
                     ctx.args[0].c_str(), damage.offset, damage.offset, damage.reason.c_str());
    if (end == JobEnd::Damaged || !output.Error().empty())
        return 1;
    if (!pngDir.empty())
        std::fprintf(stderr, "%zu page image%s in %s\n", output.Pages(),
                     output.Pages() == 1 ? "" : "s", pngDir.c_str());
    return 0;
}

const HostCommandRegistrar reg{
    {"decode", "FILE [--png DIR] [--force]",
     "list a job stream's blocks, PJL lines and records; draw its pages as PNG files", &run}};

} // namespace
