/*
 * Holds the simulated machine's settings, clock, environment variables and impersonation log in
 * one state behind one mutex, and answers the platform's questions from it. A setter changes the
 * state under the lock and then raises the generation. The user, version and tick count are read
 * from a copy kept by each thread, which is made again once its generation no longer matches;
 * other values are read under the lock. The clock is stored as values at a reference point, to
 * which the steady time since is added on reading.
 */
#include "env_state.h"
#include "plat_hot.h"

#include "win/wintime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

constexpr int64_t kUnixEpoch100ns = 116444736000000000LL; // 1970-01-01 in 100 ns since 1601

int64_t RealUtc100ns() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return kUnixEpoch100ns +
           std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}

// Hot: asked at every cache hit of a context creation (kept with the hit's other code).
[[gnu::hot]] int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

LONG HostBias() {
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    // The host gives seconds east of UTC, while the bias is minutes to add to local time, so the
    // sign turns: one hour east, 3600, becomes -60.
    return static_cast<LONG>(-local.tm_gmtoff / 60);
}

// Raised (under the state's lock) by every setting's change; a thread's copy of the values asked
// most (Seen) holds while it stays. Starts at 1: a copy at 0 was never made. Kept apart from the
// state (with the other words a creation reads), so a thread whose copy holds reads nothing else.
std::atomic<uint64_t>& generation = platHot.envGeneration;

// The initial values here are also the ones Reset goes back to, since it copies them from a newly
// made state.
struct EnvState {
    std::mutex lock;
    UINT codePage = 1252;
    LCID userLcid = 0x0409;
    LCID systemLcid = 0x0409;
    LANGID uiLanguage = 0x0409;
    std::u16string user = u"User";
    bool admin = false;
    std::u16string computer = u"QORV-PC";
    bool terminalServer = false;
    qorv::env::OsVersion os;
    // Clock: value at the reference point, plus the steady time since when not frozen.
    bool frozen = false;
    int64_t refSteadyMs = SteadyMs();
    // Ticks start at the host's steady clock and run along with it until they are set, frozen or
    // advanced.
    uint64_t ticksAtRef = static_cast<uint64_t>(SteadyMs());
    int64_t utcAtRef = RealUtc100ns();
    // The time-zone bias, taken from the host at its first use: reading it loads the zone file,
    // which most runs never need.
    std::optional<LONG> bias;
    std::vector<std::string> impersonations;
    // An entry without a value records a deleted variable, which is different from having no entry
    // at all.
    std::map<std::u16string, std::optional<std::u16string>> envVars;
    // Under the lock.
    void Changed() {
        // Writers are serialised by the lock, so a separate load and store lose no update. The
        // release pairs with the acquire in PlatSeenNow.
        generation.store(generation.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    int64_t Elapsed() const { return frozen ? 0 : SteadyMs() - refSteadyMs; }
    LONG Bias() {
        if (!bias)
            bias = HostBias();
        return *bias;
    }
    // Folds the time run so far into the reference values.
    void Rebase() {
        // With 1000 ticks at the reference and 250 ms run since, the ticks become 1250 and the UTC
        // value grows by 2,500,000 units. While frozen nothing is added, but the reference still
        // moves to now, so frozen time is never counted later.
        int64_t e = Elapsed();
        ticksAtRef += static_cast<uint64_t>(e);
        utcAtRef += e * 10000;
        refSteadyMs = SteadyMs();
    }
};

[[gnu::hot]] EnvState& State() {
    // Allocated once and never freed, so the state can still be used while other static objects
    // are destroyed at exit.
    static auto* state = new EnvState;
    return *state;
}

} // namespace

constinit thread_local PlatSeen platSeen{};

const PlatSeen& PlatSeenRefresh() {
    PlatSeen& seen = platSeen;
    EnvState& s = State();
    std::lock_guard guard(s.lock);
    seen.frozen = s.frozen;
    seen.refSteadyMs = s.refSteadyMs;
    seen.ticksAtRef = s.ticksAtRef;
    seen.admin = s.admin;
    seen.version = {s.os.major,
                    s.os.minor,
                    s.os.build,
                    s.os.platformId,
                    s.os.servicePackMajor,
                    s.os.servicePackMinor,
                    s.os.suiteMask,
                    s.os.productType};
    // The terminal-server setting alone decides this bit, whatever suite mask the version was set
    // with. PlatOsVersion applies the same rule, and the two must stay in step.
    if (s.terminalServer)
        seen.version.suiteMask = static_cast<WORD>(seen.version.suiteMask | 0x0010);
    else
        seen.version.suiteMask = static_cast<WORD>(seen.version.suiteMask & ~0x0010);
    // At most 127 characters are copied, so the cleared 128th always ends the text.
    const size_t pack = std::min<size_t>(s.os.servicePack.size(), 127);
    std::memset(seen.servicePack, 0, sizeof seen.servicePack);
    std::memcpy(seen.servicePack, s.os.servicePack.data(), pack * sizeof(char16_t));
    seen.servicePackLength = static_cast<uint32_t>(pack);
    // A name of 300 characters is recorded as length 257 and not copied, which is how
    // PlatUserNameSeen knows to refuse it. The longest that fits, 256 with its terminator, fills
    // the array exactly.
    seen.userLength = static_cast<uint32_t>(std::min<size_t>(s.user.size(), kSeenUserChars));
    if (seen.userLength < kSeenUserChars)
        std::memcpy(seen.user, s.user.c_str(), (seen.userLength + 1) * sizeof(char16_t));
    // Stamped under the lock, so no setter can slip in between the values copied above and the
    // generation they are filed under.
    seen.generation = generation.load(std::memory_order_relaxed);
    return seen;
}

namespace {

// Runs f on the state under its lock.
template <class F> auto Locked(F f) {
    EnvState& s = State();
    std::lock_guard guard(s.lock);
    // The plain auto return type yields a copy, made before the lock is released, so no reference
    // into the state gets out.
    return f(s);
}

} // namespace

namespace qorv::env {

void Reset() {
    EnvState& s = State();
    std::lock_guard guard(s.lock);
    // The mutex cannot be assigned, so the fields are copied one by one; a field added to EnvState
    // needs a line here too. The time-zone bias becomes unset again and is read from the host at
    // its next use.
    EnvState fresh;
    s.codePage = fresh.codePage;
    s.userLcid = fresh.userLcid;
    s.systemLcid = fresh.systemLcid;
    s.uiLanguage = fresh.uiLanguage;
    s.user = fresh.user;
    s.admin = fresh.admin;
    s.computer = fresh.computer;
    s.terminalServer = fresh.terminalServer;
    s.os = fresh.os;
    s.frozen = fresh.frozen;
    s.refSteadyMs = fresh.refSteadyMs;
    s.ticksAtRef = fresh.ticksAtRef;
    s.utcAtRef = fresh.utcAtRef;
    s.bias = fresh.bias;
    s.impersonations.clear();
    s.envVars.clear();
    s.Changed();
}

void SetTicks(uint64_t milliseconds) {
    EnvState& s = State();
    std::lock_guard guard(s.lock);
    // Brings UTC up to date and moves the reference to now, so setting the ticks does not disturb
    // the wall clock and they count on from the given value.
    s.Rebase();
    s.ticksAtRef = milliseconds;
    s.Changed();
}

void SetLocalTime(const SYSTEMTIME& local) {
    FILETIME ft{};
    // A time that cannot be converted leaves the clock as it was.
    if (!SystemTimeToFileTime(&local, &ft))
        return;
    int64_t local100 = (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    EnvState& s = State();
    std::lock_guard guard(s.lock);
    s.Rebase();
    // UTC is local time plus the bias: with a bias of -60, 12:00 local is stored as 11:00. The
    // factor turns minutes into 100 ns units.
    s.utcAtRef = local100 + static_cast<int64_t>(s.Bias()) * 60 * 10000000;
    s.Changed();
}

void SetTimeZoneBias(LONG minutes) {
    Locked([&](EnvState& s) {
        s.bias = minutes;
        s.Changed();
    });
}

void FreezeTime(bool frozen) {
    EnvState& s = State();
    std::lock_guard guard(s.lock);
    // Must come before the flag changes: freezing keeps the time run so far, and thawing starts
    // counting from now.
    s.Rebase();
    s.frozen = frozen;
    s.Changed();
}

void AdvanceTime(uint64_t milliseconds) {
    EnvState& s = State();
    std::lock_guard guard(s.lock);
    // Moves both clocks by the same amount, frozen or running, so no rebase is needed: 1500 ms add
    // 15,000,000 units to UTC.
    s.ticksAtRef += milliseconds;
    s.utcAtRef += static_cast<int64_t>(milliseconds) * 10000;
    s.Changed();
}

void SetUser(const std::u16string& name, bool administrator) {
    EnvState& s = State();
    std::lock_guard guard(s.lock);
    s.user = name;
    s.admin = administrator;
    s.Changed();
}

void SetAdministrator(bool administrator) {
    Locked([&](EnvState& s) {
        s.admin = administrator;
        s.Changed();
    });
}

bool IsAdministrator() {
    return PlatUserIsAdmin();
}

void SetComputerName(const std::u16string& name) {
    Locked([&](EnvState& s) {
        s.computer = name;
        s.Changed();
    });
}

void SetTerminalServer(bool on) {
    Locked([&](EnvState& s) {
        s.terminalServer = on;
        s.Changed();
    });
}

void SetOsVersion(const OsVersion& version) {
    Locked([&](EnvState& s) {
        s.os = version;
        s.Changed();
    });
}

OsVersion GetOsVersion() {
    return PlatOsVersion();
}

bool SetCodePage(UINT codePage) {
    // Any other code page is refused and the current one stays in force.
    if (codePage != 1252 && codePage != 1250 && codePage != 932 && codePage != 936 &&
        codePage != 65001)
        return false;
    EnvState& s = State();
    std::lock_guard guard(s.lock);
    s.codePage = codePage;
    s.Changed();
    return true;
}

void SetLocale(LCID user, LCID system, LANGID uiLanguage) {
    EnvState& s = State();
    std::lock_guard guard(s.lock);
    s.userLcid = user;
    // A zero follows the user's locale, so SetLocale(0x0407, 0, 0) sets all three values to
    // 0x0407.
    s.systemLcid = system != 0 ? system : user;
    s.uiLanguage = uiLanguage != 0 ? uiLanguage : static_cast<LANGID>(user & 0xffff);
    s.Changed();
}

std::vector<std::string> ImpersonationLog() {
    return Locked([](EnvState& s) { return s.impersonations; });
}

void ClearImpersonationLog() {
    EnvState& s = State();
    std::lock_guard guard(s.lock);
    // The log is not part of the threads' copies, so the generation stays as it is.
    s.impersonations.clear();
}

} // namespace qorv::env

UINT PlatAnsiCodePage() {
    return Locked([](EnvState& s) { return s.codePage; });
}

LCID PlatUserLcid() {
    return Locked([](EnvState& s) { return s.userLcid; });
}

LCID PlatSystemLcid() {
    return Locked([](EnvState& s) { return s.systemLcid; });
}

LANGID PlatUiLanguage() {
    return Locked([](EnvState& s) { return s.uiLanguage; });
}

std::u16string PlatUserName() {
    return Locked([](EnvState& s) { return s.user; });
}

bool PlatUserIsAdmin() {
    return PlatSeenNow().admin;
}

std::u16string PlatComputerName() {
    return Locked([](EnvState& s) { return s.computer; });
}

qorv::env::OsVersion PlatOsVersion() {
    EnvState& s = State();
    std::lock_guard guard(s.lock);
    qorv::env::OsVersion v = s.os;
    if (s.terminalServer)
        v.suiteMask = static_cast<WORD>(v.suiteMask | 0x0010);
    else
        v.suiteMask = static_cast<WORD>(v.suiteMask & ~0x0010);
    return v;
}

[[gnu::hot]] uint64_t PlatTicks() {
    const PlatSeen& now = PlatSeenNow();
    // With 5000 ticks at a reference of 100 ms, a reading at 350 ms gives 5250. The lock is taken
    // only when the thread's copy is out of date.
    return now.ticksAtRef + static_cast<uint64_t>(now.frozen ? 0 : SteadyMs() - now.refSteadyMs);
}

int64_t PlatSystemTime100ns() {
    EnvState& s = State();
    std::lock_guard guard(s.lock);
    return s.utcAtRef + s.Elapsed() * 10000;
}

LONG PlatTimeZoneBias() {
    // The first call may store the host's bias in the state, so even this read needs the lock.
    return Locked([](EnvState& s) { return s.Bias(); });
}

void PlatRecordImpersonation(const char* call) {
    EnvState& s = State();
    std::lock_guard guard(s.lock);
    s.impersonations.emplace_back(call);
}

// Three answers are possible: a value that was set, no value with deleted true, or no value with
// deleted false, where the caller falls back to the defaults. Keys are compared exactly, so the
// name must already be in upper case.
std::optional<std::u16string> PlatEnvVarOverride(const std::u16string& upperName, bool* deleted) {
    EnvState& s = State();
    std::lock_guard guard(s.lock);
    *deleted = false;
    auto it = s.envVars.find(upperName);
    if (it == s.envVars.end())
        return std::nullopt;
    if (!it->second)
        *deleted = true;
    return it->second;
}

void PlatEnvVarSet(const std::u16string& upperName, const char16_t* value) {
    EnvState& s = State();
    std::lock_guard guard(s.lock);
    // A null value stores an empty entry instead of erasing the name; erasing it would bring the
    // default back.
    if (value)
        s.envVars[upperName] = std::u16string(value);
    else
        s.envVars[upperName] = std::nullopt;
}
