// Internal to the platform stand-in: the rights of files and folders of the machine root, asked
// by every file call that opens, creates, deletes, renames or changes an entry. An entry's
// descriptor is the one set on it (SetFileSecurityW), else what it inherits from the nearest
// folder above with one; the system folders, ProgramData and the profiles carry the rights
// Windows gives them, and the rest of a drive grants everything.
#pragma once

#include "win/wintypes.h"

#include <string>

// Specific rights of files and folders.
constexpr DWORD kFileReadData = 0x0001;   // FILE_READ_DATA, FILE_LIST_DIRECTORY
constexpr DWORD kFileWriteData = 0x0002;  // FILE_WRITE_DATA, FILE_ADD_FILE
constexpr DWORD kFileAppendData = 0x0004; // FILE_APPEND_DATA, FILE_ADD_SUBDIRECTORY
constexpr DWORD kFileWriteEa = 0x0010;
constexpr DWORD kFileExecute = 0x0020; // FILE_EXECUTE, FILE_TRAVERSE
constexpr DWORD kFileDeleteChild = 0x0040;
constexpr DWORD kFileWriteAttributes = 0x0100;
constexpr DWORD kFileDelete = 0x00010000;
constexpr DWORD kFileWriteDac = 0x00040000;
constexpr DWORD kFileWriteOwner = 0x00080000;

// The rights a file open asks for (generic rights mapped), as far as they are checked.
DWORD PlatFileRightsOf(DWORD desiredAccess);
// Whether the caller's identity holds every one of `rights` on the entry at the host path (a
// folder when `folder`); false with ERROR_ACCESS_DENIED set.
bool PlatFileAllowed(const std::string& hostPath, bool folder, DWORD rights);
// Whether the caller may make a file (or a folder) at the host path: the right to add one to
// the folder that holds it.
bool PlatFileMayCreate(const std::string& hostPath, bool folder);
// After the caller made the entry at the host path: where what is made is its creator's
// (ProgramData), the entry's owner is recorded as the caller.
void PlatFileCreated(const std::string& hostPath);
// Whether the caller may delete the entry: DELETE on it or the right to delete children of its
// folder.
bool PlatFileMayDelete(const std::string& hostPath, bool folder);
// The descriptors set on an entry and on what lies below it follow its rename, and go with it
// when it is deleted.
void PlatFileSecurityMoved(const std::string& fromHost, const std::string& toHost);
void PlatFileSecurityRemoved(const std::string& hostPath);

// While one lives, the thread's file calls act with the system's identity: the spooler's own
// work that the real one does as SYSTEM.
class PlatAsSystem {
  public:
    PlatAsSystem();
    ~PlatAsSystem();
    PlatAsSystem(const PlatAsSystem&) = delete;
    PlatAsSystem& operator=(const PlatAsSystem&) = delete;
};
