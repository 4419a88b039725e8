// Data protection with a per-machine or per-user secret kept in the state folder (see
// win/wincrypt.h). Sealed block: "QPD1", scope byte (0 user, 1 machine), 16-byte nonce, the
// bytes XORed with HMAC-SHA-256(secret, "K" nonce counter) blocks, then the 32-byte tag
// HMAC-SHA-256(secret, "T" entropy-hash header nonce cipher).
#include "files_internal.h"
#include "plat_paths.h"
#include "plat_user.h"
#include "plat_util.h"
#include "win/wincrypt.h"
#include "win/winmem.h"

#include <cerrno>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Digest = std::array<uint8_t, 32>;

// ---- SHA-256.
constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Rotates right within 32 bits. n must lie in 1 to 31, since 0 would shift left by the full 32
// bits, which is undefined; the callers pass 2 to 25.
uint32_t rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Streaming hash: add() gathers bytes into a 64-byte block and compresses each full one, and
// finish() pads and reads out the state. finish() leaves the padding in the state, so an object
// serves for one message.
class Sha256 {
  public:
    void add(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        total_ += size;
        while (size--) {
            block_[used_++] = *p++;
            // A full block is compressed at once, so between calls used_ stays in 0 to 63 and
            // there is always room for the next byte.
            if (used_ == 64) {
                compress();
                used_ = 0;
            }
        }
    }
    Digest finish() {
        // Taken before the padding, because add() counts the padding bytes in total_ as well.
        const uint64_t bits = total_ * 8;
        const uint8_t one = 0x80, zero = 0;
        add(&one, 1);
        // The zeros stop at 56 to leave eight bytes for the length. A 3-byte message goes 4, then
        // 56, then 64 and ends in one block; a 60-byte one stands at 61 after the 0x80, fills that
        // block, wraps to 0 and pads a second one up to 56.
        while (used_ != 56)
            add(&zero, 1);
        // The bit length goes in with the highest byte first; its eighth byte fills the block, so
        // add() runs the last compress() before the state is read.
        for (int i = 7; i >= 0; --i) {
            const uint8_t b = static_cast<uint8_t>(bits >> (8 * i));
            add(&b, 1);
        }
        Digest out{};
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 4; ++j)
                out[4 * i + j] = static_cast<uint8_t>(h_[i] >> (24 - 8 * j));
        return out;
    }

  private:
    void compress() {
        uint32_t w[64];
        // Words are assembled from bytes with the highest first, so the result does not depend on
        // the byte order of the processor.
        for (int i = 0; i < 16; ++i)
            w[i] = (uint32_t{block_[4 * i]} << 24) | (uint32_t{block_[4 * i + 1]} << 16) |
                   (uint32_t{block_[4 * i + 2]} << 8) | block_[4 * i + 3];
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6],
                 h = h_[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) +
                                ((e & f) ^ (~e & g)) + kRound[i] + w[i];
            const uint32_t t2 =
                (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // The variables shift from the last to the first so that each takes its neighbour's
            // old value; t1 and t2 are computed beforehand for the same reason.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h_[0] += a, h_[1] += b, h_[2] += c, h_[3] += d, h_[4] += e, h_[5] += f, h_[6] += g,
            h_[7] += h;
    }

    uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    uint8_t block_[64] = {};
    size_t used_ = 0;
    uint64_t total_ = 0;
};

Digest sha256(const void* data, size_t size) {
    Sha256 s;
    s.add(data, size);
    return s.finish();
}

// HMAC-SHA-256 over the concatenation of the given pieces.
Digest hmac(const Digest& key, std::initializer_list<std::pair<const void*, size_t>> pieces) {
    // The 32-byte key is shorter than the 64-byte hash block, so it is filled up with zeros and
    // never has to be hashed down first.
    uint8_t pad[64];
    Sha256 inner, outer;
    for (int i = 0; i < 64; ++i)
        pad[i] = static_cast<uint8_t>((i < 32 ? key[i] : 0) ^ 0x36);
    inner.add(pad, 64);
    for (const auto& [p, n] : pieces)
        inner.add(p, n);
    const Digest innerDigest = inner.finish();
    for (int i = 0; i < 64; ++i)
        pad[i] = static_cast<uint8_t>((i < 32 ? key[i] : 0) ^ 0x5c);
    outer.add(pad, 64);
    outer.add(innerDigest.data(), innerDigest.size());
    return outer.finish();
}

constexpr char kMagic[4] = {'Q', 'P', 'D', '1'};
constexpr size_t kNonceSize = 16;
// The offsets follow from this sum of 21: magic at 0, scope byte at 4, nonce at 5 to 20, cipher
// from 21.
constexpr size_t kHeaderSize = 4 + 1 + kNonceSize;
constexpr size_t kTagSize = 32;

// Fills the whole buffer, going round again when getrandom hands over fewer bytes than asked. On
// false the buffer may be partly filled, and loadSecret reports the errno left by the call.
bool randomBytes(void* out, size_t size) {
    auto* p = static_cast<uint8_t*>(out);
    while (size) {
        const ssize_t got = getrandom(p, size, 0);
        if (got <= 0)
            return false;
        p += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// The file name of a user's secret.
std::string userSecretName(const std::u16string& user) {
    // Works on the UTF-8 bytes of the folded name: anything but A-Z and 0-9 becomes an underscore,
    // so no slash or dot of a user name reaches the path. "A.B" gives "user-A_B", and a letter of
    // two bytes gives two underscores.
    std::string name = "user-";
    for (char c : PlatToUtf8(PlatFold(user)))
        name += (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
    return name + '-' + PlatHex(sha256(name.data(), name.size()).data(), 4);
}

// The secret last read for each scope, with the file version it came from: while the file is
// that version, the secret is taken as it was read.
struct KeptSecret {
    std::u16string user;
    // Empty while nothing has been kept for the scope.
    std::string path;
    PlatFileStamp stamp;
    Digest secret{};
};
// Guards kept only. It is not held while files are looked at, read or created, so a slow disk does
// not block other callers.
std::mutex keptLock;
KeptSecret kept[2]; // user, machine

// The secret of the scope, made on first use. Creation links a complete temporary file into
// place, so two processes that race agree on the first one. False with the cause as the last
// error (a full disk says so; a key that cannot be read is refused).
bool loadSecret(bool machine, Digest* secret) {
    const std::u16string user = machine ? std::u16string() : PlatCurrentUser();
    const std::string dir = PlatStateDir() + "/protect/";
    std::string path;
    {
        // Reuses the kept path to save building the name again, but only for the same user and
        // under the present state folder; after a change of root the prefix no longer matches and
        // the path is built anew.
        std::lock_guard<std::mutex> guard(keptLock);
        const KeptSecret& k = kept[machine ? 1 : 0];
        if (!k.path.empty() && k.user == user && k.path.compare(0, dir.size(), dir) == 0)
            path = k.path;
    }
    if (path.empty())
        path = dir + (machine ? std::string("machine") : userSecretName(user)) + ".key";
    const PlatFileStamp stamp = PlatStamp(path);
    {
        std::lock_guard<std::mutex> guard(keptLock);
        const KeptSecret& k = kept[machine ? 1 : 0];
        // An inode of 0 means the file could not be looked at, so such a stamp never counts as a
        // match.
        if (stamp.inode != 0 && k.path == path && k.stamp == stamp) {
            *secret = k.secret;
            return true;
        }
    }
    const auto refuse = [&path](int err) {
        SetLastError(PlatErrorFromErrno(err, path));
        return false;
    };
    std::string bytes;
    if (!PlatReadFile(path, &bytes)) {
        if (errno != ENOENT) // there, but not to be read (a link out of the root)
            return refuse(errno);
        Digest fresh{};
        if (!PlatMakeDirs(dir) || !randomBytes(fresh.data(), fresh.size()))
            return refuse(errno);
        // Another process that made one first keeps its secret; this one reads it.
        if (!PlatPublishFile(
                path, std::string_view(reinterpret_cast<const char*>(fresh.data()), fresh.size()),
                0600) ||
            !PlatReadFile(path, &bytes))
            return refuse(errno);
    }
    // A secret is exactly 32 bytes. A file of another length, an empty one included, is refused
    // and left as it is, since replacing it would make blocks sealed earlier unreadable.
    if (bytes.size() != secret->size())
        return refuse(EACCES);
    std::memcpy(secret->data(), bytes.data(), secret->size());
    std::lock_guard<std::mutex> guard(keptLock);
    // The version looked at before the read: a file replaced since is read again next time.
    kept[machine ? 1 : 0] = {user, path, stamp.inode != 0 ? stamp : PlatStamp(path), *secret};
    return true;
}

// Reduces the optional entropy to a fixed 32 bytes. No blob, a blob without data and a blob of
// length zero all give the digest of nothing, so they are interchangeable between sealing and
// opening.
Digest entropyDigest(const DATA_BLOB* entropy) {
    static const Digest none = sha256("", 0);
    if (!entropy || !entropy->pbData)
        return none;
    return sha256(entropy->pbData, entropy->cbData);
}

// XORs the data in place, so the same call with the same secret and nonce both seals and opens.
// The counter enters the HMAC as its four bytes in memory order.
void applyKeystream(const Digest& secret, const uint8_t* nonce, uint8_t* data, size_t size) {
    // One 32-byte block per counter value: 70 bytes take counters 0, 1 and 2, and only 6 bytes of
    // the last block are used. The size limit in CryptProtectData keeps the counter far from
    // wrapping.
    for (uint32_t counter = 0; size_t{counter} * 32 < size; ++counter) {
        const Digest block = hmac(secret, {{"K", 1}, {nonce, kNonceSize}, {&counter, 4}});
        const size_t at = size_t{counter} * 32;
        for (size_t i = 0; i < 32 && at + i < size; ++i)
            data[at + i] ^= block[i];
    }
}

// The "T" keeps this HMAC apart from the "K" one of the keystream, which uses the same secret. As
// the entropy digest has a fixed length, its border with the sealed bytes is unambiguous.
Digest tagOf(const Digest& secret, const Digest& entropy, const uint8_t* sealed, size_t size) {
    return hmac(secret, {{"T", 1}, {entropy.data(), entropy.size()}, {sealed, size}});
}

} // namespace

extern "C" {

// Seals in into a new LocalAlloc block that passes to the caller through out; out is written only
// on success. The description argument is not stored.
BOOL WINAPI CryptProtectData(DATA_BLOB* in, LPCWSTR, DATA_BLOB* entropy, PVOID,
                             CRYPTPROTECT_PROMPTSTRUCT*, DWORD flags, DATA_BLOB* out) {
    // Empty input may come with a null pointer. The size limit leaves 64 bytes for the 53 of
    // header and tag, so the total still fits a DWORD.
    if (!in || !out || (in->cbData && !in->pbData) || in->cbData > 0x7FFFFFFFu - 64) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool machine = (flags & CRYPTPROTECT_LOCAL_MACHINE) != 0;
    Digest secret{};
    if (!loadSecret(machine, &secret))
        return FALSE;
    // Ten bytes of input give 21 + 10 + 32 = 63.
    const size_t total = kHeaderSize + in->cbData + kTagSize;
    auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, total));
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::memcpy(block, kMagic, 4);
    block[4] = machine ? 1 : 0;
    if (!randomBytes(block + 5, kNonceSize)) {
        LocalFree(block);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (in->cbData)
        std::memcpy(block + kHeaderSize, in->pbData, in->cbData);
    // Encryption comes before the tag, because the tag covers the header and the cipher, not the
    // clear bytes.
    applyKeystream(secret, block + 5, block + kHeaderSize, in->cbData);
    const Digest tag = tagOf(secret, entropyDigest(entropy), block, kHeaderSize + in->cbData);
    std::memcpy(block + kHeaderSize + in->cbData, tag.data(), kTagSize);
    out->cbData = static_cast<DWORD>(total);
    out->pbData = block;
    return TRUE;
}

// Opens a sealed block: checks its form, loads the secret its scope byte names, compares the tag
// and only then decrypts into a new LocalAlloc block for the caller. out is written only on
// success.
BOOL WINAPI CryptUnprotectData(DATA_BLOB* in, LPWSTR* description, DATA_BLOB* entropy, PVOID,
                               CRYPTPROTECT_PROMPTSTRUCT*, DWORD, DATA_BLOB* out) {
    if (description)
        *description = nullptr;
    if (!in || !out || !in->pbData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const BYTE* sealed = in->pbData;
    // The length is tested first, so the magic and scope bytes are read only from a block of at
    // least 53 bytes.
    if (in->cbData < kHeaderSize + kTagSize || std::memcmp(sealed, kMagic, 4) != 0 ||
        sealed[4] > 1) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    Digest secret{};
    // The scope comes from the block itself, not from the flags. The cause set by loadSecret is
    // replaced, so the caller sees the same error as for a damaged block.
    if (!loadSecret(sealed[4] == 1, &secret)) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    // Cannot go below zero after the length check above; 0 stands for sealed empty data.
    const size_t size = in->cbData - kHeaderSize - kTagSize;
    const Digest tag = tagOf(secret, entropyDigest(entropy), sealed, kHeaderSize + size);
    // Differences are gathered over all 32 bytes instead of stopping at the first, so the time
    // taken does not tell where the tags part.
    uint8_t diff = 0;
    for (size_t i = 0; i < kTagSize; ++i)
        diff |= static_cast<uint8_t>(tag[i] ^ sealed[kHeaderSize + size + i]);
    if (diff) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    // Empty data still gets one byte, so success always returns a pointer that can be freed, with
    // cbData 0.
    auto* clear = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, size ? size : 1));
    if (!clear) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::memcpy(clear, sealed + kHeaderSize, size);
    applyKeystream(secret, sealed + 5, clear, size);
    out->cbData = static_cast<DWORD>(size);
    out->pbData = clear;
    return TRUE;
}
}
