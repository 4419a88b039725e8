// The steps of `qorvhost api` and `qorvhost exc` as a user types them: the first line of an
// input names the command, each further line is one argument after the printer's name; a part
// after a line "====" is the command-base file an `exc` step `base` reads. The commands run
// as the host runs them, on the settings interface of a QK7700 printer.
#include "fuzz/fuzz_parts.h"
#include "fuzz/fuzz_quiet.h"
#include "fuzz/pin_modules.h"
#include "tests/support/paths.h"

// The headers of the host's files below, first, so that those files' own includes add
// nothing inside the namespaces that keep their two commands apart.
#include "common/base/byte_order.h"
#include "common/base/wide_path.h"
#include "common/settings/devmode.h"
#include "exclude/qorvdrv.h"
#include "exclude/qorvexc.h"
#include "host/command.h"
#include "host/host_files.h"
#include "host/host_interface.h"
#include "host/host_machine.h"
#include "qorv/machine.h"
#include "win/windows.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/host_files.cpp"
#include "host/host_interface.cpp"
#include "host/host_machine.cpp"

HostCommandRegistrar::HostCommandRegistrar(const HostCommand&) {}

namespace api_steps {
#include "host/cmd_api.cpp"
} // namespace api_steps
namespace exc_steps {
#include "host/cmd_exc.cpp"
} // namespace exc_steps

namespace {

struct StepsWorld {
    std::string dir, base;

    StepsWorld() {
        std::string error;
        dir = qorv::MachineMakeTempRoot(&error);
        if (dir.empty() || !qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                                      "QK7700", u"Office", &error)) {
            std::fprintf(stderr, "host_steps fuzz: no printer: %s\n", error.c_str());
            dir.clear();
            return;
        }
        // The interface and the modules it loads stay for the whole run.
        const std::u16string folder = qorv::MachineDriverFolder() + u"\\";
        FuzzPinDriverModules(folder);
        LoadLibraryW((folder + u"qorvexc.dll").c_str());
        base = qorv::MachineHostPath(u"C:\\base.txt");
    }
    ~StepsWorld() {
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const StepsWorld world;
    if (world.dir.empty())
        return 0;
    const std::vector<std::string_view> parts = FuzzParts(data, size, 2);
    std::vector<std::string> lines;
    for (size_t start = 0; start <= parts[0].size();) {
        const size_t end = std::min(parts[0].find('\n', start), parts[0].size());
        lines.emplace_back(parts[0].substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 2 || (lines[0] != "api" && lines[0] != "exc"))
        return 0;
    HostContext host;
    host.root = qorv::MachineRoot();
    host.args.assign(lines.begin() + 1, lines.end());
    // Arguments hold no NUL, as on a command line.
    for (std::string& a : host.args)
        a.resize(std::strlen(a.c_str()));
    host.args[0] = "Office";
    // The file of a `base` step is the input's command base.
    for (size_t i = 1; i + 1 < host.args.size(); ++i)
        if (host.args[i] == "base")
            host.args[++i] = world.base;
    if (std::FILE* f = std::fopen(world.base.c_str(), "wb")) {
        if (parts.size() > 1)
            std::fwrite(parts[1].data(), 1, parts[1].size(), f);
        std::fclose(f);
    }
    FuzzQuiet quiet;
    if (lines[0] == "api")
        api_steps::run(host);
    else
        exc_steps::run(host);
    return 0;
}
