#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/Paths.h"
#include "base/RunLoop.h"
#include "platform/Platform.h"

namespace orvex {

// A backend named explicitly cannot start here; the message says which and why.
class PlatformUnavailableError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What a backend is given to connect: the files it keeps (secrets, the synced folder) and, for
// the simulated desktop, the buttons that answer the alerts to come, in order, so that a test
// driving a process from outside can answer them.
struct PlatformSettings {
    Paths paths;
    std::vector<size_t> alertAnswers{};
};

// How one service of a connected platform came up: by which mechanism, or why it could not.
struct ServiceStatus {
    std::string service;    // "keyboard tap", "secrets"...
    std::string mechanism;  // "X11", "Secret Service", "simulated"...
    std::optional<std::string> unavailableReason{};
    // What a service that is not up yet waits for ("waiting for the X server at :1"); it comes up
    // by itself when that appears.
    std::optional<std::string> waitingFor{};
    // What the user can do to make an unavailable service work ("choose \"GNOME on Xorg\" at
    // the login screen to use hotkeys").
    std::optional<std::string> remedy{};
};

struct ConnectedPlatform {
    Platform platform;
    std::vector<ServiceStatus> services;
    // The session the backend found ("a Wayland session of sway 1.7"); empty when it has none.
    std::string session{};
};

// One desktop backend. Its connect function probes the machine quietly, builds every service it
// can on the main loop and puts an unavailable stand-in (platform/unavailable/) where it cannot,
// with the reason in the report. `named` says the user asked for this backend by name: a backend
// whose desktop is missing then throws PlatformUnavailableError instead of coming up without it.
//
// A new backend goes in a folder of its own beside fake/ and linux/, with its connect function
// added to the table in PlatformChoice.cpp.
struct PlatformBackend {
    std::string_view name;
    // Whether the automatic choice may take it; the simulated desktop is only ever named.
    bool automatic;
    ConnectedPlatform (*connect)(RunLoop& loop, const PlatformSettings& settings, bool named);
};

// The name that lets the machine choose: the first automatic backend that starts.
inline constexpr std::string_view kAutomaticPlatform = "auto";
// What orvexd runs on when no backend is named: the real desktop, which comes up on a headless
// machine too, with the services it cannot reach reported unavailable. The simulated desktop is
// only ever named.
inline constexpr std::string_view kDefaultPlatform = kAutomaticPlatform;

const std::vector<PlatformBackend>& platformBackends();
// "auto, linux, fake": what --platform accepts.
std::string availablePlatformNames();

// Connects the named backend (or chooses one for kAutomaticPlatform) on the main loop. Throws
// std::invalid_argument for an unknown name and PlatformUnavailableError for a named backend that
// cannot start.
ConnectedPlatform connectPlatform(std::string_view name, RunLoop& loop,
                                  const PlatformSettings& settings);

// The first log line of a process that drives a desktop: which one, so that nobody mistakes the
// simulated desktop for the real one.
std::string platformBanner(const Platform& platform);
// The banner followed by each service's mechanism, for the first log line of the daemon:
// "Running on the linux desktop: keyboard tap (X11 grabs and XInput2), input (XTest), ...", a
// service that could not start marked "unavailable", one that waits saying what for.
std::string platformServicesLine(const ConnectedPlatform& connected);
// One line per service that is not available, with its reason and the user's fix, for the log
// at start.
std::vector<std::string> unavailableServiceLines(const ConnectedPlatform& connected);

}  // namespace orvex
