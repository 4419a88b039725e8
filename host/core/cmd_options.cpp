// qorvhost options PRINTER: every setting of the printer's model with its current value and,
// for each option, whether the rules exclude or disable it now.
#include "common/base/printer_data.h"
#include "host/host_machine.h"
#include "host/core/settings_store.h"

#include "common/context/core_module.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_cache.h"
#include "common/rules/desc_query.h"
#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/settings/item_values.h"
#include "common/storage/admin_lock_data.h"
#include "common/storage/user_code.h"
#include "qorv/machine.h"
#include "win/windows.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The label never comes out empty: with no symbol, or a symbol without a name, key id 57 prints as
// "key57".
std::string KeyName(const DescItemNode* node) {
    const KeySymbol* symbol = ItemFindSymbol(node->keySymbol);
    if (symbol && symbol->name)
        return std::string(symbol->name);
    return "key" + std::to_string(node->keyId);
}

// keyId need not be the printed node's own key, since PrintSetting passes the mirrored key for an
// Identity control. The lookup uses the low 32 bits of value, while an unnamed value prints in
// full as a number.
std::string OptionName(unsigned keyId, uint64_t value) {
    const ValueSymbol* symbol = ItemFindValueDesc(keyId, static_cast<unsigned>(value));
    if (symbol && symbol->name)
        return std::string(symbol->name);
    return std::to_string(value);
}

// The rule state of an option (0: the item itself) as a suffix.
std::string RuleState(const DescItemNode* node, unsigned option, SettingsContext* ctx) {
    // The two tests are independent, so an option can show "[excluded,disabled]". With neither,
    // the result is empty without brackets, so callers can append it as it is or test it with
    // empty().
    std::string state;
    if (CondIsOptionExcluded(node, option, ctx))
        state += "excluded";
    if (CondIsOptionDisabled(node, option, ctx))
        state += state.empty() ? "disabled" : ",disabled";
    return state.empty() ? state : "[" + state + "]";
}

// Expects the type with its modifier bits already cleared; a type that still carries one matches
// no case and prints as Unknown.
const char* TypeName(uint16_t type) {
    switch (type) {
    case DESC_UI_PICKONE:
        return "PickOne";
    case DESC_UI_PICKMANY:
        return "PickMany";
    case DESC_UI_BOOLEAN:
        return "Boolean";
    case DESC_UI_NUMERIC:
        return "Numeric";
    case DESC_UI_STRING:
        return "String";
    case DESC_UI_PICKPAGE:
        return "PickPage";
    case DESC_UI_PICKSLOT:
        return "PickSlot";
    case DESC_UI_FONTTBL:
        return "FontTbl";
    default:
        return "Unknown";
    }
}

bool IsText(const SettingItem* item) {
    uint32_t code = ItemTypeCode(item->typeWord);
    return code == ITEM_TYPE_ANSI || code == ITEM_TYPE_WIDE || code == ITEM_TYPE_ANSI_ALT ||
           code == ITEM_TYPE_WIDE_ALT;
}

// The current value of a setting that is no option list; a secret that is set shows as stars.
std::string PlainValue(SettingsContext* ctx, const SettingItem* item, uint16_t type) {
    if (IsText(item)) {
        // The type size counts bytes, so one WCHAR for each byte has room for an ANSI text once
        // widened. The zero fill leaves an empty string if nothing is written.
        std::vector<WCHAR> text(ItemTypeSize(item->typeWord) + 2, 0);
        ItemGetString(ctx, item, text.data());
        // Only a secret that has a value is masked; an unset one falls through and prints as "",
        // which shows that it is still missing.
        if (text[0] != 0 && HostIsSecret(ctx, item))
            return "********";
        return "\"" + qorv::MachineUtf8(text.data()) + "\"";
    }
    // The low 32 bits are read as signed, so a stored 0xFFFFFFFF prints as -1 and not as
    // 4294967295.
    auto value =
        static_cast<int32_t>(ItemGetOptionById(ctx, static_cast<unsigned>(item->id), nullptr));
    // Follows the option list's form, with the star before the current value; any nonzero value
    // counts as True.
    if (type == DESC_UI_BOOLEAN)
        return value ? "*True False" : "True *False";
    return std::to_string(value);
}

void PrintSetting(SettingsContext* ctx, const DescItemNode* node) {
    // The cleared copy serves the type name and the choice of value format; node->uiType itself is
    // read again below for the Identity flag.
    uint16_t type = node->uiType & static_cast<uint16_t>(~DESC_UI_MODIFIERS);
    std::string line = KeyName(node) + "/" + TypeName(type);
    std::string itemState = RuleState(node, 0, ctx);
    // A user code the printer does not print with reaches no job: shown as a disabled setting.
    if (itemState.empty() && node->keyId == Key::rdmUserCode && !UserCodePrinted(ctx))
        itemState = "[disabled]";
    if (!itemState.empty())
        line += " " + itemState;
    // A zero bit means the key has no administrator lock. Otherwise the result is itself the id of
    // a setting, whose nonzero value means locked.
    if (const unsigned bit = StoreLockBitOfKey(node->keyId);
        bit && ItemGetValue(ctx, bit, nullptr) != 0)
        line += " [locked]";
    line += ":";
    const SettingItem* item = ItemFind(ctx, node->keyId);
    // The description can offer a key that the settings table lacks. Its name and state still
    // print, but the value code below needs an item.
    if (!item) {
        std::printf("%s (no setting of key %u)\n", line.c_str(), node->keyId);
        return;
    }
    // For these types valueData is a chain of option nodes; other types keep something else there
    // and must not enter the loop.
    if (type & DESC_UI_OPTION_LIST) {
        // Cut to 32 bits to match the option values below: a sign-extended -1 would otherwise
        // never equal 0xFFFFFFFF, and no option would get the star.
        uint64_t current = ItemGetOptionById(ctx, node->keyId, nullptr) & 0xFFFFFFFFu;
        // A control that mirrors a setting (Identity) lists that setting's values: named as
        // that setting names them.
        unsigned names = node->keyId;
        // Only the names come from the mirrored key; the current value and rule states stay those
        // of this node. If the symbol finds no item, the node's own key names the options.
        if (node->uiType & DESC_UI_IDENTITY)
            if (const DescItemNode* mirrored = DescFindItemBySymbol(node->variant, ctx))
                names = mirrored->keyId;
        for (auto* option = static_cast<const DescOptionNode*>(node->valueData); option;
             option = option->next) {
            auto value = static_cast<unsigned>(option->value);
            line += " ";
            if (value == current)
                line += "*";
            line += OptionName(names, value) + RuleState(node, value, ctx);
        }
    } else {
        line += " " + PlainValue(ctx, item, type);
    }
    std::printf("%s\n", line.c_str());
}

int run(HostContext& host) {
    if (host.args.size() != 1) {
        std::fprintf(stderr, "usage: qorvhost options PRINTER\n");
        return 2;
    }
    if (!HostUseRoot(host, true))
        return 1;
    std::u16string name = qorv::MachineUtf16(host.args[0]);
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!PrinterOpen(name.c_str(), &printer, &defaults)) {
        // The general message is printed only when HostSayWayOut returns false.
        if (!HostSayWayOut("options"))
            std::fprintf(stderr, "qorvhost: no printer '%s' in %s\n", host.args[0].c_str(),
                         qorv::MachineRoot().c_str());
        return 1;
    }
    HostReportInterruptedChange(printer, "options", host.args[0]);
    HostCheckStoredDevmodes(printer, "options", host.args[0], false);
    // From here on failures set result instead of returning, so that the detach and ClosePrinter
    // at the end still run.
    CoreProcessAttach(nullptr);
    int result = 0;
    // Level 1 with the stored values (printer data, settings INI): what the printer holds.
    SettingsContext* ctx = HostOpenStoredSettings(printer);
    if (!ctx) {
        std::fprintf(stderr, "qorvhost: the model description of '%s' cannot be read\n",
                     host.args[0].c_str());
        result = 1;
    } else if (bool own = !ctx->devmode; own && !HostStartFromDefaults(ctx)) {
        std::fprintf(stderr, "qorvhost: out of memory\n");
        result = 1;
    } else {
        // The variable own is still in scope from the condition above: true means the context came
        // without a device mode and was started from the description's defaults.
        HostTakeStoredSettings(printer, ctx, !own);
        std::printf("settings of '%s'%s (* current value, [excluded] or [disabled] by the "
                    "rules now, [locked] by the administrator)\n",
                    host.args[0].c_str(), own ? " from the description's defaults" : "");
        // Several nodes may share a key id. Only the one the lookup gives for this context is
        // printed, so a key appears at most once.
        for (const DescItemNode* node = ctx->descImage->items; node; node = node->next) {
            if (DescFindItemById(node->keyId, ctx) == node)
                PrintSetting(ctx, node);
        }
    }
    // ctx is null when the model description could not be read. The context goes before the core
    // is detached and the printer handle it was opened with is closed.
    if (ctx)
        CtxRelease(ctx, kReleaseFree);
    CoreProcessDetach();
    ClosePrinter(printer);
    return result;
}

// Built during static initialisation, this object hands over the address of run, which nothing
// else here calls.
const HostCommandRegistrar reg{
    {"options", "PRINTER",
     "list the settings of a printer with their values and what the rules allow", &run}};

} // namespace
