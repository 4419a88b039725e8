// A job stream read back into readable lines: its blocks, the PJL lines of its command
// groups and every record of its page stream with its fields. Written from the formats of the
// blocks and records, so that it checks what the driver writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct JobDamage {
    size_t offset = 0;  // where in the stream the damage starts
    std::string reason; // what is wrong there
};

// Appends the listing to *listing. False at the first damage (a block or record that does not
// fit its format or the bytes there), with where and why in *damage; the listing then ends
// before it.
bool DecodeJob(const uint8_t* data, size_t size, std::string* listing, JobDamage* damage);
