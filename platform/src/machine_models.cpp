// The models of this project: drivers.ini in the models folder names each model's files.
#include "qorv/machine.h"

#include "plat_paths.h"

#include "plat_util.h"
#include "profile_doc.h"

namespace qorv {
namespace {

// Turns a model name into an installed driver and a printer that uses it. Each section of
// drivers.ini is one model, and its keys name the driver and its files. The public calls share no
// state: each one parses the list afresh through this helper, so an edit to the list shows at the
// next call. Installing runs lookup, driver, shared folder, printer, and stops at the first step
// that fails.
bool loadModels(const std::string& modelsDir, PlatIniDoc* doc, std::string* error) {
    std::string bytes;
    if (!PlatReadFile(modelsDir + "/drivers.ini", &bytes)) {
        if (error)
            *error = "cannot read the model list " + modelsDir + "/drivers.ini";
        return false;
    }
    *doc = PlatIniDoc::Parse(bytes);
    return true;
}

// Only spaces are trimmed and empty items are dropped: "a.dll, ,b.dll," gives a.dll and b.dll. The
// trailing comma leaves at equal to the size, 14, for one last empty round, then at becomes 15 and
// the loop ends.
std::vector<std::u16string> splitList(const std::u16string& text) {
    std::vector<std::u16string> items;
    size_t at = 0;
    while (at <= text.size()) {
        size_t comma = text.find(u',', at);
        if (comma == std::u16string::npos)
            comma = text.size();
        std::u16string item = text.substr(at, comma - at);
        while (!item.empty() && item.front() == u' ')
            item.erase(0, 1);
        while (!item.empty() && item.back() == u' ')
            item.pop_back();
        if (!item.empty())
            items.push_back(item);
        at = comma + 1;
    }
    return items;
}

} // namespace

// An unreadable list and a list without sections both come back as an empty vector, since no error
// text is asked for.
std::vector<std::string> MachineModelNames(const std::string& modelsDir) {
    PlatIniDoc doc;
    std::vector<std::string> names;
    if (loadModels(modelsDir, &doc, nullptr))
        for (const auto& name : doc.SectionNames())
            names.push_back(PlatToUtf8(name));
    return names;
}

bool MachineModelDriver(const std::string& modelsDir, const std::string& model,
                        const std::string& moduleDir, DriverSpec* driver, std::string* error) {
    PlatIniDoc doc;
    if (!loadModels(modelsDir, &doc, error))
        return false;
    std::u16string section = PlatFromUtf8(model);
    if (!doc.Keys(section)) {
        std::string known;
        for (const auto& name : doc.SectionNames())
            known += (known.empty() ? "" : ", ") + PlatToUtf8(name);
        if (error)
            *error = "unknown model '" + model + "' (models: " + known + ")";
        return false;
    }
    // A missing key reads as empty text, so every key but DriverName may be left out of a section.
    auto value = [&](const char16_t* key) { return doc.Value(section, key).value_or(u""); };
    DriverSpec d;
    d.name = value(u"DriverName");
    d.sourceDir = modelsDir;
    d.moduleDir = moduleDir;
    d.dataFile = value(u"DataFile");
    d.driverFile = value(u"DriverFile");
    d.configFile = value(u"ConfigFile");
    d.helpFile = value(u"HelpFile");
    d.dependentFiles = splitList(value(u"DependentFiles"));
    d.systemFiles = splitList(value(u"SystemFiles"));
    if (d.name.empty()) {
        if (error)
            *error = "model '" + model + "' has no DriverName in " + modelsDir + "/drivers.ini";
        return false;
    }
    *driver = d;
    return true;
}

bool MachineInstallModel(const std::string& modelsDir, const std::string& moduleDir,
                         const std::string& model, const std::u16string& printerName,
                         std::string* error) {
    DriverSpec driver;
    if (!MachineModelDriver(modelsDir, model, moduleDir, &driver, error) ||
        !MachineInstallDriver(driver, error))
        return false;
    // The driver package's shared data folder, where the printers' settings INI files live.
    const std::string shared = MachineHostPath(u"C:\\_qorv");
    if (shared.empty() || !PlatMakeDirs(shared)) {
        if (error)
            *error = "cannot make the shared data folder C:\\_qorv";
        return false;
    }
    PrinterSetup printer;
    // Without a printer name, the printer takes the driver's own name.
    printer.name = printerName.empty() ? driver.name : printerName;
    printer.driverName = driver.name;
    return MachineAddPrinter(printer, error);
}

} // namespace qorv
