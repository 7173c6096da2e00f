#pragma once

#include <memory>
#include <nlohmann/json.hpp>

#include "base/RunLoop.h"
#include "control/ControlRequestHandler.h"
#include "platform/KeyboardTap.h"

namespace orvex {

// The control socket's "hotkey" request, {"v":1,"request":"hotkey","keyCode":N,"modifiers":M}:
// a desktop that runs a command for a shortcut (GNOME's custom shortcuts run `orvex hotkey`)
// hands the stroke to the keyboard tap, on the main loop. Answers {"fired":true} when the tap
// holds that stroke, {"fired":false} when it does not (a shortcut left from an older document),
// and an error when this desktop's tap takes no strokes from outside.
class HotkeyHandOff {
  public:
    static constexpr const char* kRequest = "hotkey";

    HotkeyHandOff(RunLoop& loop, std::shared_ptr<KeyboardTap> tap)
        : loop_(loop), tap_(std::move(tap)) {}

    static bool handles(const nlohmann::json& request) {
        return request.value("request", "") == kRequest;
    }
    // Any thread.
    void handle(const nlohmann::json& request, ControlRequestHandler::Reply reply) const;

  private:
    RunLoop& loop_;
    std::shared_ptr<KeyboardTap> tap_;
};

}  // namespace orvex
