// Persistence of settings items: printer data and the settings INI, the action group, the
// combined lock words, the font lists, secrets and line breaks.
#include "common/base/printer_data.h"
#include "common/modules/modules.h"
#include "common/settings/devmode.h"
#include "common/settings/admin_locks.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/storage/environment.h"
#include "common/storage/persistence.h"
#include "common/storage/store_ini.h"
#include "common/storage/store_printer.h"
#include "common/storage/printer_info.h"
#include "common/base/wide_path.h"
#include "common/catalogue/key_ids.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/test_world.h"

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// The key-name passes as they run for items that no extension module claims (the chapter
// module claims every item but its own keys): every work value goes under its key name.
class UnclaimedKeyNames {
  public:
    // Copies the extension modules' seam and replaces only its notify member, so the other members
    // go on working as before.
    UnclaimedKeyNames() {
        seam_ = *ExtModuleSeam();
        seam_.notify = [](SettingsContext* ctx, unsigned event, void* data) {
            // Answering 0 means that no module has taken the item, which leaves it to the store's
            // own key-name handling. Other events go on to the real seam.
            if (event == kModEventSaveItem || event == kModEventLoadItem)
                return 0;
            return ExtModuleSeam()->notify(ctx, event, data);
        };
        // The address of a member is handed over, so this object must stay alive and in place
        // while the seam is plugged in. That is why copying is deleted.
        CtxSetModuleSeam(&seam_);
    }
    // Plugs the regular modules back in. As a local of a test body the object ends before
    // TearDown, so the contexts are released under the regular seam.
    ~UnclaimedKeyNames() { ExtPlugModules(); }
    UnclaimedKeyNames(const UnclaimedKeyNames&) = delete;
    UnclaimedKeyNames& operator=(const UnclaimedKeyNames&) = delete;

  private:
    ModuleSeam seam_{};
};

// Keeps the contexts made by Fresh in contexts_ and releases them after the test. A test that
// releases one itself must take it out of the list first.
class PersistenceTest : public StorageTest {
  protected:
    // The stored settings are printer data, which only a handle with every right may write:
    // the printer is opened as its administrator opens it.
    void SetUp() override {
        StorageTest::SetUp();
        // The base class has already opened printer_ with its own rights; that handle is closed
        // before it is replaced, or it would be lost.
        ClosePrinter(printer_);
        printer_ = OpenPrinterAsAdministrator(u"Office");
        ASSERT_NE(printer_, nullptr);
    }
    void TearDown() override {
        // The font lists are blocks that a context's items merely point to, so they are freed
        // while the context can still be asked for them. All contexts go before the base class
        // tears down what they were made on.
        for (SettingsContext* c : contexts_) {
            StoreFreeFontLists(c);
            CtxRelease(c, kReleaseFree);
        }
        // A test may have set a font source table of its own; it must not reach the next test.
        StoreSetFontSources(nullptr);
        StorageTest::TearDown();
    }

    // A context of the printer with an empty settings buffer of its own; the folder of the
    // settings INI exists, as setup leaves it.
    SettingsContext* Fresh(HANDLE printer = nullptr) {
        printer = printer ? printer : printer_;
        SettingsContext* c = CtxCreateEx(printer, printer, nullptr, 4, kClientUi, 0, nullptr);
        EXPECT_NE(c, nullptr);
        if (!c)
            return nullptr;
        // GPTR gives zeroed memory, so numbers start at 0 and texts empty. A non-zero value found
        // after a load therefore came from storage.
        c->devmode = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
        DmFixPrivateSizes(c->devmode);
        // The saved copy and the lock copy are not present in every context; where they are, they
        // need the same private sizes as the buffer.
        if (c->work->savedCopy)
            DmFixPrivateSizes(c->work->savedCopy);
        if (c->work->lockCopy)
            DmFixPrivateSizes(c->work->lockCopy);
        // Listed before the remaining steps, so TearDown releases the context whatever happens
        // after this.
        contexts_.push_back(c);
        std::u16string folder = PathGetSettingsIni(c);
        // Cuts the file name off at the last backslash. The result of CreateDirectoryW is ignored
        // because a second Fresh finds the folder already there.
        folder.resize(folder.rfind(u'\\'));
        CreateDirectoryW(folder.c_str(), nullptr);
        return c;
    }

    // A printer-data value as stored, and whether it is there at all.
    Bytes Data(const WCHAR* name, DWORD* type = nullptr) {
        // Asks for the size first and then reads. A missing value gives empty bytes, as would a
        // value stored with no bytes, so tests of mere presence use HasData. Both look at
        // printer_, not at the handle a context may have been made on.
        DWORD t = 0, needed = 0;
        if (PrinterDataGet(printer_, name, &t, nullptr, 0, &needed) == ERROR_FILE_NOT_FOUND)
            return {};
        Bytes bytes(needed);
        EXPECT_EQ(PrinterDataGet(printer_, name, &t, bytes.data(), needed, &needed),
                  static_cast<DWORD>(ERROR_SUCCESS));
        if (type)
            *type = t;
        return bytes;
    }
    bool HasData(const WCHAR* name) {
        DWORD t = 0, needed = 0;
        return PrinterDataGet(printer_, name, &t, nullptr, 0, &needed) != ERROR_FILE_NOT_FOUND;
    }
    // Writes past the store's save code, so a test can plant sizes and bits which a save would not
    // produce.
    void SetData(const WCHAR* name, const Bytes& bytes) {
        ASSERT_EQ(PrinterDataSet(printer_, name, REG_BINARY, bytes.data(),
                                 static_cast<DWORD>(bytes.size())),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }

    // A key of the settings INI in the printer's section.
    std::u16string Ini(SettingsContext* c, const WCHAR* key) {
        // The section name is derived from the printer's name by the store's own function, which
        // works in place on a copy; reading under the bare name could miss the section.
        WCHAR section[kPrinterNameChars] = {};
        lstrcpynW(section, EnvGetPrinterName(c), kPrinterNameChars);
        StoreIniSectionName(section);
        WCHAR value[1024] = {};
        GetPrivateProfileStringW(section, key, u"<none>", value, 1024, PathGetSettingsIni(c));
        return value;
    }

    static std::u16string Text(SettingsContext* c, unsigned id) {
        WCHAR text[600] = {};
        ItemGetString(c, ItemFind(c, id), text);
        return text;
    }

    std::vector<SettingsContext*> contexts_;
};

Bytes textBytes(const char* text, size_t size) {
    // Text fields are stored at their full width, so the rest is zeros: "Tray" at size 17 is four
    // letters and 13 zeros. The text must not be longer than size.
    Bytes bytes(size, 0);
    std::memcpy(bytes.data(), text, std::strlen(text));
    return bytes;
}

TEST_F(PersistenceTest, StoredFormsOfEachKindAndType) {
    SettingsContext* c = Fresh();
    ASSERT_NE(c, nullptr);
    // Printer data: binary bytes as stored, little-endian, one-bit items as a whole word.
    struct DataCase {
        unsigned id;
        uint64_t value;
        const WCHAR* name;
        Bytes bytes;
        DWORD type;
    };
    // The values show byte order and width. 0x01020304 is stored as 04 03 02 01. 0xFFFFFFFE is -2
    // in a 16-bit item: two bytes, FE FF, are stored, and the load must extend the sign to give
    // the 32-bit value again.
    const DataCase data[] = {
        {10001, 7, u"ServerUse", {0x07}, REG_BINARY},
        {10012, 0x01020304, u"RAM", {0x04, 0x03, 0x02, 0x01}, REG_BINARY},
        {10014, 1, u"Duplex", {0x01, 0x00, 0x00, 0x00}, REG_BINARY},
        {10175, 0x0102, u"Tray1Paper", {0x02, 0x01}, REG_BINARY},
        {10276, 0xFFFFFFFEu, u"CoverTray", {0xFE, 0xFF}, REG_BINARY},
        {10275, 5, u"Logging", {0x05, 0x00, 0x00, 0x00}, REG_DWORD},
    };
    for (const DataCase& d : data)
        ASSERT_TRUE(ItemSetValue(c, d.id, d.value)) << d.id;
    ASSERT_TRUE(ItemSetString(c, ItemFind(c, Key::wdmPrintPostTray1Name), u"Tray"));
    // Settings INI: numbers as decimal text, texts as they are, the action group as one word.
    ASSERT_TRUE(ItemSetValue(c, Key::rdmPrnMethod, 3));
    // The INI keeps this number as signed decimal, so all bits set is written as "-1" and must be
    // read back as 0xFFFFFFFF.
    ASSERT_TRUE(ItemSetValue(c, Key::rdmFrontFunc, 0xFFFFFFFFu));
    ASSERT_TRUE(ItemSetValue(c, Key::wdmImageFormNumber, 65535));
    ASSERT_TRUE(ItemSetString(c, ItemFind(c, Key::wdmImageFormName), u"Form A"));
    ASSERT_TRUE(ItemSetValue(c, Key::rdmActionProof, 1));

    ASSERT_EQ(StoreSaveArea(printer_, c, AREA_EXTENDED, kStoreModeForce), 1);
    ASSERT_EQ(StoreSaveArea(printer_, c, AREA_DEVMODE, kStoreModeForce), 1);
    // The two image form items are saved one by one; a null path means the printer's own settings
    // INI, where Ini looks for them.
    ASSERT_EQ(StoreSaveItem(printer_, c, ItemFind(c, Key::wdmImageFormNumber), nullptr), 1);
    ASSERT_EQ(StoreSaveItem(printer_, c, ItemFind(c, Key::wdmImageFormName), nullptr), 1);

    for (const DataCase& d : data) {
        DWORD type = 0;
        EXPECT_EQ(Data(d.name, &type), d.bytes) << d.id;
        EXPECT_EQ(type, d.type) << d.id;
    }
    EXPECT_EQ(Data(u"Tray1"), textBytes("Tray", 17));
    EXPECT_EQ(Ini(c, u"PrnMethod"), u"3");
    EXPECT_EQ(Ini(c, u"FrontFunc"), u"-1");
    EXPECT_EQ(Ini(c, u"ImageFormNumber"), u"65535");
    EXPECT_EQ(Ini(c, u"ImageFormName"), u"Form A");
    // The proof flag is bit 1 of the group's word, so with it alone set the word is 2. The flag
    // gets no key of its own.
    EXPECT_EQ(Ini(c, u"rdmAction"), u"2");
    EXPECT_EQ(Ini(c, u"ACT_PROOFPRINT"), u"<none>");

    // A second context starts from a zeroed buffer, so equal values here can only have come
    // through storage.
    SettingsContext* back = Fresh();
    // Area -1 covers more than one area: printer data and INI items are both checked after this
    // single call.
    ASSERT_EQ(StoreLoadArea(printer_, back, -1, 0), 1);
    for (const DataCase& d : data)
        EXPECT_EQ(ItemGetValue(back, d.id, nullptr), d.value) << d.id;
    EXPECT_EQ(Text(back, Key::wdmPrintPostTray1Name), u"Tray");
    EXPECT_EQ(ItemGetValue(back, Key::rdmPrnMethod, nullptr), 3u);
    EXPECT_EQ(ItemGetValue(back, Key::rdmFrontFunc, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(ItemGetValue(back, Key::rdmActionProof, nullptr), 1u);
    EXPECT_EQ(ItemGetValue(back, Key::rdmActionSecurity, nullptr), 0u);
}

// A value that fills the item's type, distinct per key.
uint64_t sampleValue(const SettingItem* item) {
    const uint32_t code = ItemTypeCode(item->typeWord);
    // Bit items come first because 1 is the only value other than 0 that they can hold.
    if (ItemTypeIsBit(code))
        return 1;
    // Each sample would show a wrong width or sign. The unsigned bytes lie in 200 to 249, above
    // 127 but below 256; the unsigned words in 60000 to 60999, above 32767 but below 65536. The
    // signed samples are negative and already extended to 32 bits, the form in which they are read
    // back.
    switch (code) {
    case ITEM_TYPE_S8:
        return 0xFFFFFFFDu; // -3
    case ITEM_TYPE_U8:
        return 200 + item->id % 50;
    case ITEM_TYPE_S16:
        return 0xFFFFFED4u; // -300
    case ITEM_TYPE_U16:
        return 60000 + item->id % 1000;
    default:
        return 0x89ABCDEFu - item->id;
    }
}

bool isText(const SettingItem* item) {
    const uint32_t code = ItemTypeCode(item->typeWord);
    return code == ITEM_TYPE_ANSI || code == ITEM_TYPE_WIDE;
}

TEST_F(PersistenceTest, EveryPersistedItemComesBackEqual) {
    SettingsContext* c = Fresh();
    ASSERT_NE(c, nullptr);
    std::vector<unsigned> persisted;
    for (int i = 34; i < c->itemTable->count; ++i) {
        SettingItem* item = &c->itemTable->items[i];
        const auto id = static_cast<unsigned>(item->id);
        const unsigned area = ItemTypeArea(item->typeWord);
        // These two key ranges are left out of the round trip, and so are items without a value
        // name, which have nothing to be stored under.
        if ((id >= Key::rdmIniFileName && id <= Key::rdmBidiFunc) ||
            (id >= Key::wdmSpecial1 && id <= Key::wdmLock015Info) || !item->valueName)
            continue;
        // Printer data is followed only for the extended area, the one saved as a whole below; INI
        // items are taken from any area.
        const bool data = item->storageClass == ITEM_STORE_PRINTER_DATA && area == AREA_EXTENDED;
        if (!data && item->storageClass != ITEM_STORE_SETTINGS_INI)
            continue;
        if (isText(item)) {
            // Three characters with the id's last digit in the middle: id 10012 gives "v2x".
            const std::u16string text = u"v" + std::u16string(1, u'0' + id % 10) + u"x";
            ASSERT_TRUE(ItemSetString(c, item, text.c_str())) << id;
        } else {
            ASSERT_TRUE(ItemWrite(c, item, sampleValue(item))) << id;
        }
        persisted.push_back(id);
    }
    // Guards the filter above: if it let nothing through, the loops below would pass without
    // checking anything.
    ASSERT_GT(persisted.size(), 80u);
    for (int area : {AREA_DEVMODE, AREA_EXTENDED})
        ASSERT_EQ(StoreSaveArea(printer_, c, area, kStoreModeForce), 1);
    for (unsigned id : persisted) {
        // The two area passes do not cover work items, so these are saved one at a time.
        if (ItemTypeArea(ItemFind(c, id)->typeWord) == AREA_WORK) {
            ASSERT_EQ(StoreSaveItem(printer_, c, ItemFind(c, id), nullptr), 1) << id;
        }
    }

    SettingsContext* back = Fresh();
    ASSERT_EQ(StoreLoadArea(printer_, back, -1, 0), 1);
    // Both sides are read through the items, so a value that ItemWrite narrows to the item's type
    // is narrowed in both.
    for (unsigned id : persisted) {
        SettingItem* item = ItemFind(back, id);
        if (isText(item))
            EXPECT_EQ(Text(back, id), Text(c, id)) << id;
        else
            EXPECT_EQ(ItemReadCurrent(back, item), ItemReadCurrent(c, ItemFind(c, id))) << id;
    }
}

// Saves gathered for a file are written at Flush, one rewrite a section, and leave the file
// as a save of each item on its own leaves it; gathered saves never flushed write nothing.
TEST_F(PersistenceTest, GatheredSavesEndAsSingleSaves) {
    SettingsContext* c = Fresh();
    ASSERT_NE(c, nullptr);
    std::vector<SettingItem*> items;
    for (int i = 34; i < c->itemTable->count; ++i) {
        SettingItem* item = &c->itemTable->items[i];
        // Secret keys are left out, which allows the two files to be compared byte for byte.
        if (item->storageClass != ITEM_STORE_SETTINGS_INI || !item->valueName ||
            StoreIsSecretKey(static_cast<uint32_t>(item->id)))
            continue;
        if (isText(item))
            ASSERT_TRUE(ItemSetString(c, item, u"v1")) << item->id;
        else
            ASSERT_TRUE(ItemWrite(c, item, sampleValue(item))) << item->id;
        items.push_back(item);
    }
    ASSERT_GT(items.size(), 10u);
    std::u16string folder = PathGetSettingsIni(c);
    folder.resize(folder.rfind(u'\\') + 1);
    const std::u16string single = folder + u"single.ini", gathered = folder + u"gathered.ini",
                         dropped = folder + u"dropped.ini";
    // Reads the raw file through its host path. A file that does not exist gives an empty string,
    // which is how the checks below tell that nothing was written.
    auto bytes = [](const std::u16string& path) {
        std::ifstream in(qorv::MachineHostPath(path.c_str()), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    for (SettingItem* item : items)
        ASSERT_EQ(StoreSaveItem(printer_, c, item, single.c_str()), 1) << item->id;
    {
        // While this object lives, saves to its path are held back. The same items are saved in
        // the same order as above, so the files must match to the byte.
        StoreIniWrites writes(gathered.c_str());
        for (SettingItem* item : items)
            ASSERT_EQ(StoreSaveItem(printer_, c, item, gathered.c_str()), 1) << item->id;
        // A save into another file meanwhile is its own.
        ASSERT_EQ(StoreSaveItem(printer_, c, items[0], dropped.c_str()), 1);
        EXPECT_FALSE(bytes(dropped).empty());
        // The saves have already answered 1, yet nothing is in the file before Flush.
        EXPECT_TRUE(bytes(gathered).empty());
        EXPECT_TRUE(writes.Flush());
    }
    EXPECT_FALSE(bytes(single).empty());
    EXPECT_EQ(bytes(gathered), bytes(single));
    // The file is removed so that finding it empty below proves that the next block wrote nothing.
    DeleteFileW(dropped.c_str());
    {
        // This object ends without Flush, so the gathered save is thrown away.
        StoreIniWrites writes(dropped.c_str());
        ASSERT_EQ(StoreSaveItem(printer_, c, items[0], dropped.c_str()), 1);
    }
    EXPECT_TRUE(bytes(dropped).empty());
    // With the gathering over, a save writes at once.
    ASSERT_EQ(StoreSaveItem(printer_, c, items[0], dropped.c_str()), 1);
    EXPECT_FALSE(bytes(dropped).empty());
}

TEST_F(PersistenceTest, StoredValuesOfOtherSizes) {
    SettingsContext* c = Fresh();
    ASSERT_NE(c, nullptr);
    SettingItem* tray = ItemFind(c, Key::wdmPrintPostTray1Name);
    // Sixteen letters and the terminator fill the 17-byte field, so any byte the shorter value
    // fails to overwrite would show.
    ASSERT_TRUE(ItemSetString(c, tray, u"ABCDEFGHIJKLMNOP"));
    // Shorter than the item: the rest becomes zeros, never the bytes that were there.
    SetData(u"Tray1", {'x', 'y', 0});
    // Loading {x, y, 0} must also clear bytes 3 to 16, where "DEFGHIJKLMNOP" lay; the comparison
    // takes in the whole field, not just the text up to its terminator.
    EXPECT_EQ(StoreLoadPrinterDataItem(printer_, c, tray, 0, nullptr), 1);
    EXPECT_EQ(Bytes(ItemCurrentAddress(c, tray), ItemCurrentAddress(c, tray) + 17),
              textBytes("xy", 17));
    // Longer than the item: not read, the item unchanged.
    ASSERT_TRUE(ItemSetString(c, tray, u"kept"));
    SetData(u"Tray1", Bytes(20, 'z'));
    // 20 bytes do not fit the 17-byte field, and the value is refused as a whole instead of being
    // cut.
    EXPECT_EQ(StoreLoadPrinterDataItem(printer_, c, tray, 0, nullptr), 0);
    EXPECT_EQ(Text(c, Key::wdmPrintPostTray1Name), u"kept");
    // A one-bit item stored as 5 is a set bit.
    SetData(u"Duplex", {5, 0, 0, 0});
    EXPECT_EQ(StoreLoadPrinterDataItem(printer_, c, ItemFind(c, Key::rdmSourceOptionTypeDuplex), 0,
                                       nullptr),
              1);
    EXPECT_EQ(ItemGetValue(c, Key::rdmSourceOptionTypeDuplex, nullptr), 1u);
}

// A number of the settings INI beyond its item's range is not read: the item keeps its value
// (it was wrapped into another one, 256 into 0, 70000 into 4464).
TEST_F(PersistenceTest, IniNumbersBeyondTheirTypeAreNotRead) {
    SettingsContext* c = Fresh();
    ASSERT_NE(c, nullptr);
    // The one-bit types have a code each; they are gathered under the first one, as they read
    // numbers alike.
    constexpr uint32_t kBit = ITEM_TYPE_BIT_FIRST;
    // The first number of each type the settings INI keeps.
    std::map<uint32_t, SettingItem*> ofType;
    // emplace keeps the first item found for a type and ignores the later ones. Texts, secrets and
    // blocks are left out because they are not stored as plain numbers.
    for (int i = 34; i < c->itemTable->count; ++i) {
        SettingItem* item = &c->itemTable->items[i];
        const uint32_t code = ItemTypeCode(item->typeWord);
        if (item->storageClass == ITEM_STORE_SETTINGS_INI && item->valueName && !isText(item) &&
            !StoreIsSecretKey(static_cast<uint32_t>(item->id)) && code != ITEM_TYPE_BLOCK)
            ofType.emplace(ItemTypeIsBit(code) ? kBit : code, item);
    }
    // These four types must be present, or their rows would be skipped without notice. The signed
    // and the alternative 32-bit types are tested only if the table has such an item.
    for (uint32_t code : {ITEM_TYPE_U8, ITEM_TYPE_U16, ITEM_TYPE_U32, kBit})
        ASSERT_TRUE(ofType.count(code)) << code;
    // The rows stand on both sides of each limit. The 32-bit type takes signed and unsigned
    // notation, from -2147483648 to 4294967295. A bit item takes any 32-bit number and becomes 1
    // if it is not 0, so 256 reads as 1 while 4294967296 is refused.
    struct Case {
        uint32_t code;
        const WCHAR* text;
        bool read;
        uint32_t value; // after the load; the kept value 1 where not read
    } const cases[] = {
        {ITEM_TYPE_U8, u"255", true, 255},
        {ITEM_TYPE_U8, u"256", false, 1},
        {ITEM_TYPE_U8, u"-1", false, 1},
        {ITEM_TYPE_S8, u"-128", true, 0xFFFFFF80u},
        {ITEM_TYPE_S8, u"128", false, 1},
        {ITEM_TYPE_S8, u"-129", false, 1},
        {ITEM_TYPE_U16, u"65535", true, 65535},
        {ITEM_TYPE_U16, u"70000", false, 1},
        {ITEM_TYPE_U16, u"-2", false, 1},
        {ITEM_TYPE_S16, u"-32768", true, 0xFFFF8000u},
        {ITEM_TYPE_S16, u"32768", false, 1},
        {ITEM_TYPE_U32, u"4294967295", true, ~0u},
        {ITEM_TYPE_U32, u"-2147483648", true, 0x80000000u},
        {ITEM_TYPE_U32, u"4294967296", false, 1},
        {ITEM_TYPE_U32, u"-2147483649", false, 1},
        {ITEM_TYPE_U32, u"99999999999999999999", false, 1},
        {ITEM_TYPE_U32_ALT, u"4294967297", false, 1},
        {kBit, u"256", true, 1},
        {kBit, u"0", true, 0},
        {kBit, u"4294967296", false, 1},
    };
    WCHAR section[kPrinterNameChars] = {};
    lstrcpynW(section, EnvGetPrinterName(c), kPrinterNameChars);
    StoreIniSectionName(section);
    const WCHAR* path = PathGetSettingsIni(c);
    for (const Case& k : cases) {
        if (!ofType.count(k.code))
            continue;
        SettingItem* item = ofType[k.code];
        const std::u16string text = k.text;
        SCOPED_TRACE(testing::Message()
                     << item->id << " " << std::string(text.begin(), text.end()));
        // Starts each row from 1, the value that must remain if the number is refused. For the bit
        // row with 256 the value is 1 either way, so there only the result of the load tells the
        // two apart.
        ASSERT_TRUE(ItemWrite(c, item, 1));
        // Written with the profile function directly, past the store's save, which starts from an
        // item already held within its type.
        ASSERT_TRUE(WritePrivateProfileStringW(section, item->valueName, k.text, path));
        EXPECT_EQ(StoreLoadIniItem(c, item, path, nullptr, nullptr), k.read ? 1 : 0);
        EXPECT_EQ(static_cast<uint32_t>(ItemReadCurrent(c, item)), k.value);
    }
}

TEST_F(PersistenceTest, CombinedLockWords) {
    SettingsContext* c = Fresh();
    ASSERT_NE(c, nullptr);
    ASSERT_FALSE(HasData(u"rdmLock000InfoBit"));
    // The tray lock is bit 1 of its combined word, so the word written by the load is 0x02, while
    // the two words without any set bit are written as zeros.
    ASSERT_TRUE(ItemSetValue(c, Key::rdmLock000InfoBitTray, 1)); // tray lock
    ASSERT_EQ(StoreLoadArea(printer_, c, AREA_EXTENDED, 0), 1);
    // The first load writes the missing combined values from the current bits.
    EXPECT_EQ(Data(u"rdmLock000InfoBit"), (Bytes{0x02}));
    EXPECT_EQ(Data(u"rdmLock001InfoBit"), (Bytes{0x00}));
    EXPECT_EQ(Data(u"rdmLockInfo"), (Bytes{0, 0, 0, 0}));

    // 0x05 is bits 0 and 2: the default and media locks are on, and the tray lock, bit 1, is off.
    // The colour lock is bit 0 of the second word.
    SetData(u"rdmLock000InfoBit", {0x05});
    SetData(u"rdmLock001InfoBit", {0x01});
    SettingsContext* back = Fresh();
    ASSERT_EQ(StoreLoadArea(printer_, back, AREA_EXTENDED, 0), 1);
    EXPECT_EQ(StoreIsDefaultLocked(back), 1);
    EXPECT_EQ(StoreIsTrayLocked(back), 0);
    EXPECT_EQ(StoreIsMediaLocked(back), 1);
    EXPECT_EQ(StoreIsColorLocked(back), 1);
    EXPECT_EQ(StoreIsAnyLockSet(back), 1);

    // The resolution lock is bit 7, so the stored 0x05 becomes 0x05 + 0x80 = 0x85. The bits loaded
    // before must survive the save.
    ASSERT_TRUE(ItemSetValue(back, Key::rdmLock000InfoBitResolution, 1)); // resolution lock
    ASSERT_TRUE(ItemSetValue(back, Key::rdmLockInfoLockInfo, 1));
    ASSERT_EQ(StoreSaveArea(printer_, back, AREA_EXTENDED, kStoreModeForce), 1);
    EXPECT_EQ(Data(u"rdmLock000InfoBit"), (Bytes{0x85}));
    EXPECT_EQ(Data(u"rdmLockInfo"), (Bytes{1, 0, 0, 0}));
    // The single bits live only in the combined word and get no values under their own names.
    EXPECT_FALSE(HasData(u"rdmLock000InfoBitDefault"));

    // The printer still holds lock words, but this context has not loaded them. The question is
    // answered from the context alone.
    SettingsContext* none = Fresh();
    EXPECT_EQ(StoreIsAnyLockSet(none), 0);
}

TEST_F(PersistenceTest, PrinterDataSavesOnlyWhatChangedUnlessForced) {
    SettingsContext* c = Fresh();
    ASSERT_NE(c, nullptr);
    c->work->clientLevel = 0;
    // An unforced save compares with this copy, so it has to be taken before the memory value
    // changes. RAM then differs and is written; RAMType does not and is written only by the forced
    // save.
    ASSERT_TRUE(CtxSaveDevmodeCopy(c));
    ASSERT_TRUE(ItemSetValue(c, Key::rdmPrinterMemory, 64));
    ASSERT_EQ(StoreSaveArea(printer_, c, AREA_EXTENDED, 0), 1);
    EXPECT_EQ(Data(u"RAM"), (Bytes{64, 0, 0, 0}));
    EXPECT_FALSE(HasData(u"RAMType"));
    ASSERT_EQ(StoreSaveArea(printer_, c, AREA_EXTENDED, kStoreModeForce), 1);
    EXPECT_EQ(Data(u"RAMType"), (Bytes{0}));
}

// A plain user's handle may print but not change the printer: each write of printer data is
// refused (the single item answers 0), the pass goes on and answers 1, and nothing is stored.
TEST_F(PersistenceTest, APlainUsersPrinterDataWritesAreRefusedAndThePassGoesOn) {
    HANDLE plain = nullptr;
    ASSERT_TRUE(PrinterOpen(W("Office"), &plain, nullptr));
    SettingsContext* c = Fresh(plain);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(ItemSetValue(c, Key::rdmPrinterMemory, 64));
    // The single save reports the refusal, while the pass below answers 1 for the same handle. A
    // caller of the pass cannot tell from its result whether anything was stored.
    EXPECT_EQ(StoreSavePrinterDataItem(plain, c, ItemFind(c, Key::rdmPrinterMemory)), 0);
    EXPECT_EQ(StoreSaveArea(plain, c, AREA_EXTENDED, kStoreModeForce), 1);
    EXPECT_FALSE(HasData(u"RAM"));
    EXPECT_FALSE(HasData(u"RAMType"));
    // The context is released here, before its handle is closed. It is the last one added, so
    // pop_back takes out the right one; left in the list, it would be released a second time in
    // TearDown.
    contexts_.pop_back();
    CtxRelease(c, kReleaseFree);
    ClosePrinter(plain);
}

TEST_F(PersistenceTest, SavingUnchangedSettingsLeavesTheIniAsItIs) {
    SettingsContext* c = Fresh();
    // Without this a module would claim the password item, and it would not be stored under its
    // key name.
    UnclaimedKeyNames unclaimed;
    ASSERT_NE(c, nullptr);
    // The file is read afresh on each call, so two results can be compared as the states before
    // and after a save.
    auto iniBytes = [&] {
        std::ifstream in(qorv::MachineHostPath(PathGetSettingsIni(c)), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    ASSERT_TRUE(ItemSetString(c, ItemFind(c, Key::wdmAuthenticationPassword), u"Sesame42"));
    ASSERT_EQ(StoreSaveUserSettings(printer_, c), 1);
    const std::string first = iniBytes();
    // Makes sure that a sealed secret really is in the file; without one, the comparison after the
    // second save would prove little.
    ASSERT_NE(first.find("=sealed:"), std::string::npos);
    // Nothing changed: not even the sealed secrets are written again.
    ASSERT_EQ(StoreSaveUserSettings(printer_, c), 1);
    EXPECT_EQ(iniBytes(), first);
    // A changed secret is sealed anew and comes back.
    ASSERT_TRUE(ItemSetString(c, ItemFind(c, Key::wdmAuthenticationPassword), u"Other"));
    ASSERT_EQ(StoreSaveUserSettings(printer_, c), 1);
    EXPECT_NE(iniBytes(), first);
    SettingsContext* back = Fresh();
    // The key-name mode looks items up under their key names, the form in which the password was
    // stored.
    ASSERT_EQ(StoreLoadArea(printer_, back, AREA_WORK, kStoreModeKeyName), 1);
    EXPECT_EQ(Text(back, Key::wdmAuthenticationPassword), u"Other");
}

TEST_F(PersistenceTest, PrinterDataAlreadyStoredIsNotWrittenAgain) {
    SettingsContext* c = Fresh();
    ASSERT_NE(c, nullptr);
    // Each write replaces the printer's state file, which then lives in a new file.
    std::string state;
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/state/spooler/printers"))
        state = e.path().string(); // the fixture's one printer
    // Identifies the state file by its inode, which changes when a write puts a new file in its
    // place, even if the content is the same.
    auto fileId = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(state.c_str(), &st), 0) << state;
        return st.st_ino;
    };
    ASSERT_TRUE(ItemSetValue(c, Key::rdmPrinterMemory, 64));
    ASSERT_EQ(StoreSaveArea(printer_, c, AREA_EXTENDED, kStoreModeForce), 1);
    const auto before = fileId();
    // Force drops the comparison with the context's saved copy but not the one with what the
    // printer already holds, so repeating the save writes nothing.
    ASSERT_EQ(StoreSaveArea(printer_, c, AREA_EXTENDED, kStoreModeForce), 1);
    EXPECT_EQ(fileId(), before);
    ASSERT_TRUE(ItemSetValue(c, Key::rdmPrinterMemory, 128));
    ASSERT_EQ(StoreSaveArea(printer_, c, AREA_EXTENDED, kStoreModeForce), 1);
    EXPECT_NE(fileId(), before);
    EXPECT_EQ(Data(u"RAM"), (Bytes{128, 0, 0, 0}));
    // The same bytes under another type are written.
    const DWORD word = 128;
    // 128 as a DWORD is the same four bytes as the binary value 80 00 00 00 already stored, so
    // only the type differs, and that must be enough to cause a write.
    ASSERT_EQ(StoreSetPrinterData(printer_, &word, 4, REG_DWORD, u"RAM"), 1);
    DWORD type = 0;
    EXPECT_EQ(Data(u"RAM", &type), (Bytes{128, 0, 0, 0}));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
}

TEST_F(PersistenceTest, AuthenticationUserNameKeepsOrClears) {
    SettingsContext* c = Fresh();
    UnclaimedKeyNames unclaimed;
    ASSERT_NE(c, nullptr);
    WCHAR section[kPrinterNameChars] = {};
    lstrcpynW(section, EnvGetPrinterName(c), kPrinterNameChars);
    StoreIniSectionName(section);
    const WCHAR* ini = PathGetSettingsIni(c);
    struct Case {
        const WCHAR* stored; // null: no key
        const char16_t* expected;
    };
    // A missing key leaves the name in the context alone, while a key that is present but empty
    // clears it. The loader must therefore tell the two apart.
    const Case cases[] = {{nullptr, u"kept"}, {u"", u""}, {u"Bob", u"Bob"}};
    for (const Case& k : cases) {
        // A null value makes the profile function delete the key, which also removes what an
        // earlier row wrote; an empty string leaves the key with nothing after the equals sign.
        WritePrivateProfileStringW(section, u"wdmAuthenticationUserName", k.stored, ini);
        // Set again for each row, as the row before may have changed it.
        ASSERT_TRUE(ItemSetString(c, ItemFind(c, Key::wdmAuthenticationUserName), u"kept"));
        ASSERT_EQ(StoreLoadArea(printer_, c, AREA_WORK, kStoreModeKeyName), 1);
        EXPECT_EQ(Text(c, Key::wdmAuthenticationUserName), k.expected);
    }
}

TEST_F(PersistenceTest, SecretsNeverReachStorageInTheClear) {
    SettingsContext* c = Fresh();
    UnclaimedKeyNames unclaimed;
    ASSERT_NE(c, nullptr);
    const unsigned secrets[] = {Key::rdmJOBPassword,
                                Key::rdmStoredPassword,
                                Key::rdmSavePrintPassword,
                                Key::rdmPrintAndSavePassword,
                                Key::wdmAuthenticationPassword,
                                Key::wdmAuthenticationNetworkKey};
    for (unsigned id : secrets)
        ASSERT_TRUE(ItemSetString(c, ItemFind(c, id), u"Sesame42")) << id;
    ASSERT_EQ(StoreSaveUserSettings(printer_, c), 1); // area 3 includes its key-name pass
    ASSERT_EQ(StoreSaveArea(printer_, c, AREA_DEVMODE, kStoreModeKeyName), 1);
    ASSERT_NE(c->work->lockCopy, nullptr);
    // Fills the lock copy with the whole settings buffer, secrets included, so the default data
    // would hold them in plain form if the save did not zero them.
    std::memcpy(c->work->lockCopy, c->devmode, sizeof(SettingsBuffer));
    ASSERT_EQ(StoreSaveLockDefaultData(printer_, c), 1);
    // A settings-file image leaves them out.
    char image[256] = {};
    uint32_t cursor = 0;
    EXPECT_EQ(StoreSaveIniItem(printer_, c, ItemFind(c, Key::rdmJOBPassword), nullptr, image,
                               &cursor, sizeof(image)),
              1);
    // Leaving a secret out counts as success: the call answers 1, but the cursor has not moved and
    // the image holds nothing.
    EXPECT_EQ(cursor, 0u);

    // Searched after the user settings, the device-mode keys and the default data have all been
    // saved, so one search covers the three ways to storage.
    EXPECT_FALSE(RootHolds(root_, "Sesame42"));
    EXPECT_NE(Ini(c, u"wdmAuthenticationPassword"), u"<none>"); // stored, sealed

    // They come back for the same user, and the default data holds them zeroed.
    SettingsContext* back = Fresh();
    // Two loads are needed because the secrets belong to two areas, each with its own key-name
    // pass.
    ASSERT_EQ(StoreLoadArea(printer_, back, AREA_WORK, kStoreModeKeyName), 1);
    ASSERT_EQ(StoreLoadArea(printer_, back, AREA_DEVMODE, kStoreModeKeyName), 1);
    for (unsigned id : secrets)
        EXPECT_EQ(Text(back, id), u"Sesame42") << id;
    ASSERT_EQ(StoreLoadLockDefaultData(printer_, back), 1);
    const BYTE* locked = ItemLockAddress(back, ItemFind(back, Key::rdmJOBPassword));
    ASSERT_NE(locked, nullptr);
    // Nine bytes are the eight characters of "Sesame42" and their terminator.
    EXPECT_EQ(Bytes(locked, locked + 9), Bytes(9, 0));

    // Another user cannot open them: the items stay as they were.
    qorv::env::SetUser(u"visitor", false);
    SettingsContext* other = Fresh();
    ASSERT_EQ(StoreLoadArea(printer_, other, AREA_WORK, kStoreModeKeyName), 1);
    // Fresh starts from a zeroed buffer, so an item left as it was reads as an empty text.
    EXPECT_EQ(Text(other, Key::wdmAuthenticationPassword), u"");
}

TEST_F(PersistenceTest, LineBreaksCannotAddKeys) {
    SettingsContext* c = Fresh();
    ASSERT_NE(c, nullptr);
    SettingItem* name = ItemFind(c, Key::wdmImageFormName);
    ASSERT_TRUE(ItemSetString(c, name, u"Name\r\nEvil=1\r\n[Other]"));
    ASSERT_EQ(StoreSaveItem(printer_, c, name, nullptr), 1);
    // CR and LF are replaced by one space each, so every line break becomes two spaces. The whole
    // text stays on one line, and neither "Evil=1" nor "[Other]" begins a line of its own.
    EXPECT_EQ(Ini(c, u"ImageFormName"), u"Name  Evil=1  [Other]");
    EXPECT_EQ(Ini(c, u"Evil"), u"<none>");

    char image[128] = {};
    uint32_t cursor = 0;
    // With an image given, the line goes there as single-byte text closed by CR LF, and the cursor
    // moves on behind it.
    ASSERT_EQ(StoreSaveIniItem(printer_, c, name, nullptr, image, &cursor, sizeof(image)), 1);
    EXPECT_STREQ(image, "ImageFormName=Name  Evil=1  [Other]\r\n");
    // Read back from the image into another context.
    SettingsContext* back = Fresh();
    // Reading has a cursor of its own from 0; the write cursor already stands behind the line.
    uint32_t readCursor = 0;
    EXPECT_EQ(
        StoreLoadIniItem(back, ItemFind(back, Key::wdmImageFormName), nullptr, image, &readCursor),
        1);
    EXPECT_EQ(Text(back, Key::wdmImageFormName), u"Name  Evil=1  [Other]");
}

DeviceFontRecord font(uint32_t id, const char16_t* name) {
    DeviceFontRecord r{};
    r.fontId = id;
    // Copies at most 31 characters, so the zeroed record keeps a terminator after the name.
    for (int i = 0; name[i] && i < 31; ++i)
        r.name[i] = name[i];
    return r;
}

template <typename T> T* block(const std::vector<T>& records) {
    // The records are copied into a GlobalAlloc block because the receiver takes the block over:
    // an item of the context, or the store when a font source returns it. Copying bytes suits only
    // records without pointers or constructors of their own.
    auto* p = static_cast<T*>(GlobalAlloc(GPTR, records.size() * sizeof(T)));
    std::memcpy(p, records.data(), records.size() * sizeof(T));
    return p;
}

TEST_F(PersistenceTest, DeviceFontListRoundTrip) {
    SettingsContext* c = Fresh();
    ASSERT_NE(c, nullptr);
    const std::vector<DeviceFontRecord> fonts = {font(1, u"Courier"), font(0x01020304, u"Gothic")};
    ItemSetValue(c, Key::rdmDeviceFontNum, 2);
    // The item's value is the address of the records. Count and address belong together and must
    // be set as a pair.
    ItemSetValue(c, Key::rdmDeviceFont, reinterpret_cast<uint64_t>(block(fonts)));
    ASSERT_EQ(StoreSaveDeviceFonts(printer_, c, kStoreFontsAlways), 1);
    EXPECT_EQ(Data(u"DeviceFontNum"), (Bytes{2, 0}));
    const Bytes stored = Data(u"DeviceFont");
    // A record is 68 bytes, a 4-byte id and 32 characters of two bytes, so two make 136 and the
    // second begins at byte 68.
    ASSERT_EQ(stored.size(), 136u);
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 8), (Bytes{1, 0, 0, 0, 'C', 0, 'o', 0}));
    EXPECT_EQ(Bytes(stored.begin() + 68, stored.begin() + 74), (Bytes{4, 3, 2, 1, 'G', 0}));

    SettingsContext* back = Fresh();
    ASSERT_EQ(StoreLoadDeviceFonts(printer_, back), 1);
    ASSERT_EQ(ItemGetValue(back, Key::rdmDeviceFontNum, nullptr), 2u);
    const auto* loaded =
        reinterpret_cast<const BYTE*>(ItemGetValue(back, Key::rdmDeviceFont, nullptr));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::memcmp(loaded, fonts.data(), 136), 0);

    // A count without its records loads nothing.
    SetData(u"OptionFontNum", {3, 0});
    // Three records are announced but none are stored. The load must leave count and address both
    // at 0, as a count without records would send readers through a null pointer.
    EXPECT_EQ(StoreLoadOptionFonts(printer_, back), 0);
    EXPECT_EQ(ItemGetValue(back, Key::rdmOptionFontNum, nullptr), 0u);
    EXPECT_EQ(ItemGetValue(back, Key::rdmOptionFont, nullptr), 0u);
}

// Without a table of its own the store takes the model description's lists: eight device
// fonts, three cartridges and the substitutions of its font table.
TEST_F(PersistenceTest, MissingFontListsComeFromTheModelDescription) {
    // Made directly and not by Fresh, because this test needs the model description, checked
    // through descImage below.
    SettingsContext* c = CtxCreateEx(printer_, printer_, nullptr, 1, kClientUi, 0, nullptr);
    ASSERT_NE(c, nullptr);
    contexts_.push_back(c);
    ASSERT_NE(c->descImage, nullptr);
    EXPECT_EQ(StoreLoadFontLists(printer_, c), 1);
    EXPECT_EQ(Data(u"DeviceFontNum"), (Bytes{8, 0}));
    const Bytes fonts = Data(u"DeviceFont");
    ASSERT_EQ(fonts.size(), 8u * 68);
    // The second record begins at byte 68: id 2 in four bytes, then "Courie", the first six
    // letters of its name, in twelve.
    EXPECT_EQ(Bytes(fonts.begin() + 68, fonts.begin() + 84),
              (Bytes{2, 0, 0, 0, 'C', 0, 'o', 0, 'u', 0, 'r', 0, 'i', 0, 'e', 0}));
    EXPECT_EQ(Data(u"OptionFontNum"), (Bytes{3, 0}));
    const Bytes cartridges = Data(u"OptionFont");
    ASSERT_EQ(cartridges.size(), 3u * 68);
    // The third cartridge begins at 2 x 68 = 136, with id 103 and the name "OCR".
    EXPECT_EQ(Bytes(cartridges.begin() + 136, cartridges.begin() + 146),
              (Bytes{103, 0, 0, 0, 'O', 0, 'C', 0, 'R', 0}));
    // A substitution stores its TrueType name as 32 two-byte characters, 64 bytes, zero after
    // "Arial".
    Bytes arial(64, 0);
    for (int i = 0; i < 5; ++i)
        arial[2 * i] = static_cast<BYTE>("Arial"[i]);
    EXPECT_EQ(Data(u"TTFontTable1"), arial);
    EXPECT_EQ(ItemGetValue(c, Key::rdmDeviceFontNum, nullptr), 8u);
    EXPECT_EQ(ItemGetValue(c, Key::rdmOptionFontNum, nullptr), 3u);
}

// The font lists reloaded while an undo level holds the earlier ones (a dialog over the sheet):
// the level keeps its lists whole, a restore brings them back, and a dropped level frees them;
// each block is freed once (the address and leak sanitizers check).
TEST_F(PersistenceTest, FontListsReloadedUnderAnUndoLevelStayWithThatLevel) {
    // Both ways of leaving the level are run: 1 restores the earlier lists, 0 drops them and keeps
    // the reloaded ones.
    for (const int restore : {1, 0}) {
        SCOPED_TRACE(restore ? "restored" : "dropped");
        SettingsContext* c = CtxCreateEx(printer_, printer_, nullptr, 1, kClientUi, 0, nullptr);
        ASSERT_NE(c, nullptr);
        contexts_.push_back(c);
        ASSERT_EQ(StoreLoadFontLists(printer_, c), 1);
        const unsigned keys[] = {Key::rdmDeviceFont, Key::rdmOptionFont, Key::rdmFontTable};
        uint64_t before[3], after[3];
        for (int k = 0; k < 3; ++k) {
            before[k] = ItemGetValue(c, keys[k], nullptr);
            ASSERT_NE(before[k], 0u);
        }
        CtxPushUndo(c);
        ASSERT_EQ(StoreLoadFontLists(printer_, c), 1);
        for (int k = 0; k < 3; ++k) {
            after[k] = ItemGetValue(c, keys[k], nullptr);
            // The earlier blocks are still allocated for the undo level, so the reload cannot be
            // given the same addresses. An equal address would mean that the level's list had been
            // freed or reused.
            EXPECT_NE(after[k], before[k]);
        }
        CtxPopUndo(c, restore);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(ItemGetValue(c, keys[k], nullptr), restore ? before[k] : after[k]);
        // Reads the records themselves, not just the address: if the pop had freed the wrong set,
        // this would touch freed memory.
        const auto* fonts =
            reinterpret_cast<const BYTE*>(ItemGetValue(c, Key::rdmDeviceFont, nullptr));
        EXPECT_EQ(Bytes(fonts + 68, fonts + 76), (Bytes{2, 0, 0, 0, 'C', 0, 'o', 0}));
    }
}

// A user who may not write the printer data still gets the description's lists, held by the
// context alone: the font dialogs offer its printer fonts and nothing is stored.
TEST_F(PersistenceTest, MissingFontListsComeFromTheDescriptionForAUserWhoCannotStoreThem) {
    HANDLE user = nullptr;
    ASSERT_TRUE(PrinterOpen(W("Office"), &user, nullptr));
    SettingsContext* c = CtxCreateEx(user, user, nullptr, 1, kClientUi, 0, nullptr);
    ASSERT_NE(c, nullptr);
    contexts_.push_back(c);
    // The load answers 1 although its writes are refused, so success means that the context has
    // its lists, not that they are stored.
    EXPECT_EQ(StoreLoadFontLists(user, c), 1);
    EXPECT_FALSE(HasData(u"DeviceFontNum"));
    EXPECT_FALSE(HasData(u"OptionFontNum"));
    ASSERT_EQ(ItemGetValue(c, Key::rdmDeviceFontNum, nullptr), 8u);
    EXPECT_EQ(ItemGetValue(c, Key::rdmOptionFontNum, nullptr), 3u);
    const auto* fonts = reinterpret_cast<const BYTE*>(ItemGetValue(c, Key::rdmDeviceFont, nullptr));
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(Bytes(fonts + 68, fonts + 84),
              (Bytes{2, 0, 0, 0, 'C', 0, 'o', 0, 'u', 0, 'r', 0, 'i', 0, 'e', 0}));
    // Lists, context and handle are given up in this order, each while what it depends on still
    // exists; the context then leaves contexts_ so that TearDown does not release it again.
    StoreFreeFontLists(c);
    CtxRelease(c, kReleaseFree);
    contexts_.pop_back();
    ClosePrinter(user);
}

TEST_F(PersistenceTest, MissingFontListsAreWrittenFromTheDescriptionFirst) {
    // The table is static because the store is given its address and uses it in later calls. The
    // null first entry means there is no source of device fonts. The other two return a block for
    // the store to own and set the count.
    static const StoreFontSources sources = {
        nullptr,
        [](SettingsContext*, int* count) {
            *count = 1;
            return block(std::vector<DeviceFontRecord>{font(9, u"Cart")});
        },
        [](SettingsContext*, int* count) {
            *count = 1;
            FontSubstitutionRecord r{};
            r.trueTypeName[0] = u'A';
            r.deviceFontName[0] = u'B';
            return block(std::vector<FontSubstitutionRecord>{r});
        },
    };
    StoreSetFontSources(&sources);
    SettingsContext* c = Fresh();
    ASSERT_NE(c, nullptr);
    // No device fonts anywhere: nothing to write, which ends that list's load.
    EXPECT_EQ(StoreLoadFontLists(printer_, c), 1);
    EXPECT_FALSE(HasData(u"DeviceFontNum"));
    EXPECT_EQ(ItemGetValue(c, Key::rdmDeviceFontNum, nullptr), 0u);
    // The missing device fonts do not stop the lists after them: the cartridge from the second
    // source is written and then loaded.
    EXPECT_EQ(Data(u"OptionFontNum"), (Bytes{1, 0}));
    EXPECT_EQ(ItemGetValue(c, Key::rdmOptionFontNum, nullptr), 1u);
    EXPECT_EQ(Data(u"FontTableNum"), (Bytes{1, 0}));
    // The table's count is written under two names, which must agree after a save.
    EXPECT_EQ(Data(u"LastFontTableNum"), (Bytes{1, 0}));
    Bytes tt(64, 0);
    tt[0] = 'A';
    EXPECT_EQ(Data(u"TTFontTable1"), tt);
    ASSERT_EQ(ItemGetValue(c, Key::rdmFontTableNum, nullptr), 1u);
    const auto* table = reinterpret_cast<const FontSubstitutionRecord*>(
        ItemGetValue(c, Key::rdmFontTable, nullptr));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0].deviceFontName[0], u'B');

    // A stored table of no entries loads as empty and counts as loaded.
    SetData(u"FontTableNum", {0, 0});
    EXPECT_EQ(StoreLoadFontTable(printer_, c), 1);
    EXPECT_EQ(ItemGetValue(c, Key::rdmFontTableNum, nullptr), 0u);
    EXPECT_EQ(ItemGetValue(c, Key::rdmFontTable, nullptr), 0u);
}

} // namespace

namespace {

TEST_F(PersistenceTest, KeyNamePassLeavesOtherAreasWhereTheyLive) {
    SettingsContext* c = Fresh();
    UnclaimedKeyNames unclaimed;
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(ItemSetString(c, ItemFind(c, Key::wdmImageFormName), u"Form B"));
    // What the section held before: other keys stay, a key in another case is replaced.
    WCHAR section[kPrinterNameChars] = {};
    lstrcpynW(section, EnvGetPrinterName(c), kPrinterNameChars);
    StoreIniSectionName(section);
    const WCHAR* ini = PathGetSettingsIni(c);
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"Unrelated", u"keep", ini));
    // Profile keys ignore case, so this line is the same key as the "ImageFormName" that the save
    // writes; it must be replaced and not joined by a second line.
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"imageformname", u"old", ini));
    ASSERT_EQ(StoreSaveUserSettings(printer_, c), 1); // work values, then their key-name pass
    EXPECT_EQ(Ini(c, u"wdmImageFormNumber"), u"0");   // a work value under its key name
    EXPECT_EQ(Ini(c, u"Unrelated"), u"keep");
    EXPECT_EQ(Ini(c, u"ImageFormName"), u"Form B");
    std::vector<WCHAR> lines(65536);
    GetPrivateProfileSectionW(section, lines.data(), 65536, ini);
    int named = 0;
    // The section comes back as "key=value" strings, each with its terminator, and an empty string
    // ends the list. The prefix test ignores case, so an old line left behind would be counted as
    // well.
    for (const WCHAR* p = lines.data(); *p; p += lstrlenW(p) + 1)
        named += WideHasPrefixI(p, u"ImageFormName=") ? 1 : 0;
    EXPECT_EQ(named, 1);
    // Printer-data and device-mode items keep their places afterwards.
    ASSERT_TRUE(ItemSetValue(c, Key::rdmPrinterMemory, 96));
    ASSERT_EQ(StoreSaveArea(printer_, c, AREA_EXTENDED, kStoreModeForce), 1);
    EXPECT_EQ(Data(u"RAM"), (Bytes{96, 0, 0, 0}));
    EXPECT_EQ(Ini(c, u"rdmPrinterMemory"), u"<none>");
    EXPECT_EQ(ItemFind(c, Key::rdmPrinterMemory)->storageClass, ITEM_STORE_PRINTER_DATA);
}

TEST_F(PersistenceTest, PassesTouchNothingWithoutTheSessionMutex) {
    SettingsContext* c = Fresh();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(ItemSetValue(c, Key::rdmPrinterMemory, 64));
    // Another thread holds the mutex for the whole attempt.
    std::promise<void> held, done;
    // Another thread is needed because a Windows mutex lets the thread that owns it enter again,
    // so a lock taken here would not hold up the passes.
    std::thread holder([&] {
        HANDLE m = CreateMutexW(nullptr, TRUE, kSessionMutexName);
        held.set_value();
        done.get_future().wait();
        ReleaseMutex(m);
        CloseHandle(m);
    });
    // The attempts must not begin before the other thread has the mutex, or they would succeed.
    held.get_future().wait();
    // Shortens the wait to 50 ms so the two refused passes end quickly; the default is put back
    // below for the tests that follow.
    EnvSetSessionMutexWait(50);
    // EXPECT and not ASSERT until the join: leaving the test early would destroy a thread that is
    // still running, which ends the whole program.
    EXPECT_EQ(StoreSaveArea(printer_, c, AREA_EXTENDED, kStoreModeForce), 0);
    EXPECT_EQ(StoreLoadArea(printer_, c, AREA_EXTENDED, 0), 0);
    done.set_value();
    holder.join();
    EnvSetSessionMutexWait(kSessionMutexDefaultWait);
    EXPECT_FALSE(HasData(u"RAM"));
    // A load that went ahead would have written the missing combined lock words, so their absence
    // shows that the refused load wrote nothing either.
    EXPECT_FALSE(HasData(u"rdmLock000InfoBit"));
    EXPECT_EQ(ItemGetValue(c, Key::rdmPrinterMemory, nullptr), 64u);
}

TEST_F(PersistenceTest, PrinterDevmodeIsAdoptedOnlyWithTheDriversSizes) {
    SettingsContext* c = Fresh();
    ASSERT_NE(c, nullptr);
    std::vector<BYTE> own(sizeof(SettingsBuffer), 0);
    auto* buffer = reinterpret_cast<SettingsBuffer*>(own.data());
    DmInitPrivateHeader(buffer, c);
    // The public DEVMODEW lies at the start of the settings buffer, so the fields set through pub
    // are part of the same bytes in own.
    DEVMODEW& pub = *reinterpret_cast<DEVMODEW*>(own.data());
    pub.dmSpecVersion = 0x401;
    // The public size and the driver's extra size must both be the model's own for the buffer to
    // be adopted.
    pub.dmSize = ModelPublicDevmodeSize();
    pub.dmDriverExtra = ModelPrivateDevmodeSize();
    pub.dmPaperSize = 9;
    own[368] = 172; // rdmMachineID of the model
    // info only points at own, so the later changes through pub are what the second SetPrinterW
    // sends.
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(own.data())};
    ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<BYTE*>(&info), 0));
    EXPECT_EQ(StoreAdoptPrinterDevmode(c), 1);
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(c->devmode)->dmPaperSize, 9);

    pub.dmDriverExtra = 16; // another driver's private part
    pub.dmPaperSize = 11;
    ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<BYTE*>(&info), 0));
    EXPECT_EQ(StoreAdoptPrinterDevmode(c), 0);
    // A refused buffer leaves the context as it was: paper size 9 from the first adoption, not 11.
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(c->devmode)->dmPaperSize, 9);
}

TEST_F(PersistenceTest, ConnectionKeepsTheUserCodeSwitchOfItsServer) {
    AddPrinter(u"\\\\srv\\Shared");
    HANDLE connection = OpenPrinterAsAdministrator(u"\\\\srv\\Shared");
    ASSERT_NE(connection, nullptr);
    SettingsContext* c = Fresh(connection);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(EnvIsConnection(c));
    ASSERT_TRUE(ItemSetValue(c, Key::rdmLogCodeUse, 1));
    // Asks the connection's own handle, since HasData would look at the local printer.
    const auto stored = [&] {
        DWORD type = 0, needed = 0;
        return PrinterDataGet(connection, u"UserCodeUse", &type, nullptr, 0, &needed) !=
               ERROR_FILE_NOT_FOUND;
    };
    // The switch is set and the save is forced, yet nothing is stored while the server's item is
    // 0. Force does not override this rule.
    ASSERT_EQ(StoreSaveArea(connection, c, AREA_EXTENDED, kStoreModeForce), 1);
    EXPECT_FALSE(stored());
    ASSERT_TRUE(ItemSetValue(c, Key::rdmServerLogCode, 1)); // the server lets users keep it
    ASSERT_EQ(StoreSaveArea(connection, c, AREA_EXTENDED, kStoreModeForce), 1);
    EXPECT_TRUE(stored());
    ClosePrinter(connection);
}

} // namespace
