// The capability bundle: the supported-command bitmap and, for every supported status command,
// the answers of the capabilities that describe it, in one record of fixed layout that the
// caller reads directly and hands back to be released.
#include "exclude/api_items.h"
#include "exclude/api_session.h"
#include "interfaces/qorvdrv.h"

#include "win/winmem.h"

#include <cstring>
#include <mutex>
#include <set>

namespace {

// The last pointer of the record sets this size: capability 127 has its count at 1132 and its
// pointer at 1136, and eight more bytes end at 1144. A field placed further out needs a larger
// value here.
constexpr size_t kBundleSize = 1144;

// Result keeps the return value of the capability call itself, four bytes. List keeps an entry
// count and a pointer to a separately allocated block of entries. Pair keeps the bytes the call
// writes into a small buffer, placed directly in the record.
enum class Field : uint8_t { Result, List, Pair };

// One row ties a capability to its place in the record. Fill writes by these rows and FreeBlocks
// finds the blocks to free by the same rows, so a List row with a wrong offset would harm both.
struct BundleField {
    uint32_t capability;
    uint32_t status; // the status command whose bit decides whether it is asked
    // Compared with the version of the session; a session of version 6 skips the rows marked 14 or
    // 16.
    int32_t version; // lowest interface version that asks it
    Field form;
    uint16_t offset; // of the result, the count (its pointer follows at the next multiple of 8)
                     // or the pair
    uint16_t size;   // entry size of a list, bytes of a pair
};

// In the order the capabilities are asked.
constexpr BundleField kFields[] = {
    {1, 1, 1, Field::Result, 8, 0},       {2, 2, 1, Field::List, 12, 4},
    {3, 2, 1, Field::List, 24, 24},       {4, 3, 1, Field::List, 40, 4},
    {5, 3, 1, Field::List, 56, 64},       {127, 3, 16, Field::List, 1132, 260},
    {6, 4, 1, Field::List, 72, 4},        {7, 4, 1, Field::List, 88, 64},
    {8, 5, 1, Field::Result, 104, 0},     {107, 5, 14, Field::List, 1024, 4},
    {9, 6, 1, Field::Result, 108, 0},     {10, 7, 1, Field::List, 112, 4},
    {11, 7, 1, Field::List, 128, 64},     {12, 7, 1, Field::List, 144, 8},
    {13, 7, 1, Field::Pair, 160, 4},      {14, 7, 1, Field::Pair, 164, 4},
    {124, 7, 16, Field::Pair, 1112, 8},   {125, 7, 16, Field::Pair, 1120, 8},
    {15, 8, 1, Field::List, 168, 4},      {16, 8, 1, Field::List, 184, 64},
    {17, 9, 1, Field::Result, 200, 0},    {18, 10, 1, Field::List, 204, 4},
    {19, 11, 1, Field::Result, 216, 0},   {20, 11, 1, Field::Pair, 220, 4},
    {21, 11, 1, Field::Pair, 224, 4},     {22, 12, 1, Field::Result, 228, 0},
    {23, 13, 1, Field::Result, 232, 0},   {24, 14, 1, Field::Result, 236, 0},
    {105, 14, 14, Field::List, 992, 4},   {106, 14, 14, Field::List, 1008, 4},
    {25, 15, 1, Field::Result, 240, 0},   {26, 15, 1, Field::Result, 244, 0},
    {27, 15, 1, Field::Result, 248, 0},   {28, 15, 1, Field::Result, 252, 0},
    {29, 15, 1, Field::Result, 256, 0},   {103, 15, 14, Field::List, 964, 4},
    {104, 15, 14, Field::List, 976, 4},   {30, 16, 1, Field::List, 260, 4},
    {31, 17, 1, Field::Result, 272, 0},   {32, 17, 1, Field::List, 276, 4},
    {33, 17, 1, Field::List, 288, 64},    {34, 18, 1, Field::Result, 304, 0},
    {35, 18, 1, Field::Result, 308, 0},   {36, 18, 1, Field::Result, 312, 0},
    {37, 18, 1, Field::Result, 316, 0},   {38, 18, 1, Field::Result, 320, 0},
    {39, 19, 1, Field::List, 324, 4},     {40, 20, 1, Field::List, 336, 4},
    {41, 21, 1, Field::List, 352, 4},     {42, 22, 1, Field::Result, 368, 0},
    {43, 23, 1, Field::Result, 372, 0},   {44, 24, 1, Field::Result, 376, 0},
    {45, 25, 1, Field::List, 380, 4},     {46, 26, 1, Field::Result, 392, 0},
    {47, 27, 1, Field::List, 396, 4},     {48, 28, 1, Field::Result, 408, 0},
    {101, 28, 14, Field::Result, 956, 0}, {102, 28, 14, Field::Result, 960, 0},
    {49, 29, 1, Field::Result, 412, 0},   {50, 30, 1, Field::Result, 416, 0},
    {51, 31, 1, Field::Result, 420, 0},   {52, 32, 1, Field::Result, 424, 0},
    {53, 33, 1, Field::Result, 428, 0},   {54, 34, 1, Field::List, 432, 4},
    {55, 35, 1, Field::Result, 448, 0},   {56, 13, 1, Field::List, 452, 4},
    {57, 36, 1, Field::Result, 464, 0},   {66, 20, 6, Field::List, 468, 4},
    {67, 21, 6, Field::List, 480, 4},     {60, 38, 6, Field::Result, 496, 0},
    {257, 257, 6, Field::Result, 500, 0}, {61, 39, 6, Field::List, 504, 4},
    {62, 40, 6, Field::Result, 520, 0},   {258, 40, 6, Field::Result, 524, 0},
    {259, 40, 6, Field::Result, 528, 0},  {63, 41, 6, Field::Result, 532, 0},
    {260, 41, 6, Field::Result, 536, 0},  {261, 41, 6, Field::Result, 540, 0},
    {64, 42, 6, Field::Result, 544, 0},   {262, 42, 6, Field::Result, 548, 0},
    {263, 42, 6, Field::Result, 552, 0},  {65, 43, 6, Field::Result, 556, 0},
    {264, 43, 6, Field::Result, 560, 0},  {265, 43, 6, Field::Result, 564, 0},
    {270, 258, 6, Field::Result, 632, 0}, {266, 259, 6, Field::List, 568, 4},
    {267, 259, 6, Field::List, 584, 64},  {268, 260, 6, Field::List, 600, 4},
    {269, 260, 6, Field::List, 616, 64},  {271, 261, 6, Field::List, 636, 4},
    {272, 261, 6, Field::List, 648, 64},  {69, 45, 6, Field::Result, 664, 0},
    {273, 263, 6, Field::Result, 668, 0}, {274, 264, 6, Field::Result, 672, 0},
    {275, 264, 6, Field::List, 676, 4},   {70, 46, 6, Field::Result, 688, 0},
    {71, 47, 6, Field::Result, 692, 0},   {72, 48, 6, Field::Result, 696, 0},
    {73, 49, 6, Field::Result, 700, 0},   {74, 50, 6, Field::Result, 704, 0},
    {75, 51, 6, Field::List, 708, 4},     {76, 19, 6, Field::Result, 720, 0},
    {77, 16, 6, Field::List, 724, 4},     {78, 16, 6, Field::Result, 736, 0},
    {79, 47, 6, Field::Result, 740, 0},   {80, 52, 6, Field::Result, 744, 0},
    {81, 53, 6, Field::Result, 748, 0},   {82, 54, 6, Field::Result, 752, 0},
    {84, 55, 6, Field::Result, 872, 0},   {85, 56, 6, Field::List, 840, 4},
    {86, 56, 6, Field::List, 856, 64},    {87, 57, 6, Field::Result, 876, 0},
    {88, 58, 6, Field::Result, 880, 0},   {89, 59, 6, Field::Result, 884, 0},
    {90, 59, 6, Field::Result, 888, 0},   {91, 59, 6, Field::Result, 892, 0},
    {92, 60, 6, Field::List, 896, 4},     {93, 61, 6, Field::List, 912, 4},
    {94, 62, 6, Field::Result, 928, 0},   {95, 63, 6, Field::Result, 932, 0},
    {96, 64, 6, Field::Result, 936, 0},   {97, 65, 6, Field::Result, 940, 0},
    {98, 66, 6, Field::Result, 944, 0},   {99, 67, 6, Field::Result, 948, 0},
    {100, 67, 6, Field::Result, 952, 0},  {108, 68, 6, Field::Result, 1040, 0},
    {109, 68, 6, Field::List, 1044, 4},   {110, 69, 6, Field::Result, 1056, 0},
    {111, 70, 6, Field::Result, 1060, 0}, {112, 71, 6, Field::Result, 1064, 0},
    {113, 71, 6, Field::Result, 1068, 0}, {114, 71, 6, Field::Result, 1072, 0},
    {115, 71, 6, Field::Result, 1076, 0}, {116, 71, 6, Field::Result, 1080, 0},
    {117, 72, 6, Field::Result, 1084, 0}, {118, 73, 6, Field::Result, 1088, 0},
    {119, 74, 6, Field::Result, 1092, 0}, {120, 75, 6, Field::Result, 1096, 0},
    {121, 76, 6, Field::Result, 1100, 0}, {122, 77, 6, Field::Result, 1104, 0},
    {123, 78, 6, Field::Result, 1108, 0}, {83, 10, 6, Field::Result, 756, 0},
    {276, 265, 6, Field::Result, 760, 0}, {277, 266, 6, Field::List, 764, 4},
    {278, 267, 6, Field::List, 776, 4},   {279, 267, 6, Field::List, 792, 64},
    {280, 268, 6, Field::Result, 808, 0}, {281, 269, 6, Field::List, 812, 4},
    {282, 269, 6, Field::List, 824, 64},  {126, 79, 6, Field::Result, 1128, 0},
};

// Skips the four-byte count and rounds up to a multiple of 8. A count at 12 gives 23 / 8 * 8 = 16,
// directly behind it; a count at 24 gives 35 / 8 * 8 = 32, leaving four unused bytes.
size_t PointerOffset(const BundleField& f) {
    return (f.offset + 4u + 7u) / 8u * 8u;
}

// Bundles are placed where their address fits the 32-bit result of the capability call; the
// registry lets a release take back only what was handed out.
std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}
// Holds the addresses of finished bundles as integers. Hold RegistryLock around each use.
std::set<uintptr_t>& Registry() {
    static std::set<uintptr_t> live;
    return live;
}

constexpr uintptr_t kLowFirst = 0x10000000;
// The last address tried. It is still positive as a signed 32-bit number, so the cast in
// ApiBuildCapsBundle loses nothing.
constexpr uintptr_t kLowLast = 0x7FFF0000;
// Windows reserves address space at 64 KiB boundaries, so a smaller step would only try the same
// slot again.
constexpr uintptr_t kLowStep = 0x10000;

BYTE* AllocateLow() {
    // Each try names a free 64 KiB slot below 2 GiB; a taken one is refused and the next tried.
    static uintptr_t next = kLowFirst;
    // One call looks at 4096 slots at most, which is 256 MiB of addresses, and gives up with null
    // after that.
    for (int tries = 0; tries < 4096; ++tries) {
        const uintptr_t at = next;
        // Moves on before the attempt, so a later call starts behind the slot used last rather
        // than at the beginning. After kLowLast the search wraps round to kLowFirst.
        next = next + kLowStep > kLowLast ? kLowFirst : next + kLowStep;
        // Freshly committed pages are zero. The rest relies on this: a field that is never filled
        // reads as 0 or a null pointer, and FreeBlocks can tell which blocks exist.
        if (void* p = VirtualAlloc(reinterpret_cast<void*>(at), kBundleSize,
                                   MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE))
            return static_cast<BYTE*>(p);
    }
    return nullptr;
}

void* ReadPointer(const BYTE* bundle, size_t at) {
    void* p = nullptr;
    std::memcpy(&p, bundle + at, sizeof p);
    return p;
}

void WritePointer(BYTE* bundle, size_t at, const void* p) {
    std::memcpy(bundle + at, &p, sizeof p);
}

// Also works on a half-built bundle, since a list's pointer is written only once its block is
// filled and the others are still null. The pointers are read from the record itself, so the
// caller must hand it back with them unchanged.
void FreeBlocks(BYTE* bundle) {
    // The first eight bytes hold the pointer to the supported-command bitmap, which has no row in
    // kFields.
    if (void* bitmap = ReadPointer(bundle, 0))
        GlobalFree(bitmap);
    for (const BundleField& f : kFields)
        if (f.form == Field::List)
            if (void* block = ReadPointer(bundle, PointerOffset(f)))
                GlobalFree(block);
}

// Asks one capability into its field; false when a list fails.
bool Fill(ApiSession& session, BYTE* bundle, const BundleField& f) {
    if (f.form == Field::Result) {
        // The return value is stored as it comes, negative ones included, so a Result field cannot
        // make the bundle fail.
        const int32_t result = ApiGetCapsCore(&session, f.capability, nullptr);
        std::memcpy(bundle + f.offset, &result, sizeof result);
        return true;
    }
    if (f.form == Field::Pair) {
        // Eight bytes hold the largest Pair in the table. The return value is not looked at; if
        // the call writes nothing, zeros are copied.
        uint8_t pair[8] = {};
        ApiGetCapsCore(&session, f.capability, pair);
        std::memcpy(bundle + f.offset, pair, f.size);
        return true;
    }
    // A list is asked twice: without a buffer for the number of entries, then with a block of that
    // many entries. Capability 5 with three entries gets 3 * 64 = 192 bytes, its count at 56 and
    // its pointer at 64.
    const int32_t count = ApiGetCapsCore(&session, f.capability, nullptr);
    if (count < 0)
        return false;
    // An empty list is no failure: count and pointer both stay zero.
    if (count == 0)
        return true;
    void* block = GlobalAlloc(GMEM_ZEROINIT, static_cast<size_t>(count) * f.size);
    if (block == nullptr)
        return false;
    const int32_t filled = ApiGetCapsCore(&session, f.capability, block);
    // Having announced entries, the capability must now deliver some, so here zero counts as
    // failure too. The block is not in the record yet and has to be freed on the spot.
    if (filled <= 0) {
        GlobalFree(block);
        return false;
    }
    // The count of the second call is kept, as it tells how many entries were really filled.
    const uint32_t n = static_cast<uint32_t>(filled);
    std::memcpy(bundle + f.offset, &n, sizeof n);
    // From here the bundle owns the block, and FreeBlocks gives it back.
    WritePointer(bundle, PointerOffset(f), block);
    return true;
}

// The blocks go first, because their pointers are stored in the pages that VirtualFree gives up.
// MEM_RELEASE requires a size of 0.
void Release(BYTE* bundle) {
    FreeBlocks(bundle);
    VirtualFree(bundle, 0, MEM_RELEASE);
}

} // namespace

// Returns the address of the bundle as a 32-bit number, or 0 on failure. The caller keeps it until
// ApiFreeCapsBundle.
int32_t ApiBuildCapsBundle(ApiSession& session) {
    BYTE* bundle = AllocateLow();
    if (bundle == nullptr)
        return 0;
    const int32_t size = ApiGetCapsCore(&session, kApiCapsSupportedBitmap, nullptr);
    auto* bitmap =
        size > 0 ? static_cast<uint8_t*>(GlobalAlloc(GMEM_ZEROINIT, static_cast<size_t>(size)))
                 : nullptr;
    bool ok = bitmap != nullptr && ApiGetCapsCore(&session, kApiCapsSupportedBitmap, bitmap) > 0;
    // Stored even when the bitmap query failed, so that Release frees it along with the rest.
    if (bitmap != nullptr)
        WritePointer(bundle, 0, bitmap);
    // Rows that the version or the bitmap rules out are skipped and their fields stay zero. The
    // first list that fails ends the loop and discards the whole bundle.
    for (const BundleField& f : kFields) {
        if (!ok)
            break;
        // The bitmap is read only within its own size.
        if (session.version < f.version || f.status > static_cast<uint32_t>(size) * 8 ||
            !ApiBitmapTest(bitmap, f.status))
            continue;
        ok = Fill(session, bundle, f);
    }
    if (!ok) {
        // The bundle is not in the registry yet, so it is released directly.
        Release(bundle);
        ApiSetLastError(&session, QORVDRV_ERROR_FAILED);
        return 0;
    }
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        // Registered only when complete, just before the caller learns the address.
        Registry().insert(reinterpret_cast<uintptr_t>(bundle));
    }
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(bundle));
}

// Answers 1 in every case, whether or not something was released.
int32_t ApiFreeCapsBundle(ApiSession&, const void* bundle) {
    if (bundle == nullptr)
        return 1;
    {
        // Only a live bundle of this library is released; anything else is left alone.
        std::lock_guard<std::mutex> guard(RegistryLock());
        // Looking up and removing are one step under the lock, so of two releases of the same
        // bundle only one goes on. The entry must go before the memory does: once freed, the slot
        // could be given to a new bundle, whose entry would then be the one erased.
        if (Registry().erase(reinterpret_cast<uintptr_t>(bundle)) == 0)
            return 1;
    }
    Release(static_cast<BYTE*>(const_cast<void*>(bundle)));
    return 1;
}
