// qorvhost acquire PRINTER [DEVICEFILE]: asks the printer's device for its trays, papers,
// media, options, memory and versions, as the driver does through the bidi manager, and shows
// which settings changed. DEVICEFILE is a device profile (see companions/bidiman64): it
// becomes the simulated device on the printer's port, whose bidirectional support is then
// switched on. Without it the device connected before answers. Later commands (`options`,
// `caps`) see the acquired settings.
#include "host/host_machine.h"
#include "host/settings_store.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/context/context.h"
#include "common/device/bidi_query.h"
#include "common/settings/item_values.h"
#include "common/settings/process_services.h"
#include "common/settings/status_block.h"
#include "common/storage/persistence.h"
#include "qorv/machine.h"
#include "win/windows.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs the acquire command: it optionally connects a device profile to the printer, has the
// settings context query the device, and prints what changed. Connect works first, on the printer
// handle alone, so the profile is in place before the query. run then takes the settings lock,
// creates the context and compares two Snapshot results, one from each side of
// BidiAcquireSettings. Both hold displayed text indexed by item table position, which is how a
// difference leads back to its item.
constexpr char16_t kStandInFolder[] = u"C:\\QorvStandIn";

bool IsText(const SettingItem* item) {
    const uint32_t code = ItemTypeCode(item->typeWord);
    return code == ITEM_TYPE_ANSI || code == ITEM_TYPE_ANSI_ALT;
}

// What the settings show of an item: a text, an option name or a number.
std::string Show(SettingsContext* ctx, SettingItem* item) {
    const uint64_t value = ItemReadCurrent(ctx, item);
    if (IsText(item)) {
        // Sized from the item with two zeroed units to spare, which leaves room for a terminator.
        std::vector<WCHAR> text(ItemTypeSize(item->typeWord) + 2, 0);
        ItemGetString(ctx, item, text.data());
        return "\"" + qorv::MachineUtf8(text.data()) + "\"";
    }
    const auto option = static_cast<unsigned>(ItemMapToOption(ctx, item, value));
    // An option without a symbol, or whose symbol has no name, falls through to the plain number.
    if (const ValueSymbol* symbol = ItemFindValueDesc(static_cast<unsigned>(item->id), option);
        symbol && symbol->name)
        return symbol->name;
    // Only the low 32 bits are shown, as a signed number: 0xFFFFFFFF prints as -1.
    return std::to_string(static_cast<int64_t>(static_cast<int32_t>(value)));
}

// The settings the device can change: the extended area and the bidi status bytes.
bool Watched(const SettingItem* item) {
    return ItemTypeArea(item->typeWord) == AREA_EXTENDED || item->id == Key::rdmBiDirect ||
           item->id == Key::rdmBidiFunc;
}

// The two bidi status items are named here directly; others use their key name, or the numeric id
// when there is none.
std::string Name(SettingsContext* ctx, const SettingItem* item) {
    if (item->id == Key::rdmBiDirect)
        return "rdmBiDirect";
    if (item->id == Key::rdmBidiFunc)
        return "rdmBidiFunc";
    const WCHAR* key = ItemGetKeyName(ctx, static_cast<unsigned>(item->id));
    return key ? qorv::MachineUtf8(key) : std::to_string(item->id);
}

// Keeps one slot for each item of the table, watched or not, so that indexes match the table.
// Unwatched slots stay empty in both snapshots and therefore never count as changed.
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
    // Anything but an ASCII letter or digit becomes an underscore, one for each UTF-16 unit, which
    // keeps path separators out of the file name: "Office 2" gives device-Office_2.ini.
    for (char16_t c : printer)
        name += (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                    ? c
                    : u'_';
    return name + u".ini";
}

// Puts the device profile on the printer's port and switches its bidirectional support on.
bool Connect(HANDLE printer, const std::u16string& printerName, const std::string& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        std::fprintf(stderr, "qorvhost acquire: no device file %s\n", file.c_str());
        return false;
    }
    const std::u16string profile = ProfileName(printerName);
    const std::string folder = qorv::MachineHostPath(kStandInFolder);
    // The result is not looked at here: if the folder could not be made, the copy below fails and
    // reports it through the same ec.
    std::filesystem::create_directories(folder, ec);
    const std::string target =
        qorv::MachineHostPath(std::u16string(kStandInFolder) + u"\\" + profile);
    // Overwriting lets a later run replace the profile of the same printer.
    std::filesystem::copy_file(file, target, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        std::fprintf(stderr, "qorvhost acquire: cannot copy %s: %s\n", file.c_str(),
                     ec.message().c_str());
        return false;
    }
    // Maps the printer's name to the bare file name of its profile, without the folder.
    const std::u16string devices = std::u16string(kStandInFolder) + u"\\devices.ini";
    if (!WritePrivateProfileStringW(u"Devices", printerName.c_str(), profile.c_str(),
                                    devices.c_str())) {
        std::fprintf(stderr, "qorvhost acquire: cannot connect the device\n");
        return false;
    }
    DWORD needed = 0;
    // This first call only asks for the size. The second fills the block, which holds the
    // structure and the strings it points to, so the block must outlive every use of info.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
    if (needed == 0 || !GetPrinterW(printer, 2, block.data(), needed, &needed)) {
        std::fprintf(stderr, "qorvhost acquire: cannot read the printer (error %u)\n",
                     static_cast<unsigned>(GetLastError()));
        return false;
    }
    // Level 2 writes the whole structure back, so only the one attribute bit is changed in what
    // was just read. When the bit is already set, nothing is written.
    if (!(info->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI)) {
        info->Attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
        if (!SetPrinterW(printer, 2, block.data(), 0)) {
            std::fprintf(stderr,
                         "qorvhost acquire: cannot switch on bidirectional support (error %u)\n",
                         static_cast<unsigned>(GetLastError()));
            return false;
        }
    }
    return true;
}

// Returns 2 for wrong usage, 1 for a failure and 0 otherwise, including when device queries are
// switched off.
int run(HostContext& host) {
    if (host.args.empty() || host.args.size() > 2) {
        std::fprintf(stderr, "usage: qorvhost acquire PRINTER [DEVICEFILE]\n");
        return 2;
    }
    if (!HostUseRoot(host, true))
        return 1;
    const std::u16string name = qorv::MachineUtf16(host.args[0]);
    // Opened with the right to change because Connect may set the printer's attributes through
    // this handle.
    HANDLE printer = HostOpenPrinterToChange("acquire", host.args[0]);
    if (!printer)
        return 1;
    if (host.args.size() == 2 && !Connect(printer, name, host.args[1])) {
        ClosePrinter(printer);
        return 1;
    }
    // Comes before the settings lock is taken; from here on each way out must also call
    // EnvFreeLocks.
    EnvInitLocks();
    if (!HostLockSettings("acquire")) {
        ClosePrinter(printer);
        EnvFreeLocks();
        return 1;
    }
    HostReportInterruptedChange(printer, "acquire", host.args[0]);
    int status = 0;
    SettingsContext* ctx = CtxCreateEx(printer, printer, nullptr, 0, kClientUi, 0, nullptr);
    // A context can exist without a device mode. That counts as a failure too, but the context
    // still has to be released below.
    if (!ctx || !ctx->devmode) {
        std::fprintf(stderr, "qorvhost acquire: cannot read the settings of %s (error %u)\n",
                     host.args[0].c_str(), static_cast<unsigned>(GetLastError()));
        status = 1;
    } else {
        // Must be taken before the query, which changes the values in this same context.
        const std::vector<std::string> before = Snapshot(ctx);
        if (!BidiAcquireSettings(ctx)) {
            std::fprintf(stderr,
                         "qorvhost acquire: the device of %s did not answer, or reported a model "
                         "this driver does not accept; the settings are unchanged\n",
                         host.args[0].c_str());
            status = 1;
        } else if (StateGetByte(ctx, Key::rdmBiDirect) == 0) {
            std::printf("device queries are switched off for %s; nothing was asked\n",
                        host.args[0].c_str());
        } else {
            const std::vector<std::string> after = Snapshot(ctx);
            int changed = 0;
            for (int i = 0; i < ctx->itemTable->count; ++i) {
                // Compares the displayed text, so a value that changes but shows the same is not
                // listed.
                if (before[i] == after[i])
                    continue;
                SettingItem* item = &ctx->itemTable->items[i];
                std::printf("%s: %s -> %s\n", Name(ctx, item).c_str(), before[i].c_str(),
                            after[i].c_str());
                ++changed;
            }
            std::printf("acquired the configuration of %s from its device: %d setting%s "
                        "changed\n",
                        host.args[0].c_str(), changed, changed == 1 ? "" : "s");
        }
    }
    if (ctx) {
        // The font lists are freed while the context that leads to them still exists.
        StoreFreeFontLists(ctx);
        CtxRelease(ctx, kReleaseFree);
    }
    // The settings lock is held until the context is gone, and the lock objects are freed last,
    // after the lock has been given up.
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
