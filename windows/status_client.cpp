// A status monitor's use of QK770d64.dll on Windows, loaded from the program's folder.
//
//   status_client REPLYFILE [LANGUAGE]   prints what `qorvhost status` prints on Linux
//   status_client --resources LISTING    answers each line of the listing the resource-script
//                                        generator wrote, from the loaded library
//
// Exit code 0 when every call answered; 1 on a failure (with a message on stderr).
#include "host/status_report.h"
#include "interfaces/qk770d64.h"
#include "resource_hash.h"
#include "win/windows.h"

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The text of string `id` in exactly `language`, from its block of 16 counted strings.
bool FindString(HMODULE module, LANGID language, UINT id, const WCHAR** text, size_t* length) {
    // String tables are stored in blocks of 16, and the blocks are numbered from 1. Id 37 is in
    // block 37 / 16 + 1 = 3, at place 37 % 16 = 5.
    HRSRC found = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), language);
    const auto* at =
        found ? static_cast<const WCHAR*>(LockResource(LoadResource(module, found))) : nullptr;
    if (!at)
        return false;
    // Each string is a length word followed by that many characters, with no terminator, so the
    // only way to a string is to step over those before it. An unused place is a single zero word
    // and moves the pointer on by one.
    for (UINT i = 0; i < id % 16; ++i)
        at += 1 + *at;
    *length = *at;
    *text = at + 1;
    // An id with no string in an existing block has length zero, so it counts as not found, just
    // like a missing block.
    return *length != 0;
}

// Answers one line of the listing in its own form; false when the library cannot answer it.
bool Answer(HMODULE module, const PatExports& lib, const std::string& request, std::string* out) {
    std::istringstream in(request);
    std::string kind;
    in >> kind;
    // snprintf cuts a longer answer to the 159 characters that fit before the terminator.
    char line[160];
    if (kind == "string") {
        // The generator writes the language in hexadecimal and the id in decimal, so the stream
        // has to switch base between them: "string 0409 37" gives 0x409 and 37. The hash that ends
        // the listed line is not read; it is computed afresh from the library's text.
        unsigned language = 0, id = 0;
        in >> std::hex >> language >> std::dec >> id;
        const WCHAR* text = nullptr;
        size_t length = 0;
        if (!FindString(module, static_cast<LANGID>(language), id, &text, &length))
            return false;
        std::snprintf(line, sizeof line, "string %04X %u %08X", language, id,
                      ResourceHash(text, length * sizeof(WCHAR)));
    } else if (kind == "bitmap") {
        std::string name;
        in >> name;
        // The name goes on as listed, because the resource calls take "#12" as the number 12. Type
        // 2 is RT_BITMAP, spelt here for the ANSI call.
        HRSRC found = FindResourceA(module, name.c_str(), MAKEINTRESOURCEA(2));
        HGLOBAL dib = lib.PatLoadDIBitmap(name.c_str());
        HBITMAP bitmap = lib.PatLoadBitmap(name.c_str());
        BITMAP shape{};
        if (!found || !dib || !bitmap || !GetObjectW(bitmap, sizeof shape, &shape) ||
            !LockResource(dib))
            return false;
        const DWORD size = SizeofResource(module, found);
        const void* bytes = LockResource(dib); // the library's resource, not a copy
        LONG width, height;
        // A packed DIB begins with its info header, which holds the width at byte 4 and the height
        // at byte 8.
        std::memcpy(&width, static_cast<const BYTE*>(bytes) + 4, 4);
        std::memcpy(&height, static_cast<const BYTE*>(bytes) + 8, 4);
        // A size mismatch still counts as an answer: it only adds a suffix, which makes the line
        // differ from the listed one.
        const bool same = shape.bmWidth == width && shape.bmHeight == height;
        std::snprintf(line, sizeof line, "bitmap %s %u %08X%s", name.c_str(),
                      static_cast<unsigned>(size), ResourceHash(bytes, size),
                      same ? "" : " (the bitmap's size differs)");
        DeleteObject(bitmap);
    } else {
        // The version calls take a file's path instead of a module handle. Any kind other than
        // string and bitmap comes this way, and an unknown one is turned down only after the block
        // has been read.
        WCHAR path[MAX_PATH];
        DWORD handle = 0;
        GetModuleFileNameW(module, path, MAX_PATH);
        std::string block(GetFileVersionInfoSizeW(path, &handle), '\0');
        if (block.empty() ||
            !GetFileVersionInfoW(path, 0, static_cast<DWORD>(block.size()), block.data()))
            return false;
        if (kind == "version") {
            // VerQueryValueW points this into `block`, so it is valid only as long as that buffer.
            VS_FIXEDFILEINFO* f = nullptr;
            UINT length = 0;
            PatVersionInfo info{sizeof info, 0, {}, {}};
            if (!VerQueryValueW(block.data(), W("\\"), reinterpret_cast<void**>(&f), &length) ||
                !lib.PatGetDllVersion(&info))
                return false;
            const DWORD expected = (HIWORD(f->dwFileVersionMS) & 0xFF) << 24 |
                                   (LOWORD(f->dwFileVersionMS) & 0xFF) << 16 |
                                   (HIWORD(f->dwFileVersionLS) & 0xFF) << 8 |
                                   (LOWORD(f->dwFileVersionLS) & 0xFF);
            std::snprintf(line, sizeof line, "version %08X %08X %08X %08X %X %X%s",
                          static_cast<unsigned>(f->dwFileVersionMS),
                          static_cast<unsigned>(f->dwFileVersionLS),
                          static_cast<unsigned>(f->dwProductVersionMS),
                          static_cast<unsigned>(f->dwProductVersionLS),
                          static_cast<unsigned>(f->dwFileOS), static_cast<unsigned>(f->dwFileType),
                          info.fileVersion == expected ? "" : " (PatGetDllVersion differs)");
        } else if (kind == "version-string") {
            std::string translation, key;
            in >> translation >> key;
            // The translation is the eight hex digits of language and code page as the generator
            // wrote them, which is also the name of the string block.
            const std::string query = "\\StringFileInfo\\" + translation + "\\" + key;
            char* value = nullptr;
            UINT length = 0;
            if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value),
                                &length))
                return false;
            std::snprintf(line, sizeof line, "version-string %s %s %s", translation.c_str(),
                          key.c_str(), value);
        } else {
            // A blank line ends here too, since its kind is empty, and so counts as unanswered.
            return false;
        }
    }
    *out = line;
    return true;
}

// Goes on after an unanswered line, so one run reports them all. The result reflects only lines
// without an answer; differing hashes show up when the output is compared with the listing.
int Resources(HMODULE module, const PatExports& lib, const char* listing) {
    std::ifstream in(listing);
    if (!in) {
        std::fprintf(stderr, "status_client: cannot read '%s'\n", listing);
        return 1;
    }
    int failures = 0;
    for (std::string request, answer; std::getline(in, request);) {
        if (Answer(module, lib, request, &answer)) {
            std::printf("%s\n", answer.c_str());
        } else {
            // This goes to stdout in the place of the answer, which keeps the output in step with
            // the listing line by line.
            std::printf("%s: no answer (error %u)\n", request.c_str(),
                        static_cast<unsigned>(GetLastError()));
            ++failures;
        }
    }
    return failures ? 1 : 0;
}

int Status(const PatExports& lib, const char* path, const char* language) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    // Reading through rdbuf leaves the state of `in` alone, so this catches a file that did not
    // open. An empty file passes and is handled as an empty reply.
    if (!in) {
        std::fprintf(stderr, "status_client: cannot read '%s'\n", path);
        return 1;
    }
    std::string deviceId, pjl;
    status_report::SplitReply(content.str(), &deviceId, &pjl);
    // The locale is set before the report is made, and an unknown language ends with 2, the code
    // for wrong usage.
    if (!lib.PatSetLocale(language)) {
        std::fprintf(stderr, "status_client: unknown language '%s'\n", language);
        return 2;
    }
    return status_report::Report(lib, "status_client", path, deviceId, pjl, language);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: status_client REPLYFILE [LANGUAGE] | --resources LISTING\n");
        return 2;
    }
    // Lines end in LF, as on Linux.
    _setmode(_fileno(stdout), _O_BINARY);
    HMODULE module = LoadLibraryW(W("QK770d64.dll"));
    PatExports lib{};
    if (!module) {
        std::fprintf(stderr, "status_client: cannot load QK770d64.dll (error %u)\n",
                     static_cast<unsigned>(GetLastError()));
        return 1;
    }
    // The binding yields the name of a missing export, or null once `lib` is complete; nothing may
    // be called through `lib` before that.
    if (const char* missing = PatBindExports(module, &lib)) {
        std::fprintf(stderr, "status_client: QK770d64.dll lacks its export %s\n", missing);
        return 1;
    }
    // Without a listing, --resources gives 2. Any other first argument is taken as a reply file,
    // with EN as the default language.
    const int code = std::strcmp(argv[1], "--resources") == 0
                         ? (argc == 3 ? Resources(module, lib, argv[2]) : 2)
                         : Status(lib, argv[1], argc == 3 ? argv[2] : "EN");
    // The entries of `lib` point into the module, so it is unloaded only after the last call
    // through them.
    FreeLibrary(module);
    return code;
}
