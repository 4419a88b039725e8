// A user at a QK7700 printer's sheets, as `qorvhost properties --script` plays one: the input is
// the script (pages chosen, texts typed and pasted, lists chosen, buttons pressed, boxes
// answered). A first line "device" opens the device sheet, else the document sheet opens.
#include "fuzz/fuzz_printer.h"
#include "fuzz/fuzz_quiet.h"

#include "qorv/message_box.h"
#include "qorv/ui.h"
#include "win/windrvui.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The steps of the script, each line as the user gives it, but pictures taken into one file of
// the run's root: the script names a host path, which is the user's choice, not the input's.
std::string Steps(const uint8_t* data, size_t size, const std::string& picture) {
    std::string script;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        std::istringstream words(line);
        std::string verb;
        if (words >> verb && verb == "shot")
            line = "shot " + picture;
        script += line + "\n";
    }
    return script;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzPrinterWorld world("sheet_script", 1);
    static const bool pinned =
        (FuzzPinAllModules(qorv::MachineDriverFolder() + u"\\"), world.ctx != nullptr);
    static const std::string picture = world.dir + "/shot.png";
    static HMODULE resources = [] {
        const std::u16string dir = qorv::MachineDriverFolder();
        return LoadLibraryExW((dir + u"\\QK7RESus.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }();
    if (!pinned)
        return 0;
    const bool device = size >= 7 && std::string_view(reinterpret_cast<const char*>(data), 7) ==
                                         std::string_view("device\n");
    qorv::ui::ScriptUser user(Steps(data, size, picture), [](UINT id) {
        WCHAR text[1025] = {};
        if (resources)
            LoadStringW(resources, id, text, 1025);
        return std::u16string(text);
    });
    {
        FuzzQuiet quiet;
        qorv::ui::SetUser(&user);
        if (device) {
            PrinterProperties(nullptr, world.printer);
        } else {
            static std::vector<BYTE> out(static_cast<size_t>(DocumentPropertiesW(
                nullptr, world.printer, const_cast<WCHAR*>(u"Office"), nullptr, nullptr, 0)));
            if (!out.empty())
                DocumentPropertiesW(nullptr, world.printer, const_cast<WCHAR*>(u"Office"),
                                    reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                    DM_PROMPT | DM_COPY);
        }
        qorv::ui::SetUser(nullptr);
        qorv::ui::ResetWindows();
    }
    // What the run records would only grow.
    qorv::ui::ClearPaintLog();
    qorv::msgbox::Clear();
    return 0;
}
