// Host-side control of the simulated machine (not part of the Windows surface): which folder
// is the machine root, which drivers and printers it has, and the spooler facts that tests
// and the host set up. Failures answer false with a readable message in *error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qorv {

// The machine root. Until set, $QORV_MACHINE_ROOT, else ~/.qorv/machine. Setting it also sets
// $QORV_MACHINE_ROOT so that child processes share the machine.
const std::string& MachineRoot();
// The folder MachineRoot() would use when none is set, without making it.
std::string MachineDefaultRoot();
// Makes the folder a machine root (its Windows, system, spooler and state folders) and uses it.
bool MachineUseRoot(const std::string& hostDir, std::string* error);
// MachineUseRoot for a folder named by a user: one that is not a folder, cannot be used or (with
// mustExist) is not there yet is refused, with the reason in *error.
bool MachineOpenRoot(const std::string& hostDir, bool mustExist, std::string* error);
// Forgets the root that was set; the next use takes $QORV_MACHINE_ROOT or the default again.
void MachineResetRoot();
// Makes a new root in a fresh temporary folder and uses it; answers the folder.
std::string MachineMakeTempRoot(std::string* error);
// Host path of a Windows path inside the current root ("" when it cannot be mapped).
std::string MachineHostPath(const std::u16string& windowsPath);
// False when a name of a Windows path is one Windows does not allow (a reserved device name
// such as NUL or COM1, with or without an extension, or a character such as '<' or '|').
bool MachineValidName(const std::u16string& windowsPath);
// Whether the machine's current user may write the file at a Windows path: replace it when it
// is there, else add it to its folder (or, when folders of the path are missing, add a folder to
// the nearest one that is there).
bool MachineMayWrite(const std::u16string& windowsPath);
// Whether a Windows path leads out of the machine root through a link the root holds (on one of
// its folders or on the entry itself): every file call on it is refused, and it becomes the
// machine's way out (MachineTakeWayOut).
bool MachineLeavesRoot(const std::u16string& windowsPath);
// The path that the machine's door last refused because a link leads out of the machine root
// ("C:\..." for a drive's file, else its host path), forgotten as it is answered; empty when the
// door refused none since. Every file call of the machine (the stand-in's, the libraries', the
// companions' and the host's) goes through the door, so one look tells whether a command met a
// way out, whatever error the call that met it gave its caller.
std::string MachineTakeWayOut();

// What a Windows path of the machine names, looked at through the door without reading it: a
// path that names nothing in the root (kNoPath), nothing there, an entry (a link followed), a link
// to nothing (with the reason in *why), or a way out of the root (kept as the way out).
enum class MachineEntry { kNoPath, kNone, kThere, kBrokenLink, kLeadsOut };
MachineEntry MachineLookAt(const std::u16string& windowsPath, std::string* why);
// Makes the module built at builtModule (a file of this computer) the module at a Windows path of
// the machine by a link, unless it is there: a file placed there is kept, a link to another file
// is replaced. False with the reason.
bool MachinePlaceModule(const std::u16string& windowsPath, const std::string& builtModule,
                        std::string* error);
// The folder of this program (where the modules built with it lie).
std::string MachineProgramFolder();

// Text of the host (UTF-8) and of the machine (UTF-16).
std::string MachineUtf8(const std::u16string& text);
std::u16string MachineUtf16(const std::string& text);
// The system's text of a Windows error with its number: "There is not enough space on the disk
// (error 112)"; the number alone for an error without a text.
std::string MachineErrorText(uint32_t code);

// Where drivers live: C:\Windows\System32\spool\drivers\x64\3.
std::u16string MachineDriverFolder();

struct DriverSpec {
    std::u16string name; // e.g. "ZOPRA QK7700 QORV"
    std::u16string environment = u"Windows x64";
    std::string sourceDir;   // host folder of the data files
    std::string moduleDir;   // host folder of the built modules (.so)
    std::u16string dataFile; // file names in the driver folder
    std::u16string driverFile;
    std::u16string configFile;
    std::u16string helpFile;
    std::vector<std::u16string> dependentFiles;
    std::vector<std::u16string> systemFiles; // modules for the system folder, when built
    // Copies the built modules into the root, as an installer does, so that the root outlives
    // the build; else they are linked (a test's root, which lives no longer than its build).
    bool copyModules = false;
};

// Copies the driver's data files from sourceDir (a file it does not hold from moduleDir, where
// the build puts the data files it makes) and links each module ("x.dll" from "x.so" of
// moduleDir, matched without regard to case) into the driver folder under its Windows name
// (copies it, with copyModules: each copy replaces the old file whole), and records the driver. A
// missing file is an error, except a dependent or system module that was not built and a help file
// that is not there (its name is still recorded).
bool MachineInstallDriver(const DriverSpec& driver, std::string* error);
// Whether a driver of that name is installed.
bool MachineHasDriver(const std::u16string& name);

struct PrinterSetup {
    std::u16string name;       // local name, or "\\server\name" for a connection
    std::u16string driverName; // an installed driver
    std::u16string portName = u"FILE:";
    std::u16string comment;
    std::u16string location;
    std::u16string shareName;
    uint32_t attributes = 0;      // PRINTER_ATTRIBUTE_*; LOCAL or NETWORK is added
    std::vector<uint8_t> devmode; // the printer's default device mode (may be empty)
};

// False, with the reason, for a name the spooler refuses for a printer: empty, longer than
// 220 characters, or holding '\\', ',' or '!' (a connection's "\\server\" prefix aside).
bool MachineCheckPrinterName(const std::u16string& name, std::string* error);
bool MachineAddPrinter(const PrinterSetup& printer, std::string* error);
bool MachineDeletePrinter(const std::u16string& name, std::string* error);
// Tells the spooler that printers' state files under state/spooler/printers were written
// directly, not through it: every process sees them at its next question. (The spooler counts
// its own writes; a file written behind its back is not looked at before the next count.)
void MachinePrinterFilesEdited();

struct PrinterSummary {
    std::u16string name;
    std::u16string driverName;
    std::u16string portName;
    uint32_t attributes = 0;
    bool connection = false;
};
std::vector<PrinterSummary> MachineListPrinters();

// Printer data (key "PrinterDriverData" unless another key is named).
bool MachineSetPrinterData(const std::u16string& printer, const std::u16string& key,
                           const std::u16string& value, uint32_t type,
                           const std::vector<uint8_t>& data, std::string* error);

// A printer of a print server that AddPrinterConnectionW can connect to ("\\SERVER\NAME"),
// served by the named driver.
bool MachineShareServerPrinter(const std::u16string& connectionName,
                               const std::u16string& driverName, std::string* error);
// The upgrade of a printer's driver as the spooler runs it: DrvUpgradePrinter (level 1), then
// the printer's stored device mode converted by DrvConvertDevMode (CDM_CONVERT) and stored.
// False when the printer cannot be opened, the driver refuses the upgrade or the conversion, or
// the converted device mode cannot be stored: *error says which and why (the last error).
bool MachineUpgradeDriver(const std::u16string& printer, std::string* error);
// The calls the spooler made into configuration modules, oldest first: "DrvPrinterEvent" with
// the event, "DrvConvertDevMode" with the mode, "DrvUpgradePrinter" with the level.
struct DriverCallRecord {
    std::string call;
    std::u16string printer;
    int code = 0;
    bool result = false;
};
std::vector<DriverCallRecord> MachineDriverCalls();
void MachineClearDriverCalls();

// Keeps the printer's configuration module loaded while it lives, as the spooler's client keeps
// a driver it has loaded: the spooler calls made meanwhile (DeviceCapabilitiesW,
// DocumentPropertiesW, ...) find it loaded, so a command that asks many of them attaches it
// once. Holds nothing when the printer or its module cannot be found.
class MachineDriverHold {
  public:
    explicit MachineDriverHold(const std::u16string& printer);
    ~MachineDriverHold();
    MachineDriverHold(const MachineDriverHold&) = delete;
    MachineDriverHold& operator=(const MachineDriverHold&) = delete;
    bool held() const { return module_ != nullptr; }

  private:
    void* module_ = nullptr;
};

// Access rights that OpenPrinterW refuses (ERROR_ACCESS_DENIED) for this printer; 0 for none.
bool MachineSetPrinterRefusedAccess(const std::u16string& printer, uint32_t refusedMask,
                                    std::string* error);

// Every OpenPrinterW of this process, in order: the name asked for and the access recorded.
struct PrinterOpenRecord {
    std::u16string name;
    uint32_t access = 0;
    bool granted = false;
};
std::vector<PrinterOpenRecord> MachinePrinterOpens();
void MachineClearPrinterOpens();

// Programs started with CreateProcessW, oldest first: the program, its command line and
// folder, whether it started as the spooler (between RevertToPrinterSelf and
// ImpersonatePrinterClient) and whether its window was hidden.
struct ProcessRecord {
    std::u16string program;
    std::u16string commandLine;
    std::u16string folder;
    bool asSpooler = false;
    bool hidden = false;
};
std::vector<ProcessRecord> MachineProcesses();
// How a program (by its file name, without regard to case) ends: with the exit code, or it
// keeps running until TerminateProcess. Unscripted programs end with 0.
void MachineScriptProcess(const std::u16string& programName, uint32_t exitCode, bool hangs);
// Forgets the record and the scripts.
void MachineClearProcesses();

// A symbolic link at linkPath (a Windows path) to target (a Windows path of the root); the
// file services report it as a reparse point.
bool MachineMakeLink(const std::u16string& linkPath, const std::u16string& target,
                     std::string* error);

struct JobSpec {
    std::u16string printer;
    std::u16string document;
    std::u16string userName = u"User";
    std::u16string machineName;
    std::u16string datatype = u"NT EMF 1.008";
    uint32_t status = 0;
    uint32_t totalPages = 0;
    std::vector<uint8_t> devmode;
};
// Adds a job to a printer's queue; answers its id (0 on failure).
uint32_t MachineAddJob(const JobSpec& job, std::string* error);

// Adds or replaces a user form (sizes in thousandths of a millimetre).
bool MachineAddForm(const std::u16string& name, int32_t width, int32_t height, std::string* error);

// ---- Models of this project (models/drivers.ini). ----

// The model's driver as listed in modelsDir/drivers.ini (MODEL section: DriverName, DataFile,
// DriverFile, ConfigFile, HelpFile, DependentFiles and SystemFiles as comma lists); the data
// files come from modelsDir, the modules from moduleDir.
bool MachineModelDriver(const std::string& modelsDir, const std::string& model,
                        const std::string& moduleDir, DriverSpec* driver, std::string* error);
// The models listed in modelsDir/drivers.ini.
std::vector<std::string> MachineModelNames(const std::string& modelsDir);
// Installs the model's driver (again, when it is there) with its shared data folder C:\_qorv,
// and adds a local printer of it named printerName (the driver name when empty) on port "FILE:".
bool MachineInstallModel(const std::string& modelsDir, const std::string& moduleDir,
                         const std::string& model, const std::u16string& printerName,
                         std::string* error);

} // namespace qorv
