// What `qorvhost status` does with a printer's reply, shared with the Windows status client: the
// reply split into its device ID and PJL answers, parsed by the status library into the
// printer-information record, and the record and its status texts printed.
#pragma once

#include "interfaces/qk770d64.h"
#include "win/windows.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <strings.h>

namespace status_report {

inline StatItem* NewItem(DWORD tag, const void* data, DWORD length) {
    auto* item = static_cast<StatItem*>(GlobalAlloc(GPTR, sizeof(StatItem) + length));
    if (item) {
        item->tag = tag;
        item->length = length;
        if (length)
            std::memcpy(item + 1, data, length);
    }
    return item;
}

inline void AddChild(StatItem* parent, StatItem* child) {
    child->parent = parent;
    (parent->lastChild ? parent->lastChild->nextSibling : parent->firstChild) = child;
    parent->lastChild = child;
}

inline void FreeTree(StatItem* item) {
    while (item) {
        FreeTree(item->firstChild);
        StatItem* next = item->nextSibling;
        GlobalFree(item);
        item = next;
    }
}

inline void FreeRecord(PrnInfoEx& r) {
    for (StatListItem* list :
         {r.pEngineStatus, r.pLoadedEmul, r.pLoadedFont, r.pTrayInfo, r.pOutBinInfo, r.pDeviceInfo,
          r.pEmulUniqInfo, r.pCounterInfo, r.pSupplyInfo, r.pColorCorrection})
        while (list) {
            StatListItem* next = list->next;
            GlobalFree(list);
            list = next;
        }
    for (char* text : {r.pModelName, r.pMakerName, r.pDescription, r.pSYSVersion,
                       r.pMainProgVersion, r.pQPSVersion})
        if (text)
            GlobalFree(text);
}

// The code page the library reads replies and writes texts in under a language: the language's
// ANSI code page.
inline UINT LanguageCodePage(const char* language) {
    if (strcasecmp(language, "JP") == 0)
        return 932;
    if (strcasecmp(language, "ZH_CN") == 0)
        return 936;
    for (const char* central : {"CS", "HU", "PL"})
        if (strcasecmp(language, central) == 0)
            return 1250;
    return 1252;
}

// A text of the library (in the code page) as UTF-8; bytes that are no character of the code
// page show as the replacement character.
inline std::string ToUtf8(const char* text, UINT codePage) {
    if (!text || !*text)
        return "";
    int wide = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    WString w(static_cast<size_t>(wide > 0 ? wide : 0), W('\0'));
    if (wide <= 0 || MultiByteToWideChar(codePage, 0, text, -1, w.data(), wide) != wide)
        return "?";
    int bytes = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes <= 0 || WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, out.data(), bytes, nullptr,
                                          nullptr) != bytes)
        return "?";
    out.resize(static_cast<size_t>(bytes - 1));
    return out;
}

template <typename Item, typename Print>
inline void PrintList(const char* label, const StatListItem* list, Print print) {
    std::printf("  %-16s", label);
    if (!list)
        std::printf("-");
    for (const StatListItem* i = list; i; i = i->next) {
        print(*reinterpret_cast<const Item*>(i));
        if (i->next)
            std::printf(", ");
    }
    std::printf("\n");
}

// Prints the record; its texts are in the reply's code page and shown as UTF-8.
inline void PrintRecord(const PrnInfoEx& r, UINT codePage) {
    auto text = [codePage](const char* field) { return ToUtf8(field, codePage); };
    auto line = [&](const char* label, const char* field) {
        std::string shown = text(field);
        std::printf("  %-16s%s\n", label, shown.empty() ? "-" : shown.c_str());
    };
    std::printf("printer information\n");
    line("model", r.pModelName);
    line("maker", r.pMakerName);
    line("description", r.pDescription);
    line("system version", r.pSYSVersion);
    line("main program", r.pMainProgVersion);
    line("QPS version", r.pQPSVersion);
    std::printf("  %-16s%d KB\n", "memory", static_cast<int>(r.memoryKB));
    std::printf("  %-16sstatus %u, not ready %u, error %u, printing %u, no response %u\n", "state",
                r.status, r.notReady, r.error, r.printing, r.noResponse);
    PrintList<EngineStatusItem>("engine status", r.pEngineStatus, [&](const EngineStatusItem& e) {
        std::printf("%d", static_cast<int>(e.code));
        if (e.text[0])
            std::printf(" \"%s\"", text(e.text).c_str());
    });
    PrintList<EmulationItem>("emulations", r.pLoadedEmul, [&](const EmulationItem& e) {
        std::printf("%u", e.key);
        if (e.version[0])
            std::printf(" (%s)", text(e.version).c_str());
    });
    PrintList<TrayItem>("trays", r.pTrayInfo, [](const TrayItem& t) {
        std::printf("%u [size %d, level %d%%, media %d%s]", t.key, t.paperSize, t.level, t.media,
                    (t.state & 1) ? ", locked" : "");
    });
    PrintList<OutBinItem>("output bins", r.pOutBinInfo, [](const OutBinItem& b) {
        static const char* const kStates[] = {"ready", "paper present", "full"};
        std::printf("%u [%s]", b.key,
                    b.state >= 0 && b.state <= 2 ? kStates[b.state] : "unknown state");
    });
    PrintList<KeyItem>("options", r.pDeviceInfo,
                       [](const KeyItem& o) { std::printf("%u", o.key); });
    PrintList<EmulUniqItem>("QORV", r.pEmulUniqInfo, [&](const EmulUniqItem& q) {
        std::printf("memory usage %u, image rotation %u, other \"%s\"",
                    static_cast<unsigned>(q.memoryUsage), static_cast<unsigned>(q.imageRotation),
                    text(q.other).c_str());
    });
    PrintList<ValueItem>("counter", r.pCounterInfo,
                         [](const ValueItem& c) { std::printf("%d", static_cast<int>(c.value)); });
}

// Whether text is a device ID: fields "KEY:value;" whose keys are words.
inline bool IsDeviceId(const std::string& text) {
    size_t fields = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = std::min(text.find(';', start), text.size());
        std::string field = text.substr(start, end - start);
        start = end + 1;
        if (field.find_first_not_of(" \t\r\n") == std::string::npos)
            continue;
        size_t colon = field.find(':');
        if (colon == std::string::npos || colon == 0)
            return false;
        for (size_t i = 0; i < colon; ++i) {
            unsigned char c = static_cast<unsigned char>(field[i]);
            if (!std::isalnum(c) && c != ' ' && c != '_' && c != '-')
                return false;
        }
        ++fields;
    }
    return fields > 0;
}

// Whether text holds a PJL answer: "@PJL" and a command word.
inline bool HasPjlAnswer(const std::string& text) {
    for (size_t at = text.find("@PJL"); at != std::string::npos; at = text.find("@PJL", at + 4)) {
        size_t word = text.find_first_not_of(' ', at + 4);
        if (word != std::string::npos && std::isalpha(static_cast<unsigned char>(text[word])))
            return true;
    }
    return false;
}

// Whether the library took anything from a reply: a name or version, an item of a list, the
// memory or a state. Text with fields or @PJL lines the library does not read (a mail header, the
// PJL commands of a job) leaves the record as it was.
inline bool TookAnything(const PrnInfoEx& r) {
    for (const void* read :
         {static_cast<const void*>(r.pModelName), static_cast<const void*>(r.pMakerName),
          static_cast<const void*>(r.pDescription), static_cast<const void*>(r.pSYSVersion),
          static_cast<const void*>(r.pMainProgVersion), static_cast<const void*>(r.pQPSVersion),
          static_cast<const void*>(r.pEngineStatus), static_cast<const void*>(r.pLoadedEmul),
          static_cast<const void*>(r.pLoadedFont), static_cast<const void*>(r.pTrayInfo),
          static_cast<const void*>(r.pOutBinInfo), static_cast<const void*>(r.pDeviceInfo),
          static_cast<const void*>(r.pEmulUniqInfo), static_cast<const void*>(r.pCounterInfo),
          static_cast<const void*>(r.pSupplyInfo), static_cast<const void*>(r.pColorCorrection)})
        if (read)
            return true;
    return r.memoryKB != 0 || r.status != 0 || r.notReady != 0 || r.error != 0 || r.printing != 0 ||
           r.noResponse != 0;
}

// The device ID is what comes before the first PJL answer, when it is one; the rest is the PJL
// text, when it holds an answer.
inline void SplitReply(const std::string& content, std::string* deviceId, std::string* pjl) {
    size_t start = std::min(content.find("@PJL"), content.find('\x1b'));
    std::string head = content.substr(0, start);
    while (!head.empty() && std::strchr(" \t\r\n", head.back()))
        head.pop_back();
    size_t lead = head.find_first_not_of(" \t\r\n");
    *deviceId = lead == std::string::npos ? "" : head.substr(lead);
    if (!IsDeviceId(*deviceId))
        deviceId->clear();
    *pjl = start == std::string::npos ? "" : content.substr(start);
    if (!HasPjlAnswer(*pjl))
        pjl->clear();
}

// Parses the reply (its device ID and PJL text, either may be empty) with the library under
// `language` and prints the record and the status texts. Returns the exit code: 1, with a
// message after `program`, when the reply is not well formed.
inline int Report(const PatExports& lib, const char* program, const std::string& path,
                  const std::string& deviceId, const std::string& pjl, const char* language) {
    StatItem* bundle = NewItem(kTagReplyRoot, nullptr, 0);
    if (!deviceId.empty())
        AddChild(bundle,
                 NewItem(kTagDeviceId, deviceId.c_str(), static_cast<DWORD>(deviceId.size() + 1)));
    if (!pjl.empty())
        AddChild(bundle, NewItem(kTagPjlText, pjl.c_str(), static_cast<DWORD>(pjl.size() + 1)));
    PrnInfoEx record{};
    record.dwVersion = kPrnInfoMinVersion;
    int exitCode = 0;
    if (!lib.PatSetCentroDataTo(bundle, 0, &record, 2)) {
        DWORD why = GetLastError();
        std::fprintf(stderr, "%s: '%s' is not a well-formed printer reply (%s, error %u)\n",
                     program, path.c_str(),
                     why == ERROR_NOT_ENOUGH_MEMORY ? "out of memory" : "an answer is empty",
                     static_cast<unsigned>(why));
        exitCode = 1;
    } else if (!TookAnything(record)) {
        std::fprintf(stderr,
                     "%s: '%s' is not a printer reply: the status library reads nothing in it "
                     "(no device-ID field MFG, MDL, DES, STS or TZK, no answer to its PJL "
                     "queries)\n",
                     program, path.c_str());
        exitCode = 1;
    } else {
        const UINT codePage = LanguageCodePage(language);
        PrintRecord(record, codePage);
        // The status texts of the record, as a monitor asks for them.
        PrnInfoEx base{};
        base.dwVersion = kPrnInfoMinVersion;
        PrnInfoEx* basePtr = &base;
        PrnInfoEx* own = &record;
        StatItem* status = NewItem(kTagStatusRoot, nullptr, 0);
        AddChild(status, NewItem(2, &basePtr, sizeof basePtr));
        AddChild(status, NewItem(1, &own, sizeof own));
        std::printf("status texts (%s)\n", language);
        for (DWORD variant : {1u, 2u}) {
            char text[1024];
            DWORD size = sizeof text;
            std::printf("  %-16s", variant == 1 ? "short" : "long");
            if (lib.PatGetStatusString(1, status, 3, variant, text, &size)) {
                std::stringstream lines(ToUtf8(text, codePage));
                std::string line;
                for (bool first = true; std::getline(lines, line); first = false)
                    std::printf("%s%s\n", first ? "" : "                  ", line.c_str());
            } else {
                std::printf("(none: error 0x%08X)\n", static_cast<unsigned>(GetLastError()));
            }
        }
        FreeTree(status);
    }
    FreeTree(bundle);
    FreeRecord(record);
    return exitCode;
}

} // namespace status_report
