// Runs the built qorvhost as a separate program.
#pragma once

#include <atomic>
#include <string>
#include <thread>

// Runs "qorvhost ARGS" (ARGS as a shell would split them) and answers its exit code (-1 when
// it did not end normally); *output receives what it printed on stdout and stderr.
int RunHost(const std::string& args, std::string* output);
// As RunHost, through RUNNER: a command, with its options, that runs the program after it (one
// that changes the user, say); empty, the program runs as it is.
int RunHostThrough(const std::string& runner, const std::string& args, std::string* output);

// Reads, on a thread of its own, what a program writes into the named pipe at PATH.
class PipeReader {
  public:
    explicit PipeReader(std::string path);
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    ~PipeReader();
    // The bytes read, once the writer has ended. A writer that never opened the pipe (a program
    // that failed first) leaves nothing to read rather than a reader waiting for ever.
    const std::string& Bytes();

  private:
    std::string path_;
    std::string bytes_;
    std::atomic<bool> read_{false};
    std::thread thread_;
};
