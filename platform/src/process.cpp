// Processes: CreateProcessW records the program, its folder and the identity it starts with,
// and ends it as the host scripted (an exit code, or running until TerminateProcess).
#include "env_state.h"
#include "handles.h"
#include "path_map.h"
#include "plat_util.h"
#include "process_internal.h"
#include "qorv/machine.h"
#include "win/winproc.h"
#include "win/winsync.h"

#include <sys/stat.h>

#include <condition_variable>
#include <map>
#include <mutex>

namespace {

// A program without a script keeps these defaults: it ends at once with exit code 0.
struct ProcessScript {
    uint32_t exitCode = 0;
    bool hangs = false;
};

// State behind the handles of one started process. `lock` guards `running` and `exitCode`; once
// the object has handles, `running` only goes from true to false, and `ended` is signalled after
// that change.
class ProcessObject : public PlatObject {
  public:
    std::mutex lock;
    std::condition_variable ended;
    bool running = false;
    DWORD exitCode = 0;
};

// Guards the scripts, the records and the id counter. It is never held together with a process's
// own lock, so the two need no order.
std::mutex registryLock;
std::map<std::u16string, ProcessScript> scripts; // by lower-case base name
std::vector<qorv::ProcessRecord> started;
// Each start takes two numbers, one for the process and one for its thread: the first gets 4000
// and 4001. Clearing the records does not set it back.
DWORD nextProcessId = 4000;

// Only A to Z are folded, and both kinds of slash end a folder: "C:\Tools\Run.EXE" gives
// "run.exe". Scripts are stored and looked up through this, so a script applies to the program in
// whatever folder it lies.
std::u16string BaseNameLower(const std::u16string& path) {
    const size_t slash = path.find_last_of(u"\\/");
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    for (char16_t& c : name)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return name;
}

bool Exists(LPCWSTR path, bool folder) {
    std::string host;
    struct stat st {};
    if (!path || !PlatMapPath(path, &host) || !PlatStatBeneath(host, &st, true))
        return false;
    return folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

} // namespace

DWORD PlatWaitProcess(HANDLE handle, DWORD milliseconds, bool* isProcess) {
    auto process = PlatHandleGet<ProcessObject>(handle);
    *isProcess = process != nullptr;
    if (!process)
        return WAIT_FAILED;
    std::unique_lock<std::mutex> guard(process->lock);
    if (!process->running)
        return WAIT_OBJECT_0;
    // A finite wait on a running process does not sleep: it answers WAIT_TIMEOUT at once, whatever
    // its length.
    if (milliseconds != INFINITE)
        return WAIT_TIMEOUT;
    // The wait releases the lock, which TerminateProcess needs to clear `running`; the condition
    // sends a spurious wake-up back to waiting.
    process->ended.wait(guard, [&] { return !process->running; });
    return WAIT_OBJECT_0;
}

extern "C" {

// Stand-in: the program is not run; the start is recorded and the process ends as scripted.
BOOL WINAPI CreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCWSTR currentDirectory,
                           STARTUPINFOW* startup, PROCESS_INFORMATION* information) {
    if (!application || !startup || !information) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Both path checks come before the record is made, so a refused start leaves no record and
    // uses up no ids.
    if (!Exists(application, false)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (currentDirectory && !Exists(currentDirectory, true)) {
        SetLastError(267); // ERROR_DIRECTORY
        return FALSE;
    }
    auto process = std::make_shared<ProcessObject>();
    ProcessScript script;
    {
        std::lock_guard<std::mutex> guard(registryLock);
        auto it = scripts.find(BaseNameLower(application));
        if (it != scripts.end())
            script = it->second;
        qorv::ProcessRecord record{};
        record.program = application;
        record.commandLine = commandLine ? commandLine : u"";
        record.folder = currentDirectory ? currentDirectory : u"";
        record.asSpooler = PlatThreadIsSpooler();
        record.hidden =
            (startup->dwFlags & STARTF_USESHOWWINDOW) && startup->wShowWindow == SW_HIDE;
        started.push_back(record);
        information->dwProcessId = nextProcessId++;
        information->dwThreadId = nextProcessId++;
    }
    // Set without the process's lock: no handle exists yet, so no other thread can reach the
    // object.
    process->running = script.hangs;
    process->exitCode = script.hangs ? STILL_ACTIVE : script.exitCode;
    // Both handles stand for the same object, so a wait on the thread handle ends when the process
    // does.
    information->hProcess = PlatHandleAdd(process);
    information->hThread = PlatHandleAdd(process);
    return TRUE;
}

BOOL WINAPI TerminateProcess(HANDLE handle, UINT exitCode) {
    auto process = PlatHandleGet<ProcessObject>(handle);
    if (!process) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(process->lock);
        // A process that has already ended keeps its first exit code, and the call still succeeds.
        if (process->running) {
            process->running = false;
            process->exitCode = exitCode;
        }
    }
    process->ended.notify_all();
    return TRUE;
}

// Answers STILL_ACTIVE while the process runs. A bad handle is reported ahead of a null
// `exitCode`.
BOOL WINAPI GetExitCodeProcess(HANDLE handle, LPDWORD exitCode) {
    auto process = PlatHandleGet<ProcessObject>(handle);
    if (!process || !exitCode) {
        SetLastError(process ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(process->lock);
    *exitCode = process->exitCode;
    return TRUE;
}

} // extern "C"

namespace qorv {

// Replaces an earlier script of the same base name. Processes already started are not affected,
// since each copied its script at the start.
void MachineScriptProcess(const std::u16string& programName, uint32_t exitCode, bool hangs) {
    std::lock_guard<std::mutex> guard(registryLock);
    scripts[BaseNameLower(programName)] = ProcessScript{exitCode, hangs};
}

std::vector<ProcessRecord> MachineProcesses() {
    std::lock_guard<std::mutex> guard(registryLock);
    return started;
}

// Processes still running stay as they are and can still be waited on or ended through their
// handles.
void MachineClearProcesses() {
    std::lock_guard<std::mutex> guard(registryLock);
    started.clear();
    scripts.clear();
}

} // namespace qorv
