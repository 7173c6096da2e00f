#pragma once

#include <sys/timex.h>

#include <filesystem>
#include <string>

namespace orvex::testing {

// The zone files of the machine's time-zone database.
inline const std::filesystem::path kZoneInfo = "/usr/share/zoneinfo";

// Puts a link to `zone`'s file at `link` the way zone tools do: a new link moved over the old.
inline void linkZone(const std::filesystem::path& link, const std::string& zone) {
    const std::filesystem::path fresh = link.string() + ".new";
    std::filesystem::remove(fresh);
    std::filesystem::create_symlink(kZoneInfo / zone, fresh);
    std::filesystem::rename(fresh, link);
}

// Steps the wall clock forward by one nanosecond: a real setting of the clock, which the kernel
// reports to every cancel-on-set timer, without moving the machine's time noticeably (a step of
// zero is not reported). False, with errno set, without CAP_SYS_TIME.
inline bool stepClockByOneNanosecond() {
    timex change{};
    change.modes = ADJ_SETOFFSET | ADJ_NANO;
    change.time.tv_sec = 0;
    change.time.tv_usec = 1;  // nanoseconds, with ADJ_NANO
    return ::clock_adjtime(CLOCK_REALTIME, &change) >= 0;
}

}  // namespace orvex::testing
