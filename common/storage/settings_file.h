// Settings files (rst, rsd, rsr, rsq): the reader and writer of a context's settings in INI
// form, with their transfer flags, load results and header, the load and save of a file as it
// stands, and the copy of a settings file with its rules.
#pragma once

#include "common/settings/work_area.h"
#include "win/windows.h"

#include <cstdint>
#include <optional>

struct SettingsContext;
struct SettingItem;

// ---- Transfer flags of a settings-file load, save or section transfer.
enum : DWORD {
    kSfRead = 0x1,
    kSfWrite = 0x2,
    kSfPreset = 0x4,            // preset items only
    kSfDefault = 0x8,           // default file: region section, no header
    kSfQuality = 0x10,          // quality items only
    kSfStamp = 0x20,            // stamp items, short header
    kSfFreeSize = 0x80,         // custom size work values 915-919, short header
    kSfExtended = 0x100,        // storable extended and custom-media keys
    kSfFreeSizeSrc = 0x200,     // custom size source work values 920-924, no header
    kSfRsdSection = 0x800,      // section "QORVRsdSection", preset items
    kSfWorkOnly = 0x1000,       // work values only
    kSfCopy = 0x2000,           // region section, no header check on reading
    kSfQuiet = 0x8000,          // counts as plain
    kSfRegion = 0x10000,        // save into the region section
    kSfDriverSection = 0x20000, // load: look for the header under the driver name
};

// The transfer flags without the quiet bit, which counts as plain.
inline DWORD SetFileCoreFlags(DWORD flags) {
    return flags & ~static_cast<DWORD>(kSfQuiet);
}

// ---- Load results (ItemGetLoadResult).
enum : int32_t {
    kLoadOk = 0,
    kLoadHeaderRejected = 1,
    kLoadUnreadable = 2, // the file cannot be read; a missing file also sets ERROR_FILE_NOT_FOUND
    kLoadLocked = 3,     // a setting under an administrator lock differs; nothing loaded
};

// Section and file names.
constexpr WCHAR kRsdSection[] = W("QORVRsdSection");
constexpr WCHAR kPrinterLevelSection[] = W("QORVPrnSection");
constexpr WCHAR kPrinterLevelFile[] = W("qorvdefs.txt");

// ---- Settings files as they stand.
// Loads a settings file into the context with the transfer flags; 1 when its settings were
// taken (the load result tells why not, ItemGetLoadResult). The user lists and the device mode
// are left as the file's settings leave them (PresetLoadSettingsFile brings them in line after
// a plain load).
int SetFileLoad(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* ctx);
// Saves the context into a settings file with the transfer flags; 1 when written whole. The
// settings are written as they are (PresetSaveSettingsFile first takes in what the user lists
// hold for a plain save).
int SetFileSave(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* ctx);

// The printer-name cache of a context, which names the section the transfers use, for the time
// of a load or save: set to another section and put back at the end.
class SetFileNameCache {
  public:
    explicit SetFileNameCache(SettingsContext* ctx);
    ~SetFileNameCache();
    SetFileNameCache(const SetFileNameCache&) = delete;
    SetFileNameCache& operator=(const SetFileNameCache&) = delete;
    void Set(const WCHAR* name);
    void Restore();

  private:
    SettingsContext* ctx_;
    WCHAR saved_[kPrinterNameChars] = {};
};

// SetFileLoad in its steps, for a load that adds its own before the end. Open finds the file
// and takes the session mutex, with the name cache under the driver's section when the file
// keeps its settings there; Read takes the main section and the extended keys. The end keeps
// the read's load result and gives the mutex back; the name cache is put back last.
class SetFileLoadSteps {
  public:
    SetFileLoadSteps(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* ctx);
    ~SetFileLoadSteps();
    SetFileLoadSteps(const SetFileLoadSteps&) = delete;
    SetFileLoadSteps& operator=(const SetFileLoadSteps&) = delete;
    // False when the load ends here (the library's own load taken, no file, no mutex), with its
    // answer in *result.
    bool Open(int* result);
    // 1 when the file's settings were taken.
    int Read();
    int32_t LoadResult() const { return loadResult_; }
    bool DriverSection() const { return driverSection_; }
    SetFileNameCache& Names() { return *names_; }

  private:
    HANDLE printer_;
    const WCHAR* path_;
    DWORD flags_;
    SettingsContext* ctx_;
    std::optional<SetFileNameCache> names_;
    bool locked_ = false;
    bool read_ = false;
    bool driverSection_ = false;
    int32_t loadResult_ = 0;
};

// SetFileSave in its steps, for a save that adds its own before the write. Open sets the
// custom media types aside (the plain type in their place, for a plain or region save of a model
// that keeps custom media), sets the name cache to the section written and takes the session
// mutex; Write writes the main section and the extended keys. The end gives the mutex back and
// the media types, then the name cache.
class SetFileSaveSteps {
  public:
    SetFileSaveSteps(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* ctx);
    ~SetFileSaveSteps();
    SetFileSaveSteps(const SetFileSaveSteps&) = delete;
    SetFileSaveSteps& operator=(const SetFileSaveSteps&) = delete;
    // False when nothing may be written.
    bool Open();
    // 1 when written whole.
    int Write();
    // The transfer flags of the write (kSfRegion taken off once it named the section).
    DWORD Flags() const { return flags_; }
    SetFileNameCache& Names() { return *names_; }

  private:
    struct MediaEntry {
        unsigned key;
        uint64_t kept;
        bool replaced;
    };
    HANDLE printer_;
    const WCHAR* path_;
    DWORD flags_;
    SettingsContext* ctx_;
    MediaEntry media_[7] = {};
    std::optional<SetFileNameCache> names_;
    bool locked_ = false;
};

// Reads or writes the main section (the items the flags select); 1 unless a value failed.
int PresetTransferSettingsSection(HANDLE printer, const WCHAR* path, DWORD flags,
                                  SettingsContext* ctx);
// Reads or writes the extended keys first..last that a plain transfer moves (authentication
// switches, lock keys); 1 unless a value failed.
int PresetTransferExtendedKeys(const WCHAR* path, DWORD flags, SettingsContext* ctx, unsigned first,
                               unsigned last);
// 1 when both versions have the same hundreds (16-bit values).
int PresetSameMajorVersion(DWORD a, DWORD b);
// Writes the printer-level section ("QORVPrnSection"; with kSfDefault into "qorvdefs.txt").
int PresetSavePrinterSection(const WCHAR* path, DWORD flags, SettingsContext* ctx);
// Reads or writes keys 10001-10434 and 1453-1543 of the printer-level section; 1.
int PresetTransferPrinterKeys(const WCHAR* path, DWORD flags, SettingsContext* ctx);
// Reads or writes keys first..last under their key names in one section; the font lists
// never travel. 1 when every value was moved.
int PresetTransferKeyRange(const WCHAR* path, DWORD flags, SettingsContext* ctx,
                           const WCHAR* section, unsigned first, unsigned last);
// The header of the main section in a file: 1 accepted, 0 rejected.
int PresetCheckRstHeader(const WCHAR* path, const WCHAR* section, DWORD flags, SettingsContext* ctx,
                         const char* body, int sameMajor);
// Writes the header keys ("RstVersion" alone for a short header): appended to the buffer at
// *length (bounded by its size) when one is given, else into the file's section. 1 when all
// were written.
int PresetWriteRstHeader(const WCHAR* path, char* buffer, uint32_t bufferSize, SettingsContext* ctx,
                         const WCHAR* section, uint32_t* length, int shortHeader);

// 1 when every setting under an administrator lock holds the current value in the section.
int PresetTransferLockKeys(SettingsContext* ctx, const WCHAR* path, const WCHAR* section,
                           DWORD flags);
// Copies a settings file into another with its rules ("condition", "disable", "Readonly"). The
// target is replaced only once the new file is complete; 1 when it was.
int SetFileCopy(const WCHAR* target, const WCHAR* source, DWORD flags, SettingsContext* ctx);
