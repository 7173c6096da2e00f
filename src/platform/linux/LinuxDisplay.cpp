#include "platform/linux/LinuxDisplay.h"

#include <cstdlib>

namespace orvex {

std::optional<std::string> displayProblem() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return "no X display (DISPLAY is not set)";
    }
    return std::nullopt;
}

}  // namespace orvex
