// Plug-ins by category from the registry and the plug-in list file, the toolbar plug-in of a
// printer and where it is installed.
#include "common/base/printer_data.h"
#include "common/catalogue/key_ids.h"
#include "common/device/plugin_registry.h"
#include "common/storage/environment.h"
#include "tests/device/device_fixture.h"

#include <fstream>
#include <string>

namespace {

// Sets up plug-ins in two places, keys in the machine's registry and sections of QORVPLUG.ini in
// the driver directory, and checks what the plug-in functions make of them. The helpers write
// these sources and turn a returned list into plain values that can be compared. One test loads a
// whole category; the other binds a plug-in through the printer's own data and then asks for its
// path, which needs the registry key as well.
class PluginRegistryTest : public DeviceTest {
  protected:
    // A plug-in's registry key with string and number values.
    static void Register(const std::u16string& category, const std::u16string& id,
                         const std::u16string& name, const std::u16string& install,
                         DWORD forceRaw = 0) {
        qorv::env::SetAdministrator(true); // installers write the machine's keys
        HKEY key = nullptr;
        const std::u16string path = u"Software\\TOLVA\\QorvPlugins\\" + category + u"\\" + id;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and takes in the terminating null: "Plug A" is stored as (6 + 1) *
        // 2 = 14 bytes.
        auto text = [&](const WCHAR* value, const std::u16string& s) {
            RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(s.c_str()),
                           static_cast<DWORD>((s.size() + 1) * 2));
        };
        text(u"Name", name);
        // An empty path leaves the value out instead of storing an empty string, so a test can
        // have a key without InstallPath.
        if (!install.empty())
            text(u"InstallPath", install);
        // Zero is not written either, so the 0 expected for PlugLong is the answer for a missing
        // value.
        if (forceRaw)
            RegSetValueExW(key, u"ForceRAW", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&forceRaw),
                           4);
        RegCloseKey(key);
        qorv::env::SetAdministrator(false);
    }
    void ListFile(const std::string& text) {
        std::ofstream(Host(DriverDir() + u"QORVPLUG.ini"), std::ios::binary) << text;
    }
    std::u16string DriverDir() { return PathGetDriverDir(Context()); }
    std::string DriverDirAnsi() {
        const std::u16string dir = DriverDir();
        // The directory ends in a separator, which ListFile relies on when it appends the file
        // name. It is dropped here, so the expected paths add it back.
        return std::string(dir.begin(), dir.end() - 1);
    }
    struct Entry {
        std::string id, name, installPath;
        int32_t forceRaw, perPrinter;
        bool operator==(const Entry&) const = default;
    };
    static std::vector<Entry> Entries(const PluginEntryList* list) {
        std::vector<Entry> out;
        // A std::string must not be built from a null pointer; the marker also keeps missing text
        // apart from empty text.
        auto s = [](const char* t) { return t ? std::string(t) : std::string("(null)"); };
        for (uint32_t i = 0; list && i < list->count; ++i) {
            const PluginEntry* e = list->entries[i];
            out.push_back({s(e->id), s(e->name), s(e->installPath), e->forceRaw, e->perPrinter});
        }
        return out;
    }
};

TEST_F(PluginRegistryTest, RegistryEntriesFirstThenThoseOnlyTheListFileNames) {
    Register(u"UIControl", u"PlugA", u"Plug A", u"C:\\Plug\\a.dll", 1);
    // With a name of 130 characters the entry stays in the list with its path, but its name comes
    // back null.
    Register(u"UIControl", u"PlugLong", std::u16string(130, u'n'), u"C:\\Plug\\l.dll");
    // Count spans four slots. "pluga" matches the registered PlugA despite its case and adds no
    // second entry, and the absent PluginID1 is passed over without ending the search.
    ListFile("[UIControl]\r\nCount=4\r\nPluginID0=pluga\r\nPluginID2=PlugC\r\n"
             "PluginID3=PlugD\r\n[PlugC]\r\nName=Plug C\r\nPerPrinter=1\r\n"
             "[PlugD]\r\nName=D\r\nInstallPath=sub\\d.dll\r\n");
    const std::string dir = DriverDirAnsi();
    // A user without administrator rights (the tests' user) reads the machine's plug-ins.
    PluginEntryList* list = PluginLoadCategory("UIControl", dir.c_str());
    // PlugC has no InstallPath and gets the bare directory; PlugD's relative path is joined to the
    // directory.
    EXPECT_EQ(Entries(list), (std::vector<Entry>{
                                 {"PlugA", "Plug A", "C:\\Plug\\a.dll", 1, 0},
                                 {"PlugLong", "(null)", "C:\\Plug\\l.dll", 0, 0},
                                 {"PlugC", "Plug C", dir + "\\", 0, 1},
                                 {"PlugD", "D", dir + "\\sub\\d.dll", 0, 0},
                             }));
    EXPECT_EQ(PluginFreeEntryList(list), 1);
    EXPECT_EQ(PluginLoadCategory("Nothing", dir.c_str()), nullptr);
    EXPECT_EQ(PluginFreeEntryList(nullptr), 1);
    EXPECT_EQ(PluginFreeIdList(nullptr), 1);
}

TEST_F(PluginRegistryTest, ToolbarPluginOfAPrinterAndItsInstallPath) {
    SettingsContext* c = Context();
    ASSERT_NE(c, nullptr);
    auto setId = [&](const WCHAR* name, const std::u16string& id) {
        ASSERT_EQ(PrinterDataSet(printer_, name, REG_SZ, reinterpret_cast<const BYTE*>(id.c_str()),
                                 static_cast<DWORD>((id.size() + 1) * 2)),
                  static_cast<DWORD>(ERROR_SUCCESS));
    };
    EXPECT_EQ(PluginIsUiPluginBound(c), 0);
    // A count of three takes in slot 2, so the first search fails because of the gap at slot 1,
    // not because of the count.
    const DWORD three = 3;
    ASSERT_EQ(PrinterDataSet(printer_, u"PluginIDCount", REG_DWORD,
                             reinterpret_cast<const BYTE*>(&three), 4),
              static_cast<DWORD>(ERROR_SUCCESS));
    setId(u"PluginID0", u"other.plugin");
    setId(u"PluginID2", kToolbarPluginIdW);
    EXPECT_EQ(PluginIsUiPluginBound(c), 0); // the missing id 1 ends the search
    setId(u"PluginID1", u"COM.TOLVA.QORV.PINDLEUI");
    // Slot 2 still holds the toolbar id and would be found now that slot 1 is filled, so it has to
    // be replaced.
    setId(u"PluginID2", u"another.plugin");
    EXPECT_EQ(PluginIsUiPluginBound(c), 0); // exact comparison
    setId(u"PluginID1", kToolbarPluginIdW);
    EXPECT_EQ(PluginIsUiPluginBound(c), 1);

    char path[kPathChars] = {};
    EXPECT_EQ(PluginGetUiPluginPath(c, path), 0);
    Register(u"PindleUI", u"Com.Tolva.Qorv.PindleUI", u"Toolbar", u"");
    EXPECT_EQ(PluginGetUiPluginPath(c, path), 0); // registered without an install path
    Register(u"PindleUI", u"Com.Tolva.Qorv.PindleUI", u"Toolbar", u"C:\\Tools\\pindle.dll");
    // Without a buffer the return value alone tells whether there is a path.
    EXPECT_EQ(PluginGetUiPluginPath(c, nullptr), 1);
    EXPECT_EQ(PluginGetUiPluginPath(c, path), 1);
    EXPECT_STREQ(path, "C:\\Tools\\pindle.dll");
}

} // namespace
