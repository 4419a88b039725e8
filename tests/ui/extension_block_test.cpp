// The request and capability blocks of the private device mode, and the rule runners of the
// interface library.
#include "tests/ui/ui_world.h"

#include "ui64/framework/extension_block.h"
#include "ui64/framework/frame.h"
#include "ui64/framework/library.h"

#include "common/catalogue/key_ids.h"
#include "common/context/context.h"
#include "common/rules/cond_eval.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"

#include <cstring>

namespace {

// Two contexts are opened on one printer: ctx_ is what the calls under test work with, while
// probe_ only decodes device modes. Keeping them apart lets a test read a result without changing
// the settings it was computed from.
class ExtensionBlockTest : public UiWorld {
  protected:
    void SetUp() override {
        UiWorld::SetUp();
        UiInstallCoreBuilds();
        printer_ = OpenTestPrinter();
        ctx_ = UiCtxCreate(printer_, kClientUi, nullptr, nullptr);
        probe_ = UiCtxCreate(printer_, kClientUi, nullptr, nullptr);
        ASSERT_TRUE(ctx_ && ctx_->devmode && probe_ && probe_->devmode);
        // Copies the 1236 bytes of the public and private device mode before a test can alter
        // them. The copy is both the start of each request and the reference for checking that
        // ctx_ stayed as it was.
        own_.assign(reinterpret_cast<BYTE*>(&ctx_->devmode->devmode),
                    reinterpret_cast<BYTE*>(&ctx_->devmode->devmode) + 1236);
    }
    void TearDown() override {
        // The contexts were made with the printer handle, so they are released before it is
        // closed.
        CtxRelease(ctx_, kReleaseFree);
        CtxRelease(probe_, kReleaseFree);
        ClosePrinter(printer_);
        CtxCachePurge(1);
        UiWorld::TearDown();
    }
    // The context's device mode with a request block.
    std::vector<BYTE> Request(const std::vector<std::pair<int, BYTE>>& bytes) {
        std::vector<BYTE> dm = own_;
        BYTE* block = dm.data() + kDmoExtension;
        // Byte 1 of the block is the mark that makes the request valid. The pairs that follow are
        // offsets into the block, not into the device mode.
        block[1] = 1;
        for (auto [at, value] : bytes)
            block[at] = value;
        return dm;
    }
    // A key's value in a device mode.
    uint64_t ValueIn(const std::vector<BYTE>& dm, unsigned key) {
        // The conversion overwrites the settings of probe_, so a value set there earlier does not
        // survive this call.
        DmConvertVersion(dm.data(), &probe_->devmode->devmode);
        return ItemGetValue(probe_, key, nullptr);
    }

    HANDLE printer_ = nullptr;
    SettingsContext* ctx_ = nullptr;
    // Scratch context; its device mode is replaced whenever a value is decoded.
    SettingsContext* probe_ = nullptr;
    std::vector<BYTE> own_;
};

TEST_F(ExtensionBlockTest, RequestWithoutTheValidMarkChangesNothing) {
    std::vector<BYTE> dm = Request({{2, 2}, {12, 3}});
    // Takes the mark away again while the codes stay, so only the missing mark can stop them.
    dm[kDmoExtension + 1] = 0;
    const std::vector<BYTE> before = dm;
    // Starts as true, so the false expected below shows that the call itself sets it.
    bool requested = true;
    EXPECT_EQ(DmApplyExtensionBlock(ctx_, reinterpret_cast<DEVMODEW*>(dm.data()), &requested), 1);
    EXPECT_FALSE(requested);
    EXPECT_EQ(dm, before);
}

TEST_F(ExtensionBlockTest, RequestCodesSetTheirKeys) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, BYTE>> bytes;
        unsigned key;
        uint64_t expected;
    };
    // Byte 11 decides how byte 10 is read: with 0x40 there, byte 10 is a code and 4 stands for 80
    // percent; without it, the number is the percentage itself, 125 for 125. The first three cases
    // repeat one request because each checks a single key.
    const std::vector<Case> cases = {
        {"scale by code", {{10, 0x04}, {11, 0x40}}, Key::rdmScaleH, 80},
        {"scale by code switches scaling on", {{10, 0x04}, {11, 0x40}}, Key::rdmFuncSelectScale, 1},
        {"scale by code sets the type", {{10, 0x04}, {11, 0x40}}, Key::rdmScaleType, 1},
        {"scale as a percentage", {{10, 125}}, Key::rdmScaleH, 125},
        {"two pages portrait", {{12, 2}}, Key::rdmNUPType, 1},
        {"tray 14 without a finisher", {{6, 14}}, Key::rdmOutputTrayID, 0},
    };
    for (const Case& c : cases) {
        // The call writes its results into the device mode it is given, so each case starts from a
        // fresh copy.
        std::vector<BYTE> dm = Request(c.bytes);
        ASSERT_EQ(DmApplyExtensionBlock(ctx_, reinterpret_cast<DEVMODEW*>(dm.data())), 1) << c.name;
        EXPECT_EQ(ValueIn(dm, c.key), c.expected) << c.name;
    }
}

// The same page code gives layout 1 in portrait and 3 in landscape, so the orientation has to be
// settled before the request is applied.
TEST_F(ExtensionBlockTest, TwoPagesFollowTheOrientation) {
    std::vector<BYTE> dm = Request({{12, 2}});
    reinterpret_cast<DEVMODEW*>(dm.data())->dmOrientation = DMORIENT_LANDSCAPE;
    ItemSetValue(ctx_, Key::dmOrientation, DMORIENT_LANDSCAPE);
    // Carries the context's landscape settings into the device mode. This can replace the block as
    // well, so the mark and the page code are written again afterwards.
    DmConvertVersion(&ctx_->devmode->devmode, dm.data());
    dm[kDmoExtension + 1] = 1;
    dm[kDmoExtension + 12] = 2;
    ASSERT_EQ(DmApplyExtensionBlock(ctx_, reinterpret_cast<DEVMODEW*>(dm.data())), 1);
    EXPECT_EQ(ValueIn(dm, Key::rdmNUPType), 3u);
}

TEST_F(ExtensionBlockTest, CollateFollowsSortEvenWithoutASortCode) {
    for (uint64_t sort : {0u, 1u}) {
        // The sort setting is made in probe_ and its device mode copied out; decoding the result
        // later overwrites probe_, but the next round sets the value anew.
        ItemSetValue(probe_, Key::rdmFuncSelectSort, sort);
        std::vector<BYTE> dm(reinterpret_cast<BYTE*>(&probe_->devmode->devmode),
                             reinterpret_cast<BYTE*>(&probe_->devmode->devmode) + 1236);
        // Only the mark is set and no code is added, so collate can follow nothing but the sort
        // setting.
        dm[kDmoExtension + 1] = 1;
        ASSERT_EQ(DmApplyExtensionBlock(ctx_, reinterpret_cast<DEVMODEW*>(dm.data())), 1);
        EXPECT_EQ(ValueIn(dm, Key::dmCollate), sort);
    }
}

TEST_F(ExtensionBlockTest, ApplyLeavesTheContextsOwnSettings) {
    std::vector<BYTE> dm = Request({{12, 3}, {10, 90}});
    ASSERT_EQ(DmApplyExtensionBlock(ctx_, reinterpret_cast<DEVMODEW*>(dm.data())), 1);
    // The results belong in the caller's device mode; the context's own must match its first copy
    // byte for byte.
    EXPECT_EQ(std::memcmp(&ctx_->devmode->devmode, own_.data(), 1236), 0);
}

TEST_F(ExtensionBlockTest, ForeignOrShortDevmodeIsIgnored) {
    std::vector<BYTE> dm = Request({{10, 90}});
    // The buffer keeps its full size and only the claimed length shrinks, so the whole of it can
    // be compared. The call still returns 1, since ignoring such a device mode is no error.
    reinterpret_cast<DEVMODEW*>(dm.data())->dmDriverExtra = 100; // claims less than ours
    const std::vector<BYTE> before = dm;
    EXPECT_EQ(DmApplyExtensionBlock(ctx_, reinterpret_cast<DEVMODEW*>(dm.data())), 1);
    EXPECT_EQ(dm, before);
}

TEST_F(ExtensionBlockTest, BuildPublishesCapabilitiesAndClearsTheRequest) {
    BYTE* priv = reinterpret_cast<BYTE*>(&ctx_->devmode->devmode);
    // Sets the mark in the context's own device mode, so the zeros expected below must come from
    // the build clearing it.
    priv[kDmoExtension + 1] = 1;
    ASSERT_EQ(DmBuildExtensionBlock(ctx_), 1);
    const BYTE zeros[32] = {};
    EXPECT_EQ(std::memcmp(priv + kDmoExtension, zeros, 32), 0);
    const BYTE* caps = priv + kDmoQcomCaps;
    EXPECT_EQ(caps[0], 0);
    EXPECT_EQ(caps[3], 3);
    // Where a mask is used only that bit is checked; the rest of the byte is left open.
    EXPECT_EQ(caps[7] & 0x02, 0x02);
    EXPECT_EQ(caps[11], 1);
    EXPECT_EQ(caps[12], 0x3F);
    EXPECT_EQ(caps[17], 1);
    EXPECT_EQ(caps[10] & 0x02, 0x02); // 600 x 600 dpi
}

TEST_F(ExtensionBlockTest, FinisherCodes) {
    // With no finisher set the search still returns a row and not null: one with the key 0xFFFF
    // and the code 0, which callers can read without a check.
    EXPECT_EQ(DmFindSetFinisherRow(ctx_)->optionKey, 0xFFFF);
    EXPECT_EQ(DmFindSetFinisherRow(ctx_)->secondCode, 0);
    ItemSetValue(ctx_, Key::rdmOutputOptionTypeFin1000, 1);
    EXPECT_EQ(DmFindSetFinisherRow(ctx_)->secondCode, 5);
    // A code counts only together with its letter: 5 goes with the blank and not with 'f', while
    // 31 goes with 'f'.
    EXPECT_EQ(DmIsFinisherCode(5, ' '), 1);
    EXPECT_EQ(DmIsFinisherCode(5, 'f'), 0);
    EXPECT_EQ(DmIsFinisherCode(31, 'f'), 1);
}

TEST_F(ExtensionBlockTest, BuiltInFunctionActionNeverWritesItsKey) {
    const uint64_t before = ItemGetValue(ctx_, Key::wdmBuiltInFunc, nullptr);
    ActionEntry action{};
    action.id = Key::wdmBuiltInFunc;
    action.kind = 0;
    action.value = 2;
    // The entry points at the local action, which has to live until the list has been run.
    TransactEntry entry{nullptr, nullptr, &action};
    const DWORD flags = ItemGetChangeFlags(ctx_);
    EXPECT_EQ(CondRunTransactList(&entry, ctx_), 0);
    EXPECT_EQ(ItemGetValue(ctx_, Key::wdmBuiltInFunc, nullptr), before);
    // The flag must differ from what it was before the call, whichever way it stood: the action
    // leaves its trace there and not in the key.
    EXPECT_NE(ItemGetChangeFlags(ctx_) & 0x10000000u, flags & 0x10000000u);
}

} // namespace
