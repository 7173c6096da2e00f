#include "platform/x11/OpenboxDesktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace orvex::testing {
namespace {

// openbox takes the screen within a few hundred milliseconds; the bound only stops a broken
// installation from hanging the test.
constexpr auto kStartBound = std::chrono::seconds(20);

bool listsClient(Display* connection, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(connection, DefaultRootWindow(connection),
                       XInternAtom(connection, "_NET_CLIENT_LIST", False), 0, 1024, False,
                       XA_WINDOW, &type, &format, &count, &remaining, &data);
    bool found = false;
    for (unsigned long index = 0; data != nullptr && index < count; ++index) {
        found = found || reinterpret_cast<const unsigned long*>(data)[index] == window;
    }
    if (data != nullptr) {
        XFree(data);
    }
    return found;
}

// Whether openbox manages new windows yet: a window mapped while it is still starting can be
// left unmanaged, so a probe window must have made it into the client list.
bool windowManagerManages(const std::string& display) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) {
        return false;
    }
    const Window probe =
        XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(connection, probe);
    XSync(connection, False);
    bool managed = false;
    for (int attempt = 0; attempt < 50 && !managed; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        managed = listsClient(connection, probe);
    }
    XDestroyWindow(connection, probe);
    XSync(connection, False);
    // Gone from the list again before any test looks at it, so no test sees it as an application.
    for (int attempt = 0; attempt < 100 && listsClient(connection, probe); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(connection);
    return managed;
}

// The program's file on PATH, for starters that take no bare names.
std::string onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return program;
}

}  // namespace

bool OpenboxDesktop::isInstalled() {
    return XvfbServer::isInstalled() && std::system("command -v openbox >/dev/null 2>&1") == 0;
}

OpenboxDesktop::OpenboxDesktop(int displayNumber, const std::string& screen)
    : server_(displayNumber, screen) {
    openbox_ = std::make_unique<PipedProcess>(
        onPath("openbox"), std::vector<std::string>{"--sm-disable"},
        // Its configuration and themes come from the system's folders, whatever folders
        // the test gave GIO.
        std::map<std::string, std::string>{{"DISPLAY", display()},
                                           {"XDG_CONFIG_DIRS", "/etc/xdg"},
                                           {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"}},
        false);
    const auto deadline = std::chrono::steady_clock::now() + kStartBound;
    while (!windowManagerManages(display())) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("openbox did not start on " + display());
        }
    }
}

OpenboxDesktop::~OpenboxDesktop() = default;

OpenboxDesktop::Client OpenboxDesktop::startClient(
    const std::vector<std::string>& arguments,
    const std::map<std::string, std::string>& environment, const std::string& program) {
    std::map<std::string, std::string> variables = environment;
    variables["DISPLAY"] = display();
    Client client;
    client.process = std::make_unique<PipedProcess>(
        program.empty() ? testWindowClientPath() : program, arguments, variables);
    const auto line = client.process->readStdoutLine(kStartBound);
    if (!line || line->rfind("window ", 0) != 0) {
        throw std::runtime_error("the test window client did not map its window");
    }
    client.window = std::stoul(line->substr(7));
    return client;
}

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string testWindowClientPath() {
    return ORVEX_TEST_WINDOW_CLIENT;
}

}  // namespace orvex::testing
