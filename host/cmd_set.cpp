// qorvhost set PRINTER KEY=VALUE...: changes settings of a printer as its property sheets
// would: each value is set, the rules of its key run (an excluded choice is refused, an alert
// is shown, transacts resolve what the change conflicts with), and the result is stored.
//
// KEY is a key name (dmPaperSize, rdmDuplexType), its description name (KMD_dmPaperSize) or a
// key number; VALUE is an option name (DMPAPER_A4), True or False (in any case), a number, or
// the text of a text key. A value that does not fit (a choice the key does not offer, a number
// out of its range, a text longer than its field) is refused and nothing is stored; secrets are
// never shown.
#include "host/host_machine.h"
#include "host/settings_store.h"

#include "common/base/str_convert.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/model_tables.h"
#include "common/context/context.h"
#include "common/description/desc_parse.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/rules/devmode_validate.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/process_services.h"
#include "common/storage/admin_lock_data.h"
#include "common/storage/environment.h"
#include "common/storage/persistence.h"
#include "common/storage/store_helpers.h"
#include "qorv/machine.h"
#include "win/windows.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

std::string Narrow(const WCHAR* text) {
    return text ? qorv::MachineUtf8(text) : std::string();
}

bool IsNumber(const std::string& text) {
    if (text.empty())
        return false;
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

bool IsText(const SettingItem* item) {
    const uint32_t code = ItemTypeCode(item->typeWord);
    return code == ITEM_TYPE_ANSI || code == ITEM_TYPE_WIDE || code == ITEM_TYPE_ANSI_ALT ||
           code == ITEM_TYPE_WIDE_ALT;
}

bool IsAnsiText(const SettingItem* item) {
    const uint32_t code = ItemTypeCode(item->typeWord);
    return code == ITEM_TYPE_ANSI || code == ITEM_TYPE_ANSI_ALT;
}

// A block of bytes or a pointer: nothing a command line can give.
bool IsBlock(const SettingItem* item) {
    const uint32_t code = ItemTypeCode(item->typeWord);
    return code == ITEM_TYPE_BLOCK ||
           (code >= ITEM_TYPE_BLOCK_FIRST && code <= ITEM_TYPE_BLOCK_LAST) ||
           ItemIsPointerKey(static_cast<unsigned>(item->id));
}

uint16_t BaseType(const DescItemNode* node) {
    return node ? static_cast<uint16_t>(node->uiType & ~DESC_UI_MODIFIERS) : 0;
}

const StringItemValue* TextRecord(const DescItemNode* node) {
    return BaseType(node) == DESC_UI_STRING ? static_cast<const StringItemValue*>(node->valueData)
                                            : nullptr;
}

// A password or other secret: never shown.
bool IsSecret(SettingsContext* ctx, const SettingItem* item) {
    if (StoreIsSecretKey(static_cast<uint32_t>(item->id)))
        return true;
    const StringItemValue* text = TextRecord(DescGetItem(static_cast<unsigned>(item->id), ctx));
    return text && (text->displayFlags & kDescShowPassword);
}

// Whether the stored settings keep the key's value (secrets only sealed, under a value name).
bool IsKept(const SettingItem* item) {
    return item->valueName != nullptr;
}

SettingItem* FindKey(SettingsContext* ctx, const std::string& name) {
    if (IsNumber(name))
        return ItemFind(ctx, static_cast<unsigned>(std::strtoul(name.c_str(), nullptr, 10)));
    if (SettingItem* item = ItemFindByName(ctx, qorv::MachineUtf16(name).c_str()))
        return item;
    uint16_t id = 0, symbol = 0;
    if (DescDefaultSymbols()->findKey(name.c_str(), &id, &symbol))
        return ItemFind(ctx, id);
    return nullptr;
}

std::string KeyName(const SettingItem* item) {
    if (item->extra && item->extra->name)
        return Narrow(item->extra->name);
    return std::to_string(item->id);
}

std::string ShowValue(SettingsContext* ctx, SettingItem* item) {
    if (IsSecret(ctx, item))
        return "********";
    if (IsText(item)) {
        std::vector<WCHAR> text(ItemTypeSize(item->typeWord) + 1, 0);
        ItemGetString(ctx, item, text.data());
        return "\"" + Narrow(text.data()) + "\"";
    }
    const uint64_t value = ItemReadCurrent(ctx, item);
    std::string shown = std::to_string(value);
    if (const ValueSymbol* v = ItemFindValueDesc(static_cast<unsigned>(item->id),
                                                 static_cast<unsigned>(ItemGetOption(ctx, item))))
        if (v->name)
            shown += std::string(" (") + v->name + ")";
    return shown;
}

struct Change {
    SettingItem* item;
    std::string key;
    std::string value;
};

// The command whose refusals are printed.
const char* refusingCommand = "set";

bool Refuse(const char* format, const std::string& a, const std::string& b = {},
            const std::string& c = {}) {
    std::fprintf(stderr, "qorvhost %s: ", refusingCommand);
    std::fprintf(stderr, format, a.c_str(), b.c_str(), c.c_str());
    std::fprintf(stderr, "\n");
    return false;
}

// The value as messages may show it.
std::string Given(SettingsContext* ctx, const Change& c) {
    return IsSecret(ctx, c.item) ? "********" : c.value;
}

// Whether every character of a text is of the description's character classes.
bool InClasses(const std::u16string& text, int16_t classes) {
    if (classes == 0 || (classes & kDescClassAny))
        return true;
    for (const char16_t ch : text) {
        const bool ok = ((classes & kDescClassAscii) && ch >= 0x20 && ch < 0x7F) ||
                        ((classes & kDescClassDigits) && ch >= u'0' && ch <= u'9') ||
                        ((classes & kDescClassCapitals) && ch >= u'A' && ch <= u'Z') ||
                        ((classes & kDescClassSmall) && ch >= u'a' && ch <= u'z');
        if (!ok)
            return false;
    }
    return true;
}

std::string ClassNames(int16_t classes) {
    std::string names;
    const std::pair<int16_t, const char*> all[] = {{kDescClassAscii, "ASCII characters"},
                                                   {kDescClassDigits, "digits"},
                                                   {kDescClassCapitals, "capital letters"},
                                                   {kDescClassSmall, "small letters"}};
    for (const auto& [bit, name] : all)
        if (classes & bit)
            names += (names.empty() ? "" : ", ") + std::string(name);
    return names;
}

// A text is taken only whole: within its field and the description's length, in the printer's
// code page for an ANSI field, and of the description's character classes.
bool TextFits(SettingsContext* ctx, const Change& c, const std::u16string& text) {
    const size_t size = ItemTypeSize(c.item->typeWord);
    size_t used = text.size();
    size_t room = size / sizeof(WCHAR);
    const char* unit = "characters";
    if (IsAnsiText(c.item)) {
        std::vector<char> ansi(2 * text.size() + 2, 0);
        StrWideToAnsi(ansi.data(), text.c_str(), static_cast<int>(ansi.size()));
        std::vector<WCHAR> back(text.size() + 2, 0);
        StrAnsiToWide(back.data(), ansi.data(), static_cast<int>(back.size()));
        if (std::u16string(back.data()) != text)
            return Refuse("the text of %s has characters that code page %s cannot hold", c.key,
                          std::to_string(GetACP()));
        used = std::strlen(ansi.data());
        room = size;
        unit = used == text.size() ? "characters" : "bytes";
    }
    size_t limit = room > 0 ? room - 1 : 0; // the terminator takes the last place
    const DescItemNode* node = DescGetItem(static_cast<unsigned>(c.item->id), ctx);
    const StringItemValue* record = TextRecord(node);
    if (record && record->length > 0 && static_cast<size_t>(record->length) < limit)
        limit = static_cast<size_t>(record->length);
    if (used > limit)
        return Refuse("the text of %s is too long: it holds at most %s %s", c.key,
                      std::to_string(limit), unit);
    if (record && !InClasses(text, record->charClass))
        return Refuse("the text of %s may hold only %s", c.key, ClassNames(record->charClass));
    return true;
}

// The range a number field holds, by its type code.
void FieldRange(const SettingItem* item, int64_t* low, int64_t* high) {
    switch (ItemTypeCode(item->typeWord)) {
    case ITEM_TYPE_S8:
        *low = INT8_MIN, *high = INT8_MAX;
        break;
    case ITEM_TYPE_U8:
        *low = 0, *high = UINT8_MAX;
        break;
    case ITEM_TYPE_S16:
        *low = INT16_MIN, *high = INT16_MAX;
        break;
    case ITEM_TYPE_U16:
        *low = 0, *high = UINT16_MAX;
        break;
    default:
        if (ItemTypeIsBit(ItemTypeCode(item->typeWord)))
            *low = 0, *high = 1;
        else
            *low = INT32_MIN, *high = UINT32_MAX;
        break;
    }
}

bool IsListed(const DescItemNode* node, unsigned option) {
    for (auto* o = static_cast<const DescOptionNode*>(node->valueData); o; o = o->next)
        if (o->value == option)
            return true;
    return false;
}

bool HasLegalValues(unsigned key) {
    for (const KeyValueRow* row = ModelKeyValueTable(); row->key != 0; ++row)
        if (row->key == key)
            return true;
    return false;
}

// A value is taken only when it fits: the field's width, then what the description offers
// now (choices, range, yes or no), else the model's list of legal values of the key.
bool ValueFits(SettingsContext* ctx, const Change& c, const DescItemNode* node, int64_t value) {
    const auto id = static_cast<unsigned>(c.item->id);
    const std::string given = c.key + "=" + Given(ctx, c);
    int64_t low = 0, high = 0;
    FieldRange(c.item, &low, &high);
    if (value < low || value > high)
        return Refuse("%s does not fit the setting (%s)", given,
                      high == 1 ? "True or False"
                                : std::to_string(low) + "-" + std::to_string(high));
    const auto stored = static_cast<uint64_t>(value);
    const uint16_t type = BaseType(node);
    if (node && !(node->uiType & DESC_UI_TYPEUNKNOWN)) {
        if (DmIsItemValueOffered(c.item, id, stored, ctx) == 1)
            return true;
        if (type & DESC_UI_OPTION_LIST) {
            const auto option = static_cast<unsigned>(ItemMapToOption(ctx, c.item, stored));
            if (IsListed(node, option) && CondIsOptionExcluded(node, option, ctx) > 0)
                return Refuse("%s is excluded by the printer's rules", given);
            return Refuse("%s is not a choice of %s", given, c.key);
        }
        if (type == DESC_UI_NUMERIC && node->valueData) {
            const auto* range = static_cast<const NumericItemValue*>(node->valueData);
            return Refuse("%s is out of range (%s-%s)", given, std::to_string(range->minimum),
                          std::to_string(range->maximum));
        }
        if (type == DESC_UI_BOOLEAN)
            return Refuse("%s does not fit the setting (True or False)", given);
        return Refuse("%s does not fit the setting", given);
    }
    if (HasLegalValues(id) && !ModelKeyAllowsValue(static_cast<WORD>(id), static_cast<LONG>(value)))
        return Refuse("%s is not a legal value of %s", given, c.key);
    return true;
}

// Sets one value; false (with the reason printed) when the key cannot take it.
bool Apply(SettingsContext* ctx, const Change& c) {
    SettingItem* item = c.item;
    const auto symbol = static_cast<unsigned>(item->symbolId);
    if (CondIsOptionExcludedBySymbol(symbol, 0, ctx) > 0)
        return Refuse("%s is excluded by the printer's rules", c.key);
    if (IsText(item)) {
        const std::u16string text = qorv::MachineUtf16(c.value);
        if (!TextFits(ctx, c, text))
            return false;
        if (!ItemSetString(ctx, item, text.c_str()))
            return Refuse("%s cannot take a text", c.key);
        return true;
    }
    if (IsBlock(item))
        return Refuse("%s holds data that cannot be given as a value", c.key);
    const DescItemNode* node = DescGetItem(static_cast<unsigned>(item->id), ctx);
    // The values `options` shows for a yes-or-no setting.
    const bool yesNo =
        BaseType(node) == DESC_UI_BOOLEAN || (!node && ItemTypeIsBit(ItemTypeCode(item->typeWord)));
    int64_t value = 0;
    uint16_t option = 0;
    bool byOption = false;
    if (yesNo &&
        (strcasecmp(c.value.c_str(), "True") == 0 || strcasecmp(c.value.c_str(), "False") == 0)) {
        value = strcasecmp(c.value.c_str(), "True") == 0 ? 1 : 0;
    } else if (IsNumber(c.value)) {
        const char* first = c.value.c_str() + (c.value[0] == '+' ? 1 : 0);
        const char* last = c.value.c_str() + c.value.size();
        if (std::from_chars(first, last, value).ec != std::errc())
            return Refuse("%s=%s does not fit the setting", c.key, Given(ctx, c));
    } else if (DescDefaultSymbols()->findValue(c.value.c_str(), &option)) {
        value = static_cast<int64_t>(ItemMapFromOption(ctx, item, option));
        byOption = true;
    } else {
        return Refuse("%s is not an option name", Given(ctx, c));
    }
    if (!ValueFits(ctx, c, node, value))
        return false;
    const bool written = byOption ? ItemSetOption(ctx, item, option) != 0
                                  : ItemWrite(ctx, item, static_cast<uint64_t>(value)) != 0;
    if (!written)
        return Refuse("%s cannot take %s", c.key, Given(ctx, c));
    return true;
}

// Runs the rules of a changed key: shows its alert and what the transacts changed.
void RunRules(SettingsContext* ctx, SettingItem* item) {
    DescItemNode* node = DescGetItem(static_cast<unsigned>(item->id), ctx);
    if (!node)
        return;
    if (const uint16_t message = CondFindAlert(node, ctx)) {
        const MessageSymbol* m = ItemFindMessage(ctx, message);
        std::printf("alert: %s (string id %u)\n", m && m->name ? m->name : "message",
                    m ? m->stringId : message);
    }
    // The values before the transacts, to show what they resolved.
    ItemTable* table = ctx->itemTable;
    std::vector<uint64_t> before(static_cast<size_t>(table->count));
    for (int i = 0; i < table->count; ++i)
        before[i] = IsText(&table->items[i]) ? 0 : ItemReadCurrent(ctx, &table->items[i]);
    CondRunItemTransact(node, ctx);
    for (int i = 0; i < table->count; ++i) {
        SettingItem* other = &table->items[i];
        if (other != item && !IsText(other) && ItemReadCurrent(ctx, other) != before[i])
            std::printf("resolved: %s = %s\n", KeyName(other).c_str(),
                        ShowValue(ctx, other).c_str());
    }
}

int run(HostContext& host) {
    if (host.args.size() < 2) {
        std::fprintf(stderr, "usage: qorvhost set PRINTER KEY=VALUE...\n");
        return 2;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 1; i < host.args.size(); ++i) {
        const std::string& arg = host.args[i];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0) {
            std::fprintf(stderr, "qorvhost set: %s is not KEY=VALUE\n", arg.c_str());
            return 2;
        }
        pairs.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
    }
    if (!HostUseRoot(host, true))
        return 1;

    HANDLE printer = HostOpenPrinterToChange("set", host.args[0]);
    if (!printer)
        return 1;
    EnvInitLocks();
    // Held from reading the settings to storing them: changes made at the same time by other
    // processes are read, not overwritten.
    if (!HostLockSettings("set")) {
        ClosePrinter(printer);
        EnvFreeLocks();
        return 1;
    }
    HostReportInterruptedChange(printer, "set", host.args[0]);
    HostCheckStoredDevmodes(printer, "set", host.args[0], true);
    int status = 0;
    SettingsContext* ctx = CtxCreateEx(printer, printer, nullptr, 0, kClientUi, 0, nullptr);
    if (!ctx || !ctx->devmode) {
        std::fprintf(stderr, "qorvhost set: cannot read the settings of %s (error %u)\n",
                     host.args[0].c_str(), static_cast<unsigned>(GetLastError()));
        status = 1;
    }
    std::vector<Change> changes;
    for (const auto& [key, value] : pairs) {
        if (status)
            break;
        SettingItem* item = FindKey(ctx, key);
        if (!item) {
            std::fprintf(stderr, "qorvhost set: no setting %s\n", key.c_str());
            status = 2;
            break;
        }
        if (const unsigned bit = StoreLockBitOfKey(static_cast<unsigned>(item->id));
            bit && ItemGetValue(ctx, bit, nullptr) != 0) {
            std::fprintf(stderr,
                         "qorvhost set: %s is locked by the administrator; nothing changed\n",
                         key.c_str());
            status = 2;
            break;
        }
        changes.push_back({item, key, value});
    }
    // Every value is set and its rules run before anything is stored: one refused value
    // stores nothing.
    for (const Change& c : changes) {
        if (status)
            break;
        if (!Apply(ctx, c)) {
            status = 2;
            break;
        }
        RunRules(ctx, c.item);
    }
    if (!status) {
        for (const Change& c : changes)
            std::printf("%s = %s%s\n", KeyName(c.item).c_str(), ShowValue(ctx, c.item).c_str(),
                        IsSecret(ctx, c.item) && !IsKept(c.item)
                            ? " (a secret: not kept in the stored settings, give it with each job)"
                            : "");
        if (!HostStoreSettings(printer, ctx)) {
            std::fprintf(stderr, "qorvhost set: the settings could not be stored (error %u)\n",
                         static_cast<unsigned>(GetLastError()));
            status = 1;
        }
    }
    if (ctx) {
        StoreFreeFontLists(ctx);
        CtxRelease(ctx, kReleaseFree);
    }
    HostUnlockSettings();
    ClosePrinter(printer);
    EnvFreeLocks();
    return status;
}

} // namespace

SettingItem* HostFindKey(SettingsContext* ctx, const std::string& name) {
    return FindKey(ctx, name);
}

bool HostApplyValue(SettingsContext* ctx, SettingItem* item, const std::string& key,
                    const std::string& value, const char* command) {
    refusingCommand = command;
    const bool applied = Apply(ctx, Change{item, key, value});
    refusingCommand = "set";
    return applied;
}

namespace {

const HostCommandRegistrar reg{
    {"set", "PRINTER KEY=VALUE...",
     "change settings of a printer (rules run, alerts and resolutions shown) and store them",
     &run}};

} // namespace
