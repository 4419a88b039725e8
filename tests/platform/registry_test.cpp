// The registry: keys made along a path, the two-call value reads, enumeration, deletion, and
// per-user HKEY_CURRENT_USER.
#include "tests/support/test_world.h"

#include "qorv/environment.h"
#include "qorv/machine.h"
#include "win/windows.h"

#include <cstring>
#include <functional>
#include <fstream>
#include <sstream>

namespace {

// The machine's keys are written as an installer writes them: by an administrator.
class RegistryTest : public TestMachineRoot {
  protected:
    // The rights are raised after the base has set up its machine. Without them the writes under
    // HKEY_LOCAL_MACHINE here are refused with ERROR_ACCESS_DENIED, so a test about ordinary users
    // has to lower them itself.
    void SetUp() override {
        TestMachineRoot::SetUp();
        qorv::env::SetAdministrator(true);
    }
    // Undoes SetUp in reverse order, the environment first and then the base's machine. GoogleTest
    // also runs this when a failed ASSERT leaves a test early, so a test that lowered the rights
    // need not restore them on each path out.
    void TearDown() override {
        qorv::env::Reset();
        TestMachineRoot::TearDown();
    }
};

TEST_F(RegistryTest, CreatesKeysAlongThePathAndOpensThemWithoutRegardToCase) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    // One call makes the missing parents too: SOFTWARE\TOLVA is never created by itself, yet it is
    // opened further down. The disposition speaks of the last key of the path.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TOLVA\\QorvDrv", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    // The same path in other letters has to reach the existing key. A lookup that minded case
    // would make a second key and report REG_CREATED_NEW_KEY.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"software\\tolva\\QORVDRV", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);

    struct Case {
        const char16_t* path;
        LONG result;
    };
    // A parent made along the way opens like any other key, and one trailing backslash is ignored.
    // A leading backslash makes the path itself malformed, which is a different error from a key
    // that isn't there.
    const Case cases[] = {{u"Software\\Tolva", ERROR_SUCCESS},
                          {u"SOFTWARE\\TOLVA\\QorvDrv\\", ERROR_SUCCESS},
                          {u"SOFTWARE\\TOLVA\\Missing", ERROR_FILE_NOT_FOUND},
                          {u"\\SOFTWARE", ERROR_BAD_PATHNAME}};
    for (const Case& c : cases) {
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.path, 0, KEY_READ, &key), c.result);
        // Only a successful open yields a handle to close; after a failure there is none from this
        // turn.
        if (c.result == ERROR_SUCCESS)
            RegCloseKey(key);
    }
    // Another hive does not see the key.
    EXPECT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"SOFTWARE\\TOLVA", &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ValuesFollowTheTwoCallProtocol) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TOLVA\\QorvDrv", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char16_t dir[] = u"D:\\shared";
    // The size is in bytes and includes the terminator: nine characters and the zero make 10 units
    // of two bytes, so 20.
    ASSERT_EQ(RegSetValueExW(key, u"_QORVDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir),
                             sizeof dir),
              ERROR_SUCCESS);
    const DWORD count = 3;
    ASSERT_EQ(RegSetValueExW(key, u"INSTALL_COUNT", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&count), 4),
              ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    // First half of the protocol: with no buffer the call succeeds and reports the type and the
    // bytes needed. The name is spelled in lower case here, so the lookup is also shown to ignore
    // case.
    EXPECT_EQ(RegQueryValueExW(key, u"_qorvdirectory", nullptr, &type, nullptr, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, sizeof dir);
    BYTE small[4];
    // Size is both input and output, so it must be set again before each read. Here it offers 4
    // bytes for a value of 20; the call fails but still writes back 20, which tells the caller how
    // much to allocate.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(key, u"_QORVDirectory", nullptr, &type, small, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof dir);
    char16_t text[32];
    size = sizeof text;
    EXPECT_EQ(RegQueryValueExW(key, u"_QORVDirectory", nullptr, &type,
                               reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    // Building a string from the buffer stops at a zero, which is there because the terminator was
    // stored with the value.
    EXPECT_EQ(std::u16string(text), dir);
    DWORD number = 0;
    size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"INSTALL_COUNT", nullptr, &type,
                               reinterpret_cast<BYTE*>(&number), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(number, 3u);
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &size),
              ERROR_FILE_NOT_FOUND);

    // Enumeration in creation order, names sized in characters.
    WCHAR name[32];
    DWORD nameSize = 32;
    // The count goes in as the buffer's room, terminator included, and comes back as the length
    // without it: 13 for INSTALL_COUNT.
    EXPECT_EQ(RegEnumValueW(key, 1, name, &nameSize, nullptr, &type, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"INSTALL_COUNT");
    EXPECT_EQ(nameSize, 13u);
    // Five characters can't hold the 14 of _QORVDirectory and its terminator.
    nameSize = 5;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    nameSize = 32;
    // Two values have the indexes 0 and 1, so 2 is the first past the end, the result that stops
    // an enumeration loop.
    EXPECT_EQ(RegEnumValueW(key, 2, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    DWORD values = 0, maxName = 0, maxData = 0;
    EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                               &maxName, &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 2u);
    // The longest name is counted in characters without its terminator (_QORVDirectory, 14), while
    // the largest data is in bytes and comes from the 20-byte string, not the 4-byte number.
    EXPECT_EQ(maxName, 14u);
    EXPECT_EQ(maxData, sizeof dir);

    EXPECT_EQ(RegDeleteValueW(key, u"install_count"), ERROR_SUCCESS);
    // The second delete uses the spelling the value was created with, so a delete that had missed
    // the stored name would show up here.
    EXPECT_EQ(RegDeleteValueW(key, u"INSTALL_COUNT"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

// Among many values of a key, each name is found in any case (letters beyond ASCII too), the
// value written last under any of its spellings is the one read, and a name never written is
// missing.
TEST_F(RegistryTest, ValueNamesAmongManyMatchWithoutRegardToCase) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TOLVA\\Many", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    auto set = [&](const char16_t* name, DWORD value) {
        return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    };
    // Builds Value000 to Value299 with three digits each; 123 gives 1, 2 and 3.
    for (DWORD i = 0; i < 300; ++i) {
        const auto digit = [](DWORD d) { return static_cast<char16_t>(u'0' + d); };
        const std::u16string name =
            std::u16string(u"Value") + digit(i / 100) + digit(i / 10 % 10) + digit(i % 10);
        ASSERT_EQ(set(name.c_str(), i), ERROR_SUCCESS);
    }
    ASSERT_EQ(set(u"Gr\u00f6\u00dfe", 1000), ERROR_SUCCESS);
    ASSERT_EQ(set(u"VALUE007", 7000), ERROR_SUCCESS); // the same value as Value007
    struct Case {
        const char16_t* name;
        LONG result;
        DWORD value;
    } cases[] = {
        {u"VALUE123", ERROR_SUCCESS, 123},         {u"value299", ERROR_SUCCESS, 299},
        {u"vAlUe000", ERROR_SUCCESS, 0},           {u"value007", ERROR_SUCCESS, 7000},
        {u"GR\u00d6\u00dfE", ERROR_SUCCESS, 1000}, {u"Value300", ERROR_FILE_NOT_FOUND, 0},
        {u"Gro\u00dfe", ERROR_FILE_NOT_FOUND, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qorv::MachineUtf8(c.name));
        // Starts at 0 because the missing names expect 0: a failed read must leave the caller's
        // variable alone.
        DWORD value = 0, size = 4;
        EXPECT_EQ(
            RegQueryValueExW(key, c.name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            c.result);
        EXPECT_EQ(value, c.value);
    }
    DWORD values = 0;
    EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // The 300 numbered values and the one with the umlaut; VALUE007 replaced an existing value and
    // adds none.
    EXPECT_EQ(values, 301u);
    RegCloseKey(key);
}

TEST_F(RegistryTest, UsersReadTheMachinesKeysAndWriteOnlyTheirOwn) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TOLVA\\QorvDrv", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // Lowered only once the machine's key exists, since an ordinary user could not have created
    // it.
    qorv::env::SetAdministrator(false);
    const DWORD one = 1;
    auto set = [&](HKEY k) {
        return RegSetValueExW(k, u"Seen", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    };
    // The calls run in the order of the table and share one key variable. The order matters: the
    // last case opens Software\Mine and reads Seen, both made by the case before it.
    struct Case {
        const char* what;
        std::function<LONG()> call;
        LONG result;
    } cases[] = {
        {"open for reading",
         [&] {
             LONG r = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TOLVA\\QorvDrv", 0,
                                    KEY_READ | KEY_WOW64_64KEY, &key);
             if (r == ERROR_SUCCESS) {
                 // The result of the write replaces that of the open, so a write let through would
                 // come back as ERROR_SUCCESS and fail the case.
                 r = set(key); // a reading handle sets nothing
                 RegCloseKey(key);
             }
             return r;
         },
         ERROR_ACCESS_DENIED},
        {"open for writing",
         [&] {
             return RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TOLVA\\QorvDrv", 0, KEY_WRITE,
                                  &key);
         },
         ERROR_ACCESS_DENIED},
        {"create a key",
         [&] {
             // Asking for KEY_READ alone doesn't help: making the key is itself a write to the
             // machine's hive.
             return RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Mine", 0, nullptr, 0, KEY_READ,
                                    nullptr, &key, nullptr);
         },
         ERROR_ACCESS_DENIED},
        {"set a value at the top", [&] { return set(HKEY_LOCAL_MACHINE); }, ERROR_ACCESS_DENIED},
        {"delete a key",
         [&] { return RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TOLVA\\QorvDrv"); },
         ERROR_ACCESS_DENIED},
        {"write the user's own keys",
         [&] {
             LONG r = RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Mine", 0, nullptr, 0,
                                      KEY_ALL_ACCESS, nullptr, &key, nullptr);
             if (r == ERROR_SUCCESS) {
                 r = set(key);
                 RegCloseKey(key);
             }
             return r;
         },
         ERROR_SUCCESS},
        {"a handle without query rights reads nothing",
         [&] {
             // The right to set values doesn't include the right to query them, even on the user's
             // own key.
             LONG r = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Mine", 0, KEY_SET_VALUE, &key);
             if (r == ERROR_SUCCESS) {
                 DWORD size = 4, value = 0;
                 r = RegQueryValueExW(key, u"Seen", nullptr, nullptr,
                                      reinterpret_cast<BYTE*>(&value), &size);
                 RegCloseKey(key);
             }
             return r;
         },
         ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.result) << c.what;
    // The same write and delete that were refused above now succeed, so the refusals came from the
    // user's rights and not from the keys. The delete also shows that the refused one left the key
    // in place.
    qorv::env::SetAdministrator(true);
    EXPECT_EQ(set(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TOLVA\\QorvDrv"), ERROR_SUCCESS);
}

TEST_F(RegistryTest, EnumeratesAndDeletesSubKeys) {
    HKEY base = nullptr, key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Plugins", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &base, nullptr),
              ERROR_SUCCESS);
    // Creating Alpha\Deep makes Alpha on the way, so base gets three direct sub keys.
    for (const char16_t* sub : {u"beta", u"Alpha\\Deep", u"gamma"}) {
        ASSERT_EQ(RegCreateKeyExW(base, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    std::u16string names;
    WCHAR name[32];
    DWORD size = 32;
    // Size is reset on each turn because the call overwrites it with the length of the name. Left
    // alone it would be 5 after Alpha and 4 after beta, too little for gamma and its terminator,
    // and the loop would end early.
    for (DWORD i = 0;
         RegEnumKeyExW(base, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, size = 32)
        names += std::u16string(name) + u";";
    // Sub keys come sorted by name, not in the order they were made as values do, and Deep is
    // absent because only direct children are listed.
    EXPECT_EQ(names, u"Alpha;beta;gamma;");
    EXPECT_EQ(RegDeleteKeyW(base, u"ALPHA"), ERROR_ACCESS_DENIED); // it has a sub key
    // A path below the handle works for deletion as well. Alpha can go only after its child, so a
    // whole tree has to be deleted from the leaves up.
    EXPECT_EQ(RegDeleteKeyW(base, u"Alpha\\Deep"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(base, u"Alpha"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(base, u"Alpha"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(base);
    // Values of a hive's top level enumerate like any other key's.
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(HKEY_CURRENT_USER, u"Top", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    size = 32;
    // Top has index 0 only while no other value was set earlier at the top of this hive. The
    // predefined handle is used directly, with no open or close.
    EXPECT_EQ(RegEnumValueW(HKEY_CURRENT_USER, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Top");
}

} // namespace
