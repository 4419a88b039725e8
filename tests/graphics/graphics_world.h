// A machine with a QK7700 printer and a frozen clock, printing through the engine stand-in:
// the graphics driver of the installed printer, its output library and the spooler's job.
#pragma once

#include "common/base/printer_data.h"
#include "tests/support/test_world.h"

#include "common/catalogue/settings_context.h"
#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "qorv/engine.h"
#include "win/winfile.h"
#include "win/winini.h"
#include "qorv/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// The printer's device mode after `change` (context) ran on its settings, as an application's
// copy of it.
template <class Change>
std::vector<uint8_t> PrinterDevmodeChanged(const std::u16string& printer, Change change) {
    HANDLE h = nullptr;
    EXPECT_TRUE(PrinterOpen(printer.c_str(), &h, nullptr));
    SettingsContext* c = CtxCreateEx(h, h, nullptr, 0, kClientUi, 0, nullptr);
    std::vector<uint8_t> dm;
    if (c && c->devmode) {
        change(c);
        dm.resize(ModelDevmodeSize());
        std::memcpy(dm.data(), &c->devmode->devmode, dm.size());
    }
    if (c)
        CtxRelease(c, kReleaseFree);
    ClosePrinter(h);
    return dm;
}

// The printer's device mode with settings changed, as an application's copy of it.
inline std::vector<uint8_t>
PrinterDevmodeWith(const std::u16string& printer,
                   const std::vector<std::pair<unsigned, uint64_t>>& set) {
    return PrinterDevmodeChanged(printer, [&](SettingsContext* c) {
        for (auto [key, value] : set)
            EXPECT_EQ(ItemSetValue(c, key, value), 1) << key;
    });
}

class GraphicsWorld : public TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        if (HasFatalFailure())
            return;
        qorv::env::Reset();
        SetUpPrinterData();
        qorv::env::SetLocalTime({2026, 12, 5, 11, 9, 5, 3, 0});
        qorv::env::FreezeTime(true);
    }
    void TearDown() override {
        if (device)
            qorv::EngineClose(device);
        qorv::env::Reset();
        TestWorld::TearDown();
    }

    // Opens the device (the printer's device mode unless one is given).
    void Open(const std::vector<uint8_t>& devmode = {}) {
        std::string error;
        device = qorv::EngineOpen(printerName, devmode, &error);
        ASSERT_NE(device, nullptr) << error;
    }

    // Prints `pages` empty pages of a document; the job's bytes, or an empty vector with the
    // failure in *error.
    std::vector<uint8_t> PrintBlank(int pages, const std::u16string& document = u"Blank pages",
                                    std::string* error = nullptr) {
        std::string why;
        uint32_t job = 0;
        bool ok = qorv::EngineStartDoc(device, document, &job, &why);
        for (int i = 0; ok && i < pages; ++i)
            ok = qorv::EngineStartPage(device, &why) && qorv::EngineSendPage(device, &why);
        if (job)
            ok = qorv::EngineEndDoc(device, !ok, ok ? &why : nullptr) && ok;
        if (error)
            *error = why;
        return ok ? qorv::EngineJobData(printerName, job) : std::vector<uint8_t>{};
    }

    // Scripts the output library: FailAt or ShortAt a byte offset (null: not any more).
    void ScriptOutput(const char16_t* key, const char16_t* value) {
        CreateDirectoryW(u"C:\\QorvStandIn", nullptr);
        WritePrivateProfileStringW(u"Output", key, value, u"C:\\QorvStandIn\\qorvout.ini");
    }

    // The output library's calls, in order (writes left out).
    std::vector<std::string> OutputCalls() {
        std::ifstream in(HostPath(u"C:\\QorvStandIn\\calls.log"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("out ", 0) == 0 && line.rfind("out WritePrinter", 0) != 0)
                lines.push_back(line.substr(4));
        return lines;
    }

    std::vector<uint8_t>
    DevmodeWithSettings(const std::vector<std::pair<unsigned, uint64_t>>& set) {
        return PrinterDevmodeWith(printerName, set);
    }

    template <class Fn> Fn Entry(ULONG index) {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(qorv::EngineFunction(device, index)));
    }

    ULONG Escape(ULONG escape, ULONG inSize, const void* in, ULONG outSize, void* out) {
        using Fn = ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
        return Entry<Fn>(INDEX_DrvEscape)(qorv::EngineSurface(device), escape, inSize,
                                          const_cast<void*>(in), outSize, out);
    }

    qorv::EngineDevice* device = nullptr;
};

// A job's blocks: type and data.
struct JobBlock {
    int type;
    std::string data;
    bool operator==(const JobBlock&) const = default;
};

inline std::vector<JobBlock> SplitBlocks(const std::vector<uint8_t>& job) {
    std::vector<JobBlock> blocks;
    size_t i = 0;
    while (i + 8 <= job.size()) {
        uint32_t n = job[i + 4] | job[i + 5] << 8 | job[i + 6] << 16 | uint32_t(job[i + 7]) << 24;
        if (n > job.size() - i - 8)
            break;
        blocks.push_back({job[i], std::string(job.begin() + i + 8, job.begin() + i + 8 + n)});
        i += 8 + n;
    }
    if (i != job.size())
        blocks.push_back({-1, std::string(job.begin() + i, job.end())});
    return blocks;
}

inline void PrintTo(const JobBlock& b, std::ostream* os) {
    *os << "{" << b.type << ", \"" << testing::PrintToString(b.data) << "\"}";
}
