#pragma once

#include <sys/types.h>

#include <string>

namespace orvex::testing {

// A private X server for one test: Xvfb started with -displayfd, so it picks a display number
// no other test uses and says which. The server is killed when the object goes. Tests that need
// a window manager start one on display() themselves.
class XvfbServer {
  public:
    // Starts Xvfb on a free display, or on `displayNumber` when one is given (to bring a server
    // back on the display a killed one used), with one screen of `screen` (width x height x
    // depth). Throws when Xvfb does not come up.
    explicit XvfbServer(int displayNumber = -1, const std::string& screen = "1280x800x24");
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Whether the Xvfb binary is on the PATH; tests without it skip, saying so.
    static bool isInstalled();

    // A display number for a server a test starts later. Servers started with -displayfd take
    // the lowest free numbers, so this is a high one (spread by the process id) without a lock
    // or socket, which stays free until the test starts its server there.
    static int unusedDisplayNumber();

    // ":N", for XOpenDisplay and $DISPLAY.
    const std::string& display() const { return display_; }
    int displayNumber() const { return number_; }

    // Kills the server now, as a crash or a logout would; the destructor then does nothing.
    void kill();

  private:
    pid_t pid_ = -1;
    int number_ = -1;
    std::string display_;
};

}  // namespace orvex::testing
