// qorvhost api PRINTER STEP...: loads the printer's settings interface for other programs
// (qorvexc.dll of its driver folder) as such a program would, opens one session at the
// highest version the printer's interface INI allows and runs the steps on it:
//   caps [ID]       the supported status commands and every capability, or one capability
//   devmode [FLAGS] the session's device mode after reload (1), driver defaults (2) or
//                   validation (4), with the modifiers of qorvdrv.h
//   get ID [VERSION]          a status command's record (its first 32 bytes as fields, any
//                             bytes beyond them in hex)
//   set ID KEY=VALUE...       changes a status command; keys version, value, value2, value3,
//                             value4, on; prints the result and the changed-command mask
#include "host/host_interface.h"
#include "host/host_machine.h"

#include "interfaces/qorvdrv.h"
#include "qorv/machine.h"
#include "win/windows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The interface's last error in words, its number beside it: "refused, error 7".
std::string ApiError(int code) {
    static const struct {
        int code;
        const char* text;
    } kTexts[] = {
        {QORVDRV_ERROR_NONE, "no error"},
        {QORVDRV_ERROR_NO_OPERATION, "no such operation"},
        {QORVDRV_ERROR_UNSUPPORTED, "not supported"},
        {QORVDRV_ERROR_NO_VALUE_LIST, "no value list"},
        {QORVDRV_ERROR_NULL_POINTER, "a null pointer"},
        {QORVDRV_ERROR_RECORD_VERSION, "a record version not taken"},
        {QORVDRV_ERROR_REFUSED, "refused"},
        {QORVDRV_ERROR_CONFLICT, "in conflict with other settings"},
        {QORVDRV_ERROR_FAILED, "failed"},
        {QORVDRV_ERROR_USER_QUALITY, "the user's quality set is on"},
        {QORVDRV_ERROR_TERMINAL_SESSION, "not in a terminal-server session"},
    };
    for (const auto& t : kTexts)
        if (t.code == code)
            return std::string(t.text) + ", error " + std::to_string(code);
    return "error " + std::to_string(code);
}

int usage() {
    std::fprintf(stderr, "usage: qorvhost api PRINTER STEP...\n"
                         "  steps: caps [ID] | devmode [FLAGS] | get ID [VERSION] | "
                         "set ID KEY=VALUE...\n");
    return 2;
}

struct Exports {
    QORVDrvEnableFn enable;
    QORVDrvInitFn init;
    QORVDrvHandleFn disable;
    QORVDrvHandleFn lastError;
    QORVDrvGetDevmodeFn getDevmode;
    QORVDrvGetCapsFn getCaps;
    QORVDrvSetStatusFn setStatus;
    QORVDrvGetStatusFn getStatus;
};

// How a capability hands out more than its result.
enum class Form { Result, Numbers, Sizes, Names, ShortPair, LongPair };
struct CapsForm {
    unsigned id;
    Form form;
    int width; // bytes of one entry
};
constexpr CapsForm kForms[] = {
    {3, Form::Names, 24},     {5, Form::Names, 64},     {7, Form::Names, 64},
    {11, Form::Names, 64},    {12, Form::Sizes, 8},     {13, Form::ShortPair, 4},
    {14, Form::ShortPair, 4}, {16, Form::Names, 64},    {20, Form::ShortPair, 4},
    {21, Form::ShortPair, 4}, {33, Form::Names, 64},    {86, Form::Names, 64},
    {124, Form::LongPair, 8}, {125, Form::LongPair, 8}, {127, Form::Names, 260},
    {267, Form::Names, 64},   {269, Form::Names, 64},   {272, Form::Names, 64},
    {279, Form::Names, 64},   {282, Form::Names, 64},
};
// Capabilities that answer a list of numbers.
constexpr unsigned kNumberLists[] = {2,   4,   6,   10,  15,  18,  30,  32,  39,  40,  41,  45,
                                     47,  54,  56,  61,  66,  67,  75,  77,  85,  92,  93,  103,
                                     104, 105, 106, 107, 109, 266, 268, 271, 275, 277, 278, 281};

CapsForm FormOf(unsigned id) {
    for (const CapsForm& f : kForms)
        if (f.id == id)
            return f;
    for (unsigned n : kNumberLists)
        if (n == id)
            return {id, Form::Numbers, 4};
    return {id, Form::Result, 0};
}

int32_t I32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

int16_t I16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// One capability on one line: its result and what it hands out.
bool PrintCap(const Exports& e, unsigned h, unsigned id) {
    const CapsForm f = FormOf(id);
    std::vector<uint8_t> data(8, 0);
    // The bitmap of supported commands fills as many bytes as its size query answers.
    if (id == QORVDRV_CAPS_BITMAP)
        data.assign(static_cast<size_t>(std::max(e.getCaps(h, id, nullptr), 8)), 0);
    const bool isList = f.form == Form::Numbers || f.form == Form::Sizes || f.form == Form::Names;
    int result = e.getCaps(h, id, isList ? nullptr : data.data());
    std::printf("cap %u: %d", id, result);
    if (result == -1)
        std::printf(" (%s)", ApiError(e.lastError(h)).c_str());
    if (isList && result > 0) {
        data.assign(static_cast<size_t>(result) * static_cast<size_t>(f.width), 0);
        const int filled = e.getCaps(h, id, data.data());
        if (filled != result) {
            std::printf(" (fill %d: %s)\n", filled, ApiError(e.lastError(h)).c_str());
            return false;
        }
        for (int i = 0; i < result; ++i) {
            const uint8_t* entry = data.data() + static_cast<size_t>(i) * f.width;
            if (f.form == Form::Numbers)
                std::printf("%s%u", i ? " " : " [", static_cast<unsigned>(I32(entry)));
            else if (f.form == Form::Sizes)
                std::printf("%s%dx%d", i ? " " : " [", I32(entry), I32(entry + 4));
            else
                std::printf("%s\"%s\"", i ? ", " : " [",
                            HostAnsiToUtf8(std::string(reinterpret_cast<const char*>(entry),
                                                       strnlen(reinterpret_cast<const char*>(entry),
                                                               static_cast<size_t>(f.width))))
                                .c_str());
        }
        std::printf("]");
    } else if (f.form == Form::ShortPair && result != -1) {
        std::printf(" (%d, %d)", I16(data.data()), I16(data.data() + 2));
    } else if (f.form == Form::LongPair && result != -1) {
        std::printf(" (%d, %d)", I32(data.data()), I32(data.data() + 4));
    }
    std::printf("\n");
    return result != -1;
}

bool Caps(const Exports& e, unsigned h, const unsigned* id) {
    if (id != nullptr)
        return PrintCap(e, h, *id);
    const int size = e.getCaps(h, QORVDRV_CAPS_BITMAP, nullptr);
    std::vector<uint8_t> bitmap(size > 0 ? static_cast<size_t>(size) : 0);
    if (size <= 0 || e.getCaps(h, QORVDRV_CAPS_BITMAP, bitmap.data()) != size)
        return false;
    std::printf("supported status commands (%d bytes):", size);
    for (unsigned id = 1; id <= static_cast<unsigned>(size) * 8; ++id)
        if (bitmap[(id - 1) >> 3] & (0x80 >> ((id - 1) & 7)))
            std::printf(" %u", id);
    std::printf("\n");
    bool ok = true;
    for (unsigned id = 1; id <= 282; id = id == 127 ? 257 : id + 1)
        ok = PrintCap(e, h, id) && ok;
    return PrintCap(e, h, 0x30000) && ok;
}

bool Devmode(const Exports& e, unsigned h, unsigned flags) {
    const int size = e.getDevmode(h, flags, nullptr);
    if (size <= 0) {
        std::printf("devmode 0x%x: %d (%s)\n", flags, size, ApiError(e.lastError(h)).c_str());
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    const int result = e.getDevmode(h, flags, bytes.data());
    std::printf("devmode 0x%x: %d", flags, result);
    if (result != size) {
        std::printf(" (%s)\n", ApiError(e.lastError(h)).c_str());
        return false;
    }
    DEVMODEW dm;
    std::memcpy(&dm, bytes.data(), sizeof dm);
    std::printf(" bytes\n  dmSize %u, dmDriverExtra %u, dmFields 0x%08x\n"
                "  orientation %s, paper %d, copies %d, source %d, colour %s, duplex %s\n",
                dm.dmSize, dm.dmDriverExtra, static_cast<unsigned>(dm.dmFields),
                HostDevmodeValue("orientation", dm.dmOrientation).c_str(), dm.dmPaperSize,
                dm.dmCopies, dm.dmDefaultSource, HostDevmodeValue("colour", dm.dmColor).c_str(),
                HostDevmodeValue("duplex", dm.dmDuplex).c_str());
    const std::u16string form(dm.dmFormName,
                              std::find(std::begin(dm.dmFormName), std::end(dm.dmFormName), 0));
    std::printf("  form \"%s\"%s, width %d, length %d\n", qorv::MachineUtf8(form).c_str(),
                (dm.dmFields & DM_FORMNAME) ? "" : " (not marked valid)", dm.dmPaperWidth,
                dm.dmPaperLength);
    return true;
}

// A number of the command line (decimal or 0x hex) within 32 bits.
bool Number(const std::string& text, unsigned* value) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end != 0 || v > 0xFFFFFFFFul || text[0] == '-')
        return false;
    *value = static_cast<unsigned>(v);
    return true;
}

void PrintRecord(const QORVDrvStatusValue& r) {
    std::printf("  version %u, value %u, value2 %u, value3 %u, value4 %u, on %u\n", r.version,
                r.value, r.value2, r.value3, r.value4, r.onOff);
}

// The bytes of a record past its first 32, 16 a line with their offset, hex and ASCII; lines of
// zeros are left out.
void PrintTail(const std::vector<uint8_t>& bytes) {
    constexpr size_t kHead = sizeof(QORVDrvStatusValue);
    std::printf("  bytes %zu-%zu:%s\n", kHead, bytes.size() - 1,
                std::all_of(bytes.begin() + kHead, bytes.end(), [](uint8_t b) { return b == 0; })
                    ? " all zero"
                    : "");
    for (size_t at = kHead; at < bytes.size(); at += 16) {
        const size_t end = std::min(at + 16, bytes.size());
        if (std::all_of(bytes.begin() + at, bytes.begin() + end, [](uint8_t b) { return b == 0; }))
            continue;
        std::string text;
        std::printf("    %04zx ", at);
        for (size_t i = at; i < end; ++i) {
            std::printf(" %02x", bytes[i]);
            text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
        }
        std::printf("%*s  %s\n", static_cast<int>(3 * (at + 16 - end)), "", text.c_str());
    }
}

// A command's record: the size the library asks for, its first 32 bytes as the common fields
// and any bytes beyond them (text fields, lists) as they came.
bool Get(const Exports& e, unsigned h, unsigned id, unsigned version) {
    const int size = e.getStatus(h, id, nullptr, static_cast<int>(version));
    if (size < static_cast<int>(sizeof(QORVDrvStatusValue))) {
        std::printf("get %u: %d (%s)\n", id, size, ApiError(e.lastError(h)).c_str());
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size), 0);
    const int result = e.getStatus(h, id, bytes.data(), static_cast<int>(version));
    std::printf("get %u: %d\n", id, result);
    if (result == -1) {
        std::printf("  (%s)\n", ApiError(e.lastError(h)).c_str());
        return false;
    }
    QORVDrvStatusValue record;
    std::memcpy(&record, bytes.data(), sizeof record);
    PrintRecord(record);
    if (bytes.size() > sizeof record)
        PrintTail(bytes);
    return result == size;
}

bool Set(const Exports& e, unsigned h, unsigned id, const QORVDrvStatusValue& record) {
    // The library reads the command's whole record (up to 824 bytes): the fields beyond
    // the first 32 bytes are zero.
    unsigned char bytes[1024] = {};
    std::memcpy(bytes, &record, sizeof record);
    unsigned char mask[QORVDRV_MASK_BYTES] = {};
    const int result = e.setStatus(h, id, bytes, mask, 0);
    std::printf("set %u: %d", id, result);
    if (result == -1)
        std::printf(" (%s)", ApiError(e.lastError(h)).c_str());
    std::printf("\n  changed:");
    for (unsigned c = 1; c <= QORVDRV_MASK_BYTES * 8; ++c)
        if (mask[(c - 1) >> 3] & (0x80 >> ((c - 1) & 7)))
            std::printf(" %u", c);
    std::printf("\n");
    return result != -1;
}

bool IsStep(const std::string& word) {
    return word == "caps" || word == "devmode" || word == "get" || word == "set";
}

// One step of the command line, its numbers read.
struct Step {
    std::string name;    // caps, devmode, get or set
    bool given = false;  // caps with its ID
    unsigned number = 0; // the capability or command id, or the device mode's flags
    unsigned version = 1;
    QORVDrvStatusValue record{}; // of set
};

// The fields of a set step into its record; false, saying why, for one that is not KEY=NUMBER.
bool ReadFields(const std::vector<std::string>& fields, QORVDrvStatusValue* record) {
    record->version = 1;
    for (const std::string& field : fields) {
        const size_t eq = field.find('=');
        const std::string key = field.substr(0, eq);
        unsigned* slot = key == "version"  ? &record->version
                         : key == "value"  ? &record->value
                         : key == "value2" ? &record->value2
                         : key == "value3" ? &record->value3
                         : key == "value4" ? &record->value4
                         : key == "on"     ? &record->onOff
                                           : nullptr;
        if (eq == std::string::npos || slot == nullptr || !Number(field.substr(eq + 1), slot)) {
            std::fprintf(stderr,
                         "qorvhost: a field is KEY=NUMBER with KEY one of version, value, "
                         "value2, value3, value4, on; not '%s'\n",
                         field.c_str());
            return false;
        }
    }
    return true;
}

// The steps of the command line; false, saying why, when one is malformed: a usage error, found
// before any step runs.
bool ReadSteps(const std::vector<std::string>& args, std::vector<Step>* steps) {
    for (size_t i = 1; i < args.size(); ++i) {
        Step step{args[i]};
        std::vector<std::string> rest;
        while (i + 1 < args.size() && !IsStep(args[i + 1]))
            rest.push_back(args[++i]);
        if (step.name == "caps" && rest.size() <= 1) {
            step.given = !rest.empty();
            if (step.given && !Number(rest[0], &step.number)) {
                std::fprintf(stderr, "qorvhost: '%s' is no capability id\n", rest[0].c_str());
                return false;
            }
        } else if (step.name == "devmode" && rest.size() <= 1) {
            step.number = QORVDRV_DM_RELOAD;
            if (!rest.empty() && !Number(rest[0], &step.number)) {
                std::fprintf(stderr, "qorvhost: '%s' is no flag word\n", rest[0].c_str());
                return false;
            }
        } else if (rest.empty() || !Number(rest[0], &step.number)) {
            usage();
            return false;
        } else if (step.name == "get" && rest.size() <= 2) {
            if (rest.size() == 2 && !Number(rest[1], &step.version)) {
                usage();
                return false;
            }
        } else if (step.name == "set" && rest.size() >= 2) {
            if (!ReadFields(std::vector<std::string>(rest.begin() + 1, rest.end()), &step.record))
                return false;
        } else {
            usage();
            return false;
        }
        steps->push_back(step);
    }
    return true;
}

int RunSteps(const Exports& e, unsigned h, const std::vector<Step>& steps) {
    bool ok = true;
    for (const Step& step : steps) {
        if (step.name == "caps")
            ok = Caps(e, h, step.given ? &step.number : nullptr) && ok;
        else if (step.name == "devmode")
            ok = Devmode(e, h, step.number) && ok;
        else if (step.name == "get")
            ok = Get(e, h, step.number, step.version) && ok;
        else
            ok = Set(e, h, step.number, step.record) && ok;
    }
    return ok ? 0 : 1;
}

int run(HostContext& host) {
    if (host.args.size() < 2)
        return usage();
    std::vector<Step> steps;
    if (!ReadSteps(host.args, &steps))
        return 2;
    if (!HostUseRoot(host, true))
        return 1;
    // A printer that is not there is named as such, not as a library that would not load.
    HANDLE printer = HostOpenPrinterToRead("api", host.args[0]);
    if (printer == nullptr)
        return 1;
    ClosePrinter(printer);
    if (HostRefuseNonAnsiPrinter("api", host.args[0]))
        return 1;
    HMODULE module = HostLoadInterface(qorv::MachineUtf16(host.args[0]));
    Exports e{};
    if (module == nullptr || !HostBind(module, "QORVDrvEnable", &e.enable) ||
        !HostBind(module, "QORVDrvInit", &e.init) ||
        !HostBind(module, "QORVDrvDisable", &e.disable) ||
        !HostBind(module, "QORVDrvGetLastError", &e.lastError) ||
        !HostBind(module, "QORVDrvGetDevmode", &e.getDevmode) ||
        !HostBind(module, "QORVDrvGetCaps", &e.getCaps) ||
        !HostBind(module, "QORVDrvSetStatus", &e.setStatus) ||
        !HostBind(module, "QORVDrvGetStatus", &e.getStatus)) {
        std::fprintf(stderr, "qorvhost: the settings interface of '%s' cannot be loaded\n",
                     host.args[0].c_str());
        if (module)
            FreeLibrary(module);
        return 1;
    }
    const unsigned h = e.enable(HostToAnsi(host.args[0]).c_str());
    int code = 1;
    if (h == 0) {
        std::fprintf(stderr, "qorvhost: no session for printer '%s'\n", host.args[0].c_str());
    } else {
        const QORVDrvInitRecord init{0, 16};
        e.init(h, &init);
        code = RunSteps(e, h, steps);
        e.disable(h);
    }
    FreeLibrary(module);
    return code;
}

const HostCommandRegistrar reg{{"api", "PRINTER STEP...",
                                "run single-function interface steps on a session of the "
                                "printer (caps [ID], devmode [FLAGS], get ID [VERSION], "
                                "set ID KEY=VALUE...)",
                                &run}};

} // namespace
