// The FNV-1a hash of a resource's bytes: the resource generator lists it for each resource
// and the status client prints it for what the DLL answers, so that the two lists compare.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint32_t ResourceHash(const void* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        h ^= static_cast<const uint8_t*>(data)[i];
        h *= 16777619u;
    }
    return h;
}
