#include "host/host_files.h"

#include <cerrno>
#include <cstring>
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

bool fail(std::string* error, const std::string& path) {
    if (error)
        *error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
}

} // namespace

bool HostWriteFileWhole(const std::string& path, const void* data, size_t size,
                        std::string* error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return fail(error, path);
        }
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return fail(error, path);
        const bool ok = writeAll(fd, data, size);
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return ok || fail(error, path);
    }
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return fail(error, path);
    const bool written = writeAll(fd, data, size) && ::fchmod(fd, 0644) == 0;
    const int saved = errno;
    ::close(fd);
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        const int cause = written ? errno : saved;
        ::unlink(temp.c_str());
        errno = cause;
        return fail(error, path);
    }
    return true;
}
