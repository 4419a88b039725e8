// Each deliverable exports nothing outside its documented entry points and DllMain: the
// dynamic symbol table of every built library is read and checked against one table. The host
// program defines none of the libraries' functions, and a process of it holds one copy of the
// core at a time.
#include "qorv/machine.h"
#include "tests/support/host_fixture.h"
#include "tests/support/paths.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Deliverable {
    const char* file;
    std::vector<std::string> exports;
};

const Deliverable kDeliverables[] = {
    {"qorvui.so",
     {"DrvDocumentPropertySheets", "DrvDevicePropertySheets", "DrvDocumentProperties",
      "DrvAdvancedDocumentProperties", "PrinterProperties", "DrvConvertDevMode",
      "DrvDeviceCapabilities", "DevQueryPrintEx", "DrvDocumentEvent", "DrvPrinterEvent",
      "DrvUpgradePrinter", "DllMain"}},
    {"qorvgr.so", {"DrvEnableDriver", "DrvQueryDriverInfo", "DrvDisableDriver", "DllMain"}},
    {"qorvexc.so",
     {"ExcGetExclusive",
      "ExcFreeExclusive",
      "ExcSetCommandBase",
      "ExcGetCommandBase",
      "ExcUpdateCommand",
      "ExcGetCommandChange",
      "ExcGetCommandValue",
      "ExcGetDriverDevmode",
      "ExcGetIniFileName",
      "ExcGetPrinterOption",
      "ExcGetPrinterValue",
      "ExcGetWaterMarkList",
      "QORVDrvCheckAPIVer",
      "QORVDrvEnable",
      "QORVDrvDisable",
      "QORVDrvInit",
      "QORVDrvGetDevmode",
      "QORVDrvGetDevmodeEx",
      "QORVDrvGetCaps",
      "QORVDrvGetStatus",
      "QORVDrvSetStatus",
      "QORVDrvSaveQualityData",
      "QORVDrvRestoreQualityData",
      "QORVDrvGetLastError",
      "DllMain"}},
    {"QK770d64.so",
     {"PatCreateQueryInfo", "PatCreateEmulUniqQueryInfo", "PatPMInfoToPrnInfoEx",
      "PatPrnInfoExToPrnInfo", "PatSetCentroDataTo", "PatGetStatusString",
      "PatGetStatusHelpFileName", "PatGetDeviceName", "PatCreateBitmapInfo", "PatDisposeBitmapInfo",
      "PatLoadBitmap", "PatLoadDIBitmap", "PatGetPalette", "PatSetLocale", "PatGetDllVersion",
      "PatGetPeripheralProfile", "DllMain"}},
};

// Which symbols of a table are read: those a shared library defines for others to use (its
// dynamic table), or the functions a program or library defines itself (its full table): all
// of them, or the global ones (not the start and end code every program and library has).
enum class Symbols { kExports, kDefinedFunctions, kGlobalFunctions };

// Names of the functions and data a shared library defines for others to use.
bool ReadSymbols(const std::string& path, Symbols which, std::vector<std::string>* names,
                 std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string image = read.str();
    Elf64_Ehdr eh;
    if (image.size() < sizeof(eh)) {
        *error = "not readable";
        return false;
    }
    std::memcpy(&eh, image.data(), sizeof(eh));
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_shoff + uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr) > image.size()) {
        *error = "not a 64-bit ELF file";
        return false;
    }
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    std::memcpy(sections.data(), image.data() + eh.e_shoff, sections.size() * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& s : sections) {
        const Elf64_Word table = which == Symbols::kExports ? SHT_DYNSYM : SHT_SYMTAB;
        if (s.sh_type != table || s.sh_link >= sections.size())
            continue;
        const Elf64_Shdr& strings = sections[s.sh_link];
        if (s.sh_offset + s.sh_size > image.size() ||
            strings.sh_offset + strings.sh_size > image.size()) {
            *error = "symbol table outside the file";
            return false;
        }
        for (uint64_t off = 0; off + sizeof(Elf64_Sym) <= s.sh_size; off += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, image.data() + s.sh_offset + off, sizeof(sym));
            int bind = ELF64_ST_BIND(sym.st_info);
            int type = ELF64_ST_TYPE(sym.st_info);
            int visibility = ELF64_ST_VISIBILITY(sym.st_other);
            bool exported = sym.st_shndx != SHN_UNDEF &&
                            (bind == STB_GLOBAL || bind == STB_WEAK || bind == STB_GNU_UNIQUE) &&
                            (visibility == STV_DEFAULT || visibility == STV_PROTECTED) &&
                            (type == STT_FUNC || type == STT_OBJECT || type == STT_GNU_IFUNC ||
                             type == STT_TLS);
            if (which != Symbols::kExports)
                exported =
                    sym.st_shndx != SHN_UNDEF && type == STT_FUNC &&
                    (which == Symbols::kGlobalFunctions ? bind == STB_GLOBAL : bind != STB_WEAK);
            if (!exported || sym.st_name >= strings.sh_size)
                continue;
            const std::string name = image.data() + strings.sh_offset + sym.st_name;
            if (which != Symbols::kGlobalFunctions || (name != "_init" && name != "_fini"))
                names->push_back(name);
        }
        return true;
    }
    *error = "no symbol table";
    return false;
}

bool ReadExports(const std::string& path, std::vector<std::string>* names, std::string* error) {
    return ReadSymbols(path, Symbols::kExports, names, error);
}

// The host program holds no copy of the core beside the libraries it loads: none of its own
// functions is one that a settings library defines (each keeps its core local). The host's core
// module does hold the core (so the check sees it) and exports only its four entries.
TEST(ExportList, TheHostProgramHoldsNoCopyOfTheCore) {
    std::string error;
    std::vector<std::string> host, module, exports;
    ASSERT_TRUE(ReadSymbols(TestBinDir() + "/qorvhost", Symbols::kGlobalFunctions, &host, &error))
        << error;
    ASSERT_TRUE(
        ReadSymbols(TestBinDir() + "/qorvhostcore.so", Symbols::kDefinedFunctions, &module, &error))
        << error;
    const std::set<std::string> own(host.begin(), host.end());
    const std::set<std::string> moduleOwn(module.begin(), module.end());
    for (const char* file : {"qorvui.so", "qorvgr.so", "qorvexc.so"}) {
        SCOPED_TRACE(file);
        std::vector<std::string> library;
        ASSERT_TRUE(
            ReadSymbols(TestBinDir() + "/" + file, Symbols::kDefinedFunctions, &library, &error))
            << error;
        size_t shared = 0;
        for (const std::string& name : library) {
            EXPECT_EQ(own.count(name), 0u) << "the host program defines " << name;
            shared += moduleOwn.count(name);
        }
        EXPECT_GT(shared, 100u) << "the core module shares no core function with the library";
    }
    ASSERT_TRUE(ReadExports(TestBinDir() + "/qorvhostcore.so", &exports, &error)) << error;
    std::sort(exports.begin(), exports.end());
    EXPECT_EQ(exports,
              (std::vector<std::string>{"QorvHostCoreCommands", "QorvHostCoreJobDevmode",
                                        "QorvHostCoreLockSettings", "QorvHostCoreUnlockSettings"}));
}

// A print with settings of its own works them out in the host's core module and unloads it
// before it loads the libraries: the dynamic loader's log of the process shows no moment when
// the module and a library that holds the core are both loaded. The machine loads a module from
// the file it opened (by the descriptor's name), so a library is known in the log by the names
// looked up in it that it alone exports.
class HostCoreCopies : public HostWorld {};

TEST_F(HostCoreCopies, APrintWithSettingsHoldsOneCopyOfTheCoreAtATime) {
    const std::set<std::string> libraries = {"qorvui.so", "qorvgr.so", "qorvexc.so"};
    std::map<std::string, std::string> ownExport; // a name one built module alone exports
    std::set<std::string> shared;
    for (const auto& entry : std::filesystem::directory_iterator(TestBinDir())) {
        if (entry.path().extension() != ".so")
            continue;
        std::vector<std::string> names;
        std::string error;
        ASSERT_TRUE(ReadExports(entry.path().string(), &names, &error)) << error;
        for (const std::string& name : names)
            if (!ownExport.emplace(name, entry.path().filename().string()).second)
                shared.insert(name);
    }
    for (const std::string& name : shared)
        ownExport.erase(name);

    const std::string job = root + "/job.qorv";
    setenv("LD_DEBUG", "files,symbols", 1);
    std::string out;
    const int code = Host("print '" + qorv::MachineUtf8(printerName) + "' --blank 1 -o '" + job +
                              "' --set dmCopies=2",
                          &out);
    unsetenv("LD_DEBUG");
    ASSERT_EQ(code, 0) << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
    // Each time a file is loaded, from its line to the line it goes at, and what it is.
    struct Held {
        size_t from, to = std::string::npos;
        std::string module;
    };
    std::vector<Held> loads;
    std::map<std::string, size_t> current; // the load a name stands for now
    std::istringstream log(out);
    size_t number = 0;
    for (std::string line; std::getline(log, line); ++number) {
        const size_t at = line.find("file=");
        const size_t end = line.find(" [", at);
        if (at == std::string::npos || end == std::string::npos)
            continue;
        const std::string path = line.substr(at + 5, end - at - 5);
        if (line.find("generating link map") != std::string::npos) {
            current[path] = loads.size();
            loads.push_back({number, std::string::npos, path.substr(path.find_last_of('/') + 1)});
        } else if (line.find("destroying link map") != std::string::npos && current.count(path)) {
            loads[current[path]].to = number;
            current.erase(path);
        } else if (const size_t symbol = line.find("symbol="); symbol < at && current.count(path)) {
            const std::string name = line.substr(symbol + 7, line.find(';', symbol) - symbol - 7);
            if (auto it = ownExport.find(name); it != ownExport.end())
                loads[current[path]].module = it->second;
        }
    }
    std::set<std::string> ever;
    for (const Held& core : loads) {
        ever.insert(core.module);
        if (core.module != "qorvhostcore.so")
            continue;
        for (const Held& library : loads)
            EXPECT_FALSE(libraries.count(library.module) && library.from < core.to &&
                         core.from < library.to)
                << library.module << " is loaded with the core module";
    }
    EXPECT_EQ(ever.count("qorvhostcore.so"), 1u) << "the settings were not worked out";
    EXPECT_EQ(ever.count("qorvgr.so"), 1u) << "the graphics library was never loaded";
}

TEST(ExportList, EachDeliverableExportsOnlyItsDocumentedEntryPoints) {
    for (const Deliverable& d : kDeliverables) {
        SCOPED_TRACE(d.file);
        std::vector<std::string> names;
        std::string error;
        ASSERT_TRUE(ReadExports(TestBinDir() + "/" + d.file, &names, &error)) << error;
        std::set<std::string> allowed(d.exports.begin(), d.exports.end());
        for (const std::string& name : names)
            EXPECT_TRUE(allowed.count(name)) << "undocumented export " << name;
        EXPECT_NE(std::find(names.begin(), names.end(), "DllMain"), names.end())
            << "DllMain is not exported";
    }
}

TEST(ExportList, InterfaceLibraryExportsEveryEntryPointItDocuments) {
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(ReadExports(TestBinDir() + "/qorvui.so", &names, &error)) << error;
    std::set<std::string> exported(names.begin(), names.end());
    const std::set<std::string> documented(kDeliverables[0].exports.begin(),
                                           kDeliverables[0].exports.end());
    EXPECT_EQ(exported, documented);
}

TEST(ExportList, CompanionStandInsExportExactlyTheirEntryPoints) {
    // The test module's resources stay hidden too; it also shows the reader finds what is there.
    const Deliverable companions[] = {
        {"testmod.so", {"DllMain", "TestModAnswer", "TestModLoad"}},
        {"qorvout.so",
         {"DrvSplStartDocEx", "DrvSplStartDoc", "DrvSplWritePrinter", "DrvSplStartPage",
          "DrvSplEndPage", "DrvSplEndDoc", "DrvSplClose"}},
        {"qorvfilt.so", {"IQORVGetInterface", "IQORVDisposeInterface"}},
        {"qorvtse.so", {"_IsTSE_WMICOM_QORV_Printer_Driver"}},
        {"bidiman64.so", {"TolvaInitializeBidiApiV2W"}},
        {"tolvajc64.so", {"JCGetInterface", "JCDisposeInterface"}},
        {"CMPNInf.so", {"CMGetPrintNotificationCapability", "CMGetPrintNotificationValue"}},
        {"CMBIDISS.so",
         {"CMRegFileGetSize", "CMRegFileGetData", "CMGetPrinterData", "CMGetPrinterDataSize",
          "CMDevmode", "CMDevmodeSize", "CMSetDevmode", "CMSaveDevmodeClear", "CMGetDataFile",
          "CMPrintConfigDisConnect", "CMPrintConfigConnect", "CMPrintConfigConnectEx",
          "CMSaveInformationClear", "CMClientOSType", "CMGetServerType"}},
        {"tolvaucode.so", {"VUCOpenUCDataA", "VUCCloseUCDataA", "VUCGetClientUserCodeA"}},
        {"pindleui.so", {"TBUIGetInterface", "TBUIDisposeInterface"}},
        {"QK7RESus.so", {}}, // resources only
    };
    for (const Deliverable& c : companions) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> names;
        std::string error;
        ASSERT_TRUE(ReadExports(TestBinDir() + "/" + c.file, &names, &error)) << error;
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = c.exports;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }
    std::vector<std::string> names;
    std::string error;
    EXPECT_FALSE(ReadExports(TestSourceDir() + "/CMakeLists.txt", &names, &error));
}

} // namespace
