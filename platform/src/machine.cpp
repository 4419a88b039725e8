// The host-side machine API: roots, drivers, printers, jobs and forms.
#include "qorv/machine.h"

#include "file_security.h"
#include "files_internal.h"
#include "plat_paths.h"
#include "plat_util.h"
#include "spool_store.h"

#include "win/winreg.h"
#include "win/winsec.h"
#include "win/winspool.h"
#include "win/wintext.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace qorv {
namespace {

// Always returns false, so a caller can report and leave in one statement. A null error pointer
// drops the message.
bool fail(std::string* error, const std::string& message) {
    if (error)
        *error = message;
    return false;
}

// fail() with the cause of the call that failed (its last error), which stays the last error.
bool failWithCause(std::string* error, const std::string& message) {
    // Read first, because building the message calls other functions that may set the last error;
    // it is put back afterwards for the caller.
    const DWORD cause = GetLastError();
    fail(error, message + ": " + MachineErrorText(cause));
    SetLastError(cause);
    return false;
}

std::string narrow(const std::u16string& text) {
    return PlatToUtf8(text);
}

std::u16string computerName() {
    // The size is in characters. A failed call or an empty name falls back on a fixed one, so the
    // result is never empty.
    WCHAR name[64] = {};
    DWORD size = 64;
    if (GetComputerNameW(name, &size) && name[0])
        return name;
    return u"QORVHOST";
}

// A file of a host folder, matched without regard to case; "" when there is none.
std::string findInFolder(const std::string& dir, const std::string& name) {
    std::vector<std::string> names;
    if (PlatListHostFolder(dir, &names))
        for (const std::string& entry : names)
            if (PlatEqualNoCase(PlatFromUtf8(entry), PlatFromUtf8(name)))
                return dir + "/" + entry;
    return {};
}

// The name must be longer than 4, so that stripping the extension leaves something for linkModule
// to look up; ".dll" alone is treated as a data file.
bool isModule(const std::u16string& name) {
    return name.size() > 4 && PlatEqualNoCase(name.substr(name.size() - 4), u".dll");
}

// The files of an install, each copied whole beside its place first; they take their places
// together once every one is there, and those not placed go again, so that an install that
// fails part-way leaves the folders as they were.
class StagedFiles {
  public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles() {
        // Place() takes each entry off the list once it is renamed, so what is left here was not
        // placed.
        for (const auto& [staged, target] : files_)
            PlatRemoveBeneath(staged, false);
    }
    // On failure the callers build their message from the last error, so nothing here may disturb
    // it.
    bool Copy(const std::string& source, const std::string& target, bool keepTime) {
        const std::string staged = PlatStageCopy(source, target, keepTime);
        if (staged.empty())
            return false;
        files_.emplace_back(staged, target);
        return true;
    }
    bool Place(std::string* error) {
        // Works from the back so that each entry can be popped after its rename; one that fails
        // stays listed, and its staged copy is removed by the destructor.
        for (; !files_.empty(); files_.pop_back())
            if (!PlatRenameBeneath(files_.back().first, files_.back().second)) {
                // The rename reports through errno while failWithCause reads the last error, so
                // the one is turned into the other.
                SetLastError(PlatErrorFromErrno(errno, files_.back().second));
                return failWithCause(error, "cannot place " + files_.back().second);
            }
        return true;
    }

  private:
    std::vector<std::pair<std::string, std::string>> files_; // (staged, target)
};

// Links (or copies) the built module for a Windows module name into a folder of the root.
bool linkModule(const std::string& moduleDir, const std::u16string& name,
                const std::string& targetDir, bool required, StagedFiles* copies,
                std::string* error) {
    // The caller must have checked isModule, as four characters are cut off unseen: "abc.dll"
    // looks for "abc.so" in the module folder, in any case of letters.
    std::string base = narrow(name.substr(0, name.size() - 4));
    std::string built = findInFolder(moduleDir, base + ".so");
    if (built.empty())
        return required ? fail(error, "module " + base + ".so (for " + narrow(name) +
                                          ") is not in " + moduleDir)
                        : true;
    const std::string target = PlatMatchEntry(targetDir, name);
    if (copies) {
        // A copy beside the file, renamed over it once whole: a process that has the old module
        // loaded keeps it, and a failed copy leaves the old one.
        if (!copies->Copy(built, target, false))
            return failWithCause(error, "cannot copy " + built + " into " + targetDir);
        return true;
    }
    const std::string absolute = PlatRealHostPath(built);
    // ENOENT from the removal only means there was no old entry to replace.
    if ((!PlatRemoveBeneath(target, false) && errno != ENOENT) ||
        !PlatLinkBeneath(absolute, target))
        return fail(error,
                    "cannot link " + absolute + " into " + targetDir + ": " + std::strerror(errno));
    return true;
}

// Copies a data file into a folder of the root, keeping its last-write time. A file the data
// folder does not hold is taken from the module folder, where the build puts the data files it
// makes.
bool copyData(const std::string& sourceDir, const std::string& moduleDir,
              const std::u16string& name, const std::string& targetDir, bool required,
              StagedFiles* copies, std::string* error) {
    // Unlike linkModule, this needs copies to be set, since data files are always staged. An
    // optional file found in neither folder is skipped and counts as success.
    std::string source = findInFolder(sourceDir, narrow(name));
    if (source.empty() && !moduleDir.empty())
        source = findInFolder(moduleDir, narrow(name));
    if (source.empty())
        return required ? fail(error, "model file " + narrow(name) + " is missing in " + sourceDir)
                        : true;
    const std::string target = PlatMatchEntry(targetDir, name);
    if (!copies->Copy(source, target, true))
        return failWithCause(error, "cannot copy " + source + " into " + targetDir);
    return true;
}

std::u16string joinList(const std::vector<std::u16string>& items) {
    std::u16string out;
    for (const auto& item : items)
        out += (out.empty() ? u"" : u"|") + item;
    return out;
}

void setText(PlatStateDoc& doc, const std::string& section, const char16_t* name,
             const std::u16string& value) {
    // Registry strings count their terminator, so it goes into the encoded data: "RAW" is stored
    // as 4 units, 8 bytes.
    std::u16string withEnd = value + u'\0';
    doc.Set(section, narrow(name),
            PlatEncodeValue(REG_SZ, reinterpret_cast<const uint8_t*>(withEnd.data()),
                            withEnd.size() * 2));
}

} // namespace

const std::string& MachineRoot() {
    return PlatRoot();
}

std::string MachineDefaultRoot() {
    return PlatDefaultRoot();
}

bool MachineUseRoot(const std::string& hostDir, std::string* error) {
    if (hostDir.empty())
        return fail(error, "no machine root given");
    // An errno of 0 would read as success in the message, so EACCES stands in for it.
    if (!PlatSetRoot(hostDir))
        return fail(error, "cannot use '" + hostDir +
                               "' as machine root: " + std::strerror(errno ? errno : EACCES));
    return true;
}

bool MachineOpenRoot(const std::string& hostDir, bool mustExist, std::string* error) {
    // One look at the root answers whether it exists and is a folder.
    struct stat st {};
    const bool exists = PlatStatHost(hostDir, &st);
    const bool folder = exists && S_ISDIR(st.st_mode);
    // Each test gives its own message. A missing root passes when mustExist is false and goes on
    // to MachineUseRoot; one that exists must be a folder and accessible.
    if (exists && !folder)
        return fail(error, "the machine root '" + hostDir + "' is not a folder");
    if (mustExist && !folder)
        return fail(error, "no machine root at '" + hostDir + "' (install a printer first)");
    if (exists && !PlatHostAccessible(hostDir))
        return fail(error,
                    "the machine root '" + hostDir + "' cannot be used: " + std::strerror(errno));
    return MachineUseRoot(hostDir, error);
}

void MachineResetRoot() {
    PlatResetRoot();
}

std::string MachineMakeTempRoot(std::string* error) {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR means /tmp. The Xs are replaced in place by the call below, so
    // pattern then names the real folder.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qorv-root-XXXXXX";
    if (!PlatMakeHostTempFolder(&pattern)) {
        fail(error, std::string("cannot make a temporary root: ") + std::strerror(errno));
        return {};
    }
    return MachineUseRoot(pattern, error) ? pattern : std::string();
}

std::string MachineHostPath(const std::u16string& windowsPath) {
    std::string host;
    return PlatMapPath(windowsPath.c_str(), &host) ? host : std::string();
}

bool MachineValidName(const std::u16string& windowsPath) {
    std::string host;
    // PlatMapInvalidName takes no path: it tells of the mapping just tried, so it has to be asked
    // straight after. A path that fails for another reason still has a valid name.
    return PlatMapPath(windowsPath.c_str(), &host) || !PlatMapInvalidName();
}

// An existing entry is asked about directly. For a missing one the loop climbs to the nearest
// folder that exists and asks whether the first missing entry may be created there. With only /r/c
// present, /r/c/a/f.txt climbs once, and the question is whether the folder /r/c/a may be made.
bool MachineMayWrite(const std::u16string& windowsPath) {
    std::string host;
    if (!PlatMapPath(windowsPath.c_str(), &host))
        return false;
    struct stat st {};
    if (PlatStatBeneath(host, &st, false))
        return PlatFileAllowed(host, S_ISDIR(st.st_mode), kFileWriteData);
    bool folder = false; // whether a folder is added to the one found
    for (;;) {
        const size_t slash = host.find_last_of('/');
        // The parent would be the root itself: with root /r, the last slash of /r/c is at 2, the
        // root's length. Nothing beneath the root was found to refuse, so the answer is yes.
        if (slash == std::string::npos || slash <= PlatRoot().size())
            return true;
        const std::string parent = host.substr(0, slash);
        if (PlatStatBeneath(parent, &st, true))
            return PlatFileMayCreate(host, folder);
        host = parent;
        folder = true;
    }
}

bool MachineLeavesRoot(const std::u16string& windowsPath) {
    std::string host, resolved;
    if (!PlatMapPath(windowsPath.c_str(), &host))
        return PlatMapLeftRoot();
    // EXDEV is how resolving reports a path that leads out of the root; other failures, such as a
    // missing entry, do not count as leaving.
    return !PlatResolveBeneath(host, true, &resolved) && errno == EXDEV;
}

std::string MachineTakeWayOut() {
    return PlatTakeWayOut();
}

// Looks twice: first at the entry itself, then, for a link, at what it leads to. That separates a
// missing entry from a link that cannot be followed, and why is filled only for that last case.
MachineEntry MachineLookAt(const std::u16string& windowsPath, std::string* why) {
    std::string host;
    if (!PlatMapPath(windowsPath.c_str(), &host))
        return PlatMapLeftRoot() ? MachineEntry::kLeadsOut : MachineEntry::kNoPath;
    struct stat st {};
    if (!PlatStatBeneath(host, &st, false))
        return errno == EXDEV ? MachineEntry::kLeadsOut : MachineEntry::kNone;
    if (!S_ISLNK(st.st_mode) || PlatStatBeneath(host, &st, true))
        return MachineEntry::kThere;
    if (errno == EXDEV)
        return MachineEntry::kLeadsOut;
    if (why)
        *why = std::strerror(errno);
    return MachineEntry::kBrokenLink;
}

bool MachinePlaceModule(const std::u16string& windowsPath, const std::string& builtModule,
                        std::string* error) {
    std::string host;
    if (!PlatMapPath(windowsPath.c_str(), &host))
        return fail(error, "the machine root has no folder for " + narrow(windowsPath));
    // Resolved first, because an existing link is kept only when its text equals this path
    // exactly.
    const std::string built = PlatRealHostPath(builtModule);
    if (built.empty())
        return fail(error, "there is no module " + builtModule);
    // A link left behind by another build (gone, or not this build's module, which the machine
    // refuses to load through a link) is replaced; a file placed in the machine is kept.
    struct stat st {};
    std::string target;
    if (PlatStatBeneath(host, &st, false) &&
        (!S_ISLNK(st.st_mode) || (PlatReadLinkBeneath(host, &target) && target == built)))
        return true;
    // The folder comes first, then the old entry goes, then the link takes the free name. ENOENT
    // means nothing stood there.
    if (!PlatMakeDirs(host.substr(0, host.find_last_of('/'))) ||
        (!PlatRemoveBeneath(host, false) && errno != ENOENT) || !PlatLinkBeneath(built, host))
        return fail(error, "cannot place " + builtModule + " in the machine at " +
                               narrow(windowsPath) + ": " + std::strerror(errno));
    return true;
}

std::string MachineProgramFolder() {
    // On Linux this link leads to the running program. If it cannot be resolved, the current
    // folder "." is returned.
    const std::string program = PlatRealHostPath("/proc/self/exe");
    const size_t slash = program.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : program.substr(0, slash);
}

std::string MachineUtf8(const std::u16string& text) {
    return PlatToUtf8(text);
}
std::u16string MachineUtf16(const std::string& text) {
    return PlatFromUtf8(text);
}

std::string MachineErrorText(uint32_t code) {
    WCHAR text[512] = {};
    std::string shown;
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                       text, 512, nullptr))
        shown = PlatToUtf8(text);
    // Trailing line breaks and full stops go, so that the number can follow: "Access is
    // denied.\r\n" for 5 becomes "Access is denied (error 5)". With no text, "error 5" is all.
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r' || shown.back() == '.'))
        shown.pop_back();
    const std::string number = "error " + std::to_string(code);
    return shown.empty() ? number : shown + " (" + number + ")";
}

std::u16string MachineDriverFolder() {
    return QORV_DRIVER_DIR;
}

// Runs in a fixed order: check the specification, make the folders, stage the files, record the
// driver, then rename the copies into place. An early return leaves the staged copies to the
// destructor of copies.
bool MachineInstallDriver(const DriverSpec& driver, std::string* error) {
    if (driver.name.empty())
        return fail(error, "a driver needs a name");
    if (!PlatEqualNoCase(driver.environment, u"Windows x64"))
        return fail(error, "unsupported driver environment '" + narrow(driver.environment) + "'");
    if (driver.dataFile.empty() || driver.driverFile.empty() || driver.configFile.empty())
        return fail(error, "driver '" + narrow(driver.name) +
                               "' needs a data file, a driver file and a config file");
    std::string driverDir = MachineHostPath(QORV_DRIVER_DIR);
    std::string systemDir = MachineHostPath(QORV_SYSTEM_DIR);
    if (!PlatMakeDirs(driverDir) || !PlatMakeDirs(systemDir)) {
        SetLastError(PlatErrorFromErrno(errno, driverDir));
        return failWithCause(error, "cannot make the driver folder in " + MachineRoot());
    }

    // The files take their places once all are copied and the driver is recorded.
    StagedFiles copies;
    // Modules come from moduleDir and are linked unless copyModules is set; other files are always
    // staged with their times kept. The first failure fills error and ends the install.
    auto install = [&](const std::u16string& name, bool required, const std::string& dir) {
        return isModule(name) ? linkModule(driver.moduleDir, name, dir, required,
                                           driver.copyModules ? &copies : nullptr, error)
                              : copyData(driver.sourceDir, driver.moduleDir, name, dir, required,
                                         &copies, error);
    };
    if (!install(driver.dataFile, true, driverDir) ||
        !install(driver.driverFile, true, driverDir) ||
        !install(driver.configFile, true, driverDir))
        return false;
    if (!driver.helpFile.empty() && !install(driver.helpFile, false, driverDir))
        return false;
    // Data files named here must exist, while modules may be missing from the build and are passed
    // over.
    for (const auto& file : driver.dependentFiles)
        if (!install(file, !isModule(file), driverDir))
            return false;
    for (const auto& file : driver.systemFiles)
        if (!install(file, !isModule(file), systemDir))
            return false;

    // Taken only after the copying, so other holders of the state wait for the record and the
    // renames alone.
    PlatStateLock lock;
    PlatStateDoc doc;
    SpoolSetField(doc, "driver", "Name", driver.name);
    SpoolSetField(doc, "driver", "Environment", u"Windows x64");
    SpoolSetNumber(doc, "driver", "Version", 3);
    SpoolSetField(doc, "driver", "DataFile", driver.dataFile);
    SpoolSetField(doc, "driver", "DriverFile", driver.driverFile);
    SpoolSetField(doc, "driver", "ConfigFile", driver.configFile);
    SpoolSetField(doc, "driver", "HelpFile", driver.helpFile);
    SpoolSetField(doc, "driver", "DependentFiles", joinList(driver.dependentFiles));
    SpoolSetField(doc, "driver", "MonitorName", u"");
    SpoolSetField(doc, "driver", "DefaultDataType", u"RAW");
    if (!SpoolSaveState(SpoolDriverFile(driver.name), doc))
        return failWithCause(error, "cannot record driver '" + narrow(driver.name) + "'");
    return copies.Place(error);
}

bool MachineHasDriver(const std::u16string& name) {
    // The record decides, not the files in the driver folder.
    return SpoolView(SpoolDriverFile(name))->Find("driver") != nullptr;
}

bool MachineCheckPrinterName(const std::u16string& name, std::string* error) {
    std::u16string shortName = name;
    if (name.rfind(u"\\\\", 0) == 0) {
        size_t slash = name.find(u'\\', 2);
        if (slash == std::u16string::npos || slash == 2 || slash + 1 >= name.size())
            return fail(error, "a connection is named \\\\server\\printer");
        shortName = name.substr(slash + 1);
    }
    const char* why = shortName.empty()        ? "a printer name cannot be empty"
                      : shortName.size() > 220 ? "a printer name has at most 220 characters"
                      : shortName.find_first_of(u"\\,!") != std::u16string::npos
                          ? "a printer name cannot hold '\\', ',' or '!'"
                          : nullptr;
    return !why || fail(error, "'" + narrow(name) + "' is not a valid printer name: " + why);
}

bool MachineAddPrinter(const PrinterSetup& printer, std::string* error) {
    if (!MachineCheckPrinterName(printer.name, error))
        return false;
    std::u16string server, shortName = printer.name;
    // The name has passed the check above, so the separator is there. The server part keeps its
    // leading backslashes, as in \\srv, and stays empty for a local printer.
    if (printer.name.rfind(u"\\\\", 0) == 0) {
        const size_t slash = printer.name.find(u'\\', 2);
        server = printer.name.substr(0, slash);
        shortName = printer.name.substr(slash + 1);
    }
    // Held from the two checks to the save, so that no other holder can add the same printer or
    // change the driver in between.
    PlatStateLock lock;
    if (!SpoolView(SpoolDriverFile(printer.driverName))->Find("driver"))
        return fail(error, "driver '" + narrow(printer.driverName) + "' is not installed");
    std::string file = SpoolPrinterFile(printer.name);
    if (SpoolView(file)->Find("printer"))
        return fail(error, "printer '" + narrow(printer.name) + "' already exists");
    PlatStateDoc doc;
    SpoolSetField(doc, "printer", "Name", printer.name);
    SpoolSetField(doc, "printer", "ServerName", server);
    SpoolSetField(doc, "printer", "ShareName", printer.shareName);
    SpoolSetField(doc, "printer", "PortName", printer.portName);
    SpoolSetField(doc, "printer", "DriverName", printer.driverName);
    SpoolSetField(doc, "printer", "Comment", printer.comment);
    SpoolSetField(doc, "printer", "Location", printer.location);
    SpoolSetField(doc, "printer", "SepFile", u"");
    SpoolSetField(doc, "printer", "PrintProcessor", u"winprint");
    SpoolSetField(doc, "printer", "Datatype", u"RAW");
    SpoolSetField(doc, "printer", "Parameters", u"");
    SpoolSetNumber(doc, "printer", "Attributes",
                   printer.attributes |
                       (server.empty() ? PRINTER_ATTRIBUTE_LOCAL : PRINTER_ATTRIBUTE_NETWORK));
    SpoolSetNumber(doc, "printer", "Priority", 1);
    SpoolSetNumber(doc, "printer", "DefaultPriority", 0);
    SpoolSetNumber(doc, "printer", "Status", 0);
    SpoolSetNumber(doc, "printer", "RefusedAccess", 0);
    SpoolSetNumber(doc, "printer", "NextJobId", 1);
    SpoolSetBlock(doc, "devmode", printer.devmode);
    // What the spooler publishes about every printer.
    std::u16string host = server.empty() ? computerName() : server.substr(2);
    // These values take the host without backslashes, cut off with substr(2): for \\srv\Laser the
    // host is srv, and uNCName is put together again as \\srv\Laser. A local printer uses the
    // computer name.
    std::string ds = SpoolDataSection(SPLDS_SPOOLER_KEY);
    setText(doc, ds, u"printerName", shortName);
    setText(doc, ds, u"shortServerName", host);
    setText(doc, ds, u"serverName", host);
    setText(doc, ds, u"uNCName", u"\\\\" + host + u"\\" + shortName);
    setText(doc, ds, u"driverName", printer.driverName);
    setText(doc, ds, u"portName", printer.portName);
    if (!SpoolSaveState(file, doc))
        return failWithCause(error, "cannot record printer '" + narrow(printer.name) + "'");
    return true;
}

void MachinePrinterFilesEdited() {
    SpoolCountChange();
}

bool MachineDeletePrinter(const std::u16string& name, std::string* error) {
    PlatStateLock lock;
    std::string file = SpoolPrinterFile(name);
    if (!SpoolView(file)->Find("printer"))
        return fail(error, "no printer '" + narrow(name) + "'");
    if (!SpoolDeletePrinter(file))
        return failWithCause(error, "cannot delete printer '" + narrow(name) + "'");
    return true;
}

bool MachineMakeLink(const std::u16string& linkPath, const std::u16string& target,
                     std::string* error) {
    // An empty host path means the Windows path could not be mapped, so both ends are checked
    // before anything is made.
    const std::string link = MachineHostPath(linkPath);
    const std::string to = MachineHostPath(target);
    if (link.empty() || to.empty())
        return fail(error, "a link and its target must lie in the machine root");
    if (!PlatLinkBeneath(to, link))
        return fail(error, "cannot make the link " + link + ": " + std::strerror(errno));
    return true;
}

std::vector<PrinterSummary> MachineListPrinters() {
    std::vector<PrinterSummary> list;
    for (const std::string& file : SpoolPrinterFiles()) {
        const auto view = SpoolView(file);
        const PlatStateDoc& doc = *view;
        // A file with no printer section is passed over rather than listed with empty fields.
        if (!doc.Find("printer"))
            continue;
        // The last value is true for a connection, a printer recorded with a server name.
        list.push_back(
            {SpoolField(doc, "printer", "Name"), SpoolField(doc, "printer", "DriverName"),
             SpoolField(doc, "printer", "PortName"), SpoolNumber(doc, "printer", "Attributes"),
             !SpoolField(doc, "printer", "ServerName").empty()});
    }
    return list;
}

// Runs a change on a printer's state file under the state lock.
template <class Change>
static bool changePrinterState(const std::u16string& printer, std::string* error, Change change) {
    PlatStateLock lock;
    std::string file = SpoolPrinterFile(printer);
    // A copy, so the change works on its own document and the stored state is untouched until the
    // save. A change that returns false ends without a save and must have set error itself.
    PlatStateDoc doc = *SpoolView(file);
    if (!doc.Find("printer"))
        return fail(error, "no printer '" + narrow(printer) + "'");
    if (!change(doc))
        return false;
    if (!SpoolSaveState(file, doc))
        return failWithCause(error, "cannot record printer '" + narrow(printer) + "'");
    return true;
}

bool MachineSetPrinterData(const std::u16string& printer, const std::u16string& key,
                           const std::u16string& value, uint32_t type,
                           const std::vector<uint8_t>& data, std::string* error) {
    // An empty key means the driver data key, SPLDS_DRIVER_KEY.
    return changePrinterState(printer, error, [&](PlatStateDoc& doc) {
        doc.Set(SpoolDataSection(key.empty() ? std::u16string(SPLDS_DRIVER_KEY) : key),
                narrow(value), PlatEncodeValue(type, data.data(), data.size()));
        return true;
    });
}

bool MachineSetPrinterRefusedAccess(const std::u16string& printer, uint32_t refusedMask,
                                    std::string* error) {
    // Replaces the whole mask; bits set by an earlier call are lost. A new printer starts with 0.
    return changePrinterState(printer, error, [&](PlatStateDoc& doc) {
        SpoolSetNumber(doc, "printer", "RefusedAccess", refusedMask);
        return true;
    });
}

std::vector<PrinterOpenRecord> MachinePrinterOpens() {
    std::vector<PrinterOpenRecord> out;
    for (const auto& r : SpoolOpenLog())
        out.push_back({r.name, r.access, r.granted});
    return out;
}

void MachineClearPrinterOpens() {
    SpoolClearOpenLog();
}

// The number and the job's sections go out in one save, so the counter is not stored without its
// job. Job 3 fills the sections "job 3", "job 3 devmode" and "job 3 submitted", and leaves the
// counter at 4.
uint32_t MachineAddJob(const JobSpec& job, std::string* error) {
    uint32_t id = 0;
    bool ok = changePrinterState(job.printer, error, [&](PlatStateDoc& doc) {
        id = SpoolNumber(doc, "printer", "NextJobId");
        // 0 is the failure result of this method, so it is never given to a job; the counter also
        // gets to 0 when it wraps after 0xFFFFFFFF, and starts over at 1.
        if (id == 0)
            id = 1;
        SpoolSetNumber(doc, "printer", "NextJobId", id + 1);
        std::string section = "job " + std::to_string(id);
        SpoolSetNumber(doc, section, "JobId", id);
        SpoolSetField(doc, section, "Document", job.document);
        SpoolSetField(doc, section, "UserName", job.userName);
        SpoolSetField(doc, section, "MachineName",
                      job.machineName.empty() ? u"\\\\" + computerName() : job.machineName);
        SpoolSetField(doc, section, "Datatype", job.datatype);
        SpoolSetNumber(doc, section, "Status", job.status);
        SpoolSetNumber(doc, section, "TotalPages", job.totalPages);
        SpoolSetNumber(doc, section, "Priority", 1);
        SpoolSetBlock(doc, section + " devmode", job.devmode);
        std::time_t now = std::time(nullptr);
        std::tm utc{};
        ::gmtime_r(&now, &utc);
        // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. SYSTEMTIME
        // puts the day of the week before the day of the month, and milliseconds are left at 0.
        // The time is UTC.
        SYSTEMTIME st{static_cast<WORD>(utc.tm_year + 1900), static_cast<WORD>(utc.tm_mon + 1),
                      static_cast<WORD>(utc.tm_wday),        static_cast<WORD>(utc.tm_mday),
                      static_cast<WORD>(utc.tm_hour),        static_cast<WORD>(utc.tm_min),
                      static_cast<WORD>(utc.tm_sec),         0};
        const auto* bytes = reinterpret_cast<const uint8_t*>(&st);
        SpoolSetBlock(doc, section + " submitted", std::vector<uint8_t>(bytes, bytes + sizeof st));
        return true;
    });
    return ok ? id : 0;
}

bool MachineAddForm(const std::u16string& name, int32_t width, int32_t height, std::string* error) {
    if (name.empty() || width <= 0 || height <= 0)
        return fail(error, "a form needs a name and a positive size");
    // Only built-in names are refused, in any letter case; adding a user form again under the same
    // spelling writes over its size.
    for (const SpoolForm& f : SpoolForms())
        if (f.flags == FORM_BUILTIN && PlatEqualNoCase(f.name, name))
            return fail(error, "'" + narrow(name) + "' is a built-in form");
    PlatStateLock lock;
    // Loaded under the lock, so that forms recorded by others just before are kept when the
    // document is saved again.
    PlatStateDoc doc = PlatStateLoad(SpoolFormsFile());
    std::string section = "form " + narrow(name);
    SpoolSetNumber(doc, section, "Flags", FORM_USER);
    SpoolSetNumber(doc, section, "Width", static_cast<DWORD>(width));
    SpoolSetNumber(doc, section, "Height", static_cast<DWORD>(height));
    if (!PlatStateSave(SpoolFormsFile(), doc))
        return failWithCause(error, "cannot record form '" + narrow(name) + "'");
    return true;
}

} // namespace qorv
