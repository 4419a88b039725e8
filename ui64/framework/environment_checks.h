// The interface library's own forms of the core's name and path functions (taking a printer
// handle or given printer information instead of a context's caches), the region lookups of
// the user's locale and the driver's help file, and its tests of the environment.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// The PRINTER_INFO_2 to work from: the given one, or one fetched for the holder's life.
class PrinterInfoHolder {
  public:
    PrinterInfoHolder(HANDLE printer, const PRINTER_INFO_2W* given);
    ~PrinterInfoHolder();
    PrinterInfoHolder(const PrinterInfoHolder&) = delete;
    PrinterInfoHolder& operator=(const PrinterInfoHolder&) = delete;
    const PRINTER_INFO_2W* get() const { return info_; }

  private:
    const PRINTER_INFO_2W* info_;
    void* fetched_ = nullptr;
};

// ---- Names and paths.

// The printer's name (qualified for a connection) when it is shorter than `size`; `text`
// unchanged when the query fails; null for a null buffer.
WCHAR* EnvGetPrinterNameForPrinter(HANDLE printer, WCHAR* text, DWORD size);
WCHAR* EnvGetPrinterNameFromInfo(HANDLE printer, WCHAR* text, DWORD size,
                                 const PRINTER_INFO_2W* info);
// Mode 1 the per-user settings INI of the printer, any other mode the shared one (260
// characters); 0 when the folder cannot be found or the path does not fit.
int PathGetSettingsIniForPrinterEx(WCHAR* text, int mode, HANDLE printer,
                                   const PRINTER_INFO_2W* info);
// The model INI: the model record's name unchanged when it has a drive, else in the driver
// folder of the printer (260 characters); 0 when the folder is unknown or it does not fit.
int PathGetModelIniForPrinter(HANDLE printer, WCHAR* text);
// The per-user folder of the printer + "\" + name. Empty (never cut) when the folder is
// unknown or the whole does not fit `size` characters with its terminator. Answers dst.
WCHAR* PathMakeUserFileForPrinter(WCHAR* dst, DWORD size, const WCHAR* name, HANDLE printer);
// The language-neutral resource library beside the region's: the driver folder and the
// region library's name with the characters at length-8, -6 and -5 set to 'C', 'X', 'X'. A
// name shorter than 8 characters or not ending in ".dll" gives an empty path (0); 1 otherwise.
int PathNeutralResourceDll(SettingsContext* ctx, WCHAR* dst, DWORD size);
// 1 when the INI integer (default 0x7FFF) is neither 0x7FFF nor 0; 0 for a null section.
int SetFileReadFlag(const WCHAR* iniFile, const WCHAR* section, const WCHAR* key);

// ---- Regions and languages.

// The region id of a language (any sub-language when `sub` is 0), of a locale id and of the
// user's locale; 0xFFFF when the region table has none.
WORD ItemRegionFromLanguage(WORD primary, WORD sub);
WORD ItemRegionFromLcid(LCID lcid);
WORD ItemRegionFromUserLocale();
// The region of the two letters before the extension of the driver's help file
// (DRIVER_INFO_3 pHelpFile); 1 / "us" without one.
WORD ItemRegionIdFromDriverHelp(const DRIVER_INFO_3W* driverInfo);
const WCHAR* ItemRegionCodeFromDriverHelp(const DRIVER_INFO_3W* driverInfo);
// The region code of the help file into the context's region-code buffer, which is returned:
// the driver's help file for a context of creation mode 1, else printer data "HelpFileName".
const WCHAR* ResCacheHelpLanguageCode(SettingsContext* ctx);

// ---- Environment tests.

// 1 on Windows 2000 before service pack 4, and with service pack 4.
int EnvIsWin2000PreSp4();
int EnvIsWin2000Sp4();
int EnvIsLocalInfo(const PRINTER_INFO_2W* info);
// Records the printer's name in its section of its shared settings INI ("QORVPrinterName"),
// where a caller that may not write printer data notes that the printer was set up under it.
int UiRecordPrinterNameInSettings(HANDLE printer, const PRINTER_INFO_2W* info);
// 1 when a local printer's recorded name ("QORVPrinterName" of printer data, or of its
// settings as UiRecordPrinterNameInSettings left it) is missing or differs, without regard to
// case, from its current name; 0 without information, for a connection, a printer with a
// "ClientName", or a server of type 17.
int UiHasPrinterNameChanged(HANDLE printer, const PRINTER_INFO_2W* info);
// Reads printer data "AdminChange" (4 bytes) into *value; 1 when read and nonzero.
int UiIsAdminChangeSet(HANDLE printer, DWORD* value);
// 1 when the running program is the Windows folder's explorer.exe.
int EnvIsExplorerProcess();
