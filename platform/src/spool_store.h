// Internal: where the spooler keeps its printers, drivers and forms under the machine root,
// shared by the spooler calls and the host-side machine API.
//   state/spooler/printers/<name>.ini  [printer] fields, [devmode] and [devmode user <user>]
//                                      device modes, [data <key>] printer data, [job <id>] jobs
//   state/spooler/printers/<name>.job<id>.spl  the bytes written to a job
//   state/spooler/drivers/<name>.ini   [driver] fields
//   state/spooler/forms.ini            [form <name>] user forms (the built-in forms are fixed)
//   state/spooler/changes              the spooler's change count (8 bytes, the machine's order)
#pragma once

#include "plat_hot.h"
#include "state_doc.h"

#include "win/winspool.h"
#include "win/wintypes.h"

#include <string>
#include <vector>

std::string SpoolPrinterFile(const std::u16string& printerName);
// The data written to a job (WritePrinter), beside its printer's file.
std::string SpoolJobDataFile(const std::u16string& printerName, DWORD jobId);
std::string SpoolDriverFile(const std::u16string& driverName);
std::string SpoolFormsFile();
// Every printer file.
std::vector<std::string> SpoolPrinterFiles();

// The spooler's change count of the current root. Every write of a printer's or a driver's state
// file by the spooler raises it, and every process maps its file, so a question about a printer
// whose state may be unchanged costs one read of memory instead of a look at the file. False
// when the file cannot be mapped: then only a look at the printer's file tells. Read in line
// once the current root's count is mapped; SpoolChangeCountMapped maps it.
[[gnu::visibility("hidden")]] bool SpoolChangeCountMapped(uint64_t* count);
inline bool SpoolChangeCount(uint64_t* count) {
    const PlatCountMapping* mapped = platHot.changeCount.load(std::memory_order_acquire);
    if (mapped && mapped->epoch == platHot.rootEpoch.load()) [[likely]] {
        *count = __atomic_load_n(mapped->view, __ATOMIC_ACQUIRE);
        return true;
    }
    return SpoolChangeCountMapped(count);
}
// Raises the count (under PlatStateLock, after the change is on the disk).
void SpoolCountChange();
// A printer's or driver's state file (read-only, shared), as SpoolSaveState or this process's
// last look at the file left it: while the change count stays where it was then, no file system
// call; otherwise the file's version tells (PlatStateView).
std::shared_ptr<const PlatStateDoc> SpoolView(const std::string& file);
// A printer's or driver's state file saved or deleted, with the change counted; the view of it
// becomes the document written.
bool SpoolSaveState(const std::string& file, const PlatStateDoc& doc);
bool SpoolDeletePrinter(const std::string& file);

// Fields of the [printer] and [driver] sections.
std::u16string SpoolField(const PlatStateDoc& doc, std::string_view section, std::string_view name);
DWORD SpoolNumber(const PlatStateDoc& doc, std::string_view section, std::string_view name);
void SpoolSetField(PlatStateDoc& doc, std::string_view section, std::string_view name,
                   const std::u16string& value);
void SpoolSetNumber(PlatStateDoc& doc, std::string_view section, std::string_view name,
                    DWORD value);
// Device modes and other byte blocks stored as hex in a section's "Data".
std::vector<uint8_t> SpoolBlock(const PlatStateDoc& doc, std::string_view section);
void SpoolSetBlock(PlatStateDoc& doc, std::string_view section, const std::vector<uint8_t>& bytes);

// The section of a printer-data key ("PrinterDriverData", "DsSpooler", ...).
std::string SpoolDataSection(const std::u16string& key);
std::string SpoolUserDevmodeSection(const std::u16string& user);

// A form: name and sizes in thousandths of a millimetre.
struct SpoolForm {
    std::u16string name;
    DWORD flags;
    LONG width, height;
};
std::vector<SpoolForm> SpoolForms();

// The open log kept for the host API.
struct SpoolOpenRecord {
    std::u16string name;
    DWORD access;
    bool granted;
};
std::vector<SpoolOpenRecord> SpoolOpenLog();
void SpoolClearOpenLog();

// The stored name of a printer handle and the access it was opened with; FALSE with
// ERROR_INVALID_HANDLE for anything else (the server handle included).
extern "C" BOOL PlatPrinterOfHandle(HANDLE printer, std::u16string* name, DWORD* access);
// A handle with every right, as the spooler opens printers for its own work (the caller's
// rights do not apply); null when there is no such printer.
HANDLE SpoolOpenAsSpooler(const std::u16string& name);
// OpenPrinterW for the stand-in's own callers, which hold the name as constant.
BOOL SpoolOpen(const WCHAR* name, HANDLE* printer, PRINTER_DEFAULTSW* defaults);
