#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/XvfbServer.h"

namespace orvex::testing {

// A display whose X server is not up yet, for what happens before it comes: DISPLAY names a
// display number that no server uses, and start() brings a server up there. Declared before GTK's
// loop thread, so that the server goes after the thread has stopped using it.
class DisplayToCome {
  public:
    DisplayToCome() : number_(unusedHighDisplayNumber()) {
        ::setenv("DISPLAY", (":" + std::to_string(number_)).c_str(), 1);
        // No session bus here for GTK's accessibility bridge, which leaks what it set up for one.
        ::setenv("NO_AT_BRIDGE", "1", 1);
    }

    void start() { server_ = std::make_unique<XvfbServer>(number_); }

  private:
    // Servers started with -displayfd take the lowest free numbers, so a number found free that
    // way is soon taken by another test running beside this one. A high number, spread by the
    // process id and free of lock and socket, stays free until start().
    static int unusedHighDisplayNumber() {
        const int first = 300 + static_cast<int>(::getpid() % 500);
        for (int number = first; number < first + 500; ++number) {
            const std::string suffix = std::to_string(number);
            std::error_code ignored;
            if (!std::filesystem::exists("/tmp/.X" + suffix + "-lock", ignored) &&
                !std::filesystem::exists("/tmp/.X11-unix/X" + suffix, ignored)) {
                return number;
            }
        }
        throw std::runtime_error("no free display number above 300");
    }

    int number_;
    std::unique_ptr<XvfbServer> server_;
};

}  // namespace orvex::testing
