// The spooler calls over the state files of spool_store.h.
#include "file_security.h"
#include "handles.h"
#include "plat_paths.h"
#include "plat_user.h"
#include "plat_util.h"
#include "files_internal.h"
#include "env_state.h"
#include "win/wintext.h"
#include "spool_store.h"

#include "path_map.h"

#include "win/winfile.h"
#include "win/winreg.h"
#include "win/winsec.h"
#include "win/winspool.h"

#include "qorv/engine.h"
#include "qorv/machine.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <map>
#include <mutex>
#include <span>
#include <sys/stat.h>
#include <thread>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace {

// Level-2 answers up to this size are kept in the handle's object, after the words that tell
// whether they still hold (a QK7700's without a device mode takes 256 bytes); larger ones apart.
constexpr size_t kInlineInfo2Bytes = 512;
// The buffer of a document's file.
constexpr size_t kDocBuffer = size_t{256} << 10;

struct alignas(64) PrinterObject final : PlatObject {
    // What a level-2 question about the handle reads first, in the object's first cache line:
    // the last level-2 answer on this handle (under info2Lock) with what it was made at (the
    // root, the spooler's change count and the environment's generation, the user among its
    // settings). While all three stay, so does the answer. The lock is held for a copy of the
    // answer at most.
    // The answer is kept twice, each copy's pointers moved to point into a buffer it was handed
    // to (`info2MadeAt`): a caller that asks into the same buffer again while others ask into
    // buffers of their own (as a context creation's on the stack, between the blocks the
    // creation's later steps ask into) gets a plain copy. A copy asked into again since it was
    // moved (`info2Again`) is the last to be moved.
    std::atomic<bool> info2Lock{false};
    std::atomic<bool> closed{false}; // set by ClosePrinter
    bool printer = false;            // a printer (its name set), not the local server
    uint32_t info2Size = 0;          // 0: none kept
    uint64_t info2Epoch = 0, info2Count = 0, info2Generation = 0;
    const uint8_t* info2MadeAt[2] = {};
    bool info2Again[2] = {};
    uint8_t* info2Bytes[2] = {}; // the copies: info2Inline, or info2Spill's for a larger answer
    uint8_t info2Inline[2][kInlineInfo2Bytes];
    std::vector<uint8_t> info2Spill[2];
    std::u16string name; // as stored; empty for the local server
    DWORD access = 0;
    // The document started on this handle: its job and the file its bytes go to.
    DWORD docJob = 0;
    std::string docPath;
    std::FILE* docFile = nullptr;
    std::unique_ptr<char[]> docBuffer; // docFile's, kept until it is closed
    // The printer's state file, named for the root it was asked under.
    std::mutex fileMutex;
    uint64_t fileEpoch = ~uint64_t{0};
    std::shared_ptr<const std::string> file;
    // Keeps an answer (under info2Lock) whose pointers point into `madeAt`, twice.
    void KeepInfo2(const std::vector<uint8_t>& bytes, const uint8_t* madeAt) {
        for (int copy = 0; copy < 2; ++copy) {
            if (bytes.size() <= kInlineInfo2Bytes) {
                std::memcpy(info2Inline[copy], bytes.data(), bytes.size());
                info2Spill[copy].clear();
                info2Bytes[copy] = info2Inline[copy];
            } else {
                info2Spill[copy] = bytes;
                info2Bytes[copy] = info2Spill[copy].data();
            }
            info2MadeAt[copy] = madeAt;
            info2Again[copy] = false;
        }
        info2Size = static_cast<uint32_t>(bytes.size());
    }
    ~PrinterObject() override {
        if (docFile)
            std::fclose(docFile);
    }
};

std::mutex logMutex;
std::vector<SpoolOpenRecord> openLog;

// The printers this process has open, so that a rename reaches every handle on the printer.
std::mutex openMutex;
std::vector<std::weak_ptr<PrinterObject>> openPrinters;

void rememberOpen(const std::shared_ptr<PrinterObject>& p) {
    std::lock_guard<std::mutex> lock(openMutex);
    std::erase_if(openPrinters, [](const auto& w) { return w.expired(); });
    openPrinters.push_back(p);
}

// The rights a printer's (or the server's) default security descriptor grants the caller:
// everyone may print and read, administrators and the spooler itself may do everything.
thread_local bool openingAsSpooler = false;

DWORD grantedAccess(bool server) {
    if (PlatUserIsAdmin() || PlatThreadIsSpooler() || openingAsSpooler)
        return server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
    return (server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE) | READ_CONTROL | SYNCHRONIZE;
}

// The asked rights with generic rights mapped as the spooler maps them; false when the
// descriptor does not grant them all.
bool mapAccess(DWORD asked, bool server, DWORD* access) {
    const DWORD all = server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
    const DWORD read = server ? (READ_CONTROL | SERVER_ACCESS_ENUMERATE) : PRINTER_READ;
    const DWORD granted = grantedAccess(server);
    DWORD mapped =
        asked & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
    if (asked & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE))
        mapped |= read;
    if (asked & GENERIC_ALL)
        mapped |= all;
    if (asked & MAXIMUM_ALLOWED)
        mapped |= granted;
    *access = mapped;
    return (mapped & ~granted) == 0;
}

// Fails with ERROR_ACCESS_DENIED unless the handle was opened with every right of `needed`.
bool handleHas(const PrinterObject& p, DWORD needed) {
    if ((p.access & needed) == needed)
        return true;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

// Holds a handle's answer lock while it lives.
class AnswerLock {
  public:
    explicit AnswerLock(std::atomic<bool>& lock) : lock_(lock) {
        while (lock_.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
    }
    ~AnswerLock() { lock_.store(false, std::memory_order_release); }
    AnswerLock(const AnswerLock&) = delete;
    AnswerLock& operator=(const AnswerLock&) = delete;

  private:
    std::atomic<bool>& lock_;
};

// The printer handle this thread asked about last, with its object: a handle's value is never
// handed out twice, so while its object was not closed, the handle names it. The thread's
// reference keeps the object alive while it asks; ClosePrinter drops the closing thread's, and
// another thread's goes at its next question about another handle.
// Objects destroyed after the thread's own (at the thread's or the process's end) may still
// close printers: once the entry is gone, the thread asks through the handle table alone.
struct LastPrinter {
    HANDLE handle = nullptr;
    std::shared_ptr<PrinterObject> object;
    ~LastPrinter();
};
thread_local LastPrinter lastPrinter;
thread_local bool lastPrinterGone = false;
LastPrinter::~LastPrinter() {
    if (this == &lastPrinter)
        lastPrinterGone = true;
}

// The open printer (not server) object of the handle this thread asked about last; null for
// any other handle. Valid while the thread asks about no other handle.
[[gnu::hot]] PrinterObject* lastAskedPrinter(HANDLE h) {
    if (!h || lastPrinterGone)
        return nullptr;
    const LastPrinter& last = lastPrinter;
    if (h != last.handle)
        return nullptr;
    PrinterObject* p = last.object.get();
    return !p->closed.load(std::memory_order_acquire) && p->printer ? p : nullptr;
}

// A printer handle's object, with ERROR_INVALID_HANDLE when it is none.
[[gnu::hot]] std::shared_ptr<PrinterObject> printerOf(HANDLE h, bool allowServer = false) {
    LastPrinter* last = lastPrinterGone ? nullptr : &lastPrinter;
    std::shared_ptr<PrinterObject> p;
    if (h && last && h == last->handle)
        p = last->object;
    if (!p || p->closed.load(std::memory_order_acquire)) {
        // The type compared as it is (the class is final): cheaper than a cast that searches
        // bases.
        std::shared_ptr<PlatObject> object = PlatHandleLookup(h);
        const PlatObject* found = object.get();
        if (!found || typeid(*found) != typeid(PrinterObject)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        p = std::static_pointer_cast<PrinterObject>(std::move(object));
        if (last) {
            last->handle = h;
            last->object = p;
        }
    }
    if (!allowServer && p->name.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return p;
}

// The printer of a question that answers its size in `needed`: null with the last error set when
// the handle is none or `needed` is missing.
std::shared_ptr<PrinterObject> askedPrinter(HANDLE h, LPDWORD needed) {
    auto p = printerOf(h);
    if (p && !needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return p;
}

std::shared_ptr<const std::string> printerFile(PrinterObject& p) {
    std::lock_guard<std::mutex> lock(p.fileMutex);
    const uint64_t epoch = PlatRootEpoch();
    if (p.fileEpoch != epoch) {
        p.file = std::make_shared<const std::string>(SpoolPrinterFile(p.name));
        p.fileEpoch = epoch;
    }
    return p.file;
}

// The printer's state (shared, read-only), or null with the last error set when the printer
// was deleted meanwhile.
std::shared_ptr<const PlatStateDoc> viewPrinter(const std::string& file) {
    auto doc = SpoolView(file);
    if (!doc->Find("printer")) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    return doc;
}

// Lays out an answer: the fixed records first, then strings and device modes behind them. A
// first pass with no buffer only counts the bytes.
class Packer {
  public:
    Packer(LPBYTE buffer, size_t fixedSize) : base_(buffer), used_((fixedSize + 7) & ~size_t(7)) {}
    size_t Used() const { return used_; }
    LPWSTR Text(const std::u16string& text) {
        used_ = (used_ + 1) & ~size_t(1);
        auto* at = base_ ? reinterpret_cast<LPWSTR>(base_ + used_) : nullptr;
        if (at) {
            std::memcpy(at, text.data(), text.size() * 2);
            at[text.size()] = 0;
        }
        used_ += (text.size() + 1) * 2;
        return at;
    }
    LPWSTR TextOrNull(const std::u16string& text) { return text.empty() ? nullptr : Text(text); }
    LPWSTR MultiText(const std::vector<std::u16string>& items) {
        std::u16string all;
        for (const auto& i : items)
            all += i + u'\0';
        return Text(all);
    }
    LPDEVMODEW Devmode(const std::vector<uint8_t>& bytes) {
        if (bytes.empty())
            return nullptr;
        used_ = (used_ + 7) & ~size_t(7);
        auto* at = base_ ? reinterpret_cast<LPDEVMODEW>(base_ + used_) : nullptr;
        if (at)
            std::memcpy(at, bytes.data(), bytes.size());
        used_ += bytes.size();
        return at;
    }
    template <class T> T* Fixed(size_t index) {
        return base_ ? reinterpret_cast<T*>(base_) + index : nullptr;
    }

  private:
    LPBYTE base_;
    size_t used_;
};

// Runs the fill twice: to measure, then (when the buffer is large enough) to write.
template <class Fill>
BOOL packAnswer(LPBYTE buffer, DWORD size, LPDWORD needed, size_t fixedSize, Fill fill) {
    Packer measure(nullptr, fixedSize);
    fill(measure);
    if (needed)
        *needed = static_cast<DWORD>(measure.Used());
    if (!buffer || size < measure.Used()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memset(buffer, 0, measure.Used());
    Packer write(buffer, fixedSize);
    fill(write);
    return TRUE;
}

bool isConnection(const PlatStateDoc& doc) {
    return !SpoolField(doc, "printer", "ServerName").empty();
}

std::vector<uint8_t> devmodeFor(const PlatStateDoc& doc, int level) {
    if (level == 8)
        return SpoolBlock(doc, "devmode");
    std::vector<uint8_t> user = SpoolBlock(doc, SpoolUserDevmodeSection(PlatCurrentUser()));
    if (level == 9 || !user.empty())
        return user;
    return SpoolBlock(doc, "devmode");
}

DWORD jobCount(const PlatStateDoc& doc) {
    DWORD n = 0;
    for (const auto& s : doc.sections)
        n += s.name.rfind("job ", 0) == 0;
    return n;
}

size_t fixedSizeOf(DWORD level) {
    switch (level) {
    case 1:
        return sizeof(PRINTER_INFO_1W);
    case 2:
        return sizeof(PRINTER_INFO_2W);
    case 4:
        return sizeof(PRINTER_INFO_4W);
    case 5:
        return sizeof(PRINTER_INFO_5W);
    case 7:
        return sizeof(PRINTER_INFO_7W);
    case 8:
        return sizeof(PRINTER_INFO_8W);
    case 9:
        return sizeof(PRINTER_INFO_9W);
    default:
        return 0;
    }
}

// Writes printer information of one level into entry `index` of the answer.
void fillPrinter(Packer& p, size_t index, DWORD level, const PlatStateDoc& doc) {
    auto f = [&](const char* name) { return SpoolField(doc, "printer", name); };
    auto n = [&](const char* name) { return SpoolNumber(doc, "printer", name); };
    switch (level) {
    case 1: {
        auto* info = p.Fixed<PRINTER_INFO_1W>(index);
        LPWSTR description = p.Text(f("Name") + u"," + f("DriverName") + u"," + f("Location"));
        LPWSTR name = p.Text(f("Name"));
        LPWSTR comment = p.Text(f("Comment"));
        if (info)
            *info = {0x00800000u /*PRINTER_ENUM_ICON8*/, description, name, comment};
        break;
    }
    case 2: {
        auto* info = p.Fixed<PRINTER_INFO_2W>(index);
        PRINTER_INFO_2W v{};
        v.pServerName = p.TextOrNull(f("ServerName"));
        v.pPrinterName = p.Text(f("Name"));
        v.pShareName = p.Text(f("ShareName"));
        v.pPortName = p.Text(f("PortName"));
        v.pDriverName = p.Text(f("DriverName"));
        v.pComment = p.Text(f("Comment"));
        v.pLocation = p.Text(f("Location"));
        v.pSepFile = p.Text(f("SepFile"));
        v.pPrintProcessor = p.Text(f("PrintProcessor"));
        v.pDatatype = p.Text(f("Datatype"));
        v.pParameters = p.Text(f("Parameters"));
        // As on Windows, the device mode ends the answer: its bytes run to the answer's end.
        v.pDevMode = p.Devmode(devmodeFor(doc, 2));
        v.Attributes = n("Attributes");
        v.Priority = n("Priority");
        v.DefaultPriority = n("DefaultPriority");
        v.StartTime = n("StartTime");
        v.UntilTime = n("UntilTime");
        v.Status = n("Status");
        v.cJobs = jobCount(doc);
        if (info)
            *info = v;
        break;
    }
    case 4: {
        auto* info = p.Fixed<PRINTER_INFO_4W>(index);
        LPWSTR name = p.Text(f("Name"));
        LPWSTR server = p.TextOrNull(f("ServerName"));
        if (info)
            *info = {name, server, n("Attributes")};
        break;
    }
    case 5: {
        auto* info = p.Fixed<PRINTER_INFO_5W>(index);
        LPWSTR name = p.Text(f("Name"));
        LPWSTR port = p.Text(f("PortName"));
        if (info)
            *info = {name, port, n("Attributes"), 15000, 45000};
        break;
    }
    case 7: {
        auto* info = p.Fixed<PRINTER_INFO_7W>(index);
        LPWSTR guid = p.TextOrNull(f("ObjectGUID"));
        if (info)
            *info = {guid, n("DsAction")};
        break;
    }
    case 8:
    case 9: {
        auto* info = p.Fixed<PRINTER_INFO_8W>(index);
        LPDEVMODEW dm = p.Devmode(devmodeFor(doc, static_cast<int>(level)));
        if (info)
            info->pDevMode = dm;
        break;
    }
    default:
        break;
    }
}

// Where the fixed records hold their pointers.
constexpr size_t kInfo2Pointers[] = {
    offsetof(PRINTER_INFO_2W, pServerName),        offsetof(PRINTER_INFO_2W, pPrinterName),
    offsetof(PRINTER_INFO_2W, pShareName),         offsetof(PRINTER_INFO_2W, pPortName),
    offsetof(PRINTER_INFO_2W, pDriverName),        offsetof(PRINTER_INFO_2W, pComment),
    offsetof(PRINTER_INFO_2W, pLocation),          offsetof(PRINTER_INFO_2W, pDevMode),
    offsetof(PRINTER_INFO_2W, pSepFile),           offsetof(PRINTER_INFO_2W, pPrintProcessor),
    offsetof(PRINTER_INFO_2W, pDatatype),          offsetof(PRINTER_INFO_2W, pParameters),
    offsetof(PRINTER_INFO_2W, pSecurityDescriptor)};
constexpr size_t kDriverPointers[] = {
    offsetof(DRIVER_INFO_3W, pName),           offsetof(DRIVER_INFO_3W, pEnvironment),
    offsetof(DRIVER_INFO_3W, pDriverPath),     offsetof(DRIVER_INFO_3W, pDataFile),
    offsetof(DRIVER_INFO_3W, pConfigFile),     offsetof(DRIVER_INFO_3W, pHelpFile),
    offsetof(DRIVER_INFO_3W, pDependentFiles), offsetof(DRIVER_INFO_3W, pMonitorName),
    offsetof(DRIVER_INFO_3W, pDefaultDataType)};

constexpr size_t kNamePointer[] = {0};

// Writes driver information of one level.
void fillDriver(Packer& pk, DWORD level, const PlatStateDoc& doc) {
    auto f = [&](const char* name) { return SpoolField(doc, "driver", name); };
    if (level == 1) {
        auto* info = pk.Fixed<LPWSTR>(0);
        LPWSTR name = pk.Text(f("Name"));
        if (info)
            *info = name;
        return;
    }
    auto full = [&](const std::u16string& file) {
        return file.empty() ? file : std::u16string(QORV_DRIVER_DIR) + u"\\" + file;
    };
    DRIVER_INFO_3W v{};
    v.cVersion = SpoolNumber(doc, "driver", "Version");
    v.pName = pk.Text(f("Name"));
    v.pEnvironment = pk.Text(f("Environment"));
    v.pDriverPath = pk.Text(full(f("DriverFile")));
    v.pDataFile = pk.Text(full(f("DataFile")));
    v.pConfigFile = pk.Text(full(f("ConfigFile")));
    if (level == 3) {
        v.pHelpFile = pk.TextOrNull(full(f("HelpFile")));
        std::vector<std::u16string> files;
        std::u16string list = f("DependentFiles");
        for (size_t at = 0; at < list.size();) {
            size_t bar = list.find(u'|', at);
            if (bar == std::u16string::npos)
                bar = list.size();
            if (bar > at)
                files.push_back(full(list.substr(at, bar - at)));
            at = bar + 1;
        }
        v.pDependentFiles = pk.MultiText(files);
        v.pMonitorName = pk.TextOrNull(f("MonitorName"));
        v.pDefaultDataType = pk.Text(f("DefaultDataType"));
    }
    if (auto* info = pk.Fixed<DRIVER_INFO_3W>(0))
        std::memcpy(info, &v, level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W));
}

// Moves the pointers at `pointers` (offsets into the fixed record at `record`) that point into
// bytes made at `from` to the same places in bytes at `to`.
void relocate(uint8_t* record, std::span<const size_t> pointers, const uint8_t* from,
              const uint8_t* to) {
    const uintptr_t delta = reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from);
    for (size_t at : pointers) {
        uintptr_t field = 0;
        std::memcpy(&field, record + at, sizeof field);
        if (field) {
            field += delta;
            std::memcpy(record + at, &field, sizeof field);
        }
    }
}

// Hands out a kept answer: its bytes copied into the caller's buffer (after the two-call size
// protocol) and the pointers at `pointers` (offsets into the fixed record) moved into it. The
// pointers point into the bytes where they were made (`madeAt`; the bytes' own place unless
// they were copied since).
BOOL handOut(const std::vector<uint8_t>& kept, LPBYTE buffer, DWORD size, LPDWORD needed,
             std::span<const size_t> pointers, const uint8_t* madeAt = nullptr) {
    *needed = static_cast<DWORD>(kept.size());
    if (!buffer || size < kept.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, kept.data(), kept.size());
    relocate(buffer, pointers, madeAt ? madeAt : kept.data(), buffer);
    return TRUE;
}

// The level-2 record's pointers are its first words, one after another.
constexpr bool Info2PointersLeadTheRecord() {
    for (size_t i = 0; i < std::size(kInfo2Pointers); ++i)
        if (kInfo2Pointers[i] != i * sizeof(void*))
            return false;
    return true;
}
static_assert(Info2PointersLeadTheRecord());

// Moves one of a handle's kept copies to point into `buffer` (under its lock) and returns it: the
// first copy (beside the words read before it) unless only the second has not been asked into
// again since it was moved; when both have, they start over. Each set pointer word that leads the
// record is moved in one pass without a table of places.
[[gnu::hot, gnu::noinline]] int moveInfo2(PrinterObject& p, LPBYTE buffer) {
    const int copy = p.info2Again[0] && !p.info2Again[1] ? 1 : 0;
    if (p.info2Again[0] && p.info2Again[1])
        p.info2Again[1] = false;
    const uintptr_t delta =
        reinterpret_cast<uintptr_t>(buffer) - reinterpret_cast<uintptr_t>(p.info2MadeAt[copy]);
    uint8_t* record = p.info2Bytes[copy];
    for (size_t i = 0; i < std::size(kInfo2Pointers); ++i) {
        uintptr_t field = 0;
        std::memcpy(&field, record + i * sizeof field, sizeof field);
        field += field ? delta : 0;
        std::memcpy(record + i * sizeof field, &field, sizeof field);
    }
    p.info2MadeAt[copy] = buffer;
    p.info2Again[copy] = false;
    return copy;
}

// Hands out a handle's kept level-2 answer (under its lock): the copy that points into `buffer`
// when there is one (a plain copy), else one moved there.
[[gnu::hot]] BOOL handOutInfo2(PrinterObject& p, LPBYTE buffer, DWORD size, LPDWORD needed) {
    *needed = p.info2Size;
    if (!buffer || size < p.info2Size) [[unlikely]] {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    int copy = p.info2MadeAt[0] == buffer ? 0 : 1;
    if (p.info2MadeAt[copy] == buffer) [[likely]]
        p.info2Again[copy] = true;
    else
        copy = moveInfo2(p, buffer);
    std::memcpy(buffer, p.info2Bytes[copy], p.info2Size);
    return TRUE;
}

// The bytes of an answer made by `fill`, to keep.
template <class Fill> std::vector<uint8_t> answerBytes(size_t fixedSize, Fill fill) {
    DWORD length = 0;
    packAnswer(nullptr, 0, &length, fixedSize, fill);
    std::vector<uint8_t> bytes(length);
    packAnswer(bytes.data(), length, &length, fixedSize, fill);
    return bytes;
}

// The answers of the process that are made whole from a printer's state (and its driver's): per
// printer file and kind, the bytes with the views and the user they were made of. While those
// stay the same, so do the bytes: a handle opened for one question (as most are) finds them too.
struct KeptAnswer {
    std::shared_ptr<const PlatStateDoc> printer, driver;
    std::u16string user;
    std::string driverFile;
    std::vector<uint8_t> bytes;
};
// Driver answers go by their level.
enum class Kept { Info2 = 0, Driver1 = 1, Driver2 = 2, Driver3 = 3 };
std::mutex keptMutex;
std::map<std::pair<std::string, Kept>, KeptAnswer> keptAnswers;

KeptAnswer& keptAnswer(const std::string& file, Kept kind) {
    if (keptAnswers.size() >= 64)
        keptAnswers.clear();
    return keptAnswers[{file, kind}];
}

// The process's level-2 answer for the printer, made again only when the view of the printer's
// state or the user changed since it was made, handed out and (when the spooler's change count
// could be read) kept for the handle with the stamp read before it was made.
[[gnu::noinline]] BOOL makeInfo2(PrinterObject& p, LPBYTE buffer, DWORD size, LPDWORD needed,
                                 uint64_t epoch, uint64_t generation, bool counted,
                                 uint64_t count) {
    std::u16string user = PlatCurrentUser();
    const auto file = printerFile(p);
    auto doc = viewPrinter(*file);
    if (!doc)
        return FALSE;
    std::lock_guard<std::mutex> lock(keptMutex);
    KeptAnswer& kept = keptAnswer(*file, Kept::Info2);
    if (kept.bytes.empty() || kept.printer != doc || kept.user != user) {
        kept.bytes =
            answerBytes(sizeof(PRINTER_INFO_2W), [&](Packer& pk) { fillPrinter(pk, 0, 2, *doc); });
        kept.printer = std::move(doc);
        kept.user = std::move(user);
    }
    if (counted) {
        AnswerLock handleLock(p.info2Lock);
        p.KeepInfo2(kept.bytes, kept.bytes.data());
        p.info2Epoch = epoch;
        p.info2Count = count;
        p.info2Generation = generation;
    }
    return handOut(kept.bytes, buffer, size, needed, kInfo2Pointers);
}

// GetPrinterW level 2 (each context creation asks it): the handle's last answer while nothing
// it was made of can have changed (no spooler file written, the same root and user); else the
// process's answer (makeInfo2).
// The handle's kept level-2 answer handed out (the call's result in `handed`) while nothing it
// was made of can have changed; false when it must be made.
[[gnu::hot]] bool handOutKeptInfo2(PrinterObject& p, LPBYTE buffer, DWORD size, LPDWORD needed,
                                   BOOL* handed) {
    uint64_t count = 0;
    if (!SpoolChangeCount(&count))
        return false;
    const uint64_t epoch = PlatRootEpoch();
    const uint64_t generation = PlatEnvGeneration();
    AnswerLock lock(p.info2Lock);
    if (p.info2Size == 0 || p.info2Epoch != epoch || p.info2Count != count ||
        p.info2Generation != generation)
        return false;
    *handed = handOutInfo2(p, buffer, size, needed);
    return true;
}

[[gnu::hot]] BOOL answerInfo2(PrinterObject& p, LPBYTE buffer, DWORD size, LPDWORD needed) {
    // Read before the answer is made: a change meanwhile leaves a stamp that no longer holds.
    const uint64_t epoch = PlatRootEpoch();
    const uint64_t generation = PlatEnvGeneration();
    uint64_t count = 0;
    const bool counted = SpoolChangeCount(&count);
    if (counted) [[likely]] {
        AnswerLock lock(p.info2Lock);
        if (p.info2Size != 0 && p.info2Epoch == epoch && p.info2Count == count &&
            p.info2Generation == generation) [[likely]]
            return handOutInfo2(p, buffer, size, needed);
    }
    return makeInfo2(p, buffer, size, needed, epoch, generation, counted, count);
}

// A device mode handed in by a caller: its public and private parts.
bool readDevmode(const DEVMODEW* dm, std::vector<uint8_t>* bytes) {
    bytes->clear();
    if (!dm)
        return true;
    if (dm->dmSize < offsetof(DEVMODEW, dmFields) + 4 || dm->dmSize > 4096) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(dm);
    bytes->assign(p, p + dm->dmSize + dm->dmDriverExtra);
    return true;
}

// Applies a change to the printer's state under the state lock and saves it.
template <class Change> BOOL changePrinter(PrinterObject& p, Change change) {
    PlatStateLock lock;
    const std::string& file = *printerFile(p);
    auto view = viewPrinter(file);
    if (!view)
        return FALSE;
    PlatStateDoc doc = *view;
    if (!change(doc))
        return FALSE;
    // A change that leaves the state as it is writes nothing (the other processes' views of it
    // stay good).
    if (doc.SameContent(*view))
        return TRUE;
    if (!SpoolSaveState(file, doc))
        return FALSE; // the write's own error
    return TRUE;
}

// Renames the printer, as SetPrinterW level 2 does with a new pPrinterName: its state and the
// data of its jobs move to the new name, and every handle on it goes on under the new name.
// Stand-in: a handle that another process opened under the old name no longer finds the
// printer (Windows keeps it).
bool renamePrinter(PrinterObject& p, const std::u16string& to) {
    std::string why;
    if (to.rfind(u"\\\\", 0) == 0 || !qorv::MachineCheckPrinterName(to, &why)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return false;
    }
    PlatStateLock lock;
    const std::string from = *printerFile(p);
    auto view = viewPrinter(from);
    if (!view)
        return false;
    if (isConnection(*view)) {
        SetLastError(ERROR_INVALID_PRINTER_COMMAND);
        return false;
    }
    const std::u16string old = SpoolField(*view, "printer", "Name");
    if (old == to)
        return true;
    const std::string target = SpoolPrinterFile(to);
    const bool sameFile = target == from; // the name changes its letter case only
    if (!sameFile && SpoolView(target)->Find("printer")) {
        SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
        return false;
    }
    PlatStateDoc doc = *view;
    SpoolSetField(doc, "printer", "Name", to);
    if (!SpoolSaveState(target, doc))
        return false; // the write's own error
    if (!sameFile) {
        for (const auto& section : doc.sections)
            if (section.name.rfind("job ", 0) == 0) {
                const auto id =
                    static_cast<DWORD>(std::strtoul(section.name.c_str() + 4, nullptr, 10));
                PlatRenameBeneath(SpoolJobDataFile(old, id), SpoolJobDataFile(to, id));
            }
        SpoolDeletePrinter(from);
    }
    std::lock_guard<std::mutex> guard(openMutex);
    for (const auto& w : openPrinters)
        if (auto other = w.lock(); other && PlatEqualNoCase(other->name, old)) {
            std::lock_guard<std::mutex> file(other->fileMutex);
            other->name = to;
            other->fileEpoch = ~uint64_t{0};
        }
    return true;
}

DWORD getData(HANDLE printer, std::u16string_view key, LPCWSTR valueName, LPDWORD type, LPBYTE data,
              DWORD size, LPDWORD needed) {
    auto p = printerOf(printer);
    if (!p)
        return ERROR_INVALID_HANDLE;
    if (!needed || !valueName)
        return ERROR_INVALID_PARAMETER;
    auto doc = viewPrinter(*printerFile(*p));
    if (!doc)
        return ERROR_INVALID_PRINTER_NAME;
    // The names in the file's form and the value, in buffers the thread keeps (drivers ask
    // printer data many times a load).
    thread_local std::string section, name;
    thread_local std::vector<uint8_t> bytes;
    section.assign(SpoolDataSection(u"")); // the sections' common start, then the key
    PlatAppendUtf8(&section, key);
    name.clear();
    PlatAppendUtf8(&name, std::u16string_view(valueName, PlatWideLength(valueName)));
    const std::string* text = doc->Get(section, name);
    DWORD storedType = 0;
    if (!text || !PlatDecodeValue(*text, &storedType, &bytes))
        return ERROR_FILE_NOT_FOUND;
    *needed = static_cast<DWORD>(bytes.size());
    if (type)
        *type = storedType;
    if (!data || size < bytes.size())
        return ERROR_MORE_DATA;
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

DWORD setData(HANDLE printer, const std::u16string& key, LPCWSTR valueName, DWORD type,
              const BYTE* data, DWORD size) {
    auto p = printerOf(printer);
    if (!p)
        return ERROR_INVALID_HANDLE;
    if (!handleHas(*p, PRINTER_ACCESS_ADMINISTER))
        return ERROR_ACCESS_DENIED;
    if (!valueName || (!data && size) || key.empty())
        return ERROR_INVALID_PARAMETER;
    std::string name = PlatToUtf8(PlatWide(valueName));
    std::string value = PlatEncodeValue(type, data, size);
    BOOL ok = changePrinter(*p, [&](PlatStateDoc& doc) {
        doc.Set(SpoolDataSection(key), name, value);
        return true;
    });
    return ok ? ERROR_SUCCESS : GetLastError();
}

DWORD deleteData(HANDLE printer, const std::u16string& key, LPCWSTR valueName) {
    auto p = printerOf(printer);
    if (!p)
        return ERROR_INVALID_HANDLE;
    if (!handleHas(*p, PRINTER_ACCESS_ADMINISTER))
        return ERROR_ACCESS_DENIED;
    if (!valueName)
        return ERROR_INVALID_PARAMETER;
    std::string name = PlatToUtf8(PlatWide(valueName));
    bool found = true;
    BOOL ok = changePrinter(*p, [&](PlatStateDoc& doc) {
        found = doc.Remove(SpoolDataSection(key), name);
        return found;
    });
    if (!found)
        return ERROR_FILE_NOT_FOUND;
    return ok ? ERROR_SUCCESS : GetLastError();
}

bool validEnvironment(LPCWSTR environment) {
    return !environment || PlatEqualNoCase(PlatWide(environment), u"Windows x64");
}

void fillJob(Packer& p, DWORD level, const PlatStateDoc& doc, const std::string& section,
             const std::u16string& printerName) {
    auto f = [&](const char* name) { return SpoolField(doc, section, name); };
    auto n = [&](const char* name) { return SpoolNumber(doc, section, name); };
    SYSTEMTIME submitted{};
    std::vector<uint8_t> st = SpoolBlock(doc, section + " submitted");
    if (st.size() == sizeof submitted)
        std::memcpy(&submitted, st.data(), sizeof submitted);
    if (level == 1) {
        auto* info = p.Fixed<JOB_INFO_1W>(0);
        JOB_INFO_1W v{};
        v.JobId = n("JobId");
        v.pPrinterName = p.Text(printerName);
        v.pMachineName = p.Text(f("MachineName"));
        v.pUserName = p.Text(f("UserName"));
        v.pDocument = p.Text(f("Document"));
        v.pDatatype = p.Text(f("Datatype"));
        v.pStatus = p.TextOrNull(f("StatusText"));
        v.Status = n("Status");
        v.Priority = n("Priority");
        v.Position = n("Position");
        v.TotalPages = n("TotalPages");
        v.PagesPrinted = n("PagesPrinted");
        v.Submitted = submitted;
        if (info)
            *info = v;
        return;
    }
    auto* info = p.Fixed<JOB_INFO_2W>(0);
    JOB_INFO_2W v{};
    v.JobId = n("JobId");
    v.pPrinterName = p.Text(printerName);
    v.pMachineName = p.Text(f("MachineName"));
    v.pUserName = p.Text(f("UserName"));
    v.pDocument = p.Text(f("Document"));
    v.pNotifyName = p.Text(f("UserName"));
    v.pDatatype = p.Text(f("Datatype"));
    v.pPrintProcessor = p.Text(u"winprint");
    v.pParameters = p.Text(u"");
    v.pDriverName = p.Text(SpoolField(doc, "printer", "DriverName"));
    v.pDevMode = p.Devmode(SpoolBlock(doc, section + " devmode"));
    v.pStatus = p.TextOrNull(f("StatusText"));
    v.Status = n("Status");
    v.Priority = n("Priority");
    v.Position = n("Position");
    v.TotalPages = n("TotalPages");
    v.Size = n("Size");
    v.Submitted = submitted;
    v.PagesPrinted = n("PagesPrinted");
    if (info)
        *info = v;
}

// Stand-in: a level that Windows answers but the stand-in does not carry out fails with
// ERROR_CALL_NOT_IMPLEMENTED; any other unknown level with ERROR_INVALID_LEVEL.
BOOL refuseLevel(bool knownToWindows) {
    SetLastError(knownToWindows ? static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED)
                                : static_cast<DWORD>(ERROR_INVALID_LEVEL));
    return FALSE;
}

} // namespace

std::vector<SpoolOpenRecord> SpoolOpenLog() {
    std::lock_guard<std::mutex> lock(logMutex);
    return openLog;
}

void SpoolClearOpenLog() {
    std::lock_guard<std::mutex> lock(logMutex);
    openLog.clear();
}

HANDLE SpoolOpenAsSpooler(const std::u16string& name) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    openingAsSpooler = true;
    BOOL opened = SpoolOpen(name.c_str(), &printer, &defaults);
    openingAsSpooler = false;
    return opened ? printer : nullptr;
}

namespace {
// GetPrinterW's answers other than a handle's kept level-2 one.
[[gnu::noinline]] BOOL answerPrinter(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size,
                                     LPDWORD needed) {
    auto p = askedPrinter(printer, needed);
    if (!p)
        return FALSE;
    size_t fixed = fixedSizeOf(level);
    if (fixed == 0)
        return refuseLevel(level == 3 || level == 6);
    if (level == 2)
        return answerInfo2(*p, buffer, size, needed);
    auto doc = viewPrinter(*printerFile(*p));
    if (!doc)
        return FALSE;
    return packAnswer(buffer, size, needed, fixed,
                      [&](Packer& pk) { fillPrinter(pk, 0, level, *doc); });
}
} // namespace

BOOL SpoolOpen(const WCHAR* printerName, HANDLE* printer, PRINTER_DEFAULTSW* defaults) {
    if (!printer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *printer = nullptr;
    std::u16string asked = PlatWide(printerName);
    const bool server = asked.empty();
    DWORD access = 0;
    const bool allowed = mapAccess(defaults && defaults->DesiredAccess
                                       ? defaults->DesiredAccess
                                       : (server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE),
                                   server, &access);
    auto object = std::make_shared<PrinterObject>();
    object->access = access;
    if (!asked.empty()) {
        auto view = SpoolView(SpoolPrinterFile(asked));
        const PlatStateDoc& doc = *view;
        if (!doc.Find("printer")) {
            std::lock_guard<std::mutex> lock(logMutex);
            openLog.push_back({asked, access, false});
            SetLastError(ERROR_INVALID_PRINTER_NAME);
            return FALSE;
        }
        // A connection made by another user is not there for this one.
        const std::u16string owner = SpoolField(doc, "printer", "ConnectionUser");
        if (!owner.empty() && lstrcmpiW(owner.c_str(), PlatUserName().c_str()) != 0) {
            std::lock_guard<std::mutex> lock(logMutex);
            openLog.push_back({asked, access, false});
            SetLastError(ERROR_INVALID_PRINTER_NAME);
            return FALSE;
        }
        object->name = SpoolField(doc, "printer", "Name");
        object->printer = !object->name.empty();
        if (object->printer)
            rememberOpen(object);
        bool refused = !allowed || (access & SpoolNumber(doc, "printer", "RefusedAccess")) != 0;
        {
            std::lock_guard<std::mutex> lock(logMutex);
            openLog.push_back({asked, access, !refused});
        }
        if (refused) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    } else {
        {
            std::lock_guard<std::mutex> lock(logMutex);
            openLog.push_back({asked, access, allowed});
        }
        if (!allowed) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    *printer = PlatHandleAdd(object);
    return TRUE;
}

extern "C" {

BOOL WINAPI OpenPrinterW(LPWSTR printerName, LPHANDLE printer, PRINTER_DEFAULTSW* defaults) {
    return SpoolOpen(printerName, printer, defaults);
}

BOOL PlatPrinterOfHandle(HANDLE printer, std::u16string* name, DWORD* access) {
    auto p = printerOf(printer);
    if (!p)
        return FALSE;
    *name = p->name;
    *access = p->access;
    return TRUE;
}

BOOL WINAPI ClosePrinter(HANDLE printer) {
    auto p = printerOf(printer, true);
    if (!p)
        return FALSE;
    p->closed.store(true, std::memory_order_release);
    if (!lastPrinterGone) {
        lastPrinter.handle = nullptr;
        lastPrinter.object.reset();
    }
    return PlatHandleClose(printer) ? TRUE : FALSE;
}

[[gnu::hot]] BOOL WINAPI GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size,
                                     LPDWORD needed) {
    // Level 2 of the handle asked last, while its kept answer holds: no reference taken.
    if (level == 2 && needed) {
        BOOL handed = FALSE;
        if (PrinterObject* last = lastAskedPrinter(printer);
            last && handOutKeptInfo2(*last, buffer, size, needed, &handed)) [[likely]]
            return handed;
    }
    return answerPrinter(printer, level, buffer, size, needed);
}

BOOL WINAPI SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command) {
    auto p = printerOf(printer);
    if (!p)
        return FALSE;
    if (level != 0 && !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A user's own device mode needs only the right to print; everything else changes the
    // printer for all its users.
    if (!handleHas(*p, level == 9 ? PRINTER_ACCESS_USE : PRINTER_ACCESS_ADMINISTER))
        return FALSE;
    std::vector<uint8_t> devmode;
    switch (level) {
    case 0:
        return changePrinter(*p, [&](PlatStateDoc& doc) {
            DWORD status = SpoolNumber(doc, "printer", "Status");
            switch (command) {
            case PRINTER_CONTROL_PAUSE:
                status |= PRINTER_STATUS_PAUSED;
                break;
            case PRINTER_CONTROL_RESUME:
                status &= ~PRINTER_STATUS_PAUSED;
                break;
            case PRINTER_CONTROL_PURGE:
                std::erase_if(doc.sections,
                              [](const auto& s) { return s.name.rfind("job ", 0) == 0; });
                break;
            case PRINTER_CONTROL_SET_STATUS:
                if (!info) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return false;
                }
                std::memcpy(&status, info, sizeof status);
                break;
            default:
                SetLastError(ERROR_INVALID_PARAMETER);
                return false;
            }
            SpoolSetNumber(doc, "printer", "Status", status);
            return true;
        });
    case 2: {
        const auto* v = reinterpret_cast<const PRINTER_INFO_2W*>(info);
        if (!readDevmode(v->pDevMode, &devmode))
            return FALSE;
        if (v->pPrinterName && PlatWide(v->pPrinterName) != p->name &&
            !renamePrinter(*p, PlatWide(v->pPrinterName)))
            return FALSE;
        return changePrinter(*p, [&](PlatStateDoc& doc) {
            auto text = [&](const char* name, LPWSTR value) {
                SpoolSetField(doc, "printer", name, PlatWide(value));
            };
            text("ShareName", v->pShareName);
            if (v->pPortName)
                text("PortName", v->pPortName);
            if (v->pDriverName)
                text("DriverName", v->pDriverName);
            text("Comment", v->pComment);
            text("Location", v->pLocation);
            text("SepFile", v->pSepFile);
            if (v->pPrintProcessor)
                text("PrintProcessor", v->pPrintProcessor);
            if (v->pDatatype)
                text("Datatype", v->pDatatype);
            text("Parameters", v->pParameters);
            SpoolSetNumber(doc, "printer", "Attributes", v->Attributes);
            SpoolSetNumber(doc, "printer", "Priority", v->Priority);
            SpoolSetNumber(doc, "printer", "DefaultPriority", v->DefaultPriority);
            SpoolSetNumber(doc, "printer", "StartTime", v->StartTime);
            SpoolSetNumber(doc, "printer", "UntilTime", v->UntilTime);
            if (!devmode.empty())
                SpoolSetBlock(doc, "devmode", devmode);
            return true;
        });
    }
    case 4: {
        const auto* v = reinterpret_cast<const PRINTER_INFO_4W*>(info);
        return changePrinter(*p, [&](PlatStateDoc& doc) {
            SpoolSetNumber(doc, "printer", "Attributes", v->Attributes);
            return true;
        });
    }
    case 5: {
        const auto* v = reinterpret_cast<const PRINTER_INFO_5W*>(info);
        return changePrinter(*p, [&](PlatStateDoc& doc) {
            SpoolSetNumber(doc, "printer", "Attributes", v->Attributes);
            if (v->pPortName)
                SpoolSetField(doc, "printer", "PortName", PlatWide(v->pPortName));
            return true;
        });
    }
    case 7: {
        const auto* v = reinterpret_cast<const PRINTER_INFO_7W*>(info);
        return changePrinter(*p, [&](PlatStateDoc& doc) {
            DWORD attributes = SpoolNumber(doc, "printer", "Attributes");
            if (v->dwAction & (DSPRINT_PUBLISH | DSPRINT_UPDATE | DSPRINT_REPUBLISH))
                attributes |= PRINTER_ATTRIBUTE_PUBLISHED;
            if (v->dwAction & DSPRINT_UNPUBLISH)
                attributes &= ~PRINTER_ATTRIBUTE_PUBLISHED;
            SpoolSetNumber(doc, "printer", "Attributes", attributes);
            SpoolSetNumber(doc, "printer", "DsAction", v->dwAction);
            return true;
        });
    }
    case 8:
    case 9: {
        const auto* v = reinterpret_cast<const PRINTER_INFO_8W*>(info);
        if (!readDevmode(v->pDevMode, &devmode))
            return FALSE;
        std::string section =
            level == 8 ? std::string("devmode") : SpoolUserDevmodeSection(PlatCurrentUser());
        return changePrinter(*p, [&](PlatStateDoc& doc) {
            SpoolSetBlock(doc, section, devmode);
            return true;
        });
    }
    default:
        return refuseLevel(level == 3 || level == 6);
    }
}

BOOL WINAPI EnumPrintersW(DWORD flags, LPWSTR, DWORD level, LPBYTE buffer, DWORD size,
                          LPDWORD needed, LPDWORD returned) {
    if (!needed || !returned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *returned = 0;
    size_t fixed = fixedSizeOf(level);
    if (fixed == 0 || level > 5) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::vector<PlatStateDoc> docs;
    for (const std::string& file : SpoolPrinterFiles()) {
        PlatStateDoc doc = *SpoolView(file);
        if (!doc.Find("printer"))
            continue;
        bool connection = isConnection(doc);
        bool wanted = (!connection && (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME))) ||
                      (connection && (flags & (PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_NAME))) ||
                      ((flags & PRINTER_ENUM_DEFAULT) &&
                       (SpoolNumber(doc, "printer", "Attributes") & PRINTER_ATTRIBUTE_DEFAULT));
        if (wanted)
            docs.push_back(std::move(doc));
    }
    // Local printers come first, then the connections.
    std::stable_partition(docs.begin(), docs.end(),
                          [](const PlatStateDoc& d) { return !isConnection(d); });
    BOOL ok = packAnswer(buffer, size, needed, fixed * docs.size(), [&](Packer& pk) {
        for (size_t i = 0; i < docs.size(); ++i)
            fillPrinter(pk, i, level, docs[i]);
    });
    if (ok)
        *returned = static_cast<DWORD>(docs.size());
    return ok;
}

BOOL WINAPI GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer,
                              DWORD size, LPDWORD needed) {
    auto p = askedPrinter(printer, needed);
    if (!p)
        return FALSE;
    if (level < 1 || level > 3)
        return refuseLevel((level >= 4 && level <= 6) || level == 8);
    const auto file = printerFile(*p);
    auto printerDoc = viewPrinter(*file);
    if (!printerDoc)
        return FALSE;
    std::lock_guard<std::mutex> lock(keptMutex);
    KeptAnswer& kept = keptAnswer(*file, static_cast<Kept>(level));
    if (kept.printer != printerDoc) {
        kept.driverFile = SpoolDriverFile(SpoolField(*printerDoc, "printer", "DriverName"));
        kept.printer = std::move(printerDoc);
        kept.bytes.clear();
    }
    auto driverDoc = SpoolView(kept.driverFile);
    const PlatStateDoc& doc = *driverDoc;
    if (!doc.Find("driver") || !validEnvironment(environment) ||
        (environment &&
         !PlatEqualNoCase(PlatWide(environment), SpoolField(doc, "driver", "Environment")))) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return FALSE;
    }
    if (kept.bytes.empty() || kept.driver != driverDoc)
        kept.bytes = answerBytes(level == 1   ? sizeof(LPWSTR)
                                 : level == 2 ? sizeof(DRIVER_INFO_2W)
                                              : sizeof(DRIVER_INFO_3W),
                                 [&](Packer& pk) { fillDriver(pk, level, doc); });
    kept.driver = std::move(driverDoc);
    // Level 1 is the name's pointer alone; level 2 holds the first five texts of level 3.
    return handOut(kept.bytes, buffer, size, needed,
                   level == 1   ? std::span<const size_t>(kNamePointer)
                   : level == 2 ? std::span<const size_t>(kDriverPointers, 5)
                                : std::span<const size_t>(kDriverPointers));
}

BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR, LPWSTR environment, DWORD level, LPBYTE buffer,
                                       DWORD size, LPDWORD needed) {
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    if (!validEnvironment(environment)) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    std::u16string dir = QORV_DRIVER_ROOT_DIR;
    *needed = static_cast<DWORD>((dir.size() + 1) * 2);
    if (!buffer || size < *needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, dir.c_str(), *needed);
    return TRUE;
}

DWORD WINAPI GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data,
                             DWORD size, LPDWORD needed) {
    return getData(printer, SPLDS_DRIVER_KEY, valueName, type, data, size, needed);
}
DWORD WINAPI SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type, LPBYTE data,
                             DWORD size) {
    return setData(printer, SPLDS_DRIVER_KEY, valueName, type, data, size);
}
DWORD WINAPI DeletePrinterDataW(HANDLE printer, LPWSTR valueName) {
    return deleteData(printer, SPLDS_DRIVER_KEY, valueName);
}
DWORD WINAPI GetPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, LPDWORD type,
                               LPBYTE data, DWORD size, LPDWORD needed) {
    if (!keyName || !*keyName)
        return ERROR_INVALID_PARAMETER;
    return getData(printer, std::u16string_view(keyName, PlatWideLength(keyName)), valueName, type,
                   data, size, needed);
}
DWORD WINAPI SetPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, DWORD type,
                               LPBYTE data, DWORD size) {
    return setData(printer, PlatWide(keyName), valueName, type, data, size);
}
DWORD WINAPI DeletePrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName) {
    if (!keyName || !*keyName)
        return ERROR_INVALID_PARAMETER;
    return deleteData(printer, PlatWide(keyName), valueName);
}

BOOL WINAPI EnumFormsW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                       LPDWORD returned) {
    if (!printerOf(printer, true))
        return FALSE;
    if (!needed || !returned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *returned = 0;
    if (level != 1)
        return refuseLevel(level == 2);
    std::vector<SpoolForm> forms = SpoolForms();
    BOOL ok =
        packAnswer(buffer, size, needed, sizeof(FORM_INFO_1W) * forms.size(), [&](Packer& pk) {
            for (size_t i = 0; i < forms.size(); ++i) {
                auto* info = pk.Fixed<FORM_INFO_1W>(i);
                LPWSTR name = pk.Text(forms[i].name);
                if (info)
                    *info = {forms[i].flags,
                             name,
                             {forms[i].width, forms[i].height},
                             {0, 0, forms[i].width, forms[i].height}};
            }
        });
    if (ok)
        *returned = static_cast<DWORD>(forms.size());
    return ok;
}

BOOL WINAPI GetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size,
                    LPDWORD needed) {
    auto p = askedPrinter(printer, needed);
    if (!p)
        return FALSE;
    if (level != 1 && level != 2)
        return refuseLevel(level == 3 || level == 4);
    auto view = viewPrinter(*printerFile(*p));
    if (!view)
        return FALSE;
    const PlatStateDoc& doc = *view;
    std::string section = "job " + std::to_string(jobId);
    if (!doc.Find(section)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string name = SpoolField(doc, "printer", "Name");
    return packAnswer(buffer, size, needed, level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W),
                      [&](Packer& pk) { fillJob(pk, level, doc, section, name); });
}

DWORD WINAPI StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo) {
    auto p = printerOf(printer);
    if (!p)
        return 0;
    if (level != 1 || !docInfo) {
        SetLastError(level != 1 ? static_cast<DWORD>(ERROR_INVALID_LEVEL)
                                : static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return 0;
    }
    if (!(p->access & PRINTER_ACCESS_USE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    if (p->docFile) {
        SetLastError(ERROR_INVALID_PRINTER_STATE);
        return 0;
    }
    const auto* info = reinterpret_cast<const DOC_INFO_1W*>(docInfo);
    std::string path;
    if (info->pOutputFile && info->pOutputFile[0] && !PlatMapPath(info->pOutputFile, &path)) {
        SetLastError(PlatMapLeftRoot() ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        return 0;
    }
    // The output file is opened as the client: its rights, and never through a link.
    std::FILE* output = nullptr;
    if (!path.empty()) {
        struct stat st {};
        const bool exists = PlatStatBeneath(path, &st, false);
        if (exists ? !PlatFileAllowed(path, false, kFileWriteData)
                   : !PlatFileMayCreate(path, false))
            return 0;
        const int fd =
            PlatOpenBeneath(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 || !(output = ::fdopen(fd, "wb"))) {
            if (fd >= 0)
                ::close(fd);
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        if (!exists)
            PlatFileCreated(path);
    }
    qorv::JobSpec job;
    job.printer = p->name;
    job.document = info->pDocName ? info->pDocName : u"";
    job.userName = PlatCurrentUser();
    job.datatype = info->pDatatype ? info->pDatatype : u"RAW";
    std::string error;
    SetLastError(ERROR_SUCCESS);
    DWORD id = qorv::MachineAddJob(job, &error);
    if (id == 0) {
        if (output)
            std::fclose(output);
        // A queue that could not be written says why (a full disk); else the printer is gone.
        if (GetLastError() == ERROR_SUCCESS)
            SetLastError(ERROR_INVALID_PRINTER_NAME);
        return 0;
    }
    if (path.empty())
        path = SpoolJobDataFile(p->name, id);
    // The spooler's own job file is made new in the spool folder: whatever its name held there
    // (a link, a file linked elsewhere too) is replaced, never written through.
    std::FILE* f = output;
    if (!f) {
        const int fd = PlatCreateReplacing(path, 0644);
        f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (!f) {
            const DWORD cause = PlatErrorFromErrno(errno, path);
            if (fd >= 0)
                ::close(fd);
            qorv::EngineRemoveJob(p->name, id); // a job without its data is never queued
            SetLastError(cause);
            return 0;
        }
    }
    // The job's bytes gather in a large buffer: a driver writes its stream a few kilobytes a
    // call, and a system call for each made the file's writes most of a large job's time.
    if (!p->docBuffer)
        p->docBuffer = std::make_unique_for_overwrite<char[]>(kDocBuffer);
    std::setvbuf(f, p->docBuffer.get(), _IOFBF, kDocBuffer);
    p->docJob = id;
    p->docPath = path;
    p->docFile = f;
    return id;
}

BOOL WINAPI WritePrinter(HANDLE printer, LPVOID bytes, DWORD count, LPDWORD written) {
    auto p = printerOf(printer);
    if (!p)
        return FALSE;
    if (!written || (!bytes && count)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *written = 0;
    if (!p->docFile) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return FALSE;
    }
    // A write the file refuses shows here or, still in the buffer, when the document ends.
    size_t n = count ? std::fwrite(bytes, 1, count, p->docFile) : 0;
    *written = static_cast<DWORD>(n);
    if (n != count) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}

namespace {
BOOL endDocument(HANDLE printer, bool drop) {
    auto p = printerOf(printer);
    if (!p)
        return FALSE;
    if (!p->docFile) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return FALSE;
    }
    bool ok = std::fclose(p->docFile) == 0;
    p->docFile = nullptr;
    if (drop) {
        PlatRemoveBeneath(p->docPath, false);
        qorv::EngineRemoveJob(p->name, p->docJob); // an aborted job leaves the queue
    }
    p->docJob = 0;
    p->docPath.clear();
    if (!ok && !drop) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}
} // namespace

BOOL WINAPI EndDocPrinter(HANDLE printer) {
    return endDocument(printer, false);
}

BOOL WINAPI AbortPrinter(HANDLE printer) {
    return endDocument(printer, true);
}
}
