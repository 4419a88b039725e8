// Contexts of an installed printer: without printer information from the caller, creation
// asks the spooler, and the cache matches by the spooler's printer name.
#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/settings/work_area.h"
#include "tests/support/test_world.h"
#include "win/windows.h"

#include "qorv/environment.h"
#include "qorv/machine.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

class ContextSpoolerTest : public TestWorld {
  protected:
    void TearDown() override {
        CtxCachePurge(1);
        TestWorld::TearDown();
    }
};

TEST_F(ContextSpoolerTest, CreationAsksTheSpoolerForThePrinter) {
    HANDLE printer = OpenTestPrinter();
    const WORD flags = 4 | kCtxCacheAllowed;
    SettingsContext* ctx = CtxCreateEx(printer, nullptr, nullptr, flags, kClientUi, 0, nullptr);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(std::u16string(ctx->work->printerName), printerName);
    EXPECT_EQ(std::u16string(ctx->work->printerNameCopy), printerName);
    EXPECT_EQ(std::u16string(ctx->work->driverName), u"ZOPRA QK7700 QORV");
    EXPECT_EQ(ctx->work->attributesCached, 1);
    EXPECT_EQ(ctx->work->printerInfo, nullptr); // what was fetched is not kept
    EXPECT_NE(ctx->work->regionCode[0], 0);     // from the printer's help file

    CtxDestroy(ctx);
    EXPECT_EQ(CtxCreateEx(printer, nullptr, nullptr, flags, kClientUi, 0, nullptr), ctx);
    CtxRelease(ctx, kReleaseFree);

    LPWSTR name = CtxGetPrinterName(printer);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), printerName);
    GlobalFree(name);
    ClosePrinter(printer);
}

TEST_F(ContextSpoolerTest, AnUnknownHandleGivesNoNameAndNoCacheHit) {
    HANDLE bogus = reinterpret_cast<HANDLE>(0x7777);
    EXPECT_EQ(CtxGetPrinterName(bogus), nullptr);
    SettingsContext* first = CtxCreateEx(bogus, nullptr, nullptr, 0x804, kClientUi, 0, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->work->printerName[0], 0);
    CtxDestroy(first);
    SettingsContext* second = CtxCreateEx(bogus, nullptr, nullptr, 0x804, kClientUi, 0, nullptr);
    EXPECT_NE(second, first);
    CtxRelease(second, kReleaseFree);
}

} // namespace

namespace {

// A full context of the installed QK7700: description, default device mode, stored values,
// and the saved copy of the settings buffer as its baseline.
TEST_F(ContextSpoolerTest, AFullContextCarriesItsDescriptionAndSettings) {
    HANDLE printer = OpenTestPrinter();
    for (WORD flags : {WORD{0}, WORD{1}, WORD{4}}) {
        SCOPED_TRACE(flags);
        SettingsContext* ctx = CtxCreateEx(printer, printer, nullptr, flags, kClientUi, 0, nullptr);
        ASSERT_NE(ctx, nullptr);
        const bool full = flags < 4;
        EXPECT_EQ(ctx->descImage != nullptr, full);
        EXPECT_EQ(ctx->devmode != nullptr, full);
        EXPECT_EQ(ctx->work->condStackValues != nullptr, full);
        if (full) {
            EXPECT_EQ(ctx->devmode->devmode.pub.dmSize, kDmPublicSize);
            EXPECT_EQ(ctx->devmode->devmode.pub.dmDriverExtra, kDmPrivateSize);
            // Equal but for the font-table pointer slots, which the copy owns separately.
            const BYTE* now = reinterpret_cast<const BYTE*>(ctx->devmode);
            const BYTE* saved = reinterpret_cast<const BYTE*>(ctx->work->savedCopy);
            EXPECT_EQ(0, std::memcmp(now, saved, 1584));
            EXPECT_EQ(0, std::memcmp(now + 1616, saved + 1616, sizeof(SettingsBuffer) - 1616));
        }
        CtxRelease(ctx, kReleaseFree);
    }
    ClosePrinter(printer);
}

// A context released into the cache, then something the creation's answers are made of changed
// before the next creation: the cache serves it only while the printer's name (as the spooler
// answers it now) and the user are the same, and a creation that cannot be served sees the
// changed printer, driver and user.
TEST_F(ContextSpoolerTest, ACacheHitFollowsWhatTheSpoolerAndTheEnvironmentAnswerNow) {
    const std::u16string renamed = printerName + u" (2)";
    // The printer's name in its state file, edited from outside and told to the spooler.
    auto setName = [&](const std::u16string& from, const std::u16string& to) {
        std::string file;
        for (const auto& entry :
             std::filesystem::directory_iterator(root + "/state/spooler/printers"))
            if (entry.path().extension() == ".ini")
                file = entry.path().string();
        std::string text;
        {
            std::ifstream in(file, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const std::string line = "Name=" + qorv::MachineUtf8(from) + "\n";
        const size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, line.size(), "Name=" + qorv::MachineUtf8(to) + "\n");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        qorv::MachinePrinterFilesEdited();
    };
    auto setPrinter = [&](HANDLE printer, const char16_t* driver, const char16_t* comment) {
        DWORD needed = 0;
        GetPrinterW(printer, 2, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        ASSERT_TRUE(GetPrinterW(printer, 2, buffer.data(), needed, &needed));
        PRINTER_INFO_2W info = *reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
        std::u16string driverText = driver ? driver : u"", commentText = comment ? comment : u"";
        if (driver)
            info.pDriverName = driverText.data();
        if (comment)
            info.pComment = commentText.data();
        ASSERT_TRUE(SetPrinterW(printer, 2, reinterpret_cast<BYTE*>(&info), 0));
    };
    qorv::env::OsVersion earlier;
    earlier.major = 5;
    earlier.minor = 1;
    const std::u16string driver = u"ZOPRA QK7700 QORV";
    struct Case {
        const char* what;
        std::function<void(HANDLE)> change;
        bool hit;
        std::u16string name, user, driver; // what a new context of the same request holds
    };
    const Case cases[] = {
        {"nothing changed", [](HANDLE) {}, true, printerName, u"User", driver},
        {"the comment changed (the change count moved)",
         [&](HANDLE p) { setPrinter(p, nullptr, u"second floor"); }, true, printerName, u"User",
         driver},
        {"the driver changed", [&](HANDLE p) { setPrinter(p, u"Other Driver", nullptr); }, true,
         printerName, u"User", u"Other Driver"},
        {"the printer renamed", [&](HANDLE) { setName(printerName, renamed); }, false, renamed,
         u"User", driver},
        {"another user", [](HANDLE) { qorv::env::SetUser(u"Clerk", false); }, false, printerName,
         u"Clerk", driver},
        {"an earlier system (the spooler's name asked apart)",
         [&](HANDLE) { qorv::env::SetOsVersion(earlier); }, true, printerName, u"User", driver},
    };
    const WORD flags = 4 | kCtxCacheAllowed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qorv::env::Reset();
        HANDLE printer = OpenPrinterAsAdministrator(printerName);
        ASSERT_NE(printer, nullptr);
        SettingsContext* cached =
            CtxCreateEx(printer, nullptr, nullptr, flags, kClientUi, 0, nullptr);
        ASSERT_NE(cached, nullptr);
        CtxDestroy(cached);
        ASSERT_EQ(CtxCacheCount(), 1);
        c.change(printer);
        SettingsContext* got = CtxCreateEx(printer, nullptr, nullptr, flags, kClientUi, 0, nullptr);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got == cached, c.hit);
        EXPECT_EQ(std::u16string(got->work->printerName), c.hit ? printerName : c.name);
        // A request that never takes a cached context (no 0x800) builds one from the answers.
        SettingsContext* fresh = CtxCreateEx(printer, nullptr, nullptr, 4, kClientUi, 0, nullptr);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(std::u16string(fresh->work->printerName), c.name);
        EXPECT_EQ(std::u16string(fresh->work->callerUser), c.user);
        EXPECT_EQ(std::u16string(fresh->work->driverName), c.driver);
        CtxRelease(fresh, kReleaseFree);
        CtxRelease(got, kReleaseFree);
        CtxCachePurge(1);
        if (c.name != printerName)
            setName(c.name, printerName);
        if (c.driver != driver)
            setPrinter(printer, driver.c_str(), nullptr);
        ClosePrinter(printer);
    }
    qorv::env::Reset();
}

} // namespace
