// qorvhost docevents PRINTER: the document events an application's device context raises, sent
// to the printer's interface library with a device of its graphics library, each with its
// answer, and the table of job-header texts the start of a document hands over (escape 122),
// as the printer's user-interface resource library gives them.
#include "common/base/printer_data.h"
#include "host/host_machine.h"

#include "qorv/engine.h"
#include "qorv/machine.h"
#include "win/windows.h"
#include "win/windrvui.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Sends seven events through the interface library's DrvDocumentEvent, then prints three strings
// of the resource library, both reached from one open printer handle. That handle stays open until
// HelpFileName has been read, while the device and the interface library are released once the
// events are done. PrinterText turns a failed read into an empty text, which leads to no resource
// library and to rows with empty texts. Once the event function is found, the command returns 0
// whatever the events answer.
std::u16string PrinterText(HANDLE printer, const char16_t* value) {
    WCHAR text[261] = {};
    DWORD type = 0, needed = 0;
    // The size passed is one character short of the zeroed buffer, 260 of 261, so a value stored
    // without its terminator still ends in a zero.
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(value), &type, reinterpret_cast<LPBYTE>(text),
                        sizeof(text) - sizeof(WCHAR), &needed) != ERROR_SUCCESS)
        return u"";
    return text;
}

int run(HostContext& ctx) {
    if (ctx.args.size() != 1) {
        std::fprintf(stderr, "usage: qorvhost docevents PRINTER\n");
        return 2;
    }
    if (!HostUseRoot(ctx, true))
        return 1;
    const std::u16string name = qorv::MachineUtf16(ctx.args[0]);
    HANDLE printer = nullptr;
    if (!PrinterOpen(name.c_str(), &printer, nullptr)) {
        if (!HostSayWayOut("docevents"))
            std::fprintf(stderr, "qorvhost: no printer '%s'\n", ctx.args[0].c_str());
        return 1;
    }
    HMODULE module = HostLoadConfigModule(printer);
    auto event = module ? reinterpret_cast<DrvDocumentEventFn>(
                              reinterpret_cast<void*>(GetProcAddress(module, "DrvDocumentEvent")))
                        : nullptr;
    // A library that loads but lacks the export ends here too, so it must be freed before the
    // return.
    if (!event) {
        std::fprintf(stderr, "qorvhost: the printer's interface library cannot be loaded\n");
        if (module)
            FreeLibrary(module);
        ClosePrinter(printer);
        return 1;
    }
    std::string error;
    qorv::EngineDevice* device = qorv::EngineOpen(name, {}, &error);
    // Without a device the events are still sent, with a null device context.
    HDC dc = device ? qorv::EngineDc(device) : nullptr;
    const std::pair<int, const char*> events[] = {{DOCUMENTEVENT_CREATEDCPRE, "CREATEDCPRE"},
                                                  {DOCUMENTEVENT_CREATEDCPOST, "CREATEDCPOST"},
                                                  {DOCUMENTEVENT_STARTDOC, "STARTDOC"},
                                                  {DOCUMENTEVENT_STARTDOCPOST, "STARTDOCPOST"},
                                                  {DOCUMENTEVENT_STARTPAGE, "STARTPAGE"},
                                                  {DOCUMENTEVENT_ENDPAGE, "ENDPAGE"},
                                                  {DOCUMENTEVENT_ENDDOC, "ENDDOC"}};
    for (const auto& [code, label] : events) {
        const INT answer = event(printer, dc, code, 0, nullptr, 0, nullptr);
        std::printf("%-13s %2d -> %s\n", label, code, answer == 1 ? "success" : "unsupported");
    }
    if (device)
        qorv::EngineClose(device);
    FreeLibrary(module);
    // The texts of the table, from the resource library the printer's help file names.
    std::u16string help = PrinterText(printer, u"HelpFileName");
    ClosePrinter(printer);
    // A help file 'ABC.HLP' has its last dot at 3 and gives ABC.dll in the driver folder. A name
    // with a backslash or without a dot, such as an empty one, loads nothing.
    const size_t dot = help.rfind(u'.');
    HMODULE resources = nullptr;
    if (dot != std::u16string::npos && help.find(u'\\') == std::u16string::npos)
        resources = LoadLibraryW(
            (qorv::MachineDriverFolder() + u"\\" + help.substr(0, dot) + u".dll").c_str());
    std::printf("escape 122 table:\n");
    const std::pair<int, UINT> rows[] = {{731, 15000}, {733, 15001}, {735, 15002}};
    for (const auto& [key, id] : rows) {
        // Cleared for each row, so a string that cannot be loaded prints as empty, not as the row
        // before.
        WCHAR text[261] = {};
        if (resources)
            LoadStringW(resources, id, text, 261);
        std::printf("  %d  string %u  \"%s\"\n", key, id, qorv::MachineUtf8(text).c_str());
    }
    if (resources)
        FreeLibrary(resources);
    return 0;
}

const HostCommandRegistrar reg{
    {"docevents", "PRINTER", "send the document events and show the job-header texts", &run}};

} // namespace
