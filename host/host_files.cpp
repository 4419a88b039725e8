/*
 * Settles whether a path names a file of this computer or one on a drive of the machine root, and
 * reads, writes, checks and makes files through the system calls of that side. HostPlaceOf decides
 * by name first; the reader and the writer decide again on what they have opened, and change over
 * to the machine's calls if it lies there. A writer is used as Open, Write, Commit: output for a
 * regular file gathers in a temporary file beside the target, which only Commit moves into place.
 * HostCheckFiles judges a command's inputs and outputs together and writes nothing to them.
 */
#include "host/host_files.h"

#include "common/base/byte_order.h"
#include "common/base/wide_path.h"
#include "host/host_machine.h"
#include "qorv/machine.h"
#include "win/windows.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- Where a path lies

// The real path of what a descriptor names ("" when it has none).
std::string realOf(int fd) {
    // The link under /proc/self/fd tells what was really opened, even if the name it was opened by
    // has since been pointed elsewhere. readlink adds no closing zero, so the string is built from
    // n. A pipe reads like 'pipe:[4711]', has no leading slash and gives the empty string.
    char real[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(self.c_str(), real, sizeof real - 1);
    return n > 0 && real[0] == '/' ? std::string(real, static_cast<size_t>(n)) : std::string();
}

// Where a real path of this computer (its links resolved) lies: on a drive of the machine root
// (*machine its drive path), in the root's own state or shares (false, with why), or elsewhere.
bool placeOfReal(const std::string& real, const std::string& named, std::u16string* machine,
                 std::string* why) {
    // *machine is emptied first, so true with *machine still empty means a file of this computer.
    // With a root at '/srv/m', '/srv/m/notes' is such a file, while '/srv/m/state/x' is refused.
    machine->clear();
    std::error_code ec;
    const std::string root =
        std::filesystem::weakly_canonical(qorv::MachineDefaultRoot(), ec).string();
    // The character after the root must be a slash or nothing, or '/srv/machine' would count as
    // lying in a root at '/srv/m'. If the root cannot be resolved, the path counts as outside it.
    if (ec || root.empty() || real.compare(0, root.size(), root) != 0 ||
        (real.size() > root.size() && real[root.size()] != '/'))
        return true;
    const std::string below = real.size() > root.size() ? real.substr(root.size() + 1) : "";
    const std::string top = below.substr(0, below.find('/'));
    // A drive is a folder named by one lower-case letter. The letter is raised and the two
    // characters 'c/' are dropped, so 'c/in/a.prn' becomes 'C:\in\a.prn' and 'c' alone becomes
    // 'C:\'.
    if (top.size() == 1 && top[0] >= 'a' && top[0] <= 'z') {
        std::string path = std::string(1, static_cast<char>(top[0] - 'a' + 'A')) + ":\\" +
                           (below.size() > 2 ? below.substr(2) : "");
        std::replace(path.begin(), path.end(), '/', '\\');
        *machine = qorv::MachineUtf16(path);
        return true;
    }
    // The root's own folder and what is kept beside its drives but is nothing of the machine
    // are files of this computer; its state and shares only the machine reads and writes.
    if (top != "state" && top != "unc")
        return true;
    if (why)
        *why = "'" + named + "' lies in the machine root's own " +
               (top == "state" ? "state" : "network shares") +
               ": only the machine itself reads and writes there";
    return false;
}

// The machine's path of a descriptor's file or folder (with `name` below a folder), when it lies
// on a drive of the machine root; false with why for one in the root but on none of its drives.
bool placeOfOpen(int fd, const std::string& name, const std::string& named, std::u16string* machine,
                 std::string* why) {
    machine->clear();
    // Something open that has no path, such as a pipe, counts as lying on this computer.
    std::string real = realOf(fd);
    if (real.empty())
        return true;
    if (!name.empty())
        real += (real == "/" ? "" : "/") + name;
    return placeOfReal(real, named, machine, why);
}

// The folder and the last part of a path of this computer ("." for a name alone).
void splitPath(const std::string& path, std::string* folder, std::string* name) {
    // 'x/y' gives 'x' and 'y', '/a' gives '/' and 'a', and 'x/' gives 'x' and an empty name, which
    // callers have to handle.
    const size_t slash = path.find_last_of('/');
    *folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file of the machine root needs the root: one that is not there is not made for it (the
// commands that make one say so).
bool machineRootThere(std::string* error) {
    // stat follows links, so a root that is a link to a folder is accepted. Callers that only want
    // the answer pass a null error.
    const std::string root = qorv::MachineDefaultRoot();
    struct stat st {};
    if (::stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    if (error)
        *error = "no machine root at '" + root + "' (install a printer first)";
    return false;
}

// ---- Messages

bool readFail(std::string* error, const char* kind, const std::string& path,
              const std::string& why) {
    // The result is false in every case, so a caller can report and return in one statement. A
    // null kind leaves its word out of the message, and a null error drops the message.
    if (error)
        *error = std::string("cannot read ") + (kind ? kind : "") + (kind ? " '" : "'") + path +
                 "': " + why;
    return false;
}

bool writeFail(std::string* error, const std::string& path, const std::string& why) {
    if (error)
        *error = "cannot write '" + path + "': " + why;
    return false;
}

// Why a write of a file of the machine root (or the making of a folder) failed: a name Windows
// does not allow, a way out of the root, a place only an administrator may write, or the
// system's error.
std::string machineWriteWhy(const std::u16string& path, DWORD code, const char* verb = "write") {
    // The order matters: the causes a user can act on are tried first, and the system's code is
    // shown only when none of them fits. Callers fetch the code before they clean up, since
    // closing or deleting can change the last error.
    const std::string shown = qorv::MachineUtf8(path);
    if (std::string wayOut = HostWayOut(); !wayOut.empty())
        return wayOut;
    if (!qorv::MachineValidName(path))
        return shown + " is not a valid name on Windows";
    if (code == ERROR_ACCESS_DENIED && !qorv::MachineMayWrite(path))
        return "only an administrator can write " + shown + " (run qorvhost --admin)";
    return std::string("cannot ") + verb + " '" + shown + "': " + HostErrorText(code);
}

// write may take fewer bytes than offered, so the rest is offered again from where it stopped, and
// a call broken off by a signal is repeated. On false errno still holds the cause, which callers
// must read before any other call.
bool writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// ---- Reading a file of the machine root

// The file opened for reading with its size; INVALID_HANDLE_VALUE with the message otherwise.
HANDLE openMachineFile(const std::u16string& path, size_t maxBytes, uint64_t* size,
                       std::string* error, const char* kind) {
    // On success the caller owns the handle and has to close it; on failure none is left open. The
    // size is checked before any content is read, so a caller can size its buffer by it.
    const std::string shown = qorv::MachineUtf8(path);
    if (!machineRootThere(error))
        return INVALID_HANDLE_VALUE;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        readFail(error, kind, shown, HostErrorText(GetLastError()));
        return file;
    }
    // An empty why means all is well, so both failures leave through the one exit that closes the
    // handle.
    LARGE_INTEGER length{};
    std::string why;
    if (!GetFileSizeEx(file, &length))
        why = HostErrorText(GetLastError());
    else if (static_cast<uint64_t>(length.QuadPart) > maxBytes)
        why = "it has " + std::to_string(length.QuadPart) + " bytes, more than the " +
              std::to_string(maxBytes) + " this input may have";
    if (!why.empty()) {
        CloseHandle(file);
        readFail(error, kind, shown, why);
        return INVALID_HANDLE_VALUE;
    }
    *size = static_cast<uint64_t>(length.QuadPart);
    return file;
}

// Reads up to `size` bytes of an open file of the machine root; false with the system's error.
bool readMachine(HANDLE file, void* buffer, size_t size, size_t* got) {
    *got = 0;
    // ReadFile counts in 32 bits, so a large request goes in pieces of at most 1 GiB. A piece of
    // zero bytes is the end of the file and still gives true: a caller that needs the full size
    // must compare *got with it.
    while (*got < size) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(size - *got, 1u << 30));
        DWORD n = 0;
        if (!ReadFile(file, static_cast<char*>(buffer) + *got, piece, &n, nullptr))
            return false;
        if (n == 0)
            break;
        *got += n;
    }
    return true;
}

// ---- What lies where a command would write

// What is at a place: nothing, a regular file (its identity, size and first bytes, unless it
// cannot be read), or something else (a folder, a device, a pipe).
struct Found {
    // kUnreadable also stands for a regular file whose head is not read yet: lookAt begins with it
    // and raises it to kFile once the head is in hand.
    enum What { kNone, kFile, kUnreadable, kOther } what = kNone;
    bool known = false; // whether device and inode name the file
    uint64_t device = 0, inode = 0, size = 0;
    std::string head;
    // Compares identities and not names, so a file reached through a link or a second hard link is
    // still recognised. If either identity is unknown, the two count as different.
    bool Same(const Found& other) const {
        return known && other.known && device == other.device && inode == other.inode;
    }
};

// Fills the same record from the Win32 calls or from stat, so that Same can compare a file given
// by its drive path with one given by a path of this computer. When a step fails, what was found
// up to then is returned.
Found lookAt(const HostPlace& place, size_t headBytes) {
    Found found;
    if (!place.machine.empty()) {
        if (!machineRootThere(nullptr))
            return found;
        const DWORD attributes = GetFileAttributesW(place.machine.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return found;
        found.what = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Found::kOther : Found::kUnreadable;
        if (found.what == Found::kOther)
            return found;
        // Grants all kinds of sharing, so that a file which another handle has open for writing or
        // deleting can still be looked at where that handle shares reading.
        HANDLE file = CreateFileW(place.machine.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        BY_HANDLE_FILE_INFORMATION info{};
        LARGE_INTEGER length{};
        if (file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info) &&
            GetFileSizeEx(file, &length)) {
            found.known = true;
            found.device = info.dwVolumeSerialNumber;
            // The index comes in two halves of 32 bits: high 1 and low 2 give 0x100000002.
            found.inode = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
            found.size = static_cast<uint64_t>(length.QuadPart);
            // A file shorter than headBytes gives just its own bytes, and a headBytes of 0 asks
            // for the identity alone.
            found.head.resize(static_cast<size_t>(std::min<uint64_t>(found.size, headBytes)));
            size_t got = 0;
            if (readMachine(file, found.head.data(), found.head.size(), &got)) {
                found.head.resize(got);
                found.what = Found::kFile;
            }
        }
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return found;
    }
    struct stat st {};
    if (::stat(place.host.c_str(), &st) != 0)
        return found;
    found.what = S_ISREG(st.st_mode) ? Found::kUnreadable : Found::kOther;
    // Only a regular file gets an identity, so a folder or device is not taken for one of the
    // inputs.
    found.known = S_ISREG(st.st_mode);
    // As the machine's volume numbers are kept: the device's low 32 bits.
    found.device = static_cast<uint32_t>(st.st_dev);
    found.inode = st.st_ino;
    found.size = static_cast<uint64_t>(st.st_size);
    if (found.what != Found::kUnreadable)
        return found;
    // The head is read from the open file only where it is the one looked at and lies outside
    // the machine root: a folder swapped for a link in between leads nowhere.
    const int fd = ::open(place.host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return found;
    struct stat opened {};
    std::u16string machine;
    if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino ||
        !placeOfOpen(fd, "", place.host, &machine, nullptr) || !machine.empty()) {
        ::close(fd);
        return found;
    }
    found.head.resize(static_cast<size_t>(std::min<uint64_t>(found.size, headBytes)));
    size_t got = 0;
    while (got < found.head.size()) {
        const ssize_t n = ::read(fd, found.head.data() + got, found.head.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // The file may have shrunk since its size was taken; the head is cut to what was really read,
    // so the tests see no padding.
    found.head.resize(got);
    found.what = Found::kFile;
    return found;
}

// ---- The kinds of files the commands write

bool isJob(const std::string& head, uint64_t) {
    // A job starts with the printer language's escape (the PJL universal exit), on its own or in
    // the stream's first block (a block header of 8 bytes: its type, 240 to 247, and zeros).
    static const char kUel[] = "\x1b%-12345X";
    // sizeof counts the closing zero, so the escape is 9 bytes long. Bare it needs 9 bytes, behind
    // a block header 8 + 9 = 17, and both fit in the 24 that kHostJobFile asks for.
    const size_t uel = sizeof kUel - 1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
    const bool bare = head.size() >= uel && std::memcmp(head.data(), kUel, uel) == 0;
    const bool inBlock = head.size() >= 8 + uel && bytes[0] >= 240 && bytes[0] <= 247 &&
                         !bytes[1] && !bytes[2] && !bytes[3] &&
                         std::memcmp(head.data() + 8, kUel, uel) == 0;
    return bare || inBlock;
}

bool isPng(const std::string& head, uint64_t) {
    return head.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0;
}

// The public part of a device mode as far as its own sizes (dmSize, dmDriverExtra).
constexpr size_t kDmMinPublicSize = offsetof(DEVMODEW, dmFields);

// The head holds only the first bytes, while size is that of the whole file. The two size fields
// must add up to it exactly: a dmSize of 220 with 1000 extra bytes fits a file of 1220 and no
// other. HostReadDevmode is less strict and accepts bytes beyond the sum.
bool isDevmode(const std::string& head, uint64_t size) {
    if (head.size() < kDmMinPublicSize)
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(head.data());
    const size_t dmSize = LoadLe16(bytes + offsetof(DEVMODEW, dmSize));
    const size_t extra = LoadLe16(bytes + offsetof(DEVMODEW, dmDriverExtra));
    return dmSize >= kDmMinPublicSize && dmSize + extra == size;
}

// An INI file with a line that starts with `start` among its first bytes, in the ANSI code page
// or as UTF-16 text.
bool isIniWith(const std::string& head, const char* start) {
    // For UTF-16 the low byte of each pair is kept and a character above 255 becomes '?', which is
    // enough to find an ASCII key. The text must open with a section, and the key must follow a
    // line feed, so the same word in the middle of a line does not count.
    std::string text = head.compare(0, 3, "\xef\xbb\xbf", 3) == 0 ? head.substr(3) : head;
    if (text.compare(0, 2, "\xff\xfe", 2) == 0) {
        text.clear();
        for (size_t i = 2; i + 1 < head.size(); i += 2)
            text += head[i + 1] ? '?' : head[i];
    }
    return text.compare(0, 1, "[") == 0 &&
           text.find(std::string("\n") + start) != std::string::npos;
}

// A settings file holds its version in the section of its driver.
bool isSettingsFile(const std::string& head, uint64_t) {
    return isIniWith(head, "RstVersion=");
}

// A settings file's list names the files of its bundle.
bool isSettingsList(const std::string& head, uint64_t) {
    return isIniWith(head, "DefaultRst=");
}

} // namespace

// Each kind gives its name for 'is not ...', its noun for '... would replace it', the number of
// first bytes lookAt is to read, and the test run on them. A test that comes to need more bytes
// needs a larger number here as well.
const HostFileKind kHostJobFile{"a print job", "the job", 24, isJob};
const HostFileKind kHostPngFile{"a PNG picture", "the picture", 8, isPng};
const HostFileKind kHostDevmodeFile{"a device mode", "the device mode", kDmMinPublicSize,
                                    isDevmode};
const HostFileKind kHostSettingsFile{"a settings file", "the settings", 4096, isSettingsFile};
const HostFileKind kHostSettingsList{"a settings list", "the list", 4096, isSettingsList};

// ---- Where a path lies

bool HostPathMalformed(const std::string& path, std::string* why) {
    // True means the path is refused. 'C:\a' and '/tmp/a' pass; 'C:a' has a drive but no full
    // path, and 'in\a' has a backslash but no drive, so neither is taken for an oddly named file
    // of this computer. An empty path passes, and callers deal with it.
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (WideIsFullDrivePath(qorv::MachineUtf16(path).c_str()) ||
        (!drive && path.find('\\') == std::string::npos))
        return false;
    if (why)
        *why = "'" + path +
               "' is no full drive path of the machine root (C:\\...) and no path of this computer";
    return true;
}

// After success a machine path is in place->machine with place->host empty, and any other path is
// in place->host. With followLast a link as the last part stands for what it leads to, without it
// for the link itself. The answer comes from names alone and can be outdated by the time the file
// is opened, which is why the reader and the writer ask again then.
bool HostPlaceOf(const std::string& path, bool followLast, HostPlace* place, std::string* why) {
    place->machine.clear();
    place->host.clear();
    if (HostPathMalformed(path, why))
        return false;
    if (WideIsFullDrivePath(qorv::MachineUtf16(path).c_str())) {
        place->machine = qorv::MachineUtf16(path);
        return true;
    }
    place->host = path;
    // Its folders as they are now, links resolved; a part not there yet is taken as named.
    std::string folder, name;
    splitPath(path, &folder, &name);
    // An empty last part, '.' or '..' names a folder and not an entry in one, so the whole path is
    // resolved; a '..' put back after resolving would give the wrong place.
    if (followLast || name.empty() || name == "." || name == "..") {
        folder = path;
        name.clear();
    }
    std::error_code ec;
    std::string real = std::filesystem::weakly_canonical(folder, ec).string();
    // A path that cannot be resolved is not refused here; it stays a path of this computer.
    if (ec || real.empty())
        return true;
    if (!name.empty())
        real += (real == "/" ? "" : "/") + name;
    if (!placeOfReal(real, path, &place->machine, why))
        return false;
    if (!place->machine.empty())
        place->host.clear();
    return true;
}

// ---- Reading

bool HostReadMachineFile(const std::u16string& path, size_t maxBytes, std::string* bytes,
                         std::string* error, const char* kind) {
    bytes->clear();
    uint64_t size = 0;
    HANDLE file = openMachineFile(path, maxBytes, &size, error, kind);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bytes->resize(static_cast<size_t>(size));
    size_t got = 0;
    const bool read = readMachine(file, bytes->data(), bytes->size(), &got);
    // Taken before CloseHandle, which may change the last error. It is used only when the read
    // itself failed, since a file that merely came up short sets no error.
    const DWORD failure = GetLastError();
    CloseHandle(file);
    if (!read || got != size) {
        bytes->clear();
        return readFail(error, kind, qorv::MachineUtf8(path),
                        read ? "it changed while it was read" : HostErrorText(failure));
    }
    return true;
}

// Asks what HostReadMachineFile would ask before reading: that the file is there, can be opened
// and is within the limit. The file can still change afterwards, so a later read has to check
// again.
bool HostMachineFileWithin(const std::u16string& path, size_t maxBytes, std::string* error,
                           const char* kind) {
    uint64_t size = 0;
    HANDLE file = openMachineFile(path, maxBytes, &size, error, kind);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool HostReadFile(const std::string& path, size_t maxBytes, std::string* bytes, std::string* error,
                  const char* kind) {
    bytes->clear();
    HostFileReader reader;
    if (!reader.Open(path, error, kind))
        return false;
    // Compared before the buffer is resized, so a huge file costs no memory.
    if (reader.Size() > maxBytes)
        return readFail(error, kind, path,
                        "it has " + std::to_string(reader.Size()) + " bytes, more than the " +
                            std::to_string(maxBytes) + " this input may have");
    bytes->resize(reader.Size());
    size_t got = 0;
    while (got < bytes->size()) {
        const size_t n = reader.Read(bytes->data() + got, bytes->size() - got);
        // Bytes are still due at this point, so zero means a failed read or a file that ended
        // early. The part already read is dropped, so a caller gets the whole content or none.
        if (n == 0) {
            bytes->clear();
            if (error)
                *error = reader.Failure();
            return false;
        }
        got += n;
    }
    return true;
}

HostFileReader::~HostFileReader() {
    if (fd_ >= 0)
        ::close(fd_);
    if (machine_)
        CloseHandle(machine_);
}

// The place is settled by name and then again on the open descriptor, since a link changed in
// between may lead onto a machine drive. In that case the descriptor is closed and the file opened
// through the machine, so that the rights kept there apply. On success either fd_ or machine_ is
// set, and Read goes by which one.
bool HostFileReader::Open(const std::string& path, std::string* error, const char* kind) {
    path_ = path;
    kind_ = kind;
    std::string why;
    HostPlace place;
    if (!HostPlaceOf(path, true, &place, error))
        return false;
    if (place.machine.empty()) {
        // Without O_NONBLOCK, opening a FIFO would wait for a writer; the type and the place are
        // looked at on the open file, so that nothing can be swapped in between.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0)
            return readFail(error, kind, path, std::strerror(errno));
        if (!placeOfOpen(fd_, "", path, &place.machine, error)) {
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        if (place.machine.empty()) {
            struct stat st {};
            if (::fstat(fd_, &st) != 0)
                why = std::strerror(errno);
            else if (!S_ISREG(st.st_mode))
                why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
            if (!why.empty()) {
                ::close(fd_);
                fd_ = -1;
                return readFail(error, kind, path, why);
            }
            size_ = static_cast<size_t>(st.st_size);
            return true;
        }
        ::close(fd_);
        fd_ = -1;
    }
    // A file of the machine root, read with its user's rights.
    path_ = qorv::MachineUtf8(place.machine);
    uint64_t size = 0;
    // SIZE_MAX sets no limit here; a caller that has one compares it with Size, as HostReadFile
    // does.
    HANDLE file = openMachineFile(place.machine, SIZE_MAX, &size, error, kind);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    machine_ = file;
    size_ = static_cast<size_t>(size);
    return true;
}

// May give fewer bytes than asked, so callers loop. Reading ends at the size found by Open, even
// if the file has grown: with 100 bytes found and 80 read, a request for 64 is cut to 20. Zero
// means that all was read, that none were asked for, or that reading failed; in the last case why_
// holds the cause.
size_t HostFileReader::Read(void* buffer, size_t size) {
    size = std::min(size, size_ - read_);
    if (size == 0)
        return 0;
    if (machine_) {
        size_t got = 0;
        if (!readMachine(machine_, buffer, size, &got))
            why_ = HostErrorText(GetLastError());
        else if (got == 0)
            why_ = "it ended before its " + std::to_string(size_) + " bytes were read";
        read_ += got;
        return got;
    }
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            why_ = std::strerror(errno);
        else if (n == 0)
            why_ = "it ended before its " + std::to_string(size_) + " bytes were read";
        if (n <= 0)
            return 0;
        read_ += static_cast<size_t>(n);
        return static_cast<size_t>(n);
    }
}

// Has a meaning only after Read gave zero while bytes were still due. It is worded by readFail, so
// it looks like the errors of Open.
std::string HostFileReader::Failure() const {
    std::string message;
    readFail(&message, kind_, path_, why_);
    return message;
}

// tempFolder_ is set only once a copy has been made, so a file used in place is left alone.
HostLocalFile::~HostLocalFile() {
    if (tempFolder_ < 0)
        return;
    ::unlinkat(tempFolder_, path_.substr(path_.rfind('/') + 1).c_str(), 0);
    ::close(tempFolder_);
}

// Provides a path that ordinary calls of this computer can open: the given path itself, or for a
// file of the machine root a temporary copy that is removed with this object.
bool HostLocalFile::Open(const std::string& path, std::string* error, const char* kind) {
    HostPlace place;
    if (!HostPlaceOf(path, true, &place, error))
        return false;
    if (place.machine.empty()) {
        path_ = path;
        return true;
    }
    HostFileReader reader;
    if (!reader.Open(path, error, kind))
        return false;
    const std::string shown = qorv::MachineUtf8(place.machine);
    // 'C:\in\page.pdf' keeps '.pdf', for readers that go by the ending; in 'C:\a.b\page' the last
    // dot lies before the last backslash, so nothing is kept. mkstemps is told the length of the
    // ending to find the X's it fills in before it.
    const size_t dot = shown.find_last_of('.');
    const std::string extension =
        dot != std::string::npos && dot > shown.find_last_of('\\') ? shown.substr(dot) : "";
    const char* folder = std::getenv("TMPDIR");
    std::string temp =
        std::string(folder && *folder ? folder : "/tmp") + "/qorvhost-XXXXXX" + extension;
    const int fd = ::mkstemps(temp.data(), static_cast<int>(extension.size()));
    if (fd < 0)
        return readFail(error, kind, shown,
                        "no copy of it can be made in " + temp.substr(0, temp.rfind('/')) + ": " +
                            std::strerror(errno));
    path_ = temp;
    // Opened before the copying starts, so that the destructor can remove the copy even if the
    // loop below stops halfway.
    tempFolder_ = ::open(temp.substr(0, temp.rfind('/')).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::vector<char> piece(1u << 20);
    for (size_t left = reader.Size(); left > 0;) {
        const size_t n = reader.Read(piece.data(), std::min(left, piece.size()));
        if (n == 0 || !writeAll(fd, piece.data(), n)) {
            // The message is built before the file is closed, as close may change errno.
            const std::string why = n == 0 ? reader.Failure() : std::strerror(errno);
            ::close(fd);
            if (error)
                *error = n == 0 ? why : "cannot copy '" + shown + "' to '" + temp + "': " + why;
            return false;
        }
        left -= n;
    }
    if (::close(fd) != 0)
        return readFail(error, kind, shown, std::strerror(errno));
    return true;
}

// An empty result means failure, with the reason in *error, which must not be null. The checks
// build on each other: the size fields must be there before they are read, and dmSize must cover
// them before the sum is used. With dmSize 220 and 1000 extra bytes, a file of 1200 is refused as
// cut short, while one of 1300 passes and keeps its surplus.
std::vector<BYTE> HostReadDevmode(const std::string& path, std::string* error) {
    std::string text;
    if (!HostReadFile(path, kHostMaxDevmode, &text, error))
        return {};
    std::vector<BYTE> bytes(text.begin(), text.end());
    if (bytes.size() < kDmMinPublicSize) {
        *error = "'" + path + "' is no device mode: " + std::to_string(bytes.size()) +
                 " bytes, a device mode has at least " + std::to_string(kDmMinPublicSize);
        return {};
    }
    const size_t dmSize = LoadLe16(bytes.data() + offsetof(DEVMODEW, dmSize));
    const size_t extra = LoadLe16(bytes.data() + offsetof(DEVMODEW, dmDriverExtra));
    if (dmSize < kDmMinPublicSize) {
        *error = "'" + path + "' is no device mode: its dmSize is " + std::to_string(dmSize);
        return {};
    }
    if (bytes.size() < dmSize + extra) {
        *error = "'" + path + "' is cut short: dmSize " + std::to_string(dmSize) +
                 " and dmDriverExtra " + std::to_string(extra) + " need " +
                 std::to_string(dmSize + extra) + " bytes, the file has " +
                 std::to_string(bytes.size());
        return {};
    }
    return bytes;
}

// ---- Writing

bool HostWriteFileWhole(const std::string& path, const void* data, size_t size,
                        std::string* error) {
    // The chain stops at the first failure, and the temporary file is then dropped, so an existing
    // regular file keeps its old content.
    HostFileWriter out;
    return out.Open(path, error) && out.Write(data, size, error) && out.Commit(error);
}

bool HostWriteMachineFile(const std::u16string& path, const void* data, size_t size,
                          std::string* error) {
    HostFileWriter out;
    return out.Open(path, error) && out.Write(data, size, error) && out.Commit(error);
}

HostFileWriter::~HostFileWriter() {
    Discard();
}

// Releases whatever has not been committed, and can be called at any time and repeatedly, since
// each resource is reset once it is released. The temporary file is unlinked before folder_ is
// closed, because its name is relative to that folder, and handle_ is closed before DeleteFileW,
// because it was opened without sharing. path_ stays, as Fail still names it.
void HostFileWriter::Discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlinkat(folder_, temp_.c_str(), 0);
    temp_.clear();
    if (folder_ >= 0)
        ::close(folder_);
    folder_ = -1;
    if (handle_)
        CloseHandle(handle_);
    handle_ = nullptr;
    if (!machineTemp_.empty())
        DeleteFileW(machineTemp_.c_str());
    machineTemp_.clear();
}

// The cause is passed by value, so errno is read before the calls in Discard can change it.
bool HostFileWriter::Fail(std::string* error, int cause) {
    Discard();
    return writeFail(error, path_, std::strerror(cause));
}

// The last part is not followed if it is a link, because the rename in Commit replaces the link
// and not the file behind it. A path on a machine drive goes to the other Open, at once or after
// the opened folder turns out to lie there.
bool HostFileWriter::Open(const std::string& path, std::string* error) {
    Discard();
    path_ = path;
    machine_.clear();
    std::string why;
    HostPlace place;
    if (!HostPlaceOf(path, false, &place, &why)) {
        if (error)
            *error = why;
        return false;
    }
    if (!place.machine.empty())
        return Open(place.machine, error);
    std::string folder;
    splitPath(path, &folder, &name_);
    if (name_.empty() || name_ == "." || name_ == "..")
        return Fail(error, EISDIR);
    // The folder is opened once and looked at: everything below is done beneath it.
    folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0)
        return Fail(error, errno);
    std::u16string machine;
    if (!placeOfOpen(folder_, name_, path, &machine, &why)) {
        Discard();
        if (error)
            *error = why;
        return false;
    }
    if (!machine.empty()) {
        Discard();
        return Open(machine, error);
    }
    struct stat st {};
    // This stat does follow a link, so one that leads to a device counts as the device. A target
    // that is neither a regular file nor a folder is written to directly, and the empty temp_
    // tells Commit that there is nothing to rename.
    if (::fstatat(folder_, name_.c_str(), &st, 0) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            return Fail(error, EISDIR);
        fd_ = ::openat(folder_, name_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        return fd_ >= 0 || Fail(error, errno);
    }
    std::random_device entropy;
    // 'out.prn' becomes something like 'out.prn.03fa9c'. O_EXCL refuses a name already taken, so
    // no existing file is written to, and only that refusal is worth another try. Mode 0600 keeps
    // the unfinished file from other users until Commit widens it.
    for (int tries = 0; tries < 100; ++tries) {
        char tail[16];
        std::snprintf(tail, sizeof tail, ".%06x", entropy() & 0xffffffu);
        const std::string temp = name_ + tail;
        fd_ = ::openat(folder_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            temp_ = temp;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return Fail(error, errno);
}

bool HostFileWriter::Open(const std::u16string& machinePath, std::string* error) {
    Discard();
    path_ = qorv::MachineUtf8(machinePath);
    machine_ = machinePath;
    if (!machineRootThere(error))
        return false;
    // Written whole beside the file, then put in its place: a failure leaves the file as it was.
    machineTemp_ =
        machinePath + qorv::MachineUtf16(".qorvtmp-" + std::to_string(::getpid()) + "-host");
    // Without sharing, no one else can open the file while it is half written. CREATE_ALWAYS takes
    // over a leftover of the same name from an earlier process that had the same number.
    handle_ = CreateFileW(machineTemp_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ != INVALID_HANDLE_VALUE)
        return true;
    const DWORD code = GetLastError();
    // The other methods take a non-null handle_ for an open file, so the invalid value must not
    // stay in it. Clearing the name keeps Discard from deleting a file that was not created here.
    handle_ = nullptr;
    machineTemp_.clear();
    if (error)
        *error = machineWriteWhy(machinePath, code);
    return false;
}

// Can be called repeatedly, each call adding to the end. A failure discards the output so far,
// after which Write and Commit fail until the next Open; a writer that is not open reports EBADF.
bool HostFileWriter::Write(const void* data, size_t size, std::string* error) {
    if (handle_) {
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            const DWORD piece = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
            DWORD written = 0;
            if (!WriteFile(handle_, p, piece, &written, nullptr) || written != piece) {
                // A short write may leave no error code, and ERROR_WRITE_FAULT then keeps the
                // message from naming a success. The code is fetched before Discard can change it.
                const DWORD code = GetLastError() ? GetLastError() : DWORD{ERROR_WRITE_FAULT};
                Discard();
                if (error)
                    *error = machineWriteWhy(machine_, code);
                return false;
            }
            p += piece;
            size -= piece;
        }
        return true;
    }
    if (fd_ >= 0 && writeAll(fd_, data, size))
        return true;
    return Fail(error, fd_ >= 0 ? errno : EBADF);
}

// Makes the output a hard link to the source, which saves copying it. It must come before any
// Write, as bytes already written go with the old temporary file. On false, as when the source is
// on another file system, the writer is unchanged and the content can be written instead. On true
// fd_ is open for reading only, so no Write can follow.
bool HostFileWriter::Link(const std::string& source, uint64_t* size) {
    if (fd_ < 0 || temp_.empty())
        return false;
    // The link takes the temporary file's place; the file written so far (nothing) goes.
    const std::string linked = temp_ + "-link";
    if (::linkat(AT_FDCWD, source.c_str(), folder_, linked.c_str(), 0) != 0)
        return false;
    struct stat st {};
    // Without flags linkat links a symbolic link itself; O_NOFOLLOW makes the open fail for one,
    // so it does not become the output.
    int fd = ::openat(folder_, linked.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // The link is renamed to the temporary file's own name, so temp_ stays right and Commit and
    // Discard need no special case.
    if (fd < 0 || ::fstat(fd, &st) != 0 ||
        ::renameat(folder_, linked.c_str(), folder_, temp_.c_str()) != 0) {
        if (fd >= 0)
            ::close(fd);
        ::unlinkat(folder_, linked.c_str(), 0);
        return false;
    }
    ::close(fd_);
    fd_ = fd;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

// Closes the temporary file and moves it over the target, so the target changes only once
// everything is written. A second Commit without a new Open fails with EBADF.
bool HostFileWriter::Commit(std::string* error) {
    if (handle_) {
        // Closed first, because a file opened without sharing cannot be moved while its handle is
        // open.
        CloseHandle(handle_);
        handle_ = nullptr;
        if (MoveFileExW(machineTemp_.c_str(), machine_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            machineTemp_.clear();
            return true;
        }
        const DWORD code = GetLastError();
        Discard();
        if (error)
            *error = machineWriteWhy(machine_, code);
        return false;
    }
    if (fd_ < 0)
        return Fail(error, EBADF);
    // A target written to directly has no temp_ and keeps its mode.
    bool ok = temp_.empty() || ::fchmod(fd_, 0644) == 0;
    int cause = errno;
    // Some file systems report a failed write only at close, so its result counts; an earlier
    // cause is kept, being the first thing that went wrong.
    if (::close(fd_) != 0 && ok) {
        ok = false;
        cause = errno;
    }
    fd_ = -1;
    if (ok && !temp_.empty()) {
        if (::renameat(folder_, temp_.c_str(), folder_, name_.c_str()) == 0) {
            temp_.clear();
        } else {
            ok = false;
            cause = errno;
        }
    }
    if (ok) {
        // Only the folder's descriptor is left to release here, since fd_ and temp_ are already
        // reset.
        Discard();
        return true;
    }
    return Fail(error, cause);
}

// ---- What a command may write over

bool HostOutputAllowed(const HostOutputFile& output, const std::vector<HostInputFile>& inputs,
                       bool force, std::string* error) {
    // A link as the last part is followed here, so the file behind it is the one examined. The
    // questions go from whether the place may be written, through whether it is an input, to what
    // kind of file would be lost.
    HostPlace place;
    if (!HostPlaceOf(output.path, true, &place, error))
        return false;
    const HostFileKind& kind = *output.kind;
    if (!place.machine.empty()) {
        const std::string shown = qorv::MachineUtf8(place.machine);
        std::string why;
        // If the root is missing, why already holds that message and the checks of the name are
        // skipped.
        if (machineRootThere(&why)) {
            if (!qorv::MachineValidName(place.machine))
                why = shown + " is not a valid name on Windows";
            else if (qorv::MachineLeavesRoot(place.machine))
                why = HostWayOut();
            else if (!qorv::MachineMayWrite(place.machine))
                why = "only an administrator can write " + shown + " (run qorvhost --admin)";
        }
        if (!why.empty()) {
            if (error)
                *error = why;
            return false;
        }
    }
    const Found found = lookAt(place, kind.head);
    // A folder or device has no content to compare and is left to the writer, whose Open refuses a
    // folder of this computer.
    if (found.what == Found::kNone || found.what == Found::kOther)
        return true;
    // Comes before force is considered, so --force does not let a command replace its own input.
    // Only the identity is needed, hence a head of 0 bytes.
    for (const HostInputFile& input : inputs) {
        HostPlace at;
        if (input.path.empty() || !HostPlaceOf(input.path, true, &at, nullptr) ||
            !found.Same(lookAt(at, 0)))
            continue;
        if (error)
            *error = "'" + output.path + "' is " + input.role + ": " + kind.noun +
                     " would replace it (name another " + output.option + ")";
        return false;
    }
    // An unreadable file is let through here, so the write itself has to report any trouble with
    // it. The test of the kind comes last because the head can be relied on only for kFile.
    if (found.what == Found::kUnreadable || found.size == 0 || force ||
        kind.is(found.head, found.size))
        return true;
    if (error)
        *error = "'" + output.path + "' exists and is not " + kind.name +
                 ": it is left as it is (remove it first, name another " + output.option +
                 ", or give --force to replace it)";
    return false;
}

// Gives 0 when the command may go on, 2 for a malformed path and 1 for any other refusal. The
// spelling of all paths is checked before any file is looked at, so a malformed one gives 2
// whatever else is wrong. Empty paths are skipped.
int HostCheckFiles(const char* command, const std::vector<HostInputFile>& inputs,
                   const std::vector<HostOutputFile>& outputs, bool force, const char* nothing) {
    const auto refuse = [&](const std::string& why, int status) {
        std::fprintf(stderr, "qorvhost %s: %s; %s\n", command, why.c_str(), nothing);
        return status;
    };
    std::string why;
    for (const HostInputFile& input : inputs)
        if (HostPathMalformed(input.path, &why))
            return refuse(why, 2);
    for (const HostOutputFile& output : outputs)
        if (HostPathMalformed(output.path, &why))
            return refuse(why, 2);
    for (const HostInputFile& input : inputs) {
        HostPlace place;
        if (!input.path.empty() && !HostPlaceOf(input.path, true, &place, &why))
            return refuse(why, 1);
    }
    for (const HostOutputFile& output : outputs)
        if (!output.path.empty() && !HostOutputAllowed(output, inputs, force, &why))
            return refuse(why, 1);
    return 0;
}

// ---- Folders and modules

bool HostPathExists(const std::string& path) {
    HostPlace place;
    if (!HostPlaceOf(path, false, &place, nullptr))
        return false;
    if (!place.machine.empty())
        return machineRootThere(nullptr) &&
               GetFileAttributesW(place.machine.c_str()) != INVALID_FILE_ATTRIBUTES;
    struct stat st {};
    // stat follows links, so a link that leads nowhere counts as not there.
    return ::stat(path.c_str(), &st) == 0;
}

// Folders that are already there are accepted. When one cannot be made, those made before it
// remain.
bool HostMakeFolders(const std::string& path, std::string* error) {
    HostPlace place;
    if (!HostPlaceOf(path, true, &place, error))
        return false;
    if (!place.machine.empty()) {
        if (!machineRootThere(error))
            return false;
        // Each folder of the drive path made in turn, with the machine's rights.
        const std::u16string& folder = place.machine;
        // The search starts after 'C:\', so the first part tried is a folder and not the bare
        // drive. For 'C:\a\b' the rounds take 'C:\a' and then, with at at npos, the whole path,
        // which ends the loop.
        for (size_t at = folder.find(u'\\', 3);; at = folder.find(u'\\', at + 1)) {
            const std::u16string part = folder.substr(0, at);
            const DWORD attributes = GetFileAttributesW(part.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES && !CreateDirectoryW(part.c_str(), nullptr)) {
                if (error)
                    *error = machineWriteWhy(part, GetLastError(), "make");
                return false;
            }
            if (at == std::u16string::npos)
                return true;
        }
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    const size_t slash = path.find_last_of('/');
    // The parent is made first, by recursion. For '/x' the slash is at 0 and the recursion ends,
    // as the root folder needs no making.
    if (slash != std::string::npos && slash > 0 && !HostMakeFolders(path.substr(0, slash), error))
        return false;
    // EEXIST counts as done: another process may have made the folder since the stat above, and
    // for 'a/b/' the step for the parent has already made 'a/b'.
    if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST)
        return true;
    if (error)
        *error = "cannot make '" + path + "': " + std::strerror(errno);
    return false;
}

void* HostLoadModule(const std::string& path, std::string* error) {
    // RTLD_NOW resolves the functions at once, so a missing one is reported here and not at its
    // first call. RTLD_LOCAL keeps the module's symbols from being used by libraries loaded later.
    // The caller owns the handle and ends it with dlclose.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module && error) {
        const char* why = ::dlerror();
        *error = why ? why : path + ": cannot be loaded";
    }
    return module;
}
