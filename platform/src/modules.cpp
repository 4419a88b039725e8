// The module loader: Windows paths mapped into the machine root, dlopen underneath, DllMain
// on the first load and the last free, reference counts, and the resource directory of each
// module found through its ELF section headers.
#include "modules.h"

#include "files_internal.h"

#include "codepage.h"
#include "path_map.h"
#include "plat_paths.h"
#include "win/winmod.h"
#include "win/wintext.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <vector>

namespace {

// Names of the platform's own libraries: loading one gives the stand-in itself, so a
// function bound by name resolves to ours.
constexpr const char16_t* kPlatformNames[] = {
    u"kernel32.dll", u"kernelbase.dll", u"user32.dll",  u"gdi32.dll",    u"advapi32.dll",
    u"userenv.dll",  u"shell32.dll",    u"shlwapi.dll", u"winspool.drv", u"compstui.dll",
    u"comctl32.dll", u"comdlg32.dll",   u"uxtheme.dll", u"mscms.dll",    u"version.dll",
    u"ole32.dll",    u"oleaut32.dll",   u"ntdll.dll",   u"winspool.dll"};

// Guards the module list and the counts and flags of its records. It must be recursive: DllMain
// runs with it held and may load or free modules itself, and PlatModuleFromHandle calls
// PlatProgramModule under it. It is never destroyed, so modules can still be freed while the
// process exits.
std::recursive_mutex& LoaderLock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

// Records are held by pointer because a record's address is its HMODULE: it must not move while
// the list grows or shrinks. Use the list only with LoaderLock held.
std::list<std::unique_ptr<ModuleRecord>>& Modules() {
    static auto* modules = new std::list<std::unique_ptr<ModuleRecord>>;
    return *modules;
}

std::u16string BaseName(const std::u16string& path) {
    size_t cut = path.find_last_of(u"\\/");
    return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

// Only the last part of the path is searched for a dot, so "C:\a.b\foo" still becomes
// "C:\a.b\foo.dll", while "winspool.drv" stays as it is.
std::u16string WithExtension(const std::u16string& name) {
    std::u16string base = BaseName(name);
    if (base.find(u'.') != std::u16string::npos)
        return name;
    return name + u".dll";
}

// The identity of an open file.
ModuleFileId FileIdOf(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Reads `size` bytes at `offset` of an open file; false when the file holds fewer.
bool ReadAt(int fd, void* to, size_t size, uint64_t offset) {
    auto* at = static_cast<char*>(to);
    // pread may return less than asked, so the loop goes on from where it stopped; end of file and
    // errors both end it with false. The descriptor's own position is not moved.
    while (size > 0) {
        const ssize_t n = ::pread(fd, at, size, static_cast<off_t>(offset));
        if (n <= 0)
            return false;
        at += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

// The resource directory from the "qorv_rsrc" section of the module's file, read from the file
// the module was loaded from with plain reads (a stream would set up the C++ locale for every
// module loaded).
const QorvResourceDirectory* FindResourceDirectory(void* dl, int fd) {
    // Section headers are normally not mapped into memory, hence the file is read for them. These
    // checks come before any use of the header's counts: the entry size must match the struct read
    // into, and the name table's index must lie inside the table.
    Elf64_Ehdr eh{};
    if (!ReadAt(fd, &eh, sizeof(eh), 0) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr) ||
        eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum)
        return nullptr;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    if (!ReadAt(fd, sections.data(), sections.size() * sizeof(Elf64_Shdr), eh.e_shoff))
        return nullptr;
    const Elf64_Shdr& names = sections[eh.e_shstrndx];
    // Caps the allocation at 16 MiB, since the size comes straight from the file.
    if (names.sh_size > (1u << 24))
        return nullptr;
    std::string strtab(names.sh_size, '\0');
    if (!ReadAt(fd, strtab.data(), strtab.size(), names.sh_offset))
        return nullptr;
    link_map* map = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        return nullptr;
    // The name offset is checked against the table, and the string's own terminator stops strcmp
    // at its end. A section with address 0 is not part of the loaded image and is passed over.
    for (const Elf64_Shdr& s : sections) {
        if (s.sh_name < strtab.size() &&
            std::strcmp(strtab.c_str() + s.sh_name, "qorv_rsrc") == 0 && s.sh_addr != 0 &&
            s.sh_size >= sizeof(QorvResourceDirectory)) {
            // The directory is used in the loaded image, not in the file: load base plus section
            // address, so 0x7f0000000000 + 0x5000 gives 0x7f0000005000. The pointer is good only
            // while the module stays loaded. A wrong magic ends the search with null.
            auto* dir = reinterpret_cast<const QorvResourceDirectory*>(map->l_addr + s.sh_addr);
            return dir->magic == QORV_RESOURCE_MAGIC ? dir : nullptr;
        }
    }
    return nullptr;
}

// Aliases and the program are skipped because their file identity is left at zero and names no
// file.
ModuleRecord* FindByFile(const ModuleFileId& file) {
    for (auto& m : Modules())
        if (!m->platformAlias && !m->program && m->file == file)
            return m.get();
    return nullptr;
}

// The module loaded from a Windows path that leads to the same place of the machine root: a
// load of a full path answers the module loaded from it without looking at the file again, as
// Windows does.
ModuleRecord* FindLoadedPath(const std::u16string& windowsPath, const std::string& mapped) {
    for (auto& m : Modules())
        if (!m->platformAlias && !m->program && m->mappedPath == mapped &&
            PlatEqualAsciiNoCase(m->windowsPath, windowsPath))
            return m.get();
    return nullptr;
}

// Each platform name has a record of its own, so "user32.dll" and "gdi32.dll" get different
// handles and separate counts.
ModuleRecord* FindAlias(const std::u16string& base) {
    for (auto& m : Modules())
        if (m->platformAlias && PlatEqualAsciiNoCase(BaseName(m->windowsPath), base))
            return m.get();
    return nullptr;
}

bool IsPlatformName(const std::u16string& base) {
    for (const char16_t* n : kPlatformNames)
        if (PlatEqualAsciiNoCase(base, n))
            return true;
    return false;
}

// The Windows folder of the module that holds the code address, or empty.
std::u16string CallerFolder(const void* address) {
    Dl_info info{};
    link_map* holder = nullptr;
    if (address == nullptr ||
        !dladdr1(address, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) || !holder)
        return {};
    // The loader keeps one link_map per loaded object, so equal pointers mean that the address
    // lies in this module. Code of the program or of the platform itself matches no record here
    // and gives an empty folder.
    for (auto& m : Modules()) {
        link_map* map = nullptr;
        if (!m->platformAlias && !m->program && m->dl &&
            dlinfo(m->dl, RTLD_DI_LINKMAP, &map) == 0 && map == holder) {
            size_t cut = m->windowsPath.find_last_of(u'\\');
            return cut == std::u16string::npos ? std::u16string() : m->windowsPath.substr(0, cut);
        }
    }
    return {};
}

// A module without a DllMain counts as attached successfully. The instance passed is the record's
// address, the same value callers get as HMODULE.
bool RunDllMain(ModuleRecord* m, DWORD reason) {
    auto entry = reinterpret_cast<DLLMAIN_PROC>(dlsym(m->dl, "DllMain"));
    if (entry == nullptr)
        return true;
    return entry(reinterpret_cast<HINSTANCE>(m), reason, nullptr) != FALSE;
}

// Call with LoaderLock held. The detach must come before dlclose, while the module's code is still
// mapped, and the descriptor is looked at only after dlclose, when it is known whether the loader
// let go. The last step destroys the record, so `m` and its handle are dead afterwards.
void Unload(ModuleRecord* m) {
    if (m->attached && !m->platformAlias)
        RunDllMain(m, DLL_PROCESS_DETACH);
    if (m->dl)
        dlclose(m->dl);
    // A module the loader keeps (it cannot unload it) is known to it by its descriptor's name,
    // which stays taken.
    if (m->fd >= 0 && !PlatModuleStillLoaded(m->fd))
        ::close(m->fd);
    Modules().remove_if([m](const std::unique_ptr<ModuleRecord>& r) { return r.get() == m; });
}

// The module whose file name is asked for, or null with the error set.
ModuleRecord* ModuleForFileName(HMODULE module, const void* fileName, DWORD size) {
    // The handle is judged before the buffer, so a bad handle with a null buffer reports
    // ERROR_MOD_NOT_FOUND.
    ModuleRecord* m = PlatModuleFromHandle(module);
    if (m == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (fileName == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nullptr;
    }
    return m;
}

} // namespace

// Letters outside ASCII are left alone, so names that differ only in the case of an accented
// letter are different names.
char16_t PlatFoldAscii(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

bool PlatEqualAsciiNoCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (PlatFoldAscii(a[i]) != PlatFoldAscii(b[i]))
            return false;
    return true;
}

const QorvResourceDirectory* PlatModuleResources(ModuleRecord* m) {
    if (m == nullptr || m->dl == nullptr || m->fd < 0)
        return nullptr;
    // Read once per record, and a missing directory is remembered too, so later calls do not read
    // the file again. The program and the aliases have no descriptor and were answered with null
    // above.
    std::call_once(m->resourcesRead, [m] { m->resources = FindResourceDirectory(m->dl, m->fd); });
    return m->resources;
}

ModuleRecord* PlatModuleFromHandle(HMODULE module) {
    std::lock_guard guard(LoaderLock());
    if (module == nullptr)
        return PlatProgramModule();
    // The handle is only compared with the known addresses and not followed, so an unknown value
    // gives null instead of a bad read.
    for (auto& m : Modules())
        if (reinterpret_cast<HMODULE>(m.get()) == module)
            return m.get();
    return nullptr;
}

// The program's record is made at the first question and found by its flag from then on.
// FreeLibrary never lowers its count, so it stays in the list.
ModuleRecord* PlatProgramModule() {
    std::lock_guard guard(LoaderLock());
    for (auto& m : Modules())
        if (m->program)
            return m.get();
    auto m = std::make_unique<ModuleRecord>();
    m->program = true;
    m->dl = PlatLoadSystemLibrary(nullptr);
    std::string name = PlatRealHostPath("/proc/self/exe");
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name. "/usr/bin/app" becomes "app" and is then shown as "C:\Windows\system32\app.exe".
    name = name.empty() ? std::string("program") : name.substr(name.find_last_of('/') + 1);
    m->windowsPath = u"C:\\Windows\\system32\\" + PlatDecodeAnsi(name.c_str(), CP_UTF8) + u".exe";
    m->refs = 1;
    Modules().push_back(std::move(m));
    return Modules().back().get();
}

// Finds or makes the record in steps: list the candidate paths, take the first that is already
// loaded or is a regular file, fall back to a platform alias, else load the file. The count is
// raised and DllMain run last. LoaderLock is held throughout, so other threads cannot see a module
// half set up.
HMODULE PlatLoadModule(LPCWSTR fileName, DWORD flags, const void* caller) {
    if (fileName == nullptr || fileName[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard guard(LoaderLock());
    std::u16string name = WithExtension(fileName);
    std::u16string base = BaseName(name);
    bool bare = base.size() == name.size();
    std::vector<std::u16string> candidates;
    // A bare name is looked for beside the calling module first, then in System32. A file found
    // there wins over a platform name, as the alias is tried only when no file was found.
    if (bare) {
        std::u16string own = CallerFolder(caller);
        if (!own.empty())
            candidates.push_back(own + u"\\" + name);
        candidates.push_back(u"C:\\Windows\\System32\\" + name);
    } else {
        candidates.push_back(name);
    }
    // Such loads still go through the loader; only DllMain is left out, and a later ordinary load
    // runs it.
    bool dataOnly = (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE |
                              LOAD_LIBRARY_AS_IMAGE_RESOURCE)) != 0;
    std::string hostMapped;
    ModuleFileId file;
    std::u16string windowsPath;
    ModuleRecord* m = nullptr;
    for (const std::u16string& c : candidates) {
        std::string mapped;
        if (!PlatMapPath(c.c_str(), &mapped))
            continue;
        if (!bare && (m = FindLoadedPath(c, mapped)) != nullptr)
            break;
        struct stat st {};
        if (PlatStatBeneath(mapped, &st, true) && S_ISREG(st.st_mode)) {
            file = FileIdOf(st);
            hostMapped = mapped;
            windowsPath = c;
            break;
        }
    }
    if (m == nullptr && hostMapped.empty()) {
        if (!IsPlatformName(base)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        ModuleRecord* alias = FindAlias(base);
        if (alias == nullptr) {
            auto m = std::make_unique<ModuleRecord>();
            m->platformAlias = true;
            m->dl = PlatLoadedLibraryOf(reinterpret_cast<const void*>(&LoadLibraryExW));
            m->windowsPath = u"C:\\Windows\\system32\\" + base;
            Modules().push_back(std::move(m));
            alias = Modules().back().get();
        }
        ++alias->refs;
        return reinterpret_cast<HMODULE>(alias);
    }
    // Another path or a link may lead to a file already loaded. Its record is then shared and
    // keeps the Windows path of the first load.
    if (m == nullptr)
        m = FindByFile(file);
    if (m == nullptr) {
        // The file looked at is opened once and that open file is loaded.
        int fd = -1;
        std::string why;
        void* dl = PlatLoadBeneath(hostMapped, &fd, &why);
        // The reason is taken from errno, so nothing that may change errno can go between the load
        // and this test.
        if (dl == nullptr) {
            SetLastError(errno == ENOEXEC ? 193u /*ERROR_BAD_EXE_FORMAT*/
                                          : PlatErrorFromErrno(errno, hostMapped));
            return nullptr;
        }
        // The identity is taken again from the open descriptor, because the file behind the path
        // may have been replaced since it was looked at above.
        struct stat st {};
        ::fstat(fd, &st);
        if (ModuleRecord* same = FindByFile(FileIdOf(st))) {
            // The name led to a module already loaded by the time it was opened.
            dlclose(dl);
            if (!PlatModuleStillLoaded(fd))
                ::close(fd);
            m = same;
        } else {
            auto fresh = std::make_unique<ModuleRecord>();
            fresh->dl = dl;
            fresh->fd = fd;
            fresh->file = FileIdOf(st);
            fresh->windowsPath = windowsPath;
            fresh->mappedPath = hostMapped;
            Modules().push_back(std::move(fresh));
            m = Modules().back().get();
        }
    }
    // Counted before DllMain runs, so a load and free of the same module from inside it go from 1
    // to 2 and back, not to 0.
    ++m->refs;
    if (!dataOnly && !m->attached) {
        // Set before the call, so that a nested load does not run the attach again. If the attach
        // is refused while a data-only load holds the module, the count falls from 2 to 1 and the
        // flag is cleared, letting a later load try again.
        m->attached = true;
        if (!RunDllMain(m, DLL_PROCESS_ATTACH)) {
            // As the platform does: a refused attach is followed by a detach and the unload.
            if (--m->refs == 0)
                Unload(m);
            else
                m->attached = false;
            // Set after the detach and unload, which could overwrite the error.
            SetLastError(ERROR_DLL_INIT_FAILED);
            return nullptr;
        }
    }
    return reinterpret_cast<HMODULE>(m);
}

extern "C" {

HMODULE PlatLoadLibraryExWFrom(LPCWSTR fileName, HANDLE reserved, DWORD flags, const void* caller) {
    return PlatLoadModule(fileName, flags, caller);
}

HMODULE PlatLoadLibraryExAFrom(LPCSTR fileName, HANDLE reserved, DWORD flags, const void* caller) {
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return PlatLoadModule(PlatDecodeAnsi(fileName).c_str(), flags, caller);
}

// The names in parentheses are the exported functions, not the header's forms of them.
HMODULE WINAPI(LoadLibraryExW)(LPCWSTR fileName, HANDLE reserved, DWORD flags) {
    // The return address must be taken here, in the function the caller entered: one call deeper
    // it would point into this library, and the caller's folder would not be searched.
    return PlatLoadLibraryExWFrom(fileName, reserved, flags, __builtin_return_address(0));
}

HMODULE WINAPI(LoadLibraryW)(LPCWSTR fileName) {
    return PlatLoadLibraryExWFrom(fileName, nullptr, 0, __builtin_return_address(0));
}

HMODULE WINAPI(LoadLibraryA)(LPCSTR fileName) {
    return PlatLoadLibraryExAFrom(fileName, nullptr, 0, __builtin_return_address(0));
}

HMODULE WINAPI(LoadLibraryExA)(LPCSTR fileName, HANDLE reserved, DWORD flags) {
    return PlatLoadLibraryExAFrom(fileName, reserved, flags, __builtin_return_address(0));
}

BOOL WINAPI FreeLibrary(HMODULE module) {
    std::lock_guard guard(LoaderLock());
    // Null is refused here because PlatModuleFromHandle would take it for the program.
    ModuleRecord* m = module ? PlatModuleFromHandle(module) : nullptr;
    if (m == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (m->program)
        return TRUE;
    // The last free runs the detach with LoaderLock still held.
    if (--m->refs == 0)
        Unload(m);
    return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
    ModuleRecord* m = PlatModuleFromHandle(module);
    if (m == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Ordinals, passed as small integers in place of a pointer, are refused before dlsym could
    // read them as a string.
    if (procName == nullptr || IS_INTRESOURCE(procName) || m->dl == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = dlsym(m->dl, procName);
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

// The count is not raised, so the handle lasts only as long as some load holds the module.
HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName) {
    if (moduleName == nullptr)
        return reinterpret_cast<HMODULE>(PlatProgramModule());
    std::lock_guard guard(LoaderLock());
    std::u16string name = WithExtension(moduleName);
    bool bare = BaseName(name).size() == name.size();
    for (auto& m : Modules()) {
        if (m->program)
            continue;
        // A bare name matches the first module in load order with that file name. A path is
        // compared as text with the one given at loading and is not mapped, so "C:/x/a.dll" does
        // not find "C:\x\a.dll".
        if (bare ? PlatEqualAsciiNoCase(BaseName(m->windowsPath), name)
                 : PlatEqualAsciiNoCase(m->windowsPath, name))
            return reinterpret_cast<HMODULE>(m.get());
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    if (moduleName == nullptr)
        return GetModuleHandleW(nullptr);
    return GetModuleHandleW(PlatDecodeAnsi(moduleName).c_str());
}

// A name that does not fit is cut, terminated, and reported with ERROR_INSUFFICIENT_BUFFER.
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    ModuleRecord* m = ModuleForFileName(module, fileName, size);
    if (m == nullptr)
        return 0;
    const std::u16string& path = m->windowsPath;
    // Equality is already too long, as the terminator needs a unit: "C:\a.dll" has 8 units, so
    // size 8 stores 7 of them and returns 8.
    if (path.size() >= size) {
        std::memcpy(fileName, path.data(), (size - 1) * sizeof(char16_t));
        fileName[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), (path.size() + 1) * sizeof(char16_t));
    // Cleared on purpose: "C:\a.dll" returns 8 both when cut at size 8 and when it fits in size 9,
    // and only the last error tells these apart.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    ModuleRecord* m = ModuleForFileName(module, fileName, size);
    if (m == nullptr)
        return 0;
    std::string path = PlatEncodeAnsi(m->windowsPath.c_str());
    if (path.size() >= size) {
        // The cut falls between characters, so a two-byte character is not split. With size 4 and
        // two single bytes followed by a double one, keep stops at 2, since 2 + 2 exceeds the 3
        // bytes left beside the terminator.
        size_t keep = 0;
        while (keep < path.size()) {
            size_t len =
                PlatIsLeadByte(PlatResolveCodePage(0), static_cast<uint8_t>(path[keep])) ? 2 : 1;
            if (keep + len > size - 1)
                break;
            keep += len;
        }
        std::memcpy(fileName, path.data(), keep);
        fileName[keep] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}
}
