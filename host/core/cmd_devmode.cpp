// qorvhost devmode PRINTER [-o FILE] [--merge FILE]: the printer's current device mode, written
// to a file (1,236 bytes) or shown field by field, optionally after merging a device mode read
// from a file as a device-mode conversion would.
#include "common/base/printer_data.h"
#include "host/host_files.h"
#include "host/host_machine.h"
#include "host/core/settings_store.h"

#include "common/context/core_module.h"
#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/storage/devmode_default.h"
#include "common/settings/item_values.h"
#include "common/settings/status_block.h"
#include "qorv/machine.h"
#include "ui64/framework/installed_trays.h"
#include "ui64/framework/library.h"
#include "win/windows.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD kConversionFlags = 0x4000008; // DM_MODIFY from the device-mode conversion

// An empty output means the device mode is shown on stdout instead of written. An empty merge
// means the stored settings are used as they are.
struct Options {
    std::string printer;
    std::string output;
    std::string merge;
    bool force = false; // the output replaced whatever it holds
};

// Stops at the first argument it cannot place, and run then prints the usage and returns 2. A
// second --force or a second printer name is such an argument, while a repeated -o or --merge
// replaces the earlier value.
bool ParseArgs(const std::vector<std::string>& args, Options* o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The argument after the option is taken whatever it looks like, so "-o --force" names an
        // output called "--force". An option that comes last has no value; it fails this test and,
        // as it begins with '-', ends in the refusal below.
        if ((a == "-o" || a == "--merge") && i + 1 < args.size()) {
            (a == "-o" ? o->output : o->merge) = args[++i];
        } else if (a == "--force" && !o->force) {
            o->force = true;
        } else if (!a.empty() && a[0] != '-' && o->printer.empty()) {
            o->printer = a;
        } else {
            return false;
        }
    }
    return !o->printer.empty();
}

// Makes a fixed-size byte field printable. Reading stops at the first zero or after size bytes, so
// the field need not be terminated. Bytes outside 0x20 to 0x7E become '?': the bytes 41 07 42 00
// give "A?B".
std::string Ansi(const BYTE* p, size_t size) {
    std::string s;
    for (size_t i = 0; i < size && p[i]; ++i) {
        s += p[i] >= 0x20 && p[i] < 0x7F ? static_cast<char>(p[i]) : '?';
    }
    return s;
}

// Needs a context whose devmode is not null, which run checks before the call. Public fields come
// from the DEVMODEW structure. The private part is read by byte offset, by the State readers or,
// for values known by an item key, through the context.
void Show(SettingsContext* ctx) {
    const SettingsBuffer* b = ctx->devmode;
    const DEVMODEW& d = b->devmode.pub;
    // The kDmo offsets below are added to the start of the whole SettingsBuffer, not to its
    // devmode member.
    const BYTE* raw = reinterpret_cast<const BYTE*>(b);
    std::printf("dmDeviceName         \"%s\"\n", qorv::MachineUtf8(d.dmDeviceName).c_str());
    std::printf("dmSpecVersion        0x%X\n", d.dmSpecVersion);
    std::printf("dmDriverVersion      0x%X\n", d.dmDriverVersion);
    std::printf("dmSize               %u\n", d.dmSize);
    std::printf("dmDriverExtra        %u\n", d.dmDriverExtra);
    std::printf("dmFields             0x%08X\n", d.dmFields);
    // These fields are signed, so a negative value keeps its sign in the output: a dmPrintQuality
    // of DMRES_HIGH is shown as -4.
    const struct {
        const char* name;
        SHORT value;
    } shorts[] = {{"dmOrientation", d.dmOrientation},
                  {"dmPaperSize", d.dmPaperSize},
                  {"dmPaperLength", d.dmPaperLength},
                  {"dmPaperWidth", d.dmPaperWidth},
                  {"dmScale", d.dmScale},
                  {"dmCopies", d.dmCopies},
                  {"dmDefaultSource", d.dmDefaultSource},
                  {"dmPrintQuality", d.dmPrintQuality},
                  {"dmColor", d.dmColor},
                  {"dmDuplex", d.dmDuplex},
                  {"dmYResolution", d.dmYResolution},
                  {"dmTTOption", d.dmTTOption},
                  {"dmCollate", d.dmCollate}};
    for (const auto& f : shorts) {
        std::printf("%-20s %d\n", f.name, f.value);
    }
    std::printf("dmFormName           \"%s\"\n", qorv::MachineUtf8(d.dmFormName).c_str());
    std::printf("dmICMMethod          %u\ndmICMIntent          %u\n", d.dmICMMethod, d.dmICMIntent);
    std::printf("dmMediaType          %u\ndmDitherType         %u\n", d.dmMediaType,
                d.dmDitherType);
    std::printf("private signature    \"%s\"\n", Ansi(raw + kDmoProductSignature, 4).c_str());
    std::printf("private magic        0x%08X\n", StateReadModelId(b));
    std::printf("private size         %u\n", StateReadPrivateSize(b));
    std::printf("private version      %u\n", StateReadModelId2(b));
    std::printf("area offsets         %u %u %u\n", LoadLe16(raw + kDmoArea1Offset),
                LoadLe16(raw + kDmoArea2Offset), LoadLe16(raw + kDmoArea3Offset));
    std::printf("rdmMachineID         %u\n", StateReadMachineID(b));
    std::printf("rdmIniFileName       \"%s\"\n", Ansi(raw + kDmoIniFileName, 16).c_str());
    // These are looked up by item key through ItemGetValue, which is why Show takes the context
    // and not just the buffer. The cast to a signed type makes a value of 0xFFFFFFFF appear as -1.
    const struct {
        const char* name;
        unsigned key;
    } keys[] = {
        {"rdmDstResolutionW", 38},   {"rdmDstResolutionH", 39},   {"rdmSrcPaperLengthDot", 40},
        {"rdmSrcPaperWidthDot", 41}, {"rdmOutPaperSize", 46},     {"rdmDstPaperLengthDot", 47},
        {"rdmDstPaperWidthDot", 48}, {"rdmFuncSelectDuplex", 58}, {"rdmDuplexType", 94}};
    for (const auto& k : keys) {
        std::printf("%-20s %d\n", k.name, static_cast<int32_t>(ItemGetValue(ctx, k.key, nullptr)));
    }
    std::printf("status bytes        ");
    // Both end keys are included, and the values share one line.
    for (unsigned key = kDmFirstStatusKey; key <= kDmLastStatusKey; ++key) {
        std::printf(" %u", StateReadByte(b, key));
    }
    std::printf("\n");
}

// Arguments and files are dealt with before the printer is opened, so a bad merge file ends the
// command early. Wrong usage returns 2, other failures found here return 1, and a refusal by
// HostCheckFiles is returned unchanged.
int run(HostContext& host) {
    Options o;
    if (!ParseArgs(host.args, &o)) {
        std::fprintf(stderr,
                     "usage: qorvhost devmode PRINTER [-o FILE] [--merge FILE] [--force]\n");
        return 2;
    }
    if (const int refused =
            HostCheckFiles("devmode", {{o.merge, "the device mode merged"}},
                           {{o.output, &kHostDevmodeFile, "output with -o"}}, o.force))
        return refused;
    std::vector<BYTE> incoming;
    if (!o.merge.empty()) {
        std::string error;
        incoming = HostReadDevmode(o.merge, &error);
        // An empty buffer here means the read failed. It has to return at once, because further
        // down an empty buffer stands for no --merge and the command would go on without the
        // merge.
        if (incoming.empty()) {
            std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
            return 1;
        }
    }
    if (!HostUseRoot(host, true)) {
        return 1;
    }
    std::u16string name = qorv::MachineUtf16(o.printer);
    HANDLE printer = nullptr;
    // Only the right to use the printer is requested, not the right to administer it.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!PrinterOpen(name.c_str(), &printer, &defaults)) {
        if (!HostSayWayOut("devmode"))
            std::fprintf(stderr, "qorvhost: no printer '%s' in %s\n", o.printer.c_str(),
                         qorv::MachineRoot().c_str());
        return 1;
    }
    HostReportInterruptedChange(printer, "devmode", o.printer);
    HostCheckStoredDevmodes(printer, "devmode", o.printer, false);
    // From here on failures set result instead of returning, so that the release, detach and close
    // at the end are reached on each path.
    CoreProcessAttach(nullptr);
    // The interface library's builds of the core, as the spooler's conversions and
    // DocumentProperties run it: a merged device mode's request block is applied first.
    UiInstallCoreBuilds();
    int result = 0;
    // Level 0: the default device mode with the printer's stored values.
    SettingsContext* ctx = CtxCreateEx(printer, printer, nullptr, 0, kClientConvert, 0, nullptr);
    // A context can exist without a device mode. It counts as a failure here, but is still
    // released below, where only ctx itself is tested.
    if (!ctx || !ctx->devmode) {
        std::fprintf(stderr, "qorvhost: the settings of '%s' cannot be read\n", o.printer.c_str());
        result = 1;
    } else {
        // The stored values as the document sheet and printing read them: a choice of an option
        // taken out since they were stored is corrected (nothing is stored).
        UiCorrectDocumentSettings(ctx, kPublicFieldsOfStore);
        if (!incoming.empty()) {
            // Neither finding stops the command: each prints a warning and the merge still runs.
            // The version is looked at only once the model is known to match.
            if (!DmIsSameModel(incoming.data())) {
                std::fprintf(stderr,
                             "qorvhost: '%s' is not a device mode of this printer's model; only "
                             "its public fields are taken\n",
                             o.merge.c_str());
            } else if (DmClassifyPrivatePart(incoming.data()) == 2) {
                std::fprintf(stderr,
                             "qorvhost: '%s' is of a version this driver cannot take over; only "
                             "its public fields are taken\n",
                             o.merge.c_str());
            }
            // A failed merge sets result, which keeps the half-done state from being written or
            // shown, and a file already at the output path stays as it was.
            if (!DmMergeDevmode(ctx, incoming.data(), kConversionFlags)) {
                std::fprintf(stderr, "qorvhost: out of memory\n");
                result = 1;
            }
        }
        if (result == 0 && !o.output.empty()) {
            std::string error;
            // The bytes start at the devmode member and run for ModelDevmodeSize(), so the rest of
            // the settings buffer stays out of the file.
            if (!HostWriteFileWhole(o.output, &ctx->devmode->devmode, ModelDevmodeSize(), &error)) {
                std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
                result = 1;
            }
        } else if (result == 0) {
            Show(ctx);
        }
    }
    // The teardown runs in the reverse order of the setup. The context was created on the printer
    // handle, so it goes before the handle is closed.
    if (ctx) {
        CtxRelease(ctx, kReleaseFree);
    }
    CoreProcessDetach();
    ClosePrinter(printer);
    return result;
}

const HostCommandRegistrar reg{{"devmode", "PRINTER [-o FILE] [--merge FILE] [--force]",
                                "show or write a printer's device mode, optionally after merging "
                                "one from a file",
                                &run}};

} // namespace
