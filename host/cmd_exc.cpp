// qorvhost exc PRINTER STEP...: loads the printer's settings interface for other programs
// (qorvexc.dll of its driver folder) as such a program would, opens one handle and runs the
// steps on it in order:
//   base FILE            sets the command base read from FILE (PJL SET lines)
//   update NAME=VALUE    changes one command
//   values NAME [--free] lists the values of a command (--free: those that change nothing else)
//   watermarks           lists the text and image watermarks, each under its number
// After a base or an update it prints the result, the lines the rules changed and the base; an
// update the base does not carry (a command it does not name, a value the rules refused) fails
// the run.
#include "host/host_files.h"
#include "host/host_interface.h"
#include "host/host_machine.h"

#include "interfaces/qorvexc.h"
#include "qorv/machine.h"
#include "win/windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: qorvhost exc PRINTER STEP...\n"
                         "  steps: base FILE | update NAME=VALUE | values NAME [--free] | "
                         "watermarks\n");
    return 2;
}

struct Exports {
    ExcGetExclusiveFn getExclusive;
    ExcFreeExclusiveFn freeExclusive;
    ExcSetCommandBaseFn setBase;
    ExcGetTextFn getBase;
    ExcUpdateCommandFn update;
    ExcGetTextFn getChange;
    ExcGetCommandValueFn getValue;
    ExcGetWaterMarkListFn getWatermarks;
};

// A text fetched with the size protocol; empty when there is none.
template <typename Call> std::string Fetch(Call call, int* result) {
    int size = 0;
    *result = call(0, nullptr, &size);
    if (*result != 1 || size <= 0)
        return "";
    std::string text(size, '\0');
    *result = call(size, text.data(), &size);
    return *result == 0 ? text : "";
}

// Prints command-base lines one a line, or NUL-separated values one a line.
void PrintLines(const char* title, const std::string& text) {
    std::printf("%s:\n", title);
    size_t start = 0;
    while (start < text.size() && text[start] != '\0') {
        size_t end = text.find_first_of(std::string("\r\n\0", 3), start);
        if (end == std::string::npos)
            end = text.size();
        std::printf("  %s\n", HostAnsiToUtf8(text.substr(start, end - start)).c_str());
        start = end;
        if (start < text.size() && text[start] == '\r')
            ++start;
        if (start < text.size() && (text[start] == '\n' || text[start] == '\0'))
            ++start;
    }
}

// Prints each watermark of a list, whose blocks of lines each end with a NUL, under its number.
void PrintWatermarks(const char* kind, const std::string& text) {
    int count = 0;
    for (size_t at = 0; at < text.size() && text[at] != '\0';) {
        const size_t end = std::min(text.find('\0', at), text.size());
        const std::string title = std::string(kind) + " watermark " + std::to_string(++count);
        PrintLines(title.c_str(), text.substr(at, end - at));
        at = end + 1;
    }
    if (count == 0)
        std::printf("%s watermarks: none\n", kind);
}

const char* ResultName(int result) {
    switch (result) {
    case 0:
        return "0 (no other command changed)";
    case 1:
        return "1 (the rules changed lines of the base)";
    case -2:
        return "-2 (a required command, APLPAGESIZE, APLPAGELAYOUT, PAPER or TRAY, is missing or "
               "has a value the printer does not take)";
    default:
        return "-1 (refused)";
    }
}

// Prints the result, the lines the rules changed and the base, which goes to `shown` when given.
bool ShowChangesAndBase(const Exports& e, ExcHandle* h, int result, std::string* shown = nullptr) {
    std::printf("result %s\n", ResultName(result));
    if (result < 0)
        return false;
    int r = 0;
    PrintLines("changed",
               Fetch([&](int n, char* b, int* s) { return e.getChange(h, n, b, s); }, &r));
    const std::string base =
        Fetch([&](int n, char* b, int* s) { return e.getBase(h, n, b, s); }, &r);
    PrintLines("base", base);
    if (shown)
        *shown = base;
    return true;
}

// The text without the blanks around it.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos
               ? std::string()
               : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The value the command base gives the command `name` (ANSI); false when no line names it.
bool BaseValue(const std::string& base, const std::string& name, std::string* value) {
    const std::string set = "@PJL SET ";
    std::istringstream lines(base.substr(0, base.find('\0')));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t eq = line.find('=');
        if (line.compare(0, set.size(), set) != 0 || eq == std::string::npos ||
            Trim(line.substr(set.size(), eq - set.size())) != name)
            continue;
        *value = Trim(line.substr(eq + 1));
        return true;
    }
    return false;
}

// Whether the text is a number of digits alone.
bool IsDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Whether a value of the base is the one asked for: numbers by their value (the interface writes
// 007 as 7), texts by their bytes.
bool SameValue(const std::string& kept, const std::string& asked) {
    if (!IsDigits(kept) || !IsDigits(asked))
        return kept == asked;
    auto withoutZeros = [](const std::string& digits) {
        return digits.substr(std::min(digits.find_first_not_of('0'), digits.size() - 1));
    };
    return withoutZeros(kept) == withoutZeros(asked);
}

// Whether `name` (ANSI) is a command of the command base that the printer offers a value of. The
// interface answers any other name as it answers such a command: with no values, as for a command
// none of whose values is free, and with an update's result 0, as for an update that changed no
// other command. Every such command lists values when not asked for the free ones only.
bool IsCommand(const Exports& e, ExcHandle* h, const std::string& name) {
    int r = 0;
    const std::string all =
        Fetch([&](int n, char* b, int* s) { return e.getValue(h, name.c_str(), 0, n, b, s); }, &r);
    return !all.empty() || r != 0;
}

// Whether the printer offers `value` (ANSI) for the command `name`: one of its values, or for a
// number (listed as its lowest, highest and step) one within its range.
bool Offers(const Exports& e, ExcHandle* h, const std::string& name, const std::string& value) {
    int r = 0;
    const std::string text =
        Fetch([&](int n, char* b, int* s) { return e.getValue(h, name.c_str(), 0, n, b, s); }, &r);
    std::vector<std::string> values;
    for (size_t at = 0; at < text.size() && text[at] != '\0'; at = text.find('\0', at) + 1)
        values.push_back(text.substr(at, text.find('\0', at) - at));
    if (std::find(values.begin(), values.end(), value) != values.end())
        return true;
    // Up to nine digits, which std::stol takes.
    auto number = [](const std::string& t) { return t.size() < 10 && IsDigits(t); };
    return values.size() == 3 && number(values[0]) && number(values[1]) && number(value) &&
           std::stol(values[0]) <= std::stol(value) && std::stol(value) <= std::stol(values[1]);
}

// Why the interface refused a command base, line by line: a line that does not end with CR LF,
// a line that is no "@PJL SET NAME = VALUE", a command the printer does not have, or a value it
// does not offer. Prints each and answers whether any was found.
bool ExplainBase(const Exports& e, ExcHandle* h, const std::string& path,
                 const std::string& bytes) {
    bool found = false;
    auto say = [&](size_t number, const std::string& why) {
        std::fprintf(stderr, "qorvhost: %s, line %zu: %s\n", path.c_str(), number, why.c_str());
        found = true;
    };
    const std::string set = "@PJL SET ";
    size_t number = 0;
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        std::string line = bytes.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? bytes.size() : end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        else if (end != std::string::npos)
            say(number, "it ends with LF alone; each line of a command base ends with CR LF");
        else if (!line.empty())
            say(number, "it has no line end; each line of a command base ends with CR LF");
        if (line.empty() || line.compare(0, set.size(), set) != 0)
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            say(number, "it is no \"@PJL SET NAME = VALUE\" line");
            continue;
        }
        const std::string name = Trim(line.substr(set.size(), eq - set.size()));
        const std::string value = Trim(line.substr(eq + 1));
        if (!IsCommand(e, h, name))
            say(number, HostAnsiToUtf8(name) + " is no command the printer has");
        else if (!Offers(e, h, name, value))
            say(number, HostAnsiToUtf8(value) + " is not a value the printer offers for " +
                            HostAnsiToUtf8(name) + " (values " + HostAnsiToUtf8(name) +
                            " lists them)");
    }
    return found;
}

int RunSteps(const Exports& e, ExcHandle* h, const std::vector<std::string>& args) {
    // A step naming what is no command of the base ends the run: a typo is no success.
    auto unknown = [&](const std::string& name) {
        if (IsCommand(e, h, HostToAnsi(name)))
            return false;
        std::fprintf(stderr,
                     "qorvhost: %s is no command of the command base, or the printer offers none "
                     "of its values\n",
                     name.c_str());
        return true;
    };
    bool ok = true;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& step = args[i];
        const bool hasArg = i + 1 < args.size();
        if (step == "base" && hasArg) {
            std::string bytes, error;
            if (!HostReadFile(args[++i], kHostMaxSettingsFile, &bytes, &error, "command base")) {
                std::fprintf(stderr, "qorvhost: %s\n", error.c_str());
                return 1;
            }
            if (bytes.find('\0') != std::string::npos) {
                std::fprintf(stderr, "qorvhost: the command base '%s' holds a NUL byte\n",
                             args[i].c_str());
                return 1;
            }
            int size = 0;
            std::printf("base %s\n", args[i].c_str());
            const int result = e.setBase(h, bytes.c_str(), &size);
            ok = ShowChangesAndBase(e, h, result) && ok;
            if (result < 0)
                ExplainBase(e, h, args[i], bytes);
        } else if (step == "update" && hasArg) {
            const std::string& change = args[++i];
            const size_t eq = change.find('=');
            if (eq == std::string::npos || eq == 0) {
                std::fprintf(stderr, "qorvhost: an update is NAME=VALUE, not '%s'\n",
                             change.c_str());
                return 2;
            }
            if (unknown(change.substr(0, eq)))
                return 2;
            const std::string name = HostToAnsi(change.substr(0, eq));
            const std::string value = HostToAnsi(change.substr(eq + 1));
            const std::string line = "@PJL SET " + name + " = " + value + " \r\n";
            int size = 0;
            std::printf("update %s\n", change.c_str());
            const int result = e.update(h, line.c_str(), &size);
            std::string base;
            ok = ShowChangesAndBase(e, h, result, &base) && ok;
            // The interface answers an update it did not apply as it answers one it did: 0 for a
            // command its base never named or one it may not update now, 1 with a change line
            // keeping the old value for a value the rules refuse. The merged base tells which.
            if (result >= 0) {
                std::string kept;
                const bool named = BaseValue(base, name, &kept);
                const bool taken = named && SameValue(kept, Trim(value));
                const std::string asked = change.substr(0, eq);
                const std::string keeps = asked + " = " + HostAnsiToUtf8(kept);
                if (!named && result == 0)
                    std::fprintf(stderr,
                                 "qorvhost: %s is not in the command base, so the update changed "
                                 "nothing: set a base that names it\n",
                                 asked.c_str());
                else if (named && !taken && result == 0)
                    std::fprintf(stderr,
                                 "qorvhost: the settings interface did not take %s: the command "
                                 "base keeps %s\n",
                                 change.c_str(), keeps.c_str());
                else if (named && !taken && !Offers(e, h, name, Trim(value)))
                    std::fprintf(stderr,
                                 "qorvhost: %s is not a value the printer offers for %s (values "
                                 "%s lists them): the command base keeps %s\n",
                                 HostAnsiToUtf8(Trim(value)).c_str(), asked.c_str(), asked.c_str(),
                                 keeps.c_str());
                else if (named && !taken)
                    std::fprintf(stderr,
                                 "qorvhost: the printer's rules refused %s now: the command base "
                                 "keeps %s\n",
                                 change.c_str(), keeps.c_str());
                ok = (taken || (!named && result == 1)) && ok;
            }
        } else if (step == "values" && hasArg) {
            const std::string name = HostToAnsi(args[++i]);
            const bool freeOnly = i + 1 < args.size() && args[i + 1] == "--free";
            i += freeOnly ? 1 : 0;
            auto listing = [&](bool onlyFree, int* result) {
                return Fetch([&](int n, char* b,
                                 int* s) { return e.getValue(h, name.c_str(), onlyFree, n, b, s); },
                             result);
            };
            int r = 0;
            const std::string text = listing(freeOnly, &r);
            const std::string& asked = args[i - (freeOnly ? 1 : 0)];
            if (r == 0 && text.empty() && unknown(asked))
                return 2;
            const std::string title =
                std::string(freeOnly ? "free values of " : "values of ") + asked;
            PrintLines(title.c_str(), text);
            ok = r >= 0 && ok;
        } else if (step == "watermarks") {
            for (int kind : {QORVEXC_WATERMARK_TEXT, QORVEXC_WATERMARK_IMAGE}) {
                int r = 0;
                const std::string text = Fetch(
                    [&](int n, char* b, int* s) { return e.getWatermarks(h, kind, n, b, s); }, &r);
                PrintWatermarks(kind == QORVEXC_WATERMARK_TEXT ? "text" : "image", text);
                ok = r >= 0 && ok;
            }
        } else {
            return usage();
        }
    }
    return ok ? 0 : 1;
}

int run(HostContext& host) {
    if (host.args.size() < 2)
        return usage();
    // The command bases the steps read, checked as every command's files are before anything runs.
    std::vector<HostInputFile> bases;
    for (size_t i = 1; i + 1 < host.args.size(); ++i)
        if (host.args[i] == "base")
            bases.push_back({host.args[++i], "the command base"});
    if (const int refused = HostCheckFiles("exc", bases, {}, false, "nothing was run"))
        return refused;
    if (!HostUseRoot(host, true))
        return 1;
    // A printer that is not there is named as such, not as a library that would not load.
    HANDLE printer = HostOpenPrinterToRead("exc", host.args[0]);
    if (printer == nullptr)
        return 1;
    ClosePrinter(printer);
    if (HostRefuseNonAnsiPrinter("exc", host.args[0]))
        return 1;
    HMODULE module = HostLoadInterface(qorv::MachineUtf16(host.args[0]));
    Exports e{};
    if (module == nullptr || !HostBind(module, "ExcGetExclusive", &e.getExclusive) ||
        !HostBind(module, "ExcFreeExclusive", &e.freeExclusive) ||
        !HostBind(module, "ExcSetCommandBase", &e.setBase) ||
        !HostBind(module, "ExcGetCommandBase", &e.getBase) ||
        !HostBind(module, "ExcUpdateCommand", &e.update) ||
        !HostBind(module, "ExcGetCommandChange", &e.getChange) ||
        !HostBind(module, "ExcGetCommandValue", &e.getValue) ||
        !HostBind(module, "ExcGetWaterMarkList", &e.getWatermarks)) {
        std::fprintf(stderr, "qorvhost: the settings interface of '%s' cannot be loaded\n",
                     host.args[0].c_str());
        if (module)
            FreeLibrary(module);
        return 1;
    }
    ExcHandle* h = e.getExclusive(HostToAnsi(host.args[0]).c_str());
    int code = 1;
    if (h == nullptr)
        std::fprintf(stderr, "qorvhost: no handle for printer '%s'\n", host.args[0].c_str());
    else
        code = RunSteps(e, h, host.args);
    if (h)
        e.freeExclusive(h);
    FreeLibrary(module);
    return code;
}

const HostCommandRegistrar reg{{"exc", "PRINTER STEP...",
                                "run command-base steps through the printer's settings interface "
                                "(base FILE, update NAME=VALUE, values NAME [--free], watermarks)",
                                &run}};

} // namespace
