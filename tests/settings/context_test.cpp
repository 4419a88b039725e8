#include "tests/support/context_fixture.h"

#include "common/context/core_module.h"
#include "common/catalogue/group_table.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/catalogue/model_record.h"
#include "common/catalogue/key_ids.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr WORD kLevel4 = 4 | kCtxCacheAllowed;

// ---- Creation at client level 4.

TEST_F(ContextTest, Level4CreationCopiesTheTemplateAndFillsTheWorkArea) {
    SettingsContext* ctx = Create(kLevel4 | kCtxNoMutex, kClientUi);
    ASSERT_NE(ctx, nullptr);
    const SettingsContext* tpl = CtxGetTemplate();

    EXPECT_EQ(ctx->printer, Printer());
    EXPECT_EQ(ctx->devmode, nullptr);
    EXPECT_EQ(ctx->descImage, nullptr);
    EXPECT_EQ(ctx->keySymbols, tpl->keySymbols);

    // Private tables: same content, own blocks, and an own side record per item.
    ASSERT_NE(ctx->itemTable, tpl->itemTable);
    ASSERT_EQ(ctx->itemTable->count, 1994);
    for (int i : {0, 1559, 1560, 1993}) {
        const SettingItem& mine = ctx->itemTable->items[i];
        const SettingItem& theirs = tpl->itemTable->items[i];
        EXPECT_EQ(mine.id, theirs.id);
        EXPECT_EQ(mine.state, theirs.state);
        EXPECT_NE(mine.extra, theirs.extra);
        EXPECT_EQ(mine.extra->name, theirs.extra->name);
        EXPECT_EQ(mine.changeClasses, 0u);
    }
    // The page table is the context's own from its first use on.
    EXPECT_EQ(ctx->groupTable, nullptr);
    GroupTable* pages = ItemPageTable(ctx);
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(pages, tpl->groupTable);
    EXPECT_EQ(ctx->groupTable, pages);
    EXPECT_EQ(ItemPageTable(ctx), pages);
    EXPECT_EQ(pages->count, kGroupCount);
    EXPECT_EQ(pages->items[0].groupId, 1001);
    ASSERT_NE(ctx->model, tpl->model);
    EXPECT_EQ(0, std::memcmp(ctx->model, tpl->model, sizeof(ModelRecord)));

    const WorkArea* w = ctx->work;
    EXPECT_EQ(w->clientLevel, 4);
    EXPECT_EQ(w->clientKind, kClientUi);
    EXPECT_EQ(w->useMutex, 0);
    EXPECT_EQ(w->adminCheck, 1);
    EXPECT_EQ(std::u16string(w->printerName), u"Office");
    EXPECT_EQ(std::u16string(w->driverName), u"ZOPRA QK7700 QORV");
    EXPECT_EQ(w->connectionState, 2);
    EXPECT_EQ(w->printerAttributes, 0x40u);
    EXPECT_EQ(w->modelFeatureBits, 0u);
    EXPECT_NE(w->savedCopy, nullptr);
    EXPECT_NE(w->lockCopy, nullptr);
    for (SettingsBuffer* level : w->undo) {
        EXPECT_NE(level, nullptr);
    }
    EXPECT_EQ(w->driverInfo, nullptr);
    ASSERT_NE(w->printerInfo, nullptr);
    CtxRelease(ctx, kReleaseFree);
}

// Levels 0-3 need the printer's compiled description (this printer has no data file) and
// level 0 its stored values: creation gives null and caches nothing.
TEST_F(ContextTest, FullLevelsFailCleanlyWithoutTheirDescriptionOrStoredValues) {
    for (WORD level : {0, 1, 2, 3, 1 | kCtxLoadStored}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(Create(static_cast<WORD>(level | kCtxCacheAllowed), kClientUi), nullptr);
        EXPECT_EQ(CtxCacheCount(), 0);
    }
}

TEST_F(ContextTest, ClientKindIsStoredAsTheCreationRules) {
    struct Case {
        DWORD kind;
        int conversion;
        DWORD stored;
    } cases[] = {
        {kClientGraphics, 0, kClientGraphicsKept},
        {kClientGraphics, 1, kClientGraphics | kClientConversionBit},
        {kClientCaps, 0, kClientCaps},
        {kClientUi, 1, kClientUi | kClientConversionBit},
    };
    for (const Case& c : cases) {
        CtxSetConversionFlag(c.conversion);
        SettingsContext* ctx = Create(kLevel4, c.kind);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(ctx->work->clientKind, c.stored) << std::hex << c.kind;
        CtxRelease(ctx, kReleaseFree);
    }
}

// The caller's printer and driver information are copied privately: named strings deep, the
// device mode only up to its real size, every other pointer null.
TEST_F(ContextTest, PrivateInformationCopiesAreBoundedAndDropForeignPointers) {
    std::vector<BYTE> devmode(2000, 0xCC);
    StoreLe16(devmode.data() + kDmoSize, 220);
    StoreLe16(devmode.data() + kDmoDriverExtra, 16);
    std::u16string server = u"\\\\srv", share = u"share", port = u"LPT1:", comment = u"c";
    std::u16string driverPath = u"C:\\drv\\qorvgr.dll", help = u"C:\\drv\\qorv.hlp",
                   data = u"C:\\drv\\QK7700ZP.QDF";
    PRINTER_INFO_2W info = Info();
    info.pServerName = server.data();
    info.pShareName = share.data();
    info.pPortName = port.data();
    info.pComment = comment.data();
    info.pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
    info.pSecurityDescriptor = devmode.data();
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pDriverPath = driverPath.data();
    driver.pHelpFile = help.data();
    driver.pDataFile = data.data();

    SettingsContext* ctx =
        CtxCreateFull(Printer(), nullptr, nullptr, kLevel4, kClientUi, 0, &info, &driver);
    ASSERT_NE(ctx, nullptr);
    const PRINTER_INFO_2W* pi = ctx->work->printerInfo;
    ASSERT_NE(pi, nullptr);
    EXPECT_NE(pi->pPrinterName, info.pPrinterName);
    EXPECT_EQ(std::u16string(pi->pPrinterName), u"Office");
    EXPECT_EQ(std::u16string(pi->pServerName), server);
    EXPECT_EQ(std::u16string(pi->pShareName), share);
    EXPECT_EQ(std::u16string(pi->pDriverName), u"ZOPRA QK7700 QORV");
    EXPECT_EQ(pi->pPortName, nullptr);
    EXPECT_EQ(pi->pComment, nullptr);
    EXPECT_EQ(pi->pSecurityDescriptor, nullptr);
    EXPECT_EQ(pi->Attributes, 0x40u);
    ASSERT_NE(pi->pDevMode, nullptr);
    const BYTE* dm = reinterpret_cast<const BYTE*>(pi->pDevMode);
    for (size_t i = 0; i < kDmDevmodeSize; ++i) {
        BYTE expected = i < 236 ? devmode[i] : 0;
        ASSERT_EQ(dm[i], expected) << "byte " << i;
    }
    EXPECT_EQ(ctx->work->connectionState, 1);

    const DRIVER_INFO_3W* di = ctx->work->driverInfo;
    ASSERT_NE(di, nullptr);
    EXPECT_EQ(di->cVersion, 3u);
    EXPECT_EQ(std::u16string(di->pDriverPath), driverPath);
    EXPECT_EQ(std::u16string(di->pHelpFile), help);
    EXPECT_NE(di->pDriverPath, driver.pDriverPath);
    EXPECT_EQ(di->pDataFile, nullptr);
    EXPECT_EQ(di->pName, nullptr);
    CtxRelease(ctx, kReleaseFree);
}

// ---- The cache.

TEST_F(ContextTest, TwoReleasedContextsComeBackInSlotOrder) {
    SettingsContext* a = Create(kLevel4, kClientUi);
    SettingsContext* b = Create(kLevel4, kClientUi);
    CtxDestroy(a);
    CtxDestroy(b);
    EXPECT_EQ(CtxCacheCount(), 2);
    EXPECT_EQ(Create(kLevel4, kClientUi), a);
    EXPECT_EQ(Create(kLevel4, kClientUi), b);
    EXPECT_EQ(CtxCacheCount(), 0);
    CtxRelease(a, kReleaseFree);
    CtxRelease(b, kReleaseFree);
}

// A third release into a full table evicts the oldest context, by age, also when the tick
// count wrapped between the releases; the evicted one is freed at once (the sanitizer sees
// any later use).
TEST_F(ContextTest, AThirdReleaseEvictsTheOldest) {
    struct Case {
        const char* what;
        uint64_t ticks[3]; // release ticks of a, b, c
    } cases[] = {
        {"in a row", {kStartTick, kStartTick + 10, kStartTick + 20}},
        {"across the wrap", {0xFFFFFFF0u, 0x100000010ull, 0x100000020ull}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsContext* made[3];
        for (SettingsContext*& ctx : made) {
            ctx = Create(kLevel4, kClientUi);
        }
        for (int i = 0; i < 3; ++i) {
            qorv::env::SetTicks(c.ticks[i]);
            CtxDestroy(made[i]);
        }
        EXPECT_EQ(CtxCacheCount(), 2);
        SettingsContext* first = Create(kLevel4, kClientUi);
        SettingsContext* second = Create(kLevel4, kClientUi);
        EXPECT_TRUE((first == made[1] && second == made[2]) ||
                    (first == made[2] && second == made[1]));
        CtxRelease(first, kReleaseFree);
        CtxRelease(second, kReleaseFree);
    }
}

// One released context, one creation: which requests the cache serves.
TEST_F(ContextTest, CacheServesOnlyAMatchingRequest) {
    struct Case {
        const char* what;
        WORD createFlags;
        DWORD createKind;
        WORD releaseKind;
        DWORD callerMode;
        WORD requestFlags;
        DWORD requestKind;
        DWORD requestSubKind;
        uintptr_t requestPrinter;
        const char16_t* requestName;
        const char16_t* requestUser;
        bool hit;
    };
    constexpr WORD kAny = kLevel4 | kCtxAnyPrinterHandle;
    constexpr DWORD kUi = kClientUi, kConv = kClientConvert, kCaps = kClientCaps;
    // clang-format off
    const Case cases[] = {
        {"same request",                    kLevel4, kUi,   0, 0, kLevel4,                    kUi,        0, 1, u"Office", u"User",  true},
        {"flags without 0x800",             4,       kUi,   0, 0, 4,                          kUi,        0, 1, u"Office", u"User",  false},
        {"flag word 0 (full context)",      kLevel4, kUi,   0, 0, 0,                          kUi,        0, 1, u"Office", u"User",  false},
        {"other level",                     kLevel4, kUi,   0, 0, 5 | kCtxCacheAllowed,       kUi,        0, 1, u"Office", u"User",  false},
        {"other mutex flag",                kLevel4, kUi,   0, 0, kLevel4 | kCtxNoMutex,      kUi,        0, 1, u"Office", u"User",  false},
        {"other administrator flag",        kLevel4, kUi,   0, 0, kLevel4 | kCtxNoAdminCheck, kUi,        0, 1, u"Office", u"User",  false},
        {"other user",                      kLevel4, kUi,   0, 0, kLevel4,                    kUi,        0, 1, u"Office", u"Guest", false},
        {"other kind",                      kLevel4, kUi,   0, 0, kLevel4,                    kClientApi, 0, 1, u"Office", u"User",  false},
        {"other printer name",              kLevel4, kUi,   0, 0, kLevel4,                    kUi,        0, 1, u"office", u"User",  false},
        {"other handle",                    kLevel4, kUi,   0, 0, kLevel4,                    kUi,        0, 2, u"Office", u"User",  false},
        {"other handle, rebind allowed",    kLevel4, kUi,   0, 0, kAny,                       kUi,        0, 2, u"Office", u"User",  true},
        {"conversion sub-kind 2, mode 2",   kLevel4, kConv, 0, 2, kLevel4,                    kConv,      2, 1, u"Office", u"User",  true},
        {"conversion sub-kind 2, mode 0",   kLevel4, kConv, 0, 0, kLevel4,                    kConv,      2, 1, u"Office", u"User",  false},
        {"conversion sub-kind 1, mode 0",   kLevel4, kConv, 0, 0, kLevel4,                    kConv,      1, 1, u"Office", u"User",  true},
        {"caps released with kind 4",       kLevel4, kCaps, 4, 0, kLevel4,                    kCaps,      0, 1, u"Office", u"User",  true},
        {"caps released with kind 0",       kLevel4, kCaps, 0, 0, kLevel4,                    kCaps,      0, 1, u"Office", u"User",  false},
        {"kind 4 release, other kind asks", kLevel4, kUi,   4, 0, kLevel4,                    kUi,        0, 1, u"Office", u"User",  false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qorv::env::SetUser(u"User", false);
        SettingsContext* cached = Create(c.createFlags, c.createKind);
        ASSERT_NE(cached, nullptr);
        cached->work->callerMode = c.callerMode;
        CtxRelease(cached, c.releaseKind);
        ASSERT_EQ(CtxCacheCount(), 1);

        qorv::env::SetUser(c.requestUser, false);
        SettingsContext* got = Create(c.requestFlags, c.requestKind, c.requestSubKind,
                                      Printer(c.requestPrinter), c.requestName);
        // A miss builds a new context (none at level 0 yet); a hit hands the cached one back,
        // bound to the request's handle.
        EXPECT_EQ(got == cached, c.hit);
        if (c.hit) {
            EXPECT_EQ(got->printer, Printer(c.requestPrinter));
        }
        CtxRelease(got, kReleaseFree);
        CtxCachePurge(1);
    }
}

// Names and users compare whole: one that begins the cached one, or that the cached one begins,
// does not match. A name too long for the context's copy never comes from the cache.
TEST_F(ContextTest, CacheComparesWholeNamesAndUsers) {
    const std::u16string longName(300, u'n');
    std::u16string longOther = longName;
    longOther[280] = u'm';
    struct Case {
        const char* what;
        std::u16string cachedName, requestName;
        const char16_t* requestUser;
        bool hit;
    };
    const Case cases[] = {
        {"same name and user", u"Office", u"Office", u"User", true},
        {"name begins the cached one", u"Office", u"Off", u"User", false},
        {"cached name begins the name", u"Office", u"Office 2", u"User", false},
        {"empty name", u"Office", u"", u"User", false},
        {"user begins the cached one", u"Office", u"Office", u"Use", false},
        {"cached user begins the user", u"Office", u"Office", u"Users", false},
        {"name too long, the same", longName, longName, u"User", false},
        {"name too long, other after the copy's end", longName, longOther, u"User", false},
        {"name as long as the copy holds", longName.substr(0, 260), longName.substr(0, 260),
         u"User", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qorv::env::SetUser(u"User", false);
        SettingsContext* cached = Create(kLevel4, kClientUi, 0, Printer(), c.cachedName);
        ASSERT_NE(cached, nullptr);
        CtxRelease(cached, kReleaseCache);
        ASSERT_EQ(CtxCacheCount(), 1);
        qorv::env::SetUser(c.requestUser, false);
        SettingsContext* got = Create(kLevel4, kClientUi, 0, Printer(), c.requestName);
        EXPECT_EQ(got == cached, c.hit);
        CtxRelease(got, kReleaseFree);
        CtxCachePurge(1);
    }
    qorv::env::SetUser(u"User", false);
}

TEST_F(ContextTest, AContextMarkedByTheSettingsInterfaceIsNeverCached) {
    SettingsContext* ctx = Create(kLevel4, kClientUi);
    AttachBuffer(ctx);
    ASSERT_EQ(ItemSetValue(ctx, Key::rdmKolator, 1), 1);
    CtxDestroy(ctx); // freed at once
    EXPECT_EQ(CtxCacheCount(), 0);

    SettingsContext* other = Create(kLevel4, kClientUi);
    AttachBuffer(other);
    ItemSetValue(other, Key::rdmKolator, 2);
    CtxDestroy(other);
    EXPECT_EQ(CtxCacheCount(), 1);
}

// Released at tick T, asked for at T + age: a context is reused only while younger than
// 500 ms, also when the tick count wraps in between.
TEST_F(ContextTest, CacheExpiryCountsAgeInUnsigned32Bits) {
    struct Case {
        uint64_t releaseTick;
        uint64_t age;
        bool hit;
    } cases[] = {
        {kStartTick, 499, true},           {kStartTick, 500, false},
        {kStartTick, 501, false},          {0xFFFFFF00u, 16, true},
        {0xFFFFFF00u, 0x100 + 243, true},  {0xFFFFFF00u, 0x100 + 244, false},
        {0xFFFFFF00u, 0x100 + 245, false}, {0xFFFFFE0Cu, 499, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.releaseTick << " + " << std::dec << c.age);
        qorv::env::SetTicks(c.releaseTick);
        // A mark a new context never carries tells the cached one again; its address may be
        // handed out anew once it is freed.
        constexpr DWORD kMark = 0x5A5A;
        SettingsContext* cached = Create(kLevel4, kClientUi);
        cached->work->callerMode = kMark;
        CtxDestroy(cached);
        qorv::env::AdvanceTime(c.age);
        EXPECT_EQ(CtxCachePurge(0), c.hit ? 0 : 1);
        SettingsContext* got = Create(kLevel4, kClientUi);
        EXPECT_EQ(got->work->callerMode == kMark, c.hit);
        CtxRelease(got, kReleaseFree);
        CtxCachePurge(1);
    }
}

TEST_F(ContextTest, PurgeAllEmptiesBothTables) {
    CtxRelease(Create(kLevel4, kClientCaps), kReleaseCacheCaps);
    CtxRelease(Create(kLevel4, kClientUi, 0, Printer(), u"A"), kReleaseCache);
    CtxRelease(Create(kLevel4, kClientUi, 0, Printer(), u"B"), kReleaseCache);
    EXPECT_EQ(CtxCacheCount(), 3);
    EXPECT_EQ(CtxCachePurge(0), 0);
    EXPECT_EQ(CtxCachePurge(1), 3);
    EXPECT_EQ(CtxCacheCount(), 0);
}

// Every creation, whatever its kind and whether it finds a context, first frees the expired
// contexts of both tables and keeps the younger ones.
TEST_F(ContextTest, EveryCreationPurgesBothTablesFirst) {
    struct Case {
        const char* what;
        DWORD kind;
        const char16_t* name; // "B" finds the context cached for it
        uint64_t age;
        int left; // contexts cached after the creation
    } cases[] = {
        {"interface kind, expired", kClientUi, u"A", 500, 0},
        {"capability kind, expired", kClientCaps, u"A", 500, 0},
        {"interface kind, young", kClientUi, u"A", 499, 3},
        {"capability kind, young", kClientCaps, u"A", 499, 3},
        {"interface kind, young, found", kClientUi, u"B", 499, 2},
        {"interface kind, expired, not found", kClientUi, u"B", 500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CtxRelease(Create(kLevel4, kClientCaps, 0, Printer(), u"C"), kReleaseCacheCaps);
        CtxRelease(Create(kLevel4, kClientUi, 0, Printer(), u"B"), kReleaseCache);
        CtxRelease(Create(kLevel4, kClientUi, 0, Printer(), u"D"), kReleaseCache);
        ASSERT_EQ(CtxCacheCount(), 3);
        qorv::env::AdvanceTime(c.age);
        SettingsContext* made = Create(kLevel4, c.kind, 0, Printer(), c.name);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(CtxCacheCount(), c.left);
        CtxRelease(made, kReleaseFree);
        CtxCachePurge(1);
    }
}

// Several threads creating and releasing contexts of one printer: each context is handed to
// one creator at a time and every context is freed once (the sanitizer checks both).
TEST_F(ContextTest, ConcurrentCreatorsShareTheCacheSafely) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 150;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    const PRINTER_INFO_2W info = Info();
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                SettingsContext* ctx = CtxCreateEx(Printer(), nullptr, nullptr, kLevel4,
                                                   t % 2 ? kClientCaps : kClientUi, 0, &info);
                if (!ctx || ctx->work->clientLevel != 4) {
                    ++failures;
                    continue;
                }
                ctx->currentPage = static_cast<int16_t>(t); // this thread's while it holds it
                if (ctx->currentPage != t) {
                    ++failures;
                }
                CtxRelease(ctx, t % 2 ? kReleaseCacheCaps : kReleaseCache);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LE(CtxCacheCount(), 4);
}

// The same while the clock runs on and another thread purges: expired contexts are taken out
// by the creators' purges and the other thread's alike, a context is never handed to two
// holders at once, and every one is freed once (the sanitizer checks that).
TEST_F(ContextTest, ConcurrentCreatorsAndPurgesAsTheClockRuns) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 150;
    std::mutex heldMutex;
    std::set<SettingsContext*> held;
    std::atomic<int> failures{0};
    std::atomic<bool> done{false};
    const PRINTER_INFO_2W info = Info();
    std::thread purger([&] {
        while (!done.load()) {
            CtxCachePurge(0);
            qorv::env::AdvanceTime(100);
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                SettingsContext* ctx = CtxCreateEx(Printer(), nullptr, nullptr, kLevel4,
                                                   t % 2 ? kClientCaps : kClientUi, 0, &info);
                if (!ctx) {
                    ++failures;
                    continue;
                }
                {
                    std::lock_guard<std::mutex> lock(heldMutex);
                    failures += held.insert(ctx).second ? 0 : 1;
                }
                std::this_thread::yield();
                {
                    std::lock_guard<std::mutex> lock(heldMutex);
                    held.erase(ctx);
                }
                CtxRelease(ctx, t % 2 ? kReleaseCacheCaps : kReleaseCache);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    done = true;
    purger.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LE(CtxCacheCount(), 4);
    CtxCachePurge(1);
    EXPECT_EQ(CtxCacheCount(), 0);
}

// The copy made at the first use: every group with members of its own, each bound to the item
// of its symbol in this context's item table (not the template's, which binds none), the
// framework's fields kept; a lookup of a member makes the copy and finds the member in it.
TEST_F(ContextTest, PageTableIsCopiedAtItsFirstUseWithMembersBoundToTheContextsItems) {
    SettingsContext* ctx = Create(kLevel4 | kCtxNoMutex, kClientUi);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(ctx->groupTable, nullptr);
    GroupMember* preset = ItemFindMemberByControlId(ctx, nullptr, 2001);
    ASSERT_NE(preset, nullptr);
    GroupTable* pages = ctx->groupTable;
    ASSERT_NE(pages, nullptr);
    const GroupTable* tpl = GroupTemplateTable();
    EXPECT_EQ(preset, &pages->items[0].members[0]);
    EXPECT_EQ(preset->item, ItemFind(ctx, Key::rdmPresetNo));
    EXPECT_EQ(preset->helpId, 10101);
    EXPECT_EQ(tpl->items[0].members[0].item, nullptr);
    int bound = 0;
    for (int g = 0; g < pages->count; ++g) {
        ASSERT_NE(pages->items[g].members, tpl->items[g].members);
        for (int m = 0; m < pages->items[g].memberCount; ++m) {
            const GroupMember& member = pages->items[g].members[m];
            EXPECT_EQ(member.controlId, tpl->items[g].members[m].controlId);
            const KeySymbol* symbol =
                member.symbolId ? ItemFindSymbol(static_cast<uint16_t>(member.symbolId)) : nullptr;
            const unsigned key = symbol ? symbol->itemId : 0;
            EXPECT_EQ(member.item, key ? ItemFind(ctx, key) : nullptr) << member.controlId;
            bound += member.item != nullptr;
        }
    }
    EXPECT_GT(bound, 100);
    CtxRelease(ctx, kReleaseFree); // frees the copy (the leak check sees one left behind)
}

TEST_F(ContextTest, WithoutPageTableCopyTheContextKeepsTheTemplatesTable) {
    CtxSetCopyPageTable(0);
    SettingsContext* ctx = Create(kLevel4, kClientGraphics);
    CtxSetCopyPageTable(1);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->groupTable, CtxGetTemplate()->groupTable);
    EXPECT_EQ(ItemPageTable(ctx), CtxGetTemplate()->groupTable);
    CtxRelease(ctx, kReleaseFree); // must not free the constant table
    EXPECT_EQ(CtxGetTemplate()->groupTable->count, kGroupCount);
}

// Detach destroys every cached context (the leak sanitizer sees any left behind: attach
// empties the tables without freeing); attach leaves the cache ready for use.
TEST_F(ContextTest, LibraryDetachDestroysEveryCachedContext) {
    CoreProcessDetach(); // as if the library had never been loaded in this process
    ASSERT_TRUE(CoreProcessAttach(nullptr));
    CtxRelease(Create(kLevel4, kClientCaps), kReleaseCacheCaps);
    CtxDestroy(Create(kLevel4, kClientUi));
    EXPECT_EQ(CtxCacheCount(), 2);
    CoreProcessDetach();
    ASSERT_TRUE(CoreProcessAttach(nullptr));
    EXPECT_EQ(CtxCacheCount(), 0);
    CtxDestroy(Create(kLevel4, kClientUi));
    EXPECT_EQ(CtxCacheCount(), 1);
    CoreProcessDetach();
}

// Releases of kinds 0, 4 and 5 free the font lists of the current buffer with the context;
// other kinds leave them to their owner (the sanitizer sees a leak or a second free).
TEST_F(ContextTest, ReleaseFreesTheFontListsExceptForOtherKinds) {
    for (WORD kind : {WORD{kReleaseFree}, WORD{kReleaseCache}, WORD{7}}) {
        SCOPED_TRACE(kind);
        SettingsContext* ctx = Create(kLevel4, kClientUi);
        AttachBuffer(ctx);
        void* fonts = CtxAllocZeroed(68);
        ItemSetValue(ctx, Key::rdmDeviceFontNum, 1);
        ItemSetValue(ctx, Key::rdmDeviceFont, reinterpret_cast<uint64_t>(fonts));
        CtxRelease(ctx, kind);
        CtxCachePurge(1);
        if (kind == 7) {
            GlobalFree(fonts);
        }
    }
}

// ---- Undo levels and snapshots.

class UndoTest : public ContextTest {
  protected:
    void SetUp() override {
        ContextTest::SetUp();
        ctx = Create(kLevel4, kClientUi);
        ASSERT_NE(ctx, nullptr);
        AttachBuffer(ctx);
    }
    void TearDown() override {
        CtxRelease(ctx, kReleaseFree);
        ContextTest::TearDown();
    }
    std::vector<BYTE> Bytes() const {
        const BYTE* p = reinterpret_cast<const BYTE*>(ctx->devmode);
        return std::vector<BYTE>(p, p + sizeof(SettingsBuffer));
    }
    int ChangedItems() const {
        int n = 0;
        for (int i = 0; i < ctx->itemTable->count; ++i) {
            n += (ctx->itemTable->items[i].state & ITEM_FLAG_CHANGED_MASK) != 0;
        }
        return n;
    }
    SettingsContext* ctx = nullptr;
};

TEST_F(UndoTest, PopRestoresBufferChangeWordDirtyFlagAndChangedBitsExactly) {
    ItemSetValue(ctx, Key::dmPaperSize, 9);
    ItemRaiseChangeFlags(ctx, 0x20002);
    ctx->work->dirty = 0;
    for (int i = 0; i < ctx->itemTable->count; ++i) {
        ctx->itemTable->items[i].state &= ~ITEM_FLAG_CHANGED_MASK;
    }
    std::vector<BYTE> before = Bytes();
    CtxPushUndo(ctx);

    ItemSetValue(ctx, Key::dmPaperSize, 11);
    ItemSetValue(ctx, Key::wdmFreeSizeWidth, 12345);
    ItemSetValue(ctx, Key::rdmServerLogCode, 7);
    ItemRaiseChangeFlags(ctx, 0x40001);
    ASSERT_EQ(ctx->work->dirty, 1);
    ASSERT_EQ(ChangedItems(), 3);
    ASSERT_NE(Bytes(), before);

    CtxPopUndo(ctx, 1);
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(ItemGetChangeFlags(ctx), 0x20002u);
    EXPECT_EQ(ctx->work->dirty, 0);
    EXPECT_EQ(ChangedItems(), 0);
}

TEST_F(UndoTest, LevelsUnwindNewestFirstAndPopWithoutRestoreKeepsTheBuffer) {
    ItemSetValue(ctx, Key::dmCopies, 1);
    CtxPushUndo(ctx); // level 0: copies 1
    ItemSetValue(ctx, Key::dmCopies, 2);
    CtxPushUndo(ctx); // level 0: 2, level 1: 1
    ItemSetValue(ctx, Key::dmCopies, 3);
    CtxPushUndo(ctx); // level 0: 3, level 1: 2, level 2: 1
    ItemSetValue(ctx, Key::dmCopies, 4);

    CtxPopUndo(ctx, 0); // drops level 0 (3) without touching the buffer
    EXPECT_EQ(ItemGetValue(ctx, Key::dmCopies, nullptr), 4u);
    CtxPopUndo(ctx, 1);
    EXPECT_EQ(ItemGetValue(ctx, Key::dmCopies, nullptr), 2u);
    CtxPopUndo(ctx, 1);
    EXPECT_EQ(ItemGetValue(ctx, Key::dmCopies, nullptr), 1u);
    CtxPopUndo(ctx, 1); // level 2 kept its contents
    EXPECT_EQ(ItemGetValue(ctx, Key::dmCopies, nullptr), 1u);
}

// The font-table block kept for an undo level: a restore that brings it back frees the block
// the current buffer held instead; dropping the level frees the kept block.
TEST_F(UndoTest, RetainedFontBlockFollowsTheUndoLevel) {
    void* retained = CtxAllocZeroed(128);
    ItemSetValue(ctx, Key::rdmFontTable, reinterpret_cast<uint64_t>(retained));
    CtxPushUndo(ctx);
    EXPECT_EQ(CtxUndoHoldsFontTable(ctx, retained), 1);
    ItemSetValue(ctx, Key::rdmFontTable, reinterpret_cast<uint64_t>(CtxAllocZeroed(128)));

    CtxPopUndo(ctx, 1); // the replacement block is freed (the leak sanitizer checks)
    EXPECT_EQ(ItemGetValue(ctx, Key::rdmFontTable, nullptr), reinterpret_cast<uint64_t>(retained));

    CtxPushUndo(ctx);
    void* replacement = CtxAllocZeroed(128);
    ItemSetValue(ctx, Key::rdmFontTable, reinterpret_cast<uint64_t>(replacement));
    CtxPopUndo(ctx, 0); // the level's block, which nothing else holds, is freed
    EXPECT_EQ(ItemGetValue(ctx, Key::rdmFontTable, nullptr),
              reinterpret_cast<uint64_t>(replacement));
    GlobalFree(replacement);
    ItemSetValue(ctx, Key::rdmFontTable, 0);
}

// Tables replaced under two levels (a sheet and a dialog over it): each restore brings back
// its level's table whole, the replacements are freed, and the context's free takes the rest.
TEST_F(UndoTest, FontTablesOfNestedLevelsComeBackWhole) {
    auto table = [](char16_t mark) {
        auto* block = static_cast<char16_t*>(CtxAllocZeroed(128));
        block[0] = mark;
        return block;
    };
    auto current = [&] {
        return reinterpret_cast<const char16_t*>(ItemGetValue(ctx, Key::rdmFontTable, nullptr));
    };
    ItemSetValue(ctx, Key::rdmFontTable, reinterpret_cast<uint64_t>(table(u'a')));
    CtxPushUndo(ctx);
    ItemSetValue(ctx, Key::rdmFontTable, reinterpret_cast<uint64_t>(table(u'b')));
    CtxPushUndo(ctx);
    ItemSetValue(ctx, Key::rdmFontTable, reinterpret_cast<uint64_t>(table(u'c')));
    CtxPopUndo(ctx, 1);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()[0], u'b');
    CtxPopUndo(ctx, 1);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()[0], u'a');
    GlobalFree(const_cast<char16_t*>(current()));
    ItemSetValue(ctx, Key::rdmFontTable, 0);
}

TEST_F(UndoTest, ClearingHighChangeFlagsReachesTheUndoLevels) {
    ItemRaiseChangeFlags(ctx, 0x30000000);
    CtxPushUndo(ctx);
    ItemClearChangeFlags(ctx, 0x0FFF0000); // low flags: the current word only
    EXPECT_EQ(ctx->work->changeWords[0], 0x30000000u);
    ItemClearChangeFlags(ctx, 0x10000000);
    EXPECT_EQ(ItemGetChangeFlags(ctx), 0x20000000u);
    EXPECT_EQ(ctx->work->changeWords[0], 0x20000000u);
}

TEST_F(UndoTest, SnapshotOfItemsRestoresStateAndStorage) {
    SettingItem* item = ItemFind(ctx, Key::rdmWmID);
    uint64_t state = item->state;
    ItemTable* snapshot = CtxSnapshotItems(ctx);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->items[117].extra, item->extra);
    item->state |= 3;
    item->storageClass = 2;
    CtxRestoreItems(ctx, snapshot);
    EXPECT_EQ(item->state, state);
    EXPECT_EQ(item->storageClass, 0u);
    CtxRestoreItems(ctx, nullptr);
}

TEST_F(UndoTest, SavedCopyOwnsItsFontTables) {
    std::vector<BYTE> fonts(2 * 68);
    for (size_t i = 0; i < fonts.size(); ++i) {
        fonts[i] = static_cast<BYTE>(i);
    }
    int shared = 0;
    ItemSetValue(ctx, Key::rdmDeviceFontNum, 2);
    ItemSetValue(ctx, Key::rdmDeviceFont, reinterpret_cast<uint64_t>(fonts.data()));
    ItemSetValue(ctx, Key::rdmInstOptionFont, reinterpret_cast<uint64_t>(&shared));
    ItemSetValue(ctx, Key::rdmOptionFontNum, 3); // no block: the copy gets none
    ASSERT_EQ(CtxSaveDevmodeCopy(ctx), 1);

    auto* copy =
        reinterpret_cast<const BYTE*>(ItemGetSnapshotValue(ctx, Key::rdmDeviceFont, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, fonts.data());
    EXPECT_EQ(0, std::memcmp(copy, fonts.data(), fonts.size()));
    EXPECT_EQ(ItemGetSnapshotValue(ctx, Key::rdmDeviceFontNum, nullptr), 2u);
    EXPECT_EQ(ItemGetSnapshotValue(ctx, Key::rdmInstOptionFont, nullptr),
              reinterpret_cast<uint64_t>(&shared));
    EXPECT_EQ(ItemGetSnapshotValue(ctx, Key::rdmOptionFontNum, nullptr), 0u);

    EXPECT_EQ(CtxFreeFontTables(ctx), 1);
    EXPECT_EQ(ItemGetSnapshotValue(ctx, Key::rdmDeviceFont, nullptr), 0u);
    // The current buffer's blocks belong to the caller here.
    ItemSetValue(ctx, Key::rdmDeviceFont, 0);
    ItemSetValue(ctx, Key::rdmInstOptionFont, 0);
}

// ---- Feature bits and models.

TEST(ContextFeatures, FeatureBitsOfTheBuild) {
    for (DWORD bit = 0; bit < 38; ++bit) {
        bool set = bit == 7 || bit == 8 || bit == 11 || bit == 23;
        EXPECT_EQ(CtxTestFeatureBit(bit), set ? 1 : 0) << bit;
    }
    EXPECT_EQ(CtxTestFeatureBit(1000), 0);
}

TEST(ContextFeatures, ModelsAreFoundByExactDriverName) {
    const SettingsContext* tpl = CtxGetTemplate();
    const ModelEntry* entry = CtxFindModel(tpl, u"ZOPRA QK7600 QORV");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::u16string(entry->modelName), u"ZOPRA QK7600 QORV");
    EXPECT_EQ(CtxFindModel(tpl, u"zopra qk7600 qorv"), nullptr);
    EXPECT_EQ(CtxFindModel(tpl, u"ZOPRA QK7600"), nullptr);
    EXPECT_EQ(CtxFindModel(tpl, nullptr), nullptr);
    EXPECT_EQ(CtxTestModelFlags(tpl, 0xFFFFFFFFu), 0);
}

} // namespace
