/*
 * Connects the keyboard tap to a single handler and keeps the timing of multi-stroke hotkeys.
 * start() stores the handler and tries installTap(); if permission is missing, a repeating timer
 * leads through retryAccessibility() back to installTap(). Installed, the tap calls deliver(),
 * whose result says whether the event is swallowed. The sequence methods share one buffer, its
 * clock and the pause of its last stroke, which publishSwallowableStrokes() uses to set its expiry
 * timer, so a stroke has to be appended before the strokes that may follow it are published.
 */
#include "triggers/HotkeyManager.h"

#include "platform/Accessibility.h"

namespace orvex {

std::shared_ptr<HotkeyManager> HotkeyManager::create(RunLoop& loop,
                                                     std::shared_ptr<KeyboardTap> keyboardTap,
                                                     std::shared_ptr<Accessibility> accessibility) {
    // The constructor is private, out of reach of std::make_shared. The shared pointer must exist
    // before start(), because weak_from_this() yields an empty pointer without an owner.
    return std::shared_ptr<HotkeyManager>(
        new HotkeyManager(loop, std::move(keyboardTap), std::move(accessibility)));
}

HotkeyManager::HotkeyManager(RunLoop& loop, std::shared_ptr<KeyboardTap> keyboardTap,
                             std::shared_ptr<Accessibility> accessibility)
    : loop_(loop), keyboardTap_(std::move(keyboardTap)), accessibility_(std::move(accessibility)) {}

HotkeyManager::~HotkeyManager() {
    // The poll would find nobody to install the tap for; the loop must not keep ticking it.
    if (accessibilityRetryTimer_) {
        accessibilityRetryTimer_->cancel();
    }
    if (sequenceExpiryTimer_) {
        sequenceExpiryTimer_->cancel();
    }
}

void HotkeyManager::publishSwallowableStrokes(SwallowableStrokes strokes) {
    // Comes before the comparison below: even if the strokes are unchanged, a sequence under way
    // gets its full pause again.
    if (sequenceExpiryTimer_) {
        sequenceExpiryTimer_->cancel();
        sequenceExpiryTimer_.reset();
    }
    if (strokes.sequenceInProgress()) {
        std::weak_ptr<HotkeyManager> weak = weak_from_this();
        sequenceExpiryTimer_ = loop_.asyncAfter(durationFromSeconds(sequencePause()), [weak] {
            auto self = weak.lock();
            // The buffer may have been reset or extended since the timer was set; then there is
            // nothing to expire.
            if (!self || !self->isSequenceTimedOut()) {
                return;
            }
            SwallowableStrokes expired = self->published_;
            // Only what the tap may swallow shrinks here. The typed buffer stays, and
            // isSequenceTimedOut() keeps reporting it as expired.
            expired.continuations.clear();
            // This timer has already fired, so its handle is dropped before the nested call would
            // cancel it.
            self->sequenceExpiryTimer_.reset();
            self->publishSwallowableStrokes(std::move(expired));
        });
    }
    // The first strokes are shared and replaced whole, so the pointer tells whether they changed.
    if (strokes.firstStrokes == published_.firstStrokes &&
        strokes.continuations == published_.continuations &&
        strokes.awaitingRelease == published_.awaitingRelease) {
        return;
    }
    published_ = std::move(strokes);
    keyboardTap_->publishSwallowableStrokes(published_);
}

bool HotkeyManager::start(Handler handler) {
    // Stored even if the tap is refused, because retryAccessibility() installs nothing without a
    // handler. With a tap already installed, a second start() just replaces the handler.
    handler_ = std::move(handler);
    if (installTap()) {
        return true;
    }
    // A refusal while trusted will not change by waiting, so only a missing permission is polled.
    if (!accessibility_->isTrusted()) {
        startAccessibilityRetry();
    }
    return false;
}

bool HotkeyManager::installTap() {
    if (tapInstalled_) {
        return true;
    }
    // The tap holds the manager weakly: once the manager is gone every event passes untouched.
    std::weak_ptr<HotkeyManager> weak = weak_from_this();
    KeyboardTapHandlers handlers{[weak](const KeyEvent& event) {
                                     auto self = weak.lock();
                                     return self ? self->deliver(event) : false;
                                 },
                                 [weak](TapDisabledReason) {
                                     if (auto self = weak.lock()) {
                                         self->tapWasDisabled();
                                     }
                                 },
                                 [weak](const KeyStroke& stroke) {
                                     auto self = weak.lock();
                                     // The callback is looked up when the event comes, so it can
                                     // be set or changed after the tap is installed.
                                     if (self && self->onHotkeyUnavailable) {
                                         self->onHotkeyUnavailable(stroke);
                                     }
                                 },
                                 [weak](const std::optional<std::string>& lost) {
                                     auto self = weak.lock();
                                     if (!self) {
                                         return;
                                     }
                                     // Set before the callback runs, so that keyboardSessionLost()
                                     // already gives the new state inside it.
                                     self->keyboardSessionLost_ = lost;
                                     if (self->onKeyboardSessionChanged) {
                                         self->onKeyboardSessionChanged(lost);
                                     }
                                 }};
    // On a refusal tapInstalled_ stays false, so a later attempt starts over with newly built
    // handlers.
    if (!keyboardTap_->install(std::move(handlers))) {
        return false;
    }
    tapInstalled_ = true;
    return true;
}

bool HotkeyManager::deliver(const KeyEvent& event) {
    switch (event.type) {
        case KeyEventType::flagsChanged:
            // Modifier changes are only noted; they bypass the handler and are not swallowed.
            currentModifiers_ = event.flags;
            return false;
        case KeyEventType::keyDown:
        case KeyEventType::keyUp:
            // Auto-repeat key downs reach the handler like any other key down, marked as such so
            // that pending hold timers can tell them from a new press.
            if (!handler_) {
                return false;
            }
            return handler_(event.keyCode, event.flags, event.type == KeyEventType::keyUp,
                            event.isAutorepeat);
    }
    return false;
}

void HotkeyManager::tapWasDisabled() {
    // The system switches a tap off after a slow callback or on secure input; hotkeys must come
    // back without the user doing anything.
    if (tapInstalled_) {
        keyboardTap_->setEnabled(true);
    }
}

void HotkeyManager::startAccessibilityRetry() {
    // Repeated failed starts share one poll.
    if (accessibilityRetryTimer_) {
        return;
    }
    std::weak_ptr<HotkeyManager> weak = weak_from_this();
    accessibilityRetryTimer_ = loop_.scheduleRepeating(accessibilityRetryInterval, [weak] {
        // The strong pointer keeps the manager alive through the call, even if the recovery
        // callback drops the last other owner.
        if (auto self = weak.lock()) {
            self->retryAccessibility();
        }
    });
}

void HotkeyManager::retryAccessibility() {
    // The order matters: installation is tried only with permission and a handler. If any of the
    // three fails, the timer keeps running and the next tick tries again.
    if (!accessibility_->isTrusted() || !handler_ || !installTap()) {
        return;
    }
    // The poll ends before the callback, which therefore sees isRetryingAccessibility() as false.
    if (accessibilityRetryTimer_) {
        accessibilityRetryTimer_->cancel();
        accessibilityRetryTimer_.reset();
    }
    if (onRecoveredAfterAccessibilityGrant) {
        onRecoveredAfterAccessibilityGrant();
    }
}

void HotkeyManager::stop() {
    if (accessibilityRetryTimer_) {
        accessibilityRetryTimer_->cancel();
        accessibilityRetryTimer_.reset();
    }
    if (tapInstalled_) {
        keyboardTap_->setEnabled(false);
        keyboardTap_->remove();
        tapInstalled_ = false;
    }
    // A reason left over from this session would otherwise still be reported after the next start.
    keyboardSessionLost_.reset();
    handler_ = nullptr;
}

// tapInstalled_ stays true, so isActive() does not tell a suspended tap from a running one.
void HotkeyManager::suspend() {
    if (tapInstalled_) {
        keyboardTap_->setEnabled(false);
    }
}

void HotkeyManager::resume() {
    if (tapInstalled_) {
        keyboardTap_->setEnabled(true);
    }
}

bool HotkeyManager::isSequenceTimedOut(std::optional<double> timeout) const {
    // Without buffered strokes there is no pause to exceed, so the answer is false, not expired.
    if (!sequenceBufferTime_ || sequenceBuffer_.empty()) {
        return false;
    }
    const Duration limit = durationFromSeconds(timeout.value_or(sequencePause()));
    // The limit itself counts as expired: with a pause of 0.5 s and the last stroke at 2.0 s, 2.4
    // s is in time and 2.5 s is too late.
    return now() - *sequenceBufferTime_ >= limit;
}

void HotkeyManager::appendSequenceStroke(HotkeyStroke stroke, std::optional<double> pause) {
    sequenceBuffer_.push_back(stroke);
    // Replaces the earlier pause, even with nothing, in which case sequencePause() falls back to
    // the default.
    sequencePause_ = pause;
    // Every append restarts the clock, so the limit applies to the pause between two strokes
    // rather than to the whole sequence.
    const MonotonicTime instant = now();
    sequenceBufferTime_ = instant;
    // A buffered stroke also counts as the last key for checkDoubleKey().
    lastKeycode_ = stroke.keycode;
    lastKeycodeTime_ = instant;
}

// Forgets the last key too, so a press that checkDoubleKey() should see must be recorded after the
// reset. The published strokes are not touched.
void HotkeyManager::resetSequence() {
    sequenceBuffer_.clear();
    sequenceBufferTime_.reset();
    sequencePause_.reset();
    lastKeycode_.reset();
    lastKeycodeTime_.reset();
}

// Leaves the sequence buffer and its clock alone, so recording a key does not prolong a sequence.
void HotkeyManager::recordKeyPress(int64_t keycode) {
    lastKeycode_ = keycode;
    lastKeycodeTime_ = now();
}

std::optional<int64_t> HotkeyManager::checkDoubleKey(int64_t /*keycode*/) const {
    if (!lastKeycode_ || !lastKeycodeTime_) {
        return std::nullopt;
    }
    // The window is open at its end: a key exactly 0.5 s old no longer counts.
    if (now() - *lastKeycodeTime_ < durationFromSeconds(doubleKeyTimeout)) {
        return lastKeycode_;
    }
    return std::nullopt;
}

}  // namespace orvex
