#include "tests/support/host_run.h"

#include "tests/support/paths.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

int RunHost(const std::string& args, std::string* output) {
    return RunHostThrough("", args, output);
}

int RunHostThrough(const std::string& runner, const std::string& args, std::string* output) {
    std::string command =
        runner + (runner.empty() ? "'" : " '") + TestBinDir() + "/qorvhost' " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output->append(buffer, n);
    int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PipeReader::PipeReader(std::string path) : path_(std::move(path)) {
    thread_ = std::thread([this] {
        std::ifstream in(path_, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), {});
        read_ = true;
    });
}

PipeReader::~PipeReader() {
    Bytes();
}

const std::string& PipeReader::Bytes() {
    if (!thread_.joinable())
        return bytes_;
    // Opening the pipe's other end lets a reader waiting to open it go on, and closing it ends
    // its read. The open fails while no reader has the pipe open: until the reader is in its own
    // open, or once it is done.
    while (!read_) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        std::this_thread::yield();
    }
    thread_.join();
    return bytes_;
}
