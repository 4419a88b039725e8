// qorvhost: stands in for what would load the driver libraries on Windows.
#include "host/command.h"
#include "host/host_core.h"
#include "host/host_machine.h"

#include "qorv/environment.h"
#include "qorv/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

namespace {
std::vector<HostCommand>& registry() {
    static std::vector<HostCommand> commands;
    return commands;
}

// The program's commands and those of the host's core module (when it can be had), by name.
std::vector<HostCommand> allCommands() {
    std::vector<HostCommand> all = registry();
    if (const HostCoreModule* core = HostCore(nullptr)) {
        size_t count = 0;
        const HostCommand* more = core->commands(&count);
        all.insert(all.end(), more, more + count);
    }
    auto key = [](const HostCommand& c) { return std::string(c.after ? c.after : c.name); };
    std::stable_sort(all.begin(), all.end(), [&](const HostCommand& a, const HostCommand& b) {
        const std::string ka = key(a), kb = key(b);
        return ka != kb ? ka < kb : (a.after == nullptr && b.after != nullptr);
    });
    return all;
}

// The command of that name: the program's own, else the core module's.
const HostCommand* findCommand(const char* name) {
    for (const HostCommand& c : registry())
        if (std::strcmp(c.name, name) == 0)
            return &c;
    const HostCoreModule* core = HostCore(nullptr);
    size_t count = 0;
    const HostCommand* more = core ? core->commands(&count) : nullptr;
    for (size_t n = 0; n < count; ++n)
        if (std::strcmp(more[n].name, name) == 0)
            return &more[n];
    return nullptr;
}

// One command's help: its usage line, what it does and what each argument takes.
void commandUsage(const HostCommand& c, FILE* out) {
    std::fprintf(out, "usage: qorvhost [--root DIR] [--admin] %s %s\n\n%s\n\n", c.name, c.usage,
                 c.summary);
    const char* help = HostCommandHelp(c.name);
    if (help)
        std::fprintf(out, "arguments and options:\n%s", help);
    // --help lined up with the other arguments' texts: the column the first one starts at.
    size_t column = 13;
    if (help) {
        const std::string first(help, std::strcspn(help, "\n"));
        const size_t gap = first.find("  ", 2);
        const size_t text = gap == std::string::npos ? gap : first.find_first_not_of(' ', gap);
        if (text != std::string::npos && text > 8)
            column = text;
    }
    std::fprintf(out, "  --help%*s this help\n", static_cast<int>(column - 9), "");
}

void usage(FILE* out) {
    std::fprintf(out, "usage: qorvhost [--root DIR] [--admin] COMMAND [ARGS...]\n\ncommands:\n");
    for (const HostCommand& c : allCommands())
        std::fprintf(out, "  %s %s\n      %s\n", c.name, c.usage, c.summary);
    std::fprintf(out, "\nThe machine root defaults to $QORV_MACHINE_ROOT, else ~/.qorv/machine.\n"
                      "qorvhost COMMAND --help (or qorvhost help COMMAND) shows a command's "
                      "arguments.\n");
}
} // namespace

HostCommandRegistrar::HostCommandRegistrar(const HostCommand& command) {
    registry().push_back(command);
}

int main(int argc, char** argv) {
    // Every argument is UTF-8 text, as every output is: a name or path in another encoding would
    // name something else (its stray bytes replaced) and come back in output that is not UTF-8.
    for (int a = 1; a < argc; ++a) {
        const std::string shown = qorv::MachineUtf8(qorv::MachineUtf16(argv[a]));
        if (shown != argv[a]) {
            std::fprintf(stderr,
                         "qorvhost: the argument '%s' is not UTF-8 text (qorvhost reads and "
                         "writes UTF-8); nothing done\n",
                         shown.c_str());
            return 2;
        }
    }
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
            // Named for every command: the files it is given are told from the root's by it,
            // whether or not the command uses the machine.
            ::setenv("QORV_MACHINE_ROOT", ctx.root.c_str(), 1);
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
    if (std::strcmp(name, "help") == 0) {
        if (i >= argc) {
            usage(stdout);
            return 0;
        }
        if (const HostCommand* c = findCommand(argv[i])) {
            commandUsage(*c, stdout);
            return 0;
        }
        std::fprintf(stderr, "qorvhost: unknown command '%s'\n", argv[i]);
        usage(stderr);
        return 2;
    }
    if (const HostCommand* c = findCommand(name)) {
        // --help anywhere among the command's arguments (or -h first) asks for its help.
        for (int a = i; a < argc; ++a)
            if (std::strcmp(argv[a], "--help") == 0 ||
                (a == i && std::strcmp(argv[a], "-h") == 0)) {
                commandUsage(*c, stdout);
                return 0;
            }
        ctx.args.assign(argv + i, argv + argc);
        // A password given on the command line is blotted out of the process's own arguments
        // once copied, so the process list shows it no longer.
        for (int a = i; a + 1 < argc; ++a)
            if (std::strcmp(argv[a], "--password") == 0)
                std::memset(argv[a + 1], 'x', std::strlen(argv[a + 1]));
        int status = c->run(ctx);
        // A path the machine refused because it leads out of the machine root fails the command,
        // which says so once (here, unless it already did).
        if (HostSayWayOut(name) && status == 0)
            status = 1;
        return status;
    }
    if (!HostCore(nullptr))
        HostCore(name); // says why the module's commands cannot be had
    std::fprintf(stderr, "qorvhost: unknown command '%s'\n", name);
    usage(stderr);
    return 2;
}
