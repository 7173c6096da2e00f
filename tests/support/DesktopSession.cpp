#include "support/DesktopSession.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace orvex::testing {
namespace {

bool installed(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

std::optional<std::string> DesktopSession::missingTool(bool withBus) {
    for (const char* tool : {"Xvfb", "openbox", "xdotool"}) {
        if (!installed(tool)) {
            return std::string(tool) + " is not installed (scripts/install-deps.sh installs it)";
        }
    }
    if (withBus && (!installed("dbus-daemon") || !installed("/usr/libexec/at-spi-bus-launcher"))) {
        return "dbus-daemon or at-spi2-core is not installed (scripts/install-deps.sh installs "
               "them)";
    }
    return std::nullopt;
}

DesktopSession::DesktopSession(bool withBus) : xvfb_(std::make_unique<XvfbServer>()) {
    ::setenv("DISPLAY", xvfb_->display().c_str(), 1);
    if (withBus) {
        // The session bus's activated services (the accessibility bus launcher) inherit this
        // environment, DISPLAY included.
        bus_ = std::make_unique<PipedProcess>(
            "/usr/bin/dbus-daemon",
            std::vector<std::string>{"--session", "--nofork", "--print-address=1"},
            std::map<std::string, std::string>{});
        const auto address = bus_->readStdoutLine(std::chrono::seconds(10));
        if (!address || address->empty()) {
            throw std::runtime_error("dbus-daemon did not start");
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
    } else {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    windowManager_ =
        std::make_unique<PipedProcess>("/usr/bin/openbox", std::vector<std::string>{"--sm-disable"},
                                       std::map<std::string, std::string>{}, false);
    // openbox manages the screen once it sets _NET_SUPPORTING_WM_CHECK; the bound only stops a
    // broken installation from hanging the test.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (run("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
            std::string::npos) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("openbox did not start");
}

DesktopSession::~DesktopSession() {
    windowManager_.reset();
    bus_.reset();
    xvfb_.reset();
}

std::string DesktopSession::run(const std::string& command) const {
    std::string output;
    FILE* pipe = ::popen(("DISPLAY=" + display() + " " + command).c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    ::pclose(pipe);
    return output;
}

std::unique_ptr<PipedProcess> DesktopSession::startTestApp(const std::string& title,
                                                           int extraButtons) const {
    auto app = std::make_unique<PipedProcess>(
        ORVEX_GTK_TEST_APP, std::vector<std::string>{title, std::to_string(extraButtons)},
        std::map<std::string, std::string>{}, false);
    const auto ready = app->readStdoutLine(std::chrono::seconds(30));
    if (!ready || !ready->starts_with("ready ")) {
        throw std::runtime_error("the GTK test application did not come up");
    }
    return app;
}

bool waitForLine(PipedProcess& app, const std::string& line) {
    while (const auto next = app.readStdoutLine(std::chrono::seconds(20))) {
        if (*next == line) {
            return true;
        }
    }
    return false;
}

}  // namespace orvex::testing
