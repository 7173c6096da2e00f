// A Wayland client that types and clicks in a KDE session through KWin's fake input, as a user
// would, for the KDE tests. Each argument is one step:
//   down:CODE:FLAGS  up:CODE:FLAGS  (a key by its virtual key code, modifiers held around it)
//   wait:MS  type:TEXT  move:X:Y  click:X:Y
// With the single argument "-" it reads steps from standard input instead, one a line, answers
// each with "done" and keeps its device (as orvexd does) until its input ends.
// Exits 2, saying why, when KWin does not offer fake input to it.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/kde/KwinFakeInput.h"

int main(int argc, char** argv) {
    using namespace orvex;
    std::string why;
    const auto input = kde::KwinFakeInput::connect("", why);
    if (!input) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    std::vector<std::string> steps(argv + 1, argv + argc);
    const bool interactive = steps == std::vector<std::string>{"-"};
    if (interactive) {
        steps.clear();
    }
    for (size_t i = 0; interactive || i < steps.size(); ++i) {
        if (interactive) {
            std::string line;
            if (!std::getline(std::cin, line)) {
                break;
            }
            steps.push_back(line);
        }
        const std::string& step = steps[i];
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
        } else if (std::sscanf(step.c_str(), "move:%lld:%llu", &first, &second) == 2) {
            input->postMouseEvent(
                {MouseEventType::moved, {static_cast<double>(first), static_cast<double>(second)}});
        } else if (std::sscanf(step.c_str(), "click:%lld:%llu", &first, &second) == 2) {
            const Point at{static_cast<double>(first), static_cast<double>(second)};
            input->postMouseEvent({MouseEventType::moved, at});
            input->postMouseEvent({MouseEventType::buttonDown, at});
            input->postMouseEvent({MouseEventType::buttonUp, at});
        } else {
            std::fprintf(stderr, "unknown step %s\n", step.c_str());
            return 1;
        }
        if (interactive) {
            std::printf("done\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
