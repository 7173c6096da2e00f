#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/PipedProcess.h"
#include "support/XvfbServer.h"

namespace orvex::testing {

// A private X desktop for one test: Xvfb with openbox as its window manager (EWMH), and the test
// window client (tests/platform/x11/TestWindowClient.cpp) started on it as a user would start an
// application. Everything ends with the object.
class OpenboxDesktop {
  public:
    // Whether Xvfb and openbox are installed; tests without them skip, saying so.
    static bool isInstalled();

    // Waits until openbox manages the display: a free one, or `displayNumber` to follow a desktop
    // that went away. Throws when it never does.
    explicit OpenboxDesktop(int displayNumber = -1, const std::string& screen = "1280x800x24");
    ~OpenboxDesktop();

    const std::string& display() const { return server_.display(); }
    int displayNumber() const { return server_.displayNumber(); }

    struct Client {
        std::unique_ptr<PipedProcess> process;
        unsigned long window = 0;
    };
    // Starts the test client (or `program`, a copy of it) with `arguments` and returns it once
    // its window is mapped.
    Client startClient(const std::vector<std::string>& arguments = {},
                       const std::map<std::string, std::string>& environment = {},
                       const std::string& program = "");

  private:
    XvfbServer server_;
    std::unique_ptr<PipedProcess> openbox_;
};

// Why tests on this desktop skip, when isInstalled() says no.
inline constexpr const char* kOpenboxMissing =
    "Xvfb or openbox is not installed (scripts/install-deps.sh installs them)";

// Waits until `condition` holds, for what the window manager does on its own time; the bound only
// ends a test whose request was never carried out. True when the condition came about.
bool eventually(const std::function<bool()>& condition);

// The test client's path, for desktop entries that start it.
std::string testWindowClientPath();

}  // namespace orvex::testing
