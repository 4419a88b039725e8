#include "spool_store.h"

#include "plat_hot.h"
#include "plat_paths.h"
#include "plat_util.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string fileKey(const std::u16string& name) {
    return PlatEscape(PlatToUtf8(PlatFold(name)), "/\\:*?\"<>|");
}

// The forms every spooler has, in paper-size order (form index = paper size - 1).
const SpoolForm kBuiltinForms[] = {
    {u"Letter", 1, 215900, 279400},
    {u"Letter Small", 1, 215900, 279400},
    {u"Tabloid", 1, 279400, 431800},
    {u"Ledger", 1, 431800, 279400},
    {u"Legal", 1, 215900, 355600},
    {u"Statement", 1, 139700, 215900},
    {u"Executive", 1, 184150, 266700},
    {u"A3", 1, 297000, 420000},
    {u"A4", 1, 210000, 297000},
    {u"A4 Small", 1, 210000, 297000},
    {u"A5", 1, 148000, 210000},
    {u"B4 (JIS)", 1, 257000, 364000},
    {u"B5 (JIS)", 1, 182000, 257000},
    {u"Folio", 1, 215900, 330200},
    {u"Quarto", 1, 215000, 275000},
    {u"10x14", 1, 254000, 355600},
    {u"11x17", 1, 279400, 431800},
    {u"Note", 1, 215900, 279400},
    {u"Envelope #9", 1, 98425, 225425},
    {u"Envelope #10", 1, 104775, 241300},
    {u"Envelope #11", 1, 114300, 263525},
    {u"Envelope #12", 1, 120650, 279400},
    {u"Envelope #14", 1, 127000, 292100},
    {u"C size sheet", 1, 431800, 558800},
    {u"D size sheet", 1, 558800, 863600},
    {u"E size sheet", 1, 863600, 1117600},
    {u"Envelope DL", 1, 110000, 220000},
    {u"Envelope C5", 1, 162000, 229000},
    {u"Envelope C3", 1, 324000, 458000},
    {u"Envelope C4", 1, 229000, 324000},
    {u"Envelope C6", 1, 114000, 162000},
    {u"Envelope C65", 1, 114000, 229000},
    {u"Envelope B4", 1, 250000, 353000},
    {u"Envelope B5", 1, 176000, 250000},
    {u"Envelope B6", 1, 176000, 125000},
    {u"Envelope", 1, 110000, 230000},
    {u"Envelope Monarch", 1, 98425, 190500},
    {u"6 3/4 Envelope", 1, 92075, 165100},
    {u"US Std Fanfold", 1, 377825, 279400},
    {u"German Std Fanfold", 1, 215900, 304800},
    {u"German Legal Fanfold", 1, 215900, 330200},
    {u"B4 (ISO)", 1, 250000, 353000},
    {u"Japanese Postcard", 1, 100000, 148000},
};
} // namespace

std::string SpoolPrinterFile(const std::u16string& printerName) {
    return PlatStateDir() + "/spooler/printers/" + fileKey(printerName) + ".ini";
}

std::string SpoolJobDataFile(const std::u16string& printerName, DWORD jobId) {
    return PlatStateDir() + "/spooler/printers/" + fileKey(printerName) + ".job" +
           std::to_string(jobId) + ".spl";
}

std::string SpoolDriverFile(const std::u16string& driverName) {
    return PlatStateDir() + "/spooler/drivers/" + fileKey(driverName) + ".ini";
}

std::string SpoolFormsFile() {
    return PlatStateDir() + "/spooler/forms.ini";
}

std::vector<std::string> SpoolPrinterFiles() {
    std::vector<std::string> files;
    const std::string dir = PlatStateDir() + "/spooler/printers";
    std::vector<std::string> names;
    if (PlatListFolder(dir, &names))
        for (const std::string& name : names)
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ini") == 0 &&
                name.find(".qorvtmp-") == std::string::npos)
                files.push_back(dir + "/" + name);
    std::sort(files.begin(), files.end());
    return files;
}

namespace {
// The change count's file of the current root, kept open and mapped read-only; a root set anew
// (even the same folder) is attached anew.
class ChangeCounter {
  public:
    ~ChangeCounter() { Detach(); }
    bool Read(uint64_t* count) {
        // Once the current root's count is mapped, a read takes no lock.
        const PlatCountMapping* mapped = platHot.changeCount.load(std::memory_order_acquire);
        if (mapped && mapped->epoch == PlatRootEpoch()) {
            *count = __atomic_load_n(mapped->view, __ATOMIC_ACQUIRE);
            return true;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (!Attach())
            return false;
        *count = __atomic_load_n(view_, __ATOMIC_ACQUIRE);
        return true;
    }
    // Writers hold the machine-wide state lock, so no two raise it at once. A count that cannot
    // be written leaves this process without one: it looks at the files from then on. True with
    // the count before the raise when it was raised.
    bool Raise(uint64_t* before) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!Attach())
            return false;
        *before = __atomic_load_n(view_, __ATOMIC_ACQUIRE);
        const uint64_t next = *before + 1;
        if (::pwrite(fd_, &next, sizeof next, 0) != static_cast<ssize_t>(sizeof next))
            return Unmapped();
        return true;
    }

  private:
    bool Attach() {
        const uint64_t epoch = PlatRootEpoch();
        if (epoch == epoch_)
            return view_ != nullptr;
        Detach();
        epoch_ = epoch;
        const std::string dir = PlatStateDir() + "/spooler";
        PlatMakeDirs(dir);
        // Written in place: a link out of the root or a file linked elsewhere too is refused (the
        // files are looked at instead).
        fd_ = PlatOpenBeneath(dir + "/changes", O_RDWR | O_CREAT, 0644);
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || (st.st_size < 8 && ::ftruncate(fd_, 8) != 0))
            return Unmapped();
        void* view = ::mmap(nullptr, 8, PROT_READ, MAP_SHARED, fd_, 0);
        if (view == MAP_FAILED)
            return Unmapped();
        view_ = static_cast<const uint64_t*>(view);
        const PlatCountMapping* mapping = nullptr;
        if (firstUsed_ < std::size(platHot.firstMappings)) {
            PlatCountMapping& first = platHot.firstMappings[firstUsed_++];
            first = PlatCountMapping{epoch_, view_};
            mapping = &first;
        } else {
            mappings_.push_back(
                std::make_unique<const PlatCountMapping>(PlatCountMapping{epoch_, view_}));
            mapping = mappings_.back().get();
        }
        platHot.changeCount.store(mapping, std::memory_order_release);
        return true;
    }
    // No count for this root (the epoch stays): false.
    bool Unmapped() {
        const uint64_t epoch = epoch_;
        Detach();
        epoch_ = epoch;
        return false;
    }
    // A root's mapping is never unmapped: a reader without the lock may still hold it. The
    // process keeps a page for each root it counted changes under.
    void Detach() {
        platHot.changeCount.store(nullptr, std::memory_order_release);
        if (fd_ >= 0)
            ::close(fd_);
        view_ = nullptr;
        fd_ = -1;
        epoch_ = ~uint64_t{0};
    }
    std::mutex mutex_;
    uint64_t epoch_ = ~uint64_t{0};
    int fd_ = -1;
    const uint64_t* view_ = nullptr;
    // Every root's mapping so far (the first ones in platHot.firstMappings); the one attached
    // last, for the reads without the lock, is platHot.changeCount.
    size_t firstUsed_ = 0;
    std::vector<std::unique_ptr<const PlatCountMapping>> mappings_;
};

ChangeCounter changeCounter;

// The spooler's files as this process last read or wrote them, each with the change count it
// was good at. A view read at count N holds while the count is N: every writer raises the count
// after its file is on the disk (a file edited behind the spooler's back is told through
// MachinePrinterFilesEdited).
class Views {
  public:
    std::shared_ptr<const PlatStateDoc> Get(const std::string& file) {
        const uint64_t epoch = PlatRootEpoch();
        uint64_t count = 0;
        const bool counted = changeCounter.Read(&count);
        if (counted) {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = epoch_ == epoch ? views_.find(file) : views_.end();
            if (it != views_.end() && it->second.count == count)
                return it->second.doc;
        }
        // Read after the count: a change in between only makes the next question look again.
        auto doc = PlatStateView(file);
        if (counted) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (epoch_ != epoch || views_.size() >= 256)
                views_.clear();
            epoch_ = epoch;
            views_[file] = {count, doc};
        }
        return doc;
    }
    // Under the state lock, after `file` was written (doc null: the file is as unknown) and the
    // count raised from `before` (counted) or not raised. No other writer raised the count
    // between `before` and this raise, so the views good at `before` hold one further; the
    // file's own view is what was written.
    void Written(const std::string& file, std::shared_ptr<const PlatStateDoc> doc, bool counted,
                 uint64_t before) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!counted || epoch_ != PlatRootEpoch()) {
            views_.clear();
            return;
        }
        for (auto& [name, view] : views_)
            if (view.count == before)
                view.count = before + 1;
        if (doc)
            views_[file] = {before + 1, std::move(doc)};
        else
            views_.erase(file);
    }

  private:
    struct View {
        uint64_t count;
        std::shared_ptr<const PlatStateDoc> doc;
    };
    std::mutex mutex_;
    uint64_t epoch_ = ~uint64_t{0};
    std::unordered_map<std::string, View> views_;
};

Views views;

// Runs a write of a spooler file under the state lock and counts it; `written` is the file's
// content afterwards, null when the write failed.
template <class Write> bool writeCounted(const std::string& file, Write write) {
    PlatStateLock lock;
    std::shared_ptr<const PlatStateDoc> written;
    const bool ok = write(&written);
    uint64_t before = 0;
    const bool counted = changeCounter.Raise(&before);
    views.Written(file, std::move(written), counted, before);
    return ok;
}
} // namespace

bool SpoolChangeCountMapped(uint64_t* count) {
    return changeCounter.Read(count);
}

void SpoolCountChange() {
    PlatStateLock lock;
    uint64_t before = 0;
    changeCounter.Raise(&before);
}

std::shared_ptr<const PlatStateDoc> SpoolView(const std::string& file) {
    return views.Get(file);
}

bool SpoolSaveState(const std::string& file, const PlatStateDoc& doc) {
    return writeCounted(file, [&](std::shared_ptr<const PlatStateDoc>* written) {
        if (!PlatStateSave(file, doc))
            return false;
        *written = std::make_shared<const PlatStateDoc>(doc);
        return true;
    });
}

bool SpoolDeletePrinter(const std::string& file) {
    return writeCounted(file, [&](std::shared_ptr<const PlatStateDoc>* written) {
        if (const DWORD refused = PlatStateLockRefused()) {
            SetLastError(refused);
            return false;
        }
        if (!PlatRemoveBeneath(file, false))
            return false;
        *written = std::make_shared<const PlatStateDoc>();
        return true;
    });
}

std::u16string SpoolField(const PlatStateDoc& doc, std::string_view section,
                          std::string_view name) {
    const std::string* v = doc.Get(section, name);
    return v ? PlatFromUtf8(*v) : std::u16string();
}

DWORD SpoolNumber(const PlatStateDoc& doc, std::string_view section, std::string_view name) {
    const std::string* v = doc.Get(section, name);
    return v ? static_cast<DWORD>(std::strtoul(v->c_str(), nullptr, 0)) : 0;
}

void SpoolSetField(PlatStateDoc& doc, std::string_view section, std::string_view name,
                   const std::u16string& value) {
    doc.Set(section, name, PlatToUtf8(value));
}

void SpoolSetNumber(PlatStateDoc& doc, std::string_view section, std::string_view name,
                    DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    doc.Set(section, name, text);
}

std::vector<uint8_t> SpoolBlock(const PlatStateDoc& doc, std::string_view section) {
    std::vector<uint8_t> bytes;
    const std::string* v = doc.Get(section, "Data");
    if (v && !PlatUnhex(*v, &bytes))
        bytes.clear();
    return bytes;
}

void SpoolSetBlock(PlatStateDoc& doc, std::string_view section, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) {
        doc.RemoveSection(section);
        return;
    }
    doc.Set(section, "Data", PlatHex(bytes.data(), bytes.size()));
}

std::string SpoolDataSection(const std::u16string& key) {
    return "data " + PlatToUtf8(key);
}

std::string SpoolUserDevmodeSection(const std::u16string& user) {
    return "devmode user " + PlatToUtf8(PlatFold(user));
}

std::vector<SpoolForm> SpoolForms() {
    std::vector<SpoolForm> forms(std::begin(kBuiltinForms), std::end(kBuiltinForms));
    PlatStateDoc doc = PlatStateLoad(SpoolFormsFile());
    for (const auto& s : doc.sections) {
        if (s.name.rfind("form ", 0) != 0)
            continue;
        SpoolForm f{PlatFromUtf8(s.name.substr(5)), SpoolNumber(doc, s.name, "Flags"),
                    static_cast<LONG>(SpoolNumber(doc, s.name, "Width")),
                    static_cast<LONG>(SpoolNumber(doc, s.name, "Height"))};
        bool replaced = false;
        for (SpoolForm& existing : forms)
            if (PlatEqualNoCase(existing.name, f.name) && existing.flags != 1) {
                existing = f;
                replaced = true;
            }
        if (!replaced)
            forms.push_back(f);
    }
    return forms;
}
