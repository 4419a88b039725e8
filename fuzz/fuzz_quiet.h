// Keeps what a target's code prints out of the run's log: its standard output and error go
// to /dev/null while an input runs, the sanitizers' reports still to the run's error output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

class FuzzQuiet {
  public:
    FuzzQuiet() {
        static const int saved = [] {
            const int fd = ::dup(2);
            __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
            return fd;
        }();
        static const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        saved_ = saved;
        ::fflush(stdout);
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    ~FuzzQuiet() {
        ::fflush(stdout);
        ::fflush(stderr);
        ::dup2(saved_, 2);
    }
    FuzzQuiet(const FuzzQuiet&) = delete;
    FuzzQuiet& operator=(const FuzzQuiet&) = delete;

  private:
    int saved_ = 2;
};
