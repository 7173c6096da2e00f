#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/Clock.h"

namespace orvex {
class InputSynthesizer;
class Pasteboard;
}  // namespace orvex

namespace orvex::mcp {

// type_text and press_key. Text is pasted through the clipboard with this desktop's paste chord
// (Control+V), which carries any Unicode text the keyboard layout lacks. The pasted text stays on
// the clipboard: an X11 application fetches it from us only when it handles the chord, so putting
// the earlier text back after the tool's short wait could paste the earlier text into a slow
// application. Typed text is never logged. Waits through the injected `sleep`; calls arrive one at
// a time on the actuation queue.
class KeyboardTool {
  public:
    KeyboardTool(std::shared_ptr<InputSynthesizer> input, std::shared_ptr<Pasteboard> pasteboard,
                 std::function<void(Duration)> sleep);

    nlohmann::json typeText(const nlohmann::json& arguments) const;
    nlohmann::json pressKey(const nlohmann::json& arguments) const;

  private:
    std::shared_ptr<InputSynthesizer> input_;
    std::shared_ptr<Pasteboard> pasteboard_;
    std::function<void(Duration)> sleep_;
};

}  // namespace orvex::mcp
