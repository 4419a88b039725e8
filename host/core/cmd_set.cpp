// qorvhost set PRINTER KEY=VALUE...: changes settings of a printer as its property sheets
// would: each value is set, the rules of its key run (an excluded choice is refused, and a
// greyed one unless its rules raise an alert; an alert is shown, transacts resolve what the
// change conflicts with), and the result is stored.
//
// KEY is a key name (dmPaperSize, rdmDuplexType), its description name (KMD_dmPaperSize) or a
// key number; VALUE is an option name (DMPAPER_A4), True or False (in any case), a number, or
// the text of a text key. A value that does not fit (a choice the key does not offer, a number
// out of its range, a text longer than its field) is refused and nothing is stored; secrets are
// never shown.
#include "host/host_machine.h"
#include "host/core/settings_store.h"

#include "common/base/store_writes.h"
#include "common/catalogue/group_table.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/context/context.h"
#include "common/description/desc_parse.h"
#include "common/device/job_control.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/rules/model_lookups.h"
#include "common/rules/devmode_validate.h"
#include "common/rules/value_fit.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/process_services.h"
#include "common/settings/units.h"
#include "common/storage/admin_lock_data.h"
#include "common/storage/device_caps.h"
#include "common/storage/devmode_public.h"
#include "common/storage/environment.h"
#include "common/storage/paper_geometry.h"
#include "common/storage/persistence.h"
#include "common/storage/resource_strings.h"
#include "common/storage/store_ini.h"
#include "common/storage/user_code.h"
#include "common/storage/user_lists.h"
#include "common/storage/value_effect.h"
#include "qorv/machine.h"
#include "ui64/framework/forms.h"
#include "ui64/framework/installed_trays.h"
#include "ui64/framework/job_values.h"
#include "ui64/framework/preset_list.h"
#include "ui64/framework/rule_runners.h"
#include "win/windows.h"

#include <algorithm>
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

// A block of bytes or a pointer: nothing a command line can give.
bool IsBlock(const SettingItem* item) {
    const uint32_t code = ItemTypeCode(item->typeWord);
    return code == ITEM_TYPE_BLOCK ||
           (code >= ITEM_TYPE_BLOCK_FIRST && code <= ITEM_TYPE_BLOCK_LAST) ||
           ItemIsPointerKey(static_cast<unsigned>(item->id));
}

// A text or a block held in the settings: its value is its bytes.
bool IsBytes(const SettingItem* item) {
    return (IsText(item) || IsBlock(item)) && !ItemIsPointerKey(static_cast<unsigned>(item->id));
}

std::string BytesOf(SettingsContext* ctx, const SettingItem* item) {
    const BYTE* at = ItemCurrentAddress(ctx, item);
    return at ? std::string(reinterpret_cast<const char*>(at), ItemTypeSize(item->typeWord)) : "";
}

// The settings before values are picked, to tell which of them the picks and their rules moved.
class SettingsBefore {
  public:
    explicit SettingsBefore(SettingsContext* ctx) : ctx_(ctx) {
        const ItemTable* table = ctx->itemTable;
        numbers_.resize(static_cast<size_t>(table->count));
        bytes_.resize(static_cast<size_t>(table->count));
        for (int i = 0; i < table->count; ++i) {
            const SettingItem* item = &table->items[i];
            if (IsBytes(item))
                bytes_[i] = BytesOf(ctx, item);
            else
                numbers_[i] = ItemReadCurrent(ctx, item);
        }
    }
    // Whether item i of the context's table holds another value now.
    bool Moved(int i) const {
        const SettingItem* item = &ctx_->itemTable->items[i];
        return IsBytes(item) ? BytesOf(ctx_, item) != bytes_[i]
                             : ItemReadCurrent(ctx_, item) != numbers_[i];
    }
    // Drops the chosen favourite when a moved setting drops it on the document sheet; true when
    // it did.
    bool DropFavourite() const {
        for (int i = 0; i < ctx_->itemTable->count; ++i)
            if (Moved(i) && ListChangeDropsPreset(ctx_, &ctx_->itemTable->items[i])) {
                ListDropPreset(ctx_);
                return true;
            }
        return false;
    }

  private:
    SettingsContext* ctx_;
    std::vector<uint64_t> numbers_;  // of numbers, bits and pointers
    std::vector<std::string> bytes_; // of texts and blocks
};

uint16_t BaseType(const DescItemNode* node) {
    return node ? static_cast<uint16_t>(node->uiType & ~DESC_UI_MODIFIERS) : 0;
}

const StringItemValue* TextRecord(const DescItemNode* node) {
    return BaseType(node) == DESC_UI_STRING ? static_cast<const StringItemValue*>(node->valueData)
                                            : nullptr;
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
    if (HostIsSecret(ctx, item))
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
            shown += std::string(" (") + static_cast<const char*>(v->name) + ")";
    return shown;
}

struct Change {
    SettingItem* item;
    std::string key;
    std::string value;
};

// The value as messages may show it.
std::string Given(SettingsContext* ctx, const Change& c) {
    return HostIsSecret(ctx, c.item) ? "********" : c.value;
}

std::string ApplyToOwnSettings(SettingsContext* ctx, const Change& c);
void HandBackQualitySet(SettingsContext* ctx);

// The sheet shows a kind of object's copy of a colour setting in the control of the setting for
// all objects when the user adjusts that kind of object. Why no control shows the copy now; empty
// when one does.
std::string ObjectCopyHidden(SettingsContext* ctx, const SettingItem* item,
                             const std::string& key) {
    const auto id = static_cast<WORD>(item->id);
    const WORD all = ModelAllObjectsKey(id);
    if (all == id)
        return {};
    const bool each = ItemGetValue(ctx, Key::rdmAdjustMode, nullptr) == 1;
    const uint64_t type = ItemGetValue(ctx, Key::rdmICMType, nullptr);
    // The kind of object adjusted is picked on the same dialog.
    for (uint64_t object = 0; object < 3; ++object)
        if (ModelShownObjectKey(all, each, object, type) == id)
            return {};
    if (!each)
        return key + " is one kind of object's own setting; the sheet shows it only while colours "
                     "are adjusted for each kind of object (rdmAdjustMode=RDMADJUST_EACH)";
    return key + " is one kind of object's own intent; the sheet shows it only while a colour "
                 "matching type is chosen (rdmICMType=RDMICM_DRIVER or RDMICM_HOST)";
}

// Whether `name` is a form's: a paper's of the paper list or one of the printer's forms, spelt in
// any case. The sheet names the form after the paper picked, and a printer's form a program gave
// is kept with the paper; no other name can be chosen.
bool IsFormName(SettingsContext* ctx, const std::u16string& name) {
    if (CapsFindPaperByName(ctx, name.c_str()) != 0)
        return true;
    DWORD count = 0;
    FORM_INFO_1W* forms = FormEnumSpoolerForms(ctx->printer, &count);
    bool found = false;
    for (DWORD i = 0; forms && i < count && !found; ++i)
        found = forms[i].pName && lstrcmpiW(forms[i].pName, name.c_str()) == 0;
    GlobalFree(forms);
    return found;
}

constexpr uint16_t kAlertAtOnce = 0; // an alert's timing: shown as the choice is made

// Sets one value; the reason when the key cannot take it, else empty.
std::string Apply(SettingsContext* ctx, const Change& c) {
    SettingItem* item = c.item;
    // No job reads the device mode's scale (a merged device mode drops it): the pages are scaled
    // by the scaling settings, so taking it would change nothing that prints.
    if (static_cast<unsigned>(item->id) == Key::dmScale)
        return c.key + " is not used in printing; scale the pages with rdmFuncSelectScale=True "
                       "and rdmScaleH (a percentage)";
    // A favourite's number alone would name a favourite whose settings were never taken: the
    // sheet loads its settings with it, as `presets PRINTER load N` does.
    if (static_cast<unsigned>(item->id) == Key::rdmPresetNo)
        return c.key + " would choose a favourite without its settings; load one with qorvhost "
                       "presets PRINTER load N";
    if (const ValueFit fit = ValueFitKey(ctx, item); !fit.Fits())
        return ValueFitMessage(fit, c.key, Given(ctx, c));
    if (std::string hidden = ObjectCopyHidden(ctx, item, c.key); !hidden.empty())
        return hidden;
    if (IsText(item)) {
        const std::u16string text = qorv::MachineUtf16(c.value);
        if (const ValueFit fit = ValueFitText(ctx, item, text); !fit.Fits())
            return ValueFitMessage(fit, c.key, Given(ctx, c));
        if (static_cast<unsigned>(item->id) == Key::dmFormName && !text.empty() &&
            !IsFormName(ctx, text))
            return c.key + "=" + Given(ctx, c) +
                   " names no form: no paper of the printer's list and none of its forms has "
                   "that name";
        if (!ItemSetString(ctx, item, text.c_str()))
            return c.key + " cannot take a text";
        return {};
    }
    if (IsBlock(item))
        return c.key + " holds data that cannot be given as a value";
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
            return c.key + "=" + Given(ctx, c) + " does not fit the setting";
    } else if (DescDefaultSymbols()->findValue(c.value.c_str(), &option)) {
        value = static_cast<int64_t>(ItemMapFromOption(ctx, item, option));
        byOption = true;
    } else {
        return Given(ctx, c) + " is not an option name";
    }
    auto write = [&] {
        return byOption ? ItemSetOption(ctx, item, option) != 0
                        : ItemWrite(ctx, item, static_cast<uint64_t>(value)) != 0;
    };
    // The alert the rules raise for the value now written.
    auto raisedAlert = [&]() -> const AlertEntry* {
        return node && node->constraint ? CondFindAlertEntry(node->constraint->alerts, ctx)
                                        : nullptr;
    };
    // Shown as the choice is made, such an alert refuses a choice the rules do not grey too.
    auto refusingAlert = [&]() -> const AlertEntry* {
        const AlertEntry* alert = raisedAlert();
        return alert && alert->timing == kAlertAtOnce && alert->buttons == MB_OK &&
                       alert->icon != MB_ICONINFORMATION
                   ? alert
                   : nullptr;
    };
    const uint64_t old = ItemReadCurrent(ctx, item);
    if (const ValueFit fit = ValueFitNumber(ctx, item, value); !fit.Fits()) {
        // A greyed choice whose rules ask the user (an alert) is taken as the sheet takes it:
        // the alert is shown and its transacts resolve the conflict. One the rules would only
        // move away from in silence is refused.
        if (fit.reason != ValueFitReason::kDisabled || !node)
            return ValueFitMessage(fit, c.key, Given(ctx, c));
        // An alert with OK alone that is no mere notice refuses the choice on the sheet, as
        // here.
        const AlertEntry* alert = write() ? raisedAlert() : nullptr;
        const bool asks = alert && (alert->buttons != MB_OK || alert->icon == MB_ICONINFORMATION);
        ItemWrite(ctx, item, old);
        if (!asks)
            return ValueFitMessage(fit, c.key, Given(ctx, c));
    }
    const bool written = write();
    if (!written)
        return c.key + " cannot take " + Given(ctx, c);
    if (const AlertEntry* alert = refusingAlert()) {
        ItemWrite(ctx, item, old);
        const MessageSymbol* m = ItemFindMessage(ctx, alert->messageId);
        WCHAR text[1024] = {};
        const bool said = m && ResLoadString(ctx, m->stringId, text, 1024, 1) > 0;
        return c.key + "=" + Given(ctx, c) + " is refused" +
               (said ? ": " + qorv::MachineUtf8(text) : std::string());
    }
    // The quality set's changes are handed back while it is still on.
    if (static_cast<unsigned>(item->id) == Key::rdmUseUserMacro && old != 0 &&
        ItemReadCurrent(ctx, item) == 0) {
        ItemWrite(ctx, item, old);
        HandBackQualitySet(ctx);
        write();
    }
    // The device mode's print quality is the resolution the pages are drawn at: the resolution
    // keys follow it, as when an application's device mode is applied.
    if (static_cast<unsigned>(item->id) == Key::dmPrintQuality)
        DmSyncResolutionFromQuality(ctx->devmode, ctx);
    // A quality set chosen by its switch or its list brings its settings (resolution, colour,
    // ...) along, as the quality page loads it when the user picks it there.
    if (const auto id = static_cast<unsigned>(item->id);
        id == Key::rdmUseUserMacro || id == Key::rdmUserPrintMacro)
        if (const LONG set = DmGetUserMacroIndex(ctx); set != -1)
            ListLoadQuality(ctx, set);
    return ApplyToOwnSettings(ctx, c);
}

// While a user picks on a sheet, the sheet is up (`wdmUIStart` 1), and some rules apply only
// then: a print mode brings its own screens, a colour picked over the grey mode brings the
// colour mode back to Auto. A change given here is judged and resolved as that pick is.
class PickScope {
  public:
    explicit PickScope(SettingsContext* ctx)
        : ctx_(ctx), was_(ItemGetValue(ctx, Key::wdmUIStart, nullptr)) {
        ItemSetValue(ctx, Key::wdmUIStart, 1);
    }
    ~PickScope() { ItemSetValue(ctx_, Key::wdmUIStart, was_); }
    PickScope(const PickScope&) = delete;
    PickScope& operator=(const PickScope&) = delete;

  private:
    SettingsContext* ctx_;
    uint64_t was_;
};

// Runs the transacts of a description node and shows what they changed besides `item`.
void RunTransacts(SettingsContext* ctx, const DescItemNode* node, const SettingItem* item) {
    const SettingsBefore before(ctx);
    CondRunItemTransact(node, ctx);
    ItemTable* table = ctx->itemTable;
    for (int i = 0; i < table->count; ++i) {
        SettingItem* other = &table->items[i];
        if (other != item && !IsBytes(other) && before.Moved(i))
            std::printf("resolved: %s = %s\n", KeyName(other).c_str(),
                        ShowValue(ctx, other).c_str());
    }
}

// Runs the rules of a changed key: shows its alert and what the transacts changed.
void RunRules(SettingsContext* ctx, SettingItem* item) {
    DescItemNode* node = DescGetItem(static_cast<unsigned>(item->id), ctx);
    if (!node)
        return;
    if (const uint16_t message = CondFindAlert(node, ctx)) {
        // The alert's own text, as its message box shows it, then its name and string id.
        const MessageSymbol* m = ItemFindMessage(ctx, message);
        const unsigned id = m ? m->stringId : message;
        WCHAR text[1024] = {};
        const std::string shown =
            ResLoadString(ctx, id, text, 1024, 1) > 0 ? qorv::MachineUtf8(text) + " " : "";
        std::printf("alert: %s(%s, string id %u)\n", shown.c_str(),
                    m && m->name ? m->name : "message", id);
    }
    RunTransacts(ctx, node, item);
}

// The user's own quality set switched off: the print mode takes over again with its own changes
// (its resolution back among them), as the quality page runs them when its box is cleared, while
// the set is still on and the sheet up.
void HandBackQualitySet(SettingsContext* ctx) {
    const DescItemNode* mode = DescGetItem(Key::rdmPrintMacro, ctx);
    if (!mode)
        return;
    PickScope picking(ctx);
    RunTransacts(ctx, mode, nullptr);
}

// Sets one value and runs its rules as the sheet does when the user picks it; the reason when
// the key cannot take it, else empty.
std::string Pick(SettingsContext* ctx, const Change& c) {
    PickScope picking(ctx);
    std::string refused = Apply(ctx, c);
    if (refused.empty())
        RunRules(ctx, c.item);
    return refused;
}

// The duplex, media and custom size fields of a device mode are made again from settings of
// their own whenever it is stored, so a value given for one of them goes into those settings, as
// a program's device mode does when it is merged; else the store drops it. A lock on those
// settings refuses it, and their rules run. The reason when they cannot take it, else empty.
std::string ApplyToOwnSettings(SettingsContext* ctx, const Change& c) {
    const auto id = static_cast<unsigned>(c.item->id);
    const DEVMODEW& dm = ctx->devmode->devmode.pub;
    std::vector<std::pair<unsigned, int64_t>> writes;
    if (id == Key::dmDuplex) {
        if (const DmDuplexSettings d = DmDuplexFromField(dm.dmDuplex, dm.dmOrientation, ctx);
            d.change)
            writes = {{Key::rdmFuncSelectDuplex, d.on}, {Key::rdmDuplexType, d.binding}};
    } else if (id == Key::dmMediaType) {
        writes = {{Key::rdmMediaType, static_cast<int64_t>(dm.dmMediaType & 0xFFFF)}};
    } else if (id == Key::dmPaperLength || id == Key::dmPaperWidth) {
        // A custom size, in tenths of a millimetre, is kept in 1,200-dpi dots.
        const bool length = id == Key::dmPaperLength;
        const SHORT size = length ? dm.dmPaperLength : dm.dmPaperWidth;
        if (size > 0)
            writes = {{length ? Key::rdmPaperFreeSizeLength : Key::rdmPaperFreeSizeWidth,
                       ItemUserToDots(kUnitMetric, static_cast<DWORD>(size), kSettingsDpi)}};
    }
    for (const auto& [key, value] : writes) {
        SettingItem* own = ItemFind(ctx, key);
        if (!own || ItemReadCurrent(ctx, own) == static_cast<uint64_t>(value))
            continue;
        if (const unsigned bit = StoreLockBitOfKey(key); bit && ItemGetValue(ctx, bit, nullptr))
            return c.key + " is locked by the administrator; nothing changed";
        if (ValueFit fit = ValueFitNumber(ctx, own, value); !fit.Fits()) {
            // A size's limits in the field's own unit.
            if (fit.reason == ValueFitReason::kOutOfRange &&
                (key == Key::rdmPaperFreeSizeLength || key == Key::rdmPaperFreeSizeWidth)) {
                DWORD low = 0, high = 0;
                ItemLimitsToUser(kUnitMetric, static_cast<DWORD>(fit.low),
                                 static_cast<DWORD>(fit.high), &low, &high);
                fit.low = low;
                fit.high = high;
            }
            return ValueFitMessage(fit, c.key, Given(ctx, c));
        }
        if (!ItemWrite(ctx, own, static_cast<uint64_t>(value)))
            return c.key + " cannot take " + Given(ctx, c);
        RunRules(ctx, own);
    }
    return {};
}

} // namespace

namespace {

// The page whose OK asks, as the sheet's OK does, what the print type needs (the document
// sheet's basic page, row 1 of the page table).
constexpr unsigned kBasicPageSymbol = kGroupSymbolBase + 1;

} // namespace

std::string HostSheetOkRefusal(SettingsContext* ctx) {
    const DescItemNode* page = ItemFindNode(ctx, kBasicPageSymbol);
    if (!page || !page->constraint)
        return "";
    const uint16_t message = CondFindAlertInList(page->constraint->alerts, ctx);
    if (!message)
        return "";
    const MessageSymbol* m = ItemFindMessage(ctx, message);
    const unsigned id = m ? m->stringId : message;
    WCHAR text[1024] = {};
    std::string shown = ResLoadString(ctx, id, text, 1024, 1) > 0 ? qorv::MachineUtf8(text) : "";
    while (!shown.empty() && (shown.back() == '.' || shown.back() == ' '))
        shown.pop_back();
    if (shown.empty())
        shown = m && m->name ? m->name : "the print type lacks what it needs";
    return shown + " (the sheet's OK refuses these settings)";
}

namespace {

// What a change picked, before the store made the settings whole: a number, or a text.
struct Picked {
    uint64_t number = 0;
    WString text;
};

Picked PickedOf(SettingsContext* ctx, const SettingItem* item) {
    Picked picked;
    if (IsText(item)) {
        std::vector<WCHAR> text(ItemTypeSize(item->typeWord) + 1, 0);
        ItemGetString(ctx, item, text.data());
        picked.text = text.data();
    } else {
        picked.number = ItemReadCurrent(ctx, item);
    }
    return picked;
}

// The value picked, shown as a stored one is: a text quoted, a choice by its name.
std::string ShowPicked(SettingsContext* ctx, const SettingItem* item, const Picked& picked) {
    if (HostIsSecret(ctx, item))
        return "********";
    if (IsText(item))
        return "\"" + Narrow(picked.text.c_str()) + "\"";
    if (const ValueSymbol* v =
            ItemFindValueDesc(static_cast<unsigned>(item->id),
                              static_cast<unsigned>(ItemMapToOption(ctx, item, picked.number))))
        if (v->name)
            return static_cast<const char*>(v->name);
    return std::to_string(picked.number);
}

// What the stored value does not do: a secret that is not kept, else what the core finds keeps
// the value set from having effect.
std::string Note(SettingsContext* ctx, const SettingItem* item, DWORD jobValues,
                 const Picked& picked) {
    const auto id = static_cast<unsigned>(item->id);
    if (HostIsSecret(ctx, item) && !IsKept(item) && !(jobValues & PluginJcValueMaskOfKey(id)))
        return " (a secret: not kept in the stored settings, give it with each job)";
    const ValueEffect effect = IsText(item) ? ValueEffectOfText(ctx, item, picked.text)
                                            : ValueEffectOf(ctx, item, picked.number);
    return ValueEffectMessage(ctx, effect, ShowPicked(ctx, item, picked));
}

// What a change of the settings holds from opening the printer to storing the change: the
// printer, the locks and the context, given back on every exit.
class Session {
  public:
    explicit Session(HANDLE printer) : printer_(printer) { EnvInitLocks(); }
    ~Session() {
        for (SettingsContext* ctx : {stored_, ctx_})
            if (ctx) {
                StoreFreeFontLists(ctx);
                CtxRelease(ctx, kReleaseFree);
            }
        if (locked_)
            HostUnlockSettings();
        ClosePrinter(printer_);
        EnvFreeLocks();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Held from reading the settings to storing them: changes made at the same time by other
    // processes are read, not overwritten.
    bool Lock(const char* command) { return locked_ = HostLockSettings(command); }
    // The printer's settings as its property sheets read them; null when they cannot be read.
    SettingsContext* Read() {
        ctx_ = CtxCreateEx(printer_, printer_, nullptr, 0, kClientUi, 0, nullptr);
        if (!ctx_ || !ctx_->devmode)
            return nullptr;
        // The job values the job-control plug-in keeps for the printer (user ID, passwords), as
        // the document sheet holds them: what its OK checks sees them.
        PluginJcPullValuesIfEnabled(ctx_, PluginJcDocumentValueMask(ctx_));
        return ctx_;
    }
    // The settings as stored, read back as every reader takes them.
    SettingsContext* ReadStored() {
        stored_ = HostOpenStoredSettings(printer_);
        if (!stored_ || !stored_->devmode)
            return nullptr;
        HostTakeStoredSettings(printer_, stored_, true);
        return stored_;
    }

  private:
    HANDLE printer_;
    bool locked_ = false;
    SettingsContext* ctx_ = nullptr;
    SettingsContext* stored_ = nullptr;
};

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
    Session session(printer);
    if (!session.Lock("set"))
        return 1;
    HostReportInterruptedChange(printer, "set", host.args[0]);
    HostCheckStoredDevmodes(printer, "set", host.args[0], true);
    SettingsContext* ctx = session.Read();
    if (!ctx) {
        std::fprintf(stderr, "qorvhost set: cannot read the settings of %s: %s\n",
                     host.args[0].c_str(), HostErrorText(GetLastError()).c_str());
        return 1;
    }
    std::vector<Change> changes;
    for (const auto& [key, value] : pairs) {
        SettingItem* item = FindKey(ctx, key);
        if (!item) {
            std::fprintf(stderr, "qorvhost set: no setting %s\n", key.c_str());
            return 2;
        }
        if (const unsigned bit = StoreLockBitOfKey(static_cast<unsigned>(item->id));
            bit && ItemGetValue(ctx, bit, nullptr) != 0) {
            std::fprintf(stderr,
                         "qorvhost set: %s is locked by the administrator; nothing changed\n",
                         key.c_str());
            return 2;
        }
        changes.push_back({item, key, value});
    }
    // Every value is set and its rules run before anything is stored: one refused value
    // stores nothing.
    const SettingsBefore before(ctx);
    for (const Change& c : changes) {
        if (const std::string refused = Pick(ctx, c); !refused.empty()) {
            std::fprintf(stderr, "qorvhost set: %s\n", refused.c_str());
            return 2;
        }
    }
    // The settings as a whole pass what the sheet's OK asks (a locked print's user ID and
    // password, a stored print's owner): one check, whichever order the values came in.
    if (const std::string refused = HostSheetOkRefusal(ctx); !refused.empty()) {
        std::fprintf(stderr, "qorvhost set: %s; nothing changed\n", refused.c_str());
        return 2;
    }
    // The settings no longer are the favourite chosen, as on the document sheet.
    if (before.DropFavourite())
        std::printf("resolved: rdmPresetNo = %s (no favourite)\n",
                    ShowValue(ctx, ItemFind(ctx, Key::rdmPresetNo)).c_str());
    // The job values among the changes go to the job-control plug-in, which hands them to
    // every job of the printer, as an OK of the document settings does.
    DWORD jobValues = 0;
    for (const Change& c : changes)
        jobValues |= PluginJcValueMaskOfKey(static_cast<unsigned>(c.item->id));
    jobValues &= PluginJcDocumentValueMask(ctx);
    std::vector<Picked> picked;
    for (const Change& c : changes)
        picked.push_back(PickedOf(ctx, c.item));
    // Whether a key is among the changes.
    auto given = [&](unsigned key) {
        return std::any_of(changes.begin(), changes.end(), [key](const Change& c) {
            return static_cast<unsigned>(c.item->id) == key;
        });
    };
    // A user code set is the printer's, kept in its data as the printer properties keep it.
    const bool userCode = given(Key::rdmUserCode);
    // A paper given names the form, as a paper picked in the sheet does, unless a form name is
    // given too.
    if (given(Key::dmPaperSize) && !given(Key::dmFormName))
        DmNameFormAfterPaper(ctx);
    // The trays present follow the installed options, as the printer properties' OK makes them.
    UiMarkPresentTrays(ctx, nullptr, nullptr, 0);
    // The job values go to the job-control plug-in first, as the sheet's OK hands them over
    // before it stores: a value the plug-in could not keep stores nothing.
    WriteWatch watch;
    const bool kept = (!jobValues || PluginJcCommitDocumentValues(ctx, jobValues)) &&
                      watch.Clean() && HostStoreSettings(printer, ctx) &&
                      (!userCode || UserCodeSavePrinterCode(printer, ctx));
    if (!kept || !watch.Clean()) {
        std::fprintf(stderr, "qorvhost set: the settings could not be stored: %s\n",
                     HostErrorText(watch.Cause()).c_str());
        return 1;
    }
    // Each setting as stored, read back, and why a value picked has no effect where it has none.
    SettingsContext* stored = session.ReadStored();
    if (!stored) {
        std::fprintf(stderr, "qorvhost set: the stored settings cannot be read back: %s\n",
                     HostErrorText(GetLastError()).c_str());
        return 1;
    }
    for (size_t i = 0; i < changes.size(); ++i) {
        SettingItem* item = ItemFind(stored, static_cast<unsigned>(changes[i].item->id));
        std::printf("%s = %s%s\n", KeyName(item).c_str(), ShowValue(stored, item).c_str(),
                    Note(stored, item, jobValues, picked[i]).c_str());
    }
    return 0;
}

} // namespace

bool HostIsSecret(SettingsContext* ctx, const SettingItem* item) {
    if (StoreIsSecretKey(static_cast<uint32_t>(item->id)))
        return true;
    const StringItemValue* text = TextRecord(DescGetItem(static_cast<unsigned>(item->id), ctx));
    return text && (text->displayFlags & kDescShowPassword);
}

SettingItem* HostFindKey(SettingsContext* ctx, const std::string& name) {
    return FindKey(ctx, name);
}

namespace {

// Prints why a value was refused under the command's name; true when it was taken.
bool Taken(const std::string& refused, const char* command) {
    if (!refused.empty())
        std::fprintf(stderr, "qorvhost %s: %s\n", command, refused.c_str());
    return refused.empty();
}

} // namespace

bool HostApplyValue(SettingsContext* ctx, SettingItem* item, const std::string& key,
                    const std::string& value, const char* command) {
    return Taken(Apply(ctx, Change{item, key, value}), command);
}

bool HostPickValue(SettingsContext* ctx, SettingItem* item, const std::string& key,
                   const std::string& value, const char* command) {
    return Taken(Pick(ctx, Change{item, key, value}), command);
}

namespace {

const HostCommandRegistrar reg{
    {"set", "PRINTER KEY=VALUE...",
     "change settings of a printer (rules run, alerts and resolutions shown) and store them",
     &run}};

} // namespace
