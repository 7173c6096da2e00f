#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/KeyEvent.h"

namespace orvex {

// Why the system switched an installed tap off.
enum class TapDisabledReason {
    timeout,    // a callback took too long
    userInput,  // the user's input (secure entry, a permission change) turned it off
};

// A key with the modifier flags (the bits of KeyFlags::modifierMask) it is typed with.
struct KeyStroke {
    int64_t keyCode = 0;
    uint64_t modifiers = 0;
    bool operator==(const KeyStroke&) const = default;
};

// The strokes the consumer may swallow, published ahead of the keys: a desktop that filters by
// grabs has to choose which keys to take before they arrive, while a filter that sees every key
// can ignore it. Everything not listed reaches applications whatever the handler answers.
struct SwallowableStrokes {
    // The first stroke of every live hotkey: the keys to take at any time. Shared, since it
    // changes only with the document and the contexts while the rest changes with every stroke.
    std::shared_ptr<const std::vector<KeyStroke>> firstStrokes =
        std::make_shared<const std::vector<KeyStroke>>();
    // The strokes that continue the ones typed so far; not empty while a sequence is under way,
    // when every key must reach the consumer until the sequence completes, breaks or times out.
    std::vector<KeyStroke> continuations{};
    // A held key is being watched for its hold time or its release (a hold or a deferred tap).
    bool awaitingRelease = false;

    bool sequenceInProgress() const { return !continuations.empty(); }
    bool operator==(const SwallowableStrokes& other) const {
        return *firstStrokes == *other.firstStrokes && continuations == other.continuations &&
               awaitingRelease == other.awaitingRelease;
    }
};

struct KeyboardTapHandlers {
    // Called on the main loop for every key down, key up and modifier change, before any
    // application sees the event. Returning true swallows the event: no application receives it.
    // A tap that had to decide ahead (a grab) swallowed the published strokes already; for a
    // key it took that the handler does not swallow, it sends the key on, so nothing typed is
    // lost.
    std::function<bool(const KeyEvent&)> onKeyEvent;
    // Called on the main loop when the system has disabled the tap. Until the consumer calls
    // setEnabled(true), key events go to applications without passing through the tap.
    std::function<void(TapDisabledReason)> onTapDisabled;
    // Called on the main loop for a first stroke the tap cannot take because another program
    // holds that key combination. That program acts on the key, so while it holds it the stroke
    // does not reach onKeyEvent either (nothing fires twice); the other strokes keep working.
    std::function<void(const KeyStroke&)> onStrokeUnavailable{};
    // Called on the main loop when the keyboard session goes away (with why) and when the tap
    // is back (with nothing). Meanwhile no key reaches the handler, and the tap stays installed.
    std::function<void(const std::optional<std::string>& lost)> onSessionChanged{};
};

// A session-wide keyboard filter placed at the head of the event stream, ahead of every
// application and every other tap. Install, remove and enable on the main thread; the permission
// query is safe from any thread.
class KeyboardTap {
  public:
    virtual ~KeyboardTap() = default;

    // Installs the tap (or, when one is installed, replaces its handlers) and enables it. Returns
    // false, installing nothing, when the system refuses: the process may not filter keyboard
    // input, or there is no keyboard session to filter.
    virtual bool install(KeyboardTapHandlers handlers) = 0;
    // Removes the tap and drops its handlers; events already queued for it are not delivered.
    virtual void remove() = 0;
    virtual bool isInstalled() const = 0;

    // Switches an installed tap off and on without removing it; without a tap it does nothing.
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;

    // Takes the strokes the consumer may swallow from now on; main thread. Installing keeps the
    // last published strokes, and a tap starts with none.
    virtual void publishSwallowableStrokes(const SwallowableStrokes& strokes) = 0;

    // Whether the system lets this process filter keyboard events at all.
    virtual bool isInputMonitoringPermitted() const = 0;

    // Why the desktop reports only a hotkey's press, as one tap (no hold, no release, no later
    // strokes), so that holds, release-only hotkeys and key sequences cannot fire; nothing where
    // every key event arrives.
    virtual std::optional<std::string> pressOnlyReason() const { return std::nullopt; }

    // Why a stroke reported through onStrokeUnavailable cannot fire, where the reason is other
    // than a program holding its key combination (a desktop that asks the user, who refused).
    virtual std::optional<std::string> whyStrokeUnavailable(const KeyStroke&) const {
        return std::nullopt;
    }
};

}  // namespace orvex
