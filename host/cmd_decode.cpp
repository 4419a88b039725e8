// qorvhost decode FILE: lists a job stream's blocks, the PJL lines of its command groups and
// every record of its pages with its fields; a damaged stream is refused with the offset of
// the damage.
#include "host/command.h"
#include "host/decode/job_decode.h"
#include "host/host_files.h"

#include <cstdio>
#include <string>

namespace {

constexpr size_t kMaxJob = 256u << 20;

int run(HostContext& ctx) {
    if (ctx.args.size() != 1 || ctx.args[0].empty() || ctx.args[0][0] == '-') {
        std::fprintf(stderr, "usage: qorvhost decode FILE\n");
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
    if (!whole) {
        std::fprintf(stderr, "qorvhost decode: '%s' is damaged at offset 0x%zx (%zu): %s\n",
                     ctx.args[0].c_str(), damage.offset, damage.offset, damage.reason.c_str());
        return 1;
    }
    return 0;
}

const HostCommandRegistrar reg{
    {"decode", "FILE", "list a job stream's blocks, PJL lines and records", &run}};

} // namespace
