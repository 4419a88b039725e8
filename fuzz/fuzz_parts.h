// Inputs made of several files: the parts of an input, split at each line "====".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The input's first `n` parts (fewer when the input has fewer; the last takes the rest).
inline std::vector<std::string_view> FuzzParts(const uint8_t* data, size_t size, size_t n) {
    static constexpr std::string_view kMark = "\n====\n";
    std::vector<std::string_view> parts;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (parts.size() + 1 < n) {
        const size_t at = rest.find(kMark);
        if (at == std::string_view::npos)
            break;
        parts.push_back(rest.substr(0, at));
        rest.remove_prefix(at + kMark.size());
    }
    parts.push_back(rest);
    return parts;
}
