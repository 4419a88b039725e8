// The memory pool and the device record's check and release.
#include "gr64/gr_pdev.h"

#include "common/context/context.h"
#include "common/context/core_module.h"
#include "win/winmem.h"

#include <cstring>

namespace {
// Every block starts with the link to the next older block.
struct PoolBlock {
    PoolBlock* next;
};
// The link takes one 8-byte pointer, so the caller's memory starts 8 bytes into each block. The
// size and free functions rely on that same step.
static_assert(sizeof(PoolBlock) == 8);
} // namespace

GrPool* GrPoolCreate() {
    // GPTR zeroes the record, so `newest` starts null, which is the empty pool.
    return static_cast<GrPool*>(GlobalAlloc(GPTR, sizeof(GrPool)));
}

void* GrPoolAlloc(GrPool* pool, size_t size) {
    // Without the size check, a request near SIZE_MAX would wrap to a tiny block once the link is
    // added.
    if (!pool || size > SIZE_MAX - sizeof(PoolBlock))
        return nullptr;
    auto* block = static_cast<PoolBlock*>(GlobalAlloc(GMEM_FIXED, size + sizeof(PoolBlock)));
    if (!block)
        return nullptr;
    block->next = static_cast<PoolBlock*>(pool->newest);
    pool->newest = block;
    return block + 1;
}

// Needs a pointer from GrPoolAlloc, not null. GlobalSize may report more than was asked for, so
// the answer is the block's real capacity.
size_t GrPoolSize(const void* memory) {
    return GlobalSize(const_cast<PoolBlock*>(static_cast<const PoolBlock*>(memory) - 1)) -
           sizeof(PoolBlock);
}

void GrPoolFree(GrPool* pool, void* memory) {
    if (!pool || !memory)
        return;
    // `link` is the address of the pointer that leads to the current block, so the newest block
    // unlinks like the others. A pointer not found in the list changes nothing.
    PoolBlock** link = reinterpret_cast<PoolBlock**>(&pool->newest);
    while (*link) {
        if (*link + 1 == memory) {
            PoolBlock* found = *link;
            *link = found->next;
            GlobalFree(found);
            return;
        }
        link = &(*link)->next;
    }
}

void GrPoolDestroy(GrPool* pool) {
    if (!pool)
        return;
    auto* block = static_cast<PoolBlock*>(pool->newest);
    while (block) {
        // The link is read first because it lies inside the block being freed.
        PoolBlock* next = block->next;
        GlobalFree(block);
        block = next;
    }
    GlobalFree(pool);
}

int GrIsValidPdev(const Pdev* pdev) {
    return pdev && pdev->magicHead == kPdevMagic && pdev->magicTail == kPdevMagic ? 1 : 0;
}

Pdev* GrPdevOfSurface(SURFOBJ* surface) {
    return surface ? reinterpret_cast<Pdev*>(surface->dhpdev) : nullptr;
}

Pdev* GrCheckedPdev(SURFOBJ* surface) {
    Pdev* pdev = GrPdevOfSurface(surface);
    if (!GrIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return pdev;
}

void GrFreePdev(Pdev* pdev) {
    if (!pdev)
        return;
    GrPool* pool = pdev->pool;
    if (pdev->savedDevmode) {
        GrPoolFree(pool, pdev->savedDevmode);
        pdev->savedDevmode = nullptr;
    }
    pdev->module = nullptr;
    if (pdev->settings) {
        CtxDestroy(pdev->settings);
        pdev->settings = nullptr;
    }
    // The magic words go with the record, so a stale pointer is refused afterwards even when
    // the memory is reused.
    pdev->magicHead = 0;
    pdev->magicTail = 0;
    // The pool goes last: GrPoolFree above still needs it, and blocks left in it, stream chunks
    // included, end here.
    GrPoolDestroy(pool);
}

HINSTANCE GrModuleHandle() {
    return CoreModuleHandle();
}
