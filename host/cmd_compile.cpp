// qorvhost compile: compiles a model description (a host file) into its image, the bytes a
// BCS cache file holds.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "common/description/desc_parse.h"
#include "common/description/desc_sys.h"
#include "host/command.h"
#include "host/host_files.h"

namespace {
// The whole file; false (errno set) when it cannot be opened or read, a folder included.
bool ReadFile(const std::string& path, std::string* text) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    // fread returns 0 both at the end of the file and on an error, so the loop alone cannot tell
    // them apart.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text->append(buffer, n);
    // Separates a failed read from a normal end, and must be asked while f is still open. Text
    // read before the error stays in *text, so callers must heed the result.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

int Run(HostContext& ctx) {
    std::string input, output;
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        // A trailing -o without a file fails this test, then the next one for its leading dash,
        // and is reported as unexpected. If -o is repeated, the last file counts.
        if (ctx.args[i] == "-o" && i + 1 < ctx.args.size()) {
            output = ctx.args[++i];
        } else if (input.empty() && ctx.args[i][0] != '-') {
            input = ctx.args[i];
        } else {
            std::fprintf(stderr, "qorvhost compile: unexpected argument '%s'\n",
                         ctx.args[i].c_str());
            return 2;
        }
    }
    if (input.empty()) {
        std::fprintf(stderr, "usage: qorvhost compile DESCRIPTION [-o IMAGE]\n");
        return 2;
    }
    std::string text;
    if (!ReadFile(input, &text)) {
        std::fprintf(stderr, "qorvhost compile: cannot read '%s': %s\n", input.c_str(),
                     std::strerror(errno));
        return 1;
    }
    // Kept apart from a failed read, since an empty file reads successfully and leaves no errno to
    // report.
    if (text.empty()) {
        std::fprintf(stderr, "qorvhost compile: '%s' is empty\n", input.c_str());
        return 1;
    }
    DescParse* parse = DescParseBuffer(text.data(), text.size());
    if (!parse) {
        std::fprintf(stderr, "qorvhost compile: '%s' could not be compiled (out of memory)\n",
                     input.c_str());
        return 1;
    }
    // Copied before DescBuildImage is given the parse, which is not touched again after that call.
    unsigned statements = parse->statements, rejected = parse->rejected;
    size_t size = 0;
    void* image = DescBuildImage(parse, &size);
    if (!image) {
        std::fprintf(stderr, "qorvhost compile: no memory for the image of '%s'\n", input.c_str());
        return 1;
    }
    // Rejected statements are only reported: the image is still built and the exit code stays 0.
    std::printf("%s: %u statements read, %u rejected; image of %zu bytes\n", input.c_str(),
                statements, rejected, size);
    // A failed write sets rc instead of returning, so that the image is still freed below.
    int rc = 0;
    // Without -o the command just compiles and prints the counts and size.
    if (!output.empty()) {
        std::string error;
        if (!HostWriteFileWhole(output, image, size, &error)) {
            std::fprintf(stderr, "qorvhost compile: %s\n", error.c_str());
            rc = 1;
        } else {
            std::printf("image written to %s\n", output.c_str());
        }
    }
    // The image belongs to this function once built, and the write above has finished with it.
    DescFree(image);
    return rc;
}

const HostCommandRegistrar reg{{"compile", "DESCRIPTION [-o IMAGE]",
                                "compile a model description into its image (BCS bytes)", &Run}};
} // namespace
