/*
 * Gives tests a temporary machine root and the means to compare what a call changed in it.
 * TestMachineRoot makes the root and afterwards brings back the process's earlier one; TestWorld
 * builds on it by installing a model and opening its printer. RootState turns a root and the
 * machine's settings into one text, so two states can be compared as strings, and CopyRootContents
 * sets one root to the contents of another. Work that needs administrator rights holds an
 * AsAdministrator for just its own scope.
 */
#include "tests/support/test_world.h"

#include "common/base/printer_data.h"
#include "tests/support/paths.h"

#include "common/catalogue/settings_context.h"
#include "common/context/context.h"
#include "qorv/environment.h"
#include "qorv/machine.h"
#include "win/winsec.h"
#include "win/wintext.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

void TestMachineRoot::SetUp() {
    const char* previous = std::getenv("QORV_MACHINE_ROOT");
    // An unset variable and an empty one both become "", and TearDown unsets the variable for
    // either.
    previousRoot = previous ? previous : "";
    std::string error;
    root = qorv::MachineMakeTempRoot(&error);
    ASSERT_FALSE(root.empty()) << error;
}

void TestMachineRoot::TearDown() {
    if (!root.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // Back to the machine the process had before the test.
    if (previousRoot.empty())
        ::unsetenv("QORV_MACHINE_ROOT");
    else
        ::setenv("QORV_MACHINE_ROOT", previousRoot.c_str(), 1);
    // Comes after the variable is put back, so that the root is looked up from the restored value.
    qorv::MachineResetRoot();
}

std::string TestMachineRoot::HostPath(const std::u16string& windowsPath) const {
    return qorv::MachineHostPath(windowsPath);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Writes the byte order mark, then each unit low byte first: "A" becomes FF FE 41 00.
std::string Utf16FileBytes(std::u16string_view text) {
    std::string bytes("\xFF\xFE");
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

namespace {

// The machine settings a driver call reads besides the root's files.
std::string MachineSettings() {
    OSVERSIONINFOEXW version{};
    // The size tells GetVersionExW that the larger structure is passed; the service pack numbers,
    // suite and product type exist only there.
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version));
    WCHAR user[256] = {};
    DWORD userSize = 256;
    GetUserNameW(user, &userSize);
    WCHAR computer[256] = {};
    DWORD computerSize = 256;
    GetComputerNameW(computer, &computerSize);
    std::ostringstream all;
    // The separators keep neighbouring numbers from running together. The product type is a byte
    // and would print as a character without the int.
    all << version.dwMajorVersion << '.' << version.dwMinorVersion << '.' << version.dwBuildNumber
        << ' ' << version.dwPlatformId << ' ' << version.wServicePackMajor << '.'
        << version.wServicePackMinor << ' ' << version.wSuiteMask << ' '
        << int{version.wProductType} << ' ' << qorv::MachineUtf8(version.szCSDVersion) << '\n'
        << qorv::MachineUtf8(user) << ' ' << qorv::env::IsAdministrator() << ' '
        << qorv::MachineUtf8(computer) << '\n'
        << GetACP() << ' ' << GetUserDefaultLCID() << ' ' << GetSystemDefaultLCID() << ' '
        << GetUserDefaultUILanguage() << '\n';
    return all.str();
}

} // namespace

// Searches each file for the text both as plain bytes and as UTF-16 with the low byte first: "ab"
// is also sought as 61 00 62 00. The widening puts a zero after each byte, so it is right for
// ASCII text only.
bool RootHolds(const std::string& root, const std::string& text) {
    std::string wide;
    for (char ch : text) {
        wide += ch;
        wide += '\0';
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // is_regular_file follows links, so links are ruled out first; what they point to may lie
        // outside the root.
        if (entry.is_symlink() || !entry.is_regular_file())
            continue;
        const std::string held = FileBytes(entry.path());
        if (held.find(text) != std::string::npos || held.find(wide) != std::string::npos)
            return true;
    }
    return false;
}

// Holds full paths in whatever order the folders are read, so it suits comparing a folder with
// itself. RootState is the form for comparing two roots.
std::string TreeSnapshot(const std::string& dir) {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        all += entry.path().string() + "\n";
        if (entry.is_symlink() || !entry.is_regular_file())
            continue;
        all += FileBytes(entry.path()) + "\n";
    }
    return all;
}

std::string RootState(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries; // in path order, whatever the folders' order
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Looks at a link itself, not its target; the link's record below is then the path it
        // holds.
        const fs::file_status status = entry.symlink_status();
        // Paths relative to the root let roots in different places give equal text.
        std::string& held = entries[entry.path().lexically_relative(root).string()];
        // The type and permissions go in as decimal numbers, so mode 0644 reads 420, and a change
        // of permissions alone shows. Modification times are left out.
        held = std::to_string(static_cast<int>(status.type())) + ' ' +
               std::to_string(static_cast<unsigned>(status.permissions())) + ' ';
        if (fs::is_symlink(status))
            held += fs::read_symlink(entry.path()).string();
        else if (fs::is_regular_file(status))
            held += FileBytes(entry.path());
    }
    std::string all = MachineSettings();
    // The length before the contents marks where an entry ends, even when a file's own bytes look
    // like another path and size.
    for (const auto& [path, held] : entries)
        all += path + '\n' + std::to_string(held.size()) + '\n' + held + '\n';
    return all;
}

// Both folders must exist. What the target held is removed first, so no file of its own survives
// the copy.
void CopyRootContents(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(to))
        fs::remove_all(entry.path());
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // The copies keep the times of what they copy, so that which file is newer stays as it was;
    // folders last, after the files written into them.
    std::vector<fs::path> folders;
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        // Setting a time through a link would change the file it points to.
        if (entry.is_symlink())
            continue;
        if (entry.is_directory())
            folders.push_back(entry.path());
        else
            fs::last_write_time(to / entry.path().lexically_relative(from),
                                entry.last_write_time());
    }
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
        fs::last_write_time(to / folder->lexically_relative(from), fs::last_write_time(*folder));
    // The walk visits only what is inside the root, so the root folder's own time is set here.
    fs::last_write_time(to, fs::last_write_time(from));
}

// Remembers the state it found instead of assuming a plain user, so guards can be nested: an inner
// one that found true leaves true.
AsAdministrator::AsAdministrator() : previous_(qorv::env::IsAdministrator()) {
    qorv::env::SetAdministrator(true);
}

AsAdministrator::~AsAdministrator() {
    qorv::env::SetAdministrator(previous_);
}

// The rights are raised only while the printer is opened; the handle keeps the access it was
// granted. The caller closes it, and gets null along with a test failure if the open fails.
HANDLE OpenPrinterAsAdministrator(const std::u16string& name) {
    const AsAdministrator administrator;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    EXPECT_TRUE(PrinterOpen(name.c_str(), &printer, &all)) << GetLastError();
    return printer;
}

void InstallRemoteConfigService() {
    // The key is under the local machine's part of the registry, so it is written with
    // administrator rights.
    const AsAdministrator administrator;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TOLVA\\Zuza Roridur Uravir", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    RegSetValueExW(key, u"CMBIDI_FLG", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegCloseKey(key);
}

void TestWorld::SetUp() {
    TestMachineRoot::SetUp();
    // The base's failed ASSERT does not end this function, and without a root there is nowhere to
    // install the model.
    if (HasFatalFailure())
        return;
    InstallModel("QK7700");
    printerName = u"ZOPRA QK7700 QORV";
}

void TestWorld::InstallModel(const char* model) {
    std::string error;
    ASSERT_TRUE(
        qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(), model, u"", &error))
        << error;
}

// Access 0 asks for the most the user can get: full access first, then plain use if that is
// refused. Any other access is tried once as given. Only a refusal of the last attempt fails the
// test.
HANDLE TestWorld::OpenTestPrinter(DWORD access) {
    HANDLE printer = nullptr;
    if (access == 0) {
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (PrinterOpen(printerName.c_str(), &printer, &all))
            return printer;
        access = PRINTER_ACCESS_USE;
    }
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    EXPECT_TRUE(PrinterOpen(printerName.c_str(), &printer, &defaults)) << GetLastError();
    return printer;
}

void TestWorld::SetUpPrinterData() {
    HANDLE printer = OpenPrinterAsAdministrator(printerName);
    // The context is released at once: it is made for what its creation does through a handle with
    // full access.
    SettingsContext* ctx = CtxCreateEx(printer, printer, nullptr, 0, kClientUi, 0, nullptr);
    EXPECT_NE(ctx, nullptr);
    if (ctx)
        CtxRelease(ctx, kReleaseFree);
    ClosePrinter(printer);
}

// Asks for the size first, then reads. A failed read gives an empty vector, to be checked before
// use. The structure's strings are pointers into this same buffer, so it must outlive their use,
// and a copy's pointers still lead to the original.
std::vector<BYTE> PrinterInfo(HANDLE printer, DWORD level) {
    DWORD needed = 0;
    GetPrinterW(printer, level, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer, level, buffer.data(), needed, &needed))
        buffer.clear();
    return buffer;
}

// Works as PrinterInfo does, with the same rule for the strings; the null environment means that
// of the running system.
std::vector<BYTE> DriverInfo(HANDLE printer, DWORD level) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterDriverW(printer, nullptr, level, buffer.data(), needed, &needed))
        buffer.clear();
    return buffer;
}
