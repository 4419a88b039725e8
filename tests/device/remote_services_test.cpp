// Services beside the device acquisition: the print-notification capabilities, single values
// copied from a server printer, and the remote status service that answers for a printer.
#include "common/base/printer_data.h"
#include "common/catalogue/key_ids.h"
#include "common/device/bidi_query.h"
#include "common/device/bidi_state.h"
#include "common/device/remote_config.h"
#include "common/storage/persistence.h"
#include "tests/device/device_fixture.h"

#include <cstdlib>
#include <fstream>

namespace {

class RemoteServicesTest : public DeviceTest {
  protected:
    // The environment variable belongs to the process and would carry over into later tests, so it
    // is cleared here even when a test stops early.
    void TearDown() override {
        if (library_)
            FreeLibrary(library_);
        unsetenv("QORV_TSE_ANSWER");
        DeviceTest::TearDown();
    }
    void Write(const std::u16string& file, const std::string& text) {
        std::ofstream(Host(u"C:\\QorvStandIn\\" + file), std::ios::binary) << text;
    }
    // A binding of the remote-configuration stand-in to the server printer `server`.
    bool Bind(RemoteConfigBinding* binding, const char* server) {
        // The slots filled below point into this library, so the handle is kept until TearDown and
        // the binding must not be used after that.
        library_ = LoadLibraryW(u"C:\\Windows\\System32\\CMBIDISS.dll");
        if (!library_)
            return false;
        // Just these two slots are filled; the others stay null because the callers start from a
        // zeroed binding.
        for (int i : {kRemoteGetPrinterData, kRemoteGetPrinterDataSize})
            binding->slots[i] =
                reinterpret_cast<void*>(GetProcAddress(library_, kRemoteSlotNames[i]));
        std::strcpy(binding->serverPrinterA, server);
        return true;
    }
    HMODULE library_ = nullptr;
    static uint64_t Value(SettingsContext* c, unsigned key) {
        return ItemGetValue(c, key, nullptr);
    }
};

TEST_F(RemoteServicesTest, NotificationCapabilitiesAndTheUsersChoice) {
    SettingsContext* c = Context();
    ASSERT_NE(c, nullptr);
    // The order must match the columns of expected: two capabilities first, then the user's two
    // choices.
    const unsigned keys[] = {Key::rdmSupportFunc2SelectJobComplete,
                             Key::rdmSupportFunc2SelectJobErr, Key::rdmFunc2SelectJobComplete,
                             Key::rdmFunc2SelectJobErr};
    struct Case {
        const char* name;
        std::string file;
        DWORD flags;
        uint64_t expected[4]; // 562, 563, 530, 531 (530 and 531 start at 1)
    };
    // Office acts as a bit mask: 3 offers both notifications, while 2 offers only the one for
    // errors. A choice that cannot be read leaves the choice keys at their starting 1, but a
    // printer the library does not know sets them to 0.
    const Case cases[] = {
        {"both offered, complete chosen",
         "[Capabilities]\r\nOffice=3\r\n[Script]\r\nValue=1\r\n",
         0,
         {1, 1, 1, 0}},
        {"capabilities only",
         "[Capabilities]\r\nOffice=2\r\n[Script]\r\nValue=0\r\n",
         1,
         {0, 1, 1, 1}},
        {"the choice cannot be read",
         "[Capabilities]\r\nOffice=3\r\n[Script]\r\nValueError=9\r\n",
         0,
         {1, 1, 1, 1}},
        {"the capabilities cannot be read",
         "[Capabilities]\r\nOffice=3\r\n[Script]\r\nCapabilityError=9\r\n",
         0,
         {0, 0, 1, 1}},
        {"a printer the library does not know",
         "[Capabilities]\r\nElsewhere=3\r\n",
         0,
         {0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Write(u"notify.ini", k.file);
        // Starting from 1 makes a written 0 visible and undoes what the case before left behind.
        for (unsigned key : keys)
            ItemSetValue(c, key, 1);
        BidiQueryJobNotification(c, k.flags);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Value(c, keys[i]), k.expected[i]) << "key " << keys[i];
    }
    // Without the library nothing is offered.
    std::filesystem::remove(Host(u"C:\\Windows\\System32\\CMPNInf.dll"));
    // The last case left this key at 0, so without setting it again the check below would pass
    // even if the query did nothing.
    ItemSetValue(c, Key::rdmSupportFunc2SelectJobComplete, 1);
    BidiQueryJobNotification(c, 0);
    EXPECT_EQ(Value(c, Key::rdmSupportFunc2SelectJobComplete), 0u);
}

TEST_F(RemoteServicesTest, ServerValuesAreCopiedOnlyWhenTheirSizeIsTheOneAskedFor) {
    // The section is the server printer's name given to Bind, and the bytes are in memory order,
    // so 01 00 00 00 is the DWORD 1.
    Write(u"server.ini", "[Hall 2]\r\nPrinterDriverData\\rdmLogging=01 00 00 00\r\n"
                         "PrinterDriverData\\Wide=01 02 03 04 05 06 07 08\r\n");
    RemoteConfigBinding binding{};
    ASSERT_TRUE(Bind(&binding, "Hall 2"));

    BYTE value[4] = {};
    DWORD type = 0, needed = 0;
    EXPECT_EQ(BidiCopyServerPrinterData(printer_, u"rdmLogging", &type, value, 4, &needed,
                                        REG_DWORD, &binding),
              1);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(Data(u"rdmLogging"), (std::vector<BYTE>{1, 0, 0, 0}));
    // The binding keeps the two halves of the name apart: the key on the server and the value name
    // used locally.
    EXPECT_EQ(std::string(binding.remotePathA), "PrinterDriverData");
    EXPECT_EQ(std::string(binding.localPathA), "rdmLogging");

    // An 8-byte value asked for as a 4-byte item, and a value the server lacks: nothing moves.
    BYTE untouched[4] = {9, 9, 9, 9};
    EXPECT_EQ(BidiCopyServerPrinterData(printer_, u"Wide", &type, untouched, 4, &needed, REG_BINARY,
                                        &binding),
              0);
    EXPECT_EQ(untouched[0], 9);
    EXPECT_TRUE(Data(u"Wide").empty());
    EXPECT_EQ(BidiCopyServerPrinterData(printer_, u"Missing", &type, untouched, 4, &needed,
                                        REG_BINARY, &binding),
              0);
}

// A connection that follows its server loads the printer-data values of storage area 2 from
// the server printer and keeps a copy in its own data; a value of another size is not taken.
TEST_F(RemoteServicesTest, ServerModeLoadTakesTheServerPrintersValues) {
    // Read as little-endian, RAM is 0x00020000. Tray1Paper has four bytes on purpose, to be
    // refused by its 2-byte item.
    Write(u"server.ini", "[Hall 2]\r\nPrinterDriverData\\RAM=00 00 02 00\r\n"
                         "PrinterDriverData\\Logging=01 00 00 00\r\n"
                         "PrinterDriverData\\Duplex=05 00 00 00\r\n"
                         "PrinterDriverData\\Tray1Paper=09 00 00 00\r\n");
    SettingsContext* c = Context();
    ASSERT_NE(c, nullptr);
    RemoteConfigBinding binding{};
    ASSERT_TRUE(Bind(&binding, "Hall 2"));
    // These starting values differ from the server's, so a changed item must have been loaded and
    // an unchanged one was left alone.
    ItemSetValue(c, Key::rdmPrinterMemory, 64);
    ItemSetValue(c, Key::rdmSourceOptionTypeDuplex, 0);
    ItemSetValue(c, Key::rdmTray1Paper, 3);

    // The load still answers 1 although one of the values is refused.
    EXPECT_EQ(StoreLoadAreaItems(printer_, c, AREA_EXTENDED, kStoreModeServer, &binding), 1);
    EXPECT_EQ(Value(c, Key::rdmPrinterMemory), 0x20000u);
    EXPECT_EQ(Value(c, Key::rdmLogging), 1u);
    // The server's 5 arrives in this item as 1.
    EXPECT_EQ(Value(c, Key::rdmSourceOptionTypeDuplex), 1u);
    EXPECT_EQ(Value(c, Key::rdmTray1Paper), 3u); // 4 bytes for a 2-byte item
    EXPECT_EQ(Data(u"RAM"), (std::vector<BYTE>{0, 0, 2, 0}));
    EXPECT_TRUE(Data(u"Tray1Paper").empty());
    DWORD type = 0, got = 0;
    BYTE bytes[4] = {};
    // Both values are four bytes long, yet Logging is stored as REG_DWORD and RAM as REG_BINARY,
    // so the type does not follow from the size.
    ASSERT_EQ(PrinterDataGet(printer_, u"Logging", &type, bytes, 4, &got),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    ASSERT_EQ(PrinterDataGet(printer_, u"RAM", &type, bytes, 4, &got),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));

    // Without a binding the same mode reads this printer's own data.
    ItemSetValue(c, Key::rdmPrinterMemory, 64);
    EXPECT_EQ(StoreLoadAreaItems(printer_, c, AREA_EXTENDED, kStoreModeServer, nullptr), 1);
    EXPECT_EQ(Value(c, Key::rdmPrinterMemory), 0x20000u);
}

TEST_F(RemoteServicesTest, ARemoteStatusServiceTakesThePlaceOfTheDeviceQuery) {
    Device("[Device]\r\nModel=ZOPRA QK7700\r\nOptions=102\r\n");
    SettingsContext* c = Context();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(BidiGetRemoteStatusState(c), 0); // no terminal server
    qorv::env::SetTerminalServer(true);
    // Set before the service is installed, to show that this answer alone does not change the
    // state.
    setenv("QORV_TSE_ANSWER", "1", 1);
    EXPECT_EQ(BidiGetRemoteStatusState(c), 0); // the service is not installed
    InstallRemoteConfigService();
    EXPECT_EQ(BidiIsRemoteStatusInstalled(c), 1);
    EXPECT_EQ(BidiGetRemoteStatusState(c), 2); // it does not serve this printer
    // In state 2 the device itself is still queried, which is how the bank unit comes to be 1.
    EXPECT_EQ(BidiAcquireSettings(c), 1);
    EXPECT_EQ(ItemGetValue(c, Key::rdmSourceOptionTypeBank, nullptr), 1u);

    // This value in the printer's data moves the state from 2 to 1, meaning that the service
    // answers for this printer.
    const DWORD one = 1;
    ASSERT_EQ(PrinterDataSet(printer_, u"SyncomConnection", REG_DWORD,
                             reinterpret_cast<const BYTE*>(&one), 4),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(BidiGetRemoteStatusState(c), 1);
    // A device query would set this back to 1 as it did above, so the 0 at the end shows that none
    // took place.
    ItemSetValue(c, Key::rdmSourceOptionTypeBank, 0);
    // The result is dropped: taking the record empties it, so the next reading covers only the
    // second acquisition.
    Calls();
    EXPECT_EQ(BidiAcquireSettings(c), 1);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(ItemGetValue(c, Key::rdmSourceOptionTypeBank, nullptr), 0u);

    // Without its library the service is not there.
    std::filesystem::remove(Host(u"C:\\Windows\\System32\\CMBIDISS.dll"));
    EXPECT_EQ(BidiIsRemoteStatusInstalled(c), 0);
    EXPECT_EQ(BidiGetRemoteStatusState(c), 0);
}

} // namespace
