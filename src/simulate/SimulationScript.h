#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "base/Clock.h"
#include "platform/fake/FakeDesktop.h"

namespace orvex::simulate {

// The events a simulation script plays on the simulated desktop, one per line of the script.
// docs/simulate.md is the user's description of each.
namespace step {

enum class KeyAction {
    down,    // "keyDown"
    up,      // "keyUp"
    repeat,  // "keyRepeat": the keyboard repeats a held key
    press,   // "press": modifiers down, key down, key up, modifiers back
};
struct Key {
    KeyAction action = KeyAction::down;
    int64_t keyCode = 0;
    // The modifier flags held with the key (event-flag bits, 0x1F0000 at most); for "keyDown",
    // "keyUp" and "keyRepeat" the modifiers are first set to exactly these.
    uint64_t flags = 0;
};
// "launch": the user starts an application.
struct Launch {
    fake::FakeApplication application;
    bool activate = true;
};
// "activate": the user brings a running application to the front, found by name.
struct Activate {
    std::string name;
};
// "quit": a running application ends, found by name.
struct Quit {
    std::string name;
};
enum class PowerChange { sleep, wake, powerOff };
// "sleep", "wake", "powerOff".
struct Power {
    PowerChange change = PowerChange::sleep;
};
// "networkChange": the network configuration changed, and the reachability probe started by it
// answers `reachable`.
struct Network {
    bool reachable = true;
};
// "advance": time passes.
struct Advance {
    Duration by{};
};
// "setClock": the user sets the machine's date and time, its time zone, or both.
struct SetClock {
    std::optional<WallTime> date{};
    std::optional<std::string> timeZone{};
};
// "clickPalette": a click on a button of a visible palette, by the button's identifier; the
// palette's title picks the palette when more than one shows the button.
struct ClickPalette {
    std::string button;
    std::optional<std::string> palette{};
};
// "openURL": another application opens a link.
struct OpenURL {
    std::string url;
};
// "answerAlert": the alert on screen, or the next one to appear when none is on screen, is
// answered with the button at this index (0 is the default button).
struct AnswerAlert {
    size_t button = 0;
};
// "setPermission": the user grants or revokes a permission.
struct SetPermission {
    fake::Permission permission = fake::Permission::accessibility;
    bool granted = true;
};
// "setPasteboard": the user copies text.
struct SetPasteboard {
    std::string text;
};

}  // namespace step

using StepEvent =
    std::variant<step::Key, step::Launch, step::Activate, step::Quit, step::Power, step::Network,
                 step::Advance, step::SetClock, step::ClickPalette, step::OpenURL,
                 step::AnswerAlert, step::SetPermission, step::SetPasteboard>;

struct SimulationStep {
    // 1-based line of the script the step came from.
    size_t line = 0;
    // The event's name as written in the script ("keyDown").
    std::string name;
    StepEvent event;
};

// A script line that cannot be played; what() reads "line 7: ...".
class SimulationScriptError : public std::runtime_error {
  public:
    SimulationScriptError(size_t line, const std::string& problem);
    size_t line() const { return line_; }
    const std::string& problem() const { return problem_; }

  private:
    size_t line_;
    std::string problem_;
};

// A whole script, read and checked before anything is played, so that a mistake on line 40 is
// reported before the first 39 lines have touched anything.
struct SimulationScript {
    std::vector<SimulationStep> steps;

    // Reads JSON Lines: one object per line, blank lines skipped. Throws SimulationScriptError
    // for the first line that is not a valid step, and for a line longer than kMaxLineBytes.
    static SimulationScript parse(std::istream& input);
    static SimulationScript parse(const std::string& text);

    static constexpr size_t kMaxLineBytes = 1 << 20;
};

}  // namespace orvex::simulate
