// Stand-in for the maker's remote-configuration library: a scripted print server that the
// interface library synchronises a printer with. Its answers come from
// C:\QorvStandIn\server.ini:
//   [Server]   Type=NUMBER (the server kind; 18 when absent), Printer=NAME (the printer's name
//              on the server; "PRINTERNAME" of the call when absent), Overlong=1 (the name
//              fills its buffer without a terminator), Major, Minor, Platform (the client's
//              system as the server reports it; 6, 1, 2 when absent)
//   [Files]    REMOTE PATH=FILE: the server's file at that path is the stand-in's file FILE
//              (a plain name in C:\QorvStandIn); an empty FILE is a file of size 0
//   [Devmode]  File=FILE: the server printer's device mode; Size=NUMBER reports another size
//   [Fail]     FUNCTION=CODE: that function answers CODE (the export's name without "CM")
//   [Script]   Error=CODE fails every printer-data query
//   [SERVER PRINTER] KEY\VALUE=hex bytes: the server printer's printer data
//              ("PrinterDriverData\rdmLogging=01 00 00 00")
// A fetched file is written at the local path the caller names ("%SystemDrive%" is the
// Windows folder's drive). Every call is recorded in C:\QorvStandIn\calls.log.
#include "companions/standin.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Answers the print-server calls from a script, with no state kept in the library between calls:
// the settings are read from server.ini whenever a call needs them, so an edit takes effect at the
// next call. Exports record themselves first, so refused calls show in the log too; most then look
// for a scripted failure before they check their arguments. Both connect calls hand out this one
// constant, and the disconnect, system, file and device mode queries compare the handle with it.
// The printer-data queries take a connection but do not check it.
constexpr uint64_t kConnection = 0xC0DE;

std::u16string File() {
    return standin::Path(u"server.ini");
}

// found tells an entry that is absent from one that is present but empty; ServerFile and
// CMGetServerType depend on the difference.
std::u16string Read(const char16_t* section, const char16_t* key, bool* found = nullptr) {
    return standin::Read(File(), section, key, found);
}

// An absent or unreadable number gives the fallback. The 64-bit result is cut to 32 bits, so -1
// becomes 0xFFFFFFFF.
uint32_t Number(const char16_t* section, const char16_t* key, uint32_t fallback) {
    int64_t v = 0;
    return standin::Number(Read(section, key), &v) ? static_cast<uint32_t>(v) : fallback;
}

// The scripted failure of a function; 0 when it answers as a server would.
uint32_t Fails(const char16_t* function) {
    return Number(u"Fail", function, 0);
}

// Accepts null because the exports record their arguments before they check them.
std::string Text(const char* s) {
    return s ? s : "(null)";
}

std::string Text(const WCHAR* s) {
    return s ? standin::Ansi(s) : "(null)";
}

// A file of the stand-in's folder by plain name; false when it is not one or cannot be read.
bool ReadFile(const std::u16string& name, std::vector<uint8_t>* bytes) {
    bytes->clear();
    if (name.empty() || name.find_first_of(u"\\/:") != std::u16string::npos || name == u"." ||
        name == u"..")
        return false;
    HANDLE file = CreateFileW(standin::Path(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    uint8_t chunk[4096];
    DWORD got = 0;
    // The :: picks the Windows function, which this function's own name hides here. A file of
    // 10000 bytes arrives as 4096, 4096 and 1808, and the read of 0 bytes ends the loop.
    while (::ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    CloseHandle(file);
    return true;
}

// The server's file at a remote path: false when the server has none.
bool ServerFile(const char* remote, std::vector<uint8_t>* bytes) {
    bool found = false;
    const std::u16string name = Read(u"Files", standin::Wide(remote).c_str(), &found);
    bytes->clear();
    if (!found)
        return false;
    // An entry with no file name succeeds with bytes left empty, which is how a file of size 0 is
    // told from a missing one.
    return name.empty() || ReadFile(name, bytes);
}

// The printer's name is the section, and key and name joined by a backslash are the entry. An
// entry of "01 00 00 00" gives four bytes. False when the entry is absent or its text is not
// accepted as hex.
bool Value(const char* printer, const char* key, const char* name, std::vector<uint8_t>* bytes) {
    bool found = false;
    const std::u16string text = Read(standin::Wide(printer).c_str(),
                                     standin::Wide(std::string(key) + "\\" + name).c_str(), &found);
    return found && standin::HexBytes(text, bytes);
}

// Shared by the size and the data query, which use this one code instead of an entry of their own
// under [Fail].
uint32_t ScriptedError() {
    return Number(u"Script", u"Error", 0);
}

} // namespace

// The return value carries the server kind on success and an error code otherwise, so there is no
// separate code for success.
QORV_EXPORT uint32_t CMGetServerType(const WCHAR* printer, uint32_t printerBytes,
                                     uint32_t infoBytes, WCHAR* serverPrinter, BYTE* serverInfo) {
    standin::Record("remote type " + Text(printer));
    if (const uint32_t error = Fails(u"GetServerType"))
        return error;
    // At least 2 bytes are needed for one character; with less, room would be 0 and room - 1 below
    // would wrap around.
    if (!printer || !serverPrinter || !serverInfo || printerBytes < 2)
        return ERROR_INVALID_PARAMETER;
    bool named = false;
    std::u16string name = Read(u"Server", u"Printer", &named);
    // Tests the flag and not the text, so a Printer entry that is present but empty stays empty.
    if (!named)
        name = printer;
    // The size comes in bytes: 64 bytes are room for 32 characters, a name of up to 31 and its
    // terminator.
    const size_t room = printerBytes / sizeof(WCHAR);
    std::memset(serverPrinter, 0, room * sizeof(WCHAR));
    if (Number(u"Server", u"Overlong", 0) == 1) {
        // Overwrites the last zero as well, so the caller gets a name without an end.
        for (size_t i = 0; i < room; ++i)
            serverPrinter[i] = u'A';
    } else {
        // copy writes no terminator; the zeroed buffer supplies it, and a longer name is cut at
        // room - 1 characters.
        name.copy(serverPrinter, room - 1);
    }
    std::memset(serverInfo, 0, infoBytes);
    const char tag[] = "server-info";
    // Copies the tag with its terminator, 12 bytes, or only as many as the caller's block holds.
    std::memcpy(serverInfo, tag, std::min<size_t>(sizeof tag, infoBytes));
    return Number(u"Server", u"Type", 18);
}

QORV_EXPORT uint32_t CMSaveInformationClear(const WCHAR* printer, BYTE type) {
    standin::Record("remote clear " + Text(printer) + " " + std::to_string(type));
    return Fails(u"SaveInformationClear");
}

QORV_EXPORT uint32_t CMPrintConfigConnect(BYTE type, uint64_t* handle, BYTE* block) {
    standin::Record("remote connect " + std::to_string(type));
    if (const uint32_t error = Fails(u"PrintConfigConnect"))
        return error;
    if (!handle || !block)
        return ERROR_INVALID_PARAMETER;
    *handle = kConnection;
    return 0;
}

QORV_EXPORT uint32_t CMPrintConfigConnectEx(BYTE type, uint64_t* handle, BYTE* block,
                                            const BYTE* serverInfo, uint32_t* ignored) {
    // Logs the server block as text, so a non-null block must hold a zero byte. The block that
    // CMGetServerType filled shows as "server-info" when it had room for the whole tag.
    standin::Record("remote connectex " + std::to_string(type) + " " +
                    Text(reinterpret_cast<const char*>(serverInfo)));
    if (const uint32_t error = Fails(u"PrintConfigConnectEx"))
        return error;
    if (!handle || !block || !serverInfo)
        return ERROR_INVALID_PARAMETER;
    *handle = kConnection;
    return 0;
}

QORV_EXPORT uint32_t CMPrintConfigDisConnect(uint64_t handle, BYTE* block, BYTE type) {
    standin::Record("remote disconnect");
    // The handle is checked before the scripted failure here, so a wrong handle gives
    // ERROR_INVALID_HANDLE whatever the script says.
    if (handle != kConnection)
        return ERROR_INVALID_HANDLE;
    return Fails(u"PrintConfigDisConnect");
}

QORV_EXPORT uint32_t CMClientOSType(uint64_t handle, BYTE type, BYTE* os) {
    standin::Record("remote os");
    if (const uint32_t error = Fails(u"ClientOSType"))
        return error;
    if (handle != kConnection || !os)
        return ERROR_INVALID_PARAMETER;
    // The first field repeats the size of the block, 276 bytes.
    const uint32_t fields[5] = {276, Number(u"Server", u"Major", 6), Number(u"Server", u"Minor", 1),
                                7601, Number(u"Server", u"Platform", 2)};
    // The caller's block must have 276 bytes. The five fields fill the first 20, and the rest
    // stays zero.
    std::memset(os, 0, 276);
    std::memcpy(os, fields, sizeof fields);
    return 0;
}

QORV_EXPORT uint32_t CMRegFileGetSize(uint64_t handle, BYTE type, const char* remote, BYTE one,
                                      const char* serverPrinter, uint32_t* size) {
    standin::Record("remote size " + Text(remote) + " " + Text(serverPrinter));
    if (const uint32_t error = Fails(u"RegFileGetSize"))
        return error;
    if (handle != kConnection || !remote || !size)
        return ERROR_INVALID_PARAMETER;
    std::vector<uint8_t> bytes;
    // An entry whose file cannot be read gives the same answer as a path the server does not list.
    if (!ServerFile(remote, &bytes))
        return ERROR_FILE_NOT_FOUND;
    *size = static_cast<uint32_t>(bytes.size());
    return 0;
}

// Refuses whatever the arguments or the script, and leaves the buffer untouched.
QORV_EXPORT uint32_t CMRegFileGetData(uint64_t, BYTE, const char*, uint32_t, BYTE*) {
    standin::Record("remote regdata");
    return ERROR_NOT_SUPPORTED;
}

// The size argument is only recorded; the whole scripted file is written, whatever size the caller
// expected.
QORV_EXPORT uint32_t CMGetDataFile(uint64_t handle, BYTE type, const char* remote,
                                   const char* local, void*, void*, uint32_t size) {
    standin::Record("remote get " + Text(remote) + " -> " + Text(local) + " " +
                    std::to_string(size));
    if (const uint32_t error = Fails(u"GetDataFile"))
        return error;
    std::vector<uint8_t> bytes;
    if (handle != kConnection || !remote || !local)
        return ERROR_INVALID_PARAMETER;
    // Looked up before the local file is created, so a missing server file leaves an existing
    // local one as it was.
    if (!ServerFile(remote, &bytes))
        return ERROR_FILE_NOT_FOUND;
    std::u16string path = standin::Wide(local);
    constexpr char16_t kDrive[] = u"%SystemDrive%";
    // The variable is 13 characters long and is recognised only at the start of the path, in any
    // case.
    if (path.size() >= 13 && lstrcmpiW(path.substr(0, 13).c_str(), kDrive) == 0) {
        WCHAR windows[MAX_PATH] = {};
        GetWindowsDirectoryW(windows, MAX_PATH);
        // The first two characters of the Windows folder are its drive: with C:\Windows,
        // "%SystemDrive%\a.dat" becomes "C:\a.dat".
        path = std::u16string(windows, 2) + path.substr(13);
    }
    // CREATE_ALWAYS replaces an earlier copy, so nothing of a longer old file remains behind the
    // new bytes.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    // WriteFile needs this variable because no OVERLAPPED is passed.
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE;
    CloseHandle(file);
    return ok ? 0 : ERROR_WRITE_FAULT;
}

QORV_EXPORT uint32_t CMDevmodeSize(uint64_t handle, BYTE type, const char* serverPrinter,
                                   uint32_t* size) {
    standin::Record("remote devmode size " + Text(serverPrinter));
    if (const uint32_t error = Fails(u"DevmodeSize"))
        return error;
    std::vector<uint8_t> bytes;
    if (handle != kConnection || !size)
        return ERROR_INVALID_PARAMETER;
    // With no File entry the name is empty, which ReadFile refuses, so the answer is that no
    // device mode was found.
    if (!ReadFile(Read(u"Devmode", u"File"), &bytes))
        return ERROR_FILE_NOT_FOUND;
    *size = Number(u"Devmode", u"Size", static_cast<uint32_t>(bytes.size()));
    return 0;
}

QORV_EXPORT uint32_t CMDevmode(uint64_t handle, BYTE type, const char* serverPrinter, uint32_t size,
                               BYTE* buffer) {
    standin::Record("remote devmode " + std::to_string(size));
    if (const uint32_t error = Fails(u"Devmode"))
        return error;
    std::vector<uint8_t> bytes;
    if (handle != kConnection || !buffer)
        return ERROR_INVALID_PARAMETER;
    if (!ReadFile(Read(u"Devmode", u"File"), &bytes))
        return ERROR_FILE_NOT_FOUND;
    // Compares with the file's real length, not the scripted Size. For a file of 200 bytes and
    // Size=100, a caller that trusts the reported size ends here.
    if (size < bytes.size())
        return ERROR_INSUFFICIENT_BUFFER;
    // Copies only the file's bytes: with Size=300 and a file of 200, the last 100 bytes of the
    // buffer keep what they held.
    std::memcpy(buffer, bytes.data(), bytes.size());
    return 0;
}

// Changes nothing: the arguments other than the last two numbers go to the log, and the script
// decides the answer.
QORV_EXPORT uint32_t CMSetDevmode(BYTE type, const WCHAR* printer, const WCHAR* library,
                                  const char* function, uint32_t, uint32_t) {
    standin::Record("remote setdevmode " + std::to_string(type) + " " + Text(printer) + " " +
                    Text(library) + " " + Text(function));
    return Fails(u"SetDevmode");
}

QORV_EXPORT uint32_t CMSaveDevmodeClear(const WCHAR*, BYTE) {
    standin::Record("remote devmode clear");
    return 0;
}

// Gives the length that CMGetPrinterData needs for its buffer. Both read the entry afresh, so the
// sizes agree while the script stays unchanged.
QORV_EXPORT uint32_t CMGetPrinterDataSize(uint64_t connection, BYTE serverKind, const char* printer,
                                          const char* key, const char* name, uint32_t* size) {
    standin::Record(std::string("remote size ") + (name ? name : ""));
    if (const uint32_t error = ScriptedError())
        return error;
    std::vector<uint8_t> bytes;
    if (!printer || !key || !name || !size)
        return ERROR_INVALID_PARAMETER;
    if (!Value(printer, key, name, &bytes))
        return ERROR_FILE_NOT_FOUND;
    *size = static_cast<uint32_t>(bytes.size());
    return 0;
}

QORV_EXPORT uint32_t CMGetPrinterData(uint64_t connection, BYTE serverKind, const char* printer,
                                      const char* key, const char* name, uint32_t size,
                                      BYTE* buffer) {
    standin::Record(std::string("remote data ") + (name ? name : ""));
    if (const uint32_t error = ScriptedError())
        return error;
    std::vector<uint8_t> bytes;
    if (!printer || !key || !name || !buffer)
        return ERROR_INVALID_PARAMETER;
    if (!Value(printer, key, name, &bytes))
        return ERROR_FILE_NOT_FOUND;
    // A short buffer gets no partial data and ERROR_MORE_DATA, unlike CMDevmode, which answers
    // ERROR_INSUFFICIENT_BUFFER.
    if (size < bytes.size())
        return ERROR_MORE_DATA;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return 0;
}
