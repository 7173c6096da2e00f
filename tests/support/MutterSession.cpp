/*
 * Starts a private session bus and a headless Mutter on it, and runs clients against both as the
 * test's own user. The constructor makes the runtime folder, starts the bus, reads its address
 * from stdout, and then starts Mutter with environment(), which needs that address. It returns
 * only when the Wayland socket exists and the remote desktop name is owned, so clients can connect
 * at once.
 */
#include "support/MutterSession.h"

#include <sys/stat.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/SwaySession.h"

namespace orvex::testing {
namespace {

// Mutter comes up within seconds here; the bound only stops a broken installation from hanging
// the test.
constexpr auto kStartBound = std::chrono::seconds(30);

// Whether Mutter's remote desktop service has its name on the bus at `address`.
bool remoteDesktopAnswers(const std::string& address) {
    // All three start out empty, so a failure at any step below falls through to the same cleanup
    // and returns false; the unref calls accept null.
    sd_bus* bus = nullptr;
    sd_bus_message* reply = nullptr;
    int owned = 0;
    // Asking the daemon who owns the name does not involve Mutter itself, so the probe works while
    // Mutter is still starting.
    if (sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, address.c_str()) >= 0 &&
        sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0 &&
        sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", nullptr, &reply, "s",
                           "org.gnome.Mutter.RemoteDesktop") >= 0) {
        sd_bus_message_read(reply, "b", &owned);
    }
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return owned != 0;
}

}  // namespace

std::optional<std::string> MutterSession::missingTool() {
    // The constructor dereferences both lookups unchecked, so a test asks here first.
    for (const char* tool : {"mutter", "dbus-daemon"}) {
        if (!programOnPath(tool)) {
            return std::string(tool);
        }
    }
    return std::nullopt;
}

MutterSession::MutterSession() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-mutter-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and creates the folder.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create Mutter's runtime folder");
    }
    runtimeFolder_ = pattern;
    ::chmod(runtimeFolder_.c_str(), 0700);
    // The empty map leaves the bus with the test's own environment. --nofork keeps the daemon as
    // the child that bus_ ends.
    bus_ = std::make_unique<PipedProcess>(
        *programOnPath("dbus-daemon"),
        std::vector<std::string>{"--session", "--nofork", "--print-address=1"},
        std::map<std::string, std::string>{});
    const auto address = bus_->readStdoutLine(std::chrono::seconds(10));
    if (!address || address->empty()) {
        throw std::runtime_error("the session bus did not start");
    }
    busAddress_ = *address;
    std::map<std::string, std::string> variables = environment();
    // Mutter creates the display named by --wayland-display; the blank value keeps it from being
    // pointed at its own socket as a client.
    variables["WAYLAND_DISPLAY"] = "";
    mutter_ = std::make_unique<PipedProcess>(
        *programOnPath("mutter"),
        std::vector<std::string>{"--headless", "--virtual-monitor", "1280x800", "--wayland",
                                 "--no-x11", "--wayland-display", waylandDisplay_},
        variables, false);
    const auto deadline = std::chrono::steady_clock::now() + kStartBound;
    // The socket check comes first, so no bus connection is made until the file is there. Each
    // round then sleeps 50 ms.
    while (!std::filesystem::exists(runtimeFolder_ / waylandDisplay_) ||
           !remoteDesktopAnswers(busAddress_)) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("Mutter did not come up in " + runtimeFolder_.string());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

MutterSession::~MutterSession() {
    // Both processes must be gone before the folder is removed, or they could still write into it.
    mutter_.reset();
    bus_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(runtimeFolder_, ignored);
}

std::map<std::string, std::string> MutterSession::environment() const {
    // DISPLAY is blanked because a variable left out would be inherited from the test.
    return {{"XDG_SESSION_TYPE", "wayland"},
            {"XDG_CURRENT_DESKTOP", "GNOME"},
            {"WAYLAND_DISPLAY", waylandDisplay_},
            {"XDG_RUNTIME_DIR", runtimeFolder_.string()},
            {"DBUS_SESSION_BUS_ADDRESS", busAddress_},
            {"GDK_BACKEND", "wayland"},
            {"DISPLAY", ""}};
}

std::unique_ptr<PipedProcess> MutterSession::startClient(
    const std::vector<std::string>& command,
    const std::map<std::string, std::string>& variables) const {
    std::map<std::string, std::string> merged = environment();
    for (const auto& [name, value] : variables) {
        merged[name] = value;
    }
    // PipedProcess does not search PATH, so the name is resolved here. It also adds argv[0]
    // itself, so only the words after the first are passed as arguments.
    return std::make_unique<PipedProcess>(
        programOnPath(command.front()).value_or(command.front()),
        std::vector<std::string>(command.begin() + 1, command.end()), merged);
}

}  // namespace orvex::testing
