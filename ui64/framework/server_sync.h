// Server settings synchronisation: on a terminal server with the maker's remote-configuration
// service, a printer's stored settings are copied once from the print server (the bidi INI,
// the settings INI with its preset and quality files, the printer data of storage area 2),
// and the first document sheet afterwards merges the copied lists and files into the
// client's own settings. Every exchange goes through the service library, bound by name for
// one run and released at its end.
#pragma once

#include "common/device/remote_config.h"
#include "win/windows.h"

#include <cstdint>

struct SettingsContext;

// The service's functions by slot, as the synchronisation calls them; 0 is success.
enum : int {
    kRemoteFileSize = 0,
    kRemoteFileData = 1,
    kRemoteDevmode = 4,
    kRemoteDevmodeSize = 5,
    kRemoteSetDevmode = 6,
    kRemoteDevmodeClear = 7,
    kRemoteGetDataFile = 8,
    kRemoteDisconnect = 9,
    kRemoteConnect = 10,
    kRemoteConnectEx = 11,
    kRemoteInfoClear = 12,
    kRemoteClientOs = 13,
    kRemoteServerType = 14,
};
using RemoteServerTypeFn = uint32_t (*)(const WCHAR* printer, uint32_t printerBytes,
                                        uint32_t infoBytes, WCHAR* serverPrinter, BYTE* serverInfo);
using RemoteInfoClearFn = uint32_t (*)(const WCHAR* printer, BYTE type);
using RemoteConnectFn = uint32_t (*)(BYTE type, uint64_t* handle, BYTE* block);
using RemoteConnectExFn = uint32_t (*)(BYTE type, uint64_t* handle, BYTE* block,
                                       const BYTE* serverInfo, uint32_t* ignored);
using RemoteDisconnectFn = uint32_t (*)(uint64_t handle, BYTE* block, BYTE type);
using RemoteClientOsFn = uint32_t (*)(uint64_t handle, BYTE type, BYTE* os);
using RemoteFileSizeFn = uint32_t (*)(uint64_t handle, BYTE type, const char* remote, BYTE one,
                                      const char* serverPrinter, uint32_t* size);
using RemoteGetDataFileFn = uint32_t (*)(uint64_t handle, BYTE type, const char* remote,
                                         const char* local, void* reserved, void* reserved2,
                                         uint32_t size);
using RemoteDevmodeSizeFn = uint32_t (*)(uint64_t handle, BYTE type, const char* serverPrinter,
                                         uint32_t* size);
using RemoteDevmodeFn = uint32_t (*)(uint64_t handle, BYTE type, const char* serverPrinter,
                                     uint32_t size, BYTE* buffer);
using RemoteSetDevmodeFn = uint32_t (*)(BYTE type, const WCHAR* printer, const WCHAR* library,
                                        const char* function, uint32_t, uint32_t);

// The entries of initialisation (1 synchronised or already so, 0 not applicable or failed):
// the extended run writes "SyncomConnection" and "SyncomIni" = 1 on success, the basic one
// "SyncomConnection" only.
int SetupServerSync(SettingsContext* ctx);
int SetupServerSyncBasic(SettingsContext* ctx);
// Feature 7 runs the extended synchronisation, feature 0 the basic one, each only while its
// feature bit is set; 0 otherwise.
int SetupServerSyncByFeature(int feature, SettingsContext* ctx);
// One run of each variant, whatever the stored state says.
int SetupServerSyncRun(SettingsContext* ctx);
int SetupServerSyncBasicRun(SettingsContext* ctx);
// Tells the server that an already synchronised printer was set up again; 1 when it took it.
int SetupProbeServer(SettingsContext* ctx);
// The server printer's device mode (ModelDevmodeSize bytes) into `buffer`; the server kind
// into *serverType as soon as it is known. 1 when it arrived.
int SetupFetchServerDevmode(SettingsContext* ctx, BYTE* buffer, BYTE* serverType);
// The first document sheet after a run: the copied lists and files merged into the client's
// settings; 1 when they were.
int SetupApplyServerSync(SettingsContext* ctx, const PRINTER_INFO_2W* info,
                         const DRIVER_INFO_3W* driverInfo);
// The server kind without a context; 1 with it in out[0].
int SetupQueryServerType(HANDLE printer, const WCHAR* printerName, BYTE* out);
int SetupIsServerSyncAvailable(SettingsContext* ctx);

// Printer data "SyncomConnection" and "SyncomIni" (4 bytes each); 1 on success.
int SetupReadServerConnectionFlag(SettingsContext* ctx, DWORD* value);
int SetupWriteServerConnectionFlag(SettingsContext* ctx, DWORD value);
int SetupReadServerIniFlag(SettingsContext* ctx, DWORD* value);
int SetupWriteServerIniFlag(SettingsContext* ctx, DWORD value);

// The binding of one run: 1 when the library loaded and every slot of the variant was found
// (the basic binding leaves slots 6, 7 and 11 alone). Unbinding frees the library.
int SetupBindService(RemoteConfigBinding* binding, SettingsContext* ctx);
int SetupBindServiceBasic(RemoteConfigBinding* binding, SettingsContext* ctx);
int SetupBindServiceNoCtx(RemoteConfigBinding* binding);
void SetupUnbindService(RemoteConfigBinding* binding);

// The printer's folder name: the printer name without the eight characters a file name may
// not hold; 0 (and nothing written) for a name without a terminator within 260 characters or
// one that does not make a folder name ("", ".", "..", a drive or stream mark).
int SetupStripPathChars(const WCHAR* name, WCHAR* out, DWORD size);
// The copied settings INI: shared folder\printer folder\settings INI name; 0 when it cannot
// be built.
int SetupGetSyncedIniPath(SettingsContext* ctx, WCHAR* path, DWORD size);

// Fetches one file from the server to a local path ("%SystemDrive%\..."); 1 on success.
int SetupFetchDataFile(RemoteConfigBinding* binding, const WCHAR* remotePath,
                       const WCHAR* localPath, const WCHAR* fileName, SettingsContext* ctx);
int SetupFetchSyncFiles(RemoteConfigBinding* binding, SettingsContext* ctx);
int SetupFetchSyncFilesBasic(RemoteConfigBinding* binding, SettingsContext* ctx);
int SetupRefreshFromServer(RemoteConfigBinding* binding, SettingsContext* ctx);
int SetupApplySyncedLists(RemoteConfigBinding* binding, SettingsContext* ctx);
