// The clock of the benchmarks' own counters: the processor time of the calling thread, so a
// ratio measured side by side in one run stays steady however loaded the machine is (wall
// time would count the time other programs held the processor).
#pragma once

#include <chrono>
#include <ctime>

namespace qorvbench {
struct CpuClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<CpuClock>;
    static constexpr bool is_steady = true;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(static_cast<rep>(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};
} // namespace qorvbench
