// Status texts: priorities, expansion of codes into named trays, covers and colours, the
// message of the most urgent code with its places filled, and the names of trays, bins and
// installed options.
#include "status/stat_text.h"

#include "status/stat_text_tables.h"

#include <algorithm>
#include <cstdio>

namespace {

// Turns the status codes in a printer record into one readable message. PatGetStatusString runs
// the stages in order: StatMergedRecord joins two records of the bundle, StatTopCodes keeps the
// codes of the best priority, StatExpandCode turns each into entries of message code and name
// code, and StatBuildMessage picks the text by the first entry and fills its places from all
// entries. The order of codes and entries thus carries meaning between stages. The other two
// exports reuse parts of this: one runs only the priority stage, the other looks up a single name.
constexpr size_t kMessageSize = 512;
constexpr size_t kNameSize = 256;
// Lower numbers are more urgent, so a code without a table row loses to any code with a smaller
// priority.
constexpr WORD kNoPriority = 0xFFFF;

bool KindIsValid(DWORD kind) {
    return LOWORD(kind) == 1 || LOWORD(kind) == 0x8000;
}
bool SecondSet(DWORD kind) {
    // Bit 31 lies outside the low word, so 0x80000001 passes the checks for kind 1 and still
    // selects the B tables.
    return (kind & 0x80000000u) != 0;
}

const PrnInfoEx* RecordOf(const StatItem* item) {
    const PrnInfoEx* record = nullptr;
    // The item's data is a pointer to the record, not the record itself, hence the exact pointer
    // size. The result is borrowed from the bundle.
    if (!item || !StatItemCopyData(item, &record, sizeof record, StatSizeMode::Exact) || !record ||
        record->dwVersion < kPrnInfoMinVersion)
        return nullptr;
    return record;
}

WORD PriorityOf(const char* codeText) {
    // Exact rows are tried over the whole table first, so a specific code keeps its own priority
    // even when a pattern that also fits stands earlier.
    for (size_t i = 0; i < kStatPriorityCount; ++i)
        if (std::strcmp(kStatPriorities[i].pattern, codeText) == 0)
            return kStatPriorities[i].priority;
    for (size_t i = 0; i < kStatPriorityCount; ++i)
        if (StatPatternMatches(kStatPriorities[i].pattern, codeText))
            return kStatPriorities[i].priority;
    return kNoPriority;
}

} // namespace

bool StatPatternMatches(const char* pattern, const char* codeText) {
    size_t n = std::strlen(pattern);
    if (n != std::strlen(codeText))
        return false;
    // A lower-case letter in the pattern stands for any one character: "4010a" fits "40100" to
    // "40109", but not "401000", whose length differs.
    for (size_t i = 0; i < n; ++i)
        if (!(pattern[i] >= 'a' && pattern[i] <= 'z') && pattern[i] != codeText[i])
            return false;
    return true;
}

void StatCodeText(DWORD code, char (&text)[16]) {
    // Codes are written as signed numbers, so 0xFFFFFF02 becomes "-254"; the tables have to spell
    // such codes that way. The longest result, eleven characters and the NUL, fits in 16 bytes.
    std::snprintf(text, sizeof text, "%d", static_cast<int>(code));
}

DWORD StatMergedRecord(DWORD kind, const StatItem* bundle, PrnInfoEx* merged) {
    if (!bundle || bundle->tag != kTagStatusRoot)
        return ERROR_INVALID_PARAMETER;
    // For kind 1 the record sits under child tag 1; for the 0x8000 kinds the root item's length
    // field supplies the child tag.
    DWORD kindTag = LOWORD(kind) == 1 ? 1 : bundle->length;
    const PrnInfoEx* base = RecordOf(StatItemFindChild(bundle, 2));
    const PrnInfoEx* own = RecordOf(StatItemFindChild(bundle, kindTag));
    if (!base || !own)
        return ERROR_INVALID_PARAMETER;
    *merged = *own;
    // Count and head move together, since a count from one record with a list from the other would
    // disagree. Only pointers are copied, so the merged record must not outlive the bundle.
    auto list = [&](DWORD PrnInfoEx::*count, StatListItem* PrnInfoEx::*head) {
        if (base->*head) {
            merged->*count = base->*count;
            merged->*head = base->*head;
        }
    };
    auto text = [&](char* PrnInfoEx::*field) {
        if (base->*field)
            merged->*field = base->*field;
    };
    list(&PrnInfoEx::cEngineStatus, &PrnInfoEx::pEngineStatus);
    text(&PrnInfoEx::pModelName);
    text(&PrnInfoEx::pMakerName);
    text(&PrnInfoEx::pDescription);
    text(&PrnInfoEx::pSYSVersion);
    text(&PrnInfoEx::pMainProgVersion);
    text(&PrnInfoEx::pQPSVersion);
    list(&PrnInfoEx::cLoadedEmul, &PrnInfoEx::pLoadedEmul);
    list(&PrnInfoEx::cLoadedFont, &PrnInfoEx::pLoadedFont);
    list(&PrnInfoEx::cTrayInfo, &PrnInfoEx::pTrayInfo);
    list(&PrnInfoEx::cOutBinInfo, &PrnInfoEx::pOutBinInfo);
    list(&PrnInfoEx::cDeviceInfo, &PrnInfoEx::pDeviceInfo);
    list(&PrnInfoEx::cEmulUniqInfo, &PrnInfoEx::pEmulUniqInfo);
    // These two numbers have no null to mark them as absent, so they come from the record under
    // tag 2 even when they are zero. Fields not named in this function keep the value of the
    // kind's own record.
    merged->memoryKB = base->memoryKB;
    merged->modelIndex = base->modelIndex;
    return 0;
}

DWORD StatTopCodes(DWORD kind, const PrnInfoEx* record, StatArray<DWORD>& codes) {
    if (LOWORD(kind) != 1)
        return kStatErrNoText; // only kinds 1 and 0x80000001 have a priority table
    constexpr DWORD kNoResponse = 0xFFFFFF02;
    // The first pass finds the best priority, the second collects the codes that share it. When no
    // code has a priority, best stays at kNoPriority and all of them are collected.
    WORD best = kNoPriority;
    char text[16];
    for (const StatListItem* i = record->pEngineStatus; i; i = i->next) {
        StatCodeText(StatItemAs<EngineStatusItem>(i)->code, text);
        best = std::min(best, PriorityOf(text));
    }
    // A printer that does not answer competes as one more code, on the same priority scale as the
    // engine codes.
    if (record->noResponse) {
        StatCodeText(kNoResponse, text);
        best = std::min(best, PriorityOf(text));
    }
    for (const StatListItem* i = record->pEngineStatus; i; i = i->next) {
        DWORD code = StatItemAs<EngineStatusItem>(i)->code;
        StatCodeText(code, text);
        if (PriorityOf(text) == best && !codes.append(code))
            return kStatErrMemory;
    }
    if (record->noResponse) {
        StatCodeText(kNoResponse, text);
        if (PriorityOf(text) == best && !codes.append(kNoResponse))
            return kStatErrMemory;
    }
    // Ascending order makes the message independent of the order in the status list, because the
    // first entry later selects the text. The comparison is unsigned, so 0xFFFFFF02 sorts after
    // codes such as 40023.
    std::sort(codes.begin(), codes.end());
    return 0;
}

namespace {

bool Add(StatArray<StatusEntry>& entries, LONG code, LONG nameCode, const char* text = nullptr) {
    StatusEntry entry{code, nameCode, {}};
    StatCopyField(entry.text, sizeof entry.text, text);
    return entries.append(entry);
}

// The part of an engine text from its last "SC" to its end.
const char* ServiceCallPart(const PrnInfoEx* record, DWORD code) {
    for (const StatListItem* i = record->pEngineStatus; i; i = i->next) {
        const auto* engine = StatItemAs<EngineStatusItem>(i);
        if (engine->code != code)
            continue;
        const char* last = nullptr;
        // Moving on by one character after each hit leaves the last one: "SC1 SC2" gives "SC2".
        // Only the first item with this code is searched, and the result points into its text.
        for (const char* at = engine->text; (at = std::strstr(at, "SC")); ++at)
            last = at;
        return last ? last : "";
    }
    return "";
}

} // namespace

DWORD StatExpandCode(DWORD kind, const PrnInfoEx* record, DWORD code,
                     StatArray<StatusEntry>& entries) {
    auto has = [&](WORD option) { return StatRecordHasOption(record, option); };
    LONG c = static_cast<LONG>(code);
    bool ok = true;
    // Codes listed as cases depend on installed options or on the engine text and bypass the
    // expansion tables, whichever set the kind selects.
    switch (c) {
    case 30341:
    case 40341:
        ok = Add(entries, c, has(33) ? 16 : 17);
        break;
    case 40023:
    case 40100:
    case 40157:
    case 40204:
    case 42001:
        // With option 135 the entry moves to a separate message code, 40023 becoming 1040023,
        // while the name stays the same.
        ok = Add(entries, has(135) ? c + 1000000 : c, 24);
        break;
    case 40243:
        ok = Add(entries, c, has(33) ? 27 : 29);
        break;
    case 40370:
        ok = Add(entries, c, 10);
        // Names add up by option: with 15 and 26 but not 33, the entries are 10, 11 to 14, 17 and
        // 18. A failed append stops the chain and keeps ok false.
        for (LONG name = 11; ok && has(15) && name <= 14; ++name)
            ok = Add(entries, c, name);
        ok = ok && (!has(33) || (Add(entries, c, 15) && Add(entries, c, 16)));
        ok = ok && (!has(26) || (Add(entries, c, 17) && Add(entries, c, 18)));
        break;
    case 40392:
        ok = has(33) ? Add(entries, c, 26) : Add(entries, 1040392, 41);
        break;
    case 40800:
        // Name code 0 means no name, so this entry fills no place; its text is appended by
        // StatBuildMessage instead.
        ok = Add(entries, c, 0, ServiceCallPart(record, code));
        break;
    case 42005:
        ok = Add(entries, c, 26);
        ok = ok && (!has(26) || (Add(entries, c, 29) && Add(entries, c, 30)));
        break;
    default: {
        const StatExpansionRow* rows = SecondSet(kind) ? kStatExpansionsB : kStatExpansionsA;
        size_t count = SecondSet(kind) ? kStatExpansionsBCount : kStatExpansionsACount;
        char text[16];
        StatCodeText(code, text);
        // One code may have several rows, and each match adds an entry. Pattern rows count only if
        // no exact row was found; a code that matches nothing adds no entry and is not an error.
        bool exact = false;
        for (size_t i = 0; i < count && ok; ++i)
            if (std::strcmp(rows[i].pattern, text) == 0) {
                exact = true;
                ok = Add(entries, rows[i].expandedCode, rows[i].nameCode);
            }
        for (size_t i = 0; i < count && ok && !exact; ++i)
            if (StatPatternMatches(rows[i].pattern, text))
                ok = Add(entries, rows[i].expandedCode, rows[i].nameCode);
    }
    }
    return ok ? 0 : kStatErrMemory;
}

namespace {

const StatPlacementRule* RuleFor(LONG code) {
    for (size_t i = 0; i < kStatPlacementCount; ++i)
        if (kStatPlacements[i].code == code)
            return &kStatPlacements[i];
    return nullptr;
}

bool Listed(const LONG (&names)[2], LONG name) {
    for (LONG n : names) {
        // A zero ends the list early, so a rule can hold one name or none.
        if (n == 0)
            return false;
        if (n == name)
            return true;
    }
    return false;
}

// The text for the place-th %s (from 1): the names that belong there, in name-table order,
// joined by the separator.
DWORD StatFillPlace(const StatArray<StatusEntry>& entries, int place, char* out, size_t size) {
    out[0] = '\0';
    StatArray<size_t> positions; // positions in the name table
    for (const StatusEntry& entry : entries) {
        if (entry.nameCode == 0)
            continue;
        // A code with a rule puts its names only in the places the rule lists, and never in a
        // third place. Names of a code without a rule go into every place.
        if (const StatPlacementRule* rule = RuleFor(entry.code)) {
            bool here = place == 1   ? Listed(rule->first, entry.nameCode)
                        : place == 2 ? Listed(rule->second, entry.nameCode)
                                     : false;
            if (!here)
                continue;
        }
        size_t at = 0;
        while (at < kStatNameCount && kStatNames[at].nameCode != entry.nameCode)
            ++at;
        if (at == kStatNameCount)
            return kStatErrNoText;
        // Several codes can lead to the same name, which should appear once. Keeping table
        // positions instead of texts makes both this test and the sort below simple.
        if (std::find(positions.begin(), positions.end(), at) == positions.end() &&
            !positions.append(at))
            return kStatErrMemory;
    }
    std::sort(positions.begin(), positions.end());
    char separator[kNameSize];
    if (DWORD error = StatLoadString(kStatSeparatorId, separator, sizeof separator))
        return error;
    size_t length = 0;
    for (size_t i = 0; i < positions.size(); ++i) {
        char name[kNameSize];
        if (DWORD error = StatLoadString(kStatNames[positions[i]].stringId, name, sizeof name))
            return error;
        for (const char* piece : {i ? separator : "", static_cast<const char*>(name)}) {
            size_t n = std::strlen(piece);
            // The extra byte is for the NUL: with size 512 and 500 bytes used, a piece of 11 fits
            // and one of 12 fails. On failure out may already hold earlier names.
            if (length + n + 1 > size)
                return ERROR_INSUFFICIENT_BUFFER;
            std::memcpy(out + length, piece, n + 1);
            length += n;
        }
    }
    return 0;
}

} // namespace

DWORD StatBuildMessage(DWORD kind, const StatArray<StatusEntry>& entries, DWORD textVariant,
                       char* buffer, size_t size) {
    buffer[0] = '\0';
    if (entries.empty())
        return kStatErrNoText;
    const StatCodeString* table = SecondSet(kind) ? kStatMessagesB : kStatMessagesA;
    UINT id = 0;
    // The table ends with code -1. Only the first entry's code is looked up, even if later entries
    // carry other codes.
    for (; table->code != -1; ++table)
        if (table->code == entries[0].code) {
            id = table->stringId;
            break;
        }
    if (id == 0)
        return kStatErrNoText;
    char message[kMessageSize];
    if (DWORD error =
            StatLoadString(id + (textVariant == 2 ? kStatLongOffset : 0), message, sizeof message))
        return error;
    UINT codePage = StatCodePage();
    size_t length = 0;
    int place = 1;
    // Needs length below size. The limit handed to StatFitPrefix keeps one byte free for the NUL,
    // and the code page goes along because a character may take two bytes.
    auto put = [&](const char* piece, size_t n) {
        n = StatFitPrefix(codePage, piece, n, size - 1 - length);
        std::memcpy(buffer + length, piece, n);
        length += n;
        buffer[length] = '\0';
    };
    // Places are found by search rather than by a printf call, so other percent signs in the
    // message, and any in a filled-in name, are copied as they are.
    for (const char* at = message; *at;) {
        const char* mark = std::strstr(at, "%s");
        if (!mark) {
            put(at, std::strlen(at));
            break;
        }
        put(at, static_cast<size_t>(mark - at));
        char fill[kMessageSize];
        // A fill goes in whole or not at all. If it fails or does not fit, the mark is dropped and
        // place stays, so the next mark tries the same place again.
        if (StatFillPlace(entries, place, fill, sizeof fill) == 0 &&
            length + std::strlen(fill) < size) {
            put(fill, std::strlen(fill));
            ++place;
        }
        at = mark + 2;
    }
    // Only the long variant shows the service call part, after the finished message and cut to the
    // room left.
    if (textVariant == 2 && entries[0].code == 40800)
        put(entries[0].text, std::strlen(entries[0].text));
    return 0;
}

// ---- exports ----

QORV_EXPORT BOOL WINAPI PatGetStatusString(DWORD kind, const StatItem* bundle, BYTE version,
                                           DWORD textVariant, char* buffer, DWORD* size) {
    if (!bundle || !size || version != 3 || !KindIsValid(kind))
        return StatResult(ERROR_INVALID_PARAMETER);
    PrnInfoEx merged{};
    if (DWORD error = StatMergedRecord(kind, bundle, &merged))
        return StatResult(error);
    StatArray<DWORD> codes;
    StatArray<StatusEntry> entries;
    if (StatTopCodes(kind, &merged, codes) != 0)
        return StatResult(kStatErrMemory);
    // Entries follow the ascending codes, so the lowest code that yields an entry supplies the
    // message text.
    for (DWORD code : codes)
        if (StatExpandCode(kind, &merged, code, entries) != 0)
            return StatResult(kStatErrMemory);
    char text[kMessageSize];
    if (DWORD error = StatBuildMessage(kind, entries, textVariant, text, sizeof text))
        return StatResult(error);
    DWORD need = static_cast<DWORD>(std::strlen(text) + 1);
    // The caller's capacity is read before size is overwritten with the need. A caller can
    // therefore pass a null buffer first, read the size, then call again; a five-letter text asks
    // for 6 bytes.
    DWORD given = *size;
    *size = need;
    if (!buffer || given < need)
        return StatResult(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, text, need);
    return StatResult(0);
}

namespace {

BOOL AnswerText(const char* text, char* buffer, DWORD* size) {
    DWORD need = static_cast<DWORD>(std::strlen(text) + 1);
    DWORD given = *size;
    *size = need;
    if (!buffer || given < need)
        return StatResult(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, text, need);
    return StatResult(0);
}

} // namespace

QORV_EXPORT BOOL WINAPI PatGetStatusHelpFileName(DWORD kind, const PrnInfoEx* record, void*,
                                                 char* buffer, DWORD* size) {
    if (!size || !record || !KindIsValid(kind))
        return StatResult(ERROR_INVALID_PARAMETER);
    StatArray<DWORD> codes;
    // The codes themselves are not used; this call makes kinds without a priority table fail
    // before an answer is given.
    if (DWORD error = StatTopCodes(kind, record, codes))
        return StatResult(error);
    return AnswerText("", buffer, size); // no help file is named
}

QORV_EXPORT BOOL WINAPI PatGetDeviceName(DWORD nameKind, const void* key, BYTE tag, char* buffer,
                                         DWORD* size) {
    if (!size)
        return StatResult(ERROR_INVALID_PARAMETER);
    UINT id = 0;
    // The meaning of key depends on nameKind: for 1 and 2 it is a NUL-terminated tray or bin name,
    // for 3 it points to a 32-bit option number. The tag has to agree with that choice.
    if ((nameKind == 1 || nameKind == 2) && tag == 0x97 && key) {
        const StatTextNameRow* rows = nameKind == 1 ? kStatTrayNames : kStatBinNames;
        size_t count = nameKind == 1 ? kStatTrayNameCount : kStatBinNameCount;
        for (size_t i = 0; i < count && id == 0; ++i)
            if (lstrcmpA(rows[i].name, static_cast<const char*>(key)) == 0)
                id = rows[i].stringId;
        if (id == 0)
            return StatResult(ERROR_INVALID_PARAMETER);
    } else if (nameKind == 3 && tag == 0x96 && key) {
        LONG number = static_cast<LONG>(StatReadU32(key, 0));
        for (size_t i = 0; i < kStatDeviceNameCount && id == 0; ++i)
            if (kStatDeviceNames[i].optionNumber == number)
                id = kStatDeviceNames[i].stringId;
        // An unknown option number reports a missing text, whereas an unknown tray or bin name
        // above counts as an invalid parameter.
        if (id == 0)
            return StatResult(kStatErrNoText);
    } else {
        return StatResult(ERROR_INVALID_PARAMETER);
    }
    char name[kNameSize];
    if (DWORD error = StatLoadString(id, name, sizeof name))
        return StatResult(error);
    return AnswerText(name, buffer, size);
}
