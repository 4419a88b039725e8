// Applying command lines, writing the recorded commands, the change lines, the merged base and
// the value questions.
#include "exclude/command_engine.h"

#include "common/base/decimal.h"
#include "common/base/str_convert.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/media_codes.h"
#include "common/catalogue/settings_context.h"
#include "common/description/desc_image.h"
#include "common/rules/command_values.h"
#include "common/rules/cond_computed.h"
#include "common/rules/cond_eval.h"
#include "common/settings/devmode.h"
#include "common/rules/devmode_validate.h"
#include "common/storage/paper_geometry.h"
#include "common/settings/item_values.h"
#include "exclude/exc_handle.h"
#include "win/winmem.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Keys count from 1 but array slots from 0, so key k lives at index k - 1. Key 0, which marks the
// computed feed command, has no slot.
constexpr uint32_t kKeyRecordedFirst = 1;

bool InRange(uint32_t key) {
    return key >= kKeyRecordedFirst && key <= kCmdTrackedKeys;
}

// Does no range test of its own: the key must already have passed InRange or CmdIsRecorded, as key
// 0 would read before the array.
int32_t Tracked(const ExcHandle* h, uint32_t key) {
    return h->trackedValues[key - 1];
}

// A key's value as the commands give it (a media type as its media value), and its writing.
int32_t Current(const SettingsContext* context, uint32_t key) {
    return CmdMediaCodeOfValue(key, static_cast<int32_t>(ItemGetValue(context, key, nullptr)));
}
// The inverse of Current: a media code is turned back into the stored media value first. The
// widening goes through int64_t so that a negative value stays negative in 64 bits.
void Store(SettingsContext* context, uint32_t key, int32_t value) {
    const int32_t stored = CmdMediaValueOfCode(key, value);
    ItemSetValue(context, key, static_cast<uint64_t>(static_cast<int64_t>(stored)));
}

// Compares against the whole mask, so a command that carries only some of its bits does not count.
bool IsBookletBinding(const CommandEntry& c) {
    return (c.flags & kCmdBookletBinding) == kCmdBookletBinding;
}

bool IsBooklet(const CommandEntry& c) {
    return (c.flags & kCmdBooklet) == kCmdBooklet;
}

bool IsComputedFeed(const CommandEntry& c) {
    return c.key == 0;
}

// Position of a duplex binding inside its booklet kind: 2, 18, 21 -> 1; 3, 19, 22 -> 2.
int32_t BindingPosition(int32_t value) {
    // Subtracting the position from the duplex value gives the base of its kind: 19 has position 2
    // and base 17, 21 has position 1 and base 20. Other values have position 0 and are their own
    // base.
    switch (value) {
    case 2:
    case 18:
    case 21:
        return 1;
    case 3:
    case 19:
    case 22:
        return 2;
    default:
        return 0;
    }
}

// The value of the first line named `name`; false when no line has it.
bool LineValue(const char* text, const char* name, char* value) {
    char lineName[kCmdTokenSize];
    size_t offset = 0;
    value[0] = '\0';
    if (text == nullptr)
        return false;
    for (;;) {
        const ptrdiff_t used = CmdParseLine(text + offset, lineName, value);
        if (used <= 0) {
            value[0] = '\0';
            return false;
        }
        if (std::strcmp(lineName, name) == 0)
            return true;
        offset += static_cast<size_t>(used);
    }
}

// Calls `each(name, value)` for every line of a text until a line does not parse.
template <typename Each> int ForEachLine(const char* text, Each each) {
    char name[kCmdTokenSize], value[kCmdTokenSize];
    size_t offset = 0;
    while (text != nullptr) {
        const ptrdiff_t used = CmdParseLine(text + offset, name, value);
        if (used <= 0)
            break;
        if (each(name, value) != 0)
            return -1;
        offset += static_cast<size_t>(used);
    }
    return 0;
}

// Writes the terms straight into the settings and the tracked values, without running transactions
// or capturing in between. Keys above kCmdContextKeyLast have no setting behind them and are only
// tracked.
void WriteDependents(ExcHandle* h, CommandTerms dependents) {
    for (const CommandCondTerm& t : dependents) {
        if (t.key <= kCmdContextKeyLast)
            Store(h->context, t.key, t.value);
        CmdRecordKey(h, t.key, t.value);
    }
}

int AppendDecimal(CmdText* text, int64_t value, bool counted) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%" PRId64, value);
    if (CmdTextAppend(text, digits) != 0)
        return -1;
    // The text append leaves its NUL uncounted, where the next append would overwrite it; the
    // counted NUL makes the number a separate entry of a list.
    return counted ? CmdTextAppendByte(text, '\0') : 0;
}

// The modifier bits are masked off before the type is compared, so a modified numeric node still
// qualifies. Null stands both for a node of another type and for one without a record; callers
// must test it.
const NumericItemValue* NumberRecord(const DescItemNode* node) {
    if (node == nullptr || (node->uiType & ~DESC_UI_MODIFIERS) != DESC_UI_NUMERIC)
        return nullptr;
    return static_cast<const NumericItemValue*>(node->valueData);
}

struct Scale {
    uint64_t multiply;
    uint64_t divide;
};

// The factors between a stored number and its text: the node's scale pair, and for lengths
// that depend on the resolution the destination resolution against 1,200 dpi.
Scale NumberScale(SettingsContext* context, const DescItemNode* node,
                  const NumericItemValue* number) {
    const uint64_t first = static_cast<uint16_t>(number->more[2]);
    const uint64_t second = static_cast<uint16_t>(number->more[3]);
    const SettingItem* item = ItemFindBySymbol(context, node->keySymbol);
    // The pair becomes first * r over second * 1200. With a pair of 1 and 1 at 600 dpi a stored
    // 100 is written as 100 * 600 / 1200 = 50, and 50 is read back as 50 * 1200 / 600 = 100.
    if (item != nullptr && item->special == 2) {
        const uint64_t r =
            static_cast<uint32_t>(ItemGetValue(context, Key::rdmDstResolutionW, nullptr));
        return {first * r, second * 1200};
    }
    return {first, second};
}

// Returns the size including the NUL whether or not anything was copied, so a first call with no
// room measures and a second one fills. A text that does not fit is left out whole, never cut.
size_t CopyText(const char* text, size_t room, char* dst) {
    const size_t size = std::strlen(text) + 1;
    if (dst != nullptr && room >= size)
        std::memcpy(dst, text, size);
    return size;
}

} // namespace

// ---- Commands by name and key.

const CommandEntry* CmdFindCommand(const ExcHandle* handle, const char* name, uint64_t mask) {
    if (name == nullptr)
        return nullptr;
    for (const CommandEntry& c : CmdGetCommandTable()) {
        if (std::strcmp(c.keyword, name) != 0)
            continue;
        if (!(c.access & mask))
            return nullptr;
        // The condition is tested only for entries with the option access bit; for others it has
        // no say here.
        if ((c.access & kCmdAccessOption) && !c.condition.empty() &&
            !CmdConditionHoldsMapped(handle->context, c.condition))
            return nullptr;
        return &c;
    }
    return nullptr;
}

// As with names, the first entry with the key settles the answer, even when a later one would have
// the access asked for. The returned pointer points into the command table, which CmdEmitTracked
// relies on to work out the entry's index.
const CommandEntry* CmdFindCommandByKey(uint32_t key, uint64_t mask) {
    for (const CommandEntry& c : CmdGetCommandTable())
        if (c.key == key)
            return (c.access & mask) ? &c : nullptr;
    return nullptr;
}

// Succeeds only when every required key has been recorded; the values themselves are not looked
// at.
int CmdCheckRequiredKeys(const ExcHandle* handle) {
    for (uint32_t key : CmdGetRequiredKeys())
        if (!CmdIsRecorded(handle, key))
            return -1;
    return 0;
}

// ---- Recording.

int CmdIsRecorded(const ExcHandle* handle, uint32_t key) {
    return InRange(key) && handle->changedFlags[key - 1] != 0;
}

// Touches the tracking arrays only; the settings are left alone, so callers write them separately
// with Store where the key has a setting.
int CmdRecordKey(ExcHandle* handle, uint32_t key, int32_t value) {
    if (!InRange(key))
        return -1;
    handle->changedFlags[key - 1] = 1;
    handle->trackedValues[key - 1] = value;
    return 0;
}

// A key not yet recorded counts as new whatever its value, because its slot says nothing until the
// flag is set. A key out of range is never new, which also keeps Tracked within the array.
int CmdIsNewValue(const ExcHandle* handle, uint32_t key, int32_t value) {
    return InRange(key) && (!CmdIsRecorded(handle, key) || Tracked(handle, key) != value);
}

int CmdRunKeyTransact(SettingsContext* context, uint32_t key) {
    // Variant 0 is asked for; when the key has no such node the lookup falls back to the first
    // node of the key, and a key without any node is skipped without an error.
    if (const DescItemNode* node = CmdFindDescNode(context, key, 0))
        CondRunItemTransact(node, context);
    return 0;
}

// Without `update` the value is simply recorded and stored, which suits loading several lines
// before anything is resolved. With it an unchanged value does nothing, while a new one also runs
// the item's transaction and then captures all recorded keys again, since the transaction may have
// moved other settings.
void CmdRecordValue(ExcHandle* handle, uint32_t key, int32_t value, int update) {
    if (!update) {
        CmdRecordKey(handle, key, value);
        if (key <= kCmdContextKeyLast)
            Store(handle->context, key, value);
        return;
    }
    if (!CmdIsNewValue(handle, key, value))
        return;
    CmdRecordKey(handle, key, value);
    if (key <= kCmdContextKeyLast) {
        Store(handle->context, key, value);
        // Runs after the store, so the transaction works on the new value.
        CmdRunKeyTransact(handle->context, key);
    }
    CmdCaptureValues(handle);
}

namespace {

// Lets the duplex type decide the booklet kind: the position is taken off and the row with the
// remaining base names the kind. A duplex type of 22 gives base 20. When no row has that base the
// tracked kind stays as it was, and both keys must already be recorded.
void DeriveBookletKind(ExcHandle* handle) {
    if (!CmdIsRecorded(handle, Key::rdmDuplexType) || !CmdIsRecorded(handle, kCmdBookletKey))
        return;
    const int32_t duplex = Tracked(handle, Key::rdmDuplexType);
    const int32_t base = duplex - BindingPosition(duplex);
    for (const BookletDuplexRow& row : CmdGetBookletRows())
        if (row.duplexBase == base) {
            CmdRecordKey(handle, kCmdBookletKey, row.bookletKind);
            return;
        }
}

} // namespace

int CmdCaptureValues(ExcHandle* handle) {
    if (handle->context == nullptr)
        return -1;
    // Only keys that were recorded before are read again; the capture never starts tracking a new
    // one. Keys above kCmdContextKeyLast have no setting to read and keep their tracked value,
    // apart from the booklet kind derived below.
    for (uint32_t k = 1; k <= kCmdContextKeyLast; ++k)
        if (handle->changedFlags[k - 1])
            handle->trackedValues[k - 1] = Current(handle->context, k);
    // Has to follow the loop, because it works from the duplex type just read.
    DeriveBookletKind(handle);
    return 0;
}

int CmdRefreshDerived(SettingsContext* context) {
    // A result of 0 means no limit, and the quality is left alone. Otherwise the 16 bits are read
    // as signed before widening, since dmPrintQuality can hold negative quality codes as well as
    // dots per inch.
    const uint16_t limit = CondCheckResolutionFit(context, 0, 0);
    if (limit != 0)
        ItemSetValue(context, Key::dmPrintQuality,
                     static_cast<uint64_t>(static_cast<int16_t>(limit)));
    if (SettingsBuffer* buffer = context->devmode) {
        // The field bit and the resolution sync come after the quality was limited, so the
        // resolution is derived from the final quality. The nodes are refreshed last, when quality
        // and both papers are settled.
        buffer->devmode.pub.dmFields |= DM_PRINTQUALITY;
        DmSyncResolutionFromQuality(buffer, context);
        DmSetSrcPaper(static_cast<int16_t>(Current(context, Key::dmPaperSize)), Key::dmPaperSize,
                      context, buffer);
        DmSetDstPaper(static_cast<int16_t>(Current(context, Key::rdmOutPaperSize)),
                      Key::rdmOutPaperSize, context, buffer);
    }
    DmRefreshAllNodes(context);
    return 0;
}

// Moves a binding into the recorded booklet kind while keeping its position: value 3 has position
// 2, so with a row whose base is 17 it becomes 19. The value comes back unchanged when no kind is
// recorded or no row matches it.
int32_t CmdDuplexTypeForBooklet(const ExcHandle* handle, int32_t value) {
    if (!CmdIsRecorded(handle, kCmdBookletKey))
        return value;
    for (const BookletDuplexRow& row : CmdGetBookletRows())
        if (row.bookletKind == Tracked(handle, kCmdBookletKey))
            return row.duplexBase + BindingPosition(value);
    return value;
}

// ---- Description nodes.

const DescItemNode* CmdFindDescNode(const SettingsContext* context, uint32_t key,
                                    uint32_t variant) {
    if (context == nullptr || context->descImage == nullptr)
        return nullptr;
    // Three choices in falling order: the first node of the variant that has commands, then the
    // last node of the variant without them, then the first node of the key in any variant.
    // Callers that need commands must therefore still test for them.
    const DescItemNode* lastOfVariant = nullptr;
    const DescItemNode* firstOfKey = nullptr;
    for (const DescItemNode* n = context->descImage->items; n != nullptr; n = n->next) {
        if (n->keyId != key)
            continue;
        if (firstOfKey == nullptr)
            firstOfKey = n;
        if (n->variant == variant) {
            if (n->commands != nullptr)
                return n;
            lastOfVariant = n;
        }
    }
    return lastOfVariant != nullptr ? lastOfVariant : firstOfKey;
}

// Returns the size with its NUL, or 0 when the node has no text for the value. A result larger
// than `room` means nothing was written, so callers measure with a null `dst` first.
size_t CmdNodeValueText(SettingsContext* context, const DescItemNode* node, uint64_t value,
                        uint64_t kind, size_t room, char* dst) {
    if (node == nullptr)
        return 0;
    switch (kind) {
    case kCmdKindChoice: {
        if (!(node->uiType & DESC_UI_OPTION_LIST))
            return 0;
        for (auto* o = static_cast<const DescOptionNode*>(node->valueData); o != nullptr;
             o = o->next)
            if ((o->value & 0xFFFF) == (value & 0xFFFF))
                return o->command != nullptr ? CopyText(o->command, room, dst) : 0;
        return 0;
    }
    case kCmdKindTwoState: {
        if ((node->uiType & ~DESC_UI_MODIFIERS) != DESC_UI_BOOLEAN || node->valueData == nullptr)
            return 0;
        auto* b = static_cast<const BooleanItemValue*>(node->valueData);
        const char* text = value != 0 ? b->textTrue : b->textFalse;
        return text != nullptr ? CopyText(text, room, dst) : 0;
    }
    case kCmdKindNumber: {
        const NumericItemValue* number = NumberRecord(node);
        // Stays 0 for a node without a number record or with a zero divisor, and the text is then
        // "0".
        uint64_t shown = 0;
        if (number != nullptr) {
            const Scale s = NumberScale(context, node, number);
            const uint64_t v = static_cast<uint32_t>(value);
            shown = s.divide == 0 ? 0 : v * s.multiply / s.divide;
            // The division truncates, so a small nonzero number could turn into "0"; it is written
            // as 1 instead. With factors 1 and 10 a stored 5 gives 5 / 10 = 0 and is shown as 1.
            if (v != 0 && shown == 0 && s.divide != 0)
                shown = 1;
        }
        char digits[32];
        std::snprintf(digits, sizeof digits, "%" PRIu64, shown);
        return CopyText(digits, room, dst);
    }
    case kCmdKindString: {
        SettingItem* item = ItemFind(context, node->keyId);
        if (item == nullptr)
            return 0;
        std::vector<WCHAR> wide(ItemTypeSize(item->typeWord) + 2, 0);
        // An empty string counts as having no text, so no pair of bare quotes is written.
        if (ItemGetString(context, item, wide.data()) == nullptr || wide[0] == 0)
            return 0;
        size_t chars = 0;
        while (wide[chars] != 0)
            ++chars;
        // Room for two bytes per wide character, both quotes and the NUL. Five characters give 13
        // bytes: the conversion gets 11 from index 1 on, which leaves the last byte free for the
        // NUL after the closing quote.
        std::vector<char> ansi(chars * 2 + 3, 0);
        ansi[0] = '"';
        StrWideToAnsi(ansi.data() + 1, wide.data(), static_cast<int>(chars * 2 + 1));
        const size_t n = std::strlen(ansi.data());
        ansi[n] = '"';
        ansi[n + 1] = '\0';
        return CopyText(ansi.data(), room, dst);
    }
    default:
        return 0;
    }
}

// Zero is returned before any scaling, so it stays zero. A nonzero number that scales down to 0
// becomes 1, mirroring the rule for writing. Without a number record the parsed number is taken as
// it is.
uint64_t CmdNodeNumberValue(SettingsContext* context, const DescItemNode* node, const char* text) {
    const uint64_t n = static_cast<uint32_t>(StrToLong32(text));
    const NumericItemValue* number = NumberRecord(node);
    if (n == 0 || number == nullptr)
        return n;
    const Scale s = NumberScale(context, node, number);
    // Back from the text: the factors the other way round.
    if (s.multiply == 0)
        return 0;
    const uint64_t value = n * s.divide / s.multiply;
    return value == 0 ? 1 : static_cast<uint32_t>(value);
}

namespace {

size_t AppendNodeValue(CmdText* text, SettingsContext* context, const DescItemNode* node,
                       uint64_t value, uint64_t kind) {
    // Measures first, so the reserve covers the text and its NUL.
    const size_t size = CmdNodeValueText(context, node, value, kind, 0, nullptr);
    if (size == 0 || CmdTextReserve(text, size) != 0)
        return 0;
    CmdNodeValueText(context, node, value, kind, size, text->data + text->length);
    // The NUL is left out of the length, so the next append overwrites it. The returned size does
    // include it; a 0 therefore means failure or no text, while an empty text gives 1.
    text->length += size - 1;
    return size;
}

} // namespace

// ---- Table values.

size_t CmdRowText(const ExcHandle* handle, const CommandEntry& command, int64_t value, size_t room,
                  char* dst, int* index) {
    int i = 0;
    for (const CommandValueRow& row : command.values) {
        // A switch-off row matches any value; its dependents then decide whether the off state
        // really applies. Its place among the rows matters, since the first match wins.
        bool match = row.value == value || (row.flags & kCmdRowSwitchOff);
        if (match && handle != nullptr) {
            // A recorded dependent with another value rules the row out; one that is not recorded
            // is no objection.
            for (const CommandCondTerm& d : row.dependents)
                if (d.key < kCmdBookletKey && CmdIsRecorded(handle, d.key) &&
                    Tracked(handle, d.key) != d.value)
                    match = false;
        }
        if (match) {
            if (index != nullptr)
                *index = i;
            return CopyText(row.text, room, dst);
        }
        ++i;
    }
    return 0;
}

// Several rows may share one text. The first whose condition holds now is taken; when none holds,
// the first row with the text is returned so that the caller can still tell a known value from an
// unknown one.
const CommandValueRow* CmdFindRow(const SettingsContext* context, const CommandEntry& command,
                                  const char* valueText) {
    const CommandValueRow* first = nullptr;
    for (const CommandValueRow& row : command.values) {
        if (std::strcmp(row.text, valueText) != 0)
            continue;
        if (CmdConditionHolds(context, row.condition))
            return &row;
        if (first == nullptr)
            first = &row;
    }
    return first;
}

// ---- Applying a line.

namespace {

int32_t ApplyBooklet(ExcHandle* handle, const CommandValueRow& row, int update) {
    if (CmdIsRecorded(handle, Key::rdmDuplexType)) {
        CmdRecordValue(handle, kCmdBookletKey, row.value, update);
        CmdRecordValue(handle, Key::rdmDuplexType,
                       CmdDuplexTypeForBooklet(handle, Tracked(handle, Key::rdmDuplexType)),
                       update);
    }
    // The caller records this value for the command's own key, also when no duplex type is
    // recorded and nothing was done above.
    return row.value;
}

} // namespace

// An unknown value text, a refused value and a missing node all return 0, so the result does not
// show whether the line took effect; the tracked values do. The command's dependents are written
// first in every case.
int CmdApplyLine(ExcHandle* handle, const CommandEntry& command, const char* name,
                 const char* valueText, int update) {
    for (const CommandCondTerm& d : command.dependents)
        CmdRecordValue(handle, d.key, d.value, update);
    SettingsContext* context = handle->context;
    if (command.flags & kCmdFromDescription) {
        const DescItemNode* node = CmdFindDescNode(context, command.key, command.variant);
        if (node == nullptr)
            return 0;
        ItemSetOptionById(context, command.key, CmdNodeNumberValue(context, node, valueText));
        // Read back instead of using the parsed number, so that what is tracked is what the
        // setting now holds.
        const int32_t c = Current(context, command.key);
        // Must be worked out before the key is recorded, since afterwards the value would no
        // longer count as new.
        const bool isNew = update && CmdIsNewValue(handle, command.key, c);
        CmdRecordKey(handle, command.key, c);
        if (isNew)
            CmdRunKeyTransact(context, command.key);
        return 0;
    }
    // The feed value follows from the finishing state, so there is no setting to write;
    // CmdEmitForceFeed answers the request.
    if (IsComputedFeed(command))
        return 0;
    const CommandValueRow* row = CmdFindRow(context, command, valueText);
    if (row == nullptr)
        return 0;
    if (!CmdModelHasRow(context, command, *row)) {
        // A value the model does not have is refused: the key keeps its value, which the
        // written line then tells.
        CmdRecordKey(handle, command.key, Current(context, command.key));
        return 0;
    }
    // The row's dependents go in before the key's own value, so a transaction run for the key sees
    // them in place.
    for (const CommandCondTerm& d : row->dependents)
        CmdRecordValue(handle, d.key, d.value, update);
    if (row->flags & kCmdRowSwitchOff) {
        // The off state changes only the dependents; the key keeps its value.
        const int32_t kept = command.key <= kCmdContextKeyLast ? Current(context, command.key)
                                                               : Tracked(handle, command.key);
        CmdRecordKey(handle, command.key, kept);
        return 0;
    }
    int32_t c = row->value;
    // A binding is shifted into the recorded booklet kind, so the value recorded may differ from
    // the one in the row.
    if (IsBookletBinding(command))
        c = CmdDuplexTypeForBooklet(handle, row->value);
    else if (IsBooklet(command))
        c = ApplyBooklet(handle, *row, update);
    CmdRecordValue(handle, command.key, c, update);
    return 0;
}

// A command can be updated only if its key and all its dependents were recorded before; the
// computed feed has no key and always qualifies.
int CmdIsUpdatable(const ExcHandle* handle, const CommandEntry& command) {
    if (IsComputedFeed(command))
        return 1;
    if (!CmdIsRecorded(handle, command.key))
        return 0;
    for (const CommandCondTerm& d : command.dependents)
        if (!CmdIsRecorded(handle, d.key))
            return 0;
    return 1;
}

// ---- Writing the recorded commands.

int CmdEmitTracked(CmdText* text, const ExcHandle* handle) {
    const auto table = CmdGetCommandTable();
    // Marks table entries, not keys: a command may be reached by its own key and by an alias key,
    // and must be written once.
    std::vector<bool> written(table.size(), false);
    for (uint32_t k = 1; k <= kCmdTrackedKeys; ++k) {
        if (!CmdIsRecorded(handle, k))
            continue;
        const CommandEntry* command = CmdFindCommandByKey(k, kCmdAccessBase);
        int32_t value = Tracked(handle, k);
        if (command == nullptr) {
            // A key without a base command of its own may stand in for another; the value is then
            // taken from the mapped key, not from the one being visited.
            const uint32_t mapped = CmdMapAliasKey(k);
            if (mapped == 0)
                continue;
            command = CmdFindCommandByKey(mapped, kCmdAccessBase);
            if (command == nullptr)
                continue;
            value = Tracked(handle, mapped);
        }
        // Valid only because the lookup returns a pointer into the same storage that `table`
        // views.
        const size_t at = static_cast<size_t>(command - table.data());
        if (written[at])
            continue;
        written[at] = true;
        const size_t saved = text->length;
        if (command->flags & kCmdFromDescription) {
            const DescItemNode* node =
                CmdFindDescNode(handle->context, command->key, command->variant);
            if (node == nullptr || node->commands == nullptr)
                continue;
            // Prefix, value and suffix make one line. If any part fails, the length goes back to
            // where the line began, so no half line stays in the text; the other commands are
            // still written.
            if ((node->commands->first && CmdTextAppend(text, node->commands->first) != 0) ||
                AppendNodeValue(text, handle->context, node, static_cast<uint32_t>(value),
                                command->kind) == 0 ||
                (node->commands->second && CmdTextAppend(text, node->commands->second) != 0)) {
                text->length = saved;
                text->data[saved] = '\0';
            }
            continue;
        }
        if (command->kind != kCmdKindChoice)
            continue;
        int index = 0;
        // Called only to learn which row matches; with no room nothing is copied, and the line
        // takes its text from the row's index.
        const size_t size = CmdRowText(handle, *command, value, 0, nullptr, &index);
        if (size == 0 || CmdEmitSetLine(text, command->keyword, command->values[index].text) != 0) {
            text->length = saved;
            text->data[saved] = '\0';
        }
    }
    // The closing NUL is counted in the length. CmdEmitForceFeed must take it off again before it
    // can add a line.
    return CmdTextAppendByte(text, '\0');
}

// ---- The computed feed command.

namespace {

bool FeedTriggered(const ExcHandle* handle) {
    for (uint32_t key : CmdGetFeedTriggerKeys())
        if (CmdIsRecorded(handle, key))
            return true;
    return false;
}

bool IsFeedRequest(const char* request, char* value) {
    char name[kCmdTokenSize];
    return request != nullptr && CmdParseLine(request, name, value) > 0 &&
           std::strcmp(name, "FORCEFEED") == 0;
}

} // namespace

// Once a trigger key is recorded exactly one of the feeds 0, 1 and 2 applies: class 1 selects feed
// 0, class 2 feed 1 and every other class feed 2. Without a trigger none does.
int CmdForceFeedApplies(const ExcHandle* handle, int feed) {
    if (!FeedTriggered(handle))
        return 0;
    const int kind = CondClassifyFinishing(handle->context);
    switch (feed) {
    case 0:
        return kind == 1;
    case 1:
        return kind == 2;
    case 2:
        return kind != 1 && kind != 2;
    default:
        return 0;
    }
}

// Returns 0 when the request was itself for the feed, 1 when the feed needs no answer and -1 when
// the answer cannot be written. CmdResolve leaves the base as it is on 0. Nothing is done unless a
// trigger key is recorded and the base has a FORCEFEED line.
int CmdEmitForceFeed(CmdText* text, const ExcHandle* handle, const char* request, int write) {
    char base[kCmdTokenSize];
    if (!FeedTriggered(handle) || !LineValue(handle->commandBase, "FORCEFEED", base))
        return 1;
    char asked[kCmdTokenSize];
    if (IsFeedRequest(request, asked)) {
        // The feed value is computed: a request for another one is answered with the base's.
        if (!write && std::strcmp(asked, base) != 0 && CmdEmitSetLine(text, "FORCEFEED", base) != 0)
            return -1;
        return 0;
    }
    if (write) {
        // Takes off the counted NUL of CmdEmitTracked; a line added behind it would never be read,
        // as parsing ends at a NUL.
        if (text->length > 0 && text->data[text->length - 1] == '\0')
            --text->length;
        const auto feeds = CmdGetFeedValues();
        for (int i = 0; i < static_cast<int>(feeds.size()); ++i)
            if (CmdForceFeedApplies(handle, i)) {
                CmdEmitSetLine(text, "FORCEFEED", feeds[i]);
                break;
            }
        CmdTextAppendByte(text, '\0');
    }
    return 1;
}

// ---- Differences and the merged base.

int CmdDiffLines(CmdText* text, const char* base, const char* resolved, const char* request) {
    return ForEachLine(resolved, [&](const char* name, const char* value) {
        char kept[kCmdTokenSize], asked[kCmdTokenSize];
        if (!LineValue(base, name, kept))
            return 0;
        const bool askedFor = LineValue(request, name, asked);
        // A changed value is written unless the client asked for exactly that one; an unchanged
        // value is written only if the client asked for another. With base A and resolved B, a
        // request for B writes nothing and no request writes B. With base and resolved both A, a
        // request for B writes A, which tells the refusal.
        const bool write = std::strcmp(value, kept) != 0
                               ? !(askedFor && std::strcmp(asked, value) == 0)
                               : askedFor && std::strcmp(asked, value) != 0;
        return write ? CmdEmitSetLine(text, name, value) : 0;
    });
}

// Walks the old base, so its order is kept and no new names enter. A resolved value comes first,
// then the requested one, then the old one. A line that was not resolved is kept only when there
// is a request and its name is a base command; otherwise it drops out.
int CmdMergeBase(CmdText* text, const ExcHandle* handle, const char* base, const char* resolved,
                 const char* request) {
    return ForEachLine(base, [&](const char* name, const char* value) {
        char now[kCmdTokenSize], asked[kCmdTokenSize];
        if (LineValue(resolved, name, now))
            return CmdEmitSetLine(text, name, now);
        if (request != nullptr && CmdFindCommand(handle, name, kCmdAccessBase) != nullptr)
            return CmdEmitSetLine(text, name, LineValue(request, name, asked) ? asked : value);
        return 0;
    });
}

// ---- Resolve.

int CmdResolve(ExcHandle* handle, const char* request) {
    CmdRefreshDerived(handle->context);
    CmdCaptureValues(handle);
    CmdText text{}, resolved{};
    int result = -1;
    if (CmdTextInit(&text) == 0 && CmdTextInit(&resolved) == 0) {
        // Order matters: the feed line is added to the finished list of tracked commands, and the
        // comparison below reads both.
        CmdEmitTracked(&resolved, handle);
        CmdEmitForceFeed(&resolved, handle, request, 1);
        result = 0;
        int feed = 1;
        // The difference has to be taken before the base is replaced, since it compares against
        // the old one.
        if (CmdDiffLines(&text, handle->commandBase, resolved.data, request) != 0)
            result = -1;
        else
            feed = CmdEmitForceFeed(&text, handle, request, 0);
        if (feed < 0)
            result = -1;
        if (result == 0 && text.length > 0)
            result = ExcReplaceText(&handle->changeLines, &handle->changeLength, text.data,
                                    text.length) == 0
                         ? 1
                         : -1;
        // A request for the feed itself (feed 0) leaves the base alone, because its value is
        // computed.
        if (result != -1 && feed != 0) {
            // The same block is used again for the merged base; the change lines in it have been
            // handed over by now.
            text.length = 0;
            text.data[0] = '\0';
            if (CmdMergeBase(&text, handle, handle->commandBase, resolved.data, request) != 0 ||
                ExcReplaceText(&handle->commandBase, &handle->baseLength, text.data, text.length) !=
                    0)
                result = -1;
        }
    }
    CmdTextFree(&text);
    CmdTextFree(&resolved);
    return result;
}

// ---- Value questions.

int CmdSaveSettings(const SettingsContext* context, CmdSettingsSnapshot* snapshot) {
    snapshot->bytes = nullptr;
    if (context == nullptr || context->devmode == nullptr)
        return -1;
    snapshot->bytes = GlobalAlloc(GMEM_FIXED, sizeof(SettingsBuffer));
    if (snapshot->bytes == nullptr)
        return -1;
    std::memcpy(snapshot->bytes, context->devmode, sizeof(SettingsBuffer));
    return 0;
}

void CmdRestoreSettings(SettingsContext* context, CmdSettingsSnapshot* snapshot) {
    if (snapshot->bytes == nullptr)
        return;
    std::memcpy(context->devmode, snapshot->bytes, sizeof(SettingsBuffer));
    GlobalFree(snapshot->bytes);
    // Clearing the pointer makes a second restore do nothing.
    snapshot->bytes = nullptr;
}

int CmdValueAvailable(SettingsContext* context, const CommandEntry& command,
                      const CommandValueRow& row) {
    if (row.flags & kCmdRowNever)
        return 0;
    // An alias row without a condition is only another spelling and is not offered; with a
    // condition it stands for a value of its own while that holds.
    if ((row.flags & kCmdRowAlias) && row.condition.empty())
        return 0;
    return CmdModelHasRow(context, command, row) && CmdConditionHolds(context, row.condition);
}

// Tries the value out: it is written with its dependents, everything is resolved, and the value is
// free when nothing but the requested line would change. The settings and both tracking arrays are
// put back before returning, so the handle looks the same afterwards. An empty base gives 0.
int CmdValueIsFree(ExcHandle* handle, const CommandEntry& command, const CommandValueRow& row) {
    if (handle->baseLength == 0 || !CmdValueAvailable(handle->context, command, row))
        return 0;
    std::vector<uint8_t> flags(handle->changedFlags, handle->changedFlags + kCmdTrackedKeys);
    std::vector<int32_t> values(handle->trackedValues, handle->trackedValues + kCmdTrackedKeys);
    CmdSettingsSnapshot saved{};
    // Nothing has been changed yet at this point, so leaving early needs no restore.
    if (CmdSaveSettings(handle->context, &saved) != 0)
        return 0;
    SettingsContext* context = handle->context;
    // A switch-off row changes only its dependents, so the key's own value stays.
    if (!(row.flags & kCmdRowSwitchOff)) {
        if (command.key <= kCmdContextKeyLast)
            Store(context, command.key, row.value);
        CmdRecordKey(handle, command.key, row.value);
    }
    WriteDependents(handle, command.dependents);
    WriteDependents(handle, row.dependents);
    // Comes after the new booklet kind was recorded, so the duplex type is shifted to the base of
    // that kind.
    if (IsBooklet(command) && CmdIsRecorded(handle, Key::rdmDuplexType)) {
        const int32_t duplex = CmdDuplexTypeForBooklet(handle, Tracked(handle, Key::rdmDuplexType));
        ItemSetValue(context, Key::rdmDuplexType,
                     static_cast<uint64_t>(static_cast<int64_t>(duplex)));
        CmdRecordKey(handle, Key::rdmDuplexType, duplex);
    }
    // Refresh before capture: the tracked values must include what the derived settings became.
    CmdRefreshDerived(context);
    CmdCaptureValues(handle);
    int free = 0;
    CmdText request{}, resolved{}, diff{};
    if (CmdTextInit(&request) == 0 && CmdTextInit(&resolved) == 0 && CmdTextInit(&diff) == 0 &&
        CmdEmitSetLine(&request, command.keyword, row.text) == 0 &&
        CmdEmitTracked(&resolved, handle) == 0 &&
        CmdDiffLines(&diff, handle->commandBase, resolved.data, request.data) == 0)
        free = diff.length == 0;
    CmdTextFree(&request);
    CmdTextFree(&resolved);
    CmdTextFree(&diff);
    CmdRestoreSettings(context, &saved);
    std::memcpy(handle->changedFlags, flags.data(), flags.size());
    std::memcpy(handle->trackedValues, values.data(), values.size() * sizeof(int32_t));
    return free;
}

// Shows what a number would become once set: it is written, refreshed, read back and then undone.
// If the settings cannot be saved, the value is returned untested.
int64_t CmdResolvedNumber(SettingsContext* context, const CommandEntry& command, int64_t value) {
    CmdSettingsSnapshot saved{};
    if (CmdSaveSettings(context, &saved) != 0)
        return value;
    ItemSetOptionById(context, command.key, static_cast<uint64_t>(value));
    CmdRefreshDerived(context);
    const int64_t resolved = Current(context, command.key);
    CmdRestoreSettings(context, &saved);
    return resolved;
}

// Each text is followed by a counted NUL and the list by one more. When nothing is listed, nothing
// is appended, not even the closing NUL. Free values are tried out one by one, which costs a full
// resolve for each row.
int CmdListChoiceValues(ExcHandle* handle, const CommandEntry& command, int freeOnly,
                        CmdText* text) {
    bool any = false;
    if (IsComputedFeed(command)) {
        const auto feeds = CmdGetFeedValues();
        for (int i = 0; i < static_cast<int>(feeds.size()); ++i) {
            if (freeOnly && !CmdForceFeedApplies(handle, i))
                continue;
            if (CmdTextAppend(text, feeds[i]) != 0 || CmdTextAppendByte(text, '\0') != 0)
                return -1;
            any = true;
        }
    } else {
        for (const CommandValueRow& row : command.values) {
            bool listed;
            // The plain list leaves out every alias and tests row conditions only for option
            // commands; the free list admits an alias that has a condition.
            if (!freeOnly)
                listed = !(row.flags & kCmdRowAlias) &&
                         CmdModelHasRow(handle->context, command, row) &&
                         (!(command.access & kCmdAccessOption) ||
                          CmdConditionHoldsMapped(handle->context, row.condition));
            else
                listed = (!(row.flags & kCmdRowAlias) || !row.condition.empty()) &&
                         CmdValueIsFree(handle, command, row);
            if (!listed)
                continue;
            if (CmdTextAppend(text, row.text) != 0 || CmdTextAppendByte(text, '\0') != 0)
                return -1;
            any = true;
        }
    }
    return any ? CmdTextAppendByte(text, '\0') : 0;
}

int CmdListNumberValues(ExcHandle* handle, const CommandEntry& command, int freeOnly,
                        CmdText* text) {
    SettingsContext* context = handle->context;
    if (freeOnly && command.number != nullptr &&
        !CmdConditionHolds(context, command.number->condition))
        return 0;
    const NumericItemValue* number =
        NumberRecord(CmdFindDescNode(context, command.key, command.variant));
    if (number == nullptr)
        return 0;
    int64_t lower = number->minimum, upper = number->maximum;
    // The bounds are passed through the settings, so the free list shows the limits that hold now
    // instead of those in the description.
    if (freeOnly) {
        lower = CmdResolvedNumber(context, command, lower);
        upper = CmdResolvedNumber(context, command, upper);
    }
    if (AppendDecimal(text, lower, true) != 0 || AppendDecimal(text, upper, true) != 0 ||
        AppendDecimal(text, number->more[1], true) != 0)
        return -1;
    return CmdTextAppendByte(text, '\0');
}

int CmdPrinterValueText(SettingsContext* context, const CommandEntry& command, size_t room,
                        char* dst, size_t* size) {
    size_t needed = 0;
    if (command.flags & kCmdFromDescription)
        needed = CmdNodeValueText(context, CmdFindDescNode(context, command.key, command.variant),
                                  ItemGetOptionById(context, command.key, nullptr), command.kind,
                                  room, dst);
    else
        needed = CmdRowText(nullptr, command, Current(context, command.key), room, dst, nullptr);
    *size = needed;
    return room < needed ? 1 : 0;
}

// Writes the rows of the given kind and those meant for both. A row without a node or without a
// value text is left out, and its skip count then has no effect. The closing NUL is added only if
// something was written.
int CmdEmitWatermark(CmdText* text, SettingsContext* context, uint32_t kind) {
    if (context == nullptr)
        return -1;
    const auto rows = CmdGetWatermarkRows();
    bool any = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const WatermarkRow& row = rows[i];
        if (row.kind != kind && row.kind != kWmRowBoth)
            continue;
        uint64_t option = 0;
        if (row.key == 0) {
            if (CmdEmitSetLine(text, CmdWatermarkWord(0), CmdWatermarkWord(1)) != 0)
                return -1;
            any = true;
        } else {
            const DescItemNode* node = CmdFindDescNode(context, static_cast<uint32_t>(row.key), 0);
            if (node == nullptr)
                continue;
            const size_t saved = text->length;
            const char* prefix = node->commands ? node->commands->first : nullptr;
            const char* suffix = node->commands ? node->commands->second : nullptr;
            if (prefix != nullptr) {
                size_t n = std::strlen(prefix);
                // A quote at the end of the prefix and one at the start of the suffix are dropped,
                // because a string value brings its own quotes and they would be doubled.
                if (n > 0 && prefix[n - 1] == '"')
                    --n;
                if (CmdTextAppendBytes(text, prefix, n) != 0)
                    return -1;
            }
            option = ItemGetOptionById(context, static_cast<uint32_t>(row.key), nullptr);
            if (AppendNodeValue(text, context, node, option, row.valueKind) == 0) {
                // Takes the prefix back out, as there is no value to follow it.
                text->length = saved;
                text->data[saved] = '\0';
                continue;
            }
            if (suffix != nullptr &&
                CmdTextAppend(text, suffix[0] == '"' ? suffix + 1 : suffix) != 0)
                return -1;
            any = true;
        }
        // An option of 0 passes over the rows that follow it. With skip 2 at row 3, i becomes 5
        // and the loop goes on at row 6. Rows with key 0 leave `option` at 0, so their skip count
        // applies too.
        if (row.skip > 0 && option == 0)
            i += static_cast<size_t>(row.skip);
    }
    return any ? CmdTextAppendByte(text, '\0') : 0;
}
