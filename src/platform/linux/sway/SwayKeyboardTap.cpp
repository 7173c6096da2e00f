/*
 * Receives global key strokes from sway by binding them at runtime over IPC and listening for the
 * binding events. One connection sends commands and the other is subscribed to events, which the
 * run loop delivers to the handlers. Changes to the handlers, the enabled state or the published
 * strokes go through apply(), which sends sway just the difference between what is wanted and what
 * bound_ records. That record must therefore match sway's state, so it is emptied when sway
 * reloads or goes away, and apply() runs again after the reload or reconnection.
 */
#include "platform/linux/sway/SwayKeyboardTap.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/linux/sway/SwayConfigBindings.h"
#include "platform/linux/sway/SwayIpcConnection.h"
#include "platform/linux/sway/SwayProbe.h"
#include "platform/linux/sway/SwayStrokeBindings.h"
#include "platform/linux/x11/X11KeyMap.h"

namespace orvex::sway {
namespace {

// How often a tap whose sway went away looks for it again.
constexpr Duration kReconnectInterval = std::chrono::seconds(3);

// A pair has the ordering that std::set needs, so strokes can be kept and compared as keys in the
// sets below.
std::pair<int64_t, uint64_t> keyOf(const KeyStroke& stroke) {
    return {stroke.keyCode, stroke.modifiers};
}

}  // namespace

std::shared_ptr<SwayKeyboardTap> SwayKeyboardTap::connect(RunLoop& loop,
                                                          const std::string& socketPath) {
    // The shared_ptr must own the tap before open() runs, because open() takes a weak pointer to
    // it for the loop's callback; in the constructor that pointer would still be empty.
    auto tap = std::shared_ptr<SwayKeyboardTap>(new SwayKeyboardTap(loop, socketPath));
    return tap->open() ? tap : nullptr;
}

SwayKeyboardTap::SwayKeyboardTap(RunLoop& loop, std::string socketPath)
    : loop_(loop), socketPath_(std::move(socketPath)) {}

SwayKeyboardTap::~SwayKeyboardTap() {
    if (reconnectTimer_) {
        reconnectTimer_->cancel();
    }
    // Runtime bindings outlive the connection that made them: left behind, they would keep
    // swallowing the chords after this process ends.
    unbindAll();
    // The watch ends while the event connection still has its descriptor open; members are
    // destroyed only after this body.
    watch_.cancel();
}

bool SwayKeyboardTap::open() {
    try {
        // Held locally until the subscription succeeds. Any failure on the way leaves both
        // connections empty, and an empty commands_ is what makes apply() do nothing.
        auto commands = std::make_unique<SwayIpcConnection>(socketPath_);
        events_ =
            SwayIpcConnection::subscribedTo(socketPath_, R"(["binding","workspace","shutdown"])");
        commands_ = std::move(commands);
        readConfiguration();
    } catch (const SwayIpcError&) {
        commands_.reset();
        events_.reset();
        return false;
    }
    // The callback holds only a weak pointer, so the loop does not keep the tap alive, and a late
    // call finds nothing to do.
    std::weak_ptr<SwayKeyboardTap> weak = weak_from_this();
    watch_ = loop_.watch(events_->fd(), FdEvents::readable, [weak](FdEvents) {
        if (auto self = weak.lock()) {
            self->readEvents();
        }
    });
    return true;
}

void SwayKeyboardTap::readConfiguration() {
    // A reply that cannot be parsed or has no text under config counts as an empty configuration:
    // no stroke is then seen as taken by the user.
    const auto reply =
        nlohmann::json::parse(commands_->request(SwayMessageType::getConfig), nullptr, false);
    const std::string config =
        reply.is_object() && reply.contains("config") && reply["config"].is_string()
            ? reply["config"].get<std::string>()
            : std::string();
    configBindings_ = std::make_unique<ConfigBindingIndex>(parseConfigBindings(config), keymap_);
}

bool SwayKeyboardTap::install(KeyboardTapHandlers handlers) {
    const bool first = !installed_;
    handlers_ = std::move(handlers);
    installed_ = true;
    enabled_ = true;
    apply();
    // A tap can lose sway before anyone has installed handlers. The first install is told so from
    // the loop rather than from inside this call, and down_ is checked again there because sway
    // may have come back meanwhile. Replacing the handlers later does not repeat the news.
    if (first && down_) {
        std::weak_ptr<SwayKeyboardTap> weak = weak_from_this();
        loop_.post([weak] {
            auto self = weak.lock();
            if (self && self->down_ && self->handlers_.onSessionChanged) {
                self->handlers_.onSessionChanged(*self->down_);
            }
        });
    }
    return true;
}

void SwayKeyboardTap::remove() {
    installed_ = false;
    enabled_ = false;
    handlers_ = {};
    // With installed_ false nothing is wanted, so this removes the bindings that are still held.
    apply();
}

void SwayKeyboardTap::setEnabled(bool enabled) {
    if (!installed_) {
        return;
    }
    enabled_ = enabled;
    apply();
}

void SwayKeyboardTap::publishSwallowableStrokes(const SwallowableStrokes& strokes) {
    published_ = strokes;
    apply();
}

void SwayKeyboardTap::apply() {
    if (!commands_) {
        return;
    }
    std::set<std::pair<int64_t, uint64_t>> wanted;
    std::vector<KeyStroke> taken;
    if (installed_ && enabled_) {
        // Sorts the strokes into those to bind and those the user's configuration already has. One
        // without a symbol name cannot be written into a command and is passed over, which also
        // means that each key in wanted, and later in bound_, had a symbol.
        for (const KeyStroke& stroke : *published_.firstStrokes) {
            if (!symbolOf(stroke)) {
                continue;
            }
            if (configBindings_->takes(stroke)) {
                // reportedTaken_ limits this to one report for each stroke until a reload or
                // reconnection empties it.
                if (reportedTaken_.insert(keyOf(stroke)).second) {
                    taken.push_back(stroke);
                }
                continue;
            }
            wanted.insert(keyOf(stroke));
        }
    }
    std::vector<std::string> commands;
    for (const auto& [keyCode, modifiers] : bound_) {
        if (!wanted.contains({keyCode, modifiers})) {
            for (std::string& command : unbindCommands({keyCode, modifiers})) {
                commands.push_back(std::move(command));
            }
        }
    }
    // Refusals come back as positions in the batch, so its layout matters: unbinds first, then a
    // press and a release command for each added stroke, then the sequence mode's commands.
    const size_t unbinds = commands.size();
    std::vector<std::pair<int64_t, uint64_t>> added;
    for (const auto& key : wanted) {
        if (!bound_.contains(key)) {
            added.push_back(key);
            const KeyStroke stroke{key.first, key.second};
            for (bool release : {false, true}) {
                commands.push_back(bindCommand(stroke, *symbolOf(stroke), release));
            }
        }
    }
    // When the tap is removed or disabled this list stays empty, and the sequence mode is updated
    // with no strokes.
    std::vector<KeyStroke> continuations;
    if (installed_ && enabled_) {
        std::copy_if(published_.continuations.begin(), published_.continuations.end(),
                     std::back_inserter(continuations),
                     [this](const KeyStroke& stroke) { return symbolOf(stroke).has_value(); });
    }
    for (std::string& command : sequenceMode_.update(continuations)) {
        commands.push_back(std::move(command));
    }
    if (!commands.empty()) {
        std::vector<size_t> refused;
        try {
            refused = run(commands);
        } catch (const SwayIpcError& error) {
            lost(error.what());
            return;
        }
        // bound_ changes only after sway has answered; if run() throws, lost() empties it instead.
        std::erase_if(bound_, [&wanted](const auto& key) { return !wanted.contains(key); });
        for (size_t i = 0; i < added.size(); ++i) {
            // With two strokes unbound, unbinds is 4, so the third added stroke, i = 2, has its
            // press command at 8 and its release command at 9.
            const size_t press = unbinds + 2 * i;
            const bool refusedHere =
                std::find(refused.begin(), refused.end(), press) != refused.end() ||
                std::find(refused.begin(), refused.end(), press + 1) != refused.end();
            if (!refusedHere) {
                // A refused stroke stays out of bound_, so the next apply() that still wants it
                // asks sway again.
                bound_.insert(added[i]);
            } else if (reportedTaken_.insert(added[i]).second) {
                taken.push_back({added[i].first, added[i].second});
            }
        }
    }
    // Handlers are told last, once the records agree with what sway answered.
    if (handlers_.onStrokeUnavailable) {
        for (const KeyStroke& stroke : taken) {
            handlers_.onStrokeUnavailable(stroke);
        }
    }
}

std::vector<size_t> SwayKeyboardTap::run(const std::vector<std::string>& commands) {
    std::string batch;
    for (const std::string& command : commands) {
        // Joined with semicolons, the commands travel as one request, and entry i of the reply is
        // read as the answer to command i. For three commands of which the second fails, the
        // result is the single position 1.
        batch += (batch.empty() ? "" : "; ") + command;
    }
    const auto results = nlohmann::json::parse(
        commands_->request(SwayMessageType::runCommand, batch), nullptr, false);
    std::vector<size_t> refused;
    // Without a list of results no command can be singled out, so none is reported as refused.
    if (!results.is_array()) {
        return refused;
    }
    for (size_t i = 0; i < results.size(); ++i) {
        if (results[i].is_object() && !results[i].value("success", false)) {
            refused.push_back(i);
        }
    }
    return refused;
}

void SwayKeyboardTap::unbindAll() {
    // Asked for before the connection is checked, so the sequence mode is cleared even when there
    // is no sway to tell.
    std::vector<std::string> commands = sequenceMode_.clear();
    if (!commands_ || (bound_.empty() && commands.empty())) {
        return;
    }
    for (const auto& key : bound_) {
        for (std::string& command : unbindCommands(key)) {
            commands.push_back(std::move(command));
        }
    }
    // This runs in the destructor, where an exception that escaped would terminate the process.
    try {
        run(commands);
    } catch (const SwayIpcError&) {
        // sway is gone, and its bindings with it.
    }
    bound_.clear();
}

std::optional<std::string> SwayKeyboardTap::symbolOf(const KeyStroke& stroke) const {
    const auto keycode = x11::xKeycodeOf(stroke.keyCode);
    return keycode ? keymap_.symbolName(*keycode) : std::nullopt;
}

std::vector<std::string> SwayKeyboardTap::unbindCommands(
    const std::pair<int64_t, uint64_t>& key) const {
    const KeyStroke stroke{key.first, key.second};
    // Needs a stroke that has a symbol. Keys in bound_ meet this, since apply() admits only
    // strokes for which symbolOf() gave one.
    const std::string symbol = *symbolOf(stroke);
    return {unbindCommand(stroke, symbol, false), unbindCommand(stroke, symbol, true)};
}

void SwayKeyboardTap::readEvents() {
    std::vector<SwayMessage> events;
    try {
        events = events_->takeEvents();
    } catch (const SwayIpcError& error) {
        lost(error.what());
        return;
    }
    for (const SwayMessage& event : events) {
        handleEvent(event.type, event.payload);
        // Handling an event can end in lost(), which drops both connections; the events left in
        // this batch are then not delivered.
        if (!events_) {
            return;  // the handler's work found sway gone
        }
    }
}

void SwayKeyboardTap::handleEvent(uint32_t type, const std::string& payload) {
    const auto event = nlohmann::json::parse(payload, nullptr, false);
    if (!event.is_object()) {
        return;
    }
    if (type == kSwayBindingEvent) {
        const auto binding = event.find("binding");
        if (binding == event.end() || !binding->is_object()) {
            return;
        }
        const auto bound = parseBindingCommand(binding->value("command", ""));
        // A command that parseBindingCommand() does not recognise is ignored, as is an event still
        // on its way when the tap was disabled or removed.
        if (!bound || !installed_ || !enabled_ || !handlers_.onKeyEvent) {
            return;
        }
        // sway has already kept the key from the focused window; the answer changes nothing.
        const KeyEventType type = bound->release ? KeyEventType::keyUp : KeyEventType::keyDown;
        handlers_.onKeyEvent(KeyEvent{type, bound->stroke.keyCode, bound->stroke.modifiers});
        // A tap has no release event to wait for, so the key up follows at once. The state is
        // checked again because the first call may have disabled or removed the tap.
        if (bound->tap && installed_ && enabled_ && handlers_.onKeyEvent) {
            handlers_.onKeyEvent(
                KeyEvent{KeyEventType::keyUp, bound->stroke.keyCode, bound->stroke.modifiers});
        }
    } else if (type == kSwayWorkspaceEvent && event.value("change", "") == "reload") {
        // A reload drops every runtime binding and may have changed the user's own.
        bound_.clear();
        sequenceMode_.forget();
        reportedTaken_.clear();
        try {
            // The new configuration must be read before apply() decides which strokes the user has
            // taken.
            readConfiguration();
        } catch (const SwayIpcError& error) {
            lost(error.what());
            return;
        }
        apply();
    } else if (type == kSwayShutdownEvent) {
        lost("sway is shutting down");
    }
}

void SwayKeyboardTap::lost(const std::string& why) {
    // Several paths can notice the same loss; only the first starts the timer and tells the
    // handler.
    if (down_) {
        return;
    }
    // The watch is cancelled before events_ goes, as it refers to that connection's descriptor.
    watch_.cancel();
    events_.reset();
    commands_.reset();
    bound_.clear();
    sequenceMode_.forget();
    down_ = why;
    std::weak_ptr<SwayKeyboardTap> weak = weak_from_this();
    reconnectTimer_ = loop_.scheduleRepeating(kReconnectInterval, [weak] {
        if (auto self = weak.lock()) {
            self->reconnect();
        }
    });
    // Called after the state is settled, so a handler that calls back into the tap finds it
    // already down.
    if (handlers_.onSessionChanged) {
        handlers_.onSessionChanged(why);
    }
}

void SwayKeyboardTap::reconnect() {
    // A sway started anew makes a socket of its own in the same runtime folder.
    std::vector<std::string> candidates = {socketPath_};
    for (const std::string& socket :
         swaySocketsIn(std::filesystem::path(socketPath_).parent_path())) {
        if (socket != socketPath_) {
            candidates.push_back(socket);
        }
    }
    for (const std::string& candidate : candidates) {
        // open() connects to socketPath_, so the candidate is stored first. If none opens, the
        // last one tried stays there, and the next attempt starts from it and its folder.
        socketPath_ = candidate;
        if (open()) {
            reconnectTimer_->cancel();
            reconnectTimer_.reset();
            // Cleared before apply(), because lost() returns at once while down_ is set and would
            // ignore a connection that breaks during the rebinding.
            down_.reset();
            // The configuration may differ from the one before, so strokes it takes are reported
            // afresh.
            reportedTaken_.clear();
            apply();
            if (handlers_.onSessionChanged) {
                handlers_.onSessionChanged(std::nullopt);
            }
            return;
        }
    }
}

}  // namespace orvex::sway
