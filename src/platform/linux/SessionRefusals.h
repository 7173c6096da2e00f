#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/LinuxSession.h"

namespace orvex {

// What a desktop service cannot do in this session: the mechanism it would need, why that is not
// there, and what the user can do about it.
struct ServiceRefusal {
    std::string mechanism;
    std::string reason;
    std::string remedy;
};

// In a Wayland session, the refusal of a service ("keyboard tap", "input", "pasteboard",
// "workspace", "windows", "screen capture") that nothing of this compositor carries yet: X11
// reaches only XWayland's windows there. Nothing in an X11 session, and nothing for a service
// the compositor's own mechanism carries. Pure.
std::optional<ServiceRefusal> waylandRefusal(const LinuxSession& session, std::string_view service);

// What GTK's windows (alerts, panels) lack in a Wayland session without XWayland; nothing when
// XWayland is there or the session is X11. Pure.
std::optional<ServiceRefusal> windowsRefusal(const LinuxSession& session);

// The user's fix for a desktop service that found no graphical session at all.
std::string noSessionRemedy();

}  // namespace orvex
