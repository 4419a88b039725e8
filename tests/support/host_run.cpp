#include "tests/support/host_run.h"

#include "tests/support/paths.h"

#include <cstdio>
#include <sys/wait.h>

int RunHost(const std::string& args, std::string* output) {
    std::string command = "'" + TestBinDir() + "/qorvhost' " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output->append(buffer, n);
    int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
