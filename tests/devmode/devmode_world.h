// A QK7700 printer in a temporary machine root and a context of it with its default device
// mode, for the tests of the default build, the merge and the paper geometry.
#pragma once

#include "common/rules/desc_cache.h"
#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/settings/process_services.h"
#include "qorv/environment.h"
#include "tests/support/test_world.h"
#include "win/windows.h"

#include <cstring>
#include <vector>

class DevmodeWorld : public TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        printer = OpenTestPrinter();
        ctx = NewContext();
        ASSERT_NE(ctx, nullptr);
        ASSERT_NE(ctx->devmode, nullptr);
    }
    void TearDown() override {
        if (ctx) {
            CtxRelease(ctx, kReleaseFree);
        }
        CtxCachePurge(1);
        DescFreeImageCache();
        if (printer) {
            ClosePrinter(printer);
        }
        EnvFreeLocks();
        EnvResetProcessAnswers();
        TestWorld::TearDown();
    }

    // A level-1 context of the printer (description and default device mode, no stored values).
    SettingsContext* NewContext() {
        return CtxCreateEx(printer, printer, nullptr, 1 | kCtxNoMutex, kClientUi, 0, nullptr);
    }

    DEVMODEW& Pub() { return ctx->devmode->devmode.pub; }
    uint64_t Value(unsigned key) { return ItemGetValue(ctx, key, nullptr); }
    int64_t Signed(unsigned key) { return static_cast<int32_t>(Value(key)); }

    // The context's own device mode as a caller would hand it back, with no field marked.
    std::vector<BYTE> Incoming() {
        std::vector<BYTE> dm(sizeof(DeviceMode));
        std::memcpy(dm.data(), &ctx->devmode->devmode, dm.size());
        reinterpret_cast<DEVMODEW*>(dm.data())->dmFields = 0;
        return dm;
    }

    HANDLE printer = nullptr;
    SettingsContext* ctx = nullptr;
};
