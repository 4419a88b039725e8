// The steps of `qorvhost api` and `qorvhost exc` as a user types them: the first line of an
// input names the command, each further line is one argument after the printer's name; a part
// after a line "====" is the command-base file an `exc` step `base` reads. The steps run as
// the host runs them, on one session and one handle of a QK7700's settings interface.
#include "fuzz/fuzz_parts.h"
#include "fuzz/fuzz_quiet.h"
#include "fuzz/pin_modules.h"
#include "tests/support/paths.h"

// The headers of the host's files below, first, so that those files' own includes add
// nothing inside the namespaces that keep their two commands apart.
#include "common/base/byte_order.h"
#include "common/base/wide_path.h"
#include "host/command.h"
#include "host/host_files.h"
#include "host/host_interface.h"
#include "host/host_machine.h"
#include "interfaces/qorvdrv.h"
#include "interfaces/qorvexc.h"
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
#include <iterator>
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

// The printer's settings interface bound as the commands bind it, with one session and one
// handle open for the whole run: the steps of every input run on them.
struct StepsWorld {
    std::string dir, base;
    api_steps::Exports api{};
    unsigned session = 0;
    exc_steps::Exports exc{};
    ExcHandle* handle = nullptr;

    StepsWorld() {
        std::string error;
        dir = qorv::MachineMakeTempRoot(&error);
        if (dir.empty() || !qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                                      "QK7700", u"Office", &error)) {
            std::fprintf(stderr, "host_steps fuzz: no printer: %s\n", error.c_str());
            return;
        }
        // The interface and the modules it loads stay for the whole run.
        FuzzPinAllModules(qorv::MachineDriverFolder() + u"\\");
        base = qorv::MachineHostPath(u"C:\\base.txt");
        HMODULE m = HostLoadInterface(u"Office");
        if (m && HostBind(m, "QORVDrvEnable", &api.enable) &&
            HostBind(m, "QORVDrvInit", &api.init) && HostBind(m, "QORVDrvDisable", &api.disable) &&
            HostBind(m, "QORVDrvGetLastError", &api.lastError) &&
            HostBind(m, "QORVDrvGetDevmode", &api.getDevmode) &&
            HostBind(m, "QORVDrvGetCaps", &api.getCaps) &&
            HostBind(m, "QORVDrvSetStatus", &api.setStatus) &&
            HostBind(m, "QORVDrvGetStatus", &api.getStatus) &&
            (session = api.enable("Office")) != 0) {
            const QORVDrvInitRecord init{0, 16};
            api.init(session, &init);
        }
        if (m && HostBind(m, "ExcGetExclusive", &exc.getExclusive) &&
            HostBind(m, "ExcFreeExclusive", &exc.freeExclusive) &&
            HostBind(m, "ExcSetCommandBase", &exc.setBase) &&
            HostBind(m, "ExcGetCommandBase", &exc.getBase) &&
            HostBind(m, "ExcUpdateCommand", &exc.update) &&
            HostBind(m, "ExcGetCommandChange", &exc.getChange) &&
            HostBind(m, "ExcGetCommandValue", &exc.getValue) &&
            HostBind(m, "ExcGetWaterMarkList", &exc.getWatermarks))
            handle = exc.getExclusive("Office");
    }
    ~StepsWorld() {
        if (session)
            api.disable(session);
        if (handle)
            exc.freeExclusive(handle);
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const StepsWorld world;
    if (!world.session || !world.handle)
        return 0;
    const std::vector<std::string_view> parts = FuzzParts(data, size, 2);
    std::vector<std::string> args;
    for (size_t start = 0; start <= parts[0].size();) {
        const size_t end = std::min(parts[0].find('\n', start), parts[0].size());
        args.emplace_back(parts[0].substr(start, end - start));
        start = end + 1;
    }
    if (args.size() < 2 || (args[0] != "api" && args[0] != "exc"))
        return 0;
    // Arguments hold no NUL, as on a command line; the first one after the command is the
    // printer's name.
    for (std::string& a : args)
        a.resize(std::strlen(a.c_str()));
    const bool api = args[0] == "api";
    args.erase(args.begin());
    args[0] = "Office";
    // The file of a `base` step is the input's command base.
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (args[i] == "base")
            args[++i] = world.base;
    if (std::FILE* f = std::fopen(world.base.c_str(), "wb")) {
        if (parts.size() > 1)
            std::fwrite(parts[1].data(), 1, parts[1].size(), f);
        std::fclose(f);
    }
    FuzzQuiet quiet;
    if (api) {
        // The steps are read whole first, as the command reads them: malformed ones run none.
        std::vector<api_steps::Step> steps;
        if (api_steps::ReadSteps(args, &steps))
            api_steps::RunSteps(world.api, world.session, steps);
    } else {
        exc_steps::RunSteps(world.exc, world.handle, args);
    }
    return 0;
}
