// What the companion stand-ins share: their state folder in the machine root, the call log
// tests read, and small readers of their INI files. Each stand-in keeps its answers in plain
// INI files there, so tests and the host script every answer, failure and delay-free reply.
#pragma once

#include "win/windows.h"
#include "win/wintext.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// The folder of every stand-in's files.
constexpr char16_t kFolder[] = u"C:\\QorvStandIn\\";

inline std::u16string Path(const std::u16string& name) {
    return kFolder + name;
}

// Appends one line to C:\QorvStandIn\calls.log, the record of calls into the stand-ins; the
// folder is made when the log cannot be opened for want of it.
inline void Record(std::string line) {
    auto openLog = [] {
        return CreateFileW(u"C:\\QorvStandIn\\calls.log", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE file = openLog();
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND &&
        CreateDirectoryW(u"C:\\QorvStandIn", nullptr))
        file = openLog();
    if (file == INVALID_HANDLE_VALUE)
        return;
    SetFilePointer(file, 0, nullptr, FILE_END);
    line += '\n';
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

inline std::string Ansi(const std::u16string& text) {
    std::string out(text.size() * 2 + 1, '\0');
    ULONG written = 0;
    RtlUnicodeToMultiByteN(out.data(), static_cast<ULONG>(out.size() - 1), &written, text.c_str(),
                           static_cast<ULONG>(text.size() * sizeof(char16_t)));
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

inline std::u16string Wide(const std::string& text) {
    std::u16string out(text.size() + 1, u'\0');
    ULONG written = 0;
    RtlMultiByteToUnicodeN(out.data(), static_cast<ULONG>((out.size() - 1) * sizeof(char16_t)),
                           &written, text.c_str(), static_cast<ULONG>(text.size()));
    out.resize(std::char_traits<char16_t>::length(out.c_str()));
    return out;
}

// A value of an INI file; `found` tells an empty value from a missing one.
// Values are read whole up to 4,095 characters; a short one (nearly all) without a heap block.
inline std::u16string Read(const std::u16string& file, const char16_t* section, const char16_t* key,
                           bool* found = nullptr) {
    constexpr char16_t kMissing[] = u"\x01";
    WCHAR local[128];
    std::vector<WCHAR> heap;
    WCHAR* buffer = local;
    DWORD n = GetPrivateProfileStringW(section, key, kMissing, local, 128, file.c_str());
    if (n == 127) {
        heap.assign(4096, 0);
        buffer = heap.data();
        n = GetPrivateProfileStringW(section, key, kMissing, buffer, 4096, file.c_str());
    }
    const std::u16string text(buffer);
    const bool there = text != kMissing;
    if (found)
        *found = there;
    return there ? text : std::u16string();
}

inline bool Write(const std::u16string& file, const char16_t* section, const char16_t* key,
                  const char16_t* value) {
    CreateDirectoryW(u"C:\\QorvStandIn", nullptr);
    return WritePrivateProfileStringW(section, key, value, file.c_str()) != FALSE;
}

// A decimal (optionally negative) number; false for anything else.
inline bool Number(const std::u16string& text, int64_t* value) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == u'-';
    i = negative ? 1 : 0;
    if (i >= text.size())
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9' || v > (int64_t{1} << 40))
            return false;
        v = v * 10 + (text[i] - u'0');
    }
    *value = negative ? -v : v;
    return true;
}

// A comma-separated list of numbers; false when any element is not one.
inline bool Numbers(const std::u16string& text, std::vector<uint32_t>* values) {
    values->clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u',', start);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string part = text.substr(start, end - start);
        while (!part.empty() && part.front() == u' ')
            part.erase(part.begin());
        while (!part.empty() && part.back() == u' ')
            part.pop_back();
        int64_t v = 0;
        if (!Number(part, &v) || v < 0 || v > 0xFFFFFFFF)
            return false;
        values->push_back(static_cast<uint32_t>(v));
        start = end + 1;
    }
    return true;
}

// Bytes written as hexadecimal pairs, blanks between them allowed; false for anything else.
inline bool HexBytes(const std::u16string& text, std::vector<uint8_t>* bytes) {
    bytes->clear();
    bytes->reserve(text.size() / 2);
    static constexpr auto kDigits = [] {
        std::array<int8_t, 128> digits{};
        for (int c = 0; c < 128; ++c)
            digits[c] = static_cast<int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                   : -1);
        return digits;
    }();
    auto digit = [](char16_t c) -> int { return c < 128 ? kDigits[c] : -1; };
    for (size_t i = 0; i < text.size();) {
        if (text[i] == u' ') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || digit(text[i]) < 0 || digit(text[i + 1]) < 0)
            return false;
        bytes->push_back(static_cast<uint8_t>(digit(text[i]) * 16 + digit(text[i + 1])));
        i += 2;
    }
    return true;
}

} // namespace standin
