#include "host/host_files.h"

#include "common/base/byte_order.h"
#include "win/windows.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

bool readFail(std::string* error, const char* kind, const std::string& path,
              const std::string& why) {
    if (error)
        *error = std::string("cannot read ") + (kind ? kind : "") + (kind ? " '" : "'") + path +
                 "': " + why;
    return false;
}

bool fail(std::string* error, const std::string& path) {
    if (error)
        *error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
}

} // namespace

bool HostReadFile(const std::string& path, size_t maxBytes, std::string* bytes, std::string* error,
                  const char* kind) {
    bytes->clear();
    // Without O_NONBLOCK, opening a FIFO would wait for a writer; the type is checked on the
    // open file so that nothing can be swapped in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return readFail(error, kind, path, std::strerror(errno));
    struct stat st {};
    std::string why;
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
    } else if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        why = "it has " + std::to_string(st.st_size) + " bytes, more than the " +
              std::to_string(maxBytes) + " this input may have";
    } else {
        bytes->resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        // A file that grows while it is read is read only up to the limit. Its end is found by
        // a read into a small buffer, so reading a file whole takes no room beyond its size.
        for (;;) {
            char more[4096];
            const bool room = got < bytes->size();
            const ssize_t n = room ? ::read(fd, bytes->data() + got, bytes->size() - got)
                                   : ::read(fd, more, sizeof more);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                why = std::strerror(errno);
            if (n <= 0)
                break;
            if (got + static_cast<size_t>(n) > maxBytes) {
                why =
                    "it grew beyond the " + std::to_string(maxBytes) + " bytes this input may have";
                break;
            }
            if (!room)
                bytes->append(more, static_cast<size_t>(n));
            got += static_cast<size_t>(n);
        }
        bytes->resize(got);
    }
    ::close(fd);
    if (!why.empty()) {
        bytes->clear();
        return readFail(error, kind, path, why);
    }
    return true;
}

HostFileReader::~HostFileReader() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool HostFileReader::Open(const std::string& path, std::string* error, const char* kind) {
    path_ = path;
    kind_ = kind;
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0)
        return readFail(error, kind, path, std::strerror(errno));
    struct stat st {};
    std::string why;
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

size_t HostFileReader::Read(void* buffer, size_t size) {
    size = std::min(size, size_ - read_);
    while (size > 0) {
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
    return 0;
}

std::string HostFileReader::Failure() const {
    std::string message;
    readFail(&message, kind_, path_, why_);
    return message;
}

bool HostJobOutputAllowed(const std::string& output, const std::string& input, std::string* error) {
    struct stat out {};
    if (::stat(output.c_str(), &out) != 0 || !S_ISREG(out.st_mode))
        return true; // a new name, a device or a pipe; a folder the writer refuses itself
    struct stat in {};
    if (!input.empty() && ::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev &&
        in.st_ino == out.st_ino) {
        if (error)
            *error = "'" + output + "' is the document being printed: the job would replace it " +
                     "(name another output with -o)";
        return false;
    }
    if (out.st_size == 0)
        return true;
    // A job starts with the printer language's escape (the PJL universal exit), on its own or
    // in the stream's first block (a block header of 8 bytes: its type, 240 to 247, and zeros).
    static const char kUel[] = "\x1b%-12345X";
    char start[8 + sizeof kUel - 1] = {};
    const int fd = ::open(output.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    ssize_t got = -1;
    if (fd >= 0) {
        got = ::read(fd, start, sizeof start);
        ::close(fd);
    }
    const size_t uel = sizeof kUel - 1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(start);
    const bool bare = got >= static_cast<ssize_t>(uel) && std::memcmp(start, kUel, uel) == 0;
    const bool inBlock = got == static_cast<ssize_t>(sizeof start) && bytes[0] >= 240 &&
                         bytes[0] <= 247 && !bytes[1] && !bytes[2] && !bytes[3] &&
                         std::memcmp(start + 8, kUel, uel) == 0;
    if (bare || inBlock)
        return true;
    if (error)
        *error = "'" + output + "' exists and is not a print job: it is left as it is (remove " +
                 "it first, or name another output with -o)";
    return false;
}

bool HostWriteFileWhole(const std::string& path, const void* data, size_t size,
                        std::string* error) {
    HostFileWriter out;
    return out.Open(path, error) && out.Write(data, size, error) && out.Commit(error);
}

HostFileWriter::~HostFileWriter() {
    Discard();
}

void HostFileWriter::Discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
}

bool HostFileWriter::Open(const std::string& path, std::string* error) {
    Discard();
    path_ = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return fail(error, path);
        }
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        return fd_ >= 0 || fail(error, path);
    }
    std::string temp = path + ".XXXXXX";
    fd_ = ::mkstemp(temp.data());
    if (fd_ < 0)
        return fail(error, path);
    temp_ = temp;
    return true;
}

bool HostFileWriter::Write(const void* data, size_t size, std::string* error) {
    if (fd_ >= 0 && writeAll(fd_, data, size))
        return true;
    const int saved = errno;
    Discard();
    errno = saved;
    return fail(error, path_);
}

bool HostFileWriter::Link(const std::string& source, uint64_t* size) {
    if (fd_ < 0 || temp_.empty())
        return false;
    // The link takes the temporary file's place; the file written so far (nothing) goes.
    const std::string linked = temp_ + "-link";
    if (::link(source.c_str(), linked.c_str()) != 0)
        return false;
    struct stat st {};
    int fd = ::open(linked.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &st) != 0 || ::rename(linked.c_str(), temp_.c_str()) != 0) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(linked.c_str());
        return false;
    }
    ::close(fd_);
    fd_ = fd;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool HostFileWriter::Commit(std::string* error) {
    if (fd_ < 0) {
        errno = EBADF;
        return fail(error, path_);
    }
    bool ok = temp_.empty() || ::fchmod(fd_, 0644) == 0;
    int cause = errno;
    if (::close(fd_) != 0 && ok) {
        ok = false;
        cause = errno;
    }
    fd_ = -1;
    if (ok && !temp_.empty()) {
        if (::rename(temp_.c_str(), path_.c_str()) == 0) {
            temp_.clear();
        } else {
            ok = false;
            cause = errno;
        }
    }
    if (ok)
        return true;
    Discard();
    errno = cause;
    return fail(error, path_);
}

namespace {

// The public part of a device mode as far as its own sizes (dmSize, dmDriverExtra).
constexpr size_t kDmMinPublicSize = offsetof(DEVMODEW, dmFields);

} // namespace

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

bool HostPathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool HostMakeFolders(const std::string& path, std::string* error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !HostMakeFolders(path.substr(0, slash), error))
        return false;
    if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST)
        return true;
    if (error)
        *error = "cannot make '" + path + "': " + std::strerror(errno);
    return false;
}

void* HostLoadModule(const std::string& path, std::string* error) {
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module && error) {
        const char* why = ::dlerror();
        *error = why ? why : path + ": cannot be loaded";
    }
    return module;
}
