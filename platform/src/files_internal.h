// Internal to the file services: pieces shared by handles, copies, searches and mappings.
#pragma once

#include "win/winfile.h"

#include <string>

struct stat;

// The Windows error for a failed host call on the host path.
DWORD PlatErrorFromErrno(int err, const std::string& host);
// Attributes of a host entry as Windows reports them.
DWORD PlatAttributesOf(const struct stat& st);
void PlatFillFindData(const std::string& host, const std::u16string& name, WIN32_FIND_DATAW* data);
// False while a handle of this process holds the file without FILE_SHARE_DELETE.
bool PlatSharingAllowsDelete(const std::string& host);
// The descriptor and access of a file handle, or -1.
int PlatFileDescriptor(HANDLE file, DWORD* access);
