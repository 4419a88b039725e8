// The Exc* exports: handles, the command base and its updates, and the read-only questions.
#include "interfaces/qorvexc.h"

#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/item_values.h"
#include "common/storage/environment.h"
#include "common/storage/user_lists.h"
#include "exclude/command_engine.h"
#include "exclude/exc_handle.h"
#include "win/winmem.h"
#include "win/winspool.h"
#include "win/wintext.h"

#include <climits>
#include <cstring>

namespace {

// Counts WCHARs for the wide buffers and bytes for the ANSI one, the closing NUL included; a name
// or path that needs more fails its conversion.
constexpr int kNameChars = 260;

// Stores a size for the caller; false when it does not fit an int (the call then fails).
bool PutSize(int* size, size_t value) {
    if (value > static_cast<size_t>(INT_MAX))
        return false;
    if (size != nullptr)
        *size = static_cast<int>(value);
    return true;
}

void ClearSize(int* size) {
    if (size != nullptr)
        *size = 0;
}

// Copies `bytes` when the caller's buffer holds them: 0; else 1 (nothing copied).
int GiveBytes(const char* bytes, size_t count, int bufferSize, char* buffer) {
    // Tested before the buffer, so an empty result is a success even for a null buffer.
    if (count == 0)
        return 0;
    // The sign is checked before the cast, since -1 as a size_t would pass for an enormous buffer.
    if (buffer == nullptr || bufferSize < 0 || static_cast<size_t>(bufferSize) < count)
        return 1;
    std::memcpy(buffer, bytes, count);
    return 0;
}

// The caller owns the returned handle and has to close it; null stands for a missing name, a
// failed conversion and a printer that does not open.
HANDLE OpenByAnsiName(const char* printerName) {
    if (printerName == nullptr)
        return nullptr;
    WCHAR wide[kNameChars] = {};
    if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, printerName, -1, wide, kNameChars) <= 0)
        return nullptr;
    HANDLE printer = nullptr;
    return OpenPrinterW(wide, &printer, nullptr) ? printer : nullptr;
}

// A text the caller gets whole or not at all; its size (NULs included) goes to *size.
int GiveText(const CmdText& text, int bufferSize, char* buffer, int* size) {
    // The size is stored before the buffer is looked at, so a caller whose buffer is too small
    // gets 1 together with the size to allocate for the next call.
    if (!PutSize(size, text.length))
        return -1;
    return GiveBytes(text.data, text.length, bufferSize, buffer);
}

} // namespace

QORV_EXPORT int ExcGetIniFileName(const char* printerName, int bufferSize, char* buffer,
                                  int* size) {
    HANDLE printer = OpenByAnsiName(printerName);
    if (printer == nullptr)
        return -1;
    WCHAR wide[kNameChars] = {};
    // The printer stays open up to the conversion below because both the mode and the path are
    // asked for through its handle.
    const int mode = EnvIsTsMode(printer) ? 1 : 0;
    if (!PathGetSettingsIniForPrinter(wide, mode, printer)) {
        ClosePrinter(printer);
        return -1;
    }
    char ansi[kNameChars] = {};
    const int converted =
        WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, kNameChars, nullptr, nullptr);
    ClosePrinter(printer);
    if (converted <= 0)
        return -1;
    const size_t length = std::strlen(ansi);
    // An empty path counts as 0 bytes rather than as a lone NUL, so the call then succeeds without
    // touching the buffer.
    const size_t needed = length == 0 ? 0 : length + 1;
    PutSize(size, needed);
    return GiveBytes(ansi, needed, bufferSize, buffer);
}

// The caller gets the token that ExcRegisterHandle returns, and the other exports turn it back
// into the handle with ExcLookupHandle. Registration is the last step, so no export can find a
// handle that is only half built.
QORV_EXPORT ExcHandle* ExcGetExclusive(const char* printerName) {
    // Zeroed memory leaves the fields not yet reached null, which lets one ExcDestroyHandle call
    // at the end clean up after a failure at any step.
    auto* h = static_cast<ExcHandle*>(GlobalAlloc(GMEM_ZEROINIT, sizeof(ExcHandle)));
    if (h == nullptr)
        return nullptr;
    h->printer = OpenByAnsiName(printerName);
    if (h->printer != nullptr && CmdRebuildContext(h, 1) == 0) {
        h->trackedCount = static_cast<int32_t>(kCmdTrackedKeys);
        h->changedFlags = static_cast<uint8_t*>(GlobalAlloc(GMEM_ZEROINIT, kCmdTrackedKeys));
        h->trackedValues =
            static_cast<int32_t*>(GlobalAlloc(GMEM_ZEROINIT, kCmdTrackedKeys * sizeof(int32_t)));
        if (h->changedFlags != nullptr && h->trackedValues != nullptr)
            if (ExcHandle* token = ExcRegisterHandle(h))
                return token;
    }
    ExcDestroyHandle(h);
    return nullptr;
}

QORV_EXPORT void ExcFreeExclusive(ExcHandle* handle) {
    // A second free, or a pointer that never was a handle, finds nothing and does nothing.
    ExcDestroyHandle(ExcUnregisterHandle(handle));
}

QORV_EXPORT int ExcGetPrinterOption(ExcHandle* handle, const char* name, int bufferSize,
                                    char* buffer, int* size) {
    ExcHandle* h = ExcLookupHandle(handle);
    if (h == nullptr)
        return -1;
    // Cleared only once the handle is found: an unknown handle leaves *size as it was, while an
    // unknown name returns 0 with size 0.
    ClearSize(size);
    const CommandEntry* command = CmdFindCommand(h, name, kCmdAccessOption);
    if (command == nullptr || command->values.empty())
        return 0;
    CmdText text{};
    if (CmdTextInit(&text) != 0)
        return -1;
    // Builds a list of NUL-ended texts that one more NUL closes: the values "A" and "BC" give 2 +
    // 3 + 1 = 6 bytes. With no value on offer the closing NUL is left out too, and the size stays
    // 0.
    for (const CommandValueRow& row : command->values)
        if (CmdValueAvailable(h->context, *command, row) &&
            (CmdTextAppend(&text, row.text) != 0 || CmdTextAppendByte(&text, '\0') != 0)) {
            CmdTextFree(&text);
            return -1;
        }
    int result = 0;
    if (text.length > 0)
        result =
            CmdTextAppendByte(&text, '\0') != 0 ? -1 : GiveText(text, bufferSize, buffer, size);
    CmdTextFree(&text);
    return result;
}

QORV_EXPORT int ExcGetPrinterValue(ExcHandle* handle, const char* name, int bufferSize,
                                   char* buffer, int* size) {
    ExcHandle* h = ExcLookupHandle(handle);
    if (h == nullptr)
        return -1;
    ClearSize(size);
    const CommandEntry* command = CmdFindCommand(h, name, kCmdAccessPrinter);
    if (command == nullptr)
        return 0;
    size_t needed = 0;
    // A null buffer or a size of zero or less becomes room 0, so no text is copied but its size is
    // still reported.
    const size_t room = buffer != nullptr && bufferSize > 0 ? static_cast<size_t>(bufferSize) : 0;
    const int result = CmdPrinterValueText(h->context, *command, room, buffer, &needed);
    if (!PutSize(size, needed))
        return -1;
    return result;
}

QORV_EXPORT int ExcGetWaterMarkList(ExcHandle* handle, int kind, int bufferSize, char* buffer,
                                    int* size) {
    ExcHandle* h = ExcLookupHandle(handle);
    if (h == nullptr || h->context == nullptr)
        return -1;
    ClearSize(size);
    CmdText text{};
    CmdSettingsSnapshot saved{};
    if (CmdTextInit(&text) != 0 || CmdSaveSettings(h->context, &saved) != 0) {
        CmdTextFree(&text);
        return -1;
    }
    int result = 0;
    // Each stamp is loaded over the context's settings to be read, hence the snapshot. A failure
    // ends the loop without returning, so that the settings are still put back.
    const int stamps = ListGetStampCount(h->context);
    for (int i = 0; i < stamps && result == 0; ++i) {
        ListLoadStamp(h->context, i);
        const auto wmKind = ItemGetValue(h->context, Key::rdmWmKind, nullptr);
        // For stamps whose rdmWmKind is 1, 2 and 1, kind 0 emits the first and third and kind 1
        // the second; a kind other than 0 or 1 gives an empty list.
        if ((wmKind == 1 && kind == 0) || (wmKind == 2 && kind == 1))
            result = CmdEmitWatermark(&text, h->context, static_cast<uint32_t>(kind));
    }
    // The question changes nothing: the stamps were loaded into a copy that is now put back.
    CmdRestoreSettings(h->context, &saved);
    if (result == 0 && text.length > 0)
        result =
            CmdTextAppendByte(&text, '\0') != 0 ? -1 : GiveText(text, bufferSize, buffer, size);
    CmdTextFree(&text);
    return result;
}

QORV_EXPORT int ExcSetCommandBase(ExcHandle* handle, const char* commandBase, int* size) {
    ExcHandle* h = ExcLookupHandle(handle);
    if (h == nullptr)
        return -1;
    ClearSize(size);
    // The reset comes before the argument is checked, so a null base also drops what the handle
    // held, and then returns -2.
    if (CmdResetSession(h, 1) != 0)
        return -1;
    if (commandBase == nullptr)
        return -2;
    char name[kCmdTokenSize], value[kCmdTokenSize];
    size_t offset = 0;
    for (;;) {
        const ptrdiff_t used = CmdParseLine(commandBase + offset, name, value);
        if (used == 0)
            break;
        if (used < 0)
            return -1; // the lines before it stay applied; no base is kept
        // A keyword that is not found is skipped without an error, and parsing goes on at the next
        // line.
        if (const CommandEntry* command =
                CmdFindCommand(h, name, kCmdAccessBase | kCmdAccessOption))
            CmdApplyLine(h, *command, name, value, 0);
        offset += static_cast<size_t>(used);
    }
    // The required keys can only be judged after the last line, as the lines may come in any
    // order. A base that fails here is undone by a second reset.
    if (CmdCheckRequiredKeys(h) != 0 || commandBase[0] == '\0') {
        CmdResetSession(h, 1);
        return -2;
    }
    const size_t length = std::strlen(commandBase);
    if (length >= static_cast<size_t>(INT_MAX) ||
        ExcReplaceText(&h->commandBase, &h->baseLength, commandBase, length) != 0) {
        CmdResetSession(h, 1);
        return -1;
    }
    // Null means that no single line was requested. The size handed back is that of the change
    // lines, which ExcGetCommandChange then fetches, not that of the base.
    const int result = CmdResolve(h, nullptr);
    if (!PutSize(size, h->changeLength))
        return -1;
    return result;
}

QORV_EXPORT int ExcGetCommandBase(ExcHandle* handle, int bufferSize, char* buffer, int* size) {
    ExcHandle* h = ExcLookupHandle(handle);
    if (h == nullptr)
        return -1;
    // Without a base the length is 0, and the call returns 0 with nothing copied.
    if (!PutSize(size, h->baseLength))
        return -1;
    return GiveBytes(h->commandBase, h->baseLength, bufferSize, buffer);
}

QORV_EXPORT int ExcUpdateCommand(ExcHandle* handle, const char* line, int* size) {
    ExcHandle* h = ExcLookupHandle(handle);
    if (h == nullptr)
        return -1;
    // A null line returns before anything is cleared, so change lines still waiting to be fetched
    // survive it.
    if (line == nullptr)
        return 0;
    ClearSize(size);
    // Changes from the previous call that were not fetched are dropped here, even if this update
    // then fails.
    CmdClearChanges(h);
    // An update needs a base to compare with.
    if (h->baseLength == 0)
        return -1;
    char name[kCmdTokenSize], value[kCmdTokenSize];
    if (CmdParseLine(line, name, value) < 0)
        return -1;
    // The mask is narrower than in ExcSetCommandBase: a command with option access alone can be
    // set through a base but is ignored here with 0.
    const CommandEntry* command = CmdFindCommand(h, name, kCmdAccessBase);
    if (command == nullptr || !CmdIsUpdatable(h, *command))
        return 0;
    CmdApplyLine(h, *command, name, value, 1);
    // The line is passed on so that the change lines can leave out what the caller asked for
    // itself and report only the side effects.
    const int result = CmdResolve(h, line);
    if (!PutSize(size, h->changeLength))
        return -1;
    return result;
}

QORV_EXPORT int ExcGetCommandChange(ExcHandle* handle, int bufferSize, char* buffer, int* size) {
    ExcHandle* h = ExcLookupHandle(handle);
    if (h == nullptr)
        return -1;
    if (!PutSize(size, h->changeLength))
        return -1;
    // Fetching consumes the lines: they are cleared after a successful copy, while a buffer that
    // is too small returns 1 and keeps them for another try.
    const int result = GiveBytes(h->changeLines, h->changeLength, bufferSize, buffer);
    if (result == 0)
        CmdClearChanges(h);
    return result;
}

QORV_EXPORT int ExcGetCommandValue(ExcHandle* handle, const char* name, int freeOnly,
                                   int bufferSize, char* buffer, int* size) {
    ExcHandle* h = ExcLookupHandle(handle);
    if (h == nullptr)
        return -1;
    ClearSize(size);
    const CommandEntry* command = CmdFindCommand(h, name, kCmdAccessBase);
    // The recorded state matters only for the free values, so the full list is also given for a
    // command the base does not contain.
    if (command == nullptr || (freeOnly && !CmdIsUpdatable(h, *command)))
        return 0;
    CmdText text{};
    if (CmdTextInit(&text) != 0)
        return -1;
    int result = 0;
    // A command of another kind adds nothing, which ends as 0 with size 0.
    if (command->kind == kCmdKindChoice)
        result = CmdListChoiceValues(h, *command, freeOnly, &text);
    else if (command->kind == kCmdKindNumber)
        result = CmdListNumberValues(h, *command, freeOnly, &text);
    // No closing NUL is added here, unlike in ExcGetPrinterOption, so the caller must use *size to
    // find the end of the list.
    if (result == 0 && text.length > 0)
        result = GiveText(text, bufferSize, buffer, size);
    CmdTextFree(&text);
    return result;
}
