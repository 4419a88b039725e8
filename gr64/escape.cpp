// DrvEscape: the standard escapes, the page-geometry query and the private escapes through
// which companion software hands job values to a job. Every escape checks the sizes of its
// buffers before it reads or writes them.
#include "common/base/decimal.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "gr64/ddi.h"
#include "gr64/header.h"
#include "gr64/stream.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The failure value of the copy-count and pass-through escapes; the other handlers fail with 0.
constexpr ULONG kEscapeError = 0xFFFFFFFF;
constexpr char kTechnology[] = "QORV";
constexpr char kKernelName[] = "GRKERNEL.LIB MASTER 1.66.07";

// The private escapes that store a block of a fixed size into a key.
struct BlockEscape {
    ULONG escape;
    unsigned key;
    // Both the least input the escape accepts and the most that is copied from it.
    ULONG size;
};
constexpr BlockEscape kBlockEscapes[] = {
    {111, Key::rdmUserCode, 9},
    {112, Key::rdmOwnerName, 17},
    {113, Key::rdmJOBPassword, 9},
    {114, Key::rdmUserID, 9},
    {115, Key::rdmDocumentName, 17},
    {116, Key::rdmTelNo, 65},
    {118, Key::rdmStoredPassword, 9},
    {123, Key::wdmAuthenticationUserName, 129},
    {124, Key::wdmAuthenticationNetworkKey, 33},
    {125, Key::wdmAuthenticationPassword, 193},
};

// Besides gating DrvEscape, this answers the support query, so both agree. Each escape accepted
// here needs a row in kBlockEscapes or a case in DrvEscape; otherwise it is reported as supported
// and then returns 0.
int supported(const Pdev* pdev, ULONG escape) {
    switch (escape) {
    case 8:
    case 17:
    case 20:
    case 42:
    case 140:
    case 141:
        return 1;
    case 19:
        return pdev->rawMode ? 1 : 0;
    default:
        return escape >= 111 && escape <= 126 ? 1 : 0;
    }
}

ULONG refuse() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

// Stores a block through a zeroed buffer of the key's own size. A null input leaves that buffer
// zero and so clears the key.
ULONG storeBlock(Pdev* pdev, const BlockEscape& e, ULONG inputSize, const BYTE* input) {
    SettingItem* item = ItemFind(pdev->settings, e.key);
    if (!item)
        return refuse();
    size_t size = ItemTypeSize(item->typeWord);
    // At least one byte is allocated, so a key of size 0 still has a valid address to pass on.
    std::vector<BYTE> value(std::max<size_t>(size, 1), 0);
    if (input) {
        if (inputSize < e.size)
            return refuse();
        // The smaller size bounds both sides. With a 9-byte escape and a 5-byte key, 5 bytes are
        // copied and the last of them then becomes the terminator.
        std::memcpy(value.data(), input, std::min<size_t>(size, e.size));
        // A text handed over is always terminated within the key.
        if (size)
            value[size - 1] = 0;
    }
    // The value argument is an integer, so the block travels as its address.
    ItemWrite(pdev->settings, item, reinterpret_cast<uint64_t>(value.data()));
    if (e.key == Key::rdmUserCode)
        pdev->userCodeByEscape = 1;
    return 1;
}

// Hands out the low 16 bits of a key. A null or short output is skipped without an error and the
// result is still 1.
ULONG writeU16(Pdev* pdev, unsigned key, ULONG outputSize, void* output) {
    if (output && outputSize >= 2) {
        auto v = static_cast<uint16_t>(ItemGetValue(pdev->settings, key, nullptr));
        std::memcpy(output, &v, 2);
    }
    return 1;
}

// The length n excludes the terminator, so "QORV" with n = 4 needs 5 bytes of output. A null
// output returns 0 without setting an error code.
ULONG writeText(const char* text, size_t n, ULONG outputSize, void* output) {
    if (!output)
        return 0;
    if (outputSize < n + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(output, text, n);
    static_cast<char*>(output)[n] = 0;
    return 1;
}

ULONG setCopyCount(Pdev* pdev, ULONG inputSize, const void* input, ULONG outputSize, void* output) {
    if (!input || inputSize < 4)
        return kEscapeError;
    uint32_t requested;
    std::memcpy(&requested, input, 4);
    // The comparison is unsigned, so a negative count is clamped to the top: -1 arrives as
    // 0xFFFFFFFF and gives 999, while 0 is raised to 1 below.
    int32_t copies = requested >= 999 ? 999 : static_cast<int32_t>(requested);
    if (copies < 1)
        copies = 1;
    // The record and the settings each hold the count and must be changed together.
    pdev->copies = static_cast<int16_t>(copies);
    ItemSetValue(pdev->settings, Key::dmCopies, static_cast<uint64_t>(copies));
    // The caller gets back the clamped count, not the one it asked for.
    if (output && outputSize >= 4)
        std::memcpy(output, &copies, 4);
    return 1;
}

// The input is a 16-bit byte count followed by the data. The result is that count, so a count of 0
// that succeeds also returns 0.
ULONG passThrough(Pdev* pdev, ULONG inputSize, const BYTE* input) {
    if (!input || inputSize < 2)
        return kEscapeError;
    uint16_t count;
    std::memcpy(&count, input, 2);
    // The subtraction cannot wrap because at least 2 bytes are known to be there. With 10 bytes of
    // input a count of 8 passes and 9 fails.
    if (inputSize - 2 < count)
        return kEscapeError;
    // The stream is flushed first so that records already queued reach the channel ahead of the
    // raw bytes.
    if (!GrStreamFlush(&pdev->stream) || !GrChannelWrite(&pdev->stream, input + 2, count))
        return kEscapeError;
    return count;
}

// Writes four floats, 16 bytes: printable width and length, then the two offsets, which are 0
// unless a page is open.
ULONG pageGeometry(const Pdev* pdev, ULONG outputSize, void* output) {
    if (!output)
        return 0;
    if (outputSize < 16) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    bool open = (pdev->state & kPdevPageOpen) != 0;
    float values[4] = {static_cast<float>(pdev->printableWidth),
                       static_cast<float>(pdev->printableLength),
                       open ? static_cast<float>(pdev->offsetX) : 0.0f,
                       open ? static_cast<float>(pdev->offsetY) : 0.0f};
    std::memcpy(output, values, sizeof values);
    return 1;
}

ULONG telephoneLine(Pdev* pdev, ULONG inputSize, const char* input) {
    if (!input || inputSize == 0)
        return refuse();
    // Read as atoi reads it, never past the caller's buffer.
    ItemSetValue(pdev->settings, Key::rdmTelLine,
                 static_cast<uint64_t>(static_cast<uint32_t>(StrToLong32(input, inputSize))));
    return 1;
}

// The result has no trailing backslash. A path without one gives an empty folder, which
// settingsIniPath refuses.
WString folderOf(const WString& path) {
    size_t cut = path.rfind(W('\\'));
    return cut == WString::npos ? WString() : path.substr(0, cut);
}

// Folds A to Z only; other letters must match exactly when paths are compared.
WString lower(WString text) {
    for (WCHAR& c : text)
        if (c >= W('A') && c <= W('Z'))
            c = static_cast<WCHAR>(c - W('A') + W('a'));
    return text;
}

// A settings-INI path: a full path in the folder of the current settings INI (or below it),
// without parent references, that fits the work area; anything else is refused.
ULONG settingsIniPath(Pdev* pdev, ULONG inputSize, const void* input) {
    WorkArea* work = pdev->settings->work;
    if (!input || !work)
        return refuse();
    // The size is in bytes; an odd last byte is ignored.
    size_t chars = inputSize / 2, n = 0;
    WString path;
    const auto* bytes = static_cast<const BYTE*>(input);
    for (; n < chars; ++n) {
        // Characters are put together from two bytes, low byte first, so the input needs no
        // alignment.
        WCHAR c = static_cast<WCHAR>(bytes[2 * n] | (bytes[2 * n + 1] << 8));
        if (c == 0)
            break;
        path.push_back(c);
    }
    // Reaching the end of the input means that no terminator was found. The length must stay below
    // kPathChars to leave room for the terminator in the work area.
    if (n == chars || path.size() >= kPathChars)
        return refuse();
    WString current = PathGetSettingsIni(pdev->settings);
    WString folder = lower(folderOf(current));
    WString candidate = lower(path);
    bool full = path.size() > 3 && path[1] == W(':') && path[2] == W('\\');
    // The backslash after the prefix keeps out folders that merely begin alike: with c:\a\b as the
    // folder, c:\a\b\x.ini passes and c:\a\bc\x.ini does not.
    bool inside = !folder.empty() && candidate.size() > folder.size() &&
                  candidate.compare(0, folder.size(), folder) == 0 &&
                  candidate[folder.size()] == W('\\');
    // Windows also takes a forward slash as a separator, which the backslash tests would miss, so
    // a path holding one is refused.
    if (!full || !inside || path.find(W("\\..")) != WString::npos ||
        path.find(W('/')) != WString::npos)
        return refuse();
    // The path is stored as it was given; the lower-case copies serve the comparison only.
    std::memcpy(work->settingsIniPath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    work->settingsIniGiven = 1;
    return 1;
}

// Replaces the texts of the shared table under the header lock. Rows are matched by position: the
// 4 bytes ahead of each input text are skipped, not compared with the row's id.
ULONG localizedStrings(ULONG inputSize, const BYTE* input) {
    if (!input)
        return 1;
    std::lock_guard<std::mutex> lock(GrHeaderLock());
    LocalizedStringRow* table = GrLocalizedStrings();
    for (size_t row = 0; table[row].id != 0; ++row) {
        size_t start = row * sizeof(LocalizedStringRow);
        // Input that ends early updates only the rows it holds completely; the later ones keep
        // their text.
        if (inputSize < start + sizeof(LocalizedStringRow))
            break;
        WCHAR text[261];
        // The text goes through a local copy so that it is terminated before it enters the table.
        std::memcpy(text, input + start + 4, sizeof text);
        text[260] = 0;
        std::memcpy(table[row].text, text, sizeof text);
    }
    return 1;
}

ULONG outputLibraryName(const Pdev* pdev, ULONG outputSize, void* output) {
    if (!output)
        return 0;
    char name[MAX_PATH];
    int n = GrUnicodeToAnsiName(pdev->outputLibraryName, name, sizeof name);
    return writeText(name, static_cast<size_t>(n), outputSize, output);
}

} // namespace

// The checks run from record to support to handler. The block escapes are tried before the switch,
// which therefore has no cases for them.
ULONG WINAPI DrvEscape(SURFOBJ* surface, ULONG escape, ULONG inputSize, PVOID input,
                       ULONG outputSize, PVOID output) {
    Pdev* pdev = GrPdevOfSurface(surface);
    if (!GrIsValidPdev(pdev))
        return refuse();
    if (!supported(pdev, escape))
        return 0;
    const auto* in = static_cast<const BYTE*>(input);
    for (const BlockEscape& e : kBlockEscapes)
        if (e.escape == escape)
            return storeBlock(pdev, e, inputSize, in);
    switch (escape) {
    case 8: {
        if (!in || inputSize < 2)
            return refuse();
        uint16_t asked;
        std::memcpy(&asked, in, 2);
        // The copy-count escape answers with its largest count, the 999 that setCopyCount clamps
        // to, instead of a plain 1.
        return asked == 17 ? 999 : static_cast<ULONG>(supported(pdev, asked));
    }
    case 17:
        return setCopyCount(pdev, inputSize, in, outputSize, output);
    case 19:
        return passThrough(pdev, inputSize, in);
    case 20:
        return writeText(kTechnology, sizeof kTechnology - 1, outputSize, output);
    case 42:
        return pageGeometry(pdev, outputSize, output);
    case 117:
        return telephoneLine(pdev, inputSize, static_cast<const char*>(input));
    case 119:
        return writeU16(pdev, Key::dmDefaultSource, outputSize, output);
    case 120:
        return writeU16(pdev, Key::rdmPrnMethod, outputSize, output);
    case 121:
        return settingsIniPath(pdev, inputSize, input);
    case 122:
        return localizedStrings(inputSize, in);
    case 126:
        return writeU16(pdev, Key::rdmAPIUseFlag, outputSize, output);
    case 140:
        return writeText(kKernelName, sizeof kKernelName - 1, outputSize, output);
    case 141:
        return outputLibraryName(pdev, outputSize, output);
    default:
        return 0;
    }
}
