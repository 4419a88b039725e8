// A small module for the loader and resource tests: it counts its attach and detach calls in
// the process environment (so the counts outlive the module), exports one function, and
// carries strings in three languages, a bitmap, a named resource and a version; and two
// pictures and three texts of the drawing and localized-strings tests.
#include "win/resource_table.h"
#include "win/windows.h"

#include <iterator>

namespace {

void Count(const char16_t* variable) {
    WCHAR text[16] = {};
    int n = 0;
    if (GetEnvironmentVariableW(variable, text, 16) > 0)
        for (const WCHAR* p = text; *p >= u'0' && *p <= u'9'; ++p)
            n = n * 10 + (*p - u'0');
    wsprintfW(text, W("%d"), n + 1);
    SetEnvironmentVariableW(variable, text);
}

constexpr WORD kEnglish = 0x0409;
constexpr WORD kEnglishUk = 0x0809;
constexpr WORD kJapanese = 0x0411;
constexpr WORD kNeutral = 0x0000;

const BYTE kBitmapUs[] = {'B', 'M', 'u', 's'};
const BYTE kBitmapNeutral[] = {'B', 'M', 'n', 'e', 'u'};
const BYTE kCustom[] = {1, 2, 3};

// Pictures of the drawing tests, packed bitmaps (header, colour table, bottom-up rows).
// 6010: 4 x 2 pixels, 4 bits, three colours: green (its first pixel, the key), red, white.
// The same picture stands for the text sample of the density dialog (6982, neutral library).
const BYTE kPicture4[] = {
    40,   0,    0,    0, 4,    0,    0,    0, 2,    0,    0,    0,
    1,    0,    4,    0, // size, width, height, planes, bits
    0,    0,    0,    0, 0,    0,    0,    0, 0,    0,    0,    0,
    0,    0,    0,    0,                      // uncompressed, sizes, resolution
    3,    0,    0,    0, 0,    0,    0,    0, // three colours
    0x00, 0xFF, 0x00, 0, 0x00, 0x00, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, // blue, green, red order
    0x01, 0x10, 0,    0,                                           // bottom row: key red red key
    0x02, 0x20, 0,    0,                                           // top row: key white white key
};
// 6011: 2 x 2 pixels, 24 bits: the default key colour (red 0xCC, blue 0x33) and others.
const BYTE kPicture24[] = {
    40,   0,    0,    0,    2,    0,    0, 0, 2, 0, 0, 0, 1, 0, 24, 0, //
    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0,  0, //
    0,    0,    0,    0,    0,    0,    0, 0,                          //
    0x33, 0x00, 0xCC, 0xFF, 0x00, 0x00, 0, 0,                          // bottom row: key, blue
    0xFF, 0xFF, 0xFF, 0x33, 0x00, 0xCC, 0, 0,                          // top row: white, key
};

const QorvVersionString kVersionStrings[] = {
    {W("FileVersion"), W("3.22.0.7")},
    {W("ProductName"), W("Test module")},
};
const QorvVersionResource kVersion = {
    {VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION, 0x00030016, 0x00000007, 0x00030016, 0x00000007, 0x3F, 0,
     VOS_NT_WINDOWS32, VFT_DLL, 0, 0, 0},
    kEnglish,
    1200,
    2,
    kVersionStrings,
};

#define STR(id, lang, text)                                                                        \
    { RT_STRING, MAKEINTRESOURCEW(id), lang, text, sizeof(text) / 2 - 1 }

const QorvResource kResources[] = {
    STR(1, kEnglish, W("Hello")),
    STR(1, kJapanese, W("こんにちは")),
    STR(1, kNeutral, W("Hello (neutral)")),
    STR(2, kEnglish, W("Second")),
    STR(17, kNeutral, W("Seventeen")),
    STR(20, kJapanese, W("日本語のみ")),
    STR(15000, kEnglish, W("Page")),
    STR(15001, kEnglish, W("of")),
    STR(15002, kEnglish, W("Printed")),
    {RT_BITMAP, MAKEINTRESOURCEW(6010), kEnglish, kPicture4, sizeof(kPicture4)},
    {RT_BITMAP, MAKEINTRESOURCEW(6011), kEnglish, kPicture24, sizeof(kPicture24)},
    {RT_BITMAP, MAKEINTRESOURCEW(6982), kEnglish, kPicture4, sizeof(kPicture4)},
    {RT_BITMAP, MAKEINTRESOURCEW(100), kEnglish, kBitmapUs, sizeof(kBitmapUs)},
    {RT_BITMAP, MAKEINTRESOURCEW(100), kNeutral, kBitmapNeutral, sizeof(kBitmapNeutral)},
    {RT_BITMAP, MAKEINTRESOURCEW(101), kEnglishUk, kBitmapUs, sizeof(kBitmapUs)},
    {W("CUSTOM"), W("DATA"), kNeutral, kCustom, sizeof(kCustom)},
    {RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO), kEnglish, &kVersion, sizeof(kVersion)},
};

} // namespace

QORV_RESOURCE_DIRECTORY(kResources, std::size(kResources));

QORV_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        Count(W("TESTMOD_ATTACH"));
        WCHAR refuse[4] = {};
        if (GetEnvironmentVariableW(W("TESTMOD_REFUSE"), refuse, 4) > 0 && refuse[0] == u'1')
            return FALSE;
    } else if (reason == DLL_PROCESS_DETACH) {
        Count(W("TESTMOD_DETACH"));
    }
    return TRUE;
}

QORV_EXPORT int TestModAnswer() {
    return 42;
}

// Loads a module by name from inside this module, as a driver loads its companions.
QORV_EXPORT HMODULE TestModLoad(LPCWSTR name) {
    return LoadLibraryW(name);
}
