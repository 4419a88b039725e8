// Persistence of settings items: the stored values of a printer move between its context and
// printer data, the per-printer settings INI, or an in-memory INI image of a settings file.
// Also the administrator's combined lock words and the administrator's default data
// ("LockDefaultData"); the font lists are font_lists.h's.
//
// The passes run under the session mutex; the single-item, font and lock operations take no
// lock of their own. Secret keys (StoreIsSecretKey) never reach a file or printer data in the
// clear: settings-file images leave them out, the settings INI holds them sealed by the
// platform's data protection for the current user, "LockDefaultData" holds them zeroed.
#pragma once

#include "common/storage/font_lists.h"
#include "win/windows.h"

#include <cstdint>
#include <memory>

struct SettingsContext;
struct SettingItem;
struct RemoteConfigBinding;
class StoreIniSectionIndex;

// Selectors of StoreLoadSettings.
constexpr int kStoreLoadAll = -1;    // every area, then the font lists
constexpr int kStoreLoadUser = 1;    // area 3 then area 1
constexpr int kStoreLoadPrinter = 2; // area 2 then the font lists

// Mode bits of the load and save passes.
constexpr DWORD kStoreModeStorable = 0x1;     // save: only keys that settings files keep
constexpr DWORD kStoreModeKeyName = 0x2;      // items stored in the INI under their key names
constexpr DWORD kStoreModeCustomFunc = 0x4;   // save: only keys 1462-1493
constexpr DWORD kStoreModeServer = 0x10;      // load: from the server printer's data
constexpr DWORD kStoreModeForce = 0x80000000; // save even when unchanged

// ---- Passes. Each answers 1, or 0 when the session mutex could not be had (then no file and
// no printer data was touched).
int StoreLoadPrinterSettings(SettingsContext* ctx);
int StoreLoadSettings(HANDLE printer, int selector, SettingsContext* ctx);
int StoreLoadArea(HANDLE printer, SettingsContext* ctx, int area, DWORD mode);
// With mode 0x10 the printer-data values come from the server printer that `source` (the
// remote-configuration binding of a connection) reaches, and are kept in this printer's data
// too; a null source reads this printer's data.
int StoreLoadAreaItems(HANDLE printer, SettingsContext* ctx, int area, DWORD mode,
                       RemoteConfigBinding* source);
int StoreSaveUserSettings(HANDLE printer, SettingsContext* ctx);
// Stores the context's device mode as the printer's default device mode, its secrets zeroed (the
// printer keeps it in the clear); 1, or 0 when the printer refused it.
int StoreSaveDefaultDevmode(HANDLE printer, const SettingsContext* ctx);
int StoreSaveArea(HANDLE printer, SettingsContext* ctx, int area, DWORD mode);
// Saves every persisted item of storage area 3 under its key name; the save's result.
int ItemSaveWdmItems(SettingsContext* context);

// ---- Single items. Loads answer 1 when a value was taken (the item is unchanged otherwise).
// Reads an item's value from printer data (or from `source`'s copy) under its value name.
int StoreLoadPrinterDataItem(HANDLE printer, SettingsContext* ctx, SettingItem* item, DWORD mode,
                             RemoteConfigBinding* source);
// With an image (a section body) the value is read there from *cursor on (through `index`, the
// body's index, when given); without one from the INI file at `path` (a drive path; anything
// else reads nothing and answers 1).
int StoreLoadIniItem(SettingsContext* ctx, SettingItem* item, const WCHAR* path, const char* image,
                     uint32_t* cursor, const StoreIniSectionIndex* index = nullptr);
// Saves answer 1 when written or when there was nothing to write, 0 on failure.
int StoreSaveItem(HANDLE printer, SettingsContext* ctx, SettingItem* item, const WCHAR* path);
int StoreSavePrinterDataItem(HANDLE printer, SettingsContext* ctx, SettingItem* item);
// Saves the job actions (rdmActionSecurity .. rdmAction15) as the one word a load reads back;
// 1 written, 0 on failure.
int StoreSaveActionWord(HANDLE printer, SettingsContext* ctx);
// Item saves into the INI file at `path` made on this thread while it lives are gathered and
// written by Flush a section at a time, as a save pass writes them: every single write rewrites
// the whole file. What Flush has not written when it ends is dropped.
struct StoreIniWritesState;
class StoreIniWrites {
  public:
    explicit StoreIniWrites(const WCHAR* path);
    ~StoreIniWrites();
    StoreIniWrites(const StoreIniWrites&) = delete;
    StoreIniWrites& operator=(const StoreIniWrites&) = delete;
    // True when every gathered section was written.
    bool Flush();

  private:
    std::unique_ptr<StoreIniWritesState> state_;
};
// With an image the line is appended at image + *cursor (imageSize is the image's real size in
// bytes); secret keys are left out of images.
int StoreSaveIniItem(HANDLE printer, SettingsContext* ctx, SettingItem* item, const WCHAR* path,
                     char* image, uint32_t* cursor, uint32_t imageSize);
// Hands the line a settings file holds for the item (its key name and its value made a single
// line) to `sink`, whose answer is the answer; 1 without a sink call when the item has no key
// name or is secret (left out of settings files), 0 when its value cannot be had.
using StoreIniLineSink = int (*)(void* sinkData, const WCHAR* key, const WCHAR* text);
int StoreGatherIniItem(SettingsContext* ctx, SettingItem* item, StoreIniLineSink sink,
                       void* sinkData);

// ---- Combined lock words ("rdmLockInfo", "rdmLock000InfoBit", "rdmLock001InfoBit").
// `source` 1 or 3 reads the settings INI, anything else printer data.
int StoreLoadLockArray(HANDLE printer, SettingsContext* ctx, SettingItem* first, int source,
                       uint32_t typeCode, const WCHAR* name, unsigned firstId, unsigned lastId);
int StoreSaveLockArray(HANDLE printer, SettingsContext* ctx, SettingItem* first, uint32_t typeCode,
                       const WCHAR* name);

// ---- The administrator's default data: the whole settings buffer in the lock copy.
// Reads the lock copy from printer data, secret keys and font-list pointers cleared; 0 when
// there is none.
int StoreLoadLockDefaultData(HANDLE printer, SettingsContext* ctx);
// Writes the lock copy with every secret key zeroed.
int StoreSaveLockDefaultData(HANDLE printer, SettingsContext* ctx);

// ---- What the device layer lends storage, plugged in when it joins (a null member answers 0).
struct StoreDeviceServices {
    // 1 when the acquisition record may live in printer data.
    int (*canUsePrinterData)(SettingsContext* ctx);
    // One value of the server printer's driver data, of exactly `size` bytes, also stored into
    // `printer`'s data with `typeToStore`; 1 when copied.
    int (*copyServerValue)(HANDLE printer, const WCHAR* name, DWORD* storedType, BYTE* dst,
                           DWORD size, DWORD* needed, DWORD typeToStore,
                           RemoteConfigBinding* binding);
};
// Plugs the services in (null takes them out).
void StoreSetDeviceServices(const StoreDeviceServices* services);
const StoreDeviceServices* StoreGetDeviceServices();
