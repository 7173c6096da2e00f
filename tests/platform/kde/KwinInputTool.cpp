// A Wayland client that types and clicks in a KDE session through KWin's fake input, as a user
// would, for the KDE tests. Each argument is one step:
//   down:CODE:FLAGS  up:CODE:FLAGS  (a key by its virtual key code, modifiers held around it)
//   wait:MS  type:TEXT  click:X:Y
// Exits 2, saying why, when KWin does not offer fake input to it.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/linux/kde/KwinFakeInput.h"

int main(int argc, char** argv) {
    using namespace orvex;
    std::string why;
    const auto input = kde::KwinFakeInput::connect("", why);
    if (!input) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        long long first = 0;
        unsigned long long second = 0;
        if (step.starts_with("type:")) {
            input->typeText(step.substr(5));
        } else if (std::sscanf(step.c_str(), "down:%lld:%llu", &first, &second) == 2) {
            input->postKeyEvent({KeyEventType::keyDown, first, second});
        } else if (std::sscanf(step.c_str(), "up:%lld:%llu", &first, &second) == 2) {
            input->postKeyEvent({KeyEventType::keyUp, first, second});
        } else if (std::sscanf(step.c_str(), "wait:%lld", &first) == 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(first));
        } else if (std::sscanf(step.c_str(), "click:%lld:%llu", &first, &second) == 2) {
            const Point at{static_cast<double>(first), static_cast<double>(second)};
            input->postMouseEvent({MouseEventType::moved, at});
            input->postMouseEvent({MouseEventType::buttonDown, at});
            input->postMouseEvent({MouseEventType::buttonUp, at});
        } else {
            std::fprintf(stderr, "unknown step %s\n", step.c_str());
            return 1;
        }
    }
    return 0;
}
