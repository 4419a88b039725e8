// Context creation when the system heap runs out part-way: the test program's own GlobalAlloc
// stands before the platform's and refuses the n-th request; creation must then give null,
// cache nothing and leave nothing allocated (the leak sanitizer checks the last part). The
// extension modules' blocks are the exception: without them a context goes on without modules.
#include "common/modules/modules.h"
#include "tests/support/context_fixture.h"

#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<long> allocationsLeft{-1}; // -1: never refuse
std::atomic<long> allocationsSeen{0};

using GlobalAllocFn = HGLOBAL(WINAPI*)(UINT, SIZE_T);

GlobalAllocFn PlatformGlobalAlloc() {
    static GlobalAllocFn next = reinterpret_cast<GlobalAllocFn>(dlsym(RTLD_NEXT, "GlobalAlloc"));
    return next;
}

} // namespace

extern "C" HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    ++allocationsSeen;
    if (allocationsLeft == 0) {
        return nullptr;
    }
    if (allocationsLeft > 0) {
        --allocationsLeft;
    }
    return PlatformGlobalAlloc()(flags, bytes);
}

namespace {

TEST_F(ContextTest, ARefusedAllocationFailsCreationAndFreesWhatWasMade) {
    ASSERT_NE(PlatformGlobalAlloc(), nullptr);
    PRINTER_INFO_2W info = Info();
    std::u16string port = u"LPT1:";
    std::vector<BYTE> devmode(kDmDevmodeSize);
    StoreLe16(devmode.data() + kDmoSize, kDmPublicSize);
    info.pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
    std::u16string path = u"C:\\drv\\qorvgr.dll";
    DRIVER_INFO_3W driver{};
    driver.pDriverPath = path.data();
    auto create = [&] {
        return CtxCreateFull(Printer(), nullptr, nullptr, 4, kClientUi, 0, &info, &driver);
    };

    allocationsSeen = 0;
    SettingsContext* whole = create();
    ASSERT_NE(whole, nullptr);
    long needed = allocationsSeen;
    CtxRelease(whole, kReleaseFree);
    // The item table's side records take one block, not one each: a creation needs tens of
    // blocks, and every one of them is refused in turn.
    ASSERT_GT(needed, 10);
    ASSERT_LT(needed, 200);
    std::vector<long> refused;
    for (long n = 0; n < needed; ++n) {
        refused.push_back(n);
    }
    for (long n : refused) {
        SCOPED_TRACE(n);
        allocationsLeft = n;
        SettingsContext* ctx = create();
        allocationsLeft = -1;
        // Only the extension modules' own blocks may be missing from a context that was made:
        // it then goes on without that module list or private block.
        if (ctx) {
            const ExtensionModuleList* list = ctx->work->modules;
            EXPECT_TRUE(!list || list->count == 0 || !list->records[4].privateData);
        }
        if (ctx) {
            CtxRelease(ctx, kReleaseFree);
        }
        EXPECT_EQ(CtxCacheCount(), 0);
    }
}

} // namespace
