// One heap behind the global, local and process-heap families. Each block carries a small
// header (size, lock count, a tag that catches foreign pointers) and its data is 16-aligned.
#include "win/winmem.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kLiveTag = 0x51424c4bu; // "QBLK"
constexpr uint32_t kFreedTag = 0x51424c46u;

struct alignas(16) BlockHeader {
    size_t size;
    std::atomic<uint32_t> tag;
    std::atomic<uint32_t> locks;
};
static_assert(sizeof(BlockHeader) == 16);

BlockHeader* HeaderOf(const void* data) {
    if (data == nullptr || (reinterpret_cast<uintptr_t>(data) & 15) != 0)
        return nullptr;
    auto* h = reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(data)) -
                                             sizeof(BlockHeader));
    return h->tag.load() == kLiveTag ? h : nullptr;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapChecked = true;
#elif defined(__has_feature)
constexpr bool kHeapChecked = __has_feature(address_sanitizer);
#else
constexpr bool kHeapChecked = false;
#endif

// Blocks from this size on are mapped with their pages present: the system maps a large
// block's pages in one call instead of at the first touch of each (a band's bits or a page
// stream's chunk, hundreds of pages). A sanitized build keeps every block on the heap, where
// its checks see them.
constexpr size_t kMappedBlock = size_t{256} << 10;

bool Mapped(size_t bytes) {
    return !kHeapChecked && bytes >= kMappedBlock;
}

// A mapped block's mapping: its length (in a prefix of 16 bytes, which keeps the data
// 16-aligned), the header, the data, in whole pages.
constexpr size_t kPrefix = 16;

size_t MappingOf(size_t bytes) {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (kPrefix + sizeof(BlockHeader) + bytes + page - 1) / page * page;
}

// Freed mapped blocks kept, the latest up to this many bytes, for the next block that fits one
// (with at most an eighth to spare): a page's drawing asks for like blocks again and again (the
// driver's temporary surface for each strip of an image it reduces), and a fresh mapping costs
// the clearing and mapping of its pages each time, on a virtual machine several times the
// drawing into them. Few bytes are kept: a kept block is memory the process holds unused.
constexpr size_t kKeptBytes = size_t{2} << 20;

struct KeptMappings {
    std::mutex lock;
    std::deque<std::pair<void*, size_t>> mappings; // mapping, its length; the oldest first
    size_t bytes = 0;
};

KeptMappings& Kept() {
    static KeptMappings kept;
    return kept;
}

// The smallest kept mapping that fits `length` bytes, taken off the list, with its length; null
// for none.
void* TakeKept(size_t length, size_t* taken) {
    KeptMappings& k = Kept();
    std::lock_guard<std::mutex> hold(k.lock);
    auto best = k.mappings.end();
    for (auto it = k.mappings.begin(); it != k.mappings.end(); ++it)
        if (it->second >= length && it->second <= length + length / 8 &&
            (best == k.mappings.end() || it->second < best->second))
            best = it;
    if (best == k.mappings.end())
        return nullptr;
    void* mapping = best->first;
    *taken = best->second;
    k.bytes -= best->second;
    k.mappings.erase(best);
    return mapping;
}

// Keeps a freed mapping, letting the oldest go while the kept bytes are too many.
void Keep(void* mapping, size_t length) {
    std::vector<std::pair<void*, size_t>> gone;
    {
        KeptMappings& k = Kept();
        std::lock_guard<std::mutex> hold(k.lock);
        k.mappings.emplace_back(mapping, length);
        k.bytes += length;
        while (k.bytes > kKeptBytes) {
            gone.push_back(k.mappings.front());
            k.bytes -= k.mappings.front().second;
            k.mappings.pop_front();
        }
    }
    for (auto [m, n] : gone)
        munmap(m, n);
}

// Marks the block freed and gives its memory back.
void FreeBlock(BlockHeader* h) {
    const size_t bytes = h->size;
    h->tag.store(kFreedTag, std::memory_order_relaxed);
    h->~BlockHeader();
    if (Mapped(bytes)) {
        char* mapping = reinterpret_cast<char*>(h) - kPrefix;
        size_t length;
        std::memcpy(&length, mapping, sizeof length);
        Keep(mapping, length);
    } else {
        std::free(h);
    }
}

void* Allocate(size_t bytes, bool zero) {
    if (bytes > (size_t{1} << 40)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* raw = nullptr;
    if (Mapped(bytes)) {
        size_t length = MappingOf(bytes);
        char* mapping = static_cast<char*>(TakeKept(length, &length));
        if (mapping && zero)
            std::memset(mapping + kPrefix + sizeof(BlockHeader), 0, bytes);
        if (!mapping) {
            void* m = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            mapping = m == MAP_FAILED ? nullptr : static_cast<char*>(m);
        }
        if (mapping) {
            std::memcpy(mapping, &length, sizeof length);
            raw = mapping + kPrefix;
        }
    } else {
        raw = zero ? std::calloc(1, sizeof(BlockHeader) + bytes)
                   : std::malloc(sizeof(BlockHeader) + bytes);
    }
    if (raw == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The block reaches other threads only through the caller's own hand-over: plain stores.
    auto* h = new (raw) BlockHeader;
    h->size = bytes;
    h->tag.store(kLiveTag, std::memory_order_relaxed);
    h->locks.store(0, std::memory_order_relaxed);
    return h + 1;
}

void* Reallocate(void* data, size_t bytes, bool zero) {
    BlockHeader* h = HeaderOf(data);
    if (h == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* fresh = Allocate(bytes, false);
    if (fresh == nullptr)
        return nullptr;
    size_t keep = h->size < bytes ? h->size : bytes;
    std::memcpy(fresh, data, keep);
    if (zero && bytes > keep)
        std::memset(static_cast<char*>(fresh) + keep, 0, bytes - keep);
    FreeBlock(h);
    return fresh;
}

bool Release(void* data) {
    BlockHeader* h = HeaderOf(data);
    if (h == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    FreeBlock(h);
    return true;
}

int processHeapTag;

} // namespace

extern "C" {

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    return Allocate(bytes, (flags & GMEM_ZEROINIT) != 0);
}

// A block may move even without GMEM_MOVEABLE; callers use the returned handle.
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
    return Reallocate(mem, bytes, (flags & GMEM_ZEROINIT) != 0);
}

HGLOBAL WINAPI GlobalFree(HGLOBAL mem) {
    if (mem == nullptr)
        return nullptr;
    return Release(mem) ? nullptr : mem;
}

SIZE_T WINAPI GlobalSize(HGLOBAL mem) {
    BlockHeader* h = HeaderOf(mem);
    if (h == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return h->size;
}

LPVOID WINAPI GlobalLock(HGLOBAL mem) {
    BlockHeader* h = HeaderOf(mem);
    if (h == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++h->locks;
    return mem;
}

// Nonzero while the block stays locked; 0 with NO_ERROR once unlocked.
BOOL WINAPI GlobalUnlock(HGLOBAL mem) {
    BlockHeader* h = HeaderOf(mem);
    if (h == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    uint32_t n = h->locks.load();
    while (n > 0 && !h->locks.compare_exchange_weak(n, n - 1)) {
    }
    if (n > 1)
        return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

HGLOBAL WINAPI GlobalHandle(LPCVOID mem) {
    if (HeaderOf(mem) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<void*>(mem);
}

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
    return GlobalAlloc(flags, bytes);
}
HLOCAL WINAPI LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags) {
    return GlobalReAlloc(mem, bytes, flags);
}
HLOCAL WINAPI LocalFree(HLOCAL mem) {
    return GlobalFree(mem);
}
SIZE_T WINAPI LocalSize(HLOCAL mem) {
    return GlobalSize(mem);
}
LPVOID WINAPI LocalLock(HLOCAL mem) {
    return GlobalLock(mem);
}
BOOL WINAPI LocalUnlock(HLOCAL mem) {
    return GlobalUnlock(mem);
}

HANDLE WINAPI GetProcessHeap() {
    return &processHeapTag;
}

LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    if (heap == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return Allocate(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
}

LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes) {
    if (heap == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return Reallocate(mem, bytes, (flags & HEAP_ZERO_MEMORY) != 0);
}

BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID mem) {
    if (mem == nullptr)
        return TRUE;
    return Release(mem) ? TRUE : FALSE;
}

SIZE_T WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID mem) {
    BlockHeader* h = HeaderOf(mem);
    return h == nullptr ? static_cast<SIZE_T>(-1) : h->size;
}
}

namespace {

std::mutex& VirtualLock() {
    static std::mutex lock;
    return lock;
}
// Base -> size of every live virtual allocation.
std::map<uintptr_t, size_t>& VirtualBlocks() {
    static std::map<uintptr_t, size_t> blocks;
    return blocks;
}
constexpr uintptr_t kAllocationGranularity = 0x10000;

} // namespace

extern "C" {

LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T bytes, DWORD allocationType, DWORD protect) {
    if (bytes == 0 || bytes > (size_t{1} << 40) ||
        (allocationType & ~(MEM_RESERVE | MEM_COMMIT)) != 0 ||
        (allocationType & MEM_RESERVE) == 0 || protect != PAGE_READWRITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t size = (bytes + page - 1) / page * page;
    const uintptr_t base = reinterpret_cast<uintptr_t>(address) & ~(kAllocationGranularity - 1);
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
    if (base != 0)
        flags |= MAP_FIXED_NOREPLACE;
    void* p = mmap(reinterpret_cast<void*>(base), size, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (p == MAP_FAILED || (base != 0 && reinterpret_cast<uintptr_t>(p) != base)) {
        if (p != MAP_FAILED)
            munmap(p, size);
        SetLastError(base != 0 ? ERROR_INVALID_ADDRESS : ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(VirtualLock());
    VirtualBlocks()[reinterpret_cast<uintptr_t>(p)] = size;
    return p;
}

BOOL WINAPI VirtualFree(LPVOID address, SIZE_T bytes, DWORD freeType) {
    if (freeType != MEM_RELEASE || bytes != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t size = 0;
    {
        std::lock_guard<std::mutex> guard(VirtualLock());
        auto it = VirtualBlocks().find(reinterpret_cast<uintptr_t>(address));
        if (it == VirtualBlocks().end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        size = it->second;
        VirtualBlocks().erase(it);
    }
    munmap(address, size);
    return TRUE;
}
}
