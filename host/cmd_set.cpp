// qorvhost set PRINTER KEY=VALUE...: changes settings of a printer as its property sheets
// would: each value is set, the rules of its key run (an excluded choice is refused, an alert
// is shown, transacts resolve what the change conflicts with), and the result is stored.
//
// KEY is a key name (dmPaperSize, rdmDuplexType), its description name (KMD_dmPaperSize) or a
// key number; VALUE is an option name (DMPAPER_A4), a number, or the text of a text key.
#include "host/host_machine.h"

#include "common/description/cond_eval.h"
#include "common/description/desc_parse.h"
#include "common/description/desc_query.h"
#include "common/settings/context.h"
#include "common/settings/devmode.h"
#include "common/settings/devmode_sync.h"
#include "common/settings/item_def.h"
#include "common/settings/item_values.h"
#include "common/storage/persistence.h"
#include "common/storage/environment.h"
#include "common/storage/process_services.h"
#include "common/storage/store_helpers.h"
#include "qorv/machine.h"
#include "win/windows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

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
    return code == ITEM_TYPE_ANSI || code == ITEM_TYPE_WIDE;
}

SettingItem* FindKey(SettingsContext* ctx, const std::string& name) {
    if (IsNumber(name))
        return ItemFind(ctx, static_cast<unsigned>(std::strtoul(name.c_str(), nullptr, 10)));
    if (SettingItem* item = ItemFindByName(ctx, Wide(name).c_str()))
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

// Sets one value; false (with the reason printed) when the key cannot take it.
bool Apply(SettingsContext* ctx, const Change& c) {
    SettingItem* item = c.item;
    const auto symbol = static_cast<unsigned>(item->symbolId);
    if (CondIsOptionExcludedBySymbol(symbol, 0, ctx) > 0) {
        std::fprintf(stderr, "qorvhost set: %s is excluded by the printer's rules\n",
                     c.key.c_str());
        return false;
    }
    if (IsText(item)) {
        if (!ItemSetString(ctx, item, Wide(c.value).c_str())) {
            std::fprintf(stderr, "qorvhost set: %s cannot take a text\n", c.key.c_str());
            return false;
        }
        return true;
    }
    if (IsNumber(c.value))
        return ItemWrite(ctx, item,
                         static_cast<uint64_t>(std::strtoll(c.value.c_str(), nullptr, 10))) != 0;
    uint16_t option = 0;
    if (!DescDefaultSymbols()->findValue(c.value.c_str(), &option)) {
        std::fprintf(stderr, "qorvhost set: %s is not an option name\n", c.value.c_str());
        return false;
    }
    if (CondIsOptionExcludedBySymbol(symbol, option, ctx) > 0) {
        std::fprintf(stderr, "qorvhost set: %s=%s is excluded by the printer's rules\n",
                     c.key.c_str(), c.value.c_str());
        return false;
    }
    if (!ItemSetOption(ctx, item, option)) {
        std::fprintf(stderr, "qorvhost set: %s cannot take %s\n", c.key.c_str(), c.value.c_str());
        return false;
    }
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

// Stores the settings: the stored items, and the device mode as the printer's default (its
// secrets left out: the printer's device mode is kept in the clear).
bool Store(HANDLE printer, SettingsContext* ctx) {
    // The stored device mode is handed out later: its paper geometry, resolution, duplex and
    // media fields must follow the settings just changed (an orientation turns the paper).
    DmStoreToPublicFields(ctx->devmode, ctx, 2);
    // The settings INI lives in the shared folder, which a new machine may not have yet.
    std::u16string folder = PathGetSettingsIni(ctx);
    if (const size_t slash = folder.rfind(u'\\'); slash != std::u16string::npos && slash > 2) {
        folder.resize(slash);
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    bool ok = StoreSaveUserSettings(printer, ctx) && StoreSaveArea(printer, ctx, AREA_EXTENDED, 0);
    std::vector<BYTE> devmode(ModelDevmodeSize());
    std::memcpy(devmode.data(), ctx->devmode, devmode.size());
    const BYTE* base = reinterpret_cast<const BYTE*>(ctx->devmode);
    for (int i = 0; i < ctx->itemTable->count; ++i) {
        SettingItem* item = &ctx->itemTable->items[i];
        const BYTE* at = ItemCurrentAddress(ctx, item);
        const size_t size = ItemTypeSize(item->typeWord);
        if (at && StoreIsSecretKey(static_cast<uint32_t>(item->id)) &&
            static_cast<size_t>(at - base) + size <= devmode.size())
            std::memset(devmode.data() + (at - base), 0, size);
    }
    PRINTER_INFO_8W info{};
    info.pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
    ok = SetPrinterW(printer, 8, reinterpret_cast<BYTE*>(&info), 0) && ok;
    return ok;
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

    const std::u16string name = Wide(host.args[0]);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.c_str(), &printer, nullptr)) {
        std::fprintf(stderr, "qorvhost set: no printer %s\n", host.args[0].c_str());
        return 1;
    }
    EnvInitLocks();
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
            std::printf("%s = %s\n", KeyName(c.item).c_str(), ShowValue(ctx, c.item).c_str());
        if (!Store(printer, ctx)) {
            std::fprintf(stderr, "qorvhost set: the settings could not be stored (error %u)\n",
                         static_cast<unsigned>(GetLastError()));
            status = 1;
        }
    }
    if (ctx) {
        StoreFreeFontLists(ctx);
        CtxRelease(ctx, kReleaseFree);
    }
    ClosePrinter(printer);
    EnvFreeLocks();
    return status;
}

const HostCommandRegistrar reg{
    {"set", "PRINTER KEY=VALUE...",
     "change settings of a printer (rules run, alerts and resolutions shown) and store them",
     &run}};

} // namespace
