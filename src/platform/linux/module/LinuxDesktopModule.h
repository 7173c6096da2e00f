#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/Paths.h"
#include "platform/PlatformChoice.h"
#include "platform/SecretStore.h"

namespace orvex {

// The entry points of the Linux desktop's modules. orvex-linux-desktop.so carries the real
// backend's connect step and the other services a program asks of the desktop without connecting
// all of it; orvex-linux-session.so, a small one with sd-bus alone, answers the questions a
// program asks at start. Each module and the program that loads it come from one build and share
// these C++ types; the program checks `interface` before it calls anything, so that a module left
// from another build is refused with a reason instead of being called with a different layout.
struct LinuxDesktopModule {
    // Changes with any member below or any type they pass (Platform, PlatformSettings, Paths...).
    static constexpr const char* kInterface = "orvex-linux-desktop/2 " ORVEX_MODULE_BUILD;
    static constexpr const char* kFile = "orvex-linux-desktop.so";
    // The module's one exported symbol, a function that returns its table.
    static constexpr const char* kSymbol = "orvex_linux_desktop_module";

    const char* interface;
    // connectLinuxPlatform of platform/linux/LinuxPlatform.h.
    ConnectedPlatform (*connect)(RunLoop& loop, const PlatformSettings& settings, bool named);
    // makeSecretStore of platform/linux/SecretServiceStore.h.
    std::shared_ptr<SecretStore> (*makeSecretStore)(const Paths& paths);
    // isApplicationInstalled of platform/linux/InstalledApplications.h.
    bool (*isApplicationInstalled)(const std::string& name);
};

struct LinuxSessionModule {
    static constexpr const char* kInterface = "orvex-linux-session/1 " ORVEX_MODULE_BUILD;
    static constexpr const char* kFile = "orvex-linux-session.so";
    static constexpr const char* kSymbol = "orvex_linux_session_module";

    const char* interface;
    // accessibilityBusProblem of platform/linux/atspi/AccessibilityBus.h, with the session bus of
    // the environment.
    std::optional<std::string> (*accessibilityBusProblem)();
};

}  // namespace orvex
