// qorvhost acquire PRINTER [DEVICEFILE]: asks the printer's device for its trays, papers,
// media, options, memory and versions, as the driver does through the bidi manager, and shows
// which settings changed. DEVICEFILE is a device profile (see companions/bidiman64): it
// becomes the simulated device on the printer's port, whose bidirectional support is then
// switched on. Without it the device connected before answers. Later commands (`options`,
// `caps`) see the acquired settings.
#include "host/host_files.h"
#include "host/host_machine.h"
#include "host/core/settings_store.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/context/context.h"
#include "common/device/bidi_query.h"
#include "common/settings/item_values.h"
#include "common/settings/process_services.h"
#include "common/settings/status_block.h"
#include "common/storage/persistence.h"
#include "qorv/machine.h"
#include "ui64/framework/installed_trays.h"
#include "win/windows.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char16_t kStandInFolder[] = u"C:\\QorvStandIn";

bool IsText(const SettingItem* item) {
    const uint32_t code = ItemTypeCode(item->typeWord);
    return code == ITEM_TYPE_ANSI || code == ITEM_TYPE_ANSI_ALT;
}

// What the settings show of an item: a text, an option name or a number.
std::string Show(SettingsContext* ctx, SettingItem* item) {
    const uint64_t value = ItemReadCurrent(ctx, item);
    if (IsText(item)) {
        std::vector<WCHAR> text(ItemTypeSize(item->typeWord) + 2, 0);
        ItemGetString(ctx, item, text.data());
        return "\"" + qorv::MachineUtf8(text.data()) + "\"";
    }
    // A default tray without names of its own (the chapters', the reverse cover's) holds a
    // paper source: it is named as the paper source is.
    for (SettingItem* named :
         {item, ItemIsTrayKey(static_cast<unsigned>(item->id)) ? ItemFind(ctx, Key::dmDefaultSource)
                                                               : nullptr}) {
        if (!named)
            continue;
        const auto option = static_cast<unsigned>(ItemMapToOption(ctx, named, value));
        if (const ValueSymbol* symbol = ItemFindValueDesc(static_cast<unsigned>(named->id), option);
            symbol && symbol->name)
            return std::string(symbol->name);
    }
    return std::to_string(static_cast<int64_t>(static_cast<int32_t>(value)));
}

// The settings the device can change: the extended area and the bidi status bytes.
bool Watched(const SettingItem* item) {
    return ItemTypeArea(item->typeWord) == AREA_EXTENDED || item->id == Key::rdmBiDirect ||
           item->id == Key::rdmBidiFunc;
}

std::string Name(SettingsContext* ctx, const SettingItem* item) {
    if (item->id == Key::rdmBiDirect)
        return "rdmBiDirect";
    if (item->id == Key::rdmBidiFunc)
        return "rdmBidiFunc";
    const WCHAR* key = ItemGetKeyName(ctx, static_cast<unsigned>(item->id));
    return key ? qorv::MachineUtf8(key) : std::to_string(item->id);
}

std::vector<std::string> Snapshot(SettingsContext* ctx) {
    std::vector<std::string> values(static_cast<size_t>(ctx->itemTable->count));
    for (int i = 0; i < ctx->itemTable->count; ++i)
        if (Watched(&ctx->itemTable->items[i]))
            values[i] = Show(ctx, &ctx->itemTable->items[i]);
    return values;
}

// The file name of a printer's device profile in the stand-in's folder.
std::u16string ProfileName(const std::u16string& printer) {
    std::u16string name = u"device-";
    for (char16_t c : printer)
        name += (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                    ? c
                    : u'_';
    return name + u".ini";
}

// What the printer's port had before a device file was put on it, put back when the
// acquisition fails: a device that does not answer changes nothing.
struct PortState {
    std::u16string profile;  // the printer's device profile in the machine
    bool hadProfile = false; // and whether it existed, with its bytes
    std::string oldProfile;
    std::u16string oldDevice; // the printer's entry in the stand-in's device list
    bool bidiWasOn = true;    // the port's bidirectional support
    bool changed = false;     // the port was written to
};

constexpr char16_t kDevices[] = u"C:\\QorvStandIn\\devices.ini";

bool ReadInfo2(HANDLE printer, std::vector<BYTE>* block) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    block->assign(needed, 0);
    return needed && GetPrinterW(printer, 2, block->data(), needed, &needed);
}

// Switches the port's bidirectional support on or off; false with the error printed.
bool SetBidi(HANDLE printer, bool on, bool* was) {
    std::vector<BYTE> block;
    if (!ReadInfo2(printer, &block)) {
        std::fprintf(stderr, "qorvhost acquire: cannot read the printer: %s\n",
                     HostErrorText(GetLastError()).c_str());
        return false;
    }
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
    const bool isOn = info->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI;
    if (was)
        *was = isOn;
    if (isOn == on)
        return true;
    info->Attributes ^= PRINTER_ATTRIBUTE_ENABLE_BIDI;
    if (!SetPrinterW(printer, 2, block.data(), 0)) {
        std::fprintf(stderr, "qorvhost acquire: cannot switch %s bidirectional support: %s\n",
                     on ? "on" : "off", HostErrorText(GetLastError()).c_str());
        return false;
    }
    return true;
}

// Puts the device profile on the printer's port and switches its bidirectional support on,
// keeping in *before what was there.
bool Connect(HANDLE printer, const std::u16string& printerName, const std::string& bytes,
             PortState* before) {
    const std::u16string profile = ProfileName(printerName);
    CreateDirectoryW(kStandInFolder, nullptr);
    before->profile = std::u16string(kStandInFolder) + u"\\" + profile;
    std::string error;
    // What is there is read through the machine's file calls: a profile that leads out of the
    // machine root is refused, not read.
    before->hadProfile = GetFileAttributesW(before->profile.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (before->hadProfile &&
        !HostReadMachineFile(before->profile, kHostMaxDeviceProfile, &before->oldProfile, &error)) {
        std::fprintf(stderr, "qorvhost acquire: %s\n", error.c_str());
        return false;
    }
    WCHAR old[MAX_PATH] = {};
    GetPrivateProfileStringW(u"Devices", printerName.c_str(), u"", old, MAX_PATH, kDevices);
    before->oldDevice = old;
    before->changed = true;
    if (!HostWriteMachineFile(before->profile, bytes.data(), bytes.size(), &error)) {
        std::fprintf(stderr, "qorvhost acquire: %s\n", error.c_str());
        return false;
    }
    if (!WritePrivateProfileStringW(u"Devices", printerName.c_str(), profile.c_str(), kDevices)) {
        std::fprintf(stderr, "qorvhost acquire: cannot connect the device\n");
        return false;
    }
    return SetBidi(printer, true, &before->bidiWasOn);
}

// Puts back what the port had before Connect.
void Disconnect(HANDLE printer, const std::u16string& printerName, const PortState& before) {
    if (!before.changed)
        return;
    std::string error;
    if (before.hadProfile)
        HostWriteMachineFile(before.profile, before.oldProfile.data(), before.oldProfile.size(),
                             &error);
    else
        DeleteFileW(before.profile.c_str());
    WritePrivateProfileStringW(u"Devices", printerName.c_str(),
                               before.oldDevice.empty() ? nullptr : before.oldDevice.c_str(),
                               kDevices);
    if (!before.bidiWasOn)
        SetBidi(printer, false, nullptr);
}

// Asks the device and prints the settings that changed; false when it did not answer.
bool Acquire(SettingsContext* ctx, const std::string& printerName) {
    const std::vector<std::string> before = Snapshot(ctx);
    if (!BidiAcquireSettings(ctx)) {
        std::fprintf(stderr,
                     "qorvhost acquire: the device of %s did not answer, or reported a model "
                     "this driver does not accept; the settings are unchanged\n",
                     printerName.c_str());
        return false;
    }
    if (StateGetByte(ctx, Key::rdmBiDirect) == 0) {
        std::printf("device queries are switched off for %s; nothing was asked\n",
                    printerName.c_str());
        return true;
    }
    // The trays present follow the installed options the device reported, as the printer
    // properties' OK makes them after their own acquisition. Every tray is stored again: the
    // acquisition stored the device's list, so one marked back to its opening value differs.
    UiMarkPresentTrays(ctx, nullptr, nullptr, 0);
    StoreSaveArea(ctx->printer, ctx, AREA_EXTENDED, kStoreModeStorable | kStoreModeForce);
    const std::vector<std::string> after = Snapshot(ctx);
    int changed = 0;
    for (int i = 0; i < ctx->itemTable->count; ++i) {
        if (before[i] == after[i])
            continue;
        SettingItem* item = &ctx->itemTable->items[i];
        std::printf("%s: %s -> %s\n", Name(ctx, item).c_str(), before[i].c_str(), after[i].c_str());
        ++changed;
    }
    // The stored document settings follow: a choice of an option the device no longer reports
    // (a finisher's staple, a paper bank's tray) is corrected and stored, as the printer
    // properties' OK does.
    if (changed > 0)
        UiCorrectStoredDocumentSettings(ctx, kPublicFieldsOfStore);
    std::printf("acquired the configuration of %s from its device: %d setting%s changed\n",
                printerName.c_str(), changed, changed == 1 ? "" : "s");
    return true;
}

int run(HostContext& host) {
    if (host.args.empty() || host.args.size() > 2) {
        std::fprintf(stderr, "usage: qorvhost acquire PRINTER [DEVICEFILE]\n");
        return 2;
    }
    if (const int refused = HostCheckFiles(
            "acquire", {{host.args.size() == 2 ? host.args[1] : "", "the device file"}}, {}, false,
            "nothing changed"))
        return refused;
    if (!HostUseRoot(host, true))
        return 1;
    const std::u16string name = qorv::MachineUtf16(host.args[0]);
    HANDLE printer = HostOpenPrinterToChange("acquire", host.args[0]);
    if (!printer)
        return 1;
    // The device file is read within its limit before anything is locked or written.
    const bool newDevice = host.args.size() == 2;
    std::string device, error;
    if (newDevice &&
        !HostReadFile(host.args[1], kHostMaxDeviceProfile, &device, &error, "device file")) {
        std::fprintf(stderr, "qorvhost acquire: %s\n", error.c_str());
        ClosePrinter(printer);
        return 1;
    }
    EnvInitLocks();
    if (!HostLockSettings("acquire")) {
        ClosePrinter(printer);
        EnvFreeLocks();
        return 1;
    }
    int status = 1;
    PortState port;
    SettingsContext* ctx = nullptr;
    if (!newDevice || Connect(printer, name, device, &port)) {
        HostReportInterruptedChange(printer, "acquire", host.args[0]);
        ctx = CtxCreateEx(printer, printer, nullptr, 0, kClientUi, 0, nullptr);
        if (!ctx || !ctx->devmode)
            std::fprintf(stderr, "qorvhost acquire: cannot read the settings of %s: %s\n",
                         host.args[0].c_str(), HostErrorText(GetLastError()).c_str());
        else if (Acquire(ctx, host.args[0]))
            status = 0;
    }
    if (newDevice && status != 0)
        Disconnect(printer, name, port);
    if (ctx) {
        StoreFreeFontLists(ctx);
        CtxRelease(ctx, kReleaseFree);
    }
    HostUnlockSettings();
    ClosePrinter(printer);
    EnvFreeLocks();
    return status;
}

const HostCommandRegistrar reg{{"acquire", "PRINTER [DEVICEFILE]",
                                "ask the printer's device for its trays, options and memory "
                                "and show the settings that follow",
                                &run}};

} // namespace
