// Writing the host's output files.
#pragma once

#include <cstddef>
#include <string>

// Writes the bytes to path whole or not at all: a regular file (or a new one) is replaced only
// once the new bytes are complete; a device or pipe (/dev/stdout, a FIFO) is written to as it
// is, never replaced. False with a readable message otherwise.
bool HostWriteFileWhole(const std::string& path, const void* data, size_t size, std::string* error);
