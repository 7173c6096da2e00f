#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "support/XvfbServer.h"

namespace orvex::testing {

// A display whose X server is not up yet, for what happens before it comes (or after it went):
// DISPLAY names a display number that no server uses, and start() brings a server up there.
// Declared before GTK's loop thread, so that the server goes after the thread has stopped using it.
class DisplayToCome {
  public:
    DisplayToCome() : number_(XvfbServer::unusedDisplayNumber()) {
        ::setenv("DISPLAY", (":" + std::to_string(number_)).c_str(), 1);
        // No session bus here for GTK's accessibility bridge, which leaks what it set up for one.
        ::setenv("NO_AT_BRIDGE", "1", 1);
    }

    void start() { server_ = std::make_unique<XvfbServer>(number_); }
    // Kills the server, as a crash or a logout would; start() brings a new one on the display.
    void kill() { server_->kill(); }

  private:
    int number_;
    std::unique_ptr<XvfbServer> server_;
};

}  // namespace orvex::testing
