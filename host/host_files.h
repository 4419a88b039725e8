// The host's own files of this computer (outside the machine root): its input files, its output
// files and its modules. The files of the machine root go through the machine's calls
// (host_machine.h): only this file of the host calls the system's file functions.
#pragma once

#include "win/wintypes.h"

#include <cstddef>
#include <string>
#include <vector>

// Input limits: generous multiples of the largest real input of each kind.
constexpr size_t kHostMaxDescription = 8u << 20;   // model descriptions are about 50 KB
constexpr size_t kHostMaxSettingsFile = 8u << 20;  // settings files are about 60 KB
constexpr size_t kHostMaxReply = 1u << 20;         // printer replies are a few KB
constexpr size_t kHostMaxDevmode = 128u << 10;     // dmSize + dmDriverExtra is below 128 KB
constexpr size_t kHostMaxDeviceProfile = 1u << 20; // device profiles are about 1 KB

// Reads a regular file whole into *bytes. Anything else (a folder, a device, a pipe) and a
// file larger than maxBytes are refused without reading, as is a file that cannot be opened;
// false with a readable message then ("cannot read [KIND ]'PATH': why").
bool HostReadFile(const std::string& path, size_t maxBytes, std::string* bytes, std::string* error,
                  const char* kind = nullptr);

// A regular file read piece by piece, for an input of any size. Open refuses what HostReadFile
// refuses, with the same message; Read reads up to `size` bytes of the file's first Size()
// bytes (what it grows by is not read) and answers 0 at their end or on a failure, which
// Failure then names ("cannot read [KIND ]'PATH': why").
class HostFileReader {
  public:
    HostFileReader() = default;
    HostFileReader(const HostFileReader&) = delete;
    HostFileReader& operator=(const HostFileReader&) = delete;
    ~HostFileReader();
    bool Open(const std::string& path, std::string* error, const char* kind = nullptr);
    size_t Size() const { return size_; }
    size_t Read(void* buffer, size_t size);
    std::string Failure() const;

  private:
    std::string path_;
    const char* kind_ = nullptr;
    int fd_ = -1;
    size_t size_ = 0, read_ = 0;
    std::string why_; // why a read failed
};

// Reads a whole device mode from a file (at least the public header, and every byte its
// dmSize and dmDriverExtra claim); empty, with a message, otherwise.
std::vector<BYTE> HostReadDevmode(const std::string& path, std::string* error);

// Writes the bytes to path whole or not at all: a regular file (or a new one) is replaced only
// once the new bytes are complete; a device or pipe (/dev/stdout, a FIFO) is written to as it
// is, never replaced. False with a readable message otherwise.
bool HostWriteFileWhole(const std::string& path, const void* data, size_t size, std::string* error);
// A file written piece by piece with the same promise as HostWriteFileWhole: a regular file
// (or a new one) is replaced only by Commit, once every piece is in; a device or pipe is
// written to as it is. Without Commit nothing replaces the file.
class HostFileWriter {
  public:
    HostFileWriter() = default;
    HostFileWriter(const HostFileWriter&) = delete;
    HostFileWriter& operator=(const HostFileWriter&) = delete;
    ~HostFileWriter();
    bool Open(const std::string& path, std::string* error);
    bool Write(const void* data, size_t size, std::string* error);
    // Takes the whole content from the file `source` without copying it: `source` gets the
    // output's name too (a second link) where the output is a new regular file on the same
    // file system, its size in *size. False, the writer as it was, where it cannot.
    bool Link(const std::string& source, uint64_t* size);
    bool Commit(std::string* error);

  private:
    void Discard();
    std::string path_;
    std::string temp_; // empty when written in place
    int fd_ = -1;
};

// Whether a print job may be written to `output`: not when it is the input itself (the same
// file, also through a link or another path), nor when it is a file of another kind that holds
// something (a typo in -o must not replace a user's file). A job file, an empty file, a device
// or pipe and a name not yet taken may. False with a readable message otherwise.
bool HostJobOutputAllowed(const std::string& output, const std::string& input, std::string* error);

// Whether anything is at a path of this computer.
bool HostPathExists(const std::string& path);
// Makes a folder of this computer with its parents; false with a readable message
// ("cannot make 'PATH': why").
bool HostMakeFolders(const std::string& path, std::string* error);
// Loads a module of this computer (the host's own, beside the program); null with the loader's
// message.
void* HostLoadModule(const std::string& path, std::string* error);
