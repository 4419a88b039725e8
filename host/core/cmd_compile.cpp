// qorvhost compile: compiles a model description (a host file) into its image, the bytes a
// BCS cache file holds (the file adds the signature of the compiler's tables in header word 36).
// A description with refused statements makes the command fail, with the reasons on stderr.
#include <cstdio>
#include <string>

#include "common/description/desc_image.h"
#include "common/description/desc_parse.h"
#include "common/description/desc_sys.h"
#include "host/command.h"
#include "host/host_files.h"

namespace {

// An image the compiler wrote before: one that the image check finds sound.
bool isImage(const std::string& head, uint64_t size) {
    std::string copy = head;
    return head.size() == size && DescCheckImage(copy.data(), copy.size()) == 1;
}
const HostFileKind kImageFile{"a compiled image", "the image", kHostMaxDescription, isImage};

int Run(HostContext& ctx) {
    std::string input, output;
    bool force = false;
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        if (ctx.args[i] == "-o" && i + 1 < ctx.args.size() && output.empty()) {
            output = ctx.args[++i];
        } else if (ctx.args[i] == "--force" && !force) {
            force = true;
        } else if (input.empty() && ctx.args[i][0] != '-') {
            input = ctx.args[i];
        } else {
            std::fprintf(stderr, "qorvhost compile: unexpected argument '%s'\n",
                         ctx.args[i].c_str());
            return 2;
        }
    }
    if (input.empty()) {
        std::fprintf(stderr, "usage: qorvhost compile DESCRIPTION [-o IMAGE] [--force]\n");
        return 2;
    }
    if (const int refused = HostCheckFiles("compile", {{input, "the description being compiled"}},
                                           {{output, &kImageFile, "output with -o"}}, force))
        return refused;
    std::string text, error;
    if (!HostReadFile(input, kHostMaxDescription, &text, &error)) {
        std::fprintf(stderr, "qorvhost compile: %s\n", error.c_str());
        return 1;
    }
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
    unsigned statements = parse->statements, rejected = parse->rejected;
    for (const DescMessage* m = parse->messages; m; m = m->next)
        std::fprintf(stderr, "qorvhost compile: %s: %s\n", input.c_str(), m->text);
    size_t size = 0;
    void* image = DescBuildImage(parse, &size);
    if (!image) {
        std::fprintf(stderr, "qorvhost compile: no memory for the image of '%s'\n", input.c_str());
        return 1;
    }
    std::printf("%s: %u statements read, %u rejected; image of %zu bytes\n", input.c_str(),
                statements, rejected, size);
    // The image of the statements taken is still written, to be looked at; the command fails.
    int rc = 0;
    if (rejected) {
        std::fprintf(stderr, "qorvhost compile: %s: %u of %u statements were refused\n",
                     input.c_str(), rejected, statements);
        rc = 1;
    }
    if (!output.empty()) {
        std::string error;
        if (!HostWriteFileWhole(output, image, size, &error)) {
            std::fprintf(stderr, "qorvhost compile: %s\n", error.c_str());
            rc = 1;
        } else {
            std::printf("image written to %s\n", output.c_str());
        }
    }
    DescFree(image);
    return rc;
}

const HostCommandRegistrar reg{{"compile", "DESCRIPTION [-o IMAGE] [--force]",
                                "compile a model description into its image (BCS bytes)", &Run}};
} // namespace
