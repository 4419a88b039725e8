// The loader over the machine root and the resources of a module.
#include "qorv/environment.h"
#include "qorv/machine.h"
#include "tests/support/paths.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Reads one of the test module's counters. A variable that is missing or empty counts as 0;
// otherwise its units are narrowed one by one for atoi, which is enough for plain digits.
int Counter(const char16_t* name) {
    WCHAR text[16] = {};
    if (GetEnvironmentVariableW(name, text, 16) == 0)
        return 0;
    return std::atoi(std::string(text, text + lstrlenW(text)).c_str());
}

// A fresh file each time (never rewritten in place: a loaded module maps it).
void Install(const std::filesystem::path& source, const std::filesystem::path& target) {
    // The copy is made beside the target, so the rename stays within one folder and swaps the name
    // to the new file in one step. A module still mapped from the old file keeps its old contents.
    std::filesystem::path temp = target;
    temp += ".new";
    std::filesystem::copy_file(source, temp, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(temp, target);
}

// The test module, placed in System32 and in a driver folder of the root.
class ModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qorv::env::Reset();
        // The tests compare the counters with absolute numbers, so both start from 0 in every
        // test.
        SetEnvironmentVariableW(u"TESTMOD_ATTACH", u"0");
        SetEnvironmentVariableW(u"TESTMOD_DETACH", u"0");
        const char* root = std::getenv("QORV_MACHINE_ROOT");
        // Stops here because building a path from a null pointer is undefined.
        ASSERT_NE(root, nullptr);
        std::filesystem::path source = std::filesystem::path(TestBinDir()) / "testmod.so";
        ASSERT_TRUE(std::filesystem::exists(source));
        // Two copies make two separate files with the same contents, which the link test relies on
        // to tell "same file" from "same name". The stored name is TestMod.dll, so the lower-case
        // loads below also exercise matching without regard to case.
        for (const char* dir : {"c/Windows/System32", "c/Drivers/Test"}) {
            std::filesystem::path target = std::filesystem::path(root) / dir;
            std::filesystem::create_directories(target);
            Install(source, target / "TestMod.dll");
        }
    }
    void TearDown() override { qorv::env::Reset(); }
};

TEST_F(ModuleTest, AttachOnFirstLoadDetachOnLastFree) {
    HMODULE a = LoadLibraryW(u"C:\\Windows\\System32\\testmod.dll");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Counter(u"TESTMOD_ATTACH"), 1);
    HMODULE b = LoadLibraryW(u"TESTMOD"); // bare name, found in System32, ".dll" added
    EXPECT_EQ(b, a);
    EXPECT_EQ(Counter(u"TESTMOD_ATTACH"), 1);
    EXPECT_EQ(GetModuleHandleW(u"testmod.dll"), a);
    auto answer =
        reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(a, "TestModAnswer")));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(a, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    WCHAR path[MAX_PATH];
    // The length leaves out the terminator: 20 units for "C:\Windows\System32\" and 11 for
    // "testmod.dll". The name has the case used in the first load, not that of TestMod.dll on
    // disk.
    EXPECT_EQ(GetModuleFileNameW(a, path, MAX_PATH), 31u);
    EXPECT_EQ(std::u16string(path), u"C:\\Windows\\System32\\testmod.dll");
    // Five units hold four characters and the terminator, and the size of the buffer is returned
    // instead of the text's length.
    EXPECT_EQ(GetModuleFileNameW(a, path, 5), 5u); // cut and terminated
    EXPECT_EQ(std::u16string(path), u"C:\\W");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // Two loads gave the same handle with two references, so the first free must leave the module
    // attached and only the second detaches it.
    EXPECT_TRUE(FreeLibrary(b));
    EXPECT_EQ(Counter(u"TESTMOD_DETACH"), 0);
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_EQ(Counter(u"TESTMOD_DETACH"), 1);
    EXPECT_EQ(GetModuleHandleW(u"testmod.dll"), nullptr);
}

TEST_F(ModuleTest, BareNameSearchesTheCallersFolderFirst) {
    const char* root = std::getenv("QORV_MACHINE_ROOT");
    Install(std::filesystem::path(TestBinDir()) / "testmod.so",
            std::filesystem::path(root) / "c/Drivers/Test/helper.dll");
    // Not in System32, so the program does not find it by name...
    EXPECT_EQ(LoadLibraryW(u"helper.dll"), nullptr);
    // ...but a module of the driver folder does.
    HMODULE m = LoadLibraryW(u"C:\\Drivers\\Test\\testmod.dll");
    ASSERT_NE(m, nullptr);
    // The cast goes through void* because the exported function's type has nothing to do with the
    // type GetProcAddress returns.
    auto load = reinterpret_cast<HMODULE (*)(LPCWSTR)>(
        reinterpret_cast<void*>(GetProcAddress(m, "TestModLoad")));
    ASSERT_NE(load, nullptr);
    // TestModLoad makes the call from inside the module, so the search starts in the folder of
    // that module, C:\Drivers\Test, and not in that of the test program.
    HMODULE helper = load(u"HELPER");
    ASSERT_NE(helper, nullptr);
    WCHAR path[MAX_PATH];
    GetModuleFileNameW(helper, path, MAX_PATH);
    EXPECT_EQ(std::u16string(path), u"C:\\Drivers\\Test\\HELPER.dll");
    // A name also in System32 is still found beside the caller first.
    HMODULE sibling = load(u"testmod.dll");
    // Getting m back shows that the copy in the driver folder won over the one in System32.
    EXPECT_EQ(sibling, m);
    // The sibling load took a second reference on m, so the module is released twice, here and
    // through m below.
    FreeLibrary(sibling);
    FreeLibrary(helper);
    FreeLibrary(m);
}

// A name that links to a module's file is that module: one record, one attach.
TEST_F(ModuleTest, ALinkToALoadedModulesFileIsTheSameModule) {
    const char* root = std::getenv("QORV_MACHINE_ROOT");
    const std::filesystem::path link =
        std::filesystem::path(root) / "c/Windows/System32/linked.dll";
    // The machine root is shared by the whole run and create_symlink throws if the name exists, so
    // a link left from before is removed first.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(std::filesystem::path(root) / "c/Drivers/Test/TestMod.dll",
                                    link);
    HMODULE a = LoadLibraryW(u"C:\\Drivers\\Test\\testmod.dll");
    ASSERT_NE(a, nullptr);
    HMODULE b = LoadLibraryW(u"C:\\Windows\\System32\\LINKED.DLL");
    EXPECT_EQ(b, a);
    HMODULE other = LoadLibraryW(u"C:\\Windows\\System32\\testmod.dll"); // another file
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, a);
    // One attach for the file reached as a and b, and one for the separate copy in System32.
    EXPECT_EQ(Counter(u"TESTMOD_ATTACH"), 2);
    // b and a are two references to one module, so three frees give two detaches.
    for (HMODULE m : {b, a, other})
        FreeLibrary(m);
    EXPECT_EQ(Counter(u"TESTMOD_DETACH"), 2);
}

// A module reached through a link out of the root, on its file or on a folder of its path, is not
// loaded (none of its code runs) and its path is the machine's way out.
TEST_F(ModuleTest, AModuleThatLeadsOutOfTheRootIsNotLoaded) {
    const std::filesystem::path root = std::getenv("QORV_MACHINE_ROOT");
    // A sibling of the root, not a folder in it, so following a link to it really leaves the
    // machine.
    const std::filesystem::path outside = root.string() + "-outside";
    std::filesystem::create_directories(outside);
    Install(std::filesystem::path(TestBinDir()) / "testmod.so", outside / "TestMod.dll");
    // The first case links a folder on the way to the module, the second the module's file itself.
    const struct {
        const char16_t* path;
        const char* link; // in the root
        std::filesystem::path to;
    } cases[] = {
        {u"C:\\Drivers\\Out\\TestMod.dll", "c/Drivers/Out", outside},
        {u"C:\\Drivers\\Test\\Other.dll", "c/Drivers/Test/Other.dll", outside / "TestMod.dll"},
    };
    // Drops any way out recorded earlier, so the comparison in the loop sees only the one its own
    // load caused.
    qorv::MachineTakeWayOut();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        std::filesystem::create_symlink(c.to, root / c.link);
        EXPECT_EQ(LoadLibraryW(c.path), nullptr);
        EXPECT_EQ(Counter(u"TESTMOD_ATTACH"), 0);
        EXPECT_EQ(qorv::MachineTakeWayOut(), qorv::MachineUtf8(c.path));
    }
    std::filesystem::remove_all(outside);
}

TEST_F(ModuleTest, RefusedAttachFailsTheLoad) {
    SetEnvironmentVariableW(u"TESTMOD_REFUSE", u"1");
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\System32\\testmod.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    // The attach call did run before it refused, and a detach call followed it, so both counters
    // stand at 1 although no handle was returned.
    EXPECT_EQ(Counter(u"TESTMOD_ATTACH"), 1);
    EXPECT_EQ(Counter(u"TESTMOD_DETACH"), 1);
    // Null removes the variable, so the refusal does not carry over into later loads.
    SetEnvironmentVariableW(u"TESTMOD_REFUSE", nullptr);
}

TEST_F(ModuleTest, MissingModulesAndPlatformLibraries) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\System32\\nosuch.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // The ".." steps stop at the root of the drive, so this asks for C:\etc\passwd inside the
    // machine root, never the host's own file.
    EXPECT_EQ(LoadLibraryW(u"C:\\..\\..\\etc\\passwd"), nullptr);
    // A platform library name resolves functions bound by name to the stand-in.
    HMODULE userenv = LoadLibraryW(u"UserEnv.dll");
    ASSERT_NE(userenv, nullptr);
    // The address must be that of the very function this program links to, not merely some
    // non-null pointer.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(userenv, "GetUserProfileDirectoryW")),
              reinterpret_cast<void*>(&GetUserProfileDirectoryW));
    EXPECT_TRUE(FreeLibrary(userenv));
}

TEST_F(ModuleTest, ResourcesByLanguage) {
    HMODULE m =
        LoadLibraryExW(u"C:\\Drivers\\Test\\testmod.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Counter(u"TESTMOD_ATTACH"), 0); // a data file is not attached
    struct Case {
        const WCHAR* type;
        const WCHAR* name;
        WORD language;
        const char* expected; // null: not found
    };
    // The low 10 bits of a language are its primary language: 0x0C09 and 0x0409 both give 0x09, so
    // the first can use the other's bitmap. 0x0411 gives 0x11 and falls back to the neutral entry
    // of bitmap 100; bitmap 101 is found only by the last step, any language.
    const Case cases[] = {
        {RT_BITMAP, MAKEINTRESOURCEW(100), 0x0409, "BMus"},  // exact
        {RT_BITMAP, MAKEINTRESOURCEW(100), 0x0C09, "BMus"},  // same primary language
        {RT_BITMAP, MAKEINTRESOURCEW(100), 0x0411, "BMneu"}, // neutral
        {RT_BITMAP, MAKEINTRESOURCEW(101), 0x0411, "BMus"},  // any
        {RT_BITMAP, MAKEINTRESOURCEW(102), 0x0409, nullptr},
        {W("custom"), W("data"), 0x0409, "\x01\x02\x03"}, // names without regard to case
        {W("#2"), W("#100"), 0x0409, "BMus"},             // "#n" is the id n
    };
    for (const Case& c : cases) {
        HRSRC r = FindResourceExW(m, c.type, c.name, c.language);
        if (c.expected == nullptr) {
            EXPECT_EQ(r, nullptr);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
            continue;
        }
        ASSERT_NE(r, nullptr) << c.expected;
        auto* data = static_cast<const char*>(LockResource(LoadResource(m, r)));
        // Resource data has no terminator, so the size from SizeofResource sets the end of the
        // string.
        EXPECT_EQ(std::string(data, SizeofResource(m, r)), c.expected);
    }
    EXPECT_TRUE(FreeLibrary(m));
}

TEST_F(ModuleTest, StringsAndStringBlocks) {
    HMODULE m = LoadLibraryW(u"C:\\Windows\\System32\\testmod.dll");
    ASSERT_NE(m, nullptr);
    WCHAR buf[32];
    EXPECT_EQ(LoadStringW(m, 1, buf, 32), 5);
    EXPECT_EQ(std::u16string(buf), u"Hello");
    EXPECT_EQ(LoadStringW(m, 1, buf, 4), 3); // cut to fit
    EXPECT_EQ(std::u16string(buf), u"Hel");
    const WCHAR* direct = nullptr;
    // With a size of 0 the call copies nothing and stores a pointer to the text in the module
    // instead, which is why the address of direct is passed as the buffer. That text is not
    // terminated, so the returned length, 6, has to bound it.
    EXPECT_EQ(LoadStringW(m, 2, reinterpret_cast<LPWSTR>(&direct), 0), 6);
    EXPECT_EQ(std::u16string(direct, 6), u"Second");
    // An id without text returns 0 and still writes the terminator, so the "Hel" from before does
    // not remain.
    EXPECT_EQ(LoadStringW(m, 3, buf, 32), 0);
    EXPECT_EQ(buf[0], 0);
    // Strings are stored in blocks of 16: id 17 is entry 1 of block 2, so this reads beyond the
    // first block.
    EXPECT_EQ(LoadStringW(m, 17, buf, 32), 9);
    // A marker that shows whether the refused call below touches the buffer.
    buf[0] = u'x';
    EXPECT_EQ(LoadStringW(m, 1, buf, -1), 0); // a negative size is refused, nothing written
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(buf[0], u'x');

    // The module stays loaded: the language is chosen at each call, so the same id now gives the
    // Japanese text.
    qorv::env::SetLocale(0x0411);
    EXPECT_EQ(LoadStringW(m, 1, buf, 32), 5);
    EXPECT_EQ(std::u16string(buf), u"こんにちは");
    qorv::env::SetCodePage(932);
    char ansi[8];
    // Each of these characters takes two bytes in code page 932. Of the 8 bytes one is for the
    // terminator, and the 7 left hold three characters in 6 bytes; a fourth would need 8.
    EXPECT_EQ(LoadStringA(m, 1, ansi, 8), 6); // three whole characters, never half of one
    EXPECT_STREQ(ansi, "\x82\xb1\x82\xf1\x82\xc9");

    // Block 1 (ids 0-15) in Japanese: entry 1 is the text, the others empty.
    HRSRC block =
        FindResourceExA(m, reinterpret_cast<LPCSTR>(RT_STRING), MAKEINTRESOURCEA(1), 0x0411);
    ASSERT_NE(block, nullptr);
    auto* units = static_cast<const WORD*>(LockResource(LoadResource(m, block)));
    // A block holds 16 length words, one per entry, and the 5 units of the single text, at 2 bytes
    // each: 42 bytes.
    EXPECT_EQ(SizeofResource(m, block), (16 + 5) * 2u);
    EXPECT_EQ(units[0], 0);
    // Each entry is its length followed by its text: units[0] is the empty entry 0, units[1] the
    // length of entry 1, units[2] to units[6] its text, and units[7] the length of entry 2.
    EXPECT_EQ(units[1], 5);
    EXPECT_EQ(units[2], u'こ');
    EXPECT_EQ(units[7], 0);
    FreeLibrary(m);
}

TEST_F(ModuleTest, VersionInformation) {
    // Starts at 1 so that the check below shows the call really wrote 0.
    DWORD handle = 1;
    DWORD size = GetFileVersionInfoSizeW(u"C:\\Drivers\\Test\\TESTMOD.DLL", &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(u"C:\\Drivers\\Test\\testmod.dll", 0, size, block.data()));
    // The pointers VerQueryValue hands out lead into block, so they are good only as long as block
    // is.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &length));
    EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, static_cast<DWORD>(VS_FFI_SIGNATURE));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00030016u);
    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation",
                               reinterpret_cast<LPVOID*>(&translation), &length));
    EXPECT_EQ(translation[0], 0x0409);
    // 1200 is 0x04B0, so this pair of language and code page spells the "040904b0" in the string
    // paths below.
    EXPECT_EQ(translation[1], 1200);
    WCHAR* text = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\FileVersion",
                               reinterpret_cast<LPVOID*>(&text), &length));
    EXPECT_EQ(std::u16string(text), u"3.22.0.7");
    // Eight characters and the terminator: this length counts it, unlike the one LoadStringW
    // returns.
    EXPECT_EQ(length, 9u);
    char* ansi = nullptr;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\ProductName",
                               reinterpret_cast<LPVOID*>(&ansi), &length));
    EXPECT_STREQ(ansi, "Test module");
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\041104b0\\FileVersion",
                                reinterpret_cast<LPVOID*>(&text), &length));
    EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\Drivers\\Test\\none.dll", &handle), 0u);
    EXPECT_EQ(Counter(u"TESTMOD_ATTACH"), 0); // read as data only
}

} // namespace
