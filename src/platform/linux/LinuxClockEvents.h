#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/RunLoop.h"
#include "platform/ClockEvents.h"
#include "platform/linux/HostTimeZone.h"

namespace orvex {

// The machine's clock changes on Linux, watched by descriptors of the main loop. A real-time timer
// armed far ahead with TFD_TIMER_CANCEL_ON_SET is cancelled by the kernel whenever the wall clock
// is set (by hand, by time synchronisation, or on resume from suspend), which is reported as
// onClockSet. The files that name the time zone (/etc/localtime and /etc/timezone, or the file
// TZ names) are watched with inotify in their folders; when the zone they name differs from the
// last one, onTimeZoneChanged reports the new name. Both arrive on the main loop.
//
// Threads: create and destroy it on the main loop, which must outlive it. When the kernel
// refuses a descriptor, the watch that needs it is left out and unavailableReason() says why.
class LinuxClockEvents final : public ClockEvents,
                               public std::enable_shared_from_this<LinuxClockEvents> {
  public:
    static std::shared_ptr<LinuxClockEvents> create(
        RunLoop& mainLoop, HostTimeZoneSources sources = HostTimeZoneSources::fromEnvironment());
    ~LinuxClockEvents() override;
    LinuxClockEvents(const LinuxClockEvents&) = delete;
    LinuxClockEvents& operator=(const LinuxClockEvents&) = delete;

    // The zone the watched files named when last read.
    std::string timeZoneID() const;
    // Why clock steps or zone changes go unnoticed, when they do.
    const std::optional<std::string>& unavailableReason() const { return unavailable_; }

  private:
    struct Watch;

    LinuxClockEvents(RunLoop& mainLoop, HostTimeZoneSources sources);
    void begin();
    void timerFired();
    void readZoneFileEvents();
    void clockWasSet();
    void zoneFilesChanged(Watch& watch);

    RunLoop& mainLoop_;
    HostTimeZoneSources sources_;
    std::unique_ptr<Watch> watch_;
    std::optional<std::string> unavailable_;
};

}  // namespace orvex
