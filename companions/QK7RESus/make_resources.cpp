// Writes the resource library's resources as C++ data, when the library is built:
//
//   QK7RESus_make FILE
//
// The library (QK7RESus.cpp) includes FILE and is then data only: loading it draws no picture
// and lays out no template, as loading a Windows resource library only maps its file.
#include "companions/QK7RESus/resources.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

// A type or name: MAKEINTRESOURCEW(n) or a wide literal.
std::string Id(const WCHAR* id) {
    if (IS_INTRESOURCE(id))
        return "MAKEINTRESOURCEW(" + std::to_string(reinterpret_cast<uintptr_t>(id)) + ")";
    std::string out = "u\"";
    for (; *id; ++id)
        out += static_cast<char>(*id);
    return out + "\"";
}

// A text as a wide literal: printable ASCII as it stands, the rest as universal names.
std::string WideLiteral(const WCHAR* text, size_t length) {
    std::string out = "u\"";
    char escape[16];
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\' && c != u'?') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(escape, sizeof escape, "\\x%04X\" u\"", static_cast<unsigned>(c));
            out += escape;
        }
    }
    return out + "\"";
}

// Bytes as a narrow literal in lines of 32: printable ASCII as it stands, the rest in octal of
// three digits (so a digit after one is never taken into it).
std::string ByteLiteral(const uint8_t* bytes, size_t size) {
    std::string out = "\"";
    char escape[8];
    for (size_t i = 0; i < size; ++i) {
        if (i > 0 && i % 32 == 0)
            out += "\"\n    \"";
        const uint8_t b = bytes[i];
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?') {
            out += static_cast<char>(b);
        } else {
            std::snprintf(escape, sizeof escape, "\\%03o", b);
            out += escape;
        }
    }
    return out + "\"";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: QK7RESus_make FILE\n");
        return 2;
    }
    const std::vector<QorvResource> table = MakeResources();
    // A string id given twice: the loader finds only the first text, so the second is lost.
    std::set<uintptr_t> strings;
    for (const QorvResource& r : table)
        if (r.type == RT_STRING && !strings.insert(reinterpret_cast<uintptr_t>(r.name)).second) {
            std::fprintf(stderr, "QK7RESus_make: string %s is given twice\n", Id(r.name).c_str());
            return 1;
        }
    std::string data;
    std::string entries;
    for (size_t i = 0; i < table.size(); ++i) {
        const QorvResource& r = table[i];
        if (r.type == RT_VERSION) {
            std::fprintf(stderr, "QK7RESus_make: a version resource is not data it can write\n");
            return 1;
        }
        const std::string name = "kData" + std::to_string(i);
        if (r.type == RT_STRING)
            data += "const char16_t " + name +
                    "[] = " + WideLiteral(static_cast<const WCHAR*>(r.data), r.size) + ";\n";
        else
            data += "const char " + name + "[] =\n    " +
                    ByteLiteral(static_cast<const uint8_t*>(r.data), r.size) + ";\n";
        entries += "    {" + Id(r.type) + ", " + Id(r.name) + ", " + std::to_string(r.language) +
                   ", " + name + ", " + std::to_string(r.size) + "},\n";
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << "// Made by QK7RESus_make from the descriptions in companions/QK7RESus.\n"
        << data << "const QorvResource kResources[] = {\n"
        << entries << "};\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "QK7RESus_make: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
