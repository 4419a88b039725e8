// qorvhost: stands in for what would load the driver libraries on Windows.
#include "host/command.h"

#include "qorv/environment.h"
#include "qorv/machine.h"

#include <cstdio>
#include <cstring>

namespace {
std::vector<HostCommand>& registry() {
    static std::vector<HostCommand> commands;
    return commands;
}

void usage(FILE* out) {
    std::fprintf(out, "usage: qorvhost [--root DIR] [--admin] COMMAND [ARGS...]\n\ncommands:\n");
    for (const HostCommand& c : registry())
        std::fprintf(out, "  %-10s %-32s %s\n", c.name, c.usage, c.summary);
    std::fprintf(out, "\nThe machine root defaults to $QORV_MACHINE_ROOT, else ~/.qorv/machine.\n");
}
} // namespace

HostCommandRegistrar::HostCommandRegistrar(const HostCommand& command) {
    registry().push_back(command);
}

const std::vector<HostCommand>& HostCommands() {
    return registry();
}

int main(int argc, char** argv) {
    HostContext ctx;
    ctx.root = qorv::MachineDefaultRoot();
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--root") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0) {
                std::fprintf(stderr, "qorvhost: option '--root' needs a folder\n");
                return 2;
            }
            ctx.root = argv[++i];
        } else if (std::strcmp(argv[i], "--admin") == 0) {
            qorv::env::SetAdministrator(true); // the caller is an administrator of the machine
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "qorvhost: unknown option '%s'\n", argv[i]);
            usage(stderr);
            return 2;
        }
    }
    if (i >= argc) {
        usage(stderr);
        return 2;
    }
    const char* name = argv[i++];
    for (const HostCommand& c : registry()) {
        if (std::strcmp(c.name, name) == 0) {
            ctx.args.assign(argv + i, argv + argc);
            return c.run(ctx);
        }
    }
    std::fprintf(stderr, "qorvhost: unknown command '%s'\n", name);
    usage(stderr);
    return 2;
}
