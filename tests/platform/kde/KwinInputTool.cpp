// A Wayland client that types and clicks in a KDE session through KWin's fake input, as a user
// would, for the KDE tests. Each argument is one step:
//   down:CODE:FLAGS  up:CODE:FLAGS  (a key by its virtual key code, modifiers held around it)
//   wait:MS  type:TEXT  move:X:Y  click:X:Y
//   copy:TEXT        puts TEXT on the clipboard (it stays there while the client runs)
//   paste            prints "pasted TEXT" with the clipboard's text, or "pasted nothing"
//   capture:X:Y      captures the screen through KWin's screenshot service and prints
//                    "captured WIDTH HEIGHT RRGGBBAA" with the pixel at X, Y, or "refused REASON"
// With the single argument "-" it reads steps from standard input instead, one a line, answers
// each with "done" and keeps its device (as orvexd does) until its input ends.
// Exits 2, saying why, when a step needs fake input and KWin does not offer it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/kde/KwinFakeInput.h"
#include "platform/linux/kde/KwinScreenShot.h"
#include "platform/linux/wayland/WlrDataControlPasteboard.h"

int main(int argc, char** argv) {
    using namespace orvex;
    // Fake input is asked for at the first step that types or clicks, so that a run that only
    // captures needs no more than the screenshot service.
    std::shared_ptr<kde::KwinFakeInput> device;
    const auto input = [&device] {
        if (!device) {
            std::string why;
            device = kde::KwinFakeInput::connect("", why);
            if (!device) {
                std::fprintf(stderr, "%s\n", why.c_str());
                std::exit(2);
            }
        }
        return device;
    };
    std::vector<std::string> steps(argv + 1, argv + argc);
    const bool interactive = steps == std::vector<std::string>{"-"};
    if (interactive) {
        steps.clear();
    }
    std::shared_ptr<wayland::WlrDataControlPasteboard> clipboardConnection;
    const auto clipboard = [&clipboardConnection] {
        if (!clipboardConnection) {
            std::string why;
            clipboardConnection = wayland::WlrDataControlPasteboard::connect("", why);
            if (!clipboardConnection) {
                std::fprintf(stderr, "%s\n", why.c_str());
                std::exit(2);
            }
        }
        return clipboardConnection;
    };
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
            input()->typeText(step.substr(5));
        } else if (std::sscanf(step.c_str(), "down:%lld:%llu", &first, &second) == 2) {
            input()->postKeyEvent({KeyEventType::keyDown, first, second});
        } else if (std::sscanf(step.c_str(), "up:%lld:%llu", &first, &second) == 2) {
            input()->postKeyEvent({KeyEventType::keyUp, first, second});
        } else if (std::sscanf(step.c_str(), "wait:%lld", &first) == 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(first));
        } else if (step.starts_with("copy:")) {
            clipboard()->writeString(step.substr(5));
        } else if (step == "paste") {
            const auto text = clipboard()->readString();
            std::printf("pasted %s\n", text ? text->c_str() : "nothing");
            std::fflush(stdout);
        } else if (std::sscanf(step.c_str(), "capture:%lld:%llu", &first, &second) == 2) {
            std::string unavailable;
            const auto screenshots = kde::KwinScreenShot::connect({}, unavailable);
            try {
                if (!screenshots) {
                    throw ScreenCaptureError(ScreenCaptureError::Kind::failed, unavailable);
                }
                const CapturedImage image = screenshots->captureMainScreen();
                std::printf("captured %d %d %08X\n", image.width, image.height,
                            image.pixel(static_cast<int>(first), static_cast<int>(second)));
            } catch (const ScreenCaptureError& error) {
                std::printf("refused %s\n", error.what());
            }
            std::fflush(stdout);
        } else if (std::sscanf(step.c_str(), "move:%lld:%llu", &first, &second) == 2) {
            input()->postMouseEvent(
                {MouseEventType::moved, {static_cast<double>(first), static_cast<double>(second)}});
        } else if (std::sscanf(step.c_str(), "click:%lld:%llu", &first, &second) == 2) {
            const Point at{static_cast<double>(first), static_cast<double>(second)};
            input()->postMouseEvent({MouseEventType::moved, at});
            input()->postMouseEvent({MouseEventType::buttonDown, at});
            input()->postMouseEvent({MouseEventType::buttonUp, at});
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
