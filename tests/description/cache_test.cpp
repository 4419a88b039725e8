// The image cache: the BCS file beside the data file (freshness, versions, damage), the
// in-memory list keyed on the whole path, and the description contexts of levels 0-3 get.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/rules/desc_cache.h"
#include "common/rules/desc_query.h"
#include "common/description/desc_parse.h"
#include "common/description/desc_reader.h"
#include "common/context/context.h"
#include "common/catalogue/group_table.h"
#include "common/settings/work_area.h"
#include "common/settings/process_services.h"
#include "tests/support/test_world.h"
#include "tests/support/desc_fixture.h"
#include "win/windows.h"

namespace {

// A key the model defines and the small description below does not.
unsigned ModelKey() {
    uint16_t id = 0, symbol = 0;
    DescDefaultSymbols()->findKey("KMD_rdmPrnMethod", &id, &symbol);
    return id;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A small description with the model's names: one numeric item the model does not define.
std::vector<uint8_t> SmallImage(const char* version) {
    desctest::Compiled c;
    std::string text = std::string("*FileVersion: ") + version +
                       "\n*OpenUI *KMD_dmScale: Numeric\n"
                       "*DefaultKMD_dmScale: 0\n"
                       "*KMD_dmScale: 0 0 0 0 0 0 0 0\n"
                       "*CloseUI: *KMD_dmScale\n";
    desctest::Compile(text, &c, DescDefaultSymbols());
    return c.bytes;
}

class ImageCache : public TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        if (HasFatalFailure())
            return;
        DescFreeImageCache();
        printer = OpenTestPrinter();
        WCHAR* path = DescGetDataFileName(printer);
        ASSERT_NE(path, nullptr);
        dataFile = path;
        DescFree(path);
        WCHAR name[kDescBcsNameChars];
        ASSERT_TRUE(DescMakeBcsName(name, dataFile.c_str()));
        bcsFile = name;
        dataHost = HostPath(dataFile);
        bcsHost = HostPath(bcsFile);
    }
    void TearDown() override {
        CtxCachePurge(1);
        DescFreeImageCache();
        if (printer)
            ClosePrinter(printer);
        TestWorld::TearDown();
    }

    SettingsContext* Create(WORD flags) {
        return CtxCreateEx(printer, printer, nullptr, flags, kClientUi, 0, nullptr);
    }

    FILETIME Time(const std::u16string& path) {
        HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        FILETIME t{};
        EXPECT_NE(f, INVALID_HANDLE_VALUE);
        GetFileTime(f, nullptr, nullptr, &t);
        CloseHandle(f);
        return t;
    }
    void SetTime(const std::u16string& path, FILETIME t) {
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(SetFileTime(f, nullptr, nullptr, &t));
        CloseHandle(f);
    }
    // The data file's time moved by `seconds`.
    FILETIME DataTimePlus(int seconds) {
        FILETIME t = Time(dataFile);
        uint64_t v = (uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime) +
                     static_cast<uint64_t>(int64_t{seconds} * 10000000);
        return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
    }
    // Writes the BCS file with `bytes` signed as by a compile with `signature`, and a time
    // relative to the data file's.
    void PutBcs(std::vector<uint8_t> bytes, int seconds = 10,
                uint32_t signature = DescDefaultSignature()) {
        std::memcpy(bytes.data() + 36, &signature, 4);
        WriteBytes(bcsHost, bytes);
        SetTime(bcsFile, DataTimePlus(seconds));
    }
    // The model's own image, as a compile writes it.
    std::vector<uint8_t> ModelImage() {
        std::filesystem::remove(bcsHost);
        DescriptionImage* image = DescCompileFile(nullptr, dataFile.c_str(), 1);
        EXPECT_NE(image, nullptr);
        DescFree(image);
        std::vector<uint8_t> bytes = ReadBytes(bcsHost);
        EXPECT_GT(bytes.size(), DESC_HEADER_SIZE);
        return bytes;
    }

    HANDLE printer = nullptr;
    std::u16string dataFile, bcsFile;
    std::string dataHost, bcsHost;
};

TEST_F(ImageCache, LevelsOneToThreeShareOneImage) {
    SettingsContext* ctx = nullptr;
    {
        // Only an administrator may write the image beside the data file, in the driver folder.
        const AsAdministrator administrator;
        ctx = Create(1);
    }
    ASSERT_NE(ctx, nullptr);
    const DescriptionImage* image = ctx->descImage;
    ASSERT_NE(image, nullptr);
    EXPECT_NE(ctx->work->condStackValues, nullptr);
    EXPECT_EQ(ctx->work->condStackTop, 0);
    EXPECT_NE(DescFindItemById(ModelKey(), ctx), nullptr);
    ASSERT_NE(DescGetUiResDllName(ctx), nullptr);
    EXPECT_EQ(std::u16string(DescGetUiResDllName(ctx)), u"QK7RESus.DLL");
    // The compile wrote the unrelocated image beside the data file.
    std::vector<uint8_t> bcs = ReadBytes(bcsHost);
    ASSERT_EQ(bcs.size(), image->totalSize);
    EXPECT_EQ(desctest::At<uint32_t>(bcs, 32), image->totalSize);
    // The file is signed with the compile's tables; the image keeps the header's 0.
    EXPECT_EQ(desctest::At<uint32_t>(bcs, 36), DescDefaultSignature());
    EXPECT_EQ(image->reserved, 0u);
    EXPECT_EQ(desctest::At<uint64_t>(bcs, 40) + reinterpret_cast<uintptr_t>(image),
              reinterpret_cast<uintptr_t>(image->items));
    CtxRelease(ctx, kReleaseFree);

    for (WORD level : {2, 3}) {
        SettingsContext* other = Create(level);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->descImage, image);
        CtxRelease(other, kReleaseFree);
    }
    EXPECT_EQ(DescCacheCount(), 1);

    // Level 0 and flag 0x400 load the stored values as well, over the same image.
    for (WORD flags : {WORD{0}, WORD{1 | kCtxLoadStored}}) {
        SettingsContext* full = Create(flags);
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(full->descImage, image);
        CtxRelease(full, kReleaseFree);
    }
    EXPECT_EQ(DescCacheCount(), 1);
    EXPECT_EQ(CtxCacheCount(), 0);
}

// The read takes a fresh file of the stated size and tables; its offsets are checked as a load
// relocates it, and a load compiles a file that fails that check again.
TEST_F(ImageCache, BcsFileIsReadWhenFreshAndLoadedWhenSound) {
    // The spooler writes the image beside the data file, in the driver folder.
    const AsAdministrator administrator;
    const std::vector<uint8_t> good = ModelImage();
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        int seconds; // BCS time against the data file's
        bool usable;
        uint32_t signature = DescDefaultSignature();
        bool sound = true;
    };
    const Case cases[] = {
        {"newer", [](std::vector<uint8_t>&) {}, 10, true},
        {"written with other tables", [](std::vector<uint8_t>&) {}, 10, false,
         DescDefaultSignature() + 1},
        {"written unsigned", [](std::vector<uint8_t>&) {}, 10, false, 0},
        {"same time", [](std::vector<uint8_t>&) {}, 0, true},
        {"older", [](std::vector<uint8_t>&) {}, -10, false},
        {"truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() - 100); }, 10, false},
        {"header only", [](std::vector<uint8_t>& b) { b.resize(DESC_HEADER_SIZE); }, 10, false},
        {"size field too large",
         [](std::vector<uint8_t>& b) {
             uint32_t size = static_cast<uint32_t>(b.size()) + 8;
             std::memcpy(b.data() + 32, &size, 4);
         },
         10, false},
        {"item list outside the file",
         [](std::vector<uint8_t>& b) {
             uint64_t at = b.size() + 48;
             std::memcpy(b.data() + 40, &at, 8);
         },
         10, true, DescDefaultSignature(), false},
        {"first item's link into the header",
         [](std::vector<uint8_t>& b) {
             uint64_t first;
             std::memcpy(&first, b.data() + 40, 8);
             uint64_t into = 100;
             std::memcpy(b.data() + first, &into, 8);
         },
         10, true, DescDefaultSignature(), false},
        {"constraint list misaligned",
         [](std::vector<uint8_t>& b) {
             uint64_t at;
             std::memcpy(&at, b.data() + 15936, 8);
             at += 4;
             std::memcpy(b.data() + 15936, &at, 8);
         },
         10, true, DescDefaultSignature(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        PutBcs(bytes, c.seconds, c.signature);
        void* copy = DescReadBcsFile(dataFile.c_str());
        EXPECT_EQ(copy != nullptr, c.usable);
        if (copy) {
            std::vector<uint8_t> read = bytes; // the file's bytes, the signature word back at 0
            std::memset(read.data() + 36, 0, 4);
            EXPECT_EQ(std::memcmp(copy, read.data(), read.size()), 0);
        }
        DescFree(copy);
        EXPECT_TRUE(std::filesystem::exists(bcsHost)); // refused files are not deleted here
        if (!c.sound) {
            DescFreeImageCache();
            SettingsContext* ctx = Create(1);
            ASSERT_NE(ctx, nullptr);
            EXPECT_NE(DescFindItemById(ModelKey(), ctx), nullptr);
            CtxRelease(ctx, kReleaseFree);
            EXPECT_EQ(ReadBytes(bcsHost), good); // compiled again and written anew
        }
    }
    std::filesystem::remove(bcsHost);
    EXPECT_EQ(DescReadBcsFile(dataFile.c_str()), nullptr);
}

TEST_F(ImageCache, LoadChoosesBetweenBcsFileAndCompile) {
    // The spooler writes the image beside the data file, in the driver folder.
    const AsAdministrator administrator;
    const std::vector<uint8_t> model = ModelImage();
    const std::vector<uint8_t> small = SmallImage("9.00");
    const unsigned marker = 11; // dmScale: only the small description defines it
    const unsigned modelKey = ModelKey();
    struct Case {
        const char* what;
        std::function<void()> setup;
        bool fromBcs;         // the image is the BCS file's, not a compile
        const char* bcsAfter; // "same", "model", "none"
        const char16_t* version;
    };
    std::string dataText;
    {
        std::vector<uint8_t> bytes = ReadBytes(dataHost);
        dataText.assign(bytes.begin(), bytes.end());
    }
    auto otherDataVersion = [&] {
        std::string text = dataText;
        size_t at = text.find("*FileVersion: 9.00");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 18, "*FileVersion: 9.01");
        WriteBytes(dataHost, std::vector<uint8_t>(text.begin(), text.end()));
        SetTime(dataFile, DataTimePlus(-100));
    };
    auto damaged = small;
    damaged[damaged.size() - 1] ^= 0xFF;
    std::memset(damaged.data() + 40, 0xEE, 8);
    const Case cases[] = {
        {"fresh BCS of the expected version", [&] { PutBcs(small, 0); }, true, "same", u"9.00"},
        {"data file touched after the BCS",
         [&] {
             PutBcs(small);
             SetTime(dataFile, DataTimePlus(20));
         },
         false, "model", u"9.00"},
        {"BCS of another version", [&] { PutBcs(SmallImage("8.00")); }, false, "model", u"9.00"},
        // Say one written before the member lists gave AlertAction rows their control ids.
        {"BCS compiled with other tables",
         [&] { PutBcs(small, 10, DescDefaultSignature() ^ 0x10000); }, false, "model", u"9.00"},
        {"damaged BCS", [&] { PutBcs(damaged); }, false, "model", u"9.00"},
        {"no BCS", [&] { std::filesystem::remove(bcsHost); }, false, "model", u"9.00"},
        {"data file of another version than the driver expects",
         [&] {
             otherDataVersion();
             PutBcs(SmallImage("9.01"));
         },
         false, "none", u"9.01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dataHost, std::vector<uint8_t>(dataText.begin(), dataText.end()));
        c.setup();
        std::vector<uint8_t> before = ReadBytes(bcsHost);
        DescFreeImageCache();
        SettingsContext* ctx = Create(1);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(DescFindItemById(marker, ctx) != nullptr, c.fromBcs);
        EXPECT_EQ(DescFindItemById(modelKey, ctx) != nullptr, !c.fromBcs);
        EXPECT_EQ(std::u16string(ctx->descImage->fileVersion), c.version);
        CtxRelease(ctx, kReleaseFree);
        std::string after = c.bcsAfter;
        if (after == "none") {
            EXPECT_FALSE(std::filesystem::exists(bcsHost));
        } else if (after == "same") {
            EXPECT_EQ(ReadBytes(bcsHost), before);
        } else {
            EXPECT_EQ(ReadBytes(bcsHost), model);
        }
    }
}

// A data file this process holds without read sharing cannot be compiled, and its fresh BCS
// file is not taken either (as when the data file could not be opened to read its time): the
// creation fails and the BCS file stays; once the file is let go the BCS file serves.
TEST_F(ImageCache, DataFileThatCannotBeReadLeavesTheBcsFileAlone) {
    // The spooler writes the image beside the data file, in the driver folder.
    const AsAdministrator administrator;
    const std::vector<uint8_t> model = ModelImage();
    PutBcs(model);
    const std::vector<uint8_t> before = ReadBytes(bcsHost);
    HANDLE holder =
        CreateFileW(dataFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    DescFreeImageCache();
    EXPECT_EQ(Create(1), nullptr);
    EXPECT_EQ(DescCacheCount(), 0);
    EXPECT_EQ(ReadBytes(bcsHost), before);
    CloseHandle(holder);
    SettingsContext* ctx = Create(1);
    ASSERT_NE(ctx, nullptr);
    EXPECT_NE(DescFindItemById(ModelKey(), ctx), nullptr);
    CtxRelease(ctx, kReleaseFree);
    EXPECT_EQ(ReadBytes(bcsHost), before);
}

// The description is loaded under the session mutex: a creation that cannot have it fails
// after the bounded wait, and one made not to use it goes on.
TEST_F(ImageCache, LoadWaitsForTheSessionMutexWithinItsBound) {
    EnvSetSessionMutexWait(50);
    // The holder says whether it took the mutex, and lets it go when told: a holder that could
    // not take it ends the test instead of leaving it waiting.
    std::promise<bool> held;
    std::promise<void> letGo;
    std::thread holder([&] {
        const bool took = EnvLockSessionMutex(nullptr);
        held.set_value(took);
        if (!took)
            return;
        letGo.get_future().wait();
        EnvUnlockSessionMutex(nullptr);
    });
    if (!held.get_future().get()) {
        holder.join();
        EnvSetSessionMutexWait(kSessionMutexDefaultWait);
        FAIL() << "another thread could not take the session mutex";
    }
    EXPECT_EQ(Create(1), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(DescCacheCount(), 0);
    SettingsContext* free = Create(1 | kCtxNoMutex);
    EXPECT_NE(free, nullptr);
    CtxRelease(free, kReleaseFree);
    letGo.set_value();
    holder.join();
    SettingsContext* after = Create(1);
    EXPECT_NE(after, nullptr);
    CtxRelease(after, kReleaseFree);
    EnvSetSessionMutexWait(kSessionMutexDefaultWait);
}

TEST(ImageCacheList, KeyedOnTheWholePathWithoutCase) {
    DescFreeImageCache();
    auto* a = static_cast<DescriptionImage*>(DescAlloc(DESC_HEADER_SIZE));
    auto* b = static_cast<DescriptionImage*>(DescAlloc(DESC_HEADER_SIZE));
    auto* c = static_cast<DescriptionImage*>(DescAlloc(DESC_HEADER_SIZE));
    EXPECT_EQ(DescCacheFind(u"C:\\Drivers\\A\\QK7700ZP.QDF"), nullptr);
    ASSERT_EQ(DescCacheAdd(a, u"C:\\Drivers\\A\\QK7700ZP.QDF"), 1);
    // Two data files whose names share their eight characters are two descriptions.
    EXPECT_EQ(DescCacheFind(u"C:\\Drivers\\B\\QK7700ZP.QDF"), nullptr);
    ASSERT_EQ(DescCacheAdd(b, u"C:\\Drivers\\B\\QK7700ZP.QDF"), 1);
    ASSERT_EQ(DescCacheAdd(c, u"C:\\q.qdf"), 1);
    struct Case {
        const char16_t* path;
        const DescriptionImage* image;
    };
    const Case cases[] = {
        {u"C:\\Drivers\\A\\QK7700ZP.QDF", a},
        {u"c:\\drivers\\a\\qk7700zp.qdf", a},
        {u"C:\\DRIVERS\\B\\QK7700ZP.qdf", b},
        {u"C:\\Q.QDF", c},
        {u"D:\\Drivers\\A\\QK7700ZP.QDF", nullptr},
        {u"QK7700ZP.QDF", nullptr},
        {u"C:\\Drivers\\A\\QK7700ZP.QDF2", nullptr},
        {u"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.path ? std::u16string(k.path).size() : 0));
        EXPECT_EQ(DescCacheFind(k.path), k.image);
    }
    EXPECT_EQ(DescCacheCount(), 3);
    EXPECT_EQ(DescCacheAdd(nullptr, u"C:\\x.qdf"), 0);
    EXPECT_EQ(DescCacheAdd(a, nullptr), 0);
    EXPECT_EQ(DescCacheCount(), 3);
    DescFreeImageCache(); // frees a, b and c
    EXPECT_EQ(DescCacheCount(), 0);
    EXPECT_EQ(DescCacheFind(u"C:\\Q.QDF"), nullptr);
}

// The signature a BCS file carries follows what a compile reads: a page gaining its member
// list, or a control another id, signs differently; the same tables sign alike.
TEST(ImageCacheList, TableSignatureFollowsTheMemberLists) {
    const DescSymbolTables model{ItemKeySymbolTable(), ItemValueSymbolTable(),
                                 ItemResourceSymbolTable(), ItemMessageSymbolTable(),
                                 GroupTemplateTable()};
    EXPECT_EQ(DescSignTables(model), DescDefaultSignature());

    std::vector<OptionGroup> groups(model.groups->items, model.groups->items + model.groups->count);
    GroupTable copy{model.groups->count, groups.data()};
    DescSymbolTables tables = model;
    tables.groups = &copy;
    EXPECT_EQ(DescSignTables(tables), DescDefaultSignature());

    GroupMember members[1] = {};
    members[0].symbolId = 1;
    members[0].controlId = 1001;
    groups[0].members = members;
    groups[0].memberCount = 1;
    const uint32_t withMembers = DescSignTables(tables);
    EXPECT_NE(withMembers, DescDefaultSignature());
    members[0].controlId = 1002;
    EXPECT_NE(DescSignTables(tables), withMembers);
    members[0].controlId = 1001;
    EXPECT_EQ(DescSignTables(tables), withMembers);

    tables.groups = nullptr;
    EXPECT_NE(DescSignTables(tables), DescDefaultSignature());
}

TEST(ImageCacheList, BcsName) {
    const std::u16string longName(256, u'a');
    struct Case {
        std::u16string path;
        std::u16string name; // empty: refused
    };
    const Case cases[] = {
        {u"C:\\Drivers\\QK7700ZP.QDF", u"C:\\Drivers\\QK7700ZP.BCS"},
        {u"C:\\Drivers\\model.v2.qdf", u"C:\\Drivers\\model.v2.BCS"},
        {u"C:\\Drivers\\model", u"C:\\Drivers\\model.BCS"},
        {u"C:\\Drivers.old\\model", u"C:\\Drivers.old\\model.BCS"},
        {u"C:\\d\\x.", u"C:\\d\\x.BCS"},
        // The name and its NUL fill the 264 characters, or the name is refused.
        {u"C:\\" + longName + u".qdf", u"C:\\" + longName + u".BCS"},
        {u"C:\\" + longName + u"a.qdf", u""},
        {u"C:\\" + longName, u"C:\\" + longName + u".BCS"},
        {u"C:\\" + longName + u"a", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.size());
        WCHAR name[kDescBcsNameChars];
        name[0] = u'?';
        EXPECT_EQ(DescMakeBcsName(name, c.path.c_str()), c.name.empty() ? 0 : 1);
        EXPECT_EQ(std::u16string(name), c.name);
    }
}

} // namespace
