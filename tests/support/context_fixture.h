// A small world for context tests: a frozen clock, the simulated user, the cache's locks, and
// level-4 contexts made for a printer from caller-given printer information.
#pragma once

#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/settings/work_area.h"
#include "qorv/environment.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

class ContextTest : public ::testing::Test {
  protected:
    static constexpr DWORD kStartTick = 100000;

    void SetUp() override {
        qorv::env::Reset();
        qorv::env::FreezeTime(true);
        qorv::env::SetTicks(kStartTick);
        CtxSetConversionFlag(0);
    }
    void TearDown() override {
        CtxCachePurge(1);
        CtxSetConversionFlag(0);
        qorv::env::Reset();
    }

    static HANDLE Printer(uintptr_t n = 1) { return reinterpret_cast<HANDLE>(0x1000 + n); }

    // Printer information as the spooler gives it for a local printer of the QK7700.
    PRINTER_INFO_2W Info(const std::u16string& name = u"Office") {
        names_.push_back(name);
        PRINTER_INFO_2W info{};
        info.pPrinterName = names_.back().data();
        info.pDriverName = driver_.data();
        info.Attributes = 0x40;
        return info;
    }

    SettingsContext* Create(WORD flags, DWORD kind, DWORD subKind = 0, HANDLE printer = Printer(),
                            const std::u16string& name = u"Office") {
        PRINTER_INFO_2W info = Info(name);
        return CtxCreateEx(printer, nullptr, nullptr, flags, kind, subKind, &info);
    }

    // Gives a level-4 context a settings buffer of its own, laid out as the driver lays it
    // out, and a saved copy of it; the context frees both when it is released.
    static SettingsBuffer* AttachBuffer(SettingsContext* ctx) {
        auto* buffer = static_cast<SettingsBuffer*>(CtxAllocZeroed(sizeof(SettingsBuffer)));
        DmFixPrivateSizes(buffer);
        ctx->devmode = buffer;
        CtxSaveDevmodeCopy(ctx);
        return buffer;
    }

  private:
    std::u16string driver_ = u"ZOPRA QK7700 QORV";
    std::deque<std::u16string> names_;
};
