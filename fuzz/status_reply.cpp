// Fuzz target: the status library's PJL reply tokenizer and dispatch, the reply check and the
// device-ID parser, fed through PatSetCentroDataTo. The first byte chooses what the rest is:
// 0 a PJL reply answering an INFO CONFIG query, 1 a device-ID string, 2 a PJL reply after a
// device ID (split at the first NUL), 3 an emulation reply; its bit 2 reads them as Shift-JIS.
#include "interfaces/qk770d64.h"
#include "status/stat_base.h"
#include "status/stat_item.h"
#include "status/stat_record.h"
#include "status/stat_reply.h"

#include <string>

namespace {

void FreeRecord(PrnInfoEx& r) {
    for (StatListName name : {StatListName::Engine, StatListName::Emul, StatListName::Font,
                              StatListName::Tray, StatListName::Bin, StatListName::Device,
                              StatListName::EmulUniq, StatListName::Counter, StatListName::Supply})
        StatListEmpty(&r, name);
    for (char** text : {&r.pModelName, &r.pMakerName, &r.pDescription, &r.pSYSVersion,
                        &r.pMainProgVersion, &r.pQPSVersion})
        StatFree(*text);
}

void Add(StatItem* parent, DWORD tag, const std::string& text) {
    StatItemAddChild(parent, StatItemCreate(tag, text.data(), static_cast<DWORD>(text.size())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    BYTE mode = data[0] % 4;
    StatSetLanguage(data[0] & 4 ? 0x0411 : 0x0409); // a double-byte code page, or a single-byte one
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string deviceId, pjl;
    if (mode == 1) {
        deviceId = rest;
    } else if (mode == 2) {
        size_t cut = rest.find('\0');
        deviceId = rest.substr(0, cut);
        pjl = cut == std::string::npos ? "" : rest.substr(cut + 1);
    } else {
        pjl = rest;
    }
    StatItem* bundle = StatItemCreate(mode == 3 ? kTagEmulReplyRoot : kTagReplyRoot, "\x0f\0\0\0",
                                      mode == 3 ? 4 : 0);
    StatItem* query = StatItemCreate(kTagQuery, nullptr, 0);
    StatItemAddChild(bundle, query);
    if (!pjl.empty())
        Add(query, kTagPjlText,
            mode == 3 ? "\x1b%-12345X@PJL\r\n@PJL INFO QORV\r\n\x1b%-12345X"
                      : "\x1b%-12345X@PJL\r\n@PJL INFO CONFIG\r\n\x1b%-12345X");
    if (!deviceId.empty())
        Add(query, kTagDeviceId, "");
    if (!deviceId.empty())
        Add(bundle, kTagDeviceId, deviceId);
    if (!pjl.empty())
        Add(bundle, kTagPjlText, pjl);
    PrnInfoEx record{};
    record.dwVersion = kPrnInfoMinVersion;
    PatSetCentroDataTo(bundle, 0, &record, 2);
    // The parsers straight, without the completeness check.
    std::string text = rest.substr(0, rest.find('\0'));
    StatParsePjlReply(&record, StatReplyTable(), text.c_str());
    StatParseDeviceId(text.c_str(), &record);
    FreeRecord(record);
    StatItemFreeTree(bundle);
    return 0;
}
