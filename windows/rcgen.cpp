// Writes a module's resources as a resource script for the Windows build, from the resource
// directory the stand-in reads (linked in with the module's resource sources), and the listing
// of what the Windows module must answer for them (see windows/status_client.cpp):
//
//   rcgen OUTDIR NAME   ->  OUTDIR/NAME.rc, OUTDIR/NAME/*.bmp, OUTDIR/NAME.expected
//
// Strings become one string table a language, bitmaps files of their packed DIBs, the version
// its VERSIONINFO block, every other resource of a numbered type (templates, icons, cursors,
// menus) a file of its bytes under that type.
#include "resource_hash.h"
#include "win/resource_table.h"
#include "win/windows.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

extern "C" const QorvResourceDirectory qorvResourceDirectory;

namespace {

// A UTF-16 text as a wide literal of the script: ASCII as it stands, the rest escaped.
std::string Literal(const WCHAR* text, size_t length) {
    std::string out = "L\"";
    char escape[16];
    for (size_t i = 0; i < length; ++i) {
        const unsigned c = text[i];
        if (c == '"') {
            out += "\"\"";
        } else if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(escape, sizeof escape, "\\x%04x", c);
            out += escape;
        }
    }
    return out + "\"";
}

std::string Ascii(const WCHAR* text) {
    std::string out;
    for (; *text; ++text)
        out += static_cast<char>(*text);
    return out;
}

std::string Version(DWORD ms, DWORD ls) {
    return std::to_string(HIWORD(ms)) + "," + std::to_string(LOWORD(ms)) + "," +
           std::to_string(HIWORD(ls)) + "," + std::to_string(LOWORD(ls));
}

// The script's LANGUAGE statement of a LANGID (primary, sub-language).
std::string Language(WORD language) {
    return "LANGUAGE " + std::to_string(language & 0x3FF) + ", " + std::to_string(language >> 10) +
           "\n";
}

// A resource's name in the script: its number, or its name.
std::string Name(const WCHAR* name) {
    return IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<uintptr_t>(name)) : Ascii(name);
}

bool Is(const WCHAR* type, const WCHAR* wanted) {
    return IS_INTRESOURCE(type) && type == wanted;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rcgen OUTDIR NAME\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const std::string name = argv[2];
    const QorvResourceDirectory& directory = qorvResourceDirectory;
    std::filesystem::create_directories(dir / name);
    std::ostringstream rc, expected;
    rc << "// The resources of " << name << ", written by rcgen from the module's tables.\n\n";
    std::map<WORD, std::ostringstream> tables;
    int language = -1; // of the statements written last
    for (DWORD i = 0; i < directory.count; ++i) {
        const QorvResource& r = directory.entries[i];
        if (Is(r.type, RT_STRING)) {
            const auto id = static_cast<unsigned>(reinterpret_cast<uintptr_t>(r.name));
            const auto* text = static_cast<const WCHAR*>(r.data);
            tables[r.language] << "    " << id << ", " << Literal(text, r.size) << "\n";
            char line[64];
            std::snprintf(line, sizeof line, "string %04X %u %08X\n", r.language, id,
                          ResourceHash(text, r.size * sizeof(WCHAR)));
            expected << line;
        } else if (Is(r.type, RT_BITMAP)) {
            const std::string bitmap = Name(r.name);
            // A bitmap file: its 14-byte header, then the packed DIB; the bits follow the
            // header and the colour table.
            const auto* dib = static_cast<const BYTE*>(r.data);
            DWORD headerSize, colours;
            std::memcpy(&headerSize, dib, 4);
            std::memcpy(&colours, dib + 32, 4);
            const DWORD fileSize = 14 + r.size, bits = 14 + headerSize + 4 * colours;
            BYTE head[14] = {'B', 'M'};
            std::memcpy(head + 2, &fileSize, 4);
            std::memcpy(head + 10, &bits, 4);
            std::ofstream file(dir / name / (bitmap + ".bmp"), std::ios::binary);
            file.write(reinterpret_cast<const char*>(head), sizeof head);
            file.write(reinterpret_cast<const char*>(dib), r.size);
            if (r.language != language)
                rc << Language(r.language);
            language = r.language;
            rc << bitmap << " BITMAP \"" << name << "/" << bitmap << ".bmp\"\n";
            char line[128];
            // A numbered bitmap is asked for as "#N", as the platform's resource calls take it.
            std::snprintf(line, sizeof line, "bitmap %s%s %u %08X\n",
                          IS_INTRESOURCE(r.name) ? "#" : "", bitmap.c_str(),
                          static_cast<unsigned>(r.size), ResourceHash(dib, r.size));
            expected << line;
        } else if (Is(r.type, RT_VERSION)) {
            const auto& v = *static_cast<const QorvVersionResource*>(r.data);
            const VS_FIXEDFILEINFO& f = v.fixed;
            char translation[16];
            std::snprintf(translation, sizeof translation, "%04X%04X", v.language, v.codePage);
            rc << "\n"
               << Language(v.language) << "1 VERSIONINFO\n"
               << "FILEVERSION " << Version(f.dwFileVersionMS, f.dwFileVersionLS) << "\n"
               << "PRODUCTVERSION " << Version(f.dwProductVersionMS, f.dwProductVersionLS) << "\n"
               << "FILEFLAGSMASK " << f.dwFileFlagsMask << "\nFILEFLAGS " << f.dwFileFlags
               << "\nFILEOS " << f.dwFileOS << "\nFILETYPE " << f.dwFileType << "\nFILESUBTYPE "
               << f.dwFileSubtype << "\nBEGIN\n    BLOCK \"StringFileInfo\"\n    BEGIN\n"
               << "        BLOCK \"" << translation << "\"\n        BEGIN\n";
            for (DWORD s = 0; s < v.stringCount; ++s) {
                const std::string key = Ascii(v.strings[s].key);
                const std::string value = Ascii(v.strings[s].value);
                rc << "            VALUE \"" << key << "\", \"" << value << "\"\n";
                expected << "version-string " << translation << " " << key << " " << value << "\n";
            }
            rc << "        END\n    END\n    BLOCK \"VarFileInfo\"\n    BEGIN\n"
               << "        VALUE \"Translation\", " << v.language << ", " << v.codePage
               << "\n    END\nEND\n";
            char line[96];
            std::snprintf(line, sizeof line, "version %08X %08X %08X %08X %X %X\n",
                          f.dwFileVersionMS, f.dwFileVersionLS, f.dwProductVersionMS,
                          f.dwProductVersionLS, f.dwFileOS, f.dwFileType);
            expected << line;
        } else if (IS_INTRESOURCE(r.type)) {
            // Any other numbered type (dialog templates, icons and their groups, cursors,
            // menus): its bytes as they are, as the platform keeps them in the module.
            const auto type = static_cast<unsigned>(reinterpret_cast<uintptr_t>(r.type));
            const std::string file = std::to_string(type) + "-" + Name(r.name) + ".bin";
            std::ofstream(dir / name / file, std::ios::binary)
                .write(static_cast<const char*>(r.data), r.size);
            if (r.language != language)
                rc << Language(r.language);
            language = r.language;
            rc << Name(r.name) << " " << type << " \"" << name << "/" << file << "\"\n";
            char line[128];
            std::snprintf(line, sizeof line, "resource %u %s%s %u %08X\n", type,
                          IS_INTRESOURCE(r.name) ? "#" : "", Name(r.name).c_str(),
                          static_cast<unsigned>(r.size), ResourceHash(r.data, r.size));
            expected << line;
        } else {
            std::fprintf(stderr, "rcgen: %s has a resource of a type the script does not take\n",
                         name.c_str());
            return 1;
        }
    }
    for (const auto& [table, rows] : tables)
        rc << "\n" << Language(table) << "STRINGTABLE\nBEGIN\n" << rows.str() << "END\n";
    std::ofstream(dir / (name + ".rc")) << rc.str();
    std::ofstream(dir / (name + ".expected")) << expected.str();
    return 0;
}
