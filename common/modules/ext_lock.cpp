// Engine half of module 8, the administrator's settings lock: the lock-information keys, the
// reset of a setting to its locked value, and the walk that pushes locked values into every
// favourite-settings file and user quality file, putting a file's own value aside under the
// value name followed by "Lock" and bringing it back when the lock is lifted.
#include "common/modules/modules.h"

#include "common/base/wide_path.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/rules/desc_query.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/admin_lock_data.h"
#include "common/storage/environment.h"
#include "common/storage/user_lists.h"
#include "common/storage/ini_file.h"

#include <string>

namespace {

constexpr unsigned kResetFirst = 10000, kResetLast = 11976;

uint64_t get(SettingsContext* ctx, unsigned key) {
    return ItemGetValue(ctx, key, nullptr);
}

WString decimal(int64_t value) {
    WCHAR text[24] = {};
    wsprintfW(text, W("%ld"), static_cast<long>(value));
    return text;
}

// The key's current value as the decimal text a settings file holds.
WString currentText(SettingsContext* ctx, unsigned key) {
    return decimal(static_cast<int32_t>(get(ctx, key)));
}

// One settings file of a list, in the printer's section.
class LockedFile {
  public:
    LockedFile(SettingsContext* ctx, const WCHAR* path)
        : path_(path), section_(EnvGetPrinterName(ctx)) {}
    // The value (at most 260 characters); empty when absent.
    WString read(const WString& name) const {
        WCHAR buffer[kPathChars + 1] = {};
        SetFileReadString(section_, name.c_str(), W(""), buffer, kPathChars, path_);
        return buffer;
    }
    void write(const WString& name, const WString& value) const {
        SetFileWriteString(section_, name.c_str(), value.c_str(), path_);
    }
    void remove(const WString& name) const {
        SetFileWriteString(section_, name.c_str(), nullptr, path_);
    }

  private:
    const WCHAR* path_;
    const WCHAR* section_;
};

WString keyName(SettingsContext* ctx, unsigned key) {
    const WCHAR* name = ItemGetKeyName(ctx, key);
    return name ? name : W("");
}

// One key in one file. Locked: the file's own value goes aside under "<name>Lock" the first
// time and the file takes `value`; unlocked: a value put aside comes back and its aside copy
// goes. Answers whether the file held the key (or its aside copy) at all.
bool applyToFile(const LockedFile& file, const WString& name, bool locked, const WString& value) {
    const WString lockName = name + W("Lock");
    const WString own = file.read(name);
    const WString aside = file.read(lockName);
    if (locked) {
        if (aside.empty()) {
            if (own.empty())
                return false;
            file.write(lockName, own);
        } else if (own.empty()) {
            return false;
        }
        if (own != value)
            file.write(name, value);
        return true;
    }
    if (!aside.empty()) {
        if (aside != value)
            file.write(name, aside);
        file.remove(lockName);
    }
    return true;
}

enum class ListKind { Presets, Quality };

// Walks the listed files with `step`; a step answering false stops the walk.
template <typename Step> bool walkList(SettingsContext* ctx, ListKind kind, int count, Step step) {
    for (int n = 0; n < count; ++n) {
        WCHAR key[32] = {};
        if (kind == ListKind::Presets)
            ListFormatPresetKey(key, n, 0);
        else
            ListFormatQualityKey(key, n);
        WCHAR path[kPathChars] = {};
        // Only files inside the driver's own folders are touched.
        if (!ListReadEntryPath(ctx, key, path, 1))
            continue;
        if (!step(LockedFile(ctx, path)))
            return false;
    }
    return true;
}

} // namespace

int ExtApplyLockToPresets(SettingsContext* ctx, unsigned key, unsigned lockBit, int count) {
    const WString name = keyName(ctx, key);
    if (name.empty())
        return 1;
    const bool locked = get(ctx, lockBit) != 0;
    const WString value = currentText(ctx, key);
    walkList(ctx, ListKind::Presets, count, [&](const LockedFile& file) {
        applyToFile(file, name, locked, value);
        return true;
    });
    return 1;
}

int ExtApplyLockToQuality(SettingsContext* ctx, unsigned key, unsigned lockBit, int count) {
    const WString name = keyName(ctx, key);
    if (name.empty())
        return 1;
    const bool locked = get(ctx, lockBit) != 0;
    const WString value = currentText(ctx, key);
    if (key != Key::rdmDstResolutionBoth) {
        walkList(ctx, ListKind::Quality, count, [&](const LockedFile& file) {
            applyToFile(file, name, locked, value);
            return true;
        });
        return 1;
    }
    // The resolution code carries its horizontal and vertical resolutions along.
    const WString xName = keyName(ctx, Key::rdmDstResolutionW);
    const WString yName = keyName(ctx, Key::rdmDstResolutionH);
    const ResolutionEntry* row = DescFindResolution(static_cast<int>(get(ctx, key)));
    return walkList(ctx, ListKind::Quality, count,
                    [&](const LockedFile& file) {
                        if (file.read(name).empty())
                            return false;
                        const bool newlyLocked = locked && file.read(name + W("Lock")).empty();
                        if (newlyLocked)
                            for (const WString* n : {&xName, &yName})
                                if (const WString own = file.read(*n); !own.empty())
                                    file.write(*n + W("Lock"), own);
                        applyToFile(file, name, locked, value);
                        if (locked) {
                            if (row) {
                                file.write(xName, decimal(row->xDpi));
                                file.write(yName, decimal(row->yDpi));
                            }
                        } else {
                            for (const WString* n : {&xName, &yName})
                                if (const WString aside = file.read(*n + W("Lock"));
                                    !aside.empty()) {
                                    file.write(*n, aside);
                                    file.remove(*n + W("Lock"));
                                }
                            file.remove(name + W("Lock"));
                        }
                        return true;
                    })
               ? 1
               : 0;
}

void ExtApplyLockedValues(SettingsContext* ctx) {
    const int count = ListGetPresetCount(ctx);
    for (const StoreLockedKey& locked : kStoreLockedKeys)
        if (locked.inPresets)
            ExtApplyLockToPresets(ctx, locked.key, locked.bit, count);
}

void ExtApplyLockedResolution(SettingsContext* ctx) {
    const int count = ListGetQualityCount(ctx);
    const unsigned bit = Key::rdmLock000InfoBitResolution;
    if (ExtApplyLockToQuality(ctx, Key::rdmDstResolutionBoth, bit, count) == 0) {
        ExtApplyLockToQuality(ctx, Key::rdmDstResolutionW, bit, count);
        ExtApplyLockToQuality(ctx, Key::rdmDstResolutionH, bit, count);
    }
}

void ExtCopyLockInfoKeys(SettingsContext* ctx) {
    ItemSetValue(ctx, Key::wdmLock001Info, get(ctx, Key::dmDefaultSource));
    ItemSetValue(ctx, Key::wdmLock002Info, get(ctx, Key::rdmMediaType));
    ItemSetValue(ctx, Key::wdmLock003Info, get(ctx, Key::rdmNUPPOSTKind));
    ItemSetValue(ctx, Key::wdmLock006Info, get(ctx, Key::rdmPrnMethod));
    ItemSetValue(ctx, Key::wdmLock007Info, get(ctx, Key::rdmLockDstResolutionBoth));
    ItemSetValue(ctx, Key::wdmLock008Info, get(ctx, Key::dmColor));
}

int ExtResetPartnerKey(SettingsContext* ctx, unsigned code) {
    const WORD key = ModelLockRestoreKey(static_cast<WORD>(code));
    if (key == 0)
        return 0;
    ItemSetValue(ctx, key, ItemGetLockValue(ctx, key, nullptr));
    return 1;
}

int ExtLockBroadcast(SettingsContext* ctx, unsigned code, void*) {
    if (code == kModBroadcastLoaded) {
        ExtCopyLockInfoKeys(ctx);
        return 1;
    }
    if (code >= kResetFirst && code <= kResetLast && get(ctx, Key::rdmLock000InfoBitDefault) != 0)
        return ExtResetPartnerKey(ctx, code);
    return 0;
}

int ExtLockNotify(SettingsContext* ctx, unsigned event, void*, void*) {
    if (event == kModEventApplyLockedResolution) {
        ExtApplyLockedResolution(ctx);
        return 1;
    }
    if (event == kModEventApplyLockedValues) {
        ExtApplyLockedValues(ctx);
        return 1;
    }
    return 0;
}
