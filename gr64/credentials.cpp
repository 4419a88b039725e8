// The job credential client: at document start the job-control plug-in is loaded for the one
// call, asked for the job's user and log-in values, and each value it holds replaces the
// setting of the same meaning; the authentication password is decoded and encoded again by
// the plug-in's transform interface.
#include "gr64/credentials.h"

#include "common/base/decimal.h"
#include "common/base/proc_address.h"
#include "common/base/str_convert.h"
#include "common/catalogue/key_ids.h"
#include "common/rules/api_services.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/storage/environment.h"
#include "common/storage/store_printer.h"
#include "win/winmem.h"
#include "win/winmod.h"
#include "win/winspool.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kAbsent = 13;
// Holds 256 characters and the end. The largest plain fetch needs 258 / 2 = 129 bytes, and
// GrRecodeJobPassword clears and may fill all 257.
constexpr size_t kWorkBytes = 257;
constexpr size_t kPasswordBytes = 512;
constexpr uint32_t kParamValueBytes = 258;
// The password row's 386 UTF-16 bytes are 193 characters with the end, so at most 192 are stored.
constexpr size_t kPasswordKeyBytes = 192;
// The 0 ends the version loop; a further version goes before it, in order of preference.
constexpr uint16_t kVersions[] = {kJcVersion, 0};

struct JobValueRow {
    uint32_t id;
    uint32_t bit;
    unsigned key;       // 0: never fetched by this client
    uint32_t fetchSize; // UTF-16 bytes, twice the key's size
};
// A fetchSize of 18 means 9 characters, 8 of text and the end. Rows with key 0 are skipped
// whatever the mask says.
constexpr JobValueRow kRows[] = {
    {1, 0x1, Key::rdmUserCode, 18},
    {2, 0x2, Key::rdmOwnerName, 34},
    {3, 0x4, Key::rdmJOBPassword, 18},
    {4, 0x8, Key::rdmUserID, 18},
    {5, 0x10, Key::rdmDocumentName, 34},
    {6, 0x20, Key::rdmTelNo, 130},
    {7, 0x40, Key::rdmTelLine, 18},
    {8, 0x80, Key::rdmStoredPassword, 18},
    {256, 0x100, 0, 0},
    {257, 0x200, 0, 0},
    {258, 0x400, 0, 0},
    {9, 0x800, Key::wdmAuthenticationUserName, 258},
    {10, 0x1000, Key::wdmAuthenticationPassword, 386},
    {11, 0x2000, Key::wdmAuthenticationNetworkKey, 66},
};

// A heap block of GlobalAlloc, freed with the owner.
struct Block {
    // Null when the allocation failed, so users test it before use. GPTR zero-fills the block,
    // which the text buffers rely on for their end.
    void* p;
    explicit Block(size_t n) : p(GlobalAlloc(GPTR, n)) {}
    ~Block() { GlobalFree(p); }
    // A copy would free the same block twice.
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    template <class T> T* As() const { return static_cast<T*>(p); }
};

// The job's owner: the spooler's user of the job unless it is "UNKNOWN", else the caller. It is
// only a condition of the pull: the owner name a user gives a held or stored job is any name.
WString jobOwner(HANDLE printer, DWORD jobId) {
    DWORD needed = 0;
    // This call is expected to fail; it only reports the size, which includes the strings the
    // structure points to.
    GetJobW(printer, jobId, 1, nullptr, 0, &needed);
    if (needed >= sizeof(JOB_INFO_1W)) {
        // The strings lie inside this block, so the name is returned as a WString, built before
        // the block is freed.
        Block info(needed);
        auto* job = info.As<JOB_INFO_1W>();
        if (job && GetJobW(printer, jobId, 1, static_cast<LPBYTE>(info.p), needed, &needed) &&
            job->pUserName && job->pUserName[0] && WString(job->pUserName) != W("UNKNOWN"))
            return job->pUserName;
    }
    WCHAR name[257] = {};
    DWORD size = 256;
    if (GetUserNameW(name, &size) && name[0])
        return name;
    return {};
}

// Clears memory that held a secret; the stores are not left out as dead.
void wipe(void* memory, size_t n) {
    auto* p = static_cast<volatile BYTE*>(memory);
    while (n--)
        *p++ = 0;
}

void storeText(SettingsContext* ctx, unsigned key, char* work) {
    ItemSetValue(ctx, key, reinterpret_cast<uint64_t>(work));
}

} // namespace

int GrIsAuthSecureMode(HANDLE printer) {
    DWORD mode = 0;
    // Data that cannot be read counts as not secure, and GrRecodeJobPassword then takes the plain
    // decode mode.
    if (!StoreGetPrinterData(printer, &mode, sizeof mode, W("AuthenticationSecureMode")))
        return 0;
    return (mode & 1) ? 1 : 0;
}

int GrFetchJobValueText(const JobControlInterface* iface, uint64_t handle, uint32_t valueId,
                        uint32_t bufferBytes, char* ansiOut) {
    // Halving the UTF-16 size gives both the character count with the end and the size of the ANSI
    // text.
    const uint32_t keyBytes = bufferBytes / 2;
    std::memset(ansiOut, 0, keyBytes);
    uint32_t needed = 0;
    uint32_t r = iface->getValue(handle, valueId, kJcKindText, nullptr, 0, &needed);
    // Other codes are let through here, as a size query may report an error and still give the
    // size; the second call must return 0.
    if (r == kAbsent || needed == 0)
        return 0;
    // The plug-in gets exactly the room it is told of, whatever it reported before.
    const uint32_t room = needed <= bufferBytes ? bufferBytes : needed;
    Block data(room + sizeof(WCHAR));
    if (!data.p)
        return 0;
    uint32_t got = 0;
    if (iface->getValue(handle, valueId, kJcKindText, data.p, room, &got) != 0)
        return 0;
    auto* text = data.As<WCHAR>();
    // In range because room is never below bufferBytes. For 18 bytes keyBytes is 9, so text[8] is
    // cleared and 8 characters remain.
    text[keyBytes - 1] = 0; // at most bufferBytes / 2 - 1 characters
    StrWideToAnsi(ansiOut, text, static_cast<int>(keyBytes));
    return 1;
}

int GrFetchJobValueWide(const JobControlInterface* ji, uint32_t valueId, uint32_t bufferBytes,
                        WCHAR* buffer, uint64_t handle) {
    std::memset(buffer, 0, bufferBytes);
    uint32_t flags = 0;
    if (uint32_t r = ji->queryAvailability(handle, valueId, &flags))
        return static_cast<int>(r);
    // Bit 0 of the flags must be set for the value to count as present.
    if (!(flags & 1))
        return -1;
    uint32_t needed = 0;
    uint32_t r = ji->getValue(handle, valueId, kJcKindText, nullptr, 0, &needed);
    if ((r != 0 && r != kJcNotSupported) || needed == 0)
        return -1;
    const uint32_t chars = bufferBytes / sizeof(WCHAR);
    if (needed <= bufferBytes) {
        r = ji->getValue(handle, valueId, kJcKindText, buffer, bufferBytes, &needed);
    } else {
        // An oversized value is fetched whole and then cut to the caller's buffer. With 258 bytes
        // chars is 129, and the last of these becomes the end.
        Block data(needed);
        if (!data.p)
            return -1;
        r = ji->getValue(handle, valueId, kJcKindText, data.p, needed, &needed);
        std::memcpy(buffer, data.p, chars * sizeof(WCHAR));
    }
    buffer[chars - 1] = 0;
    return static_cast<int>(r);
}

int GrSetCredentialParams(uint32_t mode, const CredentialTransformInterface* ti,
                          const JobControlInterface* ji, uint64_t transformHandle,
                          uint64_t handle) {
    // The other modes take no parameters, so nothing is fetched and the caller goes on.
    if (mode != kTransformSecureDecode)
        return 0;
    Block user(kParamValueBytes), key(kParamValueBytes);
    if (!user.p || !key.p)
        return -1;
    if (int r = GrFetchJobValueWide(ji, 9, kParamValueBytes, user.As<WCHAR>(), handle))
        return r;
    if (int r = GrFetchJobValueWide(ji, 11, kParamValueBytes, key.As<WCHAR>(), handle))
        return r;
    // The structure holds only pointers into the two blocks, which must therefore live until
    // setParameter has returned.
    CredentialParams params{user.As<WCHAR>(), key.As<WCHAR>()};
    return static_cast<int>(
        ti->setParameter(transformHandle, kTransformUserAndKey, &params, sizeof params));
}

int GrTransformCredential(const void* input, uint32_t inputBytes, BYTE* output, uint32_t capacity,
                          uint64_t transformHandle, const CredentialTransformInterface* ti) {
    uint32_t size = 0;
    // The first call only asks for the size. Equality is refused too, since the ending 0 needs a
    // byte: a capacity of 512 takes at most 511.
    if (ti->transform(transformHandle, input, inputBytes, nullptr, 0, &size) != 0 || size == 0 ||
        size >= capacity)
        return -1;
    Block data(size + 1);
    if (!data.p)
        return -1;
    uint32_t produced = 0;
    // The reported count is checked against the block before it is used as a copy length.
    if (ti->transform(transformHandle, input, inputBytes, data.p, size, &produced) != 0 ||
        produced == 0 || produced > size)
        return -1;
    std::memcpy(output, data.p, produced);
    output[produced] = 0;
    return static_cast<int>(produced);
}

int GrRecodeJobPassword(HANDLE printer, char* ansiOut, const CredentialTransformInterface* ti,
                        const JobControlInterface* ji, uint64_t handle) {
    // Done before anything can fail, so each error return leaves an empty text.
    std::memset(ansiOut, 0, kWorkBytes);
    Block text(kPasswordBytes), wide(kPasswordBytes);
    if (!text.p || !wide.p)
        return -1;
    const uint32_t mode =
        GrIsAuthSecureMode(printer) ? kTransformSecureDecode : kTransformPlainDecode;
    uint64_t th = 0;
    if (uint32_t r = ti->open(mode, &th))
        return static_cast<int>(r);
    // The parameters must be set on the open handle before the transform runs. From here each exit
    // has to close th.
    if (int r = GrSetCredentialParams(mode, ti, ji, th, handle)) {
        ti->close(th);
        return r;
    }
    if (int r = GrFetchJobValueWide(ji, 10, kPasswordBytes, wide.As<WCHAR>(), handle)) {
        ti->close(th);
        return r;
    }
    StrWideToAnsi(text.As<char>(), wide.As<WCHAR>(), kPasswordBytes);
    // The wide buffer now receives the decoded bytes.
    std::memset(wide.p, 0, kPasswordBytes);
    // The transform works on the ANSI form of the fetched text, so its length is taken after the
    // conversion.
    int decoded = GrTransformCredential(text.p, static_cast<uint32_t>(std::strlen(text.As<char>())),
                                        wide.As<BYTE>(), kPasswordBytes, th, ti);
    ti->close(th);
    if (decoded <= 0)
        return -1;
    // The encoder is a separate mode with its own handle; th is reused only after the decoder is
    // closed.
    if (ti->open(kTransformEncode, &th) != 0)
        return -1;
    std::memset(text.p, 0, kPasswordBytes);
    // Uses the decoded byte count, not strlen, so a 0 byte inside the decoded data does not
    // shorten it.
    int encoded = GrTransformCredential(wide.p, static_cast<uint32_t>(decoded), text.As<BYTE>(),
                                        kPasswordBytes, th, ti);
    ti->close(th);
    // The decoded password goes no further than this call.
    wipe(wide.p, kPasswordBytes);
    if (encoded <= 0)
        return -1;
    // The encoded text may be up to 511 bytes; it is cut to 256 so that the end fits in the 257
    // bytes of ansiOut.
    size_t n = std::min<size_t>(static_cast<size_t>(encoded), kWorkBytes - 1);
    std::memcpy(ansiOut, text.p, n);
    ansiOut[n] = 0;
    return 0;
}

int GrPullJobCredentialsFromPlugin(SettingsContext* ctx, HANDLE printer, DWORD jobId, DWORD mask) {
    Block name(kPathChars * sizeof(WCHAR) + sizeof(WCHAR));
    auto* info = static_cast<PRINTER_INFO_2W*>(EnvQueryPrinterInfo(printer, 2));
    if (!name.p || !info) {
        // info is a plain pointer, not a Block, so each way out of this function frees it by hand.
        GlobalFree(info);
        return 0;
    }
    WCHAR dir[kPathChars + 1] = {};
    PathGetDriverDirForPrinter(printer, dir);
    // Joined without a separator, so dir has to end with one. An empty dir loads nothing, which
    // keeps the bare file name from going through the library search path.
    WString path = WString(dir) + W("tolvajc64.DLL");
    HMODULE module = dir[0] ? LoadLibraryW(path.c_str()) : nullptr;
    if (!module) {
        GlobalFree(info);
        return 0;
    }
    int result = 0;
    auto get = GetProcAs<JcGetInterfaceFn>(module, "JCGetInterface");
    auto dispose = GetProcAs<JcDisposeInterfaceFn>(module, "JCDisposeInterface");
    // Both exports are required, as an interface that could not be disposed of must not be
    // fetched.
    if (get && dispose) {
        JobControlInterface* ji = nullptr;
        uint16_t granted = 0;
        for (const uint16_t* v = kVersions; *v && !granted; ++v)
            if (get(*v, &ji) == 0 && ji)
                granted = *v;
        JobControlInterface* transformTable = nullptr;
        // The same export serves the transform table under another version number, hence the cast
        // below. It is requested only once the job-control version is granted.
        bool usable = granted >= kJcVersion && get(kJcTransformVersion, &transformTable) == 0 &&
                      transformTable;
        auto* ti = reinterpret_cast<CredentialTransformInterface*>(transformTable);
        const WString owner = usable ? jobOwner(printer, jobId) : WString();
        uint64_t handle = 0;
        // The owner name is not sent to the plug-in; an empty one only stops the pull.
        if (usable && !owner.empty()) {
            EnvGetConnectionNameForPrinter(printer, name.As<WCHAR>(), kPathChars, info);
            if (ji->open(name.As<WCHAR>(), &handle) == 0) {
                char work[kWorkBytes];
                for (const JobValueRow& row : kRows) {
                    if (!(mask & row.bit) || row.key == 0)
                        continue;
                    std::memset(work, 0, sizeof work);
                    if (row.id == 10) {
                        // The result is not tested: after a failure work is empty, and that empty
                        // text is what replaces the setting.
                        GrRecodeJobPassword(printer, work, ti, ji, handle);
                        work[kPasswordKeyBytes] = 0;
                        storeText(ctx, row.key, work);
                        wipe(work, sizeof work);
                        continue;
                    }
                    // A value the plug-in does not hold leaves the job's own setting in place.
                    if (!GrFetchJobValueText(ji, handle, row.id, row.fetchSize, work))
                        continue;
                    // An empty user code (one taken back from the plug-in) is no code the plug-in
                    // gives: the job keeps the one its settings carry.
                    if (row.key == Key::rdmUserCode && work[0] == 0)
                        continue;
                    // This item is a number, not a text; going through int64_t keeps the sign, so
                    // -1 stays -1 in 64 bits.
                    if (row.id == 7)
                        ItemSetValue(ctx, row.key,
                                     static_cast<uint64_t>(int64_t{StrToLong32(work)}));
                    else
                        storeText(ctx, row.key, work);
                    wipe(work, sizeof work);
                }
                ji->close(handle);
                result = 1;
            }
        }
        // Outside the version test, so a table is released even if the session never opened. Both
        // must go before FreeLibrary, because dispose is code inside the module.
        if (ji)
            dispose(ji);
        if (transformTable)
            dispose(transformTable);
    }
    FreeLibrary(module);
    GlobalFree(info);
    return result;
}

int GrPullJobCredentials(SettingsContext* ctx, HANDLE printer, DWORD jobId) {
    // The outcome is dropped, so a missing plug-in does not stop the document. The mask 0x389F
    // selects ids 1 to 5, 8, 9, 10 and 11, leaving out both telephone values.
    if (PluginCallsEnabled())
        GrPullJobCredentialsFromPlugin(ctx, printer, jobId, kJobStartValueMask);
    return 1;
}
