// qorvhost decode FILE [--png DIR]: lists a job stream's blocks, the PJL lines of its command
// groups and every record of its pages with its fields; a damaged stream is refused with the
// offset of the damage. --png draws each page as DIR/page-NNN.png.
#include "host/command.h"
#include "host/decode/job_decode.h"
#include "host/decode/page_render.h"
#include "host/host_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

constexpr size_t kMaxJob = 256u << 20;

int run(HostContext& ctx) {
    std::string pngDir;
    bool usage = ctx.args.empty() || ctx.args[0].empty() || ctx.args[0][0] == '-';
    if (!usage && ctx.args.size() == 3 && ctx.args[1] == "--png" && !ctx.args[2].empty())
        pngDir = ctx.args[2];
    else if (ctx.args.size() != 1)
        usage = true;
    if (usage) {
        std::fprintf(stderr, "usage: qorvhost decode FILE [--png DIR]\n");
        return 2;
    }
    std::string bytes, error;
    if (!HostReadFile(ctx.args[0], kMaxJob, &bytes, &error, "job")) {
        std::fprintf(stderr, "qorvhost decode: %s\n", error.c_str());
        return 1;
    }
    std::string listing;
    JobDamage damage;
    bool whole =
        DecodeJob(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &listing, &damage);
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    std::string().swap(listing); // pages are drawn without it
    if (!whole) {
        std::fprintf(stderr, "qorvhost decode: '%s' is damaged at offset 0x%zx (%zu): %s\n",
                     ctx.args[0].c_str(), damage.offset, damage.offset, damage.reason.c_str());
        return 1;
    }
    if (pngDir.empty())
        return 0;
    if (mkdir(pngDir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "qorvhost decode: cannot make the folder '%s'\n", pngDir.c_str());
        return 1;
    }
    // Each page is drawn and written before the next is drawn.
    size_t count = 0;
    bool ok = ForEachJobPage(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
        [&](PageImage& page) {
            char name[32];
            std::snprintf(name, sizeof name, "/page-%03zu.png", ++count);
            return WritePagePng(page, pngDir + name, &error);
        },
        &error);
    if (!ok) {
        std::fprintf(stderr, "qorvhost decode: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "%zu page image%s in %s\n", count, count == 1 ? "" : "s", pngDir.c_str());
    return 0;
}

const HostCommandRegistrar reg{
    {"decode", "FILE [--png DIR]",
     "list a job stream's blocks, PJL lines and records; draw its pages as PNG files", &run}};

} // namespace
