// The values a key offers now, from the command table.
#include "common/rules/command_values.h"

#include "common/catalogue/key_ids.h"
#include "common/catalogue/media_codes.h"
#include "common/rules/desc_query.h"
#include "common/settings/admin_locks.h"
#include "common/settings/item_values.h"
#include "win/winmem.h"

#include <cstring>

namespace {

// Answers which rows of a key's command can be chosen at this moment, as numbers or as texts. A
// lookup picks the command entry by key and access mask, then a row has to pass three tests: the
// model has it, its condition list holds and the N-up lock allows it. Both condition forms share
// one walker over the term list. The number listing first looks for a lock that pins the key to
// one value and turns to the row tests only when it finds none.
int32_t Value(const SettingsContext* context, unsigned key) {
    return static_cast<int32_t>(ItemGetValue(context, key, nullptr));
}

// Makes one pass with no nesting: a joined term needs the next one too, an alternative link offers
// another choice, and any other link closes the group. For (A joined, B alternative, C closing)
// with A true and B false, the walk moves on to C, and C alone decides the group.
int Walk(const SettingsContext* context, CommandTerms terms, bool mapped) {
    int result = 1;
    size_t i = 0;
    const size_t n = terms.size();
    while (i < n) {
        const CommandCondTerm& term = terms[i];
        unsigned key = term.key;
        if (mapped) {
            key = CmdMapConditionKey(key);
            // Key 0 means the term has no configured counterpart. Passing over it leaves `result`
            // as it was, so a list in which no term can be mapped returns the initial 1.
            if (key == 0) {
                ++i;
                continue;
            }
        }
        if (Value(context, key) == term.value) {
            result = 1;
            if (term.link & kCmdLinkJoined) {
                ++i;
                continue;
            }
            // The group holds: pass its other alternatives and its closing term.
            while (i < n &&
                   (terms[i].link == kCmdLinkAlternative || (terms[i].link & kCmdLinkJoined)))
                ++i;
            if (i >= n)
                return 1;
            ++i;
        } else {
            result = 0;
            // This alternative fails: the group fails unless another alternative follows.
            while (i < n && (terms[i].link & kCmdLinkJoined))
                ++i;
            if (i >= n || terms[i].link != kCmdLinkAlternative)
                return 0;
            ++i;
        }
    }
    return result;
}

} // namespace

int CmdConditionHolds(const SettingsContext* context, CommandTerms terms) {
    return Walk(context, terms, false);
}

int CmdConditionHoldsMapped(const SettingsContext* context, CommandTerms terms) {
    return Walk(context, terms, true);
}

const CommandEntry* CmdFindCommandForKey(const SettingsContext* context, unsigned key,
                                         uint64_t accessMask) {
    for (const CommandEntry& command : CmdGetCommandTable()) {
        if (command.key == 0 || command.key != key)
            continue;
        // The first entry with the key decides: a failed mask or condition ends the search, and a
        // later entry of the same key is not tried.
        if (!(command.access & accessMask))
            return nullptr;
        if ((command.access & kCmdAccessOption) && !command.condition.empty() &&
            !CmdConditionHoldsMapped(context, command.condition))
            return nullptr;
        return &command;
    }
    return nullptr;
}

int CmdRowAllowedByLock(SettingsContext* context, const CommandEntry& command,
                        const CommandValueRow& row) {
    if (command.key != Key::rdmNUPType || !StoreIsAnyLockSet(context) ||
        !StoreIsNupKindLocked(context))
        return 1;
    if (row.value == 0)
        return 0;
    // With the kind locked but not every layout, the row's first dependent value is compared with
    // the locked layout. A row without dependents has nothing to compare and stays allowed.
    if (StoreIsNupKindAllLocked(context) || row.dependents.empty())
        return 1;
    return row.dependents[0].value == Value(context, Key::wdmLock003Info) ? 1 : 0;
}

int CmdModelHasRow(SettingsContext* context, const CommandEntry& command,
                   const CommandValueRow& row) {
    if ((row.flags & kCmdRowSwitchOff) || command.key == 0 || command.key > kCmdContextKeyLast)
        return 1;
    // A media value names its type apart from the number the type is stored under.
    const int32_t number = CmdMediaValueOfCode(command.key, row.value);
    // A media value without a stored number cannot be looked up in the description, so the model
    // does not have it. For other keys 0 is an ordinary option number.
    if (number == 0 && CmdIsMediaKey(command.key))
        return 0;
    return DescHasOptionNumber(context, static_cast<unsigned>(command.key), number) != 0 ? 1 : 0;
}

int CmdRowAvailableNow(SettingsContext* context, const CommandEntry& command,
                       const CommandValueRow& row) {
    return CmdModelHasRow(context, command, row) && CmdConditionHolds(context, row.condition) &&
           CmdRowAllowedByLock(context, command, row);
}

int CmdCollectKeyValues(SettingsContext* context, unsigned key, DWORD count, uint32_t* values,
                        DWORD* found, int skipSwitchOff) {
    if (found != nullptr)
        *found = 0;
    const CommandEntry* command = CmdFindCommandForKey(context, key, kCmdAccessBase);
    if (command == nullptr || command->values.empty())
        return 0;
    // One slot per row is enough, because the lock search stores at most one value and the row
    // loop at most one for each row. GMEM_ZEROINIT alone allocates fixed memory, so the returned
    // handle is the pointer itself.
    auto* answer = static_cast<uint32_t*>(
        GlobalAlloc(GMEM_ZEROINIT, command->values.size() * sizeof(uint32_t)));
    if (answer == nullptr)
        return -1;
    DWORD n = 0;
    // A locked setting offers its locked value alone, when that is one of its values.
    for (int i = 0; i < CmdModelValueTableCount() && n == 0; ++i) {
        const ModelValueLockRow& lock = CmdGetModelValueTable()[i];
        if (lock.key == 0 || static_cast<unsigned>(lock.key) != key ||
            Value(context, static_cast<uint16_t>(lock.lockBitKey)) == 0)
            continue;
        const int32_t locked =
            CmdMediaCodeOfValue(key, Value(context, static_cast<uint16_t>(lock.lockedValueKey)));
        // The locked value only has to be among the command's rows. It is not put through
        // CmdRowAvailableNow or skipSwitchOff. If no row matches, `n` stays 0 and the search goes
        // on to the next lock.
        for (const CommandValueRow& row : command->values)
            if (row.value == locked) {
                answer[n++] = static_cast<uint32_t>(locked);
                break;
            }
    }
    if (n == 0) {
        for (const CommandValueRow& row : command->values) {
            if (skipSwitchOff && (row.flags & kCmdRowSwitchOff))
                continue;
            if (CmdRowAvailableNow(context, *command, row))
                answer[n++] = static_cast<uint32_t>(row.value);
        }
    }
    int result = 0;
    if (n != 0) {
        if (found != nullptr)
            *found = n;
        // The copy is all or nothing: with 3 values and room for 2, `values` is left untouched,
        // *found is 3 and the result is 1.
        if (values != nullptr && count >= n)
            std::memcpy(values, answer, n * sizeof(uint32_t));
        else
            result = 1;
    }
    GlobalFree(answer);
    return result;
}

int CmdListSupportedValues(SettingsContext* context, unsigned key, DWORD count, uint32_t* values,
                           DWORD* found) {
    return CmdCollectKeyValues(context, key, count, values, found, 0);
}

int CmdListSupportedTexts(SettingsContext* context, unsigned key, int bufferSize, char* buffer,
                          int* size) {
    if (size != nullptr)
        *size = 0;
    const CommandEntry* command =
        CmdFindCommandForKey(context, key, kCmdAccessBase | kCmdAccessOption);
    if (command == nullptr)
        return 0;
    // The first pass only measures. Texts "A" and "BC" take 2 + 3 bytes, and the closing NUL makes
    // the total 6.
    size_t sum = 0;
    for (const CommandValueRow& row : command->values)
        if (CmdRowAvailableNow(context, *command, row))
            sum += std::strlen(row.text) + 1;
    if (sum == 0)
        return 0;
    const size_t total = sum + 1;
    if (size != nullptr)
        *size = static_cast<int>(total);
    // The sign is tested before the cast, since a negative size turned into size_t would look like
    // a huge buffer.
    if (buffer == nullptr || bufferSize < 0 || static_cast<size_t>(bufferSize) < total)
        return 1;
    size_t at = 0;
    // This pass must pick the same rows as the measuring pass, because the writes are bounded only
    // by the total computed there.
    for (const CommandValueRow& row : command->values) {
        if (!CmdRowAvailableNow(context, *command, row))
            continue;
        const size_t length = std::strlen(row.text) + 1;
        std::memcpy(buffer + at, row.text, length);
        at += length;
    }
    buffer[at] = '\0';
    return 0;
}
