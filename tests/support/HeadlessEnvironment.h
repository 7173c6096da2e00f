#pragma once

#include <cstdlib>
#include <filesystem>

namespace orvex::testing {

// Makes this process look like one started on a machine without a graphical session or a
// session bus (a server, a service started before the session), whatever session the developer
// runs the tests in; `runtimeFolder` stands in for $XDG_RUNTIME_DIR.
inline void leaveEveryDesktopSession(const std::filesystem::path& runtimeFolder) {
    for (const char* name : {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY",
                             "XDG_SESSION_TYPE", "SWAYSOCK"}) {
        ::unsetenv(name);
    }
    ::setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
}

}  // namespace orvex::testing
