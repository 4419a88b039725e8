// Stand-in for the maker's bidi manager: a simulated printer answers from a device profile.
//
// C:\QorvStandIn\devices.ini, section [Devices], names each printer's profile: a file name in
// C:\QorvStandIn. A printer without one, or whose profile is missing or damaged (no model, a
// list that is not numbers), is a device that does not answer: `open` fails with
// ERROR_NOT_READY. A profile holds:
//   [Device]   Model, Trays (item 1), TrayPapers (20), TrayMedia (21), TrayFlags (23),
//              Options (2): comma lists of numbers; Memory (11, kilobytes); SystemVersion (8);
//              MemoryType, EmulationVersion, Other (sub-items 258, 2, 259 of item 15);
//              CustomMedia (81), CustomNames (82, names separated by '|'), CustomCharsets (83).
//              A key that is absent is an item the device does not answer.
//   [Replies]  ITEM=hex bytes, or 15.SUB=hex bytes: the reply as it stands.
//   [Results]  ITEM=number: the result of the data call in place of the usual one.
//   [Fail]     open, getModelName, openQuery, openQueryEx = the last error of a failing call
//              (a query failing with 102, pending, has its handle all the same).
// Every call is recorded in C:\QorvStandIn\calls.log ("bidi open NAME", "bidi getValue 1").
#include "companions/standin.h"
#include "interfaces/bidi.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kPrinterHandle = 0x5101;
constexpr uint64_t kQueryHandle = 0x5201;
constexpr DWORD kNotReady = 21;

std::u16string profile; // the opened printer's profile file; empty when none is open

std::u16string ProfileOf(const char16_t* printer) {
    const std::u16string name = standin::Read(standin::Path(u"devices.ini"), u"Devices", printer);
    // The profile is a plain file of the stand-in's folder.
    if (name.empty() || name.find_first_of(u"\\/:") != std::u16string::npos || name == u"." ||
        name == u"..")
        return {};
    return standin::Path(name);
}

std::u16string Value(const char16_t* key, bool* found = nullptr) {
    return standin::Read(profile, u"Device", key, found);
}

bool Damaged(const std::u16string& file) {
    bool found = false;
    if (standin::Read(file, u"Device", u"Model", &found).empty())
        return true;
    for (const char16_t* key : {u"Trays", u"TrayPapers", u"TrayMedia", u"TrayFlags", u"Options",
                                u"Memory", u"MemoryType", u"CustomMedia", u"CustomCharsets"}) {
        std::vector<uint32_t> values;
        const std::u16string text = standin::Read(file, u"Device", key, &found);
        if (found && !standin::Numbers(text, &values))
            return true;
    }
    return false;
}

// The scripted last error of a failing call; 0 when it does not fail.
DWORD Failure(const char16_t* call) {
    int64_t error = 0;
    const std::u16string text = standin::Read(profile, u"Fail", call);
    return standin::Number(text, &error) ? static_cast<DWORD>(error) : 0;
}

void Fail(DWORD error) {
    SetLastError(error);
}

struct Answer {
    bool answered = false;
    std::vector<uint8_t> bytes;
    int32_t result = 0;
};

void AppendValues(Answer* a, const std::vector<uint32_t>& values) {
    for (uint32_t v : values)
        for (int b = 0; b < 4; ++b)
            a->bytes.push_back(static_cast<uint8_t>(v >> (8 * b)));
    a->result = static_cast<int32_t>(values.size());
}

void AppendText(Answer* a, const std::u16string& text) {
    const std::string ansi = standin::Ansi(text);
    a->bytes.assign(ansi.begin(), ansi.end());
    a->bytes.push_back(0);
    a->result = 1;
}

// The reply to an item ("ITEM" or "15.SUB").
Answer Reply(uint32_t item, uint32_t sub) {
    Answer a;
    const std::u16string name = standin::Wide(
        item == kBidiItemSubQuery ? "15." + std::to_string(sub) : std::to_string(item));
    bool found = false;
    const std::u16string raw = standin::Read(profile, u"Replies", name.c_str(), &found);
    if (found) {
        a.answered = standin::HexBytes(raw, &a.bytes) && !a.bytes.empty();
        a.result = static_cast<int32_t>(a.bytes.size() / 4);
        if (item == kBidiItemSystemVersion || item == kBidiItemSubQuery)
            a.result = 1;
    } else {
        const char16_t* key = nullptr;
        bool text = false;
        switch (item == kBidiItemSubQuery ? 1000 + sub : item) {
        case kBidiItemTrays:
            key = u"Trays";
            break;
        case kBidiItemTrayPapers:
            key = u"TrayPapers";
            break;
        case kBidiItemTrayMedia:
            key = u"TrayMedia";
            break;
        case kBidiItemTrayFlags:
            key = u"TrayFlags";
            break;
        case kBidiItemOptions:
            key = u"Options";
            break;
        case kBidiItemMemory:
            key = u"Memory";
            break;
        case kBidiItemSystemVersion:
            key = u"SystemVersion", text = true;
            break;
        case kBidiItemCustomMedia:
            key = u"CustomMedia";
            break;
        case kBidiItemCustomCharsets:
            key = u"CustomCharsets";
            break;
        case 1000 + kBidiSubMemoryType:
            key = u"MemoryType";
            break;
        case 1000 + kBidiSubEmulationVersion:
            key = u"EmulationVersion", text = true;
            break;
        case 1000 + kBidiSubOther:
            key = u"Other", text = true;
            break;
        default:
            break;
        }
        if (item == kBidiItemCustomCount || item == kBidiItemCustomNames) {
            const std::u16string names = Value(u"CustomNames", &found);
            if (found) {
                std::u16string joined = names;
                int count = 1;
                for (char16_t& c : joined)
                    if (c == u'|')
                        c = 0, ++count;
                AppendText(&a, joined);
                if (item == kBidiItemCustomCount) {
                    AppendValues(&a, std::vector<uint32_t>(count, 0));
                    a.bytes.resize(4 * count);
                }
                a.result = count;
                a.answered = true;
            }
            return a;
        }
        if (!key)
            return a;
        const std::u16string value = Value(key, &found);
        if (!found)
            return a;
        a.answered = true;
        if (text) {
            AppendText(&a, value);
        } else {
            std::vector<uint32_t> values;
            standin::Numbers(value, &values);
            AppendValues(&a, values);
            if (item == kBidiItemMemory)
                a.result = 1;
        }
    }
    int64_t result = 0;
    if (standin::Number(standin::Read(profile, u"Results", name.c_str()), &result))
        a.result = static_cast<int32_t>(result);
    return a;
}

// The two-call protocol: the size with a null buffer, then the reply.
int32_t Deliver(const Answer& a, void* buffer, uint32_t size, uint32_t* needed) {
    const auto bytes = static_cast<uint32_t>(a.bytes.size());
    if (needed)
        *needed = a.answered ? bytes : 0;
    if (!a.answered)
        return 0;
    if (!buffer)
        return 1;
    if (size < bytes) {
        Fail(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, a.bytes.data(), bytes);
    return a.result;
}

int32_t Open(const WCHAR* printer, uint64_t* handle, int32_t* ok) {
    standin::Record("bidi open " + standin::Ansi(printer ? printer : u""));
    *ok = 0;
    profile = printer ? ProfileOf(printer) : std::u16string();
    if (profile.empty() || Damaged(profile)) {
        profile.clear();
        Fail(kNotReady);
        return 0;
    }
    if (DWORD error = Failure(u"open")) {
        profile.clear();
        Fail(error);
        return 0;
    }
    *handle = kPrinterHandle;
    *ok = 1;
    return 1;
}

void Close(uint64_t handle) {
    standin::Record("bidi close");
    profile.clear();
}

int32_t OpenQuery(uint64_t printer, uint64_t* query, uint32_t flags, uint32_t* ignored) {
    standin::Record("bidi openQuery " + std::to_string(flags));
    if (printer != kPrinterHandle || profile.empty())
        return Fail(ERROR_INVALID_HANDLE), 0;
    // A query that reports its start as pending (102) has its handle all the same.
    const DWORD error = Failure(u"openQuery");
    if (!error || error == kBidiErrorPending)
        *query = kQueryHandle;
    if (error)
        return Fail(error), 0;
    return 1;
}

int32_t OpenQueryEx(uint64_t printer, uint64_t* query, uint16_t item, uint32_t one) {
    standin::Record("bidi openQueryEx " + std::to_string(item));
    if (printer != kPrinterHandle || profile.empty())
        return Fail(ERROR_INVALID_HANDLE), 0;
    const DWORD error = Failure(u"openQueryEx");
    if (!error || error == kBidiErrorPending)
        *query = kQueryHandle + item;
    if (error)
        return Fail(error), 0;
    return 1;
}

int32_t GetModelName(uint64_t printer, uint32_t zero, WCHAR* buffer, uint32_t chars) {
    standin::Record("bidi getModelName");
    if (printer != kPrinterHandle || profile.empty() || !buffer || chars == 0)
        return Fail(ERROR_INVALID_HANDLE), 0;
    if (DWORD error = Failure(u"getModelName"))
        return Fail(error), 0;
    const std::u16string model = Value(u"Model");
    const size_t n = std::min<size_t>(model.size(), chars - 1);
    std::memcpy(buffer, model.data(), n * sizeof(WCHAR));
    buffer[n] = 0;
    return 1;
}

int32_t GetValue(uint64_t query, uint32_t item, void* buffer, uint32_t size, uint32_t* needed) {
    standin::Record("bidi getValue " + std::to_string(item) + (buffer ? "" : " size"));
    if (query != kQueryHandle || profile.empty())
        return Fail(ERROR_INVALID_HANDLE), 0;
    return Deliver(Reply(item, 0), buffer, size, needed);
}

int32_t GetValueEx(uint64_t query, uint16_t item, uint32_t sub, void* buffer, uint32_t size,
                   uint32_t* needed) {
    standin::Record("bidi getValueEx " + std::to_string(sub) + (buffer ? "" : " size"));
    if (query != kQueryHandle + kBidiItemSubQuery || profile.empty())
        return Fail(ERROR_INVALID_HANDLE), 0;
    const Answer a = Reply(item, sub);
    // A sub-item without data answers success with nothing delivered.
    if (!a.answered && buffer) {
        if (needed)
            *needed = 0;
        return 1;
    }
    return Deliver(a, buffer, size, needed);
}

} // namespace

QORV_EXPORT void TolvaInitializeBidiApiV2W(BidiFunctionTable* table) {
    if (!table)
        return;
    *table = BidiFunctionTable{};
    table->header = 0x4249444932ULL;
    table->open = &Open;
    table->close = &Close;
    table->openQuery = &OpenQuery;
    table->openQueryEx = &OpenQueryEx;
    table->getModelName = &GetModelName;
    table->getValue = &GetValue;
    table->getValueEx = &GetValueEx;
}
