// Driver facts in printer data and the registry: file names of the driver's parts, the log
// file name, the print-log defaults, the custom set-up switch and the default font tables.
#include "tests/ui/context_world.h"

#include "ui64/framework/driver_facts.h"
#include "ui64/framework/frame.h"
#include "ui64/framework/library.h"
#include "ui64/framework/user_lists.h"

#include "common/base/printer_data.h"
#include "common/catalogue/item_def.h"
#include "common/catalogue/model_record.h"
#include "common/context/context.h"
#include "common/settings/context_state.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "common/catalogue/key_ids.h"
#include "qorv/environment.h"

#include <cstring>

namespace {

// Gives the bytes a text has as a stored value, terminator included: "qorvgr.dll" has 10
// characters and gives 22 bytes. An empty text therefore gives two zero bytes, not an empty
// vector, so a value written as an empty text can be told from one that was not written.
std::vector<BYTE> Bytes(const std::u16string& text) {
    const auto* p = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(p, p + (text.size() + 1) * 2);
}

class DriverFactsTest : public UiContextWorld {
  protected:
    // The facts are written at install time, through a handle that may change the printer.
    void SetUp() override {
        UiContextWorld::SetUp();
        // A fatal failure here keeps the test body from running, so no test works on a handle
        // without the rights it needs.
        ASSERT_TRUE(ReopenAsAdministrator());
    }
    // A context whose driver information names the given driver path.
    SettingsContext* Context(const WCHAR* driverPath) {
        // A null path leaves the driver path the base class put into the structure. The cast only
        // fits the structure's non-const field; the literals the tests pass outlive the context.
        return UiContextWorld::Context([&](DRIVER_INFO_3W& info) {
            if (driverPath)
                info.pDriverPath = const_cast<LPWSTR>(driverPath);
        });
    }
    static std::u16string RegText(const WCHAR* key, const WCHAR* value) {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
            return u"<none>";
        WCHAR text[300] = {};
        DWORD type = 0, size = sizeof(text) - 2;
        const LONG status =
            RegQueryValueExW(k, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(k);
        return status == ERROR_SUCCESS ? std::u16string(text) : u"<none>";
    }
    // The size counts bytes and includes the terminator of a text: "1" takes 4, "D:\logs" takes
    // 16. A failed write ends only this helper; the test itself goes on.
    static void RegSet(const WCHAR* key, const WCHAR* value, DWORD type, const void* data,
                       DWORD size) {
        ASSERT_EQ(EnvWriteHklmValue(key, value, data, size, type), 1);
    }
};

TEST_F(DriverFactsTest, DriverFileNames) {
    // The folder part must not reach the stored names: only what follows the last backslash is
    // expected back.
    SettingsContext* ctx = Context(u"C:\\drv\\x\\qorvgr.dll");
    ASSERT_TRUE(ctx);
    EXPECT_EQ(StoreWriteDriverFileNames(printer_, ctx), 1);
    EXPECT_EQ(Data(u"SPLUserModePrinterDriver"), Bytes(u"qorvout.dll"));
    EXPECT_EQ(Data(u"DriverIniFileName"), Bytes(u"qorvdrv.ini"));
    EXPECT_EQ(Data(u"DriverGRFileName"), Bytes(u"qorvgr.dll"));
    // Two zero bytes are expected, so this value is written as an empty text and not left out.
    EXPECT_EQ(Data(u"DriverEDFileName"), Bytes(u"")); // the model INI names none
    EXPECT_EQ(StoreWriteHelpFileName(ctx), 1);
    EXPECT_EQ(Data(u"HelpFileName"), Bytes(u"QK7RESus.chm"));
    WCHAR help[64] = {};
    EXPECT_EQ(StoreReadHelpFileName(help, sizeof(help), printer_), 1);
    EXPECT_EQ(std::u16string(help), u"QK7RESus.chm");
    // A buffer of no bytes is refused with 0, although the name is on record and was read just
    // before.
    EXPECT_EQ(StoreReadHelpFileName(help, 0, printer_), 0);
}

// Names that come from the model record are optional, while the one cut from the driver path is
// still written, so a model lacking the former must not make the whole call fail.
TEST_F(DriverFactsTest, ModelWithoutSpoolerOrIniNameStillWritesTheDriverNames) {
    SettingsContext* ctx = Context(u"C:\\drv\\qorvgr.dll");
    ASSERT_TRUE(ctx);
    // One name is taken away as a null pointer, the other as an empty text. Both must leave their
    // value unwritten, without even a terminator.
    ctx->model->slots[kModelOutputLibrary].pointer = nullptr;
    ctx->model->slots[kModelSettingsIni].pointer = u"";
    EXPECT_EQ(StoreWriteDriverFileNames(printer_, ctx), 1);
    EXPECT_TRUE(Data(u"SPLUserModePrinterDriver").empty());
    EXPECT_TRUE(Data(u"DriverIniFileName").empty());
    EXPECT_EQ(Data(u"DriverGRFileName"), Bytes(u"qorvgr.dll"));
    EXPECT_EQ(Data(u"DriverEDFileName"), Bytes(u""));
}

TEST_F(DriverFactsTest, LogFileName) {
    struct Case {
        const WCHAR* driverPath;
        int result;
        std::u16string log;
    };
    // The name starts after the last backslash and is cut at its last dot: "a.b.so" keeps "a.b"
    // and becomes "a.b.log".
    const Case cases[] = {
        {u"C:\\drv\\qorvgr.dll", 1, u"qorvgr.log"},
        {u"C:\\drv\\qorvgr", 1, u"log"}, // no dot: the name becomes "log"
        {u"C:\\drv\\a.b.so", 1, u"a.b.log"},
        {u"qorvgr.dll", 0, u""}, // no backslash: no file name
    };
    for (const Case& c : cases) {
        // Each 16-bit character is narrowed to one byte for the trace, which is enough because the
        // paths are plain ASCII.
        SCOPED_TRACE(std::string(c.driverPath,
                                 c.driverPath + std::char_traits<char16_t>::length(c.driverPath)));
        // Removes the name the previous case wrote; otherwise the failing case would find an old
        // value where it expects none.
        PrinterDataDelete(printer_, u"LogFileName");
        SettingsContext* ctx = Context(c.driverPath);
        ASSERT_TRUE(ctx);
        EXPECT_EQ(SetupWriteLogFileName(1, ctx), c.result);
        EXPECT_EQ(Data(u"LogFileName"), c.result ? Bytes(c.log) : std::vector<BYTE>{});
        // With 0 as the first argument the call succeeds even for the path without a backslash,
        // which the call with 1 has just refused.
        EXPECT_EQ(SetupWriteLogFileName(0, ctx), 1); // a connection writes no name
        // Each case builds a context from its own driver path, so this one is let go before the
        // next.
        Drop();
    }
}

// Runs the set-up of the key twice over different starting values: the first run must fill an
// empty folder and keep a size, the second must keep a folder and supply the missing size.
TEST_F(DriverFactsTest, PrintLogDefaults) {
    constexpr WCHAR kKey[] = u"Software\\TOLVA\\PrintLog";
    qorv::env::SetAdministrator(false); // a plain user cannot write the machine's keys
    EXPECT_EQ(EnvWriteHklmValue(kKey, u"X", u"", 2, REG_SZ), 0);
    qorv::env::SetAdministrator(true);                 // set-up runs as an administrator
    // The two bytes are just the terminator, so the value exists but holds no folder.
    RegSet(kKey, u"LogFileDirectory", REG_SZ, u"", 2); // present but empty: rewritten
    const DWORD size = 7;
    RegSet(kKey, u"MaxLogFileSize", REG_DWORD, &size, 4); // present: kept
    EXPECT_EQ(SetupInitPrintLogKey(nullptr), 1);
    EXPECT_EQ(RegText(kKey, u"LogFileDirectory"), u"C:\\Windows\\temp\\PrintLog");
    DWORD read = 0;
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD type = 0, bytes = 4;
    // The byte count goes in as the room available and comes out as the size read, which is why it
    // is set to 4 again before the later query.
    EXPECT_EQ(RegQueryValueExW(k, u"MaxLogFileSize", nullptr, &type, reinterpret_cast<BYTE*>(&read),
                               &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(read, 7u);
    RegCloseKey(k);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    // With the size gone, the second run has to write its default, seen below as 64. The 7 read
    // before can't be mistaken for it.
    EXPECT_EQ(RegDeleteValueW(k, u"MaxLogFileSize"), ERROR_SUCCESS);
    RegCloseKey(k);
    RegSet(kKey, u"LogFileDirectory", REG_SZ, u"D:\\logs", 16); // a folder of its own stays
    EXPECT_EQ(SetupInitPrintLogKey(nullptr), 1);
    EXPECT_EQ(RegText(kKey, u"LogFileDirectory"), u"D:\\logs");
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &k), ERROR_SUCCESS);
    bytes = 4;
    EXPECT_EQ(RegQueryValueExW(k, u"MaxLogFileSize", nullptr, &type, reinterpret_cast<BYTE*>(&read),
                               &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(read, 64u);
    RegCloseKey(k);
    const WCHAR folder[] = u"C:\\merge";
    // The size of the array counts the terminator: 9 characters, 18 bytes.
    EXPECT_EQ(EnvWriteDriverRegValue(u"MergeFolder", folder, sizeof(folder)), 1);
    EXPECT_EQ(RegText(u"SOFTWARE\\TOLVA\\QorvDrv", u"MergeFolder"), u"C:\\merge");
}

TEST_F(DriverFactsTest, SaveDeviceSetupSwitch) {
    constexpr WCHAR kKey[] = u"Software\\TOLVA\\QorvDrvCustomSetup";
    qorv::env::SetAdministrator(true);
    EXPECT_EQ(SetupIsSaveDeviceSetupOn(nullptr), 0); // missing
    // Four bytes, the same size as the number written later, so only the type sets the two apart.
    RegSet(kKey, u"SaveDeviceSetup", REG_SZ, u"1", 4);
    EXPECT_EQ(SetupIsSaveDeviceSetupOn(nullptr), 0); // the text "1" is not the number 1
    // The low 16 bits of 0x10001 are 1, so the switch counts as on, though the whole number is
    // 65537.
    const DWORD on = 1, other = 0x10001;
    RegSet(kKey, u"SaveDeviceSetup", REG_DWORD, &on, 4);
    EXPECT_EQ(SetupIsSaveDeviceSetupOn(nullptr), 1);
    RegSet(kKey, u"SaveDeviceSetup", REG_DWORD, &other, 4);
    EXPECT_EQ(SetupIsSaveDeviceSetupOn(nullptr), 1); // only the first 16 bits count
}

TEST_F(DriverFactsTest, FontTables) {
    // Two zero bytes, a count of no tables. It is in place before the context is made.
    SetData(u"DefFontTableNum", REG_BINARY, {0, 0});
    SettingsContext* ctx = Context(nullptr);
    ASSERT_TRUE(ctx);
    EXPECT_EQ(StoreLoadDefaultFontTables(printer_, ctx), 1);
    EXPECT_EQ(ItemGetValue(ctx, Key::rdmFontTableNum, nullptr), 0u);
    // The item holds the table's address, so 0 here means that there is no table.
    EXPECT_EQ(ItemGetValue(ctx, Key::rdmFontTable, nullptr), 0u);
    EXPECT_EQ(StoreEnsureDefaultFontTables(printer_, ctx), 1); // readable: nothing written
}

// The default table loaded over one an undo level holds (a dialog open over the sheet) leaves
// that table to the level, which brings it back whole.
TEST_F(DriverFactsTest, DefaultFontTablesLeaveTheTableAnUndoLevelHolds) {
    SetData(u"DefFontTableNum", REG_BINARY, {0, 0});
    SettingsContext* ctx = Context(nullptr);
    ASSERT_TRUE(ctx);
    // GPTR gives a fixed, zeroed block whose handle is its address, so the same pointer can be
    // stored in the item and later passed to GlobalSize.
    auto* table = static_cast<char16_t*>(GlobalAlloc(GPTR, 128));
    ASSERT_TRUE(table);
    table[0] = u'k';
    // The item takes the address itself and not a copy; the pointer comparison after the pop
    // relies on that.
    ASSERT_EQ(ItemSetFontSubstTable(ctx, 1, table), 1); // the table the context loaded is freed
    CtxPushUndo(ctx);
    // Makes sure the level really holds this block; without that the rest would prove nothing
    // about sparing it.
    ASSERT_EQ(CtxUndoHoldsFontTable(ctx, table), 1);
    EXPECT_EQ(StoreLoadDefaultFontTables(printer_, ctx), 1);
    EXPECT_EQ(ItemGetValue(ctx, Key::rdmFontTable, nullptr), 0u);
    // Brings back the values from before the push, so the item must point at the same block again.
    CtxPopUndo(ctx, 1);
    ASSERT_EQ(ItemGetValue(ctx, Key::rdmFontTable, nullptr), reinterpret_cast<uint64_t>(table));
    EXPECT_EQ(GlobalSize(table), 128u); // a live block, not one freed under the level
    EXPECT_EQ(table[0], u'k');
}

TEST_F(DriverFactsTest, StringWriterAndBracketMask) {
    // A size of zero and a null text are each refused with 0, and the valid call then writes 4
    // bytes, "x" and its terminator.
    EXPECT_EQ(StoreSetPrinterDataString(printer_, u"x", 0, u"V"), 0);
    EXPECT_EQ(StoreSetPrinterDataString(printer_, nullptr, 4, u"V"), 0);
    EXPECT_EQ(StoreSetPrinterDataString(printer_, u"x", 4, u"V"), 1);
    EXPECT_EQ(Data(u"V"), Bytes(u"x"));
    // Each bracket becomes a comma and the other characters stay, so "[a]b[]" turns into ",a,b,,".
    // A null name comes back as null.
    WCHAR name[] = u"[a]b[]";
    EXPECT_EQ(std::u16string(SetFileMaskBrackets(name)), u",a,b,,");
    EXPECT_EQ(SetFileMaskBrackets(nullptr), nullptr);
    WCHAR back[kPrinterNameChars] = {};
    ASSERT_TRUE(Context(nullptr));
    EXPECT_EQ(StoreReadPrinterNameTo(printer_, back), 0); // not recorded yet
    const std::u16string recorded = u"Old Name";
    SetData(u"QORVPrinterName", REG_SZ, Bytes(recorded));
    // Without a buffer of the caller's, the name ends up in the context's own text buffer, where
    // the next line reads it.
    EXPECT_EQ(StoreReadPrinterName(printer_, nullptr, ctx_), 1);
    EXPECT_EQ(std::u16string(ctx_->work->textBuffer), recorded);
}

} // namespace
