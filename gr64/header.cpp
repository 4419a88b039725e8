// The job-header builder.
#include "gr64/header.h"

#include "common/base/str_convert.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/description/desc_image.h"
#include "common/modules/modules.h"
#include "common/rules/cond_eval.h"
#include "common/settings/item_values.h"
#include "common/storage/environment.h"
#include "common/storage/resource_strings.h"
#include "common/storage/store_printer.h"
#include "gr64/gr_builds.h"
#include "win/winddi.h"
#include "win/wintext.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The rows are matched by option value in special kind 13, which also stores the loaded string in
// the row, so the table changes during a build. The row with id 0 ends the search; new rows go
// before it.
LocalizedStringRow localized[kLocalizedRows] = {
    {731, 15000, {}}, {733, 15001, {}}, {735, 15002, {}}, {0, 0, {}}};

// Where a pass puts its text: counts in the measuring pass, copies in the writing pass.
struct Out {
    char* buffer;
    int capacity; // 0: measuring
    int64_t position = 0;

    void Put(const char* text, size_t n) {
        // The strict comparison keeps one byte free for the closing zero. With capacity 10 and
        // position 6, three bytes are copied but four are not.
        if (capacity > 0 && position + static_cast<int64_t>(n) < capacity)
            std::memcpy(buffer + position, text, n);
        // The position advances even when nothing was copied. That gives the measuring pass its
        // count, and in the writing pass it makes every later non-empty piece fail the test too,
        // so no text lands after a gap and build sees the overflow.
        position += static_cast<int64_t>(n);
    }
    void Put(const std::string& text) { Put(text.data(), text.size()); }
};

// A value from the settings or the machine, filtered for a PJL line.
std::string pjlValue(const char* text, size_t n) {
    std::string out(n, '\0');
    // Quote 0 drops double quotes, so a value cannot end the quoted string it is placed in.
    // Filtering removes or keeps bytes and adds none, so n bytes of room are enough.
    out.resize(GrPjlFilter(text, n, out.data(), 0));
    return out;
}

// Here `size` is the ANSI buffer in bytes including its zero, not the number of wide characters. A
// null text gives an empty string, which most callers take as a reason to write nothing.
std::string ansiValue(const WCHAR* text, int size) {
    if (!text)
        return {};
    std::string ansi(static_cast<size_t>(size), '\0');
    int n = GrUnicodeToAnsiName(text, ansi.data(), size);
    return pjlValue(ansi.data(), static_cast<size_t>(n));
}

uint64_t keyValue(SettingsContext* ctx, unsigned id) {
    return ItemGetValue(ctx, id, nullptr);
}

// The leading text, the value, the trailing text.
void emit(Out& out, const DescItemNode* node, const std::string& value) {
    // A node without a command pair, or with half of one, still gets its value written. An empty
    // value leaves the leading and trailing text in place, so callers that want no output must
    // test for empty first.
    const CommandPair* pair = node->commands;
    if (pair && pair->first)
        out.Put(pair->first, std::strlen(pair->first));
    out.Put(value);
    if (pair && pair->second)
        out.Put(pair->second, std::strlen(pair->second));
}

const DescOptionNode* optionOf(const DescItemNode* node, uint64_t value) {
    // Option values are compared by their low 16 bits, so 0x10005 finds the option 5. The first
    // match in list order wins.
    for (auto* o = static_cast<const DescOptionNode*>(node->valueData); o; o = o->next)
        if ((o->value & 0xFFFF) == (value & 0xFFFF))
            return o;
    return nullptr;
}

// The scale pair of a Numeric item: its seventh and eighth numbers.
bool scalePair(const DescItemNode* node, uint16_t* numerator, uint16_t* denominator) {
    const auto* rec = static_cast<const NumericItemValue*>(node->valueData);
    if (!rec)
        return false;
    *numerator = static_cast<uint16_t>(rec->more[2]);
    *denominator = static_cast<uint16_t>(rec->more[3]);
    return true;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

void subFontTable(Out& out, SettingsContext* ctx, const DescItemNode* node, uint64_t value) {
    // The cast to the font form of an option holds just for nodes of the DESC_UI_FONTTBL type, the
    // one case in which reference calls this function.
    const auto* option = reinterpret_cast<const DescFontOption*>(optionOf(node, value));
    if (!option || option->pairCount <= 0)
        return;
    auto count = static_cast<int16_t>(keyValue(ctx, Key::rdmFontTableNum));
    auto* rows = reinterpret_cast<const WCHAR*>(keyValue(ctx, Key::rdmFontTable));
    if (!rows || count <= 0)
        return;
    std::string line = "@PJL SET SUBFONTTABLE = \"";
    for (int i = 0; i < count; ++i) {
        // A row is 64 wide characters: two names of 32 each, joined by a plus sign.
        const WCHAR* row = rows + 64 * i;
        line += ansiValue(row, 32) + "+" + ansiValue(row + 32, 32) + "/";
    }
    // The slash after the last row becomes the closing quote: rows A, B and C, D give "A+B/C+D".
    // The count test above guarantees at least one row, so the last character is that slash and
    // not the opening quote.
    line.back() = '"';
    out.Put(line + " \r\n");
}

void deviceFontLine(Out& out, SettingsContext* ctx) {
    auto count = static_cast<int16_t>(keyValue(ctx, Key::rdmDeviceFontNum));
    auto* rows = reinterpret_cast<const BYTE*>(keyValue(ctx, Key::rdmDeviceFont));
    if (!rows || count <= 0)
        return;
    std::string entries;
    for (int i = 0; i < count; ++i) {
        // A row is 68 bytes: a 4-byte id, then a name of 32 wide characters (64 bytes). Both are
        // copied out with memcpy, which makes no demand on the row's alignment.
        const BYTE* row = rows + 68 * i;
        uint32_t id;
        std::memcpy(&id, row, 4);
        // A low word of 0xFFFF marks a row that is left out; the upper word of the id is ignored
        // here and in the output.
        if ((id & 0xFFFF) == 0xFFFF)
            continue;
        WCHAR name[32];
        std::memcpy(name, row + 4, sizeof name);
        // The stored name may fill all 32 characters, so the copy gets its own terminator before
        // it is converted.
        name[31] = 0;
        entries += std::to_string(id & 0xFFFF) + "+" + ansiValue(name, 32) + "/";
    }
    // A list without entries writes no line at all.
    if (entries.empty())
        return;
    entries.back() = '"';
    out.Put("@PJL SET DEVFONTID = \"" + entries + " \r\n");
}

// The path of a stored colour profile: the colour-matching module loads the profile named by
// the broadcast into the settings of its controls, and the profile path is read from them.
std::string storedProfilePath(SettingsContext* ctx, unsigned broadcast) {
    // The broadcast has to come first: it fills the control's setting, and the lookup below reads
    // the path from there. A build can therefore change settings in the context, in the measuring
    // pass as well.
    CtxBroadcastModules(ctx, broadcast);
    GroupMember* member = ExtCmmPathControl(ctx);
    SettingItem* item =
        member ? ItemFindBySymbol(ctx, static_cast<unsigned>(member->symbolId)) : nullptr;
    WCHAR text[522] = {};
    if (!item || !ItemGetString(ctx, item, text))
        return {};
    text[521] = 0;
    return ansiValue(text, 260);
}

// Picks the file for one object group, taken from the node's variant. An empty result means the
// item writes nothing, and it arises for a machine type of 0, mode 0, a profile path that cannot
// be read, or a path that is too long.
std::string colorRenderingFile(SettingsContext* ctx, const DescItemNode* node) {
    if (keyValue(ctx, Key::rdmMachineTypeColor) == 0)
        return {};
    int group = node->variant;
    uint64_t m;
    char letter;
    // With adjust mode 1 each group has its own matching mode, and the letter passed on as the
    // broadcast tells the groups apart. Otherwise one mode serves all groups and the letter is
    // 'r'.
    if (keyValue(ctx, Key::rdmAdjustMode) == 1) {
        letter = group == 0 ? 's' : group == 1 || group == 2 ? 't' : 'u';
        m = keyValue(ctx, group == 0                 ? Key::wdmColorMatchingText
                          : group == 1 || group == 2 ? Key::wdmColorMatchingLine
                                                     : Key::wdmColorMatchingImage);
    } else {
        letter = 'r';
        m = keyValue(ctx, Key::rdmColorMatchingMode);
        // Modes 128 to 131 are resolved by group. Mode 128 gives 6 for group 0, 1 for groups 1 and
        // 2, and 2 for group 3; mode 129 gives 2 for every group; mode 131 gives 0, hence no file,
        // except for group 3.
        if (m >= 128 && m <= 131) {
            if (group == 3 || m == 129)
                m = 2;
            else if ((group == 1 || group == 2) && (m == 128 || m == 130))
                m = 1;
            else if (group == 0 && (m == 128 || m == 130))
                m = 6;
            else
                m = 0;
        }
    }
    if (m == 0)
        return {};
    // Modes 200 to 215 name a stored profile instead of one of the fixed files below. The letter's
    // character code is the broadcast number.
    if (m >= 200 && m <= 215)
        return storedProfilePath(ctx, static_cast<unsigned char>(letter));
    const char* file = m == 2               ? "crd902.qcm"
                       : m == 6             ? "crd903.qcm"
                       : m == 32 || m == 36 ? "crd90H.qcm"
                       : m == 37            ? "crd90B.qcm"
                                            : "crd901.qcm";
    std::string dir = ansiValue(PathGetDriverDir(ctx), 261);
    std::string path = dir + file;
    return path.size() < 260 ? path : std::string();
}

// A special item's text; true when the item has a special kind (also when it gives no text).
bool special(Out& out, SettingsContext* ctx, const SettingItem* item, const DescItemNode* node,
             uint64_t value) {
    // These kinds take precedence over the node's own type: reference calls this before it looks
    // at uiType. Some cases write a complete PJL line of their own ahead of the item's text.
    switch (item->special) {
    case 1: {
        ENG_TIME_FIELDS t;
        EngQueryLocalTime(&t);
        char text[64];
        // The remainders bound each field to its printed width. The text therefore fits the array
        // and has the same length in both passes, even if the clock moves on between them.
        std::snprintf(text, sizeof text, "@PJL SET DATE = \"%04d/%02d/%02d\" \r\n",
                      t.usYear % 10000, t.usMonth % 100, t.usDay % 100);
        out.Put(text, std::strlen(text));
        std::snprintf(text, sizeof text, "\"%02d:%02d:%02d\"", t.usHour % 100, t.usMinute % 100,
                      t.usSecond % 100);
        emit(out, node, text);
        return true;
    }
    case 2:
    case 9:
    case 10: {
        uint16_t num, den;
        if (!scalePair(node, &num, &den) || den == 0)
            return true;
        // Margins are signed: a negative stored margin gives a negative number of dots.
        auto stored = static_cast<int32_t>(value);
        int64_t xres = static_cast<int64_t>(keyValue(ctx, Key::rdmDstResolutionW));
        // Multiplying before the one division keeps the precision, and the 64-bit type holds
        // products that 32 bits would not. A stored 100 with scale 3/1 at 600 dots gives 100 * 3 *
        // 600 / 1200 = 150. The division truncates towards zero.
        int64_t dots = int64_t{stored} * num * xres / (int64_t{den} * 1200);
        uint64_t dir = keyValue(ctx, Key::rdmShiftDir);
        // Direction 2 flips kind 9, direction 3 flips kind 10, and direction 4 flips both; kind 2
        // keeps its sign.
        if ((item->special == 9 && (dir == 2 || dir == 4)) ||
            (item->special == 10 && (dir == 3 || dir == 4)))
            dots = -dots;
        emit(out, node, std::to_string(static_cast<int32_t>(dots)));
        return true;
    }
    case 3: {
        std::string driver = ansiValue(EnvGetDriverName(ctx), 261);
        if (!driver.empty())
            out.Put("@PJL SET QORVDRIVERNAME = " + quoted(driver) + " \r\n");
        std::string printer = ansiValue(EnvGetPrinterName(ctx), 261);
        if (!printer.empty())
            emit(out, node, quoted(printer));
        return true;
    }
    case 5: {
        std::string path = ansiValue(PathGetSettingsIni(ctx), 260);
        if (!path.empty())
            emit(out, node, path);
        return true;
    }
    case 6:
    case 7: {
        WCHAR help[261] = {};
        if (!StoreGetHelpFileName(help, 260 * sizeof(WCHAR), ctx))
            return true;
        help[260] = 0;
        std::string name = ansiValue(help, 260);
        // Kind 7 keeps the help file's base name and swaps a three-letter extension: "abc.chm"
        // becomes "abc.DLL". The length test keeps the start of the replaced range inside the
        // string.
        if (item->special == 7 && name.size() > 3)
            name.replace(name.size() - 3, 3, "DLL");
        if (!name.empty())
            emit(out, node, name);
        return true;
    }
    case 13: {
        const DescOptionNode* option = optionOf(node, value);
        if (!option || !option->command)
            return true;
        for (LocalizedStringRow* row = localized; row->id != 0; ++row) {
            if (row->id != (option->value & 0xFFFF))
                continue;
            // The array is copied whole into the row below, so it must be at least as large as the
            // row's text field. A failed load leaves the text empty, yet the item's leading and
            // trailing text are still written.
            WCHAR text[261] = {};
            if (ResLoadString(ctx, row->stringId, text, 261, 0) <= 0)
                text[0] = 0;
            text[260] = 0;
            std::memcpy(row->text, text, sizeof row->text);
            std::string ansi = ansiValue(text, 260);
            emit(out, node, ansi);
            return true;
        }
        // An option without a row in the table falls back to the command text of the description.
        emit(out, node, option->command);
        return true;
    }
    case 102: {
        std::string path = colorRenderingFile(ctx, node);
        if (!path.empty())
            emit(out, node, path);
        return true;
    }
    default:
        return false;
    }
}

// The value is the address of the setting's bytes, and the caller has ruled out 0. Type codes 11
// and 13 hold wide characters, others single bytes. In both forms the text ends at the first zero
// or at the type's size, so a full field needs no terminator.
std::string stringValue(const SettingItem* item, uint64_t value) {
    const auto* at = reinterpret_cast<const BYTE*>(value);
    size_t size = ItemTypeSize(item->typeWord);
    uint32_t code = ItemTypeCode(item->typeWord);
    if (code == 11 || code == 13) {
        size_t chars = size / 2;
        WString text(chars, W('\0'));
        std::memcpy(text.data(), at, chars * 2);
        text.resize(WString(text.c_str()).size());
        // Room for two ANSI bytes per wide character plus the zero: five characters get 12 bytes.
        return ansiValue(text.c_str(), static_cast<int>(text.size() * 2 + 2));
    }
    size_t n = 0;
    while (n < size && at[n])
        ++n;
    return pjlValue(reinterpret_cast<const char*>(at), n);
}

int runBlock(Out& out, SettingsContext* ctx, const CommandBlock* block, int depth);

// Writes the text of one referenced setting. A missing setting or node returns -1, which makes the
// whole build fail, while a setting that merely has nothing to say returns 0.
int reference(Out& out, SettingsContext* ctx, const CommandGroupItem* ref) {
    SettingItem* item = ItemFindBySymbol(ctx, ref->keySymbol);
    const DescItemNode* node =
        GrFindItemBySymbolVariant(ref->keySymbol, static_cast<uint16_t>(ref->number), ctx);
    if (!item || !node)
        return -1;
    uint64_t value = ItemGetOption(ctx, item);
    if (special(out, ctx, item, node, value))
        return 0;
    // The Identity flag can accompany any type, so it is masked off before the switch compares for
    // equality.
    uint16_t type = node->uiType & static_cast<uint16_t>(~DESC_UI_IDENTITY);
    if (type & DESC_UI_TYPEUNKNOWN)
        return 0;
    switch (type) {
    case DESC_UI_PICKONE:
    case DESC_UI_PICKPAGE:
    case DESC_UI_PICKSLOT:
    case DESC_UI_FONTTBL: {
        const DescOptionNode* option = optionOf(node, value);
        if (option && option->command)
            emit(out, node, option->command);
        // The sub-font line follows the option's own text, and is tried even when that option has
        // no command.
        if (type == DESC_UI_FONTTBL)
            subFontTable(out, ctx, node, value);
        return 0;
    }
    case DESC_UI_BOOLEAN: {
        const auto* rec = static_cast<const BooleanItemValue*>(node->valueData);
        const char* text = rec ? (value ? rec->textTrue : rec->textFalse) : nullptr;
        if (text)
            emit(out, node, text);
        return 0;
    }
    case DESC_UI_NUMERIC: {
        uint16_t num, den;
        // The product of a 32-bit value and a 16-bit numerator needs up to 48 bits, so it is
        // formed in 64. A value of 210 with scale 10/4 gives 525.
        if (scalePair(node, &num, &den) && den != 0)
            emit(out, node,
                 std::to_string(static_cast<int32_t>(static_cast<uint32_t>(
                     static_cast<uint64_t>(value & 0xFFFFFFFF) * num / den))));
        return 0;
    }
    case DESC_UI_STRING: {
        if (value == 0)
            return -1;
        std::string text = stringValue(item, value);
        if (!text.empty())
            emit(out, node, text);
        return 0;
    }
    default:
        return 0;
    }
}

// Runs the entries in order and stops at the first failure, since text with a piece missing must
// not count as complete. An unknown kind is a failure too. On success the result is that of the
// last entry that is not plain text.
int runList(Out& out, SettingsContext* ctx, const CommandItem* node, int depth) {
    int result = 0;
    for (; node; node = node->next) {
        switch (node->kind) {
        case DESC_CMD_GROUP:
            result = reference(out, ctx, reinterpret_cast<const CommandGroupItem*>(node));
            break;
        case DESC_CMD_STRING: {
            const auto* s = reinterpret_cast<const CommandStringItem*>(node);
            // The stored length counts one byte more than is written, so a length of 1 means an
            // empty string.
            if (s->text && s->length > 1)
                out.Put(s->text, s->length - 1);
            continue;
        }
        case DESC_CMD_CONDITIONAL:
            result = runBlock(out, ctx, reinterpret_cast<const CommandNestedItem*>(node)->block,
                              depth + 1);
            break;
        case DESC_CMD_FONT:
            deviceFontLine(out, ctx);
            result = 0;
            break;
        default:
            return -1;
        }
        if (result < 0)
            return -1;
    }
    return result;
}

int runBlock(Out& out, SettingsContext* ctx, const CommandBlock* block, int depth) {
    // The compiler builds no cycles; the depth bound keeps a damaged image from recursing away.
    if (!block || depth > 64)
        return block ? -1 : 0;
    // A block without a condition takes its main list. When the chosen list is absent, the block
    // writes nothing and succeeds.
    bool first = !block->judge || CondEvaluate(block->judge, ctx) != 0;
    const CommandItem* list = first ? block->items : block->elseItems;
    return list ? runList(out, ctx, list, depth) : 0;
}

// Serves both passes. A capacity of 0 or less, or a null buffer, measures: the answer is 1 for
// some text, 0 for none. Otherwise the text is written and the answer is 0. The length excludes
// the closing zero, so 100 bytes of text need a capacity of 101. It is set before the capacity
// check, so a caller whose buffer was too small still learns the length. Each pass evaluates the
// settings afresh, so they should not change in between.
int build(SettingsContext* settings, CommandBlock* DescriptionImage::*group, int capacity,
          char* buffer, int* length) {
    if (!settings || !length)
        return -1;
    const CommandBlock* block = settings->descImage ? settings->descImage->*group : nullptr;
    bool measuring = capacity <= 0 || !buffer;
    Out out{measuring ? nullptr : buffer, measuring ? 0 : capacity};
    int r = runBlock(out, settings, block, 0);
    // The limit keeps the count within an int, with room left for a caller to add the closing
    // zero.
    if (r < 0 || out.position > 0x7FFFFFF0)
        return -1;
    *length = static_cast<int>(out.position);
    if (measuring)
        return out.position > 0 ? 1 : 0;
    // The text and its zero must fit the caller's capacity; nothing is written past it.
    if (out.position >= capacity)
        return -1;
    buffer[out.position] = 0;
    return 0;
}

} // namespace

int GrBuildJobStartText(SettingsContext* settings, int capacity, char* buffer, int* length) {
    return build(settings, &DescriptionImage::jobStart, capacity, buffer, length);
}

int GrBuildPageStartText(SettingsContext* settings, int capacity, char* buffer, int* length) {
    return build(settings, &DescriptionImage::pageStart, capacity, buffer, length);
}

int GrBuildPageEndText(SettingsContext* settings, int capacity, char* buffer, int* length) {
    return build(settings, &DescriptionImage::pageEnd, capacity, buffer, length);
}

// Hands out the live table, not a copy: a row's text is whatever the last build that reached its
// option stored there.
LocalizedStringRow* GrLocalizedStrings() {
    return localized;
}

// The build functions do not take this lock themselves, although kind 13 writes to the shared
// localized rows. The mutex is created on the first call.
std::mutex& GrHeaderLock() {
    static std::mutex lock;
    return lock;
}

// Needs room for n bytes in `out` and adds no zero; the answer is the number of bytes kept. A
// non-zero `quote` replaces each double quote, while 0 removes it.
size_t GrPjlFilter(const char* value, size_t n, char* out, char quote) {
    UINT acp = GetACP();
    size_t w = 0;
    for (size_t i = 0; i < n; ++i) {
        // The unsigned type matters: as a signed char, bytes from 0x80 up would be negative and
        // fall to the control-character test below.
        auto c = static_cast<BYTE>(value[i]);
        // A double-byte character is kept or dropped as a pair. A lead byte without a valid trail
        // byte is dropped alone, because it could otherwise absorb the quote that closes the
        // value. The byte after it is then examined on its own: in code page 932, 0x81 0x22 loses
        // the 0x81 and the 0x22 is handled as a quote.
        if (IsDBCSLeadByteEx(acp, c)) {
            if (i + 1 < n && static_cast<BYTE>(value[i + 1]) >= 0x40 &&
                static_cast<BYTE>(value[i + 1]) != 0x7F) {
                out[w++] = value[i];
                out[w++] = value[i + 1];
                ++i;
            }
            continue;
        }
        if (c == '"') {
            if (quote)
                out[w++] = quote;
            continue;
        }
        if (c < 0x20 || c == 0x7F)
            continue;
        out[w++] = value[i];
    }
    return w;
}

int GrUnicodeToAnsiName(const WCHAR* text, char* out, int size) {
    if (!out || size <= 0)
        return 0;
    // Set first so that a null text also leaves a valid empty string in the caller's buffer.
    out[0] = 0;
    if (!text)
        return 0;
    StrWideToAnsi(out, text, size);
    // The answer excludes the closing zero and relies on the conversion having written one within
    // `size` bytes.
    return static_cast<int>(std::strlen(out));
}
