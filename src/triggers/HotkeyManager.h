#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "base/RunLoop.h"
#include "model/HotkeyStroke.h"
#include "platform/KeyboardTap.h"

namespace orvex {

class Accessibility;

// Owns the session-wide keyboard tap: hands every key down and key up to one handler, swallows
// the event when the handler says so, remembers the modifier flags of the last modifier change,
// and keeps the buffer of strokes typed so far for multi-stroke hotkeys. Without the
// Accessibility permission it polls until the permission arrives and then installs the tap by
// itself.
//
// Lives on the main thread: create, call and destroy it there, where the tap and its timers
// deliver. Create it through create(), since the tap and the permission poll hold it weakly.
class HotkeyManager : public std::enable_shared_from_this<HotkeyManager> {
  public:
    // Called with the key code, the event's raw flags, whether the key went up and whether the
    // key down is one the keyboard repeats for a held key. True swallows the event.
    using Handler =
        std::function<bool(int64_t keycode, uint64_t flags, bool isKeyUp, bool isAutorepeat)>;

    // How often the permission poll looks again after a start without Accessibility.
    static constexpr Duration accessibilityRetryInterval = std::chrono::seconds(3);
    // The window of checkDoubleKey, in seconds.
    static constexpr double doubleKeyTimeout = 0.5;

    // The lines the engine writes around a start of the manager.
    static constexpr std::string_view startFailedMessage =
        "Failed to start hotkey manager — hotkeys need the keyboard of an X11 session (its key "
        "grabs and XInputExtension), which is not available; run Orvex in an X11 session whose "
        "DISPLAY it can open";
    static constexpr std::string_view accessibilityGrantedMessage =
        "The keyboard is available — hotkeys are now active";
    static constexpr std::string_view recoveredDebugLine =
        "HotkeyManager recovered once the keyboard became available";

    static std::shared_ptr<HotkeyManager> create(RunLoop& loop,
                                                 std::shared_ptr<KeyboardTap> keyboardTap,
                                                 std::shared_ptr<Accessibility> accessibility);
    ~HotkeyManager();
    HotkeyManager(const HotkeyManager&) = delete;
    HotkeyManager& operator=(const HotkeyManager&) = delete;

    // Stores the handler and installs the tap. True when a tap was installed already or is now.
    // When the system refuses and the process lacks Accessibility, the permission poll starts.
    bool start(Handler handler);
    // Ends the permission poll, removes the tap and drops the handler. The stroke buffer is left
    // alone: resetting it is the engine's part of stopping.
    void stop();
    // Switch the installed tap off and on without removing it; without a tap they do nothing.
    void suspend();
    void resume();

    bool isActive() const { return tapInstalled_; }
    // Why no key reaches the handler although the tap is installed: the keyboard session went
    // away (the X server left) and the tap waits for it. Nothing while keys arrive.
    const std::optional<std::string>& keyboardSessionLost() const { return keyboardSessionLost_; }
    bool isRetryingAccessibility() const { return accessibilityRetryTimer_.has_value(); }
    uint64_t currentModifiers() const { return currentModifiers_; }
    const std::vector<HotkeyStroke>& currentSequence() const { return sequenceBuffer_; }

    double defaultSequenceTimeout() const { return defaultSequenceTimeout_; }
    void setDefaultSequenceTimeout(double seconds) { defaultSequenceTimeout_ = seconds; }

    // Called once the permission poll has installed the tap.
    std::function<void()> onRecoveredAfterAccessibilityGrant;
    // Called when the tap cannot take a hotkey's first stroke: another program holds it.
    std::function<void(const KeyStroke&)> onHotkeyUnavailable;
    // Called when the keyboard session goes away (with why) and when it is back (nothing).
    std::function<void(const std::optional<std::string>& lost)> onKeyboardSessionChanged;

    // True when strokes are buffered and at least `timeout` seconds (when none is given, the
    // pause the last appended stroke allows) have passed since the last one was appended.
    bool isSequenceTimedOut(std::optional<double> timeout = std::nullopt) const;
    // Appends a stroke that waits `pause` seconds for the next one (the default sequence time-out
    // when none is given): the sequences it belongs to say how long.
    void appendSequenceStroke(HotkeyStroke stroke, std::optional<double> pause = std::nullopt);
    void resetSequence();

    // Hands the tap the strokes the engine may swallow when they differ from the last ones. While
    // a sequence is under way a timer publishes again once its pause runs out, so a tap that
    // took the whole keyboard for the sequence lets go without waiting for another key.
    void publishSwallowableStrokes(SwallowableStrokes strokes);
    const SwallowableStrokes& publishedStrokes() const { return published_; }

    void recordKeyPress(int64_t keycode);
    // The last recorded key when it came less than doubleKeyTimeout ago. The argument is not
    // compared: callers ask whether any key came just before.
    std::optional<int64_t> checkDoubleKey(int64_t keycode) const;

  private:
    HotkeyManager(RunLoop& loop, std::shared_ptr<KeyboardTap> keyboardTap,
                  std::shared_ptr<Accessibility> accessibility);

    bool installTap();
    void startAccessibilityRetry();
    void retryAccessibility();
    bool deliver(const KeyEvent& event);
    void tapWasDisabled();
    MonotonicTime now() const { return loop_.clock().now(); }
    double sequencePause() const { return sequencePause_.value_or(defaultSequenceTimeout_); }

    RunLoop& loop_;
    std::shared_ptr<KeyboardTap> keyboardTap_;
    std::shared_ptr<Accessibility> accessibility_;

    bool tapInstalled_ = false;
    std::optional<std::string> keyboardSessionLost_;
    Handler handler_;
    std::optional<TimerHandle> accessibilityRetryTimer_;
    std::vector<HotkeyStroke> sequenceBuffer_;
    std::optional<MonotonicTime> sequenceBufferTime_;
    double defaultSequenceTimeout_ = 0.5;
    // The pause the buffer's last stroke allows before the next; set with each append.
    std::optional<double> sequencePause_;
    std::optional<int64_t> lastKeycode_;
    std::optional<MonotonicTime> lastKeycodeTime_;
    uint64_t currentModifiers_ = 0;
    SwallowableStrokes published_;
    std::optional<TimerHandle> sequenceExpiryTimer_;
};

}  // namespace orvex
