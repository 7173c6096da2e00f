#include "platform/fake/FakeDesktop.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/LogPredicate.h"

namespace orvex::fake {

std::shared_ptr<FakeDesktop> FakeDesktop::create(RunLoop& loop) {
    return std::shared_ptr<FakeDesktop>(new FakeDesktop(loop));
}

FakeDesktop::FakeDesktop(RunLoop& loop) : loop_(loop) {
    granted_ = {Permission::accessibility, Permission::inputMonitoring, Permission::screenRecording,
                Permission::microphone, Permission::speechRecognition};
    screens_ = {ScreenInfo{makeRect(0, 0, 1440, 900), makeRect(0, 25, 1440, 875), 1.0, true}};
    voices_ = {Voice{"fake.voice.alex", "Alex", "en-US"},
               Voice{"fake.voice.samantha", "Samantha", "en-US"},
               Voice{"fake.voice.amelie", "Amelie", "fr-FR"}};
    audioDevices_ = {AudioInputDevice{"fake-microphone", "Built-in Microphone", true}};
}

// Permissions.

void FakeDesktop::setPermission(Permission permission, bool granted) {
    std::lock_guard lock(mutex_);
    if (granted) {
        granted_.insert(permission);
    } else {
        granted_.erase(permission);
    }
}

bool FakeDesktop::hasPermission(Permission permission) const {
    std::lock_guard lock(mutex_);
    return granted_.contains(permission);
}

bool FakeDesktop::isTrustedLocked() const {
    return granted_.contains(Permission::accessibility);
}

// Keyboard.

bool FakeDesktop::installTap(KeyboardTapHandlers handlers) {
    std::lock_guard lock(mutex_);
    // An active filter needs both: seeing keys and being allowed to keep them from applications.
    if (!granted_.contains(Permission::inputMonitoring) || !isTrustedLocked()) {
        return false;
    }
    tap_ = std::move(handlers);
    tapEnabled_ = true;
    return true;
}

void FakeDesktop::removeTap() {
    std::lock_guard lock(mutex_);
    tap_.reset();
    tapEnabled_ = false;
}

void FakeDesktop::setTapEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    if (tap_) {
        tapEnabled_ = enabled;
    }
}

void FakeDesktop::publishSwallowableStrokes(const SwallowableStrokes& strokes) {
    std::lock_guard lock(mutex_);
    swallowable_ = strokes;
}

SwallowableStrokes FakeDesktop::swallowableStrokes() const {
    std::lock_guard lock(mutex_);
    return swallowable_;
}

bool FakeDesktop::isKeyboardTapInstalled() const {
    std::lock_guard lock(mutex_);
    return tap_.has_value();
}

bool FakeDesktop::isKeyboardTapEnabled() const {
    std::lock_guard lock(mutex_);
    return tap_.has_value() && tapEnabled_;
}

void FakeDesktop::deliverKeyLocked(const KeyEvent& event) {
    // The tap is consulted when the event reaches the head of the stream, not when it was typed,
    // so a tap removed or disabled in between no longer sees it.
    loop_.post([weak = weak_from_this(), event] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        std::function<bool(const KeyEvent&)> handler;
        {
            std::lock_guard lock(self->mutex_);
            // A tap sees keys only while the process keeps the permissions it was installed
            // with: taking one away leaves the tap in place but blind.
            if (self->tap_ && self->tapEnabled_ &&
                self->granted_.contains(Permission::inputMonitoring) && self->isTrustedLocked()) {
                handler = self->tap_->onKeyEvent;
            }
        }
        KeyOutcome outcome = KeyOutcome::untapped;
        if (handler) {
            outcome = handler(event) ? KeyOutcome::swallowed : KeyOutcome::passed;
        }
        self->journal_.append(journal::KeyDelivered{event, outcome});
    });
}

void FakeDesktop::setModifierFlagsLocked(uint64_t flags) {
    // Modifier keys change one at a time, releases before presses, each with its own event.
    static constexpr uint64_t order[] = {KeyFlags::capsLock, KeyFlags::shift,
                                         KeyFlags::control,  KeyFlags::option,
                                         KeyFlags::command,  KeyFlags::secondaryFn};
    for (bool pressing : {false, true}) {
        for (uint64_t bit : order) {
            const bool held = (modifierFlags_ & bit) != 0;
            const bool wanted = (flags & bit) != 0;
            if (held == wanted || wanted != pressing) {
                continue;
            }
            modifierFlags_ = pressing ? (modifierFlags_ | bit) : (modifierFlags_ & ~bit);
            deliverKeyLocked({KeyEventType::flagsChanged, keyOfModifierFlag(bit), modifierFlags_});
        }
    }
}

void FakeDesktop::setModifierFlags(uint64_t flags) {
    std::lock_guard lock(mutex_);
    setModifierFlagsLocked(flags);
}

void FakeDesktop::keyDown(int64_t keyCode) {
    std::lock_guard lock(mutex_);
    const bool repeat = heldKeys_.contains(keyCode);
    heldKeys_.insert(keyCode);
    deliverKeyLocked({KeyEventType::keyDown, keyCode, modifierFlags_, repeat});
}

void FakeDesktop::keyUp(int64_t keyCode) {
    std::lock_guard lock(mutex_);
    heldKeys_.erase(keyCode);
    deliverKeyLocked({KeyEventType::keyUp, keyCode, modifierFlags_});
}

void FakeDesktop::autorepeat(int64_t keyCode) {
    std::lock_guard lock(mutex_);
    if (heldKeys_.contains(keyCode)) {
        deliverKeyLocked({KeyEventType::keyDown, keyCode, modifierFlags_, true});
    }
}

void FakeDesktop::pressChord(int64_t keyCode, uint64_t flags) {
    std::lock_guard lock(mutex_);
    const uint64_t before = modifierFlags_;
    setModifierFlagsLocked(flags);
    heldKeys_.insert(keyCode);
    deliverKeyLocked({KeyEventType::keyDown, keyCode, modifierFlags_});
    heldKeys_.erase(keyCode);
    deliverKeyLocked({KeyEventType::keyUp, keyCode, modifierFlags_});
    setModifierFlagsLocked(before);
}

void FakeDesktop::disableKeyboardTap(TapDisabledReason reason) {
    std::lock_guard lock(mutex_);
    loop_.post([weak = weak_from_this(), reason] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        std::function<void(TapDisabledReason)> handler;
        {
            std::lock_guard lock(self->mutex_);
            if (!self->tap_ || !self->tapEnabled_) {
                return;
            }
            self->tapEnabled_ = false;
            handler = self->tap_->onTapDisabled;
        }
        if (handler) {
            handler(reason);
        }
    });
}

uint64_t FakeDesktop::modifierFlags() const {
    std::lock_guard lock(mutex_);
    return modifierFlags_;
}

std::set<int64_t> FakeDesktop::heldKeys() const {
    std::lock_guard lock(mutex_);
    return heldKeys_;
}

std::vector<KeyOutcome> FakeDesktop::keyOutcomes() const {
    std::vector<KeyOutcome> outcomes;
    for (const auto& delivered : journal_.of<journal::KeyDelivered>()) {
        outcomes.push_back(delivered.outcome);
    }
    return outcomes;
}

// Synthetic input.

void FakeDesktop::postKeyEvent(KeyEvent event) {
    std::lock_guard lock(mutex_);
    event.isSynthetic = true;
    if (!isTrustedLocked()) {
        journal_.append(journal::InputDropped{"key " + describe(event)});
        return;
    }
    journal_.append(journal::KeyPosted{event});
    // Posted keys travel the same stream as typed ones, taps included.
    deliverKeyLocked(event);
}

void FakeDesktop::typeText(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (!isTrustedLocked()) {
        journal_.append(journal::InputDropped{"text"});
        return;
    }
    journal_.append(journal::TextTyped{text});
}

void FakeDesktop::postMouseEvent(const MouseEvent& event) {
    std::lock_guard lock(mutex_);
    if (!isTrustedLocked()) {
        journal_.append(journal::InputDropped{"mouse " + describe(event)});
        return;
    }
    pointer_ = event.location;
    journal_.append(journal::MousePosted{event});
}

void FakeDesktop::postScrollEvent(const ScrollEvent& event) {
    std::lock_guard lock(mutex_);
    if (!isTrustedLocked()) {
        journal_.append(journal::InputDropped{"scroll"});
        return;
    }
    journal_.append(journal::ScrollPosted{event});
}

void FakeDesktop::movePointer(Point location) {
    std::lock_guard lock(mutex_);
    pointer_ = location;
}

Point FakeDesktop::pointerLocation() const {
    std::lock_guard lock(mutex_);
    return pointer_;
}

// System events.

void FakeDesktop::sleep() {
    std::lock_guard lock(mutex_);
    deliverLocked(services_.powerEvents, [](PowerEvents& power) { power.onWillSleep.emit(); });
}

void FakeDesktop::wake() {
    std::lock_guard lock(mutex_);
    deliverLocked(services_.powerEvents, [](PowerEvents& power) { power.onDidWake.emit(); });
}

void FakeDesktop::powerOff() {
    std::lock_guard lock(mutex_);
    deliverLocked(services_.powerEvents, [](PowerEvents& power) { power.onWillPowerOff.emit(); });
}

void FakeDesktop::clockWasSet() {
    std::lock_guard lock(mutex_);
    deliverLocked(services_.clockEvents, [](ClockEvents& clock) { clock.onClockSet.emit(); });
}

void FakeDesktop::changeTimeZone(const std::string& zoneID) {
    std::lock_guard lock(mutex_);
    deliverLocked(services_.clockEvents,
                  [zoneID](ClockEvents& clock) { clock.onTimeZoneChanged.emit(zoneID); });
}

void FakeDesktop::changeNetworkConfiguration() {
    std::lock_guard lock(mutex_);
    deliverLocked(services_.networkEvents,
                  [](NetworkEvents& network) { network.onNetworkConfigurationChanged.emit(); });
}

// Clipboard.

void FakeDesktop::copyText(const std::string& text) {
    std::lock_guard lock(mutex_);
    pasteboardText_ = text;
    pasteboardTypes_ = {"text/plain"};
    ++pasteboardChangeCount_;
}

void FakeDesktop::copyNonText(std::vector<std::string> types) {
    std::lock_guard lock(mutex_);
    pasteboardText_.reset();
    pasteboardTypes_ = std::move(types);
    ++pasteboardChangeCount_;
}

void FakeDesktop::writePasteboard(const std::string& text) {
    journal_.append(journal::PasteboardWritten{text});
    copyText(text);
}

std::optional<std::string> FakeDesktop::pasteboardText() const {
    std::lock_guard lock(mutex_);
    return pasteboardText_;
}

int64_t FakeDesktop::pasteboardChangeCount() const {
    std::lock_guard lock(mutex_);
    return pasteboardChangeCount_;
}

std::vector<std::string> FakeDesktop::pasteboardTypes() const {
    std::lock_guard lock(mutex_);
    return pasteboardTypes_;
}

// The synced folder.

void FakeDesktop::setCloudFolder(std::optional<std::filesystem::path> folder) {
    std::lock_guard lock(mutex_);
    cloudFolder_ = std::move(folder);
}

std::optional<std::filesystem::path> FakeDesktop::cloudFolder() const {
    std::lock_guard lock(mutex_);
    return cloudFolder_;
}

void FakeDesktop::setCloudMonitoring(bool monitoring) {
    std::lock_guard lock(mutex_);
    if (cloudMonitoring_ != monitoring) {
        cloudMonitoring_ = monitoring;
        journal_.append(journal::CloudMonitoringChanged{monitoring});
    }
}

bool FakeDesktop::isCloudMonitoring() const {
    std::lock_guard lock(mutex_);
    return cloudMonitoring_;
}

void FakeDesktop::changeCloudFile(const std::string& fileName) {
    std::lock_guard lock(mutex_);
    if (!cloudMonitoring_ || !cloudFolder_ || !fileName.ends_with(".json")) {
        return;
    }
    deliverLocked(services_.cloudContainer,
                  [fileName](CloudContainer& cloud) { cloud.onJsonFileChanged.emit(fileName); });
}

// The system log.

void FakeDesktop::addLogEntry(const LogEntry& entry) {
    std::lock_guard lock(mutex_);
    log_.push_back(entry);
}

void FakeDesktop::setLogStoreAvailable(bool available) {
    std::lock_guard lock(mutex_);
    logAvailable_ = available;
}

std::vector<LogEntry> FakeDesktop::queryLog(const LogQuery& query) const {
    const LogPredicate predicate = LogPredicate::parse(query.predicate);
    std::lock_guard lock(mutex_);
    if (!logAvailable_) {
        throw LogStoreError(LogStoreError::Kind::unavailable, "The system log cannot be read");
    }
    std::vector<LogEntry> found;
    for (const LogEntry& entry : log_) {
        if (entry.date >= query.since && entry.date <= query.until && predicate.matches(entry)) {
            found.push_back(entry);
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const LogEntry& a, const LogEntry& b) { return a.date < b.date; });
    if (found.size() > query.limit) {
        found.erase(found.begin(), found.end() - static_cast<std::ptrdiff_t>(query.limit));
    }
    return found;
}

// Scripts.

bool FakeDesktop::supportsScriptLanguage(const std::string& language) const {
    return language == "automation" || language == "javascript";
}

std::string FakeDesktop::runScript(const ScriptRequest& request) {
    journal_.append(journal::ScriptRun{request});
    if (!supportsScriptLanguage(request.language)) {
        throw ScriptError("No interpreter for " + request.language, -1);
    }
    return {};
}

// The user's defaults.

std::optional<nlohmann::json> FakeDesktop::preference(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto found = preferences_.find(key);
    if (found == preferences_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void FakeDesktop::setPreference(const std::string& key, std::optional<nlohmann::json> value) {
    std::lock_guard lock(mutex_);
    journal_.append(journal::PreferenceWritten{key, value});
    if (value) {
        preferences_[key] = std::move(*value);
    } else {
        preferences_.erase(key);
    }
}

}  // namespace orvex::fake
