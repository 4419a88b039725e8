// Settings files (rst, rsd, rsr, rsq): the reader and writer of a context's settings in INI
// form, with their transfer flags, load results and header, and the copy of a settings file
// with its rules.
#pragma once

#include "win/windows.h"

#include <cstdint>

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

// ---- Settings files.
// Loads a settings file into the context with the transfer flags; 1 when its settings were
// taken (the load result tells why not, ItemGetLoadResult).
int PresetLoadSettingsFile(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* ctx);
// Saves the context into a settings file with the transfer flags; 1 when written whole.
int PresetSaveSettingsFile(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* ctx);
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
