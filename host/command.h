// The host's subcommands. Each lives in its own file and registers itself:
//   static const HostCommandRegistrar reg{{"name", "ARGS", "what it does", &run}};
#pragma once

#include <string>
#include <vector>

struct HostContext {
    std::string root;              // the machine root folder
    std::vector<std::string> args; // the subcommand's own arguments
};

struct HostCommand {
    const char* name;
    const char* usage;
    const char* summary;
    int (*run)(HostContext& ctx);
    const char* after = nullptr; // listed right after this command (a pair of one file)
};

struct HostCommandRegistrar {
    explicit HostCommandRegistrar(const HostCommand& command);
};

// The command's options, one a line with what each takes; null for a name that is no command.
const char* HostCommandHelp(const char* name);
