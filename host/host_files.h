// The files a command reads and writes by the paths its user gives: files of this computer (its
// input files, its output files and its modules) and files of the machine root. Only this file of
// the host calls the system's file functions; the machine's files go through the machine's own
// calls, with its user's rights, beneath the root.
#pragma once

#include "win/wintypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Input limits: generous multiples of the largest real input of each kind.
constexpr size_t kHostMaxDescription = 8u << 20;   // model descriptions are about 50 KB
constexpr size_t kHostMaxSettingsFile = 8u << 20;  // settings files are about 60 KB
constexpr size_t kHostMaxReply = 1u << 20;         // printer replies are a few KB
constexpr size_t kHostMaxDevmode = 128u << 10;     // dmSize + dmDriverExtra is below 128 KB
constexpr size_t kHostMaxDeviceProfile = 1u << 20; // device profiles are about 1 KB

// ---- Where a path a command is given lies

// A path names a file of the machine root by its full drive path ("C:\..."), else a file of this
// computer. A path of this computer that lies in the machine root (a link followed, as a read or
// a write reaches it) is the machine's file it is: one on a drive is that drive's path
// ("<root>/c/Users/x" is "C:\Users\x"), read and written with the machine's rights; one in the
// machine's own state or shares is refused. So is a path of Windows' form that is no full drive
// path ("C:x", "\\server\share\x", "\\?\C:\x", "a\b"), which would otherwise name a file of
// this computer of that strange name.
struct HostPlace {
    std::u16string machine; // the machine's file, when the path names one
    std::string host;       // else the file of this computer
};
// Whether a path is of Windows' form but no full drive path; *why then says so ("'PATH' is no
// full drive path of the machine root (C:\...) and no path of this computer").
bool HostPathMalformed(const std::string& path, std::string* why);
// Where a path lies. With followLast a link as its last part is followed (what a read reaches),
// else the link is what lies there (what a write replaces). False with why for a path refused.
bool HostPlaceOf(const std::string& path, bool followLast, HostPlace* place, std::string* why);

// ---- Reading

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
    HANDLE machine_ = nullptr; // a file of the machine root
    size_t size_ = 0, read_ = 0;
    std::string why_; // why a read failed
};

// A file read by a reader that opens it by its path (the print road's document front ends): a
// file of the machine root is copied, read with its user's rights, into a temporary file of this
// computer with the same extension, removed with this object; any other is read where it is.
class HostLocalFile {
  public:
    HostLocalFile() = default;
    HostLocalFile(const HostLocalFile&) = delete;
    HostLocalFile& operator=(const HostLocalFile&) = delete;
    ~HostLocalFile();
    bool Open(const std::string& path, std::string* error, const char* kind = nullptr);
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    int tempFolder_ = -1; // the temporary copy's folder, held: the copy is removed beneath it
};

// Reads a whole device mode from a file (at least the public header, and every byte its
// dmSize and dmDriverExtra claim); empty, with a message, otherwise.
std::vector<BYTE> HostReadDevmode(const std::string& path, std::string* error);

// Files of the machine root named by their Windows paths ("C:\..."), read and written through the
// machine's own file calls, with the caller's rights and beneath the root: the same promises as
// HostReadFile and HostWriteFileWhole, the messages naming the Windows path. Within answers
// whether the file can be read and is no larger than maxBytes.
bool HostReadMachineFile(const std::u16string& path, size_t maxBytes, std::string* bytes,
                         std::string* error, const char* kind = nullptr);
bool HostMachineFileWithin(const std::u16string& path, size_t maxBytes, std::string* error,
                           const char* kind = nullptr);
bool HostWriteMachineFile(const std::u16string& path, const void* data, size_t size,
                          std::string* error);

// ---- Writing

// Writes the bytes to path whole or not at all: a regular file (or a new one) is replaced only
// once the new bytes are complete; a device or pipe (/dev/stdout, a FIFO) is written to as it
// is, never replaced. False with a readable message otherwise.
bool HostWriteFileWhole(const std::string& path, const void* data, size_t size, std::string* error);
// A file written piece by piece with the same promise as HostWriteFileWhole: a regular file
// (or a new one) is replaced only by Commit, once every piece is in; a device or pipe is
// written to as it is. Without Commit nothing replaces the file. A file of this computer is
// written beneath its folder, opened once.
class HostFileWriter {
  public:
    HostFileWriter() = default;
    HostFileWriter(const HostFileWriter&) = delete;
    HostFileWriter& operator=(const HostFileWriter&) = delete;
    ~HostFileWriter();
    bool Open(const std::string& path, std::string* error);
    bool Open(const std::u16string& machinePath, std::string* error);
    bool Write(const void* data, size_t size, std::string* error);
    // Takes the whole content from the file `source` without copying it: `source` gets the
    // output's name too (a second link) where the output is a new regular file of this computer
    // on the same file system, its size in *size. False, the writer as it was, where it cannot.
    bool Link(const std::string& source, uint64_t* size);
    bool Commit(std::string* error);

  private:
    void Discard();
    bool Fail(std::string* error, int cause);
    std::string path_;           // as named
    std::string name_, temp_;    // in folder_; temp_ empty when written in place
    int folder_ = -1, fd_ = -1;  // a file of this computer
    std::u16string machine_;     // a file of the machine root, written as machineTemp_
    std::u16string machineTemp_; // first
    HANDLE handle_ = nullptr;
};

// ---- What a command may write over

// What a command writes into a file its user names, for the rule that keeps a user's other files:
// what such a file is called, and how one is told by its first bytes.
struct HostFileKind {
    const char* name; // "a print job"
    const char* noun; // "the job", which would replace an input
    size_t head;      // how many first bytes `is` is given (all of a smaller file)
    bool (*is)(const std::string& head, uint64_t size);
};
extern const HostFileKind kHostJobFile;      // a job stream, as print writes it
extern const HostFileKind kHostPngFile;      // a PNG picture
extern const HostFileKind kHostDevmodeFile;  // a device mode, its sizes its length
extern const HostFileKind kHostSettingsFile; // a settings file (an INI with its version)
extern const HostFileKind kHostSettingsList; // a settings file's list (an INI of files)

// A file the command reads, and what it is to the command ("the document being printed").
struct HostInputFile {
    std::string path;
    const char* role;
};
// A file the command writes, its kind and how the command line names it ("output with -o",
// "FILE"), for the message that says to name another.
struct HostOutputFile {
    std::string path;
    const HostFileKind* kind;
    const char* option;
};
// Whether a command may write its output: a file of the machine root only where its user may
// write and under a name Windows allows; never over one of its inputs (the same file, also through
// a link or another path); never over an existing file of another kind that holds something (a
// typo must not replace a user's file), unless `force`. A file of its kind, an empty file, a
// folder (which the writer refuses), a device or pipe and a name not yet taken may be written.
// False with a readable message otherwise.
bool HostOutputAllowed(const HostOutputFile& output, const std::vector<HostInputFile>& inputs,
                       bool force, std::string* error);
// The files a command was given, checked before it does anything: each path's form (exit
// status 2 for a malformed one), each input's place, then each output (HostOutputAllowed). Prints
// "qorvhost COMMAND: WHY; NOTHING" and answers the exit status; 0 when the command may go on.
// Empty paths are left out.
int HostCheckFiles(const char* command, const std::vector<HostInputFile>& inputs,
                   const std::vector<HostOutputFile>& outputs = {}, bool force = false,
                   const char* nothing = "nothing was written");

// ---- Folders and modules

// Whether anything is at a path.
bool HostPathExists(const std::string& path);
// Makes a folder with its parents; false with a readable message ("cannot make 'PATH': why").
bool HostMakeFolders(const std::string& path, std::string* error);
// Loads a module of this computer (the host's own, beside the program); null with the loader's
// message.
void* HostLoadModule(const std::string& path, std::string* error);
